// The system clock and the time-of-day split shared by every clock.
#include "platform/Clock.h"

#include <ctime>

// Reads the system's clocks as milliseconds and splits any clock's local date-time into the hour,
// minute, second and millisecond of its day.
TTimeOfDay TClock::TimeOfDay() {
    int64_t ms = DateTimeMs() % 86400000;
    // Before 1970 the remainder is negative: -1 becomes 86399999, which is 23:59:59.999.
    if (ms < 0) ms += 86400000;
    TTimeOfDay t;
    t.Millisecond = int(ms % 1000);
    t.Second = int(ms / 1000 % 60);
    t.Minute = int(ms / 60000 % 60);
    t.Hour = int(ms / 3600000);
    return t;
}

int64_t TSystemClock::SteadyMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t TSystemClock::DateTimeMs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    time_t seconds = ts.tv_sec;
    localtime_r(&seconds, &local);
    // Adding the zone's offset makes the count local, as TimeOfDay needs.
    return (int64_t(seconds) + local.tm_gmtoff) * 1000 + ts.tv_nsec / 1000000;
}
