// The open data set as the build made it: the sprite tables (Alpha.dat by its formula,
// Animation.dat matching the sequence files, Memory.dat from its source) and the fonts, read
// from the build's game folder; and mkdata's own behaviour (a player's settings kept, only
// the named groups made, groups in the wrong order refused) on the smallest groups.
#include "MkdataRun.h"

#include "data/UnitCrypt.h"
#include "sprites/AnimationCatalogue.h"
#include "sprites/SequenceFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <set>

namespace {

// The game folder the build made.
class MadeGameFolder : public testing::Test {
protected:
    static std::string Game(const std::string& relative) { return GameFile(relative); }
    static std::vector<uint8_t> Read(const std::string& relative) { return TTempFolder::Read(Game(relative)); }
    static std::vector<TSequenceFrame> Sequence(const std::string& relative) {
        std::vector<TSequenceFrame> frames;
        std::string error;
        EXPECT_TRUE(DecodeSequenceFile(Read(relative), frames, error)) << relative << ": " << error;
        return frames;
    }
};

const char* const FontNames[] = {"FontMenu",  "FontNormal",    "FontShadow",    "FontLight",
                                 "FontSmall", "FontDamageRed", "FontDamageGold"};

// Two small groups into a folder of the test's own: the folders group writes the settings
// file only when there is none, and a run makes the groups it names and no other.
TEST(Mkdata, KeepsAPlayersSettingsAndMakesOnlyTheNamedGroups) {
    TTempFolder tmp;
    const std::string game = tmp.Path("game");
    std::vector<uint8_t> mine(44, 7);
    tmp.Write("game/Vostrane.set", mine);
    ASSERT_EQ(RunMkdata(MKDATA_EXE, game + " folders fonts"), 0);
    EXPECT_EQ(TTempFolder::Read(tmp.Path("game/Vostrane.set")), mine);
    const std::vector<uint8_t> font = TTempFolder::Read(tmp.Path("game/Data/SEQ/FontMenu.seq"));
    EXPECT_EQ(tmp.Entries("game/Data/SEQ").size(), std::size(FontNames));
    EXPECT_FALSE(std::filesystem::exists(tmp.Path("game/Alpha.dat")));
    EXPECT_FALSE(std::filesystem::exists(tmp.Path("game/Data/DAT/Menu.dat")));
    // A file of a named group that is missing is made again, with the same bytes.
    std::filesystem::remove(tmp.Path("game/Data/SEQ/FontMenu.seq"));
    ASSERT_EQ(RunMkdata(MKDATA_EXE, game + " fonts"), 0);
    EXPECT_EQ(TTempFolder::Read(tmp.Path("game/Data/SEQ/FontMenu.seq")), font);
    EXPECT_EQ(TTempFolder::Read(tmp.Path("game/Vostrane.set")), mine);
    EXPECT_EQ(RunMkdata(MKDATA_EXE, game + " no-such-group"), 2);
}

TEST(Mkdata, SpriteTablesBeforeTheSetsTheyCatalogueFail) {
    TTempFolder tmp;
    EXPECT_EQ(RunMkdata(MKDATA_EXE, tmp.Path("game") + " sprite-tables"), 1);
}

struct TAlphaPoint {
    int L, S, D, Expected;
};

TEST_F(MadeGameFolder, AlphaTableLaysSourceOverDestinationWithStrengthLevelOf63) {
    std::vector<uint8_t> alpha = Read("Alpha.dat");
    ASSERT_EQ(alpha.size(), 4194304u);
    auto entry = [&](int L, int s, int d) { return int(alpha[size_t(L) * 65536 + size_t(s) * 256 + size_t(d)]); };
    const TAlphaPoint points[] = {
        {0, 255, 0, 0},     {0, 0, 255, 255},   {0, 77, 13, 13},  // level 0 keeps d
        {63, 255, 0, 255},  {63, 0, 255, 0},    {63, 77, 13, 77}, // level 63 gives s
        {32, 255, 0, 130},  // 129.52 rounds up
        {31, 0, 255, 130},  // 255 - 125.48 = 129.52
        {1, 255, 0, 4},     // 4.05
        {1, 0, 255, 251},   // 250.95
        {16, 100, 200, 175}, // 200 - 25.40
        {47, 10, 10, 10},
    };
    for (const TAlphaPoint& p : points)
        EXPECT_EQ(entry(p.L, p.S, p.D), p.Expected) << "L " << p.L << " s " << p.S << " d " << p.D;
    // And every entry, against the formula in floating point (no entry falls on a half).
    int wrong = 0;
    for (int L = 0; L < 64; ++L)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                wrong += entry(L, s, d) != int(std::lround(d + (s - d) * L / 63.0));
    EXPECT_EQ(wrong, 0);
}

// The sprite sets the battle texts of content/battles name: the overlay sets of "[MAP]",
// the ground and scenery sets of "[GROUND]", the sets of "[BACK]" and "[TARGET]".
std::set<std::string> BattleTextSets() {
    std::set<std::string> sets;
    for (const auto& e : std::filesystem::directory_iterator(std::string(CONTENT_DIR) + "/battles")) {
        std::string path = e.path().string();
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".txt") != 0 || path.find(".map.txt") != std::string::npos ||
            path.find(".art.txt") != std::string::npos)
            continue;
        std::vector<uint8_t> bytes = TTempFolder::Read(path);
        std::string section, line;
        int mapLine = 0;
        auto field = [](const std::string& l, size_t n) {
            size_t start = 0;
            for (size_t i = 0; i < n; ++i) start = l.find(',', start) + 1;
            std::string f = l.substr(start, l.find(',', start) - start);
            while (!f.empty() && f.front() == ' ') f.erase(f.begin());
            while (!f.empty() && f.back() == ' ') f.pop_back();
            return f;
        };
        for (size_t i = 0; i <= bytes.size(); ++i) {
            if (i < bytes.size() && bytes[i] != '\n') {
                line += char(bytes[i]);
                continue;
            }
            if (!line.empty() && line[0] != '!') {
                if (line[0] == '[') {
                    section = line;
                    mapLine = 0;
                } else if (section == "[MAP]" && ++mapLine == 3) {
                    for (size_t k = 0; k < 7; ++k) sets.insert(field(line, k));
                } else if (section == "[GROUND]") {
                    sets.insert(field(line, 0));
                    sets.insert(field(line, 2));
                } else if ((section == "[BACK]" || section == "[TARGET]") && line.find(',') != std::string::npos &&
                           !std::isdigit(static_cast<unsigned char>(line[0]))) {
                    sets.insert(field(line, 0));
                }
            }
            line.clear();
        }
    }
    return sets;
}

