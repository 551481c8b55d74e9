// Battles the computer plays against itself, headless, with the map's unit places checked.
#include "ComputerBattle.h"

#include "app/UnitWorld.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitGlobal.h"
#include "media/UnitMovie.h"
#include "platform/DXTimer.h"
#include "units/UnitActive.h"

#include <algorithm>
#include <exception>
#include <map>
#include <sstream>
#include <utility>

namespace {

constexpr int64_t DayMs = 86400000;
constexpr uint8_t ClosingMoviePurpose = 5;

std::string Hex(int32_t Column, int32_t Row) {
    return "(" + std::to_string(Column) + "," + std::to_string(Row) + ")";
}

std::string UnitText(int32_t Unit) {
    if (!Active.ValidUnit(Unit)) return "unit " + std::to_string(Unit);
    const ActiveDataType& u = Active.Units[size_t(Unit)];
    return std::string(u.IsLeader ? "leader " : "unit ") + std::to_string(Unit) + " (side " +
           std::to_string(u.Side) + ", " + u.Name + ")";
}

// A unit in play holds a place on the map: it has men, and it is not a fallen one's corpse.
bool InPlay(const ActiveDataType& u) { return u.Alive && u.Strength > 0; }

// The hex whose place the unit holds: where its walk ends while it walks, and a leader
// carried by a unit holds the leader place of its carrier's hex (on the way it rides along).
void PlaceOf(const ActiveDataType& u, int32_t& Column, int32_t& Row) {
    if (u.IsLeader && Active.ValidUnit(u.Carrier))
        Active.MapHexOf(Active.Units[size_t(u.Carrier)], Column, Row);
    else
        Active.MapHexOf(u, Column, Row);
}

// What a turn that does not end waits for: the computer's counters and flags, and the
// units that walk or are in any state but ready and done.
std::string TurnStateText() {
    std::string text = "pending charges " + std::to_string(Control.PendingCharges) + ", moves " +
                       std::to_string(Control.PendingMoves) + ", attacks " + std::to_string(Control.PendingAttacks) +
                       "; charge/move/melee done, turn over " + std::to_string(AIChargeDone) + std::to_string(AIMoveDone) +
                       std::to_string(AIMeleeDone) + std::to_string(AITurnOver) + ", watchdog " +
                       std::to_string(AIWatchdog) + ", game state " + std::to_string(GameState) + "; busy:";
    int shown = 0;
    for (int32_t i = 0; i < Active.GetUnitCount() && shown < 8; ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (!u.Alive || (!u.Walking && (u.State == usReady || u.State == usDone))) continue;
        text += " " + UnitText(i) + " state " + std::to_string(u.State) + " action " + std::to_string(u.Action) +
                " frame " + std::to_string(u.Frame) + " way " + std::to_string(u.WayIndex) + "/" + std::to_string(u.Way.size()) +
                " attacks " + std::to_string(u.AttacksMade) + "/" + std::to_string(u.AttacksPerTurn) + " on " + Hex(u.Column, u.Row) +
                " aims at " + Hex(u.TargetColumn, u.TargetRow) +
                (u.Walking ? " walking" : "") + " target " + std::to_string(u.TargetUnit) + ";";
        ++shown;
    }
    return text;
}

// How the side lost, read as the battle's end reads it: a fallen vital unit first; then no
// fighter left; else its engines all destroyed, with fighters still standing.
std::string FallOf(int32_t Side) {
    bool vital = false, fighter = false;
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (u.Side != Side) continue;
        vital = vital || (u.Vital > 0 && u.Strength <= 0);
        fighter = fighter || (!u.IsTarget && !Active.IsUnitEngine(i) && u.Strength > 0);
    }
    return vital ? "vital" : fighter ? "engines" : "army";
}

} // namespace

std::vector<std::string> UnitPlaceFaults() {
    std::vector<std::string> faults;
    // The hexes that name each unit (in its unit place) and each leader (in its leader place).
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> named;
    for (int32_t r = 0; r < Map.GetRows(); ++r)
        for (int32_t c = 0; c < Map.GetColumns(); ++c)
            for (const bool leaderPlace : {false, true}) {
                const int32_t i = leaderPlace ? Map.GetHexLeader(c, r) : Map.GetHexUnit(c, r);
                if (i < 0) continue;
                const std::string place = std::string(leaderPlace ? "the leader place of " : "hex ") + Hex(c, r);
                if (!Active.ValidUnit(i)) {
                    faults.push_back(place + " names " + UnitText(i) + ", which does not exist");
                    continue;
                }
                const ActiveDataType& u = Active.Units[size_t(i)];
                if (u.IsLeader != leaderPlace) {
                    faults.push_back(place + " names " + UnitText(i) + (leaderPlace ? ", not a leader" : ", a leader"));
                    continue;
                }
                named[i].push_back({c, r});
                if (!InPlay(u)) {
                    faults.push_back(place + " names " + UnitText(i) + ", which has fallen (on " +
                                     Hex(u.Column, u.Row) + ", state " + std::to_string(u.State) +
                                     (Active.ValidUnit(u.Carrier) ? ", carried by " + UnitText(u.Carrier) : "") + ")");
                    continue;
                }
                int32_t uc, ur;
                PlaceOf(u, uc, ur);
                if (uc != c || ur != r)
                    faults.push_back(place + " names " + UnitText(i) + ", which stands on " + Hex(uc, ur));
            }
    for (const auto& [i, hexes] : named)
        if (hexes.size() > 1) {
            std::string list;
            for (const auto& [c, r] : hexes) list += " " + Hex(c, r);
            faults.push_back(UnitText(i) + " is named by " + std::to_string(hexes.size()) + " hexes:" + list);
        }
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (!InPlay(u)) continue;
        int32_t c, r;
        PlaceOf(u, c, r);
        if (!Map.IsInside(c, r)) {
            faults.push_back(UnitText(i) + " stands off the map on " + Hex(c, r));
            continue;
        }
        const int32_t holder = u.IsLeader ? Map.GetHexLeader(c, r) : Map.GetHexUnit(c, r);
        if (holder != i)
            faults.push_back(UnitText(i) + " stands on " + Hex(c, r) + ", whose " +
                             (u.IsLeader ? "leader place" : "unit place") + " holds " +
                             (holder < 0 ? std::string("nobody") : UnitText(holder)));
    }
    return faults;
}

