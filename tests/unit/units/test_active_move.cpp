// The animation state machine: fidgets drawn from the game's generator with fixed seeds,
// way points per hex from the Walk set's highest frame and the walking pace, walking tick
// by tick, arrival, undo and finish, the ends of fights and deaths, the hit and death
// releases, damage numbers and banners.
#include "UnitsFixture.h"

#include "battlefield/UnitFX.h"

#include "media/SoundBank.h"
#include "media/UnitSound.h"
#include "platform/Clock.h"
#include "platform/DXSound.h"
#include "platform/HeadlessAudio.h"

#include <cmath>

namespace {

// Frames per state of the test types: Ready 4, Done 2, fidgets 3, Walk 9, Melee 5,
// Shoot 5, Struck 3, Shot 3, Death 4.
class Move : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        KnowInfantryAndLordSets();
        KnowSet("banner", 3);
        Load(TTypeSpec{});
    }
    void Load(TTypeSpec inf) {
        TTypeSpec lord;
        lord.Sets = "lord";
        LoadCatalogue(CatalogueText({inf}, {lord}));
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Active.UpdateUnits();
    }
    ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
};

// The game's generator, stepped plainly.
struct TReferenceRandom {
    uint32_t State;
    uint32_t Next() { return State = State * 134775813u + 1u; }
    double Real() { return Next() / 4294967296.0; }
    int32_t Below(uint32_t n) { return int32_t((uint64_t(Next()) * n) >> 32); }
};

// ---- Fidgets ----

TEST_F(Move, AFidgetIsDrawnWhenReadyCompletesALoopAndOnlyOneRunsAtATime) {
    TTypeSpec t;
    t.Fidget = {"0.5", "0.5", "0.5", "0.5", "0.5", "0.5"};
    Load(t);
    const int32_t a = PlaceUnit(1, 2, 2), b = PlaceUnit(1, 5, 5);
    int fidgets = 0, refused = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        for (int32_t i : {a, b}) {
            U(i).State = usReady;
            U(i).Frame = 3; // the loop completes on the next step
        }
        RandSeed = seed;
        Active.UpdateUnits();

        TReferenceRandom r{seed};
        uint8_t want[2] = {usReady, usReady};
        for (int k = 0; k < 2; ++k) {
            if (r.Real() >= 0.5) continue;
            const int32_t pick = r.Below(3);
            const uint8_t fidget = pick == 1 ? usFidget2 : pick == 2 ? usFidget3 : usFidget1;
            if (k == 0 || want[0] == usReady) want[k] = fidget;
            else ++refused;
        }
        fidgets += want[0] != usReady;
        EXPECT_EQ(U(a).State, want[0]);
        EXPECT_EQ(U(b).State, want[1]);
        EXPECT_EQ(U(a).Frame, 0);
        EXPECT_EQ(RandSeed, r.State); // the same draws, in the same order
    }
    EXPECT_GT(fidgets, 5);
    EXPECT_GT(refused, 0); // the second unit was told to fidget while the first did
}

TEST_F(Move, AFidgetWithoutFramesIsNotStartedAndAFinishedOneReturnsByTheAction) {
    KnowTypeSets("still", {4, 2, 1, 1, 1, 9, 5, 5, 3, 3, 4});
    TTypeSpec t;
    t.Sets = "still";
    t.Fidget = {"1", "1", "1", "1", "1", "1"};
    Load(t);
    const int32_t a = PlaceUnit(1, 2, 2);
    U(a).Frame = 3;
    RandSeed = 77;
    Active.UpdateUnits();
    EXPECT_EQ(U(a).State, usReady);
    TReferenceRandom r{77};
    r.Real();
    r.Below(3);
    EXPECT_EQ(RandSeed, r.State);

    Load(TTypeSpec{}); // fidgets of 3 frames
    for (uint8_t action : {uaDone, uaFresh, uaMoveOnly}) {
        SCOPED_TRACE(int(action));
        Active.Units.clear();
        const int32_t f = PlaceUnit(1, 2, 2);
        U(f).Action = action;
        U(f).State = usFidget2;
        U(f).Frame = 1;
        Active.UpdateUnits();
        EXPECT_EQ(U(f).State, usFidget2);
        EXPECT_EQ(U(f).Frame, 2);
        Active.UpdateUnits();
        EXPECT_EQ(U(f).State, action == uaDone ? usDone : usReady);
        EXPECT_EQ(U(f).Frame, 0);
    }
}

// ---- Way points ----

// The way points of a path as the rule has them, computed plainly.
std::vector<ActiveWayType> ReferenceWay(int32_t column, int32_t row, const MapWayType& path, int s) {
    std::vector<ActiveWayType> way;
    double px = Map.HexCentreX(column, row), py = Map.HexCentreY(column, row);
    for (const MapWayStepType& h : path) {
        const double cx = Map.HexCentreX(h.Column, h.Row), cy = Map.HexCentreY(h.Column, h.Row);
        for (int k = 1; k <= s; ++k)
            way.push_back({int32_t(std::nearbyint(px + k * (cx - px) / s)), int32_t(std::nearbyint(py + k * (cy - py) / s)),
                           h.Direction});
        px = cx;
        py = cy;
    }
    return way;
}

