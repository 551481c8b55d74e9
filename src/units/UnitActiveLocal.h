// Small helpers the files of TActive share: rounding reals to integers. Not for other
// units (trimming, saturating, the error log and the kind of a side are src/data's).
#pragma once

#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"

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

} // namespace active_local
