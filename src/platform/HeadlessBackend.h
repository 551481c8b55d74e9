// The platform for tests: no window, a test clock, events injected by the test, the last
// shown frame kept for reading, and message boxes recorded (and answered from a script)
// instead of shown.
#pragma once

#include "platform/PlatformBackend.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class THeadlessBackend final : public TPlatformBackend {
public:
    explicit THeadlessBackend(std::string executableName) : ExeName(std::move(executableName)) {}

    std::string ExecutableName() override { return ExeName; }
    TClock& Clock() override { return TestClock; }
    bool PollEvent(TPlatformEvent& event) override;
    void WaitEvent(int64_t untilSteadyMs) override;
    bool OpenDisplay(int width, int height, bool fullScreen) override;
    void CloseDisplay() override { DisplayOpen = false; }
    // Takes only the changed rectangles into LastFrame (the whole frame when its size
    // changed), so a rectangle the display leaves out shows as a stale picture in tests.
    void ShowFrame(const uint32_t* pixels, int width, int height,
                   std::span<const TFrameRect> changed) override;
    void SetTitle(const std::string& title) override { Title = title; }
    int MessageBox(const std::string& text, const std::string& caption,
                   TMessageButtons buttons) override;

    void Post(const TPlatformEvent& event) { Events.push_back(event); }

    struct TMessageBoxRecord {
        std::string Text, Caption;
        TMessageButtons Buttons;
    };

    TTestClock TestClock;
    std::string ExeName;
    std::string Title;
    bool DisplayOpen = false;
    bool DisplayFullScreen = false;
    int DisplayWidth = 0, DisplayHeight = 0;
    bool FailOpenDisplay = false; // a test of a display that cannot be opened
    std::vector<uint32_t> LastFrame; // 0x00RRGGBB
    int FrameWidth = 0, FrameHeight = 0;
    int FramesShown = 0;
    std::vector<TFrameRect> LastChanged; // the changed rectangles of the last frame
    int64_t ChangedPixels = 0;           // the area of every changed rectangle shown so far
    std::vector<TMessageBoxRecord> MessageBoxes;
    std::deque<int> MessageBoxAnswers; // answers given in turn; mrOk when none is left
    std::deque<TPlatformEvent> Events;
    // Called when a message loop waits with no event left, before the clock moves on: a
    // test can act there as a user would (press a key during a slide).
    std::function<void()> OnIdle;
};
