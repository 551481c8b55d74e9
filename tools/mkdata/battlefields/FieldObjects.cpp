// Placing and drawing what stands on a battlefield (see FieldObjects.h). Solids are built
// from faces in battlefield space (x right, y down the screen, z up) and projected by the
// oblique camera: a point of height z is drawn HeightScale x z pixels higher. A face is
// seen when it turns towards the camera, and is lit as the terrain is.
#include "battlefields/FieldObjects.h"

#include "battlefields/FieldNoise.h"

#include <algorithm>
#include <cmath>

namespace fields {

namespace {

// Decides what stands on a battlefield and draws it with cairo. The constructor runs the Place
// methods, which append objects to List, several of them asking Free whether the spot is clear of
// what was placed before. Finish then gives the objects their bounds and depth, sorts List from
// back to front and records banners, chimneys and perches by their place in it. DrawShadows and
// Draw walk that sorted list, taking wall damage and banner phases from the scene state. The
// random choices come from Hash and Rand with fixed indexes, so the same battle gives the same
// picture, and changing an index changes the look.
constexpr double Pi = 3.14159265358979323846;

// A point or direction in battlefield space, in pixels: X right, Y down the screen, Z up from the
// ground.
struct TVec {
    double X = 0, Y = 0, Z = 0;
};
TVec operator+(TVec a, TVec b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TVec operator-(TVec a, TVec b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
TVec operator*(TVec a, double k) { return {a.X * k, a.Y * k, a.Z * k}; }
// The order of the arguments sets the sign, and Face relies on it: in these axes X cross Y gives
// plus Z, so a top face listed u then v gets a normal pointing up.
TVec Cross(TVec a, TVec b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }
// A zero vector comes back as zero instead of dividing by nothing. Face then gets a zero normal
// for a degenerate polygon, which Seen rejects, so it is simply not drawn.
TVec Unit3(TVec a) {
    double l = std::sqrt(a.X * a.X + a.Y * a.Y + a.Z * a.Z);
    return l > 0 ? a * (1 / l) : a;
}
// Ground points (Z 0) keep their battlefield position, so flat drawing and projected solids share
// one coordinate system.
TPoint Project(TVec p) { return {p.X, p.Y - p.Z * HeightScale}; }

// The camera looks from the lower edge of the screen and from above, so a face is seen when its
// normal leans down the screen or up strongly enough. A wall facing straight up the screen has Y
// -1 and Z 0 and is dropped. The small threshold also drops faces seen exactly edge on.
bool Seen(TVec n) { return n.Y * HeightScale + n.Z > 1e-6; }
// Brightness relative to flat ground. A level top has nl equal to LightZ and gets 0.78 + 0.26 =
// 1.04; a face edge on to the light gets 0.78; one turned away sinks to the floor of 0.66, so
// shaded walls keep some colour.
double Shade(TVec n) {
    double nl = n.X * LightX + n.Y * LightY + n.Z * LightZ;
    return std::clamp(0.78 + 0.26 * nl / LightZ, 0.66, 1.2);
}

// The direction (from the object) in which its shadow falls, per pixel of height.
const double ShadowX = -LightX / LightZ * 0.5, ShadowY = -LightY / LightZ * 0.5;

TRgb Rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f}; }
// Does not clamp: a factor over 1 may push a channel past 1, and Source brings it back into range.
TRgb Times(TRgb c, double k) { return {float(c.R * k), float(c.G * k), float(c.B * k)}; }
// Straight mix of two colours: t of 0 gives a, t of 1 gives b.
TRgb Blend(TRgb a, TRgb b, double t) {
    return {float(a.R + (b.R - a.R) * t), float(a.G + (b.G - a.G) * t), float(a.B + (b.B - a.B) * t)};
}

// With any pen but Paint, colour and alpha are ignored and opaque white is set, so the same
// drawing code yields a solid silhouette. Details that must not appear in a silhouette have to be
// guarded by the caller with a test for TPen::Paint.
void Source(cairo_t* cr, TRgb c, double alpha, TPen pen) {
    if (pen != TPen::Paint) cairo_set_source_rgba(cr, 1, 1, 1, 1);
    else cairo_set_source_rgba(cr, std::clamp(c.R, 0.f, 1.f), std::clamp(c.G, 0.f, 1.f), std::clamp(c.B, 0.f, 1.f), alpha);
}

// Starts from an empty path, so whatever path was pending is dropped. The result is left current
// for the caller to fill, stroke or clip.
void PathOf(cairo_t* cr, const std::vector<TVec>& pts) {
    cairo_new_path(cr);
    for (size_t i = 0; i < pts.size(); ++i) {
        TPoint p = Project(pts[i]);
        if (i == 0) cairo_move_to(cr, p.X, p.Y);
        else cairo_line_to(cr, p.X, p.Y);
    }
    cairo_close_path(cr);
}

// A flat face, its points counter-clockwise seen from outside. Returns whether it is seen.
bool Face(cairo_t* cr, const std::vector<TVec>& pts, TRgb colour, TPen pen, TVec* normal = nullptr) {
    // The normal comes from the first three points alone, so there must be at least three, the
    // first three not in one line, and the rest in the same plane. Their order decides which side
    // is outside: listed the other way round, the face is hidden when it should show.
    TVec n = Unit3(Cross(pts[1] - pts[0], pts[2] - pts[0]));
    // Handed out before the visibility test, so the caller gets the normal of a hidden face too.
    if (normal) *normal = n;
    if (!Seen(n)) return false;
    PathOf(cr, pts);
    Source(cr, Times(colour, Shade(n)), 1, pen);
    cairo_fill(cr);
    return true;
}

// Lines drawn on a face: from origin along s for length ls, stacked along t every step.
void Courses(cairo_t* cr, TVec origin, TVec s, TVec t, double ls, double lt, double step, double jointStep,
             TRgb colour, double alpha, uint32_t seed) {
    // The caller must clip to the face first, since the lines run the full length and are not cut
    // at its edges. Changes line width and source, so the caller wraps the call in save and
    // restore as well.
    cairo_set_line_width(cr, 0.7);
    cairo_set_source_rgba(cr, colour.R, colour.G, colour.B, alpha);
    int row = 0;
    // Starts one step up, so no line falls on the foot, and stops half a pixel short of the top so
    // that no line doubles the upper edge.
    for (double v = step; v < lt - 0.5; v += step, ++row) {
        TPoint a = Project(origin + t * v), b = Project(origin + t * v + s * ls);
        cairo_move_to(cr, a.X, a.Y);
        cairo_line_to(cr, b.X, b.Y);
    }
    cairo_stroke(cr);
    // A joint step of zero or less means courses without upright joints. The return also protects
    // the loop below, which would not advance with such a step.
    if (jointStep <= 0) return;
    cairo_set_line_width(cr, 0.6);
    row = 0;
    // Upright joints, staggered like masonry: odd rows start half a joint further along, and each
    // row gets a random shift of up to 0.3 of a joint. With joints of 6.5, row 1 starts between
    // 3.25 and 5.2. The last row is cut at lt so that joints do not stick out above the face.
    for (double v = 0; v < lt - 0.5; v += step, ++row) {
        double shift = (row & 1) ? jointStep / 2 : 0;
        shift += jointStep * 0.3 * Rand(seed, uint32_t(row));
        for (double u = shift; u < ls; u += jointStep) {
            TPoint a = Project(origin + t * v + s * u), b = Project(origin + t * std::min(v + step, lt) + s * u);
            cairo_move_to(cr, a.X, a.Y);
            cairo_line_to(cr, b.X, b.Y);
        }
    }
    cairo_stroke(cr);
}

// An upright box on a rotated footprint: centre, half length along u, half width along
// the perpendicular, from z0 to z1. Draws the seen sides and, unless told not to, the top.
void Box(cairo_t* cr, TPoint c, double angle, double hl, double hw, double z0, double z1, TRgb side, TRgb top,
         TPen pen, bool withTop = true, uint32_t stones = 0) {
    // hl and hw are half sizes, while the objects' Size and Width are full ones, so callers halve
    // them. u runs along the length and v is u turned a quarter, which points down the screen at
    // angle 0.
    TVec u{std::cos(angle), std::sin(angle), 0}, v{-std::sin(angle), std::cos(angle), 0};
    TVec o{c.X, c.Y, 0};
    // Corners in the order that makes Face's normals point outwards, for the sides built from
    // neighbouring corners as well as for the top. Reordering them would show the far sides and
    // hide the near ones.
    TVec p[4] = {o - u * hl - v * hw, o + u * hl - v * hw, o + u * hl + v * hw, o - u * hl + v * hw};
    TVec up{0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        TVec a = p[i], b = p[(i + 1) % 4];
        std::vector<TVec> f = {a + up * z0, b + up * z0, b + up * z1, a + up * z1};
        TVec n;
        // stones is both switch and seed: 0 leaves the masonry out. The path is built again
        // because filling the face used it up, and then serves as the clip for the courses.
        if (Face(cr, f, side, pen, &n) && stones && pen == TPen::Paint) {
            PathOf(cr, f);
            cairo_save(cr);
            cairo_clip(cr);
            double len = std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
            // Courses 3.2 pixels high with joints 6.5 apart. Adding the side's number to the seed
            // keeps two sides of one box from showing the same pattern.
            Courses(cr, a + up * z0, Unit3(b - a), up, len, z1 - z0, 3.2, 6.5, Rgb(40, 36, 30), 0.35, stones + uint32_t(i));
            cairo_restore(cr);
        }
    }
    // The top comes after the sides. Callers that cover the box with something else, such as a
    // spire, switch it off.
    if (withTop) Face(cr, {p[0] + up * z1, p[1] + up * z1, p[2] + up * z1, p[3] + up * z1}, top, pen);
}

// A soft ellipse of shadow.
void ShadowEllipse(cairo_t* cr, double x, double y, double rx, double ry, double alpha) {
    // The unit circle is scaled into an ellipse, and the scale is undone before filling: cairo
    // keeps the path through restore, so the shape stays while the caller's transform returns. The
    // current path must be empty on entry, or cairo would join its last point to the arc.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * Pi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
    cairo_fill(cr);
}

} // namespace

// ---- Placing ----

TObjects::TObjects(const TBattle& battle, const TTerrain& terrain) : Battle(battle), Terrain(terrain) {
    // The order matters. Free looks only at what is already in List, so the fixed structures come
    // first, then houses and tents that must avoid them, then the vegetation that fills the rest.
    // Finish must come last because it sorts List and stores indexes into it.
    PlaceCastle();
    PlaceBridges();
    PlaceHouses();
    PlaceTents();
    PlaceTrees();
    Finish();
}

// Tells whether a circle of the given radius round p is clear of buildings, walls and bridges, and
// far enough from roads and water. Trees, bushes, rocks, reeds and banners do not block, so
// vegetation may overlap itself.
bool TObjects::Free(TPoint p, double radius) const {
    for (const TObject& o : List) {
        if (o.Kind != TObjectKind::House && o.Kind != TObjectKind::Church && o.Kind != TObjectKind::Tent &&
            o.Kind != TObjectKind::WallPiece && o.Kind != TObjectKind::Tower && o.Kind != TObjectKind::Keep &&
            o.Kind != TObjectKind::Bridge)
            continue;
        // Each obstacle is treated as a circle. Walls and bridges use half their length plus their
        // whole width, round the middle of the line from A to B; the others use 0.6 of their size
        // plus 2. A house of size 30 reaches 20, so another with a radius of 10 needs its centre
        // at least 30 away.
        double reach = (o.Kind == TObjectKind::WallPiece || o.Kind == TObjectKind::Bridge)
                           ? std::hypot(o.B.X - o.A.X, o.B.Y - o.A.Y) / 2 + o.Width
                           : o.Size * 0.6 + 2;
        TPoint c = o.Kind == TObjectKind::WallPiece || o.Kind == TObjectKind::Bridge
                       ? TPoint{(o.A.X + o.B.X) / 2, (o.A.Y + o.B.Y) / 2}
                       : o.At;
        if (std::hypot(p.X - c.X, p.Y - c.Y) < reach + radius) return false;
    }
    // Roads and water may be nearer than the full radius, as footprints are narrower than their
    // circle: a radius of 10 needs more than 8 pixels to a road and more than 7 to water.
    return Terrain.RoadDistance(p.X, p.Y) > radius * 0.7 + 1 && Terrain.WaterDistance(p.X, p.Y) > radius * 0.6 + 1;
}

void TObjects::PlaceTrees() {
    // Each Place method derives its own seed from the art file's, so the patterns do not repeat
    // one another, and a new seed in the art file changes them all.
    const uint32_t seed = Battle.Art.Seed * 31u + 5u;
    // One candidate per 13 pixel cell, jittered within the middle 70 percent of it. Candidates in
    // neighbouring columns of one row therefore stay at least 0.3 x 13 = 3.9 pixels apart. The
    // grid starts one cell outside the picture and runs 30 pixels past it, so crowns reach in over
    // the edges instead of stopping short.
    const double step = 13;
    for (int j = -1; j * step < Battle.Height + 30; ++j)
        for (int i = -1; i * step < Battle.Width + 30; ++i) {
            // The cell's hash serves as the roll for whether something grows here and later as the
            // object's seed for its size and look. The index -1 wraps to a large unsigned number,
            // which is well defined and just another key.
            uint32_t h = Hash(uint32_t(i), uint32_t(j), seed);
            double x = (i + 0.15 + 0.7 * Rand(uint32_t(i), uint32_t(j), seed + 1)) * step;
            double y = (j + 0.15 + 0.7 * Rand(uint32_t(i), uint32_t(j), seed + 2)) * step;
            double weight;
            TLook look = Terrain.GroundAt(x, y, weight);
            double roll = Unit(h);
            TObject o;
            o.At = {x, y};
            o.Seed = h;
            // Objects outside the grid are booked to the nearest hex inside it, so Hex can be used
            // as an index for them too.
            o.Hex = Battle.Clamp(Battle.HexAt(x, y));
            // Only what stands on the grid can stand in front of a unit.
            const bool onGrid = Battle.Inside(Battle.HexAt(x, y));
            bool wooded = look == TLook::Forest || look == TLook::WoodedHill;
            if (wooded && weight > 0.55) {
                // A forest fills 93 percent of its cells, a wooded hill half of them.
                if (roll > (look == TLook::Forest ? 0.93 : 0.5)) continue;
                // Keeps trunks off roads, out of the water and back from cliff edges. Free is not
                // asked here, so trees in the woods are checked against the terrain alone and not
                // against buildings.
                if (Terrain.RoadDistance(x, y) < 4 || Terrain.WaterDistance(x, y) < 3 || Terrain.CliffDistance(x, y) < 11)
                    continue;
                // Pines make up about 28 percent of a forest and 75 percent of a wooded hill.
                // Pines get a size from 7 to 10, broad-leaved trees from 8 to 12.5.
                bool pine = Rand(h, 7) < (look == TLook::Forest ? 0.28 : 0.75);
                o.Kind = pine ? TObjectKind::Pine : TObjectKind::Tree;
                o.Size = pine ? 7 + 3 * Rand(h, 8) : 8 + 4.5 * Rand(h, 8);
                o.Tall = onGrid;
                List.push_back(o);
            } else if (look == TLook::Village && weight > 0.6 && roll < 0.16) {
                o.Kind = TObjectKind::Tree;
                o.Size = 5.5 + 2 * Rand(h, 8);
                o.Variant = 1; // a fruit tree
                // Village trees must find room between the houses, which is why houses are placed
                // before trees.
                if (!Free(o.At, o.Size)) continue;
                o.Tall = onGrid;
                List.push_back(o);
            } else if (look == TLook::Marsh && weight > 0.5) {
                // The one roll is split into bands: below 0.45 reeds, from 0.45 to 0.5 a willow if
                // there is room, above that nothing. Reeds are low and skip the test for room.
                if (roll < 0.45) {
                    o.Kind = TObjectKind::Reeds;
                    o.Size = 4 + 3 * Rand(h, 8);
                    List.push_back(o);
                } else if (roll < 0.5 && Free(o.At, 6)) {
                    o.Kind = TObjectKind::Tree;
                    o.Variant = 2; // a willow
                    o.Size = 6 + 2 * Rand(h, 8);
                    o.Tall = onGrid;
                    List.push_back(o);
                }
            } else if (look == TLook::Hills && weight > 0.5 && roll < 0.09) {
                // Again one roll in bands: below 0.05 a rock, from 0.05 to 0.09 a bush. The kind
                // must be set before the size, which depends on it.
                o.Kind = roll < 0.05 ? TObjectKind::Rock : TObjectKind::Bush;
                o.Size = o.Kind == TObjectKind::Rock ? 2 + 2 * Rand(h, 8) : 3 + 2 * Rand(h, 8);
                if (Terrain.RoadDistance(x, y) < 3 || Terrain.CliffDistance(x, y) < 5) continue;
                List.push_back(o);
            } else if ((look == TLook::Grass || look == TLook::Glacis) && weight > 0.7 && roll < 0.018) {
                // Open ground stays mostly bare, with a bush in fewer than 2 of 100 cells, and
                // none near water.
                o.Kind = TObjectKind::Bush;
                o.Size = 3 + 2 * Rand(h, 8);
                if (!Free(o.At, 5) || Terrain.WaterDistance(x, y) < 6) continue;
                List.push_back(o);
            }
        }
    // Stones in the fords, the water breaking white round them.
    for (int r = 0; r < Battle.Rows; ++r)
        for (int c = 0; c < Battle.Columns; ++c) {
            if (Battle.LookOf({c, r}) != TLook::Ford) continue;
            TPoint ctr = Battle.Centre({c, r});
            // Nine tries per ford hex, scattered up to 15 pixels across and 11 down from its
            // centre. Tries that fail are not repeated, so a ford may get fewer stones.
            for (int k = 0; k < 9; ++k) {
                uint32_t h = Hash(uint32_t(c), uint32_t(r), seed + 11 + uint32_t(k));
                TObject o;
                o.Kind = TObjectKind::Rock;
                // Variant 1 marks a stone standing in water: it gets foam in DrawSmall and a paler
                // shadow in Shadow.
                o.Variant = 1;
                o.At = {ctr.X + (Rand(h, 1) - 0.5) * 30, ctr.Y + (Rand(h, 2) - 0.5) * 22};
                // The distance is negative inside the water, so this keeps only spots at least 2
                // pixels in from the bank.
                if (Terrain.WaterDistance(o.At.X, o.At.Y) > -2) continue;
                o.Size = 1.5 + 1.6 * Rand(h, 3);
                o.Seed = h;
                o.Hex = {c, r};
                List.push_back(o);
            }
        }
    // Fallen rocks at the foot of the cliffs.
    for (size_t s = 0; s < Terrain.Cliffs.Segments.size(); ++s) {
        // A cliff segment's Kind is used as a hex direction from 1 to 6, and the table holds the
        // pixel offset to the neighbour that way, for instance (24, 36) for 3. Entry 0 only pads
        // the table: its length is zero and dividing by it would give no direction, so Kind must
        // not be 0.
        const TCourses::TSegment& g = Terrain.Cliffs.Segments[s];
        static const double dx[7] = {0, 24, 48, 24, -24, -48, -24}, dy[7] = {0, -36, 0, 36, 36, 0, -36};
        double nl = std::hypot(dx[g.Kind], dy[g.Kind]);
        double nx = dx[g.Kind] / nl, ny = dy[g.Kind] / nl;
        for (int k = 0; k < 3; ++k) {
            uint32_t h = Hash(uint32_t(s), uint32_t(k), seed + 9);
            // Three tries per segment, of which about three in ten are dropped, so the rocks do
            // not look evenly spaced.
            if (Unit(h) < 0.3) continue;
            // Rocks lie off the edge along its normal, further out where the cliff faces down the
            // screen, as its drawn face is taller there. Direction 2 (ny 0) gives 7.5 to 12.5
            // pixels, direction 3 (ny about 0.83) about 15.4 to 20.4. They also stay clear of the
            // outer 15 percent at both ends of the segment.
            double t = 0.15 + 0.7 * Rand(h, 1), off = 4 + (3.5 + 9.5 * std::max(0.0, ny)) + 5 * Rand(h, 2);
            TObject o;
            o.Kind = TObjectKind::Rock;
            o.At = {g.A.X + (g.B.X - g.A.X) * t + nx * off, g.A.Y + (g.B.Y - g.A.Y) * t + ny * off};
            o.Size = 1.8 + 2.2 * Rand(h, 3);
            o.Seed = h;
            o.Hex = Battle.Clamp(Battle.HexAt(o.At.X, o.At.Y));
            List.push_back(o);
        }
    }
}

void TObjects::PlaceHouses() {
    const uint32_t seed = Battle.Art.Seed * 97u + 3u;
    // The church first, so that the houses keep clear of it.
    for (THex h : Battle.Art.Churches) {
        TObject o;
        o.Kind = TObjectKind::Church;
        o.At = Battle.Centre(h);
        // Churches face east; it stands off the road.
        o.Angle = 0;
        o.Size = 40;
        o.Width = 17;
        // Moves the church up the screen in steps of 2 until it is 12.5 pixels from the nearest
        // road, giving up after 12 steps or 24 pixels. Its Hex stays the one named in the art file
        // even if the drawing has moved.
        for (int k = 0; k < 12 && Terrain.RoadDistance(o.At.X, o.At.Y) < o.Width / 2 + 4; ++k) o.At.Y -= 2;
        o.Height = 40;
        o.Seed = Hash(uint32_t(h.Column), uint32_t(h.Row), seed);
        o.Hex = h;
        o.Tall = true;
        List.push_back(o);
        TObject b;
        b.Kind = TObjectKind::Banner;
        // The middle of the tower, 15 pixels west of the church's centre. Shadow and DrawChurch
        // work out the same point with the same formula, so a change here must be made there too,
        // or the banner leaves the tower.
        double tx = o.At.X - std::cos(o.Angle) * (o.Size / 2 - 5), ty = o.At.Y - std::sin(o.Angle) * (o.Size / 2 - 5);
        b.At = {tx, ty};
        // The spire's tip is at height 42 (30 of tower and 12 of spire), so the pole starts just
        // below it.
        b.Height = 40;
        // The side of the battlefield decides the flag: churches in the left half of the picture
        // get variant 0, the others variant 1.
        b.Variant = Battle.Centre(h).X < Battle.Width / 2 ? 0 : 1;
        b.Hex = h;
        List.push_back(b);
        Perches.push_back({tx, ty - 40 * HeightScale});
    }
    int houseNumber = 0;
    for (int r = 0; r < Battle.Rows; ++r)
        for (int c = 0; c < Battle.Columns; ++c) {
            THex hex{c, r};
            if (Battle.LookOf(hex) != TLook::Village) continue;
            bool inCastle = false;
            // A village hex next to at least one courtyard hex counts as lying in the castle. It
            // gets a single large stone house close to its centre instead of up to three small
            // ones.
            for (int d = 1; d <= 6; ++d)
                if (Battle.Inside(TBattle::Neighbour(hex, d)) && Battle.LookOf(TBattle::Neighbour(hex, d)) == TLook::Courtyard)
                    inCastle = true;
            bool burning = std::find(Battle.Art.Burning.begin(), Battle.Art.Burning.end(), hex) != Battle.Art.Burning.end();
            TPoint ctr = Battle.Centre(hex);
            uint32_t h0 = Hash(uint32_t(c), uint32_t(r), seed);
            int placed = 0;
            // Up to 14 tries for the wanted number of houses. In a crowded hex the tries may run
            // out, leaving fewer houses or none. Each try has its own hash, so a failed one does
            // not disturb the position or size of the next.
            for (int k = 0; k < 14 && placed < (inCastle ? 1 : 3); ++k) {
                uint32_t h = Hash(h0, uint32_t(k));
                TObject o;
                o.Kind = TObjectKind::House;
                o.At = {ctr.X + (Rand(h, 1) - 0.5) * 30, ctr.Y + (Rand(h, 2) - 0.5) * 22};
                if (inCastle) o.At = {ctr.X + (Rand(h, 1) - 0.5) * 8, ctr.Y + (Rand(h, 2) - 0.5) * 6};
                o.Size = inCastle ? 34 : 22 + 8 * Rand(h, 3);
                o.Width = inCastle ? 17 : 13 + 4 * Rand(h, 4);
                TPoint at, dir;
                // With a road within 34 pixels the house lies along it, or across it in about 3 of
                // 10 cases. Otherwise it lies level or upright on the screen, turned by up to 0.15
                // radians either way so that the rows are not too regular.
                if (Terrain.Roads.Nearest(o.At.X, o.At.Y, ckRoad, at, dir) &&
                    std::hypot(at.X - o.At.X, at.Y - o.At.Y) < 34)
                    o.Angle = std::atan2(dir.Y, dir.X) + (Rand(h, 5) < 0.3 ? Pi / 2 : 0);
                else
                    o.Angle = (Rand(h, 5) < 0.5 ? 0 : Pi / 2) + (Rand(h, 6) - 0.5) * 0.3;
                // A house looks the same after half a turn, so the angle is brought between minus
                // and plus a quarter turn: 2.5 becomes about -0.64. The side wall along v then
                // faces down the screen, towards the camera.
                o.Angle = std::remainder(o.Angle, Pi);
                // Tested after size and angle are known. Because List already holds the houses of
                // earlier hexes, this also keeps houses of neighbouring hexes apart.
                if (!Free(o.At, o.Size * 0.42)) continue;
                o.Variant = inCastle ? 3 : int(Hash(h, 7) % 3); // roof: thatch, tiles, shingles; 3 stone and tiles
                o.Height = 9;
                o.Seed = h;
                o.Hex = hex;
                o.Tall = true;
                // Only the first house that found room burns, so a burning hex shows a single
                // fire.
                o.Burning = burning && placed == 0;
                List.push_back(o);
                ++placed;
                ++houseNumber;
            }
        }
}

void TObjects::PlaceTents() {
    const uint32_t seed = Battle.Art.Seed * 13u + 1u;
    int n = 0;
    for (THex hex : Battle.Art.Tents) {
        TPoint c = Battle.Centre(hex);
        uint32_t h0 = Hash(uint32_t(hex.Column), uint32_t(hex.Row), seed);
        int placed = 0;
        // Up to eight tries for two tents.
        for (int k = 0; k < 8 && placed < 2; ++k) {
            uint32_t h = Hash(h0, uint32_t(k));
            TObject o;
            o.Kind = TObjectKind::Tent;
            o.At = {c.X + (Rand(h, 1) - 0.5) * 26, c.Y + (Rand(h, 2) - 0.5) * 18};
            o.Size = 19 + 5 * Rand(h, 3);
            o.Width = 13 + 3 * Rand(h, 4);
            o.Angle = (Rand(h, 5) < 0.5 ? 0 : Pi / 2) + (Rand(h, 6) - 0.5) * 0.4;
            o.Height = 13;
            o.Variant = int(Hash(h, 7) % 3);
            // A tent must also stay within its own hex, since its centre may be thrown up to 13
            // pixels sideways and 9 down or up.
            if (!Free(o.At, o.Size * 0.45) || Battle.HexAt(o.At.X, o.At.Y) != hex) continue;
            o.Seed = h;
            o.Hex = hex;
            o.Tall = true;
            List.push_back(o);
            ++placed;
        }
        // The first tent hex gets a banner and then every third one after it, counted in the art
        // file's order and whether or not a tent found room.
        if (n++ % 3 == 0) {
            TObject b;
            b.Kind = TObjectKind::Banner;
            b.At = {c.X + 2, c.Y + 4};
            b.Height = 4;
            b.Variant = 0;
            b.Hex = hex;
            List.push_back(b);
        }
    }
}

void TObjects::PlaceBridges() {
    for (int r = 0; r < Battle.Rows; ++r)
        for (int c = 0; c < Battle.Columns; ++c) {
            THex hex{c, r};
            if (Battle.LookOf(hex) != TLook::Bridge) continue;
            TObject o;
            o.Kind = TObjectKind::Bridge;
            o.At = Battle.Centre(hex);
            // dir starts out level, so the bridge still has a direction if the search sets none.
            TPoint at, dir{1, 0};
            Terrain.Roads.Nearest(o.At.X, o.At.Y, ckRoad, at, dir);
            // The deck reaches 30 times dir to either side of the hex centre. With a dir of length
            // one that makes 60 pixels, more than the 48 a hex is wide, so the ends rest on the
            // banks.
            o.A = {o.At.X - dir.X * 30, o.At.Y - dir.Y * 30};
            o.B = {o.At.X + dir.X * 30, o.At.Y + dir.Y * 30};
            o.Width = 16;
            o.Height = 6;
            o.Hex = hex;
            o.Seed = Hash(uint32_t(c), uint32_t(r), 0xb41d);
            List.push_back(o);
        }
}

void TObjects::PlaceCastle() {
    // Without towers there is no middle to tell inside from outside, and the whole castle is left
    // out, keeps included.
    if (Battle.Art.Towers.empty()) return;
    // The castle's middle: the outside of a wall is the side away from it.
    TPoint mid{0, 0};
    for (const TTower& t : Battle.Art.Towers) {
        TPoint p = Battle.Centre(t.Hex);
        mid.X += p.X / double(Battle.Art.Towers.size());
        mid.Y += p.Y / double(Battle.Art.Towers.size());
    }
    // Walls are straight lines between two tower centres, cut into one piece per hex so that each
    // piece can carry the damage of its own target. The two towers must be in different hexes, or
    // the length would be zero and the direction undefined.
    for (const TWallRun& run : Battle.WallRuns) {
        TPoint p = Battle.Centre(Battle.Art.Towers[size_t(run.FromTower)].Hex);
        TPoint q = Battle.Centre(Battle.Art.Towers[size_t(run.ToTower)].Hex);
        double len = std::hypot(q.X - p.X, q.Y - p.Y);
        TPoint u{(q.X - p.X) / len, (q.Y - p.Y) / len};
        TPoint n{-u.Y, u.X};
        TPoint m{(p.X + q.X) / 2, (p.Y + q.Y) / 2};
        // The normal is turned to point away from the castle's middle: if its product with the
        // line from that middle to the wall's middle is negative, it points inwards and is
        // flipped. DrawWall puts battlements, gate and rubble on this side.
        if ((m.X - mid.X) * n.X + (m.Y - mid.Y) * n.Y < 0) n = {-n.X, -n.Y};
        // One piece per hex, where the line runs through it.
        const int steps = int(len);
        // Walks the line pixel by pixel and closes a piece whenever the hex changes. With towers
        // 144 pixels apart in one row, the hex changes near 24, 72 and 120, giving pieces from 24
        // to 72 and from 72 to 120. The stretches in the tower hexes are left out because those
        // hexes are not in the run.
        int start = 0;
        THex cur = Battle.HexAt(p.X, p.Y);
        for (int k = 1; k <= steps; ++k) {
            THex h = Battle.HexAt(p.X + u.X * k, p.Y + u.Y * k);
            // The last step closes the piece even though the hex has not changed, or the final
            // stretch would be lost.
            if (h == cur && k < steps) continue;
            if (std::find(run.Hexes.begin(), run.Hexes.end(), cur) != run.Hexes.end()) {
                TObject o;
                o.Kind = TObjectKind::WallPiece;
                o.A = {p.X + u.X * start, p.Y + u.Y * start};
                o.B = {p.X + u.X * k, p.Y + u.Y * k};
                o.At = {(o.A.X + o.B.X) / 2, (o.A.Y + o.B.Y) / 2};
                o.Width = 14;
                o.Height = 28;
                o.Outward = n;
                o.Hex = cur;
                // The target whose fall opens this hex, or -1 for a wall that cannot be broken.
                // Drawing code must test for the -1 before using it as an index.
                o.Target = Battle.SegmentOf[Battle.Index(cur)];
                o.Gate = Battle.IsGate(cur);
                // Seeded by the hex alone, so a piece keeps its stones and cracks from one damage
                // level to the next and only gains damage.
                o.Seed = Hash(uint32_t(cur.Column), uint32_t(cur.Row), 0x3a11);
                o.Tall = true;
                List.push_back(o);
            }
            start = k;
            cur = h;
        }
    }
    int index = 0;
    for (const TTower& t : Battle.Art.Towers) {
        TObject o;
        o.Kind = TObjectKind::Tower;
        o.At = Battle.Centre(t.Hex);
        o.Size = t.Shape == TTowerShape::Round ? 15 : 13;
        o.Height = t.Shape == TTowerShape::Round ? 42 : 46;
        // Round towers alternate between flat tops and cone roofs by their place in the art file's
        // list. Square towers count in that alternation as well, so inserting one changes the
        // roofs after it.
        o.Variant = t.Shape == TTowerShape::Round ? (index % 2 ? 1 : 0) : 2; // 1: a cone roof; 2 square
        o.Hex = t.Hex;
        o.Seed = Hash(uint32_t(t.Hex.Column), uint32_t(t.Hex.Row), 0x70e7);
        o.Tall = true;
        List.push_back(o);
        // The highest point, where a bird can sit: the tip of the cone, 22 above the wall, or the
        // top of the merlons, 5 above it. Both numbers must match those in DrawTower.
        double top = o.Height + (o.Variant == 1 ? 22 : 5);
        Perches.push_back({o.At.X, o.At.Y - top * HeightScale});
        // A cone roof leaves no place for a pole, so of every third tower only those with a flat
        // top get a banner.
        if (o.Variant != 1 && index % 3 == 0) {
            TObject b;
            b.Kind = TObjectKind::Banner;
            b.At = {o.At.X, o.At.Y};
            b.Height = o.Height;
            b.Variant = 1;
            b.Hex = t.Hex;
            List.push_back(b);
        }
        ++index;
    }
    for (THex k : Battle.Art.Keeps) {
        TObject o;
        o.Kind = TObjectKind::Keep;
        o.At = Battle.Centre(k);
        // The drawing sits 4 pixels above the hex centre while Hex keeps the real position.
        o.At.Y -= 4;
        o.Size = 38;
        o.Height = 58;
        o.Hex = k;
        o.Seed = Hash(uint32_t(k.Column), uint32_t(k.Row), 0x6eef);
        o.Tall = true;
        List.push_back(o);
        TObject b;
        b.Kind = TObjectKind::Banner;
        b.At = {o.At.X - 6, o.At.Y - 6};
        b.Height = 68;
        b.Variant = 1;
        b.Hex = k;
        List.push_back(b);
        Perches.push_back({o.At.X + 8, o.At.Y - 50 * HeightScale});
    }
}

void TObjects::Finish() {
    // The box from X0, Y0 to X1, Y1 must hold everything drawn for the object, raised parts and
    // shadow included, as Draw and DrawShadows skip objects by it. Too small a box leaves objects
    // cut off at the edges of a redrawn part. The shadow's reach is added at the right and lower
    // edges only, which relies on ShadowX and ShadowY not being negative.
    for (TObject& o : List) {
        double r = o.Size, h = o.Height;
        switch (o.Kind) {
        case TObjectKind::Tree:
        case TObjectKind::Pine: {
            // A tree's height follows from its crown: a size of 10 gives 21. DrawTree and Shadow
            // read the stored height, so they depend on Finish having run.
            h = o.Size * 1.7 + 4;
            o.Height = h;
            o.X0 = o.At.X - r - 2;
            o.X1 = o.At.X + r + 2 + h * ShadowX + r;
            o.Y0 = o.At.Y - h * HeightScale - r - 2;
            o.Y1 = o.At.Y + r + 2 + h * ShadowY;
            o.Depth = o.At.Y;
            break;
        }
        case TObjectKind::Bush:
        case TObjectKind::Rock:
        case TObjectKind::Reeds:
            o.Height = o.Kind == TObjectKind::Reeds ? 7 : o.Size * 1.2;
            o.X0 = o.At.X - r - 2;
            o.X1 = o.At.X + r * 2 + 4;
            o.Y0 = o.At.Y - r - o.Height - 2;
            o.Y1 = o.At.Y + r * 2 + 4;
            o.Depth = o.At.Y;
            break;
        case TObjectKind::WallPiece:
        case TObjectKind::Bridge: {
            double reach = o.Width + 14;
            o.X0 = std::min(o.A.X, o.B.X) - reach;
            o.X1 = std::max(o.A.X, o.B.X) + reach + o.Height * ShadowX;
            o.Y0 = std::min(o.A.Y, o.B.Y) - reach - (o.Height + 6) * HeightScale;
            o.Y1 = std::max(o.A.Y, o.B.Y) + reach + o.Height * ShadowY;
            // A wall is sorted by the front foot of its lower end, so that things before it cover
            // it. With ends at y 100 and 136, a width of 14 and an outward Y of 0.8, the depth is
            // 136 + 7 x 0.8 = 141.6.
            o.Depth = std::max(o.A.Y, o.B.Y) + o.Width / 2 * std::abs(o.Outward.Y);
            // A bridge is moved 40 pixels back in the order, so what stands on or beside it is
            // drawn over it.
            if (o.Kind == TObjectKind::Bridge) o.Depth = std::min(o.A.Y, o.B.Y) - 40; // lies on the water
            break;
        }
        default: {
            double reach = std::max(o.Size, o.Width) + 8;
            double top = o.Height + 30;
            o.X0 = o.At.X - reach;
            o.X1 = o.At.X + reach + top * ShadowX;
            o.Y0 = o.At.Y - reach - top * HeightScale;
            o.Y1 = o.At.Y + reach + top * ShadowY;
            // Moves the sorting line from the centre towards the front of the footprint: 7.5
            // pixels for a round tower of size 15, 5.1 for a building 17 wide.
            o.Depth = o.At.Y + (o.Kind == TObjectKind::Tower ? o.Size * 0.5 : o.Width * 0.3);
            // A banner replaces the bounds just worked out with a small box at the height of its
            // pole. The 40 added to the depth make it come after the tower, church or keep it
            // flies from, whose own depth lies close to the same point.
            if (o.Kind == TObjectKind::Banner) {
                o.X0 = o.At.X - 4;
                o.X1 = o.At.X + 20;
                o.Y0 = o.At.Y - o.Height * HeightScale - 26;
                o.Y1 = o.At.Y - o.Height * HeightScale + 2;
                o.Depth = o.At.Y + 40;
            }
        }
        }
    }
    // Back to front order is what lets Draw cover far things with near ones. The stable sort keeps
    // objects of equal depth in the order they were placed, so the picture does not depend on the
    // library's sort.
    std::stable_sort(List.begin(), List.end(), [](const TObject& a, const TObject& b) { return a.Depth < b.Depth; });
    // Done after the sort because these are positions in List. Banners leads from a banner's
    // number to its object, and the object's Banner field leads back and picks its phase in the
    // scene state. Adding to List or sorting it again would break both, and the chimneys' indexes
    // too.
    Banners.clear();
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].Kind == TObjectKind::Banner) {
            List[i].Banner = int(Banners.size());
            Banners.push_back(i);
        }
    // Chimneys and fires, and the ridges as perches.
    for (size_t i = 0; i < List.size(); ++i) {
        const TObject& o = List[i];
        if (o.Kind != TObjectKind::House) continue;
        TPoint u{std::cos(o.Angle), std::sin(o.Angle)};
        TPoint v{-u.Y, u.X};
        // Takes the side of the roof nearer the camera, by the same rule as DrawHouse, so that
        // smoke rises from the chimney that is drawn.
        if (v.Y < 0) v = {-v.X, -v.Y};
        double ridge = o.Height + o.Width * 0.55;
        if (o.Burning) {
            // A burning house has no chimney. Its smoke starts 4 pixels above the middle of the
            // ridge, and the flag marks it as a fire.
            Chimneys.push_back({{o.At.X, o.At.Y - ridge * HeightScale - 4}, int(i), true});
        } else {
            // Position and height repeat the chimney in DrawHouse: 0.28 of the length along the
            // ridge, 0.22 of the width down the slope, its top 3 above the ridge. For a house 13
            // wide and 9 high the ridge is at 9 + 13 x 0.55 = 16.15 and the smoke starts at 19.15.
            TPoint base{o.At.X + u.X * o.Size * 0.28 + v.X * o.Width * 0.22, o.At.Y + u.Y * o.Size * 0.28 + v.Y * o.Width * 0.22};
            double top = ridge + 3;
            Chimneys.push_back({{base.X, base.Y - top * HeightScale}, int(i), false});
        }
        // Goes by the position in the sorted list, so about a third of the houses offer their
        // ridge as a perch.
        if (i % 3 == 0) Perches.push_back({o.At.X, o.At.Y - ridge * HeightScale});
    }
    // A few tree tops at the edges of the woods.
    int n = 0;
    // About one ordinary broad-leaved tree in 61 is taken, up to eight. As the list is in depth
    // order, these come from the top of the picture first.
    for (const TObject& o : List)
        if ((o.Kind == TObjectKind::Tree) && o.Variant == 0 && (Hash(o.Seed, 99) % 61) == 0 && n < 8) {
            Perches.push_back({o.At.X, o.At.Y - o.Height * HeightScale - o.Size * 0.3});
            ++n;
        }
}

