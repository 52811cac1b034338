#include "control/memory_limit.h"

#include <limits>

namespace orvenna {

namespace {
std::int32_t gMemoryLimit = kDefaultMemoryLimit;
constexpr std::int64_t kMiB = 1024 * 1024;
// The bytes charged so far by the running command, and how deep tallies nest.
std::int64_t gCallBytes = 0;
int gTallyDepth = 0;
// Where the held bytes come from, whether the running tally has asked yet, and what it
// answered.
HeldBytesSource gHeldSource = nullptr;
bool gHeldCounted = false;
std::int64_t gHeldBytes = 0;

// At the first charge of a tally, what the library holds already starts the sum.
void countHeld() noexcept {
    if (gTallyDepth == 0 || gHeldCounted) return;
    gHeldCounted = true;
    gHeldBytes = gHeldSource != nullptr ? gHeldSource() : 0;
    if (gHeldBytes < 0) gHeldBytes = 0;
    gCallBytes = saturatingAdd(gCallBytes, gHeldBytes);
}

std::int64_t limitBytes() { return static_cast<std::int64_t>(gMemoryLimit) * kMiB; }

// Whether bytes more stay within the limit; when they do they are added.
bool charge(std::int64_t bytes) noexcept {
    if (bytes < 0) bytes = 0;
    countHeld();
    if (bytes > limitBytes() - chargedCallBytes()) return false;
    if (gTallyDepth > 0) gCallBytes += bytes;
    return true;
}

std::int64_t megabytesUp(std::int64_t bytes) { return bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0); }
} // namespace

std::int32_t memoryLimit() { return gMemoryLimit; }

bool setMemoryLimit(std::int32_t megabytes) {
    if (megabytes < kMinMemoryLimit || megabytes > kMaxMemoryLimit) return false;
    gMemoryLimit = megabytes;
    return true;
}

void beginMemoryTally() noexcept {
    if (gTallyDepth++ == 0) {
        gCallBytes = 0;
        gHeldCounted = false;
        gHeldBytes = 0;
    }
}

void endMemoryTally() noexcept {
    if (gTallyDepth > 0 && --gTallyDepth == 0) {
        gCallBytes = 0;
        gHeldCounted = false;
        gHeldBytes = 0;
    }
}

void setHeldBytesSource(HeldBytesSource source) noexcept { gHeldSource = source; }

void chargeCallBytes(std::int64_t bytes, const char* what) {
    if (charge(bytes)) return;
    const std::int64_t total = saturatingAdd(chargedCallBytes(), bytes);
    const std::int64_t held = gTallyDepth > 0 ? gHeldBytes : 0;
    const std::string heldPart =
        held > 0 ? " (" + std::to_string(megabytesUp(held)) + " MB of it held by the scene already)" : "";
    throw MemoryLimitExceeded(std::string(what) + " would take the command to about " +
                              std::to_string(megabytesUp(total)) + " MB" + heldPart + ", past the memory limit of " +
                              std::to_string(gMemoryLimit) + " MB (raise it with SetMemoryLimit)");
}

bool tryChargeCallBytes(std::int64_t bytes) noexcept { return charge(bytes); }

std::int64_t chargedCallBytes() noexcept { return gTallyDepth > 0 ? gCallBytes : 0; }

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept {
    if (a < 0) a = 0;
    if (b < 0) b = 0;
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

std::int64_t bytesOf(std::int64_t count, std::int64_t each) noexcept {
    if (count <= 0 || each <= 0) return 0;
    if (count > std::numeric_limits<std::int64_t>::max() / each) return std::numeric_limits<std::int64_t>::max();
    return count * each;
}

} // namespace orvenna
