// The local session: the socket's set-up, the greeting that gives the joining process its
// player id and each side the other's name, framing, the outboxes and the checks on what
// a peer sends.
#include "platform/LocalSession.h"

#include "data/ByteReader.h"
#include "data/UnitUtils.h"
#include "platform/DXPlay.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace {

// Both greetings, hello and welcome, begin with these four bytes and the protocol version;
// ReadGreetingStart checks them before anything else in the body is used.
constexpr uint8_t Magic[4] = {'V', 'S', 'E', 'S'};
// Greeting frames are small: a longer one is no greeting.
constexpr size_t MaxGreetingBody = 300;
constexpr int MaxLoggedErrors = 8;

void LogSessionError(const std::string& text) {
    // The log is best effort: a session problem never stops the game.
    try {
        WriteErrorLog("Network error: " + text);
    } catch (const std::exception&) {
    }
}

std::string ErrnoText(int e) { return std::strerror(e); }

// The peer's process runs as our own user: the session is for two games of one player's
// desktop, and nobody else may talk into it.
bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    // The kernel supplies these credentials, not the peer's own messages. If they cannot be read,
    // the peer counts as another user's.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

// Fills addr for bind or connect. The path must be shorter than sun_path, which leaves room for
// the terminating zero that the cleared structure already holds. An empty path or one with a zero
// byte inside is refused, since the system would take it as a different address.
bool MakeAddress(const std::string& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(addr.sun_path) || path.find('\0') != std::string::npos)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Writes one length byte and then the name, which is why names are cut to 255 bytes. The cut
// counts bytes, not characters.
void PutName(TByteWriter& w, const std::string& name) {
    const size_t n = std::min<size_t>(name.size(), 255);
    w.U8(uint8_t(n));
    w.Bytes(std::span(reinterpret_cast<const uint8_t*>(name.data()), n));
}

bool ReadGreetingStart(TByteReader& r) {
    uint8_t magic[4]{};
    if (!r.Bytes(4, magic) || std::memcmp(magic, Magic, 4) != 0) return false;
    // Failed is asked as well, because a body that ends before the version must not pass on the
    // value a failed read returns.
    return r.U16() == TLocalSession::ProtocolVersion && !r.Failed();
}

// Does not report a name cut short by itself: callers must ask the reader's Failed before they use
// the result.
std::string ReadName(TByteReader& r) {
    const uint8_t n = r.U8();
    auto s = r.Span(n);
    return std::string(s.begin(), s.end());
}

} // namespace

TLocalSession::~TLocalSession() { Close(); }

TDXPlayProvider TLocalSession::Provider() const {
    return {"Local session (this computer)", ParseGuid("{5C1A7E20-3B4D-4E8F-9A61-7D2B0C4E9F13}")};
}

// Builds length, type and body as one buffer. The length counts the body alone: a frBlock with a
// body of 3 bytes gives 3, 0, 0, 0, 4 and then the body, 8 bytes in all.
std::vector<uint8_t> TLocalSession::Frame(uint8_t type, std::span<const uint8_t> body) {
    TByteWriter w;
    w.U32(uint32_t(body.size()));
    w.U8(type);
    w.Bytes(body);
    return std::move(w.Result());
}

