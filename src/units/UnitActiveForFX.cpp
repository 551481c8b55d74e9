// TActive's side of the visual effects' door (battlefield/UnitFXUnits.h): the releases of
// the struck and death animations of the units on an effect's target hex. Only a hex of
// the grid has units on it: a follow-up aims at -1, -1 (no hex), where a unit whose map
// record lies off the grid keeps its coordinates, and that unit is told nothing.
#include "battlefield/UnitFXUnits.h"

#include "battlefield/UnitMap.h"
#include "units/UnitActive.h"

void FXStartHitAnimationAt(int32_t Column, int32_t Row) {
    if (Map.IsInside(Column, Row)) Active.StartHitAnimationAt(Column, Row);
}
void FXStartDeathAnimationAt(int32_t Column, int32_t Row) {
    if (Map.IsInside(Column, Row)) Active.StartDeathAnimationAt(Column, Row);
}
