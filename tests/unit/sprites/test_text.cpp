// Bitmap text: widths with letter spacing and blanks, alignment, the baseline of "W",
// and that glyphs are drawn with their masks (or their colour key without one).
#include "PhotoFixture.h"

#include "sprites/UnitUtilsText.h"

#include <cstring>
#include <map>

namespace {

// A font with a few glyphs: code -> (width, height, HotY); every other code is empty.
class BitmapText : public ::testing::Test {
protected:
    void SetUp() override {
        Folder.WriteTables();
        Photo.LoadSpriteTables("Memory.dat");
        const std::map<int, std::array<int, 3>> glyphs = {
            {'W', {10, 12, 10}}, {'a', {7, 8, 6}}, {'b', {6, 11, 9}}, {'g', {7, 10, 6}},
            {'i', {2, 11, 9}},   {'.', {1, 2, 1}}, {255, {5, 5, 4}},
        };
        std::vector<TSequenceFrame> frames(256);
        for (auto& [code, g] : glyphs) {
            TSequenceFrame& f = frames[size_t(code)];
            f.Width = g[0];
            f.Height = g[1];
            f.HotY = g[2];
            f.HotX = 3; // ignored: glyphs are not anchored
            f.HasMask = true;
            f.KeyIndex = 0;
            f.Palette.assign(1024, 0);
            f.Palette[4] = uint8_t(code); // index 1: blue = the code
            f.Pixels.assign(size_t(g[0] * g[1]), 1);
            f.Mask.assign(size_t(g[0] * g[1]), 255);
        }
        // 'g' has no mask and a keyed column: mode 3 falls back to the colour key.
        frames['g'].HasMask = false;
        frames['g'].Mask.clear();
        for (int y = 0; y < 10; ++y) frames['g'].Pixels[size_t(y * 7 + 6)] = 0;
        Folder.WriteSequence("Font", frames);
        Font = Photo.AddPhotoSet("Font", true, false);
        ASSERT_GE(Font, 0);
    }
    std::vector<SavedRect> Drawn(const std::string& text, int x, uint8_t align, int count, int y) {
        Photo.ClearRecords();
        Photo.SetRecordMode(rmRecordOnly);
        DrawText(text, Font, x, align, count, y);
        Photo.SetRecordMode(rmDrawOnly);
        return Photo.Records;
    }
    TTestDisplay Display{24, 640, 480};
    TGameFolder Folder;
    int32_t Font = -1;
};

TEST_F(BitmapText, Widths) {
    struct Case {
        std::string text;
        int count;
        int width;
    } cases[] = {
        {"", 5, 0},    {"abc", 0, 0},    {"abc", -3, 0},  {"   ", 3, 18},   // three blanks
        {"a ", 2, 14},                                                        // 7 + 1 + 6
        {"ab", 2, 15}, {"ab", 1, 8},     {"ab", 99, 15},  {"i.", 2, 9},       // 2 is a glyph, 1 is not
        {"W\xff", 2, 17}, {"a\x01z", 3, 20},                                   // missing glyphs are blanks
    };
    for (const Case& c : cases) EXPECT_EQ(TextWidth(c.text, Font, c.count), c.width) << '"' << c.text << '"' << c.count;
    // An unknown font: every character is a blank.
    EXPECT_EQ(TextWidth("abc", 99, 3), 18);
}

TEST_F(BitmapText, AlignmentMovesTheStart) {
    struct Case {
        uint8_t align;
        int firstX;
    } cases[] = {{0, 100}, {1, 93}, {2, 85}, {3, 100}, {255, 100}};
    for (const Case& c : cases) {
        std::vector<SavedRect> r = Drawn("ab", 100, c.align, 2, 50);
        ASSERT_EQ(r.size(), 2u) << int(c.align);
        EXPECT_EQ(r[0].X, c.firstX) << int(c.align);
        EXPECT_EQ(r[1].X, c.firstX + 8) << int(c.align);
    }
    // An odd width centres truncating toward zero: 9 / 2 = 4.
    EXPECT_EQ(Drawn("i.", 50, 1, 2, 50)[0].X, 46);
}

TEST_F(BitmapText, GlyphsShareTheBaselineOfW) {
    // Y + HotY of "W" (10) - HotY of the glyph.
    std::vector<SavedRect> r = Drawn("Wabg", 20, 0, 4, 100);
    ASSERT_EQ(r.size(), 4u);
    const int x[] = {20, 31, 39, 46}, y[] = {100, 104, 101, 104}, w[] = {10, 7, 6, 7};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].X, x[i]) << i;
        EXPECT_EQ(r[i].Y, y[i]) << i;
        EXPECT_EQ(r[i].Width, w[i]) << i;
    }
    // Count beyond the text draws it all; Count 0 and the empty text draw nothing.
    EXPECT_EQ(Drawn("ab", 0, 0, 50, 0).size(), 2u);
    EXPECT_EQ(Drawn("ab", 0, 0, 0, 0).size(), 0u);
    EXPECT_EQ(Drawn("", 0, 0, 5, 0).size(), 0u);
    EXPECT_EQ(Drawn("a", 0, 0, 1, 0).size(), 1u);
}

TEST_F(BitmapText, GlyphsAreDrawnMaskedOrKeyed) {
    std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), 0x33);
    DrawText("ag", Font, 10, 0, 2, 20); // 'a' at x 10..16, 'g' at 18..24, both from row 20 + 10 - 6
    auto blue = [](int x, int y) { return Photo.BackBuffer[size_t(y) * 3072 + size_t(x) * 3]; };
    EXPECT_EQ(blue(10, 24), 'a');
    EXPECT_EQ(blue(16, 31), 'a');
    EXPECT_EQ(blue(10, 23), 0x33);
    EXPECT_EQ(blue(17, 24), 0x33); // the letter spacing
    EXPECT_EQ(blue(18, 24), 'g');
    EXPECT_EQ(blue(24, 24), 0x33); // keyed column of 'g'
}

} // namespace
