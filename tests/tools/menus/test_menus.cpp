// The menus group, as the build made it into its game folder, read back the way the game
// reads it: Menu.dat against its source, the grammar's 21 screens with their region
// counts, every region's lit frame in its screen's set, sitting exactly over its button,
// the texts the game writes landing on the dark panels drawn for them, and the same
// bytes on every run.
#include "MenuReader.h"
#include "MkdataRun.h"

#include "data/UnitCrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/wait.h>

using namespace MenuProof;

namespace {

std::vector<std::string> TextLines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t b : bytes) {
        if (b == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += char(b);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The menus of the build's game folder, read once for the whole suite.
class Menus : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<std::string> lines;
        ASSERT_EQ(DecodeDataLines(TTempFolder::Read(GameFile("Data/DAT/Menu.dat")), lines), 0);
        DatLines = new std::vector<std::string>(lines);
        Menu = new TMenuData(ReadMenu(lines));
        Sets = new TSets(GAME_DIR);
    }
    static void TearDownTestSuite() {
        delete Sets;
        delete Menu;
        delete DatLines;
    }
    static const TScreen& Screen(int n) { return Menu->Screens.at(size_t(n - 1)); }
    static const std::vector<TSequenceFrame>& Frames(int n) { return Sets->Get(Screen(n).Set); }

    static std::vector<std::string>* DatLines;
    static TMenuData* Menu;
    static TSets* Sets;
};
std::vector<std::string>* Menus::DatLines = nullptr;
TMenuData* Menus::Menu = nullptr;
TSets* Menus::Sets = nullptr;

// The regions that light a frame of their own rectangle (screen 6's first two are its
// backgrounds).
bool LightsItsRectangle(int screen, size_t region, const TRegion& r) {
    return r.Frame > 0 && !(screen == 6 && region < 2);
}

// Region 6 of the game menu is no button: it holds the picture of "Leave the battle" (its
// region 3), which the game draws only in a battle, over the same rectangle.
bool IsLeaveButtonPicture(int screen, size_t region) { return screen == 3 && region == 5; }

TEST_F(Menus, MenuDatUnscramblesToItsSource) {
    std::vector<std::string> source =
        TextLines(TTempFolder::Read(std::string(CONTENT_DIR) + "/dat/Menu.txt"));
    EXPECT_EQ(*DatLines, source);
}

TEST_F(Menus, TheFileHoldsTheGrammarsTwentyOneScreens) {
    ASSERT_EQ(Menu->Screens.size(), 21u);
    EXPECT_EQ(Menu->Sounds[0], "Music:Menu");
    EXPECT_EQ(Menu->Sounds[1], "Menu");
    EXPECT_EQ(Menu->Sounds[2], "Click");
    EXPECT_EQ(Menu->Sounds[3], "Back");
    std::set<std::string> names;
    for (int n = 1; n <= 21; ++n) {
        const TScreen& s = Screen(n);
        SCOPED_TRACE("screen " + std::to_string(n));
        EXPECT_EQ(int(s.Regions.size()), GrammarRegions[n - 1]);
        EXPECT_TRUE(names.insert(s.Set).second) << s.Set << " serves two screens";
        EXPECT_TRUE(Sets->Exists(s.Set)) << s.Set;
    }
    for (const std::string& set : {Menu->Common, Menu->FontA, Menu->FontB})
        EXPECT_TRUE(Sets->Exists(set)) << set;
    EXPECT_EQ(Screen(3).Numbers.size(), 1u);
    EXPECT_EQ(Screen(6).Numbers.at(0).size(), 7u);
    EXPECT_EQ(Screen(7).Numbers.size(), 4u);
    EXPECT_TRUE(Sets->Exists(Screen(7).LineSet)) << Screen(7).LineSet;
    EXPECT_EQ(Screen(19).Numbers.size(), 2u);
    // The gallery's unit lists are filled in with the units' art; until then both are empty.
    EXPECT_EQ(Screen(20).LineSet, "Gallery");
}

