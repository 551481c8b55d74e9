// JPEG decoding through libjpeg-turbo's TurboJPEG interface.
#include "platform/JpegPicture.h"

#include <turbojpeg.h>

#include <fstream>
#include <limits>
#include <vector>

namespace {

// The limit is inclusive: 64 shifted left by 20 is 67,108,864 bytes, and a file of just that size
// is still read.
constexpr std::streamoff MaxJpegFileSize = std::streamoff(64) << 20;

// Clears the picture again and returns false, so a caller can refuse in one return statement;
// error may be null.
bool Fail(TRGBPicture& picture, std::string* error, const std::string& reason) {
    picture = TRGBPicture{};
    if (error) *error = reason;
    return false;
}

// Ties the decoder to the scope, so the early returns of DecodeJpeg release it too.
struct THandle {
    tjhandle Handle = tjInitDecompress();
    ~THandle() {
        if (Handle) tjDestroy(Handle);
    }
};

} // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, TRGBPicture& picture, std::string* error) {
    picture = TRGBPicture{};
    if (bytes.size() < 4 || bytes.size() > size_t(std::numeric_limits<unsigned long>::max()))
        return Fail(picture, error, "not a JPEG image");
    THandle tj;
    if (!tj.Handle) return Fail(picture, error, "the JPEG decoder cannot start");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // Reads the dimensions without decoding pixels, so the size check comes before the large
    // allocation.
    if (tjDecompressHeader3(tj.Handle, bytes.data(), static_cast<unsigned long>(bytes.size()),
                            &width, &height, &subsampling, &colorspace) != 0)
        return Fail(picture, error, std::string("not a JPEG image: ") + tjGetErrorStr2(tj.Handle));
    if (width < 1 || height < 1 || width > MaxJpegSide || height > MaxJpegSide)
        return Fail(picture, error, "the picture is too large");
    // The side limit keeps this at or below 8192 * 8192 * 3 = 201,326,592 bytes.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    // Stop at the first warning (data cut short, a damaged segment) and refuse the
    // progressive files with an absurd number of scans that would take minutes.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_ACCURATEDCT;
    // The pitch of width * 3 leaves no padding between rows: 640 by 480 gives rows of 1920 bytes,
    // 921,600 in all.
    if (tjDecompress2(tj.Handle, bytes.data(), static_cast<unsigned long>(bytes.size()),
                      pixels.data(), width, width * 3, height, TJPF_RGB, flags) != 0)
        return Fail(picture, error,
                    std::string("damaged JPEG image: ") + tjGetErrorStr2(tj.Handle));
    picture.Width = width;
    picture.Height = height;
    picture.Pixels = std::move(pixels);
    return true;
}

bool LoadJpegFile(const std::string& path, TRGBPicture& picture, std::string* error) {
    picture = TRGBPicture{};
    // Opening at the end lets tellg give the file's size; the seek to 0 must then precede the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return Fail(picture, error, "cannot open " + path);
    std::streamoff size = in.tellg();
    if (size < 0 || size > MaxJpegFileSize) return Fail(picture, error, "cannot read " + path);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank since it was measured gives a short read, which sets the stream's fail
    // state.
    if (!in) return Fail(picture, error, "cannot read " + path);
    return DecodeJpeg(bytes, picture, error);
}
