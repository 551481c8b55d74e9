// The network messages the control handles in its tick: each kind with its effect, in the
// local player's and in the network player's turn; what a message of a player who plays
// no side, or one naming what its sender may not order, leaves alone; one message a tick;
// the end of turn that waits for the battle view; the chat line's second chance; and the
// typing of the local player's chat line.
#include "control/UnitControl.h"
#include "control/UnitControlHooks.h"
#include "control/UnitNetMessages.h"
#include "data/UnitUtils.h"
#include "platform/PlatformEvents.h"
#include "units/UnitsFixture.h"

#include <bit>
#include <climits>
#include <functional>

namespace {

constexpr std::array<int, 11> TypeFrames{4, 2, 3, 3, 3, 9, 5, 5, 3, 3, 4};
// The ids tie a message to a side: SetUp gives side 1 LocalId and side 2 PeerId, and a message
// counts as the peer's when its sender id is that of side 2. An id such as 999 matches neither
// side.
constexpr int32_t LocalId = 100, PeerId = 200;

// Sets up a network battle of two sides, the local side 1 and the peer's side 2, in the global
// state the control works on. A test queues messages with Receive, picks whose turn it is with
// NetworkTurn, runs Control.ControlTick and then looks at the units, the map, the panel and what
// is left in the queue.
class ControlMessages : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        KnowTypeSets("inf", TypeFrames);
        TTypeSpec foot;
        // These lists set the limits the tests lean on. Two weapons make slots 0 and 1 valid and
        // slot 2 too high, one armour leaves only slot 0, and ammunition of 12 makes 13 one too
        // many.
        foot.Weapons = {1, 2};
        foot.Armors = {1};
        foot.Ammunition = 12;
        LoadCatalogue(CatalogueText({foot}, {}, {WeaponLine("sword", "0", 5), WeaponLine("axe", "0", 7)},
                                    {ArmorLine("mail", "0", 4)}));
        Control.ResetBattle();
        Sides[1] = SideInfo{1, LocalId, 0};
        Sides[2] = SideInfo{2, PeerId, 0};
        LocalSide = CurrentSide = 1;
        NetGameRunning = BattleRunning = true;
        // The state from here down is global and would carry over from the test before, so a
        // leftover key, chat line or queued message is cleared before any tick runs.
        PauseCount = 0;
        KeyCode = 0;
        ChatActive = false;
        ChatLine.clear();
        ClearReceiveQueue();
        PanelDoor = TPanelDoor{};
        Map.BriefingDone = true;
        // Units are kept as indices into Active.Units. These three take 0, 1 and 2, which is why a
        // unit that is later deployed or bought is expected on its hex as number 3.
        mine = PlaceUnit(1, 2, 2, 1);
        theirs = PlaceUnit(1, 6, 2, 2);
        theirsNext = PlaceUnit(1, 3, 2, 2); // beside mine
        for (ActiveDataType& u : Active.Units) u.AttacksPerTurn = 1;
    }
    // Looks the unit up anew at each call. The checks stored in the case tables therefore see the
    // current list even after Active has been replaced as a whole.
    static ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
    // A message as the form queues it: from the peer unless another sender is named.
    static NetMessage& Receive(uint8_t kind, std::initializer_list<int32_t> args = {}, uint32_t seed = 7,
                               int32_t from = PeerId) {
        NetMessage m;
        m.SetSeed(seed);
        m.SetKind(kind);
        int offset = NetMessage::ofsArg1;
        // Arguments are 32-bit values laid end to end from ofsArg1, so the second one sits 4 bytes
        // further on.
        for (int32_t a : args) m.SetInt(offset, a), offset += 4;
        m.SetInt(NetMessage::ofsSenderId, from);
        m.SetShortString(NetMessage::ofsSenderName, 16, "peer");
        ReceiveQueue.push_back(m);
        // The flag is kept apart from the queue itself and has to be raised by hand here. The tick
        // is expected to lower it once the last message is gone.
        QueueNotEmpty = true;
        // Refers to the queued message and not to the local copy, so a test can still add strings
        // or further arguments. Use it only before the tick that removes the message.
        return ReceiveQueue.back();
    }
    // The network player's turn (side 2 moves), or the local player's.
    static void NetworkTurn(bool network) { CurrentSide = network ? 2 : 1; }
    // A selection and a mark a command clears.
    static void SelectSomething(int32_t unit) {
        // The selection is held in two places, the control and the active units, and the mark lies
        // on a hex that no test unit occupies. SelectionCleared is true only when all three are
        // gone.
        Control.Selected = unit;
        Active.SelectUnit(unit);
        Map.SetHexMark(9, 9, 1);
    }
    static bool SelectionCleared() {
        return Control.Selected == -1 && Active.SelectedUnit == -1 && Map.GetHex(9, 9).Mark == 0;
    }

    int32_t mine = -1, theirs = -1, theirsNext = -1;
};

