// The ground picture is scaled from its full size at each width, so the larger slides are
// sharper, not blown up; it is toned towards the parchment (a map drawn in ink and wash),
// darkened at its edges, and set in a gilded rim with a drop shadow.
#include "battles/BattleSlides.h"

#include "menus/MenuArt.h"

#include "data/UnitCodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace MenuArt;

namespace {

constexpr double Pi = 3.14159265358979323846;

// The frame's pixels (B, G, R rows) as a cairo surface.
cairo_surface_t* GroundSurface(const TSequenceFrame& f) {
    if (!f.TrueColour || f.Width <= 0 || f.Height <= 0 ||
        f.Pixels.size() < size_t(f.Width) * size_t(f.Height) * 3)
        throw std::runtime_error("the ground picture is not a true-colour frame");
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, f.Width, f.Height);
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x) {
            const uint8_t* p = f.Pixels.data() + (size_t(y) * f.Width + x) * 3;
            uint32_t v = 0xff000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            std::memcpy(data + size_t(y) * stride + size_t(x) * 4, &v, 4);
        }
    cairo_surface_mark_dirty(s);
    return s;
}

struct TBox {
    double X, Y, W, H;
};

// The ground fitted into the area, centred; returns where it went.
TBox FitGround(const TSequenceFrame& g, TBox area) {
    double k = std::min(area.W / g.Width, area.H / g.Height);
    double w = g.Width * k, h = g.Height * k;
    return {area.X + (area.W - w) / 2, area.Y + (area.H - h) / 2, w, h};
}

