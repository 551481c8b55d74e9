// Sequence files and the Animation catalogue: round trips through our own writers, the
// exact byte layout, and damaged files failing cleanly.
#include "data/ByteReader.h"
#include "sprites/AnimationCatalogue.h"
#include "sprites/SequenceFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace {

// Builds a paletted frame whose bytes all follow from the index and seed, so a shifted or swapped
// block shows up in a comparison. HotX is positive and HotY negative, which exercises signed
// storage. A size whose product is zero or negative gives empty Pixels and Mask, but the palette
// is filled regardless.
TSequenceFrame Paletted(int w, int h, bool mask, uint8_t seed) {
    TSequenceFrame f;
    f.Width = w;
    f.Height = h;
    f.HotX = w / 2;
    f.HotY = -h;
    f.KeyIndex = seed;
    f.HasMask = mask;
    f.Palette.resize(SequencePaletteSize);
    for (size_t i = 0; i < f.Palette.size(); ++i) f.Palette[i] = uint8_t(i * 7 + seed);
    size_t n = size_t(std::max(0, w * h));
    for (size_t i = 0; i < n; ++i) f.Pixels.push_back(uint8_t(i * 13 + seed));
    if (mask)
        for (size_t i = 0; i < n; ++i) f.Mask.push_back(uint8_t(i * 31));
    return f;
}

// True-colour counterpart: three bytes per pixel and no palette. HotY of 70000 does not fit in 16
// bits, so a hot spot stored too narrowly would not survive the round trip.
TSequenceFrame TrueColour(int w, int h, bool mask) {
    TSequenceFrame f;
    f.TrueColour = true;
    f.Width = w;
    f.Height = h;
    f.HotX = -3;
    f.HotY = 70000;
    f.KeyColour = {1, 2, 3};
    f.HasMask = mask;
    size_t n = size_t(std::max(0, w * h));
    for (size_t i = 0; i < 3 * n; ++i) f.Pixels.push_back(uint8_t(i * 5));
    if (mask)
        for (size_t i = 0; i < n; ++i) f.Mask.push_back(uint8_t(255 - i));
    return f;
}

// Compares only the key that belongs to the frame's kind, because a record stores either a
// one-byte index or a three-byte colour. The other key field is not carried through the file.
void ExpectSame(const TSequenceFrame& a, const TSequenceFrame& b) {
    EXPECT_EQ(a.TrueColour, b.TrueColour);
    EXPECT_EQ(a.HasMask, b.HasMask);
    if (a.TrueColour) {
        EXPECT_EQ(a.KeyColour, b.KeyColour);
    } else {
        EXPECT_EQ(a.KeyIndex, b.KeyIndex);
    }
    EXPECT_EQ(a.HotX, b.HotX);
    EXPECT_EQ(a.HotY, b.HotY);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Palette, b.Palette);
    EXPECT_EQ(a.Pixels, b.Pixels);
    EXPECT_EQ(a.Mask, b.Mask);
}

// A true-colour frame of W x H pixels whose colours cycle through `colours` values (the
// first of them the key colour when keyed), with a mask of 0 on the key's pixels.
TSequenceFrame FewColours(int w, int h, int colours, bool keyed) {
    TSequenceFrame f;
    f.TrueColour = f.HasMask = true;
    f.Width = w;
    f.Height = h;
    f.HotX = 5;
    f.HotY = -7;
    f.KeyColour = {255, 0, 255};
    for (int i = 0; i < w * h; ++i) {
        // The colours stay distinct past 256 because the third byte takes c >> 8: c = 256 gives
        // {0, 0, 1}, while an unkeyed c = 0 gives {0, 0, 0}. With fewer than 256 values the third
        // byte is 0, so no ordinary pixel can equal the key {255, 0, 255}.
        const int c = i % colours;
        const bool key = keyed && c == 0;
        const std::array<uint8_t, 3> bgr =
            key ? f.KeyColour : std::array<uint8_t, 3>{uint8_t(c), uint8_t(c * 7), uint8_t(c >> 8)};
        f.Pixels.insert(f.Pixels.end(), bgr.begin(), bgr.end());
        // Ordinary pixels get mask values from 40 to 239, so a mask of 0 marks key pixels and
        // nothing else.
        f.Mask.push_back(key ? 0 : uint8_t(40 + c % 200));
    }
    return f;
}

} // namespace

