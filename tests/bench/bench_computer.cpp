// The computer opponent's phases, each a single call that runs to completion inside one
// logic tick of 50 ms, measured from a fixed state and seed on two battles:
//   /0  the shipped battle with the most units (the battlefield and the reserve counted)
//   /1  that battlefield with two armies of 60 units a side (BigBattle.h) four rows apart
// in the headless game at 1024x768, the computer to move (side 2, after the local side's
// first turn ended with nothing done).
//   BM_ComputerChargePhase    AIChargePhase from the start of the computer's turn
//   BM_ComputerMovementPhase  AIMovementPhase once the charges it ordered are over
//   BM_ComputerMeleePhase     AIMeleePhase once the walks of the movement phase are over
//   BM_ComputerTurn           the whole turn tick by tick as the game plays it: its
//                             longest tick, which holds its longest phase call
// A phase that orders nothing runs the next one inside it, as the game does; the label
// says what the call ordered and what ran inside it. The orders start walks and fights;
// the state is restored before every call and only the call is timed, its share of the
// tick is the counter "tick_%". Every call must leave the units, the map and the control
// as the first did (else the benchmark stops with an error). The anchor of the run is
// BM_FrameAnchorMemcpy (bench_frame.cpp): run them with
//   --benchmark_filter='Computer|FrameAnchor'
#include "BenchGame.h"
#include "BigBattle.h"

#include "app/UnitWorld.h"
#include "battlefield/MapFile.h"
#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "panel/UnitPanel.h"
#include "units/UnitActive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

constexpr uint32_t PhaseSeed = 20260101; // the generator's state at every phase call
constexpr int32_t BigArmySize = 60;
constexpr const char* BigBattleMap = "Bench60.map";
constexpr double TickSeconds = 0.050;
constexpr int64_t PhaseCalls = 40; // timed calls of a run
constexpr int64_t TurnPlays = 10;  // whole turns played in a run
// 15:00:00.000: where every battle of the benchmarks starts loading and every played turn
// starts (the world seeds the generator from the time of day).
constexpr int64_t StartTimeOfDay = 15 * 3600000;
constexpr int32_t PlayOutTicks = 4000; // 200 s of the game: a walk or a fight that lasts longer is stuck

// Everything a phase call changes, taken and put back whole.
struct TBattleState {
    TActive Units;
    TMap Grid;
    TGround View;
    TFX Effects;
    TControl Controller;
    TPanel Board;
    int32_t Watchdog = 0, TicksLeft = 0, Actor = -1, Combat = 0;
    bool ChargeDone = false, MoveDone = false, MeleeDone = false, TurnOver = false;
    std::array<SideInfo, 3> SideTable{};
    int32_t Current = 0, Turn = 0;
    uint8_t State = 0;
    int32_t BlinkTicksLeft = 0, StepTicksLeft = 0; // the timer's counters
    bool Blink = false, Step = false;

    static TBattleState Take() {
        return {Active, Map,         Ground,       FX,         Control,    Panel,     AIWatchdog,  TimeLeft,
                SimultaneousActor, PendingCombat, AIChargeDone, AIMoveDone, AIMeleeDone, AITurnOver, Sides,
                CurrentSide,       TurnCounter,   GameState,    BlinkCountdown, StepCountdown, BlinkOn,     StepTick};
    }
    void Restore() const {
        Active = Units;
        Map = Grid;
        Ground = View;
        FX = Effects;
        Control = Controller;
        Panel = Board;
        AIWatchdog = Watchdog;
        TimeLeft = TicksLeft;
        SimultaneousActor = Actor;
        PendingCombat = Combat;
        AIChargeDone = ChargeDone;
        AIMoveDone = MoveDone;
        AIMeleeDone = MeleeDone;
        AITurnOver = TurnOver;
        Sides = SideTable;
        CurrentSide = Current;
        TurnCounter = Turn;
        GameState = State;
        BlinkCountdown = BlinkTicksLeft;
        StepCountdown = StepTicksLeft;
        BlinkOn = Blink;
        StepTick = Step;
        RandSeed = PhaseSeed;
    }
};

enum TPhase { phCharge, phMovement, phMelee };
const char* const PhaseNames[] = {"charge", "movement", "melee"};

void CallPhase(TPhase Phase) {
    switch (Phase) {
    case phCharge:
        Control.AIChargePhase();
        break;
    case phMovement:
        Control.AIMovementPhase();
        break;
    case phMelee:
        Control.AIMeleePhase();
        break;
    }
}

