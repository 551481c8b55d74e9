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
    PanelDoor.Messages = true;
}

bool PanelMessagesVisible() {
    // return Panel.MessagesVisible;
    return PanelDoor.Messages;
}

void PanelSetMessagesVisible(bool Value) {
    // Panel.MessagesVisible := Value;
    PanelDoor.Messages = Value;
}

bool PanelMiniMapVisible() {
    // return Panel.MiniMapVisible;
    return PanelDoor.MiniMap;
}

void PanelSetMiniMapVisible(bool Value) {
    // Panel.MiniMapVisible := Value;
    PanelDoor.MiniMap = Value;
}

bool PanelDescriptionVisible() {
    // return Panel.DescriptionVisible;
    return PanelDoor.Description;
}

void PanelSetDescriptionVisible(bool Value) {
    // Panel.DescriptionVisible := Value;
    PanelDoor.Description = Value;
}

bool PanelMarkerVisible() {
    // return Panel.MarkerVisible;
    return PanelDoor.Marker;
}

void PanelSetMarkerVisible(bool Value) {
    // Panel.MarkerVisible := Value;
    PanelDoor.Marker = Value;
}

void PanelClearHint() {
    // Panel.ClearHint;
}

void PanelResetList() {
    // Panel.ResetList;
}

void PanelSetRedraw() {
    // Panel.RedrawPanel := True;
}

bool PanelDragging() {
    // return Panel.Dragging;
    return false;
}

TPanelCursor PanelCursor() {
    // The frame of Panel.CursorSet, Panel.CursorFrame (or the wait cursor's).
    return {};
}
