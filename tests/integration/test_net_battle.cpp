// Two headless games in two processes play one battle over the local session, each
// commanding its own side, their clocks reading different times of day. After every
// command, once both have carried it out and their units stand still, both report a hash
// of every unit's state; the test holds the two sequences equal.
//
// The same program is the test and, started with "--role", each of the two games: the
// test starts a host and a joiner and drives them over a control socket, a line at a time.
#include "GameHarness.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitGlobal.h"
#include "data/UnitSettings.h"
#include "data/UnitUtils.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"
#include "platform/DXPlay.h"
#include "units/UnitActive.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- The control line between the test and a game ----

// Lines end with '\n'; a read that finds the other end gone or no line within the bound
// gives an empty optional.
class TLine {
public:
    explicit TLine(int fd) : Fd(fd) {}
    bool Write(const std::string& line) {
        const std::string text = line + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::send(Fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }
    std::optional<std::string> Read(int timeoutMs) {
        for (;;) {
            const size_t end = Buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = Buffer.substr(0, end);
                Buffer.erase(0, end + 1);
                return line;
            }
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::recv(Fd, chunk, sizeof(chunk), 0);
            if (n <= 0) return std::nullopt;
            Buffer.append(chunk, size_t(n));
        }
    }

private:
    int Fd;
    std::string Buffer;
};

// "key=value" words of a reply.
std::map<std::string, std::string> Words(const std::string& line) {
    std::map<std::string, std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        const size_t eq = w.find('=');
        if (eq != std::string::npos) words[w.substr(0, eq)] = w.substr(eq + 1);
        else words[w] = "";
    }
    return words;
}

// ---- One game (the child process) ----

// Bounds of every wait of a game: rounds of the message pump (a millisecond apart) while the
// two connect, ticks (20 a second of the test clock) in the battle.
constexpr int ConnectRounds = 60000;
constexpr int SettleTicks = 3000;
// Ticks with every unit standing and nothing changing that make a battle settled.
constexpr int StillTicks = 10;
// The joining game's clock runs 3 h 17 min 5.123 s ahead of the host's.
constexpr int64_t JoinerClockAheadMs = ((3 * 60 + 17) * 60 + 5) * 1000 + 123;

const TDXPlayPlayer* RemotePlayer() {
    for (const TDXPlayPlayer& p : DXPlay->Players())
        if (p.Remote) return &p;
    return nullptr;
}

// No unit walks, fights, shoots, is struck or dies, and none waits for a missile on its way
// or for its death.
bool UnitsStandStill() {
    for (const ActiveDataType& u : Active.Units) {
        if (!u.HitReady || !u.DeathReady) return false;
        if (u.Alive && (u.Walking || u.State >= usWalk)) return false;
    }
    return true;
}

// The optimal settings with the smallest battle display: the frames cost the least.
std::vector<uint8_t> SmallBattleSettings() {
    SettingsType settings = SettingsPreset(TSettingsPreset::Optimal);
    settings.Width = 640;
    settings.Height = 480;
    const auto bytes = EncodeSettings(settings);
    return {bytes.begin(), bytes.end()};
}

class TGame {
public:
    TGame(bool host, std::string address) : Host(host), Address(std::move(address)), Game(SmallBattleSettings()) {}

    // Ticks until the peer's blocks counted so far have arrived and been handled and the
    // battle has stood still for StillTicks; false when that takes more than SettleTicks.
    bool Settle(uint64_t expectReceived, bool inBattle) {
        int still = 0;
        uint64_t last = UnitsStateDigest();
        for (int tick = 0; tick < SettleTicks; ++tick) {
            const bool running = BattleRunning && inBattle;
            // The game's own rule; its one side effect, that a lost campaign does not go on,
            // means nothing in a network battle.
            const int32_t winner = running ? Active.GetWinningSide() : -1;
            const int one = Standing(1), two = Standing(2);
            Game.Tick();
            // The battle ended in this tick (the closing movie, skipped, took the game back
            // to the menu): the winner is the side left undefeated before it, whose last
            // blow had struck already while the fallen played their deaths.
            if (running && !BattleRunning) {
                Winner = std::max(winner, 0);
                FinalStanding = std::to_string(one) + "/" + std::to_string(two);
            }
            const uint64_t now = UnitsStateDigest();
            const bool quiet = DXPlay->MessagesReceived() >= expectReceived &&
                               (!inBattle || (ReceiveQueue.empty() && UnitsStandStill())) && now == last;
            still = quiet ? still + 1 : 0;
            last = now;
            if (still >= StillTicks) return true;
        }
        return false;
    }