// ---- Drawing ----

void TObjects::DrawShadows(cairo_t* cr, const TRect& origin, const TRect& near, const TSceneState& s) const {
    // Objects keep battlefield coordinates. Moving by the origin puts that rectangle's corner at
    // the surface's corner, so a part of the field can be drawn on a surface of its own.
    cairo_save(cr);
    cairo_translate(cr, -origin.X, -origin.Y);
    for (const TObject& o : List)
        if (near.Meets(o.X0 - 8, o.Y0 - 8, o.X1 + 8, o.Y1 + 8)) Shadow(cr, o, s);
    cairo_restore(cr);
}

void TObjects::Shadow(cairo_t* cr, const TObject& o, const TSceneState& s) const {
    switch (o.Kind) {
    case TObjectKind::Tree:
    case TObjectKind::Pine: {
        // The crown's shadow is cast from three quarters of the tree's height, near the middle of
        // the crown, and the trunk's own shadow is left out.
        double h = o.Height * 0.75;
        ShadowEllipse(cr, o.At.X + h * ShadowX, o.At.Y + h * ShadowY, o.Size * 0.95, o.Size * 0.75, 0.55);
        break;
    }
    case TObjectKind::Bush:
        ShadowEllipse(cr, o.At.X + o.Size * 0.8, o.At.Y + o.Size * 0.6, o.Size, o.Size * 0.7, 0.45);
        break;
    case TObjectKind::Rock:
        ShadowEllipse(cr, o.At.X + o.Size * 0.6, o.At.Y + o.Size * 0.5, o.Size * 1.1, o.Size * 0.8, o.Variant == 1 ? 0.3 : 0.5);
        break;
    case TObjectKind::House:
    case TObjectKind::Church:
    case TObjectKind::Tent: {
        // The footprint swept towards the shadow's fall, as far as the ridge's height.
        double ridge = o.Kind == TObjectKind::Church ? 22 : o.Height;
        TPoint u{std::cos(o.Angle), std::sin(o.Angle)}, v{-u.Y, u.X};
        double hl = o.Size / 2, hw = o.Width / 2;
        // The four corners of the footprint in order round it, so that corners i and i + 1 share
        // an edge.
        TPoint p[4] = {{o.At.X - u.X * hl - v.X * hw, o.At.Y - u.Y * hl - v.Y * hw},
                       {o.At.X + u.X * hl - v.X * hw, o.At.Y + u.Y * hl - v.Y * hw},
                       {o.At.X + u.X * hl + v.X * hw, o.At.Y + u.Y * hl + v.Y * hw},
                       {o.At.X - u.X * hl + v.X * hw, o.At.Y - u.Y * hl + v.Y * hw}};
        double sx = ridge * ShadowX, sy = ridge * ShadowY;
        cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
        // Each edge is swept along the shadow's direction into a four-cornered patch. Together the
        // patches cover the shadow whichever way the building is turned, without working out which
        // edges face the light.
        for (int i = 0; i < 4; ++i) {
            TPoint a = p[i], b = p[(i + 1) % 4];
            cairo_move_to(cr, a.X, a.Y);
            cairo_line_to(cr, b.X, b.Y);
            cairo_line_to(cr, b.X + sx, b.Y + sy);
            cairo_line_to(cr, a.X + sx, a.Y + sy);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        if (o.Kind == TObjectKind::Church) {
            // The church tower's shadow is added apart, as it is much longer than the nave's: a
            // strip cast from height 40 with a soft round end. The point matches the tower's place
            // in PlaceHouses and DrawChurch.
            TPoint t{o.At.X - u.X * (hl - 5), o.At.Y - u.Y * (hl - 5)};
            ShadowEllipse(cr, t.X + 40 * ShadowX, t.Y + 40 * ShadowY, 8, 7, 0.55);
            cairo_move_to(cr, t.X - 6, t.Y - 4);
            cairo_line_to(cr, t.X + 6, t.Y + 4);
            cairo_line_to(cr, t.X + 6 + 40 * ShadowX, t.Y + 4 + 40 * ShadowY);
            cairo_line_to(cr, t.X - 6 + 40 * ShadowX, t.Y - 4 + 40 * ShadowY);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        break;
    }
    case TObjectKind::WallPiece: {
        // A wall without a target, or one the scene state holds no level for, counts as undamaged.
        int level = o.Target >= 0 && size_t(o.Target) < s.Damage.size() ? s.Damage[size_t(o.Target)] : 0;
        // Once the target has fallen the shadow is that of something 5 high instead of 28, so this
        // must be redrawn together with the wall.
        double h = level >= FallenLevel ? 5 : o.Height;
        TPoint u{o.B.X - o.A.X, o.B.Y - o.A.Y};
        double l = std::hypot(u.X, u.Y);
        u = {u.X / l, u.Y / l};
        TPoint v{-u.Y, u.X};
        double hw = o.Width / 2;
        TPoint a1{o.A.X - v.X * hw, o.A.Y - v.Y * hw}, b1{o.B.X - v.X * hw, o.B.Y - v.Y * hw};
        TPoint a2{o.A.X + v.X * hw, o.A.Y + v.Y * hw}, b2{o.B.X + v.X * hw, o.B.Y + v.Y * hw};
        double sx = h * ShadowX, sy = h * ShadowY;
        cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
        cairo_move_to(cr, a1.X, a1.Y);
        cairo_line_to(cr, b1.X, b1.Y);
        cairo_line_to(cr, b2.X, b2.Y);
        cairo_line_to(cr, b2.X + sx, b2.Y + sy);
        cairo_line_to(cr, a2.X + sx, a2.Y + sy);
        cairo_line_to(cr, a1.X + sx, a1.Y + sy);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    }
    case TObjectKind::Tower:
    case TObjectKind::Keep: {
        // Variant 1 has a cone roof, of which 14 of its 22 pixels are counted, since the tip
        // throws hardly any shadow.
        double h = o.Height + (o.Variant == 1 ? 14 : 0);
        // The keep is square but casts a round shadow. Its radius of 0.62 x 38, about 23.6, lies
        // between half its side (19) and half its diagonal (about 26.9).
        double r = o.Kind == TObjectKind::Keep ? o.Size * 0.62 : o.Size;
        cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
        double ang = std::atan2(ShadowY, ShadowX);
        cairo_arc(cr, o.At.X, o.At.Y, r, ang - Pi / 2, ang + Pi / 2);
        cairo_arc(cr, o.At.X + h * ShadowX, o.At.Y + h * ShadowY, r * 0.9, ang + Pi / 2, ang - Pi / 2 + 2 * Pi);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    }
    case TObjectKind::Bridge: {
        TPoint u{o.B.X - o.A.X, o.B.Y - o.A.Y};
        double l = std::hypot(u.X, u.Y);
        u = {u.X / l, u.Y / l};
        TPoint v{-u.Y, u.X};
        double hw = o.Width / 2 + 1, h = 7;
        // The deck casts a narrow band moved by a height of 7, one pixel wider on both sides than
        // the deck itself.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_move_to(cr, o.A.X + v.X * hw + h * ShadowX, o.A.Y + v.Y * hw + h * ShadowY);
        cairo_line_to(cr, o.B.X + v.X * hw + h * ShadowX, o.B.Y + v.Y * hw + h * ShadowY);
        cairo_line_to(cr, o.B.X - v.X * hw + h * ShadowX, o.B.Y - v.Y * hw + h * ShadowY);
        cairo_line_to(cr, o.A.X - v.X * hw + h * ShadowX, o.A.Y - v.Y * hw + h * ShadowY);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    }
    default: break;
    }
}

void TObjects::Draw(cairo_t* cr, const TRect& origin, const TRect& part, const TSceneState& s) const {
    cairo_save(cr);
    cairo_translate(cr, -origin.X, -origin.Y);
    // Relies on List being sorted by Finish: objects are painted over one another from back to
    // front. Objects whose box misses the part are skipped, with a pixel to spare for soft edges.
    // No clip is set here, so an object that touches the part is drawn whole.
    for (const TObject& o : List)
        if (part.Meets(o.X0 - 1, o.Y0 - 1, o.X1 + 1, o.Y1 + 1)) DrawObject(cr, o, s, TPen::Paint);
    cairo_restore(cr);
}

void TObjects::DrawObject(cairo_t* cr, const TObject& o, const TSceneState& s, TPen pen) const {
    // The Merlons pen picks out the battlements alone, and only wall pieces have any that are
    // drawn separately.
    if (pen == TPen::Merlons && o.Kind != TObjectKind::WallPiece) return;
    switch (o.Kind) {
    case TObjectKind::Tree:
    case TObjectKind::Pine: DrawTree(cr, o, pen); break;
    case TObjectKind::House: DrawHouse(cr, o, pen); break;
    case TObjectKind::Church: DrawChurch(cr, o, pen); break;
    case TObjectKind::Tent: DrawTent(cr, o, pen); break;
    case TObjectKind::Bridge: DrawBridge(cr, o, pen); break;
    case TObjectKind::WallPiece:
        DrawWall(cr, o, o.Target >= 0 && size_t(o.Target) < s.Damage.size() ? s.Damage[size_t(o.Target)] : 0, pen);
        break;
    case TObjectKind::Tower: DrawTower(cr, o, pen); break;
    case TObjectKind::Keep: DrawKeep(cr, o, pen); break;
    case TObjectKind::Banner: {
        // A banner without an entry in the scene state is drawn in phase 0. A negative phase means
        // the banner is not drawn at all, which lets a caller paint the field without it.
        int phase = o.Banner >= 0 && size_t(o.Banner) < s.BannerPhase.size() ? s.BannerPhase[size_t(o.Banner)] : 0;
        if (phase >= 0) DrawBanner(cr, o, phase, pen);
        break;
    }
    default: DrawSmall(cr, o, pen); break;
    }
}

void TObjects::DrawTree(cairo_t* cr, const TObject& o, TPen pen) const {
    const uint32_t h = o.Seed;
    const double r = o.Size, x = o.At.X, y = o.At.Y;
    if (o.Kind == TObjectKind::Pine) {
        // A conifer from above: stacked rings of spiky boughs, darker below.
        TRgb base = Blend(Rgb(34, 62, 40), Rgb(48, 74, 40), Rand(h, 11));
        Source(cr, Rgb(52, 38, 26), 1, pen);
        cairo_rectangle(cr, x - 1, y - 6, 2, 6);
        cairo_fill(cr);
        // Three rings, each smaller and higher, drawn from the lowest up. A pine of size 8 is 17.6
        // high and gets rings of radius 8, 5.76 and 3.52 at heights of about 6.2, 10 and 13.9.
        for (int layer = 0; layer < 3; ++layer) {
            double lr = r * (1.0 - 0.28 * layer), z = o.Height * (0.35 + 0.22 * layer);
            double cy = y - z * HeightScale;
            int spikes = 9 + int(Hash(h, uint32_t(layer)) % 3);
            double turn = Rand(h, uint32_t(20 + layer)) * 2 * Pi;
            cairo_new_path(cr);
            for (int k = 0; k < spikes * 2; ++k) {
                // Even points are tips at 0.92 to 1.04 of the ring's radius, odd ones notches at
                // 0.62, which gives the star shape. The index for Rand moves on by 40 per ring so
                // that the rings differ.
                double a = turn + k * Pi / spikes, rr = (k & 1) ? lr * 0.62 : lr * (0.92 + 0.12 * Rand(h, uint32_t(k + 40 * layer)));
                double px = x + std::cos(a) * rr, py = cy + std::sin(a) * rr * 0.92;
                if (k == 0) cairo_move_to(cr, px, py);
                else cairo_line_to(cr, px, py);
            }
            cairo_close_path(cr);
            // For a silhouette the filled ring is enough, so the shading below is skipped, but the
            // next rings must still be added.
            if (pen != TPen::Paint) {
                Source(cr, base, 1, pen);
                cairo_fill(cr);
                continue;
            }
            // The boughs dark, lit on the side towards the light.
            TRgb lit = Times(base, 1.22 + 0.08 * layer), dark = Times(base, 0.66 + 0.08 * layer);
            cairo_set_source_rgb(cr, dark.R, dark.G, dark.B);
            // Keeps the path after filling so that the same star can be outlined.
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0.05, 0.1, 0.06, 0.35);
            cairo_set_line_width(cr, 0.6);
            cairo_stroke(cr);
            cairo_new_path(cr);
            // The lit star uses the same turn and number of spikes, so its points follow those of
            // the dark one. It is smaller and moved up and left, leaving the dark boughs showing
            // round it.
            for (int k = 0; k < spikes * 2; ++k) {
                double a = turn + k * Pi / spikes;
                double rr = ((k & 1) ? lr * 0.5 : lr * 0.78) * (0.55 + 0.45 * std::max(0.0, -std::cos(a - 3.93)));
                double px = x - lr * 0.16 + std::cos(a) * rr, py = cy - lr * 0.18 + std::sin(a) * rr * 0.92;
                if (k == 0) cairo_move_to(cr, px, py);
                else cairo_line_to(cr, px, py);
            }
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, lit.R, lit.G, lit.B, 0.9);
            cairo_fill(cr);
        }
        return;
    }
    // A broad-leaved tree: a trunk and a crown of overlapping clumps, lit from the upper
    // left, with a speckle of leaves.
    TRgb base = o.Variant == 1 ? Blend(Rgb(74, 104, 44), Rgb(96, 116, 50), Rand(h, 11))
              : o.Variant == 2 ? Blend(Rgb(94, 112, 60), Rgb(112, 124, 70), Rand(h, 11))
                               : Blend(Rgb(52, 86, 36), Rgb(80, 104, 42), Rand(h, 11));
    // About one ordinary tree in fifty takes an autumn colour. Its own index for Rand leaves the
    // other trees' colours alone.
    if (o.Variant == 0 && Rand(h, 12) < 0.02) base = Rgb(128, 116, 48); // a tree turning early
    // Height of the crown's centre: a tree of size 10 is 21 high, and its crown is centred at
    // 15.5. The trunk runs from the ground up to there and is covered by the crown.
    const double zc = o.Height - r * 0.55;
    const double cx = x, cy = y - zc * HeightScale;
    Source(cr, Rgb(66, 50, 34), 1, pen);
    cairo_move_to(cr, x - r * 0.14, y);
    cairo_line_to(cr, x + r * 0.14, y);
    cairo_line_to(cr, x + r * 0.1, cy);
    cairo_line_to(cr, x - r * 0.1, cy);
    cairo_close_path(cr);
    cairo_fill(cr);
    const int clumps = 6;
    // Six clumps in a ring and one more in the middle, held at index clumps. That is why the
    // arrays have one place extra and the later loops run up to and including clumps.
    double bx[clumps + 1], by[clumps + 1], br[clumps + 1];
    for (int k = 0; k < clumps; ++k) {
        double a = k * 2 * Pi / clumps + Rand(h, uint32_t(k + 1)) * 0.8;
        bx[k] = cx + std::cos(a) * r * 0.45;
        by[k] = cy + std::sin(a) * r * 0.38;
        br[k] = r * (0.5 + 0.14 * Rand(h, uint32_t(k + 30)));
    }
    bx[clumps] = cx - r * 0.08;
    by[clumps] = cy - r * 0.12;
    br[clumps] = r * 0.62;
    cairo_new_path(cr);
    for (int k = 0; k <= clumps; ++k) {
        // Begins each circle afresh, as cairo would otherwise draw a line from the end of one
        // circle to the start of the next.
        cairo_new_sub_path(cr);
        cairo_arc(cr, bx[k], by[k], br[k], 0, 2 * Pi);
    }
    Source(cr, Times(base, 0.62), 1, pen);
    // The clumps overlap within one path. With the winding rule the overlaps are filled, where the
    // even-odd rule would leave holes in the crown.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (pen != TPen::Paint) {
        cairo_fill(cr);
        return;
    }
    cairo_fill(cr);
    // Each clump lit on its upper left side: a lighter disc towards the light and a brighter
    // one inside it, each inside the clump's circle (flat fills: gradients cost too much
    // for thousands of trees).
    for (int k = 0; k <= clumps; ++k) {
        TRgb mid = Times(base, 0.92), lit = Times(base, 1.22);
        cairo_set_source_rgb(cr, mid.R, mid.G, mid.B);
        cairo_arc(cr, bx[k] - br[k] * 0.12, by[k] - br[k] * 0.14, br[k] * 0.84, 0, 2 * Pi);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, lit.R, lit.G, lit.B, 0.85);
        cairo_arc(cr, bx[k] - br[k] * 0.3, by[k] - br[k] * 0.34, br[k] * 0.5, 0, 2 * Pi);
        cairo_fill(cr);
    }
    // Leaves: light flecks above, dark ones below, each shade in one path.
    for (int tone = 0; tone < 3; ++tone) {
        cairo_new_path(cr);
        for (int k = 0; k < int(r * 3.2); ++k) {
            // The square root spreads the flecks evenly over the disc; without it they would crowd
            // towards the centre.
            double a = Rand(h, uint32_t(100 + k)) * 2 * Pi, d = std::sqrt(Rand(h, uint32_t(200 + k))) * r * 0.85;
            double px = cx + std::cos(a) * d, py = cy + std::sin(a) * d * 0.8;
            // Grows upwards and to the left, where the light comes from. A fleck 0.3 of the radius
            // straight above the centre scores 0.3 and is light; the same distance below scores
            // -0.3 and is dark.
            double upness = (cy - py) / r - (px - cx) / r * 0.5;
            int t = upness > 0.1 ? 0 : upness < -0.25 ? 2 : 1;
            if (t != tone) continue;
            double rr = 0.8 + 0.7 * Rand(h, uint32_t(300 + k));
            cairo_new_sub_path(cr);
            cairo_arc(cr, px, py, rr, 0, 2 * Pi);
        }
        TRgb c = tone == 0 ? Times(base, 1.35) : tone == 2 ? Times(base, 0.5) : Times(base, 0.85);
        cairo_set_source_rgba(cr, c.R, c.G, c.B, 0.7);
        cairo_fill(cr);
    }
    // A thin dark line round each clump, drawn over the shading, keeps neighbouring crowns apart
    // in a dense wood.
    cairo_new_path(cr);
    for (int k = 0; k <= clumps; ++k) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, bx[k], by[k], br[k], 0, 2 * Pi);
    }
    cairo_set_source_rgba(cr, 0.06, 0.1, 0.04, 0.3);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
}

