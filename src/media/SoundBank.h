// Sound bank files (".snd"): an int32 count N, N directory entries of 16 bytes (a short
// string of 11 for the name, an int32 absolute offset of the sound, 0 for none) and the
// sounds as RIFF WAVE images. The reader checks every entry against the file's length;
// the writer serves the tools and the tests. Also a writer of plain PCM wave images.
#pragma once

#include "platform/WaveFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int32_t MaxBankSounds = 100;
constexpr int BankNameLength = 11;
constexpr size_t BankHeaderSize = 4, BankEntrySize = 16;

struct TSoundBankEntry {
    std::string Name; // as stored: up to 11 bytes, not trimmed or upper-cased
    int32_t Offset = 0;
};

class TSoundBankReader {
public:
    explicit TSoundBankReader(std::span<const uint8_t> bytes) : Bytes(bytes) {}

    // N; false for a file shorter than the count, or N below 0 or above 100 (a format error).
    bool ReadCount(int32_t& count) const;
    // Directory entry index (0-based); false when it does not lie wholly inside the file.
    bool ReadEntry(int32_t index, TSoundBankEntry& entry) const;
    // The bytes from an offset to the end of the file, where the sound's RIFF image
    // starts; false for an offset of 0 or less or at or beyond the end.
    bool SoundImage(int32_t offset, std::span<const uint8_t>& image) const;

private:
    std::span<const uint8_t> Bytes;
};

struct TSoundBankItem {
    std::string Name;          // cut to 11 bytes
    std::vector<uint8_t> Wave; // a RIFF WAVE image; empty for an entry without data
};

// The bank's bytes: the directory, then the images in the order of the items, each at
// the absolute offset its entry gives.
std::vector<uint8_t> EncodeSoundBank(const std::vector<TSoundBankItem>& items);

// A PCM wave image: a 16-byte "fmt " chunk (no extra-size field) and the data chunk with
// the bytes given (padded to an even size). SamplesPerSec, Channels and BitsPerSample are
// taken from format; the block align and byte rate are derived from them.
std::vector<uint8_t> EncodeWave(const TWaveFormat& format, std::span<const uint8_t> data);
