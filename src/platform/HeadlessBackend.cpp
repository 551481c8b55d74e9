// The test platform's event queue, clock and recorded output.
#include "platform/HeadlessBackend.h"

#include <algorithm>

// Feeds a message loop from a queue of posted events and moves the test clock itself, so nothing
// here waits in real time. An empty poll adds 1 ms, and a wait jumps straight to its deadline
// unless an event is there. Shown frames, display state and message boxes are stored for a test to
// read.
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
    // The callback may post events, so the queue is checked again before the clock jumps.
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

void THeadlessBackend::ShowFrame(const uint32_t* pixels, int width, int height,
                                 std::span<const TFrameRect> changed) {
    // The stored size starts at 0 x 0, so the first frame is copied whole.
    if (width != FrameWidth || height != FrameHeight ||
        LastFrame.size() != size_t(width) * size_t(height)) {
        LastFrame.assign(pixels, pixels + size_t(width) * size_t(height));
    } else {
        for (const TFrameRect& r : changed) {
            // Clipped to the frame: X = -2 with Width = 5 copies columns 0 to 2.
            const int x0 = std::max(r.X, 0), x1 = std::min(r.X + r.Width, width);
            const int y0 = std::max(r.Y, 0), y1 = std::min(r.Y + r.Height, height);
            for (int y = y0; y < y1 && x0 < x1; ++y)
                std::copy(pixels + size_t(y) * width + x0, pixels + size_t(y) * width + x1,
                          LastFrame.begin() + ptrdiff_t(size_t(y) * width + x0));
        }
    }
    LastChanged.assign(changed.begin(), changed.end());
    for (const TFrameRect& r : changed) ChangedPixels += int64_t(r.Width) * r.Height;
    FrameWidth = width;
    FrameHeight = height;
    ++FramesShown;
}

int THeadlessBackend::MessageBox(const std::string& text, const std::string& caption,
                                 TMessageButtons buttons) {
    MessageBoxes.push_back({text, caption, buttons});
    // With no scripted answer left, a yes/no box gets mrYes and other boxes get mrOk.
    if (MessageBoxAnswers.empty()) return buttons == TMessageButtons::mbYesNo ? mrYes : mrOk;
    int answer = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return answer;
}
