// fxproof: pictures of the visual effects for people to look at, drawn from a built game
// folder over a ground picture (fieldproof BATTLE ground OUT.png makes one).
//   fxproof GAME_DIR GROUND.png sheet OUT.png   every effect set, frame by frame, at 2x
//   fxproof GAME_DIR GROUND.png scene OUT.png   a 1024 x 768 battle: shooters of every
//       kind with their missiles' flights traced tick by tick as the effect kinds of
//       Data/DAT/FX.dat move them (every other tick drawn), the follow-up where each
//       lands, blows with their hit effects and a death with its puff, as the unit
//       catalogue Data/DAT/Active.dat places them
#include "effects/EffectArt.h"

#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TPicture {
    int W = 0, H = 0;
    std::vector<uint32_t> Px; // 0xRRGGBB

    void Blend(int x, int y, uint32_t rgb, int a) {
        if (x < 0 || y < 0 || x >= W || y >= H || a <= 0) return;
        uint32_t& d = Px[size_t(y) * size_t(W) + size_t(x)];
        auto mix = [&](int sh) {
            int s = int((rgb >> sh) & 255), t = int((d >> sh) & 255);
            return uint32_t(t + (s - t) * a / 255) << sh;
        };
        d = mix(16) | mix(8) | mix(0);
    }
    // Draw mode 3: the frame anchored at its hot spot, its mask as the cover; `scale`
    // repeats every pixel.
    void Draw(const TSequenceFrame& f, int x, int y, int scale = 1) {
        x -= f.HotX * scale;
        y -= f.HotY * scale;
        for (int j = 0; j < f.Height; ++j)
            for (int i = 0; i < f.Width; ++i) {
                const size_t k = size_t(j) * size_t(f.Width) + size_t(i);
                const int a = f.HasMask ? f.Mask[k] : 255;
                uint32_t rgb;
                if (f.TrueColour) rgb = uint32_t(f.Pixels[3 * k + 2]) << 16 | uint32_t(f.Pixels[3 * k + 1]) << 8 | f.Pixels[3 * k];
                else {
                    const uint8_t* p = &f.Palette[size_t(f.Pixels[k]) * 4];
                    rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                }
                for (int v = 0; v < scale; ++v)
                    for (int u = 0; u < scale; ++u) Blend(x + i * scale + u, y + j * scale + v, rgb, a);
            }
    }
    void Dot(int x, int y, uint32_t rgb) {
        for (int v = -1; v <= 1; ++v)
            for (int u = -1; u <= 1; ++u) Blend(x + u, y + v, rgb, 255);
    }
};

TPicture LoadPng(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw std::runtime_error("cannot read " + path);
    }
    TPicture p;
    p.W = cairo_image_surface_get_width(s);
    p.H = cairo_image_surface_get_height(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.H; ++y)
        for (int x = 0; x < p.W; ++x) {
            uint32_t v;
            std::memcpy(&v, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            p.Px.push_back(v & 0xFFFFFF);
        }
    cairo_surface_destroy(s);
    return p;
}

// A window of the ground, repeated where it is smaller.
TPicture Crop(const TPicture& g, int x0, int y0, int w, int h) {
    TPicture p;
    p.W = w;
    p.H = h;
    p.Px.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.Px[size_t(y) * size_t(w) + size_t(x)] = g.Px[size_t((y0 + y) % g.H) * size_t(g.W) + size_t((x0 + x) % g.W)];
    return p;
}

void SavePng(const TPicture& p, const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.W, p.H);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.H; ++y)
        for (int x = 0; x < p.W; ++x) {
            uint32_t v = p.Px[size_t(y) * size_t(p.W) + size_t(x)] | 0xFF000000u;
            std::memcpy(data + size_t(y) * size_t(stride) + size_t(x) * 4, &v, 4);
        }
    cairo_surface_mark_dirty(s);
    const cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + path);
}

std::vector<TSequenceFrame> LoadSet(const std::string& name) {
    const std::string path = FindFile(SeqFolder + name + ".seq");
    std::vector<TSequenceFrame> frames;
    std::string error;
    if (!DecodeSequenceFile(ReadFileBytes(path), frames, error) || frames.empty())
        throw std::runtime_error(path + ": " + (error.empty() ? "no frames" : error));
    return frames;
}

// One kind of Data/DAT/FX.dat, the fields the flights need.
struct TKind {
    std::string Name;
    int Motion = 0, Orientation = 0;
    float Speed = 0, Gravity = 0;
    int NextKind = 0, NextMode = 0;
    std::vector<std::string> Sets;
};

