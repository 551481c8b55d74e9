// The bodies of the searches' view of the world (see UnitSearchUnits.h): the units answer
// through TActive, the ground through TGround, the difficulty factors from the battle's
// table (DifficultyFactors), the weather through SearchConditions until that unit owns
// its values.
#include "battlefield/UnitSearchUnits.h"

#include "app/UnitGlobal.h"
#include "battlefield/UnitGround.h"
#include "units/UnitActive.h"

SearchConditionsType SearchConditions;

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

int32_t MapWindDirection() {
    return SearchConditions.WindDirection;
}
int32_t MapWindStrength() {
    return SearchConditions.WindStrength;
}
uint8_t MapWeatherKind() {
    return SearchConditions.WeatherKind;
}

float MapDifficultyFactor(uint8_t Level) {
    return Level < DifficultyFactors.size() ? DifficultyFactors[Level] : 0.0f;
}

void MapEnemyCameIntoView(int32_t Column, int32_t Row) {
    if (SearchConditions.EnemyCameIntoView) SearchConditions.EnemyCameIntoView(Column, Row);
}

void MapGroundRedraw() {
    Ground.SetGroundRedraw(true);
}
