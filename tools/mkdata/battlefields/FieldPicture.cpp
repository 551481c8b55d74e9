// Composing a battlefield's picture (see FieldPicture.h).
#include "battlefields/FieldPicture.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <thread>

namespace fields {

namespace {

// Three box blurs of radius r approach a gaussian; values are coverage 0..255. Only the
// rectangle (x0, y0, w, h) of the plane is blurred, as if nothing lay beyond it.
void Blur(std::vector<uint8_t>& a, int x0, int y0, int w, int h, int stride, int r) {
    std::vector<int> line(size_t(std::max(w, h)));
    auto at = [&](int x, int y) -> uint8_t& { return a[size_t(y0 + y) * size_t(stride) + size_t(x0 + x)]; };
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) line[size_t(x)] = at(x, y);
            int sum = 0;
            for (int k = -r; k <= r; ++k) sum += line[size_t(std::clamp(k, 0, w - 1))];
            for (int x = 0; x < w; ++x) {
                at(x, y) = uint8_t(sum / (2 * r + 1));
                sum += line[size_t(std::min(x + r + 1, w - 1))] - line[size_t(std::max(x - r, 0))];
            }
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) line[size_t(y)] = at(x, y);
            int sum = 0;
            for (int k = -r; k <= r; ++k) sum += line[size_t(std::clamp(k, 0, h - 1))];
            for (int y = 0; y < h; ++y) {
                at(x, y) = uint8_t(sum / (2 * r + 1));
                sum += line[size_t(std::min(y + r + 1, h - 1))] - line[size_t(std::max(y - r, 0))];
            }
        }
    }
}

} // namespace

namespace {
// Runs body(i) for i = 0 .. n - 1 on a few threads; the calls must be independent.
template <class F> void Parallel(size_t n, F&& body) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < n;) body(i);
    };
    size_t threads = std::min(n, size_t(std::clamp(int(std::thread::hardware_concurrency()), 1, 8)));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& th : pool) th.join();
}
} // namespace

TFieldPainter::TFieldPainter(const TBattle& battle) : Battle(battle), Terrain(battle), Objects(battle, Terrain) {
    Ground.resize(size_t(battle.Width) * size_t(battle.Height));
    const int bands = (battle.Height + 47) / 48;
    Parallel(size_t(bands), [&](size_t k) {
        int y0 = int(k) * 48, h = std::min(48, battle.Height - y0);
        Terrain.Paint(0, y0, battle.Width, h, Ground.data() + size_t(y0) * size_t(battle.Width), battle.Width);
    });
}

TSceneState TFieldPainter::Intact() const {
    TSceneState s;
    s.Damage.assign(Battle.Text.Targets.size(), 0);
    s.BannerPhase.assign(Objects.Banners.size(), 0);
    return s;
}

void TFieldPainter::DrawGrid(cairo_t* cr, const TRect& r) const {
    // Every border once: the three towards the right and down of each hex, and the others
    // where the grid ends. Drawn half a pixel in, so the upright borders are sharp.
    static const double vx[6] = {0, 24, 24, 0, -24, -24}, vy[6] = {-24, -12, 12, 24, 12, -12};
    // The hexes near the tile, the same for any part of it.
    cairo_save(cr);
    cairo_translate(cr, 0.5 - r.X, 0.5 - r.Y);
    cairo_new_path(cr);
    for (int row = 0; row < Battle.Rows; ++row)
        for (int col = 0; col < Battle.Columns; ++col) {
            TPoint c = Battle.Centre({col, row});
            if (c.X + 30 < r.X || c.X - 30 > r.Right() || c.Y + 30 < r.Y || c.Y - 30 > r.Bottom()) continue;
            for (int d = 1; d <= 6; ++d) {
                if (d > 3 && Battle.Inside(TBattle::Neighbour({col, row}, d))) continue;
                int a = d - 1, b = d % 6;
                cairo_move_to(cr, c.X + vx[a], c.Y + vy[a]);
                cairo_line_to(cr, c.X + vx[b], c.Y + vy[b]);
            }
        }
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, 0.08, 0.1, 0.02, 0.3);
    cairo_stroke(cr);
    cairo_restore(cr);
}

namespace {
constexpr int PieceW = 256, PieceH = 192; // the tiles the picture is drawn in
constexpr int ShadowMargin = 12;          // the shadows' blur reaches 6 pixels
} // namespace

