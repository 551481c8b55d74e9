// The player's commands inside a turn, through the control's tick as the world runs it: the
// key table of each kind of side, the list views, the group keys, the next unit to act, the
// clicks of each branch with the orders they give and the messages those send (each with
// the seed captured before it was carried out), the group move, the move taken back and
// what forgets it, and the training of a unit.
#include "control/UnitControl.h"
#include "control/UnitControlHooks.h"
#include "control/UnitNetMessages.h"
#include "panel/UnitPanel.h"
#include "platform/PlatformEvents.h"
#include "units/UnitsFixture.h"

#include <bit>
#include <functional>

namespace {

constexpr std::array<int, 11> TypeFrames{4, 2, 3, 3, 3, 9, 5, 5, 3, 3, 4};

// What SendToAll sent, in order; each send may move the generator on (as a command that
// draws numbers would), so that a seed captured once for several messages shows.
std::vector<NetMessage> Sent;
// The group move test alone turns this on; SetUp turns it off again, since the flag outlives the
// test that set it.
bool DrawBetweenSends = false;
// Stands in for the network through the OnSendToAll hook. The message is copied before the
// generator steps, so the seed it carries stays the one captured by the sender, and a later
// message can match only if its own seed was read after this send.
void RecordSent(const NetMessage& m) {
    Sent.push_back(m);
    if (DrawBetweenSends) RandSeed = RandSeed * 134775813u + 1u;
}

// Copies the matching messages in the order they were sent and leaves Sent as it is, so a test can
// check the total number of messages as well as those of one kind.
std::vector<NetMessage> SentOfKind(uint8_t kind) {
    std::vector<NetMessage> out;
    for (const NetMessage& m : Sent)
        if (m.Kind() == kind) out.push_back(m);
    return out;
}

// The control, map, panel and input are globals shared by all tests, so the fixture puts them back
// to a known idle state before each one. Tests then feed input through Key and Click and read the
// outcome from the globals and from Sent.
class ControlCommands : public UnitsTest {
protected:
    void SetUp() override {
        // The base fixture goes first, so that the values set below have the last word.
        UnitsTest::SetUp();
        KnowTypeSets("inf", TypeFrames);
        // One type with default values is enough: tests change the fields of a placed unit instead
        // of describing further types.
        LoadCatalogue(CatalogueText({TTypeSpec{}}));
        Control.ResetBattle();
        Map.BriefingDone = true;
        KeyCode = 0;
        AltDown = false;
        MouseButton = 0;
        ButtonUp = true;
        PauseCount = 0;
        ChatActive = false;
        ChatLine.clear();
        AIChargeDone = true;
        AITurnOver = false;
        // Every hex starts as seen; a test that needs a hidden enemy clears the flag on that one
        // hex.
        for (MapHexType& h : Map.Hexes) h.Seen = 1;
        PanelSetMessagesVisible(false);
        PanelSetMiniMapVisible(false);
        PanelSetDescriptionVisible(false);
        PanelSetMarkerVisible(false);
        // A fresh panel, so that an equipment box opened by an earlier test cannot satisfy a later
        // check that it is open.
        Panel = TPanel();
        Sent.clear();
        DrawBetweenSends = false;
        // Hooked up last, after Sent was emptied, so nothing sent during the set-up is counted.
        OnSendToAll = RecordSent;
    }
    void TearDown() override {
        // Unhooked before the base fixture cleans up, so nothing sent from there reaches the
        // recorder.
        OnSendToAll = nullptr;
        UnitsTest::TearDown();
    }
    // Tests keep indices and fetch the unit anew each time, because placing another unit may move
    // the stored ones. The index is not checked: -1 must not be passed.
    static ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
    // The marks as these tests meet them: 0 none, 1 a hex the unit can reach (or, in the
    // deployment view, a free hex of the own zone), 2 the selected unit's own hex, 3 an enemy to
    // attack, 4 an enemy to charge.
    static uint8_t MarkAt(int32_t c, int32_t r) { return Map.GetHex(c, r).Mark; }

