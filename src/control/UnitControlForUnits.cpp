// The battle control's side of the units' door (units/UnitActiveHooks.h): the selection, the
// acting unit and the fight count of a simultaneous turn, and the battle's win reward.
#include "units/UnitActiveHooks.h"

#include "control/UnitControl.h"
#include "data/UnitUtils.h"

void ControlDeselectAll() {
    Control.DeselectAll();
}

void ControlSetSelected(int32_t Unit) {
    Control.SetSelected(Unit);
}

int32_t ControlSimultaneousActor() {
    return SimultaneousActor;
}

int32_t ControlLowerPendingCombat() {
    PendingCombat = Saturate(int64_t(PendingCombat) - 1);
    return PendingCombat;
}

int32_t ControlWinReward() {
    return WinReward;
}
