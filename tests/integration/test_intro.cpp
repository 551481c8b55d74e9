// The intro at start-up, as a player meets it: the video, then the slide, then the menu;
// a key or a click skips one part at a time.
#include "GameHarness.h"

#include "data/UnitGlobal.h"
#include "media/UnitMovie.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"
#include "platform/DXTimer.h"

#include <gtest/gtest.h>

namespace {

// Watches the slide's wait: how often it waited, whether the slide was on screen, and
// presses Return for it after a few rounds (a player looking at it for a moment).
struct TSlideWatch {
    int Waits = 0;
    bool PictureShown = false;
    void Attach(TGameHarness& game) {
        game.SkipCutScenes = false;
        game.Backend.OnIdle = [this, &game] {
            if (GameState != gsMovie || MoviePlayer.Playing) return;
            ++Waits;
            const int w = game.Backend.FrameWidth, h = game.Backend.FrameHeight;
            for (int y = h / 4; y < h; y += h / 4)
                for (int x = w / 4; x < w; x += w / 4)
                    if (game.ScreenPixel(x, y) != 0) PictureShown = true;
            if (Waits < 5) return;
            TPlatformEvent e;
            e.Type = TPlatformEvent::Kind::KeyDown;
            e.Key = VK_RETURN;
            game.Backend.Post(e);
        };
    }
};

// Runs ticks until the intro is over (at most a minute of game time).
void TickUntilOutOfTheMovie(TGameHarness& game) {
    for (int i = 0; i < 20 * 60 && GameState == gsMovie; ++i) game.Tick();
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(Intro, PlaysTheVideoThenTheSlideThenOpensTheMenu) {
    TGameHarness game;
    TSlideWatch slide;
    slide.Attach(game);
    ASSERT_TRUE(game.Start());
    ASSERT_EQ(GameState, gsMovie);
    ASSERT_TRUE(MoviePlayer.Playing);
    ASSERT_FALSE(game.Movies.Opened.empty());
    EXPECT_TRUE(EndsWith(game.Movies.Opened.back(), "Intro.avi")) << game.Movies.Opened.back();
    EXPECT_FALSE(DXTimer->Enabled());

    TickUntilOutOfTheMovie(game);
    EXPECT_GE(slide.Waits, 5);
    EXPECT_TRUE(slide.PictureShown);
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(MoviePurpose, 0);
    EXPECT_EQ(KeyCode, 0); // the key that ended the slide is not passed on
    EXPECT_TRUE(DXTimer->Enabled());
    EXPECT_EQ(Menu.MenuScreen, 1);
    EXPECT_EQ(game.Movies.Opened.size(), 1u);
}

TEST(Intro, AClickDuringTheVideoEndsOnlyItsPart) {
    TGameHarness game;
    TSlideWatch slide;
    slide.Attach(game);
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(MoviePlayer.Playing);
    game.Tick(10); // half a second of the video
    game.Click(320, 240);
    Application.ProcessMessages();
    // The slide followed, was waited for, and ended by its key; then the menu.
    TickUntilOutOfTheMovie(game);
    EXPECT_GE(slide.Waits, 5);
    EXPECT_TRUE(slide.PictureShown);
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(MouseButton, 0);
}

TEST(Intro, SkippedPartByPartEndsInTheMenuAtOnce) {
    TGameHarness game; // skips every part as soon as it shows
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_FALSE(MoviePlayer.Playing);
    EXPECT_TRUE(DXTimer->Enabled());
    EXPECT_EQ(DXDraw->Width(), MenuDisplayWidth);
}
