// The panel object and its equipment box.
#include "panel/UnitPanel.h"

// Holds the one shared panel object and fills in its equipment box.
TPanel Panel;

void TPanel::ShowEquipment(int32_t Unit, int32_t Frame, const std::array<bool, 4>& Shown,
                           const std::array<bool, 4>& Enabled, const RegionInfoType& Offers) {
    // Returning before any write leaves a box that is already open unchanged.
    if (Frame < 0) return;
    EquipmentUnit = Unit;
    EquipmentFrame = Frame;
    EquipmentVisible = true;
    Regions = Offers;
    ButtonEnabled = Enabled;
    ButtonShown = Shown;
}
