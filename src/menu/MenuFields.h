// The small conversions every part of the menus uses on the fields of "Menu.dat" and on
// screen coordinates, and the fitting of texts into a width in a sprite font.
#pragma once

#include "data/UnitUtils.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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

// The text cut until it fits Width pixels in the font.
inline std::string FitWidth(std::string Text, int32_t Font, int32_t Width) {
    while (!Text.empty() && TextWidth(Text, Font, int32_t(Text.size())) > Width) Text.pop_back();
    return Text;
}

// The text in lines no wider than Width pixels in the font, broken after the last space or
// slash that fits; a word wider than the line is broken where the line is full.
inline std::vector<std::string> WrapText(const std::string& Text, int32_t Font, int32_t Width) {
    std::vector<std::string> lines;
    std::string rest = Text;
    while (!rest.empty()) {
        std::string line = FitWidth(rest, Font, Width);
        if (line.empty()) line = rest.substr(0, 1); // a glyph wider than the line
        if (line.size() < rest.size()) {
            const size_t cut = line.find_last_of(" /");
            if (cut != std::string::npos && cut > 0) line.resize(cut + 1);
        }
        rest.erase(0, line.size());
        lines.push_back(Trim(line));
    }
    return lines;
}

} // namespace MenuFields
