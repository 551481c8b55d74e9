// A battle on each shipped battlefield through the world's own load, tick and frame, at
// 1024x768: units of both sides ordered to strike in melee, to shoot and to charge
// through the combat rules, the missiles flying and landing, the blows' effects, the
// damage numbers rising, the dead falling, and the turns passing in each of the three
// modes. Frames are saved under the build folder (battle_fight/<battle>_<moment>.png) for
// looking at.
#include "GameHarness.h"

#include "app/UnitWorld.h"
#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitGlobal.h"
#include "menu/UnitMenu.h"
#include "platform/DXDraw.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Hex = std::pair<int32_t, int32_t>;

class BattleFight : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Start());
        ASSERT_TRUE(DXDraw);
        battle = GetParam();
        World.LoadBattle(battle + ".dat");
        World.LoadBattleMap(MapFileName);
        Menu.SwitchDisplay(1024, 768, DXDraw->Display.BitCount);
        ASSERT_EQ(DXDraw->Width(), 1024);
        Sides[1] = SideInfo{1, 0, 0};
        Sides[2] = SideInfo{4, 0, 0};
        CurrentSide = LocalSide = 1;
        SightLimited = false;
        GameState = gsBattle;
        BattleRunning = true;
        Active.UpdateVisibility();
        // The first turn as the end of the opening briefing begins it: the units' turn
        // start and the damage numbers.
        Control.BeginFirstTurn();
        h.MouseMove(512, 700);
    }
    void TearDown() override { World.LeaveBattle(); }

    void SaveFrame(const std::string& when) {
        const std::string folder = std::string(VOSTRANE_BUILD_DIR) + "/battle_fight";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(h.SaveScreenshot(folder + "/" + battle + "_" + when + ".png"));
    }
    void Look(const ActiveDataType& u) {
        Ground.CentreOn(u.X, u.Y, 0);
        Ground.SetGroundRedraw(true);
        Map.SetRedrawMap(true);
    }

    static bool Open(Hex x) {
        if (!Map.IsInside(x.first, x.second)) return false;
        const MapHexClassInfoType k = Map.GetHexClass(x.first, x.second);
        return Map.GetHex(x.first, x.second).Exits == 63 && k.MoveCost <= 1.5f && k.Height == 0 &&
               Map.GetHexUnit(x.first, x.second) < 0 && Map.GetHexLeader(x.first, x.second) < 0;
    }
    // A fighting unit of the side (not a leader, an engine, a target or a vital unit, whose
    // fall would end the battle) that the test may use, the first that Pick accepts.
    static int32_t FindUnit(int32_t side, const std::function<bool(int32_t)>& pick, const std::vector<int32_t>& used) {
        for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
            const ActiveDataType& u = Active.Units[size_t(i)];
            if (u.Side != side || !u.Alive || u.IsLeader || u.IsTarget || u.Vital > 0 || u.Strength <= 0 || Active.IsUnitEngine(i) ||
                !Map.IsInside(u.Column, u.Row) || std::find(used.begin(), used.end(), i) != used.end())
                continue;
            if (pick(i)) return i;
        }
        return -1;
    }
    // The side's fighting unit of the highest fighting value with a free hex beside it for
    // its enemy, the first of equals.
    static int32_t Strongest(int32_t side) {
        int32_t best = -1;
        FindUnit(side, [&](int32_t i) {
            if ((best < 0 || Active.Units[size_t(i)].Value > Active.Units[size_t(best)].Value) &&
                FreeHexAt(i, 1).first >= 0)
                best = i;
            return false;
        }, {});
        return best;
    }
    // Moves a unit (and the leader it carries) onto a free hex: the map's layer follows.
    static void PutOn(int32_t unit, Hex to) {
        ActiveDataType& u = Active.Units[size_t(unit)];
        if (Map.GetHexUnit(u.Column, u.Row) == unit) Map.SetHexUnit(u.Column, u.Row, -1);
        u.Column = to.first, u.Row = to.second;
        Active.SetCentre(u);
        Map.SetHexUnit(to.first, to.second, unit);
        if (u.Leader >= 0) {
            ActiveDataType& l = Active.Units[size_t(u.Leader)];
            if (Map.GetHexLeader(l.Column, l.Row) == u.Leader) Map.SetHexLeader(l.Column, l.Row, -1);
            l.Column = to.first, l.Row = to.second, l.X = u.X, l.Y = u.Y;
            Map.SetHexLeader(to.first, to.second, u.Leader);
        }
        Active.RedrawAll();
    }
    // A free open hex at the distance from the unit whose neighbours hold no unit.
    static Hex FreeHexAt(int32_t unit, int32_t distance) {
        const ActiveDataType& u = Active.Units[size_t(unit)];
        for (int32_t r = 0; r < Map.GetRows(); ++r)
            for (int32_t c = 0; c < Map.GetColumns(); ++c) {
                if (Map.HexDistance(u.Column, u.Row, c, r) != distance || !Open({c, r})) continue;
                bool quiet = true;
                for (int32_t d = 1; d <= 6 && quiet; ++d) {
                    int32_t nc = c, nr = r;
                    Map.GetNeighbour(c, r, d, nc, nr);
                    if ((nc != u.Column || nr != u.Row) && Map.GetHexUnit(nc, nr) >= 0) quiet = false;
                }
                if (quiet) return {c, r};
            }
        return {-1, -1};
    }
    // Ticks until every fighter is out of its fight animation (or dead and fallen) and no
    // effect runs; gives the ticks run.
    int RunFightOut(const std::vector<int32_t>& fighters, int limit = 400) {
        for (int t = 1; t <= limit; ++t) {
            h.Tick();
            const bool effects = std::any_of(FX.FXList.begin(), FX.FXList.end(),
                                             [](const FXDataType& e) { return e.Kind != 0; });
            const bool fighting = std::any_of(fighters.begin(), fighters.end(), [](int32_t i) {
                const ActiveDataType& u = Active.Units[size_t(i)];
                return (u.State >= usMelee && u.State <= usShot) ||
                       (u.State == usDeath && u.Frame < Active.HighFrame(u, usDeath, u.Direction));
            });
            if (!effects && !fighting) return t;
        }
        return limit + 1;
    }

    TGameHarness h;
    std::string battle;
};

