// The terrain painter (see Terrain.h). All lengths are battlefield pixels.
#include "battlefields/Terrain.h"

#include "battlefields/FieldNoise.h"

#include <algorithm>
#include <cmath>

namespace fields {

namespace {
// The light direction's length before scaling. It must stay defined above LightX, LightY and
// LightZ, since variables at namespace scope are initialised in the order they are written and all
// three divide by it.
const double LightLen = std::sqrt(0.6 * 0.6 + 0.7 * 0.7 + 0.95 * 0.95);
} // namespace
// A unit vector towards the light: left, up (y grows downwards) and out of the ground. LightZ
// comes to about 0.72, which is what level ground receives.
const double LightX = -0.6 / LightLen, LightY = -0.7 / LightLen, LightZ = 0.95 / LightLen;

namespace {

constexpr double ElevationPx = 30; // pixels of height per level of a class's Height
// Keep this above 12: the water tests below bend and compare distances up to 12 pixels, and a
// course farther off than the reach is reported as Reach + 1.
constexpr double Reach = 14;       // how far the courses' distances are measured

// Returns a at t = 0 and b at t = 1. t is not clamped, so callers pass a weight that is already
// between 0 and 1.
TRgb Mix(TRgb a, TRgb b, double t) {
    return {float(a.R + (b.R - a.R) * t), float(a.G + (b.G - a.G) * t), float(a.B + (b.B - a.B) * t)};
}
TRgb Scale(TRgb a, double s) { return {float(a.R * s), float(a.G * s), float(a.B * s)}; }
constexpr TRgb C(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f}; }

// Opaque alpha goes in the top byte, then red, green and blue. Shading can push a channel above 1,
// so each is clamped before rounding: {1, 0.5, 0} gives 255, 128, 0 and packs to 0xffff8000.
uint32_t Pack(TRgb c) {
    auto q = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return 0xff000000u | q(c.R) << 16 | q(c.G) << 8 | q(c.B);
}

// The squared distance from p to the segment, and where along it the nearest point lies.
double SegmentDistance2(TPoint p, TPoint a, TPoint b, double& t) {
    double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
    // A segment of no length would divide by zero; t = 0 makes it act as the single point a. The
    // clamp makes the ends round, so consecutive segments of a course meet without a gap.
    t = l2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / l2, 0.0, 1.0) : 0.0;
    double ex = p.X - (a.X + dx * t), ey = p.Y - (a.Y + dy * t);
    return ex * ex + ey * ey;
}

} // namespace

// ---- Courses ----

void TCourses::Add(const std::vector<TPoint>& points, double halfWidth, int kind) {
    // Length of the course up to the current segment's start, stored with it so that Distance can
    // tell how far along the whole line a point lies. A line of fewer than two points adds
    // nothing.
    double along = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        Segments.push_back({points[i - 1], points[i], halfWidth, kind, along});
        along += std::hypot(points[i].X - points[i - 1].X, points[i].Y - points[i - 1].Y);
    }
}

