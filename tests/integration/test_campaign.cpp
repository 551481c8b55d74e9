// The campaign's second battle on the open data set, loaded as the way from one battle to
// the next loads it: the army that fought the ford carried over, the continuation battle's
// file and map through the world's two load stages with the loading screen and its
// briefing, its start button (no intro), and the carried army deployed from the reserve on
// the Kingdom's zone; also with few and with no survivors. Screenshots go to
// /tmp/vostrane-campaign-*.png.
#include "GameHarness.h"

#include "app/UnitWorld.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitGlobal.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// From the main menu: "New battle", the first battle of the list, "Start", its intro
// (skipped by the harness): ends when the ford's battle runs.
void StartTheFord(TGameHarness& game) {
    ASSERT_TRUE(game.SettleMenu());
    game.ClickMenuRegion(2); // "New battle"
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 6);
    ASSERT_EQ(Menu.SelectedBattle, 0);
    game.ClickMenuRegion(12); // "Start"
    ASSERT_EQ(Menu.MenuScreen, 19);
    ASSERT_TRUE(Menu.LoadError.empty()) << Menu.LoadError.back();
    ASSERT_EQ(BattleFile, "P001s.dat");
    game.Tick(2);
    game.ClickMenuRegion(1);
    for (int i = 0; i < 200 && !BattleRunning; ++i)
        game.Tick();
    ASSERT_TRUE(BattleRunning);
}

// The ford's army as the end of a won battle carries it over: its reserve and its units of
// the local side that go on, made fresh for the next battle (full strength, no orders, no
// marks of this battle), their experience kept.
std::vector<ActiveDataType> ArmyAfterTheFord() {
    std::vector<ActiveDataType> carried;
    auto carry = [&](const ActiveDataType& unit) {
        ActiveDataType u = TActive::CarriedCopy(unit);
        u.Experience += 0.25f; // veterans of the ford
        carried.push_back(u);
    };
    for (const ActiveDataType& u : Active.Reserve)
        if (u.Side == LocalSide && u.Strength > 0 && u.CarryOver) carry(u);
    for (const ActiveDataType& u : Active.Units)
        if (u.Side == LocalSide && (u.Strength > 0 || u.CarryOverDead) && u.CarryOver) carry(u);
    return carried;
}

int32_t MarkedHexes() {
    int32_t n = 0;
    for (int32_t r = 0; r < Map.GetRows(); ++r)
        for (int32_t c = 0; c < Map.GetColumns(); ++c)
            n += Map.GetHex(c, r).Mark == 1;
    return n;
}

// The first free hex of the local side's zone, as the deployment view marks them.
bool FirstMarkedHex(int32_t& column, int32_t& row) {
    for (row = 0; row < Map.GetRows(); ++row)
        for (column = 0; column < Map.GetColumns(); ++column)
            if (Map.GetHex(column, row).Mark == 1) return true;
    return false;
}

} // namespace

