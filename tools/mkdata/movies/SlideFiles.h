// The files of a cut-scene's slide: its picture as a baseline JFIF file (libjpeg-turbo,
// the same bytes on every run) and its sound as a mono 16-bit PCM wave.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

constexpr int SlideJpegQuality = 90;

// The whole image surface (ARGB32 or RGB24, alpha ignored) as a JPEG file.
std::vector<uint8_t> EncodeJpeg(cairo_surface_t* surface, int quality = SlideJpegQuality);

// Mono 16-bit PCM samples as a RIFF wave image at `rate` frames a second.
std::vector<uint8_t> MonoWave16(const std::vector<int16_t>& samples, uint32_t rate);

// The display widths a slide is made for and the height of each (4:3).
constexpr int SlideWidths[] = {640, 800, 1024};
constexpr int SlideHeight(int width) {
    return width * 3 / 4;
}
