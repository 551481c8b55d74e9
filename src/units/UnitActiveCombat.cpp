// Combat: the fight between two units and the rules around it (support fire, the charge,
// the command bonus of nearby commanders, the units' fighting value), and the per-turn
// rest and healing of units that stayed idle.
// Every product of the rule is formed in extended precision (long double) and stored as a
// single where the rule names a value; rounding to integers is to the nearest, halves to
// even.
#include "units/UnitActive.h"

#include "battlefield/UnitMap.h"
#include "battlefield/UnitSearchUnits.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "units/UnitActiveHooks.h"
#include "units/UnitActiveLocal.h"

#include <algorithm>
#include <cmath>

using namespace active_local;

namespace {

using ext = long double;

// v kept within lo..hi, lo winning when the two cross (a negative limit read from a file).
float KeepWithin(float v, float lo, float hi) {
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

// Readiness after a change, within 0..ReadinessMax.
float KeepReadiness(float v, float ReadinessMax) { return std::clamp(v, 0.0f, std::max(ReadinessMax, 0.0f)); }

// A factor moved towards 1 (raised) or towards 0 (lowered) by the share p of its way there.
void RaiseFactor(float& f, ext p) {
    if (f < 1) f = float(f + (1 - ext(f)) * p);
}
void LowerFactor(float& f, ext p) {
    if (f > 0) f = float(f - ext(f) * p);
}

// A fighter's position as the other's target.
void AimAt(ActiveDataType& Rec, const ActiveDataType& Target) {
    Rec.TargetColumn = Target.Column;
    Rec.TargetRow = Target.Row;
    Rec.TargetX = Target.X;
    Rec.TargetY = Target.Y;
}

// The losses of a blow of strength Off against the defence Def: the strength and the
// damage number of the record change; gives the loss ratio that moves morale.
float TakeLoss(ActiveDataType& Rec, float Off, float Def, float MoraleLossFactor) {
    float loss = float(ext(Off) - Def);
    if (!(loss > 0)) loss = 0; // negative, or no number at all
    const float ratio = Rec.Strength == 0 ? 0.0f : float(ext(loss) / Rec.Strength * MoraleLossFactor);
    const int32_t lost = RoundToInt(loss);
    Rec.Strength = Saturate(int64_t(Rec.Strength) - lost);
    // A number still waiting to rise is added to; one already rising starts again.
    if (Rec.DamageRise > 0) Rec.DamageShown = 0;
    Rec.DamageShown = Saturate(int64_t(Rec.DamageShown) + lost);
    Rec.DamageRise = 0;
    if (Rec.Strength < 0) {
        Rec.DamageShown = Saturate(int64_t(Rec.DamageShown) + Rec.Strength);
        Rec.Strength = 0;
    }
    return std::isnan(ratio) ? 0.0f : ratio;
}

} // namespace

// ---- The fighters' types ----

uint8_t TActive::FighterClass(const ActiveDataType& Rec) const {
    uint8_t c = 0;
    if (Rec.IsLeader) {
        if (const ActiveLeaderInfoType* t = FindLeaderType(Rec.TypeNumber)) c = t->Class;
    } else if (const ActiveInfoType* t = FindUnitType(Rec.TypeNumber)) {
        c = t->Class;
    }
    return c < ActiveClassCount ? c : 0;
}

const ActiveDataType* TActive::CarriedLeader(const ActiveDataType& Rec) const {
    if (Rec.IsLeader || !ValidUnit(Rec.Leader)) return nullptr;
    const ActiveDataType& l = Units[size_t(Rec.Leader)];
    return l.IsLeader ? &l : nullptr;
}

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
        if (Map.HexDistanceWithin(c.Column, c.Row, u.Column, u.Row, range)) best = bonus;
    }
    return best;
}

