// The RIFF WAVE checks: chunk walking bounded by the image, the format record, the data.
#include "platform/WaveFile.h"

#include "data/ByteReader.h"

namespace {

// The first character lands in the low byte, as the ids compare against little-endian reads:
// "RIFF" gives 0x46464952. The array type admits only literals of four characters plus the
// terminator.
constexpr uint32_t FourCC(const char (&id)[5]) {
    return uint32_t(uint8_t(id[0])) | (uint32_t(uint8_t(id[1])) << 8) |
           (uint32_t(uint8_t(id[2])) << 16) | (uint32_t(uint8_t(id[3])) << 24);
}

// Returns false so that a check can store its reason and leave in one statement; a null error just
// drops the reason.
bool Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

} // namespace

bool ParseWave(std::span<const uint8_t> bytes, TWaveImage& wave, std::string* error) {
    // Cleared first, and filled only once the data chunk is found, so a failed parse leaves an
    // empty image.
    wave = TWaveImage{};
    TByteReader header(bytes);
    uint32_t riff = header.U32();
    uint32_t riffSize = header.U32();
    uint32_t kind = header.U32();
    if (header.Failed()) return Fail(error, "shorter than a RIFF header");
    if (riff != FourCC("RIFF") || kind != FourCC("WAVE")) return Fail(error, "not a RIFF WAVE image");
    // Compared without forming 8 + riffSize, which could wrap.
    if (riffSize < 4 || riffSize > bytes.size() - 8) return Fail(error, "RIFF size beyond the image");
    size_t imageSize = size_t(riffSize) + 8;

    // Limited to the image, so no chunk can reach into the bytes that follow it.
    TByteReader r(bytes.first(imageSize));
    r.Seek(12);
    bool haveFormat = false;
    TWaveFormat format;
    while (r.Remaining() >= 8) {
        uint32_t id = r.U32();
        uint32_t size = r.U32();
        // Tested before the seeks below, which keeps start + size inside the image.
        if (size > r.Remaining()) return Fail(error, "chunk beyond the image");
        size_t start = r.Position();
        if (id == FourCC("fmt ")) {
            if (haveFormat) return Fail(error, "second format chunk");
            if (size < 16) return Fail(error, "format chunk too short");
            format.FormatTag = r.U16();
            format.Channels = r.U16();
            format.SamplesPerSec = r.U32();
            format.AvgBytesPerSec = r.U32();
            format.BlockAlign = r.U16();
            format.BitsPerSample = r.U16();
            // A chunk of 16 or 17 bytes has no room for this field, which then stays 0.
            if (size >= 18) format.ExtraSize = r.U16();
            if (format.FormatTag != WaveFormatPCM) return Fail(error, "not PCM");
            if (format.Channels < 1 || format.Channels > 2) return Fail(error, "not mono or stereo");
            if (format.BitsPerSample != 8 && format.BitsPerSample != 16)
                return Fail(error, "not 8 or 16 bits");
            if (format.SamplesPerSec < 1000 || format.SamplesPerSec > 384000)
                return Fail(error, "sample rate out of range");
            // Stereo with 16 bits needs 2 x 16 / 8 = 4. Passing this also makes BlockAlign nonzero
            // for the division in the data branch.
            if (format.BlockAlign != format.Channels * format.BitsPerSample / 8)
                return Fail(error, "block align does not match the format");
            haveFormat = true;
        } else if (id == FourCC("data")) {
            if (!haveFormat) return Fail(error, "data before the format chunk");
            size_t frames = size / format.BlockAlign;
            wave.Format = format;
            // A view into the caller's bytes, not a copy, so they must outlive wave. With 1003
            // bytes and a block align of 4, 250 frames or 1000 bytes remain.
            wave.Data = bytes.subspan(start, frames * format.BlockAlign);
            wave.ImageSize = imageSize;
            return true;
        }
        // Chunks are padded to an even size; the pad byte may be missing at the end.
        r.Seek(start + size);
        // A chunk of 5 bytes is followed by one pad byte, so the next id starts 6 bytes after
        // start.
        if ((size & 1) && r.Remaining() > 0) r.Seek(start + size + 1);
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}
