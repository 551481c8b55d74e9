// Bitmap text: measuring and drawing a text in a sprite font of the sprite store. The
// glyph of character c is frame c of the font's set, drawn in mode 3 (its mask, or its
// colour key when it has none) with its top-left corner at the pen.
#include "app/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>

namespace {

int32_t Advance(int32_t Font, uint8_t c) {
    int32_t width = Photo.GetFrameInfo(Font, c).Width;
    return width >= 2 ? width + LetterSpacing : BlankWidth;
}

} // namespace

int32_t TextWidth(const std::string& Text, int32_t Font, int32_t Count) {
    const int64_t n = std::min<int64_t>(Count, int64_t(Text.size()));
    int64_t width = 0;
    for (int64_t i = 0; i < n; ++i) width += Advance(Font, uint8_t(Text[size_t(i)]));
    return Saturate(width);
}

void DrawText(const std::string& Text, int32_t Font, int32_t X, uint8_t Align, int32_t Count,
              int32_t Y) {
    const int32_t n = int32_t(std::min<int64_t>(Count, int64_t(Text.size())));
    const int32_t width = TextWidth(Text, Font, n);
    int64_t x = X;
    if (Align == 1) x -= width / 2; // C++ division truncates toward zero
    if (Align == 2) x -= width;
    if (n <= 0) return;
    const int64_t baseline = int64_t(Y) + Photo.GetFrameInfo(Font, 'W').HotY;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t c = uint8_t(Text[size_t(i)]);
        const int64_t top = baseline - Photo.GetFrameInfo(Font, c).HotY;
        // Pen positions beyond the 32-bit range cannot be on screen.
        if (x >= INT32_MIN && x <= INT32_MAX && top >= INT32_MIN && top <= INT32_MAX)
            Photo.DrawFrame(int32_t(x), int32_t(top), false, dmMasked, Font, c);
        x += Advance(Font, c);
    }
}

std::string FitWidth(std::string Text, int32_t Font, int32_t Width) {
    while (!Text.empty() && TextWidth(Text, Font, int32_t(Text.size())) > Width) Text.pop_back();
    return Text;
}

std::vector<std::string> WrapText(const std::string& Text, int32_t Font, int32_t Width) {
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
        lines.push_back(TrimLine(line));
    }
    return lines;
}
