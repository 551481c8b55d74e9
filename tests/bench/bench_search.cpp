// The map's searches beside a plain breadth-first walk of the same hexes in the same run:
// the movement range and a path across an open battlefield of 40 x 30 hexes, and sight;
// then the three searches on the largest shipped battlefield for growing points, with the
// area they reach as a counter and the time per reached hex. Every benchmark sets up its
// own battlefield (the global map is shared with the other benchmarks of the run) and
// names in its label the field it measured, checked after the run.
#include "battlefield/UnitMap.h"
#include "data/UnitGlobal.h"
#include "units/UnitActive.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

namespace {

constexpr int32_t BenchColumns = 40, BenchRows = 30;

// The one unit of the searches: side 1, of no type (class 0, no pass value), on the hex.
void PlaceMover(int32_t column, int32_t row) {
    Active = TActive();
    ActiveDataType u;
    u.Alive = u.Visible = true;
    u.Side = 1;
    u.Strength = 10;
    Active.Units.push_back(u);
    Map.SetHexUnit(column, row, 0);
}

void OpenField() {
    Map = TMap();
    Map.Columns = BenchColumns;
    Map.Rows = BenchRows;
    Map.Hexes.assign(size_t(BenchColumns) * BenchRows, MapHexType{});
    for (MapHexType& h : Map.Hexes)
        h.Exits = 63;
    PlaceMover(20, 15);
    CurrentSide = LocalSide = 1;
}

// Names the field measured in the label; false (and the benchmark skipped) when the map
// is not the field set up any more.
bool MeasuredField(benchmark::State& state, const std::string& name, int32_t columns, int32_t rows) {
    if (Map.Columns != columns || Map.Rows != rows ||
        Map.Hexes.size() != size_t(columns) * size_t(rows)) {
        state.SkipWithError("the benchmark measured another battlefield");
        return false;
    }
    state.SetLabel(name + " " + std::to_string(columns) + "x" + std::to_string(rows));
    return true;
}
bool MeasuredOpenField(benchmark::State& state) { return MeasuredField(state, "open", BenchColumns, BenchRows); }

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
    MeasuredOpenField(state);
}
BENCHMARK(BM_PlainBfs)->Arg(6)->Arg(12)->Arg(40);

void BM_MarkMoveRange(benchmark::State& state) {
    OpenField();
    for (auto _ : state) {
        Map.MarkMoveRange(20, 15, 0, false, 1, float(state.range(0)));
        benchmark::DoNotOptimize(Map.Hexes.data());
    }
    MeasuredOpenField(state);
}
BENCHMARK(BM_MarkMoveRange)->Arg(6)->Arg(12)->Arg(40);

void BM_SpreadSight(benchmark::State& state) {
    OpenField();
    for (auto _ : state) {
        Map.SpreadSight(20, 15, 1, float(state.range(0)));
        benchmark::DoNotOptimize(Map.Hexes.data());
    }
    MeasuredOpenField(state);
}
BENCHMARK(BM_SpreadSight)->Arg(6)->Arg(12)->Arg(40);

void BM_FindPathAcross(benchmark::State& state) {
    OpenField();
    for (auto _ : state) {
        float points = 40;
        MapWayType way = Map.FindPath(20, 15, 0, 0, points, false, 0, false);
        benchmark::DoNotOptimize(way.data());
    }
    MeasuredOpenField(state);
}
BENCHMARK(BM_FindPathAcross);

// ---- The largest shipped battlefield ----

struct TField {
    bool Loaded = false;
    std::string Name;
    TMap Field; // the battlefield as loaded, for every benchmark to start from
    int32_t Column = 0, Row = 0; // the mover's hex: open, near the middle
};

// Loads each shipped battle's map text and map file from the build's game folder and keeps
// the one with the most hexes.
const TField& ShippedField() {
    static TField field = [] {
        TField best;
        BuildFolderTable(std::string(VOSTRANE_GAME_DIR) + "/");
        size_t bestHexes = 0;
        for (const char* battle : {"P001s", "P002s", "P003s"}) {
            try {
                Map = TMap();
                Map.LoadMapText(std::string(battle) + ".dat");
                Map.LoadMapFile(MapFileName);
            } catch (const std::exception&) {
                continue;
            }
            if (Map.Hexes.size() > bestHexes) {
                bestHexes = Map.Hexes.size();
                best.Name = battle;
            }
        }
        if (best.Name.empty()) return best;
        Map = TMap();
        Map.LoadMapText(best.Name + ".dat");
        Map.LoadMapFile(MapFileName);
        // The open hex of plain ground (move cost 1) nearest the middle that can be left in
        // every direction.
        int32_t bestDistance = INT32_MAX;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c) {
                const int32_t d = Map.HexDistance(c, r, Map.Columns / 2, Map.Rows / 2);
                if (Map.GetHex(c, r).Exits == 63 && Map.GetHexClass(c, r).MoveCost == 1.0f &&
                    d < bestDistance) {
                    bestDistance = d;
                    best.Column = c;
                    best.Row = r;
                }
            }
        best.Field = Map;
        best.Loaded = true;
        return best;
    }();
    return field;
}

