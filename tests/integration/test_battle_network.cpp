// A network battle on the first shipped battlefield, the peer's messages arriving through
// the session's message event as the transport raises it: who is heard and what is kept
// of a block, the players who join and leave, messages that no check lets through leaving
// the battle as it was, one message a tick through the world's tick, and a command that
// comes with its seed giving what the same command gives here with that seed.
#include "GameHarness.h"

#include "app/UnitWorld.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "control/UnitNetMessages.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "data/UnitUtils.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// SetUp seats these two ids in Sides[1] and Sides[2]. The tests' other senders use 33, 44, 77 and
// 99, which match neither side.
constexpr int32_t LocalId = 11, PeerId = 22;
const TDXPlayPlayer Peer{PeerId, "Opponent", true};

// The battle lives in globals (Sides, Map, Active, ReceiveQueue, OutMessage), so the fixture sets
// them up before each test and leaves the battle after it. The tests inject blocks with Arrive and
// read the globals back.
class BattleNetwork : public ::testing::Test {
protected:
    // The order counts: the battle and its map are loaded first, because the sides, visibility and
    // turn set afterwards work on them. The queue is emptied last, so a test's queue counts start
    // from zero. If the start fails, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        ASSERT_TRUE(h.Start());
        World.LoadBattle("P001s.dat");
        World.LoadBattleMap(MapFileName);
        // The kind comes first, then the player id: 1 is the player here and 2 the network player,
        // the kind that a joining peer also receives.
        Sides[1] = SideInfo{1, LocalId, 0};
        Sides[2] = SideInfo{2, PeerId, 0};
        CurrentSide = LocalSide = 1;
        GameState = gsBattle;
        BattleRunning = NetGameRunning = true;
        Active.UpdateVisibility();
        Control.BeginFirstTurn();
        Map.BriefingDone = true;
        ClearReceiveQueue();
    }
    // Runs while h still exists, since the fixture's members are destroyed only after TearDown.
    void TearDown() override { World.LeaveBattle(); }

    // The block as the transport hands it to the session's message event.
    static void Arrive(const std::vector<uint8_t>& bytes, const TDXPlayPlayer& from = Peer) {
        // A failed ASSERT returns from this helper alone and the test goes on, so a missing
        // handler shows up again as an unexpectedly empty queue.
        ASSERT_TRUE(DXPlay && DXPlay->OnMessage);
        DXPlay->OnMessage(from, bytes);
    }
    // Builds a whole block with the arguments as consecutive 4-byte integers from ofsArg1: {7, 1,
    // 2} puts 7 at ofsArg1, 1 four bytes on and 2 eight bytes on. The seed matters only to the
    // test that compares fights.
    static std::vector<uint8_t> Message(uint8_t kind, std::initializer_list<int32_t> args, uint32_t seed = 5) {
        NetMessage m;
        m.SetSeed(seed);
        m.SetKind(kind);
        int offset = NetMessage::ofsArg1;
        for (int32_t a : args) m.SetInt(offset, a), offset += 4;
        return {m.Bytes.begin(), m.Bytes.end()};
    }
    // The first unit of the side that fights (no leader, no target), standing on the grid.
    static int32_t FirstFighter(int32_t side, int32_t after = -1) {
        // The search starts one past the given index, so the default of -1 begins at unit 0. The
        // result is an index into Active.Units, or -1 when no unit fits, which callers must check
        // before using it.
        for (int32_t i = after + 1; i < Active.GetUnitCount(); ++i) {
            const ActiveDataType& u = Active.Units[size_t(i)];
            if (u.Side == side && u.Alive && u.Strength > 0 && !u.IsLeader && !u.IsTarget &&
                Map.IsInside(u.Column, u.Row))
                return i;
        }
        return -1;
    }

    TGameHarness h;
};

// ---- What the session's message event keeps ----

TEST_F(BattleNetwork, OnlyTheSidesPlayersAreHeardDuringTheBattleAndAnyoneBeforeIt) {
    const TDXPlayPlayer stranger{99, "Stranger", true};
    Arrive(Message(nmChat, {}), stranger);
    EXPECT_TRUE(ReceiveQueue.empty());
    EXPECT_FALSE(QueueNotEmpty);
    // This id does stand in Sides[1], but that side is of kind 1. A matching id is therefore not
    // enough; the side must also belong to a network player.
    Arrive(Message(nmChat, {}), TDXPlayPlayer{LocalId, "Me", true});
    EXPECT_TRUE(ReceiveQueue.empty()) << "the local side's id is no network player's";

    // NetGameRunning stays true, so BattleRunning alone makes the difference between this delivery
    // and the first one.
    BattleRunning = false; // the lobby, before the battle
    Arrive(Message(nmChat, {}), stranger);
    ASSERT_EQ(ReceiveQueue.size(), 1u);
    EXPECT_TRUE(QueueNotEmpty);
    EXPECT_EQ(ReceiveQueue[0].SenderId(), 99);
}