TEST_F(Menus, EveryRegionsFrameExistsWithTheSizeOfItsButton) {
    for (int n = 1; n <= 21; ++n) {
        const TScreen& s = Screen(n);
        const std::vector<TSequenceFrame>& frames = Frames(n);
        ASSERT_FALSE(frames.empty()) << s.Set;
        auto origin = Origin(frames[0]);
        for (size_t i = 0; i < s.Regions.size(); ++i) {
            const TRegion& r = s.Regions[i];
            SCOPED_TRACE(s.Set + " region " + std::to_string(i + 1));
            if (r.Frame < 0) {
                EXPECT_EQ(r.Frame, -1);
                continue;
            }
            ASSERT_GT(r.Frame, 0) << "a region without a lit image";
            ASSERT_LT(size_t(r.Frame), frames.size());
            const TSequenceFrame& f = frames[size_t(r.Frame)];
            EXPECT_TRUE(f.TrueColour);
            if (n == 6 && i < 2) {
                // The two backgrounds: whole screens at the origin, never under the mouse.
                EXPECT_EQ(f.Width, frames[0].Width);
                EXPECT_EQ(f.Height, frames[0].Height);
                EXPECT_EQ(r.X, origin.first);
                EXPECT_EQ(r.Y, origin.second);
                EXPECT_LT(r.Right, r.Left);
                continue;
            }
            auto rect = LitRectangle(r, f, origin);
            EXPECT_GE(rect[0], 0);
            EXPECT_GE(rect[1], 0);
            EXPECT_LT(rect[2], 640);
            EXPECT_LT(rect[3], 480);
            EXPECT_GE(f.Width, 16);
            EXPECT_GE(f.Height, 16);
            if (r.Extended) { // the hit rectangle is the lit frame's
                EXPECT_EQ(r.Left + origin.first, rect[0]);
                EXPECT_EQ(r.Top + origin.second, rect[1]);
                EXPECT_EQ(r.Right, rect[2]);
                EXPECT_EQ(r.Bottom, rect[3]);
            }
        }
    }
}

// Each frame of a screen's set is its background, a region's, a progress image or the
// gallery's pip: a frame nothing names is a numbering fault.
TEST_F(Menus, EveryFrameOfAScreenIsNamedByItsLine) {
    for (int n = 1; n <= 21; ++n) {
        const TScreen& s = Screen(n);
        std::set<int> named{0};
        for (const TRegion& r : s.Regions)
            if (r.Frame > 0) {
                EXPECT_TRUE(named.insert(r.Frame).second)
                    << s.Set << ": frame " << r.Frame << " twice";
            }
        if (n == 19)
            for (size_t i = 0; i < size_t(s.Numbers[0][0]); ++i)
                named.insert(s.Numbers[0][1 + i * 3]);
        if (n == 20) named.insert(s.Numbers[0][19]);
        EXPECT_EQ(named.size(), Frames(n).size()) << s.Set;
        EXPECT_EQ(*named.rbegin(), int(Frames(n).size()) - 1) << s.Set;
    }
}

// The lit frame is drawn opaque over the background: it is the background's rectangle with
// the button glowing. Its outermost ring is the background itself, so a frame cut or placed
// a pixel off shows at once, and inside it the button must visibly change.
void ExpectSitsOnBackground(const TSequenceFrame& f, const TSequenceFrame& back, int left, int top,
                            const std::string& what) {
    ASSERT_TRUE(f.TrueColour && back.TrueColour) << what;
    int ringDiffers = 0, changed = 0;
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x) {
            const uint8_t* a = &f.Pixels[(size_t(y) * size_t(f.Width) + size_t(x)) * 3];
            const uint8_t* b =
                &back.Pixels[(size_t(top + y) * size_t(back.Width) + size_t(left + x)) * 3];
            int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            bool ring = x == 0 || y == 0 || x == f.Width - 1 || y == f.Height - 1;
            if (ring && d != 0) ++ringDiffers;
            if (!ring && d > 40) ++changed;
        }
    EXPECT_EQ(ringDiffers, 0) << what << ": the frame's edge differs from the background under it";
    EXPECT_GT(changed, f.Width * f.Height / 20)
        << what << ": the lit frame hardly differs from the button";
}

