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

namespace {

// The panel's switches as this door keeps them until the panel does.
struct {
    bool Messages = false, MiniMap = false, Description = false, Marker = false;
} Switches;

} // namespace

bool PanelMessagesVisible() {
    // return Panel.MessagesVisible;
    return Switches.Messages;
}

void PanelSetMessagesVisible(bool Value) {
    // Panel.MessagesVisible := Value;
    Switches.Messages = Value;
}

bool PanelMiniMapVisible() {
    // return Panel.MiniMapVisible;
    return Switches.MiniMap;
}

void PanelSetMiniMapVisible(bool Value) {
    // Panel.MiniMapVisible := Value;
    Switches.MiniMap = Value;
}

bool PanelDescriptionVisible() {
    // return Panel.DescriptionVisible;
    return Switches.Description;
}

void PanelSetDescriptionVisible(bool Value) {
    // Panel.DescriptionVisible := Value;
    Switches.Description = Value;
}

bool PanelMarkerVisible() {
    // return Panel.MarkerVisible;
    return Switches.Marker;
}

void PanelSetMarkerVisible(bool Value) {
    // Panel.MarkerVisible := Value;
    Switches.Marker = Value;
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