// What a call left that every call from the same state must leave alike.
struct TOutcome {
    uint64_t Units = 0, Hexes = 0, Controller = 0;
    bool operator==(const TOutcome&) const = default;
    // Eight hex digits of the three, in the label: two builds whose calls give the same
    // orders show the same.
    std::string Short() const {
        char text[16];
        std::snprintf(text, sizeof(text), "%08llx",
                      static_cast<unsigned long long>((Units ^ (Hexes * 31) ^ (Controller * 961)) & 0xffffffffu));
        return text;
    }
};
TOutcome Outcome() {
    TBattleDigest d = BattleStateDigest();
    return {d["units"], d["map hexes and marks"], d["control"]};
}

// The phases a call ran, read from the flags it set, and the orders it left running.
std::string Describe(TPhase Phase, const TBattleState& Before) {
    std::string ran = PhaseNames[Phase];
    if (Phase == phCharge && AIMoveDone && !Before.MoveDone) ran += "+movement";
    if (Phase != phMelee && (AIMeleeDone != Before.MeleeDone || Control.PendingAttacks > 0)) ran += "+melee";
    if (Phase == phMelee && AIMeleeDone && !Before.MeleeDone) ran += "+movement";
    return "ran " + ran + "; running: charges " + std::to_string(Control.PendingCharges) + ", walks " +
           std::to_string(Control.PendingMoves) + ", attacks " + std::to_string(Control.PendingAttacks);
}

int32_t SideUnits(int32_t Side) {
    int32_t n = 0;
    for (const ActiveDataType& u : Active.Units)
        n += u.Side == Side && u.Alive && !u.IsTarget && !u.IsLeader && u.Strength > 0;
    return n;
}

// The walks and fights the orders started, run to their end with the units' and effects'
// ticks, the timer's counters moving (the computer's callbacks held back: the side counts
// as a player's meanwhile, so no next phase starts), then the orders counted as finished,
// as the last callback leaves them. The seed is fixed, so the same orders end the same way.
void PlayOut() {
    const uint8_t kind = Sides[size_t(CurrentSide)].Kind;
    Sides[size_t(CurrentSide)].Kind = 1;
    RandSeed = PhaseSeed;
    const auto busy = [] {
        for (uint8_t s : {usWalk, usMelee, usShoot, usStruck, usShot})
            if (Active.AnyUnitInState(s)) return true;
        for (const ActiveDataType& u : Active.Units)
            if (u.Walking) return true;
        return false;
    };
    int32_t ticks = 0;
    for (; ticks < PlayOutTicks && busy() && GameState == gsBattle; ++ticks) {
        AdvanceBenchTick();
        Active.UpdateUnits();
        FX.FXTick();
    }
    Sides[size_t(CurrentSide)].Kind = kind;
    if (GameState != gsBattle) throw std::runtime_error("the battle ended while the orders were carried out");
    if (ticks == PlayOutTicks) throw std::runtime_error("the orders were still running after 200 s");
    Control.PendingCharges = Control.PendingMoves = Control.PendingAttacks = 0;
}

// ---- The battles ----

// The shipped battle with the most units on its battlefield and in its reserve; with as
// many, the larger battlefield.
const std::string& LargestShippedBattle() {
    static const std::string name = [] {
        std::string best;
        size_t bestUnits = 0, bestHexes = 0;
        for (const char* battle : {"P001s", "P002s", "P003s"}) {
            try {
                StartBenchBattle(battle);
            } catch (const std::exception&) {
                continue;
            }
            size_t units = size_t(Active.GetReserveCount());
            for (const ActiveDataType& u : Active.Units) units += u.Alive && !u.IsTarget;
            if (units > bestUnits || (units == bestUnits && Map.Hexes.size() > bestHexes)) {
                best = battle;
                bestUnits = units;
                bestHexes = Map.Hexes.size();
            }
        }
        if (best.empty()) throw std::runtime_error("no shipped battle starts");
        return best;
    }();
    return name;
}

