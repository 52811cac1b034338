#include "control/work_limit.h"

#include <initializer_list>

namespace orvenna {

namespace {
std::int32_t gWorkLimit = kDefaultWorkLimit;
constexpr std::int64_t kMillion = 1000000;
} // namespace

std::int32_t workLimit() { return gWorkLimit; }

bool setWorkLimit(std::int32_t millions) {
    if (millions < kMinWorkLimit || millions > kMaxWorkLimit) return false;
    gWorkLimit = millions;
    return true;
}

std::int64_t checkedLatticeSize(std::int64_t a, std::int64_t b, std::int64_t c, const char* what) {
    const std::int64_t limit = static_cast<std::int64_t>(gWorkLimit) * kMillion;
    // Each factor is checked before it multiplies, so that no product can overflow:
    // the running product stays at most the limit, below 2^41.
    if (a < 0 || b < 0 || c < 0) throw WorkLimitExceeded(std::string(what) + ": negative size");
    if (a == 0 || b == 0 || c == 0) return 0;
    std::int64_t size = 1;
    for (const std::int64_t factor : {a, b, c}) {
        if (factor > limit || size > limit / factor)
            throw WorkLimitExceeded(std::string(what) + " would pass the work limit of " +
                                    std::to_string(gWorkLimit) + " million nodes");
        size *= factor;
    }
    return size;
}

} // namespace orvenna