// Lists in each grid cell the segments that may matter there, so that a query reads one cell. Call
// it after the last Add: a segment added later is in no cell and is never found.
void TCourses::Build(int width, int height, double reach) {
    Reach = reach;
    CellsX = (width + Cell - 1) / Cell + 1;
    CellsY = (height + Cell - 1) / Cell + 1;
    Cells.assign(size_t(CellsX) * size_t(CellsY), {});
    for (size_t s = 0; s < Segments.size(); ++s) {
        const TSegment& g = Segments[s];
        // The box is grown by the reach, the half width and 4 more. Queries start from reach + 1,
        // so the slack must be at least 1 for segments in that last pixel to be listed too.
        double r = reach + g.HalfWidth + 4;
        int x0 = std::max(0, int(std::floor((std::min(g.A.X, g.B.X) - r) / Cell)));
        int x1 = std::min(CellsX - 1, int(std::floor((std::max(g.A.X, g.B.X) + r) / Cell)));
        int y0 = std::max(0, int(std::floor((std::min(g.A.Y, g.B.Y) - r) / Cell)));
        int y1 = std::min(CellsY - 1, int(std::floor((std::max(g.A.Y, g.B.Y) + r) / Cell)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Cells[size_t(y) * size_t(CellsX) + size_t(x)].push_back(uint32_t(s));
    }
}

// Distance to the nearest matching course's edge: negative inside it, down to minus the half width
// on the centre line, and Reach + 1 when nothing is near. In that last case halfWidth and along
// are left as they were, so callers set them first.
double TCourses::Distance(double x, double y, int kindMask, double* halfWidth, double* along) const {
    int cx = int(std::floor(x / Cell)), cy = int(std::floor(y / Cell));
    double best = Reach + 1;
    if (cx < 0 || cy < 0 || cx >= CellsX || cy >= CellsY) return best;
    for (uint32_t s : Cells[size_t(cy) * size_t(CellsX) + size_t(cx)]) {
        const TSegment& g = Segments[s];
        if (!(g.Kind & kindMask)) continue;
        double t;
        double d2 = SegmentDistance2({x, y}, g.A, g.B, t);
        double lim = best + g.HalfWidth;
        // Compares squares to spare the root. With lim at or below zero the square would lose its
        // sign, so that case goes on to the exact test. For example, best = -8 and a half width of
        // 5 give lim = -3, and d, at least -5, then fails d < best.
        if (lim > 0 && d2 >= lim * lim) continue;
        double d = std::sqrt(d2) - g.HalfWidth;
        if (d < best) {
            best = d;
            if (halfWidth) *halfWidth = g.HalfWidth;
            if (along) *along = g.Along + t * std::hypot(g.B.X - g.A.X, g.B.Y - g.A.Y);
        }
    }
    return best;
}

// Unlike Distance this measures to the centre line, ignores half widths and has no limit but the
// cell's list. When it returns false, point and direction are untouched.
bool TCourses::Nearest(double x, double y, int kindMask, TPoint& point, TPoint& direction) const {
    int cx = int(std::floor(x / Cell)), cy = int(std::floor(y / Cell));
    if (cx < 0 || cy < 0 || cx >= CellsX || cy >= CellsY) return false;
    double best = 1e300;
    bool found = false;
    for (uint32_t s : Cells[size_t(cy) * size_t(CellsX) + size_t(cx)]) {
        const TSegment& g = Segments[s];
        if (!(g.Kind & kindMask)) continue;
        double t;
        double d = SegmentDistance2({x, y}, g.A, g.B, t);
        if (d < best) {
            best = d;
            found = true;
            point = {g.A.X + (g.B.X - g.A.X) * t, g.A.Y + (g.B.Y - g.A.Y) * t};
            double l = std::hypot(g.B.X - g.A.X, g.B.Y - g.A.Y);
            // The unit direction runs from A to B, the order in which the points were added. A
            // segment of no length has none, so it gets (1, 0) rather than a division by zero.
            direction = l > 0 ? TPoint{(g.B.X - g.A.X) / l, (g.B.Y - g.A.Y) / l} : TPoint{1, 0};
        }
    }
    return found;
}

// Returns an index into Segments, or -1 when no centre line is closer than Reach + 1. It looks at
// neither Kind nor half width. Outside the grid distance2 is not written, so test the index before
// using it.
int TCourses::NearestSegment(double x, double y, double& distance2) const {
    int cx = int(std::floor(x / Cell)), cy = int(std::floor(y / Cell));
    if (cx < 0 || cy < 0 || cx >= CellsX || cy >= CellsY) return -1;
    int best = -1;
    distance2 = (Reach + 1) * (Reach + 1);
    for (uint32_t s : Cells[size_t(cy) * size_t(CellsX) + size_t(cx)]) {
        double t;
        double d2 = SegmentDistance2({x, y}, Segments[s].A, Segments[s].B, t);
        if (d2 < distance2) {
            distance2 = d2;
            best = int(s);
        }
    }
    return best;
}

// Turns a path's hexes into a smooth line: the ends are found first, then the middle is smoothed,
// then the new ends are attached and a curve is drawn through the lot. p must be the element of
// b.Art.Paths itself, because join tells a road from the others by address.
std::vector<TPoint> PathLine(const TBattle& b, const TPath& p) {
    std::vector<TPoint> pts;
    for (THex h : p.Hexes) pts.push_back(b.Centre(h));
    // One point has no direction to extend or smooth. It is returned as it is, and TCourses::Add
    // makes no segment of it.
    if (pts.size() < 2) return pts;
    // A path that ends on the grid's border goes on out of the picture.
    auto extend = [&](THex h, TPoint at, TPoint from) {
        bool border = h.Column == 0 || h.Row == 0 || h.Column == b.Columns - 1 || h.Row == b.Rows - 1;
        if (!border) return at;
        double dx = at.X - from.X, dy = at.Y - from.Y;
        // The side that is crossed sets the main direction and the path's own slant is cut to 0.3,
        // so a path running along the border still turns outwards. The fixed 48 or 36 also keeps
        // the length below from being zero.
        if (h.Column == 0) dx = -48, dy *= 0.3;
        else if (h.Column == b.Columns - 1) dx = 48, dy *= 0.3;
        else if (h.Row == 0) dy = -36, dx *= 0.3;
        else dy = 36, dx *= 0.3;
        double l = std::hypot(dx, dy);
        // The added point lies 90 pixels beyond the last centre, whatever the slant.
        return TPoint{at.X + dx / l * 90, at.Y + dy / l * 90};
    };
    TPoint first = extend(p.Hexes.front(), pts.front(), pts[1]);
    TPoint last = extend(p.Hexes.back(), pts.back(), pts[pts.size() - 2]);
    // A road that ends beside another road joins it.
    auto join = [&](THex end, TPoint& at) {
        if (p.Kind != TPath::Road) return;
        for (const TPath& other : b.Art.Paths) {
            if (&other == &p || other.Kind != TPath::Road) continue;
            for (THex h : other.Hexes)
                for (int d = 1; d <= 6; ++d)
                    if (TBattle::Neighbour(end, d) == h) {
                        at = b.Centre(h);
                        return;
                    }
        }
    };
    // An end that extend left alone is not on the border, so it may join another road. This has to
    // be tested before the smoothing, while pts still holds the hex centres.
    if (first.X == pts.front().X && first.Y == pts.front().Y) join(p.Hexes.front(), first);
    if (last.X == pts.back().X && last.Y == pts.back().Y) join(p.Hexes.back(), last);
    // Zigzags of neighbouring centres are smoothed away; the ends stay.
    for (int pass = 0; pass < 2; ++pass) {
        // Reading from pts and writing to s keeps a pass from using values it has just changed.
        // Heights of 0, 36, 0, 36 become 0, 18, 18, 36 after one pass.
        std::vector<TPoint> s = pts;
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            s[i] = {0.25 * pts[i - 1].X + 0.5 * pts[i].X + 0.25 * pts[i + 1].X,
                    0.25 * pts[i - 1].Y + 0.5 * pts[i].Y + 0.25 * pts[i + 1].Y};
        pts = s;
    }
    // Extended and joined ends are attached after smoothing, so they neither pull on the inner
    // points nor get moved themselves.
    if (first.X != pts.front().X || first.Y != pts.front().Y) pts.insert(pts.begin(), first);
    if (last.X != pts.back().X || last.Y != pts.back().Y) pts.push_back(last);
    // Catmull-Rom through the points, sampled every two pixels or so.
    std::vector<TPoint> out;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        // The curve needs a point before and after each span. At the two ends the end point itself
        // is used twice.
        TPoint p0 = pts[i ? i - 1 : 0], p1 = pts[i], p2 = pts[i + 1], p3 = pts[std::min(i + 2, pts.size() - 1)];
        // The step is about 5 pixels: centres 48 apart give n = 9. The floor of 2 gives very short
        // spans a middle sample.
        int n = std::max(2, int(std::hypot(p2.X - p1.X, p2.Y - p1.Y) / 5));
        for (int k = 0; k < n; ++k) {
            double t = double(k) / n, t2 = t * t, t3 = t2 * t;
            auto cr = [&](double a, double bb, double c, double d) {
                return 0.5 * (2 * bb + (-a + c) * t + (2 * a - 5 * bb + 4 * c - d) * t2 + (-a + 3 * bb - 3 * c + d) * t3);
            };
            out.push_back({cr(p0.X, p1.X, p2.X, p3.X), cr(p0.Y, p1.Y, p2.Y, p3.Y)});
        }
    }
    // The loop stops short of t = 1, because the next span begins there; the last span has no
    // successor, so its end is added here.
    out.push_back(pts.back());
    return out;
}

// ---- The terrain ----

TTerrain::TTerrain(const TBattle& battle) : Battle(battle), Seed(battle.Art.Seed * 7919u + 13u) {
    for (const TPath& p : battle.Art.Paths) {
        std::vector<TPoint> line = PathLine(battle, p);
        // Roads are kept apart from water so that each can be measured on its own; within Water
        // the kind tells rivers from streams.
        if (p.Kind == TPath::Road) Roads.Add(line, p.HalfWidth, ckRoad);
        else Water.Add(line, p.HalfWidth, p.Kind == TPath::River ? ckRiver : ckStream);
    }
    Water.Build(battle.Width, battle.Height, Reach);
    Roads.Build(battle.Width, battle.Height, Reach);

    // The table has a rim of two hexes on every side, so indices are shifted by 2. With 15 columns
    // w is 19, and hex (0, 0) is entry 2 * 19 + 2 = 40.
    const int w = battle.Columns + 4, h = battle.Rows + 4;
    Infos.resize(size_t(w) * size_t(h));
    for (int r = -2; r < battle.Rows + 2; ++r)
        for (int c = -2; c < battle.Columns + 2; ++c) {
            // Rim hexes take their ground, height and ford flag from the nearest hex inside, so
            // the picture's edges carry on the terrain beside them.
            THex x = battle.Clamp({c, r});
            THexInfo& i = Infos[size_t(r + 2) * size_t(w) + size_t(c + 2)];
            TLook look = battle.LookOf(x);
            // Water with a river or stream through it is not a lake. Its shore follows the course,
            // and the ground under it is grass; only a lake's shore comes from the hex borders.
            i.Lake = look == TLook::Water && !battle.OnPath(x, TPath::River) && !battle.OnPath(x, TPath::Stream);
            switch (look) {
            case TLook::Road:
            case TLook::Ford:
            case TLook::Bridge:
            case TLook::Stream: i.Ground = TLook::Grass; break;
            case TLook::Water: i.Ground = i.Lake ? TLook::Water : TLook::Grass; break;
            case TLook::Keep:
            case TLook::Walls: i.Ground = TLook::Courtyard; break;
            default: i.Ground = look;
            }
            i.Height = battle.ClassOf(x).Height;
            // Direction 0 stands for the hex itself. The flag lets Pixel skip its search for fords
            // in most places, so it must cover the same seven hexes as that search.
            for (int d = 0; d <= 6; ++d) {
                THex n = d == 0 ? x : TBattle::Neighbour(x, d);
                if (battle.Inside(n) && battle.LookOf(n) == TLook::Ford) i.NearFord = true;
            }
            // A closed border between two open hexes of different heights is a cliff.
            auto open = [](TLook l) { return l != TLook::Water && l != TLook::Walls; };
            // Tests the unclamped hex, so rim hexes get no cliffs and no border is added a second
            // time through its clamped copy.
            if (battle.Inside({c, r}) && open(look))
                for (int d = 1; d <= 6; ++d) {
                    THex n = TBattle::Neighbour(x, d);
                    if (!battle.Inside(n) || !open(battle.LookOf(n)) || battle.ClassOf(n).Height == i.Height) continue;
                    // Bit d - 1 of Exits and of Cliffs stands for direction d, with d running from
                    // 1 to 6.
                    if (battle.Exits(x) & (1 << (d - 1))) continue;
                    i.Cliffs |= uint8_t(1 << (d - 1));
                    // The flag above is for this hex whichever side is higher, but the line is
                    // added from the higher hex alone. That gives one segment a border, with its
                    // direction pointing downhill.
                    if (battle.ClassOf(n).Height > i.Height) continue;
                    // The border's corners: the hex's vertices on either side of direction d.
                    static const double vx[6] = {0, 24, 24, 0, -24, -24}, vy[6] = {-24, -12, 12, 24, 12, -12};
                    TPoint ctr = battle.Centre(x);
                    // Direction 1 runs from vertex 0 to vertex 1; direction 6 wraps round, from
                    // vertex 5 back to vertex 0.
                    int a = d - 1, b = d % 6;
                    std::vector<TPoint> edge = {{ctr.X + vx[a], ctr.Y + vy[a]}, {ctr.X + vx[b], ctr.Y + vy[b]}};
                    // The kind here holds the downhill direction, not a mask bit. Pixel reads it
                    // back to find which way the face looks.
                    Cliffs.Add(edge, 0, d);
                }
        }
    // With a reach of 18, lines closer than 19 pixels are found. CliffDistance returns that same
    // 19 for none, so change the two together.
    Cliffs.Build(battle.Width, battle.Height, 18);
}

// Hexes that are not neighbours, or that lie outside the field, have no cliff between them.
bool TTerrain::Cliff(THex a, THex b) const {
    if (!Battle.Inside(a) || !Battle.Inside(b)) return false;
    for (int d = 1; d <= 6; ++d)
        if (TBattle::Neighbour(a, d) == b) return Info(a).Cliffs & (1 << (d - 1));
    return false;
}

namespace {
// How wide the blend across a border between two looks is.
double Band(TLook a, TLook b) {
    auto crisp = [](TLook l) { return l == TLook::Field || l == TLook::Courtyard; };
    // The order of the tests decides mixed pairs: a field beside a forest gets 3, not 11, and
    // water beside a marsh gets 2.
    if (crisp(a) || crisp(b)) return 3.0;
    if (a == TLook::Water || b == TLook::Water) return 2.0;
    auto soft = [](TLook l) { return l == TLook::Forest || l == TLook::Marsh || l == TLook::WoodedHill; };
    if (soft(a) || soft(b)) return 11.0;
    return 8.0;
}
} // namespace

void TTerrain::Blend(double x, double y, TBlend& out) const {
    // The border line is bent by two scales of noise.
    double qx = x + 14 * (Noise(x / 38, y / 38, Seed + 1) - 0.5) + 4 * (Noise(x / 9, y / 9, Seed + 3) - 0.5);
    double qy = y + 14 * (Noise(x / 38, y / 38, Seed + 2) - 0.5) + 4 * (Noise(x / 9, y / 9, Seed + 4) - 0.5);
    THex a = Battle.HexAt(qx, qy);
    // The looked-up hex is clamped, but the distances below use the centre of a itself, so the
    // borders keep their shape beyond the field's edge.
    out.Hex = Battle.Clamp(a);
    TLook la = GroundLook(out.Hex);
    out.Count = 1;
    out.Looks[0] = la;
    out.Weights[0] = 1;
    TPoint ca = Battle.Centre(a);
    double da = (qx - ca.X) * (qx - ca.X) + (qy - ca.Y) * (qy - ca.Y) * HexStretchY * HexStretchY;
    bool lakeA = IsLake(a);
    // Signed distance to the lake's shore, negative inside a lake. It starts at 40 either way,
    // which the painter treats as far off, and the loop brings it towards zero.
    double lake = lakeA ? -40 : 40;
    for (int d = 1; d <= 6; ++d) {
        THex n = TBattle::Neighbour(a, d);
        TPoint cn = Battle.Centre(n);
        double dn = (qx - cn.X) * (qx - cn.X) + (qy - cn.Y) * (qy - cn.Y) * HexStretchY * HexStretchY;
        // Neighbouring centres lie 48 apart in the stretched metric, so this is the
        // distance to the border with n.
        double e = (dn - da) / (2 * HexStepX);
        // At a's centre da = 0 and dn = 48 * 48 = 2304, so e = 2304 / 96 = 24; on the border dn
        // equals da and e is 0. The nearest border between lake and land wins.
        if (IsLake(n) != lakeA) lake = lakeA ? std::max(lake, -e) : std::min(lake, e);
        TLook ln = GroundLook(n);
        if (ln == la) continue;
        double band = Band(la, ln);
        if (e >= band) continue;
        // On the border w is 1, equal to the hex's own weight, so both sides come to one half and
        // no seam shows. Halfway into the band w is 0.25, which gives 0.8 and 0.2 after scaling.
        double w = (1 - e / band) * (1 - e / band);
        int k = 1;
        while (k < out.Count && out.Looks[k] != ln) ++k;
        if (k == out.Count) {
            // There is room for four looks; a fifth one meeting here is dropped.
            if (out.Count == 4) continue;
            out.Looks[out.Count] = ln;
            out.Weights[out.Count++] = w;
        } else {
            // Two neighbours with the same look count once, by the nearer border. Adding them
            // would make that look too strong where the hexes meet.
            out.Weights[k] = std::max(out.Weights[k], w);
        }
    }
    // The hex's own weight is 1, so the sum cannot be zero.
    double sum = 0;
    for (int k = 0; k < out.Count; ++k) sum += out.Weights[k];
    for (int k = 0; k < out.Count; ++k) out.Weights[k] /= sum;
    out.LakeSd = lake;
}

// The height of the class under the (bent) point, and how near a cliff the point is (1 on
// a cliff's line, 0 from 10 pixels away).
double TTerrain::HeightLevel(double x, double y, double* cliff) const {
    // Other seeds and scales than in Blend, so the edges of height do not run exactly along the
    // edges of colour.
    double qx = x + 16 * (Noise(x / 44, y / 44, Seed + 11) - 0.5) + 5 * (Noise(x / 11, y / 11, Seed + 15) - 0.5);
    double qy = y + 16 * (Noise(x / 44, y / 44, Seed + 12) - 0.5) + 5 * (Noise(x / 11, y / 11, Seed + 16) - 0.5);
    THex a = Battle.HexAt(qx, qy);
    const THexInfo& ia = Info(a);
    if (cliff) {
        *cliff = 0;
        // Most hexes have no cliff and can skip the distances. The height returned is the hex's
        // whole level, without blending; HeightField smooths the steps.
        if (ia.Cliffs) {
            TPoint ca = Battle.Centre(a);
            double da = (qx - ca.X) * (qx - ca.X) + (qy - ca.Y) * (qy - ca.Y) * HexStretchY * HexStretchY;
            for (int d = 1; d <= 6; ++d) {
                if (!(ia.Cliffs & (1 << (d - 1)))) continue;
                TPoint cn = Battle.Centre(TBattle::Neighbour(a, d));
                double dn = (qx - cn.X) * (qx - cn.X) + (qy - cn.Y) * (qy - cn.Y) * HexStretchY * HexStretchY;
                *cliff = std::max(*cliff, SmoothStep(10, 3, (dn - da) / (2 * HexStepX)));
            }
        }
    }
    return ia.Height;
}

std::vector<float> TTerrain::HeightField(int x0, int y0, int w, int h) const {
    // Levels on a grid of 3-pixel cells around the rectangle, blurred a lot for the slopes
    // and a little for the cliffs, which keep their sharp steps.
    constexpr int cell = 3, wide = 3, narrow = 2;
    // (3 * 3 + 2) * 3 = 33 pixels, or 11 cells. The widest blur takes in 6 cells, two passes of 3,
    // and the interpolation one more, so the clamped edges of the grid never reach a returned
    // pixel.
    const int m = (wide * 3 + 2) * cell;
    // The grid is aligned to multiples of 3 in battlefield pixels, not to the rectangle, so a
    // pixel gets the same height from any rectangle that holds it. Flooring keeps this true left
    // of and above zero.
    const int gx0 = int(std::floor(double(x0 - m) / cell)), gy0 = int(std::floor(double(y0 - m) / cell));
    const int gw = (x0 + w + m) / cell - gx0 + 2, gh = (y0 + h + m) / cell - gy0 + 2;
    std::vector<double> raw(size_t(gw) * size_t(gh)), cliff(raw.size());
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i)
            raw[size_t(j) * size_t(gw) + size_t(i)] =
                HeightLevel((gx0 + i + 0.5) * cell, (gy0 + j + 0.5) * cell, &cliff[size_t(j) * size_t(gw) + size_t(i)]);
    auto blur = [&](const std::vector<double>& in, int r, int passes) {
        // Each pass averages along the rows into b, then along the columns back into a, which
        // costs far less than a square window. Beyond the grid the edge cell is repeated.
        std::vector<double> a = in, b(in.size());
        for (int p = 0; p < passes; ++p) {
            for (int j = 0; j < gh; ++j)
                for (int i = 0; i < gw; ++i) {
                    double sum = 0;
                    for (int k = -r; k <= r; ++k) sum += a[size_t(j) * size_t(gw) + size_t(std::clamp(i + k, 0, gw - 1))];
                    b[size_t(j) * size_t(gw) + size_t(i)] = sum / (2 * r + 1);
                }
            for (int j = 0; j < gh; ++j)
                for (int i = 0; i < gw; ++i) {
                    double sum = 0;
                    for (int k = -r; k <= r; ++k) sum += b[size_t(std::clamp(j + k, 0, gh - 1)) * size_t(gw) + size_t(i)];
                    a[size_t(j) * size_t(gw) + size_t(i)] = sum / (2 * r + 1);
                }
        }
        return a;
    };
    // Two versions of the levels, long slopes and short steps, and the nearness to cliffs that
    // chooses between them.
    std::vector<double> soft = blur(raw, wide, 2), sharp = blur(raw, narrow, 1), near = blur(cliff, 1, 1);
    // Gentle swells everywhere, and rougher ground on the hills (slow noise, so taken at
    // the cells' centres).
    std::vector<double> relief(raw.size()), rough(raw.size());
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            double wx = (gx0 + i + 0.5) * cell, wy = (gy0 + j + 0.5) * cell;
            relief[size_t(j) * size_t(gw) + size_t(i)] = 0.16 * (Fbm(wx / 150, wy / 150, Seed + 13, 2) - 0.5);
            rough[size_t(j) * size_t(gw) + size_t(i)] = 0.12 * (Fbm(wx / 60, wy / 60, Seed + 14, 2) - 0.5);
        }
    std::vector<float> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Cell values belong to cell centres, hence the half cell taken off. For x0 = 0 and x
            // = 0, gx0 is -11 and px = 0.167 + 11 - 0.5 = 10.667: two thirds of the way from the
            // centre at -1.5 to the one at 1.5.
            double px = (x0 + x + 0.5) / cell - gx0 - 0.5, py = (y0 + y + 0.5) / cell - gy0 - 0.5;
            int i = int(std::floor(px)), j = int(std::floor(py));
            double fx = px - i, fy = py - j;
            auto at = [&](const std::vector<double>& v, int ii, int jj) { return v[size_t(jj) * size_t(gw) + size_t(ii)]; };
            auto bil = [&](const std::vector<double>& v) {
                return Lerp(Lerp(at(v, i, j), at(v, i + 1, j), fx), Lerp(at(v, i, j + 1), at(v, i + 1, j + 1), fx), fy);
            };
            double c = SmoothStep(0.1, 0.7, bil(near));
            double level = Lerp(bil(soft), bil(sharp), c) + bil(relief);
            // Roughness fades in with the level, so low ground stays smooth and there is no step
            // at 0.3.
            if (level > 0.3) level += SmoothStep(0.3, 0.95, level) * bil(rough);
            out[size_t(y) * size_t(w) + size_t(x)] = float(level * ElevationPx);
        }
    return out;
}

