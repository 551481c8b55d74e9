// Drawing into the back buffer: the clip rectangle and its edge rule, the record list
// with the save area, DrawFrame and the blitters of the draw modes (opaque, keyed,
// masked, masked alpha, lift) with HalfDraw and wrapped drawing. The blitters work on
// whole runs of a row: the runs of visible pixels are built once per frame at load.
#include "sprites/PhotoKernels.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

struct TPhoto::TClipped {
    int x0, y0, x1, y1; // visible destination, inclusive
    int sx, sy;         // frame column and row that land on (x0, y0)
    // The frame column of the first column the clip rule lets through: HalfDraw counts
    // from it, also where a redraw area starts further right.
    int hx;
    int Width() const { return x1 - x0 + 1; }
};

namespace {

inline int Mod(int64_t a, int b) {
    int64_t r = a % b;
    return int(r < 0 ? r + b : r);
}

// The colours of n palette indices, 3 bytes each, nothing beyond the run written.
inline void ExpandPalette(uint8_t* dst, const uint8_t* index, int n, const uint8_t* palette) {
    PhotoKernels.ExpandPalette(dst, index, size_t(n), palette);
}

// The same for a wrapped row: n indices from column col of a row of width w, going round.
inline void ExpandPaletteWrapped(uint8_t* dst, const uint8_t* row, int w, int col, int n,
                                 const uint8_t* palette) {
    while (n > 0) {
        int part = std::min(n, w - col);
        ExpandPalette(dst, row + col, part, palette);
        dst += 3 * part;
        n -= part;
        col = 0;
    }
}

// A run's bytes, n of them: short runs (as the rows of a sprite give them, every length
// in turn) in 16-byte blocks with an overlapping last block, which costs far less than a
// library call choosing its way by the length; long ones through memcpy.
inline void CopyRun(uint8_t* d, const uint8_t* s, size_t n) {
    struct Block16 {
        uint8_t b[16];
    };
    const auto move = [](uint8_t* to, const uint8_t* from, auto block) {
        std::memcpy(to, from, sizeof(block));
    };
    if (n > 256) {
        std::memcpy(d, s, n);
    } else if (n >= 16) {
        for (size_t i = 0; i + 16 < n; i += 16) move(d + i, s + i, Block16{});
        move(d + n - 16, s + n - 16, Block16{});
    } else if (n >= 8) {
        move(d, s, uint64_t{});
        move(d + n - 8, s + n - 8, uint64_t{});
    } else if (n >= 4) {
        move(d, s, uint32_t{});
        move(d + n - 4, s + n - 4, uint32_t{});
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    }
}

inline void CopyPixel(uint8_t* d, const uint8_t* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

} // namespace

// ---- clipping and the record list ----------------------------------------------------

void TPhoto::SetClip(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    ClipLeft = std::clamp(Left, 0, ScreenWidth - 1);
    ClipRight = std::clamp(Right, 0, ScreenWidth - 1);
    ClipTop = std::clamp(Top, 0, ScreenHeight - 1);
    ClipBottom = std::clamp(Bottom, 0, ScreenHeight - 1);
}

void TPhoto::ResetClip() {
    ClipLeft = 0;
    ClipTop = 0;
    ClipRight = ScreenWidth - 1;
    ClipBottom = ScreenHeight - 1;
}

void TPhoto::SetRedrawArea(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    RedrawLeft = Left;
    RedrawTop = Top;
    RedrawRight = Right;
    RedrawBottom = Bottom;
}

void TPhoto::ResetRedrawArea() { SetRedrawArea(0, 0, PhotoBufferWidth - 1, PhotoBufferHeight - 1); }

// The clip rule: visible only when the visible part reaches beyond the clip rectangle's
// first column and row and starts before its last ones, so a part that is only the first
// or last column or row of the clip rectangle is not drawn. Coordinates are 64-bit, so
// no position or size from a file can wrap.
bool TPhoto::Clip(int64_t X, int64_t Y, int64_t Width, int64_t Height, TClipped& C) const {
    if (Width < 1 || Height < 1) return false;
    int64_t x0 = std::max<int64_t>(X, ClipLeft), x1 = std::min<int64_t>(X + Width - 1, ClipRight);
    int64_t y0 = std::max<int64_t>(Y, ClipTop), y1 = std::min<int64_t>(Y + Height - 1, ClipBottom);
    if (!(x1 > ClipLeft && y1 > ClipTop && x0 < ClipRight && y0 < ClipBottom)) return false;
    const int64_t halfFrom = x0 - X;
    // A part drawn again holds the pixels of what the rule lets through.
    x0 = std::max<int64_t>(x0, RedrawLeft), x1 = std::min<int64_t>(x1, RedrawRight);
    y0 = std::max<int64_t>(y0, RedrawTop), y1 = std::min<int64_t>(y1, RedrawBottom);
    // Clip fields set directly (not through SetClip) still never lead outside the buffer.
    if (x0 < 0 || y0 < 0 || x1 >= PhotoBufferWidth || y1 >= PhotoBufferHeight || x0 > x1 || y0 > y1)
        return false;
    C = {int(x0), int(y0), int(x1), int(y1), int(x0 - X), int(y0 - Y), int(halfFrom)};
    return true;
}

TPhotoRect TPhoto::SaveRect(int64_t X, int64_t Y, int64_t Width, int64_t Height) const {
    TClipped c;
    if (!Clip(X, Y, Width, Height, c)) return {};
    return {c.x0, c.y0, c.Width(), c.y1 - c.y0 + 1};
}

void TPhoto::ClearRecords() {
    PreviousSaved.clear();
    for (const SavedRect& r : Records)
        if (r.Pixels) PreviousSaved.push_back({r.X, r.Y, r.Width, r.Height, nullptr});
    Records.clear();
    SaveNext = 0;
}

void TPhoto::RecordRect(int64_t X, int64_t Y, int64_t Width, int64_t Height) {
    if (RecordMode != rmSaveAndRecord && RecordMode != rmRecordOnly) return;
    TPhotoRect r = SaveRect(X, Y, Width, Height);
    if (r.Width <= 0 || r.Height <= 0) return;
    SavedRect saved{r.X, r.Y, r.Width, r.Height, nullptr};
    const size_t rowBytes = size_t(r.Width) * 3, size = rowBytes * size_t(r.Height);
    // A save that does not fit in what is left of the save area records the rectangle
    // without pixels (it is then presented but not restored).
    if (RecordMode == rmSaveAndRecord && !BackBuffer.empty() && SaveNext <= SaveArea.size() &&
        size <= SaveArea.size() - SaveNext) {
        uint8_t* out = SaveArea.data() + SaveNext;
        for (int row = 0; row < r.Height; ++row)
            std::memcpy(out + size_t(row) * rowBytes,
                        BackBuffer.data() + size_t(r.Y + row) * PhotoBufferPitch + size_t(r.X) * 3,
                        rowBytes);
        saved.Pixels = out;
        SaveNext += size;
    }
    Records.push_back(saved);
}

void TPhoto::RestoreSaved() {
    if (BackBuffer.empty()) return;
    for (auto it = Records.rbegin(); it != Records.rend(); ++it) {
        const SavedRect& r = *it;
        TClipped c;
        if (!r.Pixels || !Clip(r.X, r.Y, r.Width, r.Height, c)) continue;
        const size_t n = size_t(c.Width()) * 3;
        for (int y = c.y0; y <= c.y1; ++y) {
            const uint8_t* src = r.Pixels + (size_t(y - r.Y) * size_t(r.Width) + size_t(c.sx)) * 3;
            std::memcpy(BackBuffer.data() + size_t(y) * PhotoBufferPitch + size_t(c.x0) * 3, src, n);
        }
    }
}

// ---- DrawFrame -----------------------------------------------------------------------

void TPhoto::DrawFrame(int32_t X, int32_t Y, bool Anchor, uint8_t Mode, int32_t SetIndex,
                       int32_t FrameIndex) {
    if (!ValidSet(SetIndex)) return;
    PhotoDataType& set = Sets[size_t(SetIndex)];
    if (!set.Loaded && !set.LoadFailed) {
        LoadPhotoSet(SetIndex);
        if (set.Loaded) {
            set.UsageCounter = 0;
            StampPhotoSet(SetIndex);
        }
    }
    if (!ValidFrame(SetIndex, FrameIndex)) return;
    if (set.UsageCounter < INT32_MAX) ++set.UsageCounter;
    const PhotoFrameType& f = set.Frames[size_t(FrameIndex)];

    if (Mode == dmMasked && f.Mask.empty()) Mode = dmKeyed;
    const int64_t left = Anchor ? int64_t(X) - f.HotX : X;
    const int64_t top = Anchor ? int64_t(Y) - f.HotY : Y;
    RecordRect(left, top, f.Width, f.Height);

    if (!f.HasPixels() || BackBuffer.empty()) return;
    TClipped c;
    if (!Clip(left, top, f.Width, f.Height, c)) return;
    switch (Mode) {
    case dmOpaque: BlitOpaque(f, c); break;
    case dmKeyed: BlitKeyed(f, c); break;
    case dmMasked: BlitMasked(f, c, false); break;
    case dmMaskedAlpha:
        if (!f.Mask.empty()) BlitMasked(f, c, true); // without a mask there is nothing to cover
        break;
    case dmLift:
        if (!f.TrueColour && !f.HalfDraw && f.WrapX == 0 && f.WrapY == 0 && !f.Mask.empty())
            BlitLift(f, c);
        break;
    default: break;
    }
}

// ---- the blitters --------------------------------------------------------------------

void TPhoto::BlitOpaque(const PhotoFrameType& f, const TClipped& c) {
    const int n = c.Width();
    const size_t w = size_t(f.Width);
    if (f.TrueColour) { // a row copy, nothing else in the loop
        const uint8_t* s = f.Pixels.data() + (size_t(c.sy) * w + size_t(c.sx)) * 3;
        uint8_t* d = BackBuffer.data() + size_t(c.y0) * PhotoBufferPitch + size_t(c.x0) * 3;
        const size_t bytes = size_t(n) * 3, stride = w * 3;
        for (int y = c.y0; y <= c.y1; ++y, s += stride, d += PhotoBufferPitch) std::memcpy(d, s, bytes);
        return;
    }
    const bool wrap = f.WrapX != 0 || f.WrapY != 0;
    const int wrapCol = wrap ? Mod(int64_t(c.sx) + f.WrapX, f.Width) : 0;
    for (int y = c.y0; y <= c.y1; ++y) {
        uint8_t* d = BackBuffer.data() + size_t(y) * PhotoBufferPitch + size_t(c.x0) * 3;
        const size_t row = size_t(c.sy + (y - c.y0));
        if (wrap) {
            const size_t wrapRow = size_t(Mod(int64_t(row) + f.WrapY, f.Height));
            ExpandPaletteWrapped(d, f.Pixels.data() + wrapRow * w, f.Width, wrapCol, n,
                                 f.Palette.data());
        } else {
            ExpandPalette(d, f.Pixels.data() + row * w + size_t(c.sx), n, f.Palette.data());
        }
    }
}

void TPhoto::BlitKeyed(const PhotoFrameType& f, const TClipped& c) {
    const int c0 = c.sx, c1 = c.sx + c.Width() - 1;
    const size_t w = size_t(f.Width);
    const uint8_t* palette = f.Palette.data();
    // Draw(out, a, b, row): columns a..b of the frame row, a run's visible part, to out.
    // Each kind has its own loop, so the copy of a run is all the loop does; what the loop
    // reads of the frame is held in locals, which the copies' byte stores cannot change.
    const PhotoRunType* const runs = f.KeyRuns.data();
    const int32_t* const rowFirst = f.KeyRowFirst.data();
    const int rowCount = c.y1 - c.y0 + 1;
    const size_t firstRow = size_t(c.sy);
    uint8_t* const topLeft = BackBuffer.data() + size_t(c.y0) * PhotoBufferPitch + size_t(c.x0) * 3;
    const auto rows = [=](auto&& Draw) {
        uint8_t* d = topLeft;
        for (int k = 0; k < rowCount; ++k, d += PhotoBufferPitch) {
            const size_t row = firstRow + size_t(k);
            const PhotoRunType* run = runs + rowFirst[row];
            const PhotoRunType* end = runs + rowFirst[row + 1];
            for (; run != end && run->Start <= c1; ++run) {
                const int a = std::max(run->Start, c0), b = std::min(run->Start + run->Length - 1, c1);
                if (a <= b) Draw(d + size_t(a - c0) * 3, a, b, row);
            }
        }
    };
    const uint8_t* const pixels = f.Pixels.data();
    if (f.TrueColour) {
        rows([=](uint8_t* out, int a, int b, size_t row) {
            CopyRun(out, pixels + (row * w + size_t(a)) * 3, size_t(b - a + 1) * 3);
        });
    } else if (f.HalfDraw) {
        const int hx = c.hx;
        rows([=](uint8_t* out, int a, int b, size_t row) {
            const uint8_t* index = pixels + row * w;
            const int first = a + ((a - hx) & 1);
            for (int col = first; col <= b; col += 2)
                CopyPixel(out + size_t(col - a) * 3, palette + 4 * index[col]);
        });
    } else {
        rows([=](uint8_t* out, int a, int b, size_t row) {
            ExpandPalette(out, pixels + row * w + size_t(a), b - a + 1, palette);
        });
    }
}

// Blends Count pixels with levels from their mask bytes: (Mask x Scale) >> 10, so Scale
// 256 is mode 3's Mask div 4 and the frame's alpha mode 4's (Mask x Alpha) div 1024.
void TPhoto::BlendRun(uint8_t* Dst, const uint8_t* Src, const uint8_t* Mask, int Count, unsigned Scale) {
    if (AlphaExact) {
        PhotoKernels.BlendMasked(Dst, Src, Mask, size_t(Count), Scale);
        return;
    }
    const uint8_t* table = AlphaTable.data();
    for (int i = 0; i < Count; ++i, Dst += 3, Src += 3) {
        const uint8_t* plane = table + (size_t((Mask[i] * Scale) >> 10) << 16);
        Dst[0] = plane[(size_t(Src[0]) << 8) | Dst[0]];
        Dst[1] = plane[(size_t(Src[1]) << 8) | Dst[1]];
        Dst[2] = plane[(size_t(Src[2]) << 8) | Dst[2]];
    }
}

void TPhoto::BlitMasked(const PhotoFrameType& f, const TClipped& c, bool WithAlpha) {
    const int c0 = c.sx, c1 = c.sx + c.Width() - 1;
    const size_t w = size_t(f.Width);
    const bool wrap = !f.TrueColour && (f.WrapX != 0 || f.WrapY != 0);
    const bool half = f.HalfDraw && !wrap;
    const unsigned alpha = f.Alpha;
    const uint8_t* table = AlphaTable.data();
    uint8_t* colours = RowColours.data();
    const unsigned scale = WithAlpha ? alpha : 256;
    for (int y = c.y0; y <= c.y1; ++y) {
        uint8_t* d = BackBuffer.data() + size_t(y) * PhotoBufferPitch + size_t(c.x0) * 3;
        const size_t row = size_t(c.sy + (y - c.y0));
        const size_t colourRow = wrap ? size_t(Mod(int64_t(row) + f.WrapY, f.Height)) : row;
        const uint8_t* mask = f.Mask.data() + row * w; // the mask is never wrapped
        const PhotoRunType* run = f.MaskRuns.data() + f.MaskRowFirst[row];
        const PhotoRunType* end = f.MaskRuns.data() + f.MaskRowFirst[row + 1];
        for (; run != end && run->Start <= c1; ++run) {
            int a = std::max(run->Start, c0), b = std::min(run->Start + run->Length - 1, c1);
            if (a > b) continue;
            uint8_t* out = d + size_t(a - c0) * 3;
            const int n = b - a + 1;
            if (half) {
                // Every other column from the first visible one, pixel by pixel.
                a += (a - c.hx) & 1;
                for (int col = a; col <= b; col += 2) {
                    const uint8_t* s = f.TrueColour ? f.Pixels.data() + (row * w + size_t(col)) * 3
                                                    : f.Palette.data() + 4 * f.Pixels[row * w + size_t(col)];
                    uint8_t* p = d + size_t(col - c0) * 3;
                    const unsigned m = mask[col];
                    if (!WithAlpha && m == 255) {
                        CopyPixel(p, s);
                        continue;
                    }
                    const unsigned level = WithAlpha ? (m * alpha) >> 10 : m >> 2;
                    for (int k = 0; k < 3; ++k)
                        p[k] = AlphaExact ? uint8_t((s[k] * level + p[k] * (63 - level) + 31) / 63)
                                          : table[(level << 16) | (unsigned(s[k]) << 8) | p[k]];
                }
                continue;
            }
            // The run's colours: straight from a true-colour frame, else through the palette.
            const uint8_t* src;
            if (f.TrueColour) {
                src = f.Pixels.data() + (row * w + size_t(a)) * 3;
            } else if (!WithAlpha && run->Opaque) {
                if (wrap)
                    ExpandPaletteWrapped(out, f.Pixels.data() + colourRow * w, f.Width,
                                         Mod(int64_t(a) + f.WrapX, f.Width), n, f.Palette.data());
                else
                    ExpandPalette(out, f.Pixels.data() + row * w + size_t(a), n, f.Palette.data());
                continue;
            } else {
                if (wrap)
                    ExpandPaletteWrapped(colours, f.Pixels.data() + colourRow * w, f.Width,
                                         Mod(int64_t(a) + f.WrapX, f.Width), n, f.Palette.data());
                else
                    ExpandPalette(colours, f.Pixels.data() + row * w + size_t(a), n, f.Palette.data());
                src = colours;
            }
            if (!WithAlpha && run->Opaque) {
                CopyRun(out, src, size_t(n) * 3);
                continue;
            }
            if (run->Opaque && AlphaExact) {
                // Every pixel of the run has the level of mask 255.
                PhotoKernels.BlendLevel(out, src, size_t(n) * 3, (255 * alpha) >> 10);
                continue;
            }
            BlendRun(out, src, mask + a, n, scale);
        }
    }
}

void TPhoto::BlitLift(const PhotoFrameType& f, const TClipped& c) {
    const int c0 = c.sx, c1 = c.sx + c.Width() - 1;
    // Top to bottom, so each row takes the row below before that one changes; the last
    // row of the buffer has no row below and stays as it is.
    const int lastRow = std::min(c.y1, PhotoBufferHeight - 2);
    for (int y = c.y0; y <= lastRow; ++y) {
        uint8_t* d = BackBuffer.data() + size_t(y) * PhotoBufferPitch + size_t(c.x0) * 3;
        const size_t row = size_t(c.sy + (y - c.y0));
        const PhotoRunType* run = f.MaskRuns.data() + f.MaskRowFirst[row];
        const PhotoRunType* end = f.MaskRuns.data() + f.MaskRowFirst[row + 1];
        for (; run != end && run->Start <= c1; ++run) {
            int a = std::max(run->Start, c0), b = std::min(run->Start + run->Length - 1, c1);
            if (a > b) continue;
            uint8_t* out = d + size_t(a - c0) * 3;
            std::memcpy(out, out + PhotoBufferPitch, size_t(b - a + 1) * 3);
        }
    }
}

// ---- run lists -----------------------------------------------------------------------

void BuildFrameRuns(PhotoFrameType& f) {
    f.KeyRuns.clear();
    f.MaskRuns.clear();
    f.KeyRowFirst.clear();
    f.MaskRowFirst.clear();
    const int64_t count = int64_t(f.Width) * int64_t(f.Height);
    const size_t bytesPerPixel = f.TrueColour ? 3 : 1;
    // Blocks that do not match the frame's size are not drawn at all.
    if (f.Width < 1 || f.Height < 1 || count > INT32_MAX || f.Pixels.size() != size_t(count) * bytesPerPixel ||
        (!f.TrueColour && f.Palette.size() != 1024) ||
        (!f.Mask.empty() && f.Mask.size() != size_t(count))) {
        f.Pixels = {};
        f.Mask = {};
        return;
    }
    const size_t w = size_t(f.Width);
    f.KeyRowFirst.reserve(size_t(f.Height) + 1);
    for (size_t row = 0; row < size_t(f.Height); ++row) {
        f.KeyRowFirst.push_back(int32_t(f.KeyRuns.size()));
        size_t col = 0;
        while (col < w) {
            auto isKey = [&](size_t x) {
                if (!f.TrueColour) return f.Pixels[row * w + x] == f.KeyIndex;
                const uint8_t* p = f.Pixels.data() + (row * w + x) * 3;
                return p[0] == f.KeyColour[0] && p[1] == f.KeyColour[1] && p[2] == f.KeyColour[2];
            };
            while (col < w && isKey(col)) ++col;
            size_t start = col;
            while (col < w && !isKey(col)) ++col;
            if (col > start) f.KeyRuns.push_back({int32_t(start), int32_t(col - start), false});
        }
    }
    f.KeyRowFirst.push_back(int32_t(f.KeyRuns.size()));
    if (f.Mask.empty()) return;
    f.MaskRowFirst.reserve(size_t(f.Height) + 1);
    for (size_t row = 0; row < size_t(f.Height); ++row) {
        f.MaskRowFirst.push_back(int32_t(f.MaskRuns.size()));
        const uint8_t* m = f.Mask.data() + row * w;
        size_t col = 0;
        while (col < w) {
            while (col < w && m[col] == 0) ++col;
            if (col == w) break;
            size_t start = col;
            const bool opaque = m[col] == 255;
            while (col < w && m[col] != 0 && (m[col] == 255) == opaque) ++col;
            f.MaskRuns.push_back({int32_t(start), int32_t(col - start), opaque});
        }
    }
    f.MaskRowFirst.push_back(int32_t(f.MaskRuns.size()));
}
