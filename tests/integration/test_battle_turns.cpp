// The battle's turns on the open data set, played through the form's handlers and the
// world's tick: the first turn begins when the opening briefing is over (its time limit
// counting from there), the space key hands the turn to the computer, whose turn comes
// back at once, and the typed words win or lose the battle with their sounds.
#include "GameHarness.h"

#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitCrypt.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// From the main menu into the first battle of the list in the game mode chosen on the
// battle list's screen (region 6 "In turns", 7 "Time limit"); ends on the tick the battle
// runs, before its first battle tick.
void IntoTheFirstBattle(TGameHarness& game, int32_t modeRegion) {
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.SettleMenu());
    game.ClickMenuRegion(2); // "New battle"
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 6);
    game.ClickMenuRegion(modeRegion);
    game.ClickMenuRegion(12); // "Start": loading
    ASSERT_EQ(Menu.MenuScreen, 19);
    ASSERT_TRUE(Menu.LoadError.empty()) << Menu.LoadError.back();
    game.Tick(2);
    game.ClickMenuRegion(1); // "Start": the intro (skipped), then the battle
    for (int i = 0; i < 200 && !BattleRunning; ++i) game.Tick();
    ASSERT_TRUE(BattleRunning);
    ASSERT_TRUE(IsBattleState(GameState)) << int(GameState);
    ASSERT_EQ(CurrentSide, LocalSide);
}

// The first battle's data file with an opening voice of the battle's effect set in its
// "[MAP]" group (the shipped battles open without one).
void GiveTheFirstBattleAVoice(TGameHarness& game, const std::string& voice) {
    std::vector<std::string> lines;
    OpenDataFile(game.FilePath("Data/DAT/P001s.dat"));
    std::string line;
    bool mapGroup = false;
    for (;;) {
        NextDataLine(line);
        if (DataFileEnd()) break;
        const std::string trimmed = TrimLine(line);
        if (UpperText(trimmed) == "[MAP]") {
            mapGroup = true;
        } else if (mapGroup && !trimmed.empty() && trimmed[0] != '!' && trimmed != "-") {
            line = trimmed + ", " + voice; // line 2: the title, the delay, the banks, the voices
            mapGroup = false;
        }
        lines.push_back(line);
    }
    ResetDataReader();
    game.PutFile("Data/DAT/P001s.dat", EncodeDataLines(lines));
}

int32_t ShopOf(int32_t Side) {
    for (size_t i = 0; i < Active.Shops.size(); ++i)
        if (Active.Shops[i].ShopId == Side) return int32_t(i);
    return -1;
}

TEST(BattleTurns, TheFirstTurnBeginsWhenTheBriefingIsOverWithItsTimeLimit) {
    TGameHarness game;
    GiveTheFirstBattleAVoice(game, "DrumRoll");
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game, 7)); // "Time limit"
    ASSERT_EQ(GameMode, 1);
    ASSERT_EQ(Map.BriefingItems, std::vector<std::string>{"DrumRoll"});

    // While the voice speaks, the turn has not begun and the player's keys wait.
    game.Tick(3);
    ASSERT_FALSE(Map.GetBriefingDone());
    EXPECT_FALSE(Active.DamageNumbersOn);
    GameState = gsBattle; // the deployment view left, as its key does
    game.KeyDown(VK_SPACE);
    game.Tick();
    EXPECT_EQ(CurrentSide, LocalSide);
    EXPECT_EQ(TurnCounter, 1);

    int ticks = 0;
    while (!Map.GetBriefingDone() && ticks < 20 * 30) {
        game.Tick();
        ++ticks;
    }
    ASSERT_TRUE(Map.GetBriefingDone());
    EXPECT_GT(ticks, 5) << "the voice took its time";
    // The local side's first turn, without a hand-over: 30 seconds and 3 a unit in play.
    const int32_t full = TicksPerSecond() * (Active.CountAliveUnits() * 3 + 30);
    EXPECT_EQ(CurrentSide, LocalSide);
    EXPECT_EQ(TurnCounter, 1);
    EXPECT_EQ(TimeLeft, full);
    EXPECT_TRUE(Active.DamageNumbersOn);
    EXPECT_EQ(Active.GetCurrentShop(), ShopOf(LocalSide));
    game.Tick(10);
    EXPECT_EQ(TimeLeft, full - 10) << "a logic tick is a tick of the time limit";
}

