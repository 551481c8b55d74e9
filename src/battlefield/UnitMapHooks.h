// The map's calls up into the battle control, which stands on a floor above the map. A
// door: each function is the one place its call goes through; the control defines the
// bodies on its own floor (control/UnitControlForMap.cpp).
#pragma once

// The opening briefing is over in a battle without a network peer: the side to move
// begins the battle's first turn (Control.BeginFirstTurn).
void MapFirstTurn();

// A unit's hex changed outside a move (a fallen target's patch struck it down): the move
// that could be taken back can no longer be (Control.UndoUnit := -1).
void MapUnitHexChanged();
