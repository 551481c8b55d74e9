// The intro's pictures. Three scenes over 16 seconds: a parchment map of the land on
// which the banners of the Kingdom (from the west) and of the Order (from the east) march
// along dotted roads to the ford where they meet; the title; and dawn over the field, the
// sun rising behind the hills while the two hosts of knights ride at each other. The
// slide after it is a title card with one line of the story. Heraldry as in the menus:
// the Kingdom's arms white over red, the Order's a black cross on white.
#include "movies/IntroArt.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct TColour {
    double R, G, B;
};

// Takes channel values 0 to 255 and gives cairo's 0 to 1 range, so Rgb(184, 24, 28) becomes about
// 0.72, 0.09, 0.11. Being constexpr, it lets the palette below be built at compile time.
constexpr TColour Rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

// Linear per channel: t = 0 gives a and t = 1 gives b. Nothing is clamped here, so a caller has to
// keep t within 0 to 1 or the channels run past both colours.
TColour Mix(TColour a, TColour b, double t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

void Source(cairo_t* cr, TColour c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.R, c.G, c.B, alpha);
}

void Stop(cairo_pattern_t* p, double at, TColour c, double alpha = 1.0) {
    cairo_pattern_add_color_stop_rgba(p, at, c.R, c.G, c.B, alpha);
}

// 0 before t0, 1 after t1, linear between.
double Ramp(double t, double t0, double t1) {
    // The two times must differ, as their distance is the divisor. Ramp(4.95, 4.7, 5.2) is 0.25 /
    // 0.5 = 0.5. The clamp lets the scenes call this at any time, long before or after the span.
    return std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
}
double Smooth(double x) {
    // The curve 3x² - 2x³, which is flat at 0 and at 1, so a movement timed with it starts and
    // stops without a jerk. It expects x in 0 to 1; 0.25 gives 0.0625 * 2.5 = 0.156.
    return x * x * (3 - 2 * x);
}
double SmoothRamp(double t, double t0, double t1) {
    return Smooth(Ramp(t, t0, t1));
}

// ---- noise: a hash of the lattice point, smoothly interpolated, in octaves ----

uint32_t Hash(int x, int y, uint32_t seed) {
    // The casts to unsigned make negative lattice coordinates wrap in a defined way, and the
    // products wrap modulo 2^32. The shifts below carry high bits down into the low ones, which
    // Lattice reads.
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

double Lattice(int x, int y, uint32_t seed) {
    // The low 24 bits over 2^24: at least 0 and below 1, and the same for the same point and seed
    // on each call.
    return (Hash(x, y, seed) & 0xFFFFFF) / double(0x1000000);
}

double ValueNoise(double x, double y, uint32_t seed) {
    // Floor and not a plain cast, which would round negative values towards zero and give the
    // wrong cell. For x = -0.25 the cell starts at -1, the fraction is 0.75, and Smooth turns it
    // into 0.84.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    // Smoothing the fractions makes the slope zero on the lattice lines; with the plain fractions
    // the cell borders would show as creases.
    double fx = Smooth(x - x0), fy = Smooth(y - y0);
    double a = Lattice(x0, y0, seed), b = Lattice(x0 + 1, y0, seed);
    double c = Lattice(x0, y0 + 1, seed), d = Lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Each octave has about twice the frequency and half the weight of the one before, and a seed of
// its own. Dividing by the summed weights (0.9375 for four octaves) brings the result back to 0 to
// 1. At least one octave is needed, or the division is 0 / 0.
double Fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amplitude = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + uint32_t(i) * 101u) * amplitude;
        norm += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / norm;
}

// A small deterministic generator for placing trees and hills.
struct TRandom {
    // The whole state of the sequence. Users create it with a fixed seed and depend on the order
    // of the draws, so one draw more or less changes what comes after it.
    uint32_t State;
    double Next() {
        // A linear congruential step, modulo 2^32 through unsigned wrapping. The low bits of such
        // a generator repeat after short periods, so the next line drops the lowest eight and uses
        // the upper 24 for a value from 0 to below 1.
        State = State * 1664525u + 1013904223u;
        return (State >> 8) / double(1 << 24);
    }
    double Range(double a, double b) { return a + (b - a) * Next(); }
};

// ---- paths ----

struct TPoint {
    double X, Y;
};

// A smooth curve through the points (Catmull-Rom), sampled finely, walked by length.
class TRoute {
public:
    // Each span between two knots gives 32 samples, and the last knot is added at the end: five
    // knots make 4 * 32 + 1 = 129 points. The curve passes through each knot. At both ends the
    // missing neighbour is replaced by the end knot itself. At needs two knots or more.
    explicit TRoute(const std::vector<TPoint>& knots) {
        for (size_t i = 0; i + 1 < knots.size(); ++i) {
            TPoint p0 = knots[i == 0 ? 0 : i - 1], p1 = knots[i], p2 = knots[i + 1];
            TPoint p3 = knots[std::min(i + 2, knots.size() - 1)];
            for (int k = 0; k < 32; ++k) {
                double t = k / 32.0, t2 = t * t, t3 = t2 * t;
                // The Catmull-Rom polynomial for one coordinate: it equals b at t = 0 and would
                // equal c at t = 1. The loop stops at 31/32 because c is the first sample of the
                // next span, and a repeated point would add a span of zero length.
                auto f = [&](double a, double b, double c, double d) {
                    return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                                  (-a + 3 * b - 3 * c + d) * t3);
                };
                Points.push_back({f(p0.X, p1.X, p2.X, p3.X), f(p0.Y, p1.Y, p2.Y, p3.Y)});
            }
        }
        Points.push_back(knots.back());
        // Lengths[i] is the distance walked from the start to Points[i]. The two vectors stay
        // equally long, and Lengths never decreases, which the binary search in At requires.
        Lengths.push_back(0);
        for (size_t i = 1; i < Points.size(); ++i)
            Lengths.push_back(Lengths.back() + std::hypot(Points[i].X - Points[i - 1].X,
                                                          Points[i].Y - Points[i - 1].Y));
    }

    double Length() const { return Lengths.back(); }

    // The point at the fraction u of the length, and the direction of travel there.
    TPoint At(double u, double* angle = nullptr) const {
        // Going by length and not by sample number keeps the marching speed even, although the
        // samples lie closer together where the knots do. Values of u outside 0 to 1 give the end
        // points.
        double s = std::clamp(u, 0.0, 1.0) * Length();
        // Finds the first sample beyond s, so the wanted point lies between i - 1 and i. At u = 1
        // no sample is beyond s and the search returns the end; the clamp brings that back to the
        // last segment, where f becomes 1.
        size_t i = size_t(std::upper_bound(Lengths.begin(), Lengths.end(), s) - Lengths.begin());
        i = std::clamp<size_t>(i, 1, Points.size() - 1);
        double span = Lengths[i] - Lengths[i - 1];
        double f = span > 0 ? (s - Lengths[i - 1]) / span : 0;
        const TPoint &a = Points[i - 1], &b = Points[i];
        // The direction of the straight piece, not of the exact curve. As y grows downwards, a
        // positive angle turns clockwise on the picture, which is also how cairo_rotate takes it.
        if (angle) *angle = std::atan2(b.Y - a.Y, b.X - a.X);
        return {a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f};
    }

    // Adds the curve to the current path without stroking it, so the caller picks colour and width
    // and must call this again for each further stroke.
    void Path(cairo_t* cr) const {
        cairo_move_to(cr, Points[0].X, Points[0].Y);
        for (size_t i = 1; i < Points.size(); ++i)
            cairo_line_to(cr, Points[i].X, Points[i].Y);
    }

    // Measures to the samples and not to the lines between them. The result can be slightly too
    // large, which matters little here, as the samples lie a few units apart and are compared with
    // margins of 14 and 16.
    double Distance(TPoint p) const {
        double best = 1e9;
        for (const TPoint& q : Points)
            best = std::min(best, std::hypot(p.X - q.X, p.Y - q.Y));
        return best;
    }

private:
    // In the map's 640 x 480 units. Both vectors are filled in the constructor and not changed
    // afterwards.
    std::vector<TPoint> Points;
    std::vector<double> Lengths;
};

// ---- colours of the art ----

constexpr TColour Ink = Rgb(64, 40, 22);
constexpr TColour Parchment = Rgb(226, 202, 154);
constexpr TColour Burnt = Rgb(112, 70, 34);
constexpr TColour Water = Rgb(96, 128, 140);
constexpr TColour KingdomRed = Rgb(184, 24, 28);
constexpr TColour White = Rgb(238, 234, 222);
constexpr TColour OrderBlack = Rgb(20, 18, 18);
constexpr TColour GoldLight = Rgb(255, 232, 150);
constexpr TColour GoldDark = Rgb(176, 118, 36);
constexpr TColour Silhouette = Rgb(10, 8, 12);

enum class TSide { Kingdom, Order };

