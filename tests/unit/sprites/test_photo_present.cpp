// Presentation onto 16-, 24- and 32-bit surfaces whose rows are padded, the reverse
// grab, clearing, the gamma ramp, and the row kernels of every level against the
// portable ones.
#include "PhotoFixture.h"

#include "sprites/PhotoKernels.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

constexpr uint8_t Sentinel = 0xA5;

// The surface pixel the rules give for a back-buffer pixel (b, g, r).
std::vector<uint8_t> Converted(int bits, const uint8_t* p) {
    if (bits == 16) {
        uint16_t v = uint16_t(((p[2] >> 3) << 11) | ((p[1] >> 3) << 6) | (p[0] >> 3));
        return {uint8_t(v), uint8_t(v >> 8)};
    }
    if (bits == 24) return {p[0], p[1], p[2]};
    return {p[0], p[1], p[2], 0};
}

struct TSurfaceCheck {
    TDirectDrawSurface& S;
    // Every pixel inside `inside` holds the conversion, every other byte (padding
    // included) the sentinel.
    template <class Inside> std::string Check(Inside inside) const {
        const int bpp = S.BitCount() / 8;
        for (int y = 0; y < S.Height(); ++y)
            for (int x = 0; x * bpp < S.Pitch(); ++x) {
                const uint8_t* got = S.Pixels() + size_t(y) * size_t(S.Pitch()) + size_t(x) * bpp;
                std::vector<uint8_t> want;
                if (x < S.Width() && inside(x, y))
                    want = Converted(S.BitCount(),
                                     &Photo.BackBuffer[size_t(y) * 3072 + size_t(x) * 3]);
                else
                    want.assign(size_t(bpp), Sentinel);
                if (std::memcmp(got, want.data(),
                                std::min<size_t>(want.size(), size_t(S.Pitch() - x * bpp))) != 0)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y);
            }
        return "";
    }
};

void FillSurface(TDirectDrawSurface& s, uint8_t value) {
    uint8_t* p;
    int pitch;
    ASSERT_TRUE(s.Lock(p, pitch));
    std::memset(p, value, size_t(pitch) * size_t(s.Height()));
    s.Unlock();
}

class PhotoPresent : public ::testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    void SetUp() override {
        Folder.WriteTables();
        auto [bits, width, height] = GetParam();
        Display = std::make_unique<TTestDisplay>(bits, width, height);
        Photo.LoadSpriteTables("Memory.dat");
        std::mt19937 rng(uint32_t(bits * width));
        for (auto& b : Photo.BackBuffer)
            b = uint8_t(rng());
    }
    TDirectDrawSurface& Surface() { return Display->Draw.Surface(); }
    TGameFolder Folder;
    std::unique_ptr<TTestDisplay> Display;
};

TEST_P(PhotoPresent, AllConvertsTheClipRowsOverTheWholeWidth) {
    for (TKernelLevel level : {klPortable, klSSE41, klAVX2}) {
        if (!UseKernelLevel(level)) continue;
        SCOPED_TRACE(level);
        FillSurface(Surface(), Sentinel);
        Photo.SetClip(7, 3, 20, Photo.ScreenHeight - 5);
        Photo.PresentAll();
        EXPECT_EQ(TSurfaceCheck{Surface()}.Check(
                      [](int, int y) { return y >= 3 && y <= Photo.ScreenHeight - 5; }),
                  "");
        Photo.ResetClip();
        Photo.PresentAll();
        EXPECT_EQ(TSurfaceCheck{Surface()}.Check([](int, int) { return true; }), "");
    }
    UseKernelLevel(BestKernelLevel());
}

TEST_P(PhotoPresent, DirtyConvertsOnlyTheRecordedRectangles) {
    std::mt19937 rng(5);
    std::vector<TSequenceFrame> frames = {RandomFrame(rng, 9, 7, true, false),
                                          RandomFrame(rng, 40, 3, false, false)};
    Folder.WriteSequence("Dirty", frames);
    int32_t s = Photo.AddPhotoSet("Dirty", true, false);
    for (TKernelLevel level : {klPortable, klSSE41, klAVX2}) {
        if (!UseKernelLevel(level)) continue;
        SCOPED_TRACE(level);
        FillSurface(Surface(), Sentinel);
        Photo.ClearRecords();
        Photo.SetRecordMode(rmRecordOnly);
        Photo.DrawFrame(-3, -2, false, dmOpaque, s, 0);
        Photo.DrawFrame(Photo.ScreenWidth - 30, Photo.ScreenHeight - 2, false, dmOpaque, s, 1);
        Photo.DrawFrame(5, 4, false, dmKeyed, s, 1);
        ASSERT_EQ(Photo.Records.size(), 3u);
        Photo.PresentDirty();
        EXPECT_EQ(TSurfaceCheck{Surface()}.Check([](int x, int y) {
            for (const SavedRect& r : Photo.Records)
                if (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height) return true;
            return false;
        }),
                  "");
    }
    UseKernelLevel(BestKernelLevel());
}

