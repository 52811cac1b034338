#pragma once

#include <string>

namespace orvenna {

// The shortest text that reads back to exactly value, in the form std::to_chars(first,
// last, value) gives it: the fewest significant digits that round-trip, written in
// fixed notation, or in scientific notation ("1e+05", "1.5e-07") when that is
// strictly shorter (a whole number in fixed notation with all its exact digits, as
// to_chars writes it: 1234499968 for the float nearest 1.2345e9); "-0" for negative zero, "inf", "-inf", "nan", "-nan". The same
// characters on every platform and in every locale (the digits come from {fmt}'s
// shortest-form algorithm, the layout from here), also where the standard library has
// no floating-point to_chars.
void appendShortest(std::string& out, float value);
void appendShortest(std::string& out, double value);

// value with exactly decimals digits after the point, correctly rounded (ties to
// even on the exact binary value), as std::to_chars(..., std::chars_format::fixed,
// decimals) and printf's "%.*f" write it in the "C" locale. decimals: 0 .. 17.
std::string fixedText(double value, int decimals);

} // namespace orvenna
