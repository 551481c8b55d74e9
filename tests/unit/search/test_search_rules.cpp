// The step rule (exits, heights, costs), the occupation rules, the zone of control and
// the crossing rule, each seen through MarkMoveRange and FindPath on small grids.
#include "SearchFixture.h"

#include <cstdint>
#include <limits>

namespace {

// A corridor along row 0 of a two-row grid: row 0 may be left only left and right.
class CorridorTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        Grid(7, 2);
        for (int32_t c = 0; c < 7; ++c) {
            Hex(c, 0).Exits = 2 | 16;
            Hex(c, 1).Exits = 0;
        }
        AddUnit(0, 0, 1);
    }
};

TEST_F(SearchTest, OpenGroundMarksEveryHexWithinThePointsButNotTheStart) {
    AddUnit(4, 4, 1);
    ASSERT_FALSE(Ground.Redraw);
    Map.MarkMoveRange(4, 4, 0, false, 1, 3.0f);
    EXPECT_EQ(Marked(1), Within(4, 4, 3, false));
    EXPECT_EQ(Hex(4, 4).Mark, 0);
    EXPECT_TRUE(Map.RedrawMap);
    EXPECT_TRUE(Ground.Redraw);
}

TEST_F(CorridorTest, EnemyNextToAHexEndsTheMoveThere) {
    Map.MarkMoveRange(0, 0, 0, false, 1, 3.0f);
    EXPECT_EQ(Marked(1), (HexSet{{1, 0}, {2, 0}, {3, 0}}));
    Map.ClearMarks(0);
    AddUnit(0, 1, 2); // next to (0, 0) and (1, 0)
    Map.MarkMoveRange(0, 0, 0, false, 1, 3.0f);
    EXPECT_EQ(Marked(1), (HexSet{{1, 0}}));
    Map.ClearMarks(0);
    UnitRec(Hex(0, 1).Unit).Strength = 0; // a unit without strength holds no zone
    Map.MarkMoveRange(0, 0, 0, false, 1, 3.0f);
    EXPECT_EQ(Marked(1), (HexSet{{1, 0}, {2, 0}, {3, 0}}));
}

TEST_F(CorridorTest, AHexWithoutExitsIsEnteredButNeverLeft) {
    Hex(2, 0).Exits = 0;
    Map.MarkMoveRange(0, 0, 0, false, 1, 5.0f);
    EXPECT_EQ(Marked(1), (HexSet{{1, 0}, {2, 0}}));
}

TEST_F(CorridorTest, AClosedExitBlocksItsDirectionOnly) {
    CloseExit(1, 0, 2);
    Map.MarkMoveRange(0, 0, 0, false, 1, 5.0f);
    EXPECT_EQ(Marked(1), (HexSet{{1, 0}}));
}

// One step from a hex of height Hc onto a hex of height Hn and MoveCost M, with 5 points.
TEST_F(SearchTest, StepCostsAndHeightLimits) {
    struct Case {
        float hc, hn, m;
        bool possible;
        float left;
    } cases[] = {
        {0, 0, 1, true, 4},  {0, 1, 1, true, 3},     {0, 1, 1.5f, true, 2},
        {1, 0, 1, true, 4},  {0, 2, 1, false, 0},    {2, 0, 1, false, 0},
        {0, 0, -2, true, 5}, {0, 1, -1, true, 5},    {0, 0.5f, 1, true, 3.5f},
        {1, 2, 2, true, 1},  {0, 1.5f, 1, false, 0}, {1.5f, 0, 1, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.hc << " -> " << k.hn << " cost " << k.m);
        SetUp();
        int32_t from = AddClass(1, k.hc), to = AddClass(k.m, k.hn);
        for (MapHexType& h : Map.Hexes)
            h.ClassIndex = to;
        SetClass(4, 4, from);
        AddUnit(4, 4, 1);
        float points = 5;
        MapWayType way = Map.FindPath(4, 4, 5, 4, points, false, 0, false);
        if (k.possible) {
            ASSERT_EQ(way.size(), 1u);
            EXPECT_EQ(way[0], (MapWayStepType{5, 4, 2}));
            EXPECT_FLOAT_EQ(points, k.left);
        } else {
            EXPECT_TRUE(way.empty());
            EXPECT_EQ(points, 5.0f);
        }
    }
}

// A unit with a pass value on a hex (not the start) lifts the climb out of that hex by
// its value; the cost of the climb is (1 + Hn + P - Hc) x MoveCost.
TEST_F(CorridorTest, PassValueOfTheUnitLeftBehindLiftsTheClimb) {
    int32_t high = AddClass(1, 2);
    SetClass(2, 0, high);
    AddUnit(1, 0, 1, 1.0f); // passable (pass value above 0)
    float points = 10;
    MapWayType way = Map.FindPath(0, 0, 2, 0, points, false, 0, false);
    ASSERT_EQ(way.size(), 2u);
    EXPECT_FLOAT_EQ(points, 10 - 1 - 4);
    // From the start its own pass value does not count.
    SetUp();
    high = AddClass(1, 2);
    SetClass(1, 0, high);
    UnitRec(Hex(0, 0).Unit).PassValue = 5;
    points = 10;
    EXPECT_TRUE(Map.FindPath(0, 0, 1, 0, points, false, 0, false).empty());
}

