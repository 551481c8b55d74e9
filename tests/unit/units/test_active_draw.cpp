// The units' drawing passes against references drawn plainly: the painter's order of a
// full redraw (corpses first, then row by row), what is left out (the fog, the invisible,
// riders, units far off the screen), the groups of a partial redraw over the repainted
// ground, half drawing on flagged terrain, partial redraws against the whole picture (the
// scenery other units draw, a waving piece of the ground, random changes), and the
// labels: strength and ammunition bars, damage numbers, and the fog over them.
#include "UnitsFixture.h"

#include <algorithm>
#include <random>

namespace {

constexpr TColour GroundColour{40, 40, 40};

// Frames per state: every set drawn here is written as a file; the others are only known.
constexpr std::array<int, 11> TypeFrames{1, 1, 3, 3, 3, 9, 5, 5, 3, 3, 2};

TColour TypeColour(int type) { return {uint8_t(60 + 20 * type), uint8_t(200 - 10 * type), uint8_t(30 * type)}; }
const TColour CorpseColour{5, 6, 7}, BannerColour{250, 10, 250}, MarkerColour{10, 250, 10};

// A unit frame: 30 x 40 with its hot spot at the feet.
constexpr int FrameW = 30, FrameH = 40, HotX = 15, HotY = 36;

class Draw : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        std::vector<TTypeSpec> types;
        for (int t = 1; t <= 5; ++t) {
            const std::string prefix = "c" + std::to_string(t);
            for (int d = 1; d <= 6; ++d) {
                WriteSet(SetName(prefix, 0, d), {SolidFrame(FrameW, FrameH, HotX, HotY, TypeColour(t))});
                WriteSet(SetName(prefix, 10, d), {SolidFrame(FrameW, FrameH, HotX, HotY, TypeColour(t)),
                                                  SolidFrame(FrameW, 12, HotX, 8, CorpseColour)});
            }
            KnowTypeSets(prefix, TypeFrames);
            TTypeSpec s;
            s.Sets = prefix;
            s.Ammunition = t == 2 ? 10 : 0;
            s.Engine = t == 3 ? 1 : 0;
            types.push_back(s);
        }
        TTypeSpec lord;
        lord.Sets = "c1";
        WriteSet("banner", {SolidFrame(10, 10, 5, 30, BannerColour)});
        WriteSet("ground", {SolidFrame(640, 480, 0, 0, GroundColour)});
        WriteLabelSets();
        LoadCatalogue(CatalogueText(types, {lord}));
        Ground.GroundSet = Photo.AddPhotoSet("ground", false, false);
        ASSERT_GE(Ground.GroundSet, 0);
        for (MapHexType& h : Map.Hexes) h.Seen = 1;
        Settings.UnitAlpha = 1;
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(40));
    }

    // The label sets: frame k of bar set s is a 20 x 4 bar of blue 10 + 20 s + k; the
    // fonts' digits and minus are 4 x 6 blocks.
    void WriteLabelSets() {
        const char* bars[5] = {"ownbar", "otherbar", "owndone", "otherdone", "ammobar"};
        for (int s = 0; s < 5; ++s) {
            std::vector<TSequenceFrame> frames;
            for (int k = 0; k < 5; ++k)
                frames.push_back(SolidFrame(20, 4, 10, s == 4 ? 0 : 30, {uint8_t(10 + 20 * s + k), 77, 99}));
            Folder.WriteSequence(bars[s], frames);
        }
        for (const char* font : {"ownfont", "otherfont"}) {
            std::vector<TSequenceFrame> glyphs;
            const TColour c = std::string(font) == "ownfont" ? TColour{1, 250, 1} : TColour{250, 1, 1};
            for (int ch = 0; ch < 58; ++ch) {
                const bool shown = ch == '-' || (ch >= '0' && ch <= '9');
                glyphs.push_back(SolidFrame(shown ? 4 : 1, shown ? 6 : 1, 0, 0, shown ? c : TColour{0, 0, 0}));
            }
            Folder.WriteSequence(font, glyphs);
        }
        // The group marker is frame 2 of its set.
        const TSequenceFrame marker = SolidFrame(50, 20, 25, 10, MarkerColour);
        Folder.WriteSequence("marker", {SolidFrame(1, 1, 0, 0, {}), SolidFrame(1, 1, 0, 0, {}), marker});
    }

    // A unit of a type at a battlefield point.
    int32_t UnitAt(int type, int32_t x, int32_t y, int32_t side = 1) {
        const int32_t i = PlaceUnit(type, Map.PixelToColumn(x, y), Map.PixelToRow(y), side);
        ActiveDataType& u = Active.Units[size_t(i)];
        u.X = x;
        u.Y = y;
        u.ScreenLeft = u.ScreenRight = x;
        u.ScreenTop = u.ScreenBottom = y;
        return i;
    }

    // The picture of the units drawn plainly in the order given, over the ground colour.
    std::vector<uint8_t> Reference(const std::vector<int32_t>& order) const {
        std::vector<uint8_t> want(Photo.BackBuffer.size(), 40);
        const TClipRect screen{0, 0, Photo.ScreenWidth - 1, Photo.ScreenHeight - 1};
        for (int32_t i : order) {
            const ActiveDataType& u = Active.Units[size_t(i)];
            const long x = u.X - Ground.ScrollX, y = u.Y - Ground.ScrollY;
            if (u.State == usDeath && !u.Alive)
                ReferenceFill(want, x - HotX, y - 8, FrameW, 12, CorpseColour, screen);
            else
                ReferenceFill(want, x - HotX, y - HotY, FrameW, FrameH, TypeColour(u.TypeNumber), screen);
            if (!u.IsLeader && u.Leader >= 0) ReferenceFill(want, x - 5, y + 24 - 30, 10, 10, BannerColour, screen);
        }
        return want;
    }

    // The plain painter's key: the ground's width is the row stride, corpses a ground higher.
    std::vector<int32_t> KeyOrder(std::vector<int32_t> units) const {
        std::stable_sort(units.begin(), units.end(), [](int32_t a, int32_t b) {
            const auto key = [](const ActiveDataType& u) {
                return long(u.X) + long(u.Alive ? u.Y : u.Y - 16 * 48) * 20 * 64;
            };
            return key(Active.Units[size_t(a)]) < key(Active.Units[size_t(b)]);
        });
        return units;
    }

    struct TClipRect {
        int L, T, R, B;
    };
    static void ReferenceFill(std::vector<uint8_t>& buf, long x, long y, long w, long h, TColour c, TClipRect clip) {
        const long x0 = std::max(x, long(clip.L)), x1 = std::min(x + w - 1, long(clip.R));
        const long y0 = std::max(y, long(clip.T)), y1 = std::min(y + h - 1, long(clip.B));
        for (long yy = y0; yy <= y1; ++yy)
            for (long xx = x0; xx <= x1; ++xx) std::memcpy(&buf[size_t(yy) * PhotoBufferPitch + size_t(xx) * 3], c.data(), 3);
    }
    static TColour PixelAt(int x, int y) {
        TColour c;
        std::memcpy(c.data(), &Photo.BackBuffer[size_t(y) * PhotoBufferPitch + size_t(x) * 3], 3);
        return c;
    }
    static std::string FirstDifference(const std::vector<uint8_t>& want) {
        for (int y = 0; y < Photo.ScreenHeight; ++y)
            for (int x = 0; x < Photo.ScreenWidth; ++x)
                if (std::memcmp(&want[size_t(y) * PhotoBufferPitch + size_t(x) * 3],
                                &Photo.BackBuffer[size_t(y) * PhotoBufferPitch + size_t(x) * 3], 3) != 0)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y);
        return "";
    }
    ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
};