// Draws into a group as large as the box only (a group takes the clip's extents), then
// lays it down with the alpha; at full alpha the drawing goes straight on.
template <class TDraw>
void WithAlpha(cairo_t* cr, double x, double y, double w, double h, double alpha, TDraw draw) {
    if (alpha <= 0) return;
    if (alpha >= 1) {
        draw();
        return;
    }
    cairo_save(cr);
    // Rounding the origin down can lose up to one unit at the far side, so one is added to the
    // size. The rectangle joins the current path, which cairo_save does not set aside, so no path
    // may be pending on entry. The box has to hold the whole drawing: while fading, anything
    // outside it is cut off, yet it would appear at full alpha.
    cairo_rectangle(cr, std::floor(x), std::floor(y), std::ceil(w) + 1, std::ceil(h) + 1);
    cairo_clip(cr);
    // Drawing into a group first makes overlapping parts fade as one picture. Giving each part the
    // alpha would let the lower ones show through. The group and the restore also undo state the
    // drawing sets, whereas at full alpha such changes stay with the caller.
    cairo_push_group(cr);
    draw();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// The heater shield: a flat top and sides curving to the point.
void ShieldPath(cairo_t* cr, double x, double y, double w, double h) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y);
    // The sides run straight for 42 percent of the height, then two mirrored curves meet at the
    // bottom centre.
    cairo_line_to(cr, x + w, y + h * 0.42);
    cairo_curve_to(cr, x + w, y + h * 0.75, x + w * 0.7, y + h * 0.9, x + w / 2, y + h);
    cairo_curve_to(cr, x + w * 0.3, y + h * 0.9, x, y + h * 0.75, x, y + h * 0.42);
    cairo_close_path(cr);
}

// The arms of a side filling the rectangle (clipped by the caller to its shape).
void Arms(cairo_t* cr, TSide side, double x, double y, double w, double h) {
    // The white ground serves both sides; the branches below add only the second colour.
    Source(cr, White);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    if (side == TSide::Kingdom) {
        Source(cr, KingdomRed);
        cairo_rectangle(cr, x, y + h * 0.5, w, h * 0.5);
        cairo_fill(cr);
    } else {
        // The cross is a fifth of the shorter side thick, with its bar centred at 40 percent of
        // the height. On a 70 x 84 shield it is 14 thick, the upright from 28 to 42 and the bar
        // from 26.6 to 40.6. Both rectangles turn the same way, so their overlap stays filled.
        double t = std::min(w, h) * 0.2;
        Source(cr, OrderBlack);
        cairo_rectangle(cr, x + w / 2 - t / 2, y, t, h);
        cairo_rectangle(cr, x, y + h * 0.4 - t / 2, w, t);
        cairo_fill(cr);
    }
}

void Shield(cairo_t* cr, TSide side, double x, double y, double w, double h, double alpha = 1.0) {
    // The box leaves a tenth of the size free at the left and top and a fifth at the right and
    // bottom, room for the gold rim and for the shadow, which is shifted by a twentieth.
    WithAlpha(cr, x - w * 0.1, y - h * 0.1, w * 1.3, h * 1.3, alpha, [&] {
        cairo_save(cr);
        cairo_translate(cr, w * 0.05, h * 0.05);
        ShieldPath(cr, x, y, w, h);
        Source(cr, Rgb(0, 0, 0), 0.45);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_save(cr);
        ShieldPath(cr, x, y, w, h);
        cairo_clip(cr);
        Arms(cr, side, x, y, w, h);
        cairo_pattern_t* sheen = cairo_pattern_create_linear(x, y, x + w, y + h);
        cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.28);
        cairo_pattern_add_color_stop_rgba(sheen, 0.45, 1, 1, 1, 0);
        cairo_pattern_add_color_stop_rgba(sheen, 1, 0, 0, 0, 0.32);
        cairo_set_source(cr, sheen);
        // The clip to the shield is still in force, so painting everywhere colours just the
        // shield. The restore below must come before the rim is stroked, or the rim's outer half
        // would be cut away.
        cairo_paint(cr);
        cairo_pattern_destroy(sheen);
        cairo_restore(cr);
        ShieldPath(cr, x, y, w, h);
        cairo_pattern_t* gold = cairo_pattern_create_linear(x, y, x, y + h);
        Stop(gold, 0, GoldLight);
        Stop(gold, 1, GoldDark);
        cairo_set_source(cr, gold);
        cairo_set_line_width(cr, std::max(1.5, w * 0.07));
        // Keeps the outline, so the thin dark line can run down the middle of the gold rim without
        // building the path again.
        cairo_stroke_preserve(cr);
        cairo_pattern_destroy(gold);
        Source(cr, Rgb(40, 20, 6), 0.8);
        cairo_set_line_width(cr, std::max(0.6, w * 0.012));
        cairo_stroke(cr);
    });
}

// A sword from its pommel at the origin along +y (point at length), drawn in the current
// transformation.
void Sword(cairo_t* cr, double length) {
    // Proportions along the sword: for a length of 100 the guard sits at 20, the grip runs from 5
    // to 21 and so ends beneath the guard, and the blade reaches from 20 to 92.
    double blade = length * 0.72, grip = length * 0.16, w = length * 0.055;
    double guardY = grip + length * 0.04;
    // Blade with its fuller.
    cairo_move_to(cr, -w / 2, guardY);
    cairo_line_to(cr, w / 2, guardY);
    cairo_line_to(cr, w * 0.4, guardY + blade * 0.85);
    cairo_line_to(cr, 0, guardY + blade);
    cairo_line_to(cr, -w * 0.4, guardY + blade * 0.85);
    cairo_close_path(cr);
    // The gradient runs across the blade in the sword's own coordinates, so the bright middle
    // ridge turns with the sword when CrossedSwords rotates it.
    cairo_pattern_t* steel = cairo_pattern_create_linear(-w / 2, 0, w / 2, 0);
    Stop(steel, 0, Rgb(130, 136, 146));
    Stop(steel, 0.5, Rgb(236, 240, 246));
    Stop(steel, 1, Rgb(96, 100, 110));
    cairo_set_source(cr, steel);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(steel);
    Source(cr, Rgb(30, 30, 36), 0.9);
    cairo_set_line_width(cr, length * 0.008);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, guardY + length * 0.02);
    cairo_line_to(cr, 0, guardY + blade * 0.7);
    Source(cr, Rgb(90, 94, 104), 0.8);
    cairo_set_line_width(cr, w * 0.18);
    cairo_stroke(cr);
    // Grip, cross-guard and pommel.
    cairo_rectangle(cr, -w * 0.32, length * 0.05, w * 0.64, grip);
    Source(cr, Rgb(92, 50, 24));
    cairo_fill(cr);
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, guardY - w * 0.3, 0, guardY + w * 0.3);
    Stop(gold, 0, GoldLight);
    Stop(gold, 1, GoldDark);
    cairo_set_source(cr, gold);
    cairo_rectangle(cr, -length * 0.16, guardY - w * 0.28, length * 0.32, w * 0.56);
    cairo_fill(cr);
    cairo_arc(cr, 0, length * 0.035, w * 0.62, 0, 2 * Pi);
    cairo_fill(cr);
    cairo_pattern_destroy(gold);
}

void CrossedSwords(cairo_t* cr, double cx, double cy, double length, double alpha = 1.0) {
    WithAlpha(cr, cx - length, cy - length, 2 * length, 2 * length, alpha, [&] {
        for (int s = -1; s <= 1; s += 2) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            // The half turn points the blade, which Sword draws downwards, up; the rest tilts it
            // by 43 degrees to one side or the other. The shift below applies first to the drawing
            // and puts the point at 0.55 of the length on (cx, cy), so the blades cross there and
            // not at the pommels.
            cairo_rotate(cr, s * Pi * 0.24 + Pi);
            cairo_translate(cr, 0, -length * 0.55);
            Sword(cr, length);
            cairo_restore(cr);
        }
    });
}