// The shipped battles open without voices: the first turn begins as the battle does, with
// its time limit running, the damage numbers on and the side's shop.
TEST(BattleTurns, ABattleWithoutVoicesBeginsItsFirstTurnAtOnce) {
    TGameHarness game;
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game, 7)); // "Time limit"
    ASSERT_TRUE(Map.BriefingItems.empty());
    ASSERT_TRUE(Map.GetBriefingDone());
    const int32_t full = TicksPerSecond() * (Active.CountAliveUnits() * 3 + 30);
    EXPECT_EQ(TurnCounter, 1);
    EXPECT_EQ(TimeLeft, full);
    EXPECT_TRUE(Active.DamageNumbersOn);
    EXPECT_EQ(Active.GetCurrentShop(), ShopOf(LocalSide));
    game.Tick(10);
    EXPECT_EQ(TimeLeft, full - 10);
}

TEST(BattleTurns, SpaceHandsTheTurnToTheComputerWhoPlaysItAndHandsItBack) {
    TGameHarness game;
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game, 6)); // "In turns"
    game.Tick(); // the shipped battle opens without voices: its first turn begins at once
    ASSERT_TRUE(Map.GetBriefingDone());
    GameState = gsBattle; // the deployment view left, as its key does
    game.Tick(20);
    EXPECT_EQ(CurrentSide, LocalSide) << "a turn in turns lasts until the player ends it";
    const int32_t computer = 3 - LocalSide;
    ASSERT_EQ(Sides[size_t(computer)].Kind, 4);

    game.KeyDown(VK_SPACE);
    game.Tick();
    EXPECT_EQ(CurrentSide, computer);
    EXPECT_EQ(TurnCounter, 2);
    EXPECT_EQ(OutMessage.Kind(), 16);
    EXPECT_TRUE(AIChargeDone) << "the computer's turn started in the same tick";
    EXPECT_EQ(Active.GetCurrentShop(), ShopOf(computer));
    // Its walks and fights take their ticks; then the turn comes back.
    int ticks = 0;
    while (CurrentSide == computer && ticks < 6000) {
        game.Tick();
        ++ticks;
    }
    EXPECT_EQ(CurrentSide, LocalSide) << "the computer's turn ended within " << ticks << " ticks";
    EXPECT_EQ(TurnCounter, 3);
    EXPECT_EQ(GameState, gsBattle);
    for (const ActiveDataType& u : Active.Units)
        if (u.Strength > 0 && u.Side == LocalSide) EXPECT_EQ(u.Action, uaFresh) << u.Index;
}

TEST(BattleTurns, TheTypedWordsWinOrLoseTheBattleAtOnceWithTheirSound) {
    const struct {
        const char* word;
        const char* sound;
        bool localFalls;
    } cases[] = {
        {"yaomyveqmtzo", "Victory", false},
        {"psdinessnnmgt", "Defeat", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TGameHarness game;
        ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game, 6));
        game.Tick(2);
        ASSERT_TRUE(Map.GetBriefingDone());
        const int32_t struck = c.localFalls ? LocalSide : 3 - LocalSide;
        int32_t standing = 0;
        for (const ActiveDataType& u : Active.Units) standing += u.Side == struck && u.Strength > 0;
        ASSERT_GT(standing, 0);
        game.Type(c.word);
        game.Tick();
        EXPECT_TRUE(Sound.EffectPlaying(Sound.FindEffect(c.sound)));
        for (const ActiveDataType& u : Active.Units) {
            if (u.Side == struck) {
                EXPECT_EQ(u.Strength, 0) << u.Index;
                EXPECT_EQ(u.State, usDeath) << u.Index;
            } else if (u.Side == 3 - struck && !u.IsTarget) {
                EXPECT_GT(u.Strength, 0) << u.Index;
            }
        }
    }
}

} // namespace
