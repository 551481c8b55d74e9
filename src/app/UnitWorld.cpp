// The order of the battle subsystems within a tick and within a frame.
#include "app/UnitWorld.h"

#include "app/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"

TWorld World;

void TWorld::LogicTick() {
    // Re-seeded from the time of day, so draws of one tick are unrelated to those before.
    TTimeOfDay t = Application.Clock().TimeOfDay();
    RandSeed = uint32_t(((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond);
    // Then, in this order: the panel's mouse handling, the battle control tick, the ground
    // tick, the map tick, the units, the visual effects and the weather.
    KeyCode = 0; // a key press is seen by exactly one battle tick
}

void TWorld::Frame(bool Restore) {
    (void)Restore;
    if (!DXDraw || !DXDraw->CanDraw()) return;
    // Ground and map marks without recording, units recorded, effects, weather and the
    // units' overlay saved and recorded, the panel, its top layer; then all or only the
    // recorded rectangles are presented and, with Restore, the saved sprites taken off.
}