// The receiver writes the sender's name over the block as a length byte at 8 and up to 16
// characters from 9. With the long name the received bytes therefore show through again from 25,
// which is 8 + 17.
TEST_F(BattleNetwork, AReceivedBlockIsCutTo104BytesOrFilledWithZerosAndCarriesItsSender) {
    const TDXPlayPlayer longName{PeerId, "AVeryLongPlayerNameIndeed", true};
    std::vector<uint8_t> big(1000, 0xAB);
    Arrive(big, longName);
    Arrive({1, 2, 3}, Peer);
    Arrive({}, Peer);
    ASSERT_EQ(ReceiveQueue.size(), 3u);
    const NetMessage& a = ReceiveQueue[0];
    EXPECT_EQ(a.SenderId(), PeerId) << "whatever the bytes said";
    EXPECT_EQ(a.SenderName(), "AVeryLongPlayerN");
    EXPECT_EQ(a.Bytes[8], 16);
    for (int i = 8 + 17; i < NetMessageSize; ++i) ASSERT_EQ(a.Bytes[size_t(i)], 0xAB) << i;
    const NetMessage& b = ReceiveQueue[1];
    EXPECT_EQ(b.Bytes[0], 1);
    EXPECT_EQ(b.Bytes[1], 2);
    EXPECT_EQ(b.Bytes[2], 3);
    EXPECT_EQ(b.Bytes[3], 0);
    EXPECT_EQ(b.SenderName(), "Opponent");
    // "Opponent" takes the length byte and 8 characters, bytes 8 to 16, so zeros are expected from
    // 17 to the end.
    for (int i = 8 + 1 + 8; i < NetMessageSize; ++i) ASSERT_EQ(b.Bytes[size_t(i)], 0) << i;
    // An empty block is queued like any other, as zeros with the sender filled in.
    EXPECT_EQ(ReceiveQueue[2].SenderId(), PeerId);
}

// No tick runs between the arrivals, so nothing drains the queue: 4096 blocks stay, the other 904
// are dropped, and the log mentions the queue.
TEST_F(BattleNetwork, APeerThatFloodsTheQueueIsCutOffAtItsBound) {
    for (int i = 0; i < 5000; ++i) Arrive(Message(nmChat, {}));
    EXPECT_EQ(ReceiveQueue.size(), 4096u);
    const std::vector<uint8_t> log = h.ReadFile(ErrorLogName);
    EXPECT_NE(std::string(log.begin(), log.end()).find("receive queue"), std::string::npos);
}

// ---- Players who join and leave ----

TEST_F(BattleNetwork, ALatecomerIsRefusedWithTheStopAndTakesNoSide) {
    const auto sides = Sides;
    // A placeholder message makes the queue non-empty, so that a handler which cleared it on this
    // join would be noticed. In the lobby a join does clear it.
    ReceiveQueue.emplace_back();
    QueueNotEmpty = true;
    ASSERT_TRUE(DXPlay->OnAddPlayer);
    DXPlay->OnAddPlayer(TDXPlayPlayer{33, "Late", true});
    // OutMessage holds the message last built for sending, so the reply can be read here without a
    // transport.
    EXPECT_EQ(OutMessage.Kind(), nmStop);
    EXPECT_EQ(Sides[1].PlayerId, sides[1].PlayerId);
    EXPECT_EQ(Sides[2].PlayerId, sides[2].PlayerId);
    EXPECT_EQ(ReceiveQueue.size(), 1u) << "the battle's queue is the battle's";
}

