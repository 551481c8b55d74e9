// fieldproof: pictures of a battlefield for people to look at, and the lines of its battle
// text that follow from the painting.
//   fieldproof BATTLE sections          the derived [TARGET], [BACK], [STATIC] lines
//   fieldproof BATTLE ground OUT.png    the ground picture as the game shows it
//   fieldproof BATTLE proof OUT.png [X Y W H]
//       the ground with the map's markings drawn as the game draws them: a movement
//       outline round a unit, the seen region, every mark symbol, the targets at their
//       stages of damage, the banners and river surfaces at a later frame, and units
//       (plain figures) standing behind the scenery
//   fieldproof BATTLE targets OUT.png   every target whole and at each stage of damage
//   fieldproof overlays OUT.png         every outline piece and mark symbol on a sheet
#include "battlefields/Battlefield.h"
#include "battlefields/FieldNoise.h"
#include "battlefields/FieldPicture.h"
#include "battlefields/FieldSprites.h"
#include "battlefields/Overlays.h"

#include "battlefield/UnitMap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace fields;

namespace {

struct TCanvas {
    int W, H;
    std::vector<uint32_t> Px;
    TCanvas(int w, int h, uint32_t fill = 0xff404040) : W(w), H(h), Px(size_t(w) * size_t(h), fill) {}
    void Blend(int x, int y, uint32_t rgb, int a) {
        if (x < 0 || y < 0 || x >= W || y >= H || a <= 0) return;
        uint32_t& d = Px[size_t(y) * size_t(W) + size_t(x)];
        auto mix = [&](int sh) {
            int s = int((rgb >> sh) & 255), t = int((d >> sh) & 255);
            return uint32_t(t + (s - t) * a / 255) << sh;
        };
        d = 0xff000000u | mix(16) | mix(8) | mix(0);
    }
    // The game's draw modes: 0 opaque, 1 keyed, 3 masked (wrap offsets for textures).
    void Draw(const TSequenceFrame& f, int x, int y, bool anchor, int mode, int wrapX = 0, int wrapY = 0) {
        if (anchor) x -= f.HotX, y -= f.HotY;
        for (int j = 0; j < f.Height; ++j)
            for (int i = 0; i < f.Width; ++i) {
                size_t k = size_t(j) * size_t(f.Width) + size_t(i);
                int si = ((i + wrapX) % f.Width + f.Width) % f.Width, sj = ((j + wrapY) % f.Height + f.Height) % f.Height;
                size_t sk = size_t(sj) * size_t(f.Width) + size_t(si);
                uint32_t rgb;
                if (f.TrueColour) rgb = uint32_t(f.Pixels[3 * sk + 2]) << 16 | uint32_t(f.Pixels[3 * sk + 1]) << 8 | f.Pixels[3 * sk];
                else {
                    const uint8_t* p = &f.Palette[size_t(f.Pixels[sk]) * 4];
                    rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                }
                if (mode == 1 && f.TrueColour && f.Pixels[3 * sk] == f.KeyColour[0] && f.Pixels[3 * sk + 1] == f.KeyColour[1] &&
                    f.Pixels[3 * sk + 2] == f.KeyColour[2])
                    continue;
                int a = mode == 3 && f.HasMask ? f.Mask[k] : 255;
                Blend(x + i, y + j, rgb, a);
            }
    }
    void Save(const std::string& path, int x0 = 0, int y0 = 0, int w = -1, int h = -1) const {
        if (w < 0) w = W, h = H;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_surface_flush(s);
        uint8_t* d = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t v = (x0 + x >= 0 && y0 + y >= 0 && x0 + x < W && y0 + y < H) ? Px[size_t(y0 + y) * size_t(W) + size_t(x0 + x)] : 0;
                std::memcpy(d + size_t(y) * size_t(stride) + size_t(x) * 4, &v, 4);
            }
        cairo_surface_mark_dirty(s);
        cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
    }
};

const TNamedSet& SetNamed(const TBattleSprites& sp, const std::string& name) {
    for (const TNamedSet& s : sp.Sets)
        if (s.Name == name) return s;
    throw std::runtime_error("no set " + name);
}

// A plain stand-in for a unit: a figure in the side's colour, standing on the hex centre.
void Figure(TCanvas& c, int x, int y, uint32_t colour) {
    for (int j = -30; j <= 10; ++j)
        for (int i = -9; i <= 9; ++i) {
            bool body = (j > -20 && j < 8 && std::abs(i) < 8 - (j > 0 ? j / 2 : 0)) || (i * i + (j + 24) * (j + 24) < 30);
            if (body) c.Blend(x + i, y + j, (j + 24) * (j + 24) + i * i < 30 ? 0xe0c8a0 : colour, 255);
        }
}

