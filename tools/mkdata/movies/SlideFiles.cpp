// JPEG through libjpeg-turbo's accurate DCT with 4:2:0 chroma, waves through the engine's
// wave writer, so the game reads back exactly what it will be given.
#include "movies/SlideFiles.h"

#include "media/SoundBank.h"
#include "platform/WaveFile.h"

#include <turbojpeg.h>

#include <cstring>
#include <stdexcept>
#include <string>

// Turns a slide's cairo picture into a JPEG and its samples into a wave, both as bytes in memory.
// EncodeJpeg repacks the surface as tight RGB rows before compressing, and raises
// std::runtime_error if there are no pixels or the library fails. MonoWave16 lays the samples out
// as bytes and leaves the header to EncodeWave.
std::vector<uint8_t> EncodeJpeg(cairo_surface_t* surface, int quality) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0)
        throw std::runtime_error("the slide's picture: no pixels");
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            // Copied as a whole native word, so the shifts find the colours on any byte order:
            // 0xFF204060 gives 32, 64, 96.
            std::memcpy(&v, data + size_t(y) * stride + size_t(x) * 4, 4);
            uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
            p[0] = uint8_t(v >> 16);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v);
        }
    tjhandle tj = tjInitCompress();
    if (!tj) throw std::runtime_error("libjpeg-turbo cannot start");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    int r = tjCompress2(tj, rgb.data(), width, width * 3, height, TJPF_RGB, &out, &size, TJSAMP_420,
                        quality, TJFLAG_ACCURATEDCT);
    // The message belongs to the handle, so it is copied before tjDestroy.
    std::string error = r != 0 ? tjGetErrorStr2(tj) : "";
    tjDestroy(tj);
    if (r != 0) {
        tjFree(out);
        throw std::runtime_error("the slide's picture: " + error);
    }
    // The library allocated this buffer, so it is copied and given back through tjFree.
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    return bytes;
}

std::vector<uint8_t> MonoWave16(const std::vector<int16_t>& samples, uint32_t rate) {
    TWaveFormat format;
    format.Channels = 1;
    format.SamplesPerSec = rate;
    format.BitsPerSample = 16;
    std::vector<uint8_t> data(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Low byte first, whatever the machine: -2 is 0xFFFE and is stored as FE FF.
        data[2 * i] = uint8_t(uint16_t(samples[i]));
        data[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    return EncodeWave(format, data);
}
