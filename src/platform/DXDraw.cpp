// Display surfaces in memory, their pixel formats, the canvas, and showing with gamma.
// Formats: 16 bits RGB 5-6-5 in a little-endian word; 24 bits B, G, R bytes; 32 bits
// B, G, R and an unused byte.
#include "platform/DXDraw.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps two equal surfaces in memory and shows the front one through the platform's window.
// Drawing goes to the back surface, directly or through the canvas; Flip swaps the two and calls
// ShowFront, which compares the front surface with a copy of the bytes shown last, converts the
// differing rectangles to 32-bit pixels through the gamma ramp and passes them to the backend.
// Initialize must succeed before anything is shown, and ShownValid tells whether that copy can
// still be compared against.
constexpr int PitchAlignment = 64; // surfaces' rows are padded like a video card's

inline int BytesPerPixel(int bitCount) { return bitCount / 8; }

} // namespace

TGammaRamp TGammaRamp::Identity() {
    TGammaRamp ramp;
    // Multiplying by 257 spreads 0 to 255 over the full 16 bits (255 gives 65535) and leaves i in
    // the upper byte, the part the conversion uses.
    for (int i = 0; i < 256; ++i) ramp.Red[i] = ramp.Green[i] = ramp.Blue[i] = uint16_t(i * 257);
    return ramp;
}

void TDirectDrawSurface::Create(int width, int height, int bitCount) {
    SurfaceWidth = width;
    SurfaceHeight = height;
    Bits = bitCount;
    int row = width * BytesPerPixel(bitCount);
    // Rounds the row up to a multiple of 64 bytes: 800 pixels at 24 bits take 2400 bytes and get a
    // pitch of 2432. Rows must therefore be stepped by the pitch, not by the width.
    RowPitch = (row + PitchAlignment - 1) / PitchAlignment * PitchAlignment;
    Memory.assign(size_t(RowPitch) * size_t(height), 0);
    Locked = false;
}

void TDirectDrawSurface::Free() {
    Memory.clear();
    Memory.shrink_to_fit();
    SurfaceWidth = SurfaceHeight = Bits = RowPitch = 0;
}

bool TDirectDrawSurface::Lock(uint8_t*& pixels, int& pitch) {
    // Counts down on each call: a value of 3 lets two locks pass this test, fails the third and
    // then stays at 0.
    if (FailingLock > 0 && --FailingLock == 0) return false;
    if (Memory.empty()) return false;
    pixels = Memory.data();
    pitch = RowPitch;
    Locked = true;
    return true;
}

uint32_t TDirectDrawSurface::PixelRGB(int x, int y) const {
    if (x < 0 || y < 0 || x >= SurfaceWidth || y >= SurfaceHeight) return 0;
    const uint8_t* p = Memory.data() + size_t(y) * RowPitch + size_t(x) * BytesPerPixel(Bits);
    if (Bits == 16) {
        uint16_t v = uint16_t(p[0] | (p[1] << 8));
        uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // The top bits are repeated in the low ones so that the full range is reached: 31 becomes
        // 248 + 7 = 255, and 0 stays 0.
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        return (r << 16) | (g << 8) | b;
    }
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

void TDirectDrawSurface::StoreRGB(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    // There is no bounds check here; FillRect and Draw clip first, and any other caller must pass
    // a point inside the surface.
    uint8_t* p = Memory.data() + size_t(y) * RowPitch + size_t(x) * BytesPerPixel(Bits);
    if (Bits == 16) {
        uint16_t v = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        return;
    }
    p[0] = b;
    p[1] = g;
    p[2] = r;
    if (Bits == 32) p[3] = 0;
}

void TSurfaceCanvas::FillRect(int left, int top, int right, int bottom, uint32_t color) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Target.Width());
    bottom = std::min(bottom, Target.Height());
    // Red is the lowest byte of the colour, the reverse of what PixelRGB returns.
    uint8_t r = uint8_t(color), g = uint8_t(color >> 8), b = uint8_t(color >> 16);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Target.StoreRGB(x, y, r, g, b);
}