// The battlefield as loaded, with the mover placed, the marks and sight clear; false (and
// the benchmark skipped) when the game folder holds no shipped battle.
bool PrepareField(benchmark::State& state, const TField*& field) {
    field = &ShippedField();
    if (!field->Loaded) {
        state.SkipWithError("no shipped battlefield in the game folder");
        return false;
    }
    Map = field->Field;
    for (MapHexType& h : Map.Hexes) {
        h.Unit = h.Leader = -1;
        h.Mark = 0;
        h.Seen = 0;
    }
    PlaceMover(field->Column, field->Row);
    CurrentSide = LocalSide = 1;
    return true;
}

bool MeasuredShippedField(benchmark::State& state, const TField& field) {
    return MeasuredField(state, field.Name, field.Field.Columns, field.Field.Rows);
}

int64_t CountHexes(bool seen) {
    int64_t n = 0;
    for (const MapHexType& h : Map.Hexes)
        n += seen ? (h.Seen != 0) : (h.Mark != 0);
    return n;
}

// The reached area, and the time per reached hex (seconds, shown per hex).
void ReportArea(benchmark::State& state, int64_t area) {
    state.counters["hexes"] = double(area);
    if (area > 0)
        state.counters["per_hex"] =
            benchmark::Counter(double(area), benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

void BM_FieldMarkMoveRange(benchmark::State& state) {
    const TField* field;
    if (!PrepareField(state, field)) return;
    const float points = float(state.range(0));
    for (auto _ : state) {
        Map.ClearMarks(0);
        Map.MarkMoveRange(field->Column, field->Row, 0, false, 1, points);
        benchmark::DoNotOptimize(Map.Hexes.data());
    }
    ReportArea(state, CountHexes(false));
    MeasuredShippedField(state, *field);
}
BENCHMARK(BM_FieldMarkMoveRange)->RangeMultiplier(2)->Range(2, 64);

// The path to the farthest hex the range reaches: the search floods that area.
void BM_FieldFindPath(benchmark::State& state) {
    const TField* field;
    if (!PrepareField(state, field)) return;
    const float points = float(state.range(0));
    Map.MarkMoveRange(field->Column, field->Row, 0, false, 1, points);
    const int64_t area = CountHexes(false);
    int32_t destColumn = field->Column, destRow = field->Row, farthest = 0;
    for (int32_t r = 0; r < Map.Rows; ++r)
        for (int32_t c = 0; c < Map.Columns; ++c)
            if (Map.GetHex(c, r).Mark &&
                Map.HexDistance(field->Column, field->Row, c, r) > farthest) {
                farthest = Map.HexDistance(field->Column, field->Row, c, r);
                destColumn = c;
                destRow = r;
            }
    Map.ClearMarks(0);
    size_t steps = 0;
    for (auto _ : state) {
        float left = points;
        MapWayType way =
            Map.FindPath(field->Column, field->Row, destColumn, destRow, left, false, 0, false);
        steps = way.size();
        benchmark::DoNotOptimize(way.data());
    }
    ReportArea(state, area);
    state.counters["steps"] = double(steps);
    MeasuredShippedField(state, *field);
}
BENCHMARK(BM_FieldFindPath)->RangeMultiplier(2)->Range(2, 64);

void BM_FieldSpreadSight(benchmark::State& state) {
    const TField* field;
    if (!PrepareField(state, field)) return;
    const float points = float(state.range(0));
    for (auto _ : state) {
        Map.SpreadSight(field->Column, field->Row, 1, points);
        benchmark::DoNotOptimize(Map.Hexes.data());
    }
    ReportArea(state, CountHexes(true));
    MeasuredShippedField(state, *field);
}
BENCHMARK(BM_FieldSpreadSight)->RangeMultiplier(2)->Range(2, 64);

// The anchor on the same field: a plain breadth-first walk over every hex through the exits.
void BM_FieldPlainBfs(benchmark::State& state) {
    const TField* field;
    if (!PrepareField(state, field)) return;
    std::vector<uint8_t> seen(Map.Hexes.size());
    std::vector<std::pair<int32_t, int32_t>> queue;
    for (auto _ : state) {
        std::fill(seen.begin(), seen.end(), 0);
        queue.clear();
        queue.emplace_back(field->Column, field->Row);
        seen[size_t(field->Row) * size_t(Map.Columns) + size_t(field->Column)] = 1;
        for (size_t i = 0; i < queue.size(); ++i) {
            auto [c, r] = queue[i];
            const uint8_t exits = Map.GetHex(c, r).Exits;
            for (int32_t k = 1; k <= 6; ++k) {
                if (!(exits & (1 << (k - 1)))) continue;
                int32_t nc, nr;
                Map.GetNeighbour(c, r, k, nc, nr);
                uint8_t& s = seen[size_t(nr) * size_t(Map.Columns) + size_t(nc)];
                if (!s) {
                    s = 1;
                    queue.emplace_back(nc, nr);
                }
            }
        }
        benchmark::DoNotOptimize(queue.data());
    }
    ReportArea(state, int64_t(queue.size()));
    MeasuredShippedField(state, *field);
}
BENCHMARK(BM_FieldPlainBfs);

} // namespace
