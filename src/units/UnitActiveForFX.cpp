// TActive's side of the visual effects' door (battlefield/UnitFXUnits.h): the releases of
// the struck and death animations of the units on an effect's target hex.
#include "battlefield/UnitFXUnits.h"

#include "units/UnitActive.h"

void FXStartHitAnimationAt(int32_t Column, int32_t Row) {
    Active.StartHitAnimationAt(Column, Row);
}
void FXStartDeathAnimationAt(int32_t Column, int32_t Row) {
    Active.StartDeathAnimationAt(Column, Row);
}
