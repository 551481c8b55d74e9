// The end of a battle on the open data set, through the form's handlers and the world's
// tick: the last enemy falls, the closing movie plays, its end pays the reward, the
// campaign text and the loading screen of the next battle follow, and its start button
// begins that battle with the army carried over; a campaign that names a battle it does
// not have ends in the menu and says so. Screenshots go to /tmp/vostrane-end-*.png.
#include "GameHarness.h"

#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitCrypt.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "media/UnitMovie.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "platform/DXTimer.h"
#include "units/UnitActive.h"
#include "units/UnitActiveHooks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

bool MusicPlaying(const std::string& name) {
    for (const SoundSlotType& slot : Sound.Music)
        if (slot.Name == name) return slot.Buffer && slot.Buffer->Playing();
    return false;
}

// The lines of a scrambled data file of the game folder.
std::vector<std::string> ReadLines(TGameHarness& game, const std::string& name) {
    std::vector<std::string> lines;
    OpenDataFile(game.FilePath(name));
    std::string line;
    for (;;) {
        NextDataLine(line);
        if (DataFileEnd()) break;
        lines.push_back(line);
    }
    ResetDataReader();
    return lines;
}

// The first battle's data file with the end of its "[CONTROL]" section's line 2 set
// (ContinueAfterLoss, NextBattleWin, NextBattleLoss), whatever the shipped campaign makes
// of it.
void LeadTheFirstBattleTo(TGameHarness& game, bool Continue, int32_t NextWin, int32_t NextLoss) {
    std::vector<std::string> lines = ReadLines(game, "Data/DAT/P001s.dat");
    int line = -1; // of the section, 1 for its first line; -1 outside it
    for (std::string& l : lines) {
        const std::string trimmed = TrimLine(l);
        if (UpperText(trimmed) == "[CONTROL]") {
            line = 0;
            continue;
        }
        if (line < 0) continue;
        if (line == 0 && (trimmed.empty() || trimmed[0] == '!')) continue;
        if (++line == 2) {
            std::vector<std::string> fields;
            SetFieldLine(trimmed);
            for (int i = 0; i < 13; ++i)
                fields.push_back(NextField(false));
            fields[10] = Continue ? "1" : "0";
            fields[11] = std::to_string(NextWin);
            fields[12] = std::to_string(NextLoss);
            l.clear();
            for (size_t i = 0; i < fields.size(); ++i)
                l += (i ? ", " : "") + fields[i];
            line = -1;
        }
    }
    game.PutFile("Data/DAT/P001s.dat", EncodeDataLines(lines));
}

// What the slides showed while they waited for a key: the cut-scene, its purpose, the
// treasury and the menu's screen under it; each is ended by Return after a few rounds.
struct TSlide {
    std::string Name;
    uint8_t Purpose;
    int32_t Treasury;
    uint8_t Screen;
    bool TimerOn;
};
struct TSlideLog {
    std::vector<TSlide> Shown;
    int Waits = 0;
    void Attach(TGameHarness& game) {
        game.Backend.OnIdle = [this, &game] {
            if (GameState != gsMovie || MoviePlayer.Playing) return;
            if (Shown.empty() || Shown.back().Name != MoviePlayer.BaseName ||
                Shown.back().Purpose != MoviePurpose) {
                Shown.push_back({MoviePlayer.BaseName, MoviePurpose, Treasury, Menu.NextScreen,
                                 DXTimer->Enabled()});
                game.SaveScreenshot("/tmp/vostrane-end-" + MoviePlayer.BaseName + ".png");
                Waits = 0;
            }
            if (++Waits < 3) return; // a player looking at it for a moment
            TPlatformEvent e;
            e.Type = TPlatformEvent::Kind::KeyDown;
            e.Key = VK_RETURN;
            game.Backend.Post(e);
            e.Type = TPlatformEvent::Kind::KeyUp;
            game.Backend.Post(e);
        };
    }
};

