// The battle's turns: the hand-over to the next side that takes part, what ends a turn and
// starts the next (in their order, for the side whose turn ends), the kinds of side and
// the three game modes, the control's tick (the time limit, the briefing, the space key and
// the pause, the stalled computer turn and its watchdog, the computer's turn ending through
// its own flags), the units' completion callbacks through their door, the first turn when
// the briefing is over, and the battle won or lost at once.
#include "control/UnitControl.h"
#include "platform/PlatformEvents.h"
#include "units/UnitsFixture.h"

#include <functional>

namespace {

// Frames per state of the test type: Ready 4, Done 2, fidgets 3, Walk 9, Melee 5,
// Shoot 5, Struck 3, Shot 3, Death 4.
constexpr std::array<int, 11> TypeFrames{4, 2, 3, 3, 3, 9, 5, 5, 3, 3, 4};

class ControlTurns : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        KnowTypeSets("inf", TypeFrames);
        LoadCatalogue(CatalogueText({TTypeSpec{}}));
        Control.ResetBattle();
        TurnCounter = 1;
        PauseCount = 0;
        KeyCode = 0;
        Map.BriefingDone = true;
    }
    static ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) Control.ControlTick();
    }
    // A shop for each side, so that the side's own becomes current.
    static void TwoShops() {
        Active.Shops.resize(2);
        Active.Shops[0].ShopId = 2;
        Active.Shops[1].ShopId = 1;
    }
};

// ---- The hand-over ----