std::vector<TKind> ReadKinds() {
    OpenDataFile(FindFile(DatFolder + "FX.dat"));
    std::vector<TKind> kinds;
    bool open = false;
    for (;;) {
        std::string line;
        NextDataLine(line);
        if (DataFileEnd()) break;
        line = TrimLine(line);
        const std::string upper = UpperText(line);
        if (line.empty() || line[0] == '!') continue;
        if (upper == "[FX]") open = true;
        else if (upper == "[END]" && open) break;
        else if (open) {
            const std::vector<std::string> f = SplitFields(line);
            auto field = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
            TKind k;
            k.Name = field(0);
            k.Motion = FieldInt(field(3));
            k.Orientation = FieldInt(field(4));
            k.Speed = FieldFloat(field(5));
            k.Gravity = FieldFloat(field(6));
            k.NextKind = FieldInt(field(7));
            k.NextMode = FieldInt(field(8));
            for (size_t i = 10; i < f.size(); ++i) k.Sets.push_back(f[i]);
            kinds.push_back(k);
        }
    }
    return kinds;
}

int HexX(int col, int row) { return col * HexStepX + HexHalfX + ((row & 1) ? HexHalfX : 0); }
int HexY(int row) { return row * HexStepY + 24; }

struct TScene {
    TPicture Pic;
    std::vector<TKind> Kinds;

    const TKind* Kind(int k) const { return k >= 1 && size_t(k) <= Kinds.size() ? &Kinds[size_t(k) - 1] : nullptr; }

    // An in-place effect's frame at (x, y) in direction d.
    void InPlace(int kind, int d, int x, int y, int frame) {
        const TKind* k = Kind(kind);
        if (!k || k->Sets.empty()) return;
        const std::vector<TSequenceFrame> set = LoadSet(k->Sets[size_t(k->Sets.size() == 6 ? d - 1 : 0)]);
        Pic.Draw(set[size_t(std::min<int>(frame, int(set.size()) - 1))], x, y);
    }

    // A flight as the effects tick moves it: the missile every other tick, then the
    // follow-up where it arrives.
    void Flight(int kind, int d, int fromX, int fromY, int toX, int toY) {
        const TKind* k = Kind(kind);
        if (!k || k->Sets.empty()) return;
        const std::vector<TSequenceFrame> set = LoadSet(k->Sets[0]);
        const float dx = float(toX - fromX), dy = float(toY - fromY), l = std::sqrt(dx * dx + dy * dy);
        float vx = dx, vy = dy, x = float(fromX), y = float(fromY);
        if (l > 0) vx = dx / l * k->Speed, vy = dy / l * k->Speed;
        if (k->Motion == 2 && l > 0) {
            const float t = l / std::sqrt(vx * vx + vy * vy);
            vy = dy / t - k->Gravity * t / 2;
        }
        const int n = int(set.size()) - 1;
        for (int tick = 1; tick < 400; ++tick) {
            x += vx;
            y += vy;
            if (k->Motion == 2) vy += k->Gravity;
            const float r = std::fabs((x - float(fromX)) / float(toX - fromX));
            if (r >= 1) break;
            if (tick % 2) continue;
            const int frame = std::clamp(int(std::nearbyint(DirectionAngle(vy, vx) * float(n + 1) / 360.0f)), 0, n);
            Pic.Draw(set[size_t(frame)], int(std::nearbyint(x)), int(std::nearbyint(y)));
        }
        if (k->NextKind >= 1) InPlace(k->NextKind, d, k->NextMode == 1 ? toX : fromX, k->NextMode == 1 ? toY : fromY, 2);
    }

    static const ActiveInfoType& Type(int number) { return Active.UnitTypes.at(size_t(number) - 1); }

    // A unit of a type in a state's frame on a hex; its frame, for the aim point.
    TSequenceFrame Unit(int type, int state, int d, int frame, int col, int row) {
        std::vector<TSequenceFrame> set = LoadSet(Type(type).SetNames[size_t(state)][size_t(d) - 1]);
        TSequenceFrame f = set[size_t(std::min<int>(frame, int(set.size()) - 1))];
        Pic.Draw(f, HexX(col, row), HexY(row));
        return f;
    }

    // A shooter at its release frame and its target pierced, with the missile's flight.
    void Shot(int shooter, int target, int d, int col, int row, int tcol, int trow) {
        const ActiveEmitType& e = Type(shooter).Emits[7][size_t(d) - 1];
        Unit(shooter, 7, d, e.EmitFrame, col, row);
        const int td = (d + 2) % 6 + 1;
        const TSequenceFrame t = Unit(target, 9, td, 2, tcol, trow);
        Flight(e.EmitKind, d, HexX(col, row) + e.EmitX, HexY(row) + e.EmitY, HexX(tcol, trow) + AimOffsetX,
               HexY(trow) + AimOffsetY - t.HotY / 2);
    }