// ---- Each kind and its effect ----

TEST_F(ControlMessages, EachCommandOfThePeerIsCarriedOutOnItsOwnUnitsWithTheSeedItSent) {
    // A shop's position and its id differ by one here: position 0 has id 1 and position 1 has id
    // 2. Purchase messages name the position, while SelectShopById takes the id.
    Active.Shops.resize(2);
    Active.Shops[0].ShopId = 1;
    Active.Shops[1].ShopId = 2;
    // The offer and the reserve entry are copies of a unit of side 2, so both belong to the peer
    // and it may order them.
    Active.Shops[1].Units.push_back(U(theirs));
    Active.Reserve.push_back(U(theirs));
    struct Case {
        const char* what;
        uint8_t kind;
        std::vector<int32_t> args;
        bool clearsSelection;
        std::function<bool()> done;
        // The map's search walks the units of the side to move: a walk is ordered by the
        // peer on its own turn.
        bool walk = false;
    } cases[] = {
        {"13 move", nmMove, {theirs, 8, 4}, true,
         [&] { return U(theirs).DestColumn == 8 && U(theirs).DestRow == 4 && U(theirs).Walking; }, true},
        {"14 attack", nmAttack, {theirsNext, mine}, true, [&] { return U(theirsNext).Fought && U(mine).Fought; }},
        {"15 charge", nmCharge, {theirs, mine}, true,
         [&] { return U(theirs).TargetUnit == mine && U(theirs).Walking; }, true},
        {"18 deploy", nmDeploy, {0, 9, 7}, true,
         [&] { return Active.GetReserveCount() == 0 && Map.GetHexUnit(9, 7) == 3; }},
        {"19 buy from the peer's shop, restoring the local one", nmBuy, {1, 0, 10, 8}, true,
         [&] { return Map.GetHexUnit(10, 8) == 3 && Active.GetCurrentShop() == 0 && Treasury == 500; }},
        {"21 train", nmTrain, {theirs, int32_t(std::bit_cast<uint32_t>(0.8f))}, true,
         [&] { return U(theirs).Experience == 0.8f && U(theirs).Trained; }},
        {"22 rename", nmRename, {theirs}, false, [&] { return U(theirs).Name == "Guard"; }},
        {"23 weapon", nmWeapon, {theirs, 1}, false, [&] { return U(theirs).WeaponSlot == 1; }},
        {"24 armour", nmArmour, {theirs, 0}, false, [&] { return U(theirs).ArmorSlot == 0; }},
        {"25 reinforce", nmReinforce, {theirs, 50}, false, [&] { return U(theirs).Strength == 50; }},
        {"26 resupply", nmResupply, {theirs, 12}, false, [&] { return U(theirs).Ammo == 12; }},
        {"27 dismiss (which deselects of itself)", nmDismiss, {theirs}, true, [&] { return !U(theirs).Alive && Map.GetHexUnit(6, 2) == -1; }},
    };
    // Taken once everything is set up and put back before each case. Without that the effects
    // would pile up: after the deployment has added unit 3, the purchase would add unit 4 and its
    // check would fail. The map is saved as well because its hexes hold unit indices.
    const auto saved = Active;
    const auto savedMap = Map;
    for (bool network : {true, false})
        for (const Case& c : cases) {
            if (c.walk && !network) continue;
            SCOPED_TRACE(std::string(c.what) + (network ? ", network player's turn" : ", local player's turn"));
            Active = saved;
            Map = savedMap;
            // Starting values that differ from each expected result, so that strength 50,
            // ammunition 12, weapon slot 1 and armour slot 0 can only come from the message.
            U(theirs).Strength = 30;
            U(theirs).Ammo = 0;
            U(theirs).WeaponSlot = U(theirs).ArmorSlot = -1;
            // Selects the local shop at position 0. The purchase uses position 1, so finding 0
            // again afterwards shows that the choice was restored, and the unchanged 500 shows
            // that the local treasury did not pay for the peer.
            Active.SelectShopById(1);
            Treasury = 500;
            NetworkTurn(network);
            SelectSomething(mine);
            NetMessage& m = Receive(c.kind, {});
            // The arguments are written after queuing because Receive takes an initializer list,
            // which cannot be made from a vector. The training value travels as the raw bits of
            // its float in an integer slot.
            for (size_t i = 0; i < c.args.size(); ++i) m.SetInt(NetMessage::ofsArg1 + 4 * int(i), c.args[i]);
            // The new name is a string that starts in the place of the second argument, right
            // after the unit's index.
            if (c.kind == nmRename) m.SetShortString(NetMessage::ofsArg2, 64, "Guard");
            RandSeed = 1;
            Control.ControlTick();
            EXPECT_TRUE(c.done());
            EXPECT_TRUE(ReceiveQueue.empty());
            EXPECT_FALSE(QueueNotEmpty);
            EXPECT_EQ(SelectionCleared(), c.clearsSelection);
        }
}

