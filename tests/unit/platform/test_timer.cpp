// The timer and the message loop: ticks only while enabled and focused, never inside the
// message pump, no burst after a pause; events reach the handlers; keys from SDL's codes.
#include "platform/Application.h"
#include "platform/DXTimer.h"
#include "platform/HeadlessBackend.h"
#include "platform/SdlBackend.h"

#include <SDL_keycode.h>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds this fixture anew for each test, so the clock, the posted events, the recorded
// message boxes and the Fired count start fresh, while Application is shared and has to be
// initialized again with the new backend.
struct LoopFixture : ::testing::Test {
    THeadlessBackend Backend{"/tmp/vostrane"};
    int Fired = 0;
    void SetUp() override { Application.Initialize(Backend); }
    // Runs the loop as the program does for the given milliseconds of the test clock.
    void RunFor(TDXTimer&, int64_t ms) {
        // Nothing here moves the test clock, so the loop ends only because HandleMessage(true)
        // lets time pass; the tests that pass false advance the clock by hand.
        const int64_t end = Backend.TestClock.SteadyMs() + ms;
        while (Backend.TestClock.SteadyMs() < end) Application.HandleMessage(true);
    }
};

} // namespace

TEST_F(LoopFixture, FiresEveryIntervalOnlyWhileEnabled) {
    TDXTimer timer;
    timer.OnTimer = [this](int) { ++Fired; };
    RunFor(timer, 500);
    EXPECT_EQ(Fired, 0) << "a timer is created disabled";
    timer.SetEnabled(true);
    RunFor(timer, 1000);
    // At 50 ms an interval, 1000 ms holds 20 ticks; 19 is accepted too, as the last one may fall
    // on the edge of the period.
    EXPECT_GE(Fired, 19);
    EXPECT_LE(Fired, 20);
    timer.SetEnabled(false);
    const int before = Fired;
    RunFor(timer, 1000);
    EXPECT_EQ(Fired, before);
}

TEST_F(LoopFixture, NeverFiresInsideTheMessagePumpOrInsideItself) {
    TDXTimer timer;
    // depth is the number of handler calls now running and deepest its peak, so a tick raised
    // inside a tick would leave deepest at 2.
    int depth = 0, deepest = 0;
    timer.OnTimer = [&](int) {
        ++Fired;
        ++depth;
        deepest = std::max(deepest, depth);
        // A nested wait: the clock runs on, messages are pumped, the loop even runs.
        Backend.TestClock.Advance(200);
        Application.ProcessMessages();
        Application.HandleMessage(false);
        --depth;
    };
    timer.SetEnabled(true);
    // 60 ms is past the 50 ms interval, so the tick is already due when the messages are pumped;
    // it must wait for HandleMessage.
    Backend.TestClock.Advance(60);
    Application.ProcessMessages();
    EXPECT_EQ(Fired, 0);
    Application.HandleMessage(false);
    EXPECT_EQ(Fired, 1);
    EXPECT_EQ(deepest, 1);
}

TEST_F(LoopFixture, DropsMissedTicksAfterALongTick) {
    TDXTimer timer;
    timer.OnTimer = [this](int) { ++Fired; };
    timer.SetEnabled(true);
    Backend.TestClock.Advance(1000); // twenty intervals pass without a chance to tick
    // The clock stands still over these three passes: the first takes the one overdue tick, and a
    // timer that caught up on its backlog would fire again in the other two.
    Application.HandleMessage(false);
    Application.HandleMessage(false);
    Application.HandleMessage(false);
    EXPECT_EQ(Fired, 1);
}

TEST_F(LoopFixture, RestsWithoutFocusAndStartsAfreshWhenItReturns) {
    TDXTimer timer;
    timer.OnTimer = [this](int) { ++Fired; };
    timer.SetEnabled(true);
    TPlatformEvent e;
    e.Type = TPlatformEvent::Kind::FocusLost;
    Backend.Post(e);
    RunFor(timer, 1000);
    EXPECT_EQ(Fired, 0);
    EXPECT_FALSE(Application.Active());
    e.Type = TPlatformEvent::Kind::FocusGained;
    Backend.Post(e);
    // This pass delivers the focus event. Were the interval still counted from before the pause,
    // the tick would be long overdue and fire here.
    Application.HandleMessage(false);
    EXPECT_EQ(Fired, 0) << "the interval is counted again from the focus";
    RunFor(timer, 60);
    EXPECT_EQ(Fired, 1);
    timer.ActiveOnly = false;
    e.Type = TPlatformEvent::Kind::FocusLost;
    Backend.Post(e);
    RunFor(timer, 500);
    // Fired is already 1 and 500 ms holds ten intervals, so the bound leaves room for one tick
    // fewer.
    EXPECT_GE(Fired, 10) << "a timer that is not active-only ticks without focus";
}

