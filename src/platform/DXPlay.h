// The network session component: the provider list, hosting and joining a session through
// a transport, the players of the open session, sending a message to a player, closing, and
// the three events (a player joined, a player left, a message arrived), raised while the
// application pumps its messages, never from inside a call of the game.
// Without a transport it offers no provider and never has a session.
#pragma once

#include "platform/SessionTransport.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TDXPlay {
public:
    TDXPlay();
    ~TDXPlay();
    TDXPlay(const TDXPlay&) = delete;
    TDXPlay& operator=(const TDXPlay&) = delete;

    // The form's setting; the transports hold sessions of at most two players.
    int MaxPlayers = 2;

    // A way to open sessions; its provider is added to the provider list, in order.
    void AddTransport(std::unique_ptr<TSessionTransport> transport);

    const std::vector<TDXPlayProvider>& Providers() const { return ProviderList; }
    const std::vector<TDXPlayPlayer>& Players() const { return PlayerList; }
    bool Opened() const { return SessionOpen; }

    // Opens a session at the address with the provider given (an index of Providers), the
    // local player named playerName; a session already open is closed first. False when
    // the provider cannot open it there (the error log says why).
    bool Host(const std::string& address, const std::string& playerName, size_t provider = 0);
    // Joins the session at the address. The players appear, with their events, once the
    // host has taken this player in.
    bool Join(const std::string& address, const std::string& playerName, size_t provider = 0);

    // Sends the bytes to the player, whole as one block, in order with the blocks sent
    // before; never waits. Without a session, or to a player not in it, nothing is sent.
    void SendMessage(int32_t toPlayerId, std::span<const uint8_t> data);
    // Leaves the session; the peer sees this player deleted, here no event follows.
    void Close();

    // Moves the session on and raises its events (the application's message pump calls it).
    void ProcessSession();

    // Blocks handed to the transport for a player of the session, and messages raised.
    uint64_t MessagesSent() const { return SentCount; }
    uint64_t MessagesReceived() const { return ReceivedCount; }

    std::function<void(const TDXPlayPlayer& player)> OnAddPlayer;
    std::function<void(const TDXPlayPlayer& player)> OnDeletePlayer;
    std::function<void(const TDXPlayPlayer& from, std::span<const uint8_t> data)> OnMessage;

private:
    bool Open(bool host, const std::string& address, const std::string& playerName, size_t provider);

    std::vector<std::unique_ptr<TSessionTransport>> Transports;
    std::vector<TDXPlayProvider> ProviderList;
    std::vector<TDXPlayPlayer> PlayerList;
    TSessionTransport* Active = nullptr;
    bool SessionOpen = false;
    // Events taken from the transport and not raised yet; a handler that pumps messages
    // again raises the next ones, in order.
    std::deque<TSessionEvent> Pending;
    uint64_t SentCount = 0, ReceivedCount = 0;
};

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into the 16 bytes of a GUID in its
// in-memory order (the first three groups little-endian).
std::array<uint8_t, 16> ParseGuid(const char* text);