TEST_F(Draw, AFullRedrawPaintsCorpsesFirstAndThenTheLivingRowByRow) {
    // Overlapping figures a few pixels apart in both directions, and two corpses lying
    // below living units.
    std::vector<int32_t> drawn{UnitAt(1, 200, 200), UnitAt(2, 210, 190), UnitAt(4, 190, 205), UnitAt(5, 215, 215),
                               UnitAt(1, 320, 150), UnitAt(4, 330, 150), UnitAt(2, 325, 170)};
    for (int32_t c : {UnitAt(5, 205, 230), UnitAt(1, 335, 180)}) {
        U(c).Alive = false;
        U(c).Strength = 0;
        U(c).State = usDeath;
        U(c).Frame = 1;
        drawn.push_back(c);
    }
    // Left out: a rider (its carrier shows its banner), the invisible, an enemy in the fog,
    // a unit beyond the view's margin.
    const int32_t lord = PlaceUnit(1, 0, 0, 1, true);
    U(lord).X = 200;
    U(lord).Y = 200;
    U(lord).Carrier = drawn[0];
    U(drawn[0]).Leader = lord;
    const int32_t hidden = UnitAt(5, 400, 300);
    U(hidden).Visible = false;
    const int32_t fogged = UnitAt(4, 500, 300, 2);
    Map.Hexes[size_t(Map.PixelToRow(300) * Map.Columns + Map.PixelToColumn(500, 300))].Seen = 0;
    UnitAt(2, 640 + 48 + 1, 300);

    Ground.RedrawnThisFrame = true;
    Active.DrawUnits();
    EXPECT_EQ(FirstDifference(Reference(KeyOrder(drawn))), "");
    for (int32_t i : drawn) EXPECT_TRUE(U(i).Drawn) << i;
    EXPECT_FALSE(U(hidden).Drawn);
    // The frame's rectangle is kept for picking.
    EXPECT_EQ((std::array<int32_t, 4>{U(drawn[1]).ScreenLeft, U(drawn[1]).ScreenTop, U(drawn[1]).ScreenRight,
                                      U(drawn[1]).ScreenBottom}),
              (std::array<int32_t, 4>{210 - HotX, 190 - HotY, 210 - HotX + FrameW - 1, 190 - HotY + FrameH - 1}));

    // Without the limits of sight, or with the enemy seen, it is drawn too.
    SightLimited = false;
    EXPECT_TRUE(Active.IsDrawable(U(fogged)));
    SightLimited = true;
    EXPECT_FALSE(Active.IsDrawable(U(fogged)));
    U(fogged).Strength = 0; // the dead are not hidden by the fog
    EXPECT_TRUE(Active.IsDrawable(U(fogged)));
}

