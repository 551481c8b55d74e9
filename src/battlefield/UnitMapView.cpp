// TMap's part of the battlefield view: battlefield pixels to hexes, the hexes that lie in
// the window, and the map's own layer over the ground picture: the outlines of the
// movement region and of the seen region, the mark symbols, and the targets' damage
// pictures. Screen position = battlefield position - the ground's scroll.
#include "battlefield/UnitMap.h"

#include "app/UnitGlobal.h"
#include "battlefield/UnitGround.h"
#include "data/UnitUtils.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <cmath>

namespace {

// (Offset / Step) rounded to the nearest, halves to even, limited to 0..Count - 1.
int32_t NearestLine(int64_t Offset, int32_t Step, int32_t Count) {
    if (Count < 1) return 0;
    const double v = std::nearbyint(double(Offset) / Step);
    if (v < 0) return 0;
    if (v > Count - 1) return Count - 1;
    return int32_t(v);
}

// Direction d, 1..6, counted on past 6 (7 is 1, 8 is 2, ...).
constexpr int32_t Wrap(int32_t d) { return d > 6 ? d - 6 : d; }
constexpr uint8_t Bit(int32_t d) { return uint8_t(1u << (Wrap(d) - 1)); }

bool InMovementRegion(const MapHexType& h) { return h.Mark == 1 || h.Mark == 2; }

// The overlay sets of a region: interior, corners, special (OverlaySets 1..3 or 5..7).
int32_t RegionSet(const TMap& map, bool sight, TMapPieceKind kind) {
    return map.OverlaySets[size_t((sight ? 4 : 0) + kind)];
}

void DrawAtHex(const TMap& map, int32_t column, int32_t row, int32_t set, int32_t frame) {
    Photo.DrawFrame(Saturate(int64_t(map.HexCentreX(column, row)) - Ground.ScrollX),
                    Saturate(int64_t(map.HexCentreY(column, row)) - Ground.ScrollY), true, dmMasked, set, frame);
}

// The movement outline and the symbols, then (while the sight is shown) the sight
// outline, over the hexes of the range, rows top to bottom, columns left to right.
void DrawMarksOf(const TMap& map, const MapHexRangeType& range) {
    for (int32_t r = range.FirstRow; r <= range.LastRow; ++r)
        for (int32_t c = range.FirstColumn; c <= range.LastColumn; ++c) {
            const MapHexType h = map.GetHex(c, r);
            if (InMovementRegion(h)) {
                const MapPieceType p = map.GetOutlinePiece(c, r, false);
                DrawAtHex(map, c, r, RegionSet(map, false, p.Kind), p.Frame);
            }
            if (h.Mark >= 2 && h.Mark <= 4) DrawAtHex(map, c, r, map.OverlaySets[3], map.MarkSymbols[h.Mark - 2]);
        }
    if (!map.ShowSight) return;
    for (int32_t r = range.FirstRow; r <= range.LastRow; ++r)
        for (int32_t c = range.FirstColumn; c <= range.LastColumn; ++c) {
            if (map.GetHex(c, r).Seen == 0) continue;
            const MapPieceType p = map.GetOutlinePiece(c, r, true);
            DrawAtHex(map, c, r, RegionSet(map, true, p.Kind), p.Frame);
        }
}

} // namespace

int32_t TMap::PixelToRow(int32_t Y) const {
    return NearestLine(int64_t(Y) - OriginY - HexOffsetY, HexStepY, Rows);
}

int32_t TMap::PixelToColumn(int32_t X, int32_t Y) const {
    const int32_t row = PixelToRow(Y);
    return NearestLine(int64_t(X) - OriginX - HexHalfX - ((row & 1) ? HexHalfX : 0), HexStepX, Columns);
}

MapHexRangeType TMap::HexesInView(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) const {
    // Measured from the grid's origin, so that a grid placed away from the battlefield's
    // corner shows the same hexes as one at the corner. One column and one row before
    // the first that the rectangle touches: odd rows and the pieces reach over.
    const int64_t x0 = int64_t(Left) + Ground.ScrollX - OriginX, x1 = int64_t(Right) + Ground.ScrollX - OriginX;
    const int64_t y0 = int64_t(Top) + Ground.ScrollY - OriginY, y1 = int64_t(Bottom) + Ground.ScrollY - OriginY;
    MapHexRangeType r;
    r.FirstColumn = int32_t(std::max<int64_t>(x0 / HexStepX - 1, 0));
    r.LastColumn = int32_t(std::min<int64_t>(x1 / HexStepX, int64_t(Columns) - 1));
    r.FirstRow = int32_t(std::max<int64_t>(y0 / HexStepY - 1, 0));
    r.LastRow = int32_t(std::min<int64_t>(y1 / HexStepY, int64_t(Rows) - 1));
    return r;
}