    // A tick of the control with the key pressed.
    static void Key(uint16_t key, bool alt = false) {
        // KeyCode is left as the tick leaves it: 0 means that the key was consumed, the old value
        // that it was not. An unconsumed key is still there at the next tick, even one run by
        // Click.
        KeyCode = key;
        AltDown = alt;
        Control.ControlTick();
        AltDown = false;
    }
    // A click (pressed and released before the tick) on the hex's centre, then a tick.
    static void Click(int32_t c, int32_t r, uint8_t button = 1) {
        // The mouse is in view coordinates, so the scroll is taken off the map position. The hex
        // must not lie left of or above the view: a centre at 90 with a scroll of 100 gives -10,
        // which wraps to 65526 in 16 bits.
        MouseX = uint16_t(Map.HexCentreX(c, r) - Ground.ScrollX);
        MouseY = uint16_t(Map.HexCentreY(c, r) - Ground.ScrollY);
        MouseButton = button;
        ButtonUp = true;
        Control.ControlTick();
    }
    // Updates until no unit walks, and does no update at all if none is walking. The limit of 200
    // keeps a walk that does not end from hanging the run; the caller's next check then fails
    // instead.
    static void WalkAll() {
        for (int i = 0; i < 200; ++i) {
            bool walking = false;
            for (const ActiveDataType& u : Active.Units) walking = walking || u.Walking;
            if (!walking) return;
            Active.UpdateUnits();
        }
    }
};

// ---- Keys ----

TEST_F(ControlCommands, EachKindOfSideHasItsOwnKeyTable) {
    // One bit for each switch a key can flip, so that a whole row's effect is a single number.
    enum : unsigned { Msg = 1, MiniMap = 2, Desc = 4, Marker = 8, Strength = 16, Sight = 32, Chat = 64 };
    // Kind is 1 for the local player, 2 for a network player and 4 for the computer. A row with
    // toggled 0 and the same state before and after says that the key does nothing there.
    const struct {
        const char* what;
        uint8_t kind;
        uint8_t state;
        bool paused;
        uint16_t key;
        unsigned toggled;
        uint8_t stateAfter;
    } cases[] = {
        // The local player.
        {"D", 1, gsBattle, false, 'D', Msg, gsBattle},
        {"I", 1, gsBattle, false, 'I', Strength, gsBattle},
        {"I paused", 1, gsBattle, true, 'I', 0, gsBattle},
        {"M", 1, gsBattle, false, 'M', MiniMap, gsBattle},
        {"M paused", 1, gsBattle, true, 'M', 0, gsBattle},
        {"Q", 1, gsBattle, false, 'Q', Desc, gsBattle},
        {"Q paused", 1, gsBattle, true, 'Q', 0, gsBattle},
        {"S paused", 1, gsBattle, true, 'S', Marker, gsBattle},
        {"Z paused", 1, gsBattle, true, 'Z', Sight, gsBattle},
        {"W", 1, gsBattle, false, 'W', Chat, gsBattle},
        {"E into deployment", 1, gsBattle, false, 'E', 0, gsDeploy},
        {"E out of deployment", 1, gsDeploy, false, 'E', 0, gsBattle},
        {"E from recruiting to deployment", 1, gsRecruit, false, 'E', 0, gsDeploy},
        {"R into recruiting", 1, gsBattle, false, 'R', 0, gsRecruit},
        {"R out of recruiting", 1, gsRecruit, false, 'R', 0, gsBattle},
        {"space in deployment", 1, gsDeploy, false, VK_SPACE, 0, gsDeploy},
        // The network player moves.
        {"net: space out of deployment", 2, gsDeploy, false, VK_SPACE, 0, gsBattle},
        {"net: space out of recruiting", 2, gsRecruit, false, VK_SPACE, 0, gsBattle},
        {"net: space paused", 2, gsDeploy, true, VK_SPACE, 0, gsDeploy},
        {"net: space in the battle view", 2, gsBattle, false, VK_SPACE, 0, gsBattle},
        {"net: D", 2, gsBattle, false, 'D', Msg, gsBattle},
        {"net: I", 2, gsBattle, false, 'I', Strength, gsBattle},
        {"net: M paused", 2, gsBattle, true, 'M', 0, gsBattle},
        {"net: Q", 2, gsBattle, false, 'Q', Desc, gsBattle},
        {"net: S", 2, gsBattle, false, 'S', Marker, gsBattle},
        {"net: W", 2, gsBattle, false, 'W', Chat, gsBattle},
        {"net: Z", 2, gsBattle, false, 'Z', Sight, gsBattle},
        {"net: E into deployment", 2, gsBattle, false, 'E', 0, gsDeploy},
        {"net: no way back with E", 2, gsDeploy, false, 'E', 0, gsDeploy},
        {"net: no R", 2, gsBattle, false, 'R', 0, gsBattle},
        // The computer moves.
        {"computer: space out of deployment", 4, gsDeploy, false, VK_SPACE, 0, gsBattle},
        {"computer: space out of recruiting", 4, gsRecruit, false, VK_SPACE, 0, gsBattle},
        {"computer: E out of deployment", 4, gsDeploy, false, 'E', 0, gsBattle},
        {"computer: no way into deployment", 4, gsBattle, false, 'E', 0, gsBattle},
        {"computer: I", 4, gsBattle, false, 'I', Strength, gsBattle},
        {"computer: I paused", 4, gsBattle, true, 'I', 0, gsBattle},
        {"computer: Q paused", 4, gsBattle, true, 'Q', 0, gsBattle},
        {"computer: M paused", 4, gsBattle, true, 'M', MiniMap, gsBattle},
        {"computer: S", 4, gsBattle, false, 'S', Marker, gsBattle},
        {"computer: Z", 4, gsBattle, false, 'Z', Sight, gsBattle},
        {"computer: no D", 4, gsBattle, false, 'D', 0, gsBattle},
        {"computer: no W", 4, gsBattle, false, 'W', 0, gsBattle},
    };
    // E and R open their views only when there is something to list, so the reserve and the
    // current shop each get one entry.
    Active.Reserve.resize(1);
    Active.Shops.resize(1);
    Active.Shops[0].ShopId = 1;
    Active.Shops[0].Units.resize(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sides[1].Kind = c.kind;
        CurrentSide = 1;
        Active.SetCurrentShop(0);
        GameState = c.state;
        NetGameRunning = true;
        PauseCount = c.paused ? 1 : 0;
        ChatActive = false;
        // Without this the M row would leave the map on, and the later row for R into recruiting
        // would see it go off: a toggle of 2 where 0 is expected.
        PanelSetMiniMapVisible(false); // recruiting turns it off
        TurnCounter = 1;
        auto now = [] {
            return (PanelMessagesVisible() ? Msg : 0u) | (PanelMiniMapVisible() ? MiniMap : 0u) |
                   (PanelDescriptionVisible() ? Desc : 0u) | (PanelMarkerVisible() ? Marker : 0u) |
                   (Active.GetShowStrengthBars() ? Strength : 0u) | (Map.GetShowSight() ? Sight : 0u) |
                   (ChatActive ? Chat : 0u);
        };
        // Switches carry over from row to row, so the change is compared and not the value. The
        // first D takes the messages from 0 to 1 and the network player's D from 1 to 0, and the
        // exclusive or is 1 both times.
        const unsigned before = now();
        Key(c.key);
        EXPECT_EQ(now() ^ before, c.toggled);
        EXPECT_EQ(GameState, c.stateAfter);
        EXPECT_EQ(TurnCounter, 1) << "no turn ends";
        if (c.toggled & Chat) {
            EXPECT_EQ(ChatAddressee, 0);
            EXPECT_TRUE(ChatLine.empty());
            EXPECT_EQ(KeyCode, 0);
        }
        // A key that changed the view must be consumed, or the next tick would act on it again and
        // could switch straight back.
        if (c.stateAfter != c.state) {
            EXPECT_EQ(KeyCode, 0);
        }
    }
}

TEST_F(ControlCommands, TheListViewsMarkTheirHexesAndTheWayBackClearsTheSelectionAndEndsTheTick) {
    const int32_t a = PlaceUnit(1, 2, 2);
    // Hexes are stored row by row, so the index is row times columns plus column. Three kinds are
    // set up: free in the own zone, in the other side's zone, and in the own zone but occupied;
    // only the first may be marked.
    Map.Hexes[size_t(5 * Map.Columns + 3)].Zone = 1; // (3, 5): a free hex of the local side
    Map.Hexes[size_t(5 * Map.Columns + 4)].Zone = 2;
    Map.Hexes[size_t(2 * Map.Columns + 2)].Zone = 1; // taken by the unit
    Control.ShowSelection(a);
    Active.Reserve.resize(1);
    Key('E');
    ASSERT_EQ(GameState, gsDeploy);
    EXPECT_EQ(MarkAt(3, 5), 1);
    EXPECT_EQ(MarkAt(4, 5), 0);
    // The hex held mark 2 from the selection and lies in the own zone, so 0 shows both that the
    // old marks were cleared and that an occupied hex is not offered.
    EXPECT_EQ(MarkAt(2, 2), 0) << "the selection's marks are gone";

    // Back: nothing selected; the click waiting in the same tick is left for the next.
    MouseButton = 1;
    Key('E');
    EXPECT_EQ(GameState, gsBattle);
    // The selection is held twice, in the control and in the active data, and both must be dropped
    // together.
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_EQ(MarkAt(3, 5), 0);
    EXPECT_EQ(MouseButton, 1) << "the rest of the tick was skipped";
    // The unused press is taken away by hand, or the next tick would treat it as a click.
    MouseButton = 0;

    // Recruiting turns the small map off.
    Active.Shops.resize(1);
    Active.Shops[0].Units.resize(2);
    Active.SetCurrentShop(0);
    PanelSetMiniMapVisible(true);
    // Set here to show that entering recruiting drops the group selection too.
    U(a).GroupSelected = true;
    Key('R');
    EXPECT_EQ(GameState, gsRecruit);
    EXPECT_FALSE(PanelMiniMapVisible());
    EXPECT_FALSE(U(a).GroupSelected);

    // Empty lists open nothing.
    GameState = gsBattle;
    // The shop stays the current one but has no units, so it is the empty list that keeps the view
    // closed.
    Active.Reserve.clear();
    Active.Shops[0].Units.clear();
    for (uint16_t key : {uint16_t('E'), uint16_t('R')}) {
        Key(key);
        EXPECT_EQ(GameState, gsBattle);
        EXPECT_EQ(KeyCode, key) << "not consumed";
    }
}

TEST_F(ControlCommands, TheDigitKeysKeepAndRecallGroupsButNotInASimultaneousTurn) {
    const int32_t a = PlaceUnit(1, 1, 1);
    const int32_t b = PlaceUnit(1, 3, 1);
    const int32_t c = PlaceUnit(1, 5, 1);
    const int32_t enemy = PlaceUnit(1, 8, 8, 2);
    // Group membership is a flag on each unit, so the stored group comes out in index order, a
    // before c, whatever the order of selecting.
    U(c).GroupSelected = U(a).GroupSelected = true;
    Key('3', true);
    EXPECT_EQ(Control.Groups[3], (GroupDataType{a, c}));
    EXPECT_TRUE(Control.Groups[4].empty());

    // Written directly to put entries into the group that a recall has to pass over. Units can
    // change or go after a group was stored, so each index is checked when it is recalled.
    Control.Groups[5] = {b, enemy, 99}; // the enemy cannot be selected; 99 is no unit
    Control.ShowSelection(b);
    Key('5');
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_EQ(MarkAt(3, 1), 0);
    // A recall replaces the present group selection and does not add to it: a and c lose their
    // flags.
    EXPECT_FALSE(U(a).GroupSelected);
    EXPECT_TRUE(U(b).GroupSelected);
    EXPECT_FALSE(U(c).GroupSelected);
    EXPECT_FALSE(U(enemy).GroupSelected);

    // Group 3 still holds a and c, so a recall that worked would deselect b; b keeping its flag
    // proves that the key did nothing.
    GameMode = 2;
    Key('3');
    EXPECT_TRUE(U(b).GroupSelected) << "the group keys are off";
    Key('7', true);
    EXPECT_TRUE(Control.Groups[7].empty());
}

TEST_F(ControlCommands, AAndNSelectAndCentreTheNextUnitThatCanStillAct) {
    // The map has to be large enough that centring on (30, 30) must scroll the view both ways.
    Ground.TilesX = 40;
    Ground.TilesY = 30;
    MakeGrid(40, 40);
    for (MapHexType& h : Map.Hexes) h.Seen = 1;
    const int32_t a = PlaceUnit(1, 1, 1);
    const int32_t far = PlaceUnit(1, 30, 30);
    // A looks for a unit that may attack and N for one that may move. With one unit limited to
    // each, both keys have exactly one right answer.
    U(far).Action = uaMoveOnly; // may walk, not attack
    const int32_t foe = PlaceUnit(1, 2, 1, 2);
    U(a).Action = uaAttackOnly;
    (void)foe;
    // Starting from the later unit makes the search for the next one wrap round to the start of
    // the list.
    Control.Selected = far;
    Key('A');
    EXPECT_EQ(Control.Selected, a);
    EXPECT_EQ(KeyCode, 0);
    EXPECT_EQ(MarkAt(1, 1), 2);
    EXPECT_EQ(MarkAt(2, 1), 3);

    Key('N');
    EXPECT_EQ(Control.Selected, far);
    EXPECT_EQ(MarkAt(30, 30), 2);
    EXPECT_GT(Ground.ScrollX, 0) << "the view went to the unit";
    EXPECT_GT(Ground.ScrollY, 0);

    // The other own unit may only attack, so N has no candidate left; the selection stays as it
    // was.
    U(far).Action = uaDone;
    Key('N');
    EXPECT_EQ(KeyCode, 'N') << "no unit can move: the key is left";
    EXPECT_EQ(Control.Selected, far);
}

// ---- The selection's marks ----

TEST_F(ControlCommands, TheSelectionMarksWhatTheUnitsActionStillAllows) {
    const struct {
        const char* what;
        uint8_t action;
        bool reach, attack;
        uint8_t walkerMark; // the walking-unit rule comes with the movement range
    } cases[] = {
        {"move and attack", uaFresh, true, true, 0},
        {"move only", uaMoveOnly, true, false, 0},
        {"attack only", uaAttackOnly, false, true, 3},
        {"nothing", uaDone, false, false, 0},
    };
    // An enemy still walking to a neighbouring hex is passed over while the movement range is
    // worked out. With attack only there is no such range, and the hex gets mark 3 like that of
    // any enemy beside the unit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Units and grid are both made anew for each row, so no mark or occupied hex is left from
        // the row before.
        Active.Units.clear();
        MakeGrid(12, 10);
        for (MapHexType& h : Map.Hexes) h.Seen = 1;
        const int32_t a = PlaceUnit(1, 4, 4);
        PlaceUnit(1, 5, 4, 2); // an enemy beside it
        // An enemy walking to the hex beside it: no target while on its way there.
        const int32_t walker = PlaceUnit(1, 8, 4, 2);
        // A walk in progress, built by hand: the map already lists the unit on its destination
        // hex, while the unit's own column and row are still those it left.
        U(walker).Walking = true;
        U(walker).DestColumn = 3;
        U(walker).DestRow = 4;
        Map.SetHexUnit(8, 4, -1);
        Map.SetHexUnit(3, 4, walker);
        U(a).Action = c.action;
        // Set beforehand to show that becoming the single selection takes a unit out of the group.
        U(a).GroupSelected = true;
        Control.ShowSelection(a);
        EXPECT_EQ(Control.Selected, a);
        EXPECT_EQ(Active.SelectedUnit, a);
        EXPECT_FALSE(U(a).GroupSelected);
        EXPECT_EQ(MarkAt(4, 4), 2);
        EXPECT_EQ(MarkAt(4, 3) == 1, c.reach);
        EXPECT_EQ(MarkAt(5, 4) == 3, c.attack);
        EXPECT_EQ(MarkAt(3, 4), c.walkerMark) << "where another side's unit walks to";
    }
}