// Each case breaks one rule about the sender, the unit, the hex, the value or the turn. The
// message has to leave the queue all the same, since one that stayed in front would hold up those
// behind it.
TEST_F(ControlMessages, ACommandNamingWhatItsSenderMayNotOrderIsRemovedWithoutEffect) {
    Active.Shops.resize(2);
    Active.Shops[0].ShopId = 1;
    Active.Shops[1].ShopId = 2;
    Active.Shops[0].Units.push_back(U(mine));
    Active.Shops[1].Units.push_back(U(theirs));
    Active.Reserve.push_back(U(theirs));
    // Below full strength there is room to reinforce, so 51 is refused for its size alone; the
    // test above shows that 50 is accepted.
    U(theirs).Strength = 30;
    // A fallen unit of the peer keeps its place in the list. Its index is valid and its side is
    // right, so only its death can be the ground for refusing the move.
    const int32_t dead = PlaceUnit(1, 8, 8, 2);
    U(dead).Alive = false;
    U(dead).Strength = 0;
    // NaN compares false with every number, so a check that only asks whether the value is above 1
    // or below 0 would let it through.
    const uint32_t nan = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    struct Case {
        const char* what;
        uint8_t kind;
        std::vector<int32_t> args;
        int32_t from = PeerId;
    } cases[] = {
        {"a move of a local unit", nmMove, {mine, 4, 4}},
        {"a move of a fallen unit", nmMove, {dead, 4, 4}},
        {"a move off the grid", nmMove, {theirs, 12, 4}},
        {"a move to a negative row", nmMove, {theirs, 4, -1}},
        {"a move from a player who plays no side", nmMove, {theirs, 8, 4}, 999},
        {"a move from the local player's own id", nmMove, {theirs, 8, 4}, LocalId},
        {"an attack by a local unit", nmAttack, {mine, theirsNext}},
        {"an attack on an own unit", nmAttack, {theirsNext, theirs}},
        {"an attack on a unit past the list", nmAttack, {theirsNext, INT_MAX}},
        {"a charge of a negative unit", nmCharge, {INT_MIN, mine}},
        {"a deployment of a reserve unit past the list", nmDeploy, {1, 9, 7}},
        {"a deployment onto a held hex", nmDeploy, {0, 2, 2}},
        {"a deployment off the grid", nmDeploy, {0, -3, 7}},
        {"a purchase from the local side's shop", nmBuy, {0, 0, 9, 7}},
        {"a purchase from a shop past the list", nmBuy, {2, 0, 9, 7}},
        {"a purchase of an offer past the shop", nmBuy, {1, 1, 9, 7}},
        {"a purchase onto a held hex", nmBuy, {1, 0, 6, 2}},
        {"training beyond 1", nmTrain, {theirs, int32_t(std::bit_cast<uint32_t>(1.5f))}},
        {"training to NaN", nmTrain, {theirs, int32_t(nan)}},
        {"training a local unit", nmTrain, {mine, int32_t(std::bit_cast<uint32_t>(0.8f))}},
        {"renaming a local unit", nmRename, {mine}},
        {"a weapon past the type's list", nmWeapon, {theirs, 2}},
        {"a negative armour", nmArmour, {theirs, -1}},
        {"strength above the unit's full strength", nmReinforce, {theirs, 51}},
        {"strength 0", nmReinforce, {theirs, 0}},
        {"ammunition above the type's", nmResupply, {theirs, 13}},
        {"negative ammunition", nmResupply, {theirs, -1}},
        {"dismissing a local unit", nmDismiss, {mine}},
        {"kind 9", 9, {theirs, 8, 4}},
        {"kind 200", 200, {theirs, 8, 4}},
        {"a lobby kind", nmLobbyState, {theirs, 8, 4}},
        {"an end of turn on the local player's turn", nmEndTurn, {}},
        {"a view click on the local player's turn", nmClicked, {6, 2}},
    };
    // The local player's turn serves the whole table, and the end of turn and the view click at
    // its end depend on it: on the peer's own turn both would be acceptable.
    NetworkTurn(false);
    Treasury = 500;
    Active.SelectShopById(1);
    // One snapshot is enough for all cases because none of them may change anything. If one does,
    // the cases after it will fail as well, so look at the first failure.
    const auto units = Active.Units;
    const auto reserve = Active.Reserve.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectSomething(mine);
        NetMessage& m = Receive(c.kind, {}, 7, c.from);
        for (size_t i = 0; i < c.args.size(); ++i) m.SetInt(NetMessage::ofsArg1 + 4 * int(i), c.args[i]);
        if (c.kind == nmRename) m.SetShortString(NetMessage::ofsArg2, 64, "Guard");
        const int32_t scrollX = Ground.ScrollX, scrollY = Ground.ScrollY;
        Control.ControlTick();
        EXPECT_TRUE(ReceiveQueue.empty());
        // A deployment or purchase that slipped through would add a unit, which the comparison
        // below, running over the old count, would not notice.
        EXPECT_EQ(Active.Units.size(), units.size());
        for (size_t i = 0; i < units.size(); ++i) {
            const ActiveDataType& u = Active.Units[i];
            EXPECT_TRUE(u.Column == units[i].Column && u.Row == units[i].Row && u.DestColumn == units[i].DestColumn &&
                        u.DestRow == units[i].DestRow && !u.Walking && u.Strength == units[i].Strength &&
                        u.Name == units[i].Name && u.Experience == units[i].Experience && u.Ammo == units[i].Ammo &&
                        u.WeaponSlot == units[i].WeaponSlot && u.ArmorSlot == units[i].ArmorSlot &&
                        u.Alive == units[i].Alive && !u.Fought)
                << "unit " << i;
        }
        EXPECT_EQ(Active.Reserve.size(), reserve);
        EXPECT_EQ(Active.GetCurrentShop(), 0);
        EXPECT_EQ(Treasury, 500);
        EXPECT_EQ(CurrentSide, 1);
        EXPECT_EQ(Ground.ScrollX, scrollX);
        EXPECT_EQ(Ground.ScrollY, scrollY);
        EXPECT_FALSE(SelectionCleared()) << "nothing happened, so the local selection stays";
    }
}

