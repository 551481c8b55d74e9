// Drawing the outline pieces and mark symbols (see Overlays.h). The geometry is worked out
// where the hexes are regular (y stretched by 2 / sqrt(3)) and drawn in pixels.
#include "battlefields/Overlays.h"

#include "battlefields/Battlefield.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fields {

namespace {

constexpr double Pi = 3.14159265358979323846;
// The hex's corners in pixels, corner k between the sides towards k and k + 1 (counted
// from direction 1, up-right): top, upper right, lower right, bottom, lower left, upper left.
const double CornerX[6] = {0, 24, 24, 0, -24, -24};
const double CornerY[6] = {-24, -12, 12, 24, 12, -12};
constexpr int Size = 48, Hot = 24;

int Wrap(int d) { return ((d - 1) % 6 + 6) % 6 + 1; }
uint8_t Bit(int d) { return uint8_t(1u << (Wrap(d) - 1)); }

struct TP {
    double X, Y;
};
TP Stretch(TP p) { return {p.X, p.Y * HexStretchY}; }
TP Unstretch(TP p) { return {p.X, p.Y / HexStretchY}; }
// Corner of side d: its start (shared with side d - 1) and its end (shared with d + 1).
TP StartCorner(int d) { return Stretch({CornerX[Wrap(d) - 1], CornerY[Wrap(d) - 1]}); }
TP EndCorner(int d) { return Stretch({CornerX[Wrap(d) % 6], CornerY[Wrap(d) % 6]}); }

struct TStyle {
    double Inset;             // distance of the line's middle inside the border (regular space)
    double Rim, Core, Light;  // widths in pixels
    double RimColour[4], CoreColour[4], LightColour[4];
    double Tint[4];           // laid over the whole hex, alpha 0 for none
};

const TStyle MoveStyle = {4.2, 4.6, 2.6, 0.9, {0.22, 0.13, 0.02, 0.75}, {0.93, 0.74, 0.26, 1}, {1, 0.94, 0.66, 0.9},
                          {0.98, 0.82, 0.3, 0.13}};
const TStyle SightStyle = {1.9, 3.0, 1.5, 0, {0.05, 0.08, 0.14, 0.4}, {0.72, 0.83, 0.93, 0.85}, {0, 0, 0, 0},
                           {0, 0, 0, 0}};

// The line along side d, from the corner point at its start to that at its end: at a
// corner the region turns round inside this hex (the next side is drawn too) the point lies
// on the way to the centre; where the border goes on into the neighbour's hex, it lies on
// the border with that neighbour, so the neighbour's line begins at the same point.
void SideLine(cairo_t* cr, uint8_t sides, int d, double inset) {
    const double along = inset * 2 / std::sqrt(3.0); // inset / sin 60
    TP a = StartCorner(d), b = EndCorner(d);
    auto towardCentre = [&](TP p) {
        double l = std::hypot(p.X, p.Y);
        return TP{p.X - p.X / l * along, p.Y - p.Y / l * along};
    };
    auto alongSide = [&](TP from, TP to, double dist) {
        double l = std::hypot(to.X - from.X, to.Y - from.Y);
        return TP{from.X + (to.X - from.X) / l * dist, from.Y + (to.Y - from.Y) / l * dist};
    };
    TP p, q;
    bool openStart = !(sides & Bit(d - 1)), openEnd = !(sides & Bit(d + 1));
    // Side d - 1 runs from StartCorner(d - 1) to a; side d + 1 from b to EndCorner(d + 1).
    p = openStart ? alongSide(a, StartCorner(d - 1), along) : towardCentre(a);
    q = openEnd ? alongSide(b, EndCorner(d + 1), along) : towardCentre(b);
    // Past an open end the line runs on a little; the hex's own pixels cut it off exactly
    // at the border.
    double l = std::hypot(q.X - p.X, q.Y - p.Y);
    TP u{(q.X - p.X) / l, (q.Y - p.Y) / l};
    const double run = 6;
    if (openStart) p = {p.X - u.X * run, p.Y - u.Y * run};
    if (openEnd) q = {q.X + u.X * run, q.Y + u.Y * run};
    TP pp = Unstretch(p), qq = Unstretch(q);
    cairo_move_to(cr, pp.X, pp.Y);
    cairo_line_to(cr, qq.X, qq.Y);
}

void Stroke(cairo_t* cr, uint8_t sides, double inset, double width, const double* colour) {
    if (width <= 0 || colour[3] <= 0) return;
    cairo_new_path(cr);
    for (int d = 1; d <= 6; ++d)
        if (sides & Bit(d)) SideLine(cr, sides, d, inset);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, colour[0], colour[1], colour[2], colour[3]);
    cairo_stroke(cr);
}

// The hex's outline as a path, d pixels (regular space) inside the border.
void HexPath(cairo_t* cr, double inset) {
    cairo_new_path(cr);
    for (int k = 0; k < 6; ++k) {
        TP c = Stretch({CornerX[k], CornerY[k]});
        double l = std::hypot(c.X, c.Y), s = (l - inset * 2 / std::sqrt(3.0)) / l;
        TP p = Unstretch({c.X * s, c.Y * s});
        if (k == 0) cairo_move_to(cr, p.X, p.Y);
        else cairo_line_to(cr, p.X, p.Y);
    }
    cairo_close_path(cr);
}

