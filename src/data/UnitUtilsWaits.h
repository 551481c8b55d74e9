// The waits that pump the application's messages: a door. Declared here, on the lowest
// floor, so that any unit may wait; defined in app/UnitUtilsWaits.cpp, on the floor that
// owns the application and its message loop.
#pragma once

#include <cstdint>

// Pumps messages with the timer off until the first queued message is of Kind or of
// kind 12 (the peer stopped the game), which stays queued; other messages are dropped.
// Also returns when the application is asked to terminate or the session is gone, when no
// such message can come. Returns true when the message arrived.
bool WaitForMessage(uint8_t Kind);

// Count times: pumps messages until the clock's reading changes.
void WaitTicks(int32_t Count);