    // The units of the side that stand (alive, with strength), leaders not counted.
    static int Standing(int32_t side) {
        int n = 0;
        for (const ActiveDataType& u : Active.Units) n += u.Alive && !u.IsLeader && u.Strength > 0 && u.Side == side;
        return n;
    }

    std::string Status() const {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "sent=%" PRIu64 " received=%" PRIu64 " digest=%016" PRIx64
                      " side=%d turn=%d running=%d standing=%d/%d winner=%d",
                      DXPlay->MessagesSent(), DXPlay->MessagesReceived(), UnitsStateDigest(), CurrentSide,
                      TurnCounter, int(BattleRunning), Standing(1), Standing(2), Winner);
        if (!FinalStanding.empty()) return text + std::string(" final=") + FinalStanding;
        return text;
    }

    // From the main menu into the first battle of the list, played in turns, then made a
    // network battle: side 1 commanded here when hosting, side 2 when joining.
    std::string EnterBattle(uint64_t expectReceived) {
        if (!Settle(expectReceived, false)) return "fail the peer's lobby messages did not arrive";
        Game.ClickMenuRegion(2); // "New battle"
        if (!Game.SettleMenu() || Menu.MenuScreen != 6) return "fail no battle list";
        Game.ClickMenuRegion(6);  // "In turns"
        Game.ClickMenuRegion(12); // "Start": loading
        if (Menu.MenuScreen != 19 || !Menu.LoadError.empty()) return "fail the battle did not load";
        Game.Tick(2);
        Game.ClickMenuRegion(1); // "Start": the intro (skipped), then the battle
        for (int i = 0; i < 200 && !BattleRunning; ++i) Game.Tick();
        if (!BattleRunning) return "fail the battle did not begin";
        const TDXPlayPlayer* peer = RemotePlayer();
        if (!peer) return "fail the peer has gone";
        LocalSide = Host ? 1 : 2;
        Sides[size_t(LocalSide)] = SideInfo{1, 0, 0};
        Sides[size_t(3 - LocalSide)] = SideInfo{2, peer->ID, 0};
        CurrentSide = 1;
        NetGameRunning = true;
        PeerPresent = true;
        GameState = gsBattle; // the deployment view left, as its key does
        ClearReceiveQueue();
        if (!Settle(expectReceived, true)) return "fail the battle did not settle";
        return "ok " + Status();
    }

    // A click on the hex's centre, the view first brought over it when it is off the screen
    // (as the player scrolls), then the tick that carries the click out.
    void ClickHex(int32_t column, int32_t row, TMouseButton button = TMouseButton::mbLeft) {
        const int32_t x = Map.HexCentreX(column, row), y = Map.HexCentreY(column, row);
        const int width = Game.Backend.DisplayWidth, height = Game.Backend.DisplayHeight;
        auto onScreen = [&] {
            const int32_t sx = x - Ground.ScrollX, sy = y - Ground.ScrollY;
            return sx >= 16 && sy >= 16 && sx < width - 16 && sy < height - 16;
        };
        if (!onScreen()) Ground.CentreOn(x, y, 0);
        Game.MouseMove(x - Ground.ScrollX, y - Ground.ScrollY);
        Game.Click(x - Ground.ScrollX, y - Ground.ScrollY, button);
        Game.Tick();
    }

    // Nothing selected: a right click on the free hex nearest to the hex given (where the
    // next click goes, so the view need not move twice).
    void Deselect(int32_t nearColumn, int32_t nearRow) {
        if (Control.Selected < 0) return;
        std::pair<int32_t, int32_t> best{-1, -1};
        int32_t bestDistance = INT32_MAX;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c) {
                if (Map.GetHexUnit(c, r) >= 0 || Map.GetHexLeader(c, r) >= 0 || Map.GetHex(c, r).Exits == 0) continue;
                const int32_t d = Map.HexDistance(c, r, nearColumn, nearRow);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = {c, r};
                }
            }
        if (best.first >= 0) ClickHex(best.first, best.second, TMouseButton::mbRight);
    }

    int32_t NearestEnemyDistance(int32_t column, int32_t row) const {
        int32_t best = INT32_MAX;
        for (const ActiveDataType& u : Active.Units)
            if (u.Alive && !u.IsLeader && u.Side != LocalSide)
                best = std::min(best, Map.HexDistance(column, row, u.Column, u.Row));
        return best;
    }

    // The hexes marked with the mark, in grid order.
    std::vector<std::pair<int32_t, int32_t>> Marked(uint8_t mark) const {
        std::vector<std::pair<int32_t, int32_t>> hexes;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c)
                if (Map.GetHex(c, r).Mark == mark) hexes.push_back({c, r});
        return hexes;
    }

    // Own units that may still act as the command needs, the nearest to the enemy first;
    // to move, only those not yet beside an enemy (they stay and fight).
    std::vector<int32_t> OwnUnits(bool toMove) const {
        std::vector<int32_t> units;
        for (int32_t i = 0; i < int32_t(Active.Units.size()); ++i) {
            const ActiveDataType& u = Active.Units[size_t(i)];
            if (!u.Alive || u.IsLeader || u.Side != LocalSide || u.Walking) continue;
            if (toMove && NearestEnemyDistance(u.Column, u.Row) <= 1) continue;
            if (toMove ? (u.Action == uaFresh || u.Action == uaMoveOnly) : (u.Action == uaFresh || u.Action == uaAttackOnly))
                units.push_back(i);
        }
        std::stable_sort(units.begin(), units.end(), [this](int32_t a, int32_t b) {
            const ActiveDataType &ua = Active.Units[size_t(a)], &ub = Active.Units[size_t(b)];
            return NearestEnemyDistance(ua.Column, ua.Row) < NearestEnemyDistance(ub.Column, ub.Row);
        });
        return units;
    }

    // Selects the unit by a click on it; true when it is then the unit under command.
    bool Select(int32_t unit) {
        const ActiveDataType& u = Active.Units[size_t(unit)];
        Deselect(u.Column, u.Row);
        ClickHex(u.Column, u.Row);
        return Control.Selected == unit;
    }

    // A move towards the enemy: the selected unit's reachable hex nearest to an enemy.
    std::string Move(int skip) {
        for (int32_t unit : OwnUnits(true)) {
            if (skip-- > 0 || !Select(unit)) continue;
            std::vector<std::pair<int32_t, int32_t>> reach = Marked(1);
            if (reach.empty()) continue;
            std::stable_sort(reach.begin(), reach.end(), [this](auto a, auto b) {
                return NearestEnemyDistance(a.first, a.second) < NearestEnemyDistance(b.first, b.second);
            });
            ClickHex(reach.front().first, reach.front().second);
            return "move:" + std::to_string(unit) + ">" + std::to_string(reach.front().first) + "," +
                   std::to_string(reach.front().second);
        }
        Deselect(0, 0);
        return "none";
    }

    // An attack from where the unit stands (mark 3) or a charge (mark 4) on the first enemy
    // so marked for the first own unit that has one.
    std::string Attack(uint8_t mark) {
        for (int32_t unit : OwnUnits(false)) {
            if (!Select(unit)) continue;
            const std::vector<std::pair<int32_t, int32_t>> targets = Marked(mark);
            if (targets.empty()) continue;
            const int32_t target = Map.GetHexUnit(targets.front().first, targets.front().second);
            ClickHex(targets.front().first, targets.front().second);
            return std::string(mark == 3 ? "attack:" : "charge:") + std::to_string(unit) + ">" +
                   std::to_string(target);
        }
        Deselect(0, 0);
        return "none";
    }

    // Two units that may move, put into a group (what the selection frame does) kept
    // under key 1 (Alt+1) and called up again by key 1, sent by a click on a free hex next
    // to the nearest enemy.
    std::string GroupMove() {
        std::vector<int32_t> units = OwnUnits(true);
        if (units.size() < 2) return "none";
        units.resize(2);
        Deselect(Active.Units[size_t(units[0])].Column, Active.Units[size_t(units[0])].Row);
        for (int32_t unit : units) Active.SelectUnitInGroup(unit, 0);
        Game.KeyDown('1', ssAlt);
        Game.KeyUp('1', ssAlt);
        Game.Tick();
        Active.ClearGroupSelection();
        Game.KeyDown('1');
        Game.KeyUp('1');
        Game.Tick();
        const ActiveDataType& lead = Active.Units[size_t(units[0])];
        std::pair<int32_t, int32_t> best{-1, -1};
        int32_t bestDistance = INT32_MAX;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c) {
                if (Map.GetHexUnit(c, r) >= 0 || Map.GetHexLeader(c, r) >= 0 || Map.GetHex(c, r).Exits == 0) continue;
                if (NearestEnemyDistance(c, r) != 1) continue;
                const int32_t d = Map.HexDistance(c, r, lead.Column, lead.Row);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = {c, r};
                }
            }
        if (best.first < 0) return "none";
        ClickHex(best.first, best.second);
        return "group:" + std::to_string(units[0]) + "+" + std::to_string(units[1]) + ">" +
               std::to_string(best.first) + "," + std::to_string(best.second);
    }

    // One command of the side whose turn it is, through the clicks and keys a player uses.
    std::string Do(const std::string& kind) {
        if (!BattleRunning) return "ok did=none(battle-over) " + Status();
        if (CurrentSide != LocalSide) return "fail not this side's turn " + Status();
        std::string did;
        if (kind == "end") {
            Game.KeyDown(VK_SPACE);
            Game.KeyUp(VK_SPACE);
            Game.Tick();
            did = "end";
        } else if (kind == "move") {
            did = Move(0);
        } else if (kind == "move2") {
            did = Move(1);
        } else if (kind == "attack") {
            did = Attack(3);
        } else if (kind == "charge") {
            did = Attack(4);
        } else if (kind == "group") {
            did = GroupMove();
        } else {
            return "fail unknown command " + kind;
        }
        return "ok did=" + did + " " + Status();
    }

    int Run(int controlFd) {
        TLine control(controlFd);
        if (!Host) Game.Backend.TestClock.Advance(JoinerClockAheadMs);
        if (!Game.Start() || !Game.SettleMenu()) {
            control.Write("fail the game did not start");
            return 1;
        }
        const bool open = Host ? DXPlay->Host(Address, "HOST") : DXPlay->Join(Address, "JOINER");
        control.Write(open ? "ok" : "fail the session did not open");
        for (;;) {
            // The test answers within its own bound; a test that is gone ends the game.
            const std::optional<std::string> line = control.Read(-1);
            if (!line) return 2;
            std::istringstream in(*line);
            std::string verb;
            in >> verb;
            uint64_t expect = 0;
            if (verb == "connect") {
                // The session's messages are pumped without ticks, so that the clock does not
                // depend on how soon the other process comes: every run plays the same battle.
                for (int i = 0; i < ConnectRounds && !RemotePlayer(); ++i) {
                    Application.ProcessMessages();
                    if (!RemotePlayer()) usleep(1000);
                }
                control.Write(RemotePlayer() ? "ok " + Status() : "fail no peer");
            } else if (verb == "battle") {
                in >> expect;
                control.Write(EnterBattle(expect));
            } else if (verb == "do") {
                std::string kind;
                in >> kind;
                control.Write(Do(kind));
            } else if (verb == "settle") {
                in >> expect;
                control.Write(Settle(expect, true) ? "ok " + Status() : "fail did not settle " + Status());
            } else if (verb == "dump") {
                std::string text = UnitsStateText();
                for (char& c : text)
                    if (c == '\n') c = '|';
                control.Write("ok " + text);
            } else if (verb == "quit") {
                Game.Stop();
                control.Write("ok");
                return 0;
            } else {
                control.Write("fail unknown verb " + verb);
            }
        }
    }

