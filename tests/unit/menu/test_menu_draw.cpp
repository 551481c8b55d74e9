// Drawing the menu: the background at its origin, the hot button and the cursor taken
// off again after presenting, the state markers and volume bars of the options screens,
// the gallery's overview and detail view, and a new screen on both display surfaces.
#include "MenuFixture.h"

#include <set>

using namespace menufixture;

TEST_F(MenuTest, TheBackgroundIsDrawnAtItsOriginOnABlackScreen) {
    LoadMenu();
    Menu.DrawMenu(true);
    EXPECT_EQ(Buffer(20, 40), BackgroundColour(1));
    EXPECT_EQ(Buffer(619, 439), BackgroundColour(1));
    EXPECT_EQ(Buffer(19, 40), 0u);
    EXPECT_EQ(Buffer(20, 39), 0u);
    EXPECT_EQ(Buffer(620, 440), 0u);
    EXPECT_EQ(Draw.Surface().PixelRGB(300, 300), BackgroundColour(1)) << "presented whole";
    EXPECT_FALSE(Menu.FullRedraw);
}

TEST_F(MenuTest, TheHotButtonAndTheCursorComeOffAfterPresenting) {
    LoadMenu();
    PointAt(2);
    Menu.MenuTick();
    ASSERT_EQ(Menu.HotRegion(), 2);
    const MenuRegion& r = Menu.Region(1, 2);
    Menu.DrawMenu(false);
    EXPECT_EQ(Buffer(r.DrawX, r.DrawY), LitColour(1, 2));
    EXPECT_EQ(Buffer(MouseX - 2, MouseY - 3), CursorColour) << "the cursor's hot spot is at the mouse";
    EXPECT_EQ(Draw.Surface().PixelRGB(r.DrawX, r.DrawY), LitColour(1, 2));
    Photo.RestoreSaved();
    EXPECT_EQ(Buffer(r.DrawX, r.DrawY), BackgroundColour(1));
    EXPECT_EQ(Buffer(MouseX - 2, MouseY - 3), BackgroundColour(1));

}

TEST_F(MenuTest, WhatTheMouseLeavesIsGoneFromEveryShownFrame) {
    LoadMenu();
    PointAt(2);
    const MenuRegion& r = Menu.Region(1, 2);
    const int cursorX = MouseX - 2, cursorY = MouseY - 3;
    for (int i = 0; i < 3; ++i) LoopTick();
    ASSERT_EQ(Shown(r.DrawX, r.DrawY), LitColour(1, 2));
    ASSERT_EQ(Shown(cursorX, cursorY), CursorColour);
    // The mouse moves on: neither the lit button nor the cursor stay behind on either of
    // the two surfaces the flip alternates between.
    MouseX = 600;
    MouseY = 420;
    for (int i = 0; i < 6; ++i) {
        LoopTick();
        EXPECT_EQ(Menu.HotRegion(), 0);
        EXPECT_EQ(Shown(r.DrawX, r.DrawY), BackgroundColour(1)) << "tick " << i;
        EXPECT_EQ(Shown(cursorX, cursorY), BackgroundColour(1)) << "tick " << i;
        EXPECT_EQ(Shown(600 - 2, 420 - 3), CursorColour) << "tick " << i;
    }
}

TEST_F(MenuTest, ANewScreenIsShownOnEveryTickAfterItsFade) {
    LoadMenu();
    for (int i = 0; i < 3; ++i) LoopTick();
    ASSERT_EQ(Shown(15, 15), 0u) << "outside screen 1's background";
    Menu.ShowScreen(20, true);
    int tick = 0;
    while (Menu.MenuScreen != 20 && tick < 20) {
        LoopTick();
        ++tick;
    }
    // From the end of the fade-out on, both surfaces that the flip alternates between
    // hold screen 20's background (it covers (15, 15); screen 1's did not).
    for (int i = 0; i < 12; ++i) {
        LoopTick();
        EXPECT_EQ(Shown(15, 15), BackgroundColour(20)) << "tick " << i;
    }
}

