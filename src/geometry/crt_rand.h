#pragma once

#include <cstdint>

namespace orvenna {

// The library's own pseudo-random generator, reproducing the classic Windows C
// runtime rand(): state starts at 1; state = state * 214013 + 2531011 (mod 2^32);
// the value is (state >> 16) & 0x7FFF. The library never seeds it; the sequence
// continues across calls for as long as the library is loaded.
int crtRand();

// The generator's state, to be given back to resetCrtRand (a failed command puts the
// sequence back where it was).
std::uint32_t crtRandState();

// Puts the generator back to the given state (1 is the state at load). For tests
// that need a repeatable sequence, and for a failed command, which leaves the sequence
// where it found it.
void resetCrtRand(std::uint32_t state = 1);

} // namespace orvenna
