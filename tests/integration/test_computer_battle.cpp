// Battles the computer plays against itself on the open data set: each game mode handing
// the turn from side to side, each side bringing its reserve, the map's unit places
// checked (and the check shown to catch a unit on two hexes and two units on one), the end
// of a battle without a player (the battle's own closing movie, then the menu, nothing
// carried), the command line's switch starting a battle after the intro, a computer's walk
// on the side in view that does not end its "Simultaneous" turn, and two faults the soak
// found: a leader that fell with its carrier left named on its hex, and a charge whose
// attack is refused left walking for ever.
#include "ComputerBattle.h"
#include "GameHarness.h"

#include "app/CommandLine.h"
#include "app/UnitWorld.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitGlobal.h"
#include "media/UnitMovie.h"
#include "menu/UnitMenu.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

TCommandLine Line(std::vector<const char*> args) {
    args.insert(args.begin(), "vostrane");
    const TCommandLineResult r = ParseCommandLine(int(args.size()), args.data());
    EXPECT_TRUE(r.Ok) << r.Error;
    return r.Line;
}

bool HasFault(const std::vector<std::string>& faults, const std::string& part) {
    return std::any_of(faults.begin(), faults.end(),
                       [&](const std::string& f) { return f.find(part) != std::string::npos; });
}

int32_t CountSide(const std::vector<ActiveDataType>& list, int32_t side) {
    return int32_t(std::count_if(list.begin(), list.end(), [&](const ActiveDataType& u) { return u.Side == side; }));
}

// A unit of the side in play that is not a leader, a target or an engine, after From.
int32_t FighterOf(int32_t side, int32_t from = -1) {
    for (int32_t i = from + 1; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (u.Side == side && u.Alive && u.Strength > 0 && !u.IsLeader && !u.IsTarget && !Active.IsUnitEngine(i))
            return i;
    }
    return -1;
}

TEST(ComputerBattle, EachModeHandsTheTurnFromSideToSideWithBothSidesTheComputers) {
    for (uint8_t mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TGameHarness game;
        ASSERT_TRUE(game.Start());
        int64_t wrongTicks = 0;
        TComputerBattleLimits limits;
        limits.TurnLimit = 6;
        limits.FrameEvery = 3;
        const TComputerBattleResult r = PlayComputerBattle(game, "P001s", mode, 11, limits, [&](int64_t) {
            if (Sides[1].Kind != 4 || Sides[2].Kind != 4 || LocalSide != 1 || GameMode != mode ||
                GameState != gsBattle)
                ++wrongTicks;
        });
        ASSERT_TRUE(r.Started) << r.LoadError;
        EXPECT_EQ(wrongTicks, 0) << "both sides the computer's, side 1 in view, the battle view";
        EXPECT_FALSE(r.Hung);
        EXPECT_EQ(r.FaultCount, 0) << (r.Faults.empty() ? "" : r.Faults[0]);
        // Six turns, each side's coming and going in turn; the run stops as the seventh begins.
        EXPECT_EQ(r.TurnSides, (std::vector<int32_t>{1, 2, 1, 2, 1, 2, 1}));
        EXPECT_EQ(r.Turns, 7);
        EXPECT_GT(r.FramesDrawn, 0);
        EXPECT_LT(r.FramesDrawn, r.Ticks) << "frames only every third tick";
        EXPECT_FALSE(r.Ended);
        EXPECT_EQ(r.Winner, 0);
        EXPECT_EQ(ComputerBattleLine("P001s", mode, 11, r),
                  "battle=P001s mode=" + std::to_string(mode) + " seed=11 winner=0 turns=7 ticks=" +
                      std::to_string(r.Ticks));
        // Stopped at its limit, the battle is left for the menu.
        EXPECT_EQ(GameState, gsMenu);
        EXPECT_FALSE(BattleRunning);
    }
}

