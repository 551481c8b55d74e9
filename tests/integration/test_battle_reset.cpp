// The battle state between battles, played through the form's handlers: a battle entered
// after others were played and left starts in the very state of the same battle entered
// in a fresh game; the next battle of a campaign keeps what the campaign carries, a battle
// chosen from the list does not; and a battle file without its own control section plays
// on none of the parameters of the battle before.
#include "GameHarness.h"

#include "app/UnitWorld.h"
#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitCrypt.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "menu/UnitMenu.h"
#include "panel/UnitPanel.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// From the main menu: "New battle", the battle list's row (the list opened for any row but
// the first, which is chosen already), "Start": ends on the loading screen, loaded.
void LoadFromList(TGameHarness& game, int32_t row) {
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 1);
    game.ClickMenuRegion(2); // "New battle"
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 6);
    if (row != 0) {
        game.ClickMenuRegion(8); // the list opens
        ASSERT_TRUE(Menu.ListOpen);
        const BattleListLayoutType& l = Menu.BattleListLayout;
        for (int i = 0; i < 100 && row >= Menu.ListTop + l.VisibleRows; ++i)
            game.ClickMenuRegion(11); // down a row
        const int x = l.ListX + 4, y = l.ListY + (row - Menu.ListTop) * l.RowHeight + l.RowHeight / 2;
        ASSERT_TRUE(Menu.Region(6, 9).Holds(x, y)) << "row " << row << " is in the list's area";
        game.MouseMove(x, y);
        game.Click(x, y);
        game.Tick();
    }
    ASSERT_EQ(Menu.SelectedBattle, row);
    game.ClickMenuRegion(12); // "Start": the battle is loaded
    ASSERT_EQ(Menu.MenuScreen, 19);
    ASSERT_TRUE(Menu.LoadError.empty()) << Menu.LoadError.back();
    game.Tick(2);
}

// The loading screen's start: the intro (skipped by the harness), then the battle. Ends
// at the moment the battle runs, before its first tick.
void StartLoaded(TGameHarness& game) {
    game.ClickMenuRegion(1);
    for (int i = 0; i < 200 && !BattleRunning; ++i)
        game.Tick();
    ASSERT_TRUE(BattleRunning);
    ASSERT_TRUE(IsBattleState(GameState)) << int(GameState);
}

// Esc, and the game menu's "leave the battle": the main menu.
void Leave(TGameHarness& game) {
    game.KeyDown(VK_ESCAPE);
    ASSERT_EQ(GameState, gsMenu);
    ASSERT_EQ(Menu.MenuScreen, 3);
    game.ClickMenuRegion(3);
    ASSERT_FALSE(BattleRunning);
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 1);
}

// Mean brightness (0..255) of what is shown, over a grid of pixels.
double MeanBrightness(const TGameHarness& game) {
    double sum = 0;
    int n = 0;
    for (int y = 2; y < game.Backend.FrameHeight; y += 8)
        for (int x = 2; x < game.Backend.FrameWidth; x += 8, ++n) {
            const uint32_t p = game.ScreenPixel(x, y);
            sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
        }
    return n ? sum / (3.0 * n) : 0.0;
}

// A unit of the local side walks to a free open neighbour hex, over battle ticks.
void WalkAUnit() {
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (u.Side != LocalSide || !u.Alive || u.IsLeader || u.IsTarget || u.Column < 0) continue;
        for (int32_t d = 1; d <= 6; ++d) {
            int32_t c = 0, r = 0;
            Map.GetNeighbour(u.Column, u.Row, d, c, r);
            const MapHexType h = Map.GetHex(c, r);
            if (h.Exits != 63 || h.Unit >= 0 || h.Leader >= 0 || Map.GetHexClass(c, r).MoveCost > 1.5f) continue;
            Active.MoveUnit(i, c, r, false);
            if (Active.Units[size_t(i)].Walking) return;
        }
    }
    FAIL() << "no unit of side " << LocalSide << " can walk";
}