void TObjects::DrawSmall(cairo_t* cr, const TObject& o, TPen pen) const {
    const uint32_t h = o.Seed;
    const double r = o.Size, x = o.At.X, y = o.At.Y;
    switch (o.Kind) {
    case TObjectKind::Bush: {
        TRgb base = Blend(Rgb(56, 84, 36), Rgb(84, 100, 44), Rand(h, 11));
        // Three overlapping balls, each with its own gradient. Its bright centre is moved up and
        // left so that they are lit from the same side as the trees.
        for (int k = 0; k < 3; ++k) {
            double a = Rand(h, uint32_t(k)) * 2 * Pi;
            double bx = x + std::cos(a) * r * 0.35, by = y - r * 0.6 + std::sin(a) * r * 0.3, br = r * (0.6 + 0.2 * Rand(h, uint32_t(k + 5)));
            cairo_pattern_t* g = cairo_pattern_create_radial(bx - br * 0.4, by - br * 0.4, 0, bx, by, br);
            TRgb lit = Times(base, 1.3), dark = Times(base, 0.65);
            cairo_pattern_add_color_stop_rgb(g, 0, lit.R, lit.G, lit.B);
            cairo_pattern_add_color_stop_rgb(g, 1, dark.R, dark.G, dark.B);
            if (pen == TPen::Paint) cairo_set_source(cr, g);
            else Source(cr, base, 1, pen);
            cairo_arc(cr, bx, by, br, 0, 2 * Pi);
            cairo_fill(cr);
            // The context holds its own reference to the pattern, so it is released here whether
            // or not it was used as the source.
            cairo_pattern_destroy(g);
        }
        break;
    }
    case TObjectKind::Rock: {
        cairo_new_path(cr);
        // Seven corners at uneven distances from the centre, between 0.75 and 1.1 of the size,
        // make each stone different. They are flattened to three quarters in height and raised a
        // little so that the rock sits on its point.
        for (int k = 0; k < 7; ++k) {
            double a = k * 2 * Pi / 7, rr = r * (0.75 + 0.35 * Rand(h, uint32_t(k)));
            double px = x + std::cos(a) * rr, py = y - r * 0.4 + std::sin(a) * rr * 0.75;
            if (k == 0) cairo_move_to(cr, px, py);
            else cairo_line_to(cr, px, py);
        }
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(x - r, y - r, x + r, y + r * 0.5);
        TRgb c = Blend(Rgb(150, 144, 130), Rgb(124, 118, 106), Rand(h, 9));
        TRgb lit = Times(c, 1.2), dark = Times(c, 0.62);
        cairo_pattern_add_color_stop_rgb(g, 0, lit.R, lit.G, lit.B);
        cairo_pattern_add_color_stop_rgb(g, 1, dark.R, dark.G, dark.B);
        if (pen == TPen::Paint) cairo_set_source(cr, g);
        else Source(cr, c, 1, pen);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        if (o.Variant == 1 && pen == TPen::Paint) {
            // Foam on the side the water comes from.
            cairo_set_source_rgba(cr, 0.9, 0.94, 0.92, 0.7);
            cairo_set_line_width(cr, 0.9);
            // With y pointing down, the angles from 1.1 to 1.9 pi pass over the top of the stone,
            // so the foam lies along its upper edge.
            cairo_arc(cr, x, y - r * 0.4, r * 1.25, Pi * 1.1, Pi * 1.9);
            cairo_stroke(cr);
        }
        break;
    }
    case TObjectKind::Reeds: {
        cairo_set_line_width(cr, 0.9);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // From 11 stalks for the smallest clump to 13 for the largest, as reeds are placed with a
        // size from 4 up to 7.
        int n = 7 + int(r);
        for (int k = 0; k < n; ++k) {
            double px = x + (Rand(h, uint32_t(k)) - 0.5) * r * 1.6, len = 4 + 4 * Rand(h, uint32_t(k + 50));
            // Lean from -1 to 1.5 pixels, so that more stalks bend to the right than to the left.
            double lean = (Rand(h, uint32_t(k + 90)) - 0.4) * 2.5;
            TRgb c = Blend(Rgb(112, 118, 60), Rgb(150, 136, 78), Rand(h, uint32_t(k + 130)));
            Source(cr, c, 0.95, pen);
            cairo_move_to(cr, px, y);
            cairo_line_to(cr, px + lean, y - len);
            cairo_stroke(cr);
            // Every fourth stalk, the first included, carries a brown head.
            if (k % 4 == 0) {
                Source(cr, Rgb(92, 64, 40), 1, pen);
                cairo_arc(cr, px + lean, y - len, 0.9, 0, 2 * Pi);
                cairo_fill(cr);
            }
        }
        break;
    }
    default: break;
    }
}