TEST_F(Move, EachHexTakesTheWalkSetsHighestFrameDividedByThePaceInWayPoints) {
    struct TCase {
        int Frames; // of the Walk set; the highest frame is one less
        const char* Pace;
        int PerHex;
    };
    const std::array<TCase, 6> cases{{{9, "1", 8}, {9, "2", 4}, {9, "0", 8}, {9, "-1", 1}, {10, "2", 4}, {12, "2", 6}}};
    for (int d = 1; d <= 6; ++d) KnowSet(SetName("pace", 5, d), cases[size_t(d - 1)].Frames);
    KnowTypeSets("pace", StandardTypeFrames);
    KnowSet(SetName("slow", 5, 1), 9);
    KnowTypeSets("slow", StandardTypeFrames);
    TTypeSpec pace, slow;
    pace.Sets = "pace";
    slow.Sets = "slow";
    for (int d = 0; d < 6; ++d) pace.Walk[size_t(d)] = cases[size_t(d)].Pace;
    slow.Walk[0] = "0.001"; // 8000 a hex: held at the limit
    LoadCatalogue(CatalogueText({pace, slow}));

    const MapWayType path{{3, 2, 2}, {4, 2, 2}, {4, 3, 3}, {4, 4, 4}};
    for (int d = 1; d <= 6; ++d) {
        SCOPED_TRACE("direction " + std::to_string(d));
        ActiveDataType u;
        u.TypeNumber = 1;
        u.Column = 2;
        u.Row = 2;
        u.Direction = d;
        const std::vector<ActiveWayType> way = Active.BuildWayPoints(u, path);
        const std::vector<ActiveWayType> want = ReferenceWay(2, 2, path, cases[size_t(d - 1)].PerHex);
        ASSERT_EQ(way.size(), want.size());
        for (size_t i = 0; i < way.size(); ++i) {
            EXPECT_EQ(way[i].X, want[i].X) << i;
            EXPECT_EQ(way[i].Y, want[i].Y) << i;
            EXPECT_EQ(way[i].Direction, want[i].Direction) << i;
        }
        // Every hex ends on its centre.
        EXPECT_EQ(way.back().X, Map.HexCentreX(4, 4));
        EXPECT_EQ(way.back().Y, Map.HexCentreY(4, 4));
    }
    ActiveDataType s;
    s.TypeNumber = 2;
    s.Column = s.Row = 2;
    s.Direction = 1;
    EXPECT_EQ(Active.BuildWayPoints(s, path).size(), path.size() * size_t(TActive::MaxWayPointsPerHex));
    EXPECT_TRUE(Active.BuildWayPoints(s, {}).empty());
}

// ---- Walking ----

TEST_F(Move, AWalkConsumesOneWayPointATickAndArrivesOnTheTickAfterTheLast) {
    const int32_t a = PlaceUnit(1, 2, 2);
    U(a).Frame = 2;
    Active.SelectedUnit = a;
    Map.SetHexMark(7, 7, 1);
    Active.MoveUnit(a, 4, 2, false);

    // The order: the hexes change hands at once, the unit walks from its own.
    EXPECT_TRUE(U(a).Walking);
    EXPECT_EQ(U(a).State, usWalk);
    EXPECT_EQ(U(a).Frame, 0);
    EXPECT_EQ(U(a).MovesMade, 1);
    EXPECT_TRUE(U(a).Moved);
    EXPECT_EQ(U(a).Readiness, 0.0f);
    EXPECT_FLOAT_EQ(U(a).MovementLeft, 2.0f); // two hexes of MoveCost 1
    EXPECT_EQ(U(a).Column, 2);
    EXPECT_EQ(U(a).DestColumn, 4);
    EXPECT_EQ(Map.GetHexUnit(2, 2), -1);
    EXPECT_EQ(Map.GetHexUnit(4, 2), a);
    EXPECT_EQ(Map.GetHex(7, 7).Mark, 0);
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_EQ(U(a).Action, uaMoveOnly); // it can still go on from there

    const std::vector<ActiveWayType> want = ReferenceWay(2, 2, {{3, 2, 2}, {4, 2, 2}}, 8);
    ASSERT_EQ(U(a).Way.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        Active.UpdateUnits();
        EXPECT_EQ(U(a).X, want[k].X) << k;
        EXPECT_EQ(U(a).Y, want[k].Y) << k;
        EXPECT_EQ(U(a).Frame, int32_t((k + 1) % 9)) << k;
        EXPECT_TRUE(U(a).Walking);
    }
    Active.UpdateUnits();
    EXPECT_FALSE(U(a).Walking);
    EXPECT_EQ(U(a).Column, 4);
    EXPECT_EQ(U(a).Row, 2);
    EXPECT_EQ(U(a).X, Map.HexCentreX(4, 2));
    EXPECT_EQ(U(a).State, usReady);
    EXPECT_EQ(U(a).Frame, 0);
}