// ---- Clicks ----

TEST_F(ControlCommands, AClickWithNothingSelectedSelectsOwnPointsAtSeenAndGroupMovesOnHidden) {
    const int32_t own = PlaceUnit(1, 2, 2);
    const int32_t seen = PlaceUnit(1, 6, 2, 2);
    const int32_t hidden = PlaceUnit(1, 9, 7, 2);
    const int32_t mate = PlaceUnit(1, 2, 7);
    // The unit stays on the map's hex; only the local player's sight of it is removed.
    Map.Hexes[size_t(7 * Map.Columns + 9)].Seen = 0;

    Click(6, 2);
    EXPECT_EQ(Control.Pointed, seen);
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_EQ(MouseButton, 0);

    // The first click left the seen enemy here, so it is reset to tell whether the next click
    // points at anything.
    Control.Pointed = -1;
    U(mate).GroupSelected = true;
    Sent.clear();
    // With a group selected, a hex holding an unseen enemy is treated as a place to go to. The
    // click message still goes out first, because it depends on the map's entry and not on sight.
    Click(9, 7);
    EXPECT_EQ(Control.Pointed, -1) << "a hidden enemy is not pointed at";
    EXPECT_TRUE(U(mate).Walking) << "the group walks towards its hex";
    EXPECT_FALSE(U(mate).GroupSelected);
    ASSERT_EQ(Sent.size(), 2u);
    EXPECT_EQ(Sent[0].Kind(), nmClicked) << "a unit was found on the hex";
    EXPECT_EQ(Sent[1].Kind(), nmMove);
    (void)hidden;

    Sent.clear();
    Click(2, 2);
    EXPECT_EQ(Control.Selected, own);
    EXPECT_EQ(MarkAt(2, 2), 2);
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Kind(), nmClicked);
    EXPECT_EQ(Sent[0].GetInt(NetMessage::ofsArg1), 2);
    EXPECT_EQ(Sent[0].GetInt(NetMessage::ofsArg2), 2);
}