// The shipped battle's map file with two armies of BigArmySize units drawn from its own
// units, reserve and shops (by the catalogue: engines, horse that charges, shooters, foot),
// written into the game folder. The battle must be loaded.
void WriteBigBattleMap() {
    const MapFileData field = ReadMapFile(ReadFileBytes(FindFile(MapFolder + MapFile)));
    std::array<BigArmyKinds, 2> armies;
    const auto sort = [&](const MapUnitRecord& r) {
        const ActiveInfoType* type = Active.FindUnitType(r.TypeNumber);
        if (!type || type->Rejected || type->Side < 1 || type->Side > 2) return;
        BigArmyKinds& army = armies[size_t(type->Side - 1)];
        (type->Engine != 0 ? army.Engines : r.CanCharge ? army.Horse : r.ShootingRange > 1 ? army.Shooters : army.Foot)
            .push_back(r);
    };
    for (const MapUnitRecord& r : field.Units) sort(r);
    for (const MapUnitRecord& r : field.ReserveUnits) sort(r);
    for (const MapShop& shop : field.Shops)
        for (const MapUnitRecord& r : shop.Units) sort(r);
    for (const MapUnitRecord& r : field.Leaders)
        if (const ActiveLeaderInfoType* type = Active.FindLeaderType(r.TypeNumber); type && type->Side >= 1 && type->Side <= 2)
            armies[size_t(type->Side - 1)].Leaders.push_back(r);
    BenchGame().PutFile(std::string("Data/MAP/") + BigBattleMap,
                        WriteMapFile(BuildBigBattle(field, armies, BigArmySize)));
}

// The state a charge phase that ordered nothing hands to the movement phase: no unit
// committed or done, each last sent to where it stands, no order pending, the charges done.
void ChargePhaseFoundNothing() {
    Control.AITargets.clear();
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        Active.SetUnitOrder(i, 0);
        Active.SetUnitMark(i, false);
        Control.AITargets.push_back(HexPos{Active.GetUnitColumn(i), Active.GetUnitRow(i)});
    }
    Control.PendingCharges = Control.PendingMoves = Control.PendingAttacks = 0;
    AIWatchdog = AIWatchdogTicks;
    AIChargeDone = true;
}

// The clock moved on to the next moment of the day at TimeOfDayMs: the world's tick seeds
// the generator from the time of day, so every turn played from there draws alike.
void ClockTo(int64_t TimeOfDayMs) {
    constexpr int64_t Day = 86400000;
    TTestClock& clock = BenchGame().Backend.TestClock;
    clock.Advance(((TimeOfDayMs - clock.DateTimeMs()) % Day + Day) % Day);
}

// A battle's computer turn: the state before each phase, and what the phase before it did.
struct TComputerTurn {
    std::string Name;
    int32_t Units = 0; // the computer side's units with strength, leaders not counted
    std::array<TBattleState, 3> Before;
    std::array<std::string, 3> Came; // how the state before the phase was reached
};

// Starts the battle, hands the first turn to the computer and reaches the state before the
// phase: each phase before it is called and its orders played out.
TComputerTurn PrepareTurn(int32_t Battle, TPhase Upto) {
    TComputerTurn turn;
    const std::string& shipped = LargestShippedBattle();
    if (Battle == 0) {
        ClockTo(StartTimeOfDay);
        StartBenchBattle(shipped);
        turn.Name = shipped;
    } else {
        StartBenchBattle(shipped);
        WriteBigBattleMap();
        ClockTo(StartTimeOfDay);
        StartBenchBattle(shipped, BigBattleMap);
        turn.Name = shipped + " with " + std::to_string(BigArmySize) + " a side";
    }
    GameState = gsBattle; // the deployment view left, as its key does
    if (SideKind(CurrentSide) != 4) Control.NextTurn(); // the local side's turn ends
    if (SideKind(CurrentSide) != 4 || GameState != gsBattle)
        throw std::runtime_error("the computer's turn did not start");
    turn.Units = SideUnits(CurrentSide);
    RandSeed = PhaseSeed;
    turn.Before[phCharge] = TBattleState::Take();
    turn.Came[phCharge] = "turn start";
    for (int p = phCharge; p < Upto; ++p) {
        const TPhase phase = TPhase(p), after = TPhase(p + 1);
        turn.Before[phase].Restore();
        CallPhase(phase);
        const int32_t orders = phase == phCharge ? Control.PendingCharges : Control.PendingMoves;
        if (orders > 0) {
            PlayOut();
            turn.Came[after] = std::string("after its ") + (phase == phCharge ? "charges: " : "walks: ") + std::to_string(orders);
        } else {
            // The phase ordered nothing and ran the next one inside it: the next starts from
            // the state before it, as this phase found nothing to do.
            turn.Before[phase].Restore();
            if (phase == phCharge)
                ChargePhaseFoundNothing();
            else
                AIMoveDone = true;
            turn.Came[after] = std::string("the ") + PhaseNames[phase] + " phase ordered nothing";
        }
        turn.Before[after] = TBattleState::Take();
    }
    return turn;
}

