// DrawFrame against a reference drawn pixel by pixel straight from the rules: every mode
// over random frames (paletted and true colour, with and without masks, scattered pixels
// and long runs), positions
// around the clip edges, clip rectangles, HalfDraw, wrap offsets and alpha, with the
// exact table and with an arbitrary one, on every kernel level of this processor; a part
// drawn again under a redraw area against the whole draw. Then the clip edge rule and the
// redraw area, the hot spot and the record list with the save area.
#include "PhotoFixture.h"

#include "sprites/PhotoKernels.h"

#include <cstring>
#include <sstream>

namespace {

struct TClipBox {
    int L, T, R, B;
};

// What the test knows of a frame: the record it wrote, and the settings made since.
struct TRefFrame {
    TSequenceFrame F;
    bool KeepMask = true;
    uint8_t Alpha = 255;
    int WrapX = 0, WrapY = 0;
    bool HalfDraw = false;
};

// The rules of the draw modes, one pixel at a time.
void ReferenceDraw(std::vector<uint8_t>& buf, const TRefFrame& r, int X, int Y, bool anchor,
                   int mode, const TClipBox& clip, const std::vector<uint8_t>& table) {
    const TSequenceFrame& f = r.F;
    const int W = f.Width, H = f.Height;
    if (W < 1 || H < 1) return;
    const bool hasMask = f.HasMask && r.KeepMask;
    if (mode == 3 && !hasMask) mode = 1;
    const long left = anchor ? long(X) - f.HotX : X, top = anchor ? long(Y) - f.HotY : Y;
    const long x0 = std::max<long>(left, clip.L), x1 = std::min<long>(left + W - 1, clip.R);
    const long y0 = std::max<long>(top, clip.T), y1 = std::min<long>(top + H - 1, clip.B);
    if (!(x1 > clip.L && y1 > clip.T && x0 < clip.R && y0 < clip.B)) return;
    const bool wrap = !f.TrueColour && (r.WrapX != 0 || r.WrapY != 0);
    auto colour = [&](int c, int row) {
        std::array<uint8_t, 3> v;
        if (f.TrueColour) {
            std::memcpy(v.data(), &f.Pixels[(size_t(row) * W + c) * 3], 3);
        } else {
            std::memcpy(v.data(), &f.Palette[4 * f.Pixels[size_t(row) * W + c]], 3);
        }
        return v;
    };
    auto wrapped = [&](int c, int row) {
        if (!wrap) return colour(c, row);
        return colour(((c + r.WrapX) % W + W) % W, ((row + r.WrapY) % H + H) % H);
    };
    for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x) {
            const int c = int(x - left), row = int(y - top);
            const bool odd = (x - x0) % 2 == 1;
            uint8_t* d = &buf[size_t(y) * 3072 + size_t(x) * 3];
            const unsigned m = hasMask ? f.Mask[size_t(row) * W + c] : 0;
            switch (mode) {
            case 0: {
                auto v = wrapped(c, row);
                std::memcpy(d, v.data(), 3);
                break;
            }
            case 1: {
                if (!f.TrueColour && r.HalfDraw && odd) break;
                bool key = f.TrueColour ? std::memcmp(&f.Pixels[(size_t(row) * W + c) * 3], f.KeyColour.data(), 3) == 0
                                        : f.Pixels[size_t(row) * W + c] == f.KeyIndex;
                if (key) break;
                auto v = colour(c, row);
                std::memcpy(d, v.data(), 3);
                break;
            }
            case 3:
            case 4: {
                if (!hasMask || m == 0 || (r.HalfDraw && !wrap && odd)) break;
                auto v = wrapped(c, row);
                if (mode == 3 && m == 255) {
                    std::memcpy(d, v.data(), 3);
                    break;
                }
                unsigned level = mode == 3 ? m / 4 : m * r.Alpha / 1024;
                for (int k = 0; k < 3; ++k) d[k] = table[level * 65536 + v[size_t(k)] * 256 + d[k]];
                break;
            }
            case 7: {
                if (f.TrueColour || r.HalfDraw || r.WrapX != 0 || r.WrapY != 0 || !hasMask) return;
                if (m != 0 && y + 1 < 768) std::memcpy(d, d + 3072, 3);
                break;
            }
            default: return;
            }
        }
}

void Randomise(std::vector<uint8_t>& buf, std::mt19937& rng) {
    for (auto& b : buf) b = uint8_t(rng());
}

// The first difference between the buffers inside a window, as text ("" when none).
std::string Difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, long x0,
                       long y0, long x1, long y1) {
    x0 = std::max(x0, 0L);
    y0 = std::max(y0, 0L);
    x1 = std::min(x1, 1023L);
    y1 = std::min(y1, 767L);
    for (long y = y0; y <= y1; ++y) {
        if (x0 > x1) break;
        size_t at = size_t(y) * 3072 + size_t(x0) * 3, n = size_t(x1 - x0 + 1) * 3;
        if (std::memcmp(&got[at], &want[at], n) == 0) continue;
        for (size_t i = 0; i < n; ++i)
            if (got[at + i] != want[at + i]) {
                std::ostringstream s;
                s << "pixel (" << (x0 + long(i / 3)) << ", " << y << ") byte " << i % 3 << ": got "
                  << int(got[at + i]) << " want " << int(want[at + i]);
                return s.str();
            }
    }
    return "";
}