TEST_F(Draw, ThePainterOrderFollowsTheScroll) {
    Ground.ScrollX = 64;
    Ground.ScrollY = 48;
    std::vector<int32_t> drawn{UnitAt(1, 300, 300), UnitAt(2, 310, 290), UnitAt(3, 20, 60)};
    Ground.RedrawnThisFrame = true;
    Active.DrawUnits();
    EXPECT_EQ(FirstDifference(Reference(KeyOrder(drawn))), "");
}

TEST_F(Draw, APartialRedrawRepaintsTheGroupsOfTheUnitsThatChanged) {
    const int32_t a = UnitAt(1, 200, 200), b = UnitAt(2, 215, 210), c = UnitAt(4, 400, 300), d = UnitAt(5, 500, 100);
    const int32_t e = UnitAt(2, 175, 190); // overlaps a's old rectangle only, after a moves
    Ground.RedrawnThisFrame = true;
    Active.DrawUnits();

    // a moves right, d changes its frame in place; b, c and e are as they were.
    U(a).X += 20;
    U(a).Drawn = false;
    U(d).Drawn = false;
    (void)c;
    const std::vector<ActiveDrawStepType> plan = Active.PlanUnitDrawing(false);
    std::vector<std::vector<int32_t>> groups;
    for (const ActiveDrawStepType& s : plan) {
        if (s.OpensGroup) groups.emplace_back();
        groups.back().push_back(s.Unit);
        EXPECT_TRUE(s.Clipped);
    }
    EXPECT_EQ(groups, (std::vector<std::vector<int32_t>>{KeyOrder({a, b, e}), {d}}));
    // The group's rectangle covers where a was drawn and where it stands now.
    EXPECT_EQ(plan[0].GroupRect, (ActiveRectType{200 - HotX, 200 - HotY, 220 - HotX + FrameW - 1, 200 - HotY + FrameH - 1}));

    Ground.RedrawnThisFrame = false;
    Active.DrawUnits();
    // The picture is the one a full redraw gives: no trace of a where it stood before.
    EXPECT_EQ(FirstDifference(Reference(KeyOrder({a, b, c, d, e}))), "");
    EXPECT_TRUE(U(a).Drawn && U(d).Drawn);
    // Nothing changed: nothing is drawn.
    EXPECT_TRUE(Active.PlanUnitDrawing(false).empty());
}

