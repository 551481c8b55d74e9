// FindPath, PathLength and FindApproachPath: ways, points left, the zone of control of a
// charge, the approach's choice, reserve (with the factors of the battle's control
// section), crossing and cuts.
#include "SearchFixture.h"

#include "control/UnitControl.h"
#include "data/UnitCrypt.h"

#include "TempFolder.h"

#include <filesystem>

namespace {

// Row 0 of a two-row grid is a corridor; row 1 (odd) holds the enemies whose zone of
// control reaches into it: a unit at (c, 1) is next to (c, 0) and (c + 1, 0).
class PathCorridorTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        Grid(9, 2);
        for (int32_t c = 0; c < 9; ++c) {
            Hex(c, 0).Exits = 2 | 16;
            Hex(c, 1).Exits = 0;
        }
        mover = AddUnit(0, 0, 1);
    }
    static MapWayType East(int32_t from, int32_t to) {
        MapWayType w;
        for (int32_t c = from; c <= to; ++c)
            w.push_back({c, 0, 2});
        return w;
    }
    int32_t mover = -1;
};

TEST_F(SearchTest, FindPathWaysAndPoints) {
    AddUnit(1, 4, 1);
    float points = 5;
    EXPECT_EQ(Map.FindPath(1, 4, 4, 4, points, false, 0, false),
              (MapWayType{{2, 4, 2}, {3, 4, 2}, {4, 4, 2}}));
    EXPECT_FLOAT_EQ(points, 2.0f);
    EXPECT_EQ(Map.PathLength(1, 4, 4, 4, 5, false, 0, false), 3);
    // To the start: no way, the points kept.
    points = 5;
    EXPECT_TRUE(Map.FindPath(1, 4, 1, 4, points, false, 0, false).empty());
    EXPECT_EQ(points, 5.0f);
    EXPECT_EQ(Map.PathLength(1, 4, 1, 4, 5, false, 0, false), 0);
    // Out of reach: no way, the points kept.
    points = 2;
    EXPECT_TRUE(Map.FindPath(1, 4, 4, 4, points, false, 0, false).empty());
    EXPECT_EQ(points, 2.0f);
    // Every step of a way enters the hex from the one before in its direction.
    points = 8;
    MapWayType way = Map.FindPath(1, 4, 7, 0, points, false, 0, false);
    ASSERT_FALSE(way.empty());
    std::pair<int32_t, int32_t> at{1, 4};
    for (const MapWayStepType& s : way) {
        EXPECT_EQ(Neighbour(at.first, at.second, s.Direction), std::make_pair(s.Column, s.Row));
        at = {s.Column, s.Row};
    }
    EXPECT_EQ(at, std::make_pair(7, 0));
    EXPECT_EQ(int32_t(way.size()), Map.HexDistance(1, 4, 7, 0));
}

TEST_F(PathCorridorTest, AChargeIsHeldByZonesNearTheStartOnly) {
    AddUnit(4, 1, 2); // holds (4, 0) and (5, 0)
    float points = 8;
    EXPECT_TRUE(Map.FindPath(0, 0, 6, 0, points, false, 0, false).empty());
    EXPECT_EQ(points, 8.0f);
    EXPECT_EQ(Map.FindPath(0, 0, 6, 0, points, false, 0, true), East(1, 6));
    EXPECT_FLOAT_EQ(points, 2.0f);
    // The walk stops at the zone's first hex: it is reached with 0 points.
    points = 8;
    EXPECT_EQ(Map.FindPath(0, 0, 4, 0, points, false, 0, false), East(1, 4));
    EXPECT_EQ(points, 0.0f);
    SetUp();
    AddUnit(1, 1, 2); // holds (1, 0) and (2, 0): within 2 of the start
    points = 8;
    EXPECT_TRUE(Map.FindPath(0, 0, 6, 0, points, false, 0, true).empty());
}

