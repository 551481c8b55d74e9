// A battle the computer plays against itself: both sides of kind 4, side 1 in view. The
// command line starts it for a demonstration or a battle maker's test, the soak plays many.
#include "app/UnitWorld.h"

#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "units/UnitActive.h"

namespace {

// The battle's data file is found where the menu finds it: a numbered battle's in the
// data folder, a user battle's beside its map in the user folder.
bool IsDataBattle(const std::string& Name) { return FileExists(DatFolder + Name + ".dat"); }
bool IsUserBattle(const std::string& Name) {
    return FileExists(UserFolder + Name + ".dat") && FileExists(UserFolder + Name + ".map");
}

// The side's reserve (units and leaders alike, as the deployment view places them) onto the
// free hexes of its zone in reading order, while both last.
void DeployReserveInZone(int32_t Side) {
    const int64_t hexes = int64_t(Map.GetColumns()) * Map.GetRows();
    int64_t next = 0; // the hexes before it are taken or not the zone's
    for (size_t i = 0; i < Active.Reserve.size();) {
        if (Active.Reserve[i].Side != Side) {
            ++i;
            continue;
        }
        bool placed = false;
        for (; next < hexes && !placed; ++next) {
            const int32_t c = int32_t(next % Map.GetColumns()), r = int32_t(next / Map.GetColumns());
            if (Map.GetHex(c, r).Zone == Side) placed = Active.DeployReserveUnit(int32_t(i), c, r);
        }
        if (!placed) break; // the zone is full; a deployed unit has left the reserve
    }
}

} // namespace

bool TWorld::ComputerBattleExists(const std::string& Name) {
    return !Name.empty() && (IsDataBattle(Name) || IsUserBattle(Name));
}

void TWorld::StartComputerBattle(const std::string& Name, uint8_t Mode, uint32_t Seed,
                                 const std::vector<ActiveDataType>& Carried) {
    // A new game, as the battle list starts one: nothing of an earlier battle or campaign
    // but the army given to carry on.
    ResetBattle(TResetScope::Game);
    Active.CarriedArmy = Carried;
    Sound.StopAllMusic();
    NetGameRunning = false;
    CampaignSide = 0;
    Treasury = 0;
    UserBattle = !IsDataBattle(Name) && IsUserBattle(Name);
    BattleNumber = UserBattle ? -1 : 0;
    BattleName = Name + ".map";
    BattleFile = Name + ".dat";
    Menu.BattleKind = 2;
    LoadBattle(BattleFile);
    LoadBattleMap(MapFile);

    GameMode = Mode;
    // The difficulty leans combat towards or against the player's side; here there is none.
    Difficulty = 1;
    Sides[1] = SideInfo{4, 0, 0};
    Sides[2] = SideInfo{4, 0, 0};
    CurrentSide = LocalSide = 1;
    BeginBattle();
    // No player deploys: each side brings its reserve as a player would, onto the free
    // hexes of its zone, and the battle view opens (a deployment view would wait for ever).
    DeployReserveInZone(1);
    DeployReserveInZone(2);
    Map.ClearMarks(0);
    GameState = gsBattle;
    MoviePurpose = 0;
    RandSeed = Seed;
}