// The tick ends as soon as the turn has passed over. The chat line behind the end of turn stays
// queued although the turn is now the local player's, on which a command and a chat line can share
// a tick.
TEST_F(ControlMessages, ThePeersEndOfTurnHandsTheTurnOverAndSaysWhoseItIs) {
    const struct {
        const char* what;
        uint8_t mode;
        const char* note;
    } cases[] = {{"in turns", 0, "Your tourn!"}, {"time limit", 1, "Your tourn!"}, {"simultaneous", 2, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameMode = c.mode;
        // Cleared for each mode, since the simultaneous mode expects no note and would otherwise
        // find the one left by the mode before it.
        PanelDoor.ShownText.clear();
        NetworkTurn(true);
        Receive(nmEndTurn, {}, 0xABCDEF01u);
        Receive(nmChat);
        // Any key will do as a probe: it is still there after the tick only if the keys were not
        // reached.
        KeyCode = 'X';
        Control.ControlTick();
        EXPECT_EQ(CurrentSide, 1);
        EXPECT_EQ(PanelDoor.ShownText, c.note);
        EXPECT_EQ(ReceiveQueue.size(), 1u) << "one message a tick";
        EXPECT_EQ(KeyCode, 'X') << "the tick stopped before the keys";
        ClearReceiveQueue();
        KeyCode = 0;
    }
}

TEST_F(ControlMessages, ThePeersEndOfTurnWaitsFirstInTheQueueWhileTheDeploymentViewIsOpen) {
    NetworkTurn(true);
    GameState = gsDeploy;
    Receive(nmEndTurn);
    Receive(nmChat);
    // Two ticks show that the waiting message is neither dropped nor overtaken: the chat line
    // behind it is not handled in its place, and the order of the queue is kept.
    Control.ControlTick();
    Control.ControlTick();
    EXPECT_EQ(CurrentSide, 2);
    // This must stop the test on failure, because front() on an empty queue is undefined.
    ASSERT_EQ(ReceiveQueue.size(), 2u);
    EXPECT_EQ(ReceiveQueue.front().Kind(), nmEndTurn);
    GameState = gsBattle;
    Control.ControlTick();
    EXPECT_EQ(CurrentSide, 1);
    EXPECT_EQ(ReceiveQueue.size(), 1u);
}

// Renaming suits both turns, as the peer may rename its unit on either. On the local player's turn
// the second chance in a tick is for chat lines only, so a second rename has to wait there too.
TEST_F(ControlMessages, TwoMessagesOfOneTickAreHandledOnTwoTicks) {
    for (bool network : {true, false}) {
        SCOPED_TRACE(network ? "network player's turn" : "local player's turn");
        NetworkTurn(network);
        U(theirs).Name = "old";
        Receive(nmRename, {theirs}).SetShortString(NetMessage::ofsArg2, 64, "first");
        Receive(nmRename, {theirs}).SetShortString(NetMessage::ofsArg2, 64, "second");
        Control.ControlTick();
        EXPECT_EQ(U(theirs).Name, "first");
        EXPECT_EQ(ReceiveQueue.size(), 1u);
        EXPECT_TRUE(QueueNotEmpty);
        Control.ControlTick();
        EXPECT_EQ(U(theirs).Name, "second");
        EXPECT_FALSE(QueueNotEmpty);
    }
}

// The same message is used for both halves. It has to survive the tick without a network game and
// then the tick on the computer's turn, so it stays queued instead of being thrown away.
TEST_F(ControlMessages, NoMessageIsHandledOutsideANetworkGameOrOnTheComputersTurn) {
    U(theirs).Name = "old";
    NetGameRunning = false;
    Receive(nmRename, {theirs}).SetShortString(NetMessage::ofsArg2, 64, "new");
    Control.ControlTick();
    EXPECT_EQ(ReceiveQueue.size(), 1u);
    NetGameRunning = true;
    // Kind 4 turns side 2 into a computer player, and with AITurnOver false its turn is still
    // under way.
    Sides[2].Kind = 4;
    CurrentSide = 2;
    AITurnOver = false;
    Control.ControlTick();
    EXPECT_EQ(ReceiveQueue.size(), 1u);
    EXPECT_EQ(U(theirs).Name, "old");
}

TEST_F(ControlMessages, ThePeersViewFollowsOnlyDuringItsTurnAndNotOntoHiddenHexes) {
    // The ground and the grid are made large enough to have somewhere to scroll to. Valid columns
    // and rows run from 0 to 59, so column 60 is the first one off the grid.
    Ground.TilesX = 60;
    Ground.TilesY = 60;
    MakeGrid(60, 60);
    // Only the presence of these two units on their hexes matters. They separate a hidden hex held
    // by the peer, which must not be shown, from a hidden one held by the local side, which may
    // be.
    const int32_t far = PlaceUnit(1, 50, 50, 2);
    const int32_t ownFar = PlaceUnit(1, 40, 50, 1);
    const struct {
        const char* what;
        bool network, seen, sightLimited;
        int32_t column, row;
        bool follows;
    } cases[] = {
        {"a seen hex on the peer's turn", true, true, true, 50, 50, true},
        {"the local player's turn", false, true, true, 50, 50, false},
        {"a hidden hex of the peer's unit", true, false, true, 50, 50, false},
        {"a hidden hex without the sight limit", true, false, false, 50, 50, true},
        {"a hidden hex of a local unit", true, false, true, 40, 50, true},
        {"a hidden empty hex", true, false, true, 45, 45, false},
        {"off the grid", true, true, true, 60, 50, false},
    };
    (void)far, (void)ownFar;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The view starts in the corner, far from all the hexes in the table, so following one has
        // to move it on at least one axis and any other value than 0 means it followed.
        Ground.ScrollX = Ground.ScrollY = 0;
        // Sets the sight of the whole map at once, 1 for seen and 0 for hidden.
        Map.ResetSight(c.seen ? 1 : 0);
        SightLimited = c.sightLimited;
        NetworkTurn(c.network);
        Receive(nmClicked, {c.column, c.row});
        Control.ControlTick();
        EXPECT_EQ(Ground.ScrollX != 0 || Ground.ScrollY != 0, c.follows);
        EXPECT_TRUE(ReceiveQueue.empty());
    }
}