// SetUp has started a battle, so the test first leaves it and puts the lobby's state in place by
// hand. A default SideInfo is a free side, with kind 0 and player id 0.
TEST_F(BattleNetwork, AJoiningPlayerTakesTheFirstFreeSideAndLeavingFreesIt) {
    World.LeaveBattle();
    NetGameRunning = false;
    BattleRunning = false;
    Sides[1] = SideInfo{1, LocalId, 0};
    Sides[2] = SideInfo{};
    BattleNumber = 3;
    GameMode = 1;
    PeerPresent = false;
    // Left over from before the join; it must be gone once the peer has taken a side.
    ReceiveQueue.emplace_back();
    QueueNotEmpty = true;

    DXPlay->OnAddPlayer(TDXPlayPlayer{LocalId, "Me", false});
    EXPECT_FALSE(PeerPresent) << "the local player's own entry is not a player who joins";
    DXPlay->OnAddPlayer(Peer);
    EXPECT_TRUE(PeerPresent);
    EXPECT_TRUE(ReceiveQueue.empty());
    EXPECT_FALSE(QueueNotEmpty);
    EXPECT_EQ(Sides[2].Kind, 2);
    EXPECT_EQ(Sides[2].PlayerId, PeerId);
    EXPECT_EQ(OutMessage.Kind(), nmLobbyState);
    EXPECT_EQ(OutMessage.GetInt(NetMessage::ofsArg1), 3);
    // The third argument tells the new player which side was given: 2 here, and 0 for the third
    // player below, who gets none.
    EXPECT_EQ(OutMessage.GetInt(NetMessage::ofsArg3), 2);
    EXPECT_EQ(OutMessage.Bytes[NetMessage::ofsArg4], 1);
    // The side table has 12 bytes a side, with the kind at the start and the player id 4 bytes in.
    // Side 2 thus has its kind at 12 and its id at 12 + 4 = 16.
    EXPECT_EQ(OutMessage.Bytes[NetMessage::ofsSideTable], 1);
    EXPECT_EQ(OutMessage.GetInt(NetMessage::ofsSideTable + 4), LocalId);
    EXPECT_EQ(OutMessage.Bytes[NetMessage::ofsSideTable + 12], 2);
    EXPECT_EQ(OutMessage.GetInt(NetMessage::ofsSideTable + 16), PeerId);
    EXPECT_EQ(OutMessage.GetShortString(NetMessage::ofsMapName, 16), "");

    // A user battle's name goes with the state; a third player finds no side free.
    BattleNumber = -1;
    // The name is cut to 16 characters on its way out, which leaves "My own battle of".
    BattleName = "My own battle of many words";
    DXPlay->OnAddPlayer(TDXPlayPlayer{44, "Third", true});
    EXPECT_EQ(OutMessage.Kind(), nmLobbyState);
    EXPECT_EQ(OutMessage.GetInt(NetMessage::ofsArg3), 0);
    EXPECT_EQ(OutMessage.GetShortString(NetMessage::ofsMapName, 16), "My own battle of");
    EXPECT_EQ(Sides[2].PlayerId, PeerId);

    ASSERT_TRUE(DXPlay->OnDeletePlayer);
    // This player held no side, so his leaving must not free side 2 or clear PeerPresent.
    DXPlay->OnDeletePlayer(TDXPlayPlayer{44, "Third", true});
    EXPECT_TRUE(PeerPresent);
    DXPlay->OnDeletePlayer(Peer);
    EXPECT_EQ(Sides[2].Kind, 0);
    EXPECT_EQ(Sides[2].PlayerId, 0);
    EXPECT_EQ(Sides[1].Kind, 1) << "the local side stays";
    EXPECT_FALSE(PeerPresent);
}

// ---- Messages that no check lets through ----

