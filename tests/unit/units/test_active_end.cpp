// The battle's end: which side is defeated and which has won, the closing movie, the money
// paid, the next battle's file, the army carried into it, the check after a death in a
// network and a "Simultaneous" battle, the result's continuations, and the start of a
// battle with the carried army.
#include "UnitsFixture.h"

#include "control/UnitControl.h"
#include "media/UnitMovie.h"
#include "menu/UnitMenu.h"

namespace {

// Gives each test the same starting values for the globals it reads or changes: no movie purpose
// or action, the start file, battle 1, campaign side 0, turn 1. Tests that need other values set
// them after this. Cases that loop over a table clear the units and make a new grid themselves,
// because SetUp runs once per test and not once per row.
class BattleEnd : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        LoadInfantryEngineAndLord();
        Control.ResetBattle();
        MoviePurpose = 0;
        MoviePlayer.PurposeAction = nullptr;
        BattleFile = StartBattleFile;
        BattleNumber = 1;
        CampaignSide = 0;
        TurnCounter = 1;
    }
    // Several tests give the player a lambda that holds a local variable by reference. Dropping it
    // here keeps a later movie from writing to a variable that no longer exists.
    void TearDown() override { MoviePlayer.PurposeAction = nullptr; }
    // Tests keep the index that PlaceUnit returns and look the unit up again each time, so adding
    // more units cannot leave them holding an outdated reference.
    ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
};

// Type numbers passed to PlaceUnit. With its leader flag set, the same number 1 places a leader
// instead of infantry, so the flag matters as much as the number.
constexpr int32_t Infantry = 1, Engine = 2;

// ---- defeat and victory ----