TEST_F(MenuTest, TheGraphicsOptionsMarkTheirChoices) {
    struct Case {
        int32_t width, bits;
        uint8_t alpha, effects, details;
        std::set<int32_t> lit;
    } cases[] = {
        {800, 16, 1, 0, 1, {4, 9, 6, 11, 12}},
        {1024, 32, 0, 1, 0, {3, 8, 7, 10, 13}},
        {640, 24, 1, 1, 1, {5, 8, 6, 10, 12}},
        {700, 24, 1, 1, 1, {8, 6, 10, 12}}, // a size of no option marks none
    };
    for (const Case& c : cases) {
        LoadMenu();
        Open(4);
        Settings.Width = c.width;
        Settings.BitCount = c.bits;
        Settings.UnitAlpha = c.alpha;
        Settings.Effects = c.effects;
        Settings.Details = c.details;
        Menu.DrawMenu(false);
        for (int32_t n = 1; n <= 14; ++n) {
            const MenuRegion& r = Menu.Region(4, n);
            EXPECT_EQ(Buffer(r.DrawX, r.DrawY) == LitColour(4, n), c.lit.count(n) == 1)
                << "width " << c.width << " bits " << c.bits << " region " << n;
        }
    }
}

TEST_F(MenuTest, TheSoundOptionsMarkTheirChoicesAndLightTheBarsToTheLevel) {
    struct Case {
        int32_t music, sound, rate, bits;
        uint8_t option;
        std::set<int32_t> lit;
    } cases[] = {
        {50, 100, 44100, 16, 1, {13, 14, 15, 21, 22, 23, 24, 25, 26, 27, 28, 7, 9, 11}},
        {0, 30, 22050, 8, 0, {21, 8, 10, 12}},
        {100, 0, 11025, 4, 1, {13, 14, 15, 16, 17, 18, 19, 20, 9}},
        {35, 99, 44100, 16, 1, {13, 21, 22, 23, 24, 25, 26, 27, 7, 9, 11}},
    };
    for (const Case& c : cases) {
        LoadMenu();
        Open(5);
        Settings.MusicVolume = c.music;
        Settings.SoundVolume = c.sound;
        Settings.SoundRate = c.rate;
        Settings.SoundBits = c.bits;
        Settings.SoundOption = c.option;
        Menu.DrawMenu(false);
        for (int32_t n = 1; n <= 29; ++n) {
            const MenuRegion& r = Menu.Region(5, n);
            EXPECT_EQ(Buffer(r.DrawX, r.DrawY) == LitColour(5, n), c.lit.count(n) == 1)
                << "music " << c.music << " sound " << c.sound << " region " << n;
        }
    }
}

TEST_F(MenuTest, TheGalleryOverviewShowsThePortraitsColumnByColumn) {
    LoadMenu();
    Open(20);
    Menu.DrawMenu(false);
    // Side 0: three per column at (110, 110), 40 apart, rows 30 apart; side 1 at (410, 110).
    for (auto [x, y] : {std::pair{110, 110}, {110, 140}, {110, 170}, {150, 110}, {410, 110}})
        EXPECT_EQ(Buffer(x, y), PortraitColour) << x << "," << y;
    for (auto [x, y] : {std::pair{150, 140}, {410, 140}, {450, 110}})
        EXPECT_EQ(Buffer(x, y), BackgroundColour(20)) << x << "," << y;
    // No detail view: no side marker, no statistics.
    const MenuRegion& side0 = Menu.Region(20, 1);
    EXPECT_EQ(Buffer(side0.DrawX, side0.DrawY), BackgroundColour(20));
}

