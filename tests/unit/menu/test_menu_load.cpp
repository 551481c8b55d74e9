// "Menu.dat": the regions of every screen, the shifting of ordinary and extended regions by
// the background's origin, the further lines of screens 3, 5, 6, 7, 19 and 20, the
// registration of the sets, and files that are short, broken or missing.
#include "MenuFixture.h"

#include "data/UnitErrors.h"

using namespace menufixture;

TEST_F(MenuTest, EveryScreenHasItsRegionsAndSet) {
    LoadMenu();
    const std::array<int, 22> expected = {0, 7, 8, 11, 14, 29, 13, 3, 3, 2, 5, 12, 2, 3, 2, 2, 5, 12, 2, 2, 3, 0};
    for (int s = 1; s <= MenuScreenCount; ++s) {
        EXPECT_EQ(Menu.RegionCount(s), expected[size_t(s)]) << "screen " << s;
        EXPECT_EQ(Menu.ScreenSetNames[size_t(s)], SetName(s));
        EXPECT_GE(Menu.ScreenSets[size_t(s)], 0) << "screen " << s;
        // Every region of the fixture is Frame n: the lines stay in step to the last one.
        for (int n = 1; n <= expected[size_t(s)]; ++n) EXPECT_EQ(Menu.Region(s, n).Frame, n) << s << "/" << n;
    }
    EXPECT_EQ(Menu.MusicName, "Music:Menu");
    EXPECT_EQ(Menu.EffectSetName, "Menu");
    EXPECT_EQ(Menu.ClickSound, "Click");
    EXPECT_EQ(Menu.BackSound, "Back");
    // The second name of the line is MenuFontB, the third MenuFontA.
    EXPECT_EQ(Menu.FontBName, "FontB");
    EXPECT_EQ(Menu.FontAName, "FontA");
    EXPECT_EQ(Menu.MenuFontB, Photo.AddPhotoSet("FontB", true, false));
    EXPECT_EQ(Menu.MenuFontA, Photo.AddPhotoSet("FontA", true, false));
    EXPECT_NE(Menu.MenuFontA, Menu.MenuFontB);
    // The shared sets are in memory at once, the screens' sets only when first drawn.
    EXPECT_TRUE(Photo.Sets[size_t(Menu.CommonSet)].Loaded);
    EXPECT_FALSE(Photo.Sets[size_t(Menu.ScreenSets[4])].Loaded);
    EXPECT_TRUE(Photo.Sets[size_t(Menu.ScreenSets[4])].DemandLoad);
    // Nothing after [END] is read.
    EXPECT_EQ(Photo.AddPhotoSet("Scr99", false, true), -1);
}

TEST_F(MenuTest, OrdinaryRegionsAreShiftedByTheOriginAndSizedByTheirFrame) {
    LoadMenu();
    struct Case {
        int screen, region, originX, originY;
    } cases[] = {{1, 1, 20, 40}, {1, 7, 20, 40}, {3, 11, 10, 20}, {4, 14, 0, 0},
                 {5, 13, 0, 0},  {5, 29, 0, 0},  {6, 3, 5, 5},    {20, 2, 10, 10}};
    for (const Case& c : cases) {
        const MenuRegion& r = Menu.Region(c.screen, c.region);
        const TSize lit = LitSize(c.region);
        EXPECT_EQ(Menu.OriginX[size_t(c.screen)], c.originX);
        EXPECT_EQ(Menu.OriginY[size_t(c.screen)], c.originY);
        EXPECT_EQ(r.Left, RegionX(c.region) + c.originX) << c.screen << "/" << c.region;
        EXPECT_EQ(r.Top, RegionY(c.region) + c.originY) << c.screen << "/" << c.region;
        EXPECT_EQ(r.Right, r.Left + lit.W - 1) << c.screen << "/" << c.region;
        EXPECT_EQ(r.Bottom, r.Top + lit.H - 1) << c.screen << "/" << c.region;
        EXPECT_EQ(r.DrawX, r.Left);
        EXPECT_EQ(r.DrawY, r.Top);
    }
}

