// TActive's side of the map's door (battlefield/UnitSearchUnits.h): what the map's loading,
// tick and searches ask of the units standing on its hexes and tell them.
#include "battlefield/UnitSearchUnits.h"

#include "units/UnitActive.h"

int32_t MapUnitSide(int32_t Unit) {
    return Active.GetUnitSide(Unit);
}
int32_t MapUnitStrength(int32_t Unit) {
    return Active.GetUnitStrength(Unit);
}
// For a leader the unit-type catalogue is asked with its number too, as Active answers
// everywhere; the searches only ask it of a hex's Unit, which is never a leader.
float MapUnitPassValue(int32_t Unit) {
    return Active.GetUnitPassValue(Unit);
}
uint8_t MapUnitClass(int32_t Unit) {
    return Active.GetUnitClass(Unit);
}
int32_t MapUnitEngine(int32_t Unit) {
    return Active.GetUnitEngine(Unit);
}

int32_t MapUnitTypeNumber(int32_t Unit) {
    return Active.ValidUnit(Unit) ? Active.Units[size_t(Unit)].TypeNumber : 0;
}

float MapUnitShootingRange(int32_t Unit) {
    return Active.ValidUnit(Unit) ? Active.Units[size_t(Unit)].ShootingRange : 0.0f;
}

float MapUnitWeaponRangeBonus(int32_t Unit) {
    return Active.GetUnitWeaponRangeBonus(Unit);
}
int32_t MapUnitTypeAmmo(int32_t Unit) {
    return Active.GetTypeAmmo(Unit);
}
int32_t MapUnitAmmo(int32_t Unit) {
    return Active.GetUnitAmmo(Unit);
}

int32_t MapAddTarget(int32_t Column, int32_t Row, int32_t TargetId, int32_t Strength,
                     int32_t TypeNumber) {
    return Active.AddTarget(Column, Row, TargetId, Strength, TypeNumber);
}
void MapSetVitalUnitAt(int32_t Column, int32_t Row, int32_t Value) {
    Active.SetVitalUnitAt(Column, Row, Value);
}
void MapKillUnit(int32_t Unit) {
    Active.KillUnit(Unit);
}
void MapSelectShopById(int32_t ShopId) {
    Active.SelectShopById(ShopId);
}
