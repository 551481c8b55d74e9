// The range searches: a raise after expansion, charge ranges, shot ranges with ammunition,
// engines, structures and the wind, sight with the enemies it reveals, CanReachAny.
#include "SearchFixture.h"

namespace {

// S = (4, 4) at height 0; A = (4, 3) its neighbour in direction 1 at height 1 (entering it
// from S costs 2); B = (5, 4) in direction 2 at height 1 and MoveCost 0.25 (0.5 from S),
// from which A costs 1; D = (4, 2) beyond A, MoveCost 1.25. Every other hex is a wall.
// With 3 points A is first reached with 1 point and expanded so, then raised to 1.5 by B:
// D, which needs 1.25, stays out of reach.
TEST_F(SearchTest, AnEntryRaisedAfterItsExpansionKeepsItsFirstReach) {
    int32_t wall = AddClass(100), high = AddClass(1, 1), cheap = AddClass(0.25f, 1),
            far = AddClass(1.25f, 1);
    for (MapHexType& h : Map.Hexes)
        h.ClassIndex = wall;
    SetClass(4, 4, 0);
    SetClass(4, 3, high);
    SetClass(5, 4, cheap);
    SetClass(4, 2, far);
    AddUnit(4, 4, 1);
    Map.MarkMoveRange(4, 4, 0, false, 1, 3.0f);
    EXPECT_EQ(Marked(1), (HexSet{{4, 3}, {5, 4}}));
    float points = 3;
    EXPECT_EQ(Map.FindPath(4, 4, 4, 3, points, false, 0, false),
              (MapWayType{{5, 4, 2}, {4, 3, 6}}));
    EXPECT_FLOAT_EQ(points, 1.5f);
    points = 3;
    EXPECT_TRUE(Map.FindPath(4, 4, 4, 2, points, false, 0, false).empty());
    // With a little more the first reach of A pays for D.
    Map.ClearMarks(0);
    Map.MarkMoveRange(4, 4, 0, false, 1, 3.25f);
    EXPECT_EQ(Marked(1), (HexSet{{4, 3}, {5, 4}, {4, 2}}));
}

TEST_F(SearchTest, MarksAreOnlyAddedNeverCleared) {
    AddUnit(4, 4, 1);
    Hex(0, 0).Mark = 3;
    Hex(4, 5).Mark = 2;
    Map.MarkMoveRange(4, 4, 0, false, 1, 1.0f);
    EXPECT_EQ(Hex(0, 0).Mark, 3);
    EXPECT_EQ(Hex(4, 5).Mark, 1);
}

TEST_F(SearchTest, CanReachAnyClearsTheMarksBeforeAndAfter) {
    AddUnit(4, 4, 1);
    Hex(0, 0).Mark = 3;
    EXPECT_TRUE(Map.CanReachAny(4, 4, 0, false, 1.0f));
    EXPECT_TRUE(AnyMarked().empty());
    EXPECT_FALSE(Map.CanReachAny(4, 4, 0, false, 0.5f));
    for (int32_t d = 1; d <= 6; ++d) {
        auto [c, r] = Neighbour(4, 4, d);
        AddUnit(c, r, 1); // friends of pass value 0 all round
    }
    EXPECT_FALSE(Map.CanReachAny(4, 4, 0, false, 5.0f));
    EXPECT_TRUE(Map.CanReachAny(4, 4, 0, true, 5.0f));
    Hex(0, 0).Mark = 3;
    EXPECT_FALSE(Map.CanReachAny(1, 1, 0, false, 5.0f)); // nobody there
    EXPECT_TRUE(AnyMarked().empty());
}

// ---- Charge ----

class ChargeTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        AddUnit(1, 4, 1);
    }
};

