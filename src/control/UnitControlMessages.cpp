// TControl's network messages on the way in: the one queued message the control handles
// in a tick of a network battle (the peer's pause, withdrawal and stop, its commands carried
// out with the seed it sent, its end of turn, its chat lines), the second chance of a chat
// line after the key commands, and the typing of the local player's own chat line.
//
// A peer's message is outside input. Every index, hex, number and string it carries is
// checked before it reaches a list, and a command may only order units of the side its
// sender plays; a message that does not pass is removed without effect, so that a faulty
// or hostile peer can neither crash the battle nor change it beyond what its own player
// could do.
#include "control/UnitControl.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControlHooks.h"
#include "control/UnitNetMessages.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "platform/PlatformEvents.h"
#include "units/UnitActive.h"

#include <bit>
#include <cmath>

namespace {

constexpr const char* YourTurnNote = "Your tourn!";
// The chat line typed (and the text a message carries) holds at most this many characters;
// a received line shows its sender's name and "> " in at most ChatNameLength of them and
// is cut to ChatShownLength in all.
constexpr size_t ChatLineLength = 64;
constexpr size_t ChatNameLength = 18;
constexpr size_t ChatShownLength = 82;

int32_t Arg(const NetMessage& M, int N) { return M.GetInt(NetMessage::ofsArg1 + 4 * (N - 1)); }

// A unit of Side still in the fight: the only units a peer of that side may order.
bool FightingUnitOf(int32_t Unit, int32_t Side) {
    if (Side == 0 || !Active.ValidUnit(Unit)) return false;
    const ActiveDataType& u = Active.Units[size_t(Unit)];
    return u.Side == Side && u.Alive && u.Strength > 0;
}

// A unit of another side than Side, still in the fight: a target.
bool EnemyOf(int32_t Unit, int32_t Side) {
    if (!Active.ValidUnit(Unit)) return false;
    const ActiveDataType& u = Active.Units[size_t(Unit)];
    return u.Side != Side && u.Alive && u.Strength > 0;
}

// The shop with this index exists and is the side's own.
bool ShopOf(int32_t Shop, int32_t Side) {
    return Side != 0 && Shop >= 0 && size_t(Shop) < Active.Shops.size() && Active.Shops[size_t(Shop)].ShopId == Side;
}

// A command leaves no unit selected and no hex marked.
void ClearSelection() {
    Control.Selected = -1;
    Active.DeselectUnit();
    Map.ClearMarks(0);
}

void RedrawBattlefield() {
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
}

// A chat line of the message to the panel's list, with the side of its sender; a sender
// who plays neither side is not shown.
void ShowChatLine(const NetMessage& M) {
    const int32_t side = NetPlayerSide(M.SenderId());
    if (side == 0) return;
    std::string line = (M.SenderName() + "> ").substr(0, ChatNameLength);
    line += M.GetShortString(NetMessage::ofsChatText, int(ChatLineLength));
    PanelAddMessage(line.substr(0, ChatShownLength), side);
}

// Carries out a command of the peer whose side is Side, when it passes its checks: the
// seed set from the message, the unit operation, and for the orders on the battlefield no
// selection afterwards. False when it did not pass (nothing was changed).
bool CarryOutCommand(const NetMessage& M, int32_t Side, bool NetworkTurn) {
    const int32_t a1 = Arg(M, 1), a2 = Arg(M, 2), a3 = Arg(M, 3), a4 = Arg(M, 4);
    switch (M.Kind()) {
    case nmMove:
        if (!FightingUnitOf(a1, Side) || !Map.IsInside(a2, a3)) return false;
        RandSeed = M.Seed();
        Active.MoveUnit(a1, a2, a3, false);
        ClearSelection();
        return true;
    case nmAttack:
        if (!FightingUnitOf(a1, Side) || !EnemyOf(a2, Side)) return false;
        // FinishUnitMove draws no random numbers; its place around the seed follows whose
        // turn it is.
        if (!NetworkTurn) Active.FinishUnitMove(a1);
        RandSeed = M.Seed();
        if (NetworkTurn) Active.FinishUnitMove(a1);
        Active.PerformAttack(a1, a2);
        ClearSelection();
        return true;
    case nmCharge:
        if (!FightingUnitOf(a1, Side) || !EnemyOf(a2, Side)) return false;
        RandSeed = M.Seed();
        Active.ChargeUnit(a1, a2);
        ClearSelection();
        return true;
    case nmDeploy:
        // The operation checks the reserve index and the hex.
        if (Side == 0) return false;
        RandSeed = M.Seed();
        if (!Active.DeployReserveUnit(a1, a2, a3)) return false;
        RedrawBattlefield();
        ClearSelection();
        return true;
    case nmBuy: {
        // Only from the sender's own shop; the operation checks the offer and the hex.
        if (!ShopOf(a1, Side)) return false;
        RandSeed = M.Seed();
        // The peer pays with its own money: the local treasury and the local shop stay as
        // they were.
        const int32_t shop = Active.GetCurrentShop();
        const int32_t treasury = Treasury;
        Active.SetCurrentShop(a1);
        const bool bought = Active.BuyShopUnit(a2, a3, a4);
        Active.SetCurrentShop(shop);
        Treasury = treasury;
        if (!bought) return false;
        RedrawBattlefield();
        ClearSelection();
        return true;
    }
    case nmTrain: {
        const float experience = std::bit_cast<float>(uint32_t(a2));
        if (!FightingUnitOf(a1, Side) || !(experience >= 0.0f && experience <= 1.0f)) return false;
        RandSeed = M.Seed();
        Active.SetUnitExperience(a1, experience);
        ClearSelection();
        return true;
    }
    case nmRename:
        if (!FightingUnitOf(a1, Side)) return false;
        RandSeed = M.Seed();
        Active.SetUnitName(a1, M.GetShortString(NetMessage::ofsArg2, int(ChatLineLength)));
        return true;
    case nmWeapon:
        // The operation checks the slot against the unit's type.
        if (!FightingUnitOf(a1, Side)) return false;
        RandSeed = M.Seed();
        return Active.SetUnitWeapon(a1, a2);
    case nmArmour:
        if (!FightingUnitOf(a1, Side)) return false;
        RandSeed = M.Seed();
        return Active.SetUnitArmor(a1, a2);
    case nmReinforce:
        if (!FightingUnitOf(a1, Side) || a2 < 1 || a2 > Active.Units[size_t(a1)].MaxStrength) return false;
        RandSeed = M.Seed();
        Active.SetUnitStrength(a1, a2);
        return true;
    case nmResupply:
        if (!FightingUnitOf(a1, Side) || a2 < 0 || a2 > Active.GetTypeAmmo(a1)) return false;
        RandSeed = M.Seed();
        Active.SetUnitAmmo(a1, a2);
        return true;
    case nmDismiss:
        if (!FightingUnitOf(a1, Side)) return false;
        RandSeed = M.Seed();
        Active.DismissUnit(a1);
        return true;
    default:
        return false; // the lobby's kinds, and kinds that are not used
    }
}

} // namespace

