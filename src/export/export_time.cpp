#include "export/export_time.h"

#include <cstdlib>
#include <ctime>

namespace orvenna {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 9999-12-31T23:59:59Z, the last moment with a four-digit year.
constexpr std::int64_t kLatestStamp = 253402300799;

// Floor division (rounds toward minus infinity) for a positive divisor.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

} // namespace

UtcTime utcTimeOf(std::int64_t secondsSinceEpoch) {
    const std::int64_t days = floorDivide(secondsSinceEpoch, kSecondsPerDay);
    const std::int64_t secondOfDay = secondsSinceEpoch - days * kSecondsPerDay;
    // Days to a civil date, counted in 400-year eras of 146097 days that start on
    // 0000-03-01, so that a leap day is the last day of its year.
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDivide(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097; // 0..146096
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;                 // 0..399
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100); // 0..365
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;                                 // 0..11
    UtcTime t;
    t.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    t.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}

std::int64_t exportStampSeconds(const char* sourceDateEpoch, std::int64_t now) {
    if (sourceDateEpoch == nullptr || *sourceDateEpoch == '\0') return now;
    std::int64_t value = 0;
    for (const char* c = sourceDateEpoch; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return now;
        value = value * 10 + (*c - '0');
        if (value > kLatestStamp) return now;
    }
    return value;
}

UtcTime exportStamp() {
    const std::time_t clock = std::time(nullptr);
    const std::int64_t now = clock == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(clock);
    return utcTimeOf(exportStampSeconds(std::getenv("SOURCE_DATE_EPOCH"), now));
}

} // namespace orvenna