struct TSetSpec {
    std::string Name;
    bool KeepMask;
    std::vector<TRefFrame> Frames;
};

// A frame of long runs, as drawn sprites have them: each row a sequence of runs of 1 to
// 80 pixels, each transparent (the key, mask 0), opaque (mask 255), of one partial mask
// value or of varying partial ones, so the kernels' whole blocks and their tails are
// drawn, keyed, masked and blended at one level alike.
TSequenceFrame LongRunFrame(std::mt19937& rng, bool trueColour) {
    const int w = 1 + int(rng() % 300), h = 1 + int(rng() % 12);
    TSequenceFrame f = RandomFrame(rng, w, h, trueColour, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            const int len = std::min(w - x, 1 + int(rng() % 80));
            const uint32_t kind = rng() % 4;
            const uint8_t partial = uint8_t(1 + rng() % 254);
            for (int i = x; i < x + len; ++i) {
                const size_t at = size_t(y) * size_t(w) + size_t(i);
                f.Mask[at] = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? partial : uint8_t(1 + rng() % 254);
                const bool key = kind == 0;
                if (!trueColour) {
                    f.Pixels[at] = key ? f.KeyIndex : uint8_t(f.KeyIndex + 1 + rng() % 255);
                } else {
                    for (int k = 0; k < 3; ++k) f.Pixels[3 * at + size_t(k)] = key ? f.KeyColour[size_t(k)] : uint8_t(rng());
                    if (!key && f.Pixels[3 * at + 1] == f.KeyColour[1]) f.Pixels[3 * at + 1] ^= 1;
                }
            }
            x += len;
        }
    return f;
}

// Frames of every kind the blitters tell apart, a few larger than the screen.
std::vector<TSetSpec> MakeSets(TGameFolder& folder, std::mt19937& rng) {
    std::vector<TSetSpec> sets = {{"PalMask", true, {}}, {"PalPlain", true, {}}, {"TrueMask", true, {}},
                                  {"TrueDropped", false, {}}, {"Mixed", true, {}}};
    for (size_t s = 0; s < sets.size(); ++s) {
        std::vector<TSequenceFrame> frames;
        for (int i = 0; i < 14; ++i) {
            int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
            if (i == 0) w = 0;
            if (i == 1) h = 0;
            if (i == 2) w = 1;
            if (i == 3) h = 1;
            if (i == 4) { w = 1100; h = 3; }
            if (i == 5) { w = 2; h = 800; }
            bool trueColour = s == 2 || s == 3 || (s == 4 && i % 2 == 1);
            bool mask = s != 1 && !(s == 4 && i % 3 == 0);
            frames.push_back(RandomFrame(rng, w, h, trueColour, mask));
        }
        if (s != 1) // frames of long runs, beside the scattered ones
            for (int i = 0; i < 6; ++i) frames.push_back(LongRunFrame(rng, s == 2 || s == 3 || (s == 4 && i % 2 == 1)));
        folder.WriteSequence(sets[s].Name, frames);
        for (auto& f : frames) sets[s].Frames.push_back({f, sets[s].KeepMask});
    }
    return sets;
}

TClipBox RandomClip(std::mt19937& rng) {
    auto any = [&](int n) { return int(rng() % uint32_t(n)); };
    switch (rng() % 6) {
    case 0:
    case 1: return {0, 0, 1023, 767};
    case 2: { // a random box
        int l = any(1024), t = any(768);
        return {l, t, l + any(1024 - l), t + any(768 - t)};
    }
    case 3: return {any(1024), any(768), any(1024), any(768)}; // often inverted
    case 4: { // thin: one to three columns or rows
        int l = any(1000), t = any(740);
        return {l, t, l + any(3), t + any(30)};
    }
    default: return {5 + any(50), 5 + any(50), 1023 - any(50), 767 - any(50)};
    }
}

class DrawModes : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(DrawModes, EveryModeMatchesTheReference) {
    const bool exactTable = std::get<0>(GetParam());
    const TKernelLevel level = TKernelLevel(std::get<1>(GetParam()));
    if (!UseKernelLevel(level)) GTEST_SKIP() << "this processor lacks kernel level " << level;

