// Presentation: converting the back buffer (B, G, R) into the display's back surface of
// 16, 24 or 32 bits, whole (PresentAll) or by the recorded rectangles (PresentDirty), the
// reverse (GrabScreen), clearing, and the gamma fade.
#include "data/UnitGlobal.h"
#include "sprites/PhotoKernels.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Converts the back-buffer rectangle (x, y, w, h), already inside both the buffer and the
// surface, into the surface. Other bit counts are left alone.
void ConvertRect(const uint8_t* buffer, uint8_t* pixels, int pitch, int bitCount, int x, int y,
                 int w, int h) {
    if (bitCount == 24 && pitch == PhotoBufferPitch && x == 0 && w == PhotoBufferWidth) {
        // Whole rows of the same pitch: one block, one copy.
        std::memcpy(pixels + size_t(y) * size_t(pitch), buffer + size_t(y) * PhotoBufferPitch,
                    size_t(h) * PhotoBufferPitch);
        return;
    }
    for (int row = y; row < y + h; ++row) {
        const uint8_t* src = buffer + size_t(row) * PhotoBufferPitch + size_t(x) * 3;
        uint8_t* dst = pixels + size_t(row) * size_t(pitch);
        switch (bitCount) {
        case 16:
            PhotoKernels.Bgr24To16(reinterpret_cast<uint16_t*>(dst) + x, src, size_t(w));
            break;
        case 24: std::memcpy(dst + size_t(x) * 3, src, size_t(w) * 3); break;
        case 32: PhotoKernels.Bgr24To32(dst + size_t(x) * 4, src, size_t(w)); break;
        default: return;
        }
    }
}

} // namespace

// The surface rows ClipTop..ClipBottom over the whole screen width. The range is also
// held to the surface, so a surface smaller than the screen is never overrun.
void TPhoto::PresentAll() {
    if (!DXDraw || BackBuffer.empty()) return;
    TDirectDrawSurface& surface = DXDraw->Surface();
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!surface.Lock(pixels, pitch)) return;
    const int width = std::min(ScreenWidth, surface.Width());
    const int top = std::max(ClipTop, 0);
    const int bottom = std::min({ClipBottom, ScreenHeight - 1, surface.Height() - 1});
    if (width > 0 && bottom >= top)
        ConvertRect(BackBuffer.data(), pixels, pitch, surface.BitCount(), 0, top, width,
                    bottom - top + 1);
    surface.Unlock();
}

// The recorded rectangles, then those of the previous picture's saved sprites: the
// surface the last flip made the back one showed those sprites two pictures ago, and
// only the back buffer knows what lies under them now.
void TPhoto::PresentDirty() {
    if (!DXDraw || BackBuffer.empty()) return;
    TDirectDrawSurface& surface = DXDraw->Surface();
    const int screenRight = std::min(ScreenWidth, surface.Width());
    const int screenBottom = std::min(ScreenHeight, surface.Height());
    const auto present = [&](const SavedRect& r) {
        const int x = std::max(r.X, 0), y = std::max(r.Y, 0);
        const int w = std::min(r.X + r.Width, screenRight) - x;
        const int h = std::min(r.Y + r.Height, screenBottom) - y;
        uint8_t* pixels = nullptr;
        int pitch = 0;
        if (!surface.Lock(pixels, pitch)) return false;
        if (w > 0 && h > 0)
            ConvertRect(BackBuffer.data(), pixels, pitch, surface.BitCount(), x, y, w, h);
        surface.Unlock();
        return true;
    };
    for (const SavedRect& r : Records)
        if (!present(r)) return; // a failed lock ends the whole presentation
    for (const SavedRect& r : PreviousSaved)
        if (!present(r)) return;
}

void TPhoto::GrabScreen() {
    if (!DXDraw || BackBuffer.empty()) return;
    TDirectDrawSurface& surface = DXDraw->Surface();
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!surface.Lock(pixels, pitch)) return;
    const int width = std::min(ScreenWidth, surface.Width());
    const int top = std::max(ClipTop, 0);
    const int bottom = std::min({ClipBottom, ScreenHeight - 1, surface.Height() - 1});
    for (int row = top; width > 0 && row <= bottom; ++row) {
        uint8_t* dst = BackBuffer.data() + size_t(row) * PhotoBufferPitch;
        const uint8_t* src = pixels + size_t(row) * size_t(pitch);
        switch (surface.BitCount()) {
        case 16:
            PhotoKernels.Rgb16To24(dst, reinterpret_cast<const uint16_t*>(src), size_t(width));
            break;
        case 24: std::memcpy(dst, src, size_t(width) * 3); break;
        case 32: PhotoKernels.Bgr32To24(dst, src, size_t(width)); break;
        default: break;
        }
    }
    surface.Unlock();
}

// Black in rows ClipTop..ClipBottom, ScreenWidth pixels from ClipLeft, held to the row of
// the buffer (a clip starting right of 0 never runs into the next row).
void TPhoto::ClearScreen() {
    if (BackBuffer.empty()) return;
    const int left = std::clamp(ClipLeft, 0, PhotoBufferWidth);
    const int count = std::min(ScreenWidth, PhotoBufferWidth - left);
    const int top = std::max(ClipTop, 0), bottom = std::min(ClipBottom, PhotoBufferHeight - 1);
    for (int row = top; count > 0 && row <= bottom; ++row)
        std::memset(BackBuffer.data() + size_t(row) * PhotoBufferPitch + size_t(left) * 3, 0,
                    size_t(count) * 3);
}

// Each entry x Level / 32768, to the nearest, halves to even; held to 16 bits for
// levels above 32768.
void TPhoto::ScaleGamma(uint16_t Level, TGammaRamp& Ramp) const {
    auto scale = [Level](const std::array<uint16_t, 256>& from, std::array<uint16_t, 256>& to) {
        for (size_t i = 0; i < 256; ++i) {
            double v = std::nearbyint(double(from[i]) * double(Level) / 32768.0);
            to[i] = uint16_t(std::min(v, 65535.0));
        }
    };
    scale(StartGamma.Red, Ramp.Red);
    scale(StartGamma.Green, Ramp.Green);
    scale(StartGamma.Blue, Ramp.Blue);
}

void TPhoto::SetGamma(const TGammaRamp& Ramp) {
    if (DXDraw && DXDraw->Initialized()) DXDraw->SetGammaRamp(Ramp);
}

void TPhoto::RestoreGamma() { SetGamma(StartGamma); }