// ---- The peer's pause, withdrawal and stop ----

TEST_F(ControlMessages, ThePeersPauseWithdrawalAndStop) {
    for (bool network : {true, false}) {
        SCOPED_TRACE(network ? "network player's turn" : "local player's turn");
        NetworkTurn(network);
        // The stop at the end of the round clears both flags, and without them the second round's
        // messages would not be handled.
        NetGameRunning = BattleRunning = true;
        PauseCount = 0;
        // Pauses are counted and not merely switched on. Two pauses and three resumes take the
        // count through 1, 2, 1, 0 and 0, and the note stays on the panel until the count reaches
        // 0.
        Receive(nmPause);
        Receive(nmPause);
        Control.ControlTick();
        Control.ControlTick();
        EXPECT_EQ(PauseCount, 2);
        EXPECT_EQ(PanelDoor.ShownText, "Opponent's pause! Stop the game?");
        Receive(nmResume);
        Control.ControlTick();
        EXPECT_EQ(PauseCount, 1);
        EXPECT_EQ(PanelDoor.ShownText, "Opponent's pause! Stop the game?");
        Receive(nmResume);
        Receive(nmResume);
        Control.ControlTick();
        Control.ControlTick();
        EXPECT_EQ(PauseCount, 0) << "never below 0";
        EXPECT_EQ(PanelDoor.ShownText, "");
        Receive(nmStop);
        // Space would end the turn if the tick went on to the keys, so both the key and the side
        // to move are checked after the stop.
        KeyCode = VK_SPACE;
        const int32_t side = CurrentSide;
        Control.ControlTick();
        EXPECT_EQ(KeyCode, VK_SPACE) << "the tick stopped at the stop: no key ends the turn";
        EXPECT_EQ(CurrentSide, side);
        KeyCode = 0;
        EXPECT_FALSE(BattleRunning);
        EXPECT_FALSE(NetGameRunning);
        EXPECT_EQ(PanelDoor.ShownText, "Opponent stoped the game!");
        ASSERT_EQ(ReceiveQueue.size(), 1u) << "the stop stays queued";
        // The stop is not removed by the tick, so it has to be cleared by hand or it would stand
        // in front of the next round's messages.
        ClearReceiveQueue();
    }
}

