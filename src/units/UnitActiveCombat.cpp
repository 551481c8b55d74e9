// Combat: the fight between two units and the rules around it (support fire, the charge,
// the command bonus of nearby commanders, the units' fighting value), and the per-turn
// rest and healing of units that stayed idle.
#include "units/UnitActive.h"

#include "battlefield/UnitMap.h"
#include "data/UnitGlobal.h"
#include "units/UnitActiveHooks.h"
#include "units/UnitActiveLocal.h"

#include <algorithm>

using active_local::RoundToInt;

// ---- The command bonus and the fighting value ----

float TActive::GetCommandBonus(int32_t Unit) const {
    float best = 1.0f;
    if (!ValidUnit(Unit)) return best;
    const ActiveDataType& u = Units[size_t(Unit)];
    for (size_t i = 0; i < Units.size(); ++i) {
        const ActiveDataType& c = Units[i];
        if (int32_t(i) == Unit || !c.Alive || c.Side != u.Side) continue;
        const ActiveInfoType* type = UnitTypeOf(c);
        int32_t range = 0;
        float bonus = 0;
        if (type) {
            range = type->CommandRange, bonus = type->CommandBonus;
        } else if (const ActiveLeaderInfoType* leader = c.IsLeader ? FindLeaderType(c.TypeNumber) : nullptr) {
            range = leader->CommandRange, bonus = leader->CommandBonus;
        }
        if (range < 1 || !(bonus > best)) continue;
        if (Map.HexDistance(c.Column, c.Row, u.Column, u.Row) <= range) best = bonus;
    }
    return best;
}

void TActive::ComputeUnitValues() {
    TopUnitValue = 0;
    const float scale = ControlUnitValueScale();
    for (ActiveDataType& u : Units) {
        const WeaponInfoType* weapon = CurrentWeapon(u);
        long double sum = 0;
        for (size_t c = 0; c < size_t(ActiveClassCount); ++c) {
            const long double melee = (long double)u.MeleeAttack[c] + (weapon ? weapon->MeleeAttack[c] : 0.0f);
            const long double shot = (long double)u.ShotAttack[c] + (weapon ? weapon->ShotAttack[c] : 0.0f);
            sum += melee * u.AttacksPerTurn + shot * 4 * u.AttacksPerTurn;
        }
        u.Value = float((long double)scale * float(sum) / 10);
        TopUnitValue = std::max(TopUnitValue, u.Value);
    }
    for (size_t i = 0; i < Units.size(); ++i)
        if (GetUnitEngine(int32_t(i)) > 0 || Units[i].Vital > 0) Units[i].Value = TopUnitValue;
}

// ---- Rest and healing at the end of a side's turn ----

void TActive::RestUnits() {
    for (ActiveDataType& u : Units) {
        if (!u.Alive || u.Side != CurrentSide || u.Moved || u.Fought) continue;
        u.Readiness = std::clamp(u.Readiness + ReadinessStep, 0.0f, std::max(ReadinessMax, 0.0f));
    }
}

void TActive::HealUnits() {
    for (size_t i = 0; i < Units.size(); ++i) {
        ActiveDataType& u = Units[i];
        if (!u.Alive || u.Side != CurrentSide || u.Moved || u.Fought || u.IsTarget) continue;
        if (GetUnitEngine(int32_t(i)) != 0) continue;
        const int32_t cap = RoundToInt((long double)u.MaxStrength * HealLimitPercent / 100);
        if (u.Strength >= cap || Map.EnemyAdjacent(u.Column, u.Row)) continue;
        u.Strength = std::clamp(Saturate(int64_t(u.Strength) + HealPerTurn), 0, cap);
    }
}
