// seqtool: unpack then pack gives the same bytes for every kind of frame the engine's
// writer makes; the pictures show the frames; edited pictures pack as documented; and
// broken sequence files, pictures and frame lists are refused with a message.
#include "PngFile.h"
#include "SeqTool.h"
#include "TempFolder.h"

#include "sprites/SequenceFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <zlib.h>

namespace {

// Bytes that look random but are the same on every run.
struct TNoise {
    // The seed goes in here and each call to Next replaces it, so two generators started with the
    // same value give the same bytes in the same order.
    uint32_t State;
    uint8_t Next() {
        // Unsigned arithmetic wraps at 32 bits, which is well defined and keeps the sequence equal
        // on every platform.
        State = State * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after a short
        // period. Starting from 1, State becomes 1103527590 and the first byte is 198.
        return uint8_t(State >> 16);
    }
};

// A palette with many repeated colours (so an index cannot be told from its colour) and
// some reserved bytes set.
std::vector<uint8_t> AmbiguousPalette(uint8_t seed) {
    // Each of the 256 entries takes four bytes: blue, green, red and a reserved byte.
    std::vector<uint8_t> palette(SequencePaletteSize);
    for (size_t i = 0; i < 256; ++i) {
        // The remainders by 5, 3 and 2 give 30 different colours, so entries 0 and 30 look the
        // same. The seed shifts blue alone; up to 15 it does not wrap (240 + 15 = 255), and two
        // frames share a palette exactly when they share a seed.
        palette[i * 4] = uint8_t((i % 5) * 60 + seed);
        palette[i * 4 + 1] = uint8_t((i % 3) * 100);
        palette[i * 4 + 2] = uint8_t(i % 2 ? 255 : 0);
        // Multiples of 7 keep their own number here, so entries 7 and 37 have one colour but
        // differ in this byte. A palette rebuilt from colours alone would therefore not match.
        palette[i * 4 + 3] = uint8_t(i % 7 == 0 ? i : 0);
    }
    return palette;
}

// Builds a frame of one index byte per pixel, with pixels and mask drawn from one noise sequence.
// The tests rely on its derived values: seed 1 gives key index 4, which the broken folder cases
// look for as " key 4" in the frame list.
TSequenceFrame Paletted(int w, int h, bool mask, uint8_t seed) {
    TSequenceFrame f;
    f.Width = w, f.Height = h, f.HotX = w / 2, f.HotY = h - 1;
    f.KeyIndex = uint8_t(seed + 3);
    f.HasMask = mask;
    f.Palette = AmbiguousPalette(seed);
    TNoise noise{seed};
    size_t n = size_t(f.PixelCount());
    for (size_t i = 0; i < n; ++i) f.Pixels.push_back(noise.Next());
    // Mask 0 over pixels of every colour: what is under a transparent pixel must survive.
    if (mask)
        for (size_t i = 0; i < n; ++i) f.Mask.push_back(i % 3 == 0 ? 0 : noise.Next());
    return f;
}

// Builds a frame of three bytes per pixel, blue first. Its hot spot lies outside small pictures on
// purpose, and its key colour, stored as blue, green, red, appears in a frame list as #ff8010; the
// list and broken folder tests look for these values.
TSequenceFrame TrueColour(int w, int h, bool mask, uint8_t seed) {
    TSequenceFrame f;
    f.TrueColour = true;
    f.Width = w, f.Height = h, f.HotX = -2, f.HotY = 40;
    f.KeyColour = {0x10, 0x80, 0xff};
    f.HasMask = mask;
    TNoise noise{seed};
    size_t n = size_t(f.PixelCount());
    for (size_t i = 0; i < 3 * n; ++i) f.Pixels.push_back(noise.Next());
    if (mask)
        for (size_t i = 0; i < n; ++i) f.Mask.push_back(i % 4 == 0 ? 0 : noise.Next());
    return f;
}

// Makes a frame with no pixel or mask bytes, even when HasMask is set, so callers pass a width or
// height that is zero or negative. Both kinds of key are filled in, but a palette is added only
// for a paletted frame.
TSequenceFrame Empty(bool trueColour, int w, int h, bool mask) {
    TSequenceFrame f;
    f.TrueColour = trueColour;
    f.Width = w, f.Height = h, f.HotX = 7, f.HotY = -9;
    f.HasMask = mask;
    f.KeyIndex = 200;
    f.KeyColour = {1, 2, 3};
    if (!trueColour) f.Palette = AmbiguousPalette(9);
    return f;
}

std::vector<uint8_t> ToBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string ReadText(const std::string& path) {
    auto bytes = TTempFolder::Read(path);
    return {bytes.begin(), bytes.end()};
}

// Runs a command and gives its exit status.
int RunCommand(const std::string& command) {
    // The command runs through the shell, so its words are split at spaces. The value returned by
    // std::system is a wait status, not the exit code, and has to be decoded first.
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    // A shell that did not exit normally gives -1, which equals none of the codes the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- Round trips ----

struct TRoundTripCase {
    // This becomes part of the test's name, so it must be unique in its suite and hold no spaces
    // or punctuation.
    const char* Name;
    // A function rather than a ready list, so the frames are built when the test runs and not
    // while the cases are being registered.
    std::function<std::vector<TSequenceFrame>()> Frames;
};

class RoundTrip : public testing::TestWithParam<TRoundTripCase> {};

// Encodes the frames with the engine's writer and compares whole files, so differences that no
// picture shows also fail: reserved palette bytes, the colour under a transparent pixel, or which
// of two equal palette entries a pixel uses.
TEST_P(RoundTrip, UnpackThenPackGivesTheSameBytes) {
    TTempFolder tmp;
    std::vector<uint8_t> original = EncodeSequenceFile(GetParam().Frames());
    std::string seq = tmp.Write("in.seq", original);
    UnpackSequence(seq, tmp.Path("frames"));
    PackSequence(tmp.Path("frames"), tmp.Path("out.seq"));
    EXPECT_EQ(TTempFolder::Read(tmp.Path("out.seq")), original);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RoundTrip,
    testing::Values(
        TRoundTripCase{"PalettedWithMask", [] { return std::vector{Paletted(7, 5, true, 1)}; }},
        TRoundTripCase{"PalettedWithoutMask", [] { return std::vector{Paletted(4, 9, false, 2)}; }},
        TRoundTripCase{"TrueColourWithMask", [] { return std::vector{TrueColour(6, 3, true, 3)}; }},
        TRoundTripCase{"TrueColourWithoutMask",
                       [] { return std::vector{TrueColour(1, 1, false, 4)}; }},
        TRoundTripCase{"ZeroSizeFrames",
                       [] {
                           // Sizes without pixels still have to come back exactly, including the
                           // negative ones and a mask flag with no mask bytes behind it.
                           return std::vector{Empty(false, 0, 0, false), Empty(true, 0, 0, true),
                                              Empty(true, 6, 0, false), Empty(false, 0, -4, true),
                                              Empty(false, -5, 3, false)};
                       }},
        TRoundTripCase{"NoFrames", [] { return std::vector<TSequenceFrame>{}; }},
        TRoundTripCase{"MixedSetWithSharedAndOwnPalettes",
                       [] {
                           // Frames 0 and 2 use seed 5 and so have equal palettes, while frames 3
                           // and 4 each bring a different one. The true-colour frame between them
                           // has none.
                           std::vector<TSequenceFrame> frames{
                               Paletted(3, 3, true, 5), TrueColour(2, 5, true, 6),
                               Paletted(5, 2, false, 5), Empty(false, 0, 0, false),
                               Paletted(2, 2, true, 7)};
                           // The ends of the 32-bit range check that hot spots survive being
                           // written as text and read back.
                           frames[1].HotX = INT32_MIN, frames[1].HotY = INT32_MAX;
                           return frames;
                       }},
        TRoundTripCase{"MoreThanAThousandFrames",
                       [] {
                           // The empty frames take numbers 0 to 999, so the two frames with pixels
                           // are 1000 and 1001, where the usual three digits of a file name no
                           // longer suffice.
                           std::vector<TSequenceFrame> frames(1000, Empty(true, 0, 0, false));
                           frames.push_back(TrueColour(2, 2, true, 8));
                           frames.push_back(Paletted(1, 3, false, 9));
                           return frames;
                       }}),
    [](const testing::TestParamInfo<TRoundTripCase>& p) { return p.param.Name; });

TEST(SeqToolUnpack, PicturesShowTheFramesWithTheMaskAsAlpha) {
    TTempFolder tmp;
    std::vector<TSequenceFrame> frames{Paletted(4, 3, true, 11), Paletted(2, 2, false, 12),
                                       TrueColour(3, 2, false, 13)};
    UnpackSequence(tmp.Write("in.seq", EncodeSequenceFile(frames)), tmp.Path("out"));

    for (size_t n = 0; n < frames.size(); ++n) {
        const TSequenceFrame& f = frames[n];
        // The fixed "frame00" prefix gives the right name only while there are at most ten frames.
        std::string name = "frame00" + std::to_string(n);
        TPngImage image = ReadPng(tmp.Path("out/" + name + ".png"), 4);
        ASSERT_EQ(image.Width, f.Width);
        ASSERT_EQ(image.Height, f.Height);
        for (size_t i = 0; i < size_t(f.PixelCount()); ++i) {
            // Both sources hold blue first: a true-colour pixel is three bytes in Pixels, a
            // paletted one is an index into four-byte entries. The picture holds red first, hence
            // the crossed subscripts below.
            const uint8_t* bgr = f.TrueColour ? &f.Pixels[i * 3] : &f.Palette[f.Pixels[i] * 4u];
            const uint8_t* rgba = &image.Pixels[i * 4];
            EXPECT_EQ(rgba[0], bgr[2]) << name << " pixel " << i;
            EXPECT_EQ(rgba[1], bgr[1]) << name << " pixel " << i;
            EXPECT_EQ(rgba[2], bgr[0]) << name << " pixel " << i;
            // A frame without a mask must come out fully opaque, since alpha 255 is the only value
            // that PackSequence can take back for it.
            EXPECT_EQ(rgba[3], f.HasMask ? f.Mask[i] : 255) << name << " pixel " << i;
        }
        if (!f.TrueColour) {
            // The colours alone cannot tell repeated entries apart, so the grey index picture must
            // hold the frame's index bytes unchanged.
            EXPECT_EQ(ReadPng(tmp.Path("out/" + name + "-index.png"), 1).Pixels, f.Pixels);
        }
    }
    // A palette file lists red, green, blue (the frame's palette holds blue first).
    const uint8_t* entry = &frames[0].Palette[1 * 4];
    std::string gpl = ReadText(tmp.Path("out/palette000.gpl"));
    char line[64];
    // The line breaks at both ends make the search match a whole line. With seed 11, entry 1 has
    // blue 71, green 100 and red 255, so the text sought is "255 100  71", a tab and "index 1".
    std::snprintf(line, sizeof line, "\n%3d %3d %3d\tindex 1\n", entry[2], entry[1], entry[0]);
    EXPECT_NE(gpl.find(line), std::string::npos) << gpl.substr(0, 200);
    // The two paletted frames have different palettes, the true-colour frame none.
    EXPECT_EQ(tmp.Entries("out"),
              (std::vector<std::string>{"frame000-index.png", "frame000.png", "frame001-index.png",
                                        "frame001.png", "frame002.png", "frames.txt",
                                        "palette000.gpl", "palette001.gpl"}));
}

TEST(SeqToolList, OneLinePerFrameWithSizeHotSpotKindMaskAndKey) {
    TTempFolder tmp;
    TSequenceFrame paletted = Paletted(3, 2, true, 14);
    paletted.HotX = 1, paletted.HotY = -4, paletted.KeyIndex = 17;
    TSequenceFrame trueColour = TrueColour(5, 1, false, 15);
    trueColour.KeyColour = {0x00, 0x80, 0xff}; // blue, green, red
    std::string seq = tmp.Write("in.seq", EncodeSequenceFile(std::vector{paletted, trueColour}));
    std::FILE* out = std::fopen(tmp.Path("list.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    ListSequence(seq, out);
    // Closing flushes the buffered output; the file is read back by name right after this.
    std::fclose(out);

    std::string text = ReadText(tmp.Path("list.txt"));
    std::vector<std::vector<std::string>> rows;
    size_t start = text.find('\n') + 1; // after the heading
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::vector<std::string> words;
        std::string line = text.substr(start, end - start);
        for (size_t i = 0; i < line.size();) {
            size_t j = line.find_first_of(' ', i);
            if (j == std::string::npos) j = line.size();
            // Two spaces in a row give an empty word, which is dropped here, so the test does not
            // depend on column widths. It also means the kind "true colour" counts as two words in
            // the expected row.
            if (j > i) words.push_back(line.substr(i, j - i));
            i = j + 1;
        }
        rows.push_back(words);
        start = end + 1;
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"0", "3x2", "1,-4", "paletted", "yes", "17"},
                        {"1", "5x1", "-2,40", "true", "colour", "no", "#ff8000"}}));
}