void TActive::ComputeUnitValues() {
    TopUnitValue = 0;
    const float scale = ControlUnitValueScale();
    for (ActiveDataType& u : Units) {
        // A leader has no equipment: its own tables alone.
        const WeaponInfoType* weapon = u.IsLeader ? nullptr : CurrentWeapon(u);
        float sum = 0;
        for (size_t c = 0; c < size_t(ActiveClassCount); ++c) {
            const ext melee = ext(u.MeleeAttack[c]) + (weapon ? weapon->MeleeAttack[c] : 0.0f);
            const ext shot = ext(u.ShotAttack[c]) + (weapon ? weapon->ShotAttack[c] : 0.0f);
            sum = float(sum + melee * u.AttacksPerTurn + shot * 4 * u.AttacksPerTurn);
        }
        u.Value = float(ext(scale) * sum / 10);
        TopUnitValue = std::max(TopUnitValue, u.Value);
    }
    for (size_t i = 0; i < Units.size(); ++i)
        if (GetUnitEngine(int32_t(i)) > 0 || Units[i].Vital > 0) Units[i].Value = TopUnitValue;
}

// ---- Rest and healing at the end of a side's turn ----

void TActive::RestUnits() {
    for (ActiveDataType& u : Units) {
        if (!u.Alive || u.Side != CurrentSide || u.Moved || u.Fought) continue;
        u.Readiness = KeepReadiness(float(ext(u.Readiness) + ReadinessStep), ReadinessMax);
    }
}

void TActive::HealUnits() {
    for (size_t i = 0; i < Units.size(); ++i) {
        ActiveDataType& u = Units[i];
        // A unit playing its death is not healed: it would lie as a corpse
        // with strength, a fighter for the battle's end that can never fall again.
        if (!u.Alive || u.State == usDeath || u.Side != CurrentSide || u.Moved || u.Fought || u.IsTarget) continue;
        if (GetUnitEngine(int32_t(i)) != 0) continue;
        const int32_t cap = RoundToInt(ext(u.MaxStrength) * HealLimitPercent / 100);
        if (u.Strength >= cap || Map.EnemyAdjacent(u.Column, u.Row)) continue;
        // Not below 0, then not above the cap (a cap below 0 from a file must not make the
        // bounds cross).
        u.Strength = std::min(std::max(Saturate(int64_t(u.Strength) + HealPerTurn), 0), cap);
    }
}

bool TActive::EnemyNextTo(const ActiveDataType& Rec) const {
    // The map's EnemyAdjacent asks about the side to move; a supporter of the side that
    // waits shoots from next to the friend it defends, who is no enemy of its own.
    for (int32_t dir = 1; dir <= ActiveDirectionCount; ++dir) {
        int32_t c, r;
        Map.GetNeighbour(Rec.Column, Rec.Row, dir, c, r);
        for (int32_t occupant : {Map.GetHexUnit(c, r), Map.GetHexLeader(c, r)})
            if (ValidUnit(occupant) && Units[size_t(occupant)].Side != Rec.Side && Units[size_t(occupant)].Strength > 0)
                return true;
    }
    return false;
}

// ---- The fight ----

