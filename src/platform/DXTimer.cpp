// Timer scheduling on the application's clock.
#include "platform/DXTimer.h"

#include "platform/Application.h"

// Registers with the application and keeps the time of the next tick, which FireIfDue compares
// with the time it is given.
TDXTimer::TDXTimer() { Application.AddTimer(this); }

TDXTimer::~TDXTimer() { Application.RemoveTimer(this); }

void TDXTimer::SetEnabled(bool enabled) {
    if (enabled && !IsEnabled) DueMs = Application.Clock().SteadyMs() + Interval;
    IsEnabled = enabled;
}

void TDXTimer::Restart(int64_t nowMs) { DueMs = nowMs + Interval; }

bool TDXTimer::FireIfDue(int64_t nowMs, bool applicationActive) {
    if (!IsEnabled || Firing || !OnTimer) return false;
    if (ActiveOnly && !applicationActive) return false;
    if (nowMs < DueMs) return false;
    int64_t interval = Interval > 0 ? Interval : 1;
    int lag = int((nowMs - DueMs) / interval);
    // With a 50 ms interval and a tick due at 1000, a call at 1030 has lag 0 and keeps the beat at
    // 1050; at 1120 the lag is 2 and the next is due at 1170.
    DueMs = lag > 0 ? nowMs + interval : DueMs + interval;
    struct TFiring {
        bool& Flag;
        explicit TFiring(bool& f) : Flag(f) { Flag = true; }
        ~TFiring() { Flag = false; }
    } firing(Firing);
    OnTimer(lag);
    return true;
}
