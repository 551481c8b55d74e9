// The map's view: battlefield pixels to hexes, the hexes in view, the outline pieces of
// the two regions against a reference written from the picture of a hex, the map layer
// drawn in full and inside a rectangle against a reference picture, and the frame a
// target's damage picture takes.
#include "GroundFixture.h"

#include <random>
#include <set>

namespace {

// ---- Pixel to hex ----

struct TPixelCase {
    int32_t X, Y, Column, Row;
};

TEST(MapPicking, PixelToHexCases) {
    TMap map;
    MakeGrid(map, 10, 8);
    const TPixelCase cases[] = {
        {24, 42, 0, 0},   // (42 - 24) / 36 = 0.5: the even row 0
        {24, 43, 0, 1},   // just past the half
        {24, 24, 0, 0},   // the centre of (0, 0)
        {72, 60, 0, 1},   // odd row: (72 - 48) / 48 = 0.5 rounds to the even column 0
        {73, 60, 1, 1},
        {48, 24, 0, 0},   // even row: (48 - 24) / 48 = 0.5
        {49, 24, 1, 0},
        {120, 96, 2, 2},  // (120 - 24) / 48 = 2; (96 - 24) / 36 = 2
        {-500, -500, 0, 0},           // off the grid: the nearest border hex
        {100000, 100000, 9, 7},
        {INT32_MIN, INT32_MAX, 0, 7}, // no overflow at the ends of the range
        {INT32_MAX, INT32_MIN, 9, 0},
        {470, 24 + 7 * 36 + 17, 9, 7}, // below the last row line and right of the last centre
    };
    for (const TPixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.X << "," << c.Y);
        EXPECT_EQ(map.PixelToRow(c.Y), c.Row);
        EXPECT_EQ(map.PixelToColumn(c.X, c.Y), c.Column);
    }
}

TEST(MapPicking, EveryPointGoesToTheNearestCentreOfItsNearestRow) {
    TMap map;
    MakeGrid(map, 7, 6);
    map.OriginX = 13;
    map.OriginY = -9;
    for (int32_t y = -60; y < 6 * 36 + 40; ++y)
        for (int32_t x = -60; x < 7 * 48 + 80; x += 3) {
            // Nearest row line (ties to the even row), then the nearest centre in it.
            int32_t row = 0;
            for (int32_t r = 1; r < 6; ++r) {
                const int32_t dNew = std::abs(y - map.HexCentreY(0, r)), dOld = std::abs(y - map.HexCentreY(0, row));
                if (dNew < dOld || (dNew == dOld && r % 2 == 0)) row = r;
            }
            int32_t column = 0;
            for (int32_t c = 1; c < 7; ++c) {
                const int32_t dNew = std::abs(x - map.HexCentreX(c, row)), dOld = std::abs(x - map.HexCentreX(column, row));
                if (dNew < dOld || (dNew == dOld && c % 2 == 0)) column = c;
            }
            ASSERT_EQ(map.PixelToRow(y), row) << x << "," << y;
            ASSERT_EQ(map.PixelToColumn(x, y), column) << x << "," << y;
        }
}

TEST(MapPicking, AMapWithoutHexesAnswersZero) {
    TMap map;
    EXPECT_EQ(map.PixelToRow(500), 0);
    EXPECT_EQ(map.PixelToColumn(500, 500), 0);
}

// ---- Hexes in view ----

class MapView : public GroundTest {};