// Ends any earlier session first, then claims the path, listens, and sets the session's state
// last. A failure on the way therefore leaves the object closed, with no path for Close to remove.
bool TLocalSession::Host(const std::string& address, const std::string& playerName) {
    Close();
    sockaddr_un addr;
    if (!MakeAddress(address, addr)) {
        LogSessionError("the session address \"" + address + "\" is no usable socket path");
        return false;
    }
    // A socket left by a host that ended without closing is taken over; anything else
    // at the path (a live session, a file of the user's) is left alone.
    struct stat st{};
    // bind fails on a path that already exists, so an abandoned socket has to be removed first.
    // lstat does not follow a symbolic link, so a link at the path is judged as a link and
    // refused.
    if (lstat(address.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            LogSessionError("\"" + address + "\" exists and is no session socket");
            return false;
        }
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // ECONNREFUSED means that no process listens on the socket any more. A successful
        // connection counts as a live host, and so does another error such as EAGAIN from a full
        // backlog.
        const bool live = probe >= 0 && (connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 ||
                                         errno != ECONNREFUSED);
        if (probe >= 0) ::close(probe);
        if (live) {
            LogSessionError("a session is already hosted at \"" + address + "\"");
            return false;
        }
        ::unlink(address.c_str());
    }
    ListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (ListenFd < 0 || bind(ListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(ListenFd, int(MaxGreeting)) != 0) {
        LogSessionError("cannot host at \"" + address + "\": " + ErrnoText(errno));
        if (ListenFd >= 0) ::close(ListenFd);
        ListenFd = -1;
        return false;
    }
    ::chmod(address.c_str(), 0600);
    // The path alone does not identify the socket, since another process may replace it later.
    // Device and inode let Close recognise the one made here.
    if (lstat(address.c_str(), &st) == 0) {
        SocketDev = st.st_dev;
        SocketIno = st.st_ino;
    }
    SocketPath = address;
    Open = true;
    IsHost = true;
    LocalId = HostPlayerId;
    LocalName = playerName.substr(0, 255);
    NextPlayerId = HostPlayerId + 1;
    // Host has no event list to fill, so the host's own player waits here for the first Poll.
    Early.push_back({TSessionEvent::TKind::PlayerAdded, {LocalId, LocalName, false}, {}});
    return true;
}

// Returns true once connected and with the hello queued, before the host has accepted the player.
// LocalId stays 0 until the welcome is handled in Poll, which then reports both players, or ends
// the session if the host refuses.
bool TLocalSession::Join(const std::string& address, const std::string& playerName) {
    Close();
    sockaddr_un addr;
    if (!MakeAddress(address, addr)) {
        LogSessionError("the session address \"" + address + "\" is no usable socket path");
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A non-blocking connect on a Unix-domain socket succeeds or fails at once, so there is no
    // pending state to wait for.
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        LogSessionError("no session to join at \"" + address + "\": " + ErrnoText(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (!SameUser(fd)) {
        LogSessionError("the session at \"" + address + "\" belongs to another user");
        ::close(fd);
        return false;
    }
    Open = true;
    IsHost = false;
    LocalName = playerName.substr(0, 255);
    Connections.push_back({});
    TConnection& host = Connections.back();
    host.Fd = fd;
    TByteWriter hello;
    hello.Bytes(Magic);
    hello.U16(ProtocolVersion);
    PutName(hello, LocalName);
    Queue(host, frHello, hello.Result());
    Flush(host);
    return true;
}

// Looks for a greeted connection with that player id and queues the block there. An id without
// one, such as the local player's own, sends nothing and reports nothing.
void TLocalSession::Send(int32_t toPlayerId, std::span<const uint8_t> data) {
    if (!Open) return;
    for (TConnection& c : Connections) {
        if (!c.Greeted || c.Broken || c.PlayerId != toPlayerId) continue;
        if (data.size() > MaxBlock) {
            Log(c, "a block of " + std::to_string(data.size()) + " bytes is too long to send");
            return;
        }
        // Counts the bytes still unsent plus the new block, without the sent part that Flush has
        // not yet cut off. With 64 MiB waiting, even a block of one byte breaks the connection.
        if (c.Outbox.size() - c.OutboxSent + data.size() > MaxOutbox) {
            // The peer has stopped reading: it is treated as gone rather than kept forever.
            Log(c, "player " + std::to_string(c.PlayerId) + " takes no more data");
            // Only marks the connection: Send has no event list, so the next Poll closes it and
            // reports the player as deleted.
            c.Broken = true;
            return;
        }
        Queue(c, frBlock, data);
        Flush(c);
        return;
    }
}

// Appends a frame behind whatever still waits, which keeps the frames in order. Nothing is sent
// until Flush runs.
void TLocalSession::Queue(TConnection& c, uint8_t type, std::span<const uint8_t> body) {
    if (c.OutboxSent > 0 && c.OutboxSent == c.Outbox.size()) {
        c.Outbox.clear();
        c.OutboxSent = 0;
    }
    TByteWriter w;
    w.U32(uint32_t(body.size()));
    w.U8(type);
    c.Outbox.insert(c.Outbox.end(), w.Result().begin(), w.Result().end());
    c.Outbox.insert(c.Outbox.end(), body.begin(), body.end());
}

void TLocalSession::Flush(TConnection& c) {
    while (!c.Broken && c.OutboxSent < c.Outbox.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return, where SIGPIPE would by
        // default end the process.
        const ssize_t n = ::send(c.Fd, c.Outbox.data() + c.OutboxSent, c.Outbox.size() - c.OutboxSent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // The socket may take part of a frame; OutboxSent remembers where the next attempt
            // goes on, even in the middle of a header.
            c.OutboxSent += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            c.Broken = true;
        }
    }
    if (c.OutboxSent == c.Outbox.size()) {
        c.Outbox.clear();
        c.OutboxSent = 0;
    } else if (c.OutboxSent > (size_t(1) << 20) && c.OutboxSent > c.Outbox.size() / 2) {
        c.Outbox.erase(c.Outbox.begin(), c.Outbox.begin() + std::ptrdiff_t(c.OutboxSent));
        c.OutboxSent = 0;
    }
}

// Takes in all waiting processes until accept4 reports an error other than EINTR. A new connection
// is not yet a player: it still has to send its hello.
void TLocalSession::Accept() {
    for (;;) {
        int fd = accept4(ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return; // nobody waiting (or a transient failure: tried again next poll)
        }
        if (!SameUser(fd)) {
            LogSessionError("a process of another user tried to join");
            ::close(fd);
            continue;
        }
        size_t greeting = 0;
        for (const TConnection& c : Connections) greeting += c.Greeted ? 0 : 1;
        // Greeted players do not count here, so the limit holds back processes that connect and
        // stay silent.
        if (greeting >= MaxGreeting) {
            // This connection gets no outbox, so the five-byte refusal is tried once and its
            // result ignored.
            const auto refuse = Frame(frRefuse, {});
            [[maybe_unused]] ssize_t n = ::send(fd, refuse.data(), refuse.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        Connections.push_back({});
        Connections.back().Fd = fd;
    }
}

// Delivers the waiting early events, accepts newcomers, then flushes and reads the connections in
// turn. Accept must come before the loop, because adding to Connections could move the element
// that c refers to.
void TLocalSession::Poll(std::vector<TSessionEvent>& events) {
    if (!Open) return;
    events.insert(events.end(), std::make_move_iterator(Early.begin()), std::make_move_iterator(Early.end()));
    Early.clear();
    if (IsHost) Accept();
    // Open is tested again on each round because a Drop on the joining side ends the session.
    for (size_t i = 0; i < Connections.size() && Open; ++i) {
        TConnection& c = Connections[i];
        Flush(c);
        if (!c.Broken) Receive(c, events);
        if (c.Broken) Drop(c, events, "");
    }
    // Drop leaves closed entries in the list, so that the loop's indexes and references hold; they
    // are removed here.
    std::erase_if(Connections, [](const TConnection& c) { return c.Fd < 0; });
}

// Cuts the byte stream into frames. A read may end anywhere, so the progress lives in the
// connection: first Skip, then HeaderHave, then the size of Body tell where the next byte belongs.
// When the budget is used up, the rest stays in the socket for the next poll.
void TLocalSession::Receive(TConnection& c, std::vector<TSessionEvent>& events) {
    uint8_t buffer[65536];
    size_t budget = ReadBudget;
    while (budget > 0 && c.Fd >= 0 && !c.Broken) {
        const ssize_t n = ::recv(c.Fd, buffer, std::min(sizeof(buffer), budget), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            // The end of the stream, or a reset (a peer that left with our data unread).
            const int e = n < 0 ? errno : 0;
            // HeaderHave stays above 0 while a body is being read as well, so this covers a cut in
            // the header, in the body and in a skipped block.
            const bool midFrame = c.HeaderHave > 0 || c.Skip > 0;
            Drop(c, events, midFrame                  ? "the connection ended in the middle of a block"
                            : e != 0 && e != ECONNRESET ? "the connection failed: " + ErrnoText(e)
                                                        : "");
            return;
        }
        budget -= size_t(n);
        std::span<const uint8_t> in(buffer, size_t(n));
        while (!in.empty()) {
            if (c.Skip > 0) {
                const size_t k = size_t(std::min<uint64_t>(c.Skip, in.size()));
                c.Skip -= k;
                in = in.subspan(k);
                continue;
            }
            if (c.HeaderHave < sizeof(c.Header)) {
                const size_t k = std::min(sizeof(c.Header) - c.HeaderHave, in.size());
                std::memcpy(c.Header + c.HeaderHave, in.data(), k);
                c.HeaderHave += k;
                in = in.subspan(k);
                if (c.HeaderHave < sizeof(c.Header)) break;
                TByteReader r(std::span<const uint8_t>(c.Header, 4));
                c.BodyLength = r.U32();
                // The longest hello body is 4 + 2 + 1 + 255 = 262 bytes and the longest welcome 4
                // + 2 + 4 + 4 + 1 + 255 = 270, so both fit the greeting limit of 300.
                const size_t bound = c.Greeted ? MaxBlock : MaxGreetingBody;
                if (c.BodyLength > bound) {
                    if (!c.Greeted) {
                        Drop(c, events, "a joining process sent no greeting");
                        return;
                    }
                    Log(c, "a block of " + std::to_string(c.BodyLength) + " bytes from player " +
                               std::to_string(c.PlayerId) + " was too long and is dropped");
                    // The length still tells where the next frame starts. A block of 3,000,000
                    // bytes is passed over across at least three polls, as one poll reads at most
                    // 1,048,576 bytes.
                    c.Skip = c.BodyLength;
                    c.HeaderHave = 0;
                    continue;
                }
                c.Body.clear();
                // The announced length reserves at most 64 KiB; beyond that the body grows with
                // the bytes that really arrive.
                c.Body.reserve(std::min<size_t>(c.BodyLength, sizeof(buffer)));
            }
            // For an empty body k is 0 and the frame is complete at once, even if the input ended
            // with its header.
            const size_t k = std::min<size_t>(c.BodyLength - c.Body.size(), in.size());
            c.Body.insert(c.Body.end(), in.begin(), in.begin() + std::ptrdiff_t(k));
            in = in.subspan(k);
            if (c.Body.size() < c.BodyLength) break;
            // Reset before the call, so that a connection dropped by HandleFrame is between frames
            // and the next header starts afresh.
            c.HeaderHave = 0;
            if (!HandleFrame(c, c.Header[4], c.Body, events)) return;
        }
    }
}

// Before the greeting, a host accepts just a hello, and a joining process just a welcome or a
// refusal; after it, blocks become Message events. False means that Drop has closed the connection
// and Receive must stop.
bool TLocalSession::HandleFrame(TConnection& c, uint8_t type, std::vector<uint8_t>& body,
                                std::vector<TSessionEvent>& events) {
    if (c.Greeted) {
        if (type == frBlock) {
            // The block's bytes move into the event without a copy; Receive clears the body before
            // it fills it again.
            events.push_back({TSessionEvent::TKind::Message, {c.PlayerId, c.Name, true}, std::move(body)});
            body = {};
        } else {
            Log(c, "a frame of unknown type " + std::to_string(type) + " is dropped");
        }
        return true;
    }
    TByteReader r(body);
    if (IsHost) {
        if (type != frHello || !ReadGreetingStart(r)) {
            Drop(c, events, "a joining process sent no valid greeting");
            return false;
        }
        std::string name = ReadName(r);
        if (r.Failed()) {
            Drop(c, events, "a joining process sent no valid greeting");
            return false;
        }
        // The connection being greeted is not marked yet, so it does not count itself. One greeted
        // peer beside the host fills the session.
        const bool full = std::any_of(Connections.begin(), Connections.end(),
                                      [](const TConnection& o) { return o.Greeted; });
        if (full) {
            LogSessionError("a process was refused: the session already has two players");
            Queue(c, frRefuse, {});
            Flush(c);
            Drop(c, events, "");
            return false;
        }
        c.Greeted = true;
        // The first peer gets 1001, and a peer that joins after it has left gets 1002, so ids do
        // not repeat within one hosted session.
        c.PlayerId = NextPlayerId++;
        c.Name = std::move(name);
        TByteWriter welcome;
        welcome.Bytes(Magic);
        welcome.U16(ProtocolVersion);
        // The order is the receiver's id, then the host's, and must match the two reads on the
        // joining side.
        welcome.I32(c.PlayerId);
        welcome.I32(LocalId);
        PutName(welcome, LocalName);
        Queue(c, frWelcome, welcome.Result());
        Flush(c);
        events.push_back({TSessionEvent::TKind::PlayerAdded, {c.PlayerId, c.Name, true}, {}});
        return true;
    }
    if (type == frRefuse) {
        LogSessionError("the host refused to take this player in: its session is full");
        Drop(c, events, "");
        return false;
    }
    if (type != frWelcome || !ReadGreetingStart(r)) {
        Drop(c, events, "the host sent no valid greeting");
        return false;
    }
    const int32_t yourId = r.I32(), hostId = r.I32();
    std::string hostName = ReadName(r);
    // Ids the game stores in its side table: none may be 0 (no player) or shared.
    if (r.Failed() || yourId == 0 || hostId == 0 || yourId == hostId) {
        Drop(c, events, "the host sent no valid greeting");
        return false;
    }
    c.Greeted = true;
    c.PlayerId = hostId;
    c.Name = std::move(hostName);
    LocalId = yourId;
    // The local player is reported here and not in Join, because its id comes with the welcome.
    events.push_back({TSessionEvent::TKind::PlayerAdded, {LocalId, LocalName, false}, {}});
    events.push_back({TSessionEvent::TKind::PlayerAdded, {c.PlayerId, c.Name, true}, {}});
    return true;
}

// Closes the connection and adds the events that follow from it. A second call does nothing, as Fd
// is then -1. A peer that never finished its greeting gives no PlayerDeleted, since it was never
// reported as added.
void TLocalSession::Drop(TConnection& c, std::vector<TSessionEvent>& events, const std::string& why) {
    if (c.Fd < 0) return;
    if (!why.empty()) Log(c, why);
    ::close(c.Fd);
    c.Fd = -1;
    c.Broken = true;
    if (c.Greeted) events.push_back({TSessionEvent::TKind::PlayerDeleted, {c.PlayerId, c.Name, true}, {}});
    if (!IsHost) {
        // Without its host the joining side has no session left.
        events.push_back({TSessionEvent::TKind::SessionEnded, {}, {}});
        Open = false;
    }
}

// Limits the log for one connection: its eighth message carries the closing note, and later ones
// are left out.
void TLocalSession::Log(TConnection& c, const std::string& text) {
    if (c.ErrorsLogged >= MaxLoggedErrors) return;
    ++c.ErrorsLogged;
    LogSessionError(c.ErrorsLogged == MaxLoggedErrors ? text + " (further errors of this connection are not logged)"
                                                      : text);
}

// Ends the session without raising events; Host, Join and the destructor call it too, so it must
// also work when nothing is open.
void TLocalSession::Close() {
    for (TConnection& c : Connections) {
        if (c.Fd < 0) continue;
        Flush(c); // what was sent last (a stop message) still goes, as far as the socket takes it
        ::close(c.Fd);
    }
    Connections.clear();
    Early.clear();
    if (ListenFd >= 0) {
        ::close(ListenFd);
        ListenFd = -1;
        // Removes the socket only while it is still the one this host made.
        struct stat st{};
        // If another process has put its own socket at the path meanwhile, device or inode differ
        // and it stays.
        if (lstat(SocketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == SocketDev &&
            st.st_ino == SocketIno)
            ::unlink(SocketPath.c_str());
    }
    SocketPath.clear();
    Open = false;
    IsHost = false;
    LocalId = 0;
}