    TGameFolder folder;
    std::vector<uint8_t> table = exactTable ? ExactAlphaTable() : RandomAlphaTable(77);
    folder.WriteTables(table);
    TTestDisplay display(24, 1024, 768);
    Photo.LoadSpriteTables("Memory.dat");
    ASSERT_EQ(Photo.AlphaExact, exactTable);
    std::mt19937 rng(1234 + level * 2 + exactTable);
    std::vector<TSetSpec> sets = MakeSets(folder, rng);
    std::vector<int32_t> index;
    for (auto& s : sets) index.push_back(Photo.AddPhotoSet(s.Name, s.KeepMask, false));

    std::vector<uint8_t> want(PhotoBufferSize);
    Randomise(want, rng);
    Photo.BackBuffer = want;
    const int modes[] = {0, 1, 3, 4, 7, 0, 1, 3, 4, 7, 2, 5, 255};
    for (int iteration = 0; iteration < 4000; ++iteration) {
        const size_t s = rng() % sets.size(), fi = rng() % sets[s].Frames.size();
        TRefFrame& ref = sets[s].Frames[fi];
        const int set = index[s], frame = int(fi);
        if (rng() % 4 == 0) {
            bool half = rng() % 2 == 0;
            Photo.SetHalfDraw(set, half);
            for (auto& f : sets[s].Frames) f.HalfDraw = half;
        }
        if (rng() % 3 == 0) {
            bool wrap = rng() % 2 == 0;
            ref.WrapX = wrap ? int(rng() % 201) - 100 : 0;
            ref.WrapY = wrap && rng() % 3 ? int(rng() % 201) - 100 : 0;
            Photo.SetFrameWrap(set, frame, ref.WrapX, ref.WrapY);
        }
        ref.Alpha = rng() % 3 == 0 ? 255 : uint8_t(rng());
        Photo.SetFrameAlpha(set, frame, ref.Alpha);

        TClipBox clip = RandomClip(rng);
        Photo.SetClip(clip.L, clip.T, clip.R, clip.B);
        ASSERT_EQ(Photo.ClipLeft, clip.L);
        const int mode = modes[rng() % std::size(modes)];
        const bool anchor = rng() % 2 == 0;
        const int w = std::max(ref.F.Width, 1), h = std::max(ref.F.Height, 1);
        auto near = [&](int low, int high, int size) {
            switch (rng() % 4) {
            case 0: return low - size + int(rng() % 4);  // across the low edge
            case 1: return high - int(rng() % 4);        // across the high edge
            case 2: return low + int(rng() % uint32_t(std::max(1, high - low + 1)));
            default: return int(rng() % 1100) - 40;
            }
        };
        int X = near(clip.L, clip.R, w), Y = near(clip.T, clip.B, h);
        if (anchor) {
            X += ref.F.HotX;
            Y += ref.F.HotY;
        }

        ReferenceDraw(want, ref, X, Y, anchor, mode, clip, table);
        Photo.DrawFrame(X, Y, anchor, uint8_t(mode), set, frame);

        const long left = anchor ? X - ref.F.HotX : X, top = anchor ? Y - ref.F.HotY : Y;
        const bool full = iteration % 64 == 63;
        std::string diff = full ? Difference(Photo.BackBuffer, want, 0, 0, 1023, 767)
                                : Difference(Photo.BackBuffer, want, left - 2, top - 2,
                                             left + w + 1, top + h + 2);
        ASSERT_EQ(diff, "") << "iteration " << iteration << " set " << sets[s].Name << " frame " << fi
                            << " (" << ref.F.Width << "x" << ref.F.Height << (ref.F.TrueColour ? " true" : " pal")
                            << (ref.F.HasMask && ref.KeepMask ? " mask" : "") << ") mode " << mode << " at " << X
                            << "," << Y << (anchor ? " anchored" : "") << " clip " << clip.L << "," << clip.T
                            << "," << clip.R << "," << clip.B << " half " << ref.HalfDraw << " wrap "
                            << ref.WrapX << "," << ref.WrapY << " alpha " << int(ref.Alpha);
        if (full) {
            Randomise(want, rng);
            Photo.BackBuffer = want;
        }
    }
    UseKernelLevel(BestKernelLevel());
}

std::string DrawModesName(const ::testing::TestParamInfo<std::tuple<bool, int>>& param) {
    static const char* const levels[] = {"Portable", "SSE41", "AVX2"};
    return std::string(std::get<0>(param.param) ? "Exact" : "Arbitrary") + "Table" +
           levels[std::get<1>(param.param)];
}

INSTANTIATE_TEST_SUITE_P(TablesAndKernels, DrawModes,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(int(klPortable), int(klSSE41), int(klAVX2))),
                         DrawModesName);