TEST_F(MapView, HexesInViewFollowTheScrollAndStayOnTheGrid) {
    MakeGrid(Map, 40, 30);
    struct TCase {
        int32_t ScrollX, ScrollY, OriginX, OriginY, L, T, R, B;
        MapHexRangeType Want;
    };
    const TCase cases[] = {
        // The whole 800 x 600 screen: (0 + 799) div 48 = 16, 599 div 36 = 16.
        {0, 0, 0, 0, 0, 0, 799, 599, {0, 16, 0, 16}},
        {480, 360, 0, 0, 0, 0, 799, 599, {9, 26, 9, 26}},
        {1900, 1100, 0, 0, 0, 0, 799, 599, {38, 39, 29, 29}}, // the last columns and rows
        {-160, -100, 0, 0, 0, 0, 799, 599, {0, 13, 0, 13}},   // a negative scroll
        // A rectangle: (100 + 480) div 48 - 1 = 11 .. (300 + 480) div 48 = 16.
        {480, 360, 0, 0, 100, 50, 300, 90, {11, 16, 10, 12}},
        // A grid placed 96 pixels right and 72 down shows the hexes of a grid at the corner
        // scrolled back by as much.
        {480, 360, 96, 72, 0, 0, 799, 599, {7, 24, 7, 24}},
        {0, 0, 96, 72, 0, 0, 799, 599, {0, 14, 0, 14}},
        // Huge rectangles stay within 32 bits and on the grid.
        {INT32_MAX, INT32_MAX, 0, 0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, {89478484, 39, 119304646, 29}},
        {INT32_MIN, INT32_MIN, 0, 0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, {0, -89478485, 0, -119304647}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll " << c.ScrollX << "," << c.ScrollY << " origin " << c.OriginX);
        Ground.SetScroll(c.ScrollX, c.ScrollY);
        Map.OriginX = c.OriginX;
        Map.OriginY = c.OriginY;
        EXPECT_EQ(Map.HexesInView(c.L, c.T, c.R, c.B), c.Want);
    }
}

// ---- Outline pieces ----

// What a neighbour is to the region.
enum TNeighbour { nbIn, nbOther, nbUnmarked };

// The piece from the picture of a hex: corner k lies between the sides towards k - 1 and
// k and is exposed when neither of those two neighbours belongs to the region. No corner
// exposed: the sides that face hexes outside. One corner exposed: a special piece when
// the hex across from it (k + 3), or else the one beside that (k + 2), is open. Two
// corners side by side (a, a + 1): a special piece when the hex across (a + 3) is open.
MapPieceType ReferencePiece(const std::array<TNeighbour, 7>& n) {
    auto dir = [](int d) { return (d - 1 + 6) % 6 + 1; };
    auto in = [&](int d) { return n[size_t(dir(d))] == nbIn; };
    auto open = [&](int d) { return n[size_t(dir(d))] == nbUnmarked; };
    std::vector<int> exposed;
    int corners = 0;
    for (int k = 1; k <= 6; ++k)
        if (!in(k - 1) && !in(k)) {
            exposed.push_back(k);
            corners |= 1 << (k - 1);
        }
    if (exposed.empty()) {
        int sides = 0;
        for (int d = 1; d <= 6; ++d)
            if (!in(d)) sides |= 1 << (d - 1);
        return {mpInterior, sides};
    }
    if (exposed.size() == 1) {
        const int m = exposed[0];
        if (open(m + 3)) return {mpSpecial, 2 * m - 1};
        if (open(m + 2)) return {mpSpecial, 2 * m - 2};
    }
    if (exposed.size() == 2) {
        int a = exposed[0];
        if (exposed[0] == 1 && exposed[1] == 6) a = 6; // corners 6 and 1 lie side by side
        else if (exposed[1] != exposed[0] + 1) a = 0;
        if (a != 0 && open(a + 3)) return {mpSpecial, a + 11};
    }
    return {mpCorner, corners};
}

// The neighbour of (c, r) in direction d on the unbounded grid, from the direction table.
void Neighbour(int c, int r, int d, int& nc, int& nr) {
    const int dd = r % 2 != 0 ? c + 1 : c;
    static const int dr[7] = {0, -1, 0, 1, 1, 0, -1};
    const int dc[7] = {0, dd, c + 1, dd, dd - 1, c - 1, dd - 1};
    nc = dc[d];
    nr = r + dr[d];
}

std::array<TNeighbour, 7> NeighboursOf(const TMap& map, int c, int r, bool sight) {
    std::array<TNeighbour, 7> n{};
    for (int d = 1; d <= 6; ++d) {
        int nc, nr;
        Neighbour(c, r, d, nc, nr);
        if (nc < 0 || nr < 0 || nc >= map.Columns || nr >= map.Rows) {
            n[size_t(d)] = nbUnmarked;
            continue;
        }
        const MapHexType& h = map.Hexes[size_t(nr * map.Columns + nc)];
        if (sight)
            n[size_t(d)] = h.Seen != 0 ? nbIn : nbUnmarked;
        else
            n[size_t(d)] = h.Mark == 1 || h.Mark == 2 ? nbIn : h.Mark == 0 ? nbUnmarked : nbOther;
    }
    return n;
}

TEST(MapOutline, ALoneHexIsAllCornersAndAnInnerHexHasNoSides) {
    TMap map;
    MakeGrid(map, 5, 5);
    map.Hexes[2 * 5 + 2].Mark = 1;
    EXPECT_EQ(map.GetOutlinePiece(2, 2, false), (MapPieceType{mpCorner, 63}));
    for (MapHexType& h : map.Hexes) h.Mark = 2;
    EXPECT_EQ(map.GetOutlinePiece(2, 2, false), (MapPieceType{mpInterior, 0}));
    // The seen region likewise.
    map.Hexes[2 * 5 + 2].Seen = 1;
    EXPECT_EQ(map.GetOutlinePiece(2, 2, true), (MapPieceType{mpCorner, 63}));
    for (MapHexType& h : map.Hexes) h.Seen = 1;
    EXPECT_EQ(map.GetOutlinePiece(2, 2, true), (MapPieceType{mpInterior, 0}));
}

TEST(MapOutline, EveryCombinationOfNeighboursMatchesTheReference) {
    // Hex (1, 1) of a 3 x 3 grid has all six neighbours on the grid; each is in the
    // region (mark 1 or 2), marked otherwise (3 or 4) or unmarked.
    TMap map;
    MakeGrid(map, 3, 3);
    std::set<std::pair<int, int>> seen;
    for (int combination = 0; combination < 729; ++combination) {
        for (MapHexType& h : map.Hexes) h.Mark = 0;
        map.Hexes[4].Mark = 1;
        std::array<TNeighbour, 7> n{};
        for (int d = 1, k = combination; d <= 6; ++d, k /= 3) {
            static const uint8_t marks[3][2] = {{1, 2}, {3, 4}, {0, 0}};
            n[size_t(d)] = TNeighbour(k % 3);
            int nc, nr;
            Neighbour(1, 1, d, nc, nr);
            map.Hexes[size_t(nr * 3 + nc)].Mark = marks[k % 3][combination % 2];
        }
        const MapPieceType got = map.GetOutlinePiece(1, 1, false);
        ASSERT_EQ(got, ReferencePiece(n)) << "combination " << combination;
        seen.insert({got.Kind, got.Frame});
        // The piece is the same from the masks alone.
        uint8_t inside = 0, unmarked = 0;
        for (int d = 1; d <= 6; ++d) {
            if (n[size_t(d)] == nbIn) inside |= uint8_t(1 << (d - 1));
            if (n[size_t(d)] == nbUnmarked) unmarked |= uint8_t(1 << (d - 1));
        }
        ASSERT_EQ(TMap::OutlinePiece(inside, unmarked), got);
    }
    // Every special piece and frames of both other sets occur.
    for (int f = 0; f < 18; ++f) EXPECT_TRUE(seen.count({mpSpecial, f})) << "special frame " << f;
}

TEST(MapOutline, HexesOnTheBorderAndTheSeenRegionOnRandomGrids) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        TMap map;
        MakeGrid(map, 1 + int(rng() % 7), 1 + int(rng() % 6));
        for (MapHexType& h : map.Hexes) {
            h.Mark = uint8_t(rng() % 5);
            h.Seen = uint8_t(rng() % 3 == 0 ? 0 : rng() % 3);
        }
        for (int r = 0; r < map.Rows; ++r)
            for (int c = 0; c < map.Columns; ++c)
                for (bool sight : {false, true})
                    ASSERT_EQ(map.GetOutlinePiece(c, r, sight), ReferencePiece(NeighboursOf(map, c, r, sight)))
                        << "round " << round << " hex " << c << "," << r << (sight ? " sight" : " movement");
    }
}