TEST_F(Draw, TheUnitsOverTheGroundsRepaintedTilesAreDrawnThereAgain) {
    const int32_t a = UnitAt(1, 200, 200), b = UnitAt(2, 215, 210), c = UnitAt(4, 500, 100);
    Ground.RedrawnThisFrame = true;
    Active.DrawUnits();
    // The ground painted a moving texture's tiles again, over a and b; nothing changed.
    Ground.RepaintRect(192, 192, 255, 239);
    Ground.AnimatedRects = {{192, 192, 255, 239}};
    Ground.RedrawnThisFrame = false;
    const std::vector<ActiveDrawStepType> plan = Active.PlanUnitDrawing(false);
    ASSERT_EQ(plan.size(), 2u);
    for (size_t k = 0; k < plan.size(); ++k) {
        EXPECT_EQ(plan[k].Unit, KeyOrder({a, b})[k]);
        EXPECT_FALSE(plan[k].OpensGroup) << "the ground is repainted there already";
        EXPECT_TRUE(plan[k].Clipped);
        EXPECT_EQ(plan[k].GroupRect, (ActiveRectType{192, 192, 255, 239}));
    }
    Active.DrawUnits();
    EXPECT_EQ(FirstDifference(Reference(KeyOrder({a, b, c}))), "");
}

TEST_F(Draw, ANeighbourOverTheGroupIsDrawnOnlyInsideItsRectangle) {
    // back overlaps front; z stands in front of back but away from front.
    const int32_t back = UnitAt(1, 300, 200), front = UnitAt(2, 310, 205), z = UnitAt(4, 280, 225);
    Ground.RedrawnThisFrame = true;
    Active.DrawUnits();
    // Only front changes: back is drawn again inside front's rectangle, so it does not
    // come over z, which is not in the group.
    U(front).Drawn = false;
    Ground.RedrawnThisFrame = false;
    const std::vector<ActiveDrawStepType> plan = Active.PlanUnitDrawing(false);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].Unit, back);
    EXPECT_EQ(plan[1].Unit, front);
    Active.DrawUnits();
    EXPECT_EQ(FirstDifference(Reference(KeyOrder({back, front, z}))), "");
}

TEST_F(Draw, UnitsOnFlaggedTerrainAreHalvedAndGroupMembersStandOnTheirMarker) {
    MapHexClassInfoType water;
    water.Flag = true;
    Map.HexClasses.push_back(water);
    const int32_t a = UnitAt(1, 200, 200);
    Map.Hexes[size_t(Map.PixelToRow(200) * Map.Columns + Map.PixelToColumn(200, 200))].ClassIndex = 1;
    const int32_t b = UnitAt(2, 400, 200);
    U(b).GroupSelected = true;
    Ground.RedrawnThisFrame = true;
    Active.DrawUnits();
    const int left = 200 - HotX, top = 200 - HotY;
    EXPECT_EQ(PixelAt(left, top + 5), TypeColour(1));
    EXPECT_EQ(PixelAt(left + 1, top + 5), GroundColour);
    EXPECT_EQ(PixelAt(left + 2, top + 5), TypeColour(1));
    const int32_t set = Active.UnitSet(U(a), usReady, U(a).Direction);
    EXPECT_FALSE(Photo.Sets[size_t(set)].Frames[0].HalfDraw); // for that one draw only
    // The marker lies under the unit and shows beside it.
    EXPECT_EQ(PixelAt(400 - 24, 200), MarkerColour);
    EXPECT_EQ(PixelAt(400, 200 - 10), TypeColour(2));
}

