// The ground layer of a battle frame against a reference picture (the ground picture
// shifted by the scroll, the animated pieces and scrolling textures over it, the map's
// markings over the textures), and the battle frame and tick of the world around it.
#include "GroundFixture.h"

#include "app/UnitWorld.h"
#include "platform/DXDraw.h"

#include <random>

namespace {

// A paletted frame of random indices into a random palette, opaque in its mask.
TSequenceFrame RandomPicture(std::mt19937& rng, int w, int h, bool mask) {
    TSequenceFrame f;
    f.Width = w;
    f.Height = h;
    f.HasMask = mask;
    f.Palette.resize(SequencePaletteSize);
    for (auto& b : f.Palette) b = uint8_t(rng());
    f.Pixels.resize(size_t(w) * size_t(h));
    for (auto& p : f.Pixels) p = uint8_t(rng());
    if (mask) f.Mask.assign(size_t(w) * size_t(h), 255);
    return f;
}

// The colour of a paletted frame at frame column c and row r, with the wrap offsets.
TColour PaletteColour(const TSequenceFrame& f, long c, long r, long wrapX = 0, long wrapY = 0) {
    const long x = ((c + wrapX) % f.Width + f.Width) % f.Width, y = ((r + wrapY) % f.Height + f.Height) % f.Height;
    const uint8_t* p = &f.Palette[4 * size_t(f.Pixels[size_t(y * f.Width + x)])];
    return {p[0], p[1], p[2]};
}

// Copies the visible part of a frame placed with its top-left at (x, y).
void ReferenceFrame(std::vector<uint8_t>& buf, const TSequenceFrame& f, long x, long y, long wrapX, long wrapY) {
    for (long r = 0; r < f.Height; ++r)
        for (long c = 0; c < f.Width; ++c) {
            const long sx = x + c, sy = y + r;
            if (sx < 0 || sy < 0 || sx >= Photo.ScreenWidth || sy >= Photo.ScreenHeight) continue;
            const TColour v = PaletteColour(f, c, r, wrapX, wrapY);
            std::memcpy(&buf[size_t(sy) * PhotoBufferPitch + size_t(sx) * 3], v.data(), 3);
        }
}

class GroundDraw : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        std::mt19937 rng(9);
        GroundPicture = RandomPicture(rng, 1280, 960, false);
        Mill = {SolidFrame(8, 8, 4, 4, {1, 2, 3}), SolidFrame(8, 8, 4, 4, {4, 5, 6})};
        River = RandomPicture(rng, 100, 40, true);
        Lake = RandomPicture(rng, 60, 30, false);
        Folder.WriteSequence("Meadow", {GroundPicture});
        Folder.WriteSequence("Mill", Mill);
        Folder.WriteSequence("River", {River});
        Folder.WriteSequence("Lake", {Lake});
        WriteText(DatFolder + "B.dat", {"[GROUND]", "Meadow,1,,Title", "[BACK]", "Mill,0,500,400",
                                        "River,1,130,300,229,339,3,1", "Lake,2,700,500,759,529,-2,4", "[END]"});
        Ground.LoadGroundText("B.dat");
        ASSERT_GE(Ground.GroundSet, 0);
        ASSERT_EQ(Ground.BackItems.size(), 3u);
        Ground.BackItems[0].Frame = 1;
        Ground.BackItems[1].WrapX = 17;
        Ground.BackItems[1].WrapY = -5;
        Ground.BackItems[2].WrapX = -31;
        Ground.BackItems[2].WrapY = 7;
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0x33));
    }

    // What DrawGround leaves, drawn straight from the frames' data.
    std::vector<uint8_t> Reference(bool redraw, bool details) const {
        std::vector<uint8_t> want = Photo.BackBuffer;
        const long sx = Ground.ScrollX, sy = Ground.ScrollY;
        if (redraw) {
            // The whole screen anew: the picture, and black wherever it does not reach.
            for (long y = 0; y < Photo.ScreenHeight; ++y)
                std::memset(&want[size_t(y) * PhotoBufferPitch], 0, size_t(Photo.ScreenWidth) * 3);
            ReferenceFrame(want, GroundPicture, -sx, -sy, 0, 0);
        }
        // Without the full picture the moving textures' whole tiles get the picture again
        // first (river: tiles 128..255 x 288..383, lake: 640..767 x 480..575).
        if (!redraw && details) {
            const std::vector<uint8_t> ground = [&] {
                std::vector<uint8_t> g = want;
                ReferenceFrame(g, GroundPicture, -sx, -sy, 0, 0);
                return g;
            }();
            for (auto [l, t, r, b] :
                 {std::array<long, 4>{128, 288, 255, 383}, {640, 480, 767, 575}})
                for (long y = std::max(t - sy, 0L);
                     y <= std::min(b - sy, long(Photo.ScreenHeight) - 1); ++y)
                    for (long x = std::max(l - sx, 0L);
                         x <= std::min(r - sx, long(Photo.ScreenWidth) - 1); ++x)
                        std::memcpy(&want[size_t(y) * PhotoBufferPitch + size_t(x) * 3],
                                    &ground[size_t(y) * PhotoBufferPitch + size_t(x) * 3], 3);
        }
        const GroundBackType& mill = Ground.BackItems[0];
        if (details)
            ReferenceFill(want, mill.Left - sx - 4, mill.Top - sy - 4, 8, 8, TColour{4, 5, 6},
                          {0, 0, Photo.ScreenWidth - 1, Photo.ScreenHeight - 1});
        if (details || redraw) {
            const GroundBackType& river = Ground.BackItems[1];
            ReferenceFrame(want, River, river.Left - sx, river.Top - sy, river.WrapX, river.WrapY);
            const GroundBackType& lake = Ground.BackItems[2];
            ReferenceFrame(want, Lake, lake.Left - sx, lake.Top - sy, lake.WrapX, lake.WrapY);
        }
        return want;
    }

    TSequenceFrame GroundPicture, River, Lake;
    std::vector<TSequenceFrame> Mill;
};

