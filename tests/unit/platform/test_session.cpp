// The network session component over the local session: two components in one process,
// one hosting and one joining at a socket in a folder of the test's own, pumped through the
// application's message loop; and peers of the test's own making that speak the wire
// format badly (garbage, a block too long, a connection broken in the middle of a block).
#include "data/UnitGlobal.h"
#include "platform/Application.h"
#include "platform/DXPlay.h"
#include "platform/HeadlessBackend.h"
#include "platform/LocalSession.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one component raised, in order.
struct TRecord {
    char Kind; // 'A' added, 'D' deleted, 'M' message
    TDXPlayPlayer Player;
    std::vector<uint8_t> Data;
};

struct TEndpoint {
    TDXPlay Play;
    std::vector<TRecord> Events;
    TEndpoint() {
        Play.AddTransport(std::make_unique<TLocalSession>());
        Play.OnAddPlayer = [this](const TDXPlayPlayer& p) { Events.push_back({'A', p, {}}); };
        Play.OnDeletePlayer = [this](const TDXPlayPlayer& p) { Events.push_back({'D', p, {}}); };
        Play.OnMessage = [this](const TDXPlayPlayer& p, std::span<const uint8_t> d) {
            Events.push_back({'M', p, {d.begin(), d.end()}});
        };
    }
    int Count(char kind) const {
        int n = 0;
        for (const TRecord& r : Events) n += r.Kind == kind;
        return n;
    }
    const TDXPlayPlayer* Remote() const {
        for (const TDXPlayPlayer& p : Play.Players())
            if (p.Remote) return &p;
        return nullptr;
    }
};