// A part of the picture drawn again under a redraw area is the part of the whole draw,
// pixel for pixel (HalfDraw counting from the whole draw's first column, wraps, blends
// and the lift alike), and nothing outside it changes; its recorded rectangle is the
// whole draw's, held to the area.
TEST(PhotoRedrawArea, APartDrawnAgainIsThatPartOfTheWholeDraw) {
    TGameFolder folder;
    folder.WriteTables(RandomAlphaTable(5));
    TTestDisplay display(24, 800, 600);
    Photo.LoadSpriteTables("Memory.dat");
    std::mt19937 rng(77);
    std::vector<TSetSpec> sets = MakeSets(folder, rng);
    std::vector<int32_t> index;
    for (auto& s : sets) index.push_back(Photo.AddPhotoSet(s.Name, s.KeepMask, false));
    Randomise(Photo.BackBuffer, rng);
    Photo.SetRecordMode(rmRecordOnly);
    const int modes[] = {0, 1, 3, 4, 7};
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const size_t s = rng() % sets.size(), fi = rng() % sets[s].Frames.size();
        const int set = index[s], frame = int(fi);
        const TSequenceFrame& f = sets[s].Frames[fi].F;
        Photo.SetHalfDraw(set, rng() % 2 == 0);
        const bool wrap = rng() % 3 == 0;
        Photo.SetFrameWrap(set, frame, wrap ? int(rng() % 41) - 20 : 0, wrap ? int(rng() % 41) - 20 : 0);
        Photo.SetFrameAlpha(set, frame, uint8_t(rng()));
        const int mode = modes[rng() % std::size(modes)];
        // Around the screen's edges or anywhere on it.
        const int x = rng() % 4 == 0 ? int(rng() % 7) - f.Width + 1 : int(rng() % 840) - 20;
        const int y = rng() % 4 == 0 ? 600 - int(rng() % 7) : int(rng() % 640) - 20;
        const long w = std::max(f.Width, 1), h = std::max(f.Height, 1);
        // The area: often cutting the frame within its first or last columns and rows,
        // sometimes thin, beyond the screen or inverted.
        auto edge = [&](long low, long size) { return low + long(rng() % 5) - 2 + (rng() % 2 ? size - 1 : 0); };
        int l = int(edge(x, w)), t = int(edge(y, h)), r = int(edge(x, w)), b = int(edge(y, h));
        if (rng() % 4 == 0) std::swap(l, r);
        if (rng() % 3 == 0) r = l + int(rng() % 3);
        if (rng() % 6 == 0) l = -int(rng() % 50), r = 900 + int(rng() % 200);

        // The window the draw may touch, before and after the whole draw.
        const long x0 = std::max(0L, long(x) - 2), x1 = std::min(1023L, long(x) + w + 1);
        const long y0 = std::max(0L, long(y) - 2), y1 = std::min(767L, long(y) + h + 1);
        if (x0 > x1 || y0 > y1) continue;
        auto window = [&] {
            std::vector<uint8_t> v;
            for (long yy = y0; yy <= y1; ++yy) {
                const uint8_t* row = &Photo.BackBuffer[size_t(yy) * 3072 + size_t(x0) * 3];
                v.insert(v.end(), row, row + (x1 - x0 + 1) * 3);
            }
            return v;
        };
        const std::vector<uint8_t> before = window();
        Photo.ClearRecords();
        Photo.DrawFrame(x, y, false, uint8_t(mode), set, frame);
        const std::vector<uint8_t> whole = window();
        const std::vector<SavedRect> wholeRecords = Photo.Records;
        // The window as it was, then the part.
        for (long yy = y0; yy <= y1; ++yy)
            std::memcpy(&Photo.BackBuffer[size_t(yy) * 3072 + size_t(x0) * 3], &before[size_t(yy - y0) * size_t(x1 - x0 + 1) * 3],
                        size_t(x1 - x0 + 1) * 3);
        Photo.ClearRecords();
        Photo.SetRedrawArea(l, t, r, b);
        Photo.DrawFrame(x, y, false, uint8_t(mode), set, frame);
        Photo.ResetRedrawArea();
        const std::vector<uint8_t> part = window();
        for (long yy = y0; yy <= y1; ++yy)
            for (long xx = x0; xx <= x1; ++xx) {
                const size_t at = (size_t(yy - y0) * size_t(x1 - x0 + 1) + size_t(xx - x0)) * 3;
                const bool inside = xx >= l && xx <= r && yy >= t && yy <= b;
                ASSERT_EQ(std::memcmp(&part[at], inside ? &whole[at] : &before[at], 3), 0)
                    << "iteration " << iteration << " pixel (" << xx << ", " << yy << ") "
                    << (inside ? "inside" : "outside") << " the area " << l << "," << t << "," << r << "," << b
                    << "; frame " << f.Width << "x" << f.Height << " at " << x << "," << y << " mode " << mode
                    << " half " << Photo.Sets[size_t(set)].Frames[fi].HalfDraw;
            }
        // The recorded rectangle: the whole draw's, held to the area.
        std::vector<TPhotoRect> want;
        for (const SavedRect& rec : wholeRecords) {
            const int L = std::max(rec.X, l), T = std::max(rec.Y, t);
            const int R = std::min(rec.X + rec.Width - 1, r), B = std::min(rec.Y + rec.Height - 1, b);
            if (L <= R && T <= B) want.push_back({L, T, R - L + 1, B - T + 1});
        }
        std::vector<TPhotoRect> got;
        for (const SavedRect& rec : Photo.Records) got.push_back({rec.X, rec.Y, rec.Width, rec.Height});
        ASSERT_EQ(got, want) << "iteration " << iteration;
    }
}

