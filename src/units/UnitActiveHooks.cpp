// The defaults of TActive's calls into other units (see UnitActiveHooks.h): for each part
// still to come, a default that becomes the call named in its comment.
#include "units/UnitActiveHooks.h"

// ---- Battle end ----

bool BattleEndCheck() {
    // return Active.CheckBattleEnd();
    return false;
}

// ---- Visual effects ----

void FxStartEffect(int32_t Kind, int32_t Direction, int32_t FromX, int32_t FromY, int32_t ToX, int32_t ToY,
                   int32_t TargetColumn, int32_t TargetRow) {
    // FX.StartEffect(Kind, Direction, FromX, FromY, ToX, ToY, TargetColumn, TargetRow)
    (void)Direction, (void)FromX, (void)FromY, (void)ToX, (void)ToY;
    if (Kind < 1) return;
    Active.StartHitAnimationAt(TargetColumn, TargetRow);
    Active.StartDeathAnimationAt(TargetColumn, TargetRow);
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
