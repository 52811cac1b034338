#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvenna {

// The largest lattice, lattice cache or raster a single build may make, in millions
// of nodes (of pixels for a raster), at load. The examples stay below 0.3 million; a
// stroke across the whole drawing area at the default resolution needs about 1
// million, with depth scale 3 and a thick band about 2.5 million. At about half a
// microsecond a node, a lattice at the limit takes some 15 seconds and its cache
// 128 MB.
inline constexpr std::int32_t kDefaultWorkLimit = 32;
// The range setWorkLimit accepts. At the largest limit every node index and pixel
// index of a lattice or raster still fits a 32-bit signed integer.
inline constexpr std::int32_t kMinWorkLimit = 1;
inline constexpr std::int32_t kMaxWorkLimit = 2000;

// Raised when a lattice, cache or raster would pass the work limit, or when its size
// or position cannot be represented. Nothing has been allocated for it.
class WorkLimitExceeded : public std::length_error {
  public:
    explicit WorkLimitExceeded(const std::string& what) : std::length_error(what) {}
};

// The work limit in millions of nodes (kDefaultWorkLimit at load).
std::int32_t workLimit();
// Stores millions when it lies in kMinWorkLimit .. kMaxWorkLimit and returns true;
// otherwise changes nothing and returns false.
bool setWorkLimit(std::int32_t millions);

// Whether an a x b x c lattice (each count at least 0) stays within the work limit;
// when it does, size receives its number of nodes. No product can overflow.
bool fitsWorkLimit(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t& size);

// The number of nodes of an a x b x c lattice (each count at least 0). Throws
// WorkLimitExceeded naming what when the product passes the work limit.
std::int64_t checkedLatticeSize(std::int64_t a, std::int64_t b, std::int64_t c, const char* what);

// The work limit covers a whole cancellable call (AddStroke, SetStroke, BuildAll) as
// well: the nodes of every lattice it samples are added up, and a lattice that would
// take the sum past the limit is refused (WorkLimitExceeded naming what) before it is
// allocated. Outside such a call nothing is added up. beginCallTally starts the sum of
// a call at 0 and endCallTally ends it (the outermost call only; calling thread).
void beginCallTally() noexcept;
void endCallTally() noexcept;
void chargeCallNodes(std::int64_t nodes, const char* what);

// Lattice indices (and the index ranges between them) stay within this bound, so that
// index arithmetic in 32 bits cannot overflow; a box whose indices would pass it lies
// too far from the origin to be sampled.
inline constexpr std::int32_t kLatticeIndexBound = 1 << 30;

} // namespace orvenna
