#pragma once

#include <cstdint>

namespace orvenna {

// A moment as calendar fields in UTC (the proleptic Gregorian calendar).
struct UtcTime {
    std::int64_t year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59
};

// The UTC calendar fields of a count of seconds since 1970-01-01T00:00:00Z (negative
// counts lie before it). Computed by the library itself rather than by the C
// runtime, so that every platform gives the same fields for every count.
UtcTime utcTimeOf(std::int64_t secondsSinceEpoch);

// The seconds since 1970 that an export stamps into its file: sourceDateEpoch when
// it is a count of seconds written in decimal digits only (no sign, no blanks) and
// no later than 9999-12-31T23:59:59Z, otherwise now. sourceDateEpoch may be null.
// This is the convention of the environment variable SOURCE_DATE_EPOCH, with which
// repeated runs, on any platform, write the same bytes.
std::int64_t exportStampSeconds(const char* sourceDateEpoch, std::int64_t now);

// The moment the exporters stamp (COLLADA's created and modified, the entries of the
// 3MF package): exportStampSeconds of the process's SOURCE_DATE_EPOCH and of the
// current time (the epoch when the clock cannot be read), in UTC.
UtcTime exportStamp();

} // namespace orvenna
