// Small helpers the files of TActive share: the kind of a side. Not for other units
// (trimming, saturating, rounding and the error log are src/data's).
#pragma once

#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"

#include <cmath>
#include <cstdint>

namespace active_local {

// The rounding of reals (halves to even, held within 32 bits) is src/data's one rule.
using ::RoundToInt;

// The kind of the side in the side table; 0 (absent) for a number that names no side.
inline uint8_t SideKind(int32_t Side) { return Side >= 1 && Side <= 2 ? Sides[size_t(Side)].Kind : 0; }

} // namespace active_local
