// The application object: title, the message loop that delivers platform events to the
// form's handlers and fires the timers, message pumping for nested waits, termination,
// the program's own name and modal message boxes.
#pragma once

#include "platform/PlatformBackend.h"

#include <functional>
#include <string>
#include <vector>

class TDXTimer;

class TApplication {
public:
    void Initialize(TPlatformBackend& backend);
    TPlatformBackend& Backend() { return *PlatformBackend; }
    TClock& Clock() { return PlatformBackend->Clock(); }

    const std::string& Title() const { return AppTitle; }
    void SetTitle(const std::string& title);
    std::string ExeName() const; // full path of the program

    // Runs until Terminate: pumps events and fires the timers that are due.
    void Run();
    // One round of the loop: deliver pending events, fire due timers; when nothing was
    // due and Wait is set, idle until the next event or timer.
    void HandleMessage(bool wait);
    // Delivers the pending events to the handlers (the nested waits' pump). Timers do
    // not fire here, so a tick never runs inside another.
    void ProcessMessages();

    void Terminate() { IsTerminated = true; }
    bool Terminated() const { return IsTerminated; }
    bool Active() const { return IsActive; } // the window has the focus

    int MessageBox(const std::string& text, const std::string& caption,
                   TMessageButtons buttons = TMessageButtons::mbOK);

    void AddTimer(TDXTimer* timer);
    void RemoveTimer(TDXTimer* timer);
    // Extra sources of events polled by ProcessMessages (the network session).
    void AddMessagePump(void* owner, std::function<void()> pump);
    void RemoveMessagePump(void* owner);

    // The form's handlers. Keys are virtual-key codes; a handler may set Key to 0 to mark
    // it handled.
    std::function<void(uint16_t& key, TShiftState shift)> OnKeyDown;
    std::function<void(char& key)> OnKeyPress;
    std::function<void(uint16_t& key, TShiftState shift)> OnKeyUp;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;
    std::function<void()> OnPaint;

    // Delivers one event to the handlers, as the loop does (tests inject through here).
    void Dispatch(const TPlatformEvent& event);

private:
    struct TPump {
        void* Owner;
        std::function<void()> Pump;
    };

    TPlatformBackend* PlatformBackend = nullptr;
    std::string AppTitle;
    bool IsTerminated = false;
    bool IsActive = true;
    std::vector<TDXTimer*> Timers;
    std::vector<TPump> Pumps;
};

extern TApplication Application;
