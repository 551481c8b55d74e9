// The session between two game processes on one machine, over a Unix-domain stream socket
// at a path: the host listens there, one other process joins. Blocks travel whole in frames
// (length, type, body); every socket is non-blocking, what a full socket does not take waits
// in an outbox that each poll moves on, in order.
#pragma once

#include "platform/SessionTransport.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TLocalSession final : public TSessionTransport {
public:
    // A received block longer than this is passed over unread and dropped; the connection
    // goes on with the next frame. Sending one that long sends nothing.
    static constexpr size_t MaxBlock = size_t(1) << 20;
    // Unsent bytes kept for a peer that does not read; beyond it the connection is broken off.
    static constexpr size_t MaxOutbox = size_t(64) << 20;
    // Bytes read from one connection in one poll, so that a flooding peer cannot hold a tick.
    static constexpr size_t ReadBudget = size_t(1) << 20;
    // Connections still greeting that the host keeps at one time.
    static constexpr size_t MaxGreeting = 4;
    // The players' ids: the host's own, then one new id for every peer taken in.
    static constexpr int32_t HostPlayerId = 1000;

    // The frame types on the wire (the first byte after the 32-bit little-endian length).
    enum : uint8_t { frHello = 1, frWelcome = 2, frRefuse = 3, frBlock = 4 };
    static constexpr uint16_t ProtocolVersion = 1;

    TLocalSession() = default;
    ~TLocalSession() override;
    TLocalSession(const TLocalSession&) = delete;
    TLocalSession& operator=(const TLocalSession&) = delete;

    TDXPlayProvider Provider() const override;
    bool Host(const std::string& address, const std::string& playerName) override;
    bool Join(const std::string& address, const std::string& playerName) override;
    void Send(int32_t toPlayerId, std::span<const uint8_t> data) override;
    void Poll(std::vector<TSessionEvent>& events) override;
    void Close() override;

    // A whole frame as it goes on the wire (tests build their own peers from it).
    static std::vector<uint8_t> Frame(uint8_t type, std::span<const uint8_t> body);

private:
    struct TConnection {
        int Fd = -1;
        bool Greeted = false; // the hello and welcome are through: a player of the session
        bool Broken = false;  // to be closed at the next poll
        int32_t PlayerId = 0;
        std::string Name;
        std::vector<uint8_t> Outbox;
        size_t OutboxSent = 0;
        // The frame being read: its header, then its body, or the bytes of a dropped one.
        uint8_t Header[5]{};
        size_t HeaderHave = 0;
        uint32_t BodyLength = 0;
        std::vector<uint8_t> Body;
        uint64_t Skip = 0;
        int ErrorsLogged = 0;
    };

    void Queue(TConnection& c, uint8_t type, std::span<const uint8_t> body);
    void Flush(TConnection& c);
    void Accept();
    // Reads what the socket has (within the budget) and handles the whole frames.
    void Receive(TConnection& c, std::vector<TSessionEvent>& events);
    // One whole frame; false when the connection is to end.
    bool HandleFrame(TConnection& c, uint8_t type, std::vector<uint8_t>& body,
                     std::vector<TSessionEvent>& events);
    void Drop(TConnection& c, std::vector<TSessionEvent>& events, const std::string& why);
    void Log(TConnection& c, const std::string& text);
    void Reset();

    bool Open = false;
    bool IsHost = false;
    int ListenFd = -1;
    std::string SocketPath;
    dev_t SocketDev = 0;
    ino_t SocketIno = 0;
    int32_t LocalId = 0;
    std::string LocalName;
    int32_t NextPlayerId = HostPlayerId + 1;
    std::vector<TConnection> Connections;
    std::vector<TSessionEvent> Early; // made outside a poll (the host's own entry)
};