class PhotoDraw : public ::testing::Test {
protected:
    void SetUp() override {
        Folder.WriteTables();
        Photo.LoadSpriteTables("Memory.dat");
    }
    int32_t AddSet(const std::string& name, const std::vector<TSequenceFrame>& frames) {
        Folder.WriteSequence(name, frames);
        return Photo.AddPhotoSet(name, true, false);
    }
    TTestDisplay Display{24, 640, 480};
    TGameFolder Folder;
};

// The edge rule of the clip rectangle; a redraw area (last column, the whole buffer when
// not given) only holds the pixels: where the clip rectangle is the screen, a frame of
// which only the area's first or last column or row lies inside is drawn there, as the
// whole picture shows it, and the rule still holds at the screen's edges.
TEST_F(PhotoDraw, ClipEdgeRule) {
    struct Case {
        TClipBox clip;
        int x, y, w, h;
        TPhotoRect visible;
        TClipBox area = {0, 0, 1023, 767};
    } cases[] = {
        {{0, 0, 639, 479}, -9, 10, 10, 10, {}},               // only column 0 would show
        {{0, 0, 639, 479}, -8, 10, 10, 10, {0, 10, 2, 10}},   // its two last columns
        {{0, 0, 639, 479}, 639, 10, 10, 10, {}},              // only the last column
        {{0, 0, 639, 479}, 638, 10, 10, 10, {638, 10, 2, 10}},
        {{0, 0, 639, 479}, 10, -9, 10, 10, {}},
        {{0, 0, 639, 479}, 10, -8, 10, 10, {10, 0, 10, 2}},
        {{0, 0, 639, 479}, 10, 479, 10, 10, {}},
        {{0, 0, 639, 479}, 10, 478, 10, 10, {10, 478, 10, 2}},
        {{100, 50, 200, 150}, 91, 60, 10, 10, {}},
        {{100, 50, 200, 150}, 92, 60, 10, 10, {100, 60, 2, 10}},
        {{100, 50, 200, 150}, 200, 60, 10, 10, {}},
        {{100, 50, 200, 150}, 199, 60, 10, 10, {199, 60, 2, 10}},
        {{100, 50, 200, 150}, 100, 60, 1, 10, {}},              // a one-column frame on the first column
        {{100, 50, 200, 150}, 101, 60, 1, 10, {101, 60, 1, 10}},
        {{100, 50, 200, 150}, 200, 60, 1, 10, {}},              // ... and on the last
        {{100, 50, 200, 150}, 90, 40, 200, 200, {100, 50, 101, 101}},
        {{100, 50, 200, 150}, 150, 60, 0, 10, {}},              // empty frames
        {{100, 50, 200, 150}, 150, 60, 5, -1, {}},
        {{300, 50, 200, 150}, 150, 60, 200, 10, {}},            // inverted clip
        {{5, 5, 5, 400}, 0, 10, 20, 20, {}},                    // a clip one column wide
        {{0, 0, 639, 479}, 2147483600, 2147483600, 100, 100, {}},
        {{0, 0, 639, 479}, -2147483600, 0, 2147483000, 10, {}},
        // The rectangles of the clip cases above as redraw areas.
        {{0, 0, 639, 479}, 91, 60, 10, 10, {100, 60, 1, 10}, {100, 50, 200, 150}},   // only its first column
        {{0, 0, 639, 479}, 200, 60, 10, 10, {200, 60, 1, 10}, {100, 50, 200, 150}},  // ... its last
        {{0, 0, 639, 479}, 150, 41, 10, 10, {150, 50, 10, 1}, {100, 50, 200, 150}},  // its first row
        {{0, 0, 639, 479}, 150, 150, 10, 10, {150, 150, 10, 1}, {100, 50, 200, 150}}, // ... its last
        {{0, 0, 639, 479}, 100, 60, 1, 10, {100, 60, 1, 10}, {100, 50, 200, 150}},
        {{0, 0, 639, 479}, 90, 40, 200, 200, {100, 50, 101, 101}, {100, 50, 200, 150}},
        {{0, 0, 639, 479}, 201, 60, 10, 10, {}, {100, 50, 200, 150}},                // beside it
        {{0, 0, 639, 479}, 150, 60, 0, 10, {}, {100, 50, 200, 150}},
        {{0, 0, 639, 479}, 150, 60, 200, 10, {}, {300, 50, 200, 150}},              // inverted
        {{0, 0, 639, 479}, 0, 10, 20, 20, {5, 10, 1, 20}, {5, 5, 5, 400}},          // one column wide
        {{0, 0, 639, 479}, -9, 10, 10, 10, {}, {-50, -50, 2000, 2000}},             // the screen's edges
        {{0, 0, 639, 479}, 639, 10, 10, 10, {}, {-50, -50, 2000, 2000}},
        {{0, 0, 639, 479}, -8, 10, 10, 10, {0, 10, 2, 10}, {0, 0, 1, 479}},
        {{100, 50, 200, 150}, 91, 60, 10, 10, {}, {90, 40, 300, 300}}, // the rule at the clip, not the area
    };
    for (const Case& c : cases) {
        Photo.ClipLeft = c.clip.L;
        Photo.ClipTop = c.clip.T;
        Photo.ClipRight = c.clip.R;
        Photo.ClipBottom = c.clip.B;
        Photo.SetRedrawArea(c.area.L, c.area.T, c.area.R, c.area.B);
        EXPECT_EQ(Photo.SaveRect(c.x, c.y, c.w, c.h), c.visible)
            << c.x << "," << c.y << " " << c.w << "x" << c.h << " area " << c.area.L << "," << c.area.T << ","
            << c.area.R << "," << c.area.B;
        Photo.ResetRedrawArea();
    }
}