// A canvas of one hex's size with the centre at (24, 24) as the origin.
struct TPiece {
    cairo_surface_t* Surface;
    cairo_t* Cr;
    TPiece() : Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Size, Size)), Cr(cairo_create(Surface)) {
        cairo_set_operator(Cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(Cr);
        cairo_set_operator(Cr, CAIRO_OPERATOR_OVER);
        cairo_translate(Cr, Hot, Hot);
    }
    ~TPiece() {
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
    }
    // The frame: only this hex's pixels, cut to what is drawn, the mask from the alpha.
    TSequenceFrame Frame() {
        cairo_surface_flush(Surface);
        const uint8_t* data = cairo_image_surface_get_data(Surface);
        const int stride = cairo_image_surface_get_stride(Surface);
        auto px = [&](int x, int y) {
            uint32_t v;
            std::memcpy(&v, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            return OwnPixel(x - Hot, y - Hot) ? v : 0u;
        };
        int x0 = Size, y0 = Size, x1 = -1, y1 = -1;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                if (px(x, y) >> 24) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        TSequenceFrame f;
        f.TrueColour = true;
        f.HasMask = true;
        if (x1 < 0) return f; // nothing to draw: an empty frame
        f.Width = x1 - x0 + 1;
        f.Height = y1 - y0 + 1;
        f.HotX = Hot - x0;
        f.HotY = Hot - y0;
        f.Pixels.resize(size_t(f.Width) * size_t(f.Height) * 3);
        f.Mask.resize(size_t(f.Width) * size_t(f.Height));
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x) {
                uint32_t v = px(x0 + x, y0 + y);
                uint32_t a = v >> 24;
                size_t i = size_t(y) * size_t(f.Width) + size_t(x);
                f.Mask[i] = uint8_t(a);
                for (int c = 0; c < 3; ++c) {
                    uint32_t pre = (v >> (8 * c)) & 255;
                    f.Pixels[3 * i + size_t(c)] = a ? uint8_t(std::min(255u, (pre * 255 + a / 2) / a)) : 0;
                }
            }
        return f;
    }
};

} // namespace

bool OwnPixel(int dx, int dy) {
    // The pixel's middle is nearer (in the regular metric) to this centre than to any
    // neighbour's; a middle never lies on a border, so every pixel has one hex.
    double x = dx + 0.5, y = (dy + 0.5) * HexStretchY;
    double own = x * x + y * y;
    static const double nx[6] = {24, 48, 24, -24, -48, -24}, ny[6] = {-36, 0, 36, 36, 0, -36};
    for (int k = 0; k < 6; ++k) {
        double ex = x - nx[k], ey = y - ny[k] * HexStretchY;
        if (ex * ex + ey * ey < own) return false;
    }
    return true;
}

uint8_t InteriorSides(int frame) { return uint8_t(frame & 63); }

uint8_t CornerSides(int frame) {
    // Corner k (bit k - 1) joins the sides towards k - 1 and k.
    uint8_t sides = 0;
    for (int k = 1; k <= 6; ++k)
        if (frame & Bit(k)) sides |= Bit(k - 1) | Bit(k);
    return sides;
}

uint8_t SpecialSides(int frame) {
    if (frame < 12) {
        // One corner m, and the lone side m + 2 (even frames) or m + 3 (odd frames).
        int m = frame / 2 + 1;
        return uint8_t(Bit(m - 1) | Bit(m) | Bit(frame % 2 ? m + 3 : m + 2));
    }
    // Two corners a and a + 1, and the lone side opposite, a + 3.
    int a = frame - 11;
    return uint8_t(Bit(a - 1) | Bit(a) | Bit(a + 1) | Bit(a + 3));
}

TSequenceFrame OutlinePiece(TOutline kind, uint8_t sides) {
    const TStyle& st = kind == TOutline::Movement ? MoveStyle : SightStyle;
    TPiece p;
    if (st.Tint[3] > 0) {
        HexPath(p.Cr, -2); // a little past the border; the hex's own pixels bound it
        cairo_set_source_rgba(p.Cr, st.Tint[0], st.Tint[1], st.Tint[2], st.Tint[3]);
        cairo_fill(p.Cr);
    }
    Stroke(p.Cr, sides, st.Inset, st.Rim, st.RimColour);
    Stroke(p.Cr, sides, st.Inset, st.Core, st.CoreColour);
    // A thin bright line on the core's inner side.
    Stroke(p.Cr, sides, st.Inset + 0.5, st.Light, st.LightColour);
    return p.Frame();
}

std::vector<TSequenceFrame> OverlaySet(TOutline kind, int set) {
    std::vector<TSequenceFrame> frames;
    int n = set == 3 ? 18 : 64;
    for (int f = 0; f < n; ++f)
        frames.push_back(OutlinePiece(kind, set == 1 ? InteriorSides(f) : set == 2 ? CornerSides(f) : SpecialSides(f)));
    return frames;
}

