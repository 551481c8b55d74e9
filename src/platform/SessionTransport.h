// What the network session component needs of a transport: host or join a session at an
// address, send a block to a player, and hand over what happened since the last poll
// (players that arrived or left, blocks that arrived) without ever waiting. The local
// session between two processes is one transport; a network one takes its place the same way.
#pragma once

#include <array>
#include <cstdint>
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

struct TSessionEvent {
    enum class TKind : uint8_t {
        PlayerAdded,   // Player arrived (the local player's own entry has Remote false)
        PlayerDeleted, // Player left or its connection broke
        Message,       // Data arrived whole from Player
        SessionEnded,  // the session is over on this side (the host went, or refused us)
    };
    TKind Kind = TKind::Message;
    TDXPlayPlayer Player;
    std::vector<uint8_t> Data;
};

class TSessionTransport {
public:
    virtual ~TSessionTransport() = default;

    virtual TDXPlayProvider Provider() const = 0;
    // Opens a session that others join at the address; false (with a line in the error
    // log) when the address cannot be used. The local player's entry comes as an event.
    virtual bool Host(const std::string& address, const std::string& playerName) = 0;
    // Joins the session at the address; false when nobody hosts there. The players (the
    // local one and the host) come as events once the host has taken us in.
    virtual bool Join(const std::string& address, const std::string& playerName) = 0;
    // Queues the block for the player; never waits. Unknown players get nothing.
    virtual void Send(int32_t toPlayerId, std::span<const uint8_t> data) = 0;
    // Moves pending outgoing bytes, reads what arrived, and appends the events in the
    // order they happened. Never waits.
    virtual void Poll(std::vector<TSessionEvent>& events) = 0;
    // Leaves the session; the peer sees this player deleted. No event follows here.
    virtual void Close() = 0;
};