// A half-drawn frame cut by a redraw area's left edge keeps the columns of the whole draw:
// every other one counted from the first column the clip rule lets through.
TEST_F(PhotoDraw, AHalfDrawnFrameCutByARedrawAreaKeepsTheColumnsOfTheWholeDraw) {
    std::mt19937 rng(12);
    TSequenceFrame f = RandomFrame(rng, 9, 3, false, false);
    f.KeyIndex = uint8_t(f.Pixels[0] + 1); // nothing keyed out
    for (uint8_t& p : f.Pixels) p = p == f.KeyIndex ? uint8_t(p + 1) : p;
    const int32_t s = AddSet("Half", {f});
    Photo.SetHalfDraw(s, true);
    Randomise(Photo.BackBuffer, rng);
    const std::vector<uint8_t> before = Photo.BackBuffer;
    Photo.DrawFrame(20, 30, false, dmKeyed, s, 0);
    const std::vector<uint8_t> whole = Photo.BackBuffer;
    Photo.BackBuffer = before;
    Photo.SetRedrawArea(23, 0, 639, 479);
    Photo.DrawFrame(20, 30, false, dmKeyed, s, 0);
    Photo.ResetRedrawArea();
    EXPECT_EQ(Difference(Photo.BackBuffer, whole, 23, 30, 28, 32), "");
    EXPECT_EQ(Difference(Photo.BackBuffer, before, 20, 30, 22, 32), "");
}

TEST_F(PhotoDraw, SetClipClampsToTheScreen) {
    Photo.SetClip(-5, -1, 700, 500);
    EXPECT_EQ(Photo.ClipLeft, 0);
    EXPECT_EQ(Photo.ClipTop, 0);
    EXPECT_EQ(Photo.ClipRight, 639);
    EXPECT_EQ(Photo.ClipBottom, 479);
    Photo.SetClip(900, 300, 10, 20); // no check that left <= right
    EXPECT_EQ(Photo.ClipLeft, 639);
    EXPECT_EQ(Photo.ClipRight, 10);
    Photo.ResetClip();
    EXPECT_EQ(Photo.ClipLeft, 0);
    EXPECT_EQ(Photo.ClipRight, 639);
    // Before the tables are loaded the store already has a screen to clamp to, and
    // drawing or presenting without buffers does nothing.
    TPhoto fresh;
    fresh.SetClip(-1, -1, 5000, 5000);
    EXPECT_EQ(fresh.ClipRight, 639);
    EXPECT_EQ(fresh.ClipBottom, 479);
    fresh.ClearScreen();
    fresh.PresentAll();
    fresh.RestoreSaved();
}

TEST_F(PhotoDraw, AnchoredDrawPutsTheHotSpotAtThePoint) {
    std::mt19937 rng(3);
    TSequenceFrame f = RandomFrame(rng, 30, 50, true, false);
    f.HotX = 16;
    f.HotY = 40;
    int32_t s = AddSet("Hot", {f});
    Photo.SetRecordMode(rmRecordOnly);
    Photo.DrawFrame(100, 100, true, dmOpaque, s, 0);
    Photo.DrawFrame(100, 100, false, dmOpaque, s, 0);
    ASSERT_EQ(Photo.Records.size(), 2u);
    EXPECT_EQ(Photo.Records[0].X, 84);
    EXPECT_EQ(Photo.Records[0].Y, 60);
    EXPECT_EQ(Photo.Records[0].Width, 30);
    EXPECT_EQ(Photo.Records[0].Height, 50);
    EXPECT_EQ(Photo.Records[0].Pixels, nullptr);
    EXPECT_EQ(Photo.Records[1].X, 100);
    EXPECT_EQ(std::memcmp(&Photo.BackBuffer[size_t(60) * 3072 + 84 * 3], f.Pixels.data(), 3), 0);
}