TEST_F(ChargeTest, MarksEnemiesAtTheEndOfAFreeRun) {
    int32_t foe = AddUnit(5, 4, 2);
    Map.MarkChargeRange(1, 4, false, 4, 4.0f, 1.0f);
    EXPECT_EQ(AnyMarked(), (HexSet{{5, 4}}));
    EXPECT_EQ(Hex(5, 4).Mark, 4);
    struct Case {
        const char* what;
        float points, minDistance;
        uint8_t weather;
        bool seen, structure, leaderOnly;
        bool marked;
    } cases[] = {
        {"plain", 4, 1, 0, true, false, false, true},
        {"points short", 2.5f, 1, 0, true, false, false, false},
        {"min distance 4 is not passed", 4, 4, 0, true, false, false, false},
        {"min distance 3.5", 4, 3.5f, 0, true, false, false, true},
        {"weather 1", 4, 1, 1, true, false, false, false},
        {"weather 2", 4, 1, 2, true, false, false, false},
        {"weather 3", 4, 1, 3, true, false, false, true},
        {"not seen", 4, 1, 0, false, false, false, false},
        {"target structure", 4, 1, 0, true, true, false, false},
        {"leader alone", 4, 1, 0, true, false, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Map.ClearMarks(0);
        Map.Targets.clear();
        if (k.structure) { // a target whose type is the foe's
            Map.Targets.emplace_back();
            Map.Targets.back().TypeIndex = UnitRec(foe).TypeNumber;
        }
        Hex(5, 4).Unit = k.leaderOnly ? -1 : foe;
        Hex(5, 4).Leader = k.leaderOnly ? foe : -1;
        Hex(5, 4).Seen = k.seen ? 1 : 0;
        SearchConditions.WeatherKind = k.weather;
        Map.MarkChargeRange(1, 4, false, 4, k.points, k.minDistance);
        EXPECT_EQ(Hex(5, 4).Mark == 4, k.marked);
        EXPECT_EQ(AnyMarked().size(), k.marked ? 1u : 0u);
    }
}

TEST_F(ChargeTest, NoChargeFromTheStartOrFromAnOccupiedHex) {
    AddUnit(2, 4, 2); // next to the start
    Map.MarkChargeRange(1, 4, false, 4, 4.0f, 0.0f);
    EXPECT_TRUE(AnyMarked().empty());
    // An enemy reached only from a hex where a friend stands is not marked; the same enemy
    // with a free hex before it is.
    SetUp();
    Grid(7, 1);
    AddUnit(0, 0, 1);
    AddUnit(3, 0, 1, 1.0f); // passable friend
    AddUnit(4, 0, 2);
    Map.MarkChargeRange(0, 0, false, 4, 5.0f, 0.0f);
    EXPECT_TRUE(AnyMarked().empty());
    Hex(3, 0).Unit = -1;
    Map.MarkChargeRange(0, 0, false, 4, 5.0f, 0.0f);
    EXPECT_EQ(AnyMarked(), (HexSet{{4, 0}}));
}

// The zone of control of a charge holds only within 2 hexes of the start. In a corridor
// an enemy 3 hexes out holds the hex before it (2 out): the run stops there and the enemy
// is not reached; an enemy 4 hexes out is charged.
TEST_F(ChargeTest, TheZoneOfControlHoldsNearTheStartOnly) {
    Grid(8, 1);
    AddUnit(0, 0, 1);
    int32_t foe = AddUnit(3, 0, 2);
    Map.MarkChargeRange(0, 0, false, 4, 6.0f, 0.0f);
    EXPECT_TRUE(AnyMarked().empty());
    Hex(3, 0).Unit = -1;
    Hex(4, 0).Unit = foe;
    Map.MarkChargeRange(0, 0, false, 4, 6.0f, 0.0f);
    EXPECT_EQ(AnyMarked(), (HexSet{{4, 0}}));
    // Two-row grid: enemy at (2, 1) holds (2, 0) and (3, 0)... beyond distance 2 it does not.
    SetUp();
    Grid(8, 2);
    for (int32_t c = 0; c < 8; ++c)
        Hex(c, 1).Exits = 0, Hex(c, 0).Exits = 2 | 16;
    AddUnit(0, 0, 1);
    AddUnit(4, 1, 2); // next to (4, 0) and (5, 0) on row 0 (row 1 is odd)
    AddUnit(7, 0, 2);
    Map.MarkChargeRange(0, 0, false, 4, 7.0f, 0.0f);
    EXPECT_EQ(AnyMarked(), (HexSet{{7, 0}}));
    Map.ClearMarks(0);
    // The same zone two hexes nearer stops the charge.
    Hex(4, 1).Unit = -1;
    AddUnit(1, 1, 2); // next to (1, 0) and (2, 0)
    Map.MarkChargeRange(0, 0, false, 4, 7.0f, 0.0f);
    EXPECT_EQ(Hex(7, 0).Mark, 0);
}

// ---- Shots ----

class ShotTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        Grid(13, 13);
        bowman = AddUnit(6, 6, 1);
    }
    int32_t Enemy(int32_t c, int32_t r) { return AddUnit(c, r, 2); }
    // The hex reached by n steps in direction d from the bowman.
    std::pair<int32_t, int32_t> Ray(int32_t d, int32_t n) {
        std::pair<int32_t, int32_t> h{6, 6};
        for (int32_t i = 0; i < n; ++i)
            h = Neighbour(h.first, h.second, d);
        return h;
    }
    int32_t bowman = -1;
};

