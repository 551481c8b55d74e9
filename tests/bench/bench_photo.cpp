// The sprite store's hot paths beside their anchors in the same run: DrawFrame in modes
// 0, 1, 3 and 4 for a 64x64 sprite and a 640x480 picture, each paletted and true colour
// (with a mask whose edge is partial, the key outside it), against memcpy of the same
// bytes and SDL_BlitSurface doing the same job (8-bit indexed or 24-bit onto 24 bits,
// with a colour key plain and run-length encoded, per-pixel alpha); PresentAll at
// 640x480 and 1024x768 into 16-, 24- and 32-bit surfaces against memcpy and
// SDL_ConvertPixels. Every figure is bytes of back buffer written per second.
// AddPhotoSet of N demand-loaded sets known to the Animation catalogue, as the unit
// catalogue registers them, against inserting the same upper-cased names into a hash map.
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "platform/HeadlessBackend.h"
#include "sprites/PhotoKernels.h"
#include "sprites/UnitPhoto.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

namespace {

// A round sprite: opaque inside, a partial rim 4 pixels wide, transparent corners.
PhotoFrameType MakeFrame(int w, int h) {
    PhotoFrameType f;
    f.Width = w;
    f.Height = h;
    f.Alpha = 200;
    f.KeyIndex = 0;
    f.Palette.resize(1024);
    std::mt19937 rng(7);
    for (auto& b : f.Palette) b = uint8_t(rng());
    f.Pixels.resize(size_t(w) * size_t(h));
    f.Mask.resize(size_t(w) * size_t(h));
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, radius = std::min(w, h) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double d = std::hypot((x - cx) * std::min(w, h) / w, (y - cy) * std::min(w, h) / h);
            double cover = std::clamp((radius - d) / 4.0, 0.0, 1.0);
            size_t i = size_t(y) * size_t(w) + size_t(x);
            f.Mask[i] = uint8_t(std::lround(cover * 255));
            f.Pixels[i] = f.Mask[i] == 0 ? 0 : uint8_t(1 + rng() % 255);
        }
    BuildFrameRuns(f);
    return f;
}

// The same sprite in true colour: each index's palette colour, the key colour that of
// index 0 (the transparent corners).
PhotoFrameType TrueColourOf(const PhotoFrameType& paletted) {
    PhotoFrameType f = paletted;
    f.TrueColour = true;
    f.Pixels.clear();
    for (uint8_t index : paletted.Pixels)
        f.Pixels.insert(f.Pixels.end(), &paletted.Palette[4 * index], &paletted.Palette[4 * index + 3]);
    f.KeyColour = {paletted.Palette[0], paletted.Palette[1], paletted.Palette[2]};
    f.Palette.clear();
    BuildFrameRuns(f);
    return f;
}

std::vector<uint8_t> ExactTable() {
    std::vector<uint8_t> t(AlphaTableSize);
    size_t i = 0;
    for (int l = 0; l < 64; ++l)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) t[i++] = uint8_t((s * l + d * (63 - l) + 31) / 63);
    return t;
}

// The store with a 1024x768 screen, the frames loaded as set 0 (FrameOf gives the index),
// and a display.
struct TBenchWorld {
    TBenchWorld() : Backend("/nonexistent/vostrane"), Draw(Backend) {
        Application.Initialize(Backend);
        Open(24, 1024, 768);
        Photo.BackBuffer.assign(PhotoBufferSize, 0);
        Photo.SaveArea.assign(PhotoBufferSize, 0);
        Photo.AlphaTable = ExactTable();
        Photo.AlphaExact = true;
        std::mt19937 rng(3);
        for (auto& b : Photo.BackBuffer) b = uint8_t(rng());
        PhotoDataType set;
        set.Name = "Bench";
        set.Loaded = true;
        set.KeepMask = true;
        const PhotoFrameType small = MakeFrame(64, 64), large = MakeFrame(640, 480);
        set.Frames = {small, large, TrueColourOf(small), TrueColourOf(large)};
        Photo.Sets = {set};
        Photo.CacheLimit = 100;
    }
    void Open(int bits, int width, int height) {
        if (Draw.Initialized() && Draw.Display.BitCount == bits && Draw.Display.Width == width) return;
        Draw.Display.BitCount = bits;
        Draw.Display.Width = width;
        Draw.Display.Height = height;
        Draw.Initialize();
        DXDraw = &Draw;
        Photo.ResetScreen();
    }
    THeadlessBackend Backend;
    TDXDraw Draw;
};

