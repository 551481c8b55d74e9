// The ground layer of the largest shipped battlefield drawn in full at 1024x768 (the
// ground picture, the targets' stages, every animated piece and texture with Details on),
// beside a memcpy of the same screen's bytes in the same run. The store and the map are
// put back afterwards, so the other benchmarks of the run find them as they left them.
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitSettings.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "platform/HeadlessBackend.h"
#include "sprites/UnitPhoto.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr const char* Battle = "P002s"; // 38 x 28 hexes, its picture 2048 x 1536 or so

struct TGroundDisplay {
    TGroundDisplay() : Backend("/nonexistent/vostrane"), Draw(Backend) {
        Draw.Display.BitCount = 24;
        Draw.Display.Width = 1024;
        Draw.Display.Height = 768;
        Draw.Initialize();
    }
    THeadlessBackend Backend;
    TDXDraw Draw;
};

// Keeps the store, the map, the ground and the display of the run and gives them back.
struct TKeptWorld {
    TKeptWorld() : KeptPhoto(Photo), KeptMap(Map), KeptDraw(DXDraw), KeptDetails(Settings.Details) {}
    ~TKeptWorld() {
        Photo = KeptPhoto;
        Map = KeptMap;
        Ground = TGround();
        DXDraw = KeptDraw;
        Settings.Details = KeptDetails;
    }
    TPhoto KeptPhoto;
    TMap KeptMap;
    TDXDraw* KeptDraw;
    uint8_t KeptDetails;
};

void BM_DrawGroundFull(benchmark::State& state) {
    static TGroundDisplay display;
    TKeptWorld kept;
    try {
        BuildFolderTable(std::string(VOSTRANE_GAME_DIR) + "/");
        DXDraw = &display.Draw;
        Photo = TPhoto();
        Photo.LoadSpriteTables("Memory.dat");
        Photo.ResetScreen();
        Settings.Details = 1;
        Map = TMap();
        Map.LoadMapText(std::string(Battle) + ".dat");
        Map.LoadMapFile(MapFileName);
        Ground = TGround();
        Ground.LoadGroundText(std::string(Battle) + ".dat");
        Ground.LoadGroundViews(MapFileName);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (Ground.GroundSet < 0) {
        state.SkipWithError("the ground picture cannot be read");
        return;
    }
    Ground.SetScroll(200, 150);
    for (auto _ : state) {
        Ground.SetGroundRedraw(true);
        Ground.DrawGround();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 768 * 3);
}
BENCHMARK(BM_DrawGroundFull)->Unit(benchmark::kMicrosecond);

// The anchor: the same 1024x768 screen of 24-bit pixels copied row by row at the back
// buffer's pitch.
void BM_DrawGroundAnchorMemcpy(benchmark::State& state) {
    std::vector<uint8_t> source(size_t(2048) * 1536 * 3, 7);
    std::vector<uint8_t> target(PhotoBufferSize, 0);
    const size_t row = 1024 * 3;
    for (auto _ : state) {
        for (size_t y = 0; y < 768; ++y)
            std::memcpy(target.data() + y * PhotoBufferPitch, source.data() + (y + 150) * 2048 * 3 + 200 * 3, row);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 768 * 3);
}
BENCHMARK(BM_DrawGroundAnchorMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