// ---- Edited pictures ----

// A paletted frame whose palette holds a few distinct colours, unpacked into "out".
struct TEditedFrame {
    TTempFolder Tmp;
    TSequenceFrame Frame;
    // Prepares a 3x2 frame in which each colour stands at an even entry and again at the odd one
    // after it, then unpacks it. Tests edit the files in "out" and then call Pack, or PackSequence
    // directly when they expect a refusal.
    TEditedFrame(bool mask) {
        Frame = Paletted(3, 2, mask, 0);
        for (size_t i = 0; i < 256; ++i) { // entry i: blue = i / 2, so each colour twice
            uint8_t* e = &Frame.Palette[i * 4];
            e[0] = uint8_t(i / 2), e[1] = 10, e[2] = 20, e[3] = 0;
        }
        // The pixels become 1, 3, 5, 7, 9 and 11. A packer that looked colours up without the
        // index picture would give 0, 2, 4, 6, 8 and 10 instead, so the two ways can be told
        // apart.
        for (size_t i = 0; i < 6; ++i) Frame.Pixels[i] = uint8_t(2 * i + 1); // the second of each pair
        UnpackSequence(Tmp.Write("in.seq", EncodeSequenceFile(std::vector{Frame})), Tmp.Path("out"));
    }
    TPngImage Picture() { return ReadPng(Tmp.Path("out/frame000.png"), 4); }
    void SetPixel(TPngImage& image, size_t i, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        image.Pixels[i * 4] = r, image.Pixels[i * 4 + 1] = g, image.Pixels[i * 4 + 2] = b;
        image.Pixels[i * 4 + 3] = a;
    }
    // Packs the folder as it now stands and decodes the result with the engine's reader, so the
    // tests check what the engine would see. If decoding gives no frame, at(0) throws and the test
    // fails there.
    TSequenceFrame Pack() {
        PackSequence(Tmp.Path("out"), Tmp.Path("packed.seq"));
        std::vector<TSequenceFrame> frames;
        std::string error;
        EXPECT_TRUE(DecodeSequenceFile(TTempFolder::Read(Tmp.Path("packed.seq")), frames, error));
        return frames.at(0);
    }
};

