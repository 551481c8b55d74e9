// The calls the battle control makes into the floor above it that it cannot call directly:
// the panel's message box and message list. A door: each function is the one place its
// call goes through; until the panel's message box exists each does nothing or answers the
// default written beside it (UnitControlHooks.cpp). The panel connects it by defining the
// bodies in its own folder (panel/UnitPanelForControl.cpp) and removing them here.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

// ---- The battle panel (TPanel) ----
bool PanelMessageShown();  // Panel.MessageVisible; default false
bool PanelMessageBlocks(); // a box that blocks the game is shown (MessageStopsGame); default false
// Panel.ShowMessage(Text, Button, RedrawNow, StopsGame) and Panel.HideMessage. Default: the
// door notes the text of the box asked for (PanelDoor.ShownText) and shows nothing.
void PanelShowMessage(const std::string& Text, bool Button, bool RedrawNow, bool StopsGame);
void PanelHideMessage();
// Panel.AddMessage(Text, Side): a line of the message list, in the colour of Side; the list
// is shown. Default: the door keeps the last PanelDoorLines lines (PanelDoor.Lines), oldest
// first, and its message list switch goes on.
void PanelAddMessage(const std::string& Text, int32_t Side);

// What the door keeps of the calls above while no panel takes them: the battle control
// works the same either way, and its tests read here what reached the panel.
struct TPanelDoorLine {
    std::string Text;
    int32_t Side = 0;
};
constexpr size_t PanelDoorLines = 16;
struct TPanelDoor {
    std::string ShownText; // the last box asked for; empty after PanelHideMessage
    std::deque<TPanelDoorLine> Lines;
    // The panel's four switches below (all off at the start of a battle).
    bool Messages = false, MiniMap = false, Description = false, Marker = false;
};
extern TPanelDoor PanelDoor;

// ---- The panel's switches, its typed name, its list and its redraw (TPanel) ----
// Until the panel keeps them, the four switches are flags kept by this door (PanelDoor,
// all off at the start of a battle), so that the keys that toggle them work.
bool PanelMessagesVisible();           // Panel.MessagesVisible: the message list (key D)
void PanelSetMessagesVisible(bool Value);
bool PanelMiniMapVisible();            // Panel.MiniMapVisible: the small map (key M)
void PanelSetMiniMapVisible(bool Value);
bool PanelDescriptionVisible();        // Panel.DescriptionVisible: the battle description (key Q)
void PanelSetDescriptionVisible(bool Value);
bool PanelMarkerVisible();             // Panel.MarkerVisible: the mark over the selected unit (key S)
void PanelSetMarkerVisible(bool Value);
void PanelClearHint();  // Panel.ClearHint: the typed name dropped; default nothing typed
void PanelResetList();  // Panel.ResetList: the list at its first entry, none picked; default nothing
void PanelSetRedraw();  // the panel is drawn again at the next frame; default nothing
bool PanelDragging();   // Panel.Dragging: a selection rectangle is being dragged; default false
// The panel's current mouse cursor frame: its size and hot spot (the thinking bar is placed
// under it). Default: no cursor drawn, all 0.
struct TPanelCursor {
    int32_t Width = 0, Height = 0, HotX = 0, HotY = 0;
};
TPanelCursor PanelCursor();