TEST_F(GroundDraw, TheLayerAgainstAReferenceForEveryCombination) {
    for (bool redraw : {true, false})
        for (bool details : {true, false}) {
            SCOPED_TRACE(testing::Message() << "redraw " << redraw << " details " << details);
            std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0x33));
            Ground.SetScroll(101, 67);
            Settings.Details = details;
            Ground.SetGroundRedraw(redraw);
            const std::vector<uint8_t> want = Reference(redraw, details);
            Photo.ClearRecords();
            Photo.SetRecordMode(rmDrawOnly);
            Ground.DrawGround();
            EXPECT_EQ(FirstDifference(want), "");
            EXPECT_EQ(Ground.RedrawnThisFrame, redraw);
            EXPECT_FALSE(Ground.Redraw);
            EXPECT_EQ(Photo.GetRecordMode(), rmDrawOnly) << "the record mode comes back";
            // The pieces are recorded (so that they are presented), the full picture is
            // not; the textures' repainted tiles and the mill's repainted place are.
            const size_t pieces = (details ? 1u : 0u) + (details || redraw ? 2u : 0u) +
                                  (details && !redraw ? 3u : 0u);
            EXPECT_EQ(Photo.Records.size(), pieces);
            for (const SavedRect& r : Photo.Records) EXPECT_EQ(r.Pixels, nullptr);
        }
}

// Beyond the picture the screen is black: nothing of what the back buffer held before
// stays beside it (that far away, only black shows).
TEST_F(GroundDraw, AnyScrollEvenOneThatShowsBeyondThePicture) {
    for (auto [x, y] : {std::pair{0, 0}, {480, 360}, {-150, -40}, {1000, 900}, {INT32_MIN, INT32_MAX}}) {
        SCOPED_TRACE(testing::Message() << "scroll " << x << "," << y);
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0x33));
        Ground.SetScroll(x, y);
        Ground.SetGroundRedraw(true);
        const std::vector<uint8_t> want = Reference(true, true);
        Ground.DrawGround();
        EXPECT_EQ(FirstDifference(want), "");
    }
}