TEST(SeqToolPack, AnEditedPixelTakesTheFirstPaletteEntryOfItsColour) {
    TEditedFrame edit(true);
    TPngImage image = edit.Picture();
    // The index picture is left alone and still says 9 for this pixel, an entry with blue 4. The
    // new colour contradicts it, so the index must give way to a search of the palette.
    edit.SetPixel(image, 4, 20, 10, 100, 77); // blue 100: entries 200 and 201
    WritePng(edit.Tmp.Path("out/frame000.png"), image);
    TSequenceFrame packed = edit.Pack();
    std::vector<uint8_t> expected = edit.Frame.Pixels;
    expected[4] = 200;
    EXPECT_EQ(packed.Pixels, expected); // the unedited pixels keep their (second) entries
    // The frame has a mask, so the edited alpha is stored as it is, not rounded to opaque or
    // transparent.
    EXPECT_EQ(packed.Mask[4], 77);
}

TEST(SeqToolPack, WithoutTheIndexPlaneEveryPixelTakesTheFirstEntryOfItsColour) {
    TEditedFrame edit(false);
    std::string list = ReadText(edit.Tmp.Path("out/frames.txt"));
    // The space in front belongs to the text removed, so the rest of the frame's line keeps its
    // single spaces. The index picture stays in the folder; only its mention in the list goes.
    size_t at = list.find(" index frame000-index.png");
    ASSERT_NE(at, std::string::npos);
    list.erase(at, std::string(" index frame000-index.png").size());
    edit.Tmp.Write("out/frames.txt", list);
    EXPECT_EQ(edit.Pack().Pixels, (std::vector<uint8_t>{0, 2, 4, 6, 8, 10}));
}