void TFieldPainter::RenderTile(const TRect& tile, const TRect& part, const TSceneState& s, TPicture& out) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, tile.W, tile.H);
    cairo_surface_flush(surface);
    uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    const int ox = part.X - tile.X, oy = part.Y - tile.Y;
    // The terrain: painted once for the battlefield; what lies beyond it, now.
    const bool onGround = part.X >= 0 && part.Y >= 0 && part.Right() <= Battle.Width && part.Bottom() <= Battle.Height;
    if (onGround) {
        for (int y = 0; y < part.H; ++y)
            std::memcpy(px + size_t(oy + y) * size_t(stride) + size_t(ox),
                        &Ground[size_t(part.Y + y) * size_t(Battle.Width) + size_t(part.X)], size_t(part.W) * 4);
    } else {
        Terrain.Paint(part.X, part.Y, part.W, part.H, px + size_t(oy) * size_t(stride) + size_t(ox), stride);
    }

    // Shadows: drawn over the tile and a margin, blurred, then laid over the ground. Only
    // the things whose shadows come near the part are drawn; the others change none of its
    // pixels.
    const int m = ShadowMargin;
    TRect sr{tile.X - m, tile.Y - m, tile.W + 2 * m, tile.H + 2 * m};
    TRect near{part.X - m, part.Y - m, part.W + 2 * m, part.H + 2 * m};
    cairo_surface_t* shade = cairo_image_surface_create(CAIRO_FORMAT_A8, sr.W, sr.H);
    cairo_t* sc = cairo_create(shade);
    cairo_set_operator(sc, CAIRO_OPERATOR_CLEAR);
    cairo_paint(sc);
    cairo_set_operator(sc, CAIRO_OPERATOR_OVER);
    Objects.DrawShadows(sc, sr, near, s);
    cairo_destroy(sc);
    cairo_surface_flush(shade);
    const int sstride = cairo_image_surface_get_stride(shade);
    std::vector<uint8_t> a(cairo_image_surface_get_data(shade), cairo_image_surface_get_data(shade) + size_t(sstride) * size_t(sr.H));
    cairo_surface_destroy(shade);
    // Blurred near the part only: a margin of twice the blur's reach keeps it exact there.
    const int bx = std::max(0, ox), by = std::max(0, oy);
    const int bw = std::min(sr.W - bx, part.W + 2 * m), bh = std::min(sr.H - by, part.H + 2 * m);
    Blur(a, bx, by, bw, bh, sstride, 2);
    for (int y = oy; y < oy + part.H; ++y)
        for (int x = ox; x < ox + part.W; ++x) {
            uint32_t& p = px[size_t(y) * size_t(stride) + size_t(x)];
            int k = 255 - (a[size_t(y + m) * size_t(sstride) + size_t(x + m)] * 150 >> 8);
            uint32_t rr = ((p >> 16) & 255) * uint32_t(k) / 255, gg = ((p >> 8) & 255) * uint32_t(k) / 255,
                     bb = (p & 255) * uint32_t(k) / 255;
            p = 0xff000000u | rr << 16 | gg << 8 | bb;
        }
    cairo_surface_mark_dirty(surface);

    cairo_t* cr = cairo_create(surface);
    Objects.Draw(cr, tile, part, s);
    DrawGrid(cr, tile);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    for (int y = 0; y < part.H; ++y)
        std::memcpy(&out.Pixels[size_t(part.Y - out.Area.Y + y) * size_t(out.Area.W) + size_t(part.X - out.Area.X)],
                    px + size_t(oy + y) * size_t(stride) + size_t(ox), size_t(part.W) * 4);
    cairo_surface_destroy(surface);
}

TPicture TFieldPainter::Render(const TRect& r, const TSceneState& s) const {
    TPicture pic;
    pic.Area = r;
    pic.Pixels.assign(size_t(r.W) * size_t(r.H), 0);
    std::vector<std::pair<TRect, TRect>> work;
    for (int ty = int(std::floor(double(r.Y) / PieceH)); ty * PieceH < r.Bottom(); ++ty)
        for (int tx = int(std::floor(double(r.X) / PieceW)); tx * PieceW < r.Right(); ++tx) {
            TRect tile{tx * PieceW, ty * PieceH, PieceW, PieceH};
            int x0 = std::max(r.X, tile.X), y0 = std::max(r.Y, tile.Y);
            int x1 = std::min(r.Right(), tile.Right()), y1 = std::min(r.Bottom(), tile.Bottom());
            if (x1 > x0 && y1 > y0) work.push_back({tile, {x0, y0, x1 - x0, y1 - y0}});
        }
    // The tiles are independent: drawn side by side, each into its own part of the picture.
    Parallel(work.size(), [&](size_t i) { RenderTile(work[i].first, work[i].second, s, pic); });
    return pic;
}

std::vector<uint8_t> TFieldPainter::Outline(const TRect& r, const std::vector<size_t>& objects, const TSceneState& s,
                                            TPen pen) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, r.W, r.H);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_translate(cr, -r.X, -r.Y);
    for (size_t i : objects) Objects.DrawObject(cr, Objects.List[i], s, pen);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> out(size_t(r.W) * size_t(r.H));
    for (int y = 0; y < r.H; ++y)
        std::memcpy(&out[size_t(y) * size_t(r.W)], cairo_image_surface_get_data(surface) + size_t(y) * size_t(stride), size_t(r.W));
    cairo_surface_destroy(surface);
    return out;
}

} // namespace fields