TEST_F(GroundDraw, TheMarkingsOverTheTexturesAreDrawnAgain) {
    // Overlay set 2 (corners) frame 63 is what a lone marked hex shows.
    std::vector<TSequenceFrame> corners(64, SolidFrame(6, 6, 3, 3, {200, 100, 50}));
    Map.OverlaySets[1] = AddSet("Corners", corners);
    MakeGrid(Map, 30, 30);
    // Hex (3, 8): centre (168, 312), inside the river's tiles (128..255, 288..383).
    Map.Hexes[8 * 30 + 3].Mark = 1;
    // Hex (12, 8): centre (600, 312), outside every texture.
    Map.Hexes[8 * 30 + 12].Mark = 1;
    Map.ShowSight = false;
    Map.SetRedrawMap(false);
    Ground.SetScroll(0, 0);
    Ground.SetGroundRedraw(false);
    Ground.DrawGround();
    EXPECT_EQ(PixelAt(168, 312), (TColour{200, 100, 50}));
    EXPECT_EQ(PixelAt(600, 312), (TColour{0x33, 0x33, 0x33}));
    EXPECT_EQ((std::array{Photo.ClipLeft, Photo.ClipTop, Photo.ClipRight, Photo.ClipBottom}),
              (std::array{0, 0, Photo.ScreenWidth - 1, Photo.ScreenHeight - 1}));

    // Without details the textures stand still and nothing is drawn over them.
    std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0x33));
    Settings.Details = 0;
    Ground.DrawGround();
    EXPECT_EQ(PixelAt(168, 312), (TColour{0x33, 0x33, 0x33}));
}

TEST_F(GroundDraw, TheWrapOffsetsGoToTheTexturesFrames) {
    Ground.DrawGround();
    const PhotoFrameType& river = Photo.Sets[size_t(Ground.BackItems[1].Set)].Frames[0];
    EXPECT_EQ(river.WrapX, 17);
    EXPECT_EQ(river.WrapY, -5);
    const PhotoFrameType& lake = Photo.Sets[size_t(Ground.BackItems[2].Set)].Frames[0];
    EXPECT_EQ(lake.WrapX, -31);
    EXPECT_EQ(lake.WrapY, 7);
}

TEST_F(GroundDraw, AHalfMaskedTextureIsBlendedOverThePictureNotOverItsLastFrame) {
    std::mt19937 rng(4);
    TSequenceFrame ripple = RandomPicture(rng, 90, 50, true);
    std::fill(ripple.Mask.begin(), ripple.Mask.end(), uint8_t(128));
    Folder.WriteSequence("Ripple", {ripple});
    WriteText(DatFolder + "H.dat",
              {"[GROUND]", "Meadow,1,,Title", "[BACK]", "Ripple,1,140,100,229,149,2,1", "[END]"});
    Ground.LoadGroundText("H.dat");
    ASSERT_EQ(Ground.BackItems.size(), 1u);
    Settings.Details = 1;
    Ground.SetScroll(0, 0);
    Ground.SetGroundRedraw(true);
    Ground.DrawGround();
    EXPECT_TRUE(Ground.AnimatedRects.empty()) << "the full picture needs no second pass";
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        Ground.BackItems[0].WrapX -= 2;
        Ground.BackItems[0].WrapY -= 1;
        const std::vector<uint8_t> last = Photo.BackBuffer;
        Ground.SetGroundRedraw(true);
        Ground.DrawGround();
        const std::vector<uint8_t> fromScratch = Photo.BackBuffer;
        Photo.BackBuffer = last;
        Ground.DrawGround();
        EXPECT_EQ(FirstDifference(fromScratch), "");
        // Its whole tiles, on the battlefield, for the units over them.
        EXPECT_EQ(Ground.AnimatedRects, (std::vector<GroundRectType>{{128, 96, 255, 191}}));
    }
}

// ---- The world's frame and tick ----

class WorldFrame : public GroundDraw {
protected:
    TDirectDrawSurface& Surface() { return Display.Draw.Surface(); }
    void FillSurface(uint8_t v) {
        uint8_t* p;
        int pitch;
        ASSERT_TRUE(Surface().Lock(p, pitch));
        std::memset(p, v, size_t(pitch) * size_t(Surface().Height()));
        Surface().Unlock();
    }
    // The display pixel shows the back buffer's pixel (24 bits per pixel).
    bool Shown(int x, int y) {
        uint8_t* p;
        int pitch;
        if (!Surface().Lock(p, pitch)) return false;
        const bool same = std::memcmp(p + size_t(y) * size_t(pitch) + size_t(x) * 3,
                                      &Photo.BackBuffer[size_t(y) * PhotoBufferPitch + size_t(x) * 3], 3) == 0;
        Surface().Unlock();
        return same;
    }
};

