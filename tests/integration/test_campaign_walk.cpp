// The campaign as a player walks it: the first shipped battle chosen from the menu and
// played to a win with the mouse and the keys alone (a unit clicked, a hex or an enemy
// clicked, the turn ended with space) against the computer, holding the bank until the
// attack has spent itself and then going over to it, the closing
// slide, the reward in the treasury, the campaign text, the next battle's loading screen
// and its start with the army that survived in the reserve. Frames are saved under the
// build folder (campaign_walk/) for looking at.
#include "GameHarness.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitGlobal.h"
#include "media/UnitMovie.h"
#include "menu/UnitMenu.h"
#include "platform/PlatformEvents.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string Frames = std::string(VOSTRANE_BUILD_DIR) + "/campaign_walk";

// Every slide of a cut-scene is saved once, looked at for a few rounds, then left with
// Return, as a player reads it and goes on.
struct TSlideReader {
    std::vector<std::string> Seen; // the cut-scenes' parts, in the order shown
    std::vector<int32_t> TreasuryAt; // the treasury when each was first shown
    int Rounds = 0;
    void Attach(TGameHarness& game) {
        game.SkipCutScenes = false;
        game.Backend.OnIdle = [this, &game] {
            if (GameState != gsMovie || MoviePlayer.Playing) return;
            const std::string part = MoviePlayerDef::PartName(MoviePlayer.BaseName, MoviePlayer.PartNumber);
            if (Seen.empty() || Seen.back() != part) {
                Seen.push_back(part);
                TreasuryAt.push_back(Treasury);
                Rounds = 0;
            }
            if (++Rounds == 3) game.SaveScreenshot(Frames + "/slide_" + part + ".png");
            if (Rounds < 5) return;
            TPlatformEvent e;
            e.Type = TPlatformEvent::Kind::KeyDown;
            e.Key = VK_RETURN;
            game.Backend.Post(e);
            e.Type = TPlatformEvent::Kind::KeyUp;
            game.Backend.Post(e);
        };
    }
};

// A walk, a blow, a shot or its strike still playing.
bool Busy() {
    for (uint8_t state = usWalk; state <= usShot; ++state)
        if (Active.AnyUnitInState(state)) return true;
    return false;
}

class CampaignWalk : public ::testing::Test {
protected:
    TGameHarness game;
    TSlideReader slides;

    void SetUp() override {
        std::filesystem::create_directories(Frames);
        slides.Attach(game);
        ASSERT_TRUE(game.Start());
        for (int i = 0; i < 20 * 60 && GameState == gsMovie; ++i) game.Tick();
        ASSERT_TRUE(game.SettleMenu());
    }

    // Ticks until nothing has moved for a second (the dead have played their fall too).
    void Settle(int limit = 600) {
        for (int i = 0, quiet = 0; i < limit && quiet < 20 && IsBattleState(GameState); ++i) {
            game.Tick();
            quiet = Busy() ? 0 : quiet + 1;
        }
    }

    // The screen point of a hex's centre, the view scrolled to it first as a player
    // scrolls the battlefield to where the unit stands.
    std::pair<int, int> Show(int32_t column, int32_t row) {
        const int32_t x = Map.HexCentreX(column, row), y = Map.HexCentreY(column, row);
        Ground.CentreOn(x, y, 40);
        game.Tick();
        return {x - Ground.ScrollX, y - Ground.ScrollY};
    }
    void ClickHex(int32_t column, int32_t row, TMouseButton button = TMouseButton::mbLeft) {
        const auto [x, y] = Show(column, row);
        game.Click(x, y, button);
        game.Tick();
    }

    // The army holds its bank and strikes what comes into reach until this is set.
    bool Advance = false;
    static int32_t Enemy() { return 3 - LocalSide; }
    static bool Fighting(const ActiveDataType& u) {
        return u.Alive && u.Strength > 0 && !u.IsTarget && Map.IsInside(u.Column, u.Row);
    }
    static int32_t NearestEnemyDistance(int32_t c, int32_t r) {
        int32_t best = std::numeric_limits<int32_t>::max();
        for (const ActiveDataType& e : Active.Units)
            if (e.Side == Enemy() && Fighting(e)) best = std::min(best, Map.HexDistance(c, r, e.Column, e.Row));
        return best;
    }

    // One unit's orders by clicks: its hex, then the weakest enemy it can strike (mark 3,
    // or 4 for a charge), else, once the army advances, the reachable hex nearest to an
    // enemy.
    void Command(int32_t unit) {
        const ActiveDataType& u = Active.Units[size_t(unit)];
        ClickHex(u.Column, u.Row);
        if (Control.Selected != unit) return;
        int32_t target = -1, tc = 0, tr = 0, mc = -1, mr = -1, nearest = std::numeric_limits<int32_t>::max();
        for (int32_t r = 0; r < Map.GetRows(); ++r)
            for (int32_t c = 0; c < Map.GetColumns(); ++c) {
                const int32_t mark = Map.GetHex(c, r).Mark;
                const int32_t there = Map.GetHexUnit(c, r);
                if ((mark == 3 || mark == 4) && there >= 0 && Active.Units[size_t(there)].Side == Enemy() &&
                    (target < 0 || Active.Units[size_t(there)].Strength < Active.Units[size_t(target)].Strength))
                    target = there, tc = c, tr = r;
                if (mark == 1 && there < 0) {
                    const int32_t d = NearestEnemyDistance(c, r);
                    if (d < nearest) nearest = d, mc = c, mr = r;
                }
            }
        if (target >= 0)
            ClickHex(tc, tr);
        else if (Advance && mc >= 0 && nearest < NearestEnemyDistance(u.Column, u.Row))
            ClickHex(mc, mr);
        else
            ClickHex(u.Column, u.Row, TMouseButton::mbRight); // nothing worth doing: deselect
        Settle();
    }

