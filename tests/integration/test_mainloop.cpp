// The 50 ms tick: its counters, the dispatch on the game state, the quit state, the
// blocking panel message, the battle logic tick's seed and key rules, and the timer.
#include "GameHarness.h"

#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "menu/UnitMenu.h"
#include "panel/UnitPanel.h"
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(MainLoop, BlinkOnTogglesAfterEvery11TicksAndStepTickComesEveryThird) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    std::vector<int> blinkChanges, steps;
    bool blink = BlinkOn;
    for (int tick = 1; tick <= 45; ++tick) {
        game.Tick();
        if (BlinkOn != blink) blinkChanges.push_back(tick);
        blink = BlinkOn;
        if (StepTick) steps.push_back(tick);
    }
    EXPECT_EQ(blinkChanges, (std::vector<int>{11, 22, 33, 44}));
    EXPECT_EQ(steps, (std::vector<int>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45}));
}

TEST(MainLoop, TicksComeEvery50MillisecondsOfTheClock) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    const int64_t start = game.Backend.TestClock.SteadyMs();
    int ticks = 0;
    // Run the loop as the program does, for one second of the test clock.
    while (game.Backend.TestClock.SteadyMs() < start + 1000) {
        int32_t before = BlinkCountdown;
        Application.HandleMessage(true);
        if (BlinkCountdown != before) ++ticks;
    }
    EXPECT_GE(ticks, 19);
    EXPECT_LE(ticks, 20);
}

TEST(MainLoop, TheQuitStateTerminatesTheApplicationOnTheNextTick) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    EXPECT_FALSE(Application.Terminated());
    GameState = gsQuit;
    int frames = game.Backend.FramesShown;
    game.Tick();
    EXPECT_TRUE(Application.Terminated());
    EXPECT_EQ(game.Backend.FramesShown, frames) << "the quit tick draws nothing";
    // The program's loop ends there.
    Application.Run();
}

TEST(MainLoop, ABlockingPanelMessageWithoutAnswerFreezesTheTick) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Tick(4);
    Panel.MessageVisible = Panel.MessageStopsGame = true;
    Panel.MessageButton = false;
    const int32_t blink = BlinkCountdown, step = StepCountdown;
    const int frames = game.Backend.FramesShown;
    game.Tick(30);
    EXPECT_EQ(BlinkCountdown, blink);
    EXPECT_EQ(StepCountdown, step);
    EXPECT_EQ(game.Backend.FramesShown, frames) << "nothing is drawn";
    Panel.MessageVisible = Panel.MessageStopsGame = false;
    game.Tick();
    EXPECT_EQ(BlinkCountdown, blink - 1) << "the counters go on once the box is closed";
}

TEST(MainLoop, ABlockingPanelMessageWithAnAnswerKeepsTheCountersButDraws) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    Panel.MessageVisible = Panel.MessageStopsGame = Panel.MessageButton = true;
    const int32_t blink = BlinkCountdown;
    const int frames = game.Backend.FramesShown;
    game.Tick(5);
    EXPECT_EQ(BlinkCountdown, blink);
    EXPECT_EQ(game.Backend.FramesShown, frames + 5);
}

TEST(MainLoop, ABattleTickConsumesTheKeyAndReseedsFromTheTimeOfDay) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    GameState = gsBattle;
    game.KeyDown('A');
    EXPECT_EQ(KeyCode, 'A');
    game.Tick();
    EXPECT_EQ(KeyCode, 0);
    // The test clock reads 12:00:00 plus the milliseconds that have run since its start.
    const int64_t ms = game.Backend.TestClock.DateTimeMs() % 86400000;
    EXPECT_EQ(RandSeed, uint32_t(ms));
    EXPECT_EQ(GameState, gsBattle);
}

TEST(MainLoop, TwoBattleTicksDrawUnrelatedRandomNumbers) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    GameState = gsBattle;
    RandSeed = 1;
    game.Tick();
    const uint32_t first = RandSeed;
    Random(1000);
    game.Tick();
    EXPECT_NE(RandSeed, first);
    const int64_t ms = game.Backend.TestClock.DateTimeMs() % 86400000;
    EXPECT_EQ(RandSeed, uint32_t(ms)) << "the draw before the tick leaves no trace";
}

TEST(MainLoop, TheMenuStateKeepsItsKeyForTheMenu) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.KeyDown(VK_ESCAPE);
    game.Tick();
    EXPECT_EQ(GameState, gsMenu) << "Esc on the menu does not quit";
    EXPECT_FALSE(Application.Terminated());
}

TEST(MainLoop, EscInABattleOpensTheMenuAndRemembersTheBattleView) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    GameState = gsRecruit;
    game.KeyDown(VK_ESCAPE);
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(ReturnState, gsRecruit);
    EXPECT_EQ(KeyCode, 0);
}

TEST(MainLoop, EscWhileTypingAChatLineStaysInTheBattle) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    GameState = gsBattle;
    ChatActive = true;
    game.KeyDown(VK_ESCAPE);
    EXPECT_EQ(GameState, gsBattle);
    EXPECT_EQ(KeyCode, VK_ESCAPE);
}