// Sprites saved in record mode 1 come off again newest first, so overlapping ones give
// back exactly the buffer before them; record mode 2 sprites stay.
TEST_F(PhotoDraw, RestoreSavedGivesBackThePreviousBuffer) {
    std::mt19937 rng(9);
    std::vector<TSequenceFrame> frames;
    for (int i = 0; i < 6; ++i) frames.push_back(RandomFrame(rng, 20 + i * 7, 15 + i * 5, i % 2 == 0, true));
    int32_t s = AddSet("Sprites", frames);
    for (int round = 0; round < 20; ++round) {
        Randomise(Photo.BackBuffer, rng);
        Photo.ClearRecords();
        Photo.SetRecordMode(rmRecordOnly);
        for (int i = 0; i < 3; ++i)
            Photo.DrawFrame(int(rng() % 700) - 30, int(rng() % 540) - 30, rng() % 2, dmKeyed, s, int(rng() % 6));
        const std::vector<uint8_t> withStatic = Photo.BackBuffer;
        const size_t staticRecords = Photo.Records.size();
        Photo.SetRecordMode(rmSaveAndRecord);
        for (int i = 0; i < 12; ++i) {
            if (i == 6) Photo.SetClip(int(rng() % 100), int(rng() % 100), 639 - int(rng() % 100), 479);
            const uint8_t mode = std::array<uint8_t, 5>{0, 1, 3, 4, 7}[rng() % 5];
            Photo.DrawFrame(int(rng() % 700) - 30, int(rng() % 540) - 30, rng() % 2, mode, s, int(rng() % 6));
        }
        Photo.ResetClip();
        for (size_t r = staticRecords; r < Photo.Records.size(); ++r) ASSERT_NE(Photo.Records[r].Pixels, nullptr);
        Photo.RestoreSaved();
        ASSERT_EQ(Difference(Photo.BackBuffer, withStatic, 0, 0, 1023, 767), "") << "round " << round;
        // The records stay for the second presentation after the flip.
        EXPECT_GE(Photo.Records.size(), staticRecords);
    }
}

TEST_F(PhotoDraw, RecordedRectanglesAreClippedAndInvalidDrawsRecordNothing) {
    std::mt19937 rng(4);
    int32_t s = AddSet("R", {RandomFrame(rng, 10, 10, false, false)});
    Photo.SetRecordMode(rmSaveAndRecord);
    Photo.DrawFrame(-8, 475, false, 200, s, 0); // an unknown mode still records
    Photo.DrawFrame(-9, 0, false, dmOpaque, s, 0);
    Photo.DrawFrame(0, 0, false, dmOpaque, s, 1);
    Photo.DrawFrame(0, 0, false, dmOpaque, s + 1, 0);
    Photo.DrawFrame(0, 0, false, dmOpaque, -1, 0);
    ASSERT_EQ(Photo.Records.size(), 1u);
    EXPECT_EQ(Photo.Records[0].X, 0);
    EXPECT_EQ(Photo.Records[0].Y, 475);
    EXPECT_EQ(Photo.Records[0].Width, 2);
    EXPECT_EQ(Photo.Records[0].Height, 5);
    EXPECT_EQ(Photo.SaveNext, 2u * 5 * 3);
    Photo.SetRecordMode(rmDrawOnly);
    Photo.DrawFrame(5, 5, false, dmOpaque, s, 0);
    EXPECT_EQ(Photo.Records.size(), 1u);
    Photo.ClearRecords();
    EXPECT_TRUE(Photo.Records.empty());
    EXPECT_EQ(Photo.SaveNext, 0u);
}

TEST(PhotoSaveArea, ASaveThatDoesNotFitRecordsTheRectangleOnly) {
    TGameFolder folder;
    folder.WriteTables();
    TTestDisplay display(24, 1024, 768);
    Photo.LoadSpriteTables("Memory.dat");
    std::mt19937 rng(2);
    TSequenceFrame screen = RandomFrame(rng, 1024, 768, true, false);
    TSequenceFrame small = RandomFrame(rng, 5, 5, true, false);
    folder.WriteSequence("Screen", {screen, small});
    int32_t s = Photo.AddPhotoSet("Screen", true, false);
    Randomise(Photo.BackBuffer, rng);
    const std::vector<uint8_t> before = Photo.BackBuffer;
    Photo.SetRecordMode(rmSaveAndRecord);
    Photo.DrawFrame(0, 0, false, dmOpaque, s, 0); // fills the whole save area
    EXPECT_EQ(Photo.SaveNext, PhotoBufferSize);
    Photo.DrawFrame(10, 10, false, dmOpaque, s, 1);
    Photo.DrawFrame(0, 0, false, dmOpaque, s, 0);
    ASSERT_EQ(Photo.Records.size(), 3u);
    EXPECT_NE(Photo.Records[0].Pixels, nullptr);
    EXPECT_EQ(Photo.Records[1].Pixels, nullptr);
    EXPECT_EQ(Photo.Records[2].Pixels, nullptr);
    EXPECT_EQ(Photo.Records[2].Width, 1024);
    Photo.RestoreSaved();
    EXPECT_EQ(Photo.BackBuffer, before);
}