// ---- Partial redraws against the whole picture ----

// The scenery of these tests: pieces of a few colours with a keyed hole, drawn over the
// units of the hexes before theirs.
class Redraw : public Draw {
protected:
    void SetUp() override {
        Draw::SetUp();
        std::vector<TSequenceFrame> pieces;
        for (int k = 0; k < 3; ++k) {
            TSequenceFrame f = SolidFrame(26 + 6 * k, 20 + 5 * k, 13, 18, {uint8_t(90 + 50 * k), 30, 200});
            for (int y = 4; y < 9; ++y) // the hole shows what lies under the piece
                for (int x = 5; x < 12; ++x) std::memcpy(&f.Pixels[size_t(y * f.Width + x) * 3], f.KeyColour.data(), 3);
            pieces.push_back(f);
        }
        Folder.WriteSequence("scenery", pieces);
        Ground.ScenerySet = Photo.AddPhotoSet("scenery", true, false);
        ASSERT_GE(Ground.ScenerySet, 0);
        // Figures that let the ground and what lies under them show through their edges,
        // so a part drawn twice, or over the wrong thing, shows.
        for (int t = 1; t <= 5; ++t)
            for (int d = 1; d <= 6; ++d) {
                TSequenceFrame f = SolidFrame(FrameW, FrameH, HotX, HotY, TypeColour(t));
                for (int y = 0; y < FrameH; ++y)
                    for (int x = 0; x < FrameW; ++x)
                        f.Mask[size_t(y * FrameW + x)] = x < 3 || x >= FrameW - 3 ? 0 : (x + y) % 4 == 0 ? 128 : 255;
                Folder.WriteSequence(SetName("c" + std::to_string(t), 0, d), {f});
            }
    }

    int32_t Piece(int32_t column, int32_t row, int32_t frame, int32_t x, int32_t y) {
        Ground.SceneryItems.push_back({column, row, frame, x, y, true});
        return int32_t(Ground.SceneryItems.size()) - 1;
    }

    // Draws the units as the frame does (partially unless Full), then the whole picture
    // from scratch beside it, and tells the first pixel where they differ. The state the
    // whole picture leaves in the units is thrown away.
    std::string PartialAgainstWhole() {
        Ground.RedrawnThisFrame = false;
        Active.DrawUnits();
        const std::vector<uint8_t> partial = Photo.BackBuffer;
        const std::vector<ActiveDataType> units = Active.Units;
        const std::vector<ActiveSceneryPlaceType> places = Active.SceneryPlaces;
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(40));
        Ground.RedrawnThisFrame = true;
        Active.DrawUnits();
        const std::vector<uint8_t> whole = Photo.BackBuffer;
        Active.Units = units;
        Active.SceneryPlaces = places;
        Photo.BackBuffer = partial;
        return FirstDifference(whole);
    }

    // The first frame: everything drawn in full.
    void DrawInFull() {
        Ground.RedrawnThisFrame = true;
        Active.DrawUnits();
    }
};

TEST_F(Redraw, ScenerySomeUnitOutsideTheGroupDrawsThereIsDrawnInTheGroupToo) {
    // The piece lies after `far`'s hex and before `near`'s: in the whole picture it is drawn
    // after far (which stands elsewhere) and near, further down, comes over it.
    const int32_t far = UnitAt(1, 500, 60);
    const int32_t near = UnitAt(2, 200, 300);
    const int32_t piece = Piece(Map.PixelToColumn(200, 200), Map.PixelToRow(200), 0, 195, 280);
    ASSERT_LT(Map.PixelToRow(60), Map.PixelToRow(200));
    ASSERT_LT(Map.PixelToRow(200), Map.PixelToRow(300));
    DrawInFull();
    U(near).Frame = 0;
    U(near).Drawn = false; // its group: its own rectangle only, far is not in it
    EXPECT_EQ(PartialAgainstWhole(), "");

    // far walks below the piece's hex: no unit draws the piece any more, so its place
    // shows the ground again, though nothing changed there but far's hex.
    U(far).X = 520;
    U(far).Y = 340;
    U(far).Drawn = false;
    EXPECT_EQ(PartialAgainstWhole(), "");
    // And back up: it is drawn again.
    U(far).X = 500;
    U(far).Y = 60;
    U(far).Drawn = false;
    EXPECT_EQ(PartialAgainstWhole(), "");
    // A piece taken away (a fallen target's) leaves the ground.
    Ground.SetSceneryVisible(piece, false);
    EXPECT_EQ(PartialAgainstWhole(), "");
}