// ---- Chat lines ----

TEST_F(ControlMessages, AChatLineGoesToTheMessageListWithItsSendersSideAndItsNameCut) {
    // The lengths add up as follows: a name of 16 and "> " make 18, and a text of 64 brings the
    // line to 82, so the longest name and text still fit without losing a character.
    const struct {
        const char* what;
        std::string name, text;
        int32_t from;
        std::string shown; // empty: not shown
    } cases[] = {
        {"a short line", "peer", "hello", PeerId, "peer> hello"},
        {"a name of 16 cut with its '> ' to 18", "ABCDEFGHIJKLMNOP", "hi", PeerId, "ABCDEFGHIJKLMNOP> hi"},
        {"the whole cut to 82", "ABCDEFGHIJKLMNOP", std::string(64, 'x'), PeerId,
         "ABCDEFGHIJKLMNOP> " + std::string(64, 'x')},
        {"a sender who plays no side", "peer", "hello", 999, ""},
    };
    NetworkTurn(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PanelDoor.Lines.clear();
        NetMessage& m = Receive(nmChat, {}, 7, c.from);
        m.SetShortString(NetMessage::ofsSenderName, 16, c.name);
        m.SetShortString(NetMessage::ofsChatText, 64, c.text);
        Control.ControlTick();
        EXPECT_TRUE(ReceiveQueue.empty());
        if (c.shown.empty()) {
            EXPECT_TRUE(PanelDoor.Lines.empty());
            continue;
        }
        ASSERT_EQ(PanelDoor.Lines.size(), 1u);
        EXPECT_EQ(PanelDoor.Lines[0].Text, c.shown);
        // The line carries the side found from the sender's id, 2 for the peer, and not the side
        // of the local player.
        EXPECT_EQ(PanelDoor.Lines[0].Side, 2);
    }
}