// Melee: a unit strikes a neighbouring enemy; both fight their animations through, the
// blow's effect plays on the struck hex, strength falls and the damage number rises over
// the struck unit.
TEST_P(BattleFight, UnitsStrikeInMeleeAndTheDeadFall) {
    const int32_t a = Strongest(1);
    ASSERT_GE(a, 0);
    const int32_t d = FindUnit(2, [](int32_t) { return true; }, {a});
    ASSERT_GE(d, 0);
    const Hex next = FreeHexAt(a, 1);
    ASSERT_GE(next.first, 0);
    PutOn(d, next);
    // Enough men that the blow tells whatever the two types are.
    Active.Units[size_t(a)].Strength = 400;
    Look(Active.Units[size_t(a)]);
    h.Tick(2);
    SaveFrame("melee_before");

    const int32_t strengthA = Active.Units[size_t(a)].Strength, strengthD = Active.Units[size_t(d)].Strength;
    Active.PerformAttack(a, d);
    EXPECT_EQ(Active.Units[size_t(a)].State, usMelee);
    EXPECT_EQ(Active.Units[size_t(d)].State, usStruck);
    EXPECT_LT(Active.Units[size_t(d)].Strength + Active.Units[size_t(a)].Strength, strengthA + strengthD)
        << "a blow costs someone men";
    const int32_t shown = Active.Units[size_t(d)].DamageShown;
    EXPECT_GT(shown, 0) << "the struck unit's loss is its damage number";
    bool effect = false;
    for (int t = 1; t <= 12; ++t) {
        h.Tick();
        effect = effect || std::any_of(FX.FXList.begin(), FX.FXList.end(), [](const FXDataType& e) { return e.Kind != 0; });
        if (t == 6) SaveFrame("melee_blow");
    }
    EXPECT_TRUE(effect) << "the blow's effect plays on the struck hex";
    EXPECT_LE(RunFightOut({a, d}), 400);
    // Once the struck unit stands again its number rises over it.
    h.Tick(3);
    if (Active.Units[size_t(d)].Strength > 0) {
        EXPECT_EQ(Active.Units[size_t(d)].DamageShown, shown);
        EXPECT_GT(Active.Units[size_t(d)].DamageRise, 0) << "the damage number rises over the struck unit";
    }
    SaveFrame("melee_after");

    // Blows until the defender falls: its death animation plays through and it stays.
    Active.Units[size_t(d)].Strength = std::min(Active.Units[size_t(d)].Strength, 3);
    for (int round = 0; round < 40 && Active.Units[size_t(d)].Strength > 0; ++round) {
        Active.Units[size_t(a)].AttacksMade = 0;
        Active.Units[size_t(a)].Strength = 400;
        Active.PerformAttack(a, d);
        RunFightOut({a, d});
    }
    ASSERT_LE(Active.Units[size_t(d)].Strength, 0) << "the defender falls";
    EXPECT_EQ(Active.Units[size_t(d)].State, usDeath);
    EXPECT_NE(Map.GetHexUnit(next.first, next.second), d) << "the dead leave their hex";
    h.Tick(2);
    SaveFrame("melee_dead");
}