TEST_F(Move, TheActionAfterAWalkFollowsWhatIsLeft) {
    struct TCase {
        uint8_t Action;
        bool AttackAfterMove, Charge;
        float Movement;
        uint8_t Want;
        uint8_t StateOnArrival;
    };
    // Two hexes of MoveCost 1: movement 2 leaves nothing to go on with, 4 leaves two.
    const std::vector<TCase> cases{
        {uaFresh, false, false, 4, uaMoveOnly, usReady}, {uaFresh, false, false, 2, uaDone, usDone},
        {uaFresh, true, false, 4, uaFresh, usReady},     {uaFresh, true, false, 2, uaAttackOnly, usReady},
        {uaFresh, true, true, 2, uaCharging, usReady},   {uaMoveOnly, false, false, 2, uaDone, usDone},
        {uaAttackOnly, false, false, 4, uaAttackOnly, usReady}, {uaDone, false, false, 4, uaDone, usDone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Action) + " " + std::to_string(c.AttackAfterMove) + std::to_string(c.Charge) +
                     " " + std::to_string(c.Movement));
        Active.Units.clear();
        MakeGrid(12, 10);
        const int32_t a = PlaceUnit(1, 2, 2);
        U(a).Action = c.Action;
        U(a).AttackAfterMove = c.AttackAfterMove;
        U(a).MovementLeft = c.Movement;
        Active.MoveUnit(a, 4, 2, c.Charge);
        EXPECT_EQ(U(a).Action, c.Want);
        if (c.Want == uaCharging) {
            // A charge whose target has gone ends without an attack.
            U(a).TargetColumn = 9;
            U(a).TargetRow = 9;
        }
        Ticks(17);
        EXPECT_FALSE(U(a).Walking);
        EXPECT_EQ(U(a).State, c.Want == uaCharging ? uint8_t(usDone) : c.StateOnArrival);
        if (c.Want == uaCharging) {
            EXPECT_EQ(U(a).Action, uaAttackOnly);
        }
    }
}

TEST_F(Move, AChargeArrivingNextToItsTargetFightsWithTheSeedOfTheOrder) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t t = PlaceUnit(1, 5, 2, 2);
    Active.MoveUnit(a, 4, 2, false);
    U(a).Action = uaCharging;
    U(a).TargetColumn = 5;
    U(a).TargetRow = 2;
    U(a).ChargeSeed = 12345;
    (void)t;
    Ticks(17);
    EXPECT_EQ(RandSeed, 12345u);
    EXPECT_EQ(U(a).Action, uaCharging); // kept until the attack animation ends
}

TEST_F(Move, AWalkOfNoHexesLeavesTheUnitWhereItIs) {
    const int32_t a = PlaceUnit(1, 2, 2);
    for (std::array<int32_t, 2> dest : {std::array<int32_t, 2>{2, 2}, std::array<int32_t, 2>{40, 40}}) {
        Active.MoveUnit(a, dest[0], dest[1], false);
        EXPECT_FALSE(U(a).Walking);
        EXPECT_EQ(U(a).State, usReady);
        EXPECT_EQ(U(a).MovesMade, 0);
        EXPECT_EQ(U(a).Action, uaFresh);
        EXPECT_EQ(Map.GetHexUnit(2, 2), a);
        Ticks(3);
        EXPECT_EQ(U(a).Column, 2);
        EXPECT_EQ(U(a).X, Map.HexCentreX(2, 2));
    }
}

TEST_F(Move, WalkersStandWhileMovesAreOffExceptChargersWhileChargesRun) {
    const int32_t a = PlaceUnit(1, 2, 2), b = PlaceUnit(1, 2, 5);
    Active.MoveUnit(a, 4, 2, false);
    Active.MoveUnit(b, 4, 5, false);
    U(b).Action = uaCharging;
    Active.SetMovesRunning(false);
    Ticks(3);
    for (int32_t i : {a, b}) {
        EXPECT_EQ(U(i).WayIndex, -1);
        EXPECT_EQ(U(i).Frame, 0);
        EXPECT_EQ(U(i).X, Map.HexCentreX(2, U(i).Row));
    }
    Active.SetChargesRunning(true);
    Ticks(3);
    EXPECT_EQ(U(a).WayIndex, -1);
    EXPECT_EQ(U(b).WayIndex, 2);
    EXPECT_EQ(U(b).X, U(b).Way[2].X);
    Active.SetMovesRunning(true);
    Active.UpdateUnits();
    EXPECT_EQ(U(a).WayIndex, 0);
}

TEST_F(Move, AWayPointFacingAnotherWayTurnsTheUnitAndRestartsItsSteps) {
    const int32_t a = PlaceUnit(1, 2, 2);
    U(a).Way = Active.BuildWayPoints(U(a), {{3, 2, 2}, {4, 3, 3}});
    U(a).WayIndex = -1;
    U(a).Walking = true;
    U(a).DestColumn = 4;
    U(a).DestRow = 3;
    Active.SetUnitState(a, usWalk);
    Ticks(8);
    EXPECT_EQ(U(a).Direction, 2);
    EXPECT_EQ(U(a).Frame, 8);
    Active.UpdateUnits(); // the first way point of the second hex
    EXPECT_EQ(U(a).Direction, 3);
    EXPECT_EQ(U(a).Frame, 0);
    Active.UpdateUnits();
    EXPECT_EQ(U(a).Frame, 1);
}