TEST(MainLoop, AChatLineTypedWithShiftHeldIsUpperCaseUntilShiftIsReleased) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    GameState = gsBattle;
    ChatActive = true;
    // Each letter is pressed and released while Shift stays held; the chat reads the key
    // before the next one comes (as its tick does).
    std::string typed;
    const auto type = [&](char letter, TShiftState shift) {
        game.KeyDown(uint16_t(letter), shift);
        typed += char(KeyCode);
        KeyCode = 0;
        game.KeyUp(uint16_t(letter), shift);
    };
    game.KeyDown(VK_SHIFT, ssShift);
    KeyCode = 0;
    for (char c : std::string("VOST")) type(c, ssShift);
    EXPECT_EQ(typed, "VOST");
    EXPECT_TRUE(ShiftDown);
    game.KeyUp(VK_SHIFT, 0);
    EXPECT_FALSE(ShiftDown);
    typed.clear();
    for (char c : std::string("RANE")) type(c, 0);
    EXPECT_EQ(typed, "rane");
    // Outside a chat line letters stay as their keys.
    ChatActive = false;
    typed.clear();
    type('Q', 0);
    EXPECT_EQ(typed, "Q");
}

TEST(MainLoop, AHeldKeyRepeatsOnlyAfterItsPressWasConsumed) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    GameState = gsBattle;
    game.KeyDown('B');
    KeyCode = 'B';
    game.KeyDown('C');
    EXPECT_EQ(KeyCode, 'C');
    game.KeyDown('C'); // a repeat of the held key before any tick
    EXPECT_EQ(KeyCode, 'C');
    game.Tick();
    EXPECT_EQ(KeyCode, 0);
    game.KeyDown('C');
    EXPECT_EQ(KeyCode, 'C') << "after the tick the repeat counts again";
}

TEST(MainLoop, TheTimerRestsWhileTheWindowHasNoFocus) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    TPlatformEvent e;
    e.Type = TPlatformEvent::Kind::FocusLost;
    game.Post(e);
    const int32_t blink = BlinkCountdown;
    for (int i = 0; i < 40; ++i) {
        game.Backend.TestClock.Advance(50);
        Application.HandleMessage(false);
    }
    EXPECT_EQ(BlinkCountdown, blink);
    e.Type = TPlatformEvent::Kind::FocusGained;
    game.Post(e);
    game.Tick(3);
    EXPECT_EQ(BlinkCountdown, blink - 3) << "no burst of missed ticks when the focus returns";
}

TEST(MainLoop, ClicksAndMovesAreRecordedInDisplayPixels) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.MouseMove(320, 200);
    EXPECT_EQ(MouseX, 320);
    EXPECT_EQ(MouseY, 200);
    game.Click(10, 470, TMouseButton::mbRight);
    EXPECT_EQ(MouseX, 10);
    EXPECT_EQ(MouseY, 470);
    EXPECT_TRUE(ButtonUp);
    EXPECT_EQ(MouseButton, 0) << "in the menu a release clears the pending click";
    GameState = gsBattle;
    game.Click(5, 6, TMouseButton::mbRight);
    EXPECT_EQ(MouseButton, 2) << "in the battle view the click waits for the tick";
}

TEST(MainLoop, TheCodeWordsSwitchLimitedSight) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Type("jsyvmsxbkzgho");
    EXPECT_FALSE(SightLimited);
    game.Type("xxSJSQFMMYCADBQ");
    EXPECT_TRUE(SightLimited);
    NetGameRunning = true;
    game.Type("JSYVMSXBKZGHO");
    EXPECT_TRUE(SightLimited) << "code words do nothing in a network game";
}

// An idle menu hands the window nothing to show: the menu is drawn in full every tick,
// yet the picture is the same, so no rectangle is changed; a button lit by the pointer is
// handed on as a part of the screen, not the whole, and the shown frame is the surface.
TEST(MainLoop, AnIdleMenuShowsNoChangeAndALitButtonOnlyItsPart) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.MouseMove(5, 5);
    ASSERT_TRUE(game.SettleMenu());
    game.Tick(25); // past a blink of either phase
    const std::vector<uint32_t> settled = game.Backend.LastFrame;
    for (int tick = 0; tick < 30; ++tick) {
        const int frames = game.Backend.FramesShown;
        const int64_t changed = game.Backend.ChangedPixels;
        game.Tick();
        EXPECT_GT(game.Backend.FramesShown, frames) << "every tick still flips";
        EXPECT_EQ(game.Backend.ChangedPixels, changed) << "tick " << tick;
    }
    EXPECT_EQ(game.Backend.LastFrame, settled);

    // A button of the main menu under the pointer.
    const MenuRegion& button = Menu.Region(1, 6);
    game.MouseMove((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
    int64_t largest = 0, shown = 0;
    for (int tick = 0; tick < 4; ++tick) {
        const int64_t before = game.Backend.ChangedPixels;
        game.Tick();
        largest = std::max(largest, game.Backend.ChangedPixels - before);
        shown += game.Backend.ChangedPixels - before;
    }
    EXPECT_GT(shown, 0) << "the lit button is shown";
    EXPECT_LT(largest, int64_t(640) * 480 / 2) << "only the part around it";
    EXPECT_NE(game.Backend.LastFrame, settled);
}