// Which frames go paletted: only true colour, only where the palette pays for itself, only
// where every colour (the key's among them) finds an index. A paletted one keeps sizes, hot
// spot and mask, gives each pixel its own colour back, and keys exactly the key's pixels.
TEST(SequenceFile, PalettedWritingKeepsEveryPixel) {
    // The size cases sit on either side of the break-even point. A palette is 1024 bytes and saves
    // two bytes per pixel: 27x19 is 513 pixels, so 1024 + 513 = 1537 bytes against 3 * 513 = 1539.
    // At 32x16 both come to 1536, and a tie stays true colour. The colour cases do the same for
    // the 256 indices, where the key needs one even if no pixel uses it.
    const struct {
        const char* what;
        TSequenceFrame frame;
        bool paletted;
    } cases[] = {
        {"few colours, keyed pixels", FewColours(40, 30, 20, true), true},
        {"256 colours with the key", FewColours(40, 30, 256, true), true},
        {"255 colours, no key pixel: a spare index holds the key", FewColours(40, 30, 255, false), true},
        {"256 colours, no key pixel: no index is left for the key", FewColours(40, 30, 256, false), false},
        {"257 colours", FewColours(40, 30, 257, true), false},
        {"513 pixels: the palette pays", FewColours(27, 19, 4, true), true},
        {"512 pixels: it does not", FewColours(32, 16, 4, true), false},
        {"already paletted", Paletted(40, 30, true, 3), false},
        {"pixels short of the size", [] { TSequenceFrame f = FewColours(40, 30, 4, true); f.Pixels.pop_back(); return f; }(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSequenceFrame out;
        // No source frame here has a width of -1, so finding it intact after a refusal shows that
        // the output was not written.
        out.Width = -1;
        ASSERT_EQ(PalettedFrame(c.frame, out), c.paletted);
        if (!c.paletted) {
            EXPECT_EQ(out.Width, -1) << "left untouched";
            continue;
        }
        EXPECT_FALSE(out.TrueColour);
        EXPECT_EQ(out.HasMask, c.frame.HasMask);
        EXPECT_EQ(std::tie(out.Width, out.Height, out.HotX, out.HotY),
                  std::tie(c.frame.Width, c.frame.Height, c.frame.HotX, c.frame.HotY));
        EXPECT_EQ(out.Mask, c.frame.Mask);
        ASSERT_EQ(out.Palette.size(), SequencePaletteSize);
        ASSERT_EQ(out.Pixels.size(), size_t(c.frame.PixelCount()));
        // Palette entries are four bytes apart, and the first three are compared with the colour
        // in the same byte order as the pixels.
        const uint8_t* key = out.Palette.data() + 4 * out.KeyIndex;
        EXPECT_TRUE(std::equal(key, key + 3, c.frame.KeyColour.begin())) << "the key index holds the key colour";
        for (size_t i = 0; i < out.Pixels.size(); ++i) {
            const uint8_t* was = c.frame.Pixels.data() + 3 * i;
            const uint8_t* now = out.Palette.data() + 4 * out.Pixels[i];
            ASSERT_TRUE(std::equal(was, was + 3, now)) << "pixel " << i;
            // Checked in both directions: a key-coloured pixel must use KeyIndex itself, not
            // another index holding the same colour, and no other pixel may use KeyIndex, or it
            // would become keyed.
            ASSERT_EQ(out.Pixels[i] == out.KeyIndex, std::equal(was, was + 3, c.frame.KeyColour.begin())) << "pixel " << i;
        }
        // And it is smaller on disk, and reads back as it was made.
        EXPECT_LT(EncodeSequenceFile({&out, 1}).size(), EncodeSequenceFile({&c.frame, 1}).size());
        std::vector<TSequenceFrame> back;
        std::string error;
        ASSERT_TRUE(DecodeSequenceFile(EncodeSequenceFile({&out, 1}), back, error)) << error;
        ExpectSame(back.at(0), out);
    }
}

TEST(SequenceFile, RoundTripsEveryFrameKind) {
    // The 0x7 and 7x0 frames have no pixels, yet their headers, and the palette of the paletted
    // one, still take up space. Placing them among and after other records shows that the decoder
    // stays aligned past an empty payload.
    std::vector<TSequenceFrame> frames = {
        Paletted(5, 3, false, 9), Paletted(4, 4, true, 1), Paletted(0, 7, true, 2),
        TrueColour(3, 2, false),  TrueColour(6, 1, true),  TrueColour(7, 0, true),
    };
    std::vector<uint8_t> bytes = EncodeSequenceFile(frames);
    std::vector<TSequenceFrame> back;
    std::string error;
    ASSERT_TRUE(DecodeSequenceFile(bytes, back, error)) << error;
    ASSERT_EQ(back.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        TSequenceFrame expected = frames[i];
        if (expected.PixelCount() == 0) expected.Mask.clear();
        ExpectSame(back[i], expected);
    }
}

TEST(SequenceFile, ByteLayoutOfBothRecordKinds) {
    TSequenceFrame p = Paletted(2, 1, true, 0x44);
    // Four different byte values make the byte order visible: 0x04 must come first, at offset 11,
    // and 0x01 last, at offset 14.
    p.HotX = 0x01020304;
    TSequenceFrame t = TrueColour(1, 1, false);
    std::vector<TSequenceFrame> frames = {p, t};
    std::vector<uint8_t> b = EncodeSequenceFile(frames);
    // The 8-byte signature is followed by a paletted record of a 19-byte header, 1024 palette
    // bytes, 2 pixels and 2 mask bytes. Then comes a true-colour record of a 21-byte header and
    // one 3-byte pixel. The headers differ by two because the key takes three bytes instead of
    // one.
    ASSERT_EQ(b.size(), 8u + 19 + 1024 + 2 + 2 + 21 + 3);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "SEQ 2.01");
    EXPECT_EQ(b[8], 0);     // paletted
    EXPECT_EQ(b[9], 1);     // mask
    EXPECT_EQ(b[10], 0x44); // key index
    EXPECT_EQ(b[11], 0x04); // HotX, little-endian
    EXPECT_EQ(b[14], 0x01);
    EXPECT_EQ(b[8 + 11], 2); // Width at record offset 11
    EXPECT_EQ(b[8 + 15], 1); // Height at record offset 15
    EXPECT_EQ(b[8 + 19], p.Palette[0]);
    EXPECT_EQ(b[8 + 1043], p.Pixels[0]);
    EXPECT_EQ(b[8 + 1045], p.Mask[0]);
    size_t t0 = 8 + 19 + 1024 + 4;
    // Any non-zero flag is accepted here, unlike the mask flag above, which must be exactly 1.
    EXPECT_NE(b[t0], 0); // true colour
    EXPECT_EQ(b[t0 + 2], 1);
    EXPECT_EQ(b[t0 + 3], 2);
    EXPECT_EQ(b[t0 + 4], 3);
    EXPECT_EQ(b[t0 + 13], 1); // Width at offset 13
    EXPECT_EQ(b[t0 + 17], 1); // Height at offset 17
}

TEST(SequenceFile, HeaderOnlyFileHasNoFrames) {
    std::vector<uint8_t> bytes = EncodeSequenceFile({});
    EXPECT_EQ(bytes.size(), 8u);
    // Starts with three frames so that the emptiness check proves decoding replaces old contents
    // instead of appending to them.
    std::vector<TSequenceFrame> frames(3);
    std::string error = "x";
    EXPECT_TRUE(DecodeSequenceFile(bytes, frames, error));
    EXPECT_TRUE(frames.empty());
}

TEST(SequenceFile, AnyDifferentSignatureByteIsWrongVersion) {
    std::vector<uint8_t> good = EncodeSequenceFile(std::vector<TSequenceFrame>{Paletted(1, 1, false, 0)});
    for (size_t i = 0; i < 8; ++i) {
        std::vector<uint8_t> bad = good;
        // Flipping one bit turns the S into a lower-case s and also alters the space, dot and
        // digits, so the match must be exact and case-sensitive over all eight bytes.
        bad[i] ^= 0x20;
        std::vector<TSequenceFrame> frames;
        std::string error;
        EXPECT_FALSE(DecodeSequenceFile(bad, frames, error)) << i;
        EXPECT_EQ(error, "Wrong version!");
    }
}

// Every cut of a valid file fails with the short-read text (or decodes the whole frames
// before it when the cut falls between records), never reading past the end.
TEST(SequenceFile, EveryTruncationFailsCleanly) {
    std::vector<TSequenceFrame> frames = {Paletted(3, 2, true, 1), TrueColour(2, 2, true)};
    std::vector<uint8_t> bytes = EncodeSequenceFile(frames);
    // End of the first record: signature, header, palette, then 6 pixels and 6 mask bytes for 3x2,
    // which gives 1063.
    size_t firstEnd = 8 + 19 + 1024 + 12;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        std::vector<TSequenceFrame> back;
        std::string error;
        bool ok = DecodeSequenceFile(part, back, error);
        // Only these two cuts fall on a record boundary. A cut inside the signature must report a
        // short read too, not a wrong version.
        if (cut == 8 || cut == firstEnd) {
            EXPECT_TRUE(ok) << cut;
            EXPECT_EQ(back.size(), cut == 8 ? 0u : 1u);
        } else {
            EXPECT_FALSE(ok) << cut;
            EXPECT_EQ(error, "Read beyond end of file") << cut;
        }
    }
}