TEST_F(MenuTest, ExtendedRegionsDrawWhereWrittenAndShiftOnlyTheirTopLeft) {
    LoadMenu();
    for (int screen : {2, 6}) {
        const int ox = Menu.OriginX[size_t(screen)], oy = Menu.OriginY[size_t(screen)];
        for (int n : {1, 2}) {
            const MenuRegion& r = Menu.Region(screen, n);
            EXPECT_TRUE(r.Extended);
            EXPECT_EQ(r.DrawX, 100 * n) << screen;
            EXPECT_EQ(r.DrawY, 50) << screen;
            EXPECT_EQ(r.Left, 5 * n + ox) << screen;
            EXPECT_EQ(r.Top, 6 * n + oy) << screen;
            EXPECT_EQ(r.Right, 300 + n) << screen;
            EXPECT_EQ(r.Bottom, 400 + n) << screen;
        }
        // The regions after them are ordinary again.
        EXPECT_FALSE(Menu.Region(screen, 3).Extended);
        EXPECT_EQ(Menu.Region(screen, 3).Left, RegionX(3) + ox);
    }
    EXPECT_EQ(Menu.OriginX[6], 5);
}

TEST_F(MenuTest, FurtherLinesAreKeptWithTheirPositionsShifted) {
    LoadMenu();
    // Screen 3 (origin 10, 20): the list box and its reference point move, the rest not.
    EXPECT_EQ(Menu.Screen3Layout, (std::array<int32_t, 9>{11, 22, 13, 24, 5, 6, 7, 8, 9}));
    // Screen 6 (origin 5, 5).
    const BattleListLayoutType& list = Menu.BattleListLayout;
    EXPECT_EQ(list.ListX, 16);
    EXPECT_EQ(list.ListY, 17);
    EXPECT_EQ(list.VisibleRows, 13);
    EXPECT_EQ(list.RowHeight, 14);
    EXPECT_EQ(list.MaxChars, 15);
    EXPECT_EQ(list.ChosenX, 21);
    EXPECT_EQ(list.ChosenY, 22);
    // Screen 7: four lines as read, and the lobby's set registered.
    EXPECT_EQ(Menu.Screen7LineA[0], 1);
    EXPECT_EQ(Menu.Screen7LineA[25], 26);
    EXPECT_EQ(Menu.Screen7LineB, (std::array<int32_t, 6>{101, 102, 103, 104, 105, 106}));
    EXPECT_EQ(Menu.Screen7LineC[9], 210);
    EXPECT_EQ(Menu.Screen7SetName, "Lobby");
    EXPECT_GE(Menu.Screen7Set, 0);
    EXPECT_EQ(Menu.Screen7LineD[0], 301);
    EXPECT_EQ(Menu.Screen7LineD[8], 309);
    // Screen 19: three progress images and the briefing's layout.
    ASSERT_EQ(Menu.ProgressImages.size(), 3u);
    EXPECT_EQ(Menu.ProgressImages[2].Frame, 3);
    EXPECT_EQ(Menu.ProgressImages[2].Left, 90);
    EXPECT_EQ(Menu.ProgressImages[2].Right, 90 + LitSize(3).W - 1);
    EXPECT_EQ(Menu.BriefingLayout.TextX, 20);
    EXPECT_EQ(Menu.BriefingLayout.MaxChars, 40);
    // Screen 21 holds only its set's name.
    EXPECT_EQ(Menu.RegionCount(21), 0);
}

