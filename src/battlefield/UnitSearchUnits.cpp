// The bodies of the map's door that this floor answers (see UnitSearchUnits.h): the
// difficulty factors from the battle's table (DifficultyFactors), the weather through
// SearchConditions until that unit owns its values. The units answer on their own floor
// (units/UnitActiveForMap.cpp).
#include "battlefield/UnitSearchUnits.h"

#include "data/UnitGlobal.h"

SearchConditionsType SearchConditions;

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