TEST_F(Move, ACarriedLeaderWalksWithItsUnitAndArrivesWithIt) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t l = PlaceUnit(1, 2, 2, 1, true);
    U(a).Leader = l;
    U(l).Carrier = a;
    Active.MoveUnit(a, 4, 2, false);
    EXPECT_EQ(Map.GetHexLeader(2, 2), -1);
    EXPECT_EQ(Map.GetHexLeader(4, 2), l);
    Ticks(5);
    EXPECT_EQ(U(l).X, U(a).X);
    EXPECT_EQ(U(l).Y, U(a).Y);
    Ticks(12);
    EXPECT_EQ(U(l).Column, 4);
    EXPECT_EQ(U(l).Row, 2);
    EXPECT_EQ(U(l).Carrier, a);
    EXPECT_EQ(U(a).Leader, l);
}

TEST_F(Move, ALeaderWalkingOffItsCarrierStandsAloneAndJoinsTheUnitItWalksTo) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t l = PlaceUnit(1, 2, 2, 1, true);
    const int32_t b = PlaceUnit(1, 4, 2);
    U(a).Leader = l;
    U(l).Carrier = a;
    Active.MoveUnit(l, 3, 2, false);
    EXPECT_EQ(U(a).Leader, -1);
    EXPECT_EQ(U(l).Carrier, -1);
    EXPECT_EQ(Map.GetHexLeader(3, 2), l);
    Ticks(9);
    EXPECT_EQ(U(l).Column, 3);
    EXPECT_EQ(U(l).Carrier, -1);
    // Onto a unit's hex (of its own side): it rides with it from its arrival.
    Active.MoveUnit(l, 4, 2, false);
    EXPECT_EQ(U(b).Leader, l);
    Ticks(9);
    EXPECT_EQ(U(l).Carrier, b);
}

TEST_F(Move, UndoPutsTheUnitBackWithTheMovementItHadAndTheLeaderItCarries) {
    struct TCase {
        uint8_t Before, After;
    };
    for (const TCase& c : {TCase{uaFresh, uaFresh}, TCase{uaAttackOnly, uaFresh}, TCase{uaMoveOnly, uaMoveOnly},
                           TCase{uaDone, uaMoveOnly}, TCase{uaCharging, uaMoveOnly}}) {
        SCOPED_TRACE(int(c.Before));
        Active.Units.clear();
        MakeGrid(12, 10);
        const int32_t a = PlaceUnit(1, 2, 2);
        const int32_t l = PlaceUnit(1, 2, 2, 1, true);
        U(a).Leader = l;
        U(l).Carrier = a;
        Active.MoveUnit(a, 4, 2, false);
        Ticks(6);
        U(a).Action = c.Before;
        Active.UndoUnitMove(a, 2, 2, 4.0f);
        EXPECT_FALSE(U(a).Walking);
        EXPECT_EQ(U(a).Column, 2);
        EXPECT_EQ(U(a).DestColumn, 2);
        EXPECT_EQ(U(a).X, Map.HexCentreX(2, 2));
        EXPECT_FLOAT_EQ(U(a).MovementLeft, 4.0f);
        EXPECT_EQ(U(a).MovesMade, 0);
        EXPECT_FALSE(U(a).Moved);
        EXPECT_EQ(U(a).Action, c.After);
        EXPECT_EQ(U(a).State, usReady);
        EXPECT_EQ(Map.GetHexUnit(4, 2), -1);
        EXPECT_EQ(Map.GetHexUnit(2, 2), a);
        // Its leader is back on its hex, not left behind at the destination.
        EXPECT_EQ(Map.GetHexLeader(4, 2), -1);
        EXPECT_EQ(Map.GetHexLeader(2, 2), l);
        EXPECT_EQ(U(l).Column, 2);
        EXPECT_EQ(U(l).X, U(a).X);
    }
    // Less movement than the unit has: it has still moved this turn.
    const int32_t a = 0;
    Active.MoveUnit(a, 4, 2, false);
    Active.UndoUnitMove(a, 2, 2, 3.0f);
    EXPECT_TRUE(U(a).Moved);
    // Leaders are not taken back.
    const int32_t l = 1;
    Active.MoveUnit(l, 3, 3, false);
    Active.UndoUnitMove(l, 2, 2, 4.0f);
    EXPECT_TRUE(U(l).Walking);
}