TEST_F(Menus, LitFramesSitExactlyOverTheirButtons) {
    for (int n = 1; n <= 21; ++n) {
        const TScreen& s = Screen(n);
        const std::vector<TSequenceFrame>& frames = Frames(n);
        auto origin = Origin(frames[0]);
        for (size_t i = 0; i < s.Regions.size(); ++i) {
            const TRegion& r = s.Regions[i];
            if (!LightsItsRectangle(n, i, r)) continue;
            const TSequenceFrame& f = frames.at(size_t(r.Frame));
            auto rect = LitRectangle(r, f, origin);
            ExpectSitsOnBackground(f, frames[0], rect[0] - origin.first, rect[1] - origin.second,
                                   s.Set + " region " + std::to_string(i + 1));
        }
    }
    const TScreen& loading = Screen(19);
    ASSERT_EQ(loading.Numbers[0][0], 13) << "a progress image for each of the 13 loading steps";
    for (size_t i = 0; i < 13; ++i) {
        const int* t = &loading.Numbers[0][1 + i * 3];
        ExpectSitsOnBackground(Frames(19).at(size_t(t[0])), Frames(19)[0], t[1], t[2],
                               "progress image " + std::to_string(i));
    }
}

TEST_F(Menus, TheSecondBackgroundOfTheBattleListDiffersFromTheFirst) {
    const TScreen& s = Screen(6);
    const auto& frames = Frames(6);
    EXPECT_TRUE(frames.at(size_t(s.Regions[0].Frame)).Pixels == frames[0].Pixels);
    EXPECT_FALSE(frames.at(size_t(s.Regions[1].Frame)).Pixels == frames[0].Pixels);
}

TEST_F(Menus, TheButtonsOfAScreenDoNotOverlap) {
    for (int n = 1; n <= 21; ++n) {
        const TScreen& s = Screen(n);
        auto origin = Origin(Frames(n)[0]);
        std::vector<std::array<int, 4>> rects;
        for (size_t i = 0; i < s.Regions.size(); ++i)
            if (LightsItsRectangle(n, i, s.Regions[i]) && !IsLeaveButtonPicture(n, i))
                rects.push_back(
                    LitRectangle(s.Regions[i], Frames(n).at(size_t(s.Regions[i].Frame)), origin));
        for (size_t a = 0; a < rects.size(); ++a)
            for (size_t b = a + 1; b < rects.size(); ++b) {
                bool apart = rects[a][2] < rects[b][0] || rects[b][2] < rects[a][0] ||
                             rects[a][3] < rects[b][1] || rects[b][3] < rects[a][1];
                EXPECT_TRUE(apart) << s.Set << ": buttons " << a << " and " << b << " overlap";
            }
    }
}

// The menu fonts are light; every text the game writes must fall on the dark panels drawn
// for it, wide enough for its number of characters.
class TDarkChecker {
public:
    TDarkChecker(const TSequenceFrame& back, std::string set) : Back(back), Set(std::move(set)) {}
    void ExpectDark(int x0, int y0, int x1, int y1, const std::string& what) const {
        int light = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                if (x < 0 || y < 0 || x >= Back.Width || y >= Back.Height) {
                    ++light;
                    continue;
                }
                const uint8_t* p = &Back.Pixels[(size_t(y) * size_t(Back.Width) + size_t(x)) * 3];
                if (0.11 * p[0] + 0.59 * p[1] + 0.3 * p[2] > 90) ++light;
            }
        EXPECT_EQ(light, 0) << Set << ": " << what << " (" << x0 << "," << y0 << ")-(" << x1 << ","
                            << y1 << ") is not on a dark panel";
    }

private:
    const TSequenceFrame& Back;
    std::string Set;
};

