// What the map's range and path searches read from outside the grid: the units standing
// on hexes (side, strength, pass value, class, ...), the weather's wind and kind, the
// difficulty factor of the computer side, and the two calls the searches make out (an
// enemy came into view, the ground must be redrawn). Each is one function here, so that
// connecting the searches to the units, the weather, the ground and the battle control
// means replacing these bodies with the call named beside each.
//
// Until those units are connected, the answers come from SearchStandIn, a plain table
// that tests fill; a unit index outside it answers as a unit of side 0 and strength 0.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// Constants of the rules (they belong with the shared constants of the game).
constexpr int32_t ChargeZoneDistance = 2; // zone of control during a charge: hexes this near the start
// Shooting range added downwind (taken off elsewhere) for wind strengths 0..3.
constexpr std::array<float, 4> WindRangeBonus{0.0f, 0.0f, 1.0f, 1.0f};

// One unit as the searches see it.
struct SearchUnitRecord {
    int32_t Side = 0;
    int32_t Strength = 0;
    float PassValue = 0.0f;  // the type's PassValue (0 for a leader)
    uint8_t Class = 0;       // 0..4
    int32_t Engine = 0;      // non-zero: a war engine
    int32_t TypeNumber = 0;  // 1-based type number (a target structure has a target's TypeIndex)
    float ShootingRange = 0.0f;
    float WeaponRangeBonus = 0.0f;
    int32_t TypeAmmo = 0;    // the type's Ammunition; 0 or less: unlimited
    int32_t Ammo = 0;        // shots left
};

struct SearchStandInType {
    std::vector<SearchUnitRecord> Units; // by unit index
    int32_t WindDirection = 1;           // 1..6
    int32_t WindStrength = 0;            // 0..3
    uint8_t WeatherKind = 0;             // 0 clear, 1 and 2 the weather kinds
    std::array<float, 3> DifficultyFactors{0.1f, 0.0f, 0.15f};
    std::vector<std::pair<int32_t, int32_t>> EnemiesSighted; // hexes reported by SpreadSight
    int32_t GroundRedraws = 0;
};
inline SearchStandInType SearchStandIn;

inline const SearchUnitRecord& SearchUnit(int32_t Unit) {
    static const SearchUnitRecord none{};
    if (Unit < 0 || size_t(Unit) >= SearchStandIn.Units.size()) return none;
    return SearchStandIn.Units[size_t(Unit)];
}

// ---- The units (TActive) ----
inline int32_t MapUnitSide(int32_t Unit) { return SearchUnit(Unit).Side; }             // Active.GetUnitSide
inline int32_t MapUnitStrength(int32_t Unit) { return SearchUnit(Unit).Strength; }     // Active.GetUnitStrength
inline float MapUnitPassValue(int32_t Unit) { return SearchUnit(Unit).PassValue; }     // Active.GetUnitPassValue
inline uint8_t MapUnitClass(int32_t Unit) { return SearchUnit(Unit).Class; }           // Active.GetUnitClass
inline int32_t MapUnitEngine(int32_t Unit) { return SearchUnit(Unit).Engine; }         // Active.GetUnitEngine
inline int32_t MapUnitTypeNumber(int32_t Unit) { return SearchUnit(Unit).TypeNumber; } // the record's TypeNumber
inline float MapUnitShootingRange(int32_t Unit) { return SearchUnit(Unit).ShootingRange; } // the record's ShootingRange
inline float MapUnitWeaponRangeBonus(int32_t Unit) {                                   // Active.GetUnitWeaponRangeBonus
    return SearchUnit(Unit).WeaponRangeBonus;
}
inline int32_t MapUnitTypeAmmo(int32_t Unit) { return SearchUnit(Unit).TypeAmmo; }     // Active.GetTypeAmmo
inline int32_t MapUnitAmmo(int32_t Unit) { return SearchUnit(Unit).Ammo; }             // Active.GetUnitAmmo

// ---- The weather (TWeather) ----
inline int32_t MapWindDirection() { return SearchStandIn.WindDirection; } // Weather.WindDirection
inline int32_t MapWindStrength() { return SearchStandIn.WindStrength; }   // Weather.WindStrength
inline uint8_t MapWeatherKind() { return SearchStandIn.WeatherKind; }     // Weather.GetWeatherKind

// ---- The battle control (TControl) ----
// DifficultyFactors[Difficulty]; an index outside 0..2 answers 0.
inline float MapDifficultyFactor(uint8_t Level) {
    return Level < SearchStandIn.DifficultyFactors.size() ? SearchStandIn.DifficultyFactors[Level] : 0.0f;
}
// An enemy on the hex came into the local side's view.
inline void MapEnemyCameIntoView(int32_t Column, int32_t Row) {
    SearchStandIn.EnemiesSighted.emplace_back(Column, Row);
}

// ---- The ground (TGround) ----
inline void MapGroundRedraw() { ++SearchStandIn.GroundRedraws; } // Ground.SetGroundRedraw(true)
