// Bitmap text in a sprite font of the sprite store (a sprite set whose frame c is the
// glyph of character c): measuring and drawing (UnitUtilsText.cpp).
#pragma once

#include <cstdint>
#include <string>

// Width of the first Count characters: each glyph's width + LetterSpacing, or BlankWidth
// for a glyph narrower than 2 pixels.
int32_t TextWidth(const std::string& Text, int32_t Font, int32_t Count);
// Draws the first Count characters at Y with X the left edge (Align 0 and any other
// value), the centre (1) or the right edge (2); every glyph's hot-spot row lies on the
// hot-spot row of "W".
void DrawText(const std::string& Text, int32_t Font, int32_t X, uint8_t Align, int32_t Count,
              int32_t Y);
