// Loading a battle in its two stages, with the menu's progress display, and its start once
// the intro has played (or at once, for the next battle of a campaign); the next battle of
// a campaign loaded after the campaign text, and the way back to the menu.
#include "app/UnitWorld.h"

#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitErrors.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "units/UnitActive.h"

#include <exception>

namespace {

// Runs one loading step; a read error that does not name its file yet is raised again
// with the file's name in front, so the player and the log learn which file it was.
template <class TStep> void ReadingFile(const std::string& File, TStep&& Step) {
    try {
        Step();
    } catch (const EInOutError& e) {
        if (std::string(e.what()).find(File) != std::string::npos) throw;
        throw EInOutError(e.ErrorCode, File + ": " + e.what());
    }
}

} // namespace

void TWorld::LoadBattle(const std::string& BattleFileName) {
    // Nothing of the battle before (or of the way out of it) reaches this one; what a
    // campaign carries to it stays.
    ResetBattle(TResetScope::Battle);
    const TTimeOfDay t = Application.Clock().TimeOfDay();
    RandSeed = uint32_t(((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond);

    ReadingFile(BattleFileName, [&] { Ground.LoadGroundText(BattleFileName); });
    // The ground loader only logs a picture it cannot read; a battle without its ground
    // could not be seen or scrolled, so loading stops here.
    if (Ground.GroundSet < 0)
        throw EInOutError(ioFileNotFound, BattleFileName + ": the ground picture \"" +
                                              Ground.GroundName + "\" cannot be read");
    Menu.SetLoadProgress(0);
    ReadingFile(BattleFileName, [&] { Control.LoadControl(BattleFileName); });
    Menu.SetLoadProgress(1);
    ReadingFile(BattleFileName, [&] { Map.LoadMapText(BattleFileName); });
    MapFile = MapFileName;
    Menu.SetLoadProgress(2);
    ReadingFile(BattleFileName, [&] { Active.LoadActive(BattleFileName); });
    Menu.SetLoadProgress(3);
    ReadingFile(BattleFileName, [&] { FX.LoadFXText(BattleFileName); });
    Menu.SetLoadProgress(4);
    // Hook (UnitWeather): the weather of the battle file: Weather.LoadWeather(BattleFileName);
    Ground.StartBirds(); // the ground's finishing step, once the weather is read
    Menu.SetLoadProgress(5);
    // Hook (UnitPanel): the panel layout with the battle file's own sections:
    //     Panel.LoadPanel(BattleFileName);
}

void TWorld::LoadBattleMap(const std::string& MapName) {
    Menu.SetLoadProgress(6);
    Menu.SetLoadProgress(7);
    ReadingFile(MapName, [&] { Ground.LoadGroundViews(MapName); });
    Menu.SetLoadProgress(8);
    ReadingFile(MapName, [&] { Map.LoadMapFile(MapName); });
    Menu.SetLoadProgress(9);
    ReadingFile(MapName, [&] { Active.LoadBattleUnits(MapName); });
    Map.CreateTargets();
    Map.CreateVitalHexes();
    Menu.SetLoadProgress(10);
    FX.ClearEffects();
    // Hook (UnitWeather): the water spots of the map, then the weather's start:
    //     Weather.MapStep(); Weather.ResetWeather();
    Menu.SetLoadProgress(11);
    Control.EnterBattle();
    Menu.SetLoadProgress(12);
}

void TWorld::StartBattleAfterIntro() {
    // The campaign side byte: 0 plays side 1 against the computer, 1 side 2.
    const int32_t local = CampaignSide == 1 ? 2 : 1;
    const int32_t other = 3 - local;
    Sides[size_t(local)] = SideInfo{1, 0, 0};
    Sides[size_t(other)] = SideInfo{4, 0, 0};
    CurrentSide = LocalSide = local;
    BeginBattle();
    MoviePurpose = 0;
}

void TWorld::BeginBattle() {
    // The map's sound start: the battle music's countdown (the menu music stops), and the
    // opening voices with their bank, or the battle's effect set when it has none; without
    // voices the first turn begins here, and its clean start takes every mark away.
    Map.StartBattleMusic();
    Map.StartBriefing();
    // The units' start state: the army carried over from the last battle joins the
    // reserve, and the deployment view with its zone outlined or the battle view
    // (GameState 3 or 4).
    Active.StartDeployment();
    BattleRunning = true;
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
    Ground.CentreOnStart();
    Active.UpdateVisibility();
    // Hook (UnitPanel): the panel's mode reset: Panel.ResetMode();

    // Whatever size the intro left the display in (its end restores the menu's 640x480),
    // the battle runs in the size the player chose.
    if (DXDraw) Menu.SwitchDisplay(Settings.Width, Settings.Height, DXDraw->Display.BitCount);
    // The view is centred again for the battle's own screen size.
    Ground.CentreOnStart();
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
    MouseButton = 0;
    ShortClick = 0;
    KeyCode = 0;
}

void TWorld::LoadNextBattle() {
    MoviePurpose = 0;
    // The menu's two steps of every way from a battle to the menu: its music and its effect
    // set (the battle's was still loaded; the loading screen's buttons sound with the
    // menu's). The loading screen's start button begins the battle at once, with the
    // carried army.
    Menu.StartMenuMusic();
    Menu.LoadMenuEffects();
    Menu.BattleKind = 3;
    try {
        LoadBattle(BattleFile);
        LoadBattleMap(MapFile);
    } catch (const std::exception& e) {
        // A campaign that names a battle it does not have (or one that cannot be read)
        // ends in the menu, with the reason in the log and on the main screen.
        Menu.ReportLoadError("The next battle cannot be loaded.", "the next battle cannot be loaded: ", e);
        Sound.StopSlideSound();
        ReturnToMenu();
    }
    MouseButton = 0;
    ShortClick = 0;
}

void TWorld::ReturnToMenu() {
    // The battle and its campaign go, as every way out of a battle drops them.
    LeaveBattle();
    Menu.ShowScreen(1, false);
    Menu.StartMenuMusic();
    Menu.LoadMenuEffects();
    GameState = gsMenu;
    BattleRunning = false;
    MoviePurpose = 0;
}