MapPieceType TMap::OutlinePiece(uint8_t Inside, uint8_t Unmarked) {
    auto inside = [Inside](int32_t d) { return (Inside & Bit(d)) != 0; };
    auto unmarked = [Unmarked](int32_t d) { return (Unmarked & Bit(d)) != 0; };

    // Bit d of Corners: the corner between the sides towards d - 1 and d is exposed.
    uint8_t corners = 63;
    for (int32_t d = 1; d <= 6; ++d)
        if (inside(d)) corners &= uint8_t(~(Bit(d) | Bit(d + 1)));
    if (corners == 0) {
        uint8_t edges = 63;
        for (int32_t d = 1; d <= 6; ++d)
            if (inside(d)) edges &= uint8_t(~Bit(d));
        return {mpInterior, edges};
    }

    // One exposed corner, or two side by side, with an open hex across: a special piece.
    // Later tests overwrite earlier ones.
    int32_t special = -1;
    for (int32_t m = 1; m <= 6; ++m) {
        if (corners != Bit(m)) continue;
        const int32_t b = Wrap(m + 2);
        if (unmarked(b)) special = 2 * m - 2;
        const int32_t d = Wrap(b + 1);
        if (unmarked(d)) special = 2 * m - 1;
    }
    for (int32_t a = 1; a <= 6; ++a) {
        if (corners != (Bit(a) | Bit(a + 1))) continue;
        if (unmarked(Wrap(a + 3))) special = a + 11;
    }
    if (special < 0) return {mpCorner, corners};
    return {mpSpecial, special};
}

MapPieceType TMap::GetOutlinePiece(int32_t Column, int32_t Row, bool Sight) const {
    uint8_t inside = 0, unmarked = 0;
    for (int32_t d = 1; d <= 6; ++d) {
        if (IsNeighbourOutside(Column, Row, d)) {
            unmarked |= Bit(d);
            continue;
        }
        int32_t c, r;
        GetNeighbour(Column, Row, d, c, r);
        const MapHexType h = GetHex(c, r);
        if (Sight ? h.Seen != 0 : InMovementRegion(h))
            inside |= Bit(d);
        else if (Sight ? h.Seen == 0 : h.Mark == 0)
            unmarked |= Bit(d);
    }
    return OutlinePiece(inside, unmarked);
}

void TMap::DrawMapMarks() {
    if (RedrawMap) {
        DrawMarksOf(*this, HexesInView(0, 0, Photo.ScreenWidth - 1, Photo.ScreenHeight - 1));
        FullRedraw = true;
    }
    RedrawMap = false;
}

void TMap::DrawMapMarksIn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    if (RedrawMap) return;
    // Held to the rectangle as a part of the whole map layer, so a mark that reaches only
    // its first or last column or row still shows there.
    Photo.SetRedrawArea(Left, Top, Right, Bottom);
    RedrawMap = true; // the damage pictures are drawn only with it
    DrawTargets();
    RedrawMap = false;
    DrawMarksOf(*this, HexesInView(Left, Top, Right, Bottom));
    Photo.ResetRedrawArea();
}

void TMap::DrawTargets() {
    if (!RedrawMap) return;
    for (const MapTargetType& t : Targets) {
        if (t.Strength >= t.MaxStrength) continue; // intact: part of the ground picture
        // The frames run from the least damage (0) to destroyed (the last).
        const int32_t n = Photo.GetFrameHigh(t.Set);
        if (n < 0) continue; // a set without frames
        const float step = float(static_cast<long double>(t.MaxStrength) / (static_cast<long double>(n) + 1));
        int64_t b = 0;
        if (t.Strength != 0) {
            if (step == 0) continue; // no strength to measure the damage by
            const long double q = static_cast<long double>(t.Strength) / step;
            b = int64_t(std::clamp<long double>(std::trunc(q), INT32_MIN, INT32_MAX)) + 1;
        }
        const int64_t frame = n - b;
        if (frame < 0 || frame > n) continue;
        Photo.DrawFrame(Saturate(int64_t(t.X) - Ground.ScrollX), Saturate(int64_t(t.Y) - Ground.ScrollY), true,
                        dmOpaque, t.Set, int32_t(frame));
    }
}