private:
    bool Host;
    std::string Address;
    TGameHarness Game;
    int Winner = -1;           // -1 while the battle runs
    std::string FinalStanding; // the units standing on each side when it ended
};

// ---- The test's side ----

struct TChild {
    pid_t Pid = -1;
    int Fd = -1;
    std::unique_ptr<TLine> Line;
    std::string Name;
    uint64_t Sent = 0;
    std::string LastReply;
};

// Starts this program again as one of the games, with its end of a control socket.
TChild Spawn(const std::string& role, const std::string& address) {
    TChild c;
    c.Name = role;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return c;
    c.Pid = fork();
    if (c.Pid == 0) {
        fcntl(fds[1], F_SETFD, 0);
        const std::string fd = std::to_string(fds[1]);
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        if (n <= 0) _exit(127);
        exe[n] = 0;
        execl(exe, exe, "--role", role.c_str(), address.c_str(), fd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    c.Fd = fds[0];
    c.Line = std::make_unique<TLine>(c.Fd);
    return c;
}

// A reply within the bound; a game that died or hangs fails the test here. Under the
// sanitizers on two cores a game's start takes its time, so the bound is generous: it only
// catches a game that will never answer.
constexpr int ReplyBoundMs = 300000;

class NetBattle : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/vostrane-net-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        Folder = folder;
    }
    void TearDown() override {
        for (TChild* c : {&HostGame, &JoinGame}) {
            if (c->Pid <= 0) continue;
            if (c->Line) c->Line->Write("quit");
            if (c->Line) c->Line->Read(30000);
            int status = 0;
            // A game that does not end after quitting is ended here.
            for (int i = 0; i < 100 && waitpid(c->Pid, &status, WNOHANG) == 0; ++i) usleep(100000);
            if (waitpid(c->Pid, &status, WNOHANG) == 0) {
                kill(c->Pid, SIGKILL);
                waitpid(c->Pid, &status, 0);
            }
            if (c->Fd >= 0) ::close(c->Fd);
        }
        std::filesystem::remove_all(Folder);
    }

    // Sends the line and returns the reply's words; a failure fails the test.
    std::map<std::string, std::string> Ask(TChild& c, const std::string& line) {
        Send(c, line);
        return Answer(c, line);
    }
    void Send(TChild& c, const std::string& line) {
        EXPECT_TRUE(c.Line->Write(line)) << c.Name << " has gone";
    }
    std::map<std::string, std::string> Answer(TChild& c, const std::string& asked) {
        const std::optional<std::string> reply = c.Line->Read(ReplyBoundMs);
        if (!reply) {
            ADD_FAILURE() << c.Name << " gave no answer to \"" << asked << "\" (it died or hangs)";
            return {{"fail", ""}};
        }
        c.LastReply = *reply;
        auto words = Words(*reply);
        EXPECT_TRUE(words.count("ok")) << c.Name << " to \"" << asked << "\": " << *reply;
        if (words.count("sent")) c.Sent = std::stoull(words["sent"]);
        return words;
    }
    // Both games settle at the same time, each until what the other sent has arrived.
    std::pair<std::string, std::string> SettleBoth() {
        Send(HostGame, "settle " + std::to_string(JoinGame.Sent));
        Send(JoinGame, "settle " + std::to_string(HostGame.Sent));
        auto h = Answer(HostGame, "settle");
        auto j = Answer(JoinGame, "settle");
        return {h["digest"] + " side " + h["side"] + " turn " + h["turn"],
                j["digest"] + " side " + j["side"] + " turn " + j["turn"]};
    }
    // The unit lines of a game, as "dump" gives them.
    std::vector<std::string> Dump(TChild& c) {
        Send(c, "dump");
        const std::optional<std::string> reply = c.Line->Read(ReplyBoundMs);
        std::vector<std::string> lines;
        std::istringstream in(reply && reply->size() > 3 ? reply->substr(3) : "");
        std::string line;
        while (std::getline(in, line, '|')) lines.push_back(line);
        return lines;
    }
    static std::string Differences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        std::string text;
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
            if (x != y) text += x + "\n" + y + "\n";
        }
        return text;
    }

    std::string Folder;
    TChild HostGame, JoinGame;
};

} // namespace