TEST_F(ControlCommands, AMoveOrderSendsItsSeedBeforeTheWalkAndCanBeTakenBack) {
    const int32_t a = PlaceUnit(1, 2, 2);
    // An uneven value, so that giving back the full allowance in place of the saved rest would be
    // noticed.
    U(a).MovementLeft = 3.5f; // a fraction of a point left from an earlier step
    Control.ShowSelection(a);
    ASSERT_EQ(MarkAt(4, 2), 1);
    RandSeed = 0xBEEF;
    Click(4, 2);
    ASSERT_EQ(Sent.size(), 1u) << "no unit on the hex: no message 20";
    EXPECT_EQ(Sent[0].Kind(), nmMove);
    EXPECT_EQ(Sent[0].Seed(), 0xBEEFu);
    EXPECT_EQ(Sent[0].GetInt(NetMessage::ofsArg1), a);
    EXPECT_EQ(Sent[0].GetInt(NetMessage::ofsArg2), 4);
    EXPECT_EQ(Sent[0].GetInt(NetMessage::ofsArg3), 2);
    EXPECT_TRUE(U(a).Walking);
    // The undo is recorded when the order is given, before the first step, since it needs the old
    // hex and the old movement.
    EXPECT_EQ(Control.UndoUnit, a);
    EXPECT_EQ(Control.UndoColumn, 2);
    EXPECT_EQ(Control.UndoRow, 2);
    WalkAll();
    ASSERT_EQ(U(a).Column, 4);
    ASSERT_LT(U(a).MovementLeft, 3.5f);

    // Taking back restores three things together: the unit's position, its movement, and the map's
    // entries for both hexes. If the map were left out, the old hex would look free and the new
    // one occupied.
    Key('C');
    EXPECT_EQ(U(a).Column, 2);
    EXPECT_EQ(U(a).Row, 2);
    EXPECT_FLOAT_EQ(U(a).MovementLeft, 3.5f);
    EXPECT_EQ(Map.GetHexUnit(2, 2), a);
    EXPECT_EQ(Map.GetHexUnit(4, 2), -1);
    EXPECT_EQ(Control.UndoUnit, -1);
    EXPECT_EQ(Control.Selected, -1);

    // Once only; and not in a network game, where the peer has walked it already.
    Key('C');
    EXPECT_EQ(U(a).Column, 2);
    Control.ShowSelection(a);
    Click(4, 2);
    WalkAll();
    // In a network game the key is refused without dropping the record, so UndoUnit still names
    // the unit afterwards.
    NetGameRunning = true;
    Key('C');
    EXPECT_EQ(U(a).Column, 4);
    EXPECT_EQ(Control.UndoUnit, a);
}

