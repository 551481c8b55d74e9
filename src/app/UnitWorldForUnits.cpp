// The world's and the menu's side of the units' door (units/UnitActiveHooks.h): the way back
// to the menu at a battle's end, and the menu's screen under the campaign text.
#include "units/UnitActiveHooks.h"

#include "app/UnitWorld.h"
#include "menu/UnitMenu.h"

void WorldReturnToMenu() {
    World.ReturnToMenu();
}

void MenuShowScreen(uint8_t Screen) {
    Menu.ShowScreen(Screen, false);
}
