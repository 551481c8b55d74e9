// The grid's state: marks, sight, deployment zones, fallen targets, the saved copy of the
// hexes, and the map tick (music countdown, opening voices, deployment marks).
#include "MapFixture.h"

namespace {

constexpr int64_t HourMs = 3600000;

std::vector<uint8_t> Marks(const TMap& map) {
    std::vector<uint8_t> m;
    for (const MapHexType& h : map.Hexes) m.push_back(h.Mark);
    return m;
}

TEST(MapState, MarksSetTheRedrawFlag) {
    TMap map;
    MakeGrid(map, 3, 2);
    map.SetHexMark(2, 1, 4);
    EXPECT_EQ(map.GetHex(2, 1).Mark, 4);
    EXPECT_TRUE(map.GetRedrawMap());

    map.SetRedrawMap(false);
    map.ClearMarks(0);
    EXPECT_EQ(Marks(map), std::vector<uint8_t>(6, 0));
    EXPECT_TRUE(map.GetRedrawMap());

    map.SetRedrawMap(false);
    map.SetHexMark(3, 0, 1); // off the grid: nothing, not even a redraw
    EXPECT_FALSE(map.GetRedrawMap());
}

TEST(MapState, ResetSightKeepsThePreviousSight) {
    TMap map;
    MakeGrid(map, 2, 1);
    map.Hexes[0].Seen = 1;
    map.ResetSight(0);
    EXPECT_EQ(map.Hexes[0].SeenBefore, 1);
    EXPECT_EQ(map.Hexes[0].Seen, 0);
    EXPECT_EQ(map.Hexes[1].SeenBefore, 0);
    map.ResetSight(1);
    EXPECT_EQ(map.Hexes[0].SeenBefore, 0);
    EXPECT_EQ(map.Hexes[1].Seen, 1);
}

TEST(MapState, ShowSightChangeRedraws) {
    TMap map;
    map.SetRedrawMap(false);
    map.SetShowSight(true); // no change
    EXPECT_FALSE(map.GetRedrawMap());
    map.SetShowSight(false);
    EXPECT_FALSE(map.GetShowSight());
    EXPECT_TRUE(map.GetRedrawMap());
}

TEST(MapState, RestoreHexesGivesBackTheSavedCopyOfThisGrid) {
    TMap map;
    MakeGrid(map, 3, 3);
    map.RestoreHexes(); // nothing saved: the grid stays as it is
    ASSERT_EQ(map.Hexes.size(), 9u);
    map.SaveHexes();
    map.SetHexMark(1, 1, 2);
    map.SetHexUnit(2, 2, 4);
    map.RestoreHexes();
    EXPECT_EQ(map.GetHex(1, 1).Mark, 0);
    EXPECT_EQ(map.GetHexUnit(2, 2), -1);

    // A copy of another grid is not restored onto this one.
    MakeGrid(map, 2, 2);
    map.SavedHexes.assign(9, MapHexType{});
    map.RestoreHexes();
    EXPECT_EQ(map.Hexes.size(), 4u);
}

class MapZones : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        MakeGrid(Map, 3, 2);
        // Side 1 owns the left two columns, side 2 the right one.
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t c = 0; c < 3; ++c) Map.Hexes[size_t(r * 3 + c)].Zone = c < 2 ? 1 : 2;
        Map.SetHexUnit(0, 0, 5);   // a unit
        Map.SetHexLeader(1, 1, 6); // a leader on its own
        for (MapHexType& h : Map.Hexes) h.Mark = 3;
    }
};

