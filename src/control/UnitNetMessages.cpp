// Filling and sending the outgoing network message.
#include "control/UnitNetMessages.h"

#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "platform/DXPlay.h"

#include <span>

namespace {

void SendTo(int32_t PlayerId) {
    DXPlay->SendMessage(PlayerId, std::span<const uint8_t>(OutMessage.Bytes));
}

} // namespace

void StartMessage(TNetKind Kind) {
    OutMessage = NetMessage{};
    OutMessage.SetSeed(RandSeed);
    OutMessage.SetKind(Kind);
}

void SendToPlayer(int32_t Side) {
    if (!DXPlay || SideKind(Side) != 2) return;
    SendTo(Sides[size_t(Side)].PlayerId);
}

void SendToAll() {
    if (OnSendToAll) OnSendToAll(OutMessage);
    if (!DXPlay) return;
    // A copy: sending may raise the session's events, which change the player list.
    const std::vector<TDXPlayPlayer> players = DXPlay->Players();
    for (const TDXPlayPlayer& player : players)
        if (player.Remote) SendTo(player.ID);
}