int32_t NetPlayerSide(int32_t PlayerId) {
    for (int32_t side = 1; side <= 2; ++side)
        if (Sides[size_t(side)].Kind == 2 && Sides[size_t(side)].PlayerId == PlayerId) return side;
    return 0;
}

bool TControl::HandleMessage() {
    if (!QueueNotEmpty || ReceiveQueue.empty()) return true;
    // A copy: what the handling does to the queue cannot take the message from under it.
    const NetMessage m = ReceiveQueue.front();
    const int32_t sender = NetPlayerSide(m.SenderId());
    const bool networkTurn = SideKind(CurrentSide) == 2;
    switch (m.Kind()) {
    case nmPause:
    case nmResume:
    case nmStop:
        // As when a box that blocks the game takes them; the stop stays queued and ends the tick.
        return AnswerMessageBox();
    case nmEndTurn:
        // Only the player whose turn it is can end it.
        if (sender == 0 || sender != CurrentSide) break;
        RandSeed = m.Seed();
        // In the deployment or recruiting view the hand-over waits, the message first in
        // the queue, until the battle view is back.
        if (GameState != gsBattle) return true;
        NextTurn();
        PopMessage();
        if (networkTurn && CurrentSide == LocalSide && GameMode != 2) PanelShowMessage(YourTurnNote, true, false, false);
        return false;
    case nmChat:
        ShowChatLine(m);
        break;
    case nmClicked: {
        // The peer's player looks at a hex: the view follows during its turn, unless it
        // would show a hidden hex with no unit of the local side on it.
        const int32_t c = Arg(m, 1), r = Arg(m, 2);
        if (!networkTurn || sender == 0 || !Map.IsInside(c, r)) break;
        RandSeed = m.Seed();
        int32_t found = Map.GetHexUnit(c, r);
        if (found < 0) found = Map.GetHexLeader(c, r);
        const bool own = Active.GetUnitSide(found) == LocalSide;
        if (own || Map.GetHexSeen(c, r) != 0 || !SightLimited)
            Ground.CentreOn(Map.HexCentreX(c, r), Map.HexCentreY(c, r), FollowTolerance);
        ClearSelection();
        break;
    }
    default:
        CarryOutCommand(m, sender, networkTurn);
        break;
    }
    PopMessage();
    return true;
}

void TControl::ShowQueuedChatLine() {
    if (!NetGameRunning || !QueueNotEmpty || ReceiveQueue.empty() || ReceiveQueue.front().Kind() != nmChat) return;
    ShowChatLine(ReceiveQueue.front());
    PopMessage();
}

void TControl::ChatTyping() {
    if (!ChatActive) return;
    const uint16_t key = KeyCode;
    if (key == VK_BACK) {
        if (!ChatLine.empty()) ChatLine.pop_back();
    } else if (key == VK_RETURN) {
        StartMessage(nmChat);
        OutMessage.SetShortString(NetMessage::ofsChatText, int(ChatLineLength), ChatLine);
        if (ChatAddressee != 0)
            SendToPlayer(ChatAddressee);
        else
            SendToAll();
        PanelAddMessage(PlayerName + "> " + ChatLine, LocalSide);
        ChatLine.clear();
        ChatActive = false;
    } else if (key == VK_ESCAPE) {
        ChatLine.clear();
        ChatActive = false;
    } else if ((key >= 32 && key <= 90) || (key >= 97 && key <= 122)) {
        if (ChatLine.size() < ChatLineLength) ChatLine += char(key);
    } else {
        return; // not a key of the chat line: the key commands may have it
    }
    KeyCode = 0;
}