TEST_P(PhotoPresent, AFailedLockEndsTheWholePresentation) {
    // Three rectangles, among the recorded ones or the previous picture's saved ones; the
    // lock for the second fails: neither it nor the third reaches the surface.
    const std::vector<SavedRect> rects = {{2, 3, 10, 4, nullptr}, {30, 10, 6, 6, nullptr}, {50, 20, 8, 3, nullptr}};
    struct TCase {
        const char* What;
        size_t Recorded; // the first ones are recorded, the rest saved by the previous picture
    };
    for (const TCase& c : {TCase{"recorded", 3}, TCase{"recorded, then saved", 1}, TCase{"saved", 0}}) {
        SCOPED_TRACE(c.What);
        FillSurface(Surface(), Sentinel);
        Photo.Records.assign(rects.begin(), rects.begin() + std::ptrdiff_t(c.Recorded));
        Photo.PreviousSaved.assign(rects.begin() + std::ptrdiff_t(c.Recorded), rects.end());
        Surface().FailingLock = 2;
        Photo.PresentDirty();
        EXPECT_EQ(TSurfaceCheck{Surface()}.Check([&](int x, int y) {
            const SavedRect& r = rects[0];
            return x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height;
        }),
                  "");
        // The next presentation locks again.
        EXPECT_EQ(Surface().FailingLock, 0);
        Photo.PresentDirty();
        EXPECT_EQ(TSurfaceCheck{Surface()}.Check([&](int x, int y) {
            for (const SavedRect& r : rects)
                if (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height) return true;
            return false;
        }),
                  "");
    }
    Photo.Records.clear();
    Photo.PreviousSaved.clear();
}

TEST_P(PhotoPresent, GrabReadsTheClipRowsBack) {
    std::mt19937 rng(11);
    uint8_t* p;
    int pitch;
    ASSERT_TRUE(Surface().Lock(p, pitch));
    for (size_t i = 0; i < size_t(pitch) * size_t(Surface().Height()); ++i)
        p[i] = uint8_t(rng());
    Surface().Unlock();
    std::vector<uint8_t> before = Photo.BackBuffer;
    Photo.SetClip(0, 2, Photo.ScreenWidth - 1, Photo.ScreenHeight - 3);
    Photo.GrabScreen();
    const int bits = Surface().BitCount();
    for (int y = 0; y < Photo.ScreenHeight; ++y)
        for (int x = 0; x < std::min(Photo.ScreenWidth + 3, PhotoBufferWidth); ++x) { // a few beyond, in the row
            const uint8_t* got = &Photo.BackBuffer[size_t(y) * 3072 + size_t(x) * 3];
            uint8_t want[3];
            std::memcpy(want, &before[size_t(y) * 3072 + size_t(x) * 3], 3);
            if (y >= 2 && y <= Photo.ScreenHeight - 3 && x < Photo.ScreenWidth) {
                const uint8_t* s = p + size_t(y) * size_t(pitch) + size_t(x) * size_t(bits / 8);
                if (bits == 16) {
                    unsigned v = unsigned(s[0] | (s[1] << 8));
                    want[0] = uint8_t((v & 31) * 8);
                    want[1] = uint8_t(((v >> 6) & 31) * 8);
                    want[2] = uint8_t(((v >> 11) & 31) * 8);
                } else {
                    std::memcpy(want, s, 3);
                }
            }
            ASSERT_EQ(std::memcmp(got, want, 3), 0) << x << "," << y;
        }
}

// 640 wide has no padding at any depth; 650 pads every row at every depth; 800 pads at 24
// bits; 1024 is the back buffer's own width and pitch at 24 bits, whose whole rows are
// presented as one block.
INSTANTIATE_TEST_SUITE_P(Surfaces, PhotoPresent,
                         ::testing::Combine(::testing::Values(16, 24, 32),
                                            ::testing::Values(640, 650, 800, 1024),
                                            ::testing::Values(30)));