TComputerBattleResult PlayComputerBattle(TGameHarness& Game, const std::string& Name, uint8_t Mode,
                                         uint32_t Seed, const TComputerBattleLimits& Limits,
                                         const std::function<void(int64_t Tick)>& AfterTick,
                                         const std::vector<ActiveDataType>& Carried) {
    TComputerBattleResult result;
    // The seed moves the time of day that every battle tick seeds the generator from.
    Game.Backend.TestClock.Advance(int64_t(Seed % uint32_t(DayMs)));
    Game.Form->DXTimerComponent.Restart(Game.Backend.TestClock.SteadyMs());
    try {
        World.StartComputerBattle(Name, Mode, Seed, Carried);
    } catch (const std::exception& e) {
        result.LoadError = e.what();
        World.ReturnToMenu();
        return result;
    }
    result.Started = true;
    const int64_t framesBefore = Game.Backend.FramesShown;

    // The closing movie's end, before the result takes the battle away: who won, and when.
    auto formAction = MoviePlayer.PurposeAction;
    MoviePlayer.PurposeAction = [&](uint8_t Purpose) {
        if (Purpose == ClosingMoviePurpose && !result.Ended) {
            result.Ended = true;
            result.Winner = Active.GetWinningSide() > 0 ? Active.GetWinningSide() : 0;
            if (result.Winner > 0) result.Fall = FallOf(3 - result.Winner);
            result.ClosingMovie = MoviePlayer.BaseName;
            result.Turns = TurnCounter;
            if (result.Winner == 1) {
                // As a won campaign battle carries its army (side 1 is the local side here).
                Active.CollectCarriedArmy();
                result.Survivors = std::move(Active.CarriedArmy);
                Active.CarriedArmy.clear();
            }
        }
        if (formAction) formAction(Purpose);
    };

    auto fault = [&](std::string Text) {
        ++result.FaultCount;
        if (result.Faults.size() < Limits.FaultsKept)
            result.Faults.push_back("tick " + std::to_string(result.Ticks) + ": " + std::move(Text));
    };
    const int32_t checkEvery = std::max(Limits.CheckEvery, 1);
    const int32_t frameEvery = std::max(Limits.FrameEvery, 1);
    int32_t turn = TurnCounter;
    int64_t turnStart = 0;
    result.TurnSides.push_back(CurrentSide);
    while (!result.Ended && TurnCounter <= Limits.TurnLimit) {
        if (!BattleRunning && !IsBattleState(GameState) && GameState != gsMovie) {
            fault("the battle left for the menu without a winner");
            break;
        }
        if (result.Ticks % frameEvery == 0)
            Game.Tick();
        else
            Game.TickWithoutFrame();
        ++result.Ticks;
        if (result.Ended) break;
        if (TurnCounter != turn) {
            turn = TurnCounter;
            turnStart = result.Ticks;
            result.TurnSides.push_back(CurrentSide);
        } else if (result.Ticks - turnStart > Limits.TicksPerTurn) {
            result.Hung = true;
            fault("turn " + std::to_string(TurnCounter) + " of side " + std::to_string(CurrentSide) +
                  " still runs after " + std::to_string(Limits.TicksPerTurn) + " ticks: " + TurnStateText());
            break;
        }
        if (IsBattleState(GameState) && result.Ticks % checkEvery == 0)
            for (std::string& f : UnitPlaceFaults()) fault(std::move(f));
        if (AfterTick) AfterTick(result.Ticks);
    }
    if (!result.Ended) result.Turns = TurnCounter;
    MoviePlayer.PurposeAction = formAction;
    // A battle stopped at its limit is left as the player leaves one.
    if (BattleRunning || IsBattleState(GameState)) World.ReturnToMenu();
    // After a winner, the menu's own tick comes back as the loop runs it.
    if (result.Ended) Game.Tick();
    result.FramesDrawn = Game.Backend.FramesShown - framesBefore;
    return result;
}

std::string ComputerBattleLine(const std::string& Name, uint8_t Mode, uint32_t Seed,
                               const TComputerBattleResult& Result) {
    std::ostringstream line;
    line << "battle=" << Name << " mode=" << int(Mode) << " seed=" << Seed << " winner=" << Result.Winner
         << " turns=" << Result.Turns << " ticks=" << Result.Ticks;
    if (!Result.Fall.empty()) line << " by=" << Result.Fall;
    if (!Result.Started) line << " error=load";
    if (Result.Hung) line << " hung=1";
    if (Result.FaultCount > 0) line << " faults=" << Result.FaultCount;
    return line.str();
}
