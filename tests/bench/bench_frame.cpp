// The battle's frame and tick on each shipped battle at 1024x768 and 24 bits, in the
// headless game (the main form on the test platform), beside a memcpy of the screen in the
// same run. Each battle is loaded the way the game starts it (its files, its map, the
// start after its intro), with nothing ordered: the units fidget, the water moves.
//   BM_BattleFrameFull   the frame after a scroll: ground, map, units, presented whole,
//                        flipped and shown (the view moves by a pixel each time, so every
//                        row of the picture changes)
//   BM_BattleFrameIdle   the frame of a tick in which nothing was ordered
//   BM_BattleLogicTick   the battle's logic tick alone
//   BM_BattleTimerTick   the whole timer tick: the logic tick, the frame, the flip
//   BM_BattleFrameFighting  the frame on the largest battlefield with twenty missiles in
//                        the air and every unit in view fighting
#include "BenchGame.h"
#include "app/UnitWorld.h"
#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitGlobal.h"
#include "platform/DXDraw.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

const char* const Battles[] = {"P001s", "P002s", "P003s"};

// Starts the battle of the benchmark's argument and names it in the label.
bool EnterBattle(benchmark::State& state) {
    try {
        const std::string battle = Battles[state.range(0)];
        StartBenchBattle(battle);
        state.SetLabel(battle);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
    return true;
}

// The tail of the timer tick after the frame: the flip, then the rectangles once more.
void FlipAndPresent() {
    DXDraw->Flip();
    Photo.PresentDirty();
}

void BM_BattleFrameFull(benchmark::State& state) {
    if (!EnterBattle(state)) return;
    const int32_t x = Ground.ScrollX, y = Ground.ScrollY;
    int step = 0;
    for (auto _ : state) {
        Ground.SetScroll(x + (++step & 1), y);
        Ground.SetGroundRedraw(true);
        Map.SetRedrawMap(true);
        World.Frame(true);
        FlipAndPresent();
        benchmark::ClobberMemory();
    }
    Ground.SetScroll(x, y);
}
BENCHMARK(BM_BattleFrameFull)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_BattleFrameIdle(benchmark::State& state) {
    if (!EnterBattle(state)) return;
    for (auto _ : state) {
        state.PauseTiming();
        AdvanceBenchTick();
        World.LogicTick();
        state.ResumeTiming();
        World.Frame(true);
        FlipAndPresent();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BattleFrameIdle)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_BattleLogicTick(benchmark::State& state) {
    if (!EnterBattle(state)) return;
    for (auto _ : state) {
        AdvanceBenchTick();
        World.LogicTick();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BattleLogicTick)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_BattleTimerTick(benchmark::State& state) {
    if (!EnterBattle(state)) return;
    TGameHarness& game = BenchGame();
    for (auto _ : state) {
        game.Tick();
        benchmark::ClobberMemory();
    }
    if (!IsBattleState(GameState)) state.SkipWithError("the battle ended while measured");
}
BENCHMARK(BM_BattleTimerTick)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The battle's frame on the largest shipped battlefield with a fight going on: twenty
// missiles in the air across the view (arrows, bolts, balls, stones and spears of the
// shipped effect kinds, each started again where it lands) and the units in view striking
// and struck, their animations running. The logic tick between frames is not timed.
void BM_BattleFrameFighting(benchmark::State& state) {
    if (!EnterBattle(state)) return;
    constexpr int32_t Missiles = 20;
    const int32_t width = DXDraw->Width(), height = DXDraw->Height();
    // Every unit in view fights: strikers and struck in turn, their fight animations
    // started again whenever one ends.
    std::vector<int32_t> fighters;
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (u.Alive && !u.IsTarget && u.X >= Ground.ScrollX && u.X < Ground.ScrollX + width &&
            u.Y >= Ground.ScrollY && u.Y < Ground.ScrollY + height)
            fighters.push_back(i);
    }
    uint32_t seed = 12345;
    const auto next = [&seed](int32_t n) {
        seed = seed * 134775813u + 1;
        return int32_t((uint64_t(seed) * uint64_t(n)) >> 32);
    };
    const auto keepFighting = [&]() {
        int32_t running = 0;
        for (const FXDataType& e : FX.FXList)
            if (e.Kind >= 1 && e.Kind <= 5) ++running;
        for (; running < Missiles; ++running) {
            const int32_t x = Ground.ScrollX + next(width), y = Ground.ScrollY + next(height);
            FX.StartEffect(1 + next(5), 1 + next(6), x, y, Ground.ScrollX + next(width), Ground.ScrollY + next(height),
                           -1, -1);
        }
        for (size_t k = 0; k < fighters.size(); ++k) {
            const ActiveDataType& u = Active.Units[size_t(fighters[k])];
            if (u.State < usMelee || u.State > usShot) Active.SetUnitState(fighters[k], k % 2 ? usStruck : usMelee);
        }
    };
    int64_t flying = 0;
    for (auto _ : state) {
        state.PauseTiming();
        keepFighting();
        AdvanceBenchTick();
        World.LogicTick();
        keepFighting();
        for (const FXDataType& e : FX.FXList) flying += e.Kind >= 1 && e.Kind <= 5;
        state.ResumeTiming();
        World.Frame(true);
        FlipAndPresent();
        benchmark::ClobberMemory();
    }
    state.counters["missiles"] = benchmark::Counter(double(flying) / double(std::max<int64_t>(1, state.iterations())));
    state.counters["fighters"] = double(fighters.size());
}
BENCHMARK(BM_BattleFrameFighting)->Arg(1)->Unit(benchmark::kMicrosecond); // P002s, the largest field

// The anchor: the 1024x768 screen of 24-bit pixels copied row by row at the back buffer's
// pitch.
void BM_FrameAnchorMemcpy(benchmark::State& state) {
    std::vector<uint8_t> source(PhotoBufferSize, 7);
    std::vector<uint8_t> target(PhotoBufferSize, 0);
    const size_t row = 1024 * 3;
    for (auto _ : state) {
        for (size_t y = 0; y < 768; ++y)
            std::memcpy(target.data() + y * PhotoBufferPitch, source.data() + y * PhotoBufferPitch, row);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 768 * 3);
}
BENCHMARK(BM_FrameAnchorMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