// From the main menu into the first battle of the list, its briefing over.
void IntoTheFirstBattle(TGameHarness& game) {
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.SettleMenu());
    game.ClickMenuRegion(2); // "New battle"
    ASSERT_TRUE(game.SettleMenu());
    game.ClickMenuRegion(6);  // "In turns"
    game.ClickMenuRegion(12); // "Start": loading
    ASSERT_EQ(Menu.MenuScreen, 19);
    ASSERT_TRUE(Menu.LoadError.empty()) << Menu.LoadError.back();
    game.Tick(2);
    game.ClickMenuRegion(1); // "Start": the intro (skipped), then the battle
    for (int i = 0; i < 200 && !BattleRunning; ++i)
        game.Tick();
    ASSERT_TRUE(BattleRunning);
    game.Tick(2);
    ASSERT_TRUE(Map.GetBriefingDone());
    GameState = gsBattle; // the deployment view left, as its key does
}

// The names of the local side's units and reserve units that carry over and stand.
std::multiset<std::string> CarriedNames() {
    std::multiset<std::string> names;
    for (const std::vector<ActiveDataType>* list : {&Active.Reserve, &Active.Units})
        for (const ActiveDataType& u : *list)
            if (u.Side == LocalSide && u.CarryOver && u.Strength > 0) names.insert(u.Name);
    return names;
}

// The local side's units (not targets) made to carry over; the names of all that do.
std::multiset<std::string> CarryTheLocalArmy() {
    for (ActiveDataType& u : Active.Units)
        if (u.Side == LocalSide && !u.IsTarget && u.Strength > 0) u.CarryOver = true;
    return CarriedNames();
}

// The typed word that strikes every enemy, then ticks until the battle is over.
void WinAtOnce(TGameHarness& game) {
    game.Type("yaomyveqmtzo"); // WinBattleNow
    for (int i = 0; i < 20 * 30 && BattleRunning && IsBattleState(GameState); ++i)
        game.Tick();
}

TEST(BattleResult, TheLastEnemyFallsTheRewardIsPaidAndTheNextBattleBeginsWithTheCarriedArmy) {
    TGameHarness game;
    LeadTheFirstBattleTo(game, true, 2, 0);
    // The continuation battle: the second field's battle and map as "P002k".
    game.PutFile("Data/DAT/P002k.dat", EncodeDataLines(ReadLines(game, "Data/DAT/P002s.dat")));
    game.PutFile("Data/MAP/P002k.map", game.ReadFile("Data/MAP/P002s.map"));
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game));
    ASSERT_EQ(NextBattleWin, 2);
    const std::multiset<std::string> carried = CarryTheLocalArmy();
    ASSERT_FALSE(carried.empty());
    const BattleResultRulesType rules = ControlBattleResultRules();
    const int32_t turn = TurnCounter;
    const int32_t reward = TActive::BattleReward(rules, true, turn);
    ASSERT_GT(reward, 0);

    game.SkipCutScenes = false;
    TSlideLog slides;
    slides.Attach(game);
    WinAtOnce(game);

    // The closing movie (the battle's own won slide), then the campaign text over the
    // loading screen, each waiting for its key.
    ASSERT_EQ(slides.Shown.size(), 2u);
    EXPECT_EQ(slides.Shown[0].Name, rules.WinMovie);
    EXPECT_EQ(slides.Shown[0].Purpose, 5);
    EXPECT_FALSE(slides.Shown[0].TimerOn) << "the game stands still under the closing movie";
    EXPECT_EQ(slides.Shown[1].Name, rules.CampaignText);
    EXPECT_EQ(slides.Shown[1].Purpose, 6);
    EXPECT_EQ(slides.Shown[1].Screen, 19);
    EXPECT_EQ(slides.Shown[1].Treasury - slides.Shown[0].Treasury, reward)
        << "paid at the closing movie's end";

    // The next battle is loaded onto the loading screen, its army waiting to join it.
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(Menu.MenuScreen, 19);
    EXPECT_TRUE(Menu.LoadError.empty()) << Menu.LoadError.back();
    EXPECT_EQ(Menu.BattleKind, 3);
    EXPECT_EQ(BattleNumber, 2);
    EXPECT_EQ(BattleFile, "P002k.dat");
    EXPECT_EQ(MoviePurpose, 0);
    EXPECT_EQ(Active.CarriedArmy.size(), carried.size());
    const int32_t treasury = Treasury;
    EXPECT_GE(treasury, slides.Shown[1].Treasury)
        << "the next battle's income is paid on entering it";
    game.Tick(3);
    EXPECT_TRUE(MusicPlaying("MUSIC:MENU")) << "the menu's music, as on every way back to the menu";
    EXPECT_FALSE(MusicPlaying("MUSIC:BATTLE"));
    game.SaveScreenshot("/tmp/vostrane-end-loading.png");

    // Its start button: the battle begins at once, the carried army in the reserve.
    game.ClickMenuRegion(1);
    EXPECT_TRUE(BattleRunning);
    EXPECT_TRUE(GameState == gsDeploy || GameState == gsBattle) << int(GameState);
    EXPECT_TRUE(Active.CarriedArmy.empty());
    std::multiset<std::string> reserve;
    for (const ActiveDataType& u : Active.Reserve)
        if (u.Side == LocalSide) reserve.insert(u.Name);
    for (const std::string& name : carried)
        EXPECT_TRUE(reserve.count(name)) << name;
    for (const ActiveDataType& u : Active.Reserve)
        if (carried.count(u.Name) && u.Side == LocalSide) {
            EXPECT_EQ(u.Strength, u.MaxStrength) << u.Name;
        }
    game.Tick(3);
    game.SaveScreenshot("/tmp/vostrane-end-next-battle.png");
}