void TActive::ResolveCombat(ActiveDataType& A, ActiveDataType& D, float fA, float fD, float fAD, float fDA) const {
    const bool melee = Map.HexDistanceWithin(A.Column, A.Row, D.Column, D.Row, 1);
    // 1. Target objects are hurt only by shots; a shooter with an enemy next to it cannot
    // shoot, and engines cannot be shot at.
    if (melee && D.IsTarget) return;
    if (!melee && EnemyNextTo(A)) return;
    if (!melee) {
        const ActiveLeaderInfoType* leaderType = D.IsLeader ? FindLeaderType(D.TypeNumber) : nullptr;
        const ActiveInfoType* unitType = UnitTypeOf(D);
        if ((leaderType && leaderType->Engine != 0) || (unitType && unitType->Engine != 0)) return;
    }
    const uint8_t cA = FighterClass(A), cD = FighterClass(D);

    // 2. Rain and snow.
    const uint8_t weather = MapWeatherKind();
    if (weather == 1 || weather == 2) {
        fA = float(ext(fA) * ControlBadWeatherFactor(melee, true, cA));
        fD = float(ext(fD) * ControlBadWeatherFactor(melee, false, cD));
        fAD = float(ext(fAD) * ControlBadWeatherFactor(melee, false, cA));
        fDA = float(ext(fDA) * ControlBadWeatherFactor(melee, true, cD));
    }

    // 3. The difficulty leans towards the local player (0) or the computer (2); a network
    // battle takes the factors as drawn.
    if (!NetGameRunning && (Difficulty == 0 || Difficulty == 2)) {
        const ext p = DifficultyFactors[Difficulty];
        const bool forA = Difficulty == 0 ? A.Side == LocalSide : D.Side == LocalSide;
        if (forA) {
            RaiseFactor(fA, p), LowerFactor(fD, p), RaiseFactor(fAD, p), LowerFactor(fDA, p);
        } else {
            LowerFactor(fA, p), RaiseFactor(fD, p), LowerFactor(fAD, p), RaiseFactor(fDA, p);
        }
    }

    // 4. The terrain of each fighter's hex for its class.
    const std::array<float, 4> TA = Map.GetHexClass(A.Column, A.Row).Modifiers[cA];
    const std::array<float, 4> TD = Map.GetHexClass(D.Column, D.Row).Modifiers[cD];
    // A leader has no equipment; a slot outside the type's lists gives no terms.
    const WeaponInfoType* weaponA = A.IsLeader ? nullptr : CurrentWeapon(A);
    const WeaponInfoType* weaponD = D.IsLeader ? nullptr : CurrentWeapon(D);
    const ArmorInfoType* armorA = A.IsLeader ? nullptr : CurrentArmor(A);
    const ArmorInfoType* armorD = D.IsLeader ? nullptr : CurrentArmor(D);
    const ActiveDataType* leaderA = CarriedLeader(A);
    const ActiveDataType* leaderD = CarriedLeader(D);
    const bool charging = A.Action == uaCharging;

    // 5. The blow of A.
    float W;
    if (melee) {
        W = float((ext(A.MeleeAttack[cD]) + (weaponA ? weaponA->MeleeAttack[cD] : 0.0f)) * TA[modMeleeAttack] *
                  (charging ? ext(A.ChargeBonus) : 1));
    } else {
        const int32_t wind = std::clamp(MapWindStrength(), 0, int32_t(WindShotFactors.size()) - 1);
        W = float((ext(A.ShotAttack[cD]) + (weaponA ? weaponA->ShotAttack[cD] : 0.0f)) * TA[modShooting] *
                  (cA != 4 ? ext(WindShotFactors[size_t(wind)]) : 1));
    }
    float L1 = 1, L2 = 1, L3;
    if (leaderA) {
        L1 = melee ? float(ext(leaderA->LeaderMeleeAttack[cD]) * (charging ? ext(leaderA->LeaderChargeBonus) : 1))
                   : leaderA->LeaderShotAttack[cD];
        L2 = leaderA->LeaderBonus;
        L3 = leaderA->LeaderCommand;
    } else {
        L3 = GetCommandBonus(A.Index);
    }
    const float Off = float(ext(A.Strength) * W * L1 * fA * A.Experience * L2 * A.Morale * L3);

    // 6. The defence of D.
    const float V = melee ? float((ext(D.MeleeDefence[cA]) + (armorD ? armorD->MeleeDefence[cA] : 0.0f)) *
                                  TD[modMeleeDefence])
                          : float((ext(D.ShotDefence[cA]) + (armorD ? armorD->ShotDefence[cA] : 0.0f)) *
                                  TD[modShotDefence]);
    float M1 = 1, M2 = 1, M3;
    if (leaderD) {
        M1 = melee ? leaderD->LeaderMeleeDefence[cA] : leaderD->LeaderShotDefence[cA];
        M2 = leaderD->LeaderBonus;
        M3 = leaderD->LeaderCommand;
    } else {
        M3 = GetCommandBonus(D.Index);
    }
    const float Def =
        float(ext(D.Strength) * V * M1 * fD * D.Experience * M2 * D.Morale * M3 * (ext(D.Readiness) + 1));

    // 7. The losses of D.
    const float ratioD = TakeLoss(D, Off, Def, MoraleLossFactor);

    // 8. D strikes back with what it has left: no charge bonus, no wind, no command bonus,
    // and a shot only from a unit that can shoot back.
    float W2 = 0;
    if (melee)
        W2 = float((ext(D.MeleeAttack[cA]) + (weaponD ? weaponD->MeleeAttack[cA] : 0.0f)) * TD[modMeleeAttack]);
    else if (D.CanShootBack)
        W2 = float((ext(D.ShotAttack[cA]) + (weaponD ? weaponD->ShotAttack[cA] : 0.0f)) * TD[modShooting]);
    float N1 = 1, N2 = 1, N3 = 1;
    if (leaderD) {
        N1 = melee ? leaderD->LeaderMeleeAttack[cA] : leaderD->LeaderShotAttack[cA];
        N2 = leaderD->LeaderBonus;
        N3 = leaderD->LeaderCommand;
    }
    const float Off2 = float(ext(D.Strength) * W2 * N1 * fDA * D.Experience * N2 * D.Morale * N3);

    // 9. The defence of A against it.
    const float V2 = melee ? float((ext(A.MeleeDefence[cD]) + (armorA ? armorA->MeleeDefence[cD] : 0.0f)) *
                                   TA[modMeleeDefence])
                           : float((ext(A.ShotDefence[cD]) + (armorA ? armorA->ShotDefence[cD] : 0.0f)) *
                                   TA[modShotDefence]);
    float P1 = 1, P2 = 1, P3 = 1;
    if (leaderA) {
        P1 = melee ? leaderA->LeaderMeleeDefence[cD] : leaderA->LeaderShotDefence[cD];
        P2 = leaderA->LeaderBonus;
        P3 = leaderA->LeaderCommand;
    }
    const float Def2 =
        float(ext(A.Strength) * V2 * P1 * fAD * A.Experience * P2 * A.Morale * P3 * (ext(A.Readiness) + 1));

    // 10. The losses of A.
    const float ratioA = TakeLoss(A, Off2, Def2, MoraleLossFactor);

    // 11. The struck and death animations of a unit shot while it stood wait for the
    // missile to arrive.
    D.HitReady = D.DeathReady = melee || D.State >= usWalk;

    // 12. Morale moves by the difference of the loss ratios, at most MoraleSwingMax away
    // from where it stood at the start of the turn, and within 0..1.
    float swing = float(ext(ratioD) - ratioA);
    if (std::isnan(swing)) swing = 0;
    const auto keepMorale = [this](float m, float start) {
        m = KeepWithin(m, float(ext(start) - MoraleSwingMax), float(ext(start) + MoraleSwingMax));
        return KeepWithin(m, 0.0f, 1.0f);
    };
    A.Morale = keepMorale(float(ext(A.Morale) + swing), A.TurnStartMorale);
    D.Morale = keepMorale(float(ext(D.Morale) - swing), D.TurnStartMorale);
}