void TObjects::DrawHouse(cairo_t* cr, const TObject& o, TPen pen) const {
    const uint32_t h = o.Seed;
    // The ridge along u; the long walls face either way across it.
    TPoint c = o.At;
    // The ridge rises above the eaves by 0.55 of the width, so wider houses have higher roofs at
    // the same pitch: 9 + 17 x 0.55 = 18.35 for a width of 17. Finish uses the same formula for
    // smoke and perches.
    double ang = o.Angle, hl = o.Size / 2, hw = o.Width / 2, wallTop = o.Height, ridge = o.Height + o.Width * 0.55;
    TRgb wall = o.Variant == 3 ? Rgb(176, 166, 146) : Blend(Rgb(214, 204, 176), Rgb(188, 170, 138), Rand(h, 1));
    TRgb timber = Rgb(86, 62, 42);
    TRgb roof = o.Variant == 0 ? Rgb(164, 136, 78) : o.Variant == 1 || o.Variant == 3 ? Rgb(160, 78, 54) : Rgb(112, 94, 76);
    if (o.Burning) roof = Rgb(58, 46, 38);
    TVec u{std::cos(ang), std::sin(ang), 0}, v{-std::sin(ang), std::cos(ang), 0}, up{0, 0, 1};
    TVec o3{c.X, c.Y, 0};
    TVec p[4] = {o3 - u * hl - v * hw, o3 + u * hl - v * hw, o3 + u * hl + v * hw, o3 - u * hl + v * hw};
    // Walls: the long sides up to the eaves, the ends up to the ridge (gables).
    for (int i = 0; i < 4; ++i) {
        TVec a = p[i], b = p[(i + 1) % 4];
        // The corners run round the footprint from the long side at -v, so sides 1 and 3 are the
        // short ends, which carry the gables.
        bool gable = (i == 1 || i == 3);
        std::vector<TVec> f = {a, b, b + up * wallTop, a + up * wallTop};
        // The tip of the gable is the fourth point. The first three are still two corners of the
        // foot and one of the eaves, which Face needs for a correct normal.
        if (gable) f = {a, b, b + up * wallTop, (a + b) * 0.5 + up * ridge, a + up * wallTop};
        TVec n;
        // The wall itself is filled with either pen; timber, door and window follow only on a wall
        // that is seen and being painted.
        if (!Face(cr, f, wall, pen, &n) || pen != TPen::Paint) continue;
        // Timber framing and a door or window on the seen walls.
        PathOf(cr, f);
        cairo_save(cr);
        cairo_clip(cr);
        cairo_set_line_width(cr, 1.0);
        cairo_set_source_rgba(cr, timber.R, timber.G, timber.B, o.Variant == 3 ? 0.25 : 0.8);
        TVec dir = Unit3(b - a);
        double len = std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
        // Posts at both ends with one between on a gable and two on a long wall. The small
        // allowance keeps rounding from losing the post at the far end.
        for (double t = 0; t <= len + 0.1; t += len / (gable ? 2 : 3)) {
            TPoint q0 = Project(a + dir * t), q1 = Project(a + dir * t + up * wallTop);
            cairo_move_to(cr, q0.X, q0.Y);
            cairo_line_to(cr, q1.X, q1.Y);
        }
        TPoint m0 = Project(a + up * (wallTop * 0.55)), m1 = Project(b + up * (wallTop * 0.55));
        cairo_move_to(cr, m0.X, m0.Y);
        cairo_line_to(cr, m1.X, m1.Y);
        cairo_stroke(cr);
        // The opening starts between 0.3 and 0.7 of the way along. On a long wall it is a door
        // from the ground up, on a gable a small window from 2.5 to 4.8 high.
        double at = len * (0.3 + 0.4 * Rand(h, uint32_t(i + 3)));
        TVec d0 = a + dir * at;
        std::vector<TVec> door = gable ? std::vector<TVec>{d0 + up * 2.5, d0 + dir * 2.2 + up * 2.5, d0 + dir * 2.2 + up * 4.8, d0 + up * 4.8}
                                       : std::vector<TVec>{d0, d0 + dir * 3, d0 + dir * 3 + up * 5.2, d0 + up * 5.2};
        PathOf(cr, door);
        cairo_set_source_rgba(cr, 0.16, 0.11, 0.08, 0.9);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // The roof: two slopes from the ridge past the walls.
    const double over = 1.8;
    // The roof reaches 1.8 past the walls on all sides, and its lower edge hangs 1.2 below their
    // top, so that it overlaps them and no gap shows under the eaves.
    TVec r0 = o3 - u * (hl + over) + up * ridge, r1 = o3 + u * (hl + over) + up * ridge;
    TVec e0 = o3 - u * (hl + over) - v * (hw + over) + up * (wallTop - 1.2), e1 = o3 + u * (hl + over) - v * (hw + over) + up * (wallTop - 1.2);
    TVec f0 = o3 - u * (hl + over) + v * (hw + over) + up * (wallTop - 1.2), f1 = o3 + u * (hl + over) + v * (hw + over) + up * (wallTop - 1.2);
    std::vector<std::vector<TVec>> slopes = {{e0, e1, r1, r0}, {r0, r1, f1, f0}};
    // The slope facing away from the camera first.
    if (v.Y < 0) std::swap(slopes[0], slopes[1]);
    for (auto& sl : slopes) {
        TVec n;
        if (!Face(cr, sl, roof, pen, &n) || pen != TPen::Paint) continue;
        PathOf(cr, sl);
        cairo_save(cr);
        cairo_clip(cr);
        // Thatch in strokes down the slope, tiles and shingles in rows along it.
        TVec down = Unit3(sl[0] - sl[3]);
        if (sl[0].Z > sl[3].Z) down = Unit3(sl[3] - sl[0]);
        double len = 2 * (hl + over);
        if (o.Variant == 0) {
            cairo_set_line_width(cr, 0.7);
            // Short strokes, 1.4 per pixel of length, in two tones. They start up to 4.8 below the
            // ridge and run 4 further down; the clip cuts what falls outside the slope.
            for (int k = 0; k < int(len * 1.4); ++k) {
                double t = Rand(h, uint32_t(500 + k)) * len, s0 = Rand(h, uint32_t(700 + k)) * 0.6;
                TVec base = (sl[0].Z > sl[3].Z ? sl[0] : sl[3]);
                TVec start = base + Unit3(sl[1] - sl[0]) * t;
                TPoint a = Project(start + down * (s0 * 8)), b = Project(start + down * (s0 * 8 + 4));
                double tone = Rand(h, uint32_t(900 + k));
                cairo_set_source_rgba(cr, tone < 0.5 ? 0.3 : 0.9, tone < 0.5 ? 0.24 : 0.8, tone < 0.5 ? 0.12 : 0.5, 0.22);
                cairo_move_to(cr, a.X, a.Y);
                cairo_line_to(cr, b.X, b.Y);
                cairo_stroke(cr);
            }
        } else {
            cairo_set_line_width(cr, 0.6);
            cairo_set_source_rgba(cr, 0.1, 0.05, 0.03, 0.3);
            TVec top = sl[0].Z > sl[3].Z ? sl[0] : sl[3];
            TVec along = Unit3(sl[1] - sl[0]);
            // Rows every 1.8 down to a fixed 12, more than the narrower roofs have; the clip takes
            // off the surplus.
            for (double d = 1.8; d < 12; d += 1.8) {
                TPoint a = Project(top + down * d), b = Project(top + down * d + along * len);
                cairo_move_to(cr, a.X, a.Y);
                cairo_line_to(cr, b.X, b.Y);
            }
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    // The ridge line, and a chimney on the slope nearer the camera.
    if (pen == TPen::Paint) {
        TPoint a = Project(r0), b = Project(r1);
        cairo_set_source_rgba(cr, 0.15, 0.1, 0.06, 0.45);
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, a.X, a.Y);
        cairo_line_to(cr, b.X, b.Y);
        cairo_stroke(cr);
    }
    TPoint vv{v.X, v.Y};
    if (vv.Y < 0) vv = {-vv.X, -vv.Y};
    if (!o.Burning) {
        TPoint ch{c.X + u.X * o.Size * 0.28 + vv.X * o.Width * 0.22, c.Y + u.Y * o.Size * 0.28 + vv.Y * o.Width * 0.22};
        // Height of the roof where the chimney stands. It is 0.22 of the width, or 0.44 of the
        // half width, away from the ridge, so the roof has dropped by 0.44 of its rise there. With
        // a ridge at 16.15 and eaves at 9 that gives about 13, and the chimney starts 2 below to
        // be rooted in the roof.
        double zr = ridge - (ridge - wallTop) * 0.44;
        // Drawn with every pen, so the silhouette includes the chimney. The fire below is light
        // rather than a solid thing and is painted only.
        Box(cr, ch, ang, 1.6, 1.6, zr - 2, ridge + 3, Rgb(120, 96, 80), Rgb(60, 44, 36), pen);
    } else if (pen == TPen::Paint) {
        // Flames on the roof and the glow of the fire.
        TPoint f = Project(o3 + up * (ridge - 2));
        // The glow fades to nothing at 0.7 of the house's size, the same radius as the circle
        // filled with it, so it has no visible rim.
        cairo_pattern_t* g = cairo_pattern_create_radial(f.X, f.Y, 0, f.X, f.Y, o.Size * 0.7);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.6, 0.15, 0.7);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.4, 0.1, 0);
        cairo_set_source(cr, g);
        cairo_arc(cr, f.X, f.Y, o.Size * 0.7, 0, 2 * Pi);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        for (int k = 0; k < 7; ++k) {
            double fx = f.X + (Rand(h, uint32_t(40 + k)) - 0.5) * o.Size * 0.7, fy = f.Y + (Rand(h, uint32_t(50 + k)) - 0.5) * 4;
            double fh = 4 + 5 * Rand(h, uint32_t(60 + k));
            cairo_move_to(cr, fx - 2, fy);
            cairo_curve_to(cr, fx - 2, fy - fh * 0.5, fx, fy - fh * 0.7, fx + 0.5, fy - fh);
            cairo_curve_to(cr, fx + 1, fy - fh * 0.6, fx + 2.5, fy - fh * 0.4, fx + 2, fy);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 1, 0.55 + 0.3 * Rand(h, uint32_t(70 + k)), 0.1, 0.9);
            cairo_fill(cr);
        }
    }
}

