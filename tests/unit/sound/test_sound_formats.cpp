// The volume rule, the wave image checks and the bank directory: values against an exact
// reference, every malformed image refused, the writer's bytes read back by the reader.
#include "media/SoundBank.h"
#include "media/UnitSound.h"
#include "platform/WaveFile.h"

#include "data/ByteReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// The rule in exact arithmetic: Level - (Level + 100) (100 - V)^4 / 10^8, rounded to the
// nearest with halves to even, capped at 0.
int64_t ExactLevel(int64_t volume, int64_t level) {
    int64_t d = 100 - volume;
    const int64_t den = 100000000;
    int64_t num = level * den - (level + 100) * d * d * d * d;
    int64_t q = num / den, rem = num % den;
    if (rem < 0) {
        if (-rem * 2 > den || (-rem * 2 == den && q % 2 != 0)) --q;
    } else if (rem > 0) {
        if (rem * 2 > den || (rem * 2 == den && q % 2 != 0)) ++q;
    }
    return std::min<int64_t>(q, 0);
}

TEST(EffectiveLevel, TableOfCases) {
    struct Case {
        int32_t volume, level, expected;
    } cases[] = {
        {100, 0, 0},      {100, -30, -30},  {100, -73, -73},  {100, -100, -100}, // unchanged
        {30, 0, -24},     {30, -30, -47},   {30, -100, -100},                    // 0.7^4 = 0.2401
        {0, 0, -100},     {0, -50, -100},   {0, -100, -100},                     // all silent
        // Halves go to the even neighbour (0.5^4 = 1/16 is exact in single precision).
        {50, -92, -92},   {50, -76, -78},   {50, -60, -62},   {50, -44, -48},
        {50, -28, -32},   {50, -12, -18},
        // Levels above 0 are capped after the rule: the slide show's level 100 is full at
        // every volume of at least 30.
        {100, 100, 0},    {30, 100, 0},     {0, 100, -100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EffectiveLevel(c.volume, c.level), c.expected) << c.volume << " " << c.level;
}

TEST(EffectiveLevel, MatchesExactArithmeticOnEveryVolumeAndLevel) {
    for (int32_t volume : {0, 30, 40, 50, 60, 70, 80, 90, 100})
        for (int32_t level = -100; level <= 0; ++level)
            EXPECT_EQ(EffectiveLevel(volume, level), ExactLevel(volume, level)) << volume << " " << level;
}

TEST(EffectiveLevel, WildSettingsGiveALevelAndNoOverflow) {
    // Volumes from a hostile settings file: nothing undefined (UBSan watches), never above 0.
    for (int32_t volume : {INT32_MIN, -1000, 101, 200, 1000, INT32_MAX})
        for (int32_t level : {INT32_MIN, -1000, -100, -1, 0, 100, INT32_MAX})
            EXPECT_LE(EffectiveLevel(volume, level), 0) << volume << " " << level;
    EXPECT_EQ(EffectiveLevel(INT32_MAX, -100), -100); // silent stays silent
}

// ---- Wave images ----

void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// A wave image put together chunk by chunk, for the cases the writer never makes.
struct TChunks {
    std::vector<uint8_t> Body; // after "WAVE"
    TChunks& Chunk(const char* id, const std::vector<uint8_t>& data, bool pad = true) {
        TByteWriter w;
        w.Bytes(std::span(reinterpret_cast<const uint8_t*>(id), 4));
        w.U32(uint32_t(data.size()));
        w.Bytes(data);
        if (pad && (data.size() & 1)) w.U8(0);
        Body.insert(Body.end(), w.Result().begin(), w.Result().end());
        return *this;
    }
    std::vector<uint8_t> Image() const {
        TByteWriter w;
        w.Bytes(std::span(reinterpret_cast<const uint8_t*>("RIFF"), 4));
        w.U32(uint32_t(4 + Body.size()));
        w.Bytes(std::span(reinterpret_cast<const uint8_t*>("WAVE"), 4));
        w.Bytes(Body);
        return w.Result();
    }
};

std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int extra = -1) {
    TByteWriter w;
    uint16_t align = uint16_t(channels * bits / 8);
    w.U16(tag);
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * align);
    w.U16(align);
    w.U16(bits);
    if (extra >= 0) w.U16(uint16_t(extra));
    return w.Result();
}

