// The tick timer: fires its handler every Interval milliseconds from the application's
// loop while enabled and, with ActiveOnly, only while the window has the focus.
#pragma once

#include <cstdint>
#include <functional>

class TDXTimer {
public:
    TDXTimer();
    ~TDXTimer();
    TDXTimer(const TDXTimer&) = delete;
    TDXTimer& operator=(const TDXTimer&) = delete;

    bool Enabled() const { return IsEnabled; }
    void SetEnabled(bool enabled);

    static constexpr int DefaultInterval = 50; // milliseconds: the game's 20 ticks a second
    int Interval = DefaultInterval;            // milliseconds
    bool ActiveOnly = true;
    std::function<void(int lagCount)> OnTimer;

    // Called by the application's loop; fires the handler once when due. A timer that
    // fell behind (a long tick) drops the missed ticks rather than firing a burst.
    bool FireIfDue(int64_t nowMs, bool applicationActive);
    int64_t NextDue() const { return DueMs; }
    // Counts the interval again from now (the focus came back: no burst of missed ticks).
    void Restart(int64_t nowMs);

private:
    bool IsEnabled = false;
    bool Firing = false;
    int64_t DueMs = 0;
};
