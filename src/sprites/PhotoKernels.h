// The inner loops of the sprite store that run over whole rows: palette expansion, exact
// blending and the conversions between the back buffer and 16-, 24- and 32-bit surfaces.
// Each has a portable body and, on x86-64, SSE4.1 and AVX2 bodies chosen at run time from
// what the processor supports; every body gives the same bytes and writes nothing beyond
// the pixels it is given.
#pragma once

#include <cstddef>
#include <cstdint>

struct TPhotoKernels {
    // Dst[i] := (Src[i] x L + Dst[i] x (63 - L) + 31) div 63 with L = Levels[i] (0..63),
    // which is d + (s - d) x L / 63 rounded to the nearest (63 is odd: no halves).
    void (*BlendExact)(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t bytes);
    // The same blend for whole pixels (B, G, R) whose level comes from a mask byte:
    // L = (Mask[i] x Scale) >> 10, so Scale 256 gives Mask div 4 (mode 3) and Scale =
    // the frame's alpha gives (Mask x Alpha) div 1024 (mode 4). Scale is at most 256.
    void (*BlendMasked)(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t pixels,
                        unsigned scale);
    // The same blend at one level L (0..63) for every byte.
    void (*BlendLevel)(uint8_t* dst, const uint8_t* src, size_t bytes, unsigned level);
    // n palette indices to their colours, 3 bytes each: the first three bytes (B, G, R) of
    // the 4-byte entry Palette[4 x index].
    void (*ExpandPalette)(uint8_t* dst, const uint8_t* index, size_t n, const uint8_t* palette);
    // B, G, R to the 5-6-5 word (red >> 3) << 11 | (green >> 3) << 6 | (blue >> 3).
    void (*Bgr24To16)(uint16_t* dst, const uint8_t* src, size_t pixels);
    // B, G, R to B, G, R, 0.
    void (*Bgr24To32)(uint8_t* dst, const uint8_t* src, size_t pixels);
    // The 5-6-5 word back to B, G, R: each 5-bit field (green: its upper 5 bits) x 8.
    void (*Rgb16To24)(uint8_t* dst, const uint16_t* src, size_t pixels);
    // B, G, R, X to B, G, R.
    void (*Bgr32To24)(uint8_t* dst, const uint8_t* src, size_t pixels);
};

enum TKernelLevel : int { klPortable = 0, klSSE41 = 1, klAVX2 = 2 };

// The kernels in use; chosen for the processor when the program starts.
extern TPhotoKernels PhotoKernels;

// The highest level this processor runs.
TKernelLevel BestKernelLevel();
// The kernels of a level, or null when the processor (or the build) lacks it.
const TPhotoKernels* KernelsForLevel(TKernelLevel level);
// Makes a level's kernels the ones in use; false (nothing changed) when unavailable.
bool UseKernelLevel(TKernelLevel level);