int Proof(const TBattle& b, const TFieldPainter& painter, const std::string& out, int argc, char** argv) {
    TBattleSprites sp = MakeBattleSprites(b, painter);
    TCanvas c(b.Width, b.Height);
    c.Draw(SetNamed(sp, b.Art.Ground).Frames[0], 0, 0, false, 0);
    // Targets at their stages: the first whole... the others from slight damage to fallen.
    for (size_t t = 0; t < sp.Text.Targets.size(); ++t) {
        const TTargetLine& l = sp.Text.Targets[t];
        const auto& frames = SetNamed(sp, l.Set).Frames;
        int f = int(t % (frames.size() + 1)) - 1;
        if (f >= 0) c.Draw(frames[size_t(f)], l.X, l.Y, true, 0);
    }
    for (const TBackLine& l : sp.Text.Back) {
        const auto& frames = SetNamed(sp, l.Name).Frames;
        if (l.Kind == 0) c.Draw(frames[3 % frames.size()], l.Left, l.Top, true, 0);
        else c.Draw(frames[0], l.Left, l.Top, false, 3, -7 * l.SpeedX, -7 * l.SpeedY);
    }
    // The marks: a movement region round a hex in the middle of the view, a unit selected in
    // it, an enemy to shoot at and one to charge; the seen region farther out.
    int cx = argc > 0 ? std::atoi(argv[0]) : b.Width / 2, cy = argc > 1 ? std::atoi(argv[1]) : b.Height / 2;
    THex centre = b.Clamp(b.HexAt(cx, cy));
    TMap map;
    map.Columns = b.Columns;
    map.Rows = b.Rows;
    map.OriginX = b.OriginX;
    map.OriginY = b.OriginY;
    map.Hexes.assign(size_t(b.Columns) * size_t(b.Rows), MapHexType{});
    for (size_t i = 0; i < map.Hexes.size(); ++i) map.Hexes[i].Exits = b.Map.Exits[i];
    // Reach: a flood over the exits with the classes' costs, 4 points.
    std::map<size_t, double> reach{{b.Index(centre), 4.0}};
    std::vector<THex> open{centre};
    while (!open.empty()) {
        THex h = open.back();
        open.pop_back();
        double pts = reach[b.Index(h)];
        for (int d = 1; d <= 6; ++d) {
            if (!(b.Exits(h) & (1 << (d - 1)))) continue;
            THex n = TBattle::Neighbour(h, d);
            if (!b.Inside(n)) continue;
            double left = pts - b.ClassOf(n).MoveCost;
            if (left < 0) continue;
            auto it = reach.find(b.Index(n));
            if (it != reach.end() && it->second >= left) continue;
            reach[b.Index(n)] = left;
            open.push_back(n);
        }
    }
    for (auto& [i, p] : reach) map.Hexes[i].Mark = 1;
    map.Hexes[b.Index(centre)].Mark = 2;
    THex shoot = b.Clamp({centre.Column + 5, centre.Row - 1}), charge = b.Clamp({centre.Column - 3, centre.Row + 3});
    map.Hexes[b.Index(shoot)].Mark = 3;
    map.Hexes[b.Index(charge)].Mark = 4;
    for (int r = 0; r < b.Rows; ++r)
        for (int col = 0; col < b.Columns; ++col)
            if (map.HexDistance(centre.Column, centre.Row, col, r) <= 7) map.Hexes[b.Index({col, r})].Seen = 1;
    auto set = [&](const std::string& n) -> const std::vector<TSequenceFrame>& {
        static std::map<std::string, std::vector<TSequenceFrame>> cache;
        if (cache.empty())
            for (auto& s : AllOverlaySets()) cache[s.Name] = s.Frames;
        return cache.at(n);
    };
    const char* move[3] = {"OverMove1", "OverMove2", "OverMove3"};
    const char* sight[3] = {"OverSight1", "OverSight2", "OverSight3"};
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < b.Rows; ++r)
            for (int col = 0; col < b.Columns; ++col) {
                const MapHexType& h = map.Hexes[b.Index({col, r})];
                bool in = pass == 0 ? (h.Mark == 1 || h.Mark == 2) : h.Seen != 0;
                if (in) {
                    MapPieceType p = map.GetOutlinePiece(col, r, pass == 1);
                    const char* name = (pass == 0 ? move : sight)[p.Kind];
                    c.Draw(set(name)[size_t(p.Frame)], map.HexCentreX(col, r), map.HexCentreY(col, r), true, 3);
                }
                if (pass == 0 && h.Mark >= 2)
                    c.Draw(set("OverMarks")[size_t(h.Mark - 2)], map.HexCentreX(col, r), map.HexCentreY(col, r), true, 3);
            }
    // Units, each followed by the scenery that lies after its hex (as the unit layer does).
    const TNamedSet& scenery = SetNamed(sp, b.Art.Ground + "Scenery");
    std::vector<std::pair<THex, uint32_t>> units = {{centre, 0xb02020}, {shoot, 0xe8e8e0}, {charge, 0xe8e8e0}};
    for (const TStaticLine& s : sp.Text.Statics)
        if (units.size() < 40 && Rand(uint32_t(s.Column), uint32_t(s.Row), 4) < 0.15)
            units.push_back({THex{s.Column, std::max(0, s.Row - 1)}, 0x2050b0});
    std::sort(units.begin(), units.end(), [&](auto& a, auto& bb) { return b.Index(a.first) < b.Index(bb.first); });
    for (auto& [hex, colour] : units) {
        TPoint p = b.Centre(hex);
        Figure(c, int(p.X), int(p.Y), colour);
        for (const TStaticLine& s : sp.Text.Statics)
            if (b.Index({s.Column, s.Row}) > b.Index(hex)) c.Draw(scenery.Frames[size_t(s.Frame)], s.X, s.Y, true, 1);
    }
    if (argc >= 4) c.Save(out, std::atoi(argv[0]) - std::atoi(argv[2]) / 2, std::atoi(argv[1]) - std::atoi(argv[3]) / 2,
                          std::atoi(argv[2]), std::atoi(argv[3]));
    else c.Save(out);
    return 0;
}

