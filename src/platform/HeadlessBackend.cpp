// The test platform's event queue, clock and recorded output.
#include "platform/HeadlessBackend.h"

bool THeadlessBackend::PollEvent(TPlatformEvent& event) {
    if (Events.empty()) {
        // Time passes while the program pumps, so that waits on the clock end.
        TestClock.Advance(1);
        return false;
    }
    event = Events.front();
    Events.pop_front();
    return true;
}

void THeadlessBackend::WaitEvent(int64_t untilSteadyMs) {
    if (Events.empty() && OnIdle) OnIdle();
    if (Events.empty()) TestClock.AdvanceTo(untilSteadyMs);
}

bool THeadlessBackend::OpenDisplay(int width, int height, bool fullScreen) {
    if (FailOpenDisplay) return false;
    DisplayOpen = true;
    DisplayFullScreen = fullScreen;
    DisplayWidth = width;
    DisplayHeight = height;
    return true;
}

void THeadlessBackend::ShowFrame(const uint32_t* pixels, int width, int height) {
    LastFrame.assign(pixels, pixels + size_t(width) * size_t(height));
    FrameWidth = width;
    FrameHeight = height;
    ++FramesShown;
}

int THeadlessBackend::MessageBox(const std::string& text, const std::string& caption,
                                 TMessageButtons buttons) {
    MessageBoxes.push_back({text, caption, buttons});
    if (MessageBoxAnswers.empty()) return buttons == TMessageButtons::mbYesNo ? mrYes : mrOk;
    int answer = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return answer;
}