// Shots: a shooter of side 1 and one of side 2 shoot each other from three hexes; the
// missile flies from the shooter to the target, lands, and the target is struck.
TEST_P(BattleFight, MissilesFlyAndStrike) {
    const auto shooter = [](int32_t i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        const ActiveAnimationType* anim = Active.AnimationOf(u);
        return u.ShootingRange >= 3 && anim && anim->Emits[usShoot][0].EmitKind >= 1;
    };
    const int32_t s = FindUnit(1, shooter, {});
    if (s < 0) GTEST_SKIP() << battle << " has no shooter of side 1";
    const int32_t t = FindUnit(2, [](int32_t) { return true; }, {s});
    ASSERT_GE(t, 0);
    const Hex at = FreeHexAt(s, 3);
    ASSERT_GE(at.first, 0);
    PutOn(t, at);
    Active.Units[size_t(s)].Strength = 400; // a shot that tells against any armour
    Look(Active.Units[size_t(s)]);
    h.Tick(2);

    const int32_t strength = Active.Units[size_t(t)].Strength;
    Active.PerformAttack(s, t);
    EXPECT_EQ(Active.Units[size_t(s)].State, usShoot);
    EXPECT_FALSE(Active.Units[size_t(t)].DeathReady) << "the target waits for the missile";
    bool flew = false, saved = false, pierced = false;
    float farthest = 0;
    const float startX = float(Active.Units[size_t(s)].X);
    for (int k = 1; k <= 120; ++k) {
        h.Tick();
        pierced = pierced || Active.Units[size_t(t)].State == usShot;
        for (const FXDataType& e : FX.FXList)
            if (e.Kind >= 1 && e.Kind <= 5) {
                flew = true;
                farthest = std::max(farthest, std::abs(e.X - startX));
                if (!saved && std::abs(e.X - startX) > 40) {
                    SaveFrame("missile_flying");
                    saved = true;
                }
            }
    }
    EXPECT_TRUE(flew) << "a missile flies";
    EXPECT_TRUE(pierced) << "the target shows being struck by it";
    EXPECT_GT(farthest, 60) << "it crosses the hexes between";
    EXPECT_LE(RunFightOut({s, t}), 400);
    EXPECT_LT(Active.Units[size_t(t)].Strength, strength) << "the shot strikes";
    SaveFrame("missile_landed");
}

// The turns pass in each mode: "In turns" by the end of the turn and the computer's side
// handing it back, "Time limit" by the clock, "Simultaneous" when the acting unit is spent.
TEST_P(BattleFight, TurnsPassInEveryMode) {
    // Ticks until the side to move is the given one; the ticks run, or -1.
    const auto until = [&](int32_t side, int limit) {
        for (int t = 1; t <= limit; ++t) {
            h.Tick();
            if (CurrentSide == side) return t;
        }
        return -1;
    };

    // The computer plays its side in full: its walks and fights take many ticks, and a turn
    // of it ends within this many.
    constexpr int ComputerTurnTicks = 6000;

    // "In turns": the player's end of turn, and the computer's turn, played.
    GameMode = 0;
    int32_t counter = TurnCounter;
    Control.EndTurn();
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_GE(until(1, ComputerTurnTicks), 1);
    EXPECT_EQ(TurnCounter, counter + 2);

    // "Time limit": the turn given back with its whole time, which the clock then runs out.
    GameMode = 1;
    Control.EndTurn();
    ASSERT_GE(until(1, ComputerTurnTicks), 1);
    const int32_t full = 20 * (Active.CountAliveUnits() * 3 + 30);
    EXPECT_EQ(TimeLeft, full);
    counter = TurnCounter;
    h.Tick(full - 1);
    EXPECT_EQ(CurrentSide, 1) << "one tick of the time is left";
    h.Tick();
    EXPECT_EQ(CurrentSide, 2) << "the clock ended the turn";
    EXPECT_GE(until(1, ComputerTurnTicks), 1);
    EXPECT_EQ(TurnCounter, counter + 2);

    // "Simultaneous": the one unit acting strikes, and the turn ends by itself when its
    // fight is over and it can neither move nor shoot.
    GameMode = 2;
    const int32_t a = FindUnit(1, [](int32_t) { return true; }, {});
    const int32_t d = FindUnit(2, [](int32_t) { return true; }, {a});
    ASSERT_GE(a, 0);
    ASSERT_GE(d, 0);
    const Hex next = FreeHexAt(a, 1);
    ASSERT_GE(next.first, 0);
    PutOn(d, next);
    Active.Units[size_t(a)].Strength = 400;
    Active.Units[size_t(a)].MovementLeft = 0;
    Active.Units[size_t(a)].AttacksPerTurn = 1; // one blow spends it
    Active.SetUnitAction(a, uaAttackOnly);
    Control.CancelOtherOrders(a);
    EXPECT_EQ(SimultaneousActor, a);
    counter = TurnCounter;
    Active.PerformAttack(a, d);
    EXPECT_EQ(PendingCombat, 2);
    Look(Active.Units[size_t(a)]);
    const int ended = until(2, 200);
    EXPECT_GE(ended, 1) << "the spent actor's turn ends by itself";
    SaveFrame("simultaneous_turn_over");
    EXPECT_GE(until(1, ComputerTurnTicks), 1);
    EXPECT_EQ(TurnCounter, counter + 2);
    GameMode = 0;
}

// The code word strikes the other army down on the local side's turn.
TEST_P(BattleFight, TheCodeWordStrikesTheOtherArmyDown) {
    h.Type("YAOMYVEQMTZO");
    h.Tick(2);
    for (const ActiveDataType& u : Active.Units)
        if (u.Side == 2 && !u.IsTarget) {
            EXPECT_LE(u.Strength, 0) << u.Name;
        }
    h.Tick(30);
    SaveFrame("code_word");
}

INSTANTIATE_TEST_SUITE_P(ShippedBattles, BattleFight, ::testing::Values("P001s", "P002s", "P003s"));

} // namespace
