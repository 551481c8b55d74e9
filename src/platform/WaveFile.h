// The RIFF WAVE image as the sound device accepts it: the wave format record and the
// checks that every image passes before any backend (ours or SDL's reader) sees it, so
// that both devices accept exactly the same files and a malformed one never gets further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

constexpr uint16_t WaveFormatPCM = 1;

// The wave format of a buffer, field for field as the "fmt " chunk stores it.
struct TWaveFormat {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;    // bytes of one frame (all channels of one sample)
    uint16_t BitsPerSample = 0;
    uint16_t ExtraSize = 0;     // the extra-size field; 0 when the chunk has none (plain PCM)
    bool operator==(const TWaveFormat&) const = default;
};

struct TWaveImage {
    TWaveFormat Format;
    std::span<const uint8_t> Data; // the samples, whole frames only
    size_t ImageSize = 0;          // bytes of the RIFF image: 8 + its RIFF size
};

// Accepted: "RIFF" size "WAVE", a "fmt " chunk (at least 16 bytes) before the "data"
// chunk, PCM with 1 or 2 channels of 8 or 16 bits, 1000..384000 frames per second and a
// block align of channels x bits / 8. The RIFF image and every chunk must lie inside the
// bytes given (bytes past the image are ignored, so an image may be read from the middle
// of a bank). A data chunk that is not a whole number of frames loses its last part.
// Returns false, with a short reason in error when one is given, for anything else.
bool ParseWave(std::span<const uint8_t> bytes, TWaveImage& wave, std::string* error = nullptr);