TEST(BattleResult, ACampaignThatNamesABattleItDoesNotHaveEndsInTheMenuAndSaysSo) {
    TGameHarness game;
    LeadTheFirstBattleTo(game, true, 77, 0);
    game.RemoveFile("Data/DAT/P077k.dat");
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game));
    CarryTheLocalArmy();
    WinAtOnce(game); // the cut-scenes skipped

    EXPECT_EQ(GameState, gsMenu);
    EXPECT_FALSE(BattleRunning);
    EXPECT_EQ(MoviePurpose, 0);
    ASSERT_TRUE(game.SettleMenu());
    EXPECT_EQ(Menu.MenuScreen, 1);
    ASSERT_EQ(Menu.LoadError.size(), 2u);
    EXPECT_EQ(Menu.LoadError[0], "The next battle cannot be loaded.");
    EXPECT_NE(Menu.LoadError[1].find("P077k.dat"), std::string::npos) << Menu.LoadError[1];
    const std::vector<uint8_t> log = game.ReadFile("Vostrane.err");
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("the next battle cannot be loaded: "), std::string::npos) << text;
    EXPECT_TRUE(Active.CarriedArmy.empty());
    EXPECT_EQ(Treasury, 0) << "the campaign is over";
    game.SaveScreenshot("/tmp/vostrane-end-missing.png");

    // The menu goes on: "New battle" opens the battle list.
    game.ClickMenuRegion(2);
    ASSERT_TRUE(game.SettleMenu());
    EXPECT_EQ(Menu.MenuScreen, 6);
}

TEST(BattleResult, ABattleThatLeadsNowhereReturnsToTheMainMenuAfterItsClosingMovie) {
    const struct {
        const char* Word;
        bool Won;
    } cases[] = {{"yaomyveqmtzo", true}, {"psdinessnnmgt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        TGameHarness game;
        LeadTheFirstBattleTo(game, true, 0, 0);
        ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game));
        ASSERT_EQ(NextBattleWin, 0);
        ASSERT_EQ(NextBattleLoss, 0);
        const std::string movie = c.Won ? WinMovie : LossMovie;
        game.SkipCutScenes = false;
        TSlideLog slides;
        slides.Attach(game);
        game.Type(c.Word);
        for (int i = 0; i < 20 * 30 && BattleRunning && IsBattleState(GameState); ++i)
            game.Tick();

        ASSERT_EQ(slides.Shown.size(), 1u) << "the closing movie, and no campaign text";
        EXPECT_EQ(slides.Shown[0].Name, movie);
        EXPECT_EQ(slides.Shown[0].Purpose, 5);
        EXPECT_EQ(GameState, gsMenu);
        EXPECT_FALSE(BattleRunning);
        EXPECT_EQ(MoviePurpose, 0);
        ASSERT_TRUE(game.SettleMenu());
        EXPECT_EQ(Menu.MenuScreen, 1);
        EXPECT_TRUE(Menu.LoadError.empty());
        EXPECT_TRUE(MusicPlaying("MUSIC:MENU"));
        // The menu runs: its own tick, with the menu's effect set for its buttons.
        game.ClickMenuRegion(2);
        ASSERT_TRUE(game.SettleMenu());
        EXPECT_EQ(Menu.MenuScreen, 6);
    }
}

