// The calls the battle control makes into the floor above it that it cannot call directly:
// the panel's message box. A door: each function is the one place its call goes through;
// until the panel's message box exists each does nothing or answers the default written
// beside it (UnitControlHooks.cpp). The panel connects it by defining the bodies in its own
// folder (panel/UnitPanelForControl.cpp) and removing them here.
#pragma once

#include <string>

// ---- The battle panel (TPanel) ----
bool PanelMessageShown();  // Panel.MessageVisible; default false
bool PanelMessageBlocks(); // a box that blocks the game is shown (MessageStopsGame); default false
// Panel.ShowMessage(Text, Button, RedrawNow, StopsGame) and Panel.HideMessage.
void PanelShowMessage(const std::string& Text, bool Button, bool RedrawNow, bool StopsGame);
void PanelHideMessage();