// Sizes that the file cannot hold fail before any allocation (huge, overflowing or
// negative products).
TEST(SequenceFile, HostileSizesFailWithoutAllocating) {
    // In 32 bits, 0x7FFFFFFF squared wraps to 1, while 0x40000000 * 4 and INT32_MIN * -2 wrap to
    // 0, so each would pass for a tiny or empty frame. They must be refused on the true product. A
    // negative product, as in -5x100, counts as no pixels, and so does 100000x0.
    struct Case {
        int32_t w, h;
        bool trueColour;
        bool ok;
    } cases[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, false, false}, {0x7FFFFFFF, 0x7FFFFFFF, true, false},
        {0x40000000, 4, true, false},
        {-5, 100, false, true},                 {INT32_MIN, -2, true, false},
        {100000, 0, true, true},
    };
    for (const Case& c : cases) {
        TByteWriter w;
        w.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("SEQ 2.01"), 8));
        w.U8(c.trueColour);
        w.U8(1);
        w.Zeros(c.trueColour ? 3 : 1);
        w.I32(0);
        w.I32(0);
        w.I32(c.w);
        w.I32(c.h);
        if (!c.trueColour) w.Zeros(1024);
        // These bytes would satisfy a product that had wrapped to 0 or 1, so such a frame would be
        // decoded and the count below would catch it. After a valid empty frame they begin a
        // second, paletted record whose 1024-byte palette cannot fit.
        w.Zeros(64);
        std::vector<TSequenceFrame> back;
        std::string error;
        bool ok = DecodeSequenceFile(w.Result(), back, error);
        // The valid cases leave 64 stray bytes, which are a short record.
        EXPECT_FALSE(ok) << c.w << "x" << c.h;
        // The overall result is false in every case, so the number of frames kept is what tells an
        // accepted size from a refused one.
        EXPECT_EQ(back.size(), 1u * c.ok) << c.w << "x" << c.h;
    }
}

