#pragma once

#include <string>

namespace orvenna {

// v with at most decimals digits after the point (correctly rounded, as fixedText),
// its trailing zeros and a bare point dropped, "-0" written as "0": 0.4732, 1.5, 2.
std::string trimmedNumber(double v, int decimals);

} // namespace orvenna
