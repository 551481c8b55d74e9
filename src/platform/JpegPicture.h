// Slide pictures: JPEG files (baseline or progressive JFIF) decoded into the display's
// picture record with libjpeg-turbo. A damaged, cut-short or oversized file fails cleanly.
#pragma once

#include "platform/DXDraw.h"

#include <cstdint>
#include <span>
#include <string>

// Pictures larger than this a side are refused before anything is decoded.
constexpr int MaxJpegSide = 8192;

// Decodes the image into picture (R, G, B bytes, rows top-down). False, with a short
// reason in error when one is given and picture left empty, for anything that is not a
// whole, undamaged JPEG image: a decoder warning (data cut short, a corrupt segment)
// counts as a failure, so no half-grey picture is ever shown.
bool DecodeJpeg(std::span<const uint8_t> bytes, TRGBPicture& picture, std::string* error = nullptr);

// The same for a file; also false when the file cannot be read or is over 64 MiB.
bool LoadJpegFile(const std::string& path, TRGBPicture& picture, std::string* error = nullptr);