void TActive::PreviewCharge(ActiveDataType& A, ActiveDataType& D, float AttackFactor, float DefenceFactor,
                            float CounterDefenceFactor, float CounterFactor) const {
    const uint8_t action = A.Action;
    const int32_t aColumn = A.Column, aRow = A.Row, dColumn = D.Column, dRow = D.Row;
    A.Action = uaCharging;
    A.Column = 0, A.Row = 0;
    D.Column = 1, D.Row = 0;
    ResolveCombat(A, D, AttackFactor, DefenceFactor, CounterDefenceFactor, CounterFactor);
    A.Action = action;
    A.Column = aColumn, A.Row = aRow;
    D.Column = dColumn, D.Row = dRow;
}

// ---- The random factors ----

TActive::CombatFactorsType TActive::DrawFactors(const ActiveDataType& A, const ActiveDataType& D) const {
    const bool melee = Map.HexDistanceWithin(A.Column, A.Row, D.Column, D.Row, 1);
    // Bounds: entries 5 and 6 of the tables of the kind of fight.
    struct Bounds {
        float Low, High;
    };
    const auto bounds = [](const ActiveTableType& t) { return Bounds{t[5], t[6]}; };
    Bounds attackA = bounds(melee ? A.MeleeAttack : A.ShotAttack);
    Bounds defenceD = bounds(melee ? D.MeleeDefence : D.ShotDefence);
    Bounds defenceA = bounds(melee ? A.MeleeDefence : A.ShotDefence);
    Bounds attackD = bounds(melee ? D.MeleeAttack : D.ShotAttack);
    // A carried leader widens them by its shot tables, in melee as well.
    const auto scale = [](Bounds& b, const ActiveTableType& t) {
        b.Low = float(ext(b.Low) * t[5]);
        b.High = float(ext(b.High) * t[6]);
    };
    if (const ActiveDataType* l = CarriedLeader(A)) {
        scale(attackA, l->LeaderShotAttack);
        scale(defenceA, l->LeaderShotDefence);
    }
    if (const ActiveDataType* l = CarriedLeader(D)) {
        scale(attackD, l->LeaderShotAttack);
        scale(defenceD, l->LeaderShotDefence);
    }
    const auto draw = [](Bounds b) {
        if (b.High < b.Low) std::swap(b.Low, b.High);
        const ext r = RandomReal();
        return float(b.Low + r * (ext(b.High) - b.Low));
    };
    CombatFactorsType f;
    f.Attack = draw(attackA);
    f.Defence = draw(defenceD);
    f.CounterDefence = draw(defenceA);
    f.Counter = draw(attackD);
    return f;
}

