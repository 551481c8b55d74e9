// The services a platform gives the application object and the display: the program's
// own path, the clock, the event queue, one window showing frames, message boxes.
// The SDL backend serves the real game, the headless backend the tests.
#pragma once

#include "platform/Clock.h"
#include "platform/PlatformEvents.h"

#include <cstdint>
#include <span>
#include <string>

// A rectangle of a shown frame: columns X..X+Width-1, rows Y..Y+Height-1.
struct TFrameRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TFrameRect&) const = default;
};

enum class TMessageButtons : uint8_t { mbOK, mbOKCancel, mbYesNo };
enum : int { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class TPlatformBackend {
public:
    virtual ~TPlatformBackend() = default;

    virtual std::string ExecutableName() = 0; // full path of the running program
    virtual TClock& Clock() = 0;

    // Takes the next pending event; false when there is none.
    virtual bool PollEvent(TPlatformEvent& event) = 0;
    // Idles until an event is pending or the steady clock reaches the time given.
    virtual void WaitEvent(int64_t untilSteadyMs) = 0;

    // Shows the window for a display of the size given: on the whole desktop when
    // fullScreen, scaled with its aspect kept. Called again to change the size.
    virtual bool OpenDisplay(int width, int height, bool fullScreen) = 0;
    virtual void CloseDisplay() = 0;
    // Shows a frame of 0x00RRGGBB pixels, width x height, rows top-down, no padding.
    // Changed lists where it differs from the frame shown before (the whole frame after
    // the display was opened); outside them it is that frame. Empty: nothing changed, and
    // the window may be left as it is.
    virtual void ShowFrame(const uint32_t* pixels, int width, int height,
                           std::span<const TFrameRect> changed) = 0;

    virtual void SetTitle(const std::string& title) = 0;
    // A modal message box; text and caption in code page 1250. Returns an mr* result.
    virtual int MessageBox(const std::string& text, const std::string& caption,
                           TMessageButtons buttons) = 0;
};
