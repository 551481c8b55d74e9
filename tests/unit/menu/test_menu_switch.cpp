// Switching screens: which switches are immediate and which fade, the eight ticks of a
// fade each way on the gamma ramp, input dropped during a fade-out, the back screens, the
// display brought back to the menu size, and the hot region.
#include "MenuFixture.h"

using namespace menufixture;

TEST_F(MenuTest, ShowScreenIsImmediateOnlyWhereItMustBe) {
    struct Case {
        uint8_t from, to;
        bool battle;
        bool immediate;
    } cases[] = {
        {1, 8, false, true},   {1, 9, false, true},   {1, 10, false, true}, {1, 13, false, true},
        {1, 14, false, true},  {1, 15, false, true},  {1, 16, false, true}, {3, 1, true, true},
        {3, 1, false, false},  {1, 7, false, false},  {3, 7, false, true},  {1, 20, false, false},
        {1, 5, false, false},  {1, 6, false, false},  {1, 21, false, false},
        // The game menu over a running battle comes at once, except from the options.
        {1, 3, true, true},    {20, 3, true, true},   {4, 3, true, false},  {5, 3, true, false},
        {1, 3, false, false},  {4, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to) << (c.battle ? " in battle" : ""));
        LoadMenu();
        BattleRunning = false;
        Open(c.from);
        ASSERT_EQ(Menu.MenuScreen, c.from);
        BattleRunning = c.battle;
        MouseButton = 1;
        KeyCode = 'A';
        Menu.ShowScreen(c.to, false);
        EXPECT_EQ(Menu.NextScreen, c.to);
        EXPECT_EQ(Menu.FadeLevel, FadeFull);
        EXPECT_TRUE(Menu.FullRedraw);
        EXPECT_EQ(MouseButton, 0);
        EXPECT_EQ(KeyCode, 0);
        if (c.immediate) {
            EXPECT_EQ(Menu.MenuScreen, c.to);
            EXPECT_FALSE(Menu.FadingOut);
            Menu.MenuTick();
            EXPECT_EQ(Menu.FadeLevel, FadeFull) << "shown at full brightness at once";
            EXPECT_FALSE(Menu.FadingIn);
        } else {
            EXPECT_EQ(Menu.MenuScreen, c.from);
            EXPECT_TRUE(Menu.FadingOut);
        }
    }
}

TEST_F(MenuTest, TheSameScreenNeitherFadesNorMoves) {
    LoadMenu();
    Menu.ShowScreen(1, false);
    EXPECT_FALSE(Menu.FadingOut);
    EXPECT_EQ(Menu.MenuScreen, 1);
}

TEST_F(MenuTest, AFadeTakesEightTicksEachWayOnTheGammaRamp) {
    LoadMenu();
    TGammaRamp start;
    Draw.GetGammaRamp(start);
    Menu.ShowScreen(20, true);
    std::vector<int> levels;
    int ticksOut = 0;
    while (Menu.MenuScreen == 1 && ticksOut < 20) {
        Menu.MenuTick();
        Menu.MenuFadeStep();
        levels.push_back(Menu.FadeLevel);
        ++ticksOut;
        TGammaRamp expected, shown;
        Photo.ScaleGamma(Menu.FadeLevel, expected);
        Draw.GetGammaRamp(shown);
        EXPECT_EQ(shown, expected) << "tick " << ticksOut;
    }
    EXPECT_EQ(ticksOut, 8);
    EXPECT_EQ(levels, (std::vector<int>{28672, 24576, 20480, 16384, 12288, 8192, 4096, 0}));
    EXPECT_TRUE(Menu.FadingIn);
    int ticksIn = 0;
    while (Menu.FadingIn && ticksIn < 20) {
        Menu.MenuTick();
        Menu.MenuFadeStep();
        ++ticksIn;
    }
    EXPECT_EQ(ticksIn, 8);
    EXPECT_EQ(Menu.FadeLevel, FadeFull);
    TGammaRamp after;
    Draw.GetGammaRamp(after);
    EXPECT_EQ(after, start) << "the ramp captured at start is given back";
}

TEST_F(MenuTest, InputDuringAFadeOutIsDroppedNotKept) {
    LoadMenu();
    Menu.ShowScreen(20, true); // fading out of screen 1
    // Clicks on screen 1's "Quit" while it fades, and a key, and a click released before
    // the tick that ends the fade.
    for (int tick = 1; tick <= 7; ++tick) {
        PointAt(7);
        MouseButton = 1;
        KeyCode = 'Q';
        Menu.MenuTick();
        EXPECT_EQ(MouseButton, 0) << "tick " << tick;
        EXPECT_EQ(KeyCode, 0) << "tick " << tick;
        EXPECT_EQ(Menu.HotRegion(), 0) << "no hover while fading out";
    }
    // On the tick that ends the fade, a click waits over what will be the gallery's back
    // button; it was meant for the main menu and is dropped.
    const MenuRegion& back = Menu.Region(20, 3);
    MouseX = uint16_t(back.Left + 5);
    MouseY = uint16_t(back.Top + 5);
    ShortClick = 1;
    Menu.MenuTick(); // the fade-out ends here
    EXPECT_EQ(Menu.MenuScreen, 20);
    EXPECT_EQ(ShortClick, 0);
    EXPECT_FALSE(Menu.FadingOut);
    Settle();
    EXPECT_EQ(Menu.MenuScreen, 20);
    EXPECT_EQ(Menu.NextScreen, 20) << "nothing of the old screen acted";
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_FALSE(Menu.GalleryDetail);
}