// Each row first makes a real move, so that there is an undo to lose, and then calls the control
// or the map directly. No click or mark is involved, so the forgetting must lie in the called
// function itself.
TEST_F(ControlCommands, TheUndoIsForgottenByOrdersTheTurnAFallenTargetAndATakenHex) {
    const struct {
        const char* what;
        std::function<void(int32_t unit, int32_t enemy)> act;
    } cases[] = {
        {"an attack order", [](int32_t u, int32_t e) { Control.OrderAttack(u, e); }},
        {"a charge order", [](int32_t u, int32_t e) { Control.OrderCharge(u, e); }},
        {"a group move", [](int32_t, int32_t) { Control.GroupMoveTo(0, 9); }},
        {"the next turn", [](int32_t, int32_t) { Control.NextTurn(); }},
        {"a target falling on a unit",
         [](int32_t, int32_t e) {
             // The patch covers just the enemy's hex. The unit that moved is not hit, and its undo
             // is dropped all the same.
             MapTargetType t;
             t.PatchLeft = t.PatchRight = Active.Units[size_t(e)].Column;
             t.PatchTop = t.PatchBottom = Active.Units[size_t(e)].Row;
             t.Patch = {128 + 63};
             Map.Targets = {t};
             Map.TargetFallen(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Active.Units.clear();
        MakeGrid(12, 10);
        for (MapHexType& h : Map.Hexes) h.Seen = 1;
        // The row with the next turn may hand the turn to another side, so it is given back before
        // each row.
        CurrentSide = 1;
        const int32_t a = PlaceUnit(1, 2, 2);
        const int32_t enemy = PlaceUnit(1, 7, 7, 2);
        U(a).AttacksPerTurn = 1;
        Control.OrderMove(a, 4, 4);
        WalkAll();
        ASSERT_EQ(Control.UndoUnit, a);
        c.act(a, enemy);
        EXPECT_EQ(Control.UndoUnit, -1);
    }

    // The old hex taken since, or the unit fallen: nothing is undone.
    for (bool fallen : {false, true}) {
        SCOPED_TRACE(fallen ? "fallen" : "hex taken");
        Active.Units.clear();
        MakeGrid(12, 10);
        const int32_t a = PlaceUnit(1, 2, 2);
        Control.OrderMove(a, 4, 2);
        WalkAll();
        // Stays -1 for the fallen unit, so one check of the old hex serves both cases: still
        // empty, or still held by the newcomer.
        int32_t other = -1;
        if (fallen)
            U(a).Strength = 0;
        else
            other = PlaceUnit(1, 2, 2);
        Control.UndoMove();
        EXPECT_EQ(U(a).Column, 4);
        EXPECT_EQ(Map.GetHexUnit(2, 2), other);
        EXPECT_EQ(Control.UndoUnit, -1);
    }
}

TEST_F(ControlCommands, AnAttackOrChargeOnAMarkedEnemySendsItsOrderAndPointsAtIt) {
    const struct {
        const char* what;
        uint8_t mark;
        uint8_t kind; // 0: no order
    } cases[] = {
        {"attack", 3, nmAttack},
        {"charge", 4, nmCharge},
        {"out of reach", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Active.Units.clear();
        MakeGrid(12, 10);
        for (MapHexType& h : Map.Hexes) h.Seen = 1;
        const int32_t a = PlaceUnit(1, 2, 2);
        const int32_t enemy = PlaceUnit(1, c.mark == 3 ? 3 : 6, 2, 2);
        U(a).AttacksPerTurn = 1;
        U(a).CanCharge = true;
        Control.ShowSelection(a);
        const int32_t ec = U(enemy).Column;
        // Overwrites what the selection worked out, so that the mark alone decides which order the
        // click gives.
        Map.SetHexMark(ec, 2, c.mark);
        // Set by hand in place of making a move; an order must clear it, while a click that only
        // points must leave it.
        Control.UndoUnit = a;
        U(a).GroupSelected = true;
        Sent.clear();
        RandSeed = 77;
        Click(ec, 2);
        EXPECT_EQ(Control.Pointed, enemy);
        EXPECT_FALSE(U(a).GroupSelected);
        const std::vector<NetMessage> orders = c.kind ? SentOfKind(c.kind) : std::vector<NetMessage>{};
        // A click on a unit sends its own message first, and an order adds one: two messages for
        // an attack or a charge, one for an enemy out of reach.
        ASSERT_EQ(Sent.size(), c.kind ? 2u : 1u);
        EXPECT_EQ(Sent[0].Kind(), nmClicked);
        if (!c.kind) {
            EXPECT_EQ(Control.UndoUnit, a) << "no order, nothing forgotten";
            continue;
        }
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].Seed(), 77u);
        EXPECT_EQ(orders[0].GetInt(NetMessage::ofsArg1), a);
        EXPECT_EQ(orders[0].GetInt(NetMessage::ofsArg2), enemy);
        EXPECT_EQ(Control.UndoUnit, -1);
        // The attack is counted at once, while a charge first has to walk and shows only as a
        // walking unit in the charging state.
        if (c.kind == nmAttack)
            EXPECT_EQ(U(a).AttacksMade, 1);
        else
            EXPECT_TRUE(U(a).Walking && U(a).Action == uaCharging);
    }
}

TEST_F(ControlCommands, ASelectedUnitClickedOnAnEmptyHexMovesOnlyToAReachableOne) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t b = PlaceUnit(1, 2, 5);
    Control.ShowSelection(a);
    U(b).GroupSelected = true;
    // A click out of reach drops everything, the group included, and does not turn into a group
    // move: nothing is sent.
    Click(11, 9); // beyond its reach
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_EQ(MarkAt(2, 2), 0);
    EXPECT_FALSE(U(a).Walking);
    EXPECT_FALSE(U(b).GroupSelected);
    EXPECT_TRUE(Sent.empty());

    // Another own unit takes the selection; the selected one clicked again beside a
    // current shop keeps it as it is.
    Control.ShowSelection(a);
    Click(2, 5);
    EXPECT_EQ(Control.Selected, b);
    Active.Shops.resize(1);
    Active.SetCurrentShop(0);
    // A probe on a hex far from the unit. Showing the selection again clears all marks, so the 4
    // survives only if the click was ignored.
    Map.SetHexMark(0, 0, 4);
    Click(2, 5);
    EXPECT_EQ(MarkAt(0, 0), 4) << "nothing changed";
    Active.SetCurrentShop(-1);
    Click(2, 5);
    EXPECT_EQ(MarkAt(0, 0), 0) << "shown again";
    EXPECT_EQ(Control.Selected, b);
}

TEST_F(ControlCommands, AUnitPassingThroughIsNotClickedAndAHeldPressWaitsForItsRelease) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t walker = PlaceUnit(1, 2, 5);
    // The destination hex belongs to the walker from the first moment, while its column stays at 2
    // until it gets there. A click compares the two and ignores a unit that is not yet where the
    // map lists it.
    Active.MoveUnit(walker, 4, 5, false);
    ASSERT_EQ(Map.GetHexUnit(4, 5), walker);
    ASSERT_EQ(U(walker).Column, 2) << "still on its way";
    Click(4, 5);
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(MouseButton, 0) << "consumed all the same";

    // Nothing selected: a press still held may become a drag, and waits.
    MouseX = uint16_t(Map.HexCentreX(2, 2));
    // Click cannot be used here because it releases the button. The hex centre is taken without
    // the scroll, so the view must stand at the map's origin.
    MouseY = uint16_t(Map.HexCentreY(2, 2));
    MouseButton = 1;
    ButtonUp = false;
    Control.ControlTick();
    EXPECT_EQ(MouseButton, 1);
    EXPECT_EQ(Control.Selected, -1);
    // The same press is still waiting in MouseButton, so the release alone completes the click.
    ButtonUp = true;
    Control.ControlTick();
    EXPECT_EQ(Control.Selected, a);
}