TEST_F(MenuTest, TheGalleryLineAndBothSidesUnitLists) {
    LoadMenu();
    const GalleryLayoutType& g = Menu.Gallery; // screen 20's origin is (10, 10)
    EXPECT_EQ(g.SetName, "Gallery");
    EXPECT_GE(g.Set, 0);
    EXPECT_EQ(g.Grids[0].GridX, 110);
    EXPECT_EQ(g.Grids[0].GridY, 110);
    EXPECT_EQ(g.Grids[0].PerColumn, 3);
    EXPECT_EQ(g.Grids[1].GridX, 410);
    EXPECT_EQ(g.Grids[1].PerColumn, 2);
    EXPECT_EQ(g.Grids[1].RowSpacing, 30);
    EXPECT_EQ(g.AnimX, 330);
    EXPECT_EQ(g.AnimY, 310);
    EXPECT_EQ(g.DescX, 60);
    EXPECT_EQ(g.DescY, 360);
    EXPECT_EQ(g.DescSpacing, 14);
    EXPECT_EQ(g.StatsX, 210);
    EXPECT_EQ(g.StatsY, 130);
    EXPECT_EQ(g.PipOffsetX, 10) << "an offset, not a position";
    EXPECT_EQ(g.StatsSpacing, 16);
    EXPECT_EQ(g.PipFrame, 29);
    for (int side = 0; side < 2; ++side) {
        const std::vector<TUnit> want = GallerySide(side);
        ASSERT_EQ(Menu.GalleryUnits[size_t(side)].size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const GalleryUnitType& u = Menu.GalleryUnits[size_t(side)][i];
            EXPECT_EQ(u.Portrait, want[i].Portrait);
            EXPECT_EQ(std::vector<int32_t>(u.Stats.begin(), u.Stats.end()),
                      std::vector<int32_t>(want[i].Stats.begin(), want[i].Stats.end()));
            EXPECT_EQ(u.Price, want[i].Price);
            EXPECT_EQ(u.AnimationNames, want[i].Sets);
            EXPECT_EQ(u.Description, want[i].Description) << "lines taken whole, commas and all";
            ASSERT_EQ(u.AnimationSets.size(), want[i].Sets.size());
            for (int32_t set : u.AnimationSets) EXPECT_GE(set, 0);
        }
    }
}

TEST_F(MenuTest, ATruncatedFileLeavesTheRestZeroAndEmpty) {
    // The file ends inside screen 5's further lines, without [END].
    std::vector<std::string> lines = MenuLines();
    const size_t five = ScreenLine(lines, 5);
    lines.resize(five + 2);
    LoadMenu(lines);
    EXPECT_EQ(Menu.Region(5, 20).Frame, 20) << "the first bar line was read";
    EXPECT_EQ(Menu.Region(5, 21).Frame, 0);
    for (int s = 6; s <= MenuScreenCount; ++s) {
        EXPECT_TRUE(Menu.ScreenSetNames[size_t(s)].empty());
        EXPECT_EQ(Menu.ScreenSets[size_t(s)], -1) << "nothing is registered for an empty name";
        for (int n = 1; n <= Menu.RegionCount(s); ++n) EXPECT_EQ(Menu.Region(s, n).Frame, 0);
    }
    EXPECT_TRUE(Menu.GalleryUnits[0].empty());
    EXPECT_TRUE(Menu.ProgressImages.empty());
    EXPECT_EQ(Menu.Gallery.Set, -1);
    EXPECT_EQ(Log(), "") << "no set of an empty name is looked for";

    // Such a screen shows black and has no hot region, wherever the mouse is.
    Open(20);
    MouseX = 100;
    MouseY = 100;
    Menu.MenuTick();
    EXPECT_EQ(Menu.HotRegion(), 0);
    Menu.DrawMenu(true);
    EXPECT_EQ(Buffer(100, 100), 0u);
}