std::vector<TSequenceFrame> MarkSymbols() {
    std::vector<TSequenceFrame> frames;
    {
        // The selected unit: a golden ring round its feet with a soft glow inside.
        TPiece p;
        cairo_t* cr = p.Cr;
        cairo_save(cr);
        cairo_translate(cr, 0, 6);
        cairo_scale(cr, 1, 0.62);
        cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 4, 0, 0, 19);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.9, 0.5, 0.0);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.85, 0.4, 0.45);
        cairo_set_source(cr, g);
        cairo_arc(cr, 0, 0, 19, 0, 2 * Pi);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        cairo_arc(cr, 0, 0, 19, 0, 2 * Pi);
        cairo_restore(cr);
        cairo_set_line_width(cr, 4.2);
        cairo_set_source_rgba(cr, 0.2, 0.12, 0.02, 0.8);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 2.4);
        cairo_set_source_rgba(cr, 1, 0.86, 0.35, 1);
        cairo_stroke(cr);
        frames.push_back(p.Frame());
    }
    {
        // Can be shot at: red brackets in the hex's corners, over a faint red.
        TPiece p;
        cairo_t* cr = p.Cr;
        HexPath(cr, -2);
        cairo_set_source_rgba(cr, 0.85, 0.1, 0.05, 0.12);
        cairo_fill(cr);
        cairo_new_path(cr);
        for (int k = 0; k < 6; ++k) {
            TP c = Stretch({CornerX[k], CornerY[k]});
            double l = std::hypot(c.X, c.Y), s = (l - 5.5) / l;
            TP at{c.X * s, c.Y * s};
            for (int side : {-1, 1}) {
                TP n = Stretch({CornerX[(k + side + 6) % 6], CornerY[(k + side + 6) % 6]});
                double nl = std::hypot(n.X, n.Y), ns = (nl - 5.5) / nl;
                TP nb{n.X * ns, n.Y * ns};
                double len = std::hypot(nb.X - at.X, nb.Y - at.Y);
                TP e{at.X + (nb.X - at.X) / len * 8, at.Y + (nb.Y - at.Y) / len * 8};
                TP a = Unstretch(at), b = Unstretch(e);
                cairo_move_to(cr, b.X, b.Y);
                cairo_line_to(cr, a.X, a.Y);
            }
        }
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 4.4);
        cairo_set_source_rgba(cr, 0.18, 0.02, 0.0, 0.8);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 2.4);
        cairo_set_source_rgba(cr, 0.95, 0.22, 0.12, 1);
        cairo_stroke(cr);
        frames.push_back(p.Frame());
    }
    {
        // Can be charged: an orange line round the hex and crossed swords at its foot.
        TPiece p;
        cairo_t* cr = p.Cr;
        HexPath(cr, -2);
        cairo_set_source_rgba(cr, 1, 0.5, 0.05, 0.1);
        cairo_fill(cr);
        HexPath(cr, 3.2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 3.6);
        cairo_set_source_rgba(cr, 0.2, 0.08, 0.0, 0.7);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 1.8);
        cairo_set_source_rgba(cr, 1, 0.58, 0.14, 1);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, 0, 14);
        for (int s : {-1, 1}) {
            cairo_save(cr);
            cairo_rotate(cr, s * 0.7854);
            // Blade, guard and grip.
            cairo_new_path(cr);
            cairo_move_to(cr, -1.2, 4);
            cairo_line_to(cr, -1.2, -6.5);
            cairo_line_to(cr, 0, -8.5);
            cairo_line_to(cr, 1.2, -6.5);
            cairo_line_to(cr, 1.2, 4);
            cairo_close_path(cr);
            cairo_rectangle(cr, -3.2, 4, 6.4, 1.6);
            cairo_rectangle(cr, -0.8, 5.6, 1.6, 3);
            cairo_set_line_width(cr, 1.6);
            cairo_set_source_rgba(cr, 0.15, 0.06, 0.0, 0.9);
            cairo_stroke_preserve(cr);
            cairo_set_source_rgba(cr, 1, 0.78, 0.4, 1);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_restore(cr);
        frames.push_back(p.Frame());
    }
    return frames;
}

std::vector<std::string> OverlaySetNames() {
    return {"OverMove1", "OverMove2", "OverMove3", "OverMarks", "OverSight1", "OverSight2", "OverSight3"};
}

std::vector<TOverlaySetInfo> AllOverlaySets() {
    return {{"OverMove1", OverlaySet(TOutline::Movement, 1)},  {"OverMove2", OverlaySet(TOutline::Movement, 2)},
            {"OverMove3", OverlaySet(TOutline::Movement, 3)},  {"OverMarks", MarkSymbols()},
            {"OverSight1", OverlaySet(TOutline::Sight, 1)},    {"OverSight2", OverlaySet(TOutline::Sight, 2)},
            {"OverSight3", OverlaySet(TOutline::Sight, 3)}};
}

} // namespace fields
