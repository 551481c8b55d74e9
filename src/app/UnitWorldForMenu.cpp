// The world's side of the menu's door (menu/UnitMenuHooks.h).
#include "menu/UnitMenuHooks.h"

#include "app/UnitWorld.h"

// Forwards the menu's calls for resetting, loading, starting and leaving a battle straight to the
// shared World object; exceptions from loading reach the caller.
void WorldResetBattle(TResetScope Scope) {
    World.ResetBattle(Scope);
}
void WorldLoadBattle(const std::string& BattleFileName) {
    World.LoadBattle(BattleFileName);
}
void WorldLoadBattleMap(const std::string& MapName) {
    World.LoadBattleMap(MapName);
}
void WorldBeginBattle() {
    World.BeginBattle();
}
void WorldLeaveBattle() {
    World.LeaveBattle();
}