TEST_F(Menus, TextsTheGameWritesFallOnDarkPanels) {
    const auto& fontA = Sets->Get(Menu->FontA);
    const auto& fontB = Sets->Get(Menu->FontB);
    // The width of a typical line of English of that many characters.
    auto width = [](const std::vector<TSequenceFrame>& font, int chars) {
        std::string sample;
        while (sample.size() < size_t(chars))
            sample +=
                "Knights of the Order ride at dawn across the frozen lake, where the bowmen wait. ";
        return TScreenPicture::TextWidth(font, sample.substr(0, size_t(chars)));
    };
    int rowH = fontA['g'].Height - fontA['g'].HotY + fontA['W'].HotY; // capitals and descenders
    // Screen 6: the rows of the list and the chosen battle.
    {
        const std::vector<int>& l = Screen(6).Numbers[0];
        TDarkChecker dark(Frames(6)[0], Screen(6).Set);
        ASSERT_GE(l[3], rowH);
        for (int row = 0; row < l[2]; ++row)
            dark.ExpectDark(l[0], l[1] + row * l[3], l[0] + width(fontA, l[4]),
                            l[1] + row * l[3] + rowH, "list row " + std::to_string(row));
        dark.ExpectDark(l[0] - 14, l[1], l[0] - 4, l[1] + 11, "the selected row's mark");
        dark.ExpectDark(l[5], l[6], l[5] + width(fontB, l[4]), l[6] + rowH, "the chosen battle");
    }
    // Screen 19: the briefing.
    {
        const std::vector<int>& b = Screen(19).Numbers[1];
        TDarkChecker dark(Frames(19)[0], Screen(19).Set);
        for (int line = 0; line < b[2]; ++line)
            dark.ExpectDark(b[0], b[1] + line * b[3], b[0] + width(fontA, b[4]),
                            b[1] + line * b[3] + rowH, "briefing line " + std::to_string(line));
    }
    // Screen 20: portraits, animation, description, statistics with up to 12 pips, price.
    {
        const std::vector<int>& g = Screen(20).Numbers[0];
        const auto& frames = Frames(20);
        TDarkChecker dark(frames[0], Screen(20).Set);
        for (int side = 0; side < 2; ++side) {
            const int* grid = &g[size_t(side) * 5];
            ASSERT_GE(grid[2] * 2, 13) << "room for every unit type and the leader of a side";
            for (int u = 0; u < grid[2] * 2; ++u) {
                int x = grid[0] + (u / grid[2]) * grid[3], y = grid[1] + (u % grid[2]) * grid[4];
                dark.ExpectDark(x - 24, y - 24, x + 23, y + 23, "portrait " + std::to_string(u));
            }
            EXPECT_GE(grid[3], 48);
            EXPECT_GE(grid[4], 48);
        }
        dark.ExpectDark(g[10] - 40, g[11] - 100, g[10] + 40, g[11], "the unit's animation");
        // The description's box: its width and lines close the gallery line.
        ASSERT_GE(g[20], width(fontB, 20)) << "a box for lines of about 20 characters";
        ASSERT_GE(g[21], 8);
        for (int line = 0; line < g[21]; ++line)
            dark.ExpectDark(g[12], g[13] + line * g[14], g[12] + g[20], g[13] + line * g[14] + rowH,
                            "description line " + std::to_string(line));
        const TSequenceFrame& pip = frames.at(size_t(g[19]));
        const char* labels[] = {
            "Attack",         "Shot",        "Defence",        "Defence against shots",
            "Movement range", "Sight range", "Shooting range", "Price"};
        for (int i = 0; i < 8; ++i) {
            int y = g[16] + i * g[18];
            dark.ExpectDark(g[15] - TScreenPicture::TextWidth(fontA, labels[i]), y, g[15], y + rowH,
                            labels[i]);
            dark.ExpectDark(g[15] + g[17], y, g[15] + g[17] + 12 * pip.Width, y + pip.Height,
                            "pips");
        }
        // The pip is drawn opaque: its corners carry the panel's colour under it.
        ASSERT_TRUE(pip.TrueColour);
        int y = g[16], x = g[15] + g[17];
        const uint8_t* under =
            &frames[0].Pixels[(size_t(y) * size_t(frames[0].Width) + size_t(x)) * 3];
        for (size_t corner :
             {size_t(0), size_t(pip.Width - 1), size_t(pip.Width) * size_t(pip.Height) - 1})
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(pip.Pixels[corner * 3 + size_t(k)], under[k], 3);
    }
    // The network screens' fields, names and lists (the layout lines of screen 7).
    {
        const TScreen& seven = Screen(7);
        const std::vector<int>& a = seven.Numbers[0];
        const int fieldScreens[] = {9, 10, 14, 15, 16};
        const int lengths[] = {a[10], a[11], a[10], a[12], a[11]};
        for (int i = 0; i < 5; ++i) {
            TDarkChecker dark(Frames(fieldScreens[i])[0], Screen(fieldScreens[i]).Set);
            dark.ExpectDark(
                a[size_t(i) * 2], a[size_t(i) * 2 + 1] - 2,
                a[size_t(i) * 2] +
                    TScreenPicture::TextWidth(fontB, std::string(size_t(lengths[i]), 'W')) + 4,
                a[size_t(i) * 2 + 1] + rowH, "text field");
        }
        for (int lobby : {11, 17}) {
            TDarkChecker dark(Frames(lobby)[0], Screen(lobby).Set);
            for (int side = 0; side < 2; ++side)
                dark.ExpectDark(a[13 + size_t(side) * 2], a[14 + size_t(side) * 2],
                                a[13 + size_t(side) * 2] + width(fontB, a[11]),
                                a[14 + size_t(side) * 2] + rowH, "side name");
            const std::vector<int>& c = seven.Numbers[2];
            for (int row = 0; row < c[2]; ++row)
                dark.ExpectDark(c[0], c[1] + row * c[3], c[0] + width(fontA, c[4]),
                                c[1] + row * c[3] + rowH, "lobby list row");
        }
        TDarkChecker joined(Frames(12)[0], Screen(12).Set);
        for (size_t i = 0; i < 4; ++i)
            joined.ExpectDark(a[17 + i * 2], a[18 + i * 2], a[17 + i * 2] + width(fontB, a[11]),
                              a[18 + i * 2] + rowH, "joined lobby text");
        const std::vector<int>& b = seven.Numbers[1];
        TDarkChecker found(Frames(13)[0], Screen(13).Set);
        for (int row = 0; row < b[2]; ++row)
            found.ExpectDark(b[0], b[1] + row * b[3], b[0] + width(fontA, b[4]),
                             b[1] + row * b[3] + rowH, "battles found row");
        const std::vector<int>& c = seven.Numbers[2];
        TDarkChecker lost(Frames(18)[0], Screen(18).Set);
        lost.ExpectDark(c[5], c[6], c[5] + width(fontA, c[7]), c[6] + rowH,
                        "connection lost message");
        // The marks of screen 12 are frames of the lobby set.
        const std::vector<int>& d = seven.Numbers[3];
        const auto& marks = Sets->Get(seven.LineSet);
        for (size_t i = 0; i < 3; ++i)
            ASSERT_LT(size_t(d[i]), marks.size());
        joined.ExpectDark(d[3], d[4], d[3] + marks[size_t(d[0])].Width - 1,
                          d[4] + marks[size_t(d[0])].Height - 1, "ready mark of side 1");
        joined.ExpectDark(d[5], d[6], d[5] + marks[size_t(d[1])].Width - 1,
                          d[6] + marks[size_t(d[1])].Height - 1, "ready mark of side 2");
    }
}

