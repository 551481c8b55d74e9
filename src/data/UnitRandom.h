// The game's one random generator: a 32-bit linear congruential generator whose state
// RandSeed is shared by play, the data reader (which borrows and restores it) and the
// network commands (which set it from a message).
#pragma once

#include <cstdint>

extern uint32_t RandSeed;

// One step of the generator: state := state x 134775813 + 1 (mod 2^32).
inline uint32_t NextRandSeed() {
    RandSeed = RandSeed * 134775813u + 1u;
    return RandSeed;
}

// An integer draw in 0 .. n-1: the high 32 bits of the 64-bit product of the new state and
// n, both taken as unsigned (so Random(0) is 0; every draw steps the generator once).
inline int32_t Random(int32_t n) {
    uint64_t product = uint64_t(NextRandSeed()) * uint64_t(uint32_t(n));
    return int32_t(uint32_t(product >> 32));
}

// A real draw in [0, 1): the new state divided by 2^32.
inline double RandomReal() { return double(NextRandSeed()) / 4294967296.0; }
