// The display component: surfaces of every depth with padded rows, the flip, the canvas,
// and the gamma ramp applied when the front surface is shown.
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "platform/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct DisplayFixture : ::testing::TestWithParam<int> {
    THeadlessBackend Backend{"/tmp/vostrane"};
    TDXDraw Draw{Backend};

    void Open(int bitCount, int width = 64, int height = 40) {
        Application.Initialize(Backend);
        Draw.Display.BitCount = bitCount;
        Draw.Display.Width = width;
        Draw.Display.Height = height;
        Draw.Initialize();
    }
};

// What a channel becomes in a surface of the depth: 16 bits keep 5 or 6 bits of it.
uint32_t Stored(int bitCount, uint8_t r, uint8_t g, uint8_t b) {
    if (bitCount != 16) return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    auto expand5 = [](uint8_t v) { return uint32_t((v >> 3) << 3 | (v >> 3) >> 2); };
    auto expand6 = [](uint8_t v) { return uint32_t((v >> 2) << 2 | (v >> 2) >> 4); };
    return (expand5(r) << 16) | (expand6(g) << 8) | expand5(b);
}

} // namespace

TEST_P(DisplayFixture, SurfacesHaveTheModeAndPaddedRows) {
    const int bits = GetParam();
    Open(bits, 50, 30);
    for (TDirectDrawSurface* s : {&Draw.Surface(), &Draw.Primary()}) {
        EXPECT_EQ(s->Width(), 50);
        EXPECT_EQ(s->Height(), 30);
        EXPECT_EQ(s->BitCount(), bits);
        EXPECT_GE(s->Pitch(), 50 * bits / 8);
        EXPECT_EQ(s->Pitch() % 64, 0);
        uint8_t* pixels = nullptr;
        int pitch = 0;
        ASSERT_TRUE(s->Lock(pixels, pitch));
        EXPECT_EQ(pitch, s->Pitch());
        s->Unlock();
    }
    EXPECT_NE(&Draw.Surface(), &Draw.Primary());
}

TEST_P(DisplayFixture, FlipSwapsTheSurfacesAndShowsTheNewFront) {
    Open(GetParam());
    TDirectDrawSurface* back = &Draw.Surface();
    back->Canvas().FillRect(0, 0, 64, 40, 0x0000FF); // red, as 0x00BBGGRR
    const int shown = Backend.FramesShown;
    Draw.Flip();
    EXPECT_EQ(&Draw.Primary(), back);
    EXPECT_EQ(Backend.FramesShown, shown + 1);
    EXPECT_EQ(Backend.LastFrame[0], 0xFF0000u);
    EXPECT_EQ(Draw.Surface().PixelRGB(0, 0), 0u) << "the new back surface is the old front";
    Draw.Flip();
    EXPECT_EQ(Backend.LastFrame[0], 0u);
}

TEST_P(DisplayFixture, PixelsRoundTripThroughEveryDepth) {
    const int bits = GetParam();
    Open(bits);
    std::mt19937 rng(bits);
    TDirectDrawSurface& s = Draw.Surface();
    std::vector<uint32_t> expected(64 * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng());
            s.StoreRGB(x, y, r, g, b);
            expected[size_t(y) * 64 + x] = Stored(bits, r, g, b);
        }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(s.PixelRGB(x, y), expected[size_t(y) * 64 + x]);
    Draw.Flip();
    EXPECT_EQ(Backend.LastFrame, expected) << "showing converts exactly what the surface holds";
}

