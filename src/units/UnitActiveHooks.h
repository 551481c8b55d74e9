// The calls TActive makes into other units: the map's searches, the battle control's
// selection and turn state, and the parts that are not built yet (combat, the battle end,
// the control's turn steps and completion callbacks, the visual effects, the panel, two
// services of the ground). Each function is the one place its call goes through; until
// its owner exists it does nothing or the obvious default written beside it. Connecting a
// unit means replacing the body (UnitActiveHooks.cpp) with the call named in the comment.
#pragma once

#include "units/UnitActive.h"

#include <array>
#include <cstdint>

// ---- The map's searches (TMap, UnitMapSearch.cpp) ----
MapWayType SearchFindPath(int32_t Column, int32_t Row, int32_t DestColumn, int32_t DestRow, float& Points,
                          bool PassFriends, uint8_t MoverClass, bool Charging);
MapWayType SearchFindApproachPath(int32_t Column, int32_t Row, int32_t TargetColumn, int32_t TargetRow,
                                  float& Points, bool PassFriends, uint8_t MoverClass, int32_t& EndColumn,
                                  int32_t& EndRow);
void SearchMarkMoveRange(int32_t Column, int32_t Row, uint8_t MoverClass, bool PassFriends, uint8_t MarkValue,
                         float Points);
bool SearchCanReachAny(int32_t Column, int32_t Row, uint8_t MoverClass, bool PassFriends, float Points);
void SearchMarkShotRange(int32_t Column, int32_t Row, int32_t Shooter, uint8_t MarkValue, float Range);
void SearchMarkChargeRange(int32_t Column, int32_t Row, bool PassFriends, uint8_t MarkValue, float Points,
                           float MinDistance);
void SearchSpreadSight(int32_t Column, int32_t Row, uint8_t SeenValue, float SightPoints);

// ---- Combat (TActive, UnitActiveCombat.cpp) ----
void CombatComputeUnitValues();                                  // Active.ComputeUnitValues
void CombatAttackHex(int32_t Unit, int32_t Column, int32_t Row); // Active.AttackHex
// The marks a unit shows after its attack: the ranges of what it may still do, its own
// hex, and no other walking unit's destination open to a click.
void CombatShowMarksAfterAttack(int32_t Unit);

// ---- Battle end (TActive, UnitActiveEnd.cpp) ----
// The check after a finished death animation; true when the units' update must end at
// once (a closing movie started, the battle left). Default: false.
bool BattleEndCheck();

// ---- The battle control (TControl) ----
void ControlDeselectAll();              // Control.DeselectAll
void ControlSetSelected(int32_t Unit);  // Control.SetSelected
void ControlMoveFinished(int32_t Unit); // Control.MoveFinished
void ControlChargeFinished(int32_t Unit);
void ControlAttackFinished(int32_t Unit);
void ControlEndTurn();                  // the end-of-turn sequence, Control.EndTurn
int32_t ControlSimultaneousActor();     // SimultaneousActor
int32_t ControlLowerPendingCombat();    // PendingCombat - 1, giving the new value
int32_t ControlWinReward();             // the battle's WinReward

// ---- Visual effects (TFX) ----
// FX.StartEffect. Default: with no effect to fly, the units on the target hex may show
// being struck and dying at once (what the effect's start and end would release).
void FxStartEffect(int32_t Kind, int32_t Direction, int32_t FromX, int32_t FromY, int32_t ToX, int32_t ToY,
                   int32_t TargetColumn, int32_t TargetRow);

// ---- The battle panel (TPanel) ----
// Panel.ShowEquipment: the equipment box opens with the unit's offers.
void PanelShowEquipment(int32_t Unit, int32_t Frame, const std::array<bool, 4>& Shown,
                        const std::array<bool, 4>& Enabled, const RegionInfoType& Regions);

// ---- The ground (TGround) ----
bool GroundShowAll();                                        // the show-all flag; default false
void GroundClearShopMarks();                                 // forget the shop marks
void GroundAddShopMark(int32_t ShopId, int32_t Column, int32_t Row);
// The ground layer again inside a rectangle of screen pixels (a partial redraw):
// Ground.RepaintRect.
void GroundRepaintRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