TEST_F(WorldFrame, AFullMapLayerPresentsTheWholeBackBuffer) {
    MakeGrid(Map, 30, 30);
    FillSurface(0xEE);
    FullRedraw = true; // left from an earlier frame: cleared at the start
    Map.SetRedrawMap(false);
    Ground.SetGroundRedraw(false);
    Settings.Details = 0;
    World.Frame(false);
    EXPECT_FALSE(FullRedraw);
    EXPECT_FALSE(Shown(10, 10)) << "nothing recorded, nothing presented";

    Map.SetRedrawMap(true);
    Ground.SetGroundRedraw(true);
    World.Frame(false);
    EXPECT_TRUE(FullRedraw);
    EXPECT_FALSE(Map.GetRedrawMap());
    for (auto [x, y] : {std::pair{0, 0}, {10, 10}, {799, 599}, {400, 300}}) EXPECT_TRUE(Shown(x, y)) << x << "," << y;
    EXPECT_EQ(PixelAt(10, 10), PaletteColour(GroundPicture, 10, 10));

    // Only the ground again: its picture stays in the back buffer until the map follows.
    FillSurface(0xEE);
    Ground.SetGroundRedraw(true);
    World.Frame(false);
    EXPECT_FALSE(FullRedraw);
    EXPECT_FALSE(Shown(10, 10));
}

TEST_F(WorldFrame, AWholePictureIsPresentedOnceMoreOnTheOtherSurface) {
    MakeGrid(Map, 30, 30);
    Settings.Details = 0;
    Map.SetRedrawMap(true);
    Ground.SetGroundRedraw(true);
    World.Frame(false);
    Display.Draw.Flip();
    FillSurface(0xEE); // the other surface, with the picture of two frames before
    World.Frame(false);
    EXPECT_FALSE(FullRedraw);
    EXPECT_TRUE(Shown(10, 10));
    EXPECT_TRUE(Shown(799, 599));
    Display.Draw.Flip();
    FillSurface(0xEE);
    World.Frame(false);
    EXPECT_FALSE(Shown(10, 10)) << "both surfaces have it: only once more";
}

TEST_F(WorldFrame, TheTickScrollsBeforeTheMapMarksTheDeploymentZone) {
    // The map's tick keeps the free zone hexes marked in the deployment view whenever the
    // map is to be redrawn; the edge scroll of the same tick flags it.
    MakeGrid(Map, 30, 30);
    Map.BriefingDone = true;
    Map.Hexes[5].Zone = 1;
    Map.SetRedrawMap(false);
    GameState = gsDeploy;
    MouseX = 799;
    World.LogicTick();
    EXPECT_EQ(Ground.ScrollX, 64);
    EXPECT_EQ(Map.Hexes[5].Mark, 1);
    EXPECT_EQ(Ground.BackItems[0].Frame, 0) << "the mill's two frames: 1 then 0";
}

} // namespace

// ---- A ground smaller than the screen ----

// The example user battle once had a ground 528 pixels high: at 800 x 600 and above the
// screen showed a band that nothing drew in, with a patch of an earlier picture in it.
class SmallGround : public GroundTest {
protected:
    SmallGround() : GroundTest(1024, 768) {}
    void SetUp() override {
        GroundTest::SetUp();
        std::mt19937 rng(5);
        Picture = RandomPicture(rng, 704, 528, false); // 11 x 11 tiles
        Folder.WriteSequence("Small", {Picture});
        WriteText(DatFolder + "S.dat", {"[GROUND]", "Small,1,,Title", "[END]"});
        Ground.LoadGroundText("S.dat");
        ASSERT_EQ(Ground.TilesX, 11);
        ASSERT_EQ(Ground.TilesY, 11);
    }
    void Resize(int width, int height) {
        Display.Draw.Display.Width = width;
        Display.Draw.Display.Height = height;
        Display.Draw.Initialize();
        Photo.ResetScreen();
    }
    // The screen as a full redraw leaves it: the picture at the scroll, black around it,
    // the back buffer beyond the screen as it was.
    std::vector<uint8_t> Frame() const {
        std::vector<uint8_t> want = Photo.BackBuffer;
        for (long y = 0; y < Photo.ScreenHeight; ++y)
            std::memset(&want[size_t(y) * PhotoBufferPitch], 0, size_t(Photo.ScreenWidth) * 3);
        ReferenceFrame(want, Picture, -long(Ground.ScrollX), -long(Ground.ScrollY), 0, 0);
        return want;
    }
    TSequenceFrame Picture;
};

