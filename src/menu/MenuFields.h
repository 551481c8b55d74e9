// The small conversions every part of the menus uses on the fields of "Menu.dat" and on
// screen coordinates.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace MenuFields {

// A coordinate sum kept inside 32 bits, whatever the file's numbers.
inline int32_t Saturate(int64_t Value) {
    return int32_t(std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// The text without control characters and spaces at either end.
inline std::string Trim(const std::string& Text) {
    size_t first = 0, last = Text.size();
    while (first < last && uint8_t(Text[first]) <= 32) ++first;
    while (last > first && uint8_t(Text[last - 1]) <= 32) --last;
    return Text.substr(first, last - first);
}

// A decimal integer, a "+" allowed before it; empty, malformed or out of range reads as 0.
inline int32_t ToNumber(const std::string& Field) {
    if (Field.empty()) return 0;
    const char* begin = Field.data() + (Field[0] == '+' ? 1 : 0);
    const char* end = Field.data() + Field.size();
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

} // namespace MenuFields
