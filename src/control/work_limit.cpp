#include "control/work_limit.h"

#include <initializer_list>
#include <string>

namespace orvenna {

namespace {
std::int32_t gWorkLimit = kDefaultWorkLimit;
constexpr std::int64_t kMillion = 1000000;
// The nodes sampled so far by the running cancellable call, and whether one runs.
std::int64_t gCallNodes = 0;
bool gTallying = false;
} // namespace

void beginCallTally() noexcept {
    gCallNodes = 0;
    gTallying = true;
}

void endCallTally() noexcept {
    gCallNodes = 0;
    gTallying = false;
}

void chargeCallNodes(std::int64_t nodes, const char* what) {
    if (!gTallying) return;
    const std::int64_t limit = static_cast<std::int64_t>(gWorkLimit) * kMillion;
    if (nodes > limit - gCallNodes)
        throw WorkLimitExceeded(std::string(what) + " would take the call past the work limit of " +
                                std::to_string(gWorkLimit) + " million nodes in all");
    gCallNodes += nodes;
}

std::int32_t workLimit() { return gWorkLimit; }

bool setWorkLimit(std::int32_t millions) {
    if (millions < kMinWorkLimit || millions > kMaxWorkLimit) return false;
    gWorkLimit = millions;
    return true;
}

bool fitsWorkLimit(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t& size) {
    if (a < 0 || b < 0 || c < 0) return false;
    // Zero is settled first because the loop divides by each factor; an empty lattice fits however
    // large its other counts are.
    if (a == 0 || b == 0 || c == 0) {
        size = 0;
        return true;
    }
    const std::int64_t limit = static_cast<std::int64_t>(gWorkLimit) * kMillion;
    // Each factor is checked before it multiplies, so that no product can overflow:
    // the running product stays at most the limit, below 2^41.
    std::int64_t product = 1;
    for (const std::int64_t factor : {a, b, c}) {
        // With a limit of 32000000, 4000 x 4000 x 2 reaches 16000000, which equals 32000000 / 2,
        // so it still fits.
        if (factor > limit || product > limit / factor) return false;
        product *= factor;
    }
    size = product;
    return true;
}

std::int64_t checkedLatticeSize(std::int64_t a, std::int64_t b, std::int64_t c, const char* what) {
    std::int64_t size = 0;
    if (!fitsWorkLimit(a, b, c, size))
        throw WorkLimitExceeded(std::string(what) + " would pass the work limit of " + std::to_string(gWorkLimit) +
                                " million nodes");
    return size;
}

} // namespace orvenna