// A banner on its pole, the pole's foot at (x, y), the cloth waving with the phase. Scale
// is the pole's height.
void Banner(cairo_t* cr, TSide side, double x, double y, double height, double phase, double facing,
            TColour pole = Rgb(70, 44, 20)) {
    // The cloth hangs from the top of the pole towards facing, which must be +1 (right) or -1
    // (left), as it also scales the width.
    double clothW = height * 0.62, clothH = height * 0.42;
    double top = y - height;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, top - height * 0.06);
    Source(cr, pole);
    cairo_set_line_width(cr, std::max(1.0, height * 0.045));
    cairo_stroke(cr);
    // The cloth as a waving strip: its top and bottom edges follow the same wave.
    const int n = 12;
    // The swing grows from nothing at the pole to 8 percent of the cloth's height at the free
    // edge, so the cloth stays attached to the pole.
    auto wave = [&](int i) { return std::sin(phase + i * 0.7) * clothH * 0.08 * (i / double(n)); };
    cairo_save(cr);
    cairo_new_path(cr);
    // After cairo_new_path the first cairo_line_to acts as a move, so the strip needs no separate
    // start. The second loop runs backwards along the bottom edge; running forwards would make the
    // outline cross itself.
    for (int i = 0; i <= n; ++i)
        cairo_line_to(cr, x + facing * clothW * i / n, top + wave(i));
    for (int i = n; i >= 0; --i)
        cairo_line_to(cr, x + facing * clothW * i / n, top + clothH + wave(i));
    cairo_close_path(cr);
    // cairo_clip uses the path up, and the outline has to be stroked after the clip is gone, hence
    // the copy. It must be freed with cairo_path_destroy.
    cairo_path_t* cloth = cairo_copy_path(cr);
    cairo_clip(cr);
    double left = facing > 0 ? x : x - clothW;
    // Arms takes the left edge whichever way the cloth flies. The extra tenth above and below
    // covers the 8 percent swing of the edges, which would otherwise show gaps.
    Arms(cr, side, left, top - clothH * 0.1, clothW, clothH * 1.2);
    // Folds: light and shade across the cloth with the wave.
    cairo_pattern_t* folds = cairo_pattern_create_linear(x, 0, x + facing * clothW, 0);
    // The cosine follows the slope of the wave at the same phase: rising parts get white and
    // falling ones black, at most 22 percent strong, so the shading travels along with the folds.
    for (int i = 0; i <= n; ++i) {
        double s = std::cos(phase + i * 0.7);
        cairo_pattern_add_color_stop_rgba(folds, i / double(n), s > 0 ? 1 : 0, s > 0 ? 1 : 0,
                                          s > 0 ? 1 : 0, std::abs(s) * 0.22);
    }
    cairo_set_source(cr, folds);
    cairo_paint(cr);
    cairo_pattern_destroy(folds);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, cloth);
    Source(cr, Rgb(30, 16, 8), 0.7);
    cairo_set_line_width(cr, std::max(0.5, height * 0.015));
    cairo_stroke(cr);
    cairo_path_destroy(cloth);
    // The finial.
    cairo_arc(cr, x, top - height * 0.07, height * 0.035, 0, 2 * Pi);
    Source(cr, GoldLight);
    cairo_fill(cr);
}

// ---- fonts ----

struct TFace {
    // Owned by TIntroArt, whose destructor releases it. The struct frees nothing itself, and
    // copies share the same face.
    cairo_font_face_t* Face = nullptr;
};

void UseFont(cairo_t* cr, const TFace& face, double size) {
    cairo_set_font_face(cr, face.Face);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Without hinting, letter shapes and advances scale evenly, so text does not jitter against
    // its surroundings while the map zooms or the title's spacing closes.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// Adds the text's outline to the path, centred on cx, with its baseline at y.
void CentredTextPath(cairo_t* cr, const TFace& face, double size, const char* text, double cx,
                     double y, double spacing = 0) {
    UseFont(cr, face, size);
    if (spacing == 0) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, text, &e);
        // Centred by the advance, not by the inked box. cairo_text_path only adds to the path, so
        // the caller clears it before and fills or strokes it after.
        cairo_move_to(cr, cx - e.x_advance / 2, y);
        cairo_text_path(cr, text);
        return;
    }
    // Letter-spaced: one letter at a time (the texts are plain ASCII).
    std::vector<double> advances;
    double total = 0;
    for (const char* p = text; *p; ++p) {
        char letter[2] = {*p, 0};
        cairo_text_extents_t e;
        cairo_text_extents(cr, letter, &e);
        advances.push_back(e.x_advance);
        // The gap is counted between letters and not after the last: eight letters with a spacing
        // of 4 gain 28 units. Counting it eight times would push the word 2 units left of centre.
        total += e.x_advance + (p[1] ? spacing : 0);
    }
    double x = cx - total / 2;
    size_t i = 0;
    for (const char* p = text; *p; ++p, ++i) {
        char letter[2] = {*p, 0};
        cairo_move_to(cr, x, y);
        cairo_text_path(cr, letter);
        x += advances[i] + spacing;
    }
}

void CentredText(cairo_t* cr, const TFace& face, double size, const char* text, double cx, double y,
                 TColour c, double alpha = 1.0) {
    // Drops anything left in the path, which the fill would otherwise colour together with the
    // letters.
    cairo_new_path(cr);
    CentredTextPath(cr, face, size, text, cx, y);
    Source(cr, c, alpha);
    cairo_fill(cr);
}