TEST(PhotoPresentValues, WhiteIsFFDFInSixteenBits) {
    TGameFolder folder;
    folder.WriteTables();
    TTestDisplay display(16, 640, 480);
    Photo.LoadSpriteTables("Memory.dat");
    std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), 0xFF);
    Photo.PresentAll();
    const uint8_t* p = display.Draw.Surface().Pixels();
    EXPECT_EQ(p[0] | (p[1] << 8), 0xFFDF);
    // Pure channels land in their fields.
    const uint8_t colours[][3] = {
        {0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}, {0x07, 0x07, 0x07}, {0x08, 0x04, 0x10}};
    const uint16_t want[] = {0x001F, 0x07C0, 0xF800, 0x0000, 0x1001 | 0x0000};
    for (size_t i = 0; i < std::size(colours); ++i) {
        std::memcpy(&Photo.BackBuffer[0], colours[i], 3);
        Photo.PresentAll();
        EXPECT_EQ(p[0] | (p[1] << 8), want[i]) << i;
    }
}

TEST(PhotoPresentValues, NothingWithoutAUsableSurface) {
    TGameFolder folder;
    folder.WriteTables();
    TTestDisplay display(32, 640, 480);
    Photo.LoadSpriteTables("Memory.dat");
    Photo.SetRecordMode(rmRecordOnly);
    Photo.Records.push_back({0, 0, 10, 10, nullptr});
    display.Draw.Finalize(); // the surfaces are gone: every lock fails
    Photo.PresentAll();
    Photo.PresentDirty();
    Photo.GrabScreen();
    DXDraw = nullptr;
    Photo.PresentAll();
    Photo.PresentDirty();
    Photo.GrabScreen();
    Photo.RestoreGamma();
}

TEST(PhotoClear, ClearsScreenWidthPixelsFromClipLeft) {
    TGameFolder folder;
    folder.WriteTables();
    TTestDisplay display(24, 1024, 768);
    Photo.LoadSpriteTables("Memory.dat");
    std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), 0x11);
    Photo.SetClip(0, 10, 1023, 20);
    Photo.ClearScreen();
    for (int y = 0; y < 768; ++y) {
        bool black = y >= 10 && y <= 20;
        EXPECT_EQ(Photo.BackBuffer[size_t(y) * 3072], black ? 0 : 0x11) << y;
        EXPECT_EQ(Photo.BackBuffer[size_t(y) * 3072 + 3071], black ? 0 : 0x11) << y;
    }
    // A clip starting right of 0 clears to the end of the row and no further.
    std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), 0x11);
    Photo.SetClip(1000, 760, 1023, 767);
    Photo.ClearScreen();
    EXPECT_EQ(Photo.BackBuffer[size_t(761) * 3072 + 999 * 3 + 2], 0x11);
    EXPECT_EQ(Photo.BackBuffer[size_t(761) * 3072 + 1000 * 3], 0);
    EXPECT_EQ(Photo.BackBuffer[size_t(762) * 3072], 0x11); // not run into the next row
    EXPECT_EQ(Photo.BackBuffer.back(), 0);
}

TEST(PhotoGamma, ScaleRoundsToNearestHalvesToEven) {
    TPhoto photo;
    for (int i = 0; i < 256; ++i) {
        photo.StartGamma.Red[size_t(i)] = uint16_t(i);
        photo.StartGamma.Green[size_t(i)] = uint16_t(i * 257);
        photo.StartGamma.Blue[size_t(i)] = uint16_t(65535 - i);
    }
    struct Case {
        uint16_t level;
        int entry;
        uint16_t red, green, blue;
    } cases[] = {
        {32768, 200, 200, 51400, 65335}, {0, 255, 0, 0, 0},
        {16384, 1, 0, 128, 32767},       // 0.5 to 0; 128.5 to 128
        {16384, 3, 2, 386, 32766},       // 1.5 to 2; 385.5 to 386
        {16384, 5, 2, 642, 32765},       // 2.5 to 2; 642.5 to 642
        {24576, 255, 191, 49151, 48960}, // x 0.75: 191.25; 49151.25
        {65535, 255, 510, 65535, 65535}, // above 32768: held to 16 bits
    };
    for (const Case& c : cases) {
        TGammaRamp ramp;
        photo.ScaleGamma(c.level, ramp);
        auto expected = [&](uint16_t v) {
            return uint16_t(std::min(65535.0, std::nearbyint(double(v) * c.level / 32768.0)));
        };
        size_t e = size_t(c.entry);
        EXPECT_EQ(ramp.Red[e], expected(photo.StartGamma.Red[e])) << c.level;
        EXPECT_EQ(ramp.Green[e], expected(photo.StartGamma.Green[e])) << c.level;
        EXPECT_EQ(ramp.Blue[e], expected(photo.StartGamma.Blue[e])) << c.level;
        EXPECT_EQ(ramp.Red[e], c.red) << c.level;
        EXPECT_EQ(ramp.Green[e], c.green) << c.level;
        EXPECT_EQ(ramp.Blue[e], c.blue) << c.level;
    }
}