TEST_F(SearchTest, ApproachStopsAsNearAsThePointsAllow) {
    AddUnit(1, 4, 1);
    AddUnit(7, 4, 2);
    float points = 3;
    int32_t ec = -1, er = -1;
    MapWayType way = Map.FindApproachPath(1, 4, 7, 4, points, false, 0, ec, er);
    ASSERT_EQ(way.size(), 3u);
    EXPECT_EQ(Map.HexDistance(way.back().Column, way.back().Row, 7, 4), 3);
    EXPECT_EQ(std::make_pair(ec, er), std::make_pair(way.back().Column, way.back().Row));
    EXPECT_FLOAT_EQ(points, 0.0f);
    // With more points it ends next to the target (a hex next to the enemy ends it).
    points = 9;
    way = Map.FindApproachPath(1, 4, 7, 4, points, false, 0, ec, er);
    ASSERT_FALSE(way.empty());
    EXPECT_EQ(Map.HexDistance(ec, er, 7, 4), 1);
    EXPECT_EQ(points, 0.0f);
    // A shooter keeps out of the enemy's reach.
    UnitRec(Hex(1, 4).Unit).ShootingRange = 2;
    points = 9;
    way = Map.FindApproachPath(1, 4, 7, 4, points, false, 0, ec, er);
    ASSERT_FALSE(way.empty());
    EXPECT_EQ(Map.HexDistance(ec, er, 7, 4), 2);
    EXPECT_FLOAT_EQ(points, 5.0f);
}

TEST_F(PathCorridorTest, ApproachPastAUnitIsCutBeforeIt) {
    Grid(9, 1);
    Hex(0, 0).Unit = -1;
    AddUnit(3, 0, 1);
    AddUnit(4, 0, 2); // the target, next to the mover
    float points = 3;
    int32_t ec = -7, er = -7;
    // Without PassFriends units do not block (the enemy costs its step twice): (5, 0) is
    // reached and is as near as the start. The way through the enemy is cut before it.
    EXPECT_TRUE(Map.FindApproachPath(3, 0, 4, 0, points, false, 0, ec, er).empty());
    EXPECT_EQ(points, 3.0f);
    EXPECT_EQ(ec, -7);
    // With PassFriends the enemy blocks: nothing nearer than the start.
    EXPECT_TRUE(Map.FindApproachPath(3, 0, 4, 0, points, true, 0, ec, er).empty());
    // A friend of pass value 0 on the way: the way ends before it, with the points left
    // at the step before.
    SetUp();
    Grid(9, 1);
    AddUnit(0, 0, 1);
    AddUnit(3, 0, 1);
    points = 8;
    MapWayType way = Map.FindApproachPath(0, 0, 8, 0, points, false, 0, ec, er);
    EXPECT_EQ(way, East(1, 2));
    EXPECT_FLOAT_EQ(points, 6.0f);
    EXPECT_EQ(std::make_pair(ec, er), std::make_pair(2, 0));
    // With PassFriends the friend is passed at the plain cost, the way is not cut, and the
    // free target hex itself is reached.
    points = 8;
    way = Map.FindApproachPath(0, 0, 8, 0, points, true, 0, ec, er);
    EXPECT_EQ(way, East(1, 8));
    EXPECT_EQ(points, 0.0f);
    // Without PassFriends the friend's step costs twice: 8 points end one hex short.
    SetUp();
    Grid(10, 1);
    AddUnit(0, 0, 1);
    const int32_t friend_ = AddUnit(3, 0, 1);
    Hex(3, 0).Unit = -1; // the plain reach: 8 points to (8, 0)
    points = 8;
    EXPECT_EQ(Map.FindApproachPath(0, 0, 9, 0, points, false, 0, ec, er), East(1, 8));
    Hex(3, 0).Unit = friend_;
    UnitRec(friend_).PassValue = 1; // passable, but a walk never goes through a unit: cut
    points = 8;
    EXPECT_EQ(Map.FindApproachPath(0, 0, 9, 0, points, false, 0, ec, er), East(1, 2));
    EXPECT_FLOAT_EQ(points, 6.0f);
    UnitRec(friend_).PassValue = 0; // doubled: (7, 0) is the end of the plan; cut before the friend
    points = 8;
    int32_t planned = -1;
    EXPECT_EQ(Map.FindApproachPath(0, 0, 9, 0, points, false, 0, ec, er), East(1, 2));
    UnitRec(friend_).Strength = 0; // a unit without strength neither doubles nor cuts
    points = 8;
    EXPECT_EQ(Map.FindApproachPath(0, 0, 9, 0, points, false, 0, planned, er), East(1, 8));
    EXPECT_EQ(planned, 8);
    UnitRec(friend_).Strength = 10;
    points = 9;
    EXPECT_EQ(Map.FindApproachPath(0, 0, 9, 0, points, false, 0, ec, er), East(1, 2));
    EXPECT_FLOAT_EQ(points, 7.0f);
}

