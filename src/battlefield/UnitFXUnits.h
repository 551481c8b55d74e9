// The visual effects' door to the units above their floor: an effect tells the units on
// the hex it is aimed at when they may show being struck (its start) and dying (its end).
// TActive defines the bodies on its floor (units/UnitActiveForFX.cpp).
#pragma once

#include <cstdint>

void FXStartHitAnimationAt(int32_t Column, int32_t Row);   // Active.StartHitAnimationAt
void FXStartDeathAnimationAt(int32_t Column, int32_t Row); // Active.StartDeathAnimationAt