TEST_F(PhotoDraw, LiftLeavesTheLastBufferRowAlone) {
    TTestDisplay tall(24, 1024, 768);
    Photo.ResetScreen();
    std::mt19937 rng(8);
    TSequenceFrame f = RandomFrame(rng, 8, 4, false, true);
    std::fill(f.Mask.begin(), f.Mask.end(), 255);
    int32_t s = AddSet("Lift", {f});
    Randomise(Photo.BackBuffer, rng);
    std::vector<uint8_t> before = Photo.BackBuffer;
    Photo.DrawFrame(100, 764, false, dmLift, s, 0); // rows 764..767
    for (int y = 764; y < 767; ++y)
        EXPECT_EQ(std::memcmp(&Photo.BackBuffer[size_t(y) * 3072 + 300], &before[size_t(y + 1) * 3072 + 300], 24), 0);
    EXPECT_EQ(std::memcmp(&Photo.BackBuffer[size_t(767) * 3072 + 300], &before[size_t(767) * 3072 + 300], 24), 0);
    // Not for true colour, HalfDraw or a wrapped frame.
    TSequenceFrame t = RandomFrame(rng, 8, 4, true, true);
    int32_t ts = AddSet("LiftTrue", {t, f});
    Photo.SetFrameWrap(ts, 1, 1, 0);
    before = Photo.BackBuffer;
    Photo.DrawFrame(100, 100, false, dmLift, ts, 0);
    Photo.DrawFrame(100, 100, false, dmLift, ts, 1);
    EXPECT_EQ(Photo.BackBuffer, before);
}

TEST_F(PhotoDraw, WrappedFramePartlyLeftOfTheClipFillsOnlyTheVisibleColumns) {
    std::mt19937 rng(6);
    TSequenceFrame f = RandomFrame(rng, 10, 4, false, false);
    int32_t s = AddSet("Tile", {f});
    Photo.SetFrameWrap(s, 0, 3, 1);
    Photo.SetClip(20, 0, 639, 479);
    Randomise(Photo.BackBuffer, rng);
    std::vector<uint8_t> before = Photo.BackBuffer;
    Photo.DrawFrame(16, 50, false, dmOpaque, s, 0); // columns 20..25 visible
    for (int y = 49; y <= 54; ++y)
        for (int x = 14; x <= 28; ++x) {
            const uint8_t* got = &Photo.BackBuffer[size_t(y) * 3072 + size_t(x) * 3];
            const bool inside = x >= 20 && x <= 25 && y >= 50 && y <= 53;
            const uint8_t* want = inside ? &f.Palette[4 * f.Pixels[size_t((y - 50 + 1) % 4) * 10 + size_t((x - 16 + 3) % 10)]]
                                         : &before[size_t(y) * 3072 + size_t(x) * 3];
            EXPECT_EQ(std::memcmp(got, want, 3), 0) << x << "," << y;
        }
}

// A set written paletted where its frames allow draws as its true-colour writing does, pixel
// for pixel, in every mode but the lift and the halved keyed draw (which paletted frames alone
// take): frames of few colours with keyed pixels and a partial mask, one without a key pixel,
// and one of too many colours that stays true colour.
TEST_F(PhotoDraw, APalettedWritingDrawsAsTheTrueColourOne) {
    std::mt19937 rng(17);
    std::vector<TSequenceFrame> frames;
    for (int colours : {2, 9, 60, 255, 400}) {
        TSequenceFrame f = RandomFrame(rng, 37, 29, true, true);
        std::vector<std::array<uint8_t, 3>> pick(static_cast<size_t>(colours));
        for (auto& c : pick) c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        if (colours != 255) pick[0] = f.KeyColour;
        for (size_t i = 0; i < size_t(f.PixelCount()); ++i) {
            const auto& c = pick[rng() % pick.size()];
            std::copy(c.begin(), c.end(), f.Pixels.begin() + ptrdiff_t(3 * i));
        }
        frames.push_back(f);
    }
    std::vector<TSequenceFrame> compact = frames;
    int paletted = 0;
    for (TSequenceFrame& f : compact) paletted += PalettedFrame(f, f);
    ASSERT_EQ(paletted, 4);
    const int32_t a = AddSet("AsDrawn", frames), b = AddSet("Paletted", compact);
    EXPECT_EQ(FirstDrawnDifference(a, b, {dmOpaque, dmKeyed, dmMasked, dmMaskedAlpha}), "");
    // The lift is the paletted frames' own: there the writings part, as they must.
    EXPECT_NE(FirstDrawnDifference(a, b, {dmLift}), "");
}

} // namespace
