// Loading a battle in its two stages, with the menu's progress display, and its start once
// the intro has played (or at once, for the next battle of a campaign).
#include "app/UnitWorld.h"

#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitErrors.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "units/UnitActive.h"

#include <algorithm>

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
    // The units' start state: the army carried over from the last battle joins the
    // reserve, and a battle with reserve units and a deployment zone opens with the
    // deployment view.
    for (ActiveDataType& unit : Active.CarriedArmy)
        Active.Reserve.push_back(unit);
    Active.CarriedArmy.clear();
    for (ActiveDataType& unit : Active.Units)
        unit.Trained = false;
    Map.ClearMarks(0);
    // The deployment view, with its zone outlined, only when the local side has something
    // to deploy and somewhere to put it: a reserve unit of its own and a free hex of its
    // zone (a map file may hold the other side's reserve, which nobody deploys).
    const bool ownReserve = std::any_of(Active.Reserve.begin(), Active.Reserve.end(),
                                        [](const ActiveDataType& u) { return u.Side == LocalSide; });
    GameState = gsBattle;
    if (ownReserve && Map.CountZoneHexes() > 0) {
        Map.MarkZone(1);
        bool free = false;
        for (int32_t r = 0; r < Map.GetRows() && !free; ++r)
            for (int32_t c = 0; c < Map.GetColumns() && !free; ++c) free = Map.GetHex(c, r).Mark == 1;
        if (free)
            GameState = gsDeploy;
        else
            Map.ClearMarks(0);
    }
    // The map's sound start: the battle music's countdown (the menu music stops), and the
    // opening voices with their bank, or the battle's effect set when it has none.
    Map.StartBattleMusic();
    Map.StartBriefing();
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