TActive::CombatFactorsType TActive::ResolveCombatRandom(ActiveDataType& A, ActiveDataType& D) const {
    A.TargetUnit = D.Index;
    AimAt(A, D);
    AimAt(D, A);
    const CombatFactorsType f = DrawFactors(A, D);
    ResolveCombat(A, D, f.Attack, f.Defence, f.CounterDefence, f.Counter);
    return f;
}

// ---- Support fire ----

int32_t TActive::FindSupportUnit(int32_t Attacker, int32_t Defender) const {
    if (!ValidUnit(Attacker) || !ValidUnit(Defender)) return -1;
    const ActiveDataType& a = Units[size_t(Attacker)];
    const ActiveDataType& d = Units[size_t(Defender)];
    if (!Map.HexDistanceWithin(a.Column, a.Row, d.Column, d.Row, 1)) return -1;
    float best = 0;
    int32_t found = -1;
    for (int32_t dir = 1; dir <= ActiveDirectionCount; ++dir) {
        // Only the hexes round the defender: a neighbour off the grid is none (clamped, it
        // could be the defender's own hex).
        if (Map.IsNeighbourOutside(d.Column, d.Row, dir)) continue;
        int32_t c, r;
        Map.GetNeighbour(d.Column, d.Row, dir, c, r);
        const int32_t s = Map.GetHexUnit(c, r);
        if (!ValidUnit(s) || s == Defender || s == Attacker) continue;
        const ActiveDataType& u = Units[size_t(s)];
        if (!u.Alive || u.Side != d.Side || !u.CanSupport || u.Supported) continue;
        const float worth = float(ext(u.Strength) * u.Value);
        if (!(worth > best)) continue;
        if (Map.HexDistance(u.Column, u.Row, a.Column, a.Row) > u.ShootingRange) continue;
        best = worth;
        found = s;
    }
    return found;
}

// ---- Attacks ----

void TActive::PerformAttack(int32_t Attacker, int32_t Defender) { FightUnits(Attacker, Defender, nullptr); }

void TActive::PerformAttackWithFactors(int32_t Attacker, int32_t Defender, float AttackFactor, float DefenceFactor,
                                       float CounterDefenceFactor, float CounterFactor) {
    const CombatFactorsType f{AttackFactor, DefenceFactor, CounterDefenceFactor, CounterFactor};
    FightUnits(Attacker, Defender, &f);
}

