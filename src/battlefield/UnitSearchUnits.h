// The map's door to what lies outside the grid and above its floor: what its range and
// path searches, its loading and its tick read of the units standing on hexes (side,
// strength, pass value, class, ...) and tell them (targets, vital hexes, a unit killed,
// the shop selected), the weather's wind and kind, the difficulty factor of the computer
// side (the battle's one table, which its "[CONTROL]" section writes), and the searches'
// call when an enemy came into view. Each is one function here, the one place its call
// goes through: TActive defines the units' bodies on its floor (units/UnitActiveForMap.cpp),
// UnitSearchUnits.cpp the rest until their units own them.
#pragma once

#include <array>
#include <cstdint>

// Constants of the rules (they belong with the shared constants of the game).
constexpr int32_t ChargeZoneDistance =
    2; // zone of control during a charge: hexes this near the start
// Shooting range added downwind (taken off elsewhere) for wind strengths 0..3.
constexpr std::array<float, 4> WindRangeBonus{0.0f, 0.0f, 1.0f, 1.0f};

// The weather's values that the searches read, and the battle control's call when an
// enemy comes into view. The weather unit writes them (a battle's wind, the weather of
// the turn); until it does, a battle is calm and clear.
struct SearchConditionsType {
    int32_t WindDirection = 1; // 1..6
    int32_t WindStrength = 0;  // 0..3
    uint8_t WeatherKind = 0;   // 0 clear, 1 and 2 the weather kinds
    // The battle control's call when an enemy comes into the local side's view; none set:
    // nobody is told.
    void (*EnemyCameIntoView)(int32_t Column, int32_t Row) = nullptr;
};
extern SearchConditionsType SearchConditions;

// ---- The units (TActive) ----
int32_t MapUnitSide(int32_t Unit);           // Active.GetUnitSide
int32_t MapUnitStrength(int32_t Unit);       // Active.GetUnitStrength
float MapUnitPassValue(int32_t Unit);        // Active.GetUnitPassValue
uint8_t MapUnitClass(int32_t Unit);          // Active.GetUnitClass
int32_t MapUnitEngine(int32_t Unit);         // Active.GetUnitEngine
int32_t MapUnitTypeNumber(int32_t Unit);     // the record's TypeNumber (0 for a bad index)
float MapUnitShootingRange(int32_t Unit);    // the record's ShootingRange (0 for a bad index)
float MapUnitWeaponRangeBonus(int32_t Unit); // Active.GetUnitWeaponRangeBonus
int32_t MapUnitTypeAmmo(int32_t Unit);       // Active.GetTypeAmmo
int32_t MapUnitAmmo(int32_t Unit);           // Active.GetUnitAmmo
// The map's targets and vital hexes become units when the armies stand; a fallen target
// kills the unit on a hex it breaks; the briefing's end selects the side's shop.
int32_t MapAddTarget(int32_t Column, int32_t Row, int32_t TargetId, int32_t Strength,
                     int32_t TypeNumber);                           // Active.AddTarget
void MapSetVitalUnitAt(int32_t Column, int32_t Row, int32_t Value); // Active.SetVitalUnitAt
void MapKillUnit(int32_t Unit);                                     // Active.KillUnit
void MapSelectShopById(int32_t ShopId);                             // Active.SelectShopById

// ---- The weather ----
int32_t MapWindDirection(); // WindDirection
int32_t MapWindStrength();  // WindStrength
uint8_t MapWeatherKind();   // GetWeatherKind

// ---- The battle control ----
float MapDifficultyFactor(uint8_t Level); // DifficultyFactors[Level]; 0 outside 0..2
void MapEnemyCameIntoView(int32_t Column, int32_t Row);
