// Battles the computer plays against itself, headless, with the map's unit places checked.
#include "ComputerBattle.h"

#include "app/UnitWorld.h"
#include "battlefield/UnitMap.h"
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
                    faults.push_back(place + " names " + UnitText(i) + ", which has fallen");
                    continue;
                }
                int32_t uc, ur;
                Active.MapHexOf(u, uc, ur);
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
        Active.MapHexOf(u, c, r);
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
                                         const std::function<void(int64_t Tick)>& AfterTick) {
    TComputerBattleResult result;
    // The seed moves the time of day that every battle tick seeds the generator from.
    Game.Backend.TestClock.Advance(int64_t(Seed % uint32_t(DayMs)));
    Game.Form->DXTimerComponent.Restart(Game.Backend.TestClock.SteadyMs());
    try {
        World.StartComputerBattle(Name, Mode, Seed);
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
            result.ClosingMovie = MoviePlayer.BaseName;
            result.Turns = TurnCounter;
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
                  " still runs after " + std::to_string(Limits.TicksPerTurn) + " ticks");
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
    if (!Result.Started) line << " error=load";
    if (Result.Hung) line << " hung=1";
    if (Result.FaultCount > 0) line << " faults=" << Result.FaultCount;
    return line.str();
}
