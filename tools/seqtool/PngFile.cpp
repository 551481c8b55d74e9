// PNG reading and writing through libpng's simplified interface, which keeps libpng's
// error jumps inside libpng: every failure comes back as a flag and a message.
#include "PngFile.h"

#include "data/UnitErrors.h"
#include "data/UnitFiles.h"

#include <png.h>

namespace {

// Releases libpng's state however the reading ends.
struct TPngImageGuard {
    // Held by reference, so the guard must be declared after the png_image it frees and is then
    // destroyed before it, also when Fail throws.
    png_image& Image;
    ~TPngImageGuard() { png_image_free(&Image); }
};

// Being noreturn, it lets the callers use it as a plain guard: nothing after a failed check runs.
[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw EPngError(path + ": " + why);
}

} // namespace

// Checks the picture, encodes it wholly in memory and only then touches the disk, so a failed
// encoding leaves the path alone.
void WritePng(const std::string& path, const TPngImage& image) {
    if (image.Channels != 4 && image.Channels != 1) Fail(path, "unsupported channel count");
    if (image.Width < 1 || image.Height < 1 || image.Width > MaxPngSide ||
        image.Height > MaxPngSide)
        Fail(path, "picture size " + std::to_string(image.Width) + "x" +
                       std::to_string(image.Height) + " cannot be written as PNG");
    // libpng gets only a bare pointer and would read past a short buffer; a 48 x 48 RGBA picture
    // needs exactly 9216 bytes.
    if (image.Pixels.size() != size_t(image.Width) * size_t(image.Height) * size_t(image.Channels))
        Fail(path, "pixel buffer does not match the picture size");

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.Width);
    png.height = png_uint_32(image.Height);
    png.format = image.Channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_GRAY;
    TPngImageGuard guard{png};

    png_alloc_size_t size = 0;
    // With a null buffer this call only works out the encoded size; the second one writes the
    // bytes.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.Pixels.data(), 0, nullptr))
        Fail(path, png.message);
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.Pixels.data(), 0, nullptr))
        Fail(path, png.message);
    bytes.resize(size);
    try {
        WriteFileBytes(path, bytes);
    } catch (const EInOutError& e) {
        Fail(path, e.what());
    }
}

TPngImage ReadPng(const std::string& path, int wantChannels) {
    if (wantChannels != 4 && wantChannels != 1) Fail(path, "unsupported channel count");
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const EInOutError& e) {
        Fail(path, e.what());
    }

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    TPngImageGuard guard{png};
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        Fail(path, std::string("not a readable PNG (") + png.message + ")");
    // Checked before the pixel buffer is sized from the header's numbers; it also keeps the casts
    // to int below in range.
    if (png.width < 1 || png.height < 1 || png.width > png_uint_32(MaxPngSide) ||
        png.height > png_uint_32(MaxPngSide))
        Fail(path, "picture size " + std::to_string(png.width) + "x" +
                       std::to_string(png.height) + " is outside 1.." +
                       std::to_string(MaxPngSide));
    // Until it is overwritten below, format describes the file itself. Grey input is refused
    // rather than converted, while a request for 4 channels accepts other layouts and lets libpng
    // convert them to RGBA.
    if (wantChannels == 1 &&
        (png.format & (PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA | PNG_FORMAT_FLAG_LINEAR)))
        Fail(path, "must be an 8-bit grey PNG without alpha");

    TPngImage image;
    image.Width = int(png.width);
    image.Height = int(png.height);
    image.Channels = wantChannels;
    // Must come before the resize, as PNG_IMAGE_SIZE depends on the format: 48 x 48 takes 9216
    // bytes as RGBA, 2304 as grey.
    png.format = wantChannels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_GRAY;
    image.Pixels.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows, the layout WritePng expects.
    if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), 0, nullptr))
        Fail(path, std::string("broken PNG data (") + png.message + ")");
    return image;
}