TEST_F(Move, FinishingAWalkJumpsToItsEnd) {
    const int32_t a = PlaceUnit(1, 2, 2);
    Active.MoveUnit(a, 4, 2, false);
    Ticks(3);
    Active.FinishUnitMove(a);
    EXPECT_FALSE(U(a).Walking);
    EXPECT_EQ(U(a).Column, 4);
    EXPECT_EQ(U(a).X, Map.HexCentreX(4, 2));
    // A leader finishing on a unit's hex rides with it.
    const int32_t l = PlaceUnit(1, 6, 6, 1, true);
    U(l).Walking = true;
    U(l).DestColumn = 4;
    U(l).DestRow = 2;
    Active.FinishUnitMove(l);
    EXPECT_EQ(U(l).Carrier, a);
    EXPECT_EQ(U(a).Leader, l);
    // The fallen do not move.
    U(a).Strength = 0;
    U(a).Walking = true;
    U(a).DestColumn = 9;
    Active.FinishUnitMove(a);
    EXPECT_EQ(U(a).Column, 4);
    Active.StopUnit(a);
    EXPECT_FALSE(U(a).Walking);
    EXPECT_TRUE(U(a).Way.empty());
    EXPECT_EQ(U(a).WayIndex, -1);
}

// A second walk ordered while the first still runs (a network peer's order, a group move)
// starts where the first ends: the map names the unit on that one hex only, and the old
// one is free.
TEST_F(Move, AWalkOrderedWhileTheLastStillRunsStartsWhereTheLastEnds) {
    for (bool near : {false, true}) {
        SCOPED_TRACE(near ? "MoveUnitNear" : "MoveUnit");
        Active = TActive();
        Load(TTypeSpec{});
        Map.ClearMarks(0);
        for (MapHexType& h : Map.Hexes) h.Unit = h.Leader = -1;
        const int32_t a = PlaceUnit(1, 2, 2);
        U(a).Movement = U(a).MovementLeft = 8;
        Active.MoveUnit(a, 4, 2, false);
        Ticks(2);
        ASSERT_TRUE(U(a).Walking);
        int32_t c = 6, r = 4;
        if (near)
            Active.MoveUnitNear(a, c, r);
        else
            Active.MoveUnit(a, c, r, false);
        ASSERT_TRUE(U(a).Walking);
        EXPECT_EQ(U(a).Column, 4) << "the second walk starts at the first one's end";
        EXPECT_EQ(Map.GetHexUnit(2, 2), -1);
        EXPECT_EQ(Map.GetHexUnit(4, 2), -1);
        EXPECT_EQ(Map.GetHexUnit(U(a).DestColumn, U(a).DestRow), a);
        Ticks(200);
        EXPECT_FALSE(U(a).Walking);
        EXPECT_EQ(Map.GetHexUnit(U(a).Column, U(a).Row), a);
        int32_t named = 0;
        for (const MapHexType& h : Map.Hexes) named += h.Unit == a;
        EXPECT_EQ(named, 1);
    }
}

// A walk ended at once lands the walker as its arrival would: the leader it carries comes
// down on the destination with it (its map place went there when the walk began).
TEST_F(Move, FinishingACarriersWalkBringsItsLeaderAlong) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t l = PlaceUnit(1, 2, 2, 1, true);
    U(a).Leader = l;
    U(l).Carrier = a;
    Active.MoveUnit(a, 5, 2, false);
    ASSERT_EQ(Map.GetHexLeader(5, 2), l);
    Ticks(4);
    ASSERT_TRUE(U(a).Walking);
    Active.FinishUnitMove(a);
    for (int32_t i : {a, l}) {
        SCOPED_TRACE(i == a ? "the unit" : "its leader");
        EXPECT_FALSE(U(i).Walking);
        EXPECT_EQ(U(i).Column, 5);
        EXPECT_EQ(U(i).Row, 2);
        EXPECT_EQ(U(i).X, Map.HexCentreX(5, 2));
        EXPECT_EQ(U(i).Y, Map.HexCentreY(5, 2));
    }
    EXPECT_EQ(U(l).Carrier, a);
    EXPECT_EQ(U(a).Leader, l);
    // Killing the unit now clears the leader's place where the map holds it.
    Active.KillUnit(a);
    EXPECT_EQ(Map.GetHexLeader(5, 2), -1);
    EXPECT_EQ(U(l).Strength, 0);
}

// A leader that lands on a hex without a unit rides with none, whatever it rode before.
TEST_F(Move, ALeaderLandingAloneHasNoCarrier) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t l = PlaceUnit(1, 6, 6, 1, true);
    U(l).Carrier = a; // a stale mark: a does not carry it
    U(l).Walking = true;
    U(l).DestColumn = 7;
    U(l).DestRow = 6;
    Active.FinishUnitMove(l);
    EXPECT_EQ(U(l).Column, 7);
    EXPECT_EQ(U(l).Carrier, -1);
    EXPECT_EQ(U(a).Leader, -1);
}