void DrawPlace(cairo_t* cr, const TSlideScene& scene, TBox box, TSlideKind kind) {
    const TSequenceFrame& g = *scene.Ground;
    // Shadow under the picture.
    cairo_save(cr);
    for (int k = 6; k >= 1; --k) {
        cairo_rectangle(cr, box.X - k + 3, box.Y - k + 4, box.W + 2 * k, box.H + 2 * k);
        cairo_set_source_rgba(cr, 0.1, 0.05, 0.02, 0.05);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    cairo_surface_t* ground = GroundSurface(g);
    cairo_save(cr);
    cairo_rectangle(cr, box.X, box.Y, box.W, box.H);
    cairo_clip(cr);
    cairo_translate(cr, box.X, box.Y);
    cairo_scale(cr, box.W / g.Width, box.H / g.Height);
    cairo_set_source_surface(cr, ground, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(ground);

    cairo_save(cr);
    cairo_rectangle(cr, box.X, box.Y, box.W, box.H);
    cairo_clip(cr);
    // Toned like a wash drawing: the parchment's warmth over it, stronger at dusk.
    const double wash = kind == TSlideKind::Defeat ? 0.42 : 0.22;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOFT_LIGHT);
    if (kind == TSlideKind::Defeat)
        cairo_set_source_rgba(cr, 0.22, 0.18, 0.26, 0.85);
    else
        cairo_set_source_rgba(cr, 0.93, 0.78, 0.52, 0.8);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0.35, 0.25, 0.14, wash);
    cairo_paint(cr);
    if (kind == TSlideKind::Victory) {
        // Morning light from the upper left.
        cairo_pattern_t* sun = cairo_pattern_create_radial(box.X + box.W * 0.2, box.Y, 0,
                                                           box.X + box.W * 0.2, box.Y, box.W * 0.9);
        cairo_pattern_add_color_stop_rgba(sun, 0, 1.0, 0.9, 0.6, 0.35);
        cairo_pattern_add_color_stop_rgba(sun, 1, 1.0, 0.9, 0.6, 0.0);
        cairo_set_source(cr, sun);
        cairo_paint(cr);
        cairo_pattern_destroy(sun);
    }
    // Darker towards the edges, as an old picture.
    double cx = box.X + box.W / 2, cy = box.Y + box.H / 2, r = std::hypot(box.W, box.H) / 2;
    cairo_pattern_t* vignette = cairo_pattern_create_radial(cx, cy, r * 0.45, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(vignette, 0, 0.1, 0.06, 0.02, 0.0);
    cairo_pattern_add_color_stop_rgba(vignette, 1, 0.1, 0.06, 0.02,
                                      kind == TSlideKind::Defeat ? 0.75 : 0.55);
    cairo_set_source(cr, vignette);
    cairo_paint(cr);
    cairo_pattern_destroy(vignette);
    cairo_restore(cr);

    // The armies: their shields where they take the field (the loser's left out at the end).
    const double k = box.W / g.Width;
    for (const TSlideScene::TMark& m : scene.Armies) {
        if (kind == TSlideKind::Victory && m.Side != 1) continue;
        if (kind == TSlideKind::Defeat && m.Side != 2) continue;
        double x = box.X + std::clamp(m.X * k, 20.0, box.W - 20.0),
               y = box.Y + std::clamp(m.Y * k, 24.0, box.H - 26.0);
        Halo(cr, {int(x - 30), int(y - 30), 60, 60}, 0.7);
        Shield(cr, x - 13, y - 15, 26, 31, m.Side == 1 ? TArms::Kingdom : TArms::Order, false);
    }

    // The gilded rim: dark wood, a gold bead, a dark inner line.
    auto frame = [&](double grow, double lineWidth, double red, double green, double blue) {
        cairo_rectangle(cr, box.X - grow, box.Y - grow, box.W + 2 * grow, box.H + 2 * grow);
        cairo_set_line_width(cr, lineWidth);
        cairo_set_source_rgb(cr, red, green, blue);
        cairo_stroke(cr);
    };
    cairo_save(cr);
    frame(4.5, 3, 0.26, 0.16, 0.07);
    frame(2.5, 1.6, 0.86, 0.67, 0.30);
    frame(0.8, 1, 0.18, 0.10, 0.04);
    cairo_restore(cr);
}

// Under the picture from y down: the outcome's word in gold (none when empty) and the step
// to the lines, at most two lines of ink no wider than lineWidth, and the hint at the foot.
void DrawWords(cairo_t* cr, const std::string& word, double wordStep,
               const std::vector<std::string>& lines, double lineWidth, double y, TSlideKind kind) {
    if (!word.empty()) {
        const std::string utf8 = Cp1250ToUtf8(word);
        Letters(cr, TFace::SerifBold, FitSize(TFace::SerifBold, 34, utf8, 520), utf8, 320, y, TLetter::Gold);
        y += wordStep;
    }
    for (size_t i = 0; i < lines.size() && i < 2; ++i, y += 22) {
        const std::string line = Cp1250ToUtf8(lines[i]);
        Letters(cr, TFace::Serif, FitSize(TFace::Serif, 16, line, lineWidth), line, 320, y,
                kind == TSlideKind::Intro ? TLetter::InkRed : TLetter::Ink);
    }
    Letters(cr, TFace::Serif, 11, "a key or a click goes on", 320, 449, TLetter::Ink);
}

} // namespace

void SlidePage(cairo_t* cr, int width, int height) {
    cairo_save(cr);
    cairo_scale(cr, width / 640.0, height / 480.0);
    Page(cr, 640, 480);
    cairo_restore(cr);
}

void DrawBattleSlide(cairo_t* cr, int width, int height, const TSlideScene& scene,
                     TSlideKind kind) {
    if (!scene.Ground)
        throw std::runtime_error("the slide of " + scene.Title + " has no ground picture");
    cairo_save(cr);
    cairo_scale(cr, width / 640.0, height / 480.0);
    const std::string title = Cp1250ToUtf8(scene.Title);
    Title(cr, title, 62, FitSize(TFace::SerifBold, 30, title, 420), true, 640);

    // The place leaves room below it for the lines of text and, under them, the hint.
    TBox area{56, 100, 528, kind == TSlideKind::Intro ? 270.0 : 240.0};
    TBox box = FitGround(*scene.Ground, area);
    DrawPlace(cr, scene, box, kind);

    DrawWords(cr, kind == TSlideKind::Intro ? "" : kind == TSlideKind::Victory ? "Victory" : "Defeat", 36,
              scene.Lines, 520, box.Y + box.H + 30, kind);
    cairo_restore(cr);
}