struct TBadEditCase {
    const char* Name;
    bool Mask;
    // The value written to the picture, red first. Entries of this palette have red 20 and green
    // 10, so red 21 matches none, while 20, 10, 0 is a valid colour and only its alpha of 254 is
    // at fault in a frame without a mask.
    uint8_t R, G, B, A;
    const char* Message;
};

class BadEdit : public testing::TestWithParam<TBadEditCase> {};

TEST_P(BadEdit, IsRefusedWithItsPlace) {
    const TBadEditCase& c = GetParam();
    TEditedFrame edit(c.Mask);
    TPngImage image = edit.Picture();
    // Pixel 5 of a picture three wide is column 5 % 3 = 2 in row 5 / 3 = 1, the "(2, 1)" that the
    // messages must name.
    edit.SetPixel(image, 5, c.R, c.G, c.B, c.A);
    WritePng(edit.Tmp.Path("out/frame000.png"), image);
    try {
        PackSequence(edit.Tmp.Path("out"), edit.Tmp.Path("packed.seq"));
        // FAIL records the failure and returns from the test at once. An exception of another type
        // is not caught below and fails the test as well.
        FAIL() << "packed";
    } catch (const ESeqToolError& e) {
        EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    // A refused folder must not leave an output file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(edit.Tmp.Path("packed.seq")));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BadEdit,
    testing::Values(TBadEditCase{"ColourNotInPalette", true, 21, 10, 0, 255,
                                 "colour #150a00 at (2, 1) is not in the palette palette000.gpl"},
                    TBadEditCase{"TransparentPixelWithoutMask", false, 20, 10, 0, 254,
                                 "transparent pixel at (2, 1)"}),
    [](const testing::TestParamInfo<TBadEditCase>& p) { return p.param.Name; });

// ---- Broken sequence files ----

std::vector<uint8_t> SmallSet() {
    // Four records covering both kinds, with and without a mask, and an empty frame. The order
    // matters to the tests: frame 0 is true colour and frame 3 ends with its mask.
    return EncodeSequenceFile(std::vector{TrueColour(2, 2, true, 1), Paletted(1, 2, false, 2),
                                          Empty(true, 0, 0, false), Paletted(2, 1, true, 3)});
}

struct TBrokenSeqCase {
    const char* Name;
    std::function<std::vector<uint8_t>()> Bytes;
    const char* Message;
    bool Listable = false; // a readable file whose frames cannot be pictures
};

class BrokenSequence : public testing::TestWithParam<TBrokenSeqCase> {};

TEST_P(BrokenSequence, IsRefusedByListAndUnpack) {
    TTempFolder tmp;
    std::string seq = tmp.Write("in.seq", GetParam().Bytes());
    // Command 0 lists and command 1 unpacks. A Listable file starts at 1, because listing it is
    // expected to work. Each pass has its own try block, so a refused listing is followed by the
    // unpacking.
    for (int command = GetParam().Listable ? 1 : 0; command < 2; ++command) {
        try {
            if (command == 0) {
                std::FILE* out = std::fopen("/dev/null", "w");
                ListSequence(seq, out);
                std::fclose(out);
            } else {
                UnpackSequence(seq, tmp.Path("out"));
            }
            FAIL() << (command ? "unpacked" : "listed");
        } catch (const ESeqToolError& e) {
            EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
        }
    }
}

// A one-frame file whose header claims w x h, then payload bytes (a paletted frame's
// palette is already in place before them).
std::vector<uint8_t> WithHeader(bool trueColour, int32_t w, int32_t h, size_t payload) {
    TSequenceFrame f = Empty(trueColour, 0, 0, false);
    std::vector<uint8_t> bytes = EncodeSequenceFile(std::vector{f});
    // The offset of the width: 21 for a true-colour frame and 19 for a paletted one. The height
    // follows four bytes later. A change to the record layout must be repeated here.
    size_t at = 8 + (trueColour ? 5 : 3) + 8;
    // Lowest byte first: 9000 is written as 28 23 00 00 in hex and -2 as fe ff ff ff. The cast to
    // unsigned makes the shift of a negative size well defined.
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(uint32_t(w) >> (8 * i));
    for (int i = 0; i < 4; ++i) bytes[at + 4 + size_t(i)] = uint8_t(uint32_t(h) >> (8 * i));
    // The cases choose the payload to fit their claim or not: 9000 bytes for 9000x1 indices, 18
    // for the six three-byte pixels that -2 times -3 suggests, but just 64 for 100000x100000,
    // whose product exceeds 32 bits.
    bytes.resize(bytes.size() + payload, 0x5a);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSequence,
    testing::Values(
        TBrokenSeqCase{"Empty", [] { return std::vector<uint8_t>{}; }, "not a sequence file"},
        TBrokenSeqCase{"WrongVersion",
                       [] {
                           auto b = SmallSet();
                           // Changes the last of the eight signature bytes and leaves the frames
                           // behind it intact, so only the signature can be the reason for the
                           // refusal.
                           b[7] = '2';
                           return b;
                       },
                       "not a sequence file"},
        TBrokenSeqCase{"ShortHeader",
                       [] {
                           auto b = SmallSet();
                           // Keeps the signature and ten bytes of frame 0, which ends before the
                           // width field at offset 21.
                           b.resize(8 + 10);
                           return b;
                       },
                       "frame 0: Read beyond end of file"},
        TBrokenSeqCase{"MaskCutShort",
                       [] {
                           auto b = SmallSet();
                           // The byte lost is the last one of frame 3's mask, so three whole
                           // frames are read before the message has to name frame 3.
                           b.pop_back();
                           return b;
                       },
                       "frame 3: Read beyond end of file"},
        TBrokenSeqCase{"SizeBeyondTheFile",
                       [] { return WithHeader(true, 100000, 100000, 64); },
                       "frame 0: Read beyond end of file"},
        TBrokenSeqCase{"NegativeSizeWithPixels", [] { return WithHeader(true, -2, -3, 18); },
                       "frame 0 is -2x-3", true},
        TBrokenSeqCase{"TooWideForAPicture", [] { return WithHeader(false, 9000, 1, 9000); },
                       "frame 0 is 9000x1", true}),
    [](const testing::TestParamInfo<TBrokenSeqCase>& p) { return p.param.Name; });

// Cut anywhere, a file either reads as the frames before the cut (at a record boundary)
// or fails with a message; nothing reads past the bytes (the sanitizers watch).
TEST(SeqToolList, EveryTruncationIsReadOrRefused) {
    TTempFolder tmp;
    std::vector<uint8_t> whole = SmallSet();
    std::FILE* out = std::fopen("/dev/null", "w");
    int listed = 0;
    // The uncut file is left out, so the end of the fourth frame is not among the four lengths
    // that can be listed. Length 0 is tried too and must be refused for want of a signature.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::string seq = tmp.Write("cut.seq", std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        try {
            ListSequence(seq, out);
            // Reached only when ListSequence returns normally. The catch takes the tool's own
            // error type alone, so any other exception ends the test as a failure.
            ++listed;
        } catch (const ESeqToolError&) {
        }
    }
    std::fclose(out);
    EXPECT_EQ(listed, 4); // the signature alone and the ends of the first three frames
}