// The occupant of (1, 0) (strength 0, so it holds no zone of control): is its hex marked,
// and can the mover pass it to (2, 0)?
TEST_F(CorridorTest, OccupationRules) {
    enum Kind { FriendUnit, EnemyUnit, FriendLeader, EnemyLeader };
    struct Case {
        Kind kind;
        float passValue;
        bool passFriends;
        bool marked, passed;
    } cases[] = {
        {FriendUnit, 0, true, true, true},      {FriendUnit, 1, true, true, true},
        {EnemyUnit, 0, true, false, false},     {EnemyUnit, 1, true, false, false},
        {FriendLeader, 0, true, false, false},  {EnemyLeader, 0, true, false, false},
        {FriendUnit, 0, false, false, false},   {FriendUnit, 1, false, false, true},
        {EnemyUnit, 0, false, false, false},    {EnemyUnit, 1, false, false, true},
        {FriendLeader, 0, false, false, false}, {EnemyLeader, 0, false, false, false},
        {FriendUnit, -1, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " pass value " << k.passValue
                                        << " friends " << k.passFriends);
        SetUp();
        int32_t side = (k.kind == FriendUnit || k.kind == FriendLeader) ? 1 : 2;
        int32_t u = (k.kind == FriendUnit || k.kind == EnemyUnit) ? AddUnit(1, 0, side, k.passValue)
                                                                  : AddLeader(1, 0, side);
        UnitRec(u).Strength = 0;
        Map.MarkMoveRange(0, 0, 0, k.passFriends, 1, 3.0f);
        EXPECT_EQ(Hex(1, 0).Mark == 1, k.marked);
        EXPECT_EQ(Hex(2, 0).Mark == 1, k.passed);
    }
}

TEST_F(SearchTest, RangeSearchesNeedAUnitOrLeaderOnAHexOfTheGrid) {
    Map.MarkMoveRange(4, 4, 0, false, 1, 3);
    Map.MarkChargeRange(4, 4, false, 4, 3, 0);
    Map.MarkShotRange(4, 4, -1, 3, 3);
    Map.SpreadSight(4, 4, 2, 3);
    EXPECT_TRUE(AnyMarked().empty());
    EXPECT_EQ(Map.GetHexSeen(4, 5), 1);
    for (auto [c, r] : std::vector<std::pair<int32_t, int32_t>>{
             {-1, 0}, {0, -1}, {9, 0}, {0, 9}, {INT32_MIN, INT32_MAX}}) {
        Map.MarkMoveRange(c, r, 0, false, 1, 3);
        Map.MarkChargeRange(c, r, false, 4, 3, 0);
        Map.MarkShotRange(c, r, 0, 3, 3);
        Map.SpreadSight(c, r, 2, 3);
        EXPECT_FALSE(Map.CanReachAny(c, r, 0, false, 3));
        float points = 3;
        int32_t ec = 7, er = 7;
        EXPECT_TRUE(Map.FindPath(c, r, 4, 4, points, false, 0, false).empty());
        EXPECT_TRUE(Map.FindPath(4, 4, c, r, points, false, 0, false).empty());
        EXPECT_TRUE(Map.FindApproachPath(c, r, 4, 4, points, false, 0, ec, er).empty());
        EXPECT_EQ(points, 3.0f);
        EXPECT_EQ(ec, 7);
    }
    EXPECT_TRUE(AnyMarked().empty());
    // A map without hexes, and one whose hex list does not match its size.
    Map.Columns = Map.Rows = 0;
    Map.Hexes.clear();
    Map.MarkMoveRange(0, 0, 0, false, 1, 3);
    Map.Columns = Map.Rows = 5;
    Map.MarkShotRange(0, 0, 0, 3, 3);
    float points = 3;
    EXPECT_TRUE(Map.FindPath(0, 0, 1, 1, points, false, 0, false).empty());
}

TEST_F(SearchTest, PointsThatAreNotANumberOrInfiniteEnd) {
    AddUnit(4, 4, 1);
    Map.MarkMoveRange(4, 4, 0, false, 1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(AnyMarked().empty());
    Map.MarkMoveRange(4, 4, 0, false, 1, std::numeric_limits<float>::infinity());
    EXPECT_EQ(Marked(1), Within(4, 4, 99, false));
    int32_t k = AddClass(std::numeric_limits<float>::infinity());
    for (MapHexType& h : Map.Hexes)
        h.ClassIndex = k;
    Map.ClearMarks(0);
    Map.MarkMoveRange(4, 4, 0, false, 1, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(AnyMarked().empty()); // inf - inf is no number: not even a first step
}

// ---- Crossing ----

// A hex of a crossing class holding a unit with a pass value takes movers of class 0 and
// 1 over to the hex the class points at, at no cost.
class CrossingTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        wall = AddClass(100);
        for (MapHexType& h : Map.Hexes)
            h.ClassIndex = wall;
        open = AddClass(1);
    }
    void Open(int32_t c, int32_t r) { SetClass(c, r, open); }
    int32_t wall = 0, open = 0;
};