TEST(ComputerBattle, EachSideBringsItsReserveOntoItsZoneAndTheBattleViewOpens) {
    const struct {
        const char* Battle;
        int32_t Reserve1, Reserve2; // as the map file holds them
    } cases[] = {{"P001s", 4, 0}, {"P002s", 4, 0}, {"Skirmish", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Battle);
        TGameHarness game;
        ASSERT_TRUE(game.Start());
        UserBattle = std::string(c.Battle) == "Skirmish"; // read from the user folder
        World.LoadBattle(std::string(c.Battle) + ".dat");
        World.LoadBattleMap(MapFile);
        ASSERT_EQ(CountSide(Active.Reserve, 1), c.Reserve1);
        ASSERT_EQ(CountSide(Active.Reserve, 2), c.Reserve2);
        const int32_t onField1 = CountSide(Active.Units, 1), onField2 = CountSide(Active.Units, 2);

        World.StartComputerBattle(c.Battle, 0, 1);
        ASSERT_EQ(GameState, gsBattle) << "no deployment view waits for a player";
        EXPECT_TRUE(Active.Reserve.empty()) << "every reserve is on the field";
        EXPECT_EQ(CountSide(Active.Units, 1), onField1 + c.Reserve1);
        EXPECT_EQ(CountSide(Active.Units, 2), onField2 + c.Reserve2);
        // Each on a hex of its own side's zone, in its own place.
        for (int32_t i = onField1 + onField2; i < Active.GetUnitCount(); ++i) {
            const ActiveDataType& u = Active.Units[size_t(i)];
            EXPECT_EQ(Map.GetHex(u.Column, u.Row).Zone, u.Side) << u.Name;
        }
        EXPECT_TRUE(UnitPlaceFaults().empty()) << UnitPlaceFaults()[0];
        for (int32_t r = 0; r < Map.GetRows(); ++r)
            for (int32_t col = 0; col < Map.GetColumns(); ++col) EXPECT_EQ(Map.GetHex(col, r).Mark, 0);
        EXPECT_EQ(Difficulty, 1) << "no lean towards either side";
        EXPECT_TRUE(Map.GetBriefingDone());
        EXPECT_TRUE(Active.DamageNumbersOn) << "the first turn has begun";
        World.ReturnToMenu();
    }
}

// The campaign's soak: the army a won battle carries over joins the next battle's reserve
// and is deployed on side 1's zone with it, every unit of it (while the zone has room).
TEST(ComputerBattle, AnArmyCarriedOverIsDeployedWithTheNextBattlesReserve) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    World.StartComputerBattle("P001s", 0, 1);
    Active.CollectCarriedArmy(); // as the ford won would carry it (side 1 is the local side)
    const std::vector<ActiveDataType> carried = std::move(Active.CarriedArmy);
    ASSERT_FALSE(carried.empty());
    World.ReturnToMenu();

    World.LoadBattle("P002k.dat");
    World.LoadBattleMap(MapFile);
    const int32_t alone = CountSide(Active.Units, 1) + CountSide(Active.Reserve, 1);
    World.StartComputerBattle("P002k", 0, 1, carried);
    ASSERT_EQ(GameState, gsBattle);
    std::multiset<std::string> onField;
    for (const ActiveDataType& u : Active.Units)
        if (u.Side == 1) onField.insert(u.Name);
    EXPECT_EQ(int32_t(onField.size() + size_t(CountSide(Active.Reserve, 1))), alone + int32_t(carried.size()));
    for (const ActiveDataType& u : carried)
        EXPECT_TRUE(onField.count(u.Name) || !Active.Reserve.empty()) << u.Name << " came to the field";
    EXPECT_TRUE(UnitPlaceFaults().empty()) << UnitPlaceFaults()[0];
    World.ReturnToMenu();
}