// The game menu outside a battle has no "Leave the battle": the button is not on the
// background, and its picture (region 6) is where region 3 lights, for the game to draw
// in a battle.
TEST_F(Menus, TheLeaveButtonIsNotOnTheGameMenusBackground) {
    const TScreen& s = Screen(3);
    const std::vector<TSequenceFrame>& frames = Frames(3);
    const TRegion& leave = s.Regions.at(2);
    const TRegion& picture = s.Regions.at(5);
    ASSERT_GT(leave.Frame, 0);
    ASSERT_GT(picture.Frame, 0);
    EXPECT_EQ(picture.X, leave.X);
    EXPECT_EQ(picture.Y, leave.Y);
    const TSequenceFrame& lit = frames.at(size_t(leave.Frame));
    const TSequenceFrame& unlit = frames.at(size_t(picture.Frame));
    ASSERT_EQ(unlit.Width, lit.Width);
    ASSERT_EQ(unlit.Height, lit.Height);
    // Where the button stands in a battle, the background shows the plain sheet: every
    // row of the rectangle alike across it but for the sheet's grain, where the button's
    // picture has its plaque and its gilded letters.
    const TSequenceFrame& back = frames[0];
    auto spread = [](const TSequenceFrame& f, int x0, int y0, int w, int h) {
        int lo = 255 * 3, hi = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint8_t* p = &f.Pixels[(size_t(y) * size_t(f.Width) + size_t(x)) * 3];
                lo = std::min(lo, p[0] + p[1] + p[2]);
                hi = std::max(hi, p[0] + p[1] + p[2]);
            }
        return hi - lo;
    };
    EXPECT_LT(spread(back, leave.X + 4, leave.Y + 4, lit.Width - 8, lit.Height - 8), 200)
        << "the background holds a button where Leave the battle stands";
    EXPECT_GT(spread(unlit, 4, 4, unlit.Width - 8, unlit.Height - 8), 300) << "the picture is a button";
    EXPECT_NE(unlit.Pixels, lit.Pixels) << "the picture is the button unlit";
}

