// The defaults of the battle control's calls into the panel (see UnitControlHooks.h): no
// message box is shown until the panel has one.
#include "control/UnitControlHooks.h"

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
    (void)Text, (void)Button, (void)RedrawNow, (void)StopsGame;
}

void PanelHideMessage() {
    // Panel.HideMessage();
}