TEST_F(MenuTest, ClicksDuringAFadeInAct) {
    LoadMenu();
    Menu.ShowScreen(21, false);
    while (Menu.FadingOut) Menu.MenuTick();
    ASSERT_TRUE(Menu.FadingIn);
    MouseButton = 1;
    Menu.MenuTick();
    EXPECT_EQ(GameState, gsQuit);
}

TEST_F(MenuTest, AShortClickReleasedBeforeTheTickStillActs) {
    LoadMenu();
    PointAt(6); // "Gallery"
    MouseButton = 0;
    ShortClick = 1;
    Menu.MenuTick();
    EXPECT_EQ(ShortClick, 0);
    EXPECT_EQ(Menu.NextScreen, 20);
}

TEST_F(MenuTest, BackScreensRememberOnlyWhenAsked) {
    LoadMenu();
    for (int s = 1; s <= MenuScreenCount; ++s) EXPECT_EQ(Menu.BackScreens[size_t(s)], s);
    Open(3, true);
    EXPECT_EQ(Menu.BackScreens[3], 1);
    Open(4, false);
    EXPECT_EQ(Menu.BackScreens[4], 4);
    Open(20, true);
    EXPECT_EQ(Menu.BackScreens[20], 4);
}

TEST_F(MenuTest, ShowScreenBringsABattleSizedDisplayBackToTheMenuSize) {
    LoadMenu();
    Draw.Display.Width = 1024;
    Draw.Display.Height = 768;
    Draw.Initialize();
    Photo.ResetScreen();
    BattleRunning = true;
    Timer.SetEnabled(false);
    Menu.ShowScreen(3, false);
    EXPECT_EQ(Draw.Width(), MenuDisplayWidth);
    EXPECT_EQ(Draw.Height(), MenuDisplayHeight);
    EXPECT_EQ(Draw.Surface().BitCount(), 24) << "the depth is kept";
    EXPECT_EQ(Photo.ScreenWidth, MenuDisplayWidth);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_FALSE(ModeChanging);
    EXPECT_EQ(Shown(320, 240), 0u) << "black until the menu is drawn";
    EXPECT_EQ(Menu.MenuScreen, 3);
}

TEST_F(MenuTest, TheHotRegionIsTheFirstThatHoldsTheMouse) {
    // Screen 1: region 5 lies over region 2; region 1 has no lit image and covers both.
    std::vector<std::string> lines = MenuLines();
    lines[ScreenLine(lines, 1)] = "Scr01, 0, 0, 0, " + Triple(2, 100, 100) + ", " + Triple(-1, 100, 100) + ", " +
                                  Triple(4, 300, 300) + ", " + Triple(5, 110, 105) + ", " + Triple(6, 10, 10) +
                                  ", " + Triple(7, 10, 300);
    LoadMenu(lines);
    struct Case {
        int x, y;
        int32_t hot;
    } cases[] = {
        {20 + 120, 40 + 110, 2},              // inside 2 and 5: the first wins
        {20 + 145, 40 + 106, 5},              // inside 5 only (2 is 42 wide)
        {20 + 100, 40 + 100, 2},              // the top-left pixel is inside
        {20 + 100 + 41, 40 + 100, 2},         // 2's last column, above 5
        {20 + 100 + 42 + 10, 40 + 100, 0},    // right of 2, above 5
        {20 + 5, 40 + 5, 0},                  // only region 1, which has no lit image
        {20 + 300 + 43, 40 + 300 + 19, 4},    // 4's bottom-right pixel
        {20 + 300 + 44, 40 + 300, 0},
    };
    for (const Case& c : cases) {
        MouseX = uint16_t(c.x);
        MouseY = uint16_t(c.y);
        Menu.MenuTick();
        EXPECT_EQ(Menu.HotRegion(), c.hot) << c.x << "," << c.y;
    }
}

TEST_F(MenuTest, GameMenuRegionsCountOnlyUnderTheirConditions) {
    LoadMenu();
    Open(3);
    struct Case {
        int32_t region;
        bool battle, net;
        bool hot;
    } cases[] = {
        {1, false, false, true}, {3, false, false, false}, {3, true, false, true},  {3, true, true, true},
        {4, false, false, false}, {4, true, false, true},  {4, true, true, false}, {5, false, false, true},
        {6, true, false, false},  {8, true, false, false}, {10, true, false, false}, {11, false, false, true},
    };
    for (const Case& c : cases) {
        BattleRunning = c.battle;
        NetGameRunning = c.net;
        PointAt(c.region);
        Menu.MenuTick();
        EXPECT_EQ(Menu.HotRegion(), c.hot ? c.region : 0) << c.region << " battle " << c.battle << " net " << c.net;
    }
}

TEST_F(MenuTest, TheLoadingScreensButtonsWaitForTheLastStep) {
    LoadMenu();
    Open(19);
    PointAt(1);
    Menu.LoadStep = 1;
    Menu.MenuTick();
    EXPECT_EQ(Menu.HotRegion(), 0);
    Menu.LoadStep = 2;
    Menu.MenuTick();
    EXPECT_EQ(Menu.HotRegion(), 1);
}
