// Fuzz target of the slide pictures' decoder: whatever the input, the decoder either gives
// a whole picture whose pixels fill exactly its size within the limits, or nothing.
#include "platform/JpegPicture.h"

#include <cstdio>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TRGBPicture picture;
    std::string error;
    if (DecodeJpeg(std::span<const uint8_t>(data, size), picture, &error)) {
        if (picture.Width < 1 || picture.Height < 1 || picture.Width > MaxJpegSide ||
            picture.Height > MaxJpegSide ||
            picture.Pixels.size() != size_t(picture.Width) * size_t(picture.Height) * 3) {
            std::fprintf(stderr, "fuzz_jpeg: a picture of %dx%d with %zu bytes\n", picture.Width,
                         picture.Height, picture.Pixels.size());
            std::abort();
        }
    } else if (picture.Width != 0 || !picture.Pixels.empty() || error.empty()) {
        std::fprintf(stderr, "fuzz_jpeg: a refused picture left pixels or no reason\n");
        std::abort();
    }
    return 0;
}
