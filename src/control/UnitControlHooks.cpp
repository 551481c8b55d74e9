// The defaults of the battle control's calls into the panel (see UnitControlHooks.h): no
// message box is shown until the panel has one.
#include "control/UnitControlHooks.h"

TPanelDoor PanelDoor;

bool PanelMessageShown() {
    // return Panel.MessageVisible;
    return false;
}

bool PanelMessageBlocks() {
    // return Panel.MessageVisible && Panel.MessageStopsGame;
    return false;
}

void PanelShowMessage(const std::string& Text, bool Button, bool RedrawNow, bool StopsGame) {
    // Panel.ShowMessage(Text, Button, RedrawNow, StopsGame);
    (void)Button, (void)RedrawNow, (void)StopsGame;
    PanelDoor.ShownText = Text;
}

void PanelHideMessage() {
    // Panel.HideMessage();
    PanelDoor.ShownText.clear();
}

void PanelAddMessage(const std::string& Text, int32_t Side) {
    // Panel.AddMessage(Text, Side);
    PanelDoor.Lines.push_back({Text, Side});
    while (PanelDoor.Lines.size() > PanelDoorLines) PanelDoor.Lines.pop_front();
}