TEST_P(DisplayFixture, TheCanvasClipsRectanglesAndPictures) {
    Open(GetParam(), 20, 10);
    TSurfaceCanvas canvas = Draw.Surface().Canvas();
    canvas.FillRect(-5, -5, 3, 2, 0xFFFFFF);
    TRGBPicture picture;
    picture.Width = 4;
    picture.Height = 3;
    for (int i = 0; i < 12; ++i) {
        picture.Pixels.push_back(uint8_t(i * 20)); // R
        picture.Pixels.push_back(0);               // G
        picture.Pixels.push_back(255);             // B
    }
    canvas.Draw(18, 8, picture); // only its top-left 2x2 lies on the surface
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint32_t want = 0;
            if (x < 3 && y < 2) want = Stored(GetParam(), 255, 255, 255);
            if (x >= 18 && y >= 8) {
                int i = (y - 8) * 4 + (x - 18);
                want = Stored(GetParam(), uint8_t(i * 20), 0, 255);
            }
            ASSERT_EQ(Draw.Surface().PixelRGB(x, y), want) << x << "," << y;
        }
    TRGBPicture broken;
    broken.Width = 100;
    broken.Height = 100; // no pixels: drawn not at all
    canvas.Draw(0, 0, broken);
}

INSTANTIATE_TEST_SUITE_P(Depths, DisplayFixture, ::testing::Values(16, 24, 32));

TEST(Display, TheGammaRampIsAppliedWhenShownAndKeptThroughModeChanges) {
    THeadlessBackend backend("/tmp/vostrane");
    Application.Initialize(backend);
    TDXDraw draw(backend);
    draw.Display.Width = 8;
    draw.Display.Height = 8;
    draw.Initialize();
    TGammaRamp ramp;
    ASSERT_TRUE(draw.GetGammaRamp(ramp));
    EXPECT_EQ(ramp, TGammaRamp::Identity());
    draw.Primary().Canvas().FillRect(0, 0, 8, 8, 0x804020); // R 0x20, G 0x40, B 0x80
    for (int i = 0; i < 256; ++i) {
        ramp.Red[i] = uint16_t(i * 257 / 2);
        ramp.Green[i] = 0;
        ramp.Blue[i] = 0xFFFF;
    }
    const int shown = backend.FramesShown;
    ASSERT_TRUE(draw.SetGammaRamp(ramp));
    EXPECT_EQ(backend.FramesShown, shown + 1) << "a new ramp shows at once";
    EXPECT_EQ(backend.LastFrame[0], 0x1000FFu);
    EXPECT_EQ(draw.Primary().PixelRGB(0, 0), 0x204080u) << "the surface itself is unchanged";
    draw.Display.BitCount = 16;
    draw.Initialize();
    TGammaRamp after;
    draw.GetGammaRamp(after);
    EXPECT_EQ(after, ramp);
}

TEST(Display, RefusesDepthsItCannotShowAndWindowsThatCannotOpen) {
    THeadlessBackend backend("/tmp/vostrane");
    Application.Initialize(backend);
    TDXDraw draw(backend);
    for (int bits : {0, 8, 15, 31, 64, -24}) {
        draw.Display.BitCount = bits;
        EXPECT_THROW(draw.Initialize(), EDisplayError) << bits;
        EXPECT_FALSE(draw.CanDraw());
    }
    draw.Display.BitCount = 24;
    backend.FailOpenDisplay = true;
    EXPECT_THROW(draw.Initialize(), EDisplayError);
    EXPECT_FALSE(draw.CanDraw());
    backend.FailOpenDisplay = false;
    draw.Initialize();
    EXPECT_TRUE(draw.CanDraw());
    draw.Finalize();
    EXPECT_FALSE(draw.CanDraw());
    EXPECT_FALSE(backend.DisplayOpen);
    draw.Flip(); // nothing to show, nothing happens
}

namespace {

// The front surface converted in full through the ramp: what the window must show.
std::vector<uint32_t> WholeFront(TDXDraw& draw) {
    TDirectDrawSurface& s = draw.Primary();
    TGammaRamp gamma;
    draw.GetGammaRamp(gamma);
    std::vector<uint32_t> picture(size_t(s.Width()) * s.Height());
    ConvertSurfaceToRGB32(s.Pixels(), s.Pitch(), s.Width(), s.Height(), s.BitCount(), gamma,
                          picture.data());
    return picture;
}

bool Covers(const std::vector<TFrameRect>& rects, int x, int y) {
    for (const TFrameRect& r : rects)
        if (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height) return true;
    return false;
}

} // namespace