void TObjects::DrawChurch(cairo_t* cr, const TObject& o, TPen pen) const {
    // The nave as a long house of stone, the tower at its west end with a spire.
    TObject nave = o;
    nave.Kind = TObjectKind::House;
    nave.Variant = 3;
    nave.Height = 11;
    nave.Burning = false;
    TPoint u{std::cos(o.Angle), std::sin(o.Angle)};
    nave.At = {o.At.X + u.X * 5, o.At.Y + u.Y * 5};
    nave.Size = o.Size - 10;
    TPoint t{o.At.X - u.X * (o.Size / 2 - 5), o.At.Y - u.Y * (o.Size / 2 - 5)};
    // The tower lies behind the nave or in front of it, as the camera sees them.
    auto tower = [&] {
        TRgb stone = Rgb(184, 176, 158);
        // No top is drawn, because the spire covers it.
        Box(cr, t, o.Angle, 5.5, 5.5, 0, 30, stone, stone, pen, false, pen == TPen::Paint ? o.Seed : 0);
        TVec c{t.X, t.Y, 30}, up{0, 0, 1};
        TVec uu{std::cos(o.Angle), std::sin(o.Angle), 0}, vv{-std::sin(o.Angle), std::cos(o.Angle), 0};
        // The spire's foot stands one pixel out beyond the tower's walls, and its corners run the
        // same way round as in Box, so that Face drops the sides turned away.
        TVec q[4] = {c - uu * 6.5 - vv * 6.5, c + uu * 6.5 - vv * 6.5, c + uu * 6.5 + vv * 6.5, c - uu * 6.5 + vv * 6.5};
        TVec apex = c + up * 12;
        std::vector<int> order = {0, 1, 2, 3};
        for (int i : order) Face(cr, {q[i], q[(i + 1) % 4], apex}, Rgb(96, 104, 118), pen);
        // Belfry openings.
        if (pen == TPen::Paint) {
            // Placed on the side towards the bottom of the screen, a tenth of a pixel in front of
            // the wall at half width 5.5. The fixed offset suits the angle of 0 that PlaceHouses
            // gives a church.
            TPoint w = Project(TVec{t.X, t.Y + 5.6, 25});
            cairo_set_source_rgba(cr, 0.1, 0.08, 0.07, 0.85);
            cairo_rectangle(cr, w.X - 1.5, w.Y - 2.5, 3, 4);
            cairo_fill(cr);
        }
    };
    // Whatever is further up the screen goes first. At angle 0 both lie at the same height, and
    // the tower is drawn after the nave.
    bool towerBehind = t.Y < nave.At.Y;
    if (towerBehind) tower();
    DrawHouse(cr, nave, pen);
    if (!towerBehind) tower();
}