// ---- Broken folders ----

// A frame folder of a paletted and a true-colour frame, then one change to it.
struct TBrokenFolderCase {
    const char* Name;
    std::function<void(const TTempFolder&)> Break;
    const char* Message;
};

class BrokenFolder : public testing::TestWithParam<TBrokenFolderCase> {};

TEST_P(BrokenFolder, IsRefusedByPack) {
    TTempFolder tmp;
    // The cases depend on these frames: frame 0 is 3x2 with a mask and key index 4, frame 1 is 2x2
    // with key colour #ff8010. Changing a size or seed here breaks the texts they search for.
    UnpackSequence(tmp.Write("in.seq", EncodeSequenceFile(std::vector{Paletted(3, 2, true, 1),
                                                                      TrueColour(2, 2, true, 2)})),
                   tmp.Path("out"));
    // Runs outside the try block, so an error in making the change fails the test instead of
    // passing for a refusal by PackSequence.
    GetParam().Break(tmp);
    try {
        PackSequence(tmp.Path("out"), tmp.Path("packed.seq"));
        FAIL() << "packed";
    } catch (const ESeqToolError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
    }
}

// Replaces the first occurrence of a text in the frame list.
std::function<void(const TTempFolder&)> EditList(std::string from, std::string to) {
    // Captures copies, because the function runs long after the arguments of EditList are gone.
    return [=](const TTempFolder& tmp) {
        std::string list = ReadText(tmp.Path("out/frames.txt"));
        size_t at = list.find(from);
        // Without this check, a change in the wording of the list would leave the folder unbroken
        // and the case would fail with a misleading "packed".
        if (at == std::string::npos) throw std::runtime_error("no " + from + " in the list");
        tmp.Write("out/frames.txt", list.replace(at, from.size(), to));
    };
}