TBenchWorld& World() {
    static TBenchWorld world;
    return world;
}

// Size 0: 64x64, 1: 640x480; kind 0: paletted, 1: true colour.
int FrameOf(int64_t size, int64_t kind) { return int(kind * 2 + size); }

const char* const KindNames[2] = {"paletted", "true colour"};

SDL_Surface* CheckedSurface(SDL_Surface* s) {
    if (!s) std::abort();
    return s;
}

// ---- DrawFrame ---------------------------------------------------------------------------

// Arguments: mode, size, kind, table (1 exact, 0 arbitrary lookups).
void BM_DrawFrame(benchmark::State& state) {
    TBenchWorld& w = World();
    w.Open(24, 1024, 768);
    const uint8_t mode = uint8_t(state.range(0));
    const int frame = FrameOf(state.range(1), state.range(2));
    Photo.AlphaExact = state.range(3) != 0;
    const PhotoFrameType& f = Photo.Sets[0].Frames[size_t(frame)];
    for (auto _ : state) {
        Photo.DrawFrame(100, 100, false, mode, 0, frame);
        benchmark::ClobberMemory();
    }
    Photo.AlphaExact = true;
    state.SetLabel(KindNames[state.range(2)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * f.Width * f.Height * 3);
}
void DrawFrameArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mode", "size", "kind", "exact"});
    for (int size : {0, 1})
        for (int kind : {0, 1})
            for (int mode : {0, 1, 3, 4})
                for (int exact : {1, 0})
                    if (exact || mode >= 3) b->Args({mode, size, kind, exact});
}
BENCHMARK(BM_DrawFrame)->Apply(DrawFrameArgs);

// memcpy of the frame's bytes into the back buffer, row by row at its pitch: the true
// -colour frame's own pixels, from where they lie, to where DrawFrame puts them.
void BM_DrawAnchorMemcpy(benchmark::State& state) {
    World();
    const PhotoFrameType& f = Photo.Sets[0].Frames[size_t(FrameOf(state.range(0), 1))];
    const uint8_t* src = f.Pixels.data();
    const size_t row = size_t(f.Width) * 3;
    for (auto _ : state) {
        for (int y = 0; y < f.Height; ++y)
            std::memcpy(Photo.BackBuffer.data() + size_t(100 + y) * PhotoBufferPitch + 300, src + y * row, row);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row) * f.Height);
}
BENCHMARK(BM_DrawAnchorMemcpy)->ArgName("size")->Arg(0)->Arg(1);

// The frame as an SDL surface for a mode: paletted frames as 8-bit indexed surfaces and
// true-colour ones as 24-bit surfaces (modes 0 and 1, with the colour key in mode 1; run
// -length encoded when asked, after converting a paletted one to the screen's 24 bits,
// which SDL's encoding needs); for modes 3 and 4 an ARGB surface of the colours and the
// mask, blended with its per-pixel alpha and in mode 4 a surface alpha as well.
SDL_Surface* AnchorSurface(const PhotoFrameType& f, int mode, bool rle) {
    const size_t w = size_t(f.Width);
    auto colour = [&](size_t i) { return f.TrueColour ? &f.Pixels[3 * i] : &f.Palette[4 * f.Pixels[i]]; };
    SDL_Surface* src;
    if (mode <= 1 && !f.TrueColour) {
        src = CheckedSurface(SDL_CreateRGBSurfaceWithFormat(0, f.Width, f.Height, 8, SDL_PIXELFORMAT_INDEX8));
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {f.Palette[size_t(4 * i + 2)], f.Palette[size_t(4 * i + 1)], f.Palette[size_t(4 * i)], 255};
        SDL_SetPaletteColors(src->format->palette, colours, 0, 256);
        for (int y = 0; y < f.Height; ++y)
            std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, &f.Pixels[size_t(y) * w], w);
        if (mode == 1) SDL_SetColorKey(src, SDL_TRUE, f.KeyIndex);
        if (rle) {
            SDL_Surface* converted = CheckedSurface(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_BGR24, 0));
            SDL_FreeSurface(src);
            src = converted;
        }
    } else if (mode <= 1) {
        src = CheckedSurface(SDL_CreateRGBSurfaceWithFormat(0, f.Width, f.Height, 24, SDL_PIXELFORMAT_BGR24));
        for (int y = 0; y < f.Height; ++y)
            std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, &f.Pixels[size_t(y) * w * 3], w * 3);
        if (mode == 1)
            SDL_SetColorKey(src, SDL_TRUE, SDL_MapRGB(src->format, f.KeyColour[2], f.KeyColour[1], f.KeyColour[0]));
    } else {
        src = CheckedSurface(SDL_CreateRGBSurfaceWithFormat(0, f.Width, f.Height, 32, SDL_PIXELFORMAT_ARGB8888));
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x) {
                size_t i = size_t(y) * w + size_t(x);
                const uint8_t* c = colour(i);
                uint32_t v = (uint32_t(f.Mask[i]) << 24) | (uint32_t(c[2]) << 16) | (uint32_t(c[1]) << 8) | c[0];
                std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch + x * 4, &v, 4);
            }
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        if (mode == 4) SDL_SetSurfaceAlphaMod(src, f.Alpha);
    }
    if (rle) SDL_SetSurfaceRLE(src, 1);
    return src;
}