// ---- Drawing the map layer ----

// Overlay sets 1..7: pieces 6 x 6 centred on the hex; symbols (set 4) 4 x 4 to the right
// of the centre; sight pieces (sets 5..7) 6 x 6 below it. Every frame has its own colour.
TColour OverlayColour(int set, int frame) { return {uint8_t(10 + set * 30), uint8_t(frame * 3 + 1), uint8_t(200 - set)}; }
constexpr int OverlayFrames[7] = {64, 64, 18, 5, 64, 64, 18};
struct TOverlayShape {
    int W, H, HotX, HotY;
};
TOverlayShape OverlayShape(int set) {
    if (set == 3) return {4, 4, -4, 2};
    if (set >= 4) return {6, 6, 3, -4};
    return {6, 6, 3, 3};
}

class MapLayer : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        for (int k = 0; k < 7; ++k) {
            std::vector<TSequenceFrame> frames;
            const TOverlayShape s = OverlayShape(k);
            for (int f = 0; f < OverlayFrames[k]; ++f) frames.push_back(SolidFrame(s.W, s.H, s.HotX, s.HotY, OverlayColour(k, f)));
            Map.OverlaySets[size_t(k)] = AddSet("Overlay" + std::to_string(k + 1), frames);
            ASSERT_GE(Map.OverlaySets[size_t(k)], 0);
        }
        Map.MarkSymbols = {4, 1, 2};
        MakeGrid(Map, 22, 20);
        std::mt19937 rng(3);
        for (MapHexType& h : Map.Hexes) {
            const uint32_t v = rng() % 8;
            h.Mark = uint8_t(v < 3 ? 0 : v < 5 ? 1 : v - 3); // mostly 0 and 1, some 2..4
            h.Seen = uint8_t(rng() % 3 != 0);
        }
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0x40));
    }

    // The layer drawn square by square over the whole grid, under the clip given.
    std::vector<uint8_t> ReferenceLayer(TClipRect clip) const {
        std::vector<uint8_t> want = Photo.BackBuffer;
        auto put = [&](int c, int r, int set, int frame) {
            const TOverlayShape s = OverlayShape(set);
            const long x = long(Map.HexCentreX(c, r)) - Ground.ScrollX - s.HotX;
            const long y = long(Map.HexCentreY(c, r)) - Ground.ScrollY - s.HotY;
            ReferenceFill(want, x, y, s.W, s.H, OverlayColour(set, frame), clip);
        };
        for (int r = 0; r < Map.Rows; ++r)
            for (int c = 0; c < Map.Columns; ++c) {
                const MapHexType& h = Map.Hexes[size_t(r * Map.Columns + c)];
                if (h.Mark == 1 || h.Mark == 2) {
                    const MapPieceType p = ReferencePiece(NeighboursOf(Map, c, r, false));
                    put(c, r, p.Kind, p.Frame);
                }
                if (h.Mark >= 2) put(c, r, 3, Map.MarkSymbols[h.Mark - 2]);
            }
        if (Map.ShowSight)
            for (int r = 0; r < Map.Rows; ++r)
                for (int c = 0; c < Map.Columns; ++c)
                    if (Map.Hexes[size_t(r * Map.Columns + c)].Seen != 0) {
                        const MapPieceType p = ReferencePiece(NeighboursOf(Map, c, r, true));
                        put(c, r, 4 + p.Kind, p.Frame);
                    }
        return want;
    }
    TClipRect Screen() const { return {0, 0, Photo.ScreenWidth - 1, Photo.ScreenHeight - 1}; }
};