TEST_F(Redraw, APartialRedrawGivesTheWholePictureWhateverChanges) {
    MapHexClassInfoType water;
    water.Flag = true;
    Map.HexClasses = {MapHexClassInfoType{}, water};
    std::mt19937 rng(2024);
    for (MapHexType& h : Map.Hexes) h.ClassIndex = rng() % 5 == 0 ? 1 : 0;
    for (int k = 0; k < 14; ++k) {
        const int32_t x = int32_t(rng() % 600) + 20, y = int32_t(rng() % 420) + 30;
        Piece(Map.PixelToColumn(x, y), Map.PixelToRow(y), int32_t(rng() % 3), x + int32_t(rng() % 21) - 10,
              y + int32_t(rng() % 21) - 10);
    }
    std::vector<int32_t> units;
    for (int k = 0; k < 16; ++k)
        units.push_back(UnitAt(1 + int(rng() % 5), int32_t(rng() % 640), int32_t(rng() % 480), k % 4 == 3 ? 2 : 1));
    const int32_t lord = PlaceUnit(1, 0, 0, 1, true);
    U(lord).Carrier = units[0];
    U(units[0]).Leader = lord;
    DrawInFull();
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int32_t i = units[rng() % units.size()];
        switch (rng() % 6) {
        case 0:
        case 1: // a step of a walk, a few pixels or across hexes
            U(i).X += int32_t(rng() % 61) - 30;
            U(i).Y += int32_t(rng() % 41) - 20;
            break;
        case 2: U(i).Visible = !U(i).Visible; break;
        case 3: U(i).GroupSelected = !U(i).GroupSelected; break;
        case 4: // dies, or stands up again
            U(i).Alive = !U(i).Alive;
            U(i).State = U(i).Alive ? usReady : usDeath;
            U(i).Frame = U(i).Alive ? 0 : 1;
            break;
        default: Ground.SetSceneryVisible(int32_t(rng() % Ground.SceneryItems.size()), rng() % 4 != 0); break;
        }
        U(i).Drawn = false;
        if (i == units[0]) U(lord).X = U(i).X, U(lord).Y = U(i).Y;
        ASSERT_EQ(PartialAgainstWhole(), "");
    }
}

TEST_F(Redraw, AWavingPieceOfTheGroundStaysBehindTheUnitsInFrontOfIt) {
    // A flag of the ground, drawn at every frame with Details; a unit stands in front
    // of its pole, a piece of scenery over the flag's top.
    WriteSet("flag", {SolidFrame(20, 30, 10, 30, {200, 0, 0}), SolidFrame(20, 30, 10, 30, {0, 0, 200})});
    GroundBackType flag;
    flag.Set = Photo.AddPhotoSet("flag", true, false);
    flag.Kind = bkAnimated;
    flag.Left = 300;
    flag.Top = 200;
    Ground.BackItems.push_back(flag);
    Settings.Details = 1;
    const int32_t unit = UnitAt(4, 305, 215);
    Piece(Map.PixelToColumn(300, 177), Map.PixelToRow(177), 0, 300, 177);
    const int32_t before = UnitAt(1, 100, 20); // so the piece is drawn
    ASSERT_LT(Map.PixelToRow(20), Map.PixelToRow(177));
    Ground.SetGroundRedraw(true);
    Ground.DrawGround();
    Active.DrawUnits();
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        Ground.GroundTick();
        Ground.DrawGround(); // the flag's next frame, over the last picture
        ASSERT_FALSE(Ground.RedrawnThisFrame);
        const std::vector<uint8_t> partial = (Active.DrawUnits(), Photo.BackBuffer);
        // The whole picture of this moment.
        const std::vector<ActiveDataType> units = Active.Units;
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(40));
        Ground.SetGroundRedraw(true);
        Ground.DrawGround();
        Active.DrawUnits();
        const std::vector<uint8_t> whole = Photo.BackBuffer;
        Active.Units = units;
        Photo.BackBuffer = partial;
        EXPECT_EQ(FirstDifference(whole), "");
        EXPECT_EQ(PixelAt(306, 190), TypeColour(4)) << "the unit stands in front of the flag";
        EXPECT_EQ(PixelAt(300, 172), (TColour{90, 30, 200})) << "the scenery over the flag's top";
    }
    (void)unit;
    (void)before;
}