TEST(ComputerBattle, TheCheckFindsAUnitOnTwoHexesAndTwoUnitsOnOneHex) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    World.StartComputerBattle("Skirmish", 0, 1);
    ASSERT_TRUE(UnitPlaceFaults().empty());
    const int32_t a = FighterOf(1), b = FighterOf(1, a);
    ASSERT_GE(b, 0);
    const ActiveDataType ua = Active.Units[size_t(a)], ub = Active.Units[size_t(b)];

    // A unit on two hexes: a second hex names it too (a walk that left its old place).
    int32_t fc = -1, fr = -1;
    for (int32_t r = 0; r < Map.GetRows() && fc < 0; ++r)
        for (int32_t c = 0; c < Map.GetColumns() && fc < 0; ++c)
            if (Map.GetHexUnit(c, r) < 0 && Map.GetHexLeader(c, r) < 0) fc = c, fr = r;
    Map.SetHexUnit(fc, fr, a);
    std::vector<std::string> faults = UnitPlaceFaults();
    EXPECT_TRUE(HasFault(faults, "is named by 2 hexes")) << faults[0];
    EXPECT_TRUE(HasFault(faults, "which stands on (" + std::to_string(ua.Column) + "," + std::to_string(ua.Row) + ")"));
    Map.SetHexUnit(fc, fr, -1);
    ASSERT_TRUE(UnitPlaceFaults().empty());

    // Two units on one hex: b stands where a stands, its own hex still naming it.
    Active.Units[size_t(b)].Column = ua.Column;
    Active.Units[size_t(b)].Row = ua.Row;
    faults = UnitPlaceFaults();
    EXPECT_TRUE(HasFault(faults, "unit " + std::to_string(b) + " (side 1, " + ub.Name + ") stands on (" +
                                     std::to_string(ua.Column) + "," + std::to_string(ua.Row) +
                                     "), whose unit place holds unit " + std::to_string(a)))
        << faults[0];
    Active.Units[size_t(b)].Column = ub.Column;
    Active.Units[size_t(b)].Row = ub.Row;

    // A fallen unit whose hex still names it, and a hex naming a unit that does not exist.
    Active.Units[size_t(a)].Strength = 0;
    EXPECT_TRUE(HasFault(UnitPlaceFaults(), "which has fallen"));
    Active.Units[size_t(a)].Strength = ua.Strength;
    Map.SetHexUnit(fc, fr, Active.GetUnitCount() + 5);
    EXPECT_TRUE(HasFault(UnitPlaceFaults(), "which does not exist"));
    Map.SetHexUnit(fc, fr, -1);
    World.ReturnToMenu();

    // Through a whole run: broken after tick 4, seen at the check of tick 5 and counted.
    TComputerBattleLimits limits;
    limits.TurnLimit = 4;
    const TComputerBattleResult r = PlayComputerBattle(game, "Skirmish", 0, 2, limits, [&](int64_t tick) {
        if (tick == 4) Map.SetHexUnit(fc, fr, FighterOf(2));
    });
    ASSERT_FALSE(r.Faults.empty());
    EXPECT_EQ(r.Faults[0].rfind("tick 5: ", 0), 0u) << r.Faults[0];
    EXPECT_TRUE(HasFault(r.Faults, "is named by 2 hexes"));
    EXPECT_NE(ComputerBattleLine("Skirmish", 0, 2, r).find(" faults="), std::string::npos);
}

