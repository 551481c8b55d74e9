// What the map's range and path searches read from outside the grid: the units standing
// on hexes (side, strength, pass value, class, ...) answered by TActive, the weather's
// wind and kind, the difficulty factor of the computer side (the battle's one table,
// which its "[CONTROL]" section writes), and the two calls the searches make out (an
// enemy came into view, the ground must be redrawn). Each is one
// function here (bodies in UnitSearchUnits.cpp), the one place its call goes through.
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

// ---- The weather ----
int32_t MapWindDirection(); // WindDirection
int32_t MapWindStrength();  // WindStrength
uint8_t MapWeatherKind();   // GetWeatherKind

// ---- The battle control ----
float MapDifficultyFactor(uint8_t Level); // DifficultyFactors[Level]; 0 outside 0..2
void MapEnemyCameIntoView(int32_t Column, int32_t Row);

// ---- The ground (TGround) ----
void MapGroundRedraw(); // Ground.SetGroundRedraw(true)