void TSurfaceCanvas::Draw(int x, int y, const TRGBPicture& picture) {
    // A picture with fewer bytes than its size calls for is not drawn at all, since the loops
    // below would read past its end.
    if (picture.Pixels.size() < size_t(picture.Width) * size_t(picture.Height) * 3) return;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + picture.Width, Target.Width());
    int y1 = std::min(y + picture.Height, Target.Height());
    for (int ty = y0; ty < y1; ++ty) {
        // Starts at the first visible source pixel: with x at -10, x0 is 0 and each row begins at
        // the picture's column 10.
        const uint8_t* src =
            picture.Pixels.data() + (size_t(ty - y) * picture.Width + size_t(x0 - x)) * 3;
        for (int tx = x0; tx < x1; ++tx, src += 3) Target.StoreRGB(tx, ty, src[0], src[1], src[2]);
    }
}

void ConvertSurfaceToRGB32(const uint8_t* pixels, int pitch, int width, int height, int bitCount,
                           const TGammaRamp& gamma, uint32_t* out, int outStride) {
    if (outStride <= 0) outStride = width;
    // Lookup tables from each 8-bit channel to its shifted, gamma-corrected output.
    uint32_t red[256], green[256], blue[256];
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        // Only upper bytes are compared, as only they reach the output, so a ramp differing just
        // in its lower bytes still takes the quick path.
        identity = identity && gamma.Red[i] >> 8 == i && gamma.Green[i] >> 8 == i &&
                   gamma.Blue[i] >> 8 == i;
        red[i] = uint32_t(gamma.Red[i] >> 8) << 16;
        green[i] = uint32_t(gamma.Green[i] >> 8) << 8;
        blue[i] = uint32_t(gamma.Blue[i] >> 8);
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels + size_t(y) * pitch;
        uint32_t* dst = out + size_t(y) * size_t(outStride);
        if (bitCount == 16) {
            for (int x = 0; x < width; ++x) {
                uint32_t v = uint32_t(src[2 * x] | (src[2 * x + 1] << 8));
                uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                dst[x] = red[(r << 3) | (r >> 2)] | green[(g << 2) | (g >> 4)] |
                         blue[(b << 3) | (b >> 2)];
            }
        } else if (identity && width > 0) {
            // The ramp changes nothing: each pixel is its own three bytes, read as one
            // little-endian word (the row's last pixel alone, not to read past the row).
            const int step = bitCount / 8;
            // At 24 bits each four-byte read also picks up the next pixel's blue byte, which the
            // mask drops.
            for (int x = 0; x < width - 1; ++x, src += step) {
                uint32_t v;
                std::memcpy(&v, src, 4);
                dst[x] = v & 0xFFFFFFu;
            }
            dst[width - 1] = (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
        } else {
            const int step = bitCount / 8;
            for (int x = 0; x < width; ++x, src += step)
                dst[x] = red[src[2]] | green[src[1]] | blue[src[0]];
        }
    }
}

void TDXDraw::Initialize() {
    if (Display.BitCount != 16 && Display.BitCount != 24 && Display.BitCount != 32)
        throw EDisplayError("Display depth of " + std::to_string(Display.BitCount) +
                            " bits is not supported");
    if (Display.Width <= 0 || Display.Height <= 0 || Display.Width > 8192 || Display.Height > 8192)
        throw EDisplayError("Display size is not supported");
    // From here a failed opening leaves the object uninitialized, so Flip and ShowFront do
    // nothing; the checks above throw before any state changes.
    IsInitialized = false;
    if (!Backend.OpenDisplay(Display.Width, Display.Height, FullScreen))
        throw EDisplayError("The display cannot be opened");
    for (TDirectDrawSurface& s : Surfaces) s.Create(Display.Width, Display.Height, Display.BitCount);
    Frame.assign(size_t(Display.Width) * size_t(Display.Height), 0);
    // Sized like a surface, so that one offset addresses the same pixel in both.
    Shown.assign(Surfaces[0].Memory.size(), 0);
    ShownValid = false;
    // Must be set before ShowFront, which otherwise returns at once.
    IsInitialized = true;
    ShowFront();
}

void TDXDraw::Finalize() {
    if (!IsInitialized) return;
    IsInitialized = false;
    Backend.CloseDisplay();
    for (TDirectDrawSurface& s : Surfaces) s.Free();
    Frame.clear();
    Frame.shrink_to_fit();
    Shown.clear();
    Shown.shrink_to_fit();
    ShownValid = false;
}

void TDXDraw::Flip() {
    if (!IsInitialized) return;
    // Only the pointers trade places, so a reference obtained from Surface before the flip now
    // refers to the front surface.
    std::swap(Front, Back);
    ShowFront();
}

