// The catalogue's own pictures, drawn with cairo in the units' style: soft-edged,
// lit from the upper left, a dark outline, true colour with the mask from the cover.
#include "catalogue/UnitLabels.h"

#include "units/Puppet.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace labels {
namespace {

// A cairo surface of w x h whose hot spot (the unit's ground point) is at (hx, hy).
struct TDrawing {
    cairo_surface_t* Surface;
    cairo_t* Cr;
    int W, H;
    double HotX, HotY;
    TDrawing(int w, int h, double hx, double hy)
        : Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), Cr(cairo_create(Surface)),
          W(w), H(h), HotX(hx), HotY(hy) {}
    ~TDrawing() {
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
    }
    TSequenceFrame Frame() {
        cairo_surface_flush(Surface);
        puppet::TCanvas canvas;
        canvas.Width = W;
        canvas.Height = H;
        canvas.GroundX = HotX;
        canvas.GroundY = HotY;
        canvas.Pixels.resize(size_t(W) * size_t(H));
        const uint8_t* data = cairo_image_surface_get_data(Surface);
        const int stride = cairo_image_surface_get_stride(Surface);
        for (int y = 0; y < H; ++y) {
            std::memcpy(&canvas.Pixels[size_t(y) * size_t(W)], data + size_t(y) * size_t(stride),
                        size_t(W) * 4);
            for (int x = 0; x < W; ++x)
                if (canvas.Pixels[size_t(y) * size_t(W) + size_t(x)] >> 24) canvas.Cover.Add(x, y);
        }
        return puppet::CutFrame(canvas, canvas.Cover);
    }
};

struct TRgb {
    double R, G, B;
};

TRgb Mix(TRgb a, TRgb b, double t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

void RoundedBox(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// A bar: a dark trough with a 1-pixel outline, filled k tenths from the left with a
// colour lit along its top edge.
std::vector<TSequenceFrame> Bar(TRgb fill, int height, double hotY) {
    std::vector<TSequenceFrame> frames;
    for (int k = 0; k < BarFrameCount; ++k) {
        TDrawing d(BarWidth, height, BarWidth / 2.0, hotY);
        cairo_t* cr = d.Cr;
        RoundedBox(cr, 0, 0, BarWidth, height, 1.5);
        cairo_set_source_rgba(cr, 0.07, 0.06, 0.05, 0.92);
        cairo_fill(cr);
        const double inner = BarWidth - 2, full = inner * k / (BarFrameCount - 1);
        if (full > 0) {
            cairo_pattern_t* p = cairo_pattern_create_linear(0, 1, 0, height - 1);
            const TRgb top = Mix(fill, {1, 1, 1}, 0.45), bottom = Mix(fill, {0, 0, 0}, 0.35);
            cairo_pattern_add_color_stop_rgb(p, 0, top.R, top.G, top.B);
            cairo_pattern_add_color_stop_rgb(p, 0.45, fill.R, fill.G, fill.B);
            cairo_pattern_add_color_stop_rgb(p, 1, bottom.R, bottom.G, bottom.B);
            cairo_rectangle(cr, 1, 1, full, height - 2);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
        frames.push_back(d.Frame());
    }
    return frames;
}

// A small, fixed generator: the dust looks the same on every run.
struct TDice {
    uint32_t State;
    double Next() {
        State = State * 134775813u + 1u;
        return State / 4294967296.0;
    }
};

// One puff of dust: a soft disc, lighter towards the upper left.
void Puff(cairo_t* cr, double x, double y, double r, TRgb c, double alpha) {
    if (r <= 0.3 || alpha <= 0.01) return;
    cairo_pattern_t* p = cairo_pattern_create_radial(x - r * 0.35, y - r * 0.35, r * 0.1, x, y, r);
    const TRgb lit = Mix(c, {1, 1, 1}, 0.3);
    cairo_pattern_add_color_stop_rgba(p, 0, lit.R, lit.G, lit.B, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.65, c.R, c.G, c.B, alpha * 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, c.R, c.G, c.B, 0);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A chip of stone: a small dark-edged quad.
void Chip(cairo_t* cr, double x, double y, double s, double turn) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, turn);
    cairo_move_to(cr, -s, -s * 0.6);
    cairo_line_to(cr, s * 0.8, -s);
    cairo_line_to(cr, s, s * 0.7);
    cairo_line_to(cr, -s * 0.7, s);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.62, 0.58, 0.52);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.18, 0.16, 0.14, 0.9);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}

const TRgb Dust{0.66, 0.6, 0.5};

} // namespace

