// unitsheet: proof sheets of the unit sprites, drawn from the .seq files of a game folder
// (so they show what the game will draw), and the listing of the sets.
//   unitsheet sheets GAME_DIR OUT_DIR [PREFIX...]   one PNG per unit type (K_Knight.png):
//       every state in direction 2, then Ready and Walk in all six directions, at 1x and
//       2x, on grass with the hex outline under each hot spot
//   unitsheet field GAME_DIR OUT.png                a battlefield at 1x: both armies on hexes
//   unitsheet list UNITS_TXT [--sizes]              the listing of every set
#include "units/UnitSets.h"

#include "data/UnitFiles.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Sets come from a game folder, or are drawn straight from the content when previewing.
const units::TUnitArt* Preview = nullptr;

std::vector<TSequenceFrame> LoadSet(const std::string& game, const std::string& name) {
    if (Preview) {
        const auto& roster = units::Roster();
        for (size_t i = 0; i < roster.size(); ++i)
            for (int s = 0; s < units::StateCount; ++s)
                for (int d = 1; d <= 6; ++d)
                    if (units::SetName(roster[i], s, d) == name) return Preview->RenderSet(i, s, d);
        if (name == units::GallerySetName) return Preview->RenderGallery();
        if (name == units::LargePortraitSetName) return Preview->RenderLargePortraits();
        if (name == units::BannerSetName('K')) return Preview->RenderBanner('K');
        if (name == units::BannerSetName('O')) return Preview->RenderBanner('O');
    }
    std::string path = FindFile(game + "/Data/SEQ/" + name + ".seq");
    std::vector<TSequenceFrame> frames;
    std::string error;
    if (!DecodeSequenceFile(ReadFileBytes(path), frames, error))
        throw std::runtime_error(path + ": " + error);
    return frames;
}

// A frame as a cairo surface (premultiplied from its colours and mask).
cairo_surface_t* FrameSurface(const TSequenceFrame& f) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, f.Width),
                                                    std::max(1, f.Height));
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x) {
            size_t i = size_t(y) * size_t(f.Width) + size_t(x);
            uint32_t a = f.HasMask ? f.Mask[i] : 255;
            uint32_t b = f.Pixels[i * 3] * a / 255, g = f.Pixels[i * 3 + 1] * a / 255,
                     r = f.Pixels[i * 3 + 2] * a / 255;
            *reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4) =
                a << 24 | r << 16 | g << 8 | b;
        }
    cairo_surface_mark_dirty(s);
    return s;
}

void Grass(cairo_t* cr, double w, double h) {
    cairo_set_source_rgb(cr, 0.36, 0.52, 0.22);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
}

