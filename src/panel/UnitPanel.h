// The battle panel: the in-battle user interface drawn over the battlefield. Its message
// box state is read by the main loop, which runs less while a box blocks the game; its
// equipment box shows the weapons and armours a unit's type offers.
#pragma once

#include "units/UnitActive.h" // the offers of the equipment box (RegionInfoType)

#include <array>
#include <cstdint>
#include <string>

class TPanel {
public:
    // The battle's state of the panel: no message box. (The layout read at start-up is
    // the run's and stays.)
    void ResetBattle() {
        MessageVisible = MessageButton = MessageStopsGame = false;
        MessageText.clear();
    }

    // The message box: shown; has a button that answers it; blocks the game.
    bool MessageVisible = false;
    bool MessageButton = false;
    bool MessageStopsGame = false;
    std::string MessageText;

    // The equipment box: the unit it shows, the frame of its picture, its offers and its
    // four buttons (equip, resupply, reinforce, dismiss), shown and enabled.
    bool EquipmentVisible = false;
    int32_t EquipmentUnit = -1;
    int32_t EquipmentFrame = -1;
    RegionInfoType Regions;
    std::array<bool, 4> ButtonShown{};
    std::array<bool, 4> ButtonEnabled{};

    // Opens the equipment box for the unit; a negative frame (a type without a picture)
    // opens nothing.
    void ShowEquipment(int32_t Unit, int32_t Frame, const std::array<bool, 4>& Shown,
                       const std::array<bool, 4>& Enabled, const RegionInfoType& Offers);
};

extern TPanel Panel;