std::function<void(const TTempFolder&)> WriteFile(std::string name, std::string text) {
    return [=](const TTempFolder& tmp) { tmp.Write("out/" + name, text); };
}

// A valid 1x1 PNG whose header then claims another width (with a correct checksum).
std::vector<uint8_t> PngClaimingWidth(uint32_t width) {
    TTempFolder tmp;
    WritePng(tmp.Path("one.png"), TPngImage{1, 1, 4, {1, 2, 3, 4}});
    std::vector<uint8_t> png = TTempFolder::Read(tmp.Path("one.png"));
    // In a PNG the width is the four bytes at offset 16, highest byte first, so 9000 becomes 00 00
    // 23 28.
    for (int i = 0; i < 4; ++i) png[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right after them at 29. It is made anew so that the size is refused and not a damaged
    // header.
    uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BrokenFolder,
    testing::Values(
        TBrokenFolderCase{"NoFrameList",
                          [](const TTempFolder& folder) { std::filesystem::remove(folder.Path("out/frames.txt")); },
                          "frames.txt: File not found"},
        TBrokenFolderCase{"FrameNumbersOutOfOrder", EditList("frame 1 ", "frame 2 "),
                          "frames.txt:4: expected frame 1"},
        TBrokenFolderCase{"UnknownWord", EditList(" mask yes image", " mask yes shiny 1 image"),
                          "unknown word \"shiny\""},
        TBrokenFolderCase{"BadSize", EditList("size 3x2", "size 3y2"), "bad size \"3y2\""},
        TBrokenFolderCase{"SizeTooLarge", EditList("size 3x2", "size 100000x2"), "1..8192"},
        TBrokenFolderCase{"MissingKey", EditList(" key 4", ""), "needs its kind, size, hot, key and mask"},
        TBrokenFolderCase{"KeyIndexOutOfRange", EditList(" key 4", " key 256"), "index 0..255"},
        TBrokenFolderCase{"KeyColourNotHex", EditList("#ff8010", "#ff80zz"), "colour #rrggbb"},
        TBrokenFolderCase{"NameOutsideTheFolder", EditList("image frame000.png", "image ../frame000.png"),
                          "bad image"},
        TBrokenFolderCase{"MissingPicture",
                          [](const TTempFolder& folder) { std::filesystem::remove(folder.Path("out/frame001.png")); },
                          "frame001.png: File not found"},
        TBrokenFolderCase{"PictureOfAnotherSize", EditList("size 2x2", "size 2x3"),
                          "frame001.png: the picture is 2x2 but frame 1 is 2x3"},
        TBrokenFolderCase{"NotAPicture", WriteFile("frame000.png", "GIF89a"), "not a readable PNG"},
        TBrokenFolderCase{"TruncatedPicture",
                          [](const TTempFolder& folder) {
                              auto png = TTempFolder::Read(folder.Path("out/frame001.png"));
                              // The closing IEND chunk takes 12 bytes, so cutting 20 also damages
                              // the chunk before it.
                              png.resize(png.size() - 20);
                              folder.Write("out/frame001.png", png);
                          },
                          "frame001.png: broken PNG data"},
        TBrokenFolderCase{"PictureClaimingAHugeSize",
                          [](const TTempFolder& folder) { folder.Write("out/frame001.png", PngClaimingWidth(9000)); },
                          "is outside 1..8192"},
        TBrokenFolderCase{"IndexPlaneInColour",
                          [](const TTempFolder& folder) {
                              // The picture has the frame's size, 3 * 2 * 4 = 24 bytes, so only
                              // its four channels can be the reason for the refusal.
                              WritePng(folder.Path("out/frame000-index.png"), TPngImage{3, 2, 4, std::vector<uint8_t>(24, 9)});
                          },
                          "must be an 8-bit grey PNG"},
        TBrokenFolderCase{"NotAPalette", WriteFile("palette000.gpl", "JASC-PAL\n0100\n"),
                          "not a GIMP palette"},
        TBrokenFolderCase{"PaletteValueOutOfRange", WriteFile("palette000.gpl", "GIMP Palette\n300 0 0\n"),
                          "palette000.gpl:2: colour values must be 0..255"},
        TBrokenFolderCase{"PaletteTooLong",
                          [](const TTempFolder& folder) {
                              std::string text = "GIMP Palette\n";
                              // Each line is valid by itself; the 257th is one more than an index
                              // byte can address.
                              for (int i = 0; i < 257; ++i) text += "1 2 3\n";
                              folder.Write("out/palette000.gpl", text);
                          },
                          "more than 256 palette entries"}),
    [](const testing::TestParamInfo<TBrokenFolderCase>& p) { return p.param.Name; });

// ---- The program ----

TEST(SeqToolProgram, ExitStatusIsOneForBrokenInputAndTwoForAWrongCommandLine) {
    TTempFolder tmp;
    std::string exe = SEQTOOL_EXE;
    std::string good = tmp.Write("good.seq", SmallSet());
    // Nine bytes leave at most one after the eight-byte signature, too few for a frame, so both
    // list and unpack must end with status 1.
    std::string bad = tmp.Write("bad.seq", ToBytes("SEQ 2.01\x01"));
    EXPECT_EQ(RunCommand(exe + " list " + good), 0);
    EXPECT_EQ(RunCommand(exe + " list " + bad), 1);
    EXPECT_EQ(RunCommand(exe + " unpack " + bad + " " + tmp.Path("x")), 1);
    EXPECT_EQ(RunCommand(exe + " pack " + tmp.Path("nothing") + " " + tmp.Path("o.seq")), 1);
    EXPECT_EQ(RunCommand(exe + " list"), 2);
    // The file is a good one, so the status 2 can come only from the unknown command word.
    EXPECT_EQ(RunCommand(exe + " fold " + good), 2);
}

} // namespace
