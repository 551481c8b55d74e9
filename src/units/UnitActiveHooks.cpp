// The defaults of TActive's calls into other units (see UnitActiveHooks.h): for each part
// still to come, a default that becomes the call named in its comment.
#include "units/UnitActiveHooks.h"

// ---- Combat ----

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

// ---- The battle control (the connected calls in control/UnitControlForUnits.cpp) ----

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