TEST_F(PathCorridorTest, ApproachEndsAtTheFirstHexNextToAnEnemy) {
    AddUnit(4, 1, 2); // next to (4, 0) and (5, 0)
    float points = 8;
    int32_t ec = -1, er = -1;
    EXPECT_EQ(Map.FindApproachPath(0, 0, 8, 0, points, false, 0, ec, er), East(1, 4));
    EXPECT_EQ(points, 0.0f);
    EXPECT_EQ(std::make_pair(ec, er), std::make_pair(4, 0));
    // With PassFriends the way is not cut, and there is no zone of control.
    points = 8;
    EXPECT_EQ(Map.FindApproachPath(0, 0, 8, 0, points, true, 0, ec, er), East(1, 8));
    EXPECT_EQ(points, 0.0f);
}

TEST_F(PathCorridorTest, TheComputerPlansWithAReserveAndWalksWithinItsPoints) {
    Sides[1].Kind = 4;
    DifficultyFactors = {0.0f, 0.5f, 1.0f};
    struct Case {
        uint8_t difficulty;
        float points;
        int32_t end;
        float left;
    } cases[] = {{0, 3, 3, 0}, {2, 3, 3, 0}, {1, 4, 4, 0}, {2, 2.5f, 2, 0.5f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "difficulty " << int(k.difficulty) << " points " << k.points);
        Difficulty = k.difficulty;
        float points = k.points;
        int32_t ec = -1, er = -1;
        MapWayType way = Map.FindApproachPath(0, 0, 8, 0, points, false, 0, ec, er);
        EXPECT_EQ(way, East(1, k.end));
        EXPECT_FLOAT_EQ(points, k.left);
        EXPECT_EQ(ec, k.end);
    }
    // The reserve lets the computer aim past a dead end its own points would stop in:
    // with a wall at (4, 0) the nearest free hex is (3, 0) either way.
    Hex(3, 0).Exits = 0;
    Difficulty = 2;
    float points = 2;
    int32_t ec = -1, er = -1;
    EXPECT_EQ(Map.FindApproachPath(0, 0, 8, 0, points, false, 0, ec, er), East(1, 2));
    EXPECT_FLOAT_EQ(points, 0.0f);
}

