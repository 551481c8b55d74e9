// The one headless game of a benchmark run (the main form and the application object are
// single, so every benchmark that needs the game shares it) and the start of a shipped
// battle in it, loaded the way the game starts one after its intro.
#pragma once

#include "GameHarness.h"

#include <string>

TGameHarness& BenchGame();

// Loads the battle file (and the map file MapName, or the one the battle names when it is
// empty) in the headless game at 1024x768 and 24 bits, starts it as after its intro with
// side 1 played locally against the computer, and runs a few ticks so that the first frame
// is behind. Other benchmarks of the run may have replaced the store, the map or the
// display, so every start loads again from the files. Raises std::runtime_error when the
// battle does not start.
void StartBenchBattle(const std::string& Battle, const std::string& MapName = "");

// The clock and the tick counters moved on as the game's timer moves them before its tick:
// 50 ms, the blink every eleventh tick, one tick in three a step of the animations.
void AdvanceBenchTick();