// SDL doing each mode's job. Arguments: mode, size, kind, rle (mode 1: the colour key
// run-length encoded). Modes 0 and 1 must leave the same pixels as DrawFrame.
void BM_DrawAnchorSDL(benchmark::State& state) {
    TBenchWorld& w = World();
    w.Open(24, 1024, 768);
    const int mode = int(state.range(0));
    const int frame = FrameOf(state.range(1), state.range(2));
    const bool rle = state.range(3) != 0;
    const PhotoFrameType& f = Photo.Sets[0].Frames[size_t(frame)];
    SDL_Surface* dst = CheckedSurface(SDL_CreateRGBSurfaceWithFormatFrom(
        Photo.BackBuffer.data(), 1024, 768, 24, PhotoBufferPitch, SDL_PIXELFORMAT_BGR24));
    SDL_Surface* src = AnchorSurface(f, mode, rle);
    const SDL_Rect at{100, 100, f.Width, f.Height};
    SDL_Rect r = at;
    SDL_BlitSurface(src, nullptr, dst, &r);
    if (rle && !(src->flags & SDL_RLEACCEL)) state.SkipWithError("SDL did not encode the surface");
    if (mode <= 1) {
        // The same job: both blits from one starting buffer leave the same bytes.
        const std::vector<uint8_t> start = Photo.BackBuffer;
        r = at;
        SDL_BlitSurface(src, nullptr, dst, &r);
        const std::vector<uint8_t> bySDL = Photo.BackBuffer;
        Photo.BackBuffer = start;
        Photo.DrawFrame(100, 100, false, uint8_t(mode), 0, frame);
        if (Photo.BackBuffer != bySDL) state.SkipWithError("SDL's blit and DrawFrame differ");
    }
    for (auto _ : state) {
        r = at;
        SDL_BlitSurface(src, nullptr, dst, &r);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    state.SetLabel(mode <= 1 ? KindNames[state.range(2)] : "ARGB");
    state.SetBytesProcessed(int64_t(state.iterations()) * f.Width * f.Height * 3);
}
void DrawAnchorSDLArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mode", "size", "kind", "rle"});
    for (int size : {0, 1}) {
        for (int kind : {0, 1}) {
            b->Args({0, size, kind, 0});
            b->Args({1, size, kind, 0});
            b->Args({1, size, kind, 1});
        }
        b->Args({3, size, 0, 0});
        b->Args({4, size, 0, 0});
    }
}
BENCHMARK(BM_DrawAnchorSDL)->Apply(DrawAnchorSDLArgs);

// ---- PresentAll --------------------------------------------------------------------------

// Arguments: bits, width (height 3/4 of it), kernel level (-1 the best).
void BM_PresentAll(benchmark::State& state) {
    TBenchWorld& w = World();
    const int bits = int(state.range(0)), width = int(state.range(1)), height = width * 3 / 4;
    w.Open(bits, width, height);
    const TKernelLevel level = state.range(2) < 0 ? BestKernelLevel() : TKernelLevel(state.range(2));
    if (!UseKernelLevel(level)) {
        state.SkipWithError("kernel level not available");
        return;
    }
    for (auto _ : state) {
        Photo.PresentAll();
        benchmark::ClobberMemory();
    }
    UseKernelLevel(BestKernelLevel());
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 3);
}
BENCHMARK(BM_PresentAll)
    ->ArgNames({"bits", "width", "level"})
    ->Args({16, 640, -1})->Args({24, 640, -1})->Args({32, 640, -1})
    ->Args({16, 1024, -1})->Args({24, 1024, -1})->Args({32, 1024, -1})
    ->Args({16, 1024, 0})->Args({32, 1024, 0});