TEST(PhotoGamma, SetAndRestoreGoToTheDisplay) {
    TGameFolder folder;
    folder.WriteTables();
    TTestDisplay display(24, 640, 480);
    TGammaRamp start = TGammaRamp::Identity();
    start.Green[9] = 99;
    display.Draw.SetGammaRamp(start);
    Photo.LoadSpriteTables("Memory.dat");
    TGammaRamp half;
    Photo.ScaleGamma(16384, half);
    Photo.SetGamma(half);
    TGammaRamp shown;
    display.Draw.GetGammaRamp(shown);
    EXPECT_EQ(shown, half);
    Photo.RestoreGamma();
    display.Draw.GetGammaRamp(shown);
    EXPECT_EQ(shown, start);
}

// ---- kernels ---------------------------------------------------------------------------

std::vector<TKernelLevel> FastLevels() {
    std::vector<TKernelLevel> levels;
    for (TKernelLevel l : {klSSE41, klAVX2})
        if (KernelsForLevel(l)) levels.push_back(l);
    return levels;
}

// The portable blend is d + (s - d) x L / 63 rounded, for every s, d and L; the fast
// ones give the same bytes at every length and alignment.
TEST(PhotoKernels, ExactBlendOverEveryValue) {
    const size_t n = 64 * 256 * 256;
    std::vector<uint8_t> src(n), dst(n), lev(n);
    size_t i = 0;
    for (int l = 0; l < 64; ++l)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d, ++i) {
                src[i] = uint8_t(s);
                dst[i] = uint8_t(d);
                lev[i] = uint8_t(l);
            }
    const std::vector<uint8_t> table = ExactAlphaTable();
    std::vector<uint8_t> portable = dst;
    KernelsForLevel(klPortable)->BlendExact(portable.data(), src.data(), lev.data(), n);
    EXPECT_EQ(portable, table); // the table's entry [L][s][d] sits at the same index
    for (TKernelLevel level : FastLevels()) {
        std::vector<uint8_t> fast = dst;
        KernelsForLevel(level)->BlendExact(fast.data(), src.data(), lev.data(), n);
        EXPECT_EQ(fast, portable) << level;
        // Short and unaligned runs: exact-size copies, so a read past the end is caught.
        std::mt19937 rng(level);
        for (size_t len = 0; len < 100; ++len) {
            size_t at = rng() % (n - len);
            std::vector<uint8_t> s(src.begin() + long(at), src.begin() + long(at + len));
            std::vector<uint8_t> l(lev.begin() + long(at), lev.begin() + long(at + len));
            std::vector<uint8_t> a(dst.begin() + long(at), dst.begin() + long(at + len)), b = a;
            KernelsForLevel(level)->BlendExact(a.data(), s.data(), l.data(), len);
            KernelsForLevel(klPortable)->BlendExact(b.data(), s.data(), l.data(), len);
            ASSERT_EQ(a, b) << level << " length " << len;
        }
    }
}

// Runs a kernel on copies of exactly the bytes it may read, into a destination with guard
// bytes after it: what lies beyond the pixels must stay as it was (and the sanitizer sees
// any read past the inputs).
constexpr uint8_t Guard = 0xA5;
std::vector<uint8_t> Guarded(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> v = bytes;
    v.insert(v.end(), 40, Guard);
    return v;
}
bool GuardsKept(const std::vector<uint8_t>& v, size_t bytes) {
    return std::all_of(v.begin() + long(bytes), v.end(), [](uint8_t b) { return b == Guard; });
}