TEST_F(ControlMessages, AChatTextsLengthByteIsHonouredOnlyUpToItsField) {
    NetworkTurn(true);
    NetMessage& m = Receive(nmChat);
    // Everything behind the length byte becomes 'y', while the length byte itself claims 255. Only
    // 64 characters may be taken, which with "peer> " in front gives a line of 70.
    std::fill(m.Bytes.begin() + NetMessage::ofsChatText + 1, m.Bytes.end(), uint8_t('y'));
    m.Bytes[NetMessage::ofsChatText] = 255;
    Control.ControlTick();
    ASSERT_EQ(PanelDoor.Lines.size(), 1u);
    EXPECT_EQ(PanelDoor.Lines[0].Text, "peer> " + std::string(64, 'y'));
}

// Three messages show the limit of the second chance: the rename is carried out, the first chat
// line is shown in the same tick, and the second chat line waits for the next one.
TEST_F(ControlMessages, OnTheLocalTurnAChatLineAfterACommandIsShownInTheSameTick) {
    NetworkTurn(false);
    U(theirs).Name = "old";
    Receive(nmRename, {theirs}).SetShortString(NetMessage::ofsArg2, 64, "new");
    Receive(nmChat).SetShortString(NetMessage::ofsChatText, 64, "done");
    Receive(nmChat).SetShortString(NetMessage::ofsChatText, 64, "later");
    Control.ControlTick();
    EXPECT_EQ(U(theirs).Name, "new");
    ASSERT_EQ(PanelDoor.Lines.size(), 1u);
    EXPECT_EQ(PanelDoor.Lines[0].Text, "peer> done");
    EXPECT_EQ(ReceiveQueue.size(), 1u);

    // On the network player's turn there is no second chance.
    ClearReceiveQueue();
    PanelDoor.Lines.clear();
    NetworkTurn(true);
    Receive(nmRename, {theirs}).SetShortString(NetMessage::ofsArg2, 64, "again");
    Receive(nmChat);
    Control.ControlTick();
    EXPECT_TRUE(PanelDoor.Lines.empty());
    EXPECT_EQ(ReceiveQueue.size(), 1u);
}

// ---- Typing a chat line ----

class ChatTyping : public ControlMessages {
protected:
    // Runs one tick with the key pressed. Afterwards KeyCode tells what became of it: 0 if the
    // chat line consumed it, otherwise the key itself, left for the key commands.
    static void Press(uint16_t key) {
        KeyCode = key;
        Control.ControlTick();
    }
};

