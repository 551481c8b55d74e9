// The panel's side of the units' door (units/UnitActiveHooks.h): the equipment box.
#include "units/UnitActiveHooks.h"

#include "panel/UnitPanel.h"

void PanelShowEquipment(int32_t Unit, int32_t Frame, const std::array<bool, 4>& Shown,
                        const std::array<bool, 4>& Enabled, const RegionInfoType& Regions) {
    Panel.ShowEquipment(Unit, Frame, Shown, Enabled, Regions);
}