TEST_F(MapLayer, DrawnInFullAtAnyScrollAndOrigin) {
    struct TCase {
        int32_t ScrollX, ScrollY, OriginX, OriginY;
        bool ShowSight;
    };
    const TCase cases[] = {
        {0, 0, 0, 0, true}, {103, 77, 0, 0, true}, {250, 190, 0, 0, false},
        {-40, -30, 0, 0, true}, {0, 0, 130, 90, true}, {230, 150, 130, 90, true}, {300, 200, -70, -50, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll " << c.ScrollX << "," << c.ScrollY << " origin " << c.OriginX << ","
                                        << c.OriginY);
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0x40));
        Ground.SetScroll(c.ScrollX, c.ScrollY);
        Map.OriginX = c.OriginX;
        Map.OriginY = c.OriginY;
        Map.ShowSight = c.ShowSight;
        const std::vector<uint8_t> want = ReferenceLayer(Screen());
        FullRedraw = false;
        Map.SetRedrawMap(true);
        Map.DrawMapMarks();
        EXPECT_EQ(FirstDifference(want), "");
        EXPECT_TRUE(FullRedraw);
        EXPECT_FALSE(Map.GetRedrawMap());
    }
}

TEST_F(MapLayer, NothingWithoutTheRedrawFlag) {
    const std::vector<uint8_t> before = Photo.BackBuffer;
    Map.SetRedrawMap(false);
    Map.DrawMapMarks();
    EXPECT_EQ(FirstDifference(before), "");
    EXPECT_FALSE(FullRedraw);
}