TEST_F(ControlTurns, TheTurnPassesToTheNextSideThatTakesPartAndEverySideTriedCounts) {
    const struct {
        const char* what;
        uint8_t kind1, kind2;
        int32_t from, to, turns;
    } cases[] = {
        {"player to computer", 1, 4, 1, 2, 1},
        {"computer to player", 1, 4, 2, 1, 1},
        {"player to network player", 1, 2, 1, 2, 1},
        {"side 2 absent", 1, 0, 1, 1, 2},
        {"side 1 absent", 0, 4, 2, 2, 2},
        {"no side takes part: back where it was, without end", 0, 0, 1, 1, 2},
        {"a side number outside the table goes to side 1", 1, 4, 7, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sides[1].Kind = c.kind1;
        Sides[2].Kind = c.kind2;
        CurrentSide = c.from;
        TurnCounter = 5;
        GameState = gsDeploy;
        Control.NextTurn();
        EXPECT_EQ(CurrentSide, c.to);
        EXPECT_EQ(TurnCounter, 5 + c.turns);
        EXPECT_EQ(GameState, gsBattle);
    }
}

TEST_F(ControlTurns, TheEndingSideRestsAndHealsBeforeItsTurnFlagsAreCleared) {
    // Side 1's turn ends. Its idle unit rests (readiness + 0.1) and heals (+5 up to 80 %);
    // its unit that moved does neither, though NextTurn clears Moved afterwards; side 2's
    // idle unit is not the ending side's and stays as it is. Every unit then has its
    // morale and experience of the turn's start, its whole movement, and a fresh action.
    const int32_t idle = PlaceUnit(1, 1, 1);
    const int32_t moved = PlaceUnit(1, 5, 1);
    const int32_t other = PlaceUnit(1, 9, 8, 2);
    for (int32_t u : {idle, moved, other}) {
        U(u).Strength = 30;
        U(u).Morale = 0.4f;
        U(u).Experience = 0.7f;
        U(u).MovementLeft = 1;
        U(u).MovesMade = 2;
        U(u).AttacksMade = 1;
        U(u).Action = uaDone;
        U(u).Fought = U(u).Supported = false;
    }
    U(moved).Moved = true;
    Control.NextTurn();
    ASSERT_EQ(CurrentSide, 2);
    EXPECT_FLOAT_EQ(U(idle).Readiness, 0.1f);
    EXPECT_EQ(U(idle).Strength, 35);
    EXPECT_FLOAT_EQ(U(moved).Readiness, 0.0f);
    EXPECT_EQ(U(moved).Strength, 30);
    EXPECT_FLOAT_EQ(U(other).Readiness, 0.0f);
    EXPECT_EQ(U(other).Strength, 30);
    for (int32_t u : {idle, moved, other}) {
        SCOPED_TRACE(u);
        EXPECT_FALSE(U(u).Moved);
        EXPECT_EQ(U(u).AttacksMade, 0);
        EXPECT_FLOAT_EQ(U(u).TurnStartMorale, 0.4f);
        EXPECT_FLOAT_EQ(U(u).TurnStartExperience, 0.7f);
        EXPECT_FLOAT_EQ(U(u).MovementLeft, 4.0f);
        EXPECT_EQ(U(u).MovesMade, 0);
        EXPECT_EQ(U(u).Action, uaFresh);
        EXPECT_EQ(U(u).State, usReady);
    }
}

TEST_F(ControlTurns, TheNewSidesKindSetsItsFlagsItsTimeAndItsDamageNumbers) {
    // Ten units in play: a "Time limit" turn of a player lasts 20 x (10 x 3 + 30) ticks.
    for (int32_t i = 0; i < 10; ++i) PlaceUnit(1, i, 1 + i % 2, 1 + i % 2);
    const struct {
        const char* what;
        uint8_t kind;
        uint8_t mode;
        bool damageNumbers, chargeDone, moveDone;
        int32_t timeLeft;
    } cases[] = {
        {"local player, in turns", 1, 0, true, true, true, 77},
        {"local player, time limit", 1, 1, true, true, true, 1200},
        {"network player, time limit", 2, 1, true, true, true, 1200},
        {"computer, time limit", 4, 1, true, false, false, 77},
        {"a kind that plays nothing", 3, 1, false, true, true, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sides[1].Kind = 1;
        Sides[2].Kind = c.kind;
        CurrentSide = 1;
        GameMode = c.mode;
        TimeLeft = 77;
        Active.DamageNumbersOn = !c.damageNumbers;
        AIChargeDone = true;
        AIMoveDone = !c.moveDone;
        AIMeleeDone = AITurnOver = true;
        Control.NextTurn();
        ASSERT_EQ(CurrentSide, 2);
        EXPECT_EQ(Active.DamageNumbersOn, c.damageNumbers);
        EXPECT_EQ(AIChargeDone, c.chargeDone);
        EXPECT_EQ(AIMoveDone, c.moveDone);
        EXPECT_FALSE(AIMeleeDone);
        EXPECT_FALSE(AITurnOver);
        EXPECT_EQ(TimeLeft, c.timeLeft);
    }
}

TEST_F(ControlTurns, ANewTurnStartsWithNothingSelectedMarkedOrPendingAndTheSidesShop) {
    TwoShops();
    const int32_t a = PlaceUnit(1, 2, 2);
    Map.SetHexMark(3, 3, 1);
    Active.SelectUnit(a);
    Control.Selected = Control.Pointed = Control.UndoUnit = a;
    Control.PendingCharges = Control.PendingMoves = Control.PendingAttacks = 3;
    SimultaneousActor = a;
    PendingCombat = 2;
    Control.NextTurn();
    EXPECT_EQ(Map.GetHex(3, 3).Mark, 0);
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_EQ(Control.Pointed, -1);
    EXPECT_EQ(Control.UndoUnit, -1);
    EXPECT_EQ(Control.PendingCharges + Control.PendingMoves + Control.PendingAttacks, 0);
    EXPECT_EQ(SimultaneousActor, -1);
    EXPECT_EQ(PendingCombat, 0);
    EXPECT_EQ(Active.GetCurrentShop(), 0); // the shop of side 2
    EXPECT_TRUE(Map.GetRedrawMap());
}

TEST_F(ControlTurns, EndingTheTurnLeavesTheMessageForThePeerWithTheSeedOfThatMoment) {
    RandSeed = 0x12345678;
    OutMessage = {};
    Control.EndTurn();
    EXPECT_EQ(OutMessage.Kind(), 16);
    EXPECT_EQ(OutMessage.Seed(), 0x12345678u);
    EXPECT_EQ(CurrentSide, 2);
}

// ---- The control's tick ----

TEST_F(ControlTurns, ATimeLimitTurnEndsByItselfOnTheTickItsTimeRunsOut) {
    for (int32_t i = 0; i < 10; ++i) PlaceUnit(1, i, 3);
    GameMode = 1;
    Sides[2].Kind = 2; // a network player: its side's turn is not ended by this machine
    CurrentSide = 2;
    Control.NextTurn(); // the local player's turn: 1200 ticks
    ASSERT_EQ(CurrentSide, 1);
    ASSERT_EQ(TimeLeft, 1200);
    Map.BriefingDone = false; // the time runs while the briefing speaks too
    Ticks(1199);
    EXPECT_EQ(CurrentSide, 1);
    EXPECT_EQ(TimeLeft, 1);
    KeyCode = 'X';
    Ticks(1);
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_EQ(KeyCode, 0) << "the key of that tick is consumed";
    EXPECT_EQ(OutMessage.Kind(), 16);
    const int32_t turn = TurnCounter;
    Ticks(50); // the network player's turn has no clock on this machine
    EXPECT_EQ(TurnCounter, turn);
}

TEST_F(ControlTurns, SpaceEndsTheLocalPlayersTurnOnlyInTheBattleViewUnpausedAndAfterTheBriefing) {
    const struct {
        const char* what;
        std::function<void()> setUp;
        bool ends;
    } cases[] = {
        {"the battle view", [] {}, true},
        {"a network battle, not paused", [] { NetGameRunning = true; }, true},
        {"the peer's pause", [] { NetGameRunning = true, PauseCount = 1; }, false},
        {"a pause count without a network battle", [] { PauseCount = 1; }, true},
        {"the deployment view", [] { GameState = gsDeploy; }, false},
        {"the recruiting view", [] { GameState = gsRecruit; }, false},
        {"the briefing still speaks", [] { Map.BriefingDone = false; }, false},
        {"the computer's turn", [] { CurrentSide = 2, AIChargeDone = true, AITurnOver = false; }, false},
        {"another key", [] { KeyCode = 'A'; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sides[1].Kind = 1;
        Sides[2].Kind = 4;
        CurrentSide = 1;
        NetGameRunning = false;
        PauseCount = 0;
        GameState = gsBattle;
        Map.BriefingDone = true;
        TurnCounter = 3;
        KeyCode = VK_SPACE;
        c.setUp();
        const int32_t side = CurrentSide;
        const uint16_t key = KeyCode;
        Ticks(1);
        EXPECT_EQ(TurnCounter, c.ends ? 4 : 3);
        EXPECT_EQ(CurrentSide, c.ends ? 2 : side);
        EXPECT_EQ(KeyCode, c.ends ? 0 : key) << "only a command consumes the key";
    }
}

TEST_F(ControlTurns, ThePeersPauseHoldsSpaceAndTheMouseStepUntilItIsWithdrawn) {
    // The mouse step is where the computer's turn starts: while paused it does not.
    NetGameRunning = true;
    PauseCount = 1;
    KeyCode = VK_SPACE;
    Ticks(1);
    ASSERT_EQ(CurrentSide, 1);
    Control.NextTurn(); // to the computer
    ASSERT_EQ(CurrentSide, 2);
    Ticks(20);
    EXPECT_FALSE(AIChargeDone);
    EXPECT_EQ(CurrentSide, 2);

    PauseCount = 0; // withdrawn
    Ticks(1);
    EXPECT_TRUE(AIChargeDone) << "the computer's turn has started";
    Ticks(1);
    ASSERT_EQ(CurrentSide, 1);
    KeyCode = VK_SPACE;
    Ticks(1);
    EXPECT_EQ(CurrentSide, 2);
}

TEST_F(ControlTurns, TheComputersTurnStartsInTheBattleViewAndEndsAtTheNextTickThroughItsFlags) {
    const int32_t a = PlaceUnit(1, 2, 2, 2);
    U(a).OrderWord = 7;
    U(a).OrderDone = true;
    CurrentSide = 1;
    Control.NextTurn();
    ASSERT_EQ(CurrentSide, 2);
    ASSERT_FALSE(AIChargeDone);
    GameState = gsDeploy; // the player looks at the deployment list: nothing starts
    Ticks(3);
    EXPECT_FALSE(AIChargeDone);
    GameState = gsBattle;
    Ticks(1); // the three phases find nothing to do
    EXPECT_TRUE(AIChargeDone);
    EXPECT_TRUE(AIMoveDone);
    EXPECT_TRUE(AIMeleeDone);
    EXPECT_TRUE(AITurnOver);
    EXPECT_EQ(U(a).OrderWord, 0);
    EXPECT_FALSE(U(a).OrderDone);
    ASSERT_EQ(Control.AITargets.size(), 1u);
    EXPECT_EQ(Control.AITargets[0].Column, 2);
    EXPECT_EQ(Control.AITargets[0].Row, 2);
    EXPECT_EQ(AIWatchdog, AIWatchdogTicks);
    EXPECT_EQ(CurrentSide, 2);
    Ticks(1);
    EXPECT_EQ(CurrentSide, 1);
}

TEST_F(ControlTurns, AStalledComputerTurnEndsAfterItsWatchdogUnlessAUnitStillWalksOrShoots) {
    const int32_t a = PlaceUnit(1, 2, 2, 2);
    CurrentSide = 2;
    AIChargeDone = true; // its phases have run
    AITurnOver = false;
    Control.PendingMoves = -1; // a callback came once too often
    AIWatchdog = AIWatchdogTicks;
    for (uint8_t busy : {usWalk, usShoot}) {
        SCOPED_TRACE(int(busy));
        U(a).State = busy;
        Ticks(150);
        EXPECT_EQ(CurrentSide, 2);
        EXPECT_EQ(AIWatchdog, AIWatchdogTicks) << "reloaded at every tick";
    }
    U(a).State = usMelee; // no longer walking or shooting
    Ticks(99);
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_EQ(AIWatchdog, 1);
    Ticks(1);
    EXPECT_EQ(CurrentSide, 1);
}

TEST_F(ControlTurns, ACountAboveZeroOrAPlayersTurnIsNoStall) {
    const struct {
        const char* what;
        int32_t side, charges, moves, attacks;
    } cases[] = {
        {"orders still running", 2, 1, -1, 0},
        {"counts at zero", 2, 0, 0, 0},
        {"the player's turn", 1, 0, -3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentSide = c.side;
        AIChargeDone = true;
        AITurnOver = false;
        Control.PendingCharges = c.charges;
        Control.PendingMoves = c.moves;
        Control.PendingAttacks = c.attacks;
        AIWatchdog = AIWatchdogTicks;
        Ticks(150);
        EXPECT_EQ(CurrentSide, c.side);
        EXPECT_EQ(AIWatchdog, AIWatchdogTicks);
    }
}

// ---- The units' callbacks ----

TEST_F(ControlTurns, TheCallbacksCountOnlyTheComputersOwnOrdersOnItsTurn) {
    const int32_t mine = PlaceUnit(1, 2, 2, 2);
    const int32_t theirs = PlaceUnit(1, 6, 6, 1);
    const struct {
        const char* what;
        int32_t side, unit;
        std::function<void(int32_t)> call;
        int32_t charges, moves, attacks; // before
        int32_t chargesAfter, movesAfter, attacksAfter;
        bool turnOver;
    } cases[] = {
        {"the last walk of the moves", 2, mine, [](int32_t u) { Control.MoveFinished(u); }, 0, 1, 0, 0, 0, 0, true},
        {"a walk while charges run", 2, mine, [](int32_t u) { Control.MoveFinished(u); }, 1, 1, 0, 1, 1, 0, false},
        {"a walk with another still going", 2, mine, [](int32_t u) { Control.MoveFinished(u); }, 0, 2, 0, 0, 1, 0, false},
        {"the last charge", 2, mine, [](int32_t u) { Control.ChargeFinished(u); }, 1, 0, 0, 0, 0, 0, true},
        {"the last attack", 2, mine, [](int32_t u) { Control.AttackFinished(u); }, 0, 0, 1, 0, 0, 0, true},
        {"an attack with another pending", 2, mine, [](int32_t u) { Control.AttackFinished(u); }, 0, 0, 2, 0, 0, 1, false},
        {"the player's unit", 2, theirs, [](int32_t u) { Control.MoveFinished(u); }, 0, 1, 0, 0, 1, 0, false},
        {"the player's turn", 1, theirs, [](int32_t u) { Control.AttackFinished(u); }, 0, 0, 1, 0, 0, 1, false},
        {"no unit", 2, 99, [](int32_t u) { Control.ChargeFinished(u); }, 1, 0, 0, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentSide = c.side;
        AIChargeDone = AIMoveDone = true;
        AIMeleeDone = c.moves > 0; // a walk of the last movement phase, after the attacks
        AITurnOver = false;
        Control.PendingCharges = c.charges;
        Control.PendingMoves = c.moves;
        Control.PendingAttacks = c.attacks;
        c.call(c.unit);
        EXPECT_EQ(Control.PendingCharges, c.chargesAfter);
        EXPECT_EQ(Control.PendingMoves, c.movesAfter);
        EXPECT_EQ(Control.PendingAttacks, c.attacksAfter);
        EXPECT_EQ(AITurnOver, c.turnOver);
    }
}

TEST_F(ControlTurns, TheComputersLastWalkEndsItsTurnThroughTheUnitsDoor) {
    const int32_t a = PlaceUnit(1, 2, 2, 2);
    CurrentSide = 2;
    AIChargeDone = AIMoveDone = AIMeleeDone = true;
    AITurnOver = false;
    Control.PendingMoves = 1;
    Active.MoveUnit(a, 3, 2, false);
    ASSERT_TRUE(U(a).Walking);
    for (int i = 0; i < 30 && U(a).Walking; ++i) Active.UpdateUnits();
    ASSERT_FALSE(U(a).Walking);
    EXPECT_EQ(Control.PendingMoves, 0);
    EXPECT_TRUE(AITurnOver);
    Ticks(1);
    EXPECT_EQ(CurrentSide, 1);
}

// ---- "Simultaneous" ----

TEST_F(ControlTurns, ASimultaneousTurnEndsWhenItsActorHasWalkedAndCannotShoot) {
    GameMode = 2;
    NetGameRunning = true;
    Sides[2].Kind = 2;
    const int32_t actor = PlaceUnit(1, 2, 2);
    const int32_t mate = PlaceUnit(1, 5, 5);
    const int32_t enemy = PlaceUnit(1, 10, 8, 2);
    Control.CancelOtherOrders(actor);
    EXPECT_EQ(SimultaneousActor, actor);
    EXPECT_EQ(U(mate).Action, uaDone);
    EXPECT_EQ(U(mate).State, usDone);
    EXPECT_EQ(U(enemy).Action, uaFresh) << "the other side keeps its orders";
    EXPECT_EQ(U(actor).Action, uaFresh);

    OutMessage = {};
    Active.MoveUnit(actor, 3, 2, false);
    for (int i = 0; i < 30 && U(actor).Walking; ++i) Active.UpdateUnits();
    ASSERT_FALSE(U(actor).Walking);
    EXPECT_EQ(CurrentSide, 2) << "the turn has passed to the peer";
    EXPECT_EQ(OutMessage.Kind(), 16);
    EXPECT_EQ(SimultaneousActor, -1);
}

TEST_F(ControlTurns, OutsideSimultaneousTheOrderedUnitIsOnlyRemembered) {
    const int32_t actor = PlaceUnit(1, 2, 2);
    const int32_t mate = PlaceUnit(1, 5, 5);
    Control.CancelOtherOrders(actor);
    EXPECT_EQ(SimultaneousActor, actor);
    EXPECT_EQ(U(mate).Action, uaFresh);
    EXPECT_EQ(U(mate).State, usReady);
}

// ---- The first turn ----

TEST_F(ControlTurns, TheBriefingsEndBeginsTheFirstTurnOfTheSideToMoveWithoutAHandOver) {
    // Ten units; the briefing has no voices left. In a battle without a network peer the
    // side to move begins its turn (whichever view the battle opened in); in a network
    // battle only its shop is chosen, the lobby starts the turn.
    for (int32_t i = 0; i < 10; ++i) PlaceUnit(1, i, 4, 1 + i % 2);
    const struct {
        const char* what;
        bool network;
        uint8_t state;
        bool begins;
    } cases[] = {
        {"the battle view", false, gsBattle, true},
        {"the deployment view", false, gsDeploy, true},
        {"the recruiting view", false, gsRecruit, true},
        {"a network battle", true, gsBattle, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoShops();
        Active.SetCurrentShop(-1);
        Active.DamageNumbersOn = false;
        NetGameRunning = c.network;
        GameState = c.state;
        GameMode = 1;
        TimeLeft = 0;
        TurnCounter = 1;
        CurrentSide = LocalSide = 1;
        U(0).Action = uaDone;
        Map.BriefingItems.clear();
        Map.BriefingDone = false;
        Map.BriefingPos = 0;
        Map.MapTick();
        ASSERT_TRUE(Map.GetBriefingDone());
        EXPECT_EQ(CurrentSide, 1);
        EXPECT_EQ(TurnCounter, 1);
        EXPECT_EQ(GameState, c.state);
        EXPECT_EQ(Active.GetCurrentShop(), 1) << "side 1's shop";
        EXPECT_EQ(TimeLeft, c.begins ? 1200 : 0);
        EXPECT_EQ(Active.DamageNumbersOn, c.begins);
        EXPECT_EQ(U(0).Action, c.begins ? uaFresh : uaDone);
    }
}

// ---- Won or lost at once ----

TEST_F(ControlTurns, WinningOrLosingAtOnceStrikesTheRightArmyOnTheLocalTurnOnly) {
    const struct {
        const char* what;
        bool win;
        int32_t side;
        bool localFalls, otherFalls;
    } cases[] = {
        {"won on the local turn", true, 1, false, true},
        {"lost on the local turn", false, 1, true, false},
        {"won on the other side's turn", true, 2, false, false},
        {"lost on the other side's turn", false, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Active.Units.clear();
        MakeGrid(12, 10);
        CurrentSide = c.side;
        const int32_t own = PlaceUnit(1, 2, 2);
        const int32_t banner = PlaceUnit(1, 2, 2, 1, true); // carried by own
        U(own).Leader = banner;
        U(banner).Carrier = own;
        const int32_t alone = PlaceUnit(1, 4, 4, 1, true); // a leader on its own
        const int32_t enemy = PlaceUnit(1, 8, 8, 2);
        const int32_t fallen = PlaceUnit(1, 9, 8, 2);
        U(fallen).Strength = 0;
        U(fallen).State = usDone;
        if (c.win)
            Control.WinBattleNow();
        else
            Control.LoseBattleNow();
        for (int32_t u : {own, banner, alone}) {
            SCOPED_TRACE(u);
            EXPECT_EQ(U(u).Strength == 0, c.localFalls);
            EXPECT_EQ(U(u).State == usDeath, c.localFalls);
        }
        EXPECT_EQ(Map.GetHexUnit(2, 2) == -1, c.localFalls);
        EXPECT_EQ(Map.GetHexLeader(4, 4) == -1, c.localFalls);
        EXPECT_EQ(Map.GetHexUnit(4, 4), -1) << "a leader leaves only its leader place";
        EXPECT_EQ(U(enemy).Strength == 0, c.otherFalls);
        EXPECT_EQ(U(enemy).State == usDeath, c.otherFalls);
        EXPECT_EQ(Map.GetHexUnit(8, 8) == -1, c.otherFalls);
        EXPECT_EQ(U(fallen).State, usDone) << "a unit without strength is left as it is";
    }
}

} // namespace