TEST_F(NetBattle, TwoGamesPlayingOneBattleSeeTheSameUnitsAfterEveryCommand) {
    const std::string address = Folder + "/session";
    HostGame = Spawn("host", address);
    ASSERT_GT(HostGame.Pid, 0);
    ASSERT_TRUE(Answer(HostGame, "start").count("ok"));
    JoinGame = Spawn("join", address);
    ASSERT_GT(JoinGame.Pid, 0);
    ASSERT_TRUE(Answer(JoinGame, "start").count("ok"));

    Send(HostGame, "connect");
    Send(JoinGame, "connect");
    ASSERT_TRUE(Answer(HostGame, "connect").count("ok"));
    ASSERT_TRUE(Answer(JoinGame, "connect").count("ok"));

    Send(HostGame, "battle " + std::to_string(JoinGame.Sent));
    Send(JoinGame, "battle " + std::to_string(HostGame.Sent));
    ASSERT_TRUE(Answer(HostGame, "battle").count("ok"));
    ASSERT_TRUE(Answer(JoinGame, "battle").count("ok"));

    // The script: each side in turn gives its commands and ends its turn; a command that
    // finds nothing to do does nothing on both.
    const std::vector<std::string> turn = {"charge", "attack", "move", "move2", "group", "attack", "end"};
    constexpr int MaxTurns = 60;
    std::vector<std::string> hostStates, joinStates;
    auto compare = [&](const std::string& after) {
        auto [h, j] = SettleBoth();
        hostStates.push_back(h);
        joinStates.push_back(j);
        if (h != j) {
            ADD_FAILURE() << "after " << after << " the games differ:\nhost " << h << "\njoin " << j
                          << "\nthe units that differ (host, then joiner):\n"
                          << Differences(Dump(HostGame), Dump(JoinGame));
            return false;
        }
        return true;
    };
    ASSERT_TRUE(compare("the start"));
    std::vector<std::string> done;
    int t = 0;
    for (; t < MaxTurns && Words(HostGame.LastReply)["running"] == "1"; ++t) {
        TChild& actor = t % 2 == 0 ? HostGame : JoinGame;
        for (const std::string& command : turn) {
            auto words = Ask(actor, "do " + command);
            ASSERT_TRUE(words.count("ok"));
            done.push_back(actor.Name + " " + words["did"]);
            ASSERT_TRUE(compare(actor.Name + "'s " + command + " (" + words["did"] + ") in turn " + std::to_string(t + 1)));
        }
    }
    EXPECT_EQ(hostStates, joinStates);
    // The last state: the same units standing on each side, and the same winner.
    auto h = Words(HostGame.LastReply), j = Words(JoinGame.LastReply);
    EXPECT_EQ(h["running"], "0") << "the battle ends within " << MaxTurns << " turns";
    EXPECT_EQ(h["running"], j["running"]);
    EXPECT_EQ(h["final"], j["final"]);
    EXPECT_EQ(h["winner"], j["winner"]);
    EXPECT_TRUE(h["winner"] == "1" || h["winner"] == "2") << HostGame.LastReply;
    std::string played;
    for (const std::string& d : done) played += d + "\n";
    // The battle was fought, not only walked: some commands found their targets.
    EXPECT_NE(played.find("attack:"), std::string::npos) << played;
    EXPECT_NE(played.find("move:"), std::string::npos) << played;
    RecordProperty("commands", played);
    std::printf("%s", played.c_str());
    std::printf("the battle ended in turn %d, standing %s, won by side %s; %zu states alike, the last %s\n", t,
                h["final"].c_str(), h["winner"].c_str(), hostStates.size(),
                hostStates.empty() ? "" : hostStates.back().c_str());
}

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--role") {
        TGame game(std::string(argv[2]) == "host", argv[3]);
        return game.Run(std::atoi(argv[4]));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
