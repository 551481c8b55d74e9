// Bitmap text in a sprite font of the sprite store (a sprite set whose frame c is the
// glyph of character c): measuring, drawing, fitting and wrapping (UnitUtilsText.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Width of the first Count characters: each glyph's width + LetterSpacing, or BlankWidth
// for a glyph narrower than 2 pixels.
int32_t TextWidth(const std::string& Text, int32_t Font, int32_t Count);
// Draws the first Count characters at Y with X the left edge (Align 0 and any other
// value), the centre (1) or the right edge (2); every glyph's hot-spot row lies on the
// hot-spot row of "W".
void DrawText(const std::string& Text, int32_t Font, int32_t X, uint8_t Align, int32_t Count,
              int32_t Y);
// The text cut until it fits Width pixels in the font.
std::string FitWidth(std::string Text, int32_t Font, int32_t Width);
// The text in lines no wider than Width pixels in the font, broken after the last space or
// slash that fits; a word wider than the line is broken where the line is full.
std::vector<std::string> WrapText(const std::string& Text, int32_t Font, int32_t Width);