TEST_F(ControlCommands, TheRightButtonOpensTheEquipmentBoxOnAUnitAndDeselectsElsewhere) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t b = PlaceUnit(1, 5, 5);
    Click(5, 5, 2);
    EXPECT_TRUE(Panel.EquipmentVisible);
    EXPECT_EQ(Panel.EquipmentUnit, b);
    EXPECT_EQ(MouseButton, 0);

    Control.ShowSelection(a);
    U(b).GroupSelected = true;
    // An empty hex: the right button now clears both the single and the group selection, and the
    // marks with them.
    Click(8, 8, 2);
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_FALSE(U(b).GroupSelected);
    EXPECT_EQ(MarkAt(2, 2), 0);
}

TEST_F(ControlCommands, InASimultaneousTurnTheActorIsReselectedAndThereAreNoGroupMoves) {
    GameMode = 2;
    const int32_t actor = PlaceUnit(1, 2, 2);
    const int32_t mate = PlaceUnit(1, 2, 6);
    PlaceUnit(1, 4, 2, 2); // an enemy it can attack after its step
    // Without an attack left after its step the actor would be finished, and the turn could end
    // before the clicks below.
    U(actor).AttackAfterMove = true;
    U(actor).Sight = 3; // it sees the enemy from where it arrives
    Control.ShowSelection(actor);
    Click(3, 2);
    ASSERT_EQ(SimultaneousActor, actor);
    EXPECT_EQ(U(mate).Action, uaDone) << "the others lost their orders";
    WalkAll();
    ASSERT_EQ(CurrentSide, 1) << "it can still attack or move: the turn goes on";

    Control.DeselectAll();
    // Clicking the mate selects the actor instead, at the hex it walked to: once one unit has
    // acted, no other may be chosen in this turn.
    Click(2, 6);
    EXPECT_EQ(Control.Selected, actor);
    EXPECT_EQ(MarkAt(3, 2), 2);

    Control.DeselectAll();
    Active.DeselectUnit();
    U(mate).GroupSelected = true;
    Sent.clear();
    // In an ordinary turn a click with a group and no single selection starts a group move; here
    // it must neither move a unit nor send anything.
    Click(9, 9);
    EXPECT_FALSE(U(mate).Walking);
    EXPECT_TRUE(Sent.empty());
}

