// The order of the battle subsystems within a tick and within a frame.
#include "app/UnitWorld.h"

#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

TWorld World;

void TWorld::LogicTick() {
    // Re-seeded from the time of day, so draws of one tick are unrelated to those before.
    TTimeOfDay t = Application.Clock().TimeOfDay();
    RandSeed = uint32_t(((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond);
    // Then, in this order: the panel's mouse handling, the battle control tick, the ground
    // tick, the map tick, the units, the visual effects and the weather.
    // Hook (UnitPanel): the panel's mouse handling.
    Control.ControlTick(); // turns, keys, the computer opponent
    Ground.GroundTick();
    Map.MapTick();
    Active.UpdateUnits(); // movement, animation, combat results, the battle's end
    FX.FXTick();          // the visual effects
    // Hook (UnitWeather): the weather tick.
    KeyCode = 0; // a key press is seen by exactly one battle tick
}

void TWorld::Frame(bool Restore) {
    if (!DXDraw || !DXDraw->CanDraw()) return;
    FullRedraw = false;
    Photo.ClearRecords();
    Photo.SetRecordMode(rmDrawOnly); // the ground, then the map's markings
    Ground.DrawGround();
    Map.DrawMapMarks();
    Photo.SetRecordMode(rmRecordOnly); // the units, redrawn by the next frame anyway
    Active.DrawUnits();
    Photo.SetRecordMode(rmSaveAndRecord); // effects, weather, the units' overlay
    FX.DrawEffects();
    // Hook (UnitWeather): the weather.
    Active.DrawUnitLabels();
    Photo.SetRecordMode(rmDrawOnly);      // the panel
    Photo.SetRecordMode(rmSaveAndRecord); // the panel's top layer
    // When the map view redrew the whole battlefield, everything is presented; and once
    // more on the other display surface.
    const TDirectDrawSurface* target = &DXDraw->Surface();
    const bool whole = FullRedraw;
    const bool again = PresentAllAgain && target != FullSurface;
    if (whole) {
        FullSurface = target;
        PresentAllAgain = true;
    } else if (again) {
        PresentAllAgain = false;
    }
    if (whole || again)
        Photo.PresentAll();
    else
        Photo.PresentDirty();
    if (Restore) Photo.RestoreSaved();
}