TEST_F(MenuTest, BrokenLinesNeverRunPastTheFile) {
    struct Case {
        const char* what;
        int screen;         // the screen whose further lines are edited
        size_t offset;      // line after the screen's line
        std::string line;   // its replacement
    } cases[] = {
        {"progress count far beyond the line", 19, 1, "2147483647, 1, 10, 300"},
        {"negative progress count", 19, 1, "-5, 1, 10, 300"},
        {"unit count far beyond the file", 20, 2, "2000000000"},
        {"animation count beyond the line", 20, 3, "1, 1, 1, 1, 1, 1, 1, 1, 5, 99999, AnimA"},
        {"description count beyond the file", 20, 4, "2147483647"},
        {"malformed numbers", 20, 1, "Gallery, 1x, --2, 99999999999, +7, 0x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = MenuLines();
        lines[ScreenLine(lines, c.screen) + c.offset] = c.line;
        LoadMenu(lines);
        EXPECT_LE(Menu.ProgressImages.size(), 3u);
        for (const auto& side : Menu.GalleryUnits)
            for (const GalleryUnitType& u : side) EXPECT_LE(u.AnimationNames.size(), 10u);
    }
    // The malformed numbers read as 0, a sign in front is accepted.
    EXPECT_EQ(Menu.Gallery.Grids[0].GridX, 0 + 10);
    EXPECT_EQ(Menu.Gallery.Grids[0].GridY, 0 + 10);
    EXPECT_EQ(Menu.Gallery.Grids[0].PerColumn, 0);
    EXPECT_EQ(Menu.Gallery.Grids[0].ColumnSpacing, 7);
    EXPECT_EQ(Menu.Gallery.Grids[0].RowSpacing, 0);
}

TEST_F(MenuTest, PositionsAtTheEdgeOfTheIntegersDoNotOverflow) {
    std::vector<std::string> lines = MenuLines();
    lines[ScreenLine(lines, 1)] = "Scr01, 1, 2147483647, 2147483647, 2, -2147483648, -2147483648";
    lines[ScreenLine(lines, 20) + 1] =
        "Gallery, 2147483647, 2147483647, 1, 2147483647, 2147483647, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
        "2147483647, 2147483647, 2147483647, 2147483647, 29";
    LoadMenu(lines);
    EXPECT_EQ(Menu.Region(1, 1).Left, 2147483647);
    EXPECT_EQ(Menu.Region(1, 1).Right, 2147483647);
    EXPECT_EQ(Menu.Region(1, 2).Left, -2147483648 + 20);
    // Drawing such a gallery clips everything away.
    Open(20);
    Menu.DrawMenu(true);
    MouseX = 600; // side 1's grid is at the origin, side 0's beyond the screen
    MouseY = 450;
    MouseButton = 1;
    Menu.MenuTick();
    EXPECT_FALSE(Menu.GalleryDetail);
}

TEST_F(MenuTest, AMissingFileRaisesAndKeepsTheMenuAsItWas) {
    LoadMenu();
    Menu.ShowScreen(4, false);
    EXPECT_THROW(Menu.LoadMenu("Missing.dat"), EInOutError);
    EXPECT_EQ(Menu.RegionCount(4), 14);
    EXPECT_EQ(Menu.NextScreen, 4);
}

TEST_F(MenuTest, AMissingSpriteSetIsLoggedAndItsScreenDrawsNothing) {
    std::vector<std::string> lines = MenuLines();
    lines[ScreenLine(lines, 4)] = "NoSuchSet" + Regions(1, 14);
    LoadMenu(lines);
    EXPECT_EQ(Menu.ScreenSets[4], -1);
    EXPECT_NE(Log().find("NoSuchSet"), std::string::npos);
    Open(4);
    PointAt(3);
    Menu.MenuTick();
    Menu.DrawMenu(true);
    EXPECT_EQ(Buffer(320, 470), 0u);
    // Without a frame to size them, its regions are empty rectangles: nothing is hot.
    EXPECT_EQ(Menu.HotRegion(), 0);
}

TEST_F(MenuTest, LoadingAgainStartsOverOnScreenOne) {
    LoadMenu();
    Open(20, true);
    Menu.GalleryDetail = true;
    ASSERT_EQ(Menu.MenuScreen, 20);
    LoadMenu();
    EXPECT_EQ(Menu.MenuScreen, 1);
    EXPECT_EQ(Menu.NextScreen, 1);
    EXPECT_EQ(Menu.BackScreens[20], 20);
    EXPECT_FALSE(Menu.GalleryDetail);
    EXPECT_TRUE(Menu.FullRedraw);
    EXPECT_EQ(Menu.FadeLevel, FadeFull);
    EXPECT_EQ(Menu.GalleryUnits[0].size(), 4u) << "lists are not appended to the old ones";
}