TEST_F(ControlCommands, OnTheOtherSidesTurnAClickOnlyLooksAndTheRightButtonDeselects) {
    const int32_t own = PlaceUnit(1, 2, 2);
    const int32_t foe = PlaceUnit(1, 6, 6, 2);
    const int32_t hiddenFoe = PlaceUnit(1, 9, 9, 2);
    Map.Hexes[size_t(9 * Map.Columns + 9)].Seen = 0;
    Sides[2].Kind = 2;
    CurrentSide = 2;
    Click(2, 2);
    EXPECT_EQ(Control.Selected, own);
    EXPECT_EQ(Active.SelectedUnit, own);
    EXPECT_EQ(MarkAt(2, 2), 2);
    // In the own turn a neighbouring hex would be marked as reachable; while another side moves,
    // no orders are offered.
    EXPECT_EQ(MarkAt(3, 2), 0) << "only its own hex";
    Click(6, 6);
    EXPECT_EQ(Control.Pointed, foe);
    EXPECT_EQ(Control.Selected, own);
    EXPECT_TRUE(Sent.empty());
    Click(2, 2, 2);
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_EQ(MarkAt(2, 2), 0);
    Control.Pointed = -1;
    Click(9, 9);
    EXPECT_EQ(Control.Pointed, -1) << "unseen, with nothing selected";
    // Sight decides only while nothing is selected. With a selection in place the same click does
    // point at the unseen enemy.
    Control.Selected = own;
    Click(9, 9);
    EXPECT_EQ(Control.Pointed, hiddenFoe);

    // The computer's turn runs through its own branch, so the right button is checked there as
    // well.
    Sides[2].Kind = 4;
    Control.ShowSelection(own);
    Click(5, 5, 2);
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_EQ(MarkAt(2, 2), 0);
    EXPECT_EQ(MouseButton, 0);
}

// ---- The group move ----

TEST_F(ControlCommands, AGroupMoveSendsOneMoveAUnitNearestFirstEachWithItsOwnSeed) {
    MakeGrid(20, 12);
    // Distances to (10, 5): a 4, b 4, c 2, and the leader riding with a 4; the pairwise
    // exchange walks c, b, a (b before a although a comes first in the list and is as
    // far), and the leader goes with a.
    const int32_t a = PlaceUnit(1, 6, 5);
    const int32_t b = PlaceUnit(1, 14, 5);
    const int32_t c = PlaceUnit(1, 12, 5);
    const int32_t carried = PlaceUnit(1, 6, 5, 1, true);
    // The link goes both ways, and both ends must be set. Four units are selected but three
    // messages are expected, since the carried leader sends none of its own.
    U(a).Leader = carried;
    U(carried).Carrier = a;
    const int32_t idle = PlaceUnit(1, 0, 0); // not in the group
    for (int32_t u : {a, b, c, carried}) U(u).GroupSelected = true;
    ASSERT_EQ(Map.HexDistance(6, 5, 10, 5), 4);
    ASSERT_EQ(Map.HexDistance(14, 5, 10, 5), 4);
    ASSERT_EQ(Map.HexDistance(12, 5, 10, 5), 2);
    // A unit outside the group, so the undo must be dropped by the group order itself and not
    // because its own unit moved.
    Control.UndoUnit = idle;
    DrawBetweenSends = true;
    RandSeed = 1000;
    Click(10, 5);
    const std::vector<NetMessage> moves = SentOfKind(nmMove);
    ASSERT_EQ(moves.size(), 3u);
    // The list starts as a, b, c with distances 4, 4, 2. Comparing a with c exchanges them, giving
    // c, b, a, and the tie between b and a is then left alone.
    const int32_t order[] = {c, b, a};
    uint32_t seed = 1000;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int32_t u = order[i];
        EXPECT_EQ(moves[i].GetInt(NetMessage::ofsArg1), u);
        EXPECT_EQ(moves[i].Seed(), seed) << "captured for this unit";
        // The same step as in RecordSent: the first message carries 1000 and the second 1000 *
        // 134775813 + 1, which wraps in 32 bits to 1631826825. The match also shows that ordering
        // a move draws no numbers of its own.
        seed = seed * 134775813u + 1u;
        // The message names the hex each unit was really sent to. Only the first can have the
        // clicked one, so the others end up beside it.
        EXPECT_EQ(moves[i].GetInt(NetMessage::ofsArg2), U(u).DestColumn) << "the hex it reached";
        EXPECT_EQ(moves[i].GetInt(NetMessage::ofsArg3), U(u).DestRow);
        EXPECT_LE(Map.HexDistance(U(u).DestColumn, U(u).DestRow, 10, 5), 1);
    }
    EXPECT_EQ(U(c).DestColumn, 10) << "the nearest took the hex itself";
    EXPECT_EQ(Active.CountGroupSelection(), 0);
    EXPECT_EQ(Control.UndoUnit, -1);
    EXPECT_FALSE(U(idle).Walking);
}

