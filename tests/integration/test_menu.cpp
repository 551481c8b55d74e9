// The menus on the open data set, played through the form's handlers: the main menu after
// the start, a button lit under the mouse, the gallery reached with a fade, the options
// kept in the settings file at the end, Esc in a battle, and a game folder without
// "Menu.dat". Screenshots go to /tmp/vostrane-menu-*.png.
#include "GameHarness.h"

#include "data/UnitGlobal.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"

#include <gtest/gtest.h>


namespace {

// Mean brightness (0..255) of what is shown, over a grid of pixels.
double Brightness(const TGameHarness& game) {
    double sum = 0;
    int n = 0;
    for (int y = 2; y < MenuDisplayHeight; y += 8)
        for (int x = 2; x < MenuDisplayWidth; x += 8) {
            uint32_t p = game.ScreenPixel(x, y);
            sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
            ++n;
        }
    return sum / (3.0 * n);
}

// The share of pixels, over a grid, that differ between what is shown now and before.
double Changed(const TGameHarness& game, const std::vector<uint32_t>& before) {
    int changed = 0, n = 0;
    for (int y = 0; y < MenuDisplayHeight; y += 4)
        for (int x = 0; x < MenuDisplayWidth; x += 4, ++n)
            if (game.ScreenPixel(x, y) != before[size_t(n)]) ++changed;
    return double(changed) / n;
}
std::vector<uint32_t> Grab(const TGameHarness& game) {
    std::vector<uint32_t> v;
    for (int y = 0; y < MenuDisplayHeight; y += 4)
        for (int x = 0; x < MenuDisplayWidth; x += 4) v.push_back(game.ScreenPixel(x, y));
    return v;
}

// The middle of a region of the screen shown.
std::pair<int, int> Middle(int screen, int32_t region) {
    const MenuRegion& r = Menu.Region(screen, region);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}



} // namespace

TEST(Menu, TheGameStartsOnTheMainMenuAndShowsIt) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Tick(3);
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(Menu.MenuScreen, 1);
    EXPECT_EQ(game.Backend.FrameWidth, MenuDisplayWidth);
    EXPECT_EQ(game.Backend.FrameHeight, MenuDisplayHeight);
    EXPECT_GT(Brightness(game), 40.0) << "the main menu, not a black screen";
    EXPECT_EQ(Menu.RegionCount(1), 7);
    EXPECT_GE(Menu.ScreenSets[1], 0);
    game.SaveScreenshot("/tmp/vostrane-menu-main.png");

    // Under the mouse "Gallery" lights up; moved away, it is as before.
    const std::vector<uint32_t> plain = Grab(game);
    auto [gx, gy] = Middle(1, 6);
    game.MouseMove(gx, gy);
    game.Tick(2);
    EXPECT_EQ(Menu.HotRegion(), 6);
    const MenuRegion& gallery = Menu.Region(1, 6);
    int litChanged = 0;
    for (int y = 0; y < MenuDisplayHeight; y += 4)
        for (int x = 0; x < MenuDisplayWidth; x += 4)
            if (gallery.Holds(x, y) && game.ScreenPixel(x, y) != plain[size_t(y / 4 * (MenuDisplayWidth / 4) + x / 4)])
                ++litChanged;
    EXPECT_GT(litChanged, 20) << "the lit frame is shown";
    game.SaveScreenshot("/tmp/vostrane-menu-main-hover.png");
    game.MouseMove(2, 2);
    game.Tick(2);
    game.SaveScreenshot("/tmp/vostrane-menu-main-after.png");
    EXPECT_EQ(Menu.HotRegion(), 0);
    EXPECT_LT(Changed(game, plain), 0.01) << "only the pointer differs from the first picture";

    // Esc on the main menu does nothing.
    game.KeyDown(VK_ESCAPE);
    game.Tick(2);
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(Menu.MenuScreen, 1);
}