TEST(Campaign, TheSecondBattleLoadsWithTheArmyOfTheFirstAndDeploysItFromTheReserve) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    ASSERT_NO_FATAL_FAILURE(StartTheFord(game));
    const std::vector<ActiveDataType> whole = ArmyAfterTheFord();
    ASSERT_GE(whole.size(), 10u) << "the ford's army carries over";
    const int32_t local = LocalSide;
    int32_t shot = 0;

    struct TCase {
        const char* Army;
        size_t Survivors;
    } cases[] = {{"the whole army of the ford", whole.size()}, {"a few survivors", 2}, {"no survivors", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Army);
        const std::vector<ActiveDataType> carried(whole.begin(), whole.begin() + ptrdiff_t(c.Survivors));
        // The campaign's next battle: the continuation file of the ford's next battle
        // after a win, read from the data folder, its map named by it.
        Active.CarriedArmy = carried;
        BattleFile = "P002k.dat";
        Menu.BattleKind = 3;
        World.LoadBattle(BattleFile);
        World.LoadBattleMap(MapFile);
        EXPECT_EQ(MapFile, "P002k.map");
        EXPECT_EQ(Map.MapTitle, "The Pursuit to the Ridge");
        EXPECT_EQ(Ground.GroundName, "Forest") << "fought on the wooded ridge's field";
        EXPECT_GE(Ground.GroundSet, 0);
        EXPECT_EQ(Map.GetColumns(), 38);
        EXPECT_EQ(Map.GetRows(), 28);
        ASSERT_GT(Ground.GetDescriptionCount(), 0);
        EXPECT_EQ(Ground.GetDescriptionLine(0).rfind("Sire, the Order's host broke at the Wkra", 0), 0u);
        EXPECT_EQ(Active.CarriedArmy.size(), carried.size()) << "the army waits for the battle's start";
        // The loading screen with the battle's own briefing (P002k.wav).
        EXPECT_EQ(GameState, gsMenu);
        EXPECT_EQ(Menu.MenuScreen, 19);
        EXPECT_TRUE(Menu.LoadError.empty()) << Menu.LoadError.back();
        EXPECT_TRUE(Sound.SlideSoundPlaying()) << "the briefing is spoken";
        int32_t order = 0, vanguard = 0;
        for (const ActiveDataType& u : Active.Units)
            (u.Side == local ? vanguard : order) += u.Strength > 0 && !u.IsTarget;
        EXPECT_GE(order, 8) << "the Order's host on the ridge";
        EXPECT_GE(vanguard, 3) << "the Kingdom's vanguard, which plays on when few survive";
        game.Tick(2);
        if (c.Survivors == whole.size())
            game.SaveScreenshot("/tmp/vostrane-campaign-" + std::to_string(shot++) + "-briefing.png");

        // Start: the battle begins at once, the carried army in the reserve, and the
        // deployment view outlines the Kingdom's zone when there is something to deploy.
        game.ClickMenuRegion(1);
        ASSERT_TRUE(BattleRunning);
        EXPECT_TRUE(Active.CarriedArmy.empty());
        ASSERT_EQ(Active.GetReserveCount(), int32_t(carried.size()));
        for (size_t i = 0; i < carried.size(); ++i) {
            EXPECT_EQ(Active.Reserve[i].Name, carried[i].Name);
            EXPECT_EQ(Active.Reserve[i].Experience, carried[i].Experience) << "experience carried";
            EXPECT_EQ(Active.Reserve[i].Strength, carried[i].MaxStrength);
        }
        if (carried.empty()) {
            EXPECT_EQ(GameState, gsBattle) << "nothing to deploy: the battle view";
        } else {
            ASSERT_EQ(GameState, gsDeploy);
            EXPECT_GE(MarkedHexes(), int32_t(carried.size())) << "room in the zone for the whole army";
            game.Tick(3);
            game.SaveScreenshot("/tmp/vostrane-campaign-" + std::to_string(shot++) + "-deploy-" +
                                std::to_string(carried.size()) + ".png");
            // Every unit of the reserve finds a free hex of the zone, in the zone.
            const int32_t before = Active.GetUnitCount();
            while (Active.GetReserveCount() > 0) {
                int32_t column = 0, row = 0;
                ASSERT_TRUE(FirstMarkedHex(column, row)) << Active.GetReserveCount() << " left without a hex";
                EXPECT_EQ(Map.GetHex(column, row).Zone, local);
                Active.DeployReserveUnit(0, column, row);
                Map.ClearMarks(0);
                Map.MarkZone(1);
            }
            EXPECT_EQ(Active.GetUnitCount(), before + int32_t(carried.size()));
            for (size_t i = 0; i < carried.size(); ++i) {
                const ActiveDataType& u = Active.Units[size_t(before) + i];
                EXPECT_EQ(u.Name, carried[i].Name);
                EXPECT_EQ(Map.GetHex(u.Column, u.Row).Zone, local) << u.Name;
            }
            if (c.Survivors == whole.size()) {
                game.Tick(3);
                game.SaveScreenshot("/tmp/vostrane-campaign-" + std::to_string(shot++) + "-deployed.png");
            }
        }
        // Over, as a battle is when the campaign goes on: the next case loads over it.
        BattleRunning = false;
        GameState = gsMenu;
    }
}

// Each continuation battle of the campaign loads on the field it is fought on, with the
// other side's army, the same targets as the battle of the list on that field (the castle's
// walls and gate), its own briefing, and opens with the deployment view for the army
// carried over.
TEST(Campaign, EveryContinuationBattleLoadsOnItsFieldAndOpensWithTheDeploymentView) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    ASSERT_NO_FATAL_FAILURE(StartTheFord(game));
    const std::vector<ActiveDataType> carried = ArmyAfterTheFord();
    ASSERT_GE(carried.size(), 3u);
    const struct {
        const char* File;
        const char* Field; // the battle of the list fought on the same ground
        const char* Ground;
        const char* Title;
    } battles[] = {{"P002k.dat", "P002s.dat", "Forest", "The Pursuit to the Ridge"},
                   {"P003k.dat", "P003s.dat", "Castle", "The Storm of Zlotoria"}};
    for (const auto& b : battles) {
        SCOPED_TRACE(b.File);
        // The field's own battle, for its targets.
        BattleFile = b.Field;
        World.LoadBattle(BattleFile);
        World.LoadBattleMap(MapFile);
        const size_t targets = Map.Targets.size();
        const size_t vital = Map.VitalHexes.size();
        BattleRunning = false;

        Active.CarriedArmy.assign(carried.begin(), carried.begin() + 3);
        BattleFile = b.File;
        Menu.BattleKind = 3;
        World.LoadBattle(BattleFile);
        World.LoadBattleMap(MapFile);
        EXPECT_TRUE(Menu.LoadError.empty()) << Menu.LoadError.back();
        EXPECT_EQ(MapFile, std::string(b.File).substr(0, 5) + ".map");
        EXPECT_EQ(Ground.GroundName, b.Ground);
        EXPECT_EQ(Map.MapTitle, b.Title);
        EXPECT_EQ(Map.Targets.size(), targets);
        EXPECT_EQ(Map.VitalHexes.size(), vital);
        EXPECT_TRUE(Sound.SlideSoundPlaying()) << "the briefing is spoken";
        game.ClickMenuRegion(1);
        ASSERT_TRUE(BattleRunning);
        EXPECT_EQ(GameState, gsDeploy);
        EXPECT_EQ(Active.GetReserveCount(), 3);
        EXPECT_GE(MarkedHexes(), 3);
        game.Tick(3);
        game.SaveScreenshot(std::string("/tmp/vostrane-campaign-") + b.Ground + "-deploy.png");
        BattleRunning = false;
        GameState = gsMenu;
    }
}
