// Battles the computer plays against itself, headless: a shipped battle (or a user battle)
// started the way the game's --computer-battle switch starts it, run tick by tick through
// the game's own loop until it ends or reaches a turn limit, with the map's unit and leader
// places checked against the units as it goes.
#pragma once

#include "GameHarness.h"

#include "units/UnitActive.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where the map's places and the units disagree: every hex that names a unit (or leader)
// standing elsewhere, fallen or not there at all, a unit named by two hexes, and every unit
// in play whose hex does not name it (two units on one hex, a unit that left no trace). A
// unit holds the place of its own hex, or of the hex its walk ends on while it walks; a
// leader a unit carries holds the leader place of its carrier's. A line a fault; empty when
// the two agree.
std::vector<std::string> UnitPlaceFaults();

struct TComputerBattleLimits {
    int32_t TurnLimit = 60;      // the battle is stopped when TurnCounter passes it
    int64_t TicksPerTurn = 4000; // a turn still running after this many ticks hangs (its state is told)
    int32_t CheckEvery = 1;      // UnitPlaceFaults after every this many ticks
    int32_t FrameEvery = 1;      // a frame drawn by the loop every this many ticks, else logic only
    size_t FaultsKept = 20;      // faults beyond these are counted, not kept
};

struct TComputerBattleResult {
    bool Started = false; // the battle loaded and began
    std::string LoadError;
    int32_t Winner = 0;   // 1 or 2; 0 when none won (the turn limit, a hang)
    bool Ended = false;   // a side won: the closing movie played and the menu came back
    std::string ClosingMovie;
    // How the loser fell: "vital" (a unit whose fall loses the battle), "army" (no fighter
    // left) or "engines" (all its engines destroyed, fighters standing); empty without a
    // winner.
    std::string Fall;
    bool Hung = false;    // a turn outlasted TicksPerTurn
    int32_t Turns = 0;    // TurnCounter when the run stopped
    int64_t Ticks = 0;
    int64_t FramesDrawn = 0;
    std::vector<int32_t> TurnSides; // the side to move at the start of each turn, in order
    std::vector<std::string> Faults; // UnitPlaceFaults, with the tick they were seen at
    int64_t FaultCount = 0;
    // Side 1's army as a won campaign battle carries it to the next (CollectCarriedArmy),
    // when side 1 won.
    std::vector<ActiveDataType> Survivors;
};

// Starts the battle Name in mode Mode on the harness's game (started, in its menu): the
// test clock is first set forward by Seed milliseconds (modulo a day), so that the time of
// day every tick seeds the generator from, and so the whole battle, follows from the seed.
// Then ticks until a winner's closing movie, the turn limit or a hang. AfterTick, when
// given, runs after every tick (a test that breaks something on purpose).
// Carried is an army carried over from the battle before (StartComputerBattle).
TComputerBattleResult PlayComputerBattle(TGameHarness& Game, const std::string& Name, uint8_t Mode,
                                         uint32_t Seed, const TComputerBattleLimits& Limits = {},
                                         const std::function<void(int64_t Tick)>& AfterTick = {},
                                         const std::vector<ActiveDataType>& Carried = {});

// The result as one line: battle, mode, seed, winner, turns, ticks, how the loser fell (and
// faults, a hang).
std::string ComputerBattleLine(const std::string& Name, uint8_t Mode, uint32_t Seed,
                               const TComputerBattleResult& Result);
