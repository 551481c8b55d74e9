// The map's searches beside a plain breadth-first walk of the same hexes in the same run:
// the movement range and a path across an open battlefield of 40 x 30 hexes, and sight.
#include "app/UnitGlobal.h"
#include "battlefield/UnitMap.h"
#include "battlefield/UnitSearchUnits.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int32_t BenchColumns = 40, BenchRows = 30;

void OpenField() {
    Map = TMap();
    Map.Columns = BenchColumns;
    Map.Rows = BenchRows;
    Map.Hexes.assign(size_t(BenchColumns) * BenchRows, MapHexType{});
    for (MapHexType& h : Map.Hexes) h.Exits = 63;
    SearchStandIn = SearchStandInType{};
    SearchStandIn.Units.push_back(SearchUnitRecord{1, 10});
    Map.Hexes[size_t(15) * BenchColumns + 20].Unit = 0;
    CurrentSide = LocalSide = 1;
}

// The anchor: every hex within Depth steps of (20, 15), through GetNeighbour.
void BM_PlainBfs(benchmark::State& state) {
    const int32_t depth = int32_t(state.range(0));
    OpenField();
    std::vector<int32_t> dist(Map.Hexes.size());
    std::vector<std::pair<int32_t, int32_t>> queue;
    for (auto _ : state) {
        std::fill(dist.begin(), dist.end(), -1);
        queue.clear();
        queue.emplace_back(20, 15);
        dist[size_t(15) * BenchColumns + 20] = 0;
        for (size_t i = 0; i < queue.size(); ++i) {
            auto [c, r] = queue[i];
            int32_t d = dist[size_t(r) * BenchColumns + size_t(c)];
            if (d >= depth) continue;
            for (int32_t k = 1; k <= 6; ++k) {
                int32_t nc, nr;
                Map.GetNeighbour(c, r, k, nc, nr);
                int32_t& n = dist[size_t(nr) * BenchColumns + size_t(nc)];
                if (n < 0) {
                    n = d + 1;
                    queue.emplace_back(nc, nr);
                }
            }
        }
        benchmark::DoNotOptimize(queue.data());
    }
}
BENCHMARK(BM_PlainBfs)->Arg(6)->Arg(12)->Arg(40);

void BM_MarkMoveRange(benchmark::State& state) {
    OpenField();
    for (auto _ : state) {
        Map.MarkMoveRange(20, 15, 0, false, 1, float(state.range(0)));
        benchmark::DoNotOptimize(Map.Hexes.data());
    }
}
BENCHMARK(BM_MarkMoveRange)->Arg(6)->Arg(12)->Arg(40);

void BM_SpreadSight(benchmark::State& state) {
    OpenField();
    for (auto _ : state) {
        Map.SpreadSight(20, 15, 1, float(state.range(0)));
        benchmark::DoNotOptimize(Map.Hexes.data());
    }
}
BENCHMARK(BM_SpreadSight)->Arg(6)->Arg(12)->Arg(40);

void BM_FindPathAcross(benchmark::State& state) {
    OpenField();
    for (auto _ : state) {
        float points = 40;
        MapWayType way = Map.FindPath(20, 15, 0, 0, points, false, 0, false);
        benchmark::DoNotOptimize(way.data());
    }
}
BENCHMARK(BM_FindPathAcross);

} // namespace
