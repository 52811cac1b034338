/*
 * Rounds through fixedText first and then only trims the text, so 1.500 becomes 1.5.
 */
#include "trimmed_number.h"

#include "geometry/float_chars.h"

namespace orvenna {

std::string trimmedNumber(double v, int decimals) {
    std::string s = fixedText(v, decimals);
    // Without a point, trailing zeros are significant: 100 stays 100.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

} // namespace orvenna
