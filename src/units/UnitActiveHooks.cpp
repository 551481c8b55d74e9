// The bodies of TActive's calls into other units (see UnitActiveHooks.h): the map's searches,
// and for the units still to come a default that becomes the call named in its comment.
#include "units/UnitActiveHooks.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "units/UnitActiveLocal.h"

// ---- The map's searches ----

MapWayType SearchFindPath(int32_t Column, int32_t Row, int32_t DestColumn, int32_t DestRow, float& Points,
                          bool PassFriends, uint8_t MoverClass, bool Charging) {
    return Map.FindPath(Column, Row, DestColumn, DestRow, Points, PassFriends, MoverClass, Charging);
}

MapWayType SearchFindApproachPath(int32_t Column, int32_t Row, int32_t TargetColumn, int32_t TargetRow,
                                  float& Points, bool PassFriends, uint8_t MoverClass, int32_t& EndColumn,
                                  int32_t& EndRow) {
    return Map.FindApproachPath(Column, Row, TargetColumn, TargetRow, Points, PassFriends, MoverClass, EndColumn,
                                EndRow);
}

void SearchMarkMoveRange(int32_t Column, int32_t Row, uint8_t MoverClass, bool PassFriends, uint8_t MarkValue,
                         float Points) {
    Map.MarkMoveRange(Column, Row, MoverClass, PassFriends, MarkValue, Points);
}

bool SearchCanReachAny(int32_t Column, int32_t Row, uint8_t MoverClass, bool PassFriends, float Points) {
    return Map.CanReachAny(Column, Row, MoverClass, PassFriends, Points);
}

void SearchMarkShotRange(int32_t Column, int32_t Row, int32_t Shooter, uint8_t MarkValue, float Range) {
    Map.MarkShotRange(Column, Row, Shooter, MarkValue, Range);
}

void SearchMarkChargeRange(int32_t Column, int32_t Row, bool PassFriends, uint8_t MarkValue, float Points,
                           float MinDistance) {
    Map.MarkChargeRange(Column, Row, PassFriends, MarkValue, Points, MinDistance);
}

void SearchSpreadSight(int32_t Column, int32_t Row, uint8_t SeenValue, float SightPoints) {
    Map.SpreadSight(Column, Row, SeenValue, SightPoints);
}

// ---- Combat ----

void CombatComputeUnitValues() {
    // Active.ComputeUnitValues()
}

void CombatAttackHex(int32_t Unit, int32_t Column, int32_t Row) {
    // Active.AttackHex(Unit, Column, Row)
    (void)Unit, (void)Column, (void)Row;
}

void CombatShowMarksAfterAttack(int32_t Unit) {
    // Active.ShowMarksAfterAttack(Unit): the marks PerformAttack leaves for its attacker
    (void)Unit;
}

// ---- Battle end ----

bool BattleEndCheck() {
    // return Active.CheckBattleEnd();
    return false;
}

// ---- The battle control ----

void ControlDeselectAll() { Control.DeselectAll(); }

void ControlSetSelected(int32_t Unit) { Control.SetSelected(Unit); }

void ControlMoveFinished(int32_t Unit) {
    // Control.MoveFinished(Unit)
    (void)Unit;
}

void ControlChargeFinished(int32_t Unit) {
    // Control.ChargeFinished(Unit)
    (void)Unit;
}

void ControlAttackFinished(int32_t Unit) {
    // Control.AttackFinished(Unit)
    (void)Unit;
}

void ControlEndTurn() {
    // Control.EndTurn()
}

int32_t ControlSimultaneousActor() { return SimultaneousActor; }

int32_t ControlLowerPendingCombat() {
    PendingCombat = Saturate(int64_t(PendingCombat) - 1);
    return PendingCombat;
}

int32_t ControlWinReward() { return WinReward; }

// ---- Visual effects ----

void FxStartEffect(int32_t Kind, int32_t Direction, int32_t FromX, int32_t FromY, int32_t ToX, int32_t ToY,
                   int32_t TargetColumn, int32_t TargetRow) {
    // FX.StartEffect(Kind, Direction, FromX, FromY, ToX, ToY, TargetColumn, TargetRow)
    (void)Direction, (void)FromX, (void)FromY, (void)ToX, (void)ToY;
    if (Kind < 1) return;
    Active.StartHitAnimationAt(TargetColumn, TargetRow);
    Active.StartDeathAnimationAt(TargetColumn, TargetRow);
}

// ---- The battle panel ----

void PanelShowEquipment(int32_t Unit, int32_t Frame, const std::array<bool, 4>& Shown,
                        const std::array<bool, 4>& Enabled, const RegionInfoType& Regions) {
    Panel.ShowEquipment(Unit, Frame, Shown, Enabled, Regions);
}

// ---- The ground ----

bool GroundShowAll() {
    // return Ground.ShowAll;
    return false;
}

void GroundClearShopMarks() {
    // Ground.ClearShops()
}

void GroundAddShopMark(int32_t ShopId, int32_t Column, int32_t Row) {
    // Ground.AddShop(ShopId, Column, Row)
    (void)ShopId, (void)Column, (void)Row;
}

void GroundRepaintRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    Ground.RepaintRect(Left, Top, Right, Bottom);
}