// Gold lettering with a glow, a dark rim and, where sweep is in 0..1, a light passing
// over it from left to right.
void GoldTitle(cairo_t* cr, const TFace& face, double size, const char* text, double cx, double y,
               double spacing, double alpha, double sweep = -1) {
    WithAlpha(cr, cx - size * 5.5, y - size * 1.25, size * 11, size * 1.75, alpha, [&] {
        cairo_new_path(cr);
        CentredTextPath(cr, face, size, text, cx, y, spacing);
        // Each stroke of the glow uses up the path, so the letters are kept as a copy and added
        // again, sparing a new measuring and layout of the text.
        cairo_path_t* letters = cairo_copy_path(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Three strokes of 18, 12 and 6 percent of the size, each 7 percent strong. Next to the
        // letters they overlap and add up to about 20 percent, thinning outwards to 7, which gives
        // a soft edge.
        for (int k = 3; k >= 1; --k) {
            cairo_new_path(cr);
            cairo_append_path(cr, letters);
            cairo_set_line_width(cr, size * 0.06 * k);
            Source(cr, Rgb(255, 180, 70), 0.07);
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
        cairo_append_path(cr, letters);
        cairo_set_line_width(cr, size * 0.05);
        Source(cr, Rgb(36, 16, 4), 0.9);
        // The rim goes down before the gold, whose fill then covers its inner half. The other way
        // round, the rim would eat into the thin strokes of the letters.
        cairo_stroke_preserve(cr);
        cairo_pattern_t* gold = cairo_pattern_create_linear(0, y - size * 0.75, 0, y);
        Stop(gold, 0, Rgb(255, 246, 200));
        Stop(gold, 0.45, GoldLight);
        Stop(gold, 1, GoldDark);
        cairo_set_source(cr, gold);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(gold);
        // The default of -1 turns the light off. The path kept by the fill becomes the clip, so
        // the light touches just the letters.
        if (sweep >= 0 && sweep <= 1) {
            cairo_save(cr);
            cairo_clip(cr);
            // The band's centre travels from 3.5 sizes left of cx to 3.5 right: for size 76 at
            // 320, from 54 to 586. Its end stops are transparent, and a gradient continues with
            // its end stops, so the letters outside the band stay unchanged.
            double bx = cx - size * 3.5 + sweep * size * 7;
            cairo_pattern_t* band =
                cairo_pattern_create_linear(bx - size * 0.6, y, bx + size * 0.6, y - size * 0.8);
            cairo_pattern_add_color_stop_rgba(band, 0, 1, 1, 1, 0);
            cairo_pattern_add_color_stop_rgba(band, 0.5, 1, 1, 0.92, 0.75);
            cairo_pattern_add_color_stop_rgba(band, 1, 1, 1, 1, 0);
            cairo_set_source(cr, band);
            cairo_paint(cr);
            cairo_pattern_destroy(band);
            cairo_restore(cr);
        }
        // Without a sweep the kept outline is still in the path here and would join the next shape
        // the caller draws.
        cairo_new_path(cr);
        cairo_path_destroy(letters);
    });
}

void Black(cairo_t* cr, double alpha) {
    if (alpha <= 0) return;
    cairo_set_source_rgba(cr, 0, 0, 0, std::min(alpha, 1.0));
    cairo_paint(cr);
}

// ---- the parchment ----

cairo_surface_t* ParchmentSurface(int width, int height, uint32_t seed) {
    // The caller owns the surface returned. Its pixels are written directly, so cairo has to be
    // told: flush before the data is touched, mark dirty afterwards.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Noise is sampled in units of a picture 640 wide. In one of 960, pixel 480 has u = 320, the
    // same spot of the pattern as pixel 320 in one of 640.
    double scale = 640.0 / width; // the grain looks the same at every size
    for (int y = 0; y < height; ++y) {
        // The stride is in bytes and may exceed four per pixel, so each row is found through it
        // and not through the width.
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            double u = x * scale, v = y * scale;
            double grain = Fbm(u / 90.0, v / 90.0, 4, seed) - 0.5;
            double fibre = ValueNoise(u / 2.5, v / 14.0, seed + 7) - 0.5;
            // Only noise above 0.6 leaves a stain, so stains are separate patches; the offsets 11
            // and 5 read another region of the noise. The strength stays at or below 0.4 * 2.2 =
            // 0.88.
            double stain =
                std::max(0.0, Fbm(u / 160.0 + 11, v / 160.0 + 5, 3, seed + 3) - 0.6) * 2.2;
            // Burnt, darker edges.
            double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
            // Zero at the centre and capped at 1 towards the corners. Squared, it leaves the
            // middle clear: halfway down the left edge reach is 0.69 and edge 0.48, so 36 percent
            // burnt colour is mixed in, against 75 percent in the corners before stains.
            double reach = std::min(1.0, (dx * dx * 1.32 + dy * dy * 1.69) * 2.1);
            double edge = reach * reach;
            TColour c = Parchment;
            double light = 1 + grain * 0.16 + fibre * 0.03;
            c = {c.R * light, c.G * light, c.B * light};
            c = Mix(c, Burnt, std::clamp(stain * 0.35 + edge * 0.75, 0.0, 0.9));
            auto byte = [](double level) {
                return uint32_t(std::clamp(level, 0.0, 1.0) * 255.0 + 0.5);
            };
            // ARGB32 is a native 32-bit word with alpha on top and colours multiplied by alpha.
            // With alpha at 255 the plain channels are already in that form.
            row[x] = 0xFF000000u | byte(c.R) << 16 | byte(c.G) << 8 | byte(c.B);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// ---- the map ----

const std::vector<TPoint> RiverKnots = {{412, -12}, {386, 70},  {438, 150}, {398, 236},
                                        {352, 300}, {384, 388}, {356, 494}};
// The knots run in the direction of the march, because Army counts progress from the first one.
// Like the others, this vector is filled at program start, and each TIntroArt builds its routes
// from it, so none should be constructed by a static initialiser in another source file.
const std::vector<TPoint> KingdomRoad = {
    {150, 306}, {196, 296}, {244, 300}, {288, 280}, {318, 262}};
const std::vector<TPoint> OrderRoad = {{508, 168}, {474, 196}, {430, 214}, {392, 236}, {352, 250}};
// Halfway between the last knots of the two roads, (318, 262) and (352, 250). The view and the
// meeting are centred on it, so it should move when the road ends move.
constexpr TPoint Ford = {335, 256};
constexpr TPoint KingdomSeat = {118, 318};
constexpr TPoint OrderSeat = {530, 148};

void Tree(cairo_t* cr, double x, double y, double r) {
    cairo_move_to(cr, x, y + r * 0.9);
    cairo_line_to(cr, x, y + r * 1.8);
    Source(cr, Ink, 0.8);
    cairo_set_line_width(cr, r * 0.28);
    cairo_stroke(cr);
    cairo_arc(cr, x, y, r, 0, 2 * Pi);
    Source(cr, Rgb(96, 110, 58), 0.55);
    cairo_fill_preserve(cr);
    Source(cr, Ink, 0.85);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    // The angles from Pi to 1.5 Pi are the upper left quarter, as y grows downwards. The stroke
    // before it emptied the path; with a point left over, cairo_arc would draw a line from there
    // to its start.
    cairo_arc(cr, x - r * 0.3, y - r * 0.3, r * 0.35, Pi, 1.5 * Pi);
    Source(cr, Ink, 0.4);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
}

void Hill(cairo_t* cr, double x, double y, double w) {
    double h = w * 0.45;
    cairo_move_to(cr, x - w / 2, y);
    cairo_curve_to(cr, x - w * 0.25, y - h * 1.2, x + w * 0.2, y - h * 1.2, x + w / 2, y);
    Source(cr, Ink, 0.85);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    // Hatching on the side away from the light.
    for (int i = 1; i <= 4; ++i) {
        // The four strokes start at 59, 68, 77 and 86 percent of the width, on the right flank. A
        // sine stands in for the height of the curve there, so the strokes begin just beneath the
        // outline.
        double t = 0.5 + i * 0.09;
        double hx = x - w / 2 + w * t, hy = y - h * 0.95 * std::sin(Pi * t);
        cairo_move_to(cr, hx, hy + 1.5);
        cairo_line_to(cr, hx + w * 0.06, y - 1);
    }
    Source(cr, Ink, 0.5);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
}

void House(cairo_t* cr, double x, double y, double s) {
    cairo_rectangle(cr, x - s / 2, y - s * 0.6, s, s * 0.6);
    Source(cr, Rgb(214, 186, 136));
    cairo_fill_preserve(cr);
    Source(cr, Ink, 0.9);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_move_to(cr, x - s * 0.62, y - s * 0.58);
    cairo_line_to(cr, x, y - s * 1.1);
    cairo_line_to(cr, x + s * 0.62, y - s * 0.58);
    cairo_close_path(cr);
    Source(cr, Rgb(150, 70, 40), 0.85);
    cairo_fill_preserve(cr);
    Source(cr, Ink, 0.9);
    cairo_stroke(cr);
}

void Castle(cairo_t* cr, double x, double y, double s, TColour roof) {
    // A curtain wall between two round towers, a keep behind.
    auto crenels = [&](double left, double top, double w) {
        cairo_move_to(cr, left, top);
        int n = 4;
        for (int i = 0; i < n; ++i) {
            double a = left + w * i / n, b = left + w * (i + 0.5) / n;
            cairo_line_to(cr, a, top - s * 0.08);
            cairo_line_to(cr, b, top - s * 0.08);
            cairo_line_to(cr, b, top);
            cairo_line_to(cr, left + w * (i + 1) / n, top);
        }
    };
    cairo_set_line_width(cr, 1.0);
    // Painted from back to front: keep, wall, towers, gate. Each opaque fill hides the lines of
    // what stands behind it.
    cairo_rectangle(cr, x - s * 0.18, y - s * 1.05, s * 0.36, s * 0.75);
    Source(cr, Rgb(200, 176, 130));
    cairo_fill_preserve(cr);
    Source(cr, Ink);
    cairo_stroke(cr);
    cairo_move_to(cr, x - s * 0.24, y - s * 1.05);
    cairo_line_to(cr, x, y - s * 1.4);
    cairo_line_to(cr, x + s * 0.24, y - s * 1.05);
    cairo_close_path(cr);
    Source(cr, roof);
    cairo_fill_preserve(cr);
    Source(cr, Ink);
    cairo_stroke(cr);
    cairo_rectangle(cr, x - s * 0.5, y - s * 0.5, s, s * 0.5);
    Source(cr, Rgb(214, 190, 144));
    cairo_fill_preserve(cr);
    Source(cr, Ink);
    cairo_stroke(cr);
    crenels(x - s * 0.5, y - s * 0.5, s);
    cairo_stroke(cr);
    for (int side = -1; side <= 1; side += 2) {
        double tx = x + side * s * 0.5;
        cairo_rectangle(cr, tx - s * 0.13, y - s * 0.78, s * 0.26, s * 0.78);
        Source(cr, Rgb(206, 182, 136));
        cairo_fill_preserve(cr);
        Source(cr, Ink);
        cairo_stroke(cr);
        crenels(tx - s * 0.13, y - s * 0.78, s * 0.26);
        cairo_stroke(cr);
    }
    // The gate.
    cairo_move_to(cr, x - s * 0.1, y);
    cairo_line_to(cr, x - s * 0.1, y - s * 0.2);
    cairo_arc(cr, x, y - s * 0.2, s * 0.1, Pi, 2 * Pi);
    cairo_line_to(cr, x + s * 0.1, y);
    Source(cr, Ink, 0.85);
    cairo_fill(cr);
}

void CompassRose(cairo_t* cr, double cx, double cy, double r) {
    cairo_arc(cr, cx, cy, r * 0.72, 0, 2 * Pi);
    Source(cr, Ink, 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    for (int i = 0; i < 8; ++i) {
        // Point 0 faces up and the others follow clockwise; even ones are full length, odd ones 55
        // percent. Each is split along its axis into a dark half and a light half, and the light
        // half of point 0 is red to mark north.
        double a = i * Pi / 4 - Pi / 2, len = i % 2 == 0 ? r : r * 0.55, w = r * 0.14;
        double tipX = cx + std::cos(a) * len, tipY = cy + std::sin(a) * len;
        double lx = cx + std::cos(a - Pi / 2) * w, ly = cy + std::sin(a - Pi / 2) * w;
        double rx = cx + std::cos(a + Pi / 2) * w, ry = cy + std::sin(a + Pi / 2) * w;
        cairo_move_to(cr, lx, ly);
        cairo_line_to(cr, tipX, tipY);
        cairo_line_to(cr, cx, cy);
        cairo_close_path(cr);
        Source(cr, Ink, 0.9);
        cairo_fill(cr);
        cairo_move_to(cr, rx, ry);
        cairo_line_to(cr, tipX, tipY);
        cairo_line_to(cr, cx, cy);
        cairo_close_path(cr);
        Source(cr, i == 0 ? KingdomRed : Rgb(236, 214, 168), 0.95);
        cairo_fill_preserve(cr);
        Source(cr, Ink, 0.9);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
    }
}

bool AwayFromFeatures(TPoint p, const TRoute& river, const TRoute& a, const TRoute& b) {
    // The margin counts from the river's centre line: the water is drawn 13 wide, so 16 leaves 9.5
    // units of bank. The circles around the seats and the ford keep room for the castles, their
    // names and the crossed swords.
    if (river.Distance(p) < 16 || a.Distance(p) < 14 || b.Distance(p) < 14) return false;
    if (std::hypot(p.X - KingdomSeat.X, p.Y - KingdomSeat.Y) < 42) return false;
    if (std::hypot(p.X - OrderSeat.X, p.Y - OrderSeat.Y) < 42) return false;
    if (std::hypot(p.X - Ford.X, p.Y - Ford.Y) < 40) return false;
    return true;
}

} // namespace

// Holds what is costly to make and the same in each frame: fonts, the drawn map, the title's
// ground and the sun's glow. The scene methods just read it, so the picture depends on the time
// alone. The handles are plain pointers, freed in a fixed order by the destructor of TIntroArt.
struct TIntroArt::TState {
    FT_Library Library = nullptr;
    TFace Bold, Italic, Regular;
    cairo_surface_t* Map = nullptr;  // the static map at MapScale
    cairo_surface_t* Dark = nullptr; // the title's textured background
    cairo_surface_t* Glow = nullptr; // the light around the rising sun
    static constexpr int GlowRadius = 300;
    static constexpr double MapScale = 1.5;
    TRoute River{RiverKnots}, Kingdom{KingdomRoad}, Order{OrderRoad};

    // Library must be initialised before this is called. The face returned carries one reference,
    // which the destructor of TIntroArt gives back.
    TFace Load(const std::string& path) {
        FT_Face face = nullptr;
        if (FT_New_Face(Library, path.c_str(), 0, &face) != 0)
            throw std::runtime_error("cannot open the font " + path);
        cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
        // Cairo identifies user data by the address of the key, so the key has to be static. The
        // callback closes the FreeType face when cairo drops its last reference, which may be
        // later than our own destroy, as cairo caches fonts.
        static const cairo_user_data_key_t Key{};
        if (cairo_font_face_set_user_data(cf, &Key, face, [](void* f) {
                FT_Done_Face(static_cast<FT_Face>(f));
            }) != CAIRO_STATUS_SUCCESS) {
            // The callback was not attached in this case, so the FreeType face is closed by hand,
            // after the cairo face that uses it.
            cairo_font_face_destroy(cf);
            FT_Done_Face(face);
            throw std::runtime_error("cairo cannot take the font " + path);
        }
        return {cf};
    }

    void DrawMapBase(cairo_t* cr);
    void DrawTitleBase(cairo_t* cr);
    void MapScene(cairo_t* cr, double t);
    void TitleScene(cairo_t* cr, double t);
    void DawnScene(cairo_t* cr, double t);
    void Army(cairo_t* cr, TSide side, const TRoute& road, double progress, double t);
};

// The order matters: FreeType before the fonts, and the fonts before DrawMapBase, which writes
// names on the map. The costly noise and the glow are computed here once instead of in each frame.
TIntroArt::TIntroArt(const std::string& fontDir) : State(std::make_unique<TState>()) {
    TState& s = *State;
    if (FT_Init_FreeType(&s.Library) != 0) throw std::runtime_error("cannot start FreeType");
    s.Bold = s.Load(fontDir + "/DejaVuSerif-Bold.ttf");
    s.Italic = s.Load(fontDir + "/DejaVuSerif-Italic.ttf");
    s.Regular = s.Load(fontDir + "/DejaVuSerif.ttf");

    const int mw = int(IntroWidth * TState::MapScale), mh = int(IntroHeight * TState::MapScale);
    s.Map = ParchmentSurface(mw, mh, 1400);
    cairo_t* cr = cairo_create(s.Map);
    // DrawMapBase works in 640 x 480 units, while the surface has 1.5 times as many pixels each
    // way. MapScene enlarges the map by up to 1.42, so it still has enough pixels to look sharp.
    cairo_scale(cr, TState::MapScale, TState::MapScale);
    s.DrawMapBase(cr);
    cairo_destroy(cr);

    s.Glow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * TState::GlowRadius,
                                        2 * TState::GlowRadius);
    cr = cairo_create(s.Glow);
    const double r = TState::GlowRadius;
    cairo_pattern_t* glow = cairo_pattern_create_radial(r, r, 10, r, r, r);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.86, 0.55, 0.75);
    cairo_pattern_add_color_stop_rgba(glow, 0.35, 1, 0.6, 0.35, 0.25);
    // Alpha reaches zero at the radius, and the gradient continues transparent beyond it, so the
    // square edge of the surface does not show in the sky.
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.5, 0.3, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    cairo_destroy(cr);

    s.Dark = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, IntroWidth, IntroHeight);
    cr = cairo_create(s.Dark);
    s.DrawTitleBase(cr);
    cairo_destroy(cr);
}

TIntroArt::~TIntroArt() {
    cairo_surface_destroy(State->Map);
    cairo_surface_destroy(State->Dark);
    cairo_surface_destroy(State->Glow);
    for (TFace* f : {&State->Bold, &State->Italic, &State->Regular})
        cairo_font_face_destroy(f->Face);
    // Cairo's font caches can still refer to the faces. Clearing them makes the callbacks set in
    // Load run now, before FT_Done_FreeType frees the library and the faces left in it; a callback
    // after that would use freed memory. No other cairo object may be in use at this point.
    cairo_debug_reset_static_data();
    FT_Done_FreeType(State->Library);
}

const char* TIntroArt::SlideLine() {
    // DrawSlide has the same sentence as three separate strings, so a change of wording must be
    // made in both places.
    return "At dawn the banners of the Kingdom and of the Order meet on the field of Vostrane.";
}

// The land: the river, woods, hills, villages, the two seats of power, the roads' faint
// traces, the compass rose and the border.
void TIntroArt::TState::DrawMapBase(cairo_t* cr) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The river: a wash, then its banks in ink.
    River.Path(cr);
    // Three strokes along the same line, each narrower: of the 13 wide wash 2 units stay visible
    // on either side, and of the 9 wide bank 1.25. Drawn in another order, the wide strokes would
    // change or hide the narrow ones.
    Source(cr, Water, 0.45);
    cairo_set_line_width(cr, 13);
    cairo_stroke(cr);
    River.Path(cr);
    Source(cr, Rgb(70, 96, 112), 0.9);
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
    River.Path(cr);
    Source(cr, Rgb(150, 176, 178));
    cairo_set_line_width(cr, 6.5);
    cairo_stroke(cr);
    // Ripples along it.
    for (double u = 0.03; u < 1; u += 0.045) {
        double a = 0;
        TPoint p = River.At(u, &a);
        cairo_move_to(cr, p.X - std::cos(a) * 2.5, p.Y - std::sin(a) * 2.5);
        cairo_line_to(cr, p.X + std::cos(a) * 2.5, p.Y + std::sin(a) * 2.5);
    }
    Source(cr, Rgb(60, 86, 100), 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);

    // Hills and woods, placed by a fixed seed away from the river, the roads and the seats.
    TRandom rnd{20240};
    const std::array<std::array<double, 3>, 5> hillGroups = {
        {{182, 196, 40}, {566, 272, 36}, {250, 62, 44}, {450, 426, 34}, {72, 90, 30}}};
    for (const auto& g : hillGroups)
        for (int i = 0; i < 7; ++i) {
            // Each group is a centre and a spread, flattened to 60 percent in height. Inside
            // braces the values are evaluated left to right, so X takes its random number before Y
            // with every compiler; as function arguments that order would be open.
            TPoint p{g[0] + rnd.Range(-g[2], g[2]), g[1] + rnd.Range(-g[2] * 0.6, g[2] * 0.6)};
            if (AwayFromFeatures(p, River, Kingdom, Order)) Hill(cr, p.X, p.Y, rnd.Range(16, 26));
        }
    const std::array<std::array<double, 3>, 6> woods = {{{236, 130, 46},
                                                         {478, 334, 52},
                                                         {92, 200, 34},
                                                         {566, 402, 40},
                                                         {286, 404, 32},
                                                         {540, 40, 30}}};
    for (const auto& w : woods) {
        std::vector<TPoint> trees;
        for (int i = 0; i < 40; ++i) {
            // The square root spreads the trees evenly over the disc; the plain random number
            // would crowd them in the middle. A rejected place is not tried again, so woods near a
            // road or the river come out thinner than 40 trees.
            double a = rnd.Range(0, 2 * Pi), r = w[2] * std::sqrt(rnd.Next());
            TPoint p{w[0] + std::cos(a) * r, w[1] + std::sin(a) * r * 0.7};
            if (AwayFromFeatures(p, River, Kingdom, Order)) trees.push_back(p);
        }
        // From the back to the front, so nearer trees overlap farther ones.
        std::sort(trees.begin(), trees.end(), [](TPoint a, TPoint b) { return a.Y < b.Y; });
        for (TPoint p : trees)
            Tree(cr, p.X, p.Y, 4.2);
    }
    for (TPoint p : {TPoint{246, 334}, TPoint{258, 340}, TPoint{240, 346}, TPoint{452, 116},
                     TPoint{464, 108}, TPoint{470, 122}, TPoint{180, 420}, TPoint{192, 426}})
        House(cr, p.X, p.Y, 8);

    // The roads, faint, as the hosts will march them.
    for (const TRoute* road : {&Kingdom, &Order}) {
        road->Path(cr);
        Source(cr, Ink, 0.16);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    Castle(cr, KingdomSeat.X, KingdomSeat.Y, 34, KingdomRed);
    Castle(cr, OrderSeat.X, OrderSeat.Y, 34, Rgb(60, 56, 54));
    // The ford: stepping stones across the river.
    for (int i = -2; i <= 2; ++i) {
        cairo_arc(cr, 378 + i * 3.5, 244 + i * 1.2, 1.6, 0, 2 * Pi);
        Source(cr, Rgb(120, 110, 96));
        cairo_fill(cr);
    }
    CompassRose(cr, 70, 418, 30);
    UseFont(cr, Italic, 13);
    CentredText(cr, Italic, 13, "The Kingdom", KingdomSeat.X, KingdomSeat.Y + 24, Ink, 0.9);
    CentredText(cr, Italic, 13, "The Order", OrderSeat.X, OrderSeat.Y + 24, Ink, 0.9);
    CentredText(cr, Italic, 10, "N", 70, 384, Ink, 0.9);

    // The border: a double rule with corner squares.
    cairo_rectangle(cr, 12, 12, 616, 456);
    Source(cr, Ink, 0.85);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_rectangle(cr, 17, 17, 606, 446);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
    for (TPoint c : {TPoint{12, 12}, TPoint{628, 12}, TPoint{12, 468}, TPoint{628, 468}}) {
        cairo_rectangle(cr, c.X - 5, c.Y - 5, 10, 10);
        Source(cr, KingdomRed, 0.8);
        cairo_fill_preserve(cr);
        Source(cr, Ink);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
}

// A host on the march: the dotted road behind it, its banner at the head and a column of
// companies following.
void TIntroArt::TState::Army(cairo_t* cr, TSide side, const TRoute& road, double progress,
                             double t) {
    if (progress <= 0) return;
    // The dots of the road already marched.
    const double step = 7.0 / road.Length();
    for (double u = 0.02; u < progress; u += step) {
        TPoint p = road.At(u);
        // Starts a new figure for each dot; otherwise cairo_arc would join it by a line to the dot
        // before, and the single fill after the loop would colour the areas between.
        cairo_new_sub_path(cr);
        cairo_arc(cr, p.X, p.Y, 1.3, 0, 2 * Pi);
    }
    Source(cr, side == TSide::Kingdom ? KingdomRed : OrderBlack, 0.85);
    cairo_fill(cr);
    // Companies: small blocks in the side's colour, the last ones farthest behind.
    for (int k = 4; k >= 1; --k) {
        // The companies follow at 4.5 percent of the road each, so the last is 18 percent behind
        // the banner. Those not yet past 2 percent are skipped, so the column comes out of the
        // castle one by one instead of piling up at the start.
        double u = progress - k * 0.045;
        if (u <= 0.02) continue;
        double angle = 0;
        TPoint p = road.At(u, &angle);
        cairo_save(cr);
        cairo_translate(cr, p.X, p.Y);
        cairo_rotate(cr, angle);
        cairo_rectangle(cr, -5, -3.5, 10, 7);
        Source(cr, side == TSide::Kingdom ? KingdomRed : White);
        cairo_fill_preserve(cr);
        Source(cr, Ink);
        cairo_set_line_width(cr, 0.9);
        cairo_stroke(cr);
        if (side == TSide::Order) {
            cairo_move_to(cr, 0, -2.5);
            cairo_line_to(cr, 0, 2.5);
            cairo_move_to(cr, -3, 0);
            cairo_line_to(cr, 3, 0);
            Source(cr, OrderBlack);
            cairo_set_line_width(cr, 1.4);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    double angle = 0;
    TPoint head = road.At(progress, &angle);
    // Reduced to right or left, since the banner stays upright and does not turn with the road as
    // the companies do. The Order marches left, so its cloth is mirrored.
    double facing = std::cos(angle) >= 0 ? 1 : -1;
    cairo_save(cr);
    cairo_translate(cr, 1.5, 1.5);
    cairo_move_to(cr, head.X, head.Y);
    cairo_line_to(cr, head.X, head.Y - 28);
    Source(cr, Rgb(0, 0, 0), 0.25);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
    // The offset of 1.3 in the phase keeps the two banners from waving in step.
    Banner(cr, side, head.X, head.Y, 28, t * 7.0 + (side == TSide::Order ? 1.3 : 0), facing);
}

void TIntroArt::TState::MapScene(cairo_t* cr, double t) {
    // The view closes in on the ford as the hosts approach it.
    double zoom = 1.0 + 0.42 * SmoothRamp(t, 0.4, 5.6);
    double cx = 320 + (Ford.X - 320) * SmoothRamp(t, 0.4, 5.6);
    double cy = 240 + (Ford.Y - 240) * SmoothRamp(t, 0.4, 5.6);
    // Half the visible width is 320 / zoom, so these limits keep the view within the map. At zoom
    // 1 they leave just the centre, 320; at 1.42 they allow about 225 to 415. A zoom below 1 would
    // cross the two limits, which std::clamp does not allow.
    cx = std::clamp(cx, 320 / zoom, 640 - 320 / zoom);
    cy = std::clamp(cy, 240 / zoom, 480 - 240 / zoom);
    cairo_save(cr);
    // Read from the last call to the first: the point (cx, cy) goes to the origin, is enlarged
    // there and lands in the middle of the frame. The hosts are drawn under the same
    // transformation, so they stay on their roads.
    cairo_translate(cr, 320, 240);
    cairo_scale(cr, zoom, zoom);
    cairo_translate(cr, -cx, -cy);
    cairo_save(cr);
    // Undoes the finer resolution of the stored map for this one paint, so that a map unit is a
    // unit again. The filter belongs to the source pattern and has to be set after the surface
    // becomes the source.
    cairo_scale(cr, 1 / MapScale, 1 / MapScale);
    cairo_set_source_surface(cr, Map, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    double march = SmoothRamp(t, 0.8, 4.9);
    Army(cr, TSide::Kingdom, Kingdom, march, t);
    Army(cr, TSide::Order, Order, march, t);
    // The meeting: crossed swords over the ford with a burst of light, and its name.
    double meet = Ramp(t, 4.7, 5.2);
    if (meet > 0) {
        // Grows from 0.6 and overshoots a little: at 5.2 seconds the size is about 1.08, and it
        // settles to 1 at 5.6. The meeting starts at 4.7, just before the march ends at 4.9.
        double pop = 0.6 + 0.4 * Smooth(meet) + 0.08 * std::sin(Ramp(t, 4.7, 5.6) * Pi);
        const double sx = Ford.X, sy = Ford.Y - 44;
        cairo_pattern_t* burst = cairo_pattern_create_radial(sx, sy, 0, sx, sy, 60);
        cairo_pattern_add_color_stop_rgba(burst, 0, 1, 0.96, 0.76, 0.85 * meet);
        cairo_pattern_add_color_stop_rgba(burst, 0.5, 1, 0.9, 0.6, 0.35 * meet);
        cairo_pattern_add_color_stop_rgba(burst, 1, 1, 0.9, 0.6, 0);
        cairo_set_source(cr, burst);
        cairo_arc(cr, sx, sy, 60, 0, 2 * Pi);
        cairo_fill(cr);
        cairo_pattern_destroy(burst);
        CrossedSwords(cr, sx, sy, 58 * pop, meet);
        CentredText(cr, Italic, 11, "the field of Vostrane", Ford.X, Ford.Y + 34, Ink, meet);
    }
    cairo_restore(cr);
    Black(cr, 1 - Ramp(t, 0, 0.5));
    // The picture is fully black at 6.0, the moment DrawFrame changes to the title, so the cut is
    // not seen.
    Black(cr, Ramp(t, 5.5, 6.0));
}

// The title's ground: dark red-brown, lighter in the middle, with the parchment's grain.
void TIntroArt::TState::DrawTitleBase(cairo_t* cr) {
    cairo_pattern_t* g = cairo_pattern_create_radial(320, 230, 20, 320, 240, 420);
    Stop(g, 0, Rgb(92, 34, 20));
    Stop(g, 0.55, Rgb(46, 16, 10));
    Stop(g, 1, Rgb(8, 3, 2));
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_surface_t* grain = ParchmentSurface(IntroWidth, IntroHeight, 1399);
    cairo_save(cr);
    cairo_set_source_surface(cr, grain, 0, 0);
    // Soft light lets the parchment's light and dark spots modulate the red ground instead of
    // covering it. The restore puts the normal operator back.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOFT_LIGHT);
    cairo_paint_with_alpha(cr, 0.3);
    cairo_restore(cr);
    cairo_surface_destroy(grain);
}

void TIntroArt::TState::TitleScene(cairo_t* cr, double t) {
    cairo_set_source_surface(cr, Dark, 0, 0);
    cairo_paint(cr);
    // The two arms face each other over crossed swords, above the name.
    double shields = SmoothRamp(t, 6.4, 7.3);
    // The swords come first, so the shields lie over them. The shields stand 28 units either side
    // of the centre line at 320 and rise by 10 units while they fade in.
    CrossedSwords(cr, 320, 136, 110, shields);
    Shield(cr, TSide::Kingdom, 222, 96 + 10 * (1 - shields), 70, 84, shields);
    Shield(cr, TSide::Order, 348, 96 + 10 * (1 - shields), 70, 84, shields);
    double title = SmoothRamp(t, 6.2, 7.3);
    // The letters start 18 units apart and close to 4 as the title appears. The light passes at
    // 7.6, after the lettering is fully there at 7.3.
    double spacing = 4 + 14 * (1 - title);
    GoldTitle(cr, Bold, 76, "VOSTRANE", 320, 290, spacing, title, Ramp(t, 7.6, 8.7));
    double sub = SmoothRamp(t, 7.3, 8.0);
    CentredText(cr, Italic, 23, "The Kingdom and the Order", 320, 338, Rgb(240, 222, 182), sub);
    // Rules either side of the year.
    cairo_set_line_width(cr, 1.2);
    Source(cr, GoldDark, sub);
    cairo_move_to(cr, 190, 363);
    cairo_line_to(cr, 258, 363);
    cairo_move_to(cr, 382, 363);
    cairo_line_to(cr, 450, 363);
    cairo_stroke(cr);
    CentredText(cr, Regular, 15, "Anno Domini 1400", 320, 368, Rgb(214, 190, 140), sub);
    Black(cr, 1 - Ramp(t, 6.0, 6.4));
    Black(cr, Ramp(t, 9.0, 9.4));
}

namespace {

// A knight on horseback in silhouette, hooves on groundY at x, facing +1 (right) or -1,
// the legs in the walk's phase, the lance's pennon in the side's colours.
void Knight(cairo_t* cr, TSide side, double x, double groundY, double s, double facing,
            double phase, double t) {
    cairo_save(cr);
    cairo_translate(cr, x, groundY);
    // The figure is drawn facing right with its hooves at y = 0. A negative x scale mirrors it for
    // the other host, the lance and pennon included.
    cairo_scale(cr, s * facing, s);
    Source(cr, Silhouette);
    // Legs: four, in a walk (pairs half a cycle apart).
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.6);
    const double hips[4] = {-13, -10, 12, 15};
    const double offsets[4] = {0, Pi, Pi / 2, 3 * Pi / 2};
    for (int i = 0; i < 4; ++i) {
        double swing = std::sin(phase + offsets[i]);
        // The cosine is positive while the sine grows, that is, while the hoof swings forward. So
        // it is lifted on the way forward and stays on the ground on the way back.
        double lift = std::max(0.0, std::cos(phase + offsets[i])) * 3;
        cairo_move_to(cr, hips[i], -20);
        cairo_line_to(cr, hips[i] + swing * 4, -10 - lift * 0.5);
        cairo_line_to(cr, hips[i] + swing * 6, -lift);
    }
    cairo_stroke(cr);
    // Body, neck and head, tail.
    cairo_move_to(cr, -18, -24);
    cairo_curve_to(cr, -18, -36, 14, -36, 17, -28);
    cairo_line_to(cr, 24, -44);
    cairo_curve_to(cr, 27, -48, 32, -46, 34, -40);
    cairo_line_to(cr, 35, -37);
    cairo_line_to(cr, 28, -36);
    cairo_line_to(cr, 20, -20);
    cairo_curve_to(cr, 8, -16, -10, -16, -18, -20);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_move_to(cr, -18, -28);
    cairo_curve_to(cr, -26, -26, -28, -16, -26, -10);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    // Caparison hanging from the body.
    cairo_move_to(cr, -19, -26);
    cairo_line_to(cr, 20, -26);
    cairo_line_to(cr, 21, -13);
    for (int i = 0; i <= 6; ++i)
        cairo_line_to(cr, 21 - i * 6.7, -13 + (i % 2) * 2);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The rider: torso, great helm, shield at the side.
    cairo_move_to(cr, -4, -32);
    cairo_line_to(cr, -3, -50);
    cairo_curve_to(cr, -2, -54, 6, -54, 7, -50);
    cairo_line_to(cr, 6, -32);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, -2, -61, 8, 9);
    cairo_fill(cr);
    cairo_move_to(cr, -6, -46);
    cairo_line_to(cr, 4, -46);
    cairo_line_to(cr, 4, -38);
    cairo_curve_to(cr, 3, -34, -5, -34, -6, -38);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The lance, raised forward, with its pennon.
    double sway = std::sin(phase * 0.5) * 0.03;
    // The lance leans 0.38 radians, about 22 degrees, forward from the upright and sways by 0.03.
    // Without sway its tip is near (29, -102) in the knight's units.
    double lx = 6, ly = -44, tipX = lx + std::sin(0.38 + sway) * 62,
           tipY = ly - std::cos(0.38 + sway) * 62;
    cairo_move_to(cr, lx - 3, ly + 8);
    cairo_line_to(cr, tipX, tipY);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    cairo_move_to(cr, tipX, tipY + 3);
    // The position is part of the phase, so neighbouring pennons flutter differently and not as
    // one.
    double wave = std::sin(t * 9 + x * 0.05);
    cairo_line_to(cr, tipX - 16, tipY + 6 + wave * 2);
    cairo_line_to(cr, tipX - 10, tipY + 9 + wave);
    cairo_line_to(cr, tipX - 16, tipY + 12 + wave * 2);
    cairo_line_to(cr, tipX - 1, tipY + 13);
    cairo_close_path(cr);
    // Backlit cloth: its colour shows, darkened.
    TColour cloth =
        side == TSide::Kingdom ? Mix(KingdomRed, Silhouette, 0.35) : Mix(White, Silhouette, 0.45);
    Source(cr, cloth);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A foot soldier with his spear, in silhouette.
void Footman(cairo_t* cr, double x, double groundY, double s, double facing, double phase) {
    cairo_save(cr);
    cairo_translate(cr, x, groundY);
    cairo_scale(cr, s * facing, s);
    Source(cr, Silhouette);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.4);
    // The two feet are mirrored about the hip, so the legs open and close, and cross when the sine
    // changes its sign.
    double step = std::sin(phase) * 4;
    cairo_move_to(cr, -step, 0);
    cairo_line_to(cr, 0, -12);
    cairo_line_to(cr, step, 0);
    cairo_stroke(cr);
    cairo_move_to(cr, -3.5, -12);
    cairo_line_to(cr, 3.5, -12);
    cairo_line_to(cr, 3, -26);
    cairo_line_to(cr, -3, -26);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_arc(cr, 0, -29.5, 3.4, 0, 2 * Pi);
    cairo_fill(cr);
    cairo_move_to(cr, -5, -31.5);
    cairo_line_to(cr, 5, -31.5);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    cairo_move_to(cr, 5, -6);
    cairo_line_to(cr, 10, -58);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_move_to(cr, 10, -58);
    cairo_line_to(cr, 9, -64);
    cairo_line_to(cr, 11.5, -58.5);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A ridge of hills in silhouette: bumps of the noise along the line.
void Ridge(cairo_t* cr, double baseY, double height, double scale, uint32_t seed, TColour c) {
    // The outline starts and ends 10 units outside the frame so that no edge shows. The noise lies
    // in 0 to 1, so the ridge stays between baseY - height and baseY; a fixed seed gives the same
    // hills in each frame.
    cairo_move_to(cr, -10, IntroHeight + 10);
    for (int x = -10; x <= IntroWidth + 10; x += 4) {
        double h = Fbm(x / scale, 0.5, 4, seed);
        cairo_line_to(cr, x, baseY - h * height);
    }
    cairo_line_to(cr, IntroWidth + 10, IntroHeight + 10);
    cairo_close_path(cr);
    Source(cr, c);
    cairo_fill(cr);
}

} // namespace

void TIntroArt::TState::DawnScene(cairo_t* cr, double t) {
    // One value drives the colours, the stars, the sun and the mist, so they change together. The
    // drawing runs from the far to the near, as each layer covers the one behind it.
    const double p = SmoothRamp(t, 9.4, 15.4); // the sunrise
    const double horizon = 330;
    // Sky.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, horizon);
    Stop(sky, 0, Mix(Rgb(10, 14, 40), Rgb(58, 88, 146), p));
    Stop(sky, 0.55, Mix(Rgb(40, 28, 66), Rgb(196, 118, 112), p));
    Stop(sky, 1, Mix(Rgb(96, 52, 58), Rgb(255, 186, 104), p));
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // Stars fading out.
    TRandom stars{77};
    for (int i = 0; i < 60; ++i) {
        double sx = stars.Range(0, IntroWidth), sy = stars.Range(0, 200), b = stars.Range(0.3, 1.0);
        cairo_arc(cr, sx, sy, 0.8, 0, 2 * Pi);
        cairo_set_source_rgba(cr, 1, 1, 0.95, b * (1 - p) * 0.8);
        cairo_fill(cr);
    }
    // The sun and its glow.
    const double sunX = 330, sunY = std::round(372 - 150 * p);
    cairo_set_source_surface(cr, Glow, sunX - GlowRadius, sunY - GlowRadius);
    cairo_paint_with_alpha(cr, 0.3 + 0.7 * p);
    cairo_arc(cr, sunX, sunY, 30, 0, 2 * Pi);
    cairo_pattern_t* disc = cairo_pattern_create_radial(sunX, sunY, 4, sunX, sunY, 30);
    Stop(disc, 0, Rgb(255, 250, 226));
    Stop(disc, 1, Rgb(255, 206, 120));
    cairo_set_source(cr, disc);
    cairo_fill(cr);
    cairo_pattern_destroy(disc);
    // Long clouds lit from below, drifting.
    TRandom clouds{9};
    for (int i = 0; i < 5; ++i) {
        double cyc = clouds.Range(90, 250), len = clouds.Range(120, 260),
               ccx = clouds.Range(0, 640) + t * 5;
        // Wraps the drift from 770 back to -130. A cloud is at most 260 long, so half of it is 130
        // and it lies just outside the 640 wide frame at both ends; the jump is not seen.
        ccx = std::fmod(ccx, 900.0) - 130;
        TColour lit = Mix(Rgb(52, 40, 74), Rgb(255, 168, 128), p * (1 - cyc / 400));
        cairo_save(cr);
        cairo_translate(cr, ccx, cyc);
        // A unit circle stretched to a flat ellipse. The gradient is defined after the scaling, so
        // it is stretched in the same way and fades out exactly at the rim.
        cairo_scale(cr, len / 2, clouds.Range(5, 10));
        cairo_pattern_t* soft = cairo_pattern_create_radial(0, 0.3, 0, 0, 0, 1);
        Stop(soft, 0, lit, 0.6);
        Stop(soft, 0.6, lit, 0.4);
        Stop(soft, 1, lit, 0);
        cairo_set_source(cr, soft);
        cairo_arc(cr, 0, 0, 1, 0, 2 * Pi);
        cairo_fill(cr);
        cairo_pattern_destroy(soft);
        cairo_restore(cr);
    }
    // Birds crossing the sky.
    for (int i = 0; i < 4; ++i) {
        double bx = 80 + (t - 9.4) * 38 + i * 22, by = 140 + i * 9 + std::sin(t * 3 + i) * 4;
        double flap = std::sin(t * 14 + i * 1.7) * 3;
        cairo_move_to(cr, bx - 6, by - flap);
        cairo_line_to(cr, bx, by);
        cairo_line_to(cr, bx + 6, by - flap);
    }
    Source(cr, Silhouette, 0.8);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
    // Far hills with the two seats on them, nearer hills, mist, the field.
    Ridge(cr, horizon + 8, 46, 150, 31, Mix(Rgb(34, 26, 48), Rgb(128, 90, 108), p * 0.85));
    TColour far = Mix(Rgb(30, 22, 42), Rgb(112, 78, 96), p * 0.85);
    Source(cr, far);
    // The Kingdom's towers on the left hill, the Order's keep on the right.
    cairo_rectangle(cr, 96, 286, 10, 26);
    cairo_rectangle(cr, 122, 280, 12, 32);
    cairo_rectangle(cr, 104, 298, 20, 14);
    cairo_rectangle(cr, 520, 270, 18, 40);
    cairo_rectangle(cr, 510, 292, 38, 18);
    cairo_fill(cr);
    cairo_move_to(cr, 529, 270);
    cairo_line_to(cr, 529, 256);
    cairo_move_to(cr, 524, 260);
    cairo_line_to(cr, 534, 260);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    Ridge(cr, horizon + 40, 40, 110, 57, Mix(Rgb(22, 18, 30), Rgb(70, 48, 58), p * 0.7));
    cairo_pattern_t* mist = cairo_pattern_create_linear(0, 338, 0, 400);
    // Transparent at both ends of the band, 338 and 400, the same limits as the rectangle, so the
    // mist has no hard edge.
    cairo_pattern_add_color_stop_rgba(mist, 0, 1, 0.8, 0.75, 0);
    cairo_pattern_add_color_stop_rgba(mist, 0.5, 1, 0.82, 0.74, 0.18 + 0.2 * p);
    cairo_pattern_add_color_stop_rgba(mist, 1, 1, 0.8, 0.75, 0);
    cairo_set_source(cr, mist);
    cairo_rectangle(cr, 0, 338, IntroWidth, 62);
    cairo_fill(cr);
    cairo_pattern_destroy(mist);
    cairo_move_to(cr, -10, 392);
    cairo_curve_to(cr, 200, 380, 440, 384, 650, 392);
    cairo_line_to(cr, 650, 490);
    cairo_line_to(cr, -10, 490);
    cairo_close_path(cr);
    cairo_pattern_t* field = cairo_pattern_create_linear(0, 384, 0, 480);
    Stop(field, 0, Mix(Rgb(24, 18, 22), Rgb(58, 40, 36), p));
    Stop(field, 1, Rgb(8, 6, 8));
    cairo_set_source(cr, field);
    cairo_fill(cr);
    cairo_pattern_destroy(field);

    // The hosts ride at each other.
    const double advance = SmoothRamp(t, 9.4, 15.6);
    // 1.4 steps of the walk per second, as an angle. Each rider adds an offset of his own, so the
    // horses do not move in step.
    const double gait = t * 2 * Pi * 1.4;
    for (int row = 0; row < 2; ++row) {
        // The first row is the far one: smaller, higher up and closer together. It is drawn first
        // so that the near row covers it.
        double s = row == 0 ? 0.72 : 1.08, ground = row == 0 ? 406 : 446,
               spread = row == 0 ? 50 : 68;
        for (int side = 0; side < 2; ++side) {
            TSide arms = side == 0 ? TSide::Kingdom : TSide::Order;
            double facing = side == 0 ? 1 : -1;
            // The front riders come in from outside the frame and end at 220 and 420, so the hosts
            // stay 200 units apart when the scene closes.
            double front = side == 0 ? -70 + 290 * advance : 710 - 290 * advance;
            for (int k = 0; k < 4; ++k) {
                // Riders line up behind the front one, against the direction of travel. At the end
                // the Kingdom's third rider of the near row stands at 220 - (2 * 68 + 20) = 64,
                // and the Order's at 576.
                double x = front - facing * (k * spread + row * 20);
                if (row == 0 && k % 2 == 1) {
                    Footman(cr, x, ground, s, facing, gait + k);
                    Footman(cr, x - facing * 12, ground + 2, s, facing, gait + k + 1.5);
                    continue;
                }
                Knight(cr, arms, x, ground, s, facing, gait + k * 1.3 + side, t);
                if (k == 1 && row == 1) {
                    // The host's standard rides with the second knight.
                    Banner(cr, arms, x - facing * 6 * s, ground - 40 * s, 70 * s, t * 6 + side,
                           facing, Silhouette);
                }
            }
        }
    }
    double title = SmoothRamp(t, 13.9, 14.9);
    if (title > 0) GoldTitle(cr, Bold, 50, "VOSTRANE", 320, 96, 6, title);
    Black(cr, 1 - Ramp(t, 9.4, 9.9));
    Black(cr, Ramp(t, 15.3, 16.0));
}

void TIntroArt::DrawFrame(cairo_t* cr, int frame) {
    // The time of the whole film, not of a scene; the times in the scenes are counted the same
    // way. A frame depends on its number alone, so frames can be drawn in any order. The limits
    // 6.0 and 9.4 are the moments at which the scenes' fades reach black.
    const double t = frame / double(IntroFramesPerSecond);
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    if (t < 6.0)
        State->MapScene(cr, t);
    else if (t < 9.4)
        State->TitleScene(cr, t);
    else
        State->DawnScene(cr, t);
    cairo_restore(cr);
}

void TIntroArt::DrawSlide(cairo_t* cr, int width, int height) {
    TState& s = *State;
    // Made at the real size and painted before the scaling below, so its grain is not enlarged.
    // For 1280 x 960 the layout is then scaled by 2 both ways; another shape than 4 to 3 would
    // stretch it.
    cairo_surface_t* paper = ParchmentSurface(width, height, 1401);
    cairo_save(cr);
    cairo_set_source_surface(cr, paper, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(paper);
    // Everything else is laid out on 640 x 480 and scaled.
    const double k = width / 640.0;
    cairo_scale(cr, k, height / 480.0);
    cairo_rectangle(cr, 22, 22, 596, 436);
    Source(cr, Ink, 0.85);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_rectangle(cr, 29, 29, 582, 422);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    for (TPoint c : {TPoint{22, 22}, TPoint{618, 22}, TPoint{22, 458}, TPoint{618, 458}}) {
        cairo_save(cr);
        cairo_translate(cr, c.X, c.Y);
        cairo_rotate(cr, Pi / 4);
        cairo_rectangle(cr, -7, -7, 14, 14);
        // Undoes the turn but keeps the rectangle, since a path is no part of the saved state and
        // its points are already transformed. What remains is a diamond centred on the corner.
        cairo_restore(cr);
        Source(cr, KingdomRed, 0.85);
        cairo_fill_preserve(cr);
        Source(cr, Ink);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    GoldTitle(cr, s.Bold, 40, "VOSTRANE", 320, 92, 5, 1);
    CrossedSwords(cr, 320, 194, 150);
    Shield(cr, TSide::Kingdom, 196, 138, 82, 98);
    Shield(cr, TSide::Order, 362, 138, 82, 98);
    // The line of the story (SlideLine), set in three lines.
    CentredText(cr, s.Italic, 22, "At dawn the banners", 320, 300, Ink);
    CentredText(cr, s.Italic, 22, "of the Kingdom and of the Order", 320, 330, Ink);
    CentredText(cr, s.Italic, 22, "meet on the field of Vostrane.", 320, 360, Ink);
    cairo_move_to(cr, 250, 386);
    cairo_line_to(cr, 390, 386);
    Source(cr, KingdomRed, 0.7);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    CentredText(cr, s.Regular, 12, "a key or a click goes on", 320, 428, Ink, 0.55);
    cairo_restore(cr);
}