TEST_F(SmallGround, TheFrameAt1024x768IsThePictureAgainstTheEdgesAndBlackAround) {
    // What stood on the screen before (the menu, the view before the battle was centred).
    std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0x33));
    Ground.SetGroundRedraw(true);
    Ground.DrawGround(); // at the loader's scroll (0, 0)
    Ground.CentreOnStart(); // no view of the local side: kept on the ground all the same
    EXPECT_EQ(Ground.ScrollX, 704 - 1024);
    EXPECT_EQ(Ground.ScrollY, 528 - 768);
    Ground.SetGroundRedraw(true);
    std::vector<uint8_t> want = Frame();
    Ground.DrawGround();
    EXPECT_EQ(FirstDifference(want), "") << "the band beside the picture is black";
    EXPECT_EQ(PixelAt(0, 0), (TColour{0, 0, 0}));
    EXPECT_EQ(PixelAt(319, 767), (TColour{0, 0, 0}));
    EXPECT_EQ(PixelAt(1023, 239), (TColour{0, 0, 0}));
    EXPECT_EQ(PixelAt(320, 240), PaletteColour(Picture, 0, 0));
    EXPECT_EQ(PixelAt(1023, 767), PaletteColour(Picture, 703, 527));

    // Every way of moving the view keeps it where it is: the mouse at each edge and
    // corner, and centring on any point.
    const std::pair<int, int> mice[] = {{0, 384}, {1023, 384}, {512, 0}, {512, 767}, {0, 0}, {1023, 767}};
    for (auto [x, y] : mice) {
        MouseX = uint16_t(x);
        MouseY = uint16_t(y);
        Ground.Redraw = false;
        Ground.GroundTick();
        EXPECT_EQ(Ground.ScrollX, -320) << x << "," << y;
        EXPECT_EQ(Ground.ScrollY, -240) << x << "," << y;
        EXPECT_FALSE(Ground.Redraw) << "no move, no redraw";
    }
    for (auto [x, y] : {std::pair{0, 0}, {352, 264}, {5000, -5000}}) {
        Ground.CentreOn(x, y, 0);
        EXPECT_EQ(Ground.ScrollX, -320);
        EXPECT_EQ(Ground.ScrollY, -240);
    }

    // A frame that does not redraw the ground leaves the band as it is: black.
    Ground.SetGroundRedraw(false);
    Ground.DrawGround();
    EXPECT_EQ(FirstDifference(want), "");
}

// The same rule at every size: the view the last size left is brought onto the ground
// for the new one (the graphics options change the size of a running battle).
TEST_F(SmallGround, EverySizeKeepsTheViewOnTheGroundByTheSameRule) {
    struct TCase {
        int Width, Height;
        int32_t ScrollX, ScrollY; // kept from the view the case before left
    };
    const TCase cases[] = {
        {1024, 768, -320, -240},
        {800, 600, -96, -72},
        {640, 480, 0, 0}, // 704 x 528 covers the screen: raised to the ground's corner
        {1024, 768, -320, -240},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
        Resize(c.Width, c.Height);
        ASSERT_EQ(Photo.ScreenWidth, c.Width);
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0x33));
        Ground.Redraw = false;
        Map.SetRedrawMap(false);
        Ground.KeepOnGround();
        EXPECT_EQ(Ground.ScrollX, c.ScrollX);
        EXPECT_EQ(Ground.ScrollY, c.ScrollY);
        EXPECT_TRUE(Ground.Redraw) << "a view that moved is drawn again";
        EXPECT_TRUE(Map.GetRedrawMap());
        const std::vector<uint8_t> want = Frame();
        Ground.DrawGround();
        EXPECT_EQ(FirstDifference(want), "");
        // Kept once, it stays.
        Ground.KeepOnGround();
        EXPECT_FALSE(Ground.Redraw);
    }
    // On a ground that covers the screen a view inside it is left alone, one beyond its
    // edge brought back.
    Ground.SetScroll(40, 20);
    Resize(640, 480);
    Ground.KeepOnGround();
    EXPECT_EQ(Ground.ScrollX, 40);
    EXPECT_EQ(Ground.ScrollY, 20);
    Ground.SetScroll(100, 60);
    Ground.KeepOnGround();
    EXPECT_EQ(Ground.ScrollX, 64);
    EXPECT_EQ(Ground.ScrollY, 48);
}