void TActive::FightUnits(int32_t Attacker, int32_t Defender, const CombatFactorsType* Given) {
    // 1. Corpses neither attack nor are attacked (an order naming one would bring it back
    // into a fight animation it never leaves).
    if (!ValidUnit(Attacker) || !ValidUnit(Defender) || Attacker == Defender) return;
    if (!Units[size_t(Attacker)].Alive || !Units[size_t(Defender)].Alive) return;
    if (Units[size_t(Attacker)].AttacksMade >= Units[size_t(Attacker)].AttacksPerTurn) return;
    const bool ordered = Given == nullptr; // an order, not the computer's planned melee
    // 2. Both fight animations count until they end.
    if (ordered) ControlRaisePendingCombat(2);
    // 3. A fight animation still running lets its effects go now and starts again.
    const auto interrupt = [this](int32_t Unit) {
        if (!FightState(Units[size_t(Unit)].State)) return;
        EmitShotEffect(Unit);
        Units[size_t(Unit)].Frame = 0;
    };
    interrupt(Attacker);
    interrupt(Defender);
    // 4.
    Units[size_t(Attacker)].Fought = true;
    ActiveDataType& defender = Units[size_t(Defender)];
    defender.Fought = true;
    defender.Readiness = KeepReadiness(float(ext(defender.Readiness) - ReadinessStep), ReadinessMax);
    // 5. The fight runs on copies, written back at its end.
    ActiveDataType CA = Units[size_t(Attacker)], CD = Units[size_t(Defender)];
    CA.TargetUnit = Defender;
    AimAt(CA, CD);
    AimAt(CD, CA);
    // 6.
    const bool melee = Map.HexDistanceWithin(CA.Column, CA.Row, CD.Column, CD.Row, 1);
    const int32_t dirA = Map.HexDirection(CA.Column, CA.Row, CD.Column, CD.Row);
    const int32_t dirD = dirA + 3 > 6 ? dirA - 3 : dirA + 3;
    // 7.
    const CombatFactorsType f = ordered ? DrawFactors(CA, CD) : *Given;

    // 8. A neighbour of the defender fires at the attacker first; the attacker does not
    // strike back at it.
    const int32_t S = FindSupportUnit(Attacker, Defender);
    if (S >= 0) {
        interrupt(S);
        ActiveDataType CS = Units[size_t(S)], attacker = Units[size_t(Attacker)];
        const int32_t dirS = Map.HexDirection(CS.Column, CS.Row, attacker.Column, attacker.Row);
        const CombatFactorsType g = ResolveCombatRandom(CS, attacker);
        CS = Units[size_t(S)];
        ResolveCombat(CS, CA, float(ext(g.Attack) * CS.SupportFactor), g.Defence, 1, 0);
        CS.Supported = true;
        CS.TargetUnit = Attacker;
        AimAt(CS, Units[size_t(Attacker)]);
        Units[size_t(S)] = CS;
        if (!FightState(Units[size_t(S)].State)) {
            const int32_t away = Map.HexDistance(CS.Column, CS.Row, attacker.Column, attacker.Row);
            SetUnitState(S, away > 1 ? usShoot : usMelee);
            if (ValidDirection(dirS)) Units[size_t(S)].Direction = dirS;
            Units[size_t(S)].Frame = 0;
        }
    }

    // 9.
    ResolveCombat(CA, CD, f.Attack, f.Defence, f.CounterDefence, f.Counter);

    // 10. A fighter that fell gives up its place on the map: a unit its hex's unit, a
    // leader on its own its leader place.
    const auto leaveHex = [this](int32_t Unit, const ActiveDataType& Rec) {
        if (Rec.Strength >= 1) return;
        int32_t c, r;
        MapHexOf(Rec, c, r);
        if (Map.GetHexUnit(c, r) == Unit) Map.SetHexUnit(c, r, -1);
        else if (Rec.IsLeader && Map.GetHexLeader(c, r) == Unit) Map.SetHexLeader(c, r, -1);
    };
    leaveHex(Defender, CD);
    leaveHex(Attacker, CA);

    // 11. The defender is struck, or shoots back.
    Units[size_t(Defender)] = CD;
    if (!FightState(CD.State)) {
        SetUnitState(Defender, melee ? usStruck : CD.CanShootBack ? usShoot : usShot);
        if (ValidDirection(dirD)) Units[size_t(Defender)].Direction = dirD;
        Units[size_t(Defender)].Frame = 0;
    }

    // 12. The attacker strikes or shoots; an ordered shot spends a round of ammunition
    // even when it interrupts the attacker's last one.
    Units[size_t(Attacker)] = CA;
    if (ordered && !melee) Units[size_t(Attacker)].Ammo = std::max(Units[size_t(Attacker)].Ammo - 1, 0);
    if (!FightState(CA.State)) {
        SetUnitState(Attacker, melee ? usMelee : usShoot);
        if (ValidDirection(dirA)) Units[size_t(Attacker)].Direction = dirA;
        Units[size_t(Attacker)].Frame = 0;
    }

    // 13. What the attacker may still do.
    ActiveDataType& a = Units[size_t(Attacker)];
    switch (a.Action) {
    case uaFresh:
        a.AttacksMade = Saturate(int64_t(a.AttacksMade) + 1);
        if (a.AttacksMade >= a.AttacksPerTurn) a.Action = uaMoveOnly;
        break;
    case uaAttackOnly:
        a.AttacksMade = Saturate(int64_t(a.AttacksMade) + 1);
        break;
    default:
        a.Action = uaDone;
        break;
    }

    // 14.
    if (ordered && Attacker == SelectedUnit) ShowMarksAfterAttack(Attacker);
}