TEST_F(BattleNetwork, HostileMessagesLeaveTheBattleAsItWas) {
    const int32_t mine = FirstFighter(1), theirs = FirstFighter(2);
    ASSERT_GE(mine, 0);
    ASSERT_GE(theirs, 0);
    const int32_t units = Active.GetUnitCount();
    const int32_t reserve = Active.GetReserveCount();
    const int32_t shops = int32_t(Active.Shops.size());
    const int32_t columns = Map.GetColumns(), rows = Map.GetRows();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    const auto add = [&](const std::string& what, std::vector<uint8_t> bytes) { cases.push_back({what, bytes}); };
    // The value units is the first index past the last unit. Where a field has another bound, bad
    // == units is swapped for a value meant to exceed that one: the reserve count, the shop count,
    // the map's columns or rows, or MaxStrength + 1.
    for (int32_t bad : {-1, INT_MIN, INT_MAX, units}) {
        const std::string b = " " + std::to_string(bad);
        add("move of unit" + b, Message(nmMove, {bad, 1, 1}));
        add("attack by unit" + b, Message(nmAttack, {bad, mine}));
        add("attack on unit" + b, Message(nmAttack, {theirs, bad}));
        add("charge by unit" + b, Message(nmCharge, {bad, mine}));
        add("charge on unit" + b, Message(nmCharge, {theirs, bad}));
        add("training of unit" + b, Message(nmTrain, {bad, 0x3F000000}));
        add("renaming of unit" + b, Message(nmRename, {bad}));
        add("weapon of unit" + b, Message(nmWeapon, {bad, 0}));
        add("weapon" + b, Message(nmWeapon, {theirs, bad == units ? 99 : bad}));
        add("armour of unit" + b, Message(nmArmour, {bad, 0}));
        add("armour" + b, Message(nmArmour, {theirs, bad == units ? 99 : bad}));
        add("strength of unit" + b, Message(nmReinforce, {bad, 10}));
        add("strength" + b, Message(nmReinforce, {theirs, bad == units ? Active.Units[size_t(theirs)].MaxStrength + 1 : bad}));
        add("ammunition of unit" + b, Message(nmResupply, {bad, 1}));
        add("ammunition" + b, Message(nmResupply, {theirs, bad == units ? 9999 : bad}));
        add("dismissal of unit" + b, Message(nmDismiss, {bad}));
        add("reserve unit" + b, Message(nmDeploy, {bad == units ? reserve : bad, 1, 1}));
        add("shop" + b, Message(nmBuy, {bad == units ? shops : bad, 0, 1, 1}));
        add("shop unit" + b, Message(nmBuy, {0, bad, 1, 1}));
        for (bool column : {true, false}) {
            const int32_t far = bad == units ? (column ? columns : rows) : bad;
            const std::string where = (column ? " column" : " row") + b;
            add("move to" + where, Message(nmMove, {theirs, column ? far : 1, column ? 1 : far}));
            add("deployment to" + where, Message(nmDeploy, {0, column ? far : 1, column ? 1 : far}));
            add("purchase to" + where, Message(nmBuy, {0, 0, column ? far : 1, column ? 1 : far}));
            add("view to" + where, Message(nmClicked, {column ? far : 1, column ? 1 : far}));
        }
    }
    // The unit and the hex are ordinary values here; what rules the order out is that the unit
    // belongs to side 1, not to the sender.
    add("a command for a local unit", Message(nmMove, {mine, 1, 1}));
    add("kind 9", Message(9, {theirs, 1, 1}));
    add("kind 200", Message(200, {theirs, 1, 1}));
    add("a block of 3 bytes", {nmMove, 0, 0});
    std::vector<uint8_t> big(1000, 0xFF);
    add("a block of 1000 bytes of ones", big);
    // Noise from a formula (11, 48, 85 and so on, modulo 256) is the same on each run, so a
    // failure can be repeated.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 37 + 11);
    add("a block of 1000 bytes of noise", big);

    // Both turns are needed: on the peer's own turn a refusal cannot come from the turn, while
    // some messages, such as a renaming, are accepted on the local player's turn too.
    for (bool networkTurn : {true, false}) {
        CurrentSide = networkTurn ? 2 : 1;
        ClearReceiveQueue();
        // Taken once per pass, after the side is set. Every case is compared with this same state,
        // so a change let through by one case also fails those after it.
        const TBattleDigest before = BattleStateDigest();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.first + (networkTurn ? ", network player's turn" : ", local player's turn"));
            Arrive(c.second);
            Arrive(c.second, TDXPlayPlayer{77, "Stranger", true}); // never queued
            ASSERT_EQ(ReceiveQueue.size(), 1u);
            // Called directly instead of through h.Tick(), so the digests enclose the control's
            // step alone. The refused message must still leave the queue, or the next case would
            // find two.
            Control.ControlTick();
            EXPECT_TRUE(ReceiveQueue.empty());
            const TBattleDigest after = BattleStateDigest();
            for (const auto& [part, hash] : before) EXPECT_EQ(after.at(part), hash) << part;
        }
    }
}

// ---- One message a tick, through the world ----

TEST_F(BattleNetwork, TwoMessagesOfOneTickAreHandledOnTwoTicks) {
    const int32_t theirs = FirstFighter(2);
    ASSERT_GE(theirs, 0);
    std::vector<uint8_t> first = Message(nmRename, {theirs}), second = first;
    NetMessage m;
    m.SetShortString(NetMessage::ofsArg2, 64, "First");
    // Copies the length byte and 16 characters, enough for both names; a name longer than 16 would
    // arrive cut short.
    std::copy_n(m.Bytes.begin() + NetMessage::ofsArg2, 17, first.begin() + NetMessage::ofsArg2);
    m.SetShortString(NetMessage::ofsArg2, 64, "Second");
    std::copy_n(m.Bytes.begin() + NetMessage::ofsArg2, 17, second.begin() + NetMessage::ofsArg2);
    Arrive(first);
    Arrive(second);
    // CurrentSide is still 1 here: a renaming by the peer does not wait for his turn.
    h.Tick();
    EXPECT_EQ(Active.Units[size_t(theirs)].Name, "First");
    EXPECT_EQ(ReceiveQueue.size(), 1u);
    h.Tick();
    EXPECT_EQ(Active.Units[size_t(theirs)].Name, "Second");
    EXPECT_TRUE(ReceiveQueue.empty());
}