// An option's label stands clear of its seal: right of the seal's dark middle and its
// gilded ring, a few columns of the plaque's wood come before the label's first gilded
// letter, across the seal's middle band. Read on the background, where every option is
// drawn unlit.
TEST_F(Menus, NoOptionLabelTouchesItsMark) {
    struct TOptions {
        int Screen;
        std::vector<int> Regions; // 1-based
    };
    const TOptions options[] = {
        {4, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}, {5, {7, 8, 9, 10, 11, 12}}, {6, {3, 4, 5, 6, 7}},
        {10, {2, 3}}, {16, {2, 3}}, {11, {5, 6, 7}}, {17, {5, 6, 7}},
    };
    for (const TOptions& o : options) {
        const TScreen& s = Screen(o.Screen);
        const std::vector<TSequenceFrame>& frames = Frames(o.Screen);
        const TSequenceFrame& back = frames[0];
        const auto origin = Origin(back);
        for (int n : o.Regions) {
            SCOPED_TRACE(s.Set + " region " + std::to_string(n));
            const TRegion& r = s.Regions.at(size_t(n - 1));
            const TSequenceFrame& f = frames.at(size_t(r.Frame));
            const int left = LitRectangle(r, f, origin)[0] - origin.first;
            const int top = LitRectangle(r, f, origin)[1] - origin.second;
            auto pixel = [&](int x, int y) { // B, G, R
                return &back.Pixels[(size_t(y) * size_t(back.Width) + size_t(x)) * 3];
            };
            auto gold = [](const uint8_t* p) { return p[2] > 150 && p[1] > 95 && p[0] < p[2] * 0.75; };
            // A column with gilding in the seal's middle band.
            const int y0 = top + f.Height * 3 / 8, y1 = top + f.Height * 5 / 8, yc = top + f.Height / 2;
            auto gilded = [&](int x) {
                for (int y = y0; y <= y1; ++y)
                    if (gold(pixel(x, y))) return true;
                return false;
            };
            const int right = left + f.Width;
            // The seal's dark middle on the centre row, in the plaque's left third.
            int x = left + 4;
            while (x < left + f.Width / 3) {
                const uint8_t* p = pixel(x, yc);
                if (p[0] + p[1] + p[2] < 90) break;
                ++x;
            }
            ASSERT_LT(x, left + f.Width / 3) << "no seal";
            while (x < right) {
                const uint8_t* p = pixel(x, yc);
                if (p[0] + p[1] + p[2] >= 90) break;
                ++x;
            }
            while (x < right && !gilded(x)) ++x; // the ring's inner edge
            while (x < right && gilded(x)) ++x;  // the ring
            const int ringEnd = x;
            while (x < right && !gilded(x)) ++x;
            ASSERT_LT(x, right) << "no label";
            EXPECT_GE(x - ringEnd, 5) << "the label's first letter " << x - ringEnd << " columns from the seal's ring";
        }
    }
}

// Every description of the gallery, wrapped at its blanks to the box's width as the game
// draws it, fits the box's lines whole: nothing runs over the box or is cut off.
TEST_F(Menus, EveryGalleryDescriptionFitsItsBox) {
    const std::vector<int>& g = Screen(20).Numbers[0];
    const int boxWidth = g[20], boxLines = g[21];
    const auto& font = Sets->Get(Menu->FontB);
    size_t described = 0;
    for (int side = 0; side < 2; ++side)
        for (const TUnit& unit : Menu->Units[side]) {
            SCOPED_TRACE(unit.Text.empty() ? std::string("?") : unit.Text[0]);
            int lines = 0;
            for (const std::string& text : unit.Text) {
                std::vector<std::string> words;
                for (size_t at = 0; at < text.size();) {
                    size_t blank = text.find(' ', at);
                    if (blank == std::string::npos) blank = text.size();
                    if (blank > at) words.push_back(text.substr(at, blank - at));
                    at = blank + 1;
                }
                std::string line;
                ++lines;
                for (const std::string& word : words) {
                    EXPECT_LE(TScreenPicture::TextWidth(font, word), boxWidth) << word << " is wider than the box";
                    const std::string longer = line.empty() ? word : line + " " + word;
                    if (TScreenPicture::TextWidth(font, longer) <= boxWidth) {
                        line = longer;
                    } else {
                        ++lines;
                        line = word;
                    }
                }
            }
            EXPECT_LE(lines, boxLines) << "the description needs " << lines << " lines";
            described += !unit.Text.empty();
        }
    EXPECT_GE(described, 26u) << "every unit and leader of both sides is described";
}

