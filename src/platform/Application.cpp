// The message loop: events to handlers, timers when due, idling in between.
#include "platform/Application.h"

#include "platform/DXTimer.h"

#include <algorithm>
#include <exception>

// Drives the program through one shared object: Run repeats HandleMessage, which drains the
// backend's events through Dispatch, runs the registered pumps, fires due timers and then idles.
// Initialize must come first, because the other calls reach the clock, the window and the events
// through the stored backend pointer, which is not owned here. Terminate only sets a flag, which
// the loop tests between its steps.
TApplication Application;

void TApplication::Initialize(TPlatformBackend& backend) {
    PlatformBackend = &backend;
    IsTerminated = false;
    IsActive = true;
}

void TApplication::SetTitle(const std::string& title) {
    AppTitle = title;
    PlatformBackend->SetTitle(title);
}

std::string TApplication::ExeName() const { return PlatformBackend->ExecutableName(); }

void TApplication::Run() {
    while (!IsTerminated) {
        // An error that escapes a handler is shown in a message box and the loop goes
        // on: one failed event must not end the player's game.
        try {
            HandleMessage(true);
        } catch (const std::exception& e) {
            MessageBox(e.what(), AppTitle);
        }
    }
}

void TApplication::HandleMessage(bool wait) {
    ProcessMessages();
    if (IsTerminated) return;
    int64_t now = Clock().SteadyMs();
    // The wait's deadline is at most 100 ms ahead, so an idle loop still comes round to the pumps
    // when no timer is near.
    int64_t next = now + 100;
    bool fired = false;
    // A copy: a timer's handler may create or free timers.
    std::vector<TDXTimer*> timers = Timers;
    for (TDXTimer* timer : timers) {
        // A handler earlier in this round may have removed this timer and freed it, so its address
        // is looked up in the live list before the pointer is used.
        if (std::find(Timers.begin(), Timers.end(), timer) == Timers.end()) continue;
        if (timer->FireIfDue(now, IsActive)) fired = true;
        // Timers held back by lost focus do not shorten the wait. With now at 5000, a timer due at
        // 5030 brings the deadline from 5100 down to 5030.
        if (timer->Enabled() && (IsActive || !timer->ActiveOnly))
            next = std::min(next, timer->NextDue());
        if (IsTerminated) return;
    }
    // After a timer has fired the wait is skipped, so events that arrived meanwhile are delivered
    // at once.
    if (wait && !fired) PlatformBackend->WaitEvent(next);
}

void TApplication::ProcessMessages() {
    TPlatformEvent event;
    while (PlatformBackend->PollEvent(event)) Dispatch(event);
    for (size_t i = 0; i < Pumps.size(); ++i) Pumps[i].Pump();
}

void TApplication::Dispatch(const TPlatformEvent& event) {
    using Kind = TPlatformEvent::Kind;
    switch (event.Type) {
    case Kind::KeyDown: {
        // The event is const while the handler takes the key by reference, so it gets a local copy
        // to change.
        uint16_t key = event.Key;
        if (OnKeyDown) OnKeyDown(key, event.Shift);
        break;
    }
    case Kind::KeyUp: {
        uint16_t key = event.Key;
        if (OnKeyUp) OnKeyUp(key, event.Shift);
        break;
    }
    case Kind::KeyChar: {
        char c = event.Char;
        if (OnKeyPress) OnKeyPress(c);
        break;
    }
    case Kind::MouseMove:
        if (OnMouseMove) OnMouseMove(event.Shift, event.X, event.Y);
        break;
    case Kind::MouseDown:
        if (OnMouseDown) OnMouseDown(event.Button, event.Shift, event.X, event.Y);
        break;
    case Kind::MouseUp:
        if (OnMouseUp) OnMouseUp(event.Button, event.Shift, event.X, event.Y);
        break;
    case Kind::FocusGained:
        // Only a real return from the inactive state restarts the timers; a repeated focus event
        // leaves them running as they were.
        if (!IsActive)
            for (TDXTimer* timer : Timers) timer->Restart(Clock().SteadyMs());
        IsActive = true;
        break;
    case Kind::FocusLost: IsActive = false; break;
    case Kind::CloseRequest: Terminate(); break;
    case Kind::Expose:
        if (OnPaint) OnPaint();
        break;
    }
}

int TApplication::MessageBox(const std::string& text, const std::string& caption,
                             TMessageButtons buttons) {
    return PlatformBackend->MessageBox(text, caption, buttons);
}

void TApplication::AddTimer(TDXTimer* timer) { Timers.push_back(timer); }

void TApplication::RemoveTimer(TDXTimer* timer) {
    Timers.erase(std::remove(Timers.begin(), Timers.end(), timer), Timers.end());
}

void TApplication::AddMessagePump(void* owner, std::function<void()> pump) {
    Pumps.push_back({owner, std::move(pump)});
}

void TApplication::RemoveMessagePump(void* owner) {
    // Every pump registered under this owner goes, and an unknown owner changes nothing.
    std::erase_if(Pumps, [owner](const TPump& p) { return p.Owner == owner; });
}