TEST(ComputerBattle, ItsEndShowsTheBattlesOwnMovieAndReturnsToTheMenuWithNothingCarried) {
    const struct {
        int32_t Falls, Winner;
        const char* Movie; // the ford's own: a player losing it would see the campaign's end
    } cases[] = {{2, 1, "FordWin"}, {1, 2, "FordLoss"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Movie);
        TGameHarness game;
        ASSERT_TRUE(game.Start());
        std::vector<uint8_t> purposes;
        auto formAction = MoviePlayer.PurposeAction;
        MoviePlayer.PurposeAction = [&](uint8_t p) {
            purposes.push_back(p);
            formAction(p);
        };
        TComputerBattleLimits limits;
        limits.TurnLimit = 20;
        const TComputerBattleResult r = PlayComputerBattle(game, "P001s", 0, 5, limits, [&](int64_t tick) {
            if (tick != 3) return;
            for (int32_t i = 0; i < Active.GetUnitCount(); ++i)
                if (Active.Units[size_t(i)].Side == c.Falls && Active.Units[size_t(i)].Strength > 0) Active.KillUnit(i);
        });
        MoviePlayer.PurposeAction = formAction;
        ASSERT_TRUE(r.Ended);
        EXPECT_EQ(r.Winner, c.Winner);
        EXPECT_EQ(r.ClosingMovie, c.Movie);
        EXPECT_EQ(r.FaultCount, 0) << (r.Faults.empty() ? "" : r.Faults[0]);
        // Neither a campaign text nor a next battle: the menu's main screen.
        EXPECT_EQ(purposes, std::vector<uint8_t>{5});
        EXPECT_EQ(GameState, gsMenu);
        EXPECT_EQ(Menu.NextScreen, 1);
        EXPECT_FALSE(BattleRunning);
        EXPECT_TRUE(Active.CarriedArmy.empty());
        EXPECT_EQ(Treasury, 0);
        EXPECT_NE(BattleFile, "P002k.dat");
        EXPECT_EQ(MoviePurpose, 0);
        // Every unit of the fallen side struck: its army is gone (or a vital unit with it).
        EXPECT_TRUE(r.Fall == "army" || r.Fall == "vital") << r.Fall;
        EXPECT_NE(ComputerBattleLine("P001s", 0, 5, r).find("winner=" + std::to_string(c.Winner)), std::string::npos);
        EXPECT_NE(ComputerBattleLine("P001s", 0, 5, r).find(" by=" + r.Fall), std::string::npos);
    }
}

TEST(ComputerBattle, TheSwitchStartsItsBattleWhenTheIntroEnds) {
    TGameHarness game;
    std::string error;
    bool applied = false;
    game.OnCreated = [&] { applied = ApplyCommandLine(Line({"--computer-battle", "Skirmish", "--mode", "2", "--seed", "9"}), error); };
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(applied) << error;
    for (int i = 0; i < 20 && !BattleRunning; ++i) game.Tick();
    ASSERT_TRUE(BattleRunning);
    EXPECT_EQ(GameState, gsBattle);
    EXPECT_TRUE(UserBattle) << "Skirmish is read from the user folder";
    EXPECT_EQ(BattleFile, "Skirmish.dat");
    EXPECT_EQ(GameMode, 2);
    EXPECT_EQ(Sides[1].Kind, 4);
    EXPECT_EQ(Sides[2].Kind, 4);
    EXPECT_EQ(LocalSide, 1);
    // The computers play: the turns pass without a key or a click.
    const int32_t turn = TurnCounter;
    for (int i = 0; i < 6000 && TurnCounter == turn; ++i) game.Tick();
    EXPECT_GT(TurnCounter, turn);
    EXPECT_TRUE(BattleRunning);
}

TEST(ComputerBattle, TheSwitchReportsABattleItCannotFindOrLoad) {
    {
        TGameHarness game;
        std::string error;
        bool applied = true;
        game.OnCreated = [&] { applied = ApplyCommandLine(Line({"--computer-battle", "P009s"}), error); };
        ASSERT_TRUE(game.Start());
        EXPECT_FALSE(applied);
        EXPECT_NE(error.find("there is no battle \"P009s\""), std::string::npos) << error;
    }
    TGameHarness game;
    game.PutFile("Data/DAT/P002s.dat", std::vector<uint8_t>(100, 0x5A)); // no battle text
    game.OnCreated = [&] {
        std::string error;
        EXPECT_TRUE(ApplyCommandLine(Line({"--computer-battle", "P002s"}), error)) << error;
    };
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(game.Start());
    game.Tick(3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vostrane: the battle \"P002s\" cannot be loaded"), std::string::npos) << err;
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_FALSE(BattleRunning);
    EXPECT_EQ(Menu.NextScreen, 1);
    ASSERT_FALSE(Menu.LoadError.empty());
    EXPECT_EQ(Menu.LoadError[0], "The battle cannot be loaded.");
}