// The pointer is drawn at the mouse, anchored at its hot spot: that is the tip of the
// sword, with nothing of it above or left of the point.
TEST_F(Menus, ThePointersHotSpotIsItsTip) {
    const auto& common = Sets->Get(Menu->Common);
    ASSERT_GE(common.size(), 3u);
    const TSequenceFrame& p = common[0];
    ASSERT_TRUE(p.HasMask);
    auto mask = [&](int x, int y) { return p.Mask[size_t(y) * size_t(p.Width) + size_t(x)]; };
    int covered = 0;
    for (int y = p.HotY; y <= p.HotY + 2; ++y)
        for (int x = p.HotX; x <= p.HotX + 2; ++x)
            covered += mask(x, y) > 128;
    EXPECT_GE(covered, 3);
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            if (x < p.HotX - 1 || y < p.HotY - 1) {
                EXPECT_EQ(mask(x, y), 0) << x << "," << y;
            }
    EXPECT_GE(p.Width, 16);
    EXPECT_GE(p.Height, 16);
}

TEST(MenusGroup, IsTheSameOnEveryRun) {
    TTempFolder tmp;
    ASSERT_EQ(RunMkdata(DATA_GENERATOR_EXE, tmp.Path("a") + " menus"), 0);
    std::vector<std::string> names = tmp.Entries("a/Data/SEQ");
    EXPECT_EQ(names.size(), 23u);
    for (const std::string& name : names)
        EXPECT_TRUE(TTempFolder::Read(tmp.Path("a/Data/SEQ/" + name)) == TTempFolder::Read(GameFile("Data/SEQ/" + name)))
            << name;
    EXPECT_EQ(TTempFolder::Read(tmp.Path("a/Data/DAT/Menu.dat")), TTempFolder::Read(GameFile("Data/DAT/Menu.dat")));
}

} // namespace

// ---- The gallery against the unit catalogue ----

namespace {

// What the catalogue (content/dat/Active.txt) says of a unit or leader type that the
// gallery shows: read from its records, 16 lines each.
struct TCatalogueType {
    bool Leader = false;
    int Number = 0, Class = 0, Side = 0, Engine = 0, Picture = -1, Ammunition = 0;
    std::vector<std::string> Equipment; // weapon and armour numbers, as the line holds them
    std::string Prefix;                 // of its sets: K_Knight for K_Knight_Ready_1
    bool Shoots = false;                // its Shoot animation starts a missile
};

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> f;
    std::string cur;
    for (char c : line + ",") {
        if (c != ',') {
            cur += c;
            continue;
        }
        size_t b = cur.find_first_not_of(' '), e = cur.find_last_not_of(' ');
        f.push_back(b == std::string::npos ? "" : cur.substr(b, e - b + 1));
        cur.clear();
    }
    return f;
}

std::vector<TCatalogueType> ReadCatalogue(const std::string& path) {
    std::vector<uint8_t> bytes = TTempFolder::Read(path);
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t b : bytes) {
        if (b == '\n') {
            size_t s = line.find_first_not_of(" \t\r");
            if (s != std::string::npos && line[s] != '!') lines.push_back(line.substr(s));
            line.clear();
        } else {
            line += char(b);
        }
    }
    std::vector<TCatalogueType> types;
    std::string section;
    int numbers[2] = {0, 0};
    for (size_t i = 0; i < lines.size();) {
        std::string upper = lines[i];
        for (char& c : upper)
            c = char(std::toupper(uint8_t(c)));
        while (!upper.empty() && std::isspace(uint8_t(upper.back())))
            upper.pop_back();
        if (upper == "[END]") break;
        if (upper.front() == '[') {
            section = upper;
            i += section == "[ACTIVE]" ? 3 : 1; // the general settings' two lines
            continue;
        }
        if (section != "[ACTIVE]" && section != "[LEADER]") {
            ++i;
            continue;
        }
        if (i + 16 > lines.size()) throw std::runtime_error("a record cut short in " + path);
        std::vector<std::string> f = SplitFields(lines[i]);
        TCatalogueType t;
        t.Leader = section == "[LEADER]";
        t.Number = ++numbers[t.Leader];
        t.Class = std::atoi(f.at(1).c_str());
        t.Side = std::atoi(f.at(2).c_str());
        if (t.Leader) {
            t.Engine = std::atoi(f.at(3).c_str());
        } else {
            t.Engine = std::atoi(f.at(4).c_str());
            t.Picture = std::atoi(f.at(7).c_str());
            t.Ammunition = std::atoi(f.back().c_str());
            t.Equipment.assign(f.begin() + 8, f.end() - 1);
        }
        const std::vector<std::string> ready = SplitFields(lines[i + 5]),
                                       shoot = SplitFields(lines[i + 12]);
        const std::string first = ready.at(1);
        t.Prefix = first.substr(0, first.rfind("_Ready_"));
        for (int d = 0; d < 6; ++d)
            t.Shoots = t.Shoots || std::atoi(shoot.at(size_t(3 + 5 * d)).c_str()) > 0;
        types.push_back(t);
        i += 16;
    }
    return types;
}

} // namespace