TEST(SequenceReader, FileReaderSkipsPayloadsAndReadsHeaders) {
    std::vector<TSequenceFrame> frames = {Paletted(3, 3, true, 4), TrueColour(2, 5, false),
                                          Paletted(1, 2, false, 8)};
    std::vector<uint8_t> bytes = EncodeSequenceFile(frames);
    // The process id keeps test processes running at the same time from sharing a file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("seqreader_" + std::to_string(::getpid()) + ".SEQ")).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    TSequenceReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    ASSERT_TRUE(reader.ReadSignature());
    // Each header must be followed by ReadPayload or SkipPayload before the next header is read.
    // The three frames take different routes, and a payload passed over by the wrong length would
    // misplace the header after it.
    for (size_t i = 0; i < frames.size(); ++i) {
        TSequenceFrameHeader h;
        ASSERT_TRUE(reader.ReadHeader(h));
        EXPECT_EQ(h.Width, frames[i].Width);
        EXPECT_EQ(h.Height, frames[i].Height);
        EXPECT_EQ(h.HotX, frames[i].HotX);
        if (i == 1) {
            std::vector<uint8_t> pixels;
            ASSERT_TRUE(reader.ReadPayload(nullptr, &pixels, nullptr));
            EXPECT_EQ(pixels, frames[i].Pixels);
        } else if (i == 0) {
            std::vector<uint8_t> palette, pixels;
            ASSERT_TRUE(reader.ReadPayload(&palette, &pixels, nullptr)); // mask skipped
            EXPECT_EQ(palette, frames[i].Palette);
            EXPECT_EQ(pixels, frames[i].Pixels);
        } else {
            ASSERT_TRUE(reader.SkipPayload());
        }
    }
    // The last payload was skipped, so reaching the end exactly shows that its palette was counted
    // along with its two pixels.
    EXPECT_TRUE(reader.AtEnd());
    // Removed before the next reader runs, because that one reuses the path as a file known not to
    // exist.
    std::remove(path.c_str());

    TSequenceReader missing;
    EXPECT_FALSE(missing.Open(path));
    EXPECT_EQ(missing.Error(), "File not found");
    // A reader whose Open failed must still answer calls by returning false.
    EXPECT_FALSE(missing.ReadSignature());
}