// A peer of the test's own: a bare socket that says what the test has it say.
struct TRawPeer {
    int Fd = -1;
    explicit TRawPeer(const std::string& path) {
        Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        EXPECT_EQ(connect(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    }
    ~TRawPeer() { Hangup(); }
    // Writes all the bytes; while the socket is full the application pumps its messages,
    // so the host in this process reads them (a bounded number of rounds).
    void Write(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        for (int round = 0; round < 100000 && done < bytes.size(); ++round) {
            const ssize_t n = ::send(Fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) done += size_t(n);
            else Application.ProcessMessages();
        }
        ASSERT_EQ(done, bytes.size());
    }
    void Frame(uint8_t type, const std::vector<uint8_t>& body) { Write(TLocalSession::Frame(type, body)); }
    void Hello(const std::string& name) {
        std::vector<uint8_t> body = {'V', 'S', 'E', 'S', TLocalSession::ProtocolVersion, 0, uint8_t(name.size())};
        body.insert(body.end(), name.begin(), name.end());
        Frame(TLocalSession::frHello, body);
    }
    void Hangup() {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
    }
};

struct SessionFixture : ::testing::Test {
    THeadlessBackend Backend{"/tmp/vostrane"};
    std::string Folder;
    std::string Path;

    void SetUp() override {
        Application.Initialize(Backend);
        char folder[] = "/tmp/vostrane-session-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        Folder = folder;
        Path = Folder + "/session";
        LogFile = Folder + "/Vostrane.err";
        std::ofstream(LogFile).close();
    }
    void TearDown() override {
        LogFile.clear();
        std::filesystem::remove_all(Folder);
    }
    std::string Log() const {
        std::ifstream in(LogFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Pumps the application's messages until done, at most the rounds given.
    static bool PumpUntil(const std::function<bool()>& done, int rounds = 2000) {
        for (int i = 0; i < rounds; ++i) {
            if (done()) return true;
            Application.ProcessMessages();
        }
        return done();
    }
    static void Pump(int rounds = 20) {
        for (int i = 0; i < rounds; ++i) Application.ProcessMessages();
    }
    // Host and joiner with both players seen on both sides.
    void Connect(TEndpoint& host, TEndpoint& joiner, const std::string& joinerName = "JOINER") {
        ASSERT_TRUE(host.Play.Host(Path, "HOST"));
        ASSERT_TRUE(joiner.Play.Join(Path, joinerName));
        ASSERT_TRUE(PumpUntil([&] { return host.Remote() && joiner.Remote(); }));
    }
};

std::vector<uint8_t> Block(size_t size, uint32_t seed) {
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t((seed * 131 + i * 7 + (i >> 8)) & 0xFF);
    return b;
}

} // namespace

TEST_F(SessionFixture, OffersOneLocalProviderAndNoneWithoutTransport) {
    TEndpoint e;
    ASSERT_EQ(e.Play.Providers().size(), 1u);
    EXPECT_FALSE(e.Play.Providers()[0].Name.empty());
    EXPECT_NE(e.Play.Providers()[0].Guid, ParseGuid("{36E95EE0-8577-11CF-960C-0080C7534E82}"));
    EXPECT_NE(e.Play.Providers()[0].Guid, ParseGuid("{685BC400-9D2C-11CF-A9CD-00AA006886E3}"));

    TDXPlay bare;
    EXPECT_TRUE(bare.Providers().empty());
    EXPECT_FALSE(bare.Host(Path, "HOST"));
    EXPECT_FALSE(bare.Opened());
    EXPECT_FALSE(e.Play.Host(Path, "HOST", 1)) << "a provider index beyond the list";
}

TEST_F(SessionFixture, BothSidesSeeTheOtherArriveAndLeave) {
    TEndpoint host, joiner;
    Connect(host, joiner);
    for (TEndpoint* e : {&host, &joiner}) {
        ASSERT_EQ(e->Play.Players().size(), 2u);
        ASSERT_EQ(e->Count('A'), 2) << "the local entry first, then the peer";
        EXPECT_FALSE(e->Events[0].Player.Remote);
        EXPECT_TRUE(e->Events[1].Player.Remote);
    }
    EXPECT_EQ(host.Remote()->Name, "JOINER");
    EXPECT_EQ(joiner.Remote()->Name, "HOST");
    // Each side's own id is the id the other knows it by, and the two differ.
    EXPECT_EQ(host.Remote()->ID, joiner.Events[0].Player.ID);
    EXPECT_EQ(joiner.Remote()->ID, host.Events[0].Player.ID);
    EXPECT_NE(host.Remote()->ID, joiner.Remote()->ID);
    EXPECT_NE(host.Remote()->ID, 0);
    EXPECT_NE(joiner.Remote()->ID, 0);

    // The joiner leaves: the host sees it deleted, the joiner sees nothing more.
    const int32_t firstId = host.Remote()->ID;
    joiner.Events.clear();
    joiner.Play.Close();
    ASSERT_TRUE(PumpUntil([&] { return host.Count('D') == 1; }));
    EXPECT_EQ(host.Events.back().Player.ID, firstId);
    EXPECT_EQ(host.Play.Players().size(), 1u);
    EXPECT_TRUE(host.Play.Opened());
    EXPECT_FALSE(joiner.Play.Opened());
    EXPECT_TRUE(joiner.Play.Players().empty());
    Pump();
    EXPECT_TRUE(joiner.Events.empty());

    // Another joins the same session and is a new player.
    TEndpoint second;
    ASSERT_TRUE(second.Play.Join(Path, "SECOND"));
    ASSERT_TRUE(PumpUntil([&] { return second.Remote() && host.Count('A') == 3; }));
    EXPECT_NE(host.Remote()->ID, firstId);
    EXPECT_EQ(host.Remote()->Name, "SECOND");
}

TEST_F(SessionFixture, TheHostLeavingEndsTheJoinersSession) {
    TEndpoint host, joiner;
    Connect(host, joiner);
    const int32_t hostId = joiner.Remote()->ID;
    host.Events.clear();
    host.Play.Close();
    ASSERT_TRUE(PumpUntil([&] { return !joiner.Play.Opened(); }));
    ASSERT_EQ(joiner.Count('D'), 1);
    EXPECT_EQ(joiner.Events.back().Player.ID, hostId);
    EXPECT_TRUE(joiner.Play.Players().empty());
    EXPECT_TRUE(host.Events.empty()) << "no event after Close on the side that closed";
    EXPECT_FALSE(std::filesystem::exists(Path)) << "the host takes its socket away";
}

TEST_F(SessionFixture, BlocksArriveWholeAndInOrderBothWays) {
    TEndpoint host, joiner;
    Connect(host, joiner);
    const std::vector<size_t> sizes = {3, 1000, 104, 1, 0, 70000, TLocalSession::MaxBlock};
    for (TEndpoint* from : {&host, &joiner}) {
        TEndpoint* to = from == &host ? &joiner : &host;
        to->Events.clear();
        for (size_t i = 0; i < sizes.size(); ++i) from->Play.SendMessage(from->Remote()->ID, Block(sizes[i], i));
        ASSERT_TRUE(PumpUntil([&] { return to->Count('M') == int(sizes.size()); }));
        for (size_t i = 0; i < sizes.size(); ++i) {
            const TRecord& r = to->Events[i];
            EXPECT_EQ(r.Data, Block(sizes[i], i)) << "block " << i << " of " << sizes[i] << " bytes";
            EXPECT_EQ(r.Player.ID, to->Remote()->ID) << "the sender is the peer, by the connection";
            EXPECT_EQ(r.Player.Name, to->Remote()->Name);
        }
        EXPECT_EQ(from->Play.MessagesSent(), sizes.size());
    }
}

TEST_F(SessionFixture, ManyBlocksSentBeforeThePeerReadsWaitInTheOutbox) {
    TEndpoint host, joiner;
    Connect(host, joiner);
    // Far more than a socket's buffer holds, sent in one go while the joiner does not pump:
    // every send returns at once and nothing is lost, cut or reordered.
    constexpr int Count = 3000;
    for (int i = 0; i < Count; ++i) {
        std::vector<uint8_t> b = Block(1000 + i % 7, uint32_t(i));
        b[0] = uint8_t(i);
        b[1] = uint8_t(i >> 8);
        host.Play.SendMessage(host.Remote()->ID, b);
    }
    ASSERT_TRUE(PumpUntil([&] { return joiner.Count('M') == Count; }, 100000));
    int seen = 0;
    for (const TRecord& r : joiner.Events) {
        if (r.Kind != 'M') continue;
        std::vector<uint8_t> expect = Block(1000 + seen % 7, uint32_t(seen));
        expect[0] = uint8_t(seen);
        expect[1] = uint8_t(seen >> 8);
        ASSERT_EQ(r.Data, expect) << "block " << seen;
        ++seen;
    }
}

TEST_F(SessionFixture, SendingWithoutASessionOrToAStrangerDoesNothing) {
    TEndpoint lone;
    lone.Play.SendMessage(1000, Block(104, 1));
    lone.Play.Close();
    Pump();
    EXPECT_EQ(lone.Play.MessagesSent(), 0u);
    EXPECT_TRUE(lone.Events.empty());

    TEndpoint host, joiner;
    Connect(host, joiner);
    host.Play.SendMessage(host.Remote()->ID + 77, Block(104, 2));
    host.Play.SendMessage(host.Events[0].Player.ID, Block(104, 3)); // its own entry
    Pump();
    EXPECT_EQ(joiner.Count('M'), 0);
    EXPECT_EQ(host.Play.MessagesSent(), 0u);
}

TEST_F(SessionFixture, CloseInsideAHandlerStopsTheEventsStillPending) {
    TEndpoint host, joiner;
    Connect(host, joiner);
    for (int i = 0; i < 5; ++i) host.Play.SendMessage(host.Remote()->ID, Block(104, i));
    int raised = 0;
    joiner.Play.OnMessage = [&](const TDXPlayPlayer&, std::span<const uint8_t>) {
        ++raised;
        joiner.Play.Close();
    };
    ASSERT_TRUE(PumpUntil([&] { return raised > 0; }));
    Pump();
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(joiner.Play.Opened());
    ASSERT_TRUE(PumpUntil([&] { return host.Count('D') == 1; }));
}

TEST_F(SessionFixture, AThirdPlayerIsRefused) {
    TEndpoint host, joiner, third;
    Connect(host, joiner);
    ASSERT_TRUE(third.Play.Join(Path, "THIRD"));
    ASSERT_TRUE(PumpUntil([&] { return !third.Play.Opened(); }));
    EXPECT_TRUE(third.Events.empty());
    EXPECT_EQ(host.Play.Players().size(), 2u);
    EXPECT_EQ(host.Count('A'), 2);
    EXPECT_NE(Log().find("two players"), std::string::npos);
    // The two players go on talking.
    joiner.Play.SendMessage(joiner.Remote()->ID, Block(3, 9));
    ASSERT_TRUE(PumpUntil([&] { return host.Count('M') == 1; }));
}

TEST_F(SessionFixture, HostingLeavesWhatElseIsAtThePathAlone) {
    {
        std::ofstream(Path) << "the user's own file";
        TEndpoint e;
        EXPECT_FALSE(e.Play.Host(Path, "HOST"));
        std::ifstream in(Path);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "the user's own file");
        std::filesystem::remove(Path);
    }
    {
        TEndpoint live, other;
        ASSERT_TRUE(live.Play.Host(Path, "HOST"));
        EXPECT_FALSE(other.Play.Host(Path, "HOST")) << "a session already hosted there";
        TEndpoint joiner;
        ASSERT_TRUE(joiner.Play.Join(Path, "JOINER"));
        ASSERT_TRUE(PumpUntil([&] { return live.Remote() != nullptr; }));
    }
    {
        // A socket left behind by a host that ended without closing is taken over.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, Path.c_str(), sizeof(addr.sun_path) - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);
        TEndpoint host;
        EXPECT_TRUE(host.Play.Host(Path, "HOST"));
    }
    TEndpoint e;
    EXPECT_FALSE(e.Play.Host(std::string(200, 'x'), "HOST")) << "a path longer than a socket address";
    EXPECT_FALSE(e.Play.Join(Folder + "/nobody", "JOINER"));
    EXPECT_FALSE(e.Play.Opened());
}

// Peers that misbehave: each leaves the host running, with the log saying what happened,
// and a well-behaved joiner still gets in afterwards.
TEST_F(SessionFixture, APeerSendingGarbageIsCutOff) {
    TEndpoint host;
    ASSERT_TRUE(host.Play.Host(Path, "HOST"));
    {
        TRawPeer garbage(Path);
        garbage.Write({0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
        Pump();
        TRawPeer wrongHello(Path);
        wrongHello.Frame(TLocalSession::frBlock, Block(104, 1)); // a block before any greeting
        Pump();
        TRawPeer wrongVersion(Path);
        wrongVersion.Frame(TLocalSession::frHello, {'V', 'S', 'E', 'S', 99, 0, 0});
        Pump();
    }
    Pump();
    EXPECT_EQ(host.Count('A'), 1) << "only the host's own entry";
    EXPECT_EQ(host.Count('M'), 0);
    EXPECT_NE(Log().find("greeting"), std::string::npos);
    TEndpoint joiner;
    ASSERT_TRUE(joiner.Play.Join(Path, "JOINER"));
    ASSERT_TRUE(PumpUntil([&] { return host.Remote() && joiner.Remote(); }));
}

TEST_F(SessionFixture, ABlockTooLongIsDroppedAndTheConnectionGoesOn) {
    TEndpoint host;
    ASSERT_TRUE(host.Play.Host(Path, "HOST"));
    TRawPeer peer(Path);
    peer.Hello("RAW");
    ASSERT_TRUE(PumpUntil([&] { return host.Remote() != nullptr; }));
    // A block one byte over the bound, then an unknown frame type, then a good block.
    std::vector<uint8_t> huge = TLocalSession::Frame(TLocalSession::frBlock, Block(TLocalSession::MaxBlock + 1, 5));
    peer.Write(huge);
    peer.Frame(77, {1, 2, 3});
    peer.Frame(TLocalSession::frBlock, {'a', 'b', 'c'});
    ASSERT_TRUE(PumpUntil([&] { return host.Count('M') == 1; }));
    EXPECT_EQ(host.Events.back().Data, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(host.Events.back().Player.Name, "RAW");
    EXPECT_NE(Log().find("too long"), std::string::npos);
    EXPECT_NE(Log().find("unknown type"), std::string::npos);

    // A header announcing four gigabytes, and the peer gone before sending them: the player
    // is deleted and nothing is raised for the block.
    peer.Write({0xFF, 0xFF, 0xFF, 0xFF, TLocalSession::frBlock, 1, 2, 3});
    peer.Hangup();
    ASSERT_TRUE(PumpUntil([&] { return host.Count('D') == 1; }));
    EXPECT_EQ(host.Count('M'), 1);
}

TEST_F(SessionFixture, APeerThatBreaksOffInTheMiddleOfABlockIsDeleted) {
    TEndpoint host;
    ASSERT_TRUE(host.Play.Host(Path, "HOST"));
    TRawPeer peer(Path);
    peer.Hello("RAW");
    ASSERT_TRUE(PumpUntil([&] { return host.Remote() != nullptr; }));
    std::vector<uint8_t> frame = TLocalSession::Frame(TLocalSession::frBlock, Block(104, 3));
    frame.resize(50);
    peer.Write(frame);
    Pump();
    peer.Hangup();
    ASSERT_TRUE(PumpUntil([&] { return host.Count('D') == 1; }));
    EXPECT_EQ(host.Count('M'), 0) << "no part of a block is raised";
    EXPECT_NE(Log().find("middle of a block"), std::string::npos);
    EXPECT_EQ(host.Play.Players().size(), 1u);
    EXPECT_TRUE(host.Play.Opened());
}

TEST_F(SessionFixture, AJoinerToldNonsenseByItsHostLeaves) {
    // A process listening at the path that answers the greeting with ids the game cannot use.
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, Path.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(listener, 2), 0);
    TEndpoint joiner;
    ASSERT_TRUE(joiner.Play.Join(Path, "JOINER"));
    int fd = accept(listener, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    // Welcome: magic, version, the joiner's id, the host's id (the same), the host's name.
    const std::vector<uint8_t> body = {'V', 'S', 'E', 'S', 1, 0, 7, 0, 0, 0, 7, 0, 0, 0, 1, 'H'};
    const auto welcome = TLocalSession::Frame(TLocalSession::frWelcome, body);
    ASSERT_EQ(::send(fd, welcome.data(), welcome.size(), MSG_NOSIGNAL), ssize_t(welcome.size()));
    ASSERT_TRUE(PumpUntil([&] { return !joiner.Play.Opened(); }));
    EXPECT_TRUE(joiner.Events.empty());
    ::close(fd);
    ::close(listener);
}

TEST_F(SessionFixture, APeerThatNeverReadsIsCutOffOnceItsOutboxIsFull) {
    TEndpoint host, joiner;
    Connect(host, joiner);
    const std::vector<uint8_t> block = Block(TLocalSession::MaxBlock, 4);
    const int32_t peer = host.Remote()->ID;
    // The joiner pumps no more: what its socket does not take stays in the host's outbox,
    // up to the bound, and the block that would pass it breaks the connection off.
    for (size_t i = 0; i <= TLocalSession::MaxOutbox / TLocalSession::MaxBlock + 1; ++i)
        host.Play.SendMessage(peer, block);
    host.Play.ProcessSession();
    EXPECT_EQ(host.Count('D'), 1);
    EXPECT_TRUE(host.Play.Opened());
    EXPECT_NE(Log().find("takes no more data"), std::string::npos);
}