TEST_F(MenuTest, TheGalleryDetailViewShowsTheUnit) {
    LoadMenu();
    Open(20);
    MouseX = 110;
    MouseY = 140; // side 0's second unit: stats 1, 6, 1, 2, 3, 4, 7, price 90
    MouseButton = 1;
    Menu.MenuTick();
    ASSERT_TRUE(Menu.GalleryDetail);
    ASSERT_EQ(Menu.GalleryUnit, 1);
    MouseX = 630;
    MouseY = 470;
    Menu.DrawMenu(false);
    const GalleryUnitType& unit = Menu.GalleryUnits[0][1];

    // Each statistics line: its label ends at the statistics X (210) in MenuFontA, then
    // as many pips as the value from 210 + 10, each one pip (8 pixels) further right.
    for (int line = 0; line < GalleryStatCount; ++line) {
        const int y = 130 + 16 * line;
        std::vector<int> pips;
        for (const SavedRect& r : Photo.Records) // drawn now (the draw before has no pixels)
            if (r.Pixels && r.Width == 8 && r.Height == 6 && r.Y == y - 3) pips.push_back(r.X);
        std::vector<int> expected;
        for (int i = 0; i < unit.Stats[size_t(line)]; ++i) expected.push_back(220 - 4 + 8 * i);
        EXPECT_EQ(pips, expected) << GalleryStatLabels[size_t(line)];
        EXPECT_EQ(Buffer(210 - 3, y + 2), FontAColour) << GalleryStatLabels[size_t(line)];
        EXPECT_EQ(Buffer(212, y + 2), BackgroundColour(20)) << "between the label and the pips";
    }
    // "Price" one line below, and the price in MenuFontB at the first pip's position.
    EXPECT_EQ(Buffer(210 - 3, 242 + 2), FontAColour);
    EXPECT_EQ(Buffer(220 + 1, 242 + 2), FontBColour);
    EXPECT_EQ(Buffer(220 + 6 + 1, 242 + 2), FontBColour) << "two digits";
    EXPECT_NE(Buffer(220 + 12 + 1, 242 + 2), FontBColour);
    // The description from (60, 360) in MenuFontB; the animation at (330, 310).
    EXPECT_EQ(Buffer(61, 362), FontBColour);
    EXPECT_EQ(Buffer(330, 300), AnimationColour);
    // Side 0's marker is lit, side 1's not; the portraits are gone.
    const MenuRegion& side0 = Menu.Region(20, 1);
    const MenuRegion& side1 = Menu.Region(20, 2);
    EXPECT_EQ(Buffer(side0.DrawX, side0.DrawY), LitColour(20, 1));
    EXPECT_EQ(Buffer(side1.DrawX, side1.DrawY), BackgroundColour(20));
    EXPECT_EQ(Buffer(110, 110), BackgroundColour(20));
}

TEST_F(MenuTest, AUnitWithoutAnimationsOrValuesDrawsOnlyItsLabels) {
    LoadMenu();
    Open(20);
    Menu.GalleryDetail = true;
    Menu.GalleryUnit = 2; // no animation sets, no description
    Menu.MenuTick();
    Menu.DrawMenu(true);
    Menu.GalleryUnit = 3; // every value 0
    Menu.MenuTick();
    Menu.DrawMenu(false);
    for (const SavedRect& r : Photo.Records) EXPECT_FALSE(r.Pixels && r.Width == 8 && r.Height == 6) << "no pips";
    EXPECT_EQ(Buffer(210 - 3, 130 + 2), FontAColour);
    Photo.RestoreSaved();
    Menu.GalleryUnit = 99; // not a unit of the side: nothing but the screen
    Menu.MenuTick();
    Menu.DrawMenu(false);
    EXPECT_EQ(Buffer(210 - 3, 130 + 2), BackgroundColour(20));
}

TEST_F(MenuTest, TheBattleSelectionShowsItsAlternativeBackground) {
    LoadMenu();
    Open(6);
    Menu.DrawMenu(true);
    EXPECT_EQ(Buffer(100, 50), LitColour(6, 1)) << "region 1's frame where it says";
    EXPECT_EQ(Buffer(6, 6), 0u) << "frame 0 is not drawn";
}

TEST_F(MenuTest, TheQuitScreenHasNoCursor) {
    LoadMenu();
    Open(21);
    MouseX = 100;
    MouseY = 100;
    Menu.DrawMenu(false);
    EXPECT_EQ(Buffer(98, 97), BackgroundColour(21));
    Open(3);
    Menu.DrawMenu(false);
    EXPECT_EQ(Buffer(98, 97), CursorColour);
}

TEST_F(MenuTest, NothingIsDrawnWhileTheDisplayCannotDraw) {
    LoadMenu();
    Draw.Finalize();
    Menu.DrawMenu(true);
    EXPECT_TRUE(Menu.FullRedraw) << "the redraw waits for the display";
    EXPECT_EQ(Buffer(300, 300), 0u);
}