TEST_F(MapLayer, InARectangleOnlyWithinItsClipAndNotWhileTheFullLayerIsDue) {
    Ground.SetScroll(70, 40);
    const std::vector<uint8_t> before = Photo.BackBuffer;
    Map.SetRedrawMap(true);
    Map.DrawMapMarksIn(100, 80, 420, 300);
    EXPECT_EQ(FirstDifference(before), "") << "the full layer follows in the same frame";
    EXPECT_TRUE(Map.GetRedrawMap());

    const TClipRect rects[] = {{100, 80, 420, 300}, {0, 0, 50, 40}, {-300, -200, 90, 1000}, {700, 500, 5000, 5000}};
    for (const TClipRect& r : rects) {
        SCOPED_TRACE(testing::Message() << "rectangle " << r.L << "," << r.T << "," << r.R << "," << r.B);
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0x40));
        const TClipRect clip{std::clamp(r.L, 0, Photo.ScreenWidth - 1), std::clamp(r.T, 0, Photo.ScreenHeight - 1),
                             std::clamp(r.R, 0, Photo.ScreenWidth - 1), std::clamp(r.B, 0, Photo.ScreenHeight - 1)};
        // The whole layer inside the rectangle: a mark that reaches only its first or
        // last column or row shows there too.
        std::vector<uint8_t> want = Photo.BackBuffer;
        const std::vector<uint8_t> layer = ReferenceLayer(Screen());
        for (int y = clip.T; y <= clip.B; ++y)
            std::memcpy(&want[size_t(y) * PhotoBufferPitch + size_t(clip.L) * 3],
                        &layer[size_t(y) * PhotoBufferPitch + size_t(clip.L) * 3], size_t(clip.R - clip.L + 1) * 3);
        Map.SetRedrawMap(false);
        FullRedraw = false;
        Map.DrawMapMarksIn(r.L, r.T, r.R, r.B);
        EXPECT_EQ(FirstDifference(want), "");
        EXPECT_FALSE(FullRedraw);
        EXPECT_FALSE(Map.GetRedrawMap());
        EXPECT_EQ((TClipRect{Photo.ClipLeft, Photo.ClipTop, Photo.ClipRight, Photo.ClipBottom}), Screen())
            << "the clip is the whole screen again";
    }
}