void TObjects::DrawTent(cairo_t* cr, const TObject& o, TPen pen) const {
    TRgb cloth = o.Variant == 0 ? Rgb(222, 214, 190) : o.Variant == 1 ? Rgb(196, 72, 58) : Rgb(214, 196, 150);
    TVec u{std::cos(o.Angle), std::sin(o.Angle), 0}, v{-std::sin(o.Angle), std::cos(o.Angle), 0}, up{0, 0, 1};
    TVec c{o.At.X, o.At.Y, 0};
    double hl = o.Size / 2, hw = o.Width / 2, rh = o.Height;
    TVec r0 = c - u * hl + up * rh, r1 = c + u * hl + up * rh;
    TVec a0 = c - u * hl - v * hw, a1 = c + u * hl - v * hw, b0 = c - u * hl + v * hw, b1 = c + u * hl + v * hw;
    // Two slopes and two ends, the points ordered so that the normals face outwards. The swap
    // after it paints the far slope before the near one.
    std::vector<std::vector<TVec>> faces = {{a0, a1, r1, r0}, {r0, r1, b1, b0}, {a1, b1, r1}, {b0, a0, r0}};
    if (v.Y < 0) std::swap(faces[0], faces[1]);
    for (auto& f : faces) {
        if (!Face(cr, f, cloth, pen) || pen != TPen::Paint) continue;
        if (o.Variant == 2) {
            // Stripes.
            PathOf(cr, f);
            cairo_save(cr);
            cairo_clip(cr);
            cairo_set_source_rgba(cr, 0.7, 0.2, 0.15, 0.55);
            // The length is divided into six strips, and the second, fourth and sixth are
            // coloured. Stripes for both slopes are worked out on each face, and the clip keeps
            // them within the face being painted.
            for (int k = 1; k < 6; k += 2) {
                TVec s0 = c - u * hl + u * (o.Size * k / 6.0);
                std::vector<TVec> st = {s0 - v * hw, s0 + u * (o.Size / 6) - v * hw, s0 + u * (o.Size / 6) + up * rh,
                                        s0 + up * rh};
                std::vector<TVec> st2 = {s0 + v * hw, s0 + u * (o.Size / 6) + v * hw, s0 + u * (o.Size / 6) + up * rh,
                                         s0 + up * rh};
                PathOf(cr, st);
                cairo_fill(cr);
                PathOf(cr, st2);
                cairo_fill(cr);
            }
            cairo_restore(cr);
        }
    }
    if (pen == TPen::Paint) {
        TPoint a = Project(r0), b = Project(r1);
        cairo_set_source_rgba(cr, 0.3, 0.2, 0.1, 0.6);
        cairo_set_line_width(cr, 0.8);
        cairo_move_to(cr, a.X, a.Y);
        cairo_line_to(cr, b.X, b.Y);
        cairo_stroke(cr);
    }
}

void TObjects::DrawBridge(cairo_t* cr, const TObject& o, TPen pen) const {
    TPoint u{o.B.X - o.A.X, o.B.Y - o.A.Y};
    double len = std::hypot(u.X, u.Y);
    double ang = std::atan2(u.Y, u.X);
    TPoint c{(o.A.X + o.B.X) / 2, (o.A.Y + o.B.Y) / 2};
    TRgb stone = Rgb(170, 160, 140), deck = Rgb(150, 130, 100);
    // Piers and the deck; the arches show dark on the side towards the camera.
    Box(cr, c, ang, len / 2, o.Width / 2, -4, o.Height, stone, deck, pen, true, pen == TPen::Paint ? o.Seed : 0);
    TVec uu{std::cos(ang), std::sin(ang), 0}, vv{-std::sin(ang), std::cos(ang), 0};
    // Turns the cross direction towards the camera, so the arches go on the side that is seen and
    // the parapet on that side is drawn last.
    if (vv.Y < 0) vv = vv * -1;
    if (pen == TPen::Paint) {
        for (int k = 0; k < 3; ++k) {
            // The middles of three equal parts of the span. At a length of 60 they lie at -20, 0
            // and 20 with arches 15 wide and 7.5 high, which leaves piers 5 wide between them.
            double t = -len / 2 + len * (k + 0.5) / 3;
            TVec base{c.X + uu.X * t + vv.X * o.Width / 2, c.Y + uu.Y * t + vv.Y * o.Width / 2, -4};
            cairo_new_path(cr);
            for (int s = 0; s <= 12; ++s) {
                double a = Pi * s / 12;
                TPoint p = Project(base + uu * (std::cos(a) * len / 8) + TVec{0, 0, 1} * (std::sin(a) * 7.5));
                if (s == 0) cairo_move_to(cr, p.X, p.Y);
                else cairo_line_to(cr, p.X, p.Y);
            }
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 0.08, 0.1, 0.1, 0.8);
            cairo_fill(cr);
        }
    }
    // Parapets along both sides.
    for (int side = -1; side <= 1; side += 2) {
        // Centred 1.2 in from the edge with a half thickness of 1.2, so the outer face of the
        // parapet is flush with the side of the bridge.
        TPoint pc{c.X + vv.X * side * (o.Width / 2 - 1.2), c.Y + vv.Y * side * (o.Width / 2 - 1.2)};
        Box(cr, pc, ang, len / 2, 1.2, o.Height, o.Height + 3.5, stone, Times(stone, 1.08), pen);
    }
}

