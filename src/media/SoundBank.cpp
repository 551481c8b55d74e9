// The bank directory's reader and the bank and wave writers.
#include "media/SoundBank.h"

#include "data/ByteReader.h"

#include <algorithm>

// Parses a bank's directory from a byte span and builds banks and wave images in memory. ReadCount
// gives the bound for the indexes passed to ReadEntry, whose offset SoundImage turns into the
// sound's bytes. Each call starts from the same span and keeps no position, so calls may be
// repeated in any order. Names and counts are copied out, but an image is a view into the caller's
// bytes, which must outlive it.
bool TSoundBankReader::ReadCount(int32_t& count) const {
    TByteReader r(Bytes);
    count = r.I32();
    if (r.Failed()) {
        count = 0;
        return false;
    }
    return count >= 0 && count <= MaxBankSounds;
}

bool TSoundBankReader::ReadEntry(int32_t index, TSoundBankEntry& entry) const {
    entry = TSoundBankEntry{};
    if (index < 0 || index >= MaxBankSounds) return false;
    // Entry 2 starts at 4 + 2 * 16 = 36, so the file must have at least 52 bytes.
    size_t at = BankHeaderSize + size_t(index) * BankEntrySize;
    // Comparing at with the size first keeps the unsigned subtraction from wrapping.
    if (at > Bytes.size() || Bytes.size() - at < BankEntrySize) return false;
    TByteReader r(Bytes.subspan(at, BankEntrySize));
    uint8_t length = std::min<uint8_t>(r.U8(), BankNameLength);
    // The whole 11-byte field is consumed whatever the length byte says, so the offset is read
    // from byte 12 of the entry.
    std::span<const uint8_t> name = r.Span(BankNameLength);
    entry.Name.assign(name.begin(), name.begin() + length);
    entry.Offset = r.I32();
    return !r.Failed();
}

bool TSoundBankReader::SoundImage(int32_t offset, std::span<const uint8_t>& image) const {
    image = {};
    if (offset <= 0 || size_t(offset) >= Bytes.size()) return false;
    image = Bytes.subspan(size_t(offset));
    return true;
}

std::vector<uint8_t> EncodeSoundBank(const std::vector<TSoundBankItem>& items) {
    TByteWriter w;
    w.I32(int32_t(items.size()));
    // With two items the first image lies at 4 + 32 = 36; if it has 100 bytes, the second lies at
    // 136.
    size_t offset = BankHeaderSize + items.size() * BankEntrySize;
    for (const TSoundBankItem& item : items) {
        size_t length = std::min<size_t>(item.Name.size(), BankNameLength);
        w.U8(uint8_t(length));
        w.Bytes(std::span(reinterpret_cast<const uint8_t*>(item.Name.data()), length));
        w.Zeros(BankNameLength - length);
        w.I32(item.Wave.empty() ? 0 : int32_t(offset));
        offset += item.Wave.size();
    }
    for (const TSoundBankItem& item : items) w.Bytes(item.Wave);
    return std::move(w.Result());
}

std::vector<uint8_t> EncodeWave(const TWaveFormat& format, std::span<const uint8_t> data) {
    uint16_t blockAlign = uint16_t(format.Channels * format.BitsPerSample / 8);
    size_t padded = data.size() + (data.size() & 1);
    TByteWriter w;
    w.Bytes(std::span(reinterpret_cast<const uint8_t*>("RIFF"), 4));
    // The RIFF size counts the pad byte, the data chunk's own size does not: 5 data bytes give 36
    // + 6 = 42 here and 5 there.
    w.U32(uint32_t(4 + 8 + 16 + 8 + padded));
    w.Bytes(std::span(reinterpret_cast<const uint8_t*>("WAVEfmt "), 8));
    w.U32(16);
    w.U16(format.FormatTag ? format.FormatTag : WaveFormatPCM);
    w.U16(format.Channels);
    w.U32(format.SamplesPerSec);
    w.U32(format.SamplesPerSec * blockAlign);
    w.U16(blockAlign);
    w.U16(format.BitsPerSample);
    w.Bytes(std::span(reinterpret_cast<const uint8_t*>("data"), 4));
    w.U32(uint32_t(data.size()));
    w.Bytes(data);
    if (data.size() & 1) w.U8(0);
    return std::move(w.Result());
}
