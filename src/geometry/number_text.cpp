#include "geometry/number_text.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvenna {

namespace {

// Runtimes part ways on a NaN: glibc prints the sign bit ("-nan" for the NaN that 0/0
// gives on x86), mingw-w64's printf never does. An infinity of the NaN's sign goes
// through the same width, flags and case everywhere, and its "inf" becomes "nan".
void spellNotANumber(std::string& text) {
    for (const char* inf : {"inf", "INF"}) {
        const std::size_t at = text.find(inf);
        if (at != std::string::npos) text.replace(at, 3, inf[0] == 'i' ? "nan" : "NAN");
    }
}

} // namespace

std::string formatNumber(const char* format, double value) {
    const bool notANumber = std::isnan(value);
    if (notANumber) value = std::copysign(HUGE_VAL, value);
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    std::string text;
    if (n < 0) return text;
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        text.assign(buffer, static_cast<std::size_t>(n));
    } else {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), format, value);
        text.resize(static_cast<std::size_t>(n));
    }
    if (notANumber) spellNotANumber(text);
    const char* point = std::localeconv()->decimal_point;
    if (point != nullptr && std::strcmp(point, ".") != 0 && point[0] != '\0') {
        const std::size_t at = text.find(point);
        if (at != std::string::npos) text.replace(at, std::strlen(point), ".");
    }
    return text;
}

} // namespace orvenna