// "Leave the battle" is not on the game menu's background: region 6 holds its picture,
// drawn while a battle runs, and region 3 lights over it under the mouse.
TEST_F(MenuTest, TheLeaveButtonShowsOnlyInABattle) {
    LoadMenu();
    const MenuRegion& leave = Menu.Region(3, 3);
    const MenuRegion& shown = Menu.Region(3, 6);
    struct TCase {
        bool Battle;
        bool MouseOnLeave;
        uint32_t AtLeave, AtShown;
    };
    const TCase cases[] = {
        {false, false, BackgroundColour(3), BackgroundColour(3)},
        {false, true, BackgroundColour(3), BackgroundColour(3)}, // nothing to light
        {true, false, BackgroundColour(3), LitColour(3, 6)},
        {true, true, LitColour(3, 3), BackgroundColour(3)}, // the lit button instead
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "battle " << c.Battle << ", mouse on it " << c.MouseOnLeave);
        BattleRunning = c.Battle;
        Open(3);
        if (c.MouseOnLeave) {
            PointAt(3);
        } else {
            MouseX = 630;
            MouseY = 470;
        }
        Menu.MenuTick();
        EXPECT_EQ(Menu.HotRegion(), c.Battle && c.MouseOnLeave ? 3 : 0);
        Menu.DrawMenu(false);
        EXPECT_EQ(Buffer(leave.DrawX + 1, leave.DrawY + 1), c.AtLeave);
        EXPECT_EQ(Buffer(shown.DrawX + 1, shown.DrawY + 1), c.AtShown);
        Photo.RestoreSaved();
        EXPECT_EQ(Buffer(shown.DrawX + 1, shown.DrawY + 1), BackgroundColour(3)) << "taken off after presenting";
    }
    BattleRunning = false;
}

// A description is wrapped to the box that ends the gallery line (the fixture's glyphs
// are 6 pixels a character, a blank too) and held to its lines; without the box's
// numbers the lines stand as the file gives them.
TEST_F(MenuTest, GalleryDescriptionsAreWrappedToTheirBox) {
    LoadMenu();
    struct TCase {
        int32_t Width, Lines;
        std::vector<std::string> Text, Want;
    };
    const std::vector<std::string> text = {"Peasant", "with a flail", "", "cheap"};
    const TCase cases[] = {
        {0, 0, text, text},
        {0, 2, text, text}, // no width, no box
        {72, 0, text, text}, // every line fits
        {60, 0, text, {"Peasant", "with a", "flail", "", "cheap"}},
        {40, 0, text, {"Peasan", "t", "with", "a", "flail", "", "cheap"}}, // a word wider than the box
        {40, 4, text, {"Peasan", "t", "with", "a"}},
        {60, 9, {"a b c d e f g h i j k l"}, {"a b c d e", "f g h i j", "k l"}},
        {3, 0, {"ab"}, {"a", "b"}}, // a glyph wider than the box still advances
        {60, 0, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.Width << ", lines " << c.Lines);
        Menu.Gallery.DescWidth = c.Width;
        Menu.Gallery.DescLines = c.Lines;
        GalleryUnitType unit;
        unit.Description = c.Text;
        EXPECT_EQ(Menu.GalleryDescriptionLines(unit), c.Want);
    }
}

TEST_F(MenuTest, TheDetailViewDrawsTheWrappedDescriptionInItsBox) {
    std::vector<std::string> lines = MenuLines();
    const size_t gallery = ScreenLine(lines, 20) + 1;
    ASSERT_EQ(lines[gallery].rfind("Gallery,", 0), 0u);
    lines[gallery] += ", 40, 4"; // the box: 40 pixels wide, four lines
    LoadMenu(lines);
    ASSERT_EQ(Menu.Gallery.DescWidth, 40);
    ASSERT_EQ(Menu.Gallery.DescLines, 4);
    Open(20);
    MouseX = 110;
    MouseY = 110; // side 0's first unit: "Peasant", "with a flail", "cheap"
    MouseButton = 1;
    Menu.MenuTick();
    ASSERT_TRUE(Menu.GalleryDetail);
    ASSERT_EQ(Menu.GalleryUnit, 0);
    MouseX = 630;
    MouseY = 470;
    Menu.DrawMenu(false);
    // From (60, 360), 14 pixels a line: "Peasan", "t", "with", "a"; "flail" and "cheap"
    // would come below the box.
    const int lengths[] = {6, 1, 4, 1};
    for (int line = 0; line < 6; ++line) {
        const int y = 360 + 14 * line + 2;
        SCOPED_TRACE(line);
        const int chars = line < 4 ? lengths[line] : 0;
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(Buffer(60 + 6 * k + 1, y) == FontBColour, k < chars) << "character " << k;
        EXPECT_NE(Buffer(60 + 40, y), FontBColour) << "nothing past the box";
    }
}