TEST(Menu, GalleryFadesOutTheMainMenuAndFadesInTheGallery) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    const double full = Brightness(game);
    auto [x, y] = Middle(1, 6);
    game.MouseMove(x, y);
    game.Click(x, y);
    game.Tick(); // the click starts the fade-out
    std::vector<double> levels;
    for (int i = 0; i < 16; ++i) {
        game.Tick();
        levels.push_back(Brightness(game));
        if (i == 3) game.SaveScreenshot("/tmp/vostrane-menu-fading.png");
    }
    // Darker tick by tick to black, then the gallery brighter tick by tick.
    EXPECT_LT(levels[0], full);
    for (int i = 1; i < 8; ++i) EXPECT_LT(levels[size_t(i)], levels[size_t(i - 1)]) << "tick " << i;
    EXPECT_LT(levels[7], 1.0) << "black at the end of the fade-out";
    for (int i = 8; i < 16; ++i) EXPECT_GT(levels[size_t(i)], levels[size_t(i - 1)]) << "tick " << i;
    EXPECT_EQ(Menu.MenuScreen, 20);
    EXPECT_FALSE(Menu.FadingIn);
    EXPECT_GT(levels[15], 30.0) << "the gallery at full brightness";
    game.Tick(2);
    game.SaveScreenshot("/tmp/vostrane-menu-gallery.png");

    // Its back button returns to the main menu.
    game.ClickMenuRegion(3);
    ASSERT_TRUE(game.SettleMenu());
    EXPECT_EQ(Menu.MenuScreen, 1);
}

TEST(Menu, QuitThenAKeyEndsTheGameWithTheSettingsWritten) {
    TGameHarness game; // the Optimal preset: 800x600, 24 bits
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    // Main menu -> game menu -> graphics options: 1024x768 and 16 bits.
    game.ClickMenuRegion(5);
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 3);
    game.ClickMenuRegion(2);
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 4);
    game.ClickMenuRegion(3);
    game.ClickMenuRegion(9);
    EXPECT_EQ(Settings.Width, 1024);
    EXPECT_EQ(DXDraw->Width(), MenuDisplayWidth) << "the menu stays at 640x480";
    EXPECT_EQ(DXDraw->Surface().BitCount(), 16);
    game.Tick(3);
    EXPECT_GT(Brightness(game), 40.0) << "the screen is drawn again after the depth changed";
    game.SaveScreenshot("/tmp/vostrane-menu-graphics.png");
    // Back to the main menu and out.
    game.ClickMenuRegion(14);
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 1);
    game.ClickMenuRegion(7);
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 21);
    game.Tick(2);
    game.SaveScreenshot("/tmp/vostrane-menu-quit.png");
    EXPECT_FALSE(Application.Terminated());
    game.KeyDown('X');
    game.Tick(2);
    EXPECT_TRUE(Application.Terminated());
    game.Stop();
    std::vector<uint8_t> bytes = game.ReadFile("Vostrane.set");
    ASSERT_EQ(bytes.size(), size_t(SettingsFileSize));
    SettingsType written = DecodeSettings(std::span<const uint8_t, SettingsFileSize>(bytes.data(), SettingsFileSize));
    EXPECT_EQ(written.Width, 1024);
    EXPECT_EQ(written.Height, 768);
    EXPECT_EQ(written.BitCount, 16);
}

TEST(Menu, EscInABattleOpensTheGameMenuAndBackResumesIt) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    // A battle in its main view at the battle's size.
    BattleRunning = true;
    GameState = gsDeploy;
    DXDraw->Display.Width = Settings.Width;
    DXDraw->Display.Height = Settings.Height;
    DXDraw->Initialize();
    game.KeyDown(VK_ESCAPE);
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(ReturnState, gsDeploy);
    EXPECT_EQ(KeyCode, 0);
    EXPECT_EQ(Menu.MenuScreen, 3) << "at once, without a fade";
    EXPECT_EQ(DXDraw->Width(), MenuDisplayWidth);
    game.Tick(2);
    EXPECT_GT(Brightness(game), 40.0);
    EXPECT_EQ(Menu.BackScreens[3], 3) << "not remembered";
    game.SaveScreenshot("/tmp/vostrane-menu-ingame.png");
    game.ClickMenuRegion(11);
    EXPECT_EQ(GameState, gsBattle);
    EXPECT_EQ(DXDraw->Width(), Settings.Width);
    EXPECT_EQ(DXDraw->Height(), Settings.Height);
    // Esc again: the game menu at once.
    game.KeyUp(VK_ESCAPE);
    game.KeyDown(VK_ESCAPE);
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(Menu.MenuScreen, 3);
    EXPECT_FALSE(Menu.FadingOut);
}

TEST(Menu, AGameFolderWithoutMenuDatStopsTheStartWithItsName) {
    TGameHarness game;
    game.RemoveFile("Data/DAT/Menu.dat");
    try {
        game.Start();
        FAIL() << "the start went on without the menus";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Menu.dat"), std::string::npos) << e.what();
    }
}