// ---- Labels ----

class Labels : public Draw {
protected:
    // The bar set and frame drawn with its centre at (x, y), or -1 and -1.
    static std::pair<int, int> BarAt(int x, int y) {
        const TColour c = PixelAt(x, y);
        if (c[1] != 77 || c[2] != 99) return {-1, -1};
        return {(c[0] - 10) / 20, (c[0] - 10) % 20};
    }
};

enum { OwnBar = 0, OtherBar = 1, OwnDone = 2, OtherDone = 3, AmmoBarSet = 4 };

TEST_F(Labels, StrengthBarsShowTheShareOfStrengthLeftInTheSetOfTheirSideAndState) {
    ASSERT_EQ(Active.BarFrames, 4);
    struct TCase {
        int32_t Side;
        uint8_t State;
        bool Target;
        int32_t Strength;
        int WantSet, WantFrame;
    };
    const std::vector<TCase> cases{
        {1, usReady, false, 50, OwnBar, 4},   {1, usReady, false, 25, OwnBar, 2},  {1, usReady, false, 12, OwnBar, 0},
        {1, usDone, false, 50, OwnDone, 4},   {1, usMelee, true, 40, OwnDone, 3},  {2, usReady, false, 49, OtherBar, 3},
        {2, usDone, false, 50, OtherDone, 4}, {1, usReady, false, 70, OwnBar, 4}, // raised above its start: full
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const int32_t i = UnitAt(1, 40 + int32_t(k) * 60, 100, cases[k].Side);
        U(i).State = cases[k].State;
        U(i).IsTarget = cases[k].Target;
        U(i).Strength = cases[k].Strength;
    }
    Active.DrawUnitLabels();
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(BarAt(40 + int(k) * 60, 100 - 28), std::make_pair(cases[k].WantSet, cases[k].WantFrame));
    }
}

TEST_F(Labels, TheAmmunitionBarStandsUnderTheStrengthBarOfTheLocalPlayersShooters) {
    const int32_t own = UnitAt(2, 100, 100), enemy = UnitAt(2, 200, 100, 2), unarmed = UnitAt(1, 300, 100);
    U(own).Ammo = 5;
    U(enemy).Ammo = 5;
    Active.DrawUnitLabels();
    // Below the strength bar: y + 8 + (bar height 4 - its hot-spot row 30) + 1.
    EXPECT_EQ(BarAt(100, 100 - 17 + 1), std::make_pair(int(AmmoBarSet), 2));
    EXPECT_EQ(BarAt(200, 100 - 16).first, -1);
    EXPECT_EQ(BarAt(300, 100 - 16).first, -1);
    (void)unarmed;
}

