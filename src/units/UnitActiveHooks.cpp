// The defaults of TActive's calls into other units (see UnitActiveHooks.h): for each part
// still to come, a default that becomes the call named in its comment.
#include "units/UnitActiveHooks.h"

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