std::vector<TSequenceFrame> GroupMarker() {
    // A gilt ring lying on the ground round the feet (seen through the oblique camera:
    // 0.75 as deep as wide), with a dark rim so it reads on grass, snow and stone.
    TDrawing d(44, 26, 22, 13);
    cairo_t* cr = d.Cr;
    cairo_translate(cr, 22, 13);
    cairo_scale(cr, 1.0, 0.5);
    cairo_arc(cr, 0, 0, 19, 0, 2 * M_PI);
    cairo_set_line_width(cr, 5);
    cairo_set_source_rgba(cr, 0.1, 0.07, 0.02, 0.85);
    cairo_stroke(cr);
    cairo_arc(cr, 0, 0, 19, 0, 2 * M_PI);
    cairo_set_line_width(cr, 2.6);
    cairo_pattern_t* p = cairo_pattern_create_linear(-19, -19, 19, 19);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.93, 0.55);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.88, 0.68, 0.2);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.6, 0.42, 0.1);
    cairo_set_source(cr, p);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
    return {d.Frame()};
}

std::vector<TSequenceFrame> StrengthBar(TBar kind) {
    // The player's units in green, the others in red; in state Done (and targets) the
    // same colours dulled, so units that have acted stand out from those that may.
    const TRgb green{0.25, 0.72, 0.22}, red{0.82, 0.18, 0.12};
    const TRgb grey{0.45, 0.45, 0.42};
    switch (kind) {
    case TBar::Own:
        return Bar(green, BarHeight, -BarDrop);
    case TBar::Other:
        return Bar(red, BarHeight, -BarDrop);
    case TBar::OwnDone:
        return Bar(Mix(green, grey, 0.6), BarHeight, -BarDrop);
    case TBar::OtherDone:
        return Bar(Mix(red, grey, 0.6), BarHeight, -BarDrop);
    }
    return {};
}

std::vector<TSequenceFrame> AmmoBar() {
    // Thinner, in brass. The game anchors it 8 + (strength bar's height - its hot spot
    // row) + 1 = 27 pixels below the feet; a hot spot 8 rows below its top puts it one
    // pixel under the strength bar (rows 13..17).
    return Bar({0.86, 0.66, 0.2}, 4, 8);
}

std::vector<TSequenceFrame> TargetStill() {
    TDrawing d(1, 1, 0, 0);
    return {d.Frame()};
}

std::vector<TSequenceFrame> TargetStruck() {
    // Chips fly out of the masonry about 30 pixels above the hex centre and fall; dust
    // swells and thins.
    std::vector<TSequenceFrame> frames;
    const int n = 6;
    for (int f = 0; f < n; ++f) {
        TDrawing d(72, 72, 36, 56);
        cairo_t* cr = d.Cr;
        cairo_translate(cr, 36, 56 - 30);
        const double t = (f + 1.0) / n;
        TDice dice{7u};
        for (int i = 0; i < 7; ++i) {
            const double a = dice.Next() * 2 * M_PI, r = 4 + dice.Next() * 6;
            Puff(cr, std::cos(a) * r * (0.5 + t), std::sin(a) * r * 0.6 * (0.5 + t) - t * 6,
                 5 + 9 * t, Mix(Dust, {0.4, 0.37, 0.33}, dice.Next() * 0.5), 0.75 * (1 - t * 0.8));
        }
        for (int i = 0; i < 9; ++i) {
            const double a = dice.Next() * 2 * M_PI, v = 9 + dice.Next() * 14,
                         s = 1.2 + dice.Next() * 1.4;
            const double x = std::cos(a) * v * t, y = std::sin(a) * v * 0.7 * t + 26 * t * t;
            if (t < 0.99) Chip(cr, x, y, s, a + t * 4);
        }
        frames.push_back(d.Frame());
    }
    return frames;
}

std::vector<TSequenceFrame> TargetFall() {
    // The structure goes down in a cloud that rises, spreads along the wall and settles;
    // the last frame is empty, since the battle's damage picture then shows the ruin.
    std::vector<TSequenceFrame> frames;
    const int n = 9;
    for (int f = 0; f < n; ++f) {
        if (f == n - 1) {
            frames.push_back(TargetStill()[0]);
            break;
        }
        TDrawing d(120, 110, 60, 90);
        cairo_t* cr = d.Cr;
        cairo_translate(cr, 60, 90);
        const double t = (f + 1.0) / (n - 1);
        const double fade = f < 4 ? 0.85 : 0.85 * (1 - (t - 0.5) / 0.5 * 0.9);
        TDice dice{11u};
        for (int i = 0; i < 16; ++i) {
            const double a = dice.Next() * M_PI, spread = 8 + dice.Next() * 36;
            const double x = -std::cos(a) * spread * (0.4 + t),
                         y = -std::sin(a) * (6 + dice.Next() * 36) * (0.3 + t);
            Puff(cr, x, y, 7 + 12 * t + dice.Next() * 4,
                 Mix(Dust, {0.42, 0.38, 0.32}, dice.Next() * 0.6), fade);
        }
        for (int i = 0; i < 12 && t < 0.6; ++i) {
            const double x = (dice.Next() - 0.5) * 50,
                         y = -30 * (1 - t) - dice.Next() * 30 + 60 * t * t;
            Chip(cr, x, y, 1.5 + dice.Next() * 2, dice.Next() * 6);
        }
        frames.push_back(d.Frame());
    }
    return frames;
}

} // namespace labels
