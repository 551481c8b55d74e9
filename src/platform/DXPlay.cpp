// The session component: the transports and their providers, the player list kept from
// the transport's events, and the events raised from the application's message pump.
#include "platform/DXPlay.h"

#include "platform/Application.h"

#include <algorithm>
#include <cctype>

// Keeps at most one session open over a chosen transport and turns the events polled from it into
// player list changes and handler calls. Host and Join both go through Open, which closes the old
// session before it tries the new one. From then on the message pump drives ProcessSession, which
// queues events in Pending and raises them one by one, while SendMessage goes straight to the
// active transport. Close empties both the list and the queue, which is what lets a handler call
// it in the middle of a dispatch.
TDXPlay::TDXPlay() {
    Application.AddMessagePump(this, [this] { ProcessSession(); });
}

TDXPlay::~TDXPlay() {
    Application.RemoveMessagePump(this);
    Close();
}

void TDXPlay::AddTransport(std::unique_ptr<TSessionTransport> transport) {
    if (!transport) return;
    // Read before the move below empties the pointer. Both vectors grow together, so a provider's
    // index is also its transport's.
    ProviderList.push_back(transport->Provider());
    Transports.push_back(std::move(transport));
}

bool TDXPlay::Host(const std::string& address, const std::string& playerName, size_t provider) {
    return Open(true, address, playerName, provider);
}

bool TDXPlay::Join(const std::string& address, const std::string& playerName, size_t provider) {
    return Open(false, address, playerName, provider);
}

bool TDXPlay::Open(bool host, const std::string& address, const std::string& playerName, size_t provider) {
    // Runs before the index check, so even a bad provider index ends the session that was open.
    Close();
    if (provider >= Transports.size()) return false;
    TSessionTransport& transport = *Transports[provider];
    if (!(host ? transport.Host(address, playerName) : transport.Join(address, playerName))) return false;
    Active = &transport;
    SessionOpen = true;
    return true;
}

void TDXPlay::SendMessage(int32_t toPlayerId, std::span<const uint8_t> data) {
    if (!SessionOpen || !Active) return;
    const bool known = std::any_of(PlayerList.begin(), PlayerList.end(), [toPlayerId](const TDXPlayPlayer& p) {
        return p.Remote && p.ID == toPlayerId;
    });
    if (!known) return;
    Active->Send(toPlayerId, data);
    ++SentCount;
}

void TDXPlay::Close() {
    if (Active) Active->Close();
    Active = nullptr;
    SessionOpen = false;
    PlayerList.clear();
    Pending.clear();
}

void TDXPlay::ProcessSession() {
    if (!SessionOpen || !Active) return;
    std::vector<TSessionEvent> polled;
    Active->Poll(polled);
    for (TSessionEvent& e : polled) Pending.push_back(std::move(e));
    using TKind = TSessionEvent::TKind;
    // A handler may close the session (which drops what is pending) or pump again.
    while (SessionOpen && !Pending.empty()) {
        // Taken off the queue before its handler runs, so a nested pump starts with the next event
        // and a Close that clears the queue leaves this one intact.
        TSessionEvent e = std::move(Pending.front());
        Pending.pop_front();
        auto known = std::find_if(PlayerList.begin(), PlayerList.end(),
                                  [&e](const TDXPlayPlayer& p) { return p.ID == e.Player.ID; });
        switch (e.Kind) {
        case TKind::PlayerAdded:
            if (known != PlayerList.end()) break;
            PlayerList.push_back(e.Player);
            if (OnAddPlayer) OnAddPlayer(e.Player);
            break;
        case TKind::PlayerDeleted:
            if (known == PlayerList.end()) break;
            // Erased first, so the handler sees the list without this player; it gets the event's
            // copy because the iterator is no longer valid.
            PlayerList.erase(known);
            if (OnDeletePlayer) OnDeletePlayer(e.Player);
            break;
        case TKind::Message:
            if (known == PlayerList.end() || !known->Remote) break;
            ++ReceivedCount;
            if (OnMessage) OnMessage(e.Player, e.Data);
            break;
        case TKind::SessionEnded: Close(); break;
        }
    }
}

std::array<uint8_t, 16> ParseGuid(const char* text) {
    std::array<uint8_t, 16> guid{};
    uint8_t digits[16]{};
    int n = 0;
    int nibble = -1;
    for (const char* p = text; *p && n < 16; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p))) continue;
        int v = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                             : (std::toupper(*p) - 'A' + 10);
        if (nibble < 0) {
            nibble = v;
        } else {
            digits[n++] = uint8_t(nibble * 16 + v);
            nibble = -1;
        }
    }
    // Data1 (4 bytes), Data2 and Data3 (2 bytes each) are stored little-endian.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // Text starting with 12345678 fills digits with 12 34 56 78 (hex), and taking index 3 first
    // stores 78 56 34 12. Bytes the text was too short to fill stay 0.
    for (int i = 0; i < 16; ++i) guid[i] = digits[order[i]];
    return guid;
}