// The blend at one level is the table's entry for every level, source and destination
// byte; the blend by mask takes the level (mask x scale) >> 10 of each pixel for every mask
// and every scale from 0 to 256 (mode 3 and each frame alpha of mode 4).
TEST(PhotoKernels, LevelAndMaskBlendsAreTheTablesEntries) {
    const std::vector<uint8_t> table = ExactAlphaTable();
    std::vector<uint8_t> src(65536), dst(65536);
    for (size_t i = 0; i < 65536; ++i) {
        src[i] = uint8_t(i >> 8);
        dst[i] = uint8_t(i);
    }
    for (TKernelLevel level : {klPortable, klSSE41, klAVX2}) {
        const TPhotoKernels* k = KernelsForLevel(level);
        if (!k) continue;
        for (unsigned l = 0; l < 64; ++l) {
            std::vector<uint8_t> out = dst;
            k->BlendLevel(out.data(), src.data(), out.size(), l);
            ASSERT_TRUE(std::equal(out.begin(), out.end(), table.begin() + long(l) * 65536)) << level << " level " << l;
        }
        // Pixel p: mask p mod 256, channels (s, s ^ 0x5A, 255 - s) over (d, 255 - d, d ^ 0xC3).
        std::mt19937 rng(level);
        const size_t pixels = 4096;
        std::vector<uint8_t> mask(pixels), s3(3 * pixels), d3(3 * pixels);
        for (size_t p = 0; p < pixels; ++p) {
            mask[p] = uint8_t(p);
            const uint8_t s = uint8_t(rng()), d = uint8_t(rng());
            s3[3 * p] = s, s3[3 * p + 1] = s ^ 0x5A, s3[3 * p + 2] = uint8_t(255 - s);
            d3[3 * p] = d, d3[3 * p + 1] = uint8_t(255 - d), d3[3 * p + 2] = d ^ 0xC3;
        }
        for (unsigned scale = 0; scale <= 256; ++scale) {
            std::vector<uint8_t> out = d3;
            k->BlendMasked(out.data(), s3.data(), mask.data(), pixels, scale);
            for (size_t i = 0; i < 3 * pixels; ++i) {
                const size_t l = (mask[i / 3] * scale) >> 10;
                ASSERT_EQ(out[i], table[(l << 16) | (size_t(s3[i]) << 8) | d3[i]])
                    << level << " scale " << scale << " pixel " << i / 3;
            }
        }
    }
}

// The fast bodies of the blends and of the palette expansion give the portable bytes at
// every length up to a few whole blocks and every alignment, and write nothing beyond.
TEST(PhotoKernels, BlendsAndPaletteExpansionAgreeWithThePortableBodiesAtEveryLength) {
    std::mt19937 rng(33);
    const TPhotoKernels& portable = *KernelsForLevel(klPortable);
    std::vector<uint8_t> palette(1024);
    for (auto& b : palette) b = uint8_t(rng()); // reserved bytes too: never copied
    auto bytes = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = uint8_t(rng());
        return v;
    };
    for (TKernelLevel level : {klPortable, klSSE41, klAVX2}) {
        const TPhotoKernels* k = KernelsForLevel(level);
        if (!k) continue;
        for (size_t n = 0; n <= 100; ++n) {
            const std::vector<uint8_t> index = bytes(n), src = bytes(3 * n), dst = bytes(3 * n), mask = bytes(n);
            std::vector<uint8_t> got = Guarded(dst);
            k->ExpandPalette(got.data(), index.data(), n, palette.data());
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(std::memcmp(&got[3 * i], &palette[4 * index[i]], 3), 0) << level << " length " << n;
            ASSERT_TRUE(GuardsKept(got, 3 * n)) << level << " length " << n;

            const unsigned scale = n % 3 == 0 ? 256 : unsigned(rng() % 256);
            got = Guarded(dst);
            std::vector<uint8_t> want = dst;
            k->BlendMasked(got.data(), src.data(), mask.data(), n, scale);
            portable.BlendMasked(want.data(), src.data(), mask.data(), n, scale);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << level << " length " << n;
            ASSERT_TRUE(GuardsKept(got, 3 * n)) << level << " length " << n;

            const unsigned l = unsigned(rng() % 64);
            got = Guarded(dst);
            want = dst;
            k->BlendLevel(got.data(), src.data(), 3 * n, l);
            portable.BlendLevel(want.data(), src.data(), 3 * n, l);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << level << " length " << n;
            ASSERT_TRUE(GuardsKept(got, 3 * n)) << level << " length " << n;
        }
    }
}