    // The local side's turn: every unit that can still act is commanded once, twice for a
    // unit that moved and may still strike; then space ends the turn.
    void PlayTurn() {
        for (int pass = 0; pass < 2 && GameState == gsBattle; ++pass)
            for (int32_t i = 0; i < Active.GetUnitCount() && GameState == gsBattle; ++i) {
                const ActiveDataType& u = Active.Units[size_t(i)];
                if (u.Side != LocalSide || !Fighting(u) || u.Carrier >= 0) continue;
                if (u.Action < 1 || u.Action > 3) continue;
                Command(i);
            }
        if (GameState != gsBattle) return;
        game.KeyDown(VK_SPACE);
        game.KeyUp(VK_SPACE);
        game.Tick();
        // The computer plays the other side's turn.
        for (int i = 0; i < 6000 && CurrentSide != LocalSide && GameState == gsBattle; ++i) game.Tick();
    }
};

TEST_F(CampaignWalk, TheFordWonByCommandsLeadsToTheRidgeWithTheArmyThatSurvived) {
    game.ClickMenuRegion(2); // "New battle"
    ASSERT_TRUE(game.SettleMenu());
    game.ClickMenuRegion(12); // the first battle of the list, "Start": loading
    ASSERT_EQ(Menu.MenuScreen, 19);
    game.Tick(2);
    game.ClickMenuRegion(1); // "Start": the intro, then the battle
    for (int i = 0; i < 20 * 60 && !BattleRunning; ++i) game.Tick();
    ASSERT_TRUE(BattleRunning);
    for (int i = 0; i < 20 * 60 && !Map.GetBriefingDone(); ++i) game.Tick();
    game.SaveScreenshot(Frames + "/ford_start.png");
    if (GameState == gsDeploy) { // the reserve is left where it is: E leaves the deployment view
        game.KeyDown('E');
        game.KeyUp('E');
        game.Tick();
    }
    ASSERT_EQ(GameState, gsBattle);

    // The ford's terms, read before the battle's end loads the next battle over them.
    const int32_t win = WinReward, quickTurn = QuickWinTurn, quick = QuickWinReward,
                  fastTurn = FastWinTurn, fast = FastWinReward, next = NextBattleWin;
    ASSERT_EQ(next, 2) << "the ford won leads on";
    const int32_t treasuryBefore = Treasury;
    std::set<std::string> survivors;
    int32_t turnAtEnd = 0;
    const size_t slidesBefore = slides.Seen.size();
    for (int turn = 0; turn < 80 && BattleRunning && IsBattleState(GameState); ++turn) {
        survivors.clear();
        for (const ActiveDataType& u : Active.Units)
            if (u.Side == LocalSide && u.Strength > 0 && u.CarryOver) survivors.insert(u.Name);
        turnAtEnd = TurnCounter;
        Advance = TurnCounter >= 20;
        PlayTurn();
        if (turn == 2) game.SaveScreenshot(Frames + "/ford_turn3.png");
    }
    // The last enemy fell: the closing slide, then the campaign text, then the loading of
    // the next battle, each looked at and left as the player goes on.
    for (int i = 0; i < 20 * 60 && Menu.MenuScreen != 19; ++i) game.Tick();
    ASSERT_GE(slides.Seen.size(), slidesBefore + 2) << "the closing slide and the campaign text";
    EXPECT_EQ(slides.Seen[slidesBefore], "FordWin");
    EXPECT_EQ(slides.Seen[slidesBefore + 1], "Ford") << "the road from the ford to the ridge";
    int32_t reward = turnAtEnd <= quickTurn ? quick : win;
    if (turnAtEnd <= fastTurn) reward = fast;
    // (The fights' own takings are in the treasury already when the closing slide shows.)
    EXPECT_GE(slides.TreasuryAt[slidesBefore], treasuryBefore);
    EXPECT_EQ(slides.TreasuryAt[slidesBefore + 1] - slides.TreasuryAt[slidesBefore], reward)
        << "won in turn " << turnAtEnd << ": the reward is paid when the closing slide ends";

    // The ridge's loading screen, then its start: no intro, the army that survived waits in
    // the reserve to be deployed on the Kingdom's zone.
    ASSERT_EQ(Menu.MenuScreen, 19);
    EXPECT_EQ(BattleFile, "P002k.dat");
    game.Tick(2);
    game.SaveScreenshot(Frames + "/ridge_loading.png");
    game.ClickMenuRegion(1);
    for (int i = 0; i < 200 && !BattleRunning; ++i) game.Tick();
    ASSERT_TRUE(BattleRunning);
    EXPECT_EQ(GameState, gsDeploy);
    std::set<std::string> reserve;
    for (const ActiveDataType& u : Active.Reserve)
        if (u.Side == LocalSide) {
            reserve.insert(u.Name);
            EXPECT_EQ(u.Strength, u.MaxStrength) << u.Name << " comes back at full strength";
        }
    for (const std::string& name : survivors) EXPECT_TRUE(reserve.count(name)) << name << " carried over";
    game.Tick(5);
    game.SaveScreenshot(Frames + "/ridge_deployment.png");
}

} // namespace
