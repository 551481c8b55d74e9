// The sprite sets of a battlefield (see FieldSprites.h).
#include "battlefields/FieldSprites.h"

#include "battlefields/FieldNoise.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace fields {

namespace {

// PutPixel stores a pixel in this same byte order. The scenery loop writes the key as the word
// 0xff00ff, so the word and these bytes must change together or the keyed pixels would be drawn.
constexpr std::array<uint8_t, 3> SceneryKey{255, 0, 255}; // B, G, R: magenta

// Rounds outward and adds one, so the pixels that both edges touch are inside. For x from 10.2 to
// 19.5 the result starts at 10 and is 20 - 10 + 1 = 11 wide, columns 10 to 20.
TRect Bounds(double x0, double y0, double x1, double y1) {
    int a = int(std::floor(x0)), b = int(std::floor(y0));
    return {a, b, int(std::ceil(x1)) - a + 1, int(std::ceil(y1)) - b + 1};
}

// Cuts a rectangle to a surface of w by h. One that lies wholly outside comes back with a zero
// width or height, never a negative one, and callers test for that before they size buffers.
TRect Clip(const TRect& r, int w, int h) {
    int x0 = std::max(r.X, 0), y0 = std::max(r.Y, 0);
    int x1 = std::min(r.Right(), w), y1 = std::min(r.Bottom(), h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// An empty rectangle adds nothing, wherever it lies, so loops can start from an empty one and
// gather boxes without a special case for the first.
TRect Union(const TRect& a, const TRect& b) {
    if (a.W <= 0 || a.H <= 0) return b;
    if (b.W <= 0 || b.H <= 0) return a;
    int x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
    return {x0, y0, std::max(a.Right(), b.Right()) - x0, std::max(a.Bottom(), b.Bottom()) - y0};
}

// The smallest rectangle holding the mask's values of at least `min`, in the mask's area.
TRect MaskBounds(const std::vector<uint8_t>& mask, const TRect& area, int min) {
    // The bounds start inside out, so the first pixel found sets all four. If x1 is still -1 at
    // the end nothing reached `min`, and the result has no size.
    int x0 = area.W, y0 = area.H, x1 = -1, y1 = -1;
    for (int y = 0; y < area.H; ++y)
        for (int x = 0; x < area.W; ++x)
            if (mask[size_t(y) * size_t(area.W) + size_t(x)] >= min) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {area.X, area.Y, 0, 0};
    // Mask positions are relative to the area, so its corner is added back. Columns 3 to 7 in an
    // area at X = 100 give X = 103 and W = 5.
    return {area.X + x0, area.Y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The index counts pixels, not bytes. The top byte of the word is dropped.
void PutPixel(TSequenceFrame& f, size_t i, uint32_t p) {
    f.Pixels[3 * i] = uint8_t(p & 255);
    f.Pixels[3 * i + 1] = uint8_t((p >> 8) & 255);
    f.Pixels[3 * i + 2] = uint8_t((p >> 16) & 255);
}

// A true-colour frame without mask, cut from a picture.
TSequenceFrame OpaqueFrame(const TPicture& pic, const TRect& r, int hotX, int hotY) {
    // The rectangle is in battlefield coordinates and must lie inside the picture's area, since At
    // does not check. The hot spot is relative to the frame's own corner and may fall outside the
    // frame.
    TSequenceFrame f;
    f.TrueColour = true;
    f.Width = r.W;
    f.Height = r.H;
    f.HotX = hotX;
    f.HotY = hotY;
    f.Pixels.resize(size_t(r.W) * size_t(r.H) * 3);
    for (int y = 0; y < r.H; ++y)
        for (int x = 0; x < r.W; ++x) PutPixel(f, size_t(y) * size_t(r.W) + size_t(x), pic.At(r.X + x, r.Y + y));
    return f;
}

// ---- The ground and the small map ----

TSequenceFrame SmallMap(const TPicture& ground) {
    // The division drops a remainder at the right and bottom, so the averaging below never reads
    // past the edge of the ground.
    const int iw = ground.Area.W / SmallMapScale, ih = ground.Area.H / SmallMapScale;
    const int w = iw + 2 * SmallMapBorder, h = ih + 2 * SmallMapBorder;
    TSequenceFrame f;
    f.TrueColour = true;
    f.Width = w;
    f.Height = h;
    f.Pixels.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p;
            // The distance to the nearest edge of the small map, 0 on the outermost pixels. It
            // serves both as the test for the frame and as the index of its colour, from the
            // outside in.
            int bx = std::min({x, y, w - 1 - x, h - 1 - y});
            if (bx < SmallMapBorder) {
                // A dark frame with a line of gold in it.
                static const uint32_t frame[SmallMapBorder] = {0x1a140c, 0x6e5628, 0xc8a450, 0x2a2012};
                p = frame[bx];
            } else {
                // The mean of the picture's pixels under the small map's pixel, a little
                // brighter and more saturated so that its terrain reads at this size.
                int sx = (x - SmallMapBorder) * SmallMapScale, sy = (y - SmallMapBorder) * SmallMapScale;
                uint32_t r = 0, g = 0, b = 0;
                for (int j = 0; j < SmallMapScale; ++j)
                    for (int i = 0; i < SmallMapScale; ++i) {
                        uint32_t q = ground.At(sx + i, sy + j);
                        r += (q >> 16) & 255;
                        g += (q >> 8) & 255;
                        b += q & 255;
                    }
                const double n = SmallMapScale * SmallMapScale;
                double rr = r / n, gg = g / n, bb = b / n, m = (rr + gg + bb) / 3;
                // Moves a channel away from the pixel's mean by a quarter, then brightens it. For
                // 120, 100, 80 the mean is 100 and the results are 135, 108 and 81. The clamp
                // keeps bright pixels from spilling into the next channel's bits.
                auto boost = [&](double v) { return std::clamp(int(std::lround((m + (v - m) * 1.25) * 1.08)), 0, 255); };
                p = uint32_t(boost(rr)) << 16 | uint32_t(boost(gg)) << 8 | uint32_t(boost(bb));
            }
            PutPixel(f, size_t(y) * size_t(w) + size_t(x), p);
        }
    return f;
}

// ---- River surfaces ----

struct TRiverPiece {
    // The place on the battlefield. The frame has the same size, so frame pixel (0, 0) lies at the
    // area's corner.
    TRect Area;
    TSequenceFrame Frame;
    // Scroll steps per axis, each -1, 0 or 1.
    int SpeedX = 0, SpeedY = 0;
};

// The distance from a pixel's centre to the nearest border of its hex (the grid's line).
double GridDistance(const TBattle& b, double x, double y) {
    // Works in a space where y is stretched so that neighbouring hex centres are HexStepX apart.
    // The border between two hexes is then the line equally far from both centres.
    THex a = b.HexAt(x, y);
    TPoint ca = b.Centre(a);
    double da = (x - ca.X) * (x - ca.X) + (y - ca.Y) * (y - ca.Y) * HexStretchY * HexStretchY;
    double best = 1e9;
    for (int d = 1; d <= 6; ++d) {
        TPoint cn = b.Centre(TBattle::Neighbour(a, d));
        double dn = (x - cn.X) * (x - cn.X) + (y - cn.Y) * (y - cn.Y) * HexStretchY * HexStretchY;
        // Half the difference of the squared distances, divided by the spacing D, is the distance
        // to that line. A point 3 from its centre straight towards a neighbour gives ((D - 3)² -
        // 9) / 2D = D/2 - 3. The nearest of the six borders wins.
        best = std::min(best, (dn - da) / (2 * HexStepX));
    }
    return best;
}

// Cuts each river and stream into stretches, because a frame scrolls in one direction while the
// course bends. Each stretch gets a palette texture that repeats at its edges and a mask that
// limits it to open water and fades it into the next stretch.
std::vector<TRiverPiece> RiverPieces(const TBattle& b, const TFieldPainter& painter) {
    std::vector<TRiverPiece> pieces;
    const TTerrain& terrain = painter.Terrain;
    // The bridges' outlines: the water's surface runs under them.
    std::vector<size_t> bridges;
    for (size_t i = 0; i < painter.Objects.List.size(); ++i)
        if (painter.Objects.List[i].Kind == TObjectKind::Bridge) bridges.push_back(i);
    const TSceneState intact = painter.Intact();
    // Runs on across all paths, so that stretches of different rivers get different noise seeds.
    uint32_t pieceNumber = 0;
    for (const TPath& path : b.Art.Paths) {
        if (path.Kind == TPath::Road) continue;
        std::vector<TPoint> line = PathLine(b, path);
        // Holds this path alone, so the position along the course found below belongs to this
        // river even where another one meets it.
        TCourses own;
        own.Add(line, path.HalfWidth, 1);
        own.Build(b.Width, b.Height, 14);
        // The length of the course up to each point. The stretches are cut by this length, not by
        // the number of points, which may be unevenly spaced.
        std::vector<double> arc(line.size(), 0);
        for (size_t i = 1; i < line.size(); ++i) arc[i] = arc[i - 1] + std::hypot(line[i].X - line[i - 1].X, line[i].Y - line[i - 1].Y);
        const double total = arc.back();
        // Stretches are near 380 long and there is at least one: a course of 1000 gives
        // round(2.63) = 3 of about 333, one of 500 gives a single stretch.
        const int n = std::max(1, int(std::lround(total / 380)));
        // Half the length of the fade between two stretches. The box takes in points this far
        // beyond both ends, so the fade is not cut off by the frame.
        const double ramp = 10;
        for (int k = 0; k < n; ++k) {
            double a0 = total * k / n, a1 = total * (k + 1) / n;
            // The stretch's box, and its flow from the first point to the last.
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            TPoint first{}, last{};
            bool any = false;
            for (size_t i = 0; i < line.size(); ++i) {
                if (arc[i] < a0 - ramp || arc[i] > a1 + ramp) continue;
                if (!any) first = line[i];
                last = line[i];
                any = true;
                x0 = std::min(x0, line[i].X);
                y0 = std::min(y0, line[i].Y);
                x1 = std::max(x1, line[i].X);
                y1 = std::max(y1, line[i].Y);
            }
            // With widely spaced points a stretch may hold none. It then gets no piece, like one
            // that lies off the battlefield.
            if (!any) continue;
            double grow = path.HalfWidth + 6;
            TRect area = Clip(Bounds(x0 - grow, y0 - grow, x1 + grow, y1 + grow), b.Width, b.Height);
            if (area.W < 4 || area.H < 4) continue;
            TPoint flow{last.X - first.X, last.Y - first.Y};
            double fl = std::hypot(flow.X, flow.Y);
            // When the first and last point coincide the flow stays zero, which avoids a division
            // by zero. The tests below then settle on scrolling to the right.
            if (fl > 0) flow = {flow.X / fl, flow.Y / fl};
            TRiverPiece piece;
            piece.Area = area;
            bool across = std::abs(flow.X) >= std::abs(flow.Y);
            // The stronger axis moves a full pixel; the other joins in once the flow is more than
            // about 22 degrees off the axis, which gives eight directions. A flow of (300, 100)
            // becomes (0.95, 0.32) and scrolls by (1, 0); (300, 200) becomes (0.83, 0.55) and
            // scrolls by (1, 1).
            piece.SpeedX = across ? (flow.X >= 0 ? 1 : -1) : (std::abs(flow.X) > 0.38 ? (flow.X > 0 ? 1 : -1) : 0);
            piece.SpeedY = !across ? (flow.Y >= 0 ? 1 : -1) : (std::abs(flow.Y) > 0.38 ? (flow.Y > 0 ? 1 : -1) : 0);
            std::vector<uint8_t> bridge(size_t(area.W) * size_t(area.H), 0);
            if (!bridges.empty()) bridge = painter.Outline(area, bridges, intact, TPen::Outline);

            TSequenceFrame& f = piece.Frame;
            f.TrueColour = false;
            f.HasMask = true;
            f.Width = area.W;
            f.Height = area.H;
            f.Palette.resize(SequencePaletteSize);
            // Water from dark to a glint of sky.
            for (int i = 0; i < 256; ++i) {
                // Squaring keeps the lower half of the palette dark: entry 128 has only about a
                // quarter of the light.
                double t = i / 255.0, lit = t * t;
                double r = Lerp(30, 150, lit), g = Lerp(62, 178, lit), bl = Lerp(78, 182, lit);
                if (path.Kind == TPath::Stream) g += 6 * (1 - t);
                f.Palette[size_t(i) * 4] = uint8_t(std::lround(bl));
                f.Palette[size_t(i) * 4 + 1] = uint8_t(std::lround(g));
                f.Palette[size_t(i) * 4 + 2] = uint8_t(std::lround(r));
            }
            f.Pixels.resize(size_t(area.W) * size_t(area.H));
            f.Mask.resize(f.Pixels.size());
            // Streaks drawn out along the flow; the texture repeats with the frame's size, so
            // the scrolling has no seam.
            const int longCells = std::max(1, (across ? area.W : area.H) / 18);
            // A noise cell is about 18 pixels along the flow and 4 across it. At least one cell is
            // kept, since the count is also the noise's period.
            const int shortCells = std::max(1, (across ? area.H : area.W) / 4);
            const uint32_t seed = b.Art.Seed * 131u + pieceNumber * 17u;
            for (int y = 0; y < area.H; ++y)
                for (int x = 0; x < area.W; ++x) {
                    // The coordinate runs through exactly as many cells as the period over the
                    // frame's size. In a frame 180 wide with 10 cells, x = 180 would give u = 10,
                    // the same as 0, so the edges join. A period that differed from the cell count
                    // would bring back the seam.
                    double u = across ? double(x) * longCells / area.W : double(y) * longCells / area.H;
                    double v = across ? double(y) * shortCells / area.H : double(x) * shortCells / area.W;
                    int pu = longCells, pv = shortCells;
                    // The arguments are swapped for a flow that runs down or up, so the first is
                    // the horizontal one in both cases. The periods must be swapped with them.
                    double n1 = across ? PeriodicNoise(u, v, pu, pv, seed) : PeriodicNoise(v, u, pv, pu, seed);
                    double n2 = across ? PeriodicNoise(u * 2, v * 2, pu * 2, pv * 2, seed + 1)
                                       : PeriodicNoise(v * 2, u * 2, pv * 2, pu * 2, seed + 1);
                    double value = 0.55 * n1 + 0.45 * n2;
                    double glint = SmoothStep(0.66, 0.8, value);
                    // Mostly the darker half of the palette, with a jump for glints: a value of
                    // 0.5 gives 0.34, entry 87, while 0.8 gives a full glint and 0.94, entry 239.
                    double idx = 0.18 + 0.32 * value + 0.5 * glint;
                    size_t i = size_t(y) * size_t(area.W) + size_t(x);
                    f.Pixels[i] = uint8_t(std::clamp(int(std::lround(idx * 255)), 0, 255));
                    // Where it shows: on the water of this stretch, off the grid's lines and the
                    // bridge, and not quite opaque, so the ground's water shows through.
                    double px = area.X + x + 0.5, py = area.Y + y + 0.5;
                    double along = 0, hw = 0;
                    double d = own.Distance(px, py, 1, &hw, &along);
                    // Outside this course the mask keeps the zero it got from resize.
                    if (d > 1) continue;
                    double sd = terrain.WaterDistance(px, py);
                    // The distance is negative inside the water, so the surface starts near the
                    // bank and is full from 2.5 pixels within.
                    double m = SmoothStep(0.5, -2.5, sd);
                    // Neighbouring stretches fade over the same 20 pixels in opposite directions,
                    // each at half on the join itself. The first and last stretch skip the fade at
                    // the river's own ends.
                    if (k > 0) m *= SmoothStep(a0 - ramp, a0 + ramp, along);
                    if (k < n - 1) m *= SmoothStep(a1 + ramp, a1 - ramp, along);
                    m *= SmoothStep(0.6, 1.5, GridDistance(b, px, py));
                    m *= 1 - bridge[i] / 255.0;
                    // At most 150 of 255, about three fifths, even in the middle of the river.
                    f.Mask[i] = uint8_t(std::lround(m * 150));
                }
            pieces.push_back(std::move(piece));
            ++pieceNumber;
        }
    }
    return pieces;
}

} // namespace

// Paints the intact battlefield once and cuts or compares everything else against that picture.
// The text lines are filled in beside the sets, because frame numbers, anchors and places must
// match the frames just made.
TBattleSprites MakeBattleSprites(const TBattle& b, const TFieldPainter& painter) {
    TBattleSprites out;
    const TSceneState intact = painter.Intact();
    // Must show the same state as `intact`: scenery pixels are copied from it, and the damage
    // pictures are found by their difference from it.
    const TPicture ground = painter.Render({0, 0, b.Width, b.Height}, intact);
    const std::string& name = b.Art.Ground;

    // Frame 0 is the ground, frame 1 the small map.
    out.Sets.push_back({name, {OpaqueFrame(ground, ground.Area, 0, 0), SmallMap(ground)}});

    // ---- Scenery: the tall things of each hex, and the battlements of each target ----
    struct TGroup {
        size_t HexIndex = 0;
        // The target whose wall pieces these are, or -1 for other things.
        int Target = -1;
        std::vector<size_t> Objects;
    };
    // Sorted by hex index first, so frames and [STATIC] lines come out row by row. The target is
    // part of the key so that battlements never share a frame with other things on the same hex,
    // which must stay when the wall falls.
    std::map<std::pair<size_t, int>, TGroup> groups;
    const auto& list = painter.Objects.List;
    for (size_t i = 0; i < list.size(); ++i) {
        const TObject& o = list[i];
        if (!o.Tall) continue;
        int target = o.Kind == TObjectKind::WallPiece ? o.Target : -1;
        size_t hexIndex = b.Index(o.Hex);
        // A target may span several hexes. Its pieces are moved to the lowest hex index, which
        // gathers them into one group with one frame, as HideOnFall can name just one.
        if (target >= 0)
            for (THex h : b.Segments[size_t(target)]) hexIndex = std::min(hexIndex, b.Index(h));
        TGroup& g = groups[{hexIndex, target}];
        g.HexIndex = hexIndex;
        g.Target = target;
        g.Objects.push_back(i);
    }
    TNamedSet scenery{name + "Scenery", {}};
    // Stays -1 for a target without battlements to hide, and so for gates, whose scenery is not
    // entered here.
    std::vector<int> targetScenery(b.Text.Targets.size(), -1);
    for (auto& [key, g] : groups) {
        TRect box{};
        for (size_t i : g.Objects) box = Union(box, Bounds(list[i].X0, list[i].Y0, list[i].X1, list[i].Y1));
        box = Clip(box, b.Width, b.Height);
        if (box.W <= 0 || box.H <= 0) continue;
        bool merlons = g.Target >= 0 && !b.IsGate(b.Segments[size_t(g.Target)][0]);
        std::vector<uint8_t> mask = painter.Outline(box, g.Objects, intact, g.Target >= 0 ? TPen::Merlons : TPen::Outline);
        THex hex{int(g.HexIndex % size_t(b.Columns)), int(g.HexIndex / size_t(b.Columns))};
        TPoint c = b.Centre(hex);
        // Only what rises above the feet of a unit in the row behind can stand in front of
        // it; the lower part is left to the ground, so that the map's markings there stay
        // in sight.
        const int cut = int(std::lround(c.Y)) - SceneryCut - box.Y;
        // From this row down the mask is cleared. A negative cut clears the whole box, and one
        // beyond the box leaves it untouched.
        for (int y = std::max(0, cut); y < box.H; ++y)
            std::fill(mask.begin() + std::ptrdiff_t(size_t(y) * size_t(box.W)), mask.begin() + std::ptrdiff_t(size_t(y + 1) * size_t(box.W)), 0);
        // Keyed frames have no partly covered pixels, so a pixel counts as covered from half
        // coverage on. The copy below must use the same limit, or the frame's bounds would not fit
        // its contents.
        TRect r = MaskBounds(mask, box, 128);
        if (r.W <= 0) continue;
        int X = int(std::lround(c.X)), Y = int(std::lround(c.Y));
        TSequenceFrame f;
        f.TrueColour = true;
        f.Width = r.W;
        f.Height = r.H;
        // Drawing subtracts the hot spot from the anchor, and X - HotX is r.X again, so the copy
        // lands exactly on the ground it was cut from.
        f.HotX = X - r.X;
        f.HotY = Y - r.Y;
        f.KeyColour = SceneryKey;
        f.Pixels.resize(size_t(r.W) * size_t(r.H) * 3);
        for (int y = 0; y < r.H; ++y)
            for (int x = 0; x < r.W; ++x) {
                size_t i = size_t(y) * size_t(r.W) + size_t(x);
                bool in = mask[size_t(r.Y - box.Y + y) * size_t(box.W) + size_t(r.X - box.X + x)] >= 128;
                uint32_t p = ground.At(r.X + x, r.Y + y);
                // A picture pixel that happens to be the key is moved off it.
                if (in && (p & 0xffffff) == 0xff00ff) p = 0xfe00ff;
                PutPixel(f, i, in ? p : 0xff00ff);
            }
        // The size before push_back is the number the new frame will get, so this and the [STATIC]
        // line must come before it.
        if (merlons) targetScenery[size_t(g.Target)] = int(scenery.Frames.size());
        out.Text.Statics.push_back({hex.Column, hex.Row, int(scenery.Frames.size()), X, Y});
        scenery.Frames.push_back(std::move(f));
    }
    out.Sets.push_back(std::move(scenery));

    // ---- Banners ----
    for (size_t k = 0; k < painter.Objects.Banners.size(); ++k) {
        const TObject& o = list[painter.Objects.Banners[k]];
        TRect box = Clip(Bounds(o.X0, o.Y0, o.X1, o.Y1), b.Width, b.Height);
        TRect r{};
        TSceneState s = intact;
        for (int phase = 0; phase < BannerFrames; ++phase) {
            s.BannerPhase[k] = phase;
            // Takes the bounds over all phases, counting even the faintest coverage. Every frame
            // then has the same size and hot spot, and each one fully covers the cloth of the one
            // before.
            r = Union(r, MaskBounds(painter.Outline(box, {painter.Objects.Banners[k]}, s, TPen::Outline), box, 1));
        }
        r = Clip({r.X - 1, r.Y - 1, r.W + 2, r.H + 2}, b.Width, b.Height);
        // The anchor is the object's place raised by its height as drawn.
        int ax = int(std::lround(o.At.X)), ay = int(std::lround(o.At.Y - o.Height * HeightScale));
        TNamedSet set{name + "Banner" + std::to_string(k + 1), {}};
        for (int phase = 0; phase < BannerFrames; ++phase) {
            s.BannerPhase[k] = phase;
            set.Frames.push_back(OpaqueFrame(painter.Render(r, s), r, ax - r.X, ay - r.Y));
        }
        // A line of kind 0 needs only the anchor; the other numbers are not written out.
        out.Text.Back.push_back({set.Name, 0, ax, ay, 0, 0, 0, 0});
        out.Sets.push_back(std::move(set));
    }

    // ---- River surfaces ----
    std::vector<TRiverPiece> rivers = RiverPieces(b, painter);
    for (size_t k = 0; k < rivers.size(); ++k) {
        TNamedSet set{name + "River" + std::to_string(k + 1), {}};
        const TRect& a = rivers[k].Area;
        // Right and bottom are the last pixels inside, hence the -1: an area at 100 that is 50
        // wide ends at 149.
        out.Text.Back.push_back({set.Name, 1, a.X, a.Y, a.Right() - 1, a.Bottom() - 1, rivers[k].SpeedX, rivers[k].SpeedY});
        set.Frames.push_back(std::move(rivers[k].Frame));
        out.Sets.push_back(std::move(set));
    }

    // ---- Targets: the damage pictures, the patch, the battlements hidden by the fall ----
    for (size_t t = 0; t < b.Text.Targets.size(); ++t) {
        // Starts from the line in the battle text, which keeps its set name, hex, type and
        // strength. The fields that follow from the painting are overwritten.
        TTargetLine line = b.Text.Targets[t];
        TPoint c = b.Centre({line.Column, line.Row});
        line.X = int(std::lround(c.X));
        line.Y = int(std::lround(c.Y));
        line.ShowOnFall1 = line.ShowOnFall2 = -1;
        line.HideOnFall = targetScenery[t];
        b.PatchRectangle(int(t), line.Left, line.Top, line.Right, line.Bottom);
        line.Patch = b.FallenExits(int(t));
        TRect box{};
        for (const TObject& o : list)
            if (o.Kind == TObjectKind::WallPiece && o.Target == int(t)) box = Union(box, Bounds(o.X0, o.Y0, o.X1, o.Y1));
        std::vector<TPicture> stages;
        TRect changed{};
        // Nobody knows beforehand how far rubble and shadows reach, so the margin grows from 12 in
        // steps of 16 until the changes fit. The last try is at 204, after which the battle is
        // refused.
        for (int grow = 12;; grow += 16) {
            TRect area = Clip({box.X - grow, box.Y - grow, box.W + 2 * grow, box.H + 2 * grow}, b.Width, b.Height);
            stages.clear();
            changed = {};
            TSceneState s = intact;
            // Each level is compared with the intact ground, and the changes are joined over all
            // levels, so the stages share one rectangle and one hot spot.
            for (int level = 1; level <= FallenLevel; ++level) {
                s.Damage[t] = level;
                stages.push_back(painter.Render(area, s));
                for (int y = 0; y < area.H; ++y)
                    for (int x = 0; x < area.W; ++x)
                        if (stages.back().At(area.X + x, area.Y + y) != ground.At(area.X + x, area.Y + y))
                            changed = Union(changed, {area.X + x, area.Y + y, 1, 1});
            }
            // The pictures cover what any stage changes and a pixel more, all of it drawn.
            changed = Clip({changed.X - 1, changed.Y - 1, changed.W + 2, changed.H + 2}, b.Width, b.Height);
            bool inside = changed.X >= area.X && changed.Y >= area.Y && changed.Right() <= area.Right() &&
                          changed.Bottom() <= area.Bottom();
            // Touching a side of the area means the change might go on beyond it, unless that side
            // is the battlefield's own edge. With the area at X = 100, a change at 101 grows to
            // 100 and forces another try; one at 102 is accepted.
            bool edge = (changed.X == area.X && area.X > 0) || (changed.Y == area.Y && area.Y > 0) ||
                        (changed.Right() == area.Right() && area.Right() < b.Width) ||
                        (changed.Bottom() == area.Bottom() && area.Bottom() < b.Height);
            if (inside && !edge) break;
            if (grow > 200) throw std::runtime_error(line.Set + ": its damage spreads too far");
        }
        TNamedSet set{line.Set, {}};
        // Frame 0 is damage level 1. The whole wall has no frame, as the ground already shows it.
        for (const TPicture& p : stages) set.Frames.push_back(OpaqueFrame(p, changed, line.X - changed.X, line.Y - changed.Y));
        out.Sets.push_back(std::move(set));
        out.Text.Targets.push_back(line);
    }

    // Chimneys and Fires are parallel lists read with one index, so both get an entry for every
    // chimney.
    for (const TChimney& ch : painter.Objects.Chimneys) {
        out.Text.Chimneys.push_back({std::round(ch.Top.X), std::round(ch.Top.Y)});
        out.Text.Fires.push_back(ch.Burning);
    }
    for (TPoint p : painter.Objects.Perches)
        if (p.X >= 0 && p.Y >= 0 && p.X < b.Width && p.Y < b.Height) out.Text.Perches.push_back({std::round(p.X), std::round(p.Y)});
    return out;
}

// Writes the derived sections in the form of the battle text, so that they can be pasted into it.
// The order of the numbers in each line is the order of the format's fields.
std::vector<std::string> DerivedTextLines(const TBattle& b, const TDerivedText& d) {
    std::vector<std::string> lines;
    auto num = [](int v) { return std::to_string(v); };
    lines.push_back("[TARGET]");
    for (const TTargetLine& t : d.Targets) {
        lines.push_back(t.Set + ", " + num(t.Column) + ", " + num(t.Row) + ", " + num(t.X) + ", " + num(t.Y) + ", " +
                        num(t.TypeIndex) + ", " + num(t.ShowOnFall1) + ", " + num(t.ShowOnFall2) + ", " +
                        num(t.HideOnFall) + ", " + num(t.MaxStrength) + ", " + num(t.Left) + ", " + num(t.Top) + ", " +
                        num(t.Right) + ", " + num(t.Bottom));
        // The patch follows its target directly, one line for each row.
        for (const auto& row : t.Patch) {
            std::string s;
            for (size_t i = 0; i < row.size(); ++i) s += (i ? ", " : "") + num(row[i]);
            lines.push_back(s);
        }
    }
    lines.push_back("[BACK]");
    for (const TBackLine& l : d.Back) {
        if (l.Kind == 0) lines.push_back(l.Name + ", 0, " + num(l.Left) + ", " + num(l.Top));
        else
            lines.push_back(l.Name + ", " + num(l.Kind) + ", " + num(l.Left) + ", " + num(l.Top) + ", " + num(l.Right) +
                            ", " + num(l.Bottom) + ", " + num(l.SpeedX) + ", " + num(l.SpeedY));
    }
    lines.push_back("[STATIC]");
    for (const TStaticLine& s : d.Statics)
        lines.push_back(num(s.Column) + ", " + num(s.Row) + ", " + num(s.Frame) + ", " + num(s.X) + ", " + num(s.Y));
    lines.push_back("! chimneys and fires, where [SMOKE] sources may stand:");
    // The points were rounded when they were stored, so the conversion to int loses nothing.
    for (size_t i = 0; i < d.Chimneys.size(); ++i)
        lines.push_back("!   " + num(int(d.Chimneys[i].X)) + ", " + num(int(d.Chimneys[i].Y)) + (d.Fires[i] ? "   (a fire)" : ""));
    lines.push_back("! perches for [BIRD]:");
    for (TPoint p : d.Perches) lines.push_back("!   " + num(int(p.X)) + ", " + num(int(p.Y)));
    (void)b;
    return lines;
}

// Compares the text's hand-kept sections with the derived ones. It gathers all faults before
// throwing, and adds the correct sections to the message, so one run is enough to mend the file.
void CheckBattleText(const TBattle& b, const TDerivedText& d) {
    const std::string file = "content/battles/" + b.Name + ".txt";
    std::vector<std::string> faults;
    const TBattleText& t = b.Text;
    if (t.GroundSet != b.Art.Ground) faults.push_back("[GROUND] names the set \"" + t.GroundSet + "\", the art file \"" + b.Art.Ground + "\"");
    if (t.ScenerySet != b.Art.Ground + "Scenery") faults.push_back("[GROUND] should name the scenery set " + b.Art.Ground + "Scenery");
    // The lists are compared whole, so a line missing or out of order counts as a difference too.
    if (t.Statics != d.Statics) faults.push_back("[STATIC] differs from the scenery drawn");
    if (t.Back != d.Back) faults.push_back("[BACK] differs from the banners and river surfaces drawn");
    if (t.Targets.size() != d.Targets.size()) faults.push_back("[TARGET] lines differ");
    // Compares as many targets as both lists have; a difference in number is already noted above.
    // Type, strength and hex are left out, since the derived lines take them from this same text.
    for (size_t i = 0; i < std::min(t.Targets.size(), d.Targets.size()); ++i) {
        const TTargetLine &a = t.Targets[i], &e = d.Targets[i];
        if (a.X != e.X || a.Y != e.Y || a.ShowOnFall1 != e.ShowOnFall1 || a.ShowOnFall2 != e.ShowOnFall2 ||
            a.HideOnFall != e.HideOnFall || a.Left != e.Left || a.Top != e.Top || a.Right != e.Right ||
            a.Bottom != e.Bottom || a.Patch != e.Patch)
            faults.push_back("[TARGET] " + a.Set + ": its picture's place, scenery or patch differs from the wall drawn");
    }
    for (const TSmokeLine& s : t.Smoke) {
        bool at = false;
        // A pixel of play on each axis allows for rounding in the text.
        for (TPoint p : d.Chimneys) at |= std::abs(p.X - s.X) <= 1 && std::abs(p.Y - s.Y) <= 1;
        if (!at) faults.push_back("[SMOKE] " + std::to_string(s.X) + ", " + std::to_string(s.Y) + " is at no chimney or fire");
    }
    for (TPoint p : t.BirdPoints)
        if (p.X < 0 || p.Y < 0 || p.X >= b.Width || p.Y >= b.Height) faults.push_back("[BIRD] a perch lies off the ground");
    // Agreement is silent; only a fault costs the work of building the message.
    if (faults.empty()) return;
    std::string msg = file + " does not agree with its battlefield:";
    for (const std::string& f : faults) msg += "\n  " + f;
    msg += "\nThe sections as the battlefield has them:";
    for (const std::string& l : DerivedTextLines(b, d)) msg += "\n" + l;
    throw std::runtime_error(msg);
}

} // namespace fields