// Builds the whole margin for one pixel, 24 by 24 cells at the origin. For many points ask
// HeightField for a rectangle instead.
double TTerrain::Height(double x, double y) const {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    return HeightField(ix, iy, 1, 1)[0];
}

// Negative in water. The bends, seeds and limits are the same as in Pixel, so the shore reported
// here is the one painted; change both together.
double TTerrain::WaterDistance(double x, double y) const {
    TBlend b;
    Blend(x, y, b);
    double lake = b.LakeSd < 12 ? b.LakeSd + 4 * (Noise(x / 13, y / 13, Seed + 39) - 0.5) + 3 * (Noise(x / 4, y / 4, Seed + 40) - 0.5)
                                : b.LakeSd;
    double river = Water.Distance(x, y, ckRiver | ckStream);
    if (river < 12) river += 2.5 * (Noise(x / 23, y / 23, Seed + 21) - 0.5);
    return std::min(lake, river);
}

// The road's plain edge. Pixel bends it a little more with noise of its own before painting.
double TTerrain::RoadDistance(double x, double y) const { return Roads.Distance(x, y, ckRoad); }

TLook TTerrain::GroundAt(double x, double y, double& weight) const {
    TBlend b;
    Blend(x, y, b);
    int best = 0;
    for (int k = 1; k < b.Count; ++k)
        if (b.Weights[k] > b.Weights[best]) best = k;
    // The weight is a share of the whole, after Blend's scaling. On a tie the earlier look stays,
    // and the first is that of the hex under the bent point.
    weight = b.Weights[best];
    return b.Looks[best];
}

