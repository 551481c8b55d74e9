// The calls TActive makes into other units that it cannot call directly: the floors above
// it (the battle control's selection, turn state, battle parameters and completion
// callbacks, the panel, the world's way back to the menu and the menu's screens) and the
// parts that are not built yet (three services of the ground). A door: each function is the
// one place its call goes through; until its owner exists it does nothing or the obvious
// default written beside it (UnitActiveHooks.cpp). Connecting a part: an owner on a floor
// above defines the body in its own folder (control/UnitControlForUnits.cpp,
// panel/UnitPanelForUnits.cpp, app/UnitWorldForUnits.cpp); for an owner on this floor or
// below (the ground) the call is made directly and the function here goes, as for the map
// and its searches, combat, the visual effects and the battle end.
#pragma once

#include "units/UnitActive.h"

#include <array>
#include <cstdint>

// ---- The battle control (TControl) ----
void ControlDeselectAll();              // Control.DeselectAll
void ControlSetSelected(int32_t Unit);  // Control.SetSelected
void ControlMoveFinished(int32_t Unit); // Control.MoveFinished
void ControlChargeFinished(int32_t Unit); // Control.ChargeFinished
void ControlAttackFinished(int32_t Unit); // Control.AttackFinished
void ControlEndTurn();                  // the end-of-turn sequence, Control.EndTurn
void ControlNextTurn();                 // the turn handed on, Control.NextTurn
int32_t ControlPendingCombat();         // PendingCombat
int32_t ControlSimultaneousActor();     // SimultaneousActor
int32_t ControlLowerPendingCombat();    // PendingCombat - 1, giving the new value
void ControlRaisePendingCombat(int32_t By); // PendingCombat + By: an attack starts
float ControlUnitValueScale();          // the battle's UnitValueScale
// The battle's factor of a unit class in rain or snow (class outside 0..4: 1): melee or
// ranged, table A (attack factors) or B (defence factors).
float ControlBadWeatherFactor(bool Melee, bool TableA, int32_t Class);
int32_t ControlWinReward();             // the battle's WinReward
// The battle's end rules: rewards, next battles, ContinueAfterLoss and the cut-scenes.
BattleResultRulesType ControlBattleResultRules();
void ControlClearContinueAfterLoss();   // ContinueAfterLoss := false: the campaign ends

// ---- The world (TWorld) and the menu (TMenu) ----
// Back to the menu, the one way out of a battle: the battle's state goes with the
// campaign, the main screen with the menu's music and effect set, GameState 2.
void WorldReturnToMenu();
void MenuShowScreen(uint8_t Screen);    // Menu.ShowScreen(Screen, false)

// ---- The battle panel (TPanel) ----
// Panel.ShowEquipment: the equipment box opens with the unit's offers.
void PanelShowEquipment(int32_t Unit, int32_t Frame, const std::array<bool, 4>& Shown,
                        const std::array<bool, 4>& Enabled, const RegionInfoType& Regions);

// ---- The ground (TGround) ----
bool GroundShowAll();                                        // the show-all flag; default false
void GroundClearShopMarks();                                 // forget the shop marks
void GroundAddShopMark(int32_t ShopId, int32_t Column, int32_t Row);
