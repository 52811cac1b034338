#pragma once

#include <string>

namespace orvenna {

// printf-style formatting of one double (format must hold exactly one floating
// conversion such as "%g" or "%.9g") that always writes '.' as the decimal point,
// whatever locale the host process has set, and writes a NaN as "nan" or "-nan" (by
// its sign bit; "NAN" for upper-case conversions) on every platform (the format's own
// text must then hold no "inf").
std::string formatNumber(const char* format, double value);

} // namespace orvenna