TEST_F(MapZones, MarkZoneMarksTheLocalSidesFreeHexes) {
    LocalSide = 1;
    Map.MarkZone(1);
    EXPECT_EQ(Marks(Map), (std::vector<uint8_t>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(Map.CountZoneHexes(), 4);
    LocalSide = 2;
    Map.MarkZone(1);
    EXPECT_EQ(Marks(Map), (std::vector<uint8_t>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(Map.CountZoneHexes(), 2);
}

TEST_F(MapZones, MarkZoneSafeClearsOtherAndOccupiedHexes) {
    LocalSide = 1;
    // No enemy stands next to any hex yet, so every free hex of the zone is marked.
    EXPECT_FALSE(Map.EnemyAdjacent(1, 0));
    Map.MarkZoneSafe(1);
    EXPECT_EQ(Marks(Map), (std::vector<uint8_t>{0, 1, 0, 1, 0, 0}));
}

TEST_F(MapZones, TheTickKeepsTheDeploymentZoneMarked) {
    struct TCase {
        uint8_t State;
        bool Redraw;
        std::vector<uint8_t> Marks;
    };
    const TCase cases[] = {
        {gsDeploy, true, {0, 1, 0, 1, 0, 0}},  // MarkZone
        {gsRecruit, true, {0, 1, 0, 1, 0, 0}}, // MarkZoneSafe
        {gsDeploy, false, {3, 3, 3, 3, 3, 3}}, // nothing to redraw
        {gsBattle, true, {3, 3, 3, 3, 3, 3}},  // not a deployment phase
    };
    Map.BriefingDone = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.State));
        for (MapHexType& h : Map.Hexes) h.Mark = 3;
        GameState = c.State;
        Map.SetRedrawMap(c.Redraw);
        Map.MapTick();
        EXPECT_EQ(Marks(Map), c.Marks);
    }
}

TEST(MapTargets, TargetFallenOpensItsPatch) {
    TMap map;
    MakeGrid(map, 4, 4);
    map.SetHexUnit(2, 1, 9);
    MapTargetType t;
    t.PatchLeft = 1;
    t.PatchTop = 1;
    t.PatchRight = 2;
    t.PatchBottom = 2;
    t.Patch = {0, 130, 63, 0xFF};
    map.Targets.push_back(t);
    map.TargetFallen(0);
    EXPECT_EQ(map.GetHex(1, 1).Exits, 0);
    EXPECT_EQ(map.GetHex(2, 1).Exits, 2); // 130: the unit there dies, exits 2
    EXPECT_EQ(map.GetHex(1, 2).Exits, 63);
    EXPECT_EQ(map.GetHex(2, 2).Exits, 63); // 255 and 63
    // Outside the rectangle nothing changes.
    for (auto [c, r] : {std::pair{0, 0}, {3, 1}, {1, 0}, {1, 3}, {3, 3}}) EXPECT_EQ(map.GetHex(c, r).Exits, 63);
}

TEST(MapTargets, TargetFallenStaysOnTheGridAndInsideItsPatch) {
    TMap map;
    MakeGrid(map, 3, 3);
    MapTargetType t;
    t.PatchLeft = -1; // reaches past the top-left corner
    t.PatchTop = -1;
    t.PatchRight = 0;
    t.PatchBottom = 0;
    t.Patch = {1, 2, 3, 4};
    map.Targets.push_back(t);
    MapTargetType huge;       // a rectangle far larger than its patch and the grid
    huge.PatchLeft = INT32_MIN;
    huge.PatchTop = INT32_MIN;
    huge.PatchRight = INT32_MAX;
    huge.PatchBottom = INT32_MAX;
    huge.Patch = {5};
    map.Targets.push_back(huge);

    map.TargetFallen(0);
    EXPECT_EQ(map.GetHex(0, 0).Exits, 4); // the patch's last value is hex (0, 0)
    EXPECT_EQ(map.GetHex(1, 0).Exits, 63);
    map.TargetFallen(1); // hex (0, 0) lies beyond the one value the patch holds
    EXPECT_EQ(map.GetHex(0, 0).Exits, 4);
    map.TargetFallen(-1);
    map.TargetFallen(2);
    for (const MapHexType& h : map.Hexes) EXPECT_TRUE(h.Exits == 63 || h.Exits == 4);
}

// ---- The map tick ----

class MapTick : public MapTest {
protected:
    void Advance(int64_t ms) { Backend.TestClock.Advance(ms); }
};

TEST_F(MapTick, MusicCountdownFollowsTheClock) {
    Map.MusicDelay = Map.MusicCountdown = 5000;
    Map.BriefingItems = {"voice1"};
    Map.StartBriefing();
    Advance(1200);
    Map.MapTick();
    EXPECT_EQ(Map.MusicCountdown, 3800);
    Map.MapTick(); // no time passed
    EXPECT_EQ(Map.MusicCountdown, 3800);
    Advance(3799);
    Map.MapTick();
    EXPECT_EQ(Map.MusicCountdown, 1);
    Advance(50);
    Map.MapTick();
    EXPECT_EQ(Map.MusicCountdown, 0); // reached: held at 0, the music starts
    Advance(50);
    Map.MapTick();
    EXPECT_EQ(Map.MusicCountdown, 0);
}

TEST_F(MapTick, AStepOverMidnightCountsNothing) {
    // The test clock starts at noon.
    Advance(12 * HourMs - 100);
    Map.MusicCountdown = 1000;
    Map.StartBriefing();
    Advance(50);
    Map.MapTick();
    EXPECT_EQ(Map.MusicCountdown, 950);
    Advance(100); // 00:00:00.050 of the next day
    Map.MapTick();
    EXPECT_EQ(Map.MusicCountdown, 950);
    Advance(30);
    Map.MapTick();
    EXPECT_EQ(Map.MusicCountdown, 920);
}

TEST_F(MapTick, ABattleWithoutVoicesStillWaitsForItsMusic) {
    // StartBriefing takes the time also when there are no voices, so the countdown does
    // not swallow the time since midnight at the first tick.
    Map.MusicDelay = Map.MusicCountdown = 3000;
    Advance(HourMs);
    Map.StartBriefing();
    EXPECT_TRUE(Map.GetBriefingDone());
    Advance(1000);
    Map.MapTick();
    EXPECT_EQ(Map.MusicCountdown, 2000);
}

TEST_F(MapTick, VoicesPlayOneAfterTheOtherAndThenTheBriefingIsDone) {
    // No voice sounds here (no sound device), so each is over at the next tick.
    Map.BriefingItems = {"a", "b", "c"};
    Map.StartBriefing();
    EXPECT_FALSE(Map.GetBriefingDone());
    Map.MapTick();
    EXPECT_EQ(Map.BriefingPos, 1);
    Map.MapTick();
    EXPECT_EQ(Map.BriefingPos, 2);
    EXPECT_FALSE(Map.GetBriefingDone());
    Map.MapTick();
    EXPECT_TRUE(Map.GetBriefingDone());
    Map.MapTick(); // done stays done
    EXPECT_EQ(Map.BriefingPos, 3);
}

TEST_F(MapTick, AnEmptyOrOverrunBriefingEndsWithoutReadingPastItsList) {
    Map.BriefingDone = false;
    Map.BriefingPos = 0;
    Map.MapTick(); // no voices at all
    EXPECT_TRUE(Map.GetBriefingDone());

    Map.BriefingItems = {"a"};
    Map.BriefingDone = false;
    Map.BriefingPos = 7; // beyond the list
    Map.MapTick();
    EXPECT_TRUE(Map.GetBriefingDone());
}

} // namespace
