// The battle control's side of the map's door (battlefield/UnitMapHooks.h): the first turn
// when the opening briefing is over, and the undo forgotten when a unit's hex changed.
#include "battlefield/UnitMapHooks.h"

#include "control/UnitControl.h"

void MapFirstTurn() {
    Control.BeginFirstTurn();
}

void MapUnitHexChanged() {
    Control.UndoUnit = -1;
}