double TTerrain::CliffDistance(double x, double y) const {
    double d2;
    return Cliffs.NearestSegment(x, y, d2) >= 0 ? std::sqrt(d2) : 19;
}

TRgb TTerrain::Texture(TLook look, double x, double y) const {
    const uint32_t s = Seed;
    switch (look) {
    case TLook::Grass:
    // Looks without a case of their own are painted as grass.
    default: {
        double n = Fbm(x / 80, y / 80, s + 31, 3);
        TRgb c = Mix(C(74, 110, 44), C(112, 130, 58), SmoothStep(0.3, 0.75, n));
        double m = Noise(x / 2.3, y / 2.3, s + 32), t = Noise(x / 6.5, y / 6.5, s + 33);
        c = Scale(c, 0.9 + 0.14 * m - 0.08 * SmoothStep(0.6, 0.8, t));
        // The draw depends on the 2 by 2 block, so the four pixels of a block turn pale together.
        if (Rand(uint32_t(std::floor(x / 2)), uint32_t(std::floor(y / 2)), s + 34) < 0.002) c = Mix(c, C(220, 214, 160), 0.4);
        return c;
    }
    case TLook::Field: {
        // Strips of crops, one kind and direction per field; a grassy balk between fields.
        double cx = x / 104, cy = y / 84;
        int ix = int(std::floor(cx)), iy = int(std::floor(cy));
        // Distances to the nearest and second nearest field centre. Their difference is zero on
        // the line between two fields and grows inwards, which is how the balk is found.
        double d1 = 1e9, d2 = 1e9;
        uint32_t id = 0;
        for (int j = iy - 1; j <= iy + 1; ++j)
            for (int i = ix - 1; i <= ix + 1; ++i) {
                double px = (i + 0.15 + 0.7 * Rand(uint32_t(i), uint32_t(j), s + 41)) * 104;
                double py = (j + 0.15 + 0.7 * Rand(uint32_t(i), uint32_t(j), s + 42)) * 84;
                double d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
                if (d < d1) {
                    // The old nearest becomes the second nearest; without this step d2 would be
                    // too large and balks would be missing.
                    d2 = d1;
                    d1 = d;
                    id = Hash(uint32_t(i), uint32_t(j), s + 43);
                } else if (d < d2) {
                    d2 = d;
                }
            }
        static const TRgb crops[] = {C(205, 175, 92), C(160, 162, 80), C(122, 92, 60), C(186, 162, 104), C(112, 142, 62), C(196, 182, 108)};
        static const double depth[] = {0.07, 0.06, 0.16, 0.06, 0.07, 0.05};
        int kind = int(id % 6);
        // Uses higher bits than the crop's remainder, so kind and direction vary separately. The
        // four angles lie 45 degrees apart, and the 0.2 keeps the rows off the pixel grid.
        double angle = (id >> 8) % 4 * 0.7854 + 0.2;
        double u = x * std::cos(angle) + y * std::sin(angle);
        // One furrow every 4.5 pixels, measured across the rows; the noise makes them waver.
        double stripe = std::sin(u * 6.2832 / 4.5 + 2 * Noise(x / 20, y / 20, s + 44));
        // crops and depth are read with the same index and must keep six entries each, to match
        // the remainder above. The third has the deepest furrows, 0.16.
        TRgb c = Scale(crops[kind], 1 + depth[kind] * stripe);
        c = Scale(c, 0.93 + 0.1 * Fbm(x / 18, y / 18, s + 45, 2) + 0.05 * (Noise(x / 2, y / 2, s + 46) - 0.5));
        double balk = SmoothStep(2.2, 0.8, d2 - d1);
        return Mix(c, C(104, 118, 56), balk * 0.85);
    }
    case TLook::Forest: {
        double n = Fbm(x / 30, y / 30, s + 51, 3);
        TRgb c = Mix(C(52, 66, 30), C(84, 72, 42), SmoothStep(0.45, 0.75, n));
        return Scale(c, 0.9 + 0.18 * Noise(x / 3, y / 3, s + 52));
    }
    case TLook::WoodedHill: {
        // Heath under pines: the hill's ground, darker and browner with needles.
        TRgb c = Scale(Texture(TLook::Hills, x, y), 0.82);
        double n = Fbm(x / 24, y / 24, s + 53, 2);
        return Mix(c, C(92, 76, 48), SmoothStep(0.4, 0.7, n) * 0.55);
    }
    case TLook::Hills: {
        // Heath: dry grass, darker scrub in patches, a warm tint of heather.
        double n = Fbm(x / 60, y / 60, s + 61, 3);
        TRgb c = Mix(C(122, 128, 62), C(158, 146, 84), SmoothStep(0.35, 0.72, n));
        double scrub = Fbm(x / 16, y / 16, s + 62, 2);
        c = Mix(c, C(100, 108, 56), SmoothStep(0.62, 0.74, scrub) * 0.45);
        double h = Noise(x / 8, y / 8, s + 63);
        c = Mix(c, C(132, 104, 96), SmoothStep(0.78, 0.9, h) * 0.3);
        return Scale(c, 0.9 + 0.14 * Noise(x / 2.4, y / 2.4, s + 64));
    }
    case TLook::Marsh: {
        // Rank grass and mud around pools of still, dark water.
        double n = Fbm(x / 26, y / 26, s + 71, 3);
        TRgb c = Mix(C(96, 104, 56), C(86, 80, 50), SmoothStep(0.4, 0.65, n));
        double pool = Fbm(x / 34, y / 26, s + 72, 3) + 0.08 * (Noise(x / 6, y / 6, s + 75) - 0.5);
        // Water starts at 0.56, exactly where the mud of the next line is at its fullest, and the
        // mud fades as p rises. The pools so get a dark rim with no grass between.
        double p = SmoothStep(0.56, 0.59, pool);
        c = Mix(c, C(70, 66, 42), SmoothStep(0.5, 0.56, pool) * (1 - p));
        TRgb water = Mix(C(40, 58, 56), C(62, 80, 74), Noise(x / 9, y / 3, s + 73));
        c = Mix(c, water, p);
        return Scale(c, 0.92 + 0.12 * Noise(x / 2.2, y / 2.2, s + 74));
    }
    case TLook::Courtyard: {
        // Cobbles: cells of a jittered grid, each a little different, with dark joints.
        double cx = x / 6, cy = y / 5;
        int ix = int(std::floor(cx)), iy = int(std::floor(cy));
        double d1 = 1e9, d2 = 1e9;
        uint32_t id = 0;
        for (int j = iy - 1; j <= iy + 1; ++j)
            for (int i = ix - 1; i <= ix + 1; ++i) {
                double px = i + 0.5 + 0.6 * (Rand(uint32_t(i), uint32_t(j), s + 81) - 0.5);
                double py = j + 0.5 + 0.6 * (Rand(uint32_t(i), uint32_t(j), s + 82) - 0.5);
                double d = std::sqrt((cx - px) * (cx - px) + (cy - py) * (cy - py));
                if (d < d1) {
                    d2 = d1;
                    d1 = d;
                    id = Hash(uint32_t(i), uint32_t(j), s + 83);
                } else if (d < d2) {
                    d2 = d;
                }
            }
        // The hash of the nearest centre gives the whole stone one tint.
        TRgb c = Mix(C(142, 132, 112), C(168, 158, 136), Unit(id));
        c = Scale(c, 1 - 0.28 * SmoothStep(0.22, 0.0, d2 - d1));
        // Packed earth over most of the yard, the cobbles showing through in places.
        double dirt = Fbm(x / 46, y / 46, s + 84, 3);
        TRgb earth = Scale(Mix(C(138, 122, 94), C(150, 138, 108), Noise(x / 12, y / 12, s + 85)), 0.94 + 0.1 * Noise(x / 2, y / 2, s + 86));
        return Mix(c, earth, SmoothStep(0.38, 0.52, dirt) * 0.9);
    }
    case TLook::Village: {
        double n = Fbm(x / 30, y / 30, s + 91, 3);
        TRgb c = Mix(C(100, 112, 56), C(132, 114, 78), SmoothStep(0.45, 0.7, n));
        return Scale(c, 0.9 + 0.14 * Noise(x / 2.5, y / 2.5, s + 92));
    }
    case TLook::Glacis: {
        double n = Fbm(x / 24, y / 24, s + 101, 3);
        TRgb c = Mix(C(118, 118, 70), C(134, 118, 84), SmoothStep(0.4, 0.7, n));
        return Scale(c, 0.9 + 0.14 * Noise(x / 2.5, y / 2.5, s + 102));
    }
    case TLook::Water: {
        double n = Fbm(x / 60, y / 30, s + 111, 3);
        return Mix(C(30, 62, 78), C(44, 82, 96), n);
    }
    }
}