void TDXDraw::ShowFront() {
    if (!IsInitialized) return;
    const int width = Front->Width(), height = Front->Height(), pitch = Front->Pitch();
    const int bytesPerPixel = BytesPerPixel(Front->BitCount());
    const uint8_t* front = Front->Pixels();
    uint8_t* shown = Shown.data();
    // The picture is compared in tiles; each row of tiles gives rectangles of neighbouring
    // changed tiles, so a small change scattered over the screen (a river's water, units
    // fidgeting) is converted and handed on as a few small pieces.
    constexpr int TileWidth = 64, TileHeight = 16;
    // Rounded up to cover a partial last tile: a width of 800 gives 13 columns, the last 32 pixels
    // wide.
    const int tileColumns = (width + TileWidth - 1) / TileWidth;
    std::vector<uint8_t>& dirty = DirtyTiles;
    Changed.clear();
    PreviousRow.clear();
    for (int top = 0; top < height; top += TileHeight) {
        const int rows = std::min(TileHeight, height - top);
        CurrentRow.clear();
        // Without a valid copy every tile starts as changed and the comparison is skipped; the
        // full-width rows then merge into one rectangle of the whole screen.
        dirty.assign(size_t(tileColumns), ShownValid ? 0 : 1);
        for (int y = top; ShownValid && y < top + rows; ++y) {
            const size_t row = size_t(y) * pitch;
            for (int tx = 0; tx < tileColumns; ++tx) {
                if (dirty[size_t(tx)]) continue;
                const size_t x = size_t(tx) * TileWidth * bytesPerPixel;
                const size_t n = size_t(std::min(TileWidth, width - tx * TileWidth)) * bytesPerPixel;
                dirty[size_t(tx)] = std::memcmp(front + row + x, shown + row + x, n) != 0;
            }
        }
        for (int tx = 0; tx < tileColumns;) {
            if (!dirty[size_t(tx)]) {
                ++tx;
                continue;
            }
            // Neighbouring changed tiles form one run: tiles 2 and 3 give left 128 and right 256.
            const int first = tx;
            while (tx < tileColumns && dirty[size_t(tx)]) ++tx;
            const int left = first * TileWidth, right = std::min(tx * TileWidth, width);
            // A piece just as wide as one of the row of tiles above makes that one taller.
            size_t index = Changed.size();
            // PreviousRow holds indices, not pointers, because adding to Changed may move its
            // elements.
            for (size_t k : PreviousRow)
                if (Changed[k].X == left && Changed[k].Width == right - left) index = k;
            if (index < Changed.size())
                Changed[index].Height += rows;
            else
                Changed.push_back({left, top, right - left, rows});
            // Recorded whether the piece is new or has grown, so the next row of tiles can extend
            // it. A row where nothing changed leaves the list empty, which keeps pieces from
            // joining across a gap.
            CurrentRow.push_back(index);
        }
        std::swap(PreviousRow, CurrentRow);
    }
    for (const TFrameRect& r : Changed) {
        const size_t offset = size_t(r.Y) * pitch + size_t(r.X) * bytesPerPixel;
        // The output stride is the full width because the piece is written at its own place within
        // Frame.
        ConvertSurfaceToRGB32(front + offset, pitch, r.Width, r.Height, Front->BitCount(), Gamma,
                              Frame.data() + size_t(r.Y) * width + r.X, width);
        // Brings the copy up to date for the next comparison. Otherwise a tile changing back to
        // its older content would compare equal and Frame would keep the wrong picture.
        for (int y = 0; y < r.Height; ++y)
            std::memcpy(shown + offset + size_t(y) * pitch, front + offset + size_t(y) * pitch,
                        size_t(r.Width) * bytesPerPixel);
    }
    ShownValid = true;
    // Called even when Changed is empty, with Frame still holding the complete picture.
    Backend.ShowFrame(Frame.data(), width, height, Changed);
}

bool TDXDraw::GetGammaRamp(TGammaRamp& ramp) const {
    ramp = Gamma;
    return true;
}

bool TDXDraw::SetGammaRamp(const TGammaRamp& ramp) {
    // The comparison sees surface bytes only, which a new ramp does not alter, so the copy has to
    // be declared invalid.
    if (!(ramp == Gamma)) ShownValid = false; // every pixel is converted again
    Gamma = ramp;
    // Before Initialize this shows nothing, but the ramp is kept and applies to the first picture
    // shown.
    ShowFront();
    return true;
}
