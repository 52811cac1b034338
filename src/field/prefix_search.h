#pragma once

#include <algorithm>
#include <cstdint>

namespace orvenna {

// The first t of a .. b at which inside(t) fails, b + 1 when it never does, for an
// inside that holds on a prefix of a .. b. The search gallops out from guess, so a
// guess near the answer costs a few reads.
template <class Inside>
std::int32_t prefixEnd(std::int32_t a, std::int32_t b, std::int32_t guess, Inside&& inside) {
    if (a > b) return a;
    if (guess < a) guess = a;
    if (guess > b) guess = b;
    std::int64_t lo = 0, hi = 0; // inside before lo, outside from hi on
    std::int64_t step = 1;
    if (inside(guess)) {
        lo = static_cast<std::int64_t>(guess) + 1;
        for (;;) {
            if (lo > b) return b + 1;
            const std::int64_t probe = std::min<std::int64_t>(lo + step - 1, b);
            if (!inside(static_cast<std::int32_t>(probe))) {
                hi = probe;
                break;
            }
            lo = probe + 1;
            step *= 2;
        }
    } else {
        hi = guess;
        for (;;) {
            if (hi <= a) return a;
            const std::int64_t probe = std::max<std::int64_t>(hi - step, a);
            if (inside(static_cast<std::int32_t>(probe))) {
                lo = probe + 1;
                break;
            }
            hi = probe;
            step *= 2;
        }
    }
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (inside(static_cast<std::int32_t>(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<std::int32_t>(lo);
}

} // namespace orvenna
