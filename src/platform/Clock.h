// The one clock of the game: a steady count of milliseconds for the timer and the local
// date-time for seeds and waits. Tests use the test clock, which moves only when told.
#pragma once

#include <cstdint>

struct TTimeOfDay {
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

class TClock {
public:
    virtual ~TClock() = default;
    virtual int64_t SteadyMs() = 0;   // monotonic milliseconds, for the timer
    virtual int64_t DateTimeMs() = 0; // local date-time in milliseconds since 1970-01-01
    TTimeOfDay TimeOfDay();
};

class TSystemClock final : public TClock {
public:
    int64_t SteadyMs() override;
    int64_t DateTimeMs() override;
};

// Starts at 12:00:00.000 on 2000-01-01 and advances only through Advance.
class TTestClock final : public TClock {
public:
    int64_t SteadyMs() override { return Elapsed; }
    int64_t DateTimeMs() override { return Start + Elapsed; }
    void Advance(int64_t ms) { Elapsed += ms; }
    void AdvanceTo(int64_t steadyMs) {
        if (steadyMs > Elapsed) Elapsed = steadyMs;
    }

private:
    static constexpr int64_t Start = 946728000000; // 2000-01-01 12:00:00
    int64_t Elapsed = 0;
};