// ---- Training ----

TEST_F(ControlCommands, TrainingBuysATenthOfExperienceForAFifthOfThePrice) {
    // Experience is rounded to whole tenths, and training needs 5 to 9 of them: 0.85 counts as 9
    // and becomes 1.0, while 0.45 counts as 4 and is refused. The cost is a fifth of the price
    // with halves rounded to the even number: 12.5 / 5 = 2.5 costs 2, and 17.5 / 5 = 3.5 costs 4,
    // too much for a treasury of 3.
    const struct {
        const char* what;
        float experience;
        float price;
        int32_t treasury;
        std::function<void(int32_t unit)> setUp;
        bool trains;
        float after;
        int32_t treasuryAfter;
    } cases[] = {
        {"half way", 0.5f, 50, 100, nullptr, true, 0.6f, 90},
        {"nine tenths", 0.9f, 50, 100, nullptr, true, 1.0f, 90},
        {"0.85 rounds to 9 tenths", 0.85f, 50, 100, nullptr, true, 1.0f, 90},
        {"full: 10 tenths", 1.0f, 50, 100, nullptr, false, 1.0f, 100},
        {"0.45 is 4 tenths", 0.45f, 50, 100, nullptr, false, 0.45f, 100},
        {"price 12.5: 2.5 rounds to 2", 0.5f, 12.5f, 2, nullptr, true, 0.6f, 0},
        {"price 17.5: 3.5 rounds to 4", 0.5f, 17.5f, 3, nullptr, false, 0.5f, 3},
        {"the exact price", 0.7f, 50, 10, nullptr, true, 0.8f, 0},
        {"trained this turn", 0.5f, 50, 100, [](int32_t u) { Active.Units[size_t(u)].Trained = true; }, false, 0.5f, 100},
        {"an enemy beside it", 0.5f, 50, 100, [this](int32_t) { PlaceUnit(1, 5, 4, 2); }, false, 0.5f, 100},
        {"a fallen enemy beside it", 0.5f, 50, 100,
         [this](int32_t) { Active.Units[size_t(PlaceUnit(1, 5, 4, 2))].Strength = 0; }, true, 0.6f, 90},
        {"the other side's unit", 0.5f, 50, 100, [](int32_t u) { Active.Units[size_t(u)].Side = 2; }, false, 0.5f, 100},
        {"not the local side's turn", 0.5f, 50, 100, [](int32_t) { CurrentSide = 2; }, false, 0.5f, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Active.Units.clear();
        MakeGrid(12, 10);
        CurrentSide = 1;
        const int32_t u = PlaceUnit(1, 4, 4);
        U(u).Experience = c.experience;
        U(u).Price = c.price;
        Treasury = c.treasury;
        if (c.setUp) c.setUp(u);
        // One row marks the unit as trained beforehand, and a refusal must leave that flag
        // standing.
        const bool trainedBefore = U(u).Trained;
        Control.TrainUnit(u);
        EXPECT_FLOAT_EQ(U(u).Experience, c.after);
        EXPECT_EQ(U(u).Trained, c.trains || trainedBefore);
        EXPECT_EQ(Treasury, c.treasuryAfter);
    }
    // Indices that name no unit are ignored. The check after them covers all the rows above as
    // well.
    Control.TrainUnit(-1);
    Control.TrainUnit(99);
    EXPECT_TRUE(Sent.empty()) << "no network game: no message";
}

TEST_F(ControlCommands, InANetworkGameTrainingSendsTheNewExperienceAndUTrainsOnlyAfterUnitZero) {
    // Placed first to get index 0, which the key passes over although the training function
    // accepts it.
    const int32_t zero = PlaceUnit(1, 1, 1);
    const int32_t one = PlaceUnit(1, 4, 4);
    for (int32_t u : {zero, one}) {
        U(u).Experience = 0.5f;
        U(u).Price = 50;
    }
    Treasury = 100;
    NetGameRunning = true;
    Control.ShowSelection(zero);
    Key('U');
    EXPECT_FALSE(U(zero).Trained) << "the key does not train the unit with index 0";
    Control.TrainUnit(zero); // the panel's training page does
    EXPECT_TRUE(U(zero).Trained);

    // Training the first unit was sent as well, so the list is emptied before the second is
    // checked.
    Sent.clear();
    RandSeed = 4242;
    Control.ShowSelection(one);
    Key('U');
    EXPECT_TRUE(U(one).Trained);
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Kind(), nmTrain);
    EXPECT_EQ(Sent[0].Seed(), 4242u);
    EXPECT_EQ(Sent[0].GetInt(NetMessage::ofsArg1), one);
    // The new experience travels as the bits of a float in an integer field, so it is turned back
    // bit by bit and compared exactly.
    EXPECT_EQ(std::bit_cast<float>(Sent[0].GetInt(NetMessage::ofsArg2)), 0.6f);
    // Two trainings at 50 / 5 = 10 each: 100 - 20 = 80. The refused key press cost nothing.
    EXPECT_EQ(Treasury, 80);
}

} // namespace