void TObjects::DrawWall(cairo_t* cr, const TObject& o, int level, TPen pen) const {
    const uint32_t h = o.Seed;
    TPoint d{o.B.X - o.A.X, o.B.Y - o.A.Y};
    double len = std::hypot(d.X, d.Y);
    double ang = std::atan2(d.Y, d.X);
    TPoint c{(o.A.X + o.B.X) / 2, (o.A.Y + o.B.Y) / 2};
    TRgb stone = Blend(Rgb(192, 184, 164), Rgb(178, 170, 150), Rand(h, 1));
    TVec u{d.X / len, d.Y / len, 0}, up{0, 0, 1};
    TVec out{o.Outward.X, o.Outward.Y, 0};
    const double hw = o.Width / 2, top = o.Height;
    // A fallen wall is replaced by rubble. A gate stays standing at that level and only loses its
    // doors, further down.
    if (level >= FallenLevel && !o.Gate) {
        if (pen == TPen::Merlons) return;
        // A breach: a low heap of broken stone across the gap, stones thrown out on both
        // sides, the stumps of the wall at its ends.
        for (int side = 0; side < 2; ++side) {
            // A stump 5 pixels long at either end, between 0.45 and 0.75 of the wall's height: for
            // a wall of 28 that is 12.6 to 21. They join the gap to the neighbouring pieces.
            double t0 = side == 0 ? 0 : len - 5;
            TPoint sc{o.A.X + u.X * (t0 + 2.5), o.A.Y + u.Y * (t0 + 2.5)};
            Box(cr, sc, ang, 2.5, hw, 0, top * (0.45 + 0.3 * Rand(h, uint32_t(side + 3))), stone, stone, pen, true, pen == TPen::Paint ? h : 0);
        }
        for (int k = 0; k < 26; ++k) {
            double t = 3 + Rand(h, uint32_t(10 + k)) * (len - 6);
            // Stones scatter up to 15 pixels to either side of a wall 14 wide, and shrink and lie
            // lower the further out they are. The heap can be 6 high along the middle and is down
            // to the ground 12 pixels away.
            double across = (Rand(h, uint32_t(40 + k)) - 0.5) * (o.Width + 16);
            double size = 1.6 + 2.6 * Rand(h, uint32_t(70 + k)) * (1 - std::abs(across) / (o.Width + 16));
            TPoint p{o.A.X + u.X * t + o.Outward.X * across, o.A.Y + u.Y * t + o.Outward.Y * across};
            double z = std::max(0.0, 6 - std::abs(across) * 0.5) * Rand(h, uint32_t(100 + k));
            TPoint q = Project({p.X, p.Y, z});
            TRgb c2 = Times(stone, 0.75 + 0.35 * Rand(h, uint32_t(130 + k)));
            cairo_new_path(cr);
            for (int s = 0; s < 5; ++s) {
                double a = s * 2 * Pi / 5 + Rand(h, uint32_t(160 + k));
                double rr = size * (0.7 + 0.4 * Rand(h, uint32_t(200 + 5 * k + s)));
                if (s == 0) cairo_move_to(cr, q.X + std::cos(a) * rr, q.Y + std::sin(a) * rr * 0.7);
                else cairo_line_to(cr, q.X + std::cos(a) * rr, q.Y + std::sin(a) * rr * 0.7);
            }
            cairo_close_path(cr);
            Source(cr, c2, 1, pen);
            cairo_fill_preserve(cr);
            if (pen == TPen::Paint) {
                cairo_set_source_rgba(cr, 0.1, 0.08, 0.06, 0.5);
                cairo_set_line_width(cr, 0.5);
                cairo_stroke(cr);
            } else {
                // The fill kept the path for the outline. With no outline to draw it is dropped
                // here, so nothing is left over for the next shape.
                cairo_new_path(cr);
            }
        }
        return;
    }
    if (pen != TPen::Merlons) {
        Box(cr, c, ang, len / 2, hw, 0, top, stone, Times(stone, 0.86), pen, true, pen == TPen::Paint ? h : 0);
        // The wall-walk between the battlements and a low parapet on the inner side.
        if (pen == TPen::Paint) {
            // The parapet stands at the inner edge, opposite the battlements, its outer side flush
            // with the wall.
            TVec in = out * -1;
            TPoint pc{c.X + in.X * (hw - 0.8), c.Y + in.Y * (hw - 0.8)};
            Box(cr, pc, ang, len / 2, 0.8, top, top + 2, stone, Times(stone, 1.02), pen);
        }
        // The gate: an arch in the outer face with its doors.
        if (o.Gate) {
            // The foot of the gate in the middle of the outer face. The arch, planks, iron bands
            // and scorch are all placed from this point.
            TVec base{c.X + out.X * hw, c.Y + out.Y * hw, 0};
            int broken = level;
            cairo_new_path(cr);
            // One outline serves for frame, opening and doors. It is 7 wide to either side,
            // upright to 11 and then rounded to 17; shrink takes that much off all round, and a
            // negative value makes it larger.
            auto archPath = [&](double shrink) {
                cairo_new_path(cr);
                TPoint p0 = Project(base - u * (7 - shrink));
                cairo_move_to(cr, p0.X, p0.Y);
                for (int s = 0; s <= 12; ++s) {
                    double a = Pi - Pi * s / 12;
                    TPoint p = Project(base + u * (std::cos(a) * (7 - shrink)) + up * (11 + std::sin(a) * (6 - shrink)));
                    cairo_line_to(cr, p.X, p.Y);
                }
                TPoint p1 = Project(base + u * (7 - shrink));
                cairo_line_to(cr, p1.X, p1.Y);
                cairo_close_path(cr);
            };
            // Drawn from the outside in: the stone frame 1.2 larger than the opening, the dark
            // opening over it, then the doors. When the gate has fallen the doors are left out and
            // the dark opening stays.
            archPath(-1.2);
            Source(cr, Rgb(120, 112, 98), 1, pen);
            cairo_fill(cr);
            archPath(0);
            Source(cr, Rgb(22, 18, 16), 1, pen);
            cairo_fill(cr);
            if (pen == TPen::Paint && broken < FallenLevel) {
                archPath(0.4);
                cairo_save(cr);
                cairo_clip(cr);
                // Planks, and iron bands; gaps and splinters as the gate breaks.
                for (int k = 0; k < 7; ++k) {
                    // Seven planks share 13.2 pixels, about 1.9 each, with a gap of 0.3 through
                    // which the dark opening shows.
                    double t0 = -6.6 + k * 13.2 / 7;
                    // Planks knocked out, more at every stage.
                    static const uint8_t goneAt[7] = {4, 4, 2, 5, 4, 3, 5};
                    // The test is at or above, so a plank that is gone stays gone at the later
                    // stages.
                    bool gone = broken >= goneAt[k];
                    if (gone) continue;
                    // From level 3 the first three planks hang down by 3, 2 and 1 pixels, as if
                    // the leaf had come off its hinge. The clip hides what would sink below the
                    // sill.
                    double sag = broken >= 3 && k < 3 ? 2.5 * (3 - k) * 0.4 : 0;
                    TPoint a = Project(base + u * t0 + up * (0 - sag)), b = Project(base + u * (t0 + 13.2 / 7 - 0.3) + up * (0 - sag));
                    TPoint a2 = Project(base + u * t0 + up * (18 - sag)), b2 = Project(base + u * (t0 + 13.2 / 7 - 0.3) + up * (18 - sag));
                    cairo_move_to(cr, a.X, a.Y);
                    cairo_line_to(cr, b.X, b.Y);
                    cairo_line_to(cr, b2.X, b2.Y);
                    cairo_line_to(cr, a2.X, a2.Y);
                    cairo_close_path(cr);
                    double tone = 0.85 + 0.3 * Rand(h, uint32_t(320 + k)) - 0.12 * broken;
                    cairo_set_source_rgb(cr, 0.42 * tone, 0.28 * tone, 0.16 * tone);
                    cairo_fill(cr);
                }
                cairo_set_source_rgba(cr, 0.15, 0.14, 0.14, 0.9);
                cairo_set_line_width(cr, 1.1);
                for (double zz : {4.0, 11.0}) {
                    TPoint a = Project(base - u * 7 + up * zz), b = Project(base + u * 7 + up * zz);
                    cairo_move_to(cr, a.X, a.Y);
                    cairo_line_to(cr, b.X, b.Y);
                }
                cairo_stroke(cr);
                if (broken >= 1) {
                    // Scorch from fire arrows and the marks of the ram.
                    TPoint m = Project(base + up * 6);
                    // The scorch grows and darkens with the damage: at level 2 it has a radius of
                    // 9 and an opacity of 0.55 at its centre. cairo_paint fills the whole clip, so
                    // it depends on the door's clip to stay off the stone.
                    cairo_pattern_t* g = cairo_pattern_create_radial(m.X, m.Y, 0, m.X, m.Y, 4 + 2.5 * broken);
                    cairo_pattern_add_color_stop_rgba(g, 0, 0.05, 0.04, 0.03, 0.25 + 0.15 * broken);
                    cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.04, 0.03, 0);
                    cairo_set_source(cr, g);
                    cairo_paint(cr);
                    cairo_pattern_destroy(g);
                }
                cairo_restore(cr);
            }
            if (pen == TPen::Paint && broken >= 2) {
                // Splinters on the ground before the gate.
                for (int k = 0; k < 4 * (broken - 1); ++k) {
                    TPoint p{base.X + u.X * (Rand(h, uint32_t(400 + k)) - 0.5) * 16 + out.X * (2 + 8 * Rand(h, uint32_t(410 + k))),
                             base.Y + u.Y * (Rand(h, uint32_t(400 + k)) - 0.5) * 16 + out.Y * (2 + 8 * Rand(h, uint32_t(410 + k)))};
                    double a = Rand(h, uint32_t(420 + k)) * Pi;
                    cairo_set_source_rgba(cr, 0.35, 0.22, 0.12, 0.9);
                    cairo_set_line_width(cr, 1.2);
                    cairo_move_to(cr, p.X - std::cos(a) * 3, p.Y - std::sin(a) * 1.5);
                    cairo_line_to(cr, p.X + std::cos(a) * 3, p.Y + std::sin(a) * 1.5);
                    cairo_stroke(cr);
                }
            }
        }
        // Damage on what the camera sees: the outer face when it turns this way, else the
        // wall-walk; the battlements stay until the wall falls.
        if (pen == TPen::Paint && level > 0 && !o.Gate) {
            // Whether the outer face is turned enough towards the camera to show damage. Walls
            // running nearly up and down the screen, and those facing away, show it on the
            // wall-walk instead.
            bool faceSeen = out.Y > 0.2;
            // Maps a place on the wall to the screen for either case. On the outer face the height
            // z counts and across is ignored; on the wall-walk across counts and z is ignored.
            auto at = [&](double t, double z, double across) {
                TVec p{c.X + u.X * (t - len / 2), c.Y + u.Y * (t - len / 2), 0};
                if (faceSeen) return Project(p + out * hw + up * z);
                return Project(p + out * across + up * top);
            };
            // Cracks.
            cairo_set_line_width(cr, 0.9 + 0.25 * level);
            cairo_set_source_rgba(cr, 0.12, 0.1, 0.08, 0.85);
            // One crack more than the level, each with more bends as the level rises. A crack
            // starts just under the top and drops 2.2 to 3.7 per bend until it nears the ground.
            // On the wall-walk z still counts down and so limits the length, though the points
            // wander across instead.
            for (int k = 0; k < level + 1; ++k) {
                double t = 3 + Rand(h, uint32_t(500 + k)) * (len - 6), z = top - 1;
                TPoint p = at(t, z, (Rand(h, uint32_t(510 + k)) - 0.5) * o.Width * 0.6);
                cairo_move_to(cr, p.X, p.Y);
                for (int s = 0; s < 4 + level; ++s) {
                    t += (Rand(h, uint32_t(520 + 10 * k + s)) - 0.5) * 4;
                    z -= 2.2 + 1.5 * Rand(h, uint32_t(560 + 10 * k + s));
                    if (z < 1) break;
                    double across = (Rand(h, uint32_t(600 + 10 * k + s)) - 0.5) * o.Width * 0.7;
                    TPoint q = faceSeen ? at(t, z, 0) : at(t, top, across);
                    cairo_line_to(cr, q.X, q.Y);
                }
                cairo_stroke(cr);
            }
            // Holes where stones have been knocked out, larger as the wall is battered.
            int holes = level >= 2 ? 2 * level - 2 : 0;
            for (int k = 0; k < holes; ++k) {
                double t = 4 + Rand(h, uint32_t(700 + k)) * (len - 8);
                double z = 3 + Rand(h, uint32_t(710 + k)) * (top - 9);
                double size = 1.6 + 0.9 * level * Rand(h, uint32_t(720 + k));
                // At level 4 the first hole becomes one large gap low in the middle of the piece,
                // the last stage to be told apart before the breach.
                if (level == 4 && k == 0) {
                    size = 6.5;
                    z = 7;
                    t = len / 2;
                }
                TPoint p = at(t, z, (Rand(h, uint32_t(730 + k)) - 0.5) * o.Width * 0.5);
                cairo_new_path(cr);
                for (int s = 0; s < 7; ++s) {
                    double a = s * 2 * Pi / 7, rr = size * (0.7 + 0.5 * Rand(h, uint32_t(740 + 7 * k + s)));
                    if (s == 0) cairo_move_to(cr, p.X + std::cos(a) * rr, p.Y + std::sin(a) * rr * 0.8);
                    else cairo_line_to(cr, p.X + std::cos(a) * rr, p.Y + std::sin(a) * rr * 0.8);
                }
                cairo_close_path(cr);
                cairo_set_source_rgba(cr, 0.86, 0.82, 0.72, 0.6);
                cairo_set_line_width(cr, 1.4);
                // The pale edge is stroked first and the dark hole filled over it, so that only
                // the outer half of the line remains as a rim of fresh stone.
                cairo_stroke_preserve(cr);
                cairo_set_source_rgba(cr, 0.16, 0.13, 0.11, 0.95);
                cairo_fill(cr);
            }
            // Soot and rubble at the foot.
            for (int k = 0; k < 4 * level; ++k) {
                double t = 2 + Rand(h, uint32_t(800 + k)) * (len - 4);
                // Rubble lies from 1.5 to 7.5 pixels outside the outer face, four pieces per
                // level.
                double across = hw + 1.5 + 6 * Rand(h, uint32_t(810 + k));
                TPoint p{c.X + u.X * (t - len / 2) + o.Outward.X * across, c.Y + u.Y * (t - len / 2) + o.Outward.Y * across};
                double size = 1 + 1.4 * Rand(h, uint32_t(820 + k));
                cairo_arc(cr, p.X, p.Y, size, 0, 2 * Pi);
                TRgb s2 = Times(stone, 0.7 + 0.3 * Rand(h, uint32_t(830 + k)));
                cairo_set_source_rgb(cr, s2.R, s2.G, s2.B);
                cairo_fill(cr);
            }
        }
    }
    // Battlements along the outer edge of the wall-walk.
    const double step = 8.0, mlen = 4.6, mdepth = 3.4, mh = 6.0;
    // As many merlons as fit at 8 pixels apart, centred on the piece. At 48 pixels there are 6,
    // with 1.7 free at both ends, so across the joint of two such pieces the gap is the usual 3.4.
    // A piece shorter than 8 still gets one, in its middle.
    int count = std::max(1, int(std::floor(len / step)));
    double first = (len - count * step) / 2 + (step - mlen) / 2;
    // The Merlons pen decides what is drawn, not how. Having skipped the wall itself, the boxes
    // are filled as a plain silhouette.
    TPen mpen = pen == TPen::Merlons ? TPen::Outline : pen;
    for (int k = 0; k < count; ++k) {
        double t = first + k * step + mlen / 2 - len / 2;
        // Set back by half their depth from the outer face, so the merlons stand flush with it.
        TPoint mc{c.X + u.X * t + o.Outward.X * (hw - mdepth / 2), c.Y + u.Y * t + o.Outward.Y * (hw - mdepth / 2)};
        Box(cr, mc, ang, mlen / 2, mdepth / 2, top, top + mh, stone, Times(stone, 1.05), mpen);
    }
}