// Every target at every stage: a row per target, the whole wall first.
int TargetSheet(const TBattle& b, const TFieldPainter& painter, const std::string& out) {
    TBattleSprites sp = MakeBattleSprites(b, painter);
    const TSequenceFrame& ground = SetNamed(sp, b.Art.Ground).Frames[0];
    int cellW = 0, cellH = 0;
    for (const TTargetLine& t : sp.Text.Targets)
        for (const TSequenceFrame& f : SetNamed(sp, t.Set).Frames) cellW = std::max(cellW, f.Width + 8), cellH = std::max(cellH, f.Height + 8);
    TCanvas c(cellW * 6, std::max(1, cellH * int(sp.Text.Targets.size())));
    for (size_t i = 0; i < sp.Text.Targets.size(); ++i) {
        const TTargetLine& t = sp.Text.Targets[i];
        const auto& frames = SetNamed(sp, t.Set).Frames;
        for (int k = 0; k < 6; ++k) {
            const TSequenceFrame& f = frames[size_t(k == 0 ? 0 : k - 1)];
            int x0 = t.X - f.HotX, y0 = t.Y - f.HotY;
            // The ground under the picture's place, then the picture (none for the whole wall).
            for (int y = 0; y < f.Height; ++y)
                for (int x = 0; x < f.Width; ++x) {
                    size_t gi = (size_t(y0 + y) * size_t(ground.Width) + size_t(x0 + x)) * 3;
                    c.Blend(k * cellW + 4 + x, int(i) * cellH + 4 + y,
                            uint32_t(ground.Pixels[gi + 2]) << 16 | uint32_t(ground.Pixels[gi + 1]) << 8 | ground.Pixels[gi], 255);
                }
            if (k > 0) c.Draw(f, k * cellW + 4, int(i) * cellH + 4, false, 0);
        }
    }
    c.Save(out);
    return 0;
}

int OverlaySheet(const std::string& out) {
    auto sets = AllOverlaySets();
    TCanvas c(16 * 56 + 8, 30 * 56, 0xff5a7032);
    int row = 0;
    for (auto& s : sets) {
        for (size_t f = 0; f < s.Frames.size(); ++f) {
            int x = 32 + int(f % 16) * 56, y = 32 + (row + int(f / 16)) * 56;
            c.Draw(s.Frames[f], x, y, true, 3);
        }
        row += int((s.Frames.size() + 15) / 16) + 1;
    }
    c.Save(out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fieldproof BATTLE sections | BATTLE ground OUT.png | BATTLE proof OUT.png [X Y W H]"
                             " | overlays OUT.png\n");
        return 2;
    }
    try {
        if (std::string(argv[1]) == "overlays") return OverlaySheet(argv[2]);
        TBattle b = LoadBattle(std::string(VOSTRANE_CONTENT_DIR) + "/", argv[1]);
        TFieldPainter painter(b);
        std::string what = argv[2];
        if (what == "sections") {
            TBattleSprites sp = MakeBattleSprites(b, painter);
            for (const std::string& l : DerivedTextLines(b, sp.Text)) std::printf("%s\n", l.c_str());
            return 0;
        }
        if (argc < 4) throw std::runtime_error("no output file");
        if (what == "ground") {
            TPicture pic = painter.Render({0, 0, b.Width, b.Height}, painter.Intact());
            TCanvas c(b.Width, b.Height);
            c.Px = pic.Pixels;
            c.Save(argv[3]);
            return 0;
        }
        if (what == "proof") return Proof(b, painter, argv[3], argc - 4, argv + 4);
        if (what == "targets") return TargetSheet(b, painter, argv[3]);
        throw std::runtime_error("no such picture: " + what);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fieldproof: %s\n", e.what());
        return 1;
    }
}