TEST_F(Move, TheUnitThatArrivesIsSelectedOnTheLocalPlayersTurnAndTakesKeepsakesOnTheComputers) {
    const int32_t a = PlaceUnit(1, 2, 2);
    U(a).AttackAfterMove = true; // stays fresh after a short walk
    Active.MoveUnit(a, 3, 2, false);
    Ticks(9);
    EXPECT_EQ(Active.SelectedUnit, a);

    CurrentSide = 2;
    const int32_t c = PlaceUnit(1, 7, 7, 2);
    const int32_t fallen = PlaceUnit(1, 8, 7, 2);
    U(fallen).Strength = 0;
    U(fallen).Alive = false;
    U(fallen).Keepsake = 0.75f;
    U(c).Keepsake = 0.25f;
    Map.SetHexUnit(8, 7, -1);
    Active.SelectedUnit = -1;
    Active.MoveUnit(c, 8, 7, false);
    Ticks(9);
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_FLOAT_EQ(U(c).Keepsake, 0.75f);
}

TEST_F(Move, PreloadingLoadsTheWalkSetsOfTheWayAndTheReadySetAtItsEnd) {
    Folder.WriteSequence(SetName("inf", 5, 2), std::vector<TSequenceFrame>(9, SolidFrame(4, 4, 2, 2, {1, 2, 3})));
    Folder.WriteSequence(SetName("inf", 0, 2), std::vector<TSequenceFrame>(4, SolidFrame(4, 4, 2, 2, {1, 2, 3})));
    const int32_t a = PlaceUnit(1, 2, 2);
    Active.MoveUnit(a, 4, 2, false);
    const auto loaded = [&](int state, int direction) {
        return Photo.Sets[size_t(Active.UnitSet(U(a), state, direction))].Loaded;
    };
    EXPECT_FALSE(loaded(usWalk, 2));
    Active.PreloadWalkSprites(a);
    EXPECT_TRUE(loaded(usWalk, 2));
    EXPECT_TRUE(loaded(usReady, 2));
    EXPECT_FALSE(loaded(usWalk, 3));
}

// ---- Fights and deaths ----

TEST_F(Move, TheEndOfAFightAnimationReturnsTheFightersByTheirActions) {
    struct TCase {
        uint8_t State, Action;
        int32_t AttacksMade;
        uint8_t WantState, WantAction;
    };
    const std::vector<TCase> cases{
        {usMelee, uaAttackOnly, 0, usReady, uaAttackOnly}, {usMelee, uaAttackOnly, 1, usDone, uaDone},
        {usShoot, uaCharging, 0, usDone, uaDone},          {usShoot, uaFresh, 1, usReady, uaFresh},
        {usStruck, uaDone, 0, usReady, uaDone},            {usShot, uaMoveOnly, 0, usReady, uaMoveOnly},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.State) + " " + std::to_string(c.Action));
        Active.Units.clear();
        const int32_t a = PlaceUnit(1, 2, 2);
        U(a).State = c.State;
        U(a).Action = c.Action;
        U(a).AttacksMade = c.AttacksMade;
        U(a).AttacksPerTurn = 1;
        U(a).Frame = StandardTypeFrames[c.State] - 2;
        Active.UpdateUnits();
        EXPECT_EQ(U(a).State, c.State);
        Active.UpdateUnits();
        EXPECT_EQ(U(a).State, c.WantState);
        EXPECT_EQ(U(a).Action, c.WantAction);
        EXPECT_EQ(U(a).Frame, 0);
    }
}

// On the computer's turn a shooter holds its last frame while its target still reacts to
// the shot; a target that shoots back is no reason to wait, or the two would hold for each
// other for good and the turn would never end.
TEST_F(Move, TheComputersShooterWaitsForItsTargetButNotForOneShootingBack) {
    Sides[2].Kind = 4;
    CurrentSide = 2;
    struct TCase {
        uint8_t TargetState;
        bool Holds;
    };
    const std::vector<TCase> cases{{usShot, true}, {usStruck, true}, {usReady, false}, {usShoot, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.TargetState));
        Active.Units.clear();
        const int32_t s = PlaceUnit(1, 2, 2, 2);
        const int32_t t = PlaceUnit(1, 6, 2, 1);
        U(s).State = usShoot;
        U(s).TargetUnit = t;
        U(s).Frame = StandardTypeFrames[usShoot] - 1;
        U(s).Action = uaAttackOnly;
        U(s).AttacksPerTurn = 2;
        U(t).State = c.TargetState;
        U(t).TargetUnit = s;
        U(t).Frame = 0;
        U(t).HitReady = false; // a shot target waits for its missile
        Active.UpdateUnits();
        EXPECT_EQ(U(s).State == usShoot, c.Holds);
    }
    // Two shooters of a shot and its answer, both at their last frames: both end.
    Active.Units.clear();
    const int32_t a = PlaceUnit(1, 2, 2, 2), b = PlaceUnit(1, 6, 2, 1);
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        U(x).State = usShoot;
        U(x).TargetUnit = y;
        U(x).Frame = StandardTypeFrames[usShoot] - 1;
        U(x).Action = uaAttackOnly;
        U(x).AttacksPerTurn = 2;
    }
    for (int i = 0; i < 3; ++i) Active.UpdateUnits();
    EXPECT_NE(U(a).State, usShoot);
    EXPECT_NE(U(b).State, usShoot);
}

