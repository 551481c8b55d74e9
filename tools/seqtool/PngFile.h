// 8-bit RGBA and grey PNG files for the sprite tools, through libpng. Reading checks the
// picture's size against a limit before anything is allocated and turns every libpng
// failure into an exception with the file's name, so a broken PNG never gets further.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class EPngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Rows top to bottom; RGBA has 4 bytes per pixel (red, green, blue, alpha), grey 1.
struct TPngImage {
    int Width = 0;
    int Height = 0;
    int Channels = 4; // 4 = RGBA, 1 = grey
    std::vector<uint8_t> Pixels;
};

// The largest side a sprite tool reads or writes; far above any frame of the game and low
// enough that a lying header cannot make us allocate gigabytes.
constexpr int MaxPngSide = 8192;

// Writes the image (Channels 4 or 1) without time stamps or text chunks, so the same
// pixels give the same file bytes. Raises EPngError.
void WritePng(const std::string& path, const TPngImage& image);

// Reads any PNG and converts it to RGBA (wantChannels 4) or to 8-bit grey (1; the file
// must then be grey without alpha, so index planes cannot be read through a colour
// conversion). Raises EPngError for a missing, broken or oversized file.
TPngImage ReadPng(const std::string& path, int wantChannels);