// The pointy-topped hex of the map around a centre: 48 wide, rows 36 apart.
void Hex(cairo_t* cr, double x, double y, double zoom) {
    const double pts[6][2] = {{0, -24}, {24, -12}, {24, 12}, {0, 24}, {-24, 12}, {-24, -12}};
    cairo_new_path(cr);
    for (const auto& p : pts)
        cairo_line_to(cr, x + p[0] * zoom, y + p[1] * zoom);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.1, 0.2, 0.05, 0.45);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void Draw(cairo_t* cr, const TSequenceFrame& f, double x, double y, double zoom) {
    cairo_surface_t* s = FrameSurface(f);
    cairo_save(cr);
    cairo_translate(cr, x - f.HotX * zoom, y - f.HotY * zoom);
    cairo_scale(cr, zoom, zoom);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

void Label(cairo_t* cr, double x, double y, const std::string& text) {
    cairo_select_font_face(cr, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 1, 1, 0.85);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

struct TRow {
    std::string Label;
    std::vector<TSequenceFrame> Frames;
};

// A grid of frames, one row per set, each frame on a hex of grass with its hot spot marked.
void Grid(const std::string& title, const std::vector<TRow>& rows, double zoom,
          const std::string& path) {
    int left = 24, right = 24, up = 30, down = 24;
    size_t most = 0;
    for (const TRow& r : rows) {
        most = std::max(most, r.Frames.size());
        for (const TSequenceFrame& f : r.Frames) {
            left = std::max(left, f.HotX);
            right = std::max(right, f.Width - f.HotX);
            up = std::max(up, f.HotY);
            down = std::max(down, f.Height - f.HotY);
        }
    }
    const int labelW = 90, cw = int((left + right) * zoom) + 6, ch = int((up + down) * zoom) + 6;
    int W = labelW + int(most) * cw, H = int(rows.size()) * ch + 22;
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(surf);
    Grass(cr, W, H);
    Label(cr, 6, 15, title);
    for (size_t r = 0; r < rows.size(); ++r) {
        double y0 = 22 + double(r) * ch;
        Label(cr, 4, y0 + ch / 2.0,
              rows[r].Label + " (" + std::to_string(rows[r].Frames.size()) + ")");
        for (size_t i = 0; i < rows[r].Frames.size(); ++i) {
            double x = labelW + double(i) * cw + left * zoom + 3, y = y0 + up * zoom + 3;
            Hex(cr, x, y, zoom);
            Draw(cr, rows[r].Frames[i], x, y, zoom);
            if (zoom > 1) {
                cairo_set_source_rgba(cr, 1, 0.1, 0.1, 0.9);
                cairo_rectangle(cr, x - 1, y - 1, 2, 2);
                cairo_fill(cr);
            }
        }
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(surf, path.c_str());
    cairo_surface_destroy(surf);
}

// <prefix>-states.png: every state in direction 2; <prefix>-dirs.png: Ready and Walk in
// the six directions; both at 2x; <prefix>-1x.png: all of it at 1x.
void Sheet(const std::string& game, const std::string& out, const units::TRosterEntry& e) {
    std::vector<TRow> states, dirs;
    for (int s = 0; s < units::StateCount; ++s)
        states.push_back(
            {std::string(units::StateNames[s]) + " 2", LoadSet(game, units::SetName(e, s, 2))});
    for (int s : {0, 5})
        for (int d = 1; d <= 6; ++d)
            dirs.push_back({std::string(units::StateNames[s]) + " " + std::to_string(d),
                            LoadSet(game, units::SetName(e, s, d))});
    Grid(e.Prefix + ": states, direction 2 (2x)", states, 2, out + "/" + e.Prefix + "-states.png");
    Grid(e.Prefix + ": Ready and Walk in the six directions (2x)", dirs, 2,
         out + "/" + e.Prefix + "-dirs.png");
    std::vector<TRow> all = states;
    all.insert(all.end(), dirs.begin(), dirs.end());
    Grid(e.Prefix + " (1x)", all, 1, out + "/" + e.Prefix + "-1x.png");
}

void Field(const std::string& game, const std::string& out) {
    // Both armies on a hex field at 1x, every type of a side in its own hex: the Kingdom
    // on the left facing right, the Order on the right facing left; then a row of each
    // in other directions and states.
    const int cols = 16, rowsN = 12;
    const int W = cols * 48 + 24, H = rowsN * 36 + 60;
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(surf);
    Grass(cr, W, H);
    auto centre = [](int c, int r, double& x, double& y) {
        x = c * 48 + 24 + (r % 2 ? 24 : 0);
        y = r * 36 + 24 + 40;
    };
    for (int r = 0; r < rowsN; ++r)
        for (int c = 0; c < cols; ++c) {
            double x, y;
            centre(c, r, x, y);
            Hex(cr, x, y, 1);
        }
    struct TPlace {
        int Entry, Col, Row, State, Dir, Frame;
    };
    std::vector<TPlace> places;
    for (int i = 0; i < 13; ++i) {
        int k = i < 12 ? i : 24, o = i < 12 ? 12 + i : 25;
        places.push_back({k, 1 + (i % 3) * 2, 1 + (i / 3) * 2, 0, 2, 0});
        places.push_back({o, 9 + (i % 3) * 2, 1 + (i / 3) * 2, 0, 5, 0});
    }
    // The lower rows: a march, a fight, a volley, the fallen.
    const int st[][4] = {{1, 5, 3, 3}, {13, 5, 6, 2}, {2, 7, 3, 5},  {14, 7, 4, 5},
                         {3, 7, 1, 3}, {15, 7, 6, 3}, {8, 7, 2, 3},  {20, 7, 5, 4},
                         {6, 6, 2, 4}, {18, 6, 5, 4}, {0, 10, 2, 8}, {12, 10, 5, 8}};
    for (int i = 0; i < 12; ++i)
        places.push_back({st[i][0], 1 + (i % 6) * 2 + (i % 2 ? 2 : 0) - (i % 2 ? 1 : 0),
                          9 + (i / 6) * 2, st[i][1], st[i][2], st[i][3]});
    std::sort(places.begin(), places.end(), [&](const TPlace& a, const TPlace& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    });
    const auto& roster = units::Roster();
    for (const TPlace& p : places) {
        double x, y;
        centre(p.Col, p.Row, x, y);
        auto frames = LoadSet(game, units::SetName(roster[size_t(p.Entry)], p.State, p.Dir));
        Draw(cr, frames[size_t(std::min<int>(p.Frame, int(frames.size()) - 1))], x, y, 1);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(surf, out.c_str());
    // And at 2x, as on a large screen.
    cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W * 2, H * 2);
    cairo_t* bc = cairo_create(big);
    cairo_scale(bc, 2, 2);
    cairo_set_source_surface(bc, surf, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(bc), CAIRO_FILTER_NEAREST);
    cairo_paint(bc);
    cairo_destroy(bc);
    std::string out2 = out.substr(0, out.size() - 4) + "-2x.png";
    cairo_surface_write_to_png(big, out2.c_str());
    cairo_surface_destroy(big);
    cairo_surface_destroy(surf);
}

void Gallery(const std::string& game, const std::string& out) {
    // The large portraits in rows of 13, each with its small one beneath.
    auto frames = LoadSet(game, units::LargePortraitSetName);
    auto small = LoadSet(game, units::GallerySetName);
    const int per = 13, cellH = 154 + 52, W = per * 124 + 4, H = 2 * cellH + 4;
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(surf);
    cairo_set_source_rgb(cr, 0.2, 0.18, 0.15);
    cairo_paint(cr);
    for (size_t i = 0; i < frames.size(); ++i) {
        int col = int(i % per), row = int(i / per);
        Draw(cr, frames[i], 4 + col * 124 + frames[i].HotX, 4 + row * cellH + frames[i].HotY, 1);
        if (i < small.size()) Draw(cr, small[i], 4 + col * 124 + 60, 4 + row * cellH + 154 + 24, 1);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(surf, out.c_str());
    cairo_surface_destroy(surf);
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::string cmd = argc > 1 ? argv[1] : "";
        if (cmd == "sheets" && argc >= 4) {
            std::vector<std::string> only(argv + 4, argv + argc);
            for (const units::TRosterEntry& e : units::Roster())
                if (only.empty() || std::find(only.begin(), only.end(), e.Prefix) != only.end())
                    Sheet(argv[2], argv[3], e);
            return 0;
        }
        if (cmd == "preview" && argc >= 4) {
            // unitsheet preview UNITS_TXT OUT_DIR [PREFIX...]: sheets, field and gallery
            // drawn from the content without writing a game folder.
            units::TUnitArt art(ReadLines(argv[2]), argv[2]);
            Preview = &art;
            // "@State" among the prefixes: that state in the six directions instead.
            std::vector<std::string> only, states;
            for (int i = 4; i < argc; ++i)
                (argv[i][0] == '@' ? states : only).push_back(argv[i]);
            for (const units::TRosterEntry& e : units::Roster()) {
                if (!only.empty() && std::find(only.begin(), only.end(), e.Prefix) == only.end())
                    continue;
                if (states.empty()) Sheet("", argv[3], e);
                for (const std::string& st : states)
                    for (int s = 0; s < units::StateCount; ++s)
                        if (st.substr(1) == units::StateNames[s]) {
                            std::vector<TRow> rows;
                            for (int d = 1; d <= 6; ++d)
                                rows.push_back({st.substr(1) + " " + std::to_string(d),
                                                LoadSet("", units::SetName(e, s, d))});
                            Grid(e.Prefix + " " + st.substr(1), rows, 2,
                                 std::string(argv[3]) + "/" + e.Prefix + "-" + st.substr(1) +
                                     ".png");
                        }
            }
            if (only.empty() && states.empty()) {
                Field("", std::string(argv[3]) + "/field.png");
                Gallery("", std::string(argv[3]) + "/gallery.png");
            }
            return 0;
        }
        if (cmd == "bench" && argc == 4) {
            // unitsheet bench UNITS_TXT ENTRY: draws every set of one roster entry.
            units::TUnitArt art(ReadLines(argv[2]), argv[2]);
            size_t entry = size_t(std::atoi(argv[3])), frames = 0;
            for (int st = 0; st < units::StateCount; ++st)
                for (int d = 1; d <= 6; ++d)
                    frames += art.RenderSet(entry, st, d).size();
            std::cout << frames << " frames\n";
            return 0;
        }
        if (cmd == "field" && argc == 4) {
            Field(argv[2], argv[3]);
            return 0;
        }
        if (cmd == "banners" && argc == 4) {
            // Both leaders' banners, every frame, drawn at a unit's position + (0, 24)
            // over a knight as the game draws them, at 2x.
            std::vector<TRow> rows;
            for (char side : {'K', 'O'})
                rows.push_back(
                    {units::BannerSetName(side), LoadSet(argv[2], units::BannerSetName(side))});
            auto knight = LoadSet(argv[2], "K_Knight_Ready_2");
            const double zoom = 2;
            int W = 90 + 8 * 110, H = 2 * 200 + 20;
            cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
            cairo_t* cr = cairo_create(surf);
            Grass(cr, W, H);
            for (size_t r = 0; r < rows.size(); ++r) {
                Label(cr, 4, 100 + 200.0 * double(r), rows[r].Label);
                for (size_t i = 0; i < rows[r].Frames.size(); ++i) {
                    double x = 130 + 110.0 * double(i), y = 170 + 200.0 * double(r);
                    Hex(cr, x, y, zoom);
                    Draw(cr, knight[0], x, y, zoom);
                    Draw(cr, rows[r].Frames[i], x, y + 24 * zoom, zoom);
                }
            }
            cairo_destroy(cr);
            cairo_surface_write_to_png(surf, argv[3]);
            cairo_surface_destroy(surf);
            return 0;
        }
        if (cmd == "gallery" && argc == 4) {
            Gallery(argv[2], argv[3]);
            return 0;
        }
        if (cmd == "list" && argc >= 3) {
            units::TUnitArt art(ReadLines(argv[2]), argv[2]);
            std::cout << art.Listing(argc > 3 && std::string(argv[3]) == "--sizes");
            return 0;
        }
        std::cerr << "usage: unitsheet sheets GAME_DIR OUT_DIR [PREFIX...]\n"
                     "       unitsheet field GAME_DIR OUT.png\n"
                     "       unitsheet gallery GAME_DIR OUT.png\n"
                     "       unitsheet banners GAME_DIR OUT.png\n"
                     "       unitsheet list UNITS_TXT [--sizes]\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "unitsheet: " << e.what() << "\n";
        return 1;
    }
}
