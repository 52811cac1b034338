#pragma once

#include <cstring>
#include <type_traits>

namespace orvenna {

// The bits of from read as a To of the same size, as std::bit_cast gives them (which
// not every standard library of the project's targets has yet). Both types must be
// trivially copyable and of equal size.
template <class To, class From>
To bitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bitCast needs types of the same size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                  "bitCast needs trivially copyable types");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

} // namespace orvenna