// The computer's walks on the side in view: in "Simultaneous" the player's turn ends with
// its actor's last act, the computer's only when all its orders are done.
TEST(ComputerBattle, ASimultaneousComputerTurnOnTheSideInViewOutlastsItsFirstWalk) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    World.StartComputerBattle("Skirmish", 2, 3);
    ASSERT_EQ(CurrentSide, 1);
    // The computer has ordered two walks and waits for them, its phases otherwise done.
    std::vector<int32_t> walkers;
    for (int32_t i = FighterOf(1); i >= 0 && walkers.size() < 2; i = FighterOf(1, i)) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        const int32_t want = walkers.empty() ? 1 : 3; // the first arrives well before the second
        for (int32_t r = 0; r < Map.GetRows() && !Active.Units[size_t(i)].Walking; ++r)
            for (int32_t c = 0; c < Map.GetColumns() && !Active.Units[size_t(i)].Walking; ++c)
                if (Map.HexDistance(u.Column, u.Row, c, r) == want && Map.GetHexUnit(c, r) < 0 &&
                    Map.GetHexLeader(c, r) < 0)
                    Active.MoveUnit(i, c, r, false);
        if (Active.Units[size_t(i)].Walking) walkers.push_back(i);
    }
    ASSERT_EQ(walkers.size(), 2u);
    AIChargeDone = AIMoveDone = AIMeleeDone = true;
    AITurnOver = false;
    Control.PendingMoves = 2;
    int ticks = 0;
    while (Active.Units[size_t(walkers[0])].Walking && ticks < 400) game.Tick(), ++ticks;
    ASSERT_FALSE(Active.Units[size_t(walkers[0])].Walking);
    ASSERT_TRUE(Active.Units[size_t(walkers[1])].Walking);
    EXPECT_EQ(CurrentSide, 1) << "the first arrival does not end the computer's turn";
    EXPECT_EQ(Control.PendingMoves, 1);
    while (Active.Units[size_t(walkers[1])].Walking && ticks < 800) game.Tick(), ++ticks;
    // The last arrival hands on to the computer's next phase, which plays the turn out.
    for (int i = 0; i < 6000 && CurrentSide == 1; ++i) game.Tick();
    EXPECT_EQ(CurrentSide, 2) << "the turn ends when the computer has played it";
    World.ReturnToMenu();
}

// The computer's turn holds still, its phases done and one order of the kind still awaited,
// so that a test alone decides what happens on the field.
void HoldTheComputersTurn(int32_t charges, int32_t moves) {
    AIChargeDone = AIMoveDone = AIMeleeDone = true;
    AITurnOver = false;
    Control.PendingCharges = charges;
    Control.PendingMoves = moves;
}

// Faults the soak found and that the game now mends.
TEST(ComputerBattle, ALeaderFallingWithItsCarrierGivesUpItsLeaderPlace) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    World.StartComputerBattle("P001s", 0, 4);
    HoldTheComputersTurn(0, 1);
    int32_t carrier = -1;
    for (int32_t i = 0; i < Active.GetUnitCount() && carrier < 0; ++i)
        if (!Active.Units[size_t(i)].IsLeader && Active.ValidUnit(Active.Units[size_t(i)].Leader)) carrier = i;
    ASSERT_GE(carrier, 0);
    const int32_t leader = Active.Units[size_t(carrier)].Leader;
    const int32_t c = Active.Units[size_t(carrier)].Column, r = Active.Units[size_t(carrier)].Row;
    ASSERT_EQ(Map.GetHexLeader(c, r), leader);
    // A blow has felled it: its hex is given up, and its struck animation plays to its end.
    Active.Units[size_t(carrier)].Strength = 0;
    Map.SetHexUnit(c, r, -1);
    Active.SetUnitState(carrier, usStruck);
    for (int i = 0; i < 200 && Active.Units[size_t(carrier)].State != usDeath; ++i) game.Tick();
    ASSERT_EQ(Active.Units[size_t(carrier)].State, usDeath);
    EXPECT_EQ(Active.Units[size_t(leader)].Strength, 0);
    EXPECT_EQ(Active.Units[size_t(leader)].State, usDeath);
    EXPECT_EQ(Map.GetHexLeader(c, r), -1) << "no fallen leader holds the hex";
    EXPECT_TRUE(UnitPlaceFaults().empty()) << UnitPlaceFaults()[0];
    World.ReturnToMenu();
}

