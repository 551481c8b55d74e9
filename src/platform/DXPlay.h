// The network session component: the provider list, the players of the open session,
// sending a message to a player, closing, and the three events (a player joined, a
// player left, a message arrived), raised while the application pumps its messages.
// Without a transport it offers no provider and never has a session.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct TDXPlayProvider {
    std::string Name;
    std::array<uint8_t, 16> Guid{};
};

struct TDXPlayPlayer {
    int32_t ID = 0;
    std::string Name;
    bool Remote = false;
};

class TDXPlay {
public:
    int MaxPlayers = 2;

    const std::vector<TDXPlayProvider>& Providers() const { return ProviderList; }
    const std::vector<TDXPlayPlayer>& Players() const { return PlayerList; }
    bool Opened() const { return SessionOpen; }

    // Sends the bytes to the player; without a session nothing is sent.
    void SendMessage(int32_t toPlayerId, std::span<const uint8_t> data);
    void Close();

    std::function<void(const TDXPlayPlayer& player)> OnAddPlayer;
    std::function<void(const TDXPlayPlayer& player)> OnDeletePlayer;
    std::function<void(const TDXPlayPlayer& from, std::span<const uint8_t> data)> OnMessage;

private:
    std::vector<TDXPlayProvider> ProviderList;
    std::vector<TDXPlayPlayer> PlayerList;
    bool SessionOpen = false;
};

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into the 16 bytes of a GUID in its
// in-memory order (the first three groups little-endian).
std::array<uint8_t, 16> ParseGuid(const char* text);
