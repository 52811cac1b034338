/*
 * Each draw steps one shared state, so saving and restoring it replays the same numbers.
 */
#include "geometry/crt_rand.h"

namespace orvenna {
namespace {
std::uint32_t gRandState = 1;
} // namespace

int crtRand() {
    gRandState = gRandState * 214013u + 2531011u;
    // From state 1, 2745024 >> 16 gives 41.
    return static_cast<int>((gRandState >> 16) & 0x7FFFu);
}

std::uint32_t crtRandState() { return gRandState; }

void resetCrtRand(std::uint32_t state) { gRandState = state; }

} // namespace orvenna