TEST_F(Move, AFighterThatFellDiesWithTheLeaderItCarries) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t l = PlaceUnit(1, 2, 2, 1, true);
    U(a).Leader = l;
    U(l).Carrier = a;
    U(a).State = usStruck;
    U(a).Frame = 2;
    U(a).Strength = 0;
    U(a).TargetUnit = 5;
    U(l).Frame = 2;
    Active.UpdateUnits();
    EXPECT_EQ(U(a).State, usDeath);
    EXPECT_EQ(U(a).TargetUnit, -1);
    EXPECT_EQ(U(l).State, usDeath);
    EXPECT_EQ(U(l).Strength, 0);
    EXPECT_TRUE(U(a).Alive); // until its death has played
}

TEST_F(Move, StruckAndDeathAnimationsWaitForTheirRelease) {
    const int32_t a = PlaceUnit(1, 3, 3);
    const int32_t d = PlaceUnit(1, 3, 3);
    U(a).State = usShot;
    U(a).HitReady = false;
    U(d).State = usDeath;
    U(d).DeathReady = false;
    U(d).Strength = 0;
    Ticks(5);
    EXPECT_EQ(U(a).Frame, 0);
    EXPECT_EQ(U(d).Frame, 0);
    Active.StartHitAnimationAt(3, 3);
    Active.UpdateUnits();
    EXPECT_EQ(U(a).Frame, 1);
    EXPECT_EQ(U(d).Frame, 0);
    Active.StartDeathAnimationAt(3, 3);
    Active.UpdateUnits();
    EXPECT_EQ(U(d).Frame, 1);
    // Another hex releases nothing.
    U(a).HitReady = false;
    Active.StartHitAnimationAt(4, 3);
    EXPECT_FALSE(U(a).HitReady);
}

TEST_F(Move, TheEndOfADeathLeavesACorpseThatHidesTheOlderOnesOnItsHex) {
    MapTargetType target;
    target.PatchLeft = target.PatchRight = 3;
    target.PatchTop = target.PatchBottom = 3;
    target.Patch = {5};
    Map.Targets = {target};
    const int32_t old = PlaceUnit(1, 3, 3);
    U(old).Alive = false;
    const int32_t d = PlaceUnit(1, 3, 3);
    const int32_t other = PlaceUnit(1, 4, 3);
    U(other).Alive = false;
    U(d).State = usDeath;
    U(d).Strength = 0;
    U(d).Frame = 3;
    U(d).GroupSelected = true;
    U(d).IsTarget = true;
    U(d).TargetId = 0;
    Active.SelectedUnit = d;
    Active.UpdateUnits();
    EXPECT_FALSE(U(d).Alive);
    EXPECT_TRUE(U(d).Visible);
    EXPECT_FALSE(U(d).GroupSelected);
    EXPECT_EQ(U(d).Frame, 3); // the last frame of its death
    EXPECT_FALSE(U(old).Visible);
    EXPECT_TRUE(U(other).Visible);
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_TRUE(Ground.Redraw);
    EXPECT_EQ(Map.GetHex(3, 3).Exits, 5); // the target object's fall
    // A corpse stays as it is.
    Ticks(3);
    EXPECT_EQ(U(d).Frame, 3);
}

TEST_F(Move, AnInterruptedShotStartsItsMissileAtOnceAndAShotReleasesItsTargetAtItsFrame) {
    TTypeSpec t;
    t.GroupEmit[7] = "2,3,0,-10";
    Load(t);
    FX.FXKinds.assign(3, FXInfoType{}); // kind 3 plays in place; its start releases the hit
    const int32_t s = PlaceUnit(1, 2, 2);
    const int32_t v = PlaceUnit(1, 6, 2, 2);
    U(s).State = usShoot;
    U(s).TargetUnit = v;
    U(s).TargetColumn = 6;
    U(s).TargetRow = 2;
    U(v).State = usShot;
    U(v).HitReady = false;
    Active.UpdateUnits(); // frame 1
    EXPECT_FALSE(U(v).HitReady);
    Active.UpdateUnits(); // frame 2: the missile flies
    EXPECT_TRUE(U(v).HitReady);

    U(v).HitReady = false;
    U(s).Frame = 1;
    Active.SetUnitState(s, usReady); // before its frame: the missile starts now
    EXPECT_TRUE(U(v).HitReady);
    U(v).HitReady = false;
    Active.SetUnitState(s, usShoot);
    U(s).Frame = 3;
    Active.SetUnitState(s, usReady); // after it: it has flown already
    EXPECT_FALSE(U(v).HitReady);
}

// ---- Numbers, banners, states ----