TEST(PhotoKernels, ConversionsAgreeWithThePortableBodies) {
    std::mt19937 rng(21);
    const TPhotoKernels& portable = *KernelsForLevel(klPortable);
    for (TKernelLevel level : FastLevels()) {
        const TPhotoKernels& fast = *KernelsForLevel(level);
        for (size_t pixels = 0; pixels < 80; ++pixels) {
            std::vector<uint8_t> bgr(pixels * 3);
            for (auto& b : bgr)
                b = uint8_t(rng());
            std::vector<uint16_t> w1(pixels), w2(pixels);
            fast.Bgr24To16(w1.data(), bgr.data(), pixels);
            portable.Bgr24To16(w2.data(), bgr.data(), pixels);
            ASSERT_EQ(w1, w2) << level << " " << pixels;
            std::vector<uint8_t> x1(pixels * 4, 1), x2(pixels * 4, 2);
            fast.Bgr24To32(x1.data(), bgr.data(), pixels);
            portable.Bgr24To32(x2.data(), bgr.data(), pixels);
            ASSERT_EQ(x1, x2) << level << " " << pixels;
            std::vector<uint8_t> b1(pixels * 3), b2(pixels * 3);
            fast.Rgb16To24(b1.data(), w1.data(), pixels);
            portable.Rgb16To24(b2.data(), w1.data(), pixels);
            ASSERT_EQ(b1, b2);
            fast.Bgr32To24(b1.data(), x1.data(), pixels);
            ASSERT_EQ(b1, bgr);
        }
    }
    EXPECT_EQ(KernelsForLevel(TKernelLevel(7)), nullptr);
    EXPECT_FALSE(UseKernelLevel(TKernelLevel(-1)));
    EXPECT_NE(KernelsForLevel(BestKernelLevel()), nullptr);
}

} // namespace

// A sprite that moves from picture to picture in record mode 1 over a still background,
// in the game's cycle (present, take off, flip, present again): every shown picture is
// the background with only the newest sprite on it, on both surfaces of the flip.
TEST(PhotoPresentCycle, ASavedSpriteThatMovesLeavesNothingOnEitherSurface) {
    TGameFolder folder;
    std::mt19937 rng(7);
    TSequenceFrame sprite = RandomFrame(rng, 12, 8, false, false);
    sprite.HotX = sprite.HotY = 0;
    folder.WriteTables();
    folder.WriteSequence("mover", {sprite});
    TTestDisplay display(32, 640, 480);
    Photo.LoadSpriteTables("Memory.dat");
    const int32_t set = Photo.AddPhotoSet("mover", false, false);
    ASSERT_GE(set, 0);
    for (size_t i = 0; i < Photo.BackBuffer.size(); ++i)
        Photo.BackBuffer[i] = uint8_t(i * 7 / 5);
    const std::vector<uint8_t> background = Photo.BackBuffer;
    Photo.PresentAll();
    display.Draw.Flip();
    Photo.PresentAll();

    for (int picture = 0; picture < 6; ++picture) {
        const int x = 100 + picture * 20; // never over the last picture's place
        Photo.ClearRecords();
        Photo.SetRecordMode(rmSaveAndRecord);
        Photo.DrawFrame(x, 50, false, dmKeyed, set, 0);
        Photo.SetRecordMode(rmDrawOnly);
        const std::vector<uint8_t> composed = Photo.BackBuffer;
        Photo.PresentDirty();
        Photo.RestoreSaved();
        display.Draw.Flip();
        Photo.PresentDirty();

        // The shown surface holds the composed picture, the other the background.
        TDirectDrawSurface& shown = display.Draw.Primary();
        TDirectDrawSurface& next = display.Draw.Surface();
        for (int y = 0; y < 480; ++y)
            for (int col = 0; col < 640; ++col) {
                const size_t b = size_t(y) * 3072 + size_t(col) * 3;
                const uint8_t* s =
                    shown.Pixels() + size_t(y) * size_t(shown.Pitch()) + size_t(col) * 4;
                const uint8_t* n =
                    next.Pixels() + size_t(y) * size_t(next.Pitch()) + size_t(col) * 4;
                ASSERT_TRUE(std::equal(s, s + 3, &composed[b]))
                    << "shown picture " << picture << " at " << col << "," << y;
                ASSERT_TRUE(std::equal(n, n + 3, &background[b]))
                    << "next surface after picture " << picture << " at " << col << "," << y;
            }
    }
}
