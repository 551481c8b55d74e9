// From the main menu to a battle on the open data set, played through the form's handlers:
// "New battle", the battle list, the loading screen with its briefing, its start button,
// the intro and the battle in the size the player chose, with the battle's units on the
// field; and battles whose files are missing or broken, which return to the list and say
// so. Screenshots go to /tmp/vostrane-battle-*.png.
#include "GameHarness.h"

#include "app/UnitWorld.h"
#include "battlefield/MapFile.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitGlobal.h"
#include "data/UnitSettings.h"
#include "menu/UnitMenu.h"
#include "platform/DXDraw.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> SettingsOfSize(int32_t width, int32_t height) {
    SettingsType s = SettingsPreset(TSettingsPreset::Optimal);
    s.Width = width;
    s.Height = height;
    auto bytes = EncodeSettings(s);
    return {bytes.begin(), bytes.end()};
}



// Mean brightness (0..255) of what is shown, over a grid of the given size.
double Brightness(const TGameHarness& game, int width, int height) {
    double sum = 0;
    int n = 0;
    for (int y = 2; y < height; y += 8)
        for (int x = 2; x < width; x += 8, ++n) {
            const uint32_t p = game.ScreenPixel(x, y);
            sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
        }
    return sum / (3.0 * n);
}

// From the main menu to screen 19 with battle 1 chosen and loaded, or to wherever the
// start button led.
void ChooseFirstBattle(TGameHarness& game) {
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    ASSERT_EQ(Menu.MenuScreen, 1);
    game.ClickMenuRegion(2); // "New battle"
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 6);
    ASSERT_FALSE(Menu.BattleList.empty());
    EXPECT_EQ(Menu.BattleList[0].Number, 1);
    game.ClickMenuRegion(12); // "Start"
}