void TActive::AttackHex(int32_t Attacker, int32_t Column, int32_t Row) {
    int32_t target = Map.GetHexUnit(Column, Row);
    if (target < 0) target = Map.GetHexLeader(Column, Row);
    if (ValidUnit(target)) PerformAttack(Attacker, target);
}

void TActive::ShowMarksAfterAttack(int32_t Unit) {
    if (!ValidUnit(Unit)) return;
    const ActiveDataType u = Units[size_t(Unit)];
    Map.ClearMarks(0);
    if (u.Action == uaFresh || u.Action == uaMoveOnly)
        Map.MarkMoveRange(u.Column, u.Row, GetUnitClass(Unit), u.IsLeader, 1, u.MovementLeft);
    if (u.Action == uaFresh || u.Action == uaAttackOnly) Map.MarkShotRange(u.Column, u.Row, Unit, 3, u.ShootingRange);
    if (u.Action == uaFresh && u.CanCharge)
        Map.MarkChargeRange(u.Column, u.Row, u.IsLeader, 4, u.MovementLeft, u.ChargeReach);
    Map.SetHexMark(u.Column, u.Row, 2);
    // A hex another unit walks to cannot be chosen: a unit's own kind (leader or not) or
    // any unit of the side not moving.
    for (size_t i = 0; i < Units.size(); ++i)
        if (int32_t(i) != Unit && Units[i].Walking && (Units[i].IsLeader == u.IsLeader || Units[i].Side != CurrentSide))
            ShowUnitDestination(int32_t(i), 0);
}

// ---- The charge ----

void TActive::ChargeUnit(int32_t Attacker, int32_t Defender) {
    if (!ValidUnit(Attacker) || !ValidUnit(Defender) || Attacker == Defender) return;
    if (!Units[size_t(Attacker)].Alive || !Units[size_t(Defender)].Alive) return;
    const ActiveDataType a = Units[size_t(Attacker)];
    const ActiveDataType d = Units[size_t(Defender)];
    // 1. The free neighbour of the defender with the shortest way, the first on a tie; the
    // way is searched as the charge walks it.
    int32_t bestLength = 0, column = -1, row = -1;
    for (int32_t dir = 1; dir <= ActiveDirectionCount; ++dir) {
        if (Map.IsNeighbourOutside(d.Column, d.Row, dir)) continue;
        int32_t c, r;
        Map.GetNeighbour(d.Column, d.Row, dir, c, r);
        if (Map.GetHexUnit(c, r) >= 0 || Map.GetHexLeader(c, r) >= 0) continue;
        const int32_t length =
            Map.PathLength(a.Column, a.Row, c, r, a.MovementLeft, a.IsLeader, GetUnitClass(Attacker), true);
        if (length <= 0 || (column >= 0 && length >= bestLength)) continue;
        bestLength = length;
        column = c;
        row = r;
    }
    // 2.
    if (column < 0) return;
    // 3. The seed of the order stays with the charger for the attack on arrival.
    MoveUnit(Attacker, column, row, true);
    ActiveDataType& m = Units[size_t(Attacker)];
    m.TargetUnit = Defender;
    AimAt(m, d);
    m.ChargeSeed = RandSeed;
    Map.ClearMarks(0);
    if (m.Action != uaDone) m.Action = uaCharging;
}