// Everything a battle being played leaves behind that the loaders do not read again: a
// unit walked, a selection with its marks, a group, an undo, the sight code word, a panel
// note, a chat line, the view scrolled, a key and a click waiting, money, a carried army,
// an arrow in flight.
void PlayABit(TGameHarness& game) {
    game.MouseMove(400, 300);
    game.Tick(3);
    ASSERT_NO_FATAL_FAILURE(WalkAUnit());
    const int32_t walker = [] {
        for (const ActiveDataType& u : Active.Units)
            if (u.Walking) return u.Index;
        return -1;
    }();
    ASSERT_GE(walker, 0);
    for (int i = 0; i < 100 && Active.IsUnitWalking(walker); ++i)
        game.Tick();
    ASSERT_FALSE(Active.IsUnitWalking(walker)) << "the walk ends";
    const ActiveDataType u = Active.Units[size_t(walker)];
    Active.SelectUnit(walker);
    Control.SetSelected(walker);
    Control.Groups[3] = {walker};
    Control.UndoUnit = walker;
    Map.MarkMoveRange(u.Column, u.Row, Active.GetUnitClass(walker), false, 1, u.Movement);
    game.Type("jsyvmsxbkzgho");
    ASSERT_FALSE(SightLimited);
    Panel.MessageVisible = Panel.MessageButton = true;
    Panel.MessageText = "Your tourn!";
    ChatLine = "hello";
    ChatAddressee = 2;
    game.MouseMove(0, 300); // the view scrolls at the left edge
    game.Tick(2);
    game.MouseMove(400, 300);
    Treasury += 500;
    Active.CarriedArmy.push_back(u);
    FX.StartEffect(1, 2, 100, 100, 400, 100, -1, -1);
    ASSERT_FALSE(FX.FXList.empty());
    game.KeyDown('X');
    game.Click(300, 200);
}

} // namespace

TEST(BattleReset, ABattleAfterOthersStartsAsInAFreshGame) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    const size_t runSets = Photo.Sets.size();

    ASSERT_NO_FATAL_FAILURE(LoadFromList(game, 0));
    ASSERT_NO_FATAL_FAILURE(StartLoaded(game));
    const TBattleDigest fresh = BattleStateDigest();
    ASSERT_NO_FATAL_FAILURE(PlayABit(game));
    const TBattleDigest played = BattleStateDigest();
    for (const char* part : {"units", "reserve, shops, carried army", "map hexes and marks", "ground", "effects",
                             "control", "panel", "globals"})
        ASSERT_NE(played.at(part), fresh.at(part)) << "the play changed the " << part;
    ASSERT_NO_FATAL_FAILURE(Leave(game));

    // Left: nothing of the battle stays, and the sprite store holds the run's sets alone.
    EXPECT_EQ(Active.GetUnitCount(), 0);
    EXPECT_TRUE(Active.CarriedArmy.empty());
    EXPECT_EQ(Map.GetColumns(), 0);
    EXPECT_EQ(Ground.GroundSet, -1);
    EXPECT_EQ(Control.GetSelected(), -1);
    EXPECT_FALSE(Panel.MessageVisible);
    EXPECT_TRUE(SightLimited);
    EXPECT_TRUE(ChatLine.empty());
    EXPECT_EQ(Treasury, 0);
    EXPECT_EQ(Photo.Sets.size(), runSets);

    // Another battle, played and left.
    ASSERT_NO_FATAL_FAILURE(LoadFromList(game, 1));
    ASSERT_NO_FATAL_FAILURE(StartLoaded(game));
    const TBattleDigest other = BattleStateDigest();
    EXPECT_NE(other.at("units"), fresh.at("units"));
    EXPECT_NE(other.at("map hexes and marks"), fresh.at("map hexes and marks"));
    ASSERT_NO_FATAL_FAILURE(PlayABit(game));
    ASSERT_NO_FATAL_FAILURE(Leave(game));

    // The first battle again: the state of the fresh game's, part by part.
    ASSERT_NO_FATAL_FAILURE(LoadFromList(game, 0));
    ASSERT_NO_FATAL_FAILURE(StartLoaded(game));
    const TBattleDigest again = BattleStateDigest();
    for (const auto& [part, hash] : fresh)
        EXPECT_EQ(again.at(part), hash) << part << " differs from a fresh game's";
    // And it is drawn: its sets, registered again, come from their files.
    game.Tick(3);
    EXPECT_GT(MeanBrightness(game), 30.0) << "the battlefield, not a black screen";
    game.SaveScreenshot("/tmp/vostrane-battle-again.png");
}