TEST_F(ChatTyping, TheKeysOfTheLineAreConsumedAndTheOthersLeftToTheKeyCommands) {
    // Keys from 32 to 90 and from 97 to 122 go into the line as the character of the same number;
    // 31, 91, 96 and 123 lie just outside. VK_LEFT is 37 and so types '%', while backspace takes
    // off the last character and turns "ab" into "a".
    const struct {
        uint16_t key;
        bool consumed;
        const char* line;
    } cases[] = {
        {'a', true, "aba"},     {'Z', true, "abZ"},      {' ', true, "ab "},  {'0', true, "ab0"},
        {VK_LEFT, true, "ab%"}, {VK_BACK, true, "a"},    {96, false, "ab"},   {123, false, "ab"},
        {91, false, "ab"},      {VK_OEM_1, false, "ab"}, {31, false, "ab"},
    };
    for (bool network : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.key) + (network ? ", network player's turn" : ", local player's turn"));
            NetworkTurn(network);
            ChatActive = true;
            ChatLine = "ab";
            Press(c.key);
            EXPECT_EQ(ChatLine, c.line);
            EXPECT_EQ(KeyCode == 0, c.consumed);
            EXPECT_TRUE(ChatActive);
        }
}

TEST_F(ChatTyping, ALineOfSixtyFourCharactersIsAcceptedAndTheSixtyFifthKeyConsumedWithoutEffect) {
    ChatActive = true;
    // Runs through the lower-case alphabet twice and then on to 'l', so a lost or doubled
    // character would show when the lines are compared.
    for (int i = 0; i < 64; ++i) Press(uint16_t('a' + i % 26));
    ASSERT_EQ(ChatLine.size(), 64u);
    const std::string full = ChatLine;
    Press('q');
    // The key that no longer fits is still consumed, so it cannot set off a key command while the
    // player is typing.
    EXPECT_EQ(KeyCode, 0);
    EXPECT_EQ(ChatLine, full);
    Press(VK_RETURN);
    EXPECT_EQ(OutMessage.Kind(), nmChat);
    EXPECT_EQ(OutMessage.GetShortString(NetMessage::ofsChatText, 64), full);
    ASSERT_FALSE(PanelDoor.Lines.empty());
    EXPECT_EQ(PanelDoor.Lines.back().Text, PlayerName + "> " + full);
}

TEST_F(ChatTyping, EnterSendsTheLineWithTheSeedAndShowsItEscapeDropsIt) {
    PlayerName = "GRACZ";
    ChatActive = true;
    ChatLine = "hi all";
    // A recognisable seed, to be found again in the outgoing message.
    RandSeed = 0x5EED;
    Press(VK_RETURN);
    EXPECT_FALSE(ChatActive);
    EXPECT_TRUE(ChatLine.empty());
    EXPECT_EQ(KeyCode, 0);
    EXPECT_EQ(OutMessage.Kind(), nmChat);
    EXPECT_EQ(OutMessage.Seed(), 0x5EEDu);
    EXPECT_EQ(OutMessage.GetShortString(NetMessage::ofsChatText, 64), "hi all");
    ASSERT_EQ(PanelDoor.Lines.size(), 1u);
    EXPECT_EQ(PanelDoor.Lines[0].Text, "GRACZ> hi all");
    EXPECT_EQ(PanelDoor.Lines[0].Side, 1);

    // Emptied so that the line sent above is not mistaken for a new one: a kind that is still 0
    // after Escape means nothing was sent.
    OutMessage = {};
    ChatActive = true;
    ChatLine = "never mind";
    Press(VK_ESCAPE);
    EXPECT_FALSE(ChatActive);
    EXPECT_TRUE(ChatLine.empty());
    EXPECT_EQ(KeyCode, 0);
    EXPECT_EQ(OutMessage.Kind(), 0) << "nothing sent";
    EXPECT_EQ(PanelDoor.Lines.size(), 1u);
}

// ChatActive stays true here, so it is the computer's unfinished turn alone that keeps the key out
// of the line.
TEST_F(ChatTyping, NoChatLineIsTypedWhileTheComputerMoves) {
    Sides[2].Kind = 4;
    CurrentSide = 2;
    ChatActive = true;
    ChatLine = "ab";
    AITurnOver = false;
    Press('c');
    EXPECT_EQ(ChatLine, "ab");
}

} // namespace