std::string ReadLog(const TGameHarness& game) {
    const std::vector<uint8_t> bytes = game.ReadFile(ErrorLogName);
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(BattleLoading, FromTheMainMenuToTheBattleInTheChosenSize) {
    TGameHarness game(SettingsOfSize(1024, 768));
    // The shipped battle with its own armies: every unit and leader of its map file.
    const MapFileData map = ReadMapFile(game.ReadFile("Data/MAP/P001s.map"));
    ASSERT_FALSE(map.Units.empty());
    ChooseFirstBattle(game);
    ASSERT_EQ(GameState, gsMenu);
    ASSERT_EQ(Menu.MenuScreen, 19);
    EXPECT_TRUE(Menu.LoadError.empty()) << (Menu.LoadError.size() > 1 ? Menu.LoadError[1] : "");
    EXPECT_EQ(BattleFile, "P001s.dat");
    EXPECT_EQ(BattleName, "The Ford on the Wkra");
    EXPECT_EQ(MapFile, "P001s.map");
    EXPECT_EQ(Menu.LoadStep, int32_t(Menu.ProgressImages.size()) - 1);
    EXPECT_GT(Ground.GetDescriptionCount(), 0) << "the battle's briefing";
    EXPECT_GT(Map.GetColumns(), 0);
    ASSERT_EQ(Active.GetUnitCount(), int32_t(map.Units.size() + map.Leaders.size())) << ReadLog(game);
    for (const MapUnitRecord& unit : map.Units) { // hexes 1-based in the file
        if (unit.Strength <= 0) continue;
        const int32_t k = Map.GetHexUnit(unit.Column - 1, unit.Row - 1);
        ASSERT_GE(k, 0) << "no unit on " << unit.Column << "," << unit.Row;
        EXPECT_EQ(Active.GetUnitColumn(k), unit.Column - 1);
        EXPECT_EQ(Active.GetUnitRow(k), unit.Row - 1);
    }
    EXPECT_FALSE(CampaignText.empty()) << "the battle's intro";
    EXPECT_EQ(game.Backend.FrameWidth, MenuDisplayWidth);
    game.Tick(2);
    game.SaveScreenshot("/tmp/vostrane-battle-loading.png");

    game.ClickMenuRegion(1); // "Start": the intro, then the battle
    for (int i = 0; i < 200 && !BattleRunning; ++i)
        game.Tick();
    ASSERT_TRUE(BattleRunning);
    EXPECT_TRUE(GameState == gsDeploy || GameState == gsBattle) << int(GameState);
    EXPECT_EQ(MoviePurpose, 0);
    EXPECT_EQ(LocalSide, 1);
    EXPECT_EQ(Sides[1].Kind, 1);
    EXPECT_EQ(Sides[2].Kind, 4);
    EXPECT_EQ(DXDraw->Width(), 1024);
    EXPECT_EQ(DXDraw->Height(), 768);
    game.Tick(5);
    EXPECT_EQ(game.Backend.FrameWidth, 1024);
    EXPECT_EQ(game.Backend.FrameHeight, 768);
    EXPECT_GT(Brightness(game, 1024, 768), 30.0) << "the battlefield, not a black screen";
    game.SaveScreenshot("/tmp/vostrane-battle-field.png");
}

TEST(BattleLoading, ABattleWithAFileMissingOrBrokenReturnsToTheListAndSaysSo) {
    struct Case {
        const char* file;
        bool remove;       // else it is replaced by bytes that are no such file
        const char* named; // what the message names
    } cases[] = {
        {"Data/DAT/P001s.dat", true, "P001s.dat"},
        {"Data/MAP/P001s.map", true, "P001s.map"},
        {"Data/MAP/P001s.map", false, "P001s.map"},
        {"Data/DAT/FX.dat", true, "FX.dat"}, // the effects' kinds: the battle has none of its own
        {"Data/DAT/FX.dat", false, "FX.dat"},
        {"Data/SEQ/Field.seq", true, "P001s.dat: the ground picture \"Field\""},
        {"Data/SEQ/Field.seq", false, "P001s.dat: the ground picture \"Field\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.remove ? " missing" : " broken"));
        TGameHarness game;
        if (c.remove)
            game.RemoveFile(c.file);
        else
            game.PutFile(c.file, std::vector<uint8_t>(37, 0xA5));
        ChooseFirstBattle(game);
        ASSERT_TRUE(game.SettleMenu());
        EXPECT_EQ(GameState, gsMenu);
        EXPECT_EQ(Menu.MenuScreen, 6);
        EXPECT_FALSE(BattleRunning);
        ASSERT_EQ(Menu.LoadError.size(), 2u);
        EXPECT_EQ(Menu.LoadError[0], "The battle cannot be loaded.");
        EXPECT_NE(Menu.LoadError[1].find(c.named), std::string::npos) << Menu.LoadError[1];
        EXPECT_NE(ReadLog(game).find("the battle cannot be loaded"), std::string::npos);
        game.Tick(2);
        if (std::string(c.file).find("MAP") != std::string::npos && c.remove)
            game.SaveScreenshot("/tmp/vostrane-battle-missing-map.png");
        // The list still works: back leads to the main menu.
        game.ClickMenuRegion(13);
        ASSERT_TRUE(game.SettleMenu());
        EXPECT_EQ(Menu.MenuScreen, 1);
        EXPECT_TRUE(Menu.LoadError.empty());
    }
}

// The deployment view, and with it the outline of the zone, comes only when the local
// side has a reserve of its own to deploy and free hexes of its zone to put it on;
// otherwise the battle opens in its main view with no marking at all.
TEST(BattleLoading, TheZoneIsOutlinedOnlyWhenTheSideHasAReserveToDeploy) {
    TGameHarness game(SettingsOfSize(800, 600));
    ChooseFirstBattle(game);
    ASSERT_EQ(Menu.MenuScreen, 19);
    game.ClickMenuRegion(1);
    for (int i = 0; i < 200 && !BattleRunning; ++i)
        game.Tick();
    ASSERT_TRUE(BattleRunning);
    ASSERT_EQ(LocalSide, 1);
    auto marked = [] {
        int n = 0;
        for (const MapHexType& h : Map.Hexes) n += h.Mark != 0;
        return n;
    };
    // As shipped: the Kingdom's reserve, deployed in its zone round its army.
    EXPECT_EQ(GameState, gsDeploy);
    int freeZone = 0;
    for (const MapHexType& h : Map.Hexes) {
        const bool free = h.Zone == 1 && h.Unit < 0 && h.Leader < 0;
        freeZone += free;
        EXPECT_EQ(h.Mark, free ? 1 : 0);
    }
    EXPECT_GT(freeZone, 0);

    const std::vector<ActiveDataType> shipped = Active.Reserve;
    std::vector<ActiveDataType> theirs = shipped;
    for (ActiveDataType& u : theirs) u.Side = 2;
    struct TCase {
        const char* What;
        std::vector<ActiveDataType> Reserve;
        bool Zone;
        uint8_t State;
    };
    const TCase cases[] = {
        {"the shipped reserve", shipped, true, gsDeploy},
        {"no reserve", {}, true, gsBattle},
        {"only the other side's reserve", theirs, true, gsBattle},
        {"no zone", shipped, false, gsBattle},
    };
    const std::vector<MapHexType> hexes = Map.Hexes;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Map.Hexes = hexes;
        if (!c.Zone)
            for (MapHexType& h : Map.Hexes) h.Zone = h.Zone == 1 ? 0 : h.Zone;
        Active.Reserve = c.Reserve;
        World.BeginBattle();
        EXPECT_EQ(GameState, c.State);
        EXPECT_EQ(marked() > 0, c.State == gsDeploy);
        game.Tick(3); // the map's tick marks the zone again only while deploying
        EXPECT_EQ(marked() > 0, c.State == gsDeploy);
    }
}
