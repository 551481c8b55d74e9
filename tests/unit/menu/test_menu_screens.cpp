// The buttons: the main menu, the game menu with and without a battle, the graphics
// options (battle size, bit depth at once, the switches), the sound options with the
// volume steps and the music they start and stop, the gallery, and the quit screen.
#include "MenuFixture.h"

#include "battlefield/UnitGround.h"
#include "data/UnitRandom.h"

using namespace menufixture;

namespace {

// Colours equal within what 16 bits per pixel keep.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d < -8 || d > 8) return false;
    }
    return true;
}

} // namespace

TEST_F(MenuTest, MainMenuButtons) {
    struct Case {
        int32_t region;
        uint8_t next; // screen it leads to (1: stays)
        bool remembers;
        const char* sound; // effect that plays
    } cases[] = {
        {1, 1, false, nullptr}, {2, 6, true, "Click"}, {3, 1, false, nullptr},
        {4, 1, false, nullptr}, {5, 3, true, "Click"}, {6, 20, true, "Click"},
        {7, 21, false, "Back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        LoadMenu();
        Sound.StopAllSounds();
        GameMode = 2;
        Menu.BackScreens[c.next] = c.next;
        ClickRegion(c.region);
        EXPECT_EQ(Menu.NextScreen, c.next);
        EXPECT_EQ(Menu.BackScreens[c.next], c.remembers ? 1 : c.next);
        if (c.sound) {
            EXPECT_TRUE(EffectPlaying(c.sound));
        }
        EXPECT_FALSE(EffectPlaying(c.sound && std::string(c.sound) == "Back" ? "Click" : "Back"));
        // "New battle" and "Game menu" leave the network's "Simultaneous" mode.
        EXPECT_EQ(GameMode, c.region == 2 || c.region == 5 ? 0 : 2);
        EXPECT_EQ(MouseButton, 0);
    }
}

TEST_F(MenuTest, NewBattleOpensTheBattleSelectionWithTheFirstEntryChosen) {
    LoadMenu();
    Menu.ListOpen = true;
    Menu.SelectedBattle = 5;
    ClickRegion(2);
    Settle();
    EXPECT_EQ(Menu.MenuScreen, 6);
    EXPECT_EQ(Menu.SelectedBattle, 0);
    EXPECT_FALSE(Menu.ListOpen);
    EXPECT_EQ(Menu.BackScreens[6], 1);
}

TEST_F(MenuTest, GameMenuWithoutABattle) {
    LoadMenu();
    Open(3, true);
    ClickRegion(3); // "Leave the battle" does not count without one
    EXPECT_EQ(Menu.NextScreen, 3);
    ClickRegion(1);
    EXPECT_EQ(Menu.NextScreen, 5);
    Open(3);
    ClickRegion(2);
    EXPECT_EQ(Menu.NextScreen, 4);
    Open(3);
    ClickRegion(11);
    EXPECT_EQ(Menu.NextScreen, 1);
    EXPECT_TRUE(Menu.FadingOut);
    EXPECT_TRUE(EffectPlaying("Back"));
    EXPECT_EQ(GameState, gsMenu);
}

TEST_F(MenuTest, LeavingTheBattleStopsItsSoundsAndGoesToTheMainMenu) {
    LoadMenu();
    BattleRunning = true;
    Open(3);
    Menu.StartMenuMusic();
    ASSERT_TRUE(MusicPlaying());
    ClickRegion(3);
    EXPECT_FALSE(BattleRunning);
    EXPECT_FALSE(MusicPlaying());
    EXPECT_EQ(Menu.NextScreen, 1);
    EXPECT_TRUE(Menu.FadingOut) << "the battle is over: the main menu fades in";
}

// Back on screen 3, 4 and 5 with a battle running: the battle view, in the battle's size.
TEST_F(MenuTest, BackReturnsToTheRunningBattle) {
    for (auto [screen, region] : {std::pair{3, 11}, {4, 14}, {5, 29}}) {
        SCOPED_TRACE(screen);
        LoadMenu();
        Draw.Display.Width = MenuDisplayWidth;
        Draw.Display.Height = MenuDisplayHeight;
        Draw.Initialize();
        Photo.ResetScreen();
        BattleRunning = true;
        GameState = gsMenu;
        ReturnState = gsDeploy;
        Open(uint8_t(screen));
        ClickRegion(region);
        EXPECT_EQ(GameState, gsBattle) << "always the main battle view";
        EXPECT_EQ(Draw.Width(), 800);
        EXPECT_EQ(Draw.Height(), 600);
        EXPECT_EQ(Photo.ScreenWidth, 800);
        EXPECT_TRUE(Timer.Enabled());
        EXPECT_TRUE(EffectPlaying("Click"));
        // The next visit of the menu starts on the game menu, at once.
        EXPECT_EQ(Menu.MenuScreen, 3);
        Menu.ShowScreen(3, false);
        EXPECT_EQ(Draw.Width(), MenuDisplayWidth);
        EXPECT_EQ(Menu.MenuScreen, 3);
        EXPECT_FALSE(Menu.FadingOut);
    }
}

TEST_F(MenuTest, GraphicsOptionsChangeTheSettings) {
    struct Case {
        int32_t region;
        int32_t width, height, bits;
        uint8_t alpha, effects, details;
    } cases[] = {
        {3, 1024, 768, 24, 1, 1, 1}, {4, 800, 600, 24, 1, 1, 1},  {5, 640, 480, 24, 1, 1, 1},
        {7, 800, 600, 24, 0, 1, 1},  {11, 800, 600, 24, 1, 0, 1}, {13, 800, 600, 24, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        LoadMenu();
        Settings.Width = 800;
        Settings.Height = 600;
        Settings.UnitAlpha = Settings.Effects = Settings.Details = 1;
        Open(4);
        ClickRegion(c.region);
        EXPECT_EQ(Settings.Width, c.width);
        EXPECT_EQ(Settings.Height, c.height);
        EXPECT_EQ(Settings.BitCount, c.bits);
        EXPECT_EQ(Settings.UnitAlpha, c.alpha);
        EXPECT_EQ(Settings.Effects, c.effects);
        EXPECT_EQ(Settings.Details, c.details);
        // The menu keeps its size; the battle size is used by the next battle.
        EXPECT_EQ(Draw.Width(), MenuDisplayWidth);
        EXPECT_EQ(Draw.Height(), MenuDisplayHeight);
        EXPECT_EQ(Menu.MenuScreen, 4);
        EXPECT_TRUE(EffectPlaying("Click"));
    }
    // And back on.
    LoadMenu();
    Settings.UnitAlpha = Settings.Effects = Settings.Details = 0;
    Open(4);
    for (int32_t r : {6, 10, 12})
        ClickRegion(r);
    EXPECT_EQ(Settings.UnitAlpha + Settings.Effects + Settings.Details, 3);
}

TEST_F(MenuTest, BitDepthIsAppliedAtOnceAtTheMenuSize) {
    LoadMenu();
    Open(4);
    ClickRegion(9);
    EXPECT_EQ(Settings.BitCount, 16);
    EXPECT_EQ(Draw.Surface().BitCount(), 16);
    EXPECT_EQ(Draw.Primary().BitCount(), 16);
    EXPECT_EQ(Draw.Width(), MenuDisplayWidth);
    EXPECT_EQ(Draw.Height(), MenuDisplayHeight);
    EXPECT_EQ(Photo.ScreenWidth, MenuDisplayWidth);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_FALSE(ModeChanging);
    EXPECT_EQ(Menu.MenuScreen, 4);
    // The new surfaces show the screen again on the next ticks, on both of them.
    for (int i = 0; i < 3; ++i) {
        LoopTick();
        EXPECT_TRUE(Near(Shown(320, 470), BackgroundColour(4)))
            << "tick " << i << ": " << std::hex << Shown(320, 470);
    }
    ClickRegion(8);
    EXPECT_EQ(Settings.BitCount, 24);
    EXPECT_EQ(Draw.Surface().BitCount(), 24);
}

TEST_F(MenuTest, ADepthTheDisplayRefusesKeepsTheSettingAndTheTimer) {
    LoadMenu();
    Open(4);
    Backend.FailOpenDisplay = true;
    PointAt(9);
    MouseButton = 1;
    EXPECT_THROW(Menu.MenuTick(), EDisplayError);
    EXPECT_EQ(Settings.BitCount, 24) << "the next start must not open a display that fails";
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_FALSE(ModeChanging);
    // The display comes back with the next switch to the menu.
    Backend.FailOpenDisplay = false;
    Menu.ShowScreen(4, false);
    EXPECT_TRUE(Draw.Initialized());
    EXPECT_EQ(Draw.Width(), MenuDisplayWidth);
}

TEST_F(MenuTest, ChoosingTheDepthShownDoesNotReopenTheDisplay) {
    LoadMenu();
    Open(4);
    Settings.BitCount = 24;
    const int shown = Backend.FramesShown;
    ClickRegion(8);
    EXPECT_EQ(Settings.BitCount, 24);
    EXPECT_EQ(Backend.FramesShown, shown) << "the display was not opened again";
}

// The volume buttons of the sound options: steps of 10 from a multiple of 10, off below 30.
TEST_F(MenuTest, MusicVolumeSteps) {
    struct Case {
        const char* what;
        int32_t start;
        int32_t region; // 3 down, 4 up
        int times;
        int32_t volume;
        uint8_t on;
        bool playing;
    } cases[] = {
        {"40 down once", 40, 3, 1, 30, 1, true}, {"40 down twice", 40, 3, 2, 0, 0, false},
        {"0 up", 0, 4, 1, 30, 1, true},          {"100 up", 100, 4, 1, 100, 1, true},
        {"35 down", 35, 3, 1, 0, 0, false},      {"35 up", 35, 4, 1, 40, 1, true},
        {"90 up twice", 90, 4, 2, 100, 1, true}, {"0 down", 0, 3, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings.MusicVolume = c.start;
        NormaliseVolume(Settings.MusicVolume, Settings.MusicOn);
        Settings.MusicVolume = c.start; // 35 stands for a hand-edited file
        Sound.SetMusicList(StartMusic());
        LoadMenu();
        Menu.StartMenuMusic();
        Open(5);
        for (int i = 0; i < c.times; ++i)
            ClickRegion(c.region);
        EXPECT_EQ(Settings.MusicVolume, c.volume);
        EXPECT_EQ(Settings.MusicOn, c.on);
        EXPECT_EQ(MusicPlaying(), c.playing);
        if (c.playing) {
            // The playing menu music takes the new level at once.
            ASSERT_NE(MusicBuffer(), nullptr);
            EXPECT_EQ(MusicBuffer()->Volume(), EffectiveLevel(c.volume, 0) * 100);
        }
        EXPECT_EQ(Settings.SoundVolume, 100) << "the effects' volume is not touched";
    }
}

TEST_F(MenuTest, MusicSwitchedOnAfterAStartWithoutItLoadsItsTracks) {
    // The start-up loads the music list only while music is on.
    Sound.ReleaseSound();
    Settings.MusicVolume = 0;
    Settings.MusicOn = 0;
    Sound.LoadSoundSet("FX");
    Sound.SetMusicList(StartMusic());
    ASSERT_EQ(MusicBuffer(), nullptr);
    LoadMenu();
    Open(5);
    ClickRegion(4);
    EXPECT_EQ(Settings.MusicVolume, 30);
    EXPECT_TRUE(MusicPlaying());
    EXPECT_FALSE(MusicPlaying("MUSIC:BATTLE"));
}

TEST_F(MenuTest, EffectsVolumeSteps) {
    struct Case {
        int32_t start, region, times, volume;
        uint8_t on;
    } cases[] = {{40, 5, 1, 30, 1},
                 {40, 5, 2, 0, 0},
                 {0, 6, 1, 30, 1},
                 {100, 6, 1, 100, 1},
                 {35, 5, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " region " << c.region << " x" << c.times);
        Settings.SoundVolume = c.start;
        Settings.SoundOn = c.start >= 30;
        LoadMenu();
        Menu.LoadMenuEffects();
        Menu.StartMenuMusic();
        Open(5);
        for (int i = 0; i < c.times; ++i)
            ClickRegion(c.region);
        EXPECT_EQ(Settings.SoundVolume, c.volume);
        EXPECT_EQ(Settings.SoundOn, c.on);
        EXPECT_TRUE(MusicPlaying()) << "no music is started or stopped";
        EXPECT_EQ(Settings.MusicVolume, 100);
    }
}

TEST_F(MenuTest, EffectsSwitchedOnAfterAStartWithoutThemLoadTheMenusSet) {
    Settings.SoundVolume = 0;
    Settings.SoundOn = 0;
    LoadMenu();
    Menu.LoadMenuEffects(); // does nothing while effects are off
    ASSERT_EQ(Sound.Effects[0].Name, "BOOM") << "the start-up's set is still in memory";
    Open(5);
    ClickRegion(6);
    EXPECT_EQ(Settings.SoundOn, 1);
    EXPECT_GT(Sound.FindEffect("Click"), 0);
    ClickRegion(6);
    EXPECT_TRUE(EffectPlaying("Click")) << "the next click is heard";
}

TEST_F(MenuTest, SoundOptionsSwitches) {
    struct Case {
        int32_t region, rate, bits;
        uint8_t option;
    } cases[] = {{7, 44100, 16, 1}, {8, 22050, 16, 1}, {10, 44100, 16, 0}, {12, 44100, 8, 1}};
    for (const Case& c : cases) {
        LoadMenu();
        Settings.SoundRate = 44100;
        Settings.SoundBits = 16;
        Settings.SoundOption = 1;
        Open(5);
        ClickRegion(c.region);
        EXPECT_EQ(Settings.SoundRate, c.rate) << c.region;
        EXPECT_EQ(Settings.SoundBits, c.bits) << c.region;
        EXPECT_EQ(Settings.SoundOption, c.option) << c.region;
    }
    // The bars do nothing, the first two buttons lead to the other screens.
    LoadMenu();
    Open(5);
    ClickRegion(16);
    EXPECT_EQ(Menu.NextScreen, 5);
    EXPECT_EQ(Settings.MusicVolume, 100);
    ClickRegion(2);
    EXPECT_EQ(Menu.NextScreen, 4);
    Open(5);
    ClickRegion(1);
    EXPECT_EQ(Menu.NextScreen, 3);
}

TEST_F(MenuTest, GalleryBackFromTheDetailViewAndFromTheOverview) {
    LoadMenu();
    ClickRegion(6); // from the main menu
    Settle();
    ASSERT_EQ(Menu.MenuScreen, 20);
    // The fourth unit of side 0 (three per column): the second column's first row.
    MouseX = 110 + 40;
    MouseY = 110;
    MouseButton = 1;
    Menu.MenuTick();
    ASSERT_TRUE(Menu.GalleryDetail);
    EXPECT_EQ(Menu.GallerySide, 0);
    EXPECT_EQ(Menu.GalleryUnit, 3);
    ClickRegion(3);
    EXPECT_FALSE(Menu.GalleryDetail);
    EXPECT_EQ(Menu.MenuScreen, 20) << "back from the detail view shows the overview";
    EXPECT_FALSE(Menu.FadingOut);
    ClickRegion(3);
    EXPECT_EQ(Menu.NextScreen, 1) << "back from the overview returns where it came from";
    EXPECT_TRUE(EffectPlaying("Back"));
    Settle();
    EXPECT_EQ(Menu.MenuScreen, 1);
}

TEST_F(MenuTest, GalleryPortraitsAndSides) {
    LoadMenu();
    Open(20);
    struct Case {
        int x, y;
        bool opens;
        int32_t side, unit;
    } cases[] = {
        {110, 110, true, 0, 0}, // the first portrait's hot spot
        {100, 100, true, 0, 0}, // its top-left pixel (hot spot 10, 10)
        {99, 100, false, 0, 0},       {110, 110 + 60, true, 0, 2},  // third row of the first column
        {110, 110 + 90, false, 0, 0},                               // below it: the column is full
        {410, 110, true, 1, 0},       {410 + 40, 110, false, 0, 0}, // side 1 has one unit
    };
    for (const Case& c : cases) {
        Menu.GalleryDetail = false;
        MouseX = uint16_t(c.x);
        MouseY = uint16_t(c.y);
        MouseButton = 1;
        Menu.MenuTick();
        EXPECT_EQ(Menu.GalleryDetail, c.opens) << c.x << "," << c.y;
        if (c.opens) {
            EXPECT_EQ(Menu.GallerySide, c.side);
            EXPECT_EQ(Menu.GalleryUnit, c.unit);
            EXPECT_EQ(Menu.AnimationFrame, 0);
        }
    }
    // In the detail view of side 0's third unit, side 1 shows its only unit; side 0 again
    // shows that side's unit at the same place.
    Menu.GalleryDetail = false;
    MouseX = 110;
    MouseY = 170;
    MouseButton = 1;
    Menu.MenuTick();
    ClickRegion(2);
    EXPECT_EQ(Menu.GallerySide, 1);
    EXPECT_EQ(Menu.GalleryUnit, 0);
    ClickRegion(1);
    EXPECT_EQ(Menu.GallerySide, 0);
    EXPECT_EQ(Menu.GalleryUnit, 0);
    // Opening the gallery again starts in the overview.
    Open(1);
    Open(20);
    EXPECT_FALSE(Menu.GalleryDetail);
}

TEST_F(MenuTest, TheAnimationRunsOneFramePerTickThroughARandomSet) {
    LoadMenu();
    Open(20);
    MouseX = 110;
    MouseY = 110;
    MouseButton = 1;
    Menu.MenuTick(); // the first unit: AnimA (3 frames) and AnimB (2 frames)
    ASSERT_TRUE(Menu.GalleryDetail);
    EXPECT_EQ(Menu.AnimationChoice, 0);
    std::vector<int> frames;
    for (int i = 0; i < 3; ++i) {
        Menu.MenuTick();
        frames.push_back(Menu.AnimationFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0})) << "after AnimA's last frame it starts over";
    // The set after that is the generator's draw below 2.
    RandSeed = 12345;
    uint32_t seed = RandSeed;
    Menu.AnimationChoice = 0;
    Menu.AnimationFrame = 2;
    Menu.MenuTick();
    RandSeed = seed;
    EXPECT_EQ(Menu.AnimationChoice, Random(2));
    EXPECT_EQ(Menu.AnimationFrame, 0);
}

TEST_F(MenuTest, TheQuitScreenEndsOnAnyKeyOrClick) {
    struct Case {
        uint16_t key;
        uint8_t button;
    } cases[] = {{VK_ESCAPE, 0}, {'A', 0}, {VK_SHIFT, 0}, {0, 1}, {0, 2}, {0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "/" << int(c.button));
        LoadMenu();
        GameState = gsMenu;
        Sound.StopAllSounds();
        Open(21);
        KeyCode = c.key;
        MouseButton = c.button;
        Menu.MenuTick();
        EXPECT_EQ(GameState, gsQuit);
        EXPECT_TRUE(EffectPlaying("Back"));
        EXPECT_EQ(KeyCode, 0);
    }
}

TEST_F(MenuTest, KeysDoNothingOnTheOtherScreens) {
    LoadMenu();
    for (uint8_t s : {1, 3, 4, 5, 20}) {
        Open(s);
        KeyCode = VK_ESCAPE;
        Menu.MenuTick();
        EXPECT_EQ(GameState, gsMenu) << int(s);
        EXPECT_EQ(Menu.NextScreen, s);
        EXPECT_EQ(KeyCode, 0) << "the key is consumed";
    }
}

// Full lists: 13 units a side (every type and the leader) in two columns of seven, as
// the shipped gallery has them. The 13th is the first past a full column and the last of
// the list; the 14th place stays empty.
TEST_F(MenuTest, TheThirteenthPortraitOfAFullListAndBackFromBothViews) {
    using namespace menufixture;
    std::vector<std::string> lines = MenuLines();
    const size_t gallery = ScreenLine(lines, 20) + 1, quit = ScreenLine(lines, 21);
    std::vector<std::string> full(lines.begin(), lines.begin() + long(gallery));
    // Side 0 from (100, 100), side 1 from (400, 100); 7 per column, 30 apart each way.
    full.push_back("Gallery, 100, 100, 7, 30, 30, 400, 100, 7, 30, 30, 320, 300, 50, 350, 14, 200, "
                   "120, 10, 16, 29");
    for (int side = 0; side < 2; ++side) {
        full.push_back("13");
        for (int n = 0; n < 13; ++n) {
            full.push_back(std::to_string(n % 5) + ", 1, 2, 3, 4, 5, 6, 7, " +
                           std::to_string(10 * n) + ", 1, AnimA");
            full.push_back("1");
            full.push_back("unit " + std::to_string(n) + " of side " + std::to_string(side));
        }
    }
    full.insert(full.end(), lines.begin() + long(quit), lines.end());
    LoadMenu(full);
    ASSERT_EQ(Menu.GalleryUnits[0].size(), 13u);
    ASSERT_EQ(Menu.GalleryUnits[1].size(), 13u);
    ClickRegion(6); // from the main menu
    Settle();
    ASSERT_EQ(Menu.MenuScreen, 20);

    // Screen 20's origin is (10, 10); portraits are 20 x 20 with their hot spot centred.
    struct Case {
        int x, y;
        bool opens;
        int32_t side, unit;
    } cases[] = {
        {110 + 30, 110 + 5 * 30, true, 0, 12},           // the 13th: second column, sixth row
        {110 + 30 - 10, 110 + 5 * 30 - 10, true, 0, 12}, // its top-left pixel
        {110 + 30, 110 + 6 * 30, false, 0, 0},           // the 14th place is empty
        {110 + 60, 110, false, 0, 0},                    // no third column
        {110, 110 + 6 * 30, true, 0, 6},                 // the first column's last
        {410 + 30, 110 + 5 * 30, true, 1, 12},           // side 1's 13th
        {410 + 30, 110 + 6 * 30, false, 0, 0},
    };
    for (const Case& c : cases) {
        Menu.GalleryDetail = false;
        MouseX = uint16_t(c.x);
        MouseY = uint16_t(c.y);
        MouseButton = 1;
        Menu.MenuTick();
        EXPECT_EQ(Menu.GalleryDetail, c.opens) << c.x << "," << c.y;
        if (!c.opens) continue;
        EXPECT_EQ(Menu.GallerySide, c.side) << c.x << "," << c.y;
        EXPECT_EQ(Menu.GalleryUnit, c.unit) << c.x << "," << c.y;
        // The detail view of that unit is drawn: its price and its description.
        Menu.DrawMenu(true);
        EXPECT_EQ(Menu.GalleryUnits[size_t(c.side)][size_t(c.unit)].Price, 10 * c.unit);
    }

    // From side 1's 13th, side 0 shows its 13th; back shows the overview, back again the
    // main menu.
    Menu.GalleryDetail = false;
    MouseX = 410 + 30;
    MouseY = 110 + 5 * 30;
    MouseButton = 1;
    Menu.MenuTick();
    ASSERT_TRUE(Menu.GalleryDetail);
    ClickRegion(1);
    EXPECT_TRUE(Menu.GalleryDetail);
    EXPECT_EQ(Menu.GallerySide, 0);
    EXPECT_EQ(Menu.GalleryUnit, 12);
    ClickRegion(3);
    EXPECT_FALSE(Menu.GalleryDetail);
    EXPECT_EQ(Menu.MenuScreen, 20);
    EXPECT_FALSE(Menu.FadingOut) << "back from the detail view stays on the gallery";
    ClickRegion(3);
    EXPECT_TRUE(Menu.FadingOut);
    EXPECT_EQ(Menu.NextScreen, 1);
    Settle();
    EXPECT_EQ(Menu.MenuScreen, 1);
}

// A size chosen on the graphics options during a battle applies at once: back in the
// battle the display has it, and the view is kept on the ground for it.
TEST_F(MenuTest, ANewResolutionAppliesToTheRunningBattleAtOnce) {
    LoadMenu();
    Ground = TGround();
    Ground.TilesX = 20; // 1280 x 960
    Ground.TilesY = 20;
    Ground.SetScroll(640, 480); // the last view at 640 x 480
    BattleRunning = true;
    Open(4);
    ClickRegion(3); // 1024 x 768
    EXPECT_EQ(Settings.Width, 1024);
    EXPECT_EQ(Draw.Width(), MenuDisplayWidth) << "the menu stays in its size";
    ClickRegion(14); // back to the battle
    EXPECT_EQ(GameState, gsBattle);
    EXPECT_EQ(Draw.Width(), 1024);
    EXPECT_EQ(Draw.Height(), 768);
    EXPECT_EQ(Ground.ScrollX, 1280 - 1024) << "the view would show beyond the ground";
    EXPECT_EQ(Ground.ScrollY, 960 - 768);
    EXPECT_TRUE(Ground.Redraw);
    BattleRunning = false;
    Ground = TGround();
}
