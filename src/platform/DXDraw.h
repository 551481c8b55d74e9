// The display: two surfaces of the mode's size and depth (16, 24 or 32 bits) in memory,
// swapped by Flip, so that a frame drawn into the back surface keeps the front one's
// picture on the other buffer until the next Flip, as on a flipping display; locking with
// pixels and pitch; a canvas that fills rectangles and draws decoded pictures; and the
// gamma ramp, applied when the front surface is shown through the platform's window.
#pragma once

#include "platform/PlatformBackend.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

class EDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TGammaRamp {
    std::array<uint16_t, 256> Red{}, Green{}, Blue{};
    static TGammaRamp Identity();
    bool operator==(const TGammaRamp&) const = default;
};

// A decoded picture: Width x Height pixels of R, G, B bytes, rows top-down.
struct TRGBPicture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;
};

class TDirectDrawSurface;

// Drawing on a surface the way the game's canvas did: colours are 0x00BBGGRR.
class TSurfaceCanvas {
public:
    explicit TSurfaceCanvas(TDirectDrawSurface& surface) : Target(surface) {}
    // Fills [left, right) x [top, bottom), clipped to the surface.
    void FillRect(int left, int top, int right, int bottom, uint32_t color);
    // Draws the picture with its top-left corner at (x, y), clipped to the surface.
    void Draw(int x, int y, const TRGBPicture& picture);
    void Release() {}

private:
    TDirectDrawSurface& Target;
};

class TDirectDrawSurface {
public:
    int Width() const { return SurfaceWidth; }
    int Height() const { return SurfaceHeight; }
    int BitCount() const { return Bits; }
    int Pitch() const { return RowPitch; }

    // Gives the pixels and the row pitch in bytes; false while the surface is unusable.
    bool Lock(uint8_t*& pixels, int& pitch);
    // For tests: the lock of this number from now on (1 the next) fails once, as the lock
    // of a surface lost in the middle of a presentation does; 0, none.
    int FailingLock = 0;
    void Unlock() { Locked = false; }
    TSurfaceCanvas Canvas() { return TSurfaceCanvas(*this); }

    const uint8_t* Pixels() const { return Memory.data(); }
    uint8_t* Pixels() { return Memory.data(); }
    // The pixel at (x, y) as 0x00RRGGBB (for tests and screenshots).
    uint32_t PixelRGB(int x, int y) const;
    void StoreRGB(int x, int y, uint8_t r, uint8_t g, uint8_t b);

private:
    friend class TDXDraw;
    void Create(int width, int height, int bitCount);
    void Free();

    std::vector<uint8_t> Memory;
    int SurfaceWidth = 0, SurfaceHeight = 0, Bits = 0, RowPitch = 0;
    bool Locked = false;
};

// Converts a surface's pixels to 0x00RRGGBB through the gamma ramp's upper bytes; the rows
// of out are outStride pixels apart (0: width).
void ConvertSurfaceToRGB32(const uint8_t* pixels, int pitch, int width, int height, int bitCount,
                           const TGammaRamp& gamma, uint32_t* out, int outStride = 0);

class TDXDraw {
public:
    explicit TDXDraw(TPlatformBackend& backend) : Backend(backend) {}

    struct TDisplayMode {
        int BitCount = 24, Width = 800, Height = 600;
    } Display;
    bool FullScreen = true; // the full-screen option

    // Opens the display at Display's mode, first releasing one that is open. A depth
    // other than 16, 24 or 32, or a window that cannot be shown, raises EDisplayError.
    void Initialize();
    void Finalize(); // leaves full screen and releases the surfaces
    bool Initialized() const { return IsInitialized; }
    bool CanDraw() const { return IsInitialized; }

    // Swaps the surfaces and shows the new front one.
    void Flip();
    TDirectDrawSurface& Surface() { return *Back; }     // the back surface, drawn on
    TDirectDrawSurface& Primary() { return *Front; }    // what is on screen
    int Width() const { return Front->Width(); }
    int Height() const { return Front->Height(); }

    bool GetGammaRamp(TGammaRamp& ramp) const;
    bool SetGammaRamp(const TGammaRamp& ramp); // shown at once
    // Shows the front surface again (after a gamma change, or when the window was covered).
    // Only the parts that differ from the picture shown last are converted and handed on
    // as changed, so an unchanged picture costs one comparison of the surface.
    void ShowFront();

private:
    TPlatformBackend& Backend;
    TDirectDrawSurface Surfaces[2];
    TDirectDrawSurface* Front = &Surfaces[0];
    TDirectDrawSurface* Back = &Surfaces[1];
    TGammaRamp Gamma = TGammaRamp::Identity();
    std::vector<uint32_t> Frame; // the shown picture, converted through the gamma ramp
    // The surface bytes Frame was converted from, row for row at the surfaces' pitch;
    // not valid after the mode or the ramp changed, when the whole picture is converted.
    std::vector<uint8_t> Shown;
    bool ShownValid = false;
    std::vector<TFrameRect> Changed;
    std::vector<uint8_t> DirtyTiles; // of one row of tiles
    std::vector<size_t> PreviousRow, CurrentRow; // Changed's pieces ending at a row of tiles
    bool IsInitialized = false;
};