TEST_F(Labels, BarsAreLeftOutForLeadersTheDeadTheHiddenAndWhenSwitchedOff) {
    const int32_t lord = PlaceUnit(1, 0, 0, 1, true);
    U(lord).X = 100;
    U(lord).Y = 100;
    const int32_t dead = UnitAt(1, 200, 100);
    U(dead).Alive = false;
    const int32_t fogged = UnitAt(1, 300, 100, 2);
    const int32_t engine = UnitAt(3, 400, 100, 2);
    for (int32_t i : {fogged, engine})
        Map.Hexes[size_t(Map.PixelToRow(100) * Map.Columns + Map.PixelToColumn(U(i).X, 100))].Seen = 0;
    const int32_t shown = UnitAt(1, 500, 100);
    Active.DrawUnitLabels();
    EXPECT_EQ(BarAt(100, 72).first, -1);
    EXPECT_EQ(BarAt(200, 72).first, -1);
    EXPECT_EQ(BarAt(300, 72).first, -1);
    EXPECT_EQ(BarAt(400, 72).first, -1); // an engine in the fog is not drawn: no bar floats there
    EXPECT_EQ(BarAt(500, 72).first, OwnBar);
    std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(40));
    Active.SetShowStrengthBars(false);
    Active.DrawUnitLabels();
    EXPECT_EQ(BarAt(500, 72).first, -1);
    (void)shown;
}

// A label shows only where its unit shows: never over a hex whose unit the fog hides.
TEST_F(Labels, TheFogHidesTheLabelsOfTheUnitsItHides) {
    struct TCase {
        const char* What;
        int32_t Side;
        int Type; // 3 is an engine
        bool Seen, SightLimited, HotSeat;
        bool Shown;
    };
    const TCase cases[] = {
        {"own unit, unseen hex", 1, 1, false, true, false, true},
        {"enemy, unseen hex", 2, 1, false, true, false, false},
        {"enemy engine, unseen hex", 2, 3, false, true, false, false},
        {"enemy engine, seen hex", 2, 3, true, true, false, true},
        {"enemy, sight not limited", 2, 1, false, false, false, true},
        {"enemy engine, sight not limited", 2, 3, false, false, false, true},
        {"the other player's at this machine, unseen hex", 2, 1, false, true, true, false},
        {"the other player's at this machine, seen hex", 2, 1, true, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Active.Units.clear();
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(40));
        const int32_t i = UnitAt(c.Type, 300, 100, c.Side);
        Map.Hexes[size_t(Map.PixelToRow(100) * Map.Columns + Map.PixelToColumn(300, 100))].Seen = c.Seen ? 1 : 0;
        SightLimited = c.SightLimited;
        Sides[2].Kind = c.HotSeat ? 1 : 4;
        Active.DrawUnitLabels();
        EXPECT_EQ(BarAt(300, 72).first != -1, c.Shown);
        EXPECT_EQ(Active.IsDrawable(U(i)), c.Shown) << "the label goes with the unit";
    }
}

TEST_F(Labels, DamageNumbersRiseInTheFontOfTheirSide) {
    Active.SetShowStrengthBars(false);
    const int32_t own = UnitAt(1, 100, 200), enemy = UnitAt(1, 300, 200, 2), fighting = UnitAt(1, 500, 200);
    for (int32_t i : {own, enemy, fighting}) {
        U(i).DamageShown = 7;
        U(i).DamageRise = 20;
    }
    U(fighting).State = usMelee;
    Active.DrawUnitLabels();
    EXPECT_EQ(PixelAt(100 - 4, 200 - 20 + 2), (TColour{40, 40, 40})); // numbers off
    Active.SetDamageNumbers();
    Active.DrawUnitLabels();
    // "-7": ten pixels wide, centred on the unit, at its rise above it.
    EXPECT_EQ(PixelAt(100 - 5, 200 - 20), (TColour{1, 250, 1}));
    EXPECT_EQ(PixelAt(100 + 3, 200 - 20 + 5), (TColour{1, 250, 1}));
    EXPECT_EQ(PixelAt(100 - 6, 200 - 20), (TColour{40, 40, 40}));
    EXPECT_EQ(PixelAt(300 - 5, 200 - 20), (TColour{250, 1, 1}));
    EXPECT_EQ(PixelAt(500 - 5, 200 - 20), (TColour{40, 40, 40}));
}

} // namespace
