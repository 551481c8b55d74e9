// The battlefields' pictures: the ground in whole tiles with its small map, scenery and
// animated pieces that are the ground's own pixels where they do not show something else,
// damage pictures that fit the ground at their borders, river surfaces only on the water
// and off the grid's lines, and outline pieces that stay in their hex and join into an
// unbroken line round any region, as the map chooses them.
#include "FieldFixture.h"

#include "battlefield/UnitMap.h"
#include "battlefields/Overlays.h"

#include <cmath>
#include <random>

using fields::TBattle;
using fields::THex;
using fields::TLook;

namespace {

class BattlePictures : public ::testing::TestWithParam<std::string> {
protected:
    const TBattle& B() const { return Sources(GetParam()); }
    const TSequenceFrame& G() const { return GroundPicture(B().Art.Ground); }
    // The ground's pixel under a frame's pixel, the frame drawn anchored at (x, y).
    uint32_t Under(const TSequenceFrame& f, int x, int y, int i, int j) const { return FramePixel(G(), x - f.HotX + i, y - f.HotY + j); }
};

TEST_P(BattlePictures, TheGroundIsWholeTilesCoveringTheGrid) {
    std::vector<TSequenceFrame> g = FieldSet(B().Art.Ground);
    ASSERT_EQ(g.size(), 2u);
    const TSequenceFrame& f = g[0];
    EXPECT_TRUE(f.TrueColour);
    EXPECT_FALSE(f.HasMask);
    EXPECT_EQ(f.Width % TileWidth, 0);
    EXPECT_EQ(f.Height % TileHeight, 0);
    // The grid's right edge (odd rows reach half a hex further) and its bottom.
    EXPECT_GE(f.Width, B().OriginX + B().Columns * 48 + 24);
    EXPECT_GE(f.Height, B().OriginY + B().Rows * 36 + 12);
    EXPECT_LT(f.Width - (B().OriginX + B().Columns * 48 + 24), 2 * TileWidth);
    // The small map: the picture at an eighth inside a four-pixel frame.
    EXPECT_EQ(g[1].Width, f.Width / 8 + 8);
    EXPECT_EQ(g[1].Height, f.Height / 8 + 8);
}

TEST_P(BattlePictures, TheGroundShowsItsTerrain) {
    // Water is blue, forest darker than grass, fields lighter: the mean colour of the middle
    // of the hexes of a class against another's.
    const TBattle& b = B();
    std::map<TLook, std::array<double, 4>> sum;
    for (int r = 0; r < b.Rows; ++r)
        for (int c = 0; c < b.Columns; ++c) {
            THex h{c, r};
            fields::TPoint p = b.Centre(h);
            for (int dy = -4; dy <= 4; dy += 2)
                for (int dx = -4; dx <= 4; dx += 2) {
                    uint32_t v = FramePixel(G(), int(p.X) + dx, int(p.Y) + dy);
                    auto& s = sum[b.LookOf(h)];
                    s[0] += (v >> 16) & 255;
                    s[1] += (v >> 8) & 255;
                    s[2] += v & 255;
                    s[3] += 1;
                }
        }
    auto mean = [&](TLook l, int k) { return sum[l][size_t(k)] / sum[l][3]; };
    auto light = [&](TLook l) { return mean(l, 0) + mean(l, 1) + mean(l, 2); };
    ASSERT_GT(sum[TLook::Grass][3], 0);
    if (sum[TLook::Forest][3] > 0) {
        EXPECT_LT(light(TLook::Forest), light(TLook::Grass) * 0.85);
    }
    if (sum[TLook::Field][3] > 0) {
        EXPECT_GT(light(TLook::Field), light(TLook::Grass));
    }
    EXPECT_GT(mean(TLook::Grass, 1), mean(TLook::Grass, 0)); // green
    if (sum[TLook::Water][3] > 0) {
        EXPECT_GT(mean(TLook::Water, 2), mean(TLook::Water, 0)); // blue
    }
}

TEST_P(BattlePictures, TheSceneryIsTheGroundsOwnPixels) {
    // Drawn keyed over the ground, a scenery frame changes nothing: it only covers units.
    std::vector<TSequenceFrame> frames = FieldSet(B().Art.Ground + "Scenery");
    ASSERT_EQ(frames.size(), B().Text.Statics.size());
    size_t shown = 0;
    for (const fields::TStaticLine& s : B().Text.Statics) {
        const TSequenceFrame& f = frames.at(size_t(s.Frame));
        ASSERT_TRUE(f.TrueColour);
        for (int j = 0; j < f.Height; ++j)
            for (int i = 0; i < f.Width; ++i) {
                uint32_t v = FramePixel(f, i, j);
                if (v == 0xff00ff) continue; // the key
                ++shown;
                ASSERT_EQ(v, Under(f, s.X, s.Y, i, j)) << "frame " << s.Frame << " at " << i << "," << j;
            }
        // It stands on its hex: the frame reaches down into the hex.
        EXPECT_GE(s.Y - f.HotY + f.Height, B().Centre({s.Column, s.Row}).Y - 24);
    }
    EXPECT_GT(shown, 1000u);
}

TEST_P(BattlePictures, TheBannersWaveOverTheGroundTheyAreCutFrom) {
    for (const fields::TBackLine& l : B().Text.Back) {
        if (l.Kind != 0) continue;
        std::vector<TSequenceFrame> frames = FieldSet(l.Name);
        ASSERT_EQ(frames.size(), 8u);
        for (size_t k = 0; k < frames.size(); ++k) {
            const TSequenceFrame& f = frames[k];
            ASSERT_TRUE(f.TrueColour);
            EXPECT_FALSE(f.HasMask); // drawn opaque
            EXPECT_EQ(f.HotX, frames[0].HotX);
            // The border of the frame is the ground around the banner.
            for (int i = 0; i < f.Width; ++i) {
                EXPECT_EQ(FramePixel(f, i, 0), Under(f, l.Left, l.Top, i, 0)) << l.Name;
                EXPECT_EQ(FramePixel(f, i, f.Height - 1), Under(f, l.Left, l.Top, i, f.Height - 1)) << l.Name;
            }
            if (k > 0) {
                EXPECT_NE(f.Pixels, frames[k - 1].Pixels) << l.Name << " does not move";
            }
        }
        // The first wave is the one the ground shows.
        const TSequenceFrame& f = frames[0];
        for (int j = 0; j < f.Height; ++j)
            for (int i = 0; i < f.Width; ++i) {
                ASSERT_EQ(FramePixel(f, i, j), Under(f, l.Left, l.Top, i, j));
            }
    }
}

TEST_P(BattlePictures, TheRiverSurfacesLieOnTheWaterAndOffTheGrid) {
    const TBattle& b = B();
    int surfaces = 0;
    for (const fields::TBackLine& l : b.Text.Back) {
        if (l.Kind != 1) continue;
        ++surfaces;
        std::vector<TSequenceFrame> frames = FieldSet(l.Name);
        ASSERT_EQ(frames.size(), 1u);
        const TSequenceFrame& f = frames[0];
        EXPECT_FALSE(f.TrueColour);
        ASSERT_TRUE(f.HasMask);
        EXPECT_EQ(f.Width, l.Right - l.Left + 1);
        EXPECT_EQ(f.Height, l.Bottom - l.Top + 1);
        size_t wet = 0;
        for (int j = 0; j < f.Height; ++j)
            for (int i = 0; i < f.Width; ++i) {
                uint8_t m = f.Mask[size_t(j) * size_t(f.Width) + size_t(i)];
                if (!m) continue;
                ++wet;
                int x = l.Left + i, y = l.Top + j;
                THex h = b.Clamp(b.HexAt(x + 0.5, y + 0.5));
                bool water = false;
                for (int d = 0; d <= 6; ++d) {
                    THex n = d == 0 ? h : TBattle::Neighbour(h, d);
                    if (!b.Inside(n)) continue;
                    TLook k = b.LookOf(n);
                    water |= k == TLook::Water || k == TLook::Ford || k == TLook::Bridge || k == TLook::Stream;
                }
                ASSERT_TRUE(water) << l.Name << " at " << x << "," << y;
                // Never on a grid line: the upright borders lie on whole pixel columns.
                fields::TPoint c = b.Centre(h);
                EXPECT_FALSE((x == int(c.X) + 24 || x == int(c.X) - 24) && std::abs(y + 0.5 - c.Y) < 11) << l.Name << " at " << x << "," << y;
            }
        EXPECT_GT(wet, size_t(f.Width + f.Height) * 4) << l.Name;
    }
    bool hasRiver = false;
    for (const fields::TPath& p : b.Art.Paths) hasRiver |= p.Kind != fields::TPath::Road;
    EXPECT_EQ(surfaces > 0, hasRiver);
}

TEST_P(BattlePictures, TheDamagePicturesFitTheGroundAndGrowWorse) {
    for (const fields::TTargetLine& t : B().Text.Targets) {
        std::vector<TSequenceFrame> frames = FieldSet(t.Set);
        ASSERT_EQ(frames.size(), 5u) << t.Set;
        for (size_t k = 0; k < frames.size(); ++k) {
            const TSequenceFrame& f = frames[k];
            ASSERT_TRUE(f.TrueColour);
            EXPECT_FALSE(f.HasMask); // drawn opaque over the whole wall
            // Anchored at the target's X, Y over the ground, its border is the ground.
            for (int i = 0; i < f.Width; ++i) {
                EXPECT_EQ(FramePixel(f, i, 0), Under(f, t.X, t.Y, i, 0)) << t.Set << " " << k;
                EXPECT_EQ(FramePixel(f, i, f.Height - 1), Under(f, t.X, t.Y, i, f.Height - 1)) << t.Set << " " << k;
            }
            for (int j = 0; j < f.Height; ++j) {
                EXPECT_EQ(FramePixel(f, 0, j), Under(f, t.X, t.Y, 0, j)) << t.Set << " " << k;
                EXPECT_EQ(FramePixel(f, f.Width - 1, j), Under(f, t.X, t.Y, f.Width - 1, j)) << t.Set << " " << k;
            }
        }
        // Each stage differs from the whole wall more than the one before it.
        auto changed = [&](const TSequenceFrame& f) {
            size_t n = 0;
            for (int j = 0; j < f.Height; ++j)
                for (int i = 0; i < f.Width; ++i) n += FramePixel(f, i, j) != Under(f, t.X, t.Y, i, j);
            return n;
        };
        size_t before = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            size_t n = changed(frames[k]);
            EXPECT_GT(n, before) << t.Set << " stage " << k;
            before = n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Battles, BattlePictures, ::testing::ValuesIn(Battles()));

// ---- The outline pieces ----

class OverlayPieces : public ::testing::TestWithParam<std::string> {};

TEST_P(OverlayPieces, EveryPieceTheMasksCanNameStaysInItsHex) {
    const std::string prefix = GetParam();
    const size_t count[3] = {64, 64, 18};
    for (int set = 1; set <= 3; ++set) {
        std::vector<TSequenceFrame> frames = FieldSet(prefix + std::to_string(set));
        ASSERT_EQ(frames.size(), count[set - 1]);
        for (size_t k = 0; k < frames.size(); ++k) {
            const TSequenceFrame& f = frames[k];
            if (f.Width == 0) continue;
            ASSERT_TRUE(f.HasMask);
            for (int j = 0; j < f.Height; ++j)
                for (int i = 0; i < f.Width; ++i)
                    if (f.Mask[size_t(j) * size_t(f.Width) + size_t(i)]) {
                        ASSERT_TRUE(fields::OwnPixel(i - f.HotX, j - f.HotY)) << prefix << set << " frame " << k;
                    }
        }
    }
    // A hex wholly inside the region draws no line (the movement's a faint tint at most),
    // and one alone draws a line all round.
    std::vector<TSequenceFrame> interior = FieldSet(prefix + "1"), corner = FieldSet(prefix + "2");
    auto opaque = [](const TSequenceFrame& f) {
        size_t n = 0;
        for (uint8_t m : f.Mask) n += m > 128;
        return n;
    };
    EXPECT_EQ(opaque(interior[0]), 0u);
    EXPECT_GT(opaque(corner[63]), 100u);
}

// Draws the pieces of a region as the map chooses them and measures the line: along every
// border between a hex of the region and an unmarked neighbour, at the line's distance
// inside the border, every point is covered.
TEST_P(OverlayPieces, ThePiecesOfARegionJoinIntoOneLine) {
    const std::string prefix = GetParam();
    const bool sight = prefix == "OverSight";
    std::vector<TSequenceFrame> sets[3] = {FieldSet(prefix + "1"), FieldSet(prefix + "2"), FieldSet(prefix + "3")};
    const double inset = sight ? 1.9 : 4.2;
    std::mt19937 rng(7);
    for (int trial = 0; trial < 60; ++trial) {
        TMap map;
        const int cols = 14, rows = 12;
        map.Columns = cols;
        map.Rows = rows;
        map.Hexes.assign(size_t(cols * rows), MapHexType{});
        // A random blob grown from the middle, never touching the grid's border.
        std::vector<std::pair<int, int>> in{{7, 6}};
        auto mark = [&](int c, int r) {
            if (sight) map.Hexes[size_t(r * cols + c)].Seen = 1;
            else map.Hexes[size_t(r * cols + c)].Mark = 1;
        };
        mark(7, 6);
        int size = 1 + int(rng() % 30);
        for (int k = 0; k < size * 4 && int(in.size()) < size; ++k) {
            auto [c, r] = in[rng() % in.size()];
            int nc, nr;
            map.GetNeighbour(c, r, 1 + int(rng() % 6), nc, nr);
            if (nc < 2 || nr < 2 || nc > cols - 3 || nr > rows - 3) continue;
            const MapHexType& h = map.Hexes[size_t(nr * cols + nc)];
            if (h.Mark || h.Seen) continue;
            mark(nc, nr);
            in.push_back({nc, nr});
        }
        // A cover of the canvas from every piece drawn.
        const int W = cols * 48 + 48, H = rows * 36 + 24;
        std::vector<int> cover(size_t(W * H), 0);
        auto isIn = [&](int c, int r) {
            const MapHexType& h = map.Hexes[size_t(r * cols + c)];
            return sight ? h.Seen != 0 : (h.Mark == 1 || h.Mark == 2);
        };
        for (auto [c, r] : in) {
            MapPieceType p = map.GetOutlinePiece(c, r, sight);
            const TSequenceFrame& f = sets[p.Kind].at(size_t(p.Frame));
            int x0 = map.HexCentreX(c, r) - f.HotX, y0 = map.HexCentreY(c, r) - f.HotY;
            for (int j = 0; j < f.Height; ++j)
                for (int i = 0; i < f.Width; ++i) {
                    uint8_t m = f.Mask[size_t(j * f.Width + i)];
                    int& v = cover[size_t((y0 + j) * W + x0 + i)];
                    ASSERT_EQ(v == 0 || m == 0, true) << "two pieces on one pixel";
                    if (m) v = m;
                }
        }
        // Every border of the region towards an unmarked hex, sampled at the inset.
        static const double vx[6] = {0, 24, 24, 0, -24, -24}, vy[6] = {-24, -12, 12, 24, 12, -12};
        for (auto [c, r] : in)
            for (int d = 1; d <= 6; ++d) {
                int nc, nr;
                map.GetNeighbour(c, r, d, nc, nr);
                if (isIn(nc, nr)) continue;
                // A lone border between two of the region's neighbours is dropped by the
                // corner pieces where the masks cannot name it; the rest must show.
                int pc, pr, qc, qr;
                map.GetNeighbour(c, r, d == 1 ? 6 : d - 1, pc, pr);
                map.GetNeighbour(c, r, d == 6 ? 1 : d + 1, qc, qr);
                MapPieceType piece = map.GetOutlinePiece(c, r, sight);
                uint8_t drawn = piece.Kind == mpInterior ? fields::InteriorSides(piece.Frame)
                                : piece.Kind == mpCorner ? fields::CornerSides(piece.Frame)
                                                         : fields::SpecialSides(piece.Frame);
                if (!(drawn & (1 << (d - 1)))) {
                    EXPECT_TRUE(isIn(pc, pr) && isIn(qc, qr)) << "a border left out";
                    continue;
                }
                double cx = map.HexCentreX(c, r), cy = map.HexCentreY(c, r);
                double ax = cx + vx[d - 1], ay = cy + vy[d - 1], bx = cx + vx[d % 6], by = cy + vy[d % 6];
                // Inward normal of the border (in pixels, from the stretched geometry).
                double mx = (ax + bx) / 2 - cx, my = (ay + by) / 2 - cy;
                double ml = std::hypot(mx, my * fields::HexStretchY);
                for (int s = 1; s <= 19; ++s) {
                    double t = s / 20.0;
                    double px = ax + (bx - ax) * t - mx / ml * inset, py = ay + (by - ay) * t - my / ml * inset / fields::HexStretchY;
                    int ix = int(std::floor(px)), iy = int(std::floor(py));
                    int best = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) best = std::max(best, cover[size_t((iy + dy) * W + ix + dx)]);
                    EXPECT_GT(best, 160) << prefix << " trial " << trial << " hex " << c << "," << r << " side " << d << " at " << t;
                }
            }
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, OverlayPieces, ::testing::Values("OverMove", "OverSight"));

TEST(OverlayMarks, TheThreeSymbolsAreThereAndDistinct) {
    std::vector<TSequenceFrame> marks = FieldSet("OverMarks");
    ASSERT_EQ(marks.size(), 3u);
    for (const TSequenceFrame& f : marks) {
        EXPECT_TRUE(f.HasMask);
        EXPECT_GT(f.Width, 20);
        EXPECT_LE(f.Width, 48);
        EXPECT_LE(f.Height, 48);
    }
    EXPECT_NE(marks[0].Pixels, marks[1].Pixels);
    EXPECT_NE(marks[1].Pixels, marks[2].Pixels);
}

} // namespace