// The next battle of a campaign is loaded by the world's two load stages alone: the army
// carried over, the treasury and the sides stay for it, and its start puts the army in the
// reserve. A battle chosen from the list is a new game: neither stays.
TEST(BattleReset, TheNextBattleOfACampaignKeepsItsArmyAndMoneyANewGameDoesNot) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    ASSERT_NO_FATAL_FAILURE(LoadFromList(game, 0));
    ASSERT_NO_FATAL_FAILURE(StartLoaded(game));
    ASSERT_GT(Active.GetUnitCount(), 0);
    ActiveDataType veteran = Active.Units[0];
    veteran.Name = "Veterans";
    veteran.Experience = 3.5f;

    struct Case {
        const char* how;
        bool campaign;
    } cases[] = {{"the campaign's next battle", true}, {"a battle chosen from the list", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Active.CarriedArmy = {veteran};
        Treasury = 250;
        if (c.campaign) {
            World.LoadBattle("P002s.dat");
            World.LoadBattleMap(MapFile);
            ASSERT_EQ(Active.CarriedArmy.size(), 1u);
            EXPECT_EQ(Treasury, 250 + BattleIncome);
            EXPECT_EQ(Sides[LocalSide].Kind, 1) << "the sides stay";
            EXPECT_FALSE(BattleRunning);
            const int32_t reserve = Active.GetReserveCount();
            World.BeginBattle();
            ASSERT_EQ(Active.GetReserveCount(), reserve + 1);
            EXPECT_EQ(Active.Reserve.back().Name, "Veterans");
            EXPECT_EQ(Active.Reserve.back().Experience, 3.5f);
            EXPECT_TRUE(Active.CarriedArmy.empty());
            ASSERT_NO_FATAL_FAILURE(Leave(game));
        } else {
            ASSERT_NO_FATAL_FAILURE(LoadFromList(game, 0));
            EXPECT_TRUE(Active.CarriedArmy.empty());
            EXPECT_EQ(Treasury, BattleIncome) << "the new game's money is the battle's income alone";
            for (const ActiveDataType& u : Active.Reserve)
                EXPECT_NE(u.Name, "Veterans");
        }
    }
}

// A user battle whose data file has no "[CONTROL]" starts with the start values of the
// control's parameters, not with the rewards, next battles and cut-scenes of the battle
// loaded before it.
TEST(BattleReset, ABattleWithoutAControlSectionTakesNothingFromTheBattleBefore) {
    TGameHarness game;
    // "Mine": the first battle's data file without its control section, and its map.
    std::vector<std::string> lines;
    {
        OpenDataFile(game.FilePath("Data/DAT/P001s.dat"));
        std::string line;
        bool inControl = false;
        for (;;) {
            NextDataLine(line);
            if (DataFileEnd()) break;
            const std::string marker = UpperText(TrimLine(line));
            if (marker == "[CONTROL]") inControl = true;
            if (!inControl) lines.push_back(line);
            if (inControl && marker == "[END]") inControl = false;
        }
        ResetDataReader();
    }
    ASSERT_GT(lines.size(), 10u);
    WriteDataFile(game.FilePath("User/Mine.dat"), lines);
    const std::vector<uint8_t> map = game.ReadFile("Data/MAP/P001s.map");
    game.PutFile("User/Mine.map", map);
    game.PutFile("User/P001s.map", map); // the map its "[MAP]" names

    ASSERT_TRUE(game.Start());
    game.Tick(2);
    // The battle before: the list's second, which goes on after a loss (the first ends
    // the campaign when lost).
    ASSERT_NO_FATAL_FAILURE(LoadFromList(game, 1));
    // Its own parameters, as its control section gives them.
    ASSERT_NE(BattleIncome, 0);
    ASSERT_NE(WinReward, 0);
    ASSERT_TRUE(ContinueAfterLoss);
    ASSERT_FALSE(CampaignText.empty());
    ASSERT_NE(MeleeFactorsA, (std::array<float, UnitClassCount>{}));
    game.ClickMenuRegion(2); // back from the loading screen
    int32_t mine = -1;
    for (size_t i = 0; i < Menu.BattleList.size(); ++i)
        if (Menu.BattleList[i].Number < 0 && Menu.BattleList[i].Name == "Mine") mine = int32_t(i);
    ASSERT_GE(mine, 0) << "the user battle is listed";

    ASSERT_NO_FATAL_FAILURE(LoadFromList(game, mine));
    EXPECT_TRUE(UserBattle);
    EXPECT_GT(Active.GetUnitCount(), 0) << "the battle itself loaded";
    EXPECT_EQ(NextBattleWin, 0);
    EXPECT_EQ(NextBattleLoss, 0);
    EXPECT_EQ(WinReward, 0);
    EXPECT_EQ(BattleIncome, 0);
    EXPECT_FALSE(ContinueAfterLoss);
    EXPECT_TRUE(CampaignText.empty());
    EXPECT_TRUE(WinMovie.empty());
    EXPECT_EQ(MeleeFactorsA, (std::array<float, UnitClassCount>{}));
    EXPECT_EQ(DifficultyFactors, StartDifficultyFactors);
    EXPECT_EQ(Treasury, 0);
}