TEST_F(LoopFixture, DeliversEventsToTheHandlersAndCloseEndsTheLoop) {
    std::vector<std::string> seen;
    Application.OnKeyDown = [&](uint16_t& k, TShiftState s) { seen.push_back("down " + std::to_string(k) + "/" + std::to_string(s)); };
    Application.OnKeyUp = [&](uint16_t& k, TShiftState) { seen.push_back("up " + std::to_string(k)); };
    Application.OnKeyPress = [&](char& c) { seen.push_back(std::string("char ") + c); };
    Application.OnMouseDown = [&](TMouseButton b, TShiftState, int x, int y) {
        seen.push_back("press " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    Application.OnPaint = [&] { seen.push_back("paint"); };
    auto post = [&](TPlatformEvent::Kind kind, uint16_t key = 0, char c = 0) {
        TPlatformEvent e;
        e.Type = kind;
        e.Key = key;
        e.Char = c;
        // Only the key press carries a shift state, which is the 1 in "down 65/1".
        e.Shift = kind == TPlatformEvent::Kind::KeyDown ? ssShift : 0;
        e.Button = TMouseButton::mbRight;
        e.X = 7;
        e.Y = 9;
        Backend.Post(e);
    };
    post(TPlatformEvent::Kind::KeyDown, 65);
    post(TPlatformEvent::Kind::KeyChar, 0, 'a');
    post(TPlatformEvent::Kind::KeyUp, 65);
    post(TPlatformEvent::Kind::MouseDown);
    post(TPlatformEvent::Kind::Expose);
    // The close request goes last, since it is what makes Run return; events are handled in the
    // order posted, so the others come first.
    post(TPlatformEvent::Kind::CloseRequest);
    Application.Run();
    EXPECT_EQ(seen, (std::vector<std::string>{"down 65/1", "char a", "up 65", "press 1 7,9", "paint"}));
    EXPECT_TRUE(Application.Terminated());
    // The handlers hold references to locals of this test, and Application outlives them, so they
    // must be cleared before the test returns.
    Application.OnKeyDown = nullptr;
    Application.OnKeyUp = nullptr;
    Application.OnKeyPress = nullptr;
    Application.OnMouseDown = nullptr;
    Application.OnPaint = nullptr;
}

TEST_F(LoopFixture, AnErrorInAHandlerIsShownAndTheLoopGoesOn) {
    TDXTimer timer;
    timer.OnTimer = [this](int) {
        // The count goes up before the throw, so the second tick takes the other path and
        // terminates. If the error stopped the timer or the loop, that tick would never come.
        if (++Fired == 1) throw std::runtime_error("something broke");
        Application.Terminate();
    };
    timer.SetEnabled(true);
    Application.SetTitle("Vostrane");
    Application.Run();
    EXPECT_EQ(Fired, 2);
    ASSERT_EQ(Backend.MessageBoxes.size(), 1u);
    EXPECT_EQ(Backend.MessageBoxes[0].Text, "something broke");
}

struct KeyCase {
    // In SDL the keycode follows the keyboard layout and the scancode the key's place on the
    // board.
    int Keycode, Scancode;
    uint16_t VirtualKey;
};

TEST(SdlKeys, BecomeTheVirtualKeyCodesTheGameReads) {
    // The keycode decides where it is a Latin letter: q at the place of A gives 81. Code 0x0444 is
    // not one, so the scancode decides and gives 65. Left and right Shift share one code, as do
    // Return and keypad Enter. Period is 190, not its character code 46, which belongs to Delete.
    const KeyCase cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 65},           {SDLK_z, SDL_SCANCODE_Z, 90},
        {SDLK_q, SDL_SCANCODE_A, 81},           // a French layout: the letter printed on the key
        {0x0444, SDL_SCANCODE_A, 65},           // a Cyrillic layout: the letter at that place
        {SDLK_0, SDL_SCANCODE_0, 48},           {SDLK_9, SDL_SCANCODE_9, 57},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27}, {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13}, {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16}, {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17},   {SDLK_RALT, SDL_SCANCODE_RALT, 18},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 190}, {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
        {SDLK_UP, SDL_SCANCODE_UP, 38},         {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},     {SDLK_F1, SDL_SCANCODE_F1, 112},
        {SDLK_F12, SDL_SCANCODE_F12, 123},      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13}, {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(VirtualKeyOfSdlKey(c.Keycode, c.Scancode), c.VirtualKey) << c.Keycode;
    // A key with no virtual code here gives 0.
    EXPECT_EQ(VirtualKeyOfSdlKey(SDLK_APPLICATION, SDL_SCANCODE_APPLICATION), 0);
}
