// The battle control's side of the map's door (battlefield/UnitMapHooks.h): the first turn
// when the opening briefing is over.
#include "battlefield/UnitMapHooks.h"

#include "control/UnitControl.h"

void MapFirstTurn() {
    Control.BeginFirstTurn();
}