TEST_F(BattleEnd, ASideIsDefeatedByItsFallenVitalUnitItsLostEnginesOrNoFighterLeft) {
    // The defaults describe an ordinary unit, so a row names only what differs: {Infantry, 0, 1}
    // is a fallen infantry unit with vital mark 1, and {Engine, 0, 0, true} a destroyed engine
    // that is a target.
    struct TUnit {
        int32_t Type;
        int32_t Strength;
        // 0 is an ordinary unit. A unit marked above 0 loses the battle for its side when it
        // falls, even with others standing; a mark above 1 also clears ContinueAfterLoss.
        int32_t Vital = 0;
        bool Target = false;
        bool Leader = false;
    };
    const struct {
        const char* Name;
        std::vector<TUnit> Units; // side 1's
        bool Defeated;
        bool ContinueAfter; // ContinueAfterLoss afterwards (true before)
    } cases[] = {
        {"a fighter standing", {{Infantry, 30}}, false, true},
        {"nobody at all", {}, true, true},
        {"every fighter fallen", {{Infantry, 0}, {Infantry, 0}}, true, true},
        {"a vital unit fallen, others standing", {{Infantry, 30}, {Infantry, 0, 1}}, true, true},
        {"a vital mark above 1 ends the campaign too",
         {{Infantry, 30}, {Infantry, 0, 2}},
         true,
         false},
        {"a vital unit standing", {{Infantry, 30, 2}}, false, true},
        {"its engines all destroyed", {{Infantry, 30}, {Engine, 0}, {Engine, 0}}, true, true},
        {"one engine of two standing", {{Infantry, 30}, {Engine, 0}, {Engine, 10}}, false, true},
        {"engines standing, no fighter", {{Engine, 10}}, true, true},
        {"only targets", {{Infantry, 30, 0, true}, {Engine, 30, 0, true}}, true, true},
        {"a target engine lost does not count",
         {{Infantry, 30}, {Engine, 0, 0, true}},
         false,
         true},
        {"a leader standing is a fighter", {{1, 30, 0, false, true}, {Infantry, 0}}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Active.Units.clear();
        MakeGrid(12, 10);
        // IsSideDefeated can clear this global as a side effect. Without setting it again, the
        // rows after the one with a vital mark of 2 would start from false and fail.
        ContinueAfterLoss = true;
        int32_t column = 0;
        for (const TUnit& t : c.Units) {
            // Each unit gets its own column in row 1, so no two share a hex and none reaches the
            // opponent at 5,5.
            const int32_t i = PlaceUnit(t.Type, column++, 1, 1, t.Leader);
            U(i).Strength = t.Strength;
            U(i).Vital = t.Vital;
            U(i).IsTarget = t.Target;
        }
        PlaceUnit(Infantry, 5, 5, 2); // the other side stands: it does not count for side 1
        EXPECT_EQ(Active.IsSideDefeated(1), c.Defeated);
        // Read only after the call above, since that call is what may change it.
        EXPECT_EQ(ContinueAfterLoss, c.ContinueAfter);
        EXPECT_FALSE(Active.IsSideDefeated(2));
    }
}

// A side wins when it is the only one that both takes part and is undefeated; otherwise the answer
// is -1. A side of kind 0 takes no part, so in the last row side 1 wins although side 2 still has
// a standing unit.
TEST_F(BattleEnd, TheWinnerIsTheOnlySideTakingPartThatStands) {
    const struct {
        const char* Name;
        bool Side1Stands, Side2Stands;
        uint8_t Kind2;
        int32_t Winner;
    } cases[] = {
        {"both stand", true, true, 4, -1},    {"side 2 fallen", true, false, 4, 1},
        {"side 1 fallen", false, true, 4, 2}, {"both fallen at once", false, false, 4, -1},
        {"side 2 absent", true, false, 0, 1}, {"side 2 absent but standing", true, true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Active.Units.clear();
        MakeGrid(12, 10);
        Sides[2].Kind = c.Kind2;
        U(PlaceUnit(Infantry, 1, 1, 1)).Strength = c.Side1Stands ? 10 : 0;
        U(PlaceUnit(Infantry, 2, 2, 2)).Strength = c.Side2Stands ? 10 : 0;
        EXPECT_EQ(Active.GetWinningSide(), c.Winner);
    }
}

// Healing has to skip a unit at strength 0 even while it still counts as alive. Raised above 0 it
// would be a fighter again, and a side already beaten would no longer be found defeated. The worn
// unit shows that healing did run.
TEST_F(BattleEnd, AFallenUnitStillInItsDeathIsNotHealedBackIntoAFighter) {
    const int32_t falling = PlaceUnit(Infantry, 1, 1);
    U(falling).Strength = 0;
    U(falling).State = usDeath; // alive until its death has played
    const int32_t worn = PlaceUnit(Infantry, 3, 3);
    U(worn).Strength = 10;
    Active.HealUnits();
    EXPECT_EQ(U(falling).Strength, 0);
    EXPECT_GT(U(worn).Strength, 10);
}

// Each mark drops by one and stops at 0: 2 becomes 1, 1 becomes 0, 0 stays 0. A unit marked 1 is
// therefore vital for the current battle only, while one marked 2 is still vital in the next.
TEST_F(BattleEnd, VitalMarksCountDownOnTheBattlefieldAndInTheReserve) {
    const int32_t a = PlaceUnit(Infantry, 1, 1);
    const int32_t b = PlaceUnit(Infantry, 2, 1);
    U(a).Vital = 2;
    U(b).Vital = 0;
    ActiveDataType r;
    r.Vital = 1;
    Active.Reserve.push_back(r);
    Active.CountDownVitalUnits();
    EXPECT_EQ(U(a).Vital, 1);
    EXPECT_EQ(U(b).Vital, 0);
    EXPECT_EQ(Active.Reserve[0].Vital, 0);
}

// ---- the result's rules ----

TEST_F(BattleEnd, TheClosingMovieFollowsTheOutcomeAndTheBattlesThatFollow) {
    const struct {
        bool Won;
        // A positive number is the next battle, and 0 also leaves the battle its own movie. -1
        // selects the campaign's won or lost movie and -2 the tie movie. Only the number for the
        // actual outcome counts: a win with NextLoss at -1 still plays "Won".
        int32_t NextWin, NextLoss;
        // Matters only for a loss. When false, a loss plays "WLose" even if NextLoss names a
        // battle, but -2 still gives "WTie".
        bool Continue;
        const char* Movie;
    } cases[] = {
        {true, 2, 0, false, "Won"},   {true, -1, 0, false, "WWin"},  {true, -2, 0, false, "WTie"},
        {true, 0, -1, false, "Won"},  {false, 2, 3, true, "Lost"},   {false, 2, -1, true, "WLose"},
        {false, 2, -2, true, "WTie"}, {false, 2, 3, false, "WLose"}, {false, 2, -2, false, "WTie"},
        {false, 2, 0, true, "Lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Won << " " << c.NextWin << " " << c.NextLoss << " " << c.Continue);
        BattleResultRulesType r;
        r.WinMovie = "Won";
        r.LossMovie = "Lost";
        r.NextBattleWin = c.NextWin;
        r.NextBattleLoss = c.NextLoss;
        r.ContinueAfterLoss = c.Continue;
        EXPECT_EQ(TActive::ClosingMovie(r, c.Won), c.Movie);
    }
}

TEST_F(BattleEnd, TheRewardOfAWinByItsSpeedAndOfALossByHowLongItHeld) {
    BattleResultRulesType r;
    r.WinReward = 1000;
    r.QuickWinTurn = 24;
    r.QuickWinReward = 1500;
    r.FastWinTurn = 16;
    r.FastWinReward = 2000;
    // A loss pays nothing before this turn, then the base plus a sum for each further turn, up to
    // the maximum. Turn 13 gives 200 + 3 * 50 = 350; turn 30 would give 1200 and is cut to 800.
    r.LossRewardTurn = 10;
    r.LossRewardBase = 200;
    r.LossRewardPerTurn = 50;
    r.LossRewardMax = 800;
    const struct {
        bool Won;
        // The values sit on both sides of each limit, because the limits are inclusive: a win on
        // turn 16 is still fast and on turn 17 only quick, turn 24 is still quick and turn 25
        // earns the plain reward.
        int32_t Turn;
        int32_t Reward;
    } cases[] = {
        {true, 1, 2000},  {true, 16, 2000},      {true, 17, 1500}, {true, 24, 1500},
        {true, 25, 1000}, {false, 9, 0},         {false, 10, 200}, {false, 13, 350},
        {false, 30, 800}, {false, 1000000, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Won << " turn " << c.Turn);
        EXPECT_EQ(TActive::BattleReward(r, c.Won, c.Turn), c.Reward);
    }
    // A fast turn above the quick one: the fast test is made last and wins.
    r.FastWinTurn = 30;
    // Turn 20 lies within both the quick limit of 24 and the fast limit of 30, so the order of the
    // tests decides between 1500 and 2000.
    EXPECT_EQ(TActive::BattleReward(r, true, 20), 2000);
    // Products beyond 32 bits saturate instead of wrapping round.
    r.LossRewardPerTurn = 2000000000;
    // The cap is the largest 32-bit value, so it cannot hide a wrapped result: 200 + 90 *
    // 2000000000 is far beyond it and must come out as exactly this number.
    r.LossRewardMax = 2147483647;
    EXPECT_EQ(TActive::BattleReward(r, false, 100), 2147483647);
}

// Nation 1 gives the letter K and nation 0 the letter P. The number is padded with zeros to at
// least three digits but never cut, so 2 becomes 002 and 1234 keeps all four.
TEST_F(BattleEnd, TheNextBattlesFileByNationAndNumber) {
    const struct {
        uint8_t Nation;
        int32_t Number;
        const char* File;
    } cases[] = {
        {1, 12, "K012k.dat"},    {1, 123, "K123k.dat"}, {0, 2, "P002k.dat"},
        {0, 1234, "P1234k.dat"}, {1, 7, "K007k.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TActive::NextBattleFileName(c.Nation, c.Number), c.File);
}

TEST_F(BattleEnd, TheCarriedArmyComesBackWholeAndFreshWithItsExperienceAndEquipment) {
    // The local side's: a leader fallen with CarryOverDead, a unit worn and walking, a
    // fallen unit without it, one that does not carry over; the other side's; the reserve.
    const int32_t lord = PlaceUnit(1, 1, 1, 1, true);
    const int32_t worn = PlaceUnit(Infantry, 2, 1);
    const int32_t dead = PlaceUnit(Infantry, 3, 1);
    const int32_t stays = PlaceUnit(Infantry, 4, 1);
    const int32_t enemy = PlaceUnit(Infantry, 6, 6, 2);
    // The enemy is flagged as well, so only its side can keep it out of the army; "stays" is left
    // unflagged, so only the missing flag keeps it out.
    for (int32_t i : {lord, worn, dead, enemy})
        U(i).CarryOver = true;
    // This is what lets the lord through with strength 0 and Alive false. The unit "dead" below
    // has CarryOver alone and is left behind.
    U(lord).CarryOverDead = true;
    U(lord).Strength = 0;
    U(lord).Alive = false;
    U(lord).State = usDeath;
    U(lord).Frame = 3;
    // Carrier, Leader and TargetUnit hold indexes into this battlefield's units. They would point
    // at unrelated units in the next battle, so the carried copies must have -1 here.
    U(lord).Carrier = worn;
    U(lord).Experience = 2.5f;
    U(lord).BaseMorale = 0.8f;
    // Differs from the base morale on purpose: the carried leader must start again from
    // BaseMorale, 0.8, and not from the 0.1 it ended with.
    U(lord).Morale = 0.1f;
    U(worn).Strength = 12;
    U(worn).Leader = lord;
    U(worn).Experience = 1.75f;
    U(worn).WeaponSlot = 2;
    U(worn).ArmorSlot = 1;
    U(worn).Ammo = 3;
    U(worn).Readiness = 0.4f;
    // Every flag of the turn is raised first, so that finding them all false afterwards proves
    // they were reset and not merely never set.
    U(worn).Moved = U(worn).Fought = U(worn).Supported = U(worn).GroupSelected = true;
    U(worn).OrderDone = U(worn).Trained = U(worn).Resupplied = U(worn).Reinforced = true;
    U(worn).Walking = true;
    U(worn).Way = {{1, 2, 3}};
    U(worn).WayIndex = 0;
    U(worn).State = usWalk;
    U(worn).DamageShown = 7;
    U(worn).TargetUnit = enemy;
    U(worn).IsTarget = true;
    U(dead).Strength = 0;
    // reserveDown is given no strength and must be left out, as must reserveOther, which is fit
    // but belongs to side 2. Only reserveUp joins the army.
    ActiveDataType reserveUp, reserveDown, reserveOther;
    reserveUp.Side = reserveDown.Side = 1;
    reserveOther.Side = 2;
    reserveUp.CarryOver = reserveDown.CarryOver = reserveOther.CarryOver = true;
    reserveUp.Strength = reserveOther.Strength = 40;
    reserveUp.MaxStrength = reserveOther.MaxStrength = 40;
    reserveUp.Name = "fresh";
    Active.Reserve = {reserveUp, reserveDown, reserveOther};

    Active.CollectCarriedArmy();
    const std::vector<ActiveDataType>& army = Active.CarriedArmy;
    // An assertion that stops the test, because the lines below index the first three entries.
    ASSERT_EQ(army.size(), 3u); // the reserve's first, then the battlefield's
    EXPECT_EQ(army[0].Name, "fresh");
    const ActiveDataType& l = army[1];
    const ActiveDataType& w = army[2];
    EXPECT_TRUE(l.IsLeader);
    // Both carried units come back at full strength, whether they ended the battle at 0 like the
    // lord or at 12 like the worn unit.
    EXPECT_EQ(l.Strength, 50);
    EXPECT_TRUE(l.Alive);
    EXPECT_EQ(l.State, usReady);
    EXPECT_EQ(l.Frame, 0);
    EXPECT_EQ(l.Carrier, -1);
    EXPECT_FLOAT_EQ(l.Experience, 2.5f);
    EXPECT_FLOAT_EQ(l.Morale, 0.8f);
    EXPECT_FLOAT_EQ(l.TurnStartMorale, 0.8f);
    EXPECT_EQ(w.Strength, 50);
    EXPECT_EQ(w.Leader, -1);
    EXPECT_EQ(w.Action, uaDone);
    EXPECT_FLOAT_EQ(w.Experience, 1.75f);
    EXPECT_EQ(w.WeaponSlot, 2);
    EXPECT_EQ(w.ArmorSlot, 1);
    EXPECT_EQ(w.Ammo, 3);
    // Readiness starts again from 0, unlike experience, weapon, armour and ammunition, which keep
    // their values from the battle.
    EXPECT_FLOAT_EQ(w.Readiness, 0);
    EXPECT_FALSE(w.IsTarget);
    for (bool flag : {w.Moved, w.Fought, w.Supported, w.GroupSelected, w.OrderDone, w.Trained,
                      w.Resupplied, w.Reinforced})
        EXPECT_FALSE(flag);
    // Nothing of the old field: no walk, no fight, no damage number.
    EXPECT_FALSE(w.Walking);
    EXPECT_TRUE(w.Way.empty());
    EXPECT_EQ(w.WayIndex, -1);
    EXPECT_EQ(w.State, usReady);
    EXPECT_EQ(w.TargetUnit, -1);
    EXPECT_EQ(w.DamageShown, 0);
    (void)stays;
}

// ---- the check after a death ----

TEST_F(BattleEnd, ANetworkBattleWithBothSidesDefeatedTriesEachSideOnceAndGoesBackToTheMenu) {
    NetGameRunning = true;
    Sides[1] = SideInfo{1, 11, 1};
    Sides[2] = SideInfo{2, 22, 1};
    for (int32_t side : {1, 2}) {
        const int32_t fallen = PlaceUnit(Infantry, side, side, side);
        U(fallen).Strength = 0;
        U(fallen).State = usDeath; // the other still plays its death
    }
    BattleRunning = true;
    // With both sides defeated there is no winner and no side that can take the turn. A search for
    // the next standing side has to give up after one round; otherwise this call would never
    // return.
    EXPECT_TRUE(Active.CheckBattleEnd()); // and it came back
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_FALSE(BattleRunning);
    EXPECT_FALSE(NetGameRunning);
    EXPECT_EQ(Menu.NextScreen, 1);
    EXPECT_EQ(Sides[1].Kind, 0);
    EXPECT_EQ(Sides[2].Kind, 0);
    // No winner means no closing movie, so the purpose set for one must not appear.
    EXPECT_EQ(MoviePurpose, 0);
}

TEST_F(BattleEnd, ANetworkBattleWhereBothStandGoesOn) {
    NetGameRunning = true;
    Sides[1] = SideInfo{1, 11, 1};
    Sides[2] = SideInfo{2, 22, 1};
    PlaceUnit(Infantry, 1, 1, 1);
    PlaceUnit(Infantry, 2, 2, 2);
    // A value other than the fixture's 1, so that a turn wrongly passed on or restarted would
    // show.
    TurnCounter = 5;
    EXPECT_FALSE(Active.CheckBattleEnd());
    EXPECT_EQ(CurrentSide, 1);
    EXPECT_EQ(TurnCounter, 5);
    EXPECT_EQ(Sides[1].PlayerId, 11);
    EXPECT_EQ(Sides[2].PlayerId, 22);
    EXPECT_EQ(GameState, gsBattle);
}

// In mode 2 a death can be the last thing a turn was waiting for. The check ends the turn only
// when a unit has acted, that unit is done and PendingCombat is 0; the rows break one of these
// conditions at a time.
TEST_F(BattleEnd, ASimultaneousTurnEndsAfterADeathOnlyWhenItsUnitIsDoneAndItsFightsAreOver) {
    const struct {
        const char* Name;
        bool HasActor;
        int32_t Pending;
        bool Ends;
    } cases[] = {
        {"the unit is done, no fight left", true, 0, true},
        {"a fight still runs", true, 1, false},
        {"no unit has acted yet", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Active.Units.clear();
        MakeGrid(12, 10);
        GameMode = 2;
        CurrentSide = LocalSide = 1;
        TurnCounter = 3;
        const int32_t actor = PlaceUnit(Infantry, 1, 1, 1);
        U(actor).Action = uaDone;
        // Side 2 must have a standing unit. Otherwise side 1 would have won, and the closing movie
        // would start instead of the rule under test.
        PlaceUnit(Infantry, 8, 8, 2);
        // -1 means that no unit has acted. The turn must then go on even though no fight is
        // pending.
        SimultaneousActor = c.HasActor ? actor : -1;
        PendingCombat = c.Pending;
        EXPECT_EQ(Active.CheckBattleEnd(), c.Ends);
        // Passing the turn is visible as the current side changing from 1 to 2.
        EXPECT_EQ(CurrentSide, c.Ends ? 2 : 1);
        if (!c.Ends) {
            EXPECT_EQ(PendingCombat, c.Pending) << "the fall has counted the fight already";
        }
    }
}

TEST_F(BattleEnd, AWinnerStopsTheTimerAndStartsItsClosingMovie) {
    const struct {
        int32_t Fallen;
        const char* Movie;
    } cases[] = {{2, "Won"}, {1, "Lost"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Movie);
        Active.Units.clear();
        MakeGrid(12, 10);
        WinMovie = "Won";
        LossMovie = "Lost";
        // Needed together with the next battle number below: with either one missing, ClosingMovie
        // would choose the campaign's lost movie instead of "Lost".
        ContinueAfterLoss = true;
        NextBattleLoss = 4;
        U(PlaceUnit(Infantry, 1, 1, 1)).Strength = c.Fallen == 1 ? 0 : 10;
        U(PlaceUnit(Infantry, 2, 2, 2)).Strength = c.Fallen == 2 ? 0 : 10;
        uint8_t purpose = 0;
        // The action stands in for what follows a movie. It records the purpose, so the test can
        // see that the movie ended without the battle's result being applied here.
        MoviePlayer.PurposeAction = [&](uint8_t p) { purpose = p; };
        EXPECT_TRUE(Active.CheckBattleEnd());
        EXPECT_EQ(MoviePlayer.BaseName, c.Movie);
        EXPECT_EQ(MoviePurpose, 5);
        EXPECT_EQ(purpose, 5) << "a movie without files ends at once";
    }
}

// ---- the result ----

TEST_F(BattleEnd, TheResultPaysNamesTheNextBattleCarriesTheArmyAndPlaysTheCampaignText) {
    WinReward = 1000;
    // Turn 9 is past both limits, so the win earns the plain 1000: 250 + 1000 = 1250.
    QuickWinTurn = FastWinTurn = 0;
    NextBattleWin = 12;
    CampaignText = "Onwards";
    // With the campaign side at 1 and the next battle at 12, the file is the one
    // NextBattleFileName builds for nation 1.
    CampaignSide = 1;
    LocalSide = CurrentSide = 2;
    Sides[1].Kind = 4;
    Sides[2].Kind = 1;
    TurnCounter = 9;
    Treasury = 250;
    const int32_t mine = PlaceUnit(Infantry, 1, 1, 2);
    U(mine).CarryOver = true;
    U(mine).Vital = 2;
    // The local side is 2 here, so side 1 falling makes this a win.
    U(PlaceUnit(Infantry, 2, 2, 1)).Strength = 0;
    uint8_t purpose = 0;
    MoviePlayer.PurposeAction = [&](uint8_t p) { purpose = p; };

    Active.ApplyBattleResult();
    EXPECT_EQ(Treasury, 1250);
    EXPECT_EQ(BattleNumber, 12);
    EXPECT_EQ(BattleFile, "K012k.dat");
    ASSERT_EQ(Active.CarriedArmy.size(), 1u);
    EXPECT_EQ(Active.CarriedArmy[0].Vital, 1) << "counted down before the army was taken";
    EXPECT_EQ(MoviePlayer.BaseName, "Onwards");
    // The campaign text runs as a movie with purpose 6, whereas the closing movie before it has
    // purpose 5, so the two endings lead to different continuations.
    EXPECT_EQ(purpose, 6);
    EXPECT_EQ(Menu.NextScreen, 19);
}

TEST_F(BattleEnd, ResultsThatEndTheCampaignGoBackToTheMenu) {
    const struct {
        const char* Name;
        // Each row has its own reason to end: a network game, a next battle of 0, a negative next
        // battle, or a loss without Continue. In the fourth row NextLoss names battle 6, but the
        // loss still ends the campaign.
        bool Net, Won, Continue;
        int32_t NextWin, NextLoss;
    } cases[] = {
        {"a network battle", true, true, true, 5, 5},
        {"a battle leading nowhere", false, true, true, 0, 0},
        {"a campaign won to its end", false, true, false, -1, 3},
        {"a loss that ends the campaign", false, false, false, 5, 6},
        {"a loss going on to no battle", false, false, true, 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Active.Units.clear();
        MakeGrid(12, 10);
        Sides[1].Kind = 1;
        Sides[2].Kind = c.Net ? 2 : 4;
        LocalSide = CurrentSide = 1;
        NetGameRunning = c.Net;
        BattleRunning = true;
        // The state in which a closing movie leaves the game when its result is applied; the call
        // has to move it on to the menu and clear the purpose.
        GameState = gsMovie;
        MoviePurpose = 5;
        WinReward = 1000;
        LossRewardMax = 1000;
        ContinueAfterLoss = c.Continue;
        NextBattleWin = c.NextWin;
        NextBattleLoss = c.NextLoss;
        // Money in hand and rewards are both above 0, so a Treasury of 0 afterwards shows that the
        // old sum and any payment were dropped.
        Treasury = 100;
        BattleFile = "P001s.dat";
        const int32_t mine = PlaceUnit(Infantry, 1, 1, 1);
        // In the won rows this unit would qualify for the next battle, so the empty army checked
        // below is a real result and not just a lack of candidates.
        U(mine).CarryOver = true;
        U(mine).Strength = c.Won ? 10 : 0;
        U(PlaceUnit(Infantry, 2, 2, 2)).Strength = c.Won ? 0 : 10;
        // The player keeps the last name it was given. Clearing it makes an empty name afterwards
        // mean that no movie was started.
        MoviePlayer.BaseName.clear();
        uint8_t purpose = 0;
        MoviePlayer.PurposeAction = [&](uint8_t p) { purpose = p; };

        Active.ApplyBattleResult();
        EXPECT_EQ(purpose, 0) << "no campaign text";
        EXPECT_EQ(MoviePlayer.BaseName, "");
        EXPECT_EQ(GameState, gsMenu);
        EXPECT_FALSE(BattleRunning);
        EXPECT_EQ(MoviePurpose, 0);
        EXPECT_EQ(Menu.NextScreen, 1);
        // The campaign is over: nothing of it is left for a next battle.
        EXPECT_TRUE(Active.CarriedArmy.empty());
        EXPECT_EQ(Treasury, 0);
        EXPECT_EQ(BattleFile, StartBattleFile);
        EXPECT_FALSE(NetGameRunning);
    }
}

// ---- the start ----

TEST_F(BattleEnd, TheCarriedArmyJoinsTheReserveAndADeploymentZoneOpensTheDeploymentView) {
    const struct {
        const char* Name;
        bool Zone;
        bool Carried;
        uint8_t State;
    } cases[] = {
        {"a zone and an army", true, true, gsDeploy},
        {"no zone", false, true, gsBattle},
        {"nothing to deploy", true, false, gsBattle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Active.Units.clear();
        Active.Reserve.clear();
        MakeGrid(12, 10);
        Map.ClearMarks(0);
        for (MapHexType& h : Map.Hexes)
            h.Zone = 0;
        if (c.Zone) Map.Hexes[0].Zone = Map.Hexes[1].Zone = 1;
        const int32_t standing = PlaceUnit(Infantry, 5, 5);
        // Left over from an earlier turn. The start must clear it in every row, whether or not the
        // deployment view opens.
        U(standing).Trained = true;
        ActiveDataType other;
        other.Side = 2;
        other.Name = "theirs";
        Active.Reserve = {other};
        ActiveDataType veteran;
        veteran.Side = 1;
        veteran.Name = "veteran";
        Active.CarriedArmy.clear();
        if (c.Carried) Active.CarriedArmy = {veteran};

        Active.StartDeployment();
        // The army is moved, not copied: left in place, it would join the reserve again at the
        // next start.
        EXPECT_TRUE(Active.CarriedArmy.empty());
        // Stops the row here if the count is wrong, since the second entry is read below.
        ASSERT_EQ(Active.Reserve.size(), c.Carried ? 2u : 1u);
        EXPECT_EQ(Active.Reserve[0].Name, "theirs") << "the reserve keeps its indexes";
        if (c.Carried) {
            EXPECT_EQ(Active.Reserve[1].Name, "veteran");
        }
        EXPECT_FALSE(U(standing).Trained);
        EXPECT_EQ(GameState, c.State);
        // A hex of the zone is marked only when the deployment view opens. In the row with a zone
        // but no army it must stay unmarked.
        EXPECT_EQ(Map.GetHex(0, 0).Mark, c.State == gsDeploy ? 1 : 0);
    }
}

} // namespace