// The label sets of the unit catalogue: the sets of the first line of content/dat/Active.txt
// after "[ACTIVE]" (fields 1, 3, 4 and 7 to 11; the others are numbers).
std::vector<std::string> CatalogueLabelSets() {
    std::vector<uint8_t> bytes = TTempFolder::Read(std::string(CONTENT_DIR) + "/dat/Active.txt");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    bool section = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '!') continue;
        if (line == "[ACTIVE]") {
            section = true;
            continue;
        }
        if (!section) continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, ',');) {
            while (!f.empty() && f.front() == ' ') f.erase(f.begin());
            while (!f.empty() && f.back() == ' ') f.pop_back();
            fields.push_back(f);
        }
        std::vector<std::string> sets;
        for (size_t i : {0u, 2u, 3u, 6u, 7u, 8u, 9u, 10u})
            if (i < fields.size()) sets.push_back(fields[i]);
        return sets;
    }
    return {};
}

// The sets of the effect kinds: the fields after the tenth of every line of content/dat/FX.txt
// between "[FX]" and "[END]".
std::set<std::string> EffectSets() {
    std::vector<uint8_t> bytes = TTempFolder::Read(std::string(CONTENT_DIR) + "/dat/FX.txt");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::set<std::string> sets;
    std::string line;
    bool section = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '!') continue;
        if (line == "[FX]" || line == "[END]") {
            section = line == "[FX]";
            continue;
        }
        if (!section) continue;
        std::istringstream split(line);
        size_t n = 0;
        for (std::string f; std::getline(split, f, ','); ++n) {
            while (!f.empty() && f.front() == ' ') f.erase(f.begin());
            while (!f.empty() && f.back() == ' ') f.pop_back();
            if (n >= 10 && !f.empty()) sets.insert(f);
        }
    }
    return sets;
}

TEST_F(MadeGameFolder, AnimationCatalogueMatchesEverySequenceFile) {
    std::vector<AnimationInfoType> catalogue;
    ASSERT_TRUE(DecodeAnimationCatalogue(Read("Animation.dat"), catalogue));
    std::set<std::string> names;
    for (const AnimationInfoType& entry : catalogue) {
        EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name << " listed twice";
        std::vector<FrameInfo> fromFile;
        for (const TSequenceFrame& f : Sequence("Data/SEQ/" + entry.Name + ".seq"))
            fromFile.push_back({f.Width, f.Height, f.HotX, f.HotY});
        EXPECT_EQ(entry.Frames, fromFile) << entry.Name;
    }
    // Every set written is loaded on demand, and so has its entry, but for the sets the
    // battle texts name, the unit catalogue's own labels and the effect kinds' sets: their
    // loaders register those to be loaded at once (the fonts the catalogue names are other
    // groups' and have entries).
    std::set<std::string> files, atOnce = BattleTextSets();
    for (const std::string& set : CatalogueLabelSets())
        if (!names.count(set)) atOnce.insert(set);
    const std::set<std::string> effects = EffectSets();
    EXPECT_FALSE(effects.empty());
    for (const std::string& set : effects) {
        EXPECT_FALSE(names.count(set)) << set << ": the effects' loader never loads it on demand";
        atOnce.insert(set);
    }
    for (const auto& e : std::filesystem::directory_iterator(Game("Data/SEQ")))
        if (!atOnce.count(e.path().stem().string())) files.insert(e.path().stem().string());
    EXPECT_EQ(names, files);
    EXPECT_FALSE(atOnce.empty());
    for (const char* font : FontNames) EXPECT_TRUE(names.count(font)) << font;
}