TEST_F(Menus, TheGalleryShowsTheCataloguesUnitsWithTheValuesItDecides) {
    const std::string path = std::string(CONTENT_DIR) + "/dat/Active.txt";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no unit catalogue in " << path;
    const std::vector<TCatalogueType> catalogue = ReadCatalogue(path);
    enum { Attack = 1, Shot, Defence, ShotDefence, Movement, Sight, Range, Price };
    std::vector<std::pair<const TCatalogueType*, const TUnit*>> shown;
    for (int side = 0; side < 2; ++side) {
        // Every type a player fields (one with an equipment picture) and every leader of
        // the side, in the catalogue's order, leaders last.
        std::vector<const TCatalogueType*> expected;
        for (bool leaders : {false, true})
            for (const TCatalogueType& t : catalogue)
                if (t.Side == side + 1 && t.Leader == leaders && (leaders || t.Picture >= 0))
                    expected.push_back(&t);
        const std::vector<TUnit>& units = Menu->Units[side];
        ASSERT_EQ(units.size(), expected.size()) << "side " << side;
        for (size_t n = 0; n < units.size(); ++n) {
            const TCatalogueType& t = *expected[n];
            const TUnit& u = units[n];
            const std::string what = "side " + std::to_string(side) + " unit " + std::to_string(n) +
                                     " (" + t.Prefix + ")";
            // The portraits follow the catalogue: types 1..24, then the leaders.
            EXPECT_EQ(u.Values[0], t.Leader ? 24 + t.Number - 1 : t.Number - 1) << what;
            ASSERT_FALSE(u.Sets.empty()) << what;
            for (const std::string& set : u.Sets)
                EXPECT_EQ(set.rfind(t.Prefix + "_", 0), 0u) << what << ": " << set;
            EXPECT_FALSE(u.Text.empty()) << what;
            // Who shoots is the catalogue's: ammunition and a missile in the Shoot animation.
            const bool shoots = !t.Leader && t.Ammunition > 0;
            EXPECT_EQ(shoots, t.Shoots)
                << what << ": ammunition without a missile, or the other way";
            EXPECT_EQ(u.Values[Shot] > 0, shoots) << what;
            EXPECT_EQ(u.Values[Range] > 0, shoots) << what;
            if (t.Engine < 0) {
                EXPECT_EQ(u.Values[Attack], 0) << what << " does not fight";
            }
            for (int v = Attack; v <= Range; ++v) {
                EXPECT_GE(u.Values[size_t(v)], 0) << what;
                EXPECT_LE(u.Values[size_t(v)], 12) << what << ": more pips than the panel shows";
            }
            EXPECT_GT(u.Values[Price], 0) << what;
            shown.push_back({&t, &u});
        }
    }
    // Types equipped alike (class, engine, weapons, armours, shots) fight alike.
    for (const auto& [a, ua] : shown)
        for (const auto& [b, ub] : shown)
            if (a != b && a->Leader == b->Leader && a->Class == b->Class &&
                a->Engine == b->Engine && a->Equipment == b->Equipment &&
                a->Ammunition == b->Ammunition) {
                for (int v : {Attack, Shot, Defence, ShotDefence, Range})
                    EXPECT_EQ(ua->Values[size_t(v)], ub->Values[size_t(v)])
                        << a->Prefix << " and " << b->Prefix;
            }
}