TEST(AnimationCatalogue, RoundTripAndLayout) {
    // The entry with an empty name and no frames takes five bytes, and the one after it shows that
    // decoding carries on past it. The -1 checks that signed values survive.
    std::vector<AnimationInfoType> entries = {
        {"Knight", {{10, 20, 5, 18}, {11, 21, -1, 0}}},
        {"", {}},
        {"Bowman", {{1, 2, 3, 4}}},
    };
    std::vector<uint8_t> bytes = EncodeAnimationCatalogue(entries);
    // An entry is a length byte, the name, a four-byte frame count and 16 bytes per frame. Knight
    // with two frames takes 1 + 6 + 4 + 32 = 43 bytes.
    ASSERT_EQ(bytes.size(), (1 + 6 + 4 + 32) + (1 + 4) + (1 + 6 + 4 + 16));
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(bytes[7], 2);   // frame count
    EXPECT_EQ(bytes[11], 10); // Width first
    EXPECT_EQ(bytes[15], 20); // then Height
    std::vector<AnimationInfoType> back;
    EXPECT_TRUE(DecodeAnimationCatalogue(bytes, back));
    EXPECT_EQ(back, entries);
}

TEST(AnimationCatalogue, DamageStopsAndKeepsEarlierEntries) {
    std::vector<AnimationInfoType> entries = {{"A", {{1, 1, 0, 0}}}, {"B", {{2, 2, 0, 0}}}};
    std::vector<uint8_t> bytes = EncodeAnimationCatalogue(entries);
    size_t firstEnd = 1 + 1 + 4 + 16;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        std::vector<AnimationInfoType> back;
        bool ok = DecodeAnimationCatalogue(part, back);
        // The catalogue has no signature, so zero bytes make a valid empty one, whereas an empty
        // sequence file is a short read. The only other good cut is after the first entry, at 22.
        EXPECT_EQ(ok, cut == 0 || cut == firstEnd) << cut;
        EXPECT_EQ(back.size(), cut < firstEnd ? 0u : 1u) << cut;
    }
    // Negative and huge frame counts.
    for (int32_t count : {-1, 0x7FFFFFFF, 0x10000000}) {
        std::vector<uint8_t> bad = bytes;
        TByteWriter w;
        w.I32(count);
        // The second entry starts at 22 with its length byte and the letter B, so its count
        // occupies bytes 24 to 27. At 16 bytes per frame, a count of 0x10000000 needs 2^32 bytes,
        // which would wrap to 0 in 32 bits and look as if it fitted.
        std::copy(w.Result().begin(), w.Result().end(), bad.begin() + firstEnd + 2);
        std::vector<AnimationInfoType> back;
        EXPECT_FALSE(DecodeAnimationCatalogue(bad, back));
        EXPECT_EQ(back.size(), 1u);
    }
}
