// The battle's network messages on the way out: the kinds of the 104-byte message, filling
// the one outgoing buffer OutMessage with the seed of this moment, and sending it to one
// side's player or to every remote player of the session. Without a session nothing goes.
#pragma once

#include "data/UnitGlobal.h"

#include <cstdint>

// The kinds of message; kinds 9 and above 27 are not used.
enum TNetKind : uint8_t {
    nmLobbyBattle = 1,
    nmLobbySetting = 2,
    nmLobbyMode = 3,
    nmLobbyState = 4,
    nmLobbyReady = 5,
    nmLobbySide = 6,
    nmReadyToStart = 7,
    nmStartBattle = 8,
    nmPause = 10,
    nmResume = 11,
    nmStop = 12,
    nmMove = 13,
    nmAttack = 14,
    nmCharge = 15,
    nmEndTurn = 16,
    nmChat = 17,
    nmDeploy = 18,
    nmBuy = 19,
    nmClicked = 20,
    nmTrain = 21,
    nmRename = 22,
    nmWeapon = 23,
    nmArmour = 24,
    nmReinforce = 25,
    nmResupply = 26,
    nmDismiss = 27,
};

// OutMessage starts over: zeroed, the generator's seed of this moment, the kind. A command
// is filled before it is carried out locally, so that the peer draws the same numbers.
void StartMessage(TNetKind Kind);
// OutMessage to the player of Side (1 or 2) when that side is a network player.
void SendToPlayer(int32_t Side);
// OutMessage to every remote player of the session.
void SendToAll();
// Told of every message SendToAll sends, as it goes, whether a session takes it or not:
// for whoever keeps a record of what this machine sent (a test, a replay). None: nobody.
inline void (*OnSendToAll)(const NetMessage& Message) = nullptr;