    // A blow at its release frame with the hit effect on the struck neighbour.
    void Blow(int attacker, int target, int d, int col, int row, int tcol, int trow, int effectFrame) {
        const ActiveEmitType& e = Type(attacker).MeleeHitEmits[size_t(d) - 1];
        Unit(attacker, 6, d, e.EmitFrame, col, row); // the blow's frame
        Unit(target, 8, (d + 2) % 6 + 1, 1, tcol, trow);
        InPlace(e.EmitKind, d, HexX(tcol, trow) + e.EmitX, HexY(trow) + e.EmitY, effectFrame);
    }

    // A unit at its death's emit frame with the puff.
    void Death(int type, int d, int col, int row, int effectFrame) {
        const ActiveEmitType& e = Type(type).Emits[10][size_t(d) - 1];
        Unit(type, 10, d, e.EmitFrame + effectFrame, col, row);
        InPlace(e.EmitKind, d, HexX(col, row) + e.EmitX, HexY(row) + e.EmitY, effectFrame);
    }
};

void Sheet(const TPicture& ground, const std::string& out) {
    const std::vector<std::string> names = effects::AllSetNames();
    std::vector<std::vector<TSequenceFrame>> sets;
    size_t most = 0;
    for (const std::string& n : names) {
        sets.push_back(LoadSet(n));
        most = std::max(most, sets.back().size());
    }
    const int cell = 88, scale = 2; // a frame at 2x in each cell
    TPicture p = Crop(ground, 0, 0, int(most) * cell + 8, int(names.size()) * cell + 8);
    for (size_t s = 0; s < sets.size(); ++s)
        for (size_t f = 0; f < sets[s].size(); ++f) {
            const int cx = 4 + int(f) * cell + cell / 2, cy = 4 + int(s) * cell + cell / 2;
            p.Draw(sets[s][f], cx, cy, scale);
            p.Blend(cx, cy, 0xFF2020, 255); // the hot spot
        }
    SavePng(p, out);
}

void Scene(const TPicture& ground, const std::string& out) {
    TScene sc;
    sc.Pic = Crop(ground, 0, 0, 1024, 768);
    sc.Kinds = ReadKinds();
    // Types: 3 bowman, 4 crossbowman, 9 bombard, 10 catapult, 11 spear catapult (the
    // Kingdom's), 13..24 the Order's; 25 walls.
    sc.Shot(3, 14, 2, 1, 1, 7, 1);    // an arrow over 6 hexes
    sc.Shot(15, 2, 5, 19, 1, 16, 1);  // and over 3, the other way
    sc.Shot(4, 14, 2, 1, 3, 6, 3);    // a bolt over 5
    sc.Shot(9, 14, 2, 1, 5, 9, 5);    // a ball over 8
    sc.Shot(10, 14, 2, 1, 8, 7, 8);   // a stone over 6
    sc.Shot(11, 19, 2, 1, 11, 7, 11); // a spear over 6
    sc.Shot(3, 14, 3, 12, 3, 14, 7);  // an arrow down the screen
    sc.Shot(15, 2, 6, 18, 14, 15, 9); // and up it
    // Blows: a knight on infantry (sparks), a peasant on a bowman (blood), at their frames.
    sc.Blow(7, 14, 2, 10, 14, 11, 14, 2);
    sc.Blow(13, 3, 5, 16, 17, 15, 17, 2);
    sc.Blow(19, 2, 4, 3, 15, 2, 16, 3);
    // Deaths: a man and a rider falling, an engine breaking.
    sc.Death(2, 2, 5, 18, 1);
    sc.Death(17, 5, 9, 18, 2);
    sc.Death(21, 5, 13, 19, 1);
    SavePng(sc.Pic, out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::string(argv[3]) != "sheet" && std::string(argv[3]) != "scene")) {
        std::fprintf(stderr, "usage: fxproof GAME_DIR GROUND.png sheet|scene OUT.png\n");
        return 2;
    }
    try {
        std::string dir = argv[1];
        if (dir.empty() || dir.back() != '/') dir += '/';
        BuildFolderTable(dir);
        const TPicture ground = LoadPng(argv[2]);
        if (std::string(argv[3]) == "sheet") Sheet(ground, argv[4]);
        else {
            LogFile = "/dev/null";
            Photo.LoadSpriteTables("Memory.dat");
            Active.LoadActive("Memory.dat");
            Scene(ground, argv[4]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fxproof: %s\n", e.what());
        return 1;
    }
    return 0;
}