TEST_F(BattleNetwork, ThePeersEndOfTurnThroughTheWorldGivesTheLocalPlayerTheTurn) {
    // SetUp began the turn for side 1, so it is begun again for side 2. TurnCounter is read only
    // after that, which leaves the peer's message as the cause of the one step counted.
    CurrentSide = 2;
    Control.BeginFirstTurn();
    const int32_t turns = TurnCounter;
    Arrive(Message(nmEndTurn, {}));
    h.Tick();
    EXPECT_EQ(CurrentSide, 1);
    EXPECT_EQ(TurnCounter, turns + 1);
    EXPECT_TRUE(ReceiveQueue.empty());
}

// ---- The seed ----

// A fight draws its factors from the generator: received with a seed, it ends as the same
// order carried out here with that seed, whatever the generator held before.
TEST_F(BattleNetwork, AnAttackReceivedWithASeedEndsAsTheSameAttackCarriedOutHereWithIt) {
    const int32_t attacker = FirstFighter(2), defender = FirstFighter(1);
    ASSERT_GE(attacker, 0);
    ASSERT_GE(defender, 0);
    // The defender is put beside the attacker, on a free hex, as a walk there would.
    const ActiveDataType& a = Active.Units[size_t(attacker)];
    // Tries the six neighbours in order and keeps the first that is on the map and holds neither
    // unit nor leader; c stays -1 if there is none.
    int32_t c = -1, r = -1;
    for (int32_t d = 1; d <= 6 && c < 0; ++d) {
        int32_t nc, nr;
        Map.GetNeighbour(a.Column, a.Row, d, nc, nr);
        if (Map.IsInside(nc, nr) && Map.GetHexUnit(nc, nr) < 0 && Map.GetHexLeader(nc, nr) < 0) c = nc, r = nr;
    }
    ASSERT_GE(c, 0);
    Active.UndoUnitMove(defender, c, r, Active.Units[size_t(defender)].MovementLeft);
    CurrentSide = 2;
    Control.BeginFirstTurn();

    // Full copies, taken once the two units stand side by side and the turn is side 2's, so that
    // every run below starts from the same position.
    const TActive startUnits = Active;
    const TMap startMap = Map;
    const auto outcome = [&] {
        const TBattleDigest d = BattleStateDigest();
        return std::vector<uint64_t>{d.at("units"), d.at("effects")};
    };
    // PendingCombat is a global outside Active and Map, so the copies do not bring it back and it
    // is reset separately.
    const auto restore = [&] {
        Active = startUnits;
        Map = startMap;
        PendingCombat = 0;
    };
    std::vector<std::vector<uint64_t>> bySeed;
    for (uint32_t seed : {0x1234u, 0xBEEF0001u, 77u}) {
        SCOPED_TRACE(seed);
        restore();
        // Set after the restore and just before the fight, so the first factor drawn comes from
        // this seed.
        RandSeed = seed;
        Active.FinishUnitMove(attacker);
        Active.PerformAttack(attacker, defender);
        const auto here = outcome();
        // None of these values equals the seed, for example 0, 0xFFFFFFFF and 78 for seed 77, so a
        // fight that ignored the message's seed would start from a different generator state.
        for (uint32_t before : {0u, 0xFFFFFFFFu, seed + 1}) {
            restore();
            Arrive(Message(nmAttack, {attacker, defender}, seed));
            // Set after the block has arrived and before it is handled. The seed must therefore be
            // applied when the message is carried out; applied on arrival, it would be overwritten
            // here.
            RandSeed = before;
            Control.ControlTick();
            EXPECT_TRUE(ReceiveQueue.empty());
            EXPECT_EQ(outcome(), here) << "generator before: " << before;
        }
        bySeed.push_back(here);
    }
    // If all three seeds gave the same result, the comparisons above would prove nothing about the
    // seed. One differing pair is enough.
    EXPECT_TRUE(bySeed[0] != bySeed[1] || bySeed[1] != bySeed[2]) << "the fight draws from the generator";
}

} // namespace