// Builds one pixel in layers: ground, water, road, cliff, then light. heights must hold this pixel
// at (hx, hy) and at least 15 pixels around it, because the shadow looks that far.
TRgb TTerrain::Pixel(double x, double y, const float* heights, int hStride, int hx, int hy) const {
    TBlend b;
    Blend(x, y, b);
    TRgb c{0, 0, 0};
    for (int k = 0; k < b.Count; ++k) {
        TRgb t = Texture(b.Looks[k], x, y);
        c.R += float(t.R * b.Weights[k]);
        c.G += float(t.G * b.Weights[k]);
        c.B += float(t.B * b.Weights[k]);
    }

    // Water: rivers and streams along their courses, lakes from their hexes.
    const uint32_t s = Seed;
    // Stays 0 if no water course is near, since Distance then leaves it alone.
    double hw = 0, along = 0;
    double river = Water.Distance(x, y, ckRiver | ckStream, &hw, &along);
    if (river < 12) river += 2.5 * (Noise(x / 23, y / 23, s + 21) - 0.5);
    double lake = b.LakeSd < 12 ? b.LakeSd + 4 * (Noise(x / 13, y / 13, s + 39) - 0.5) + 3 * (Noise(x / 4, y / 4, s + 40) - 0.5) : b.LakeSd;
    double sd = std::min(lake, river);
    THex here = Battle.Clamp(Battle.HexAt(x, y));
    double ford = 0;
    for (int d = 0; d <= 6 && Info(here).NearFord; ++d) {
        THex n = d == 0 ? here : TBattle::Neighbour(here, d);
        if (!Battle.Inside(n) || Battle.LookOf(n) != TLook::Ford) continue;
        TPoint p = Battle.Centre(n);
        // A ford is full within 14 pixels of its centre and gone at 30. Vertical distance counts
        // 1.2 times (1.44 is its square), so upwards and downwards it ends at 25. Looking at the
        // neighbours lets it cross hex borders without a cut.
        ford = std::max(ford, SmoothStep(30, 14, std::sqrt((x - p.X) * (x - p.X) + (y - p.Y) * (y - p.Y) * 1.44)));
    }
    // Streams need their own scale of depth: with a half width of 5 the middle is at sd = -5,
    // which is full depth here but just 5 / 13 of the way on the scale for wide water.
    bool stream = river < b.LakeSd && hw < 10;
    if (sd < 8) {
        // Mud and wet earth along the bank, then the water, deeper towards the middle.
        double bank = SmoothStep(7, 0.5, sd) * (0.75 + 0.25 * Noise(x / 4, y / 4, s + 22));
        c = Mix(c, C(96, 84, 56), bank * 0.7);
        // A full ford leaves 15 percent of the depth, so the water over it stays pale and the
        // glint below nearly vanishes.
        double depth = SmoothStep(0, stream ? 5 : 13, -sd) * (1 - 0.85 * ford);
        TRgb shallow = stream ? C(74, 100, 88) : C(72, 96, 90);
        TRgb deep = stream ? C(42, 74, 76) : C(28, 60, 76);
        TRgb w = Mix(shallow, deep, depth);
        // Light on the surface: streaks along the flow and a glint of sky.
        double flow = Noise(x / 14, y / 5, s + 23);
        w = Scale(w, 0.94 + 0.12 * flow);
        double glint = SmoothStep(0.72, 0.8, Fbm(x / 30, y / 9, s + 24, 2));
        w = Mix(w, C(120, 150, 156), glint * 0.35 * depth);
        if (ford > 0) {
            double gravel = Noise(x / 2.5, y / 2.5, s + 25);
            w = Mix(w, Mix(C(126, 118, 94), C(168, 156, 120), gravel), ford * 0.6);
            // Ripples where the water runs over the stones.
            double ripple = SmoothStep(0.62, 0.7, Noise(x / 2.2, y / 6, s + 41));
            w = Mix(w, C(200, 210, 204), ripple * ford * 0.45);
        }
        // A soft edge 1.6 pixels wide, half covered at sd = 0.
        double cover = SmoothStep(0.8, -0.8, sd);
        c = Mix(c, Scale(w, 0.92 + 0.08 * SmoothStep(-3, 0, -sd)), cover);
        // A dark wet line right at the water's edge.
        c = Scale(c, 1 - 0.22 * SmoothStep(2.2, 0.0, std::abs(sd + 0.5)));
    }
    // The same value again for the layers below, which also need it where sd is 8 or more and it
    // comes to 0.
    double cover = SmoothStep(0.8, -0.8, sd);

    // Roads: trodden earth with two ruts, a darker verge, kept off the water.
    double rh = 0;
    double dr = Roads.Distance(x, y, ckRoad, &rh);
    if (dr < 6) dr += 1.4 * (Noise(x / 11, y / 11, s + 26) - 0.5);
    // Roads are skipped in open water, but not at a ford, where the track has to go through.
    if (dr < 4 && (cover < 0.99 || ford > 0.1)) {
        double verge = SmoothStep(4, 0, dr) * SmoothStep(-1.5, 0.5, dr);
        c = Scale(c, 1 - 0.12 * verge);
        // Across a ford the track shows through the shallow water.
        double on = SmoothStep(0.8, -0.8, dr) * (1 - cover * (1 - 0.45 * ford));
        // dr is the distance from the middle less rh, so this is minus the distance from the
        // middle. With rh = 6 the ruts lie at 0.45 * 6 = 2.7 pixels on either side.
        double centre = -dr - rh; // distance from the centre line, negative (0 at the centre)
        TRgb road = Mix(C(138, 116, 80), C(160, 138, 98), Noise(x / 7, y / 7, s + 27));
        double rut = std::abs(std::abs(centre) - rh * 0.45);
        road = Scale(road, 1 - 0.14 * SmoothStep(1.3, 0.2, rut));
        road = Scale(road, 0.93 + 0.1 * Noise(x / 1.8, y / 1.8, s + 28));
        c = Mix(c, road, on);
    }

    // Cliffs: a band of rock below the closed border, as wide as the face turns towards the
    // viewer, a bright lip above it and its shadow on the ground below.
    double cliffNear = 0;
    TRgb cliffColour{};
    double cliffCover = 0, cliffShade = 1;
    double best = 0;
    // best is a squared distance here; the root is taken further down.
    if (int seg = Cliffs.NearestSegment(x, y, best); seg >= 0) {
        {
            const TCourses::TSegment& g = Cliffs.Segments[size_t(seg)];
            int kind = g.Kind;
            TPoint na = g.A;
            // Steps to the neighbour in each direction, indexed by kind from 1 to 6; entry 0 is a
            // filler. Scaled to length 1 they point downhill.
            static const double dx[7] = {0, 24, 48, 24, -24, -48, -24}, dy[7] = {0, -36, 0, 36, 36, 0, -36};
            double nl = std::hypot(dx[kind], dy[kind]);
            double nx = dx[kind] / nl, ny = dy[kind] / nl;
            double side = (x - na.X) * nx + (y - na.Y) * ny; // > 0 below the cliff
            double off = side - 2.6 * (Noise(x / 5, y / 5, s + 35) - 0.5) - 2.0 * (Noise(x / 17, y / 17, s + 36) - 0.5);
            // Faces turned sideways or away from the viewer show 3.5 pixels. The two lower
            // directions have ny = 36 / 43.3 = 0.83 and show about 11.4.
            double width = 3.5 + 9.5 * std::max(0.0, ny);
            // Full within 10 pixels of the line and gone at 16. It mutes slope light, bare rock
            // and cast shadow there, since the cliff brings its own and the steep step in the
            // heights would darken it twice.
            cliffNear = SmoothStep(16, 10, std::sqrt(best));
            if (off > -2.5 && off < width + 1) {
                double strata = Noise(x / 7, y / 1.4, s + 37) * 0.55 + 0.45 * Noise(x / 2, y / 2, s + 38);
                cliffColour = Mix(C(104, 96, 84), C(170, 162, 144), strata);
                double facing = (nx * LightX + ny * LightY) / std::hypot(LightX, LightY);
                cliffShade = off < 0 ? 1.25 : 0.78 + 0.38 * facing - 0.15 * SmoothStep(0, width, off);
                cliffCover = SmoothStep(-2.5, -1.5, off) * SmoothStep(width + 1, width - 0.5, off);
            }
            // How far the face turns from the light: 0 when it faces it, 1 when it looks straight
            // away. It sets both the strength and the length of the shadow, up to 13 pixels past
            // the foot.
            double away = std::max(0.0, -(nx * LightX + ny * LightY) / std::hypot(LightX, LightY));
            if (off > width) cliffShade = 1 - 0.38 * away * SmoothStep(width + 12 * away + 1, width, off);
        }
    }

    // Height: light from the upper left on the slopes, rock where the ground is steep,
    // and the shadows the hills cast.
    auto H = [&](int dx, int dy) { return double(heights[size_t(hy + dy) * size_t(hStride) + size_t(hx + dx)]); };
    // Slope from the neighbours on both sides, in pixels of height per pixel of ground.
    double gx = (H(1, 0) - H(-1, 0)) * 0.5, gy = (H(0, 1) - H(0, -1)) * 0.5;
    double nl = std::sqrt(gx * gx + gy * gy + 1);
    // The cosine between the ground's normal and the light, divided by that of level ground. Flat
    // ground therefore gets exactly 1, and the shade below becomes 0.55 + 0.45 = 1, leaving its
    // colour as it is.
    double lit = (-gx * LightX - gy * LightY + LightZ) / nl / LightZ;
    double slope = std::sqrt(gx * gx + gy * gy);
    lit = Lerp(std::max(lit, 0.0), 1.0, cliffNear);
    double rock = SmoothStep(1.1, 2.2, slope) * (1 - cover) * (1 - cliffNear);
    double shade = 0.55 + 0.45 * lit;
    // Rock above zero means a slope above 1.1, so the divisions by slope below cannot meet a zero.
    if (rock > 0) {
        // A rock face: lit by where it faces, not by how steep it is, so that it reads as
        // a band of stone, bright towards the light and dark away from it.
        double strata = Noise(x / 2.5, y / 1.2, s + 29) * 0.6 + 0.4 * Noise(x / 9, y / 4, s + 30);
        TRgb r = Mix(C(118, 108, 94), C(168, 160, 142), strata);
        c = Mix(c, r, rock);
        double fx = -gx / slope, fy = -gy / slope; // the way down the face
        double ll = std::hypot(LightX, LightY);
        double face = 0.72 + 0.42 * (fx * LightX + fy * LightY) / ll;
        shade = Lerp(shade, face, rock);
    }
    double shadow = 0;
    const double lx = -LightX, ly = -LightY, ll = std::hypot(lx, ly);
    // Height the light ray gains per pixel of ground: 0.95 / 0.922, about 1.03. Ground 15 pixels
    // away must stand more than 15.5 higher to cast a shadow here.
    const double rise = LightZ / std::hypot(LightX, LightY);
    double h0 = H(0, 0);
    for (int k = 3; k <= 15; k += 3) {
        // Steps towards the light: lx and ly point away from it and are negated.
        int sx = int(std::lround(-lx / ll * k)), sy = int(std::lround(-ly / ll * k));
        double excess = H(sx, sy) - h0 - k * rise;
        // The shadow deepens over 3 pixels of excess, which softens its edge; the highest of the
        // five samples counts.
        shadow = std::max(shadow, SmoothStep(0, 3, excess));
    }
    shade *= 1 - 0.2 * shadow * (1 - cliffNear);
    // Laid on after the slope's rock, so the drawn face covers it. cliffShade applies even without
    // cover, because it also holds the shadow at the foot.
    if (cliffCover > 0) c = Mix(c, cliffColour, cliffCover);
    shade *= cliffShade;
    c = Scale(c, std::clamp(shade, 0.3, 1.45));
    return c;
}

void TTerrain::Paint(int x0, int y0, int w, int h, uint32_t* out, int strideWords) const {
    // The heights of the rectangle and a margin for slopes and shadows.
    const int m = 18, hw = w + 2 * m, hh = h + 2 * m;
    // Computed once for the whole rectangle, as the blur is costly. Heights and noise depend on
    // battlefield coordinates, so rectangles painted separately fit together; strideWords counts
    // pixels, not bytes.
    std::vector<float> heights = HeightField(x0 - m, y0 - m, hw, hh);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            out[size_t(r) * size_t(strideWords) + size_t(c)] =
                Pack(Pixel(x0 + c + 0.5, y0 + r + 0.5, heights.data(), hw, c + m, r + m));
}

} // namespace fields