void BM_PresentAnchorMemcpy(benchmark::State& state) {
    World();
    const int width = int(state.range(0)), height = width * 3 / 4;
    const size_t bytes = size_t(width) * size_t(height) * 3;
    std::vector<uint8_t> out(bytes);
    for (auto _ : state) {
        std::memcpy(out.data(), Photo.BackBuffer.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_PresentAnchorMemcpy)->ArgName("width")->Arg(640)->Arg(1024);

// The same conversion by SDL, into the same display surface: B, G, R bytes to a 5-6-5
// word, to B, G, R and to B, G, R, X.
void BM_PresentAnchorSDL(benchmark::State& state) {
    TBenchWorld& w = World();
    const int bits = int(state.range(0)), width = int(state.range(1)), height = width * 3 / 4;
    w.Open(bits, width, height);
    const uint32_t format = bits == 16 ? SDL_PIXELFORMAT_RGB565 : bits == 24 ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_XRGB8888;
    TDirectDrawSurface& surface = DXDraw->Surface();
    for (auto _ : state) {
        uint8_t* pixels = nullptr;
        int pitch = 0;
        if (!surface.Lock(pixels, pitch)) {
            state.SkipWithError("the surface cannot be locked");
            break;
        }
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_BGR24, Photo.BackBuffer.data(), PhotoBufferPitch, format,
                          pixels, pitch);
        surface.Unlock();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 3);
}
BENCHMARK(BM_PresentAnchorSDL)
    ->ArgNames({"bits", "width"})
    ->Args({16, 640})->Args({24, 640})->Args({32, 640})->Args({16, 1024})->Args({24, 1024})->Args({32, 1024});

// ---- AddPhotoSet -------------------------------------------------------------------------

// Set names as the unit catalogue makes them: a type, a state and a direction.
std::vector<std::string> SetNames(int count) {
    static const char* const states[11] = {"Ready",   "Done",    "Fidget1", "Fidget2",
                                           "Fidget3", "Walk",    "Melee",   "Shoot",
                                           "Struck",  "Pierced", "Death"};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("Type" + std::to_string(i / 66) + states[i / 6 % 11] +
                        std::to_string(i % 6 + 1));
    return names;
}

// The catalogue lists the same names, shuffled and upper-cased, one frame each.
std::vector<AnimationInfoType> CatalogueOf(const std::vector<std::string>& names) {
    std::vector<AnimationInfoType> entries;
    for (const std::string& n : names)
        entries.push_back({UpperText(n), {{8, 8, 4, 4}}});
    std::shuffle(entries.begin(), entries.end(), std::mt19937(11));
    return entries;
}

// Argument: N, the number of sets. A fresh store per iteration with the catalogue given
// (not timed); timed: every registration, from the first to the N-th.
void BM_RegisterSets(benchmark::State& state) {
    const std::vector<std::string> names = SetNames(int(state.range(0)));
    const std::vector<AnimationInfoType> catalogue = CatalogueOf(names);
    std::optional<TPhoto> store;
    for (auto _ : state) {
        state.PauseTiming();
        store.emplace();
        store->Catalogue = catalogue;
        state.ResumeTiming();
        for (const std::string& n : names)
            benchmark::DoNotOptimize(store->AddPhotoSet(n, true, true));
        state.PauseTiming();
        if (store->Sets.size() != names.size()) state.SkipWithError("a set was not registered");
        store.reset();
        state.ResumeTiming();
    }
    state.counters["per_set"] =
        benchmark::Counter(double(names.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_RegisterSets)
    ->ArgName("sets")
    ->Arg(200)
    ->Arg(800)
    ->Arg(1700)
    ->Unit(benchmark::kMicrosecond);

// The anchor: the same names upper-cased into a hash map, each mapped to its position.
void BM_RegisterAnchorHashMap(benchmark::State& state) {
    const std::vector<std::string> names = SetNames(int(state.range(0)));
    std::optional<std::unordered_map<std::string, int32_t>> map;
    for (auto _ : state) {
        state.PauseTiming();
        map.emplace();
        state.ResumeTiming();
        for (const std::string& n : names)
            benchmark::DoNotOptimize(map->try_emplace(UpperText(n), int32_t(map->size())));
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.counters["per_set"] =
        benchmark::Counter(double(names.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_RegisterAnchorHashMap)
    ->ArgName("sets")
    ->Arg(200)
    ->Arg(800)
    ->Arg(1700)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