void TObjects::DrawTower(cairo_t* cr, const TObject& o, TPen pen) const {
    TRgb stone = Rgb(170, 162, 146);
    const double x = o.At.X, y = o.At.Y, r = o.Size, top = o.Height;
    if (o.Variant == 2) {
        // Size is half the side here, so a square tower of size 13 is 26 wide, where a house's
        // Size is its full length.
        Box(cr, o.At, 0, r, r, 0, top, stone, Times(stone, 0.95), pen, true, pen == TPen::Paint ? o.Seed : 0);
        for (int k = 0; k < 4; ++k)
            for (int side = 0; side < 4; ++side) {
                // Four merlons per side, spaced evenly between points 1.8 in from the corners: for
                // a half side of 13 at -11.2, -3.7, 3.7 and 11.2.
                double t = -r + 1.8 + k * (2 * r - 3.6) / 3;
                TPoint m = side == 0 ? TPoint{x + t, y - r + 1.5} : side == 1 ? TPoint{x + r - 1.5, y + t}
                         : side == 2 ? TPoint{x + t, y + r - 1.5}
                                     : TPoint{x - r + 1.5, y + t};
                Box(cr, m, 0, 1.7, 1.5, top, top + 5, stone, Times(stone, 1.05), pen);
            }
        return;
    }
    // A round tower: facets of its wall, lit each by where it faces, then its top.
    const int facets = 28;
    // The facets need no sorting by depth: Face drops those turned away, and the ones that remain
    // do not cover one another.
    for (int k = 0; k < facets; ++k) {
        double a0 = 2 * Pi * k / facets, a1 = 2 * Pi * (k + 1) / facets;
        TVec p0{x + std::cos(a0) * r, y + std::sin(a0) * r, 0}, p1{x + std::cos(a1) * r, y + std::sin(a1) * r, 0};
        std::vector<TVec> f = {p0, p0 + TVec{0, 0, top}, p1 + TVec{0, 0, top}, p1};
        // Counter-clockwise from outside: the facet's normal points away from the axis.
        std::reverse(f.begin(), f.end());
        TVec n;
        if (Face(cr, f, stone, pen, &n) && pen == TPen::Paint) {
            // Courses of stone.
            cairo_set_source_rgba(cr, 0.16, 0.14, 0.12, 0.3);
            cairo_set_line_width(cr, 0.6);
            for (double z = 3.4; z < top; z += 3.4) {
                TPoint a = Project(p0 + TVec{0, 0, z}), b = Project(p1 + TVec{0, 0, z});
                cairo_move_to(cr, a.X, a.Y);
                cairo_line_to(cr, b.X, b.Y);
            }
            cairo_stroke(cr);
            // Every third facet gets one short upright joint, the seed choosing which third. The
            // product with 7 scatters the heights between 4 and 14 so that the joints do not line
            // up.
            if (k % 3 == int(o.Seed % 3)) {
                double zz = 4 + (k * 7 % 11);
                TPoint a = Project(p0 + TVec{0, 0, zz}), b = Project(p0 + TVec{0, 0, zz + 3.4});
                cairo_move_to(cr, a.X, a.Y);
                cairo_line_to(cr, b.X, b.Y);
                cairo_stroke(cr);
            }
        }
    }
    // Arrow slits on the side towards the camera.
    if (pen == TPen::Paint)
        for (int k = 0; k < 2; ++k) {
            // An angle of a quarter turn points down the screen, so the slits sit 0.7 radians to
            // either side of the middle of the visible wall. On a tower 42 high they are at 18.9
            // and 29.4.
            double a = Pi / 2 + (k ? 0.7 : -0.7);
            TPoint p = Project({x + std::cos(a) * r, y + std::sin(a) * r, top * (0.45 + 0.25 * k)});
            cairo_set_source_rgba(cr, 0.08, 0.07, 0.06, 0.9);
            cairo_rectangle(cr, p.X - 0.7, p.Y - 2.5, 1.4, 5);
            cairo_fill(cr);
        }
    TPoint tc = Project({x, y, top});
    if (o.Variant == 1) {
        // A cone roof of slate.
        TRgb slate = Rgb(88, 96, 112);
        // The 22 is also used in PlaceCastle for the perch at the tip. A change here has to be
        // made there.
        const double overhang = 1.5, hr = 22;
        for (int k = 0; k < facets; ++k) {
            double a0 = 2 * Pi * k / facets, a1 = 2 * Pi * (k + 1) / facets;
            TVec p0{x + std::cos(a0) * (r + overhang), y + std::sin(a0) * (r + overhang), top - 1};
            TVec p1{x + std::cos(a1) * (r + overhang), y + std::sin(a1) * (r + overhang), top - 1};
            Face(cr, {p1, p0, TVec{x, y, top + hr}}, slate, pen);
        }
        return;
    }
    // A flat top is two discs: the lighter rim, and a darker floor 3 pixels smaller inside it. The
    // camera keeps level circles round, so no flattening is needed.
    Source(cr, Times(stone, 0.82), 1, pen);
    cairo_arc(cr, tc.X, tc.Y, r, 0, 2 * Pi);
    cairo_fill(cr);
    Source(cr, Times(stone, 0.62), 1, pen);
    cairo_arc(cr, tc.X, tc.Y, r - 3, 0, 2 * Pi);
    cairo_fill(cr);
    // Merlons round the rim, from the back to the front.
    std::vector<double> angles;
    for (int k = 0; k < 12; ++k) angles.push_back(2 * Pi * k / 12 + 0.13);
    // A smaller sine lies further up the screen. Drawing in that order lets the front merlons
    // cover the ones behind.
    std::sort(angles.begin(), angles.end(), [](double a, double b) { return std::sin(a) < std::sin(b); });
    for (double a : angles) {
        TPoint m{x + std::cos(a) * (r - 1.5), y + std::sin(a) * (r - 1.5)};
        // Turned a quarter from the radius, so that the long side of the merlon follows the rim.
        Box(cr, m, a + Pi / 2, 1.8, 1.5, top, top + 5, stone, Times(stone, 1.05), pen);
    }
}

void TObjects::DrawKeep(cairo_t* cr, const TObject& o, TPen pen) const {
    TRgb stone = Rgb(164, 156, 140);
    const double s = o.Size / 2, top = o.Height;
    // Size is the full side for the keep, unlike the towers, hence the halving.
    Box(cr, o.At, 0, s, s, 0, top, stone, Times(stone, 0.78), pen, true, pen == TPen::Paint ? o.Seed : 0);
    if (pen == TPen::Paint) {
        // Windows on the face towards the camera.
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 3; ++k) {
                // Three by three windows at 10, 23 and 36 above the ground, and 0.6 of the half
                // side apart. The plane is the front face, which is in sight because a keep is not
                // turned.
                TPoint p = Project({o.At.X - s * 0.6 + k * s * 0.6, o.At.Y + s, 10.0 + row * 13});
                cairo_set_source_rgba(cr, 0.08, 0.07, 0.06, 0.9);
                cairo_rectangle(cr, p.X - 1.2, p.Y - 4, 2.4, 4.5);
                cairo_fill(cr);
            }
        TPoint d = Project({o.At.X, o.At.Y + s, 0});
        cairo_set_source_rgba(cr, 0.1, 0.08, 0.06, 0.95);
        cairo_rectangle(cr, d.X - 3, d.Y - 7, 6, 7);
        cairo_fill(cr);
    }
    // Battlements all round, and a turret at one corner.
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 5; ++k) {
            // Five merlons per side from 2 pixels inside one corner to 2 inside the other: -17,
            // -8.5, 0, 8.5 and 17 for a side of 38.
            double t = -s + 2 + k * (2 * s - 4) / 4;
            TPoint m = side == 0 ? TPoint{o.At.X + t, o.At.Y - s + 1.5} : side == 1 ? TPoint{o.At.X + s - 1.5, o.At.Y + t}
                     : side == 2 ? TPoint{o.At.X + t, o.At.Y + s - 1.5}
                                 : TPoint{o.At.X - s + 1.5, o.At.Y + t};
            if (side == 2) continue; // drawn after the turret, in front of it
            Box(cr, m, 0, 1.8, 1.5, top, top + 5, stone, Times(stone, 1.05), pen);
        }
    // The turret stands in the far right corner, so it is drawn after the merlons of the back and
    // sides and before those of the front.
    TPoint tp{o.At.X + s - 5, o.At.Y - s + 5};
    Box(cr, tp, 0, 4, 4, top, top + 9, stone, Times(stone, 0.95), pen);
    for (int k = 0; k < 4; ++k) Face(cr, {TVec{tp.X - 5, tp.Y - 5, top + 9}, TVec{tp.X + 5, tp.Y - 5, top + 9}, TVec{tp.X, tp.Y, top + 17}}, Rgb(150, 72, 52), pen);
    for (int k = 0; k < 4; ++k) {
        // The corners run the same way round as in Box, so that each roof side faces outwards and
        // Face can drop the ones turned away.
        TVec q[4] = {{tp.X - 5, tp.Y - 5, top + 9}, {tp.X + 5, tp.Y - 5, top + 9}, {tp.X + 5, tp.Y + 5, top + 9}, {tp.X - 5, tp.Y + 5, top + 9}};
        Face(cr, {q[k], q[(k + 1) % 4], TVec{tp.X, tp.Y, top + 17}}, Rgb(150, 72, 52), pen);
    }
    for (int k = 0; k < 5; ++k) {
        double t = -s + 2 + k * (2 * s - 4) / 4;
        Box(cr, {o.At.X + t, o.At.Y + s - 1.5}, 0, 1.8, 1.5, top, top + 5, stone, Times(stone, 1.05), pen);
    }
}

void TObjects::DrawBanner(cairo_t* cr, const TObject& o, int phase, TPen pen) const {
    // A pole and a cloth flying to the right, waving: the wave runs along the cloth.
    TPoint base = Project({o.At.X, o.At.Y, o.Height});
    const double pole = 15, w = 11, hgt = 7;
    Source(cr, Rgb(70, 54, 40), 1, pen);
    cairo_rectangle(cr, base.X - 0.6, base.Y - pole, 1.2, pole);
    cairo_fill(cr);
    // The phase runs once round the circle in BannerFrames steps, so the frame after the last is
    // the first again and the waving repeats without a jump.
    const double ph = 2 * Pi * phase / BannerFrames;
    // The swing grows along the cloth, from about 0.5 pixels at the pole to 1.9 at the free end.
    // Subtracting the phase makes the wave travel away from the pole.
    auto wave = [&](double s) { return 1.4 * std::sin(s * 4.2 - ph) * (0.35 + s); };
    // Maps cloth coordinates to the screen: s from 0 at the pole to 1 at the free end, t from 0 at
    // the top to 1 at the bottom. The cosine shortens the cloth a little where it folds. The
    // emblems use the same mapping, so they bend with the cloth.
    auto point = [&](double s, double t) {
        return TPoint{base.X + 0.6 + s * w * (0.92 + 0.08 * std::cos(s * 4.2 - ph)), base.Y - pole + 0.5 + t * hgt + wave(s)};
    };
    const int n = 10;
    // The cloth is drawn in ten upright strips, so that each can have its own brightness.
    for (int k = 0; k < n; ++k) {
        double s0 = double(k) / n, s1 = double(k + 1) / n;
        TPoint a = point(s0, 0), b = point(s1, 0), c = point(s1, 1), d = point(s0, 1);
        if (k == n - 1 && o.Variant == 1) {
            // A swallow-tail end.
            TPoint m = point(s0 + 0.6 / n, 0.5);
            cairo_move_to(cr, a.X, a.Y);
            cairo_line_to(cr, b.X, b.Y);
            cairo_line_to(cr, m.X, m.Y);
            cairo_line_to(cr, c.X, c.Y);
            cairo_line_to(cr, d.X, d.Y);
        } else {
            cairo_move_to(cr, a.X, a.Y);
            // Each strip reaches 0.3 further right, under the next one, or the softened edges
            // would let the background show as fine lines.
            cairo_line_to(cr, b.X + 0.3, b.Y);
            cairo_line_to(cr, c.X + 0.3, c.Y);
            cairo_line_to(cr, d.X, d.Y);
        }
        cairo_close_path(cr);
        // The cosine is the slope of the wave's sine, so the folds turned one way are lit and the
        // others shaded, from 0.66 to 1.06.
        double slope = std::cos(((s0 + s1) / 2) * 4.2 - ph);
        double light = 0.86 + 0.2 * slope;
        // Kingdom: red with a white band; Order: white with a black cross.
        TRgb field = o.Variant == 0 ? Rgb(196, 34, 40) : Rgb(236, 232, 220);
        Source(cr, Times(field, light), 1, pen);
        cairo_fill(cr);
        // The cloth is already in the silhouette, and the emblem lies within it.
        if (pen != TPen::Paint) continue;
        double mid = (s0 + s1) / 2;
        if (o.Variant == 0) {
            TPoint e = point(s0, 0.4), f = point(s1, 0.4), g = point(s1, 0.62), i = point(s0, 0.62);
            cairo_move_to(cr, e.X, e.Y);
            cairo_line_to(cr, f.X + 0.3, f.Y);
            cairo_line_to(cr, g.X + 0.3, g.Y);
            cairo_line_to(cr, i.X, i.Y);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, 0.92 * light, 0.9 * light, 0.86 * light);
            cairo_fill(cr);
        } else {
            // The cross is put together strip by strip. The strips with middles at 0.35 and 0.45
            // form the upright, nearly the full height of the cloth; the others up to 0.75 carry
            // the arm between 0.4 and 0.6. The arm so ends at 0.8 of the length, clear of the
            // swallow tail.
            bool upright = mid > 0.3 && mid < 0.48;
            double t0 = upright ? 0.08 : 0.4, t1 = upright ? 0.92 : 0.6;
            if (upright || mid < 0.78) {
                TPoint e = point(s0, t0), f = point(s1, t0), g = point(s1, t1), i = point(s0, t1);
                cairo_move_to(cr, e.X, e.Y);
                cairo_line_to(cr, f.X + 0.3, f.Y);
                cairo_line_to(cr, g.X + 0.3, g.Y);
                cairo_line_to(cr, i.X, i.Y);
                cairo_close_path(cr);
                cairo_set_source_rgb(cr, 0.1 * light, 0.1 * light, 0.1 * light);
                cairo_fill(cr);
            }
        }
    }
    // The knob goes on last so that it covers the end of the pole and the corner of the cloth.
    Source(cr, Rgb(200, 170, 90), 1, pen);
    cairo_arc(cr, base.X, base.Y - pole, 1.1, 0, 2 * Pi);
    cairo_fill(cr);
}

} // namespace fields
