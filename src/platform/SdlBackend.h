// The platform of the real game, over SDL2: one borderless window on the whole desktop
// showing the display scaled with its aspect kept (letterboxed), events turned into
// virtual-key codes and display pixels, and SDL's message boxes.
#pragma once

#include "platform/PlatformBackend.h"

#include <memory>

class TSdlBackend final : public TPlatformBackend {
public:
    TSdlBackend();
    ~TSdlBackend() override;

    std::string ExecutableName() override;
    TClock& Clock() override { return SystemClock; }
    bool PollEvent(TPlatformEvent& event) override;
    void WaitEvent(int64_t untilSteadyMs) override;
    bool OpenDisplay(int width, int height, bool fullScreen) override;
    void CloseDisplay() override;
    // Uploads only the changed rectangles; presents nothing when none changed.
    void ShowFrame(const uint32_t* pixels, int width, int height,
                   std::span<const TFrameRect> changed) override;
    void SetTitle(const std::string& title) override;
    int MessageBox(const std::string& text, const std::string& caption,
                   TMessageButtons buttons) override;

private:
    struct TState;
    // Shows the texture again: the window was uncovered, shown or resized.
    void Repaint();
    std::unique_ptr<TState> State;
    TSystemClock SystemClock;
};

// The virtual-key code of an SDL key (its keycode and scancode), 0 for keys the game
// does not know. Letters give 65..90 whatever the layout's case; on a layout whose key
// gives no Latin letter, the letter at that place of a US keyboard.
uint16_t VirtualKeyOfSdlKey(int sdlKeycode, int sdlScancode);