TEST_F(ShotTest, WindCarriesDownwindAndHoldsBackElsewhere) {
    SearchConditions.WindStrength = 2;
    SearchConditions.WindDirection = 2;
    auto east5 = Ray(2, 5), west4 = Ray(5, 4), west3 = Ray(5, 3), east6 = Ray(2, 6);
    for (auto h : {east5, west4, west3, east6})
        Enemy(h.first, h.second);
    Map.MarkShotRange(6, 6, -1, 3, 4.0f);
    EXPECT_EQ(AnyMarked(), (HexSet{east5, west3}));
    // Without wind the range is 4 in every direction.
    Map.ClearMarks(0);
    SearchConditions.WindStrength = 1;
    Map.MarkShotRange(6, 6, -1, 3, 4.0f);
    EXPECT_EQ(AnyMarked(), (HexSet{west4, west3}));
    // Wind strength outside 0..3 is held to it.
    Map.ClearMarks(0);
    SearchConditions.WindStrength = 9;
    Map.MarkShotRange(6, 6, -1, 3, 4.0f);
    EXPECT_EQ(AnyMarked(), (HexSet{east5, west3}));
}

TEST_F(ShotTest, WindClearsAnyMarkUpwindBeyondTheShortenedRange) {
    SearchConditions.WindStrength = 3;
    SearchConditions.WindDirection = 1; // downwind: directions 6, 1, 2
    auto west4 = Ray(5, 4), west3 = Ray(5, 3), down5 = Ray(1, 5);
    Hex(west4.first, west4.second).Mark = 1;
    Hex(west3.first, west3.second).Mark = 1;
    Hex(down5.first, down5.second).Mark = 1;
    Map.MarkShotRange(6, 6, -1, 3, 4.0f);
    EXPECT_EQ(Hex(west4.first, west4.second).Mark, 0);
    EXPECT_EQ(Hex(west3.first, west3.second).Mark, 1);
    EXPECT_EQ(Hex(down5.first, down5.second).Mark, 1);
    // Shooters of class 4 know no wind: neither bonus nor loss.
    Map.ClearMarks(0);
    UnitRec(bowman).Class = 4;
    Enemy(west4.first, west4.second);
    auto down6 = Ray(1, 5);
    Enemy(down6.first, down6.second);
    Map.MarkShotRange(6, 6, -1, 3, 4.0f);
    EXPECT_EQ(AnyMarked(), (HexSet{west4}));
}