TEST_F(MadeGameFolder, MemoryTableUnscramblesToItsSourceLines) {
    std::vector<std::string> lines;
    ASSERT_EQ(DecodeDataLines(Read("Data/DAT/Memory.dat"), lines), 0);
    std::vector<uint8_t> source = TTempFolder::Read(std::string(CONTENT_DIR) + "/dat/Memory.txt");
    std::vector<std::string> expected;
    std::string line;
    for (uint8_t b : source) {
        if (b == '\n') {
            expected.push_back(line);
            line.clear();
        } else {
            line += char(b);
        }
    }
    EXPECT_EQ(lines, expected);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[MEMORY]"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2.0, 0"), lines.end());
}

// ---- Fonts ----

class MadeFont : public MadeGameFolder, public testing::WithParamInterface<const char*> {
protected:
    std::vector<TSequenceFrame> Font() const { return Sequence(std::string("Data/SEQ/") + GetParam() + ".seq"); }
};

// Control codes and the five bytes code page 1250 leaves empty.
bool WithoutCharacter(int c) {
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98;
}

TEST_P(MadeFont, HasAGlyphForEveryCharacterOfTheCodePage) {
    std::vector<TSequenceFrame> font = Font();
    ASSERT_EQ(font.size(), 256u);
    for (int c = 0; c < 256; ++c) {
        const TSequenceFrame& f = font[size_t(c)];
        SCOPED_TRACE("character " + std::to_string(c));
        if (WithoutCharacter(c)) {
            EXPECT_EQ(f.Width, 0);
            EXPECT_EQ(f.Height, 0);
        } else if (c == ' ' || c == 0xA0) {
            EXPECT_GE(f.Width, 2); // narrower would be advanced by the game's own 6 pixels
            EXPECT_EQ(f.Height, 0);
        } else {
            EXPECT_GE(f.Width, 2);
            EXPECT_GT(f.Height, 0);
            EXPECT_TRUE(f.TrueColour && f.HasMask);
            EXPECT_EQ(f.HotX, 0);
        }
    }
}

// The curves of "O" give partly covered edge pixels, the straight stems of "H" at least
// some fully covered ones.
TEST_P(MadeFont, GlyphsAreAntiAliasedIntoTheirMasks) {
    std::vector<TSequenceFrame> font = Font();
    auto count = [&](uint8_t c, bool partial) {
        return std::count_if(font[c].Mask.begin(), font[c].Mask.end(),
                             [&](uint8_t m) { return partial ? m > 0 && m < 255 : m == 255; });
    };
    EXPECT_GT(count('O', true), 4);
    EXPECT_GT(count('H', false), 4);
}

// HotY counts the rows above the baseline: capitals and x-height letters end on it (an
// outline or shadow may reach a few rows lower), descenders go clearly below it, and
// "W", the game's reference glyph, stands above it.
TEST_P(MadeFont, EveryGlyphStandsOnTheBaselineOfW) {
    std::vector<TSequenceFrame> font = Font();
    auto below = [&](uint8_t c) { return font[c].Height - font[c].HotY; };
    EXPECT_GT(font['W'].HotY, 0);
    int effects = below('H'); // rows an outline or shadow adds under the baseline
    EXPECT_LE(effects, 4);
    for (uint8_t c : std::initializer_list<uint8_t>{'E', 'W', 'x', 'z', 0xAF /* Ż */, 0x8F /* Ź */, 0xA3 /* Ł */, 0xF1 /* ń */,
                      0xB3 /* ł */})
        EXPECT_EQ(below(c), effects) << "character " << int(c);
    for (uint8_t c : std::initializer_list<uint8_t>{'g', 'p', 'y', 0xB9 /* ą */, 0xEA /* ę */})
        EXPECT_GE(below(c), effects + 2) << "character " << int(c);
    EXPECT_EQ(font['E'].HotY, font['H'].HotY);
    EXPECT_GT(font[0xAF].HotY, font['Z'].HotY); // the dot of Ż stands above Z
    EXPECT_GT(font['x'].HotY * 5, font['X'].HotY * 3); // an x height of at least 0.6 caps
    EXPECT_LT(font['x'].HotY, font['X'].HotY);
}

INSTANTIATE_TEST_SUITE_P(Fonts, MadeFont, testing::ValuesIn(FontNames),
                         [](const testing::TestParamInfo<const char*>& p) { return p.param; });

} // namespace