// Showing hands on only what changed since the picture before; the headless window takes
// only those rectangles, so a part left out would show as a stale picture here. Random
// edits of both surfaces (points, rows, blocks, at the edges) across flips in turn.
TEST_P(DisplayFixture, OnlyTheChangedPartsAreHandedOnAndTheWindowShowsTheWholeSurface) {
    const int bits = GetParam();
    Open(bits, 203, 77); // not a whole number of tiles either way
    EXPECT_EQ(Backend.LastChanged, (std::vector<TFrameRect>{{0, 0, 203, 77}}))
        << "the first picture is handed on whole";
    Draw.Flip();
    EXPECT_TRUE(Backend.LastChanged.empty()) << "the other surface is as black";

    std::mt19937 rng(uint32_t(bits) * 7 + 1);
    for (int round = 0; round < 60; ++round) {
        TSurfaceCanvas canvas = Draw.Surface().Canvas();
        const int kind = int(rng() % 4);
        const int x = int(rng() % 203), y = int(rng() % 77);
        const uint32_t colour = rng() & 0xFFFFFF;
        if (kind == 0) canvas.FillRect(x, y, x + 1, y + 1, colour);
        if (kind == 1) canvas.FillRect(0, y, 203, y + 1, colour);
        if (kind == 2) canvas.FillRect(x, y, x + 1 + int(rng() % 90), y + 1 + int(rng() % 40), colour);
        if (kind == 3) canvas.FillRect(202, 76, 203, 77, colour); // the last pixel
        Draw.Flip();
        ASSERT_EQ(Backend.LastFrame, WholeFront(Draw)) << "round " << round;
        if (kind == 3 && Draw.Primary().PixelRGB(202, 76) != Draw.Surface().PixelRGB(202, 76))
            EXPECT_TRUE(Covers(Backend.LastChanged, 202, 76)) << "round " << round;
    }
    // Both surfaces alike, then a single point: nothing far from it is handed on.
    for (int i = 0; i < 2; ++i) {
        Draw.Surface().Canvas().FillRect(0, 0, 203, 77, 0);
        Draw.Flip();
    }
    Draw.Flip();
    EXPECT_TRUE(Backend.LastChanged.empty());
    Draw.Surface().Canvas().FillRect(0, 0, 1, 1, 0x123456);
    Draw.Flip();
    EXPECT_TRUE(Covers(Backend.LastChanged, 0, 0));
    EXPECT_FALSE(Covers(Backend.LastChanged, 150, 60));
}

// A new ramp changes every pixel shown: the whole picture is handed on, and the same ramp
// again changes nothing.
TEST(Display, ANewRampHandsOnTheWholePictureAndTheSameRampNothing) {
    THeadlessBackend backend("/tmp/vostrane");
    Application.Initialize(backend);
    TDXDraw draw(backend);
    draw.Display.Width = 100;
    draw.Display.Height = 60;
    draw.Initialize();
    draw.Primary().Canvas().FillRect(10, 10, 20, 20, 0x804020);
    TGammaRamp ramp = TGammaRamp::Identity();
    ASSERT_TRUE(draw.SetGammaRamp(ramp));
    EXPECT_FALSE(backend.LastChanged.empty()) << "the drawn square";
    ASSERT_TRUE(draw.SetGammaRamp(ramp));
    EXPECT_TRUE(backend.LastChanged.empty());
    for (int i = 0; i < 256; ++i) ramp.Red[i] = uint16_t(i * 100);
    ASSERT_TRUE(draw.SetGammaRamp(ramp));
    EXPECT_EQ(backend.LastChanged, (std::vector<TFrameRect>{{0, 0, 100, 60}}));
    EXPECT_EQ(backend.LastFrame, WholeFront(draw));
}