// The shipped campaign played through: every battle won at once, each closing movie, the
// road's campaign text and the next battle's loading screen, the army that carries over
// taken from one field to the next, and the campaign's won slide at its end, back in the
// main menu with the campaign gone.
TEST(BattleResult, TheShippedCampaignIsWonFromTheFordToItsEnd) {
    TGameHarness game;
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game));
    game.SkipCutScenes = false;
    TSlideLog slides;
    slides.Attach(game);
    std::vector<std::string> files{BattleFile};
    bool ended = false;
    for (int battle = 0; battle < 8 && !ended; ++battle) {
        SCOPED_TRACE(BattleFile);
        const BattleResultRulesType rules = ControlBattleResultRules();
        const std::multiset<std::string> carried = CarriedNames();
        const size_t shown = slides.Shown.size();
        WinAtOnce(game);
        ASSERT_GT(slides.Shown.size(), shown);
        EXPECT_EQ(slides.Shown[shown].Purpose, 5);
        if (rules.NextBattleWin < 1) {
            EXPECT_EQ(slides.Shown[shown].Name, rules.NextBattleWin == -2 ? "WTie" : "WWin");
            EXPECT_EQ(slides.Shown.size(), shown + 1) << "no campaign text after the last";
            ended = true;
            break;
        }
        EXPECT_EQ(slides.Shown[shown].Name, rules.WinMovie);
        ASSERT_EQ(slides.Shown.size(), shown + 2);
        EXPECT_EQ(slides.Shown[shown + 1].Name, rules.CampaignText);
        EXPECT_EQ(slides.Shown[shown + 1].Purpose, 6);
        ASSERT_EQ(Menu.MenuScreen, 19);
        ASSERT_TRUE(Menu.LoadError.empty()) << Menu.LoadError.back();
        EXPECT_EQ(BattleFile, TActive::NextBattleFileName(0, rules.NextBattleWin));
        EXPECT_EQ(Active.CarriedArmy.size(), carried.size());
        files.push_back(BattleFile);
        game.Tick(2);
        game.ClickMenuRegion(1); // the next battle begins at once
        ASSERT_TRUE(BattleRunning);
        EXPECT_EQ(GameState, gsDeploy) << "the carried army waits in the reserve";
        std::multiset<std::string> reserve;
        for (const ActiveDataType& u : Active.Reserve)
            if (u.Side == LocalSide) reserve.insert(u.Name);
        for (const std::string& name : carried)
            EXPECT_TRUE(reserve.count(name)) << name;
        for (int i = 0; i < 20 * 60 && !Map.GetBriefingDone(); ++i)
            game.Tick();
        ASSERT_TRUE(Map.GetBriefingDone());
        game.Tick(2);
        game.SaveScreenshot("/tmp/vostrane-end-campaign-" + BattleFile + ".png");
        GameState = gsBattle; // the deployment view left, as its key does
    }
    EXPECT_TRUE(ended);
    EXPECT_GE(files.size(), 2u) << "the ford leads on";
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_FALSE(BattleRunning);
    ASSERT_TRUE(game.SettleMenu());
    EXPECT_EQ(Menu.MenuScreen, 1);
    EXPECT_EQ(Treasury, 0) << "the campaign is over";
    EXPECT_TRUE(Active.CarriedArmy.empty());
}

} // namespace
