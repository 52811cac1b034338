#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/work_limit.h"

namespace orvenna {

// The most memory a single command may take, in megabytes (MiB), at load: about 1 GB.
// The examples take a few tens of megabytes at most.
inline constexpr std::int32_t kDefaultMemoryLimit = 1024;
// The range setMemoryLimit accepts: 1 MiB .. 1 TiB.
inline constexpr std::int32_t kMinMemoryLimit = 1;
inline constexpr std::int32_t kMaxMemoryLimit = 1048576;

// Raised when the memory a command would take, estimated before the allocation,
// passes the memory limit. Nothing has been allocated for it. A kind of
// WorkLimitExceeded: both are limits a host may raise.
class MemoryLimitExceeded : public WorkLimitExceeded {
  public:
    explicit MemoryLimitExceeded(const std::string& what) : WorkLimitExceeded(what) {}
};

// The memory limit in megabytes (kDefaultMemoryLimit at load).
std::int32_t memoryLimit();
// Stores megabytes when it lies in kMinMemoryLimit .. kMaxMemoryLimit and returns
// true; otherwise changes nothing and returns false.
bool setMemoryLimit(std::int32_t megabytes);

// The memory of a command is added up from the start of its outermost
// beginMemoryTally to the matching endMemoryTally (calls nest; calling thread only):
// each large allocation is charged with an estimate of its bytes before it is made,
// and a charge that would take the sum past the limit is refused. What is freed during
// the command is not taken off, so the sum bounds the command's peak from above.
// Outside a tally each charge is held against the limit alone.
void beginMemoryTally() noexcept;
void endMemoryTally() noexcept;

// The memory the library holds between commands (the scene's surfaces and caches, the
// fetched buffers), as the host of the model counts it. A tally starts from it: at
// the first charge of a tally the source is asked once, and the command's charges are
// added to what it answers, so that the limit bounds what the library holds at the
// command's peak, not only what the command adds. Null (the default) counts nothing.
using HeldBytesSource = std::int64_t (*)() noexcept;
void setHeldBytesSource(HeldBytesSource source) noexcept;

// Charges bytes (negative counts as 0) for what; throws MemoryLimitExceeded, naming
// what, the estimate and the setting to raise, when the sum would pass the limit.
void chargeCallBytes(std::int64_t bytes, const char* what);
// As chargeCallBytes, but answers false (charging nothing) instead of throwing: for
// allocations the command can do without.
bool tryChargeCallBytes(std::int64_t bytes) noexcept;
// The running tally's sum so far (the held bytes once counted, and every charge); 0
// outside a tally.
std::int64_t chargedCallBytes() noexcept;

// a + b for sizes (negative counts as 0), saturating at INT64_MAX.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept;

// count times each, saturating at INT64_MAX (for counts that may be huge).
std::int64_t bytesOf(std::int64_t count, std::int64_t each) noexcept;

} // namespace orvenna
