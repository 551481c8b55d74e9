// Small helpers the files of TActive share: directions and fight states. Not for other
// units (trimming, saturating, rounding, the error log and the kind of a side are
// src/data's).
#pragma once

#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "units/UnitActive.h"

#include <cmath>
#include <cstdint>

namespace active_local {

// The rounding of reals (halves to even, held within 32 bits) is src/data's one rule.
using ::RoundToInt;

// Animation directions 1..6; the fight states Melee, Shoot, Struck and Shot.
inline bool ValidDirection(int32_t Direction) { return Direction >= 1 && Direction <= ActiveDirectionCount; }
inline bool FightState(int32_t State) { return State >= usMelee && State <= usShot; }

} // namespace active_local