TEST_F(Move, DamageNumbersRiseWhileTheUnitIsIdleOrDeadAndThenDisappear) {
    const int32_t idle = PlaceUnit(1, 2, 2), fighting = PlaceUnit(1, 3, 2), dead = PlaceUnit(1, 4, 2);
    for (int32_t i : {idle, fighting, dead}) U(i).DamageShown = 7;
    U(fighting).State = usMelee;
    U(dead).Alive = false;
    Active.UpdateUnits();
    EXPECT_EQ(U(idle).DamageRise, 0); // not while the numbers are off
    Active.SetDamageNumbers();
    Ticks(3); // a step of 3, shown up to 10
    EXPECT_EQ(U(idle).DamageRise, 9);
    EXPECT_EQ(U(dead).DamageRise, 9);
    EXPECT_EQ(U(fighting).DamageRise, 0);
    Active.UpdateUnits();
    EXPECT_EQ(U(idle).DamageRise, 0);
    EXPECT_EQ(U(idle).DamageShown, 0);
    EXPECT_EQ(U(fighting).DamageShown, 7);
}

TEST_F(Move, ALeadersBannerWavesThroughItsFrames) {
    const int32_t l = PlaceUnit(1, 2, 2, 1, true);
    std::vector<int32_t> frames;
    for (int i = 0; i < 5; ++i) {
        Active.UpdateUnits();
        frames.push_back(U(l).BannerFrame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 0, 1, 2}));
}

TEST_F(Move, SettingAStateRestartsItsFramesUnlessItIsTheSame) {
    const int32_t a = PlaceUnit(1, 2, 2);
    U(a).Frame = 2;
    U(a).Drawn = true;
    Active.SetUnitState(a, usReady);
    EXPECT_EQ(U(a).Frame, 2);
    EXPECT_TRUE(U(a).Drawn);
    Active.SetUnitState(a, usMelee);
    EXPECT_EQ(U(a).Frame, 0);
    EXPECT_FALSE(U(a).Drawn);
    EXPECT_TRUE(Active.AnyUnitInState(usMelee));
    EXPECT_FALSE(Active.AnyUnitInState(usWalk));
    Active.SetUnitState(-1, usMelee);
    Active.SetUnitState(7, usMelee);
    FrameInfo info;
    Active.GetUnitFrameInfo(a, info);
    EXPECT_EQ(info, (FrameInfo{4, 4, 2, 2}));
    // A direction no set has draws nothing and crashes nothing.
    U(a).Direction = 9;
    Ticks(2);
    EXPECT_EQ(Active.UnitSet(U(a), usMelee, 9), -1);
}

// ---- Sounds of the states ----

// The effect set "FX" holds a long sound for every state of the test types, on a headless
// device whose clock stands still: a sound started plays until it is stopped.
class MoveSound : public Move {
protected:
    MoveSound() : Audio(Clock), Device(Audio) {}
    void SetUp() override {
        Move::SetUp();
        Settings.SoundOn = 1;
        Settings.SoundVolume = 100;
        DXSound = &Device;
        std::vector<TSoundBankItem> items;
        TWaveFormat format;
        format.Channels = 1;
        format.SamplesPerSec = 8000;
        format.BitsPerSample = 8;
        for (int st = 0; st < 11; ++st)
            items.push_back({"snd" + std::to_string(st), EncodeWave(format, std::vector<uint8_t>(16000, 0x80))});
        Folder.Write(SoundFolder + "FX.snd", EncodeSoundBank(items));
        Sound.LoadSoundSet("FX");
        ASSERT_EQ(Sound.EffectCount, 11);
    }
    void TearDown() override {
        Sound.ReleaseSound();
        DXSound = nullptr;
    }
    static bool Playing(int state) { return Sound.EffectPlaying(Sound.FindEffect("snd" + std::to_string(state))); }

    TTestClock Clock;
    THeadlessAudio Audio;
    TDXSound Device;
};

TEST_F(MoveSound, AStatesSoundPlaysAtItsFirstFrameUnlessTheUnitIsAHiddenEnemy) {
    const int32_t own = PlaceUnit(1, 2, 2);
    U(own).Frame = 1;
    Active.UpdateUnits();
    EXPECT_TRUE(Playing(usReady));
    Sound.StopAllSounds();

    const int32_t enemy = PlaceUnit(1, 6, 6, 2);
    U(own).State = usDone;
    U(own).Frame = 0;
    U(enemy).State = usDone;
    U(enemy).Frame = 1;
    Active.UpdateUnits(); // the hex of the enemy is not seen
    EXPECT_FALSE(Playing(usDone));
    U(enemy).Frame = 1;
    SightLimited = false;
    Active.UpdateUnits();
    EXPECT_TRUE(Playing(usDone));
}

TEST_F(MoveSound, TheWalkingSoundStopsWithTheLastWalkerThatSoundsIt) {
    const int32_t a = PlaceUnit(1, 2, 2), b = PlaceUnit(1, 2, 5);
    Active.MoveUnit(a, 4, 2, false);
    Active.MoveUnit(b, 4, 5, false);
    Ticks(2); // both at frame 1 of their walk
    ASSERT_TRUE(Playing(usWalk));
    Active.SetUnitState(a, usReady);
    EXPECT_TRUE(Playing(usWalk)); // b still walks with it
    Active.SetUnitState(b, usReady);
    EXPECT_FALSE(Playing(usWalk));
}

} // namespace