// The benchmark's battle prepared up to the phase; false (and the benchmark skipped) when
// it cannot be.
bool Prepared(benchmark::State& state, TPhase Upto, TComputerTurn& Turn) {
    try {
        Turn = PrepareTurn(int32_t(state.range(0)), Upto);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
    return true;
}

void MeasurePhase(benchmark::State& state, TPhase Phase) {
    TComputerTurn turn;
    if (!Prepared(state, Phase, turn)) return;
    const TBattleState& start = turn.Before[Phase];
    // A first call outside the measure loads the walk sprites its orders preload, and
    // gives the outcome every call must repeat.
    start.Restore();
    CallPhase(Phase);
    const std::string what = Describe(Phase, start);
    const TOutcome expected = Outcome();
    double seconds = 0;
    for (auto _ : state) {
        start.Restore();
        const auto t0 = std::chrono::steady_clock::now();
        CallPhase(Phase);
        const auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        seconds += s;
        if (!(Outcome() == expected)) {
            state.SkipWithError("a call from the same state and seed gave other orders");
            break;
        }
    }
    const double calls = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["tick_%"] = 100.0 * seconds / calls / TickSeconds;
    state.counters["units"] = double(turn.Units);
    state.SetLabel(turn.Name + ", " + turn.Came[Phase] + "; " + what + "; outcome " + expected.Short());
}

// One play of the computer's turn from its start, tick by tick.
struct TTurnPlay {
    int32_t Ticks = 0, LongestAt = 0, BusyTicks = 0;
    double Longest = 0; // seconds
    bool Ended = false; // the turn passed to the other side, the battle going on
};
TTurnPlay PlayTurn(const TBattleState& Start) {
    Start.Restore();
    ClockTo(StartTimeOfDay);
    TTurnPlay play;
    for (; play.Ticks < PlayOutTicks && CurrentSide == Start.Current && GameState == gsBattle; ++play.Ticks) {
        AdvanceBenchTick();
        const auto t0 = std::chrono::steady_clock::now();
        World.LogicTick();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s > play.Longest) play.Longest = s, play.LongestAt = play.Ticks;
        play.BusyTicks += s > 0.001;
    }
    play.Ended = CurrentSide != Start.Current && IsBattleState(GameState);
    return play;
}

// The whole computer turn as the game plays it: the world's logic tick, tick after tick,
// from the start of the turn until the turn has passed to the other side; the time given
// is the longest tick's (the phase calls run inside the ticks; a tick without one costs
// microseconds). Counters: the ticks of the turn, the longest tick's number and its share
// of the 50 ms tick, the ticks that took more than a millisecond (those that ran a phase).
void BM_ComputerTurn(benchmark::State& state) {
    TComputerTurn turn;
    if (!Prepared(state, phCharge, turn)) return;
    const TBattleState& start = turn.Before[phCharge];
    // A first play outside the measure loads the sprites the orders preload, and gives the
    // turn every play must repeat.
    TTurnPlay play = PlayTurn(start);
    if (!play.Ended) {
        state.SkipWithError(GameState == gsBattle ? "the computer's turn did not end within 200 s"
                                                  : "the battle ended in the computer's turn");
        return;
    }
    const TOutcome expected = Outcome();
    double sumLongest = 0;
    for (auto _ : state) {
        play = PlayTurn(start);
        state.SetIterationTime(play.Longest);
        sumLongest += play.Longest;
        if (!play.Ended || !(Outcome() == expected)) {
            state.SkipWithError("a turn from the same state and clock played otherwise");
            break;
        }
    }
    const double turns = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["tick_%"] = 100.0 * sumLongest / turns / TickSeconds;
    state.counters["ticks"] = double(play.Ticks);
    state.counters["longest_at"] = double(play.LongestAt);
    state.counters["over_1ms"] = double(play.BusyTicks);
    state.counters["units"] = double(turn.Units);
    state.SetLabel(turn.Name + "; outcome " + expected.Short());
}

void BM_ComputerChargePhase(benchmark::State& state) { MeasurePhase(state, phCharge); }
void BM_ComputerMovementPhase(benchmark::State& state) { MeasurePhase(state, phMovement); }
void BM_ComputerMeleePhase(benchmark::State& state) { MeasurePhase(state, phMelee); }
// A fixed number of calls: restoring the battle and checking the outcome around each call
// costs more than a short call, so a count chosen by the measured time alone would run
// for minutes.
BENCHMARK(BM_ComputerChargePhase)->DenseRange(0, 1)->UseManualTime()->Iterations(PhaseCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerMovementPhase)->DenseRange(0, 1)->UseManualTime()->Iterations(PhaseCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerMeleePhase)->DenseRange(0, 1)->UseManualTime()->Iterations(PhaseCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerTurn)->DenseRange(0, 1)->UseManualTime()->Iterations(TurnPlays)->Unit(benchmark::kMillisecond);

} // namespace
