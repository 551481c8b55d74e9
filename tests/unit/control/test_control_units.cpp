// The battle control as the units meet it: the unit under command that the units' walks,
// undo, dismissal and deaths hand to the control and take from it, the spoils of a fallen
// enemy capped by the reward of the battle's "[CONTROL]" section, and the count of combat
// animations and the acting unit of a "Simultaneous" turn.
#include "control/UnitControl.h"
#include "units/UnitsFixture.h"

#include <functional>

namespace {

// Frames per state of the test type: Ready 4, Done 2, fidgets 3, Walk 9, Melee 5,
// Shoot 5, Struck 3, Shot 3, Death 4.
constexpr std::array<int, 11> TypeFrames{4, 2, 3, 3, 3, 9, 5, 5, 3, 3, 4};

class ControlUnits : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        KnowTypeSets("inf", TypeFrames);
        LoadCatalogue(CatalogueText({TTypeSpec{}}));
        Control = TControl();
        SimultaneousActor = -1;
        PendingCombat = 0;
        WinReward = 0;
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Active.UpdateUnits();
    }
    static ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
    // The unit under command, in the units' and in the control's record alike.
    static void Command(int32_t Unit) {
        Active.SelectedUnit = Unit;
        Control.SetSelected(Unit);
    }
    // A fighter at the last frame of its melee: the next update ends the fight.
    int32_t FighterEndingItsMelee(int32_t column, int32_t row) {
        const int32_t f = PlaceUnit(1, column, row);
        U(f).State = usMelee;
        U(f).Action = uaAttackOnly;
        U(f).AttacksPerTurn = 2;
        U(f).Frame = TypeFrames[usMelee] - 1;
        return f;
    }
};

TEST_F(ControlUnits, TheUnitThatArrivesOnTheLocalPlayersTurnIsTheControlsSelection) {
    const int32_t a = PlaceUnit(1, 2, 2);
    U(a).AttackAfterMove = true; // stays fresh after a short walk
    Active.MoveUnit(a, 3, 2, false);
    EXPECT_EQ(Control.GetSelected(), -1);
    Ticks(9);
    EXPECT_EQ(Active.SelectedUnit, a);
    EXPECT_EQ(Control.GetSelected(), a);
}

TEST_F(ControlUnits, EveryWayTheUnitsLetTheirUnitGoDeselectsItInTheControl) {
    const struct {
        const char* what;
        std::function<void(int32_t)> act;
    } cases[] = {
        {"a walk starts", [](int32_t a) { Active.MoveUnit(a, 4, 2, false); }},
        {"its move is undone", [](int32_t a) { Active.UndoUnitMove(a, 1, 1, 4); }},
        {"it is dismissed", [](int32_t a) { Active.DismissUnit(a); }},
        {"its death has played",
         [this](int32_t a) {
             U(a).State = usDeath;
             U(a).Strength = 0;
             U(a).Frame = TypeFrames[usDeath] - 1;
             Ticks(1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Active.Units.clear();
        MakeGrid(12, 10);
        const int32_t a = PlaceUnit(1, 2, 2);
        Command(a);
        c.act(a);
        EXPECT_EQ(Active.SelectedUnit, -1);
        EXPECT_EQ(Control.GetSelected(), -1);
    }
}

TEST_F(ControlUnits, TheSpoilsOfAFallenEnemyAreCappedByTheBattlesWinReward) {
    // Spoils: half the fallen unit's value, at most WinReward div 33.
    const struct {
        int32_t winReward, value, side, spoils;
    } cases[] = {
        {330, 100, 2, 10},   // capped by the reward
        {33000, 100, 2, 50}, // half the value
        {0, 100, 2, 0},      // a battle without a reward pays nothing
        {33000, 100, 1, 0},  // the local side's own fallen pay nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reward " << c.winReward << " side " << c.side);
        // The reward as the battle's "[CONTROL]" section gives it (its line 2).
        WriteText(DatFolder + "Reward.dat", {"[CONTROL]", "1, 0, 0",
                                             "0, " + std::to_string(c.winReward) + ", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
                                             "[END]"});
        Control.LoadControl("Reward.dat");
        ASSERT_EQ(WinReward, c.winReward);
        Active.Units.clear();
        Treasury = 100;
        const int32_t d = PlaceUnit(1, 3, 3, c.side);
        U(d).Value = c.value;
        U(d).State = usDeath;
        U(d).Strength = 0;
        U(d).Frame = TypeFrames[usDeath] - 1;
        Ticks(1);
        ASSERT_FALSE(U(d).Alive);
        EXPECT_EQ(Treasury, 100 + c.spoils);
    }
}

TEST_F(ControlUnits, ASimultaneousTurnCountsItsFightsDownAndEndsWhenItsActorIsSpent) {
    // Three fights end in one update, in list order. Each finished fighter lowers the
    // control's count; once it is below 1 and the turn's actor can neither move nor shoot,
    // the turn passes to the other side and the update stops, so the third fighter's melee
    // waits for the next one (its frame stays at the last). A fighter that falls has
    // finished its fight as well.
    const struct {
        const char* what;
        int32_t pending;
        bool actorSpent;
        bool firstFalls;
        int32_t pendingAfter;
        bool thirdDone;
        bool turnEnds;
    } cases[] = {
        {"the actor can still move", 2, false, false, -1, true, false},
        {"the actor is spent", 2, true, false, 0, false, true},
        {"fights still running", 5, true, false, 2, true, false},
        {"the first fighter fell", 2, true, true, 0, false, true},
    };
    GameMode = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentSide = LocalSide;
        Active.Units.clear();
        MakeGrid(12, 10);
        const int32_t actor = PlaceUnit(1, 8, 8);
        U(actor).Action = c.actorSpent ? uaDone : uaFresh;
        U(actor).MovementLeft = c.actorSpent ? 0 : 4;
        SimultaneousActor = actor;
        PendingCombat = c.pending;
        const int32_t first = FighterEndingItsMelee(1, 1);
        if (c.firstFalls) U(first).Strength = 0;
        FighterEndingItsMelee(3, 1);
        const int32_t third = FighterEndingItsMelee(5, 1);
        Ticks(1);
        EXPECT_EQ(PendingCombat, c.pendingAfter);
        EXPECT_EQ(U(third).Frame, c.thirdDone ? 0 : TypeFrames[usMelee] - 1);
        EXPECT_EQ(CurrentSide, c.turnEnds ? 2 : LocalSide);
    }
}

} // namespace