TEST_F(SearchTest, ApproachCrossingMovesTheEntryPastAHexWithoutExits) {
    int32_t wall = AddClass(100), open = AddClass(1);
    for (MapHexType& h : Map.Hexes)
        h.ClassIndex = wall;
    for (int32_t c : {7, 6, 3, 2, 1})
        SetClass(c, 4, open);
    SetClass(5, 4, AddClass(1, 0, 2));
    CloseExit(5, 4, 5);
    AddUnit(7, 4, 1);
    AddUnit(5, 4, 1, 2.0f);
    Hex(4, 4).Exits = 0;
    float points = 4;
    int32_t ec = -1, er = -1;
    EXPECT_EQ(Map.FindApproachPath(7, 4, 0, 4, points, false, 0, ec, er),
              (MapWayType{{6, 4, 5}, {3, 4, 5}, {2, 4, 5}, {1, 4, 5}}));
    EXPECT_EQ(points, 0.0f);
    EXPECT_EQ(std::make_pair(ec, er), std::make_pair(1, 4));
    // The hex beyond it has exits: no crossing, the walk ends before the bridge.
    Hex(4, 4).Exits = 63;
    points = 4;
    EXPECT_EQ(Map.FindApproachPath(7, 4, 0, 4, points, false, 0, ec, er), (MapWayType{{6, 4, 5}}));
    EXPECT_FLOAT_EQ(points, 3.0f);
    // Movers of class 2 and above never cross.
    Hex(4, 4).Exits = 0;
    points = 4;
    EXPECT_EQ(Map.FindApproachPath(7, 4, 0, 4, points, false, 2, ec, er), (MapWayType{{6, 4, 5}}));
}

// The computer's reserve comes from the battle's one table of difficulty factors, the one
// its "[CONTROL]" section writes. Row 0 leads east from (0, 0) to a dead end at (4, 0);
// row 1 is a longer way round to the target (8, 0). Within its own points the mover gets
// nearest the target at the dead end; a reserve of half its points lets it plan the way
// round, and it walks the part of it its own points cover.
class ApproachReserveTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        Grid(9, 2);
        for (int32_t c = 0; c < 9; ++c) {
            Hex(c, 0).Exits = c < 4 ? 2 : 0;
            Hex(c, 1).Exits = c < 7 ? 2 : 1; // east, and from (7, 1) up to (8, 0)
        }
        Hex(0, 0).Exits = 2 | 4; // east, or down to (0, 1)
        AddUnit(0, 0, 1);
        Sides[1].Kind = 4; // the computer moves
        BuildFolderTable(Folder.Path("game"));
        std::filesystem::create_directories(DatFolder);
        ResetDataReader();
        UserBattle = false;
    }
    MapWayType Approach(float& points, int32_t& ec, int32_t& er) {
        return Map.FindApproachPath(0, 0, 8, 0, points, false, 0, ec, er);
    }
    TTempFolder Folder;
};

TEST_F(ApproachReserveTest, TheReserveUsesTheFactorsTheControlSectionWrote) {
    // The initial factor of difficulty 0 (0.1) plans no farther than the points go.
    float points = 4;
    int32_t ec = -1, er = -1;
    EXPECT_EQ(Approach(points, ec, er), (MapWayType{{1, 0, 2}, {2, 0, 2}, {3, 0, 2}, {4, 0, 2}}));
    EXPECT_EQ(std::make_pair(ec, er), std::make_pair(4, 0));

    WriteDataFile(DatFolder + "Reserve.dat",
                  {"[CONTROL]", "1, 0, 0", "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "Intro, Win, Loss", "0.5, 0.5",
                   "[END]"});
    ResetDataReader();
    Control.LoadControl("Reserve.dat");
    ASSERT_FLOAT_EQ(DifficultyFactors[0], 0.5f);
    for (uint8_t difficulty : {0, 2}) {
        SCOPED_TRACE(int(difficulty));
        Difficulty = difficulty;
        points = 4;
        EXPECT_EQ(Approach(points, ec, er), (MapWayType{{0, 1, 3}, {1, 1, 2}, {2, 1, 2}, {3, 1, 2}}));
        EXPECT_FLOAT_EQ(points, 0.0f);
        EXPECT_EQ(std::make_pair(ec, er), std::make_pair(3, 1));
    }
    // Difficulty 1 keeps its factor 0: no reserve.
    Difficulty = 1;
    points = 4;
    EXPECT_EQ(Approach(points, ec, er).size(), 4u);
    EXPECT_EQ(std::make_pair(ec, er), std::make_pair(4, 0));
}

} // namespace