TEST(ComputerBattle, AChargeThatCannotStrikeEndsAndTheComputersTurnGoesOn) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    World.StartComputerBattle("P001s", 0, 4);
    ASSERT_EQ(CurrentSide, 1);
    // A charger of side 1 with no attack left, and an enemy it can reach.
    int32_t horse = -1, enemy = -1;
    for (int32_t i = FighterOf(1); i >= 0 && horse < 0; i = FighterOf(1, i))
        if (Active.Units[size_t(i)].CanCharge && !Active.ValidUnit(Active.Units[size_t(i)].Leader)) horse = i;
    for (int32_t i = FighterOf(2); i >= 0 && enemy < 0; i = FighterOf(2, i))
        if (!Active.ValidUnit(Active.Units[size_t(i)].Leader)) enemy = i;
    ASSERT_GE(horse, 0);
    ASSERT_GE(enemy, 0);
    ActiveDataType& h = Active.Units[size_t(horse)];
    ActiveDataType& e = Active.Units[size_t(enemy)];
    // The enemy stands three hexes from the charger, on open ground.
    int32_t ec = -1, er = -1;
    for (int32_t r = 0; r < Map.GetRows() && ec < 0; ++r)
        for (int32_t c = 0; c < Map.GetColumns() && ec < 0; ++c)
            if (Map.HexDistance(h.Column, h.Row, c, r) == 3 && Map.GetHexUnit(c, r) < 0 && Map.GetHexLeader(c, r) < 0 &&
                Map.GetHex(c, r).Exits == 63 && Map.GetHexClass(c, r).MoveCost <= 1.5f)
                ec = c, er = r;
    ASSERT_GE(ec, 0);
    Map.SetHexUnit(e.Column, e.Row, -1);
    e.Column = e.DestColumn = ec, e.Row = e.DestRow = er;
    Active.SetCentre(e);
    Map.SetHexUnit(ec, er, enemy);
    h.MovementLeft = h.Movement = std::max(h.Movement, 6.0f);
    h.ChargeReach = std::max(h.ChargeReach, 3.0f);
    h.AttacksMade = h.AttacksPerTurn; // its attacks are spent

    HoldTheComputersTurn(1, 0);
    Active.ChargeUnit(horse, enemy);
    ASSERT_TRUE(Active.Units[size_t(horse)].Walking);
    int ticks = 0;
    while (Active.Units[size_t(horse)].Walking && ticks < 400) game.Tick(), ++ticks;
    // Arrived (the computer's moves may follow at once).
    EXPECT_NE(Active.Units[size_t(horse)].State, usWalk) << "the charger is not left in its walk";
    EXPECT_EQ(Control.PendingCharges, 0) << "the charge is counted as over";
    EXPECT_TRUE(UnitPlaceFaults().empty()) << UnitPlaceFaults()[0];
    // The computer's turn goes on to its end.
    for (int i = 0; i < 4000 && CurrentSide == 1; ++i) game.Tick();
    EXPECT_EQ(CurrentSide, 2);
    World.ReturnToMenu();
}

} // namespace

