// Small helpers the files of TActive share: rounding reals to integers, directions and
// fight states. Not for other units (trimming, saturating, the error log and the kind of
// a side are src/data's).
#pragma once

#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "units/UnitActive.h"

#include <cmath>
#include <cstdint>

namespace active_local {

// A real rounded to the nearest integer, halves to even, held within 32 bits; 0 for a
// value that is not a number.
inline int32_t RoundToInt(long double v) {
    if (std::isnan(v)) return 0;
    const long double r = std::nearbyint(v);
    if (r <= INT32_MIN) return INT32_MIN;
    if (r >= INT32_MAX) return INT32_MAX;
    return int32_t(r);
}

// Animation directions 1..6; the fight states Melee, Shoot, Struck and Shot.
inline bool ValidDirection(int32_t Direction) { return Direction >= 1 && Direction <= ActiveDirectionCount; }
inline bool FightState(int32_t State) { return State >= usMelee && State <= usShot; }


} // namespace active_local
