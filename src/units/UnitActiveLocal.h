// Small helpers the files of TActive share: trimming, saturating arithmetic, rounding
// reals to integers, and the error log line of a loading problem. Not for other units.
#pragma once

#include "data/UnitErrors.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace active_local {

inline std::string Trim(const std::string& s) {
    size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= 32) --last;
    return s.substr(first, last - first);
}

inline int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A real rounded to the nearest integer, halves to even, held within 32 bits; 0 for a
// value that is not a number.
inline int32_t RoundToInt(long double v) {
    if (std::isnan(v)) return 0;
    const long double r = std::nearbyint(v);
    if (r <= INT32_MIN) return INT32_MIN;
    if (r >= INT32_MAX) return INT32_MAX;
    return int32_t(r);
}

// The kind of the side in the side table; 0 (absent) for a number that names no side.
inline uint8_t SideKind(int32_t Side) { return Side >= 1 && Side <= 2 ? Sides[size_t(Side)].Kind : 0; }

// A line in the error log; a log that cannot be written does not stop the loading.
inline void LogProblem(const std::string& text) {
    try {
        WriteErrorLog("Loading error: " + text);
    } catch (const EInOutError&) {
    }
}

} // namespace active_local