TEST_F(ShotTest, WhatCanBeShotAt) {
    auto h = Ray(3, 2);
    int32_t foe = Enemy(h.first, h.second);
    struct Case {
        const char* what;
        int32_t side, strength, engine, distance;
        bool seen, structure, leaderOnly, classFour;
        bool marked;
    } cases[] = {
        {"enemy", 2, 10, 0, 2, true, false, false, false, true},
        {"friend", 1, 10, 0, 2, true, false, false, false, false},
        {"side 0", 0, 10, 0, 2, true, false, false, false, false},
        {"dead", 2, 0, 0, 2, true, false, false, false, false},
        {"not seen", 2, 10, 0, 2, false, false, false, false, false},
        {"engine at 2", 2, 10, 1, 2, true, false, false, false, false},
        {"engine at 1", 2, 10, -1, 1, true, false, false, false, true},
        {"structure", 2, 10, 0, 2, true, true, false, false, false},
        {"structure by class 4", 2, 10, 0, 2, true, true, false, true, true},
        {"leader alone", 2, 10, 0, 2, true, false, true, false, true},
        {"beyond", 2, 10, 0, 4, true, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Map.ClearMarks(0);
        Map.Targets.clear();
        Hex(h.first, h.second).Unit = Hex(h.first, h.second).Leader = -1;
        h = Ray(3, k.distance);
        TSearchUnit rec = UnitRec(foe);
        rec.Side = k.side;
        rec.Strength = k.strength;
        rec.Engine = k.engine;
        if (k.structure) { // a target whose type is the foe's
            Map.Targets.emplace_back();
            Map.Targets.back().TypeIndex = rec.TypeNumber;
        }
        (k.leaderOnly ? Hex(h.first, h.second).Leader : Hex(h.first, h.second).Unit) = foe;
        Hex(h.first, h.second).Seen = k.seen ? 1 : 0;
        UnitRec(bowman).Class = k.classFour ? 4 : 0;
        Map.MarkShotRange(6, 6, -1, 3, 3.0f);
        EXPECT_EQ(AnyMarked(), k.marked ? HexSet{h} : HexSet{});
    }
}

TEST_F(ShotTest, RangeBonusAmmunitionAndCloseEnemies) {
    auto far = Ray(2, 4);
    Enemy(far.first, far.second);
    auto near = Ray(5, 1);
    struct Case {
        const char* what;
        float bonus;
        int32_t typeAmmo, ammo;
        uint8_t sideKind;
        bool enemyClose;
        int32_t shooter;
        bool farMarked;
    } cases[] = {
        {"range 3", 0, 0, 0, 1, false, -1, false},
        {"weapon bonus 1", 1, 0, 0, 1, false, -1, true},
        {"bonus, out of ammunition", 1, 5, 0, 1, false, -1, false},
        {"bonus, ammunition left", 1, 5, 1, 1, false, -1, true},
        {"bonus, unlimited", 1, 0, -3, 1, false, -1, true},
        {"bonus, computer out of ammunition", 1, 5, 0, 4, false, -1, true},
        {"bonus, enemy next to the shooter", 1, 0, 0, 1, true, -1, false},
        {"shooter named", 1, 0, 0, 1, false, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Map.ClearMarks(0);
        TSearchUnit rec = UnitRec(bowman);
        rec.WeaponRangeBonus = k.bonus;
        rec.TypeAmmo = k.typeAmmo;
        rec.Ammo = k.ammo;
        Sides[1].Kind = k.sideKind;
        Hex(near.first, near.second).Unit = k.enemyClose ? Enemy(near.first, near.second) : -1;
        Map.MarkShotRange(6, 6, k.shooter == 0 ? bowman : -1, 3, 3.0f);
        EXPECT_EQ(Hex(far.first, far.second).Mark == 3, k.farMarked);
        if (k.enemyClose) {
            EXPECT_EQ(Hex(near.first, near.second).Mark, 3);
        }
    }
}

TEST_F(ShotTest, TheAreaIsRingsOfNeighboursWhateverTheGround) {
    int32_t wall = AddClass(100, 5);
    for (MapHexType& h : Map.Hexes) {
        h.ClassIndex = wall;
        h.Exits = 0;
    }
    // Friends next to the shooter (an enemy there would shorten the range to 1), enemies
    // everywhere else.
    for (int32_t r = 0; r < 13; ++r)
        for (int32_t c = 0; c < 13; ++c)
            if (Hex(c, r).Unit < 0)
                Map.HexDistance(6, 6, c, r) == 1 ? AddUnit(c, r, 1) : Enemy(c, r);
    const HexSet ring1 = Within(6, 6, 1, true);
    auto without = [&](HexSet s) {
        for (auto h : ring1)
            s.erase(h);
        return s;
    };
    Map.MarkShotRange(6, 6, -1, 3, 3.9f);
    EXPECT_EQ(AnyMarked(), without(Within(6, 6, 3, false)));
    Map.ClearMarks(0);
    Map.MarkShotRange(6, 6, -1, 3, 1e30f); // everything, without a walk for ever
    EXPECT_EQ(AnyMarked(), without(Within(6, 6, 99, false)));
    Map.ClearMarks(0);
    Map.MarkShotRange(6, 6, -1, 3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(AnyMarked().empty());
}

// ---- Sight ----

TEST_F(SearchTest, SightSpreadsBySightCostAndReportsNewEnemies) {
    for (MapHexType& h : Map.Hexes)
        h.Seen = 0;
    AddUnit(4, 4, 1);
    int32_t foe = AddUnit(6, 4, 2);
    AddLeader(2, 4, 2);
    AddUnit(4, 2, 1);
    Hex(2, 4).SeenBefore = 1; // seen last time: not news
    Map.SpreadSight(4, 4, 1, 2.0f);
    EXPECT_EQ(SeenHexes(), Within(4, 4, 2, true));
    EXPECT_EQ(EnemiesSighted, (std::vector<std::pair<int32_t, int32_t>>{{6, 4}}));
    // Sight ignores exits, heights and units; a dense class holds it back.
    EnemiesSighted.clear();
    for (MapHexType& h : Map.Hexes) {
        h.Seen = 0;
        h.Exits = 0;
    }
    int32_t forest = AddClass(1, 3, 0, 2.5f);
    SetClass(5, 4, forest);
    Map.SpreadSight(4, 4, 1, 2.0f);
    EXPECT_EQ(Hex(5, 4).Seen, 0);
    EXPECT_EQ(Hex(6, 4).Seen, 0); // only the forest lies between
    EXPECT_EQ(Hex(5, 3).Seen, 1); // round it
    EXPECT_EQ(Hex(4, 2).Seen, 1);
    // Value 0 clears and reports nothing.
    EnemiesSighted.clear();
    Hex(6, 4).SeenBefore = 0;
    Map.SpreadSight(4, 4, 0, 2.0f);
    EXPECT_EQ(Hex(6, 4).Seen, 0);
    EXPECT_TRUE(EnemiesSighted.empty());
    (void)foe;
}

} // namespace
