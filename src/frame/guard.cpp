#include "frame/guard.h"

#include <stdexcept>

namespace orvenna {

std::string copyText(const char* text) {
    if (text == nullptr) throw std::invalid_argument("null text argument");
    return std::string(text);
}

} // namespace orvenna