TEST_F(CrossingTest, LeftwardsCrossingCopiesTheEntryToTheTarget) {
    // Start (7, 4), then (6, 4), then C = (5, 4) of crossing 2 with a unit of pass value 2.
    for (int32_t c : {7, 6, 1, 2})
        Open(c, 4);
    int32_t cross = AddClass(1, 0, 2);
    SetClass(5, 4, cross);
    CloseExit(5, 4, 5);
    AddUnit(7, 4, 1);
    int32_t bridge = AddUnit(5, 4, 1, 2.0f);
    struct Case {
        uint8_t moverClass;
        float passValue;
        bool exit5;
        bool occupied;
        bool crossed;
    } cases[] = {
        {0, 2, false, false, true},  {1, 2, false, false, true},    {2, 2, false, false, false},
        {4, 2, false, false, false}, {0, 0, false, false, false},   {0, 2, true, false, false},
        {0, 2, false, true, false},  {0, 2.5f, false, false, true}, {0, 1.5f, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "class " << int(k.moverClass) << " x " << k.passValue
                                        << " exit5 " << k.exit5 << " occupied " << k.occupied);
        Map.ClearMarks(0);
        UnitRec(bridge).PassValue = k.passValue;
        Hex(5, 4).Exits = k.exit5 ? 63 : 63 & ~16;
        Hex(3, 4).Leader = k.occupied ? AddLeader(3, 4, 1) : -1;
        Map.MarkMoveRange(7, 4, k.moverClass, false, 1, 3.0f);
        // Pass value 2, 2.5 and 1.5 all round to 2: the target is (3, 4).
        EXPECT_EQ(Hex(3, 4).Mark == 1, k.crossed);
        // The target goes on with C's 1 point left: (2, 4) is reached beyond it.
        EXPECT_EQ(Hex(2, 4).Mark == 1, k.crossed);
        EXPECT_EQ(Hex(1, 4).Mark, 0);
    }
}

TEST_F(CrossingTest, TheWayOverACrossingSkipsTheCrossingHex) {
    for (int32_t c : {7, 6, 2})
        Open(c, 4);
    SetClass(5, 4, AddClass(1, 0, 2));
    CloseExit(5, 4, 5);
    AddUnit(7, 4, 1);
    AddUnit(5, 4, 1, 2.0f);
    float points = 3;
    MapWayType way = Map.FindPath(7, 4, 3, 4, points, false, 0, false);
    EXPECT_EQ(way, (MapWayType{{6, 4, 5}, {3, 4, 5}}));
    EXPECT_FLOAT_EQ(points, 1.0f);
    EXPECT_EQ(Map.PathLength(7, 4, 2, 4, 3, false, 0, false), 3);
}

TEST_F(CrossingTest, UpwardsAndRightwardsTargetsAndTheirLimits) {
    struct Case {
        uint8_t crossing;
        float x;
        int32_t closeExit; // an exit that must be shut for the crossing, -1 none
        int32_t tc, tr;    // expected target, -1 none
    } cases[] = {
        {1, 1.0f, -1, 4, 2},   {1, 0.75f, -1, 4, 2},  {1, 1.25f, -1, 4, 2},  {1, 1.5f, -1, 4, 1},
        {1, 1.0f, 1, -1, -1},  {1, 1.0f, 6, -1, -1},  {1, 3.0f, -1, -1, -1}, {3, 2.0f, -1, 6, 4},
        {3, 0.5f, -1, -1, -1}, {3, 2.0f, 2, -1, -1},  {3, 5.0f, -1, -1, -1}, {2, 4.0f, -1, 0, 4},
        {2, 5.0f, -1, -1, -1}, {0, 2.0f, -1, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "crossing " << int(k.crossing) << " x " << k.x);
        SetUp();
        Open(4, 5);
        SetClass(4, 4, AddClass(1, 0, k.crossing));
        MapHexType& c = Hex(4, 4);
        c.Exits = 0;
        if (k.closeExit > 0) c.Exits = 1 << (k.closeExit - 1);
        AddUnit(4, 5, 1);
        AddUnit(4, 4, 1, k.x);
        Map.MarkMoveRange(4, 5, 0, false, 1, 2.0f);
        HexSet expected;
        if (k.tc >= 0) expected.insert({k.tc, k.tr});
        EXPECT_EQ(Marked(1), expected);
    }
}

TEST_F(CrossingTest, ATargetWithoutExitsIsReachedButNotMarked) {
    Open(4, 5);
    SetClass(4, 4, AddClass(1, 0, 3));
    Hex(4, 4).Exits = 0;
    Hex(6, 4).Exits = 0;
    AddUnit(4, 5, 1);
    AddUnit(4, 4, 1, 2.0f);
    Map.MarkMoveRange(4, 5, 0, false, 1, 2.0f);
    EXPECT_TRUE(Marked(1).empty());
    float points = 2;
    EXPECT_EQ(Map.PathLength(4, 5, 6, 4, points, false, 0, false), 1);
}

} // namespace
