// The calls TMenu makes into the world above its floor: a battle chosen from the list is
// loaded and begun, a battle is left for the menu. A door: each function is the one place
// its call goes through; the world defines them (app/UnitWorldForMenu.cpp).
#pragma once

#include "data/UnitGlobal.h"

#include <string>

void WorldResetBattle(TResetScope Scope);                // World.ResetBattle
void WorldLoadBattle(const std::string& BattleFileName); // World.LoadBattle
void WorldLoadBattleMap(const std::string& MapName);     // World.LoadBattleMap
void WorldBeginBattle();                                 // World.BeginBattle
void WorldLeaveBattle();                                 // World.LeaveBattle