TEST_F(MapLayer, InARectangleTheTargetsToo) {
    MakeGrid(Map, 22, 20); // no marks
    std::vector<TSequenceFrame> frames;
    for (int f = 0; f < 4; ++f) frames.push_back(SolidFrame(10, 10, 5, 5, {uint8_t(f), 9, 9}));
    MapTargetType t;
    t.Set = AddSet("Tower", frames);
    t.X = 300;
    t.Y = 200;
    t.MaxStrength = 100;
    t.Strength = 0;
    Map.Targets.push_back(t);
    Map.ShowSight = false;
    Map.SetRedrawMap(false);
    Map.DrawMapMarksIn(0, 0, 297, 599); // the picture's left three columns
    EXPECT_EQ(PixelAt(297, 200), (TColour{3, 9, 9}));
    EXPECT_EQ(PixelAt(298, 200), (TColour{0x40, 0x40, 0x40}));
    EXPECT_FALSE(Map.GetRedrawMap());
}

// ---- Damage pictures of the targets ----

class MapDamage : public GroundTest {};

TEST_F(MapDamage, TheFrameFollowsTheDamage) {
    struct TCase {
        int32_t Frames, MaxStrength, Strength;
        int Want; // frame drawn, -1 none
    };
    const TCase cases[] = {
        {4, 100, 50, 0},   // half: a step of 100 / 4 = 25, b = trunc(50 / 25) + 1 = 3, frame 3 - 3
        {4, 100, 100, -1}, // intact: part of the ground picture
        {4, 100, 0, 3},    // destroyed: the last frame
        {4, 100, 1, 2},
        {4, 100, 24, 2},
        {4, 100, 25, 1},
        {4, 100, 74, 0},
        {4, 100, 75, -1},  // b = 4: a negative frame draws nothing
        {4, 100, 99, -1},
        {1, 100, 30, -1},  // one frame: drawn only when destroyed
        {1, 100, 0, 0},
        {9, 6, 2, 5},      // Step = 6/9 in single precision lies above 2/3: trunc(2.9999999) = 2
        {0, 100, 0, -1},   // a set without frames
        {4, 0, -5, -1},    // no strength to measure by
        {4, 100, -5, 2},   // below zero: trunc(-0.2) + 1 = 1
        {4, 100, -100, -1}, // b = -3: past the last frame
        {4, 100, 150, -1}, // above the maximum: intact
    };
    std::vector<TSequenceFrame> frames;
    for (int f = 0; f < 9; ++f) frames.push_back(SolidFrame(6, 6, 3, 3, {uint8_t(20 + f), 50, 60}));
    int32_t sets[10];
    for (int n : {0, 1, 4, 9})
        sets[n] = AddSet("Target" + std::to_string(n), std::vector<TSequenceFrame>(frames.begin(), frames.begin() + n));
    Ground.SetScroll(40, 30);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Frames << " frames, " << c.Strength << " of " << c.MaxStrength);
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0));
        MapTargetType t;
        t.Set = sets[c.Frames];
        t.X = 240;
        t.Y = 130;
        t.MaxStrength = c.MaxStrength;
        t.Strength = c.Strength;
        Map.Targets = {t};
        Map.SetRedrawMap(true);
        Map.DrawTargets();
        const TColour got = PixelAt(200, 100);
        if (c.Want < 0)
            EXPECT_EQ(got, (TColour{0, 0, 0}));
        else
            EXPECT_EQ(got, (TColour{uint8_t(20 + c.Want), 50, 60}));
        EXPECT_EQ(PixelAt(197, 97), got) << "anchored at the hot spot";
        EXPECT_EQ(PixelAt(196, 96), (TColour{0, 0, 0}));
    }
}

TEST_F(MapDamage, NothingWithoutTheRedrawFlag) {
    MapTargetType t;
    t.Set = AddSet("Ruin", {SolidFrame(6, 6, 3, 3, {1, 2, 3})});
    t.X = t.Y = 100;
    t.MaxStrength = 10;
    Map.Targets = {t};
    std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0));
    Map.SetRedrawMap(false);
    Map.DrawTargets();
    EXPECT_EQ(PixelAt(100, 100), (TColour{0, 0, 0}));
    Map.SetRedrawMap(true);
    Map.DrawTargets();
    EXPECT_EQ(PixelAt(100, 100), (TColour{1, 2, 3}));
}

} // namespace