TSequenceFrame ShrunkGround(const TSequenceFrame& ground, int width) {
    const int height = std::max(1, int(std::lround(double(ground.Height) * width / ground.Width)));
    cairo_surface_t* source = GroundSurface(ground);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, double(width) / ground.Width, double(height) / ground.Height);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    TSequenceFrame f;
    f.TrueColour = true;
    f.Width = width;
    f.Height = height;
    f.Pixels.resize(size_t(width) * size_t(height) * 3);
    const uint8_t* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, data + size_t(y) * stride + size_t(x) * 4, 4);
            uint8_t* p = f.Pixels.data() + (size_t(y) * width + x) * 3;
            p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
        }
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return f;
}

void DrawCampaignSlide(cairo_t* cr, int width, int height, const TCampaignScene& scene,
                       TSlideKind kind) {
    const size_t n = scene.Places.size();
    if (n == 0 || n > 4)
        throw std::runtime_error("the campaign slide " + scene.Title + " shows " + std::to_string(n) +
                                 " places, not 1 to 4");
    for (const TCampaignScene::TPlace& p : scene.Places)
        if (!p.Ground)
            throw std::runtime_error("the place " + p.Caption + " of the campaign slide has no ground picture");
    cairo_save(cr);
    cairo_scale(cr, width / 640.0, height / 480.0);
    const std::string title = Cp1250ToUtf8(scene.Title);
    Title(cr, title, 62, FitSize(TFace::SerifBold, 30, title, 420), true, 640);

    // The places in a row, the road's arrows in the gaps between them.
    const double left = 44, right = 596, gap = n > 1 ? 48 : 0, top = 104, tallest = 180;
    const double cell = (right - left - gap * double(n - 1)) / double(n);
    double captionY = 0;
    std::vector<TBox> boxes;
    for (size_t i = 0; i < n; ++i) {
        TBox box = FitGround(*scene.Places[i].Ground, {left + double(i) * (cell + gap), top, cell, tallest});
        boxes.push_back(box);
        captionY = std::max(captionY, box.Y + box.H + 20);
    }
    for (size_t i = 0; i < n; ++i) {
        const TCampaignScene::TPlace& p = scene.Places[i];
        TSlideScene place{p.Caption, p.Ground, p.Armies, {}};
        DrawPlace(cr, place, boxes[i], kind);
        const std::string caption = Cp1250ToUtf8(p.Caption);
        Letters(cr, TFace::Serif, FitSize(TFace::Serif, 13, caption, cell), caption,
                boxes[i].X + boxes[i].W / 2, captionY, TLetter::InkRed);
    }
    // The road: a red ink arrow from each place to the next, bowed a little like a route
    // drawn on a map.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.55, 0.13, 0.08);
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (size_t i = 0; i + 1 < n; ++i) {
        const double x0 = boxes[i].X + boxes[i].W + 7, x1 = boxes[i + 1].X - 9;
        const double y = top + tallest / 2;
        cairo_move_to(cr, x0, y + 4);
        cairo_curve_to(cr, x0 + (x1 - x0) * 0.35, y - 8, x0 + (x1 - x0) * 0.65, y - 8, x1, y);
        cairo_stroke(cr);
        const double a = std::atan2(8.0, x1 - x0 - (x1 - x0) * 0.65);
        for (double side : {-1.0, 1.0}) {
            cairo_move_to(cr, x1, y);
            cairo_line_to(cr, x1 - 10 * std::cos(a + side * 0.5), y - 10 * std::sin(a + side * 0.5));
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);

    DrawWords(cr, scene.Word, 38, scene.Lines, 540, captionY + (scene.Word.empty() ? 48 : 40), kind);
    cairo_restore(cr);
}
