#include "geometry/float_chars.h"

#include <cmath>
#include <cstddef>

#include <fmt/format.h> // header-only: FMT_HEADER_ONLY comes with the include folder

namespace orvenna {

namespace {

// Lays out the shortest digits as std::to_chars does. exactInteger is the value's exact
// digits when it is an integer ("%.0f"): to_chars writes those rather than the shortest
// digits padded with zeros when the fixed form is chosen for a whole number. fmt's own layout for "{}" differs
// (it writes 100000 where to_chars writes 1e+05), so only its digits are kept: shortest
// is fmt's text, from which the significant digits and the decimal exponent are read.
void appendLaidOut(std::string& out, const std::string& shortest, const std::string& exactInteger) {
    std::size_t i = 0;
    const bool negative = !shortest.empty() && shortest[0] == '-';
    if (negative) ++i;
    std::string digits;
    int pointAt = -1; // digits before the point in fmt's text
    int exponent = 0;
    for (; i < shortest.size(); ++i) {
        const char c = shortest[i];
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c == '.') {
            pointAt = static_cast<int>(digits.size());
        } else if (c == 'e' || c == 'E') {
            exponent = std::stoi(shortest.substr(i + 1));
            break;
        }
    }
    if (pointAt < 0) pointAt = static_cast<int>(digits.size());
    // value = 0.digits * 10^(pointAt + exponent); drop leading and trailing zeros.
    std::size_t lead = 0;
    while (lead + 1 < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    pointAt -= static_cast<int>(lead);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (negative) out += '-';
    if (digits == "0") {
        out += '0';
        return;
    }
    const int n = static_cast<int>(digits.size());
    const int e = pointAt + exponent - 1; // scientific exponent: d.ddd * 10^e

    // Lengths of both forms (without the sign, common to both).
    const int fixedLength = e >= 0 ? (n <= e + 1 ? e + 1 : n + 1) : 2 + (-e - 1) + n;
    const int absE = e < 0 ? -e : e;
    const int exponentDigits = absE >= 100 ? 3 : 2;
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    if (scientificLength < fixedLength) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += e < 0 ? "e-" : "e+";
        if (absE < 10) out += '0';
        out += std::to_string(absE);
    } else if (e >= 0) {
        if (n <= e + 1) {
            out.append(exactInteger, negative ? 1 : 0, std::string::npos);
        } else {
            out.append(digits, 0, static_cast<std::size_t>(e + 1));
            out += '.';
            out.append(digits, static_cast<std::size_t>(e + 1), std::string::npos);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += digits;
    }
}

template <class T>
void appendShortestOf(std::string& out, T value) {
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    appendLaidOut(out, fmt::format("{}", value), fmt::format("{:.0f}", value));
}

} // namespace

void appendShortest(std::string& out, float value) { appendShortestOf(out, value); }

void appendShortest(std::string& out, double value) { appendShortestOf(out, value); }

std::string fixedText(double value, int decimals) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return fmt::format("{:.{}f}", value, decimals);
}

} // namespace orvenna