TEST(WaveImage, WriterOutputParsesWithItsFormat) {
    struct Case {
        uint16_t channels, bits;
        uint32_t rate;
    } cases[] = {{1, 8, 8000}, {2, 8, 11025}, {1, 16, 22050}, {2, 16, 44100}};
    for (const Case& c : cases) {
        TWaveFormat f;
        f.Channels = c.channels;
        f.BitsPerSample = c.bits;
        f.SamplesPerSec = c.rate;
        std::vector<uint8_t> data(size_t(c.channels * c.bits / 8) * 37);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
        std::vector<uint8_t> image = EncodeWave(f, data);
        image.insert(image.end(), {1, 2, 3}); // bytes after the image, as in a bank
        TWaveImage wave;
        ASSERT_TRUE(ParseWave(image, wave)) << c.channels << " " << c.bits;
        EXPECT_EQ(wave.Format.FormatTag, WaveFormatPCM);
        EXPECT_EQ(wave.Format.Channels, c.channels);
        EXPECT_EQ(wave.Format.BitsPerSample, c.bits);
        EXPECT_EQ(wave.Format.SamplesPerSec, c.rate);
        EXPECT_EQ(wave.Format.BlockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(wave.Format.AvgBytesPerSec, c.rate * c.channels * c.bits / 8);
        EXPECT_EQ(wave.Format.ExtraSize, 0);
        EXPECT_EQ(std::vector<uint8_t>(wave.Data.begin(), wave.Data.end()), data);
        EXPECT_EQ(wave.ImageSize, image.size() - 3); // the pad byte is part of the image
    }
}

TEST(WaveImage, ChunkLayoutsThatAreValid) {
    TWaveImage wave;
    // Extra-size field of an 18-byte format chunk; a list chunk of odd size with its pad
    // byte before the data; 16-bit data of 5 bytes keeps its 4 whole bytes.
    std::vector<uint8_t> image = TChunks()
                                     .Chunk("LIST", {1, 2, 3})
                                     .Chunk("fmt ", Fmt(1, 1, 8000, 16, 22))
                                     .Chunk("data", {10, 20, 30, 40, 50})
                                     .Image();
    ASSERT_TRUE(ParseWave(image, wave));
    EXPECT_EQ(wave.Format.ExtraSize, 22);
    EXPECT_EQ(std::vector<uint8_t>(wave.Data.begin(), wave.Data.end()), (std::vector<uint8_t>{10, 20, 30, 40}));
    // An odd chunk whose pad byte is missing at the very end of the image.
    image = TChunks().Chunk("fmt ", Fmt(1, 1, 8000, 8)).Chunk("data", {1, 2, 3}, false).Image();
    ASSERT_TRUE(ParseWave(image, wave));
    EXPECT_EQ(wave.Data.size(), 3u);
}

TEST(WaveImage, MalformedImagesAreRefused) {
    const std::vector<uint8_t> good = TChunks().Chunk("fmt ", Fmt(1, 2, 8000, 16)).Chunk("data", {0, 0, 0, 0}).Image();
    auto patched32 = [&](size_t at, uint32_t v) {
        auto b = good;
        Put32(b, at, v);
        return b;
    };
    auto patched16 = [&](size_t at, uint16_t v) {
        auto b = good;
        Put16(b, at, v);
        return b;
    };
    // Offsets in good: RIFF size 4, "fmt " 12, its size 16, tag 20, channels 22, rate 24,
    // block align 32, bits 34, "data" 36, its size 40.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
        {"not RIFF", patched32(0, 0x58464952)},
        {"not WAVE", patched32(8, 0x45564157 ^ 1)},
        {"RIFF size beyond the bytes", patched32(4, uint32_t(good.size()))},
        {"RIFF size that wraps", patched32(4, 0xFFFFFFFF)},
        {"RIFF size below 4", patched32(4, 3)},
        {"truncated data", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"chunk size beyond the image", patched32(16, 1000)},
        {"chunk size that wraps", patched32(16, 0xFFFFFFF8)},
        {"data size beyond the image", patched32(40, 5)},
        {"format chunk too short", TChunks().Chunk("fmt ", std::vector<uint8_t>(14)).Chunk("data", {0}).Image()},
        {"no format chunk", TChunks().Chunk("data", {0, 0}).Image()},
        {"data before format", TChunks().Chunk("data", {0, 0}).Chunk("fmt ", Fmt(1, 1, 8000, 8)).Image()},
        {"no data chunk", TChunks().Chunk("fmt ", Fmt(1, 1, 8000, 8)).Image()},
        {"two format chunks",
         TChunks().Chunk("fmt ", Fmt(1, 1, 8000, 8)).Chunk("fmt ", Fmt(1, 1, 8000, 8)).Chunk("data", {0}).Image()},
        {"floating point", patched16(20, 3)},
        {"ADPCM", patched16(20, 2)},
        {"no channels", patched16(22, 0)},
        {"three channels", patched16(22, 3)},
        {"24 bits", patched16(34, 24)},
        {"0 bits", patched16(34, 0)},
        {"rate 0", patched32(24, 0)},
        {"rate beyond 384000", patched32(24, 400000)},
        {"block align that does not match", patched16(32, 2)},
        {"block align 0", patched16(32, 0)},
    };
    for (const Case& c : cases) {
        TWaveImage wave;
        std::string reason;
        EXPECT_FALSE(ParseWave(c.bytes, wave, &reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        EXPECT_TRUE(wave.Data.empty()) << c.what;
    }
    TWaveImage wave;
    EXPECT_TRUE(ParseWave(good, wave)); // the base of the table is itself good
}

// ---- Banks ----

std::vector<uint8_t> Wave(uint8_t fill, uint32_t frames) {
    TWaveFormat f;
    f.Channels = 1;
    f.BitsPerSample = 8;
    f.SamplesPerSec = 8000;
    return EncodeWave(f, std::vector<uint8_t>(frames, fill));
}

TEST(SoundBank, WriterLayoutReadBack) {
    std::vector<TSoundBankItem> items = {
        {"Boom", Wave(1, 10)}, {"NoData", {}}, {"ABCDEFGHIJKLMNOP", Wave(2, 3)}, {"", Wave(3, 1)}};
    std::vector<uint8_t> bank = EncodeSoundBank(items);
    TSoundBankReader reader(bank);
    int32_t count = -1;
    ASSERT_TRUE(reader.ReadCount(count));
    EXPECT_EQ(count, 4);
    size_t expectedOffset = 4 + 4 * 16; // absolute: the first image right after the directory
    const char* names[] = {"Boom", "NoData", "ABCDEFGHIJK", ""};
    for (int i = 0; i < 4; ++i) {
        TSoundBankEntry entry;
        ASSERT_TRUE(reader.ReadEntry(i, entry));
        EXPECT_EQ(entry.Name, names[i]);
        // The short string: its length byte and 11 bytes, zero past the length.
        EXPECT_EQ(bank[4 + 16 * i], std::strlen(names[i]));
        if (items[i].Wave.empty()) {
            EXPECT_EQ(entry.Offset, 0);
            continue;
        }
        EXPECT_EQ(size_t(entry.Offset), expectedOffset);
        std::span<const uint8_t> image;
        ASSERT_TRUE(reader.SoundImage(entry.Offset, image));
        ASSERT_GE(image.size(), items[i].Wave.size());
        EXPECT_TRUE(std::equal(items[i].Wave.begin(), items[i].Wave.end(), image.begin()));
        expectedOffset += items[i].Wave.size();
    }
    EXPECT_EQ(bank.size(), expectedOffset);
}

TEST(SoundBank, ReaderRefusesWhatLiesOutsideTheFile) {
    std::vector<uint8_t> bank = EncodeSoundBank({{"A", Wave(1, 4)}});
    auto withCount = [&](int32_t n) {
        auto b = bank;
        Put32(b, 0, uint32_t(n));
        return b;
    };
    int32_t count = 0;
    EXPECT_FALSE(TSoundBankReader(std::vector<uint8_t>{1, 0, 0}).ReadCount(count));
    EXPECT_FALSE(TSoundBankReader(withCount(-1)).ReadCount(count));
    EXPECT_FALSE(TSoundBankReader(withCount(101)).ReadCount(count));
    EXPECT_FALSE(TSoundBankReader(withCount(INT32_MIN)).ReadCount(count));
    EXPECT_TRUE(TSoundBankReader(withCount(100)).ReadCount(count)); // the limit itself
    EXPECT_EQ(count, 100);

    TSoundBankReader reader(bank);
    TSoundBankEntry entry;
    EXPECT_TRUE(reader.ReadEntry(0, entry));
    // Entry 1 would start at 20, inside the image: readable bytes, not beyond the file.
    EXPECT_TRUE(reader.ReadEntry(1, entry));
    EXPECT_FALSE(reader.ReadEntry(int32_t((bank.size() - 4) / 16), entry)); // reaches past the end
    EXPECT_FALSE(reader.ReadEntry(-1, entry));
    EXPECT_FALSE(reader.ReadEntry(INT32_MAX, entry));
    // A directory entry cut by the end of the file.
    std::vector<uint8_t> cut(bank.begin(), bank.begin() + 4 + 15);
    EXPECT_FALSE(TSoundBankReader(cut).ReadEntry(0, entry));

    std::span<const uint8_t> image;
    EXPECT_FALSE(reader.SoundImage(0, image));
    EXPECT_FALSE(reader.SoundImage(-20, image));
    EXPECT_FALSE(reader.SoundImage(int32_t(bank.size()), image));
    EXPECT_FALSE(reader.SoundImage(INT32_MAX, image));
    EXPECT_TRUE(reader.SoundImage(int32_t(bank.size()) - 1, image));
    EXPECT_EQ(image.size(), 1u);
}

TEST(SoundBank, NameLengthByteBeyondElevenIsCut) {
    std::vector<uint8_t> bank = EncodeSoundBank({{"ABCDEFGHIJK", {}}});
    bank[4] = 200; // a length byte claiming more than the 11 characters there are
    TSoundBankEntry entry;
    ASSERT_TRUE(TSoundBankReader(bank).ReadEntry(0, entry));
    EXPECT_EQ(entry.Name, "ABCDEFGHIJK");
    EXPECT_EQ(entry.Offset, 0);
}

} // namespace
