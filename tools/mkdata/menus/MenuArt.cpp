// The menu look drawn with cairo: procedural textures (oak, parchment), the page, the
// lettering in DejaVu Serif, plaques, heraldry and the small pictures of the screens.
// Noise comes from an integer hash of the pixel, so every run draws the same pixels.
#include "menus/MenuArt.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#ifndef VOSTRANE_DEJAVU_DIR
#error "VOSTRANE_DEJAVU_DIR must name the folder of the DejaVu fonts"
#endif

namespace MenuArt {

namespace {

constexpr double Pi = 3.14159265358979323846;

// ---- Noise ----

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    // The coordinates are turned into unsigned numbers first, so the products wrap modulo 2^32 and
    // negative coordinates are as good as positive ones. Adding 1 to the seed keeps seed 0 from
    // wiping out its whole term. The shifts and multiplications below carry a change in one input
    // bit over many bits of the result, so neighbouring pixels look unrelated.
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ (seed + 1u) * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Dividing by 2^32 - 1 rather than 2^32 makes the range closed: hash 0 gives 0.0 and the largest
// hash gives exactly 1.0.
double Lattice(int32_t x, int32_t y, uint32_t seed) { return Hash(x, y, seed) / 4294967295.0; }

// Eases t between 0 and 1 with zero slope at both ends, so noise cells meet without a visible
// crease. For example, 0.25 becomes 0.0625 * 2.5 = 0.156, while 0.5 stays 0.5. It expects t in
// 0..1.
double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise in 0..1, smooth between the integer lattice points.
double Noise(double x, double y, uint32_t seed) {
    // Floor, not a plain cast, picks the cell: x = -0.25 belongs to cell -1 with fraction 0.75. A
    // cast would truncate to cell 0, give a negative fraction and break the pattern around zero.
    double fx = std::floor(x), fy = std::floor(y);
    int32_t ix = int32_t(fx), iy = int32_t(fy);
    double tx = Smooth(x - fx), ty = Smooth(y - fy);
    double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    // Interpolates along x on the upper and the lower edge of the cell, then between the two
    // results along y. As a weighted mean of four lattice values it cannot leave their range.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Octaves of noise, each twice as fine and half as strong; 0..1.
double Fbm(double x, double y, int octaves, uint32_t seed) {
    // The sum of the amplitudes is kept so that the result can be scaled back to 0..1: three
    // octaves weigh 1 + 0.5 + 0.25 = 1.75. At least one octave is needed, or the division would be
    // 0 / 0.
    double sum = 0, amp = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets a seed of its own; with a shared seed the octaves would read the same
        // lattice values and repeat one another's shapes.
        sum += Noise(x, y, seed + uint32_t(i) * 7919u) * amp;
        total += amp;
        amp *= 0.5;
        // The factors are a little off 2 and an offset is added, so the lattice points of
        // successive octaves do not fall on each other, which would show as a regular grid.
        x = x * 2.03 + 17.1;
        y = y * 2.01 + 5.3;
    }
    return sum / total;
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Blends channel by channel: t = 0 gives a, t = 1 gives b. t is not clamped here, so callers must
// keep it in 0..1 to stay between the two colours.
TRgb Mix(TRgb a, TRgb b, double t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

// ---- Textures: whole-screen surfaces computed once per session ----

constexpr int TextureW = 640, TextureH = 480;

// The kinds of material, also the key of the session's texture cache. A new kind needs its own
// branch in Texture(), because whatever is not matched there is drawn as stone.
enum class TTexture { Oak, Parchment, Walnut, Stone };

using TPixelFn = TRgb (*)(int x, int y);

// Returns the colour of one pixel from its position alone, as the TPixelFn type demands; Texture()
// calls such a function for each pixel and keeps the result. The wood is a sine wave of rings
// across the plank, bent by slow noise, with fine fibre noise mixed in.
TRgb OakPixel(int x, int y) {
    // Planks 80 pixels high, their grain running along x, each plank with its own pattern.
    int plank = y / 80, v = y % 80;
    // The six planks of a 480 pixel texture get the seeds 101, 132 and so on up to 256. The fibre
    // noise below adds 3, which does not meet the seed of another plank.
    uint32_t s = 101u + uint32_t(plank) * 31u;
    // The step along x is much smaller than the step across, which stretches the noise along the
    // grain: one noise cell is about 167 pixels long but 33 high.
    double warp = Fbm(x * 0.006, v * 0.03, 3, s);
    double rings = 0.5 + 0.5 * std::sin(v * 0.23 + warp * 11.0 + x * 0.004);
    double fibre = Fbm(x * 0.09, v * 1.1, 2, s + 3);
    double t = Clamp01(0.55 * rings + 0.45 * fibre);
    // Squaring t pulls the mixture towards the dark colour: a middle value of 0.5 takes a quarter
    // of the light brown, so light streaks stay narrow.
    TRgb c = Mix(Rgb(30, 17, 9), Rgb(82, 49, 26), t * t);
    // The joint between planks: the first row is nearly black, the second half as strong, and the
    // last row of the plank (v = 79) is lightened as if its edge caught the light.
    if (v == 0) c = Mix(c, Rgb(8, 4, 2), 0.8);
    if (v == 1) c = Mix(c, Rgb(8, 4, 2), 0.4);
    if (v == 79) c = Mix(c, Rgb(120, 80, 44), 0.3);
    return c;
}

// Like the oak but without planks: the grain runs unbroken over the whole texture, so a plaque or
// a staff cut from it at any height shows no joint.
TRgb WalnutPixel(int x, int y) {
    double warp = Fbm(x * 0.01, y * 0.05, 3, 211);
    double rings = 0.5 + 0.5 * std::sin(y * 0.35 + warp * 9.0);
    double fibre = Fbm(x * 0.12, y * 1.4, 2, 223);
    double t = Clamp01(0.5 * rings + 0.5 * fibre);
    return Mix(Rgb(44, 24, 12), Rgb(96, 56, 28), t);
}

TRgb ParchmentPixel(int x, int y) {
    double blotch = Fbm(x / 120.0, y / 120.0, 5, 307);
    double mid = Fbm(x / 22.0, y / 22.0, 3, 311);
    double grain = Noise(x / 1.6, y / 1.6, 313);
    // Large stains, middle-sized clouds and pixel grain are summed with weights that add up to 1,
    // so the tone stays in 0..1.
    double tone = 0.58 * blotch + 0.27 * mid + 0.15 * grain;
    // Summed noise gathers around the middle, so the part from 0.33 to 0.75 is stretched over the
    // full range and the rest is clamped. A tone of 0.54 becomes 0.5. Without this the sheet would
    // be nearly one colour.
    double t = Clamp01((tone - 0.33) / 0.42);
    t = Smooth(t);
    TRgb c = Mix(Rgb(240, 228, 196), Rgb(204, 176, 128), t);
    // Faint fibres along the sheet.
    double fibre = Fbm(x * 0.4, y * 0.04, 2, 317);
    // The strength grows from zero at the threshold, so fibres fade in instead of having hard
    // edges. At the largest noise value it is 0.28 * 1.2, about a third.
    if (fibre > 0.72) c = Mix(c, Rgb(190, 160, 112), (fibre - 0.72) * 1.2);
    return c;
}

TRgb StonePixel(int x, int y) {
    double t = 0.6 * Fbm(x / 9.0, y / 9.0, 3, 401) + 0.4 * Noise(x / 1.5, y / 1.5, 409);
    return Mix(Rgb(112, 104, 94), Rgb(170, 162, 148), Clamp01(t));
}

// All that the drawing functions share: the FreeType library, the font faces and textures made so
// far, and a context for measuring text. It owns these objects; Face(), Texture() and Measurer()
// hand out borrowed pointers that their callers must not destroy. TSession creates it and takes it
// apart in its destructor.
struct TSessionState {
    FT_Library Library = nullptr;
    std::map<TFace, cairo_font_face_t*> Faces;
    std::map<TTexture, cairo_surface_t*> Textures;
    cairo_surface_t* MeasureSurface = nullptr; // a scratch context for measuring text
    cairo_t* Measure = nullptr;
};
// The one open session, or null when there is none. It is a plain pointer with no lock, and the
// caches behind it are filled during drawing, so drawing has to stay on one thread.
TSessionState* State = nullptr;

// Turns drawing without a session into a clear exception instead of a null pointer access. Text,
// font faces and textures come through here; a function that uses plain colours and gradients
// alone, such as Rule, works without it.
TSessionState& Session() {
    if (!State) throw std::logic_error("MenuArt: drawing outside a session");
    return *State;
}

// Computes a texture on its first use and returns the stored surface afterwards. This matters
// because one texture takes 640 * 480 = 307,200 calls of the pixel function, most of them with
// several octaves of noise.
cairo_surface_t* Texture(TTexture kind) {
    auto& textures = Session().Textures;
    auto it = textures.find(kind);
    if (it != textures.end()) return it->second;
    TPixelFn fn = kind == TTexture::Oak         ? OakPixel
                  : kind == TTexture::Parchment ? ParchmentPixel
                  : kind == TTexture::Walnut    ? WalnutPixel
                                                : StonePixel;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, TextureW, TextureH);
    // Flushing before the pixels are written directly, and marking the surface dirty afterwards,
    // is cairo's contract for access to image data; without the pair cairo could work with
    // outdated contents.
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < TextureH; ++y) {
        // Rows are found by the stride in bytes, not by the width, since cairo may pad a row.
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < TextureW; ++x) {
            TRgb c = fn(x, y);
            // Clamping before the rounding keeps a channel within 0..255. A larger value would
            // spill into the neighbouring channel when the word is put together.
            auto ch = [](double v) { return uint32_t(std::lround(Clamp01(v) * 255)); };
            row[x] = 0xFF000000u | ch(c.R) << 16 | ch(c.G) << 8 | ch(c.B);
        }
    }
    cairo_surface_mark_dirty(s);
    textures[kind] = s;
    return s;
}

// Fills the current path with a texture fixed to the canvas.
void FillTexture(cairo_t* cr, TTexture kind, bool preserve = false) {
    // Saving and restoring gives the caller its old source back. The current path is not part of
    // cairo's saved state, so with preserve set it is still there after the restore, and callers
    // go on to clip or stroke it.
    cairo_save(cr);
    // The texture's corner lies at the origin of the current user space, so neighbouring shapes
    // show continuous grain as long as the caller has not moved the context. The pattern does not
    // repeat: beyond 640 by 480 nothing is painted.
    cairo_set_source_surface(cr, Texture(kind), 0, 0);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_restore(cr);
}

// Unlike FillTexture, this leaves the colour set as the context's source.
void FillRgba(cairo_t* cr, TRgb c, double alpha, bool preserve = false) {
    SetSource(cr, c, alpha);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
}

// A soft edge: the path stroked many times, wide and faint to narrow and stronger.
void SoftStroke(cairo_t* cr, TRgb c, double width, double alpha, int steps = 8) {
    // The source, width and line join are restored at the end, but the path is left in place, so a
    // caller can run this twice on one outline or go on to fill it.
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int i = steps; i >= 1; --i) {
        double f = double(i) / steps;
        cairo_set_line_width(cr, width * f);
        // The strokes overlap, and near the path all of them add up, which makes the soft
        // fall-off. The alpha is shared out among the steps, so callers may pass more than 1: with
        // 1.6 and 8 steps a single stroke stays below 0.32. The widest stroke gets half the base
        // strength and the narrowest almost all of it.
        SetSource(cr, c, alpha / steps * 1.6 * (1.0 - f * 0.5));
        cairo_stroke_preserve(cr);
    }
    cairo_restore(cr);
}

// Builds a vertical gradient from y0 at the top to y1 at the bottom; the bright version is the
// gold of lit elements. The caller owns the pattern and must destroy it.
cairo_pattern_t* GoldGradient(double y0, double y1, bool bright) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    if (bright) {
        cairo_pattern_add_color_stop_rgb(p, 0.0, 1.0, 1.0, 0.94);
        cairo_pattern_add_color_stop_rgb(p, 0.45, 1.0, 0.95, 0.64);
        cairo_pattern_add_color_stop_rgb(p, 1.0, 1.0, 0.78, 0.34);
    } else {
        cairo_pattern_add_color_stop_rgb(p, 0.0, 0.98, 0.90, 0.62);
        cairo_pattern_add_color_stop_rgb(p, 0.5, 0.84, 0.62, 0.24);
        cairo_pattern_add_color_stop_rgb(p, 1.0, 0.58, 0.38, 0.12);
    }
    return p;
}

void SetGold(cairo_t* cr, double y0, double y1, bool bright) {
    cairo_pattern_t* p = GoldGradient(y0, y1, bright);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern once it is set, so this gives up only the
    // reference from GoldGradient, and the gold stays usable as the source.
    cairo_pattern_destroy(p);
}

// A rectangle with its corners cut off by c along both sides. c must not exceed half the shorter
// side, or the edges would cross.
void ChamferPath(cairo_t* cr, double x, double y, double w, double h, double c) {
    cairo_new_path(cr);
    cairo_move_to(cr, x + c, y);
    cairo_line_to(cr, x + w - c, y);
    cairo_line_to(cr, x + w, y + c);
    cairo_line_to(cr, x + w, y + h - c);
    cairo_line_to(cr, x + w - c, y + h);
    cairo_line_to(cr, x + c, y + h);
    cairo_line_to(cr, x, y + h - c);
    cairo_line_to(cr, x, y + c);
    cairo_close_path(cr);
}

void RoundPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_path(cr);
    // cairo joins each arc to the previous point with a straight line, so the four sides need no
    // calls of their own. The arcs run clockwise on the screen, because y grows downwards. r must
    // not exceed half the shorter side.
    cairo_arc(cr, x + w - r, y + r, r, -Pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, Pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, Pi / 2, Pi);
    cairo_arc(cr, x + r, y + r, r, Pi, 3 * Pi / 2);
    cairo_close_path(cr);
}

// Straight sides down to 42 percent of the height, then two mirrored curves that meet in the point
// at the bottom centre. The path fills the given rectangle exactly; rims and glows stroked on it
// reach beyond.
void ShieldPath(cairo_t* cr, double x, double y, double w, double h) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y);
    cairo_line_to(cr, x + w, y + h * 0.42);
    cairo_curve_to(cr, x + w, y + h * 0.74, x + w * 0.64, y + h * 0.90, x + w / 2, y + h);
    cairo_curve_to(cr, x + w * 0.36, y + h * 0.90, x, y + h * 0.74, x, y + h * 0.42);
    cairo_close_path(cr);
}

// ---- Lettering ----

cairo_font_face_t* Face(TFace face) {
    // Faces are opened once per session and then served from the cache, since measuring and
    // drawing ask for them with each piece of text.
    auto& faces = Session().Faces;
    auto it = faces.find(face);
    if (it != faces.end()) return it->second;
    const char* file = face == TFace::Serif       ? "DejaVuSerif.ttf"
                       : face == TFace::SerifBold ? "DejaVuSerif-Bold.ttf"
                                                  : "DejaVuSans-Bold.ttf";
    std::string path = std::string(VOSTRANE_DEJAVU_DIR) + "/" + file;
    FT_Face ft = nullptr;
    if (FT_New_Face(Session().Library, path.c_str(), 0, &ft) != 0)
        throw std::runtime_error("cannot open the font " + path);
    // cairo uses the FreeType face but does not own it. The user data set below ties the two
    // together: when the last reference to cairo's face goes, the callback closes the FreeType
    // face. Closing it earlier would leave cairo with a dangling face.
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(ft, 0);
    static const cairo_user_data_key_t key{};
    if (cairo_font_face_set_user_data(cf, &key, ft, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); }) !=
        CAIRO_STATUS_SUCCESS) {
        // The callback was not attached, so both faces are released by hand, cairo's first because
        // it refers to the other.
        cairo_font_face_destroy(cf);
        FT_Done_Face(ft);
        throw std::runtime_error("cairo cannot take the font " + path);
    }
    faces[face] = cf;
    return cf;
}

// Sets up a context for text, for measuring and for drawing alike, so measured widths hold for
// what is drawn. Hinting is off for shapes and metrics: widths then grow smoothly with the size,
// which FitSize relies on when it tries half-pixel steps.
void SelectFont(cairo_t* cr, TFace face, double size) {
    cairo_set_font_face(cr, Face(face));
    cairo_set_font_size(cr, size);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

// The measuring context is made on first use. Its surface is a single pixel, because only extents
// are asked of it. The context is shared and keeps the last font, so each user must call
// SelectFont before it measures.
cairo_t* Measurer() {
    TSessionState& s = Session();
    if (!s.Measure) {
        s.MeasureSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        s.Measure = cairo_create(s.MeasureSurface);
    }
    return s.Measure;
}

double CapHeight(TFace face, double size) {
    cairo_t* cr = Measurer();
    SelectFont(cr, face, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "H", &e);
    // The bearing runs from the baseline to the top of the ink and is negative above the baseline,
    // hence the sign. The H has a flat top, so it gives the plain height of the capitals.
    return -e.y_bearing;
}

// Draws the text path (already placed) in the style.
void PaintLetters(cairo_t* cr, double size, double capTop, double baseline, TLetter style) {
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (style) {
    case TLetter::Gold:
    case TLetter::GoldLit: {
        bool lit = style == TLetter::GoldLit;
        // The outline is needed several times, and a fill consumes the path. The copy holds plain
        // coordinates that can be appended again for each layer; it must be destroyed at the end
        // of the case.
        cairo_path_t* path = cairo_copy_path(cr);
        // Shadow, then glow (lit), outline and the gilded fill.
        cairo_save(cr);
        // A path already in the context does not move with a later translation. The old one is
        // therefore dropped and the copy appended after the translation, which shifts the shadow
        // by (1, 1.5).
        cairo_translate(cr, 1, 1.5);
        cairo_new_path(cr);
        cairo_append_path(cr, path);
        // The width follows the letter size but has a lower bound: at size 26 it is 3.64, at size
        // 12 it would be 1.68 and is raised to 2.
        cairo_set_line_width(cr, std::max(2.0, size * 0.14));
        SetSource(cr, Rgb(0, 0, 0), 0.55);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
        cairo_restore(cr);
        if (lit) {
            cairo_new_path(cr);
            cairo_append_path(cr, path);
            SoftStroke(cr, Rgb(255, 214, 110), size * 0.75, 1.1);
        }
        cairo_new_path(cr);
        cairo_append_path(cr, path);
        cairo_set_line_width(cr, std::max(1.6, size * 0.11));
        SetSource(cr, lit ? Rgb(70, 30, 4) : Rgb(30, 16, 6), 0.95);
        // The outline is stroked first and the gold fill then covers its inner half, so the
        // letters keep their full weight and the dark line shows only outside them.
        cairo_stroke_preserve(cr);
        SetGold(cr, capTop, baseline, lit);
        cairo_fill(cr);
        cairo_path_destroy(path);
        break;
    }
    case TLetter::Dim:
        // No copy is needed here: there is no shifted shadow, and the stroke keeps the path for
        // the fill that ends the style.
        cairo_set_line_width(cr, std::max(1.4, size * 0.1));
        SetSource(cr, Rgb(24, 14, 6), 0.8);
        cairo_stroke_preserve(cr);
        SetSource(cr, Rgb(150, 124, 86));
        cairo_fill(cr);
        break;
    case TLetter::Ink: SetSource(cr, Rgb(46, 27, 14), 0.95); cairo_fill(cr); break;
    case TLetter::InkRed: SetSource(cr, Rgb(150, 24, 16), 0.95); cairo_fill(cr); break;
    }
    cairo_restore(cr);
}

// Common end of the three lettering functions. x is the pen position, not the left edge of the
// ink; the callers have already taken the side bearing off.
void PlaceLetters(cairo_t* cr, TFace face, double size, const std::string& utf8, double x,
                  double baseline, TLetter style) {
    cairo_save(cr);
    SelectFont(cr, face, size);
    cairo_new_path(cr);
    cairo_move_to(cr, x, baseline);
    cairo_text_path(cr, utf8.c_str());
    // CapHeight works on the measuring context, so asking for it here does not disturb the text
    // path waiting in cr. The cap height sets where the gold gradient begins.
    PaintLetters(cr, size, baseline - CapHeight(face, size), baseline, style);
    cairo_restore(cr);
}

} // namespace

// The channels go to cairo unchanged, so a TRgb here holds fractions from 0 to 1, unlike the byte
// colours in MakeFonts.cpp.
void SetSource(cairo_t* cr, TRgb c, double alpha) { cairo_set_source_rgba(cr, c.R, c.G, c.B, alpha); }

// ---- Canvas and frames ----

TCanvas::TCanvas(int width, int height)
    : Width(width), Height(height), Image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      Context(cairo_create(Image)) {
    // cairo does not return null on failure but an object in an error state, and a context made
    // for a failed surface takes over that error. One check thus covers both calls.
    if (cairo_status(Context) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(cairo_status(Context)));
    // The canvas starts fully transparent, which gives MaskedFrame a zero mask wherever nothing is
    // drawn. The restore brings back the normal operator; otherwise later drawing would erase too.
    cairo_save(Context);
    cairo_set_operator(Context, CAIRO_OPERATOR_CLEAR);
    cairo_paint(Context);
    cairo_restore(Context);
}

TCanvas::~TCanvas() {
    cairo_destroy(Context);
    cairo_surface_destroy(Image);
}

void TCanvas::CopyFrom(const TCanvas& other) {
    // The pixels are copied as one block, which is correct only for equal sizes: both images have
    // the same format, so an equal width also means an equal stride.
    if (other.Width != Width || other.Height != Height) throw std::logic_error("TCanvas: sizes differ");
    cairo_surface_flush(other.Image);
    cairo_surface_flush(Image);
    size_t bytes = size_t(cairo_image_surface_get_stride(Image)) * size_t(Height);
    std::memcpy(cairo_image_surface_get_data(Image), cairo_image_surface_get_data(other.Image), bytes);
    cairo_surface_mark_dirty(Image);
}

namespace {

// Calls fn with each pixel of the rectangle, row by row from the top and left to right, the order
// in which the frames store their pixels. The value is cairo's 32-bit word: alpha in the top byte,
// then red, green and blue, with the colours premultiplied.
template <typename Fn>
void ForPixels(const TCanvas& canvas, TRect r, Fn fn) {
    // An empty rectangle is refused as well as one that reaches outside. On a canvas 640 wide, X =
    // 600 with W = 40 is accepted, and W = 41 throws. This check is what keeps the pointer
    // arithmetic below inside the image.
    if (r.X < 0 || r.Y < 0 || r.W <= 0 || r.H <= 0 || r.X + r.W > canvas.Width || r.Y + r.H > canvas.Height)
        throw std::logic_error("MenuArt: a frame outside its canvas");
    cairo_surface_flush(canvas.Surface());
    const uint8_t* data = cairo_image_surface_get_data(canvas.Surface());
    int stride = cairo_image_surface_get_stride(canvas.Surface());
    for (int y = r.Y; y < r.Y + r.H; ++y)
        for (int x = r.X; x < r.X + r.W; ++x)
            fn(*reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4));
}

} // namespace

// Cuts a rectangle out of the canvas as a frame without a mask, three bytes per pixel.
TSequenceFrame OpaqueFrame(const TCanvas& canvas, TRect r) {
    TSequenceFrame f;
    f.TrueColour = true;
    f.Width = r.W;
    f.Height = r.H;
    f.Pixels.reserve(size_t(r.W) * size_t(r.H) * 3);
    // A pixel that is not fully opaque is laid over black, as the game's clear screen.
    ForPixels(canvas, r, [&](uint32_t p) {
        // Taking the premultiplied colour and dropping the alpha is the same as laying the pixel
        // over black: white at alpha 128 is stored as 128, 128, 128 and comes out as that grey.
        // The order is blue, green, red.
        f.Pixels.push_back(uint8_t(p));
        f.Pixels.push_back(uint8_t(p >> 8));
        f.Pixels.push_back(uint8_t(p >> 16));
    });
    return f;
}

// Cuts a rectangle out as a frame with a separate mask, so soft edges, glows and shadows can blend
// over another background. hotX and hotY are passed on to the frame unchanged.
TSequenceFrame MaskedFrame(const TCanvas& canvas, TRect r, int hotX, int hotY) {
    TSequenceFrame f;
    f.TrueColour = true;
    f.HasMask = true;
    f.Width = r.W;
    f.Height = r.H;
    f.HotX = hotX;
    f.HotY = hotY;
    ForPixels(canvas, r, [&](uint32_t p) {
        uint32_t a = p >> 24;
        auto channel = [&](int shift) {
            uint32_t c = (p >> shift) & 0xFF;
            // Divides the alpha out of the colour again, rounded to nearest: 64 at alpha 128 gives
            // (64 * 255 + 64) / 128 = 128. A fully transparent pixel has no colour to recover and
            // becomes 0, which also avoids dividing by zero.
            return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0);
        };
        f.Pixels.push_back(channel(0));
        f.Pixels.push_back(channel(8));
        f.Pixels.push_back(channel(16));
        f.Mask.push_back(uint8_t(a));
    });
    return f;
}

// ---- Session ----

TSession::TSession() {
    // A second session would overwrite the pointer to the first one and lose its faces and
    // textures, so it is refused.
    if (State) throw std::logic_error("MenuArt: a session is open already");
    // The state is published only after FreeType has started. If that fails, the unique_ptr frees
    // it and State stays null, so a later attempt can succeed.
    auto state = std::make_unique<TSessionState>();
    if (FT_Init_FreeType(&state->Library) != 0) throw std::runtime_error("cannot start FreeType");
    State = state.release();
}

TSession::~TSession() {
    // The order matters: first the context that holds a font, then the textures and faces, then
    // cairo's caches, and FreeType last. Canvases that have drawn text hold references to faces
    // too, so they must be destroyed before the session; otherwise a face would be closed after
    // its library.
    if (State->Measure) cairo_destroy(State->Measure);
    if (State->MeasureSurface) cairo_surface_destroy(State->MeasureSurface);
    for (auto& [kind, surface] : State->Textures) cairo_surface_destroy(surface);
    for (auto& [face, cf] : State->Faces) cairo_font_face_destroy(cf);
    // cairo keeps the faces in its caches; they must be gone before FreeType is.
    cairo_debug_reset_static_data();
    FT_Done_FreeType(State->Library);
    delete State;
    // Back to null, so that another session can be opened and drawing after this point throws.
    State = nullptr;
}

// ---- Lettering ----

double TextWidth(TFace face, double size, const std::string& utf8) {
    // The result is the width of the ink, not the advance: spaces at either end do not count.
    cairo_t* cr = Measurer();
    SelectFont(cr, face, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, utf8.c_str(), &e);
    return e.width;
}

// Lowers the size in steps of 0.5 until the ink fits the width. It gives up at 8 so that text
// stays legible, which means the result can still be too wide. A maxSize of 8 or less is returned
// as it is.
double FitSize(TFace face, double maxSize, const std::string& utf8, double width) {
    double size = maxSize;
    while (size > 8 && TextWidth(face, size, utf8) > width) size -= 0.5;
    return size;
}

// Centres the ink on cx, but sets the height by the capitals and not by the ink of this text.
// Labels with and without descenders therefore share one baseline when they share cy.
void Letters(cairo_t* cr, TFace face, double size, const std::string& utf8, double cx, double cy,
             TLetter style) {
    cairo_t* m = Measurer();
    SelectFont(m, face, size);
    cairo_text_extents_t e;
    cairo_text_extents(m, utf8.c_str(), &e);
    // With capitals 12 pixels high and cy = 100 the baseline is 106, so the capitals fill 94 to
    // 106.
    double baseline = cy + CapHeight(face, size) / 2;
    // The ink begins x_bearing to the right of the pen, so the bearing is taken off to make it
    // begin at cx - width / 2.
    PlaceLetters(cr, face, size, utf8, cx - e.x_bearing - e.width / 2, baseline, style);
}

// Here x is the left edge of the ink. Lines that begin with different letters line up exactly,
// whatever their side bearings are.
void LettersLeft(cairo_t* cr, TFace face, double size, const std::string& utf8, double x,
                 double baseline, TLetter style) {
    cairo_t* m = Measurer();
    SelectFont(m, face, size);
    cairo_text_extents_t e;
    cairo_text_extents(m, utf8.c_str(), &e);
    PlaceLetters(cr, face, size, utf8, x - e.x_bearing, baseline, style);
}

// The counterpart for right alignment: the ink ends at x.
void LettersRight(cairo_t* cr, TFace face, double size, const std::string& utf8, double x,
                  double baseline, TLetter style) {
    cairo_t* m = Measurer();
    SelectFont(m, face, size);
    cairo_text_extents_t e;
    cairo_text_extents(m, utf8.c_str(), &e);
    PlaceLetters(cr, face, size, utf8, x - e.x_bearing - e.width, baseline, style);
}

// ---- Surfaces ----

namespace {

// The sheet's outline: a rectangle whose edges wander by a pixel or two, like cut vellum.
void SheetPath(cairo_t* cr, TRect r) {
    cairo_new_path(cr);
    const double step = 8;
    // Noise in 0..1 becomes an offset within 2 pixels to either side, and dividing by 40 makes it
    // change slowly along the edge. It depends on the position and the seed alone, so two calls
    // for the same rectangle give the same outline; Page needs this for the shadow and the sheet.
    auto wobble = [](double t, uint32_t seed) { return (Fbm(t / 40.0, 0.5, 3, seed) - 0.5) * 4.0; };
    double x0 = r.X, y0 = r.Y, x1 = r.X + r.W, y1 = r.Y + r.H;
    cairo_move_to(cr, x0 + 3, y0 + wobble(x0, 1));
    for (double x = x0 + 3; x <= x1 - 3; x += step) cairo_line_to(cr, x, y0 + wobble(x, 1));
    // The loop seldom lands on the corner, so the last point is added by hand. For a sheet from 18
    // to 622 it runs from 21 in steps of 8 and stops at 613, and this line goes on to 619.
    cairo_line_to(cr, x1 - 3, y0 + wobble(x1 - 3, 1));
    for (double y = y0 + 3; y <= y1 - 3; y += step) cairo_line_to(cr, x1 + wobble(y, 2), y);
    cairo_line_to(cr, x1 + wobble(y1 - 3, 2), y1 - 3);
    for (double x = x1 - 3; x >= x0 + 3; x -= step) cairo_line_to(cr, x, y1 + wobble(x, 3));
    cairo_line_to(cr, x0 + 3, y1 + wobble(x0 + 3, 3));
    for (double y = y1 - 3; y >= y0 + 3; y -= step) cairo_line_to(cr, x0 + wobble(y, 4), y);
    cairo_close_path(cr);
}

// Four gilded petals on the diagonals around a red centre. The centre is drawn last and hides
// where the petals meet.
void Rosette(cairo_t* cr, double cx, double cy, double r) {
    cairo_save(cr);
    for (int i = 0; i < 4; ++i) {
        double a = i * Pi / 2 + Pi / 4;
        cairo_new_path(cr);
        cairo_arc(cr, cx + std::cos(a) * r * 0.45, cy + std::sin(a) * r * 0.45, r * 0.42, 0, 2 * Pi);
        SetGold(cr, cy - r, cy + r, false);
        cairo_fill_preserve(cr);
        SetSource(cr, Rgb(40, 22, 8), 0.8);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r * 0.3, 0, 2 * Pi);
    SetSource(cr, Rgb(160, 26, 20));
    cairo_fill_preserve(cr);
    SetSource(cr, Rgb(40, 22, 8), 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace

// Paints the complete background, so it has to come before anything else on the canvas, and
// returns the rectangle of the sheet for the caller to lay things out in. The textures cover 640
// by 480, so a larger page would have unpainted wood and parchment.
TRect Page(cairo_t* cr, int width, int height) {
    cairo_save(cr);
    // The oak of the table and its carved frame.
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    FillTexture(cr, TTexture::Oak);
    // Bevel of the frame: light from the top left.
    cairo_set_line_width(cr, 3);
    cairo_new_path(cr);
    // The line is 3 wide with its middle at 1.5, so it covers exactly the outermost 3 pixels.
    cairo_move_to(cr, 1.5, height - 1.5);
    cairo_line_to(cr, 1.5, 1.5);
    cairo_line_to(cr, width - 1.5, 1.5);
    SetSource(cr, Rgb(200, 150, 90), 0.35);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, width - 1.5, 1.5);
    cairo_line_to(cr, width - 1.5, height - 1.5);
    cairo_line_to(cr, 1.5, height - 1.5);
    SetSource(cr, Rgb(0, 0, 0), 0.6);
    cairo_stroke(cr);
    // A gilded bead inside the frame.
    cairo_new_path(cr);
    cairo_rectangle(cr, 6.5, 6.5, width - 13, height - 13);
    cairo_set_line_width(cr, 1.5);
    SetGold(cr, 0, height, false);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 8.5, 8.5, width - 17, height - 17);
    cairo_set_line_width(cr, 1);
    SetSource(cr, Rgb(0, 0, 0), 0.5);
    cairo_stroke(cr);

    // For 640 by 480 this is a sheet of 604 by 448 at (18, 16).
    TRect sheet{18, 16, width - 36, height - 32};
    // The sheet's shadow on the wood, then the sheet with its darkened, burnt edge.
    cairo_save(cr);
    // The translation comes before the path is built, because it does not move a path that already
    // exists.
    cairo_translate(cr, 2, 3);
    SheetPath(cr, sheet);
    SetSource(cr, Rgb(0, 0, 0), 0.5);
    cairo_fill_preserve(cr);
    SoftStroke(cr, Rgb(0, 0, 0), 8, 0.5);
    cairo_restore(cr);
    // The outline is built anew at its real place: the path left from the shadow is still the
    // shifted one.
    SheetPath(cr, sheet);
    FillTexture(cr, TTexture::Parchment, true);
    cairo_save(cr);
    // The clip cuts off the outer half of the strokes, so the burnt edge darkens up to 23 pixels
    // of parchment and none of the wood. The restore below removes the clip but not the path,
    // which the thin contour then uses.
    cairo_clip_preserve(cr);
    SoftStroke(cr, Rgb(120, 74, 30), 46, 0.55, 12);
    SoftStroke(cr, Rgb(80, 44, 14), 10, 0.5, 6);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1.2);
    SetSource(cr, Rgb(70, 40, 16), 0.8);
    cairo_stroke(cr);
    for (auto [x, y] : {std::pair{9.0, 9.0}, {width - 9.0, 9.0}, {9.0, height - 9.0}, {width - 9.0, height - 9.0}})
        Rosette(cr, x, y, 7);
    cairo_restore(cr);
    return sheet;
}

// Two lines with a lozenge between them and a dot at each end. The lines stop 9 pixels from the
// middle and the lozenge reaches 6, which leaves a gap of 3 on both sides. From 100 to 300 they
// cover 100 to 191 and 209 to 300.
void Rule(cairo_t* cr, double x0, double x1, double y) {
    cairo_save(cr);
    double cx = (x0 + x1) / 2;
    cairo_set_line_width(cr, 1.4);
    SetSource(cr, Rgb(150, 104, 40), 0.9);
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, cx - 9, y);
    cairo_move_to(cr, cx + 9, y);
    cairo_line_to(cr, x1, y);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, cx, y - 5);
    cairo_line_to(cr, cx + 6, y);
    cairo_line_to(cr, cx, y + 5);
    cairo_line_to(cr, cx - 6, y);
    cairo_close_path(cr);
    SetSource(cr, Rgb(160, 26, 20));
    cairo_fill_preserve(cr);
    SetSource(cr, Rgb(150, 104, 40));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (double x : {x0, x1}) {
        cairo_new_path(cr);
        cairo_arc(cr, x, y, 2, 0, 2 * Pi);
        SetSource(cr, Rgb(150, 104, 40));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Draws a large red initial, the rest of the text in ink, a rule below and, if asked for, a shield
// on either side, all centred on the width as one group. The text must not be empty: taking the
// rest from position 1 would throw.
void Title(cairo_t* cr, const std::string& text, double cy, double size, bool withShields, int width) {
    // The initial is one byte: every title starts with an ASCII capital.
    std::string initial = text.substr(0, 1), rest = text.substr(1);
    // The initial and the rest are measured at their own sizes, and the sum with the gap gives the
    // left edge x. With widths 30 and 168 and a gap of 2, the total is 200 and x lies 100 left of
    // the centre.
    double initialSize = size * 1.3;
    double wi = TextWidth(TFace::SerifBold, initialSize, initial);
    double wr = TextWidth(TFace::SerifBold, size, rest);
    double gap = size * 0.06;
    double total = wi + gap + wr;
    double x = width / 2.0 - total / 2;
    // Uses the cap height of the smaller size, so the rest of the title is centred on cy and the
    // initial rises above it.
    double baseline = cy + CapHeight(TFace::SerifBold, size) / 2;
    // The initial: red with a gilded edge, standing on the same baseline.
    cairo_save(cr);
    SelectFont(cr, TFace::SerifBold, initialSize);
    cairo_text_extents_t e;
    cairo_text_extents(cr, initial.c_str(), &e);
    cairo_new_path(cr);
    cairo_move_to(cr, x - e.x_bearing, baseline);
    cairo_text_path(cr, initial.c_str());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, std::max(2.0, size * 0.09));
    SetGold(cr, baseline - CapHeight(TFace::SerifBold, initialSize), baseline, false);
    // The gold is stroked before the red fill, which covers its inner half and leaves a thin
    // gilded line around the letter.
    cairo_stroke_preserve(cr);
    cairo_pattern_t* red = cairo_pattern_create_linear(0, baseline - initialSize, 0, baseline);
    cairo_pattern_add_color_stop_rgb(red, 0, 0.78, 0.16, 0.10);
    cairo_pattern_add_color_stop_rgb(red, 1, 0.48, 0.05, 0.04);
    cairo_set_source(cr, red);
    cairo_fill(cr);
    cairo_pattern_destroy(red);
    cairo_restore(cr);
    LettersLeft(cr, TFace::SerifBold, size, rest, x + wi + gap, baseline, TLetter::Ink);
    double ruleY = baseline + size * 0.42;
    Rule(cr, x - 24, x + total + 24, ruleY);
    if (withShields) {
        double sw = size * 0.62, sh = size * 0.74;
        double top = cy - sh / 2;
        // The shields stand 34 pixels from the text while the rule reaches out 24, so 10 pixels
        // remain between a shield and the end of the rule.
        Shield(cr, x - 34 - sw, top, sw, sh, TArms::Kingdom, false);
        Shield(cr, x + total + 34, top, sw, sh, TArms::Order, false);
    }
}

void Heading(cairo_t* cr, const std::string& text, double x, double baseline, double size) {
    LettersLeft(cr, TFace::SerifBold, size, text, x, baseline, TLetter::Ink);
}

// Shared by the panel and the unlit volume bars, so that an unlit bar looks like an opening onto
// the panel's leather.
TRgb DarkPanelColour() { return Rgb(38, 25, 16); }

void DarkPanel(cairo_t* cr, TRect r) {
    cairo_save(cr);
    // The gilded rim, then the recessed leather, its inner shadow at the top and left.
    RoundPath(cr, r.X + 0.5, r.Y + 0.5, r.W - 1, r.H - 1, 4);
    SetSource(cr, Rgb(0, 0, 0), 0.35);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    SetGold(cr, r.Y, r.Y + r.H, false);
    // The whole shape is filled with gold, and the smaller leather shape is laid over it; what
    // stays visible is the rim.
    cairo_fill(cr);
    TRect in = r.Inset(3);
    RoundPath(cr, in.X, in.Y, in.W, in.H, 2.5);
    FillRgba(cr, DarkPanelColour(), 1.0, true);
    cairo_save(cr);
    cairo_clip(cr);
    // Five lines, each one pixel further in, whose alpha falls from 0.45 to 0.09: an inner shadow
    // along the left and top edges. The clip keeps them inside the rounded corners.
    for (int i = 0; i < 5; ++i) {
        cairo_new_path(cr);
        cairo_move_to(cr, in.X + i + 0.5, in.Y + in.H);
        cairo_line_to(cr, in.X + i + 0.5, in.Y + i + 0.5);
        cairo_line_to(cr, in.X + in.W, in.Y + i + 0.5);
        cairo_set_line_width(cr, 1);
        SetSource(cr, Rgb(0, 0, 0), 0.45 - i * 0.09);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    cairo_restore(cr);
}

// ---- Buttons ----

namespace {

// The body common to the four kinds of plaque; the callers add their label or symbol on top. It is
// painted from the back forwards: a glow when lit or a drop shadow when not, the wood, the light
// on it, then the gilded edge.
void PlaqueBody(cairo_t* cr, double x, double y, double w, double h, double chamfer, bool lit) {
    cairo_save(cr);
    if (lit) {
        ChamferPath(cr, x, y, w, h, chamfer);
        SoftStroke(cr, Rgb(255, 186, 60), 10, 1.6, 8);
    } else {
        cairo_save(cr);
        cairo_translate(cr, 1.5, 2);
        ChamferPath(cr, x, y, w, h, chamfer);
        SetSource(cr, Rgb(20, 10, 2), 0.55);
        cairo_fill_preserve(cr);
        SoftStroke(cr, Rgb(20, 10, 2), 4, 0.4, 4);
        cairo_restore(cr);
    }
    // The path left by the branch above cannot be reused, as the shadow's was built under a
    // translation.
    ChamferPath(cr, x, y, w, h, chamfer);
    FillTexture(cr, TTexture::Walnut, true);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    if (lit) {
        // The warm light reaches its outer colour at 55 percent of the width from the centre and
        // keeps it beyond, so the corners are tinted as well.
        cairo_pattern_t* p = cairo_pattern_create_radial(x + w / 2, y + h / 2, 2, x + w / 2, y + h / 2, w * 0.55);
        cairo_pattern_add_color_stop_rgba(p, 0, 1.0, 0.70, 0.28, 0.70);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.85, 0.40, 0.08, 0.38);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
    }
    // Bevel: a lighter top, a darker bottom.
    cairo_pattern_t* b = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(b, 0, 1, 0.9, 0.7, lit ? 0.22 : 0.14);
    cairo_pattern_add_color_stop_rgba(b, 0.5, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(b, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, b);
    cairo_fill(cr);
    cairo_pattern_destroy(b);
    cairo_restore(cr);
    // The gilded edge and a dark line inside it.
    ChamferPath(cr, x + 1, y + 1, w - 2, h - 2, chamfer - 0.4);
    cairo_set_line_width(cr, lit ? 2.6 : 2.2);
    SetGold(cr, y, y + h, lit);
    cairo_stroke(cr);
    // On a small plaque the chamfer minus 1.2 could drop to nothing or below; the lower bound of 1
    // keeps the corners cut in the right direction.
    ChamferPath(cr, x + 3, y + 3, w - 6, h - 6, std::max(1.0, chamfer - 1.2));
    cairo_set_line_width(cr, 1);
    SetSource(cr, Rgb(10, 4, 0), 0.55);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace

void Plaque(cairo_t* cr, TRect r, const std::string& label, bool lit, double size) {
    // The widest glow stroke is 10 pixels, half of it outside the body, so this margin of 5 leaves
    // room for it within r.
    TRect p = r.Inset(5);
    PlaqueBody(cr, p.X, p.Y, p.W, p.H, std::min(9.0, p.H * 0.3), lit);
    // Leaves 11 pixels free on each side of the label. Labels that are too long get a smaller
    // size, down to FitSize's limit.
    double s = FitSize(TFace::SerifBold, size, label, p.W - 22);
    Letters(cr, TFace::SerifBold, s, label, p.X + p.W / 2.0, p.Y + p.H / 2.0, lit ? TLetter::GoldLit : TLetter::Gold);
}

namespace {

// Where an option plaque's seal and label go.
struct TOptionParts {
    double SealX, SealY, SealR, Left, Right;
};
// The one place for the layout of an option plaque. OptionLabelSize measures with it and
// OptionPlaque draws with it, so the room that was measured is the room that is used. With p.H =
// 32 the seal's radius is 6.4, and Left lies 6 + 12.8 + 8 = 26.8 pixels right of p.X.
TOptionParts OptionParts(TRect r) {
    TRect p = r.Inset(4);
    double sealR = p.H * 0.2;
    TOptionParts o;
    o.SealR = sealR;
    o.SealX = p.X + 6 + sealR;
    o.SealY = p.Y + p.H / 2.0;
    // Room between the seal's gilded ring and the label, so that the widest label of a
    // row (its dark outline included) stands clear of the mark.
    o.Left = o.SealX + sealR + 8;
    o.Right = p.X + p.W - 6;
    return o;
}

} // namespace

// Finds the largest size, at most 16, at which all labels of a row fit, so that the row can be
// lettered in one size. The height is taken as 40, which fixes the seal and with it the room for
// the label. An empty list gives 16.
double OptionLabelSize(int width, std::initializer_list<const char*> labels) {
    TOptionParts o = OptionParts({0, 0, width, 40});
    double size = 16;
    for (const char* label : labels) size = std::min(size, FitSize(TFace::SerifBold, 16, label, o.Right - o.Left - 4));
    return size;
}

void OptionPlaque(cairo_t* cr, TRect r, const std::string& label, bool lit, double size) {
    TRect p = r.Inset(4);
    PlaqueBody(cr, p.X, p.Y, p.W, p.H, std::min(6.0, p.H * 0.25), lit);
    TOptionParts o = OptionParts(r);
    double sealR = o.SealR, sealX = o.SealX, sealY = o.SealY;
    cairo_save(cr);
    cairo_new_path(cr);
    // The gold disc is 1.5 pixels larger than the seal drawn over it, and the difference shows as
    // a ring.
    cairo_arc(cr, sealX, sealY, sealR + 1.5, 0, 2 * Pi);
    SetGold(cr, sealY - sealR, sealY + sealR, lit);
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_arc(cr, sealX, sealY, sealR, 0, 2 * Pi);
    if (lit) {
        // The inner circle is moved up and to the left, which places the highlight there and makes
        // the flat disc look like a rounded seal.
        cairo_pattern_t* g = cairo_pattern_create_radial(sealX - sealR * 0.3, sealY - sealR * 0.3, 0.5, sealX, sealY, sealR);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.62, 0.50);
        cairo_pattern_add_color_stop_rgb(g, 0.5, 0.86, 0.10, 0.06);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.45, 0.02, 0.02);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    } else {
        SetSource(cr, Rgb(22, 12, 6));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // A size from OptionLabelSize passes unchanged if the label fits this plaque; otherwise the
    // label is shrunk here.
    double s = FitSize(TFace::SerifBold, size, label, o.Right - o.Left - 4);
    Letters(cr, TFace::SerifBold, s, label, (o.Left + o.Right) / 2, sealY, lit ? TLetter::GoldLit : TLetter::Gold);
}

void SymbolPlaque(cairo_t* cr, TRect r, TSymbol symbol, bool lit) {
    TRect p = r.Inset(4);
    PlaqueBody(cr, p.X, p.Y, p.W, p.H, std::min(6.0, p.H * 0.25), lit);
    double cx = p.X + p.W / 2.0, cy = p.Y + p.H / 2.0, a = std::min(p.W, p.H) * 0.26;
    cairo_save(cr);
    cairo_new_path(cr);
    switch (symbol) {
    case TSymbol::Minus: cairo_rectangle(cr, cx - a, cy - a * 0.22, 2 * a, a * 0.44); break;
    case TSymbol::Plus:
        cairo_rectangle(cr, cx - a, cy - a * 0.22, 2 * a, a * 0.44);
        cairo_rectangle(cr, cx - a * 0.22, cy - a, a * 0.44, 2 * a);
        break;
    case TSymbol::Up:
        cairo_move_to(cr, cx, cy - a);
        cairo_line_to(cr, cx + a * 1.1, cy + a * 0.7);
        cairo_line_to(cr, cx - a * 1.1, cy + a * 0.7);
        cairo_close_path(cr);
        break;
    case TSymbol::Down:
        cairo_move_to(cr, cx, cy + a);
        cairo_line_to(cr, cx + a * 1.1, cy - a * 0.7);
        cairo_line_to(cr, cx - a * 1.1, cy - a * 0.7);
        cairo_close_path(cr);
        break;
    case TSymbol::Cross:
        for (double angle : {Pi / 4, -Pi / 4}) {
            double c = std::cos(angle), s = std::sin(angle), l = a * 1.05, t = a * 0.24;
            // The corners are the points (l, t), (-l, t), (-l, -t) and (l, -t) turned by the angle
            // around the centre. Both bars run round in the same direction, which the winding rule
            // below depends on.
            cairo_move_to(cr, cx + c * l - s * t, cy + s * l + c * t);
            cairo_line_to(cr, cx - c * l - s * t, cy - s * l + c * t);
            cairo_line_to(cr, cx - c * l + s * t, cy - s * l - c * t);
            cairo_line_to(cr, cx + c * l + s * t, cy + s * l - c * t);
            cairo_close_path(cr);
        }
        break;
    }
    // The plus and the cross are two overlapping bars in one path. The winding rule fills them as
    // one shape; the even-odd rule would leave a hole in the middle.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_path_t* path = cairo_copy_path(cr);
    if (lit) SoftStroke(cr, Rgb(255, 200, 90), 8, 1.3);
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_set_line_width(cr, 2);
    SetSource(cr, Rgb(30, 14, 4), 0.9);
    // Stroking before filling hides the lines where the two bars cross, because the gold covers
    // everything inside the shape.
    cairo_stroke_preserve(cr);
    SetGold(cr, cy - a, cy + a, lit);
    cairo_fill(cr);
    cairo_path_destroy(path);
    cairo_restore(cr);
}

// A plaque with a downward arrow at its right end. With p.W = 200 the arrow covers 174 to 186, the
// label is centred at 85 and at most 140 wide, so it ends by 155 and stays clear of the arrow.
void TogglePlaque(cairo_t* cr, TRect r, const std::string& label, bool lit) {
    TRect p = r.Inset(5);
    PlaqueBody(cr, p.X, p.Y, p.W, p.H, std::min(9.0, p.H * 0.3), lit);
    double arrowW = 12, ax = p.X + p.W - 14 - arrowW / 2, ay = p.Y + p.H / 2.0;
    double s = FitSize(TFace::SerifBold, 18, label, p.W - 60);
    Letters(cr, TFace::SerifBold, s, label, p.X + (p.W - 30) / 2.0, ay, lit ? TLetter::GoldLit : TLetter::Gold);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, ax - arrowW / 2, ay - 4);
    cairo_line_to(cr, ax + arrowW / 2, ay - 4);
    cairo_line_to(cr, ax, ay + 5);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetSource(cr, Rgb(30, 14, 4), 0.9);
    cairo_stroke_preserve(cr);
    SetGold(cr, ay - 4, ay + 5, lit);
    cairo_fill(cr);
    cairo_restore(cr);
}

void VolumeBar(cairo_t* cr, TRect r, int k, bool lit) {
    TRect p = r.Inset(3);
    // The height grows by a tenth per step: k = 0 gives 30 percent of the room and k = 7 all of
    // it, so k should stay in 0..7. Bars of the same rectangle height and position share their
    // lower edge.
    double h = p.H * (0.3 + 0.1 * k);
    double x = p.X, y = p.Y + p.H - h, w = p.W;
    cairo_save(cr);
    RoundPath(cr, x, y, w, h, 2);
    SetSource(cr, Rgb(0, 0, 0), 0.35);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    if (lit) {
        // The gradient spans the full room, not this bar. Equal heights therefore have equal
        // colours along a row: low bars stay red, and only tall ones reach the yellow.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, p.Y, 0, p.Y + p.H);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.86, 0.42);
        cairo_pattern_add_color_stop_rgb(g, 0.55, 0.90, 0.46, 0.10);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.62, 0.10, 0.04);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        cairo_set_line_width(cr, 1.2);
        SetSource(cr, Rgb(255, 236, 170));
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, x + 2, y + 2, w * 0.3, h - 4);
        SetSource(cr, Rgb(255, 255, 255), 0.25);
        cairo_fill(cr);
    } else {
        SetSource(cr, DarkPanelColour());
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1);
        SetSource(cr, Rgb(150, 108, 48), 0.8);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// A soft glow over the rectangle. Its alpha falls to zero at the radius, so no rectangular edge
// shows. Pictures call it first, to have it behind them.
void Halo(cairo_t* cr, TRect r, double strength) {
    cairo_save(cr);
    double cx = r.X + r.W / 2.0, cy = r.Y + r.H / 2.0;
    double rad = std::max(r.W, r.H) * 0.5;
    cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 1, cx, cy, rad);
    cairo_pattern_add_color_stop_rgba(g, 0, 1.0, 0.80, 0.30, 0.9 * strength);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 1.0, 0.70, 0.20, 0.7 * strength);
    cairo_pattern_add_color_stop_rgba(g, 0.82, 1.0, 0.62, 0.12, 0.3 * strength);
    cairo_pattern_add_color_stop_rgba(g, 1, 1.0, 0.60, 0.10, 0.0);
    cairo_matrix_t m;
    // Stretched to the rectangle's proportions.
    cairo_matrix_init_translate(&m, cx, cy);
    // The matrix maps canvas points to gradient points, so the factors are the inverse of the
    // visible stretch. For 100 by 200 the x factor is 2: a point 50 right of the centre reads the
    // gradient at its radius of 100, and the ellipse just touches all four sides. Width and height
    // must not be zero.
    cairo_matrix_scale(&m, double(std::max(r.W, r.H)) / r.W, double(std::max(r.W, r.H)) / r.H);
    cairo_matrix_translate(&m, -cx, -cy);
    cairo_pattern_set_matrix(g, &m);
    cairo_set_source(cr, g);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.X, r.Y, r.W, r.H);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

// ---- Heraldry and pictures ----

void Shield(cairo_t* cr, double x, double y, double w, double h, TArms arms, bool lit) {
    cairo_save(cr);
    cairo_save(cr);
    cairo_translate(cr, 1.5, 2);
    ShieldPath(cr, x, y, w, h);
    SetSource(cr, Rgb(0, 0, 0), 0.45);
    cairo_fill(cr);
    cairo_restore(cr);
    if (lit) {
        ShieldPath(cr, x, y, w, h);
        SoftStroke(cr, Rgb(255, 200, 90), w * 0.26, 1.5);
    }
    ShieldPath(cr, x, y, w, h);
    cairo_save(cr);
    // With the shield as clip, the field, the charges and the sheen can be plain rectangles or a
    // full paint. The clip ends before the rim, whose outer half would be cut off otherwise.
    cairo_clip(cr);
    TRgb white = lit ? Rgb(252, 250, 242) : Rgb(234, 230, 220);
    TRgb red = lit ? Rgb(214, 34, 34) : Rgb(180, 22, 26);
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, w, h);
    SetSource(cr, white);
    cairo_fill(cr);
    // The Kingdom's arms have a red lower half on white; the other arms have a black cross whose
    // horizontal arm sits above the middle, at 36 percent of the height.
    if (arms == TArms::Kingdom) {
        cairo_new_path(cr);
        cairo_rectangle(cr, x, y + h * 0.5, w, h * 0.5);
        SetSource(cr, red);
        cairo_fill(cr);
    } else {
        double t = w * 0.2;
        cairo_new_path(cr);
        cairo_rectangle(cr, x + w / 2 - t / 2, y, t, h);
        cairo_rectangle(cr, x, y + h * 0.36 - t / 2, w, t);
        SetSource(cr, Rgb(16, 14, 14));
        cairo_fill(cr);
    }
    // Sheen of the painted metal: light from the top left.
    cairo_pattern_t* s = cairo_pattern_create_linear(x, y, x + w, y + h);
    cairo_pattern_add_color_stop_rgba(s, 0, 1, 1, 1, lit ? 0.35 : 0.22);
    cairo_pattern_add_color_stop_rgba(s, 0.45, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(s, 1, 0, 0, 0, 0.3);
    cairo_set_source(cr, s);
    cairo_paint(cr);
    cairo_pattern_destroy(s);
    cairo_restore(cr);
    // The gilded rim.
    ShieldPath(cr, x, y, w, h);
    cairo_set_line_width(cr, std::max(2.0, w * 0.07));
    SetGold(cr, y, y + h, lit);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 0.8);
    SetSource(cr, Rgb(30, 14, 4), 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// cx and bottom give the middle of the lower edge; the height follows as 55 percent of the width.
void Crown(cairo_t* cr, double cx, double bottom, double w, bool lit) {
    cairo_save(cr);
    double h = w * 0.55, x = cx - w / 2, top = bottom - h;
    cairo_new_path(cr);
    cairo_move_to(cr, x, bottom);
    cairo_line_to(cr, x, top + h * 0.35);
    for (int i = 0; i < 5; ++i) {
        double px = x + w * i / 4.0;
        // Five points, the first, third and fifth at full height and the others a quarter lower.
        // Before each but the first comes a notch halfway: at width 40 the points are at 0, 10,
        // 20, 30 and 40 and the notches at 5, 15, 25 and 35.
        double tip = (i % 2 == 0) ? top : top + h * 0.25;
        if (i > 0) cairo_line_to(cr, px - w / 8, top + h * 0.55);
        cairo_line_to(cr, px, tip);
    }
    cairo_line_to(cr, x + w, top + h * 0.35);
    cairo_line_to(cr, x + w, bottom);
    cairo_close_path(cr);
    if (lit) SoftStroke(cr, Rgb(255, 200, 90), w * 0.2, 1.4);
    SetGold(cr, top, bottom, lit);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    SetSource(cr, Rgb(40, 20, 4), 0.9);
    cairo_stroke(cr);
    for (int i = 0; i < 5; i += 2) {
        double px = x + w * i / 4.0;
        cairo_new_path(cr);
        cairo_arc(cr, px, top + 1, w * 0.045, 0, 2 * Pi);
        SetSource(cr, Rgb(255, 245, 210));
        cairo_fill(cr);
    }
    for (int i = 0; i < 3; ++i) {
        cairo_new_path(cr);
        cairo_arc(cr, x + w * (0.22 + 0.28 * i), bottom - h * 0.22, w * 0.055, 0, 2 * Pi);
        SetSource(cr, i == 1 ? Rgb(190, 20, 24) : Rgb(40, 70, 170));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void OrderBanner(cairo_t* cr, TRect r, bool lit) {
    cairo_save(cr);
    if (lit) Halo(cr, r.Inset(1));
    double cx = r.X + r.W / 2.0;
    // Most vertical measures are fixed numbers of pixels, not shares of r. The cloth begins 32
    // below the top and its middle ends 30 above the bottom, so r must be clearly higher than 62.
    double barY = r.Y + 30, barX0 = r.X + 12, barX1 = r.X + r.W - 12;
    // The staff with its spear-head, standing behind the crossbar.
    cairo_new_path(cr);
    cairo_rectangle(cr, cx - 2.5, r.Y + 16, 5, r.H - 22);
    FillTexture(cr, TTexture::Walnut);
    cairo_new_path(cr);
    cairo_move_to(cr, cx, r.Y + 4);
    cairo_line_to(cr, cx + 5, r.Y + 14);
    cairo_line_to(cr, cx, r.Y + 18);
    cairo_line_to(cr, cx - 5, r.Y + 14);
    cairo_close_path(cr);
    SetGold(cr, r.Y + 4, r.Y + 18, lit);
    cairo_fill_preserve(cr);
    SetSource(cr, Rgb(30, 14, 4), 0.9);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // The cloth: white, falling in soft folds, with a swallow-tail.
    double top = barY + 2, clothX0 = barX0 + 6, clothX1 = barX1 - 6, bottom = r.Y + r.H - 30;
    // The tails hang 26 below the middle of the cloth and so end 4 pixels above the lower edge of
    // r.
    double tail = 26, mid = (clothX0 + clothX1) / 2;
    cairo_new_path(cr);
    cairo_move_to(cr, clothX0, top);
    cairo_line_to(cr, clothX1, top);
    cairo_curve_to(cr, clothX1 + 2, top + (bottom - top) * 0.4, clothX1 - 2, top + (bottom - top) * 0.7, clothX1,
                   bottom + tail);
    cairo_line_to(cr, mid, bottom);
    cairo_line_to(cr, clothX0, bottom + tail);
    cairo_curve_to(cr, clothX0 - 2, top + (bottom - top) * 0.7, clothX0 + 2, top + (bottom - top) * 0.4, clothX0, top);
    cairo_close_path(cr);
    // The same outline serves for the shadow, the glow, the cloth, the hem and the edge, so it is
    // copied once and appended for each.
    cairo_path_t* cloth = cairo_copy_path(cr);
    cairo_save(cr);
    cairo_translate(cr, 2, 3);
    cairo_new_path(cr);
    cairo_append_path(cr, cloth);
    SetSource(cr, Rgb(0, 0, 0), 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
    if (lit) {
        cairo_new_path(cr);
        cairo_append_path(cr, cloth);
        SoftStroke(cr, Rgb(255, 190, 70), 14, 1.4);
    }
    cairo_new_path(cr);
    cairo_append_path(cr, cloth);
    SetSource(cr, lit ? Rgb(252, 250, 244) : Rgb(232, 228, 218));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    // The black cross of the Order.
    double t = (clothX1 - clothX0) * 0.18, crossY = top + (bottom - top) * 0.4;
    cairo_new_path(cr);
    cairo_rectangle(cr, mid - t / 2, top + 12, t, bottom - top - 10);
    cairo_rectangle(cr, clothX0 + 10, crossY - t / 2, clothX1 - clothX0 - 20, t);
    SetSource(cr, Rgb(18, 16, 16));
    cairo_fill(cr);
    // Folds.
    cairo_pattern_t* folds = cairo_pattern_create_linear(clothX0, 0, clothX1, 0);
    // Seven stops alternate between a light shadow and none, which gives four darker bands with
    // smooth transitions.
    for (int i = 0; i <= 6; ++i)
        cairo_pattern_add_color_stop_rgba(folds, i / 6.0, 0, 0, 0, (i % 2) ? 0.0 : 0.16);
    cairo_set_source(cr, folds);
    cairo_paint(cr);
    cairo_pattern_destroy(folds);
    cairo_restore(cr);
    // A gilded hem inside the edge, then the edge.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, cloth);
    // The clip hides the outer half of the 6 pixel stroke, so the hem is 3 pixels wide and lies
    // inside the cloth.
    cairo_clip_preserve(cr);
    cairo_set_line_width(cr, 6);
    SetGold(cr, top, bottom + tail, lit);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, cloth);
    cairo_set_line_width(cr, 1.2);
    SetSource(cr, Rgb(60, 50, 40), 0.9);
    cairo_stroke(cr);
    cairo_path_destroy(cloth);
    // The crossbar with gilded knobs.
    cairo_new_path(cr);
    cairo_rectangle(cr, barX0, barY - 3, barX1 - barX0, 6);
    FillTexture(cr, TTexture::Walnut, true);
    SetSource(cr, Rgb(20, 10, 2), 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (double x : {barX0, barX1}) {
        cairo_new_path(cr);
        cairo_arc(cr, x, barY, 5, 0, 2 * Pi);
        SetGold(cr, barY - 5, barY + 5, lit);
        cairo_fill_preserve(cr);
        SetSource(cr, Rgb(30, 14, 4), 0.9);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void Tower(cairo_t* cr, TRect r, bool lit) {
    cairo_save(cr);
    if (lit) Halo(cr, r.Inset(1));
    double cx = r.X + r.W / 2.0;
    double groundY = r.Y + r.H - 16;
    // The hill.
    cairo_new_path(cr);
    cairo_move_to(cr, r.X + 4, r.Y + r.H - 4);
    cairo_curve_to(cr, r.X + 20, groundY - 10, r.X + r.W - 20, groundY - 10, r.X + r.W - 4, r.Y + r.H - 4);
    cairo_close_path(cr);
    cairo_pattern_t* hill = cairo_pattern_create_linear(0, groundY - 10, 0, r.Y + r.H);
    cairo_pattern_add_color_stop_rgb(hill, 0, 0.36, 0.42, 0.20);
    cairo_pattern_add_color_stop_rgb(hill, 1, 0.22, 0.24, 0.12);
    cairo_set_source(cr, hill);
    cairo_fill(cr);
    cairo_pattern_destroy(hill);
    // The body: slightly narrower at the top, built of stone courses.
    double w0 = r.W * 0.56, w1 = r.W * 0.48, top = r.Y + 62;
    // Adds the wall's outline as a fresh path. It is called for the glow, the stone and the final
    // contour, as each needs the path again after other drawing has replaced it.
    auto body = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - w0 / 2, groundY);
        cairo_line_to(cr, cx - w1 / 2, top);
        cairo_line_to(cr, cx + w1 / 2, top);
        cairo_line_to(cr, cx + w0 / 2, groundY);
        cairo_close_path(cr);
    };
    if (lit) {
        body();
        SoftStroke(cr, Rgb(255, 190, 70), 14, 1.4);
    }
    body();
    FillTexture(cr, TTexture::Stone, true);
    cairo_save(cr);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1);
    int course = 0;
    // Courses of 11 pixels are laid upwards from the ground and run past the top, where the clip
    // trims them. Odd courses start 9 pixels later, half a stone, so the joints are staggered.
    for (double y = groundY; y > top - 12; y -= 11, ++course) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - w0, y + 0.5);
        cairo_line_to(cr, cx + w0, y + 0.5);
        SetSource(cr, Rgb(60, 54, 48), 0.7);
        cairo_stroke(cr);
        for (double x = cx - w0 + (course % 2) * 9; x < cx + w0; x += 18) {
            cairo_new_path(cr);
            cairo_move_to(cr, x + 0.5, y);
            cairo_line_to(cr, x + 0.5, y - 11);
            SetSource(cr, Rgb(60, 54, 48), 0.7);
            cairo_stroke(cr);
            // Each stone is darkened by up to 0.22, taken from the hash of its position. The lit
            // and the unlit picture therefore show the same stones when drawn in the same
            // rectangle.
            double shade = Lattice(int(x), course, 421) * 0.22;
            cairo_new_path(cr);
            cairo_rectangle(cr, x + 1, y - 10, 17, 10);
            SetSource(cr, Rgb(0, 0, 0), shade);
            cairo_fill(cr);
        }
    }
    // Light from the left.
    cairo_pattern_t* side = cairo_pattern_create_linear(cx - w0 / 2, 0, cx + w0 / 2, 0);
    cairo_pattern_add_color_stop_rgba(side, 0, 1, 0.95, 0.85, 0.18);
    cairo_pattern_add_color_stop_rgba(side, 0.5, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(side, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, side);
    cairo_paint(cr);
    cairo_pattern_destroy(side);
    cairo_restore(cr);
    body();
    cairo_set_line_width(cr, 1.2);
    SetSource(cr, Rgb(40, 34, 30));
    cairo_stroke(cr);
    // Battlements: a wider parapet with merlons.
    double pw = w1 + 14, py = top - 8;
    cairo_new_path(cr);
    cairo_rectangle(cr, cx - pw / 2, py, pw, 12);
    // The four merlons are spread so that the first and the last are flush with the ends of the
    // parapet: at a width of 70 they begin at 0, 20, 40 and 60.
    for (int i = 0; i < 4; ++i) cairo_rectangle(cr, cx - pw / 2 + i * (pw - 10) / 3.0, py - 10, 10, 10);
    FillTexture(cr, TTexture::Stone, true);
    SetSource(cr, Rgb(0, 0, 0), 0.12);
    cairo_fill_preserve(cr);
    SetSource(cr, Rgb(40, 34, 30));
    cairo_stroke(cr);
    // Windows and the door; lit, they glow with the fire inside.
    auto arch = [&](double x, double y, double w, double h) {
        cairo_new_path(cr);
        cairo_move_to(cr, x, y + h);
        cairo_line_to(cr, x, y + w / 2);
        // With y growing downwards, the arc from Pi to 2 Pi passes over the top. It takes up w / 2
        // of the height h, so h must be larger than that.
        cairo_arc(cr, x + w / 2, y + w / 2, w / 2, Pi, 2 * Pi);
        cairo_line_to(cr, x + w, y + h);
        cairo_close_path(cr);
        if (lit) {
            cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
            cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.92, 0.55);
            cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.55, 0.12);
            cairo_set_source(cr, g);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(g);
        } else {
            SetSource(cr, Rgb(18, 14, 12));
            cairo_fill_preserve(cr);
        }
        SetSource(cr, Rgb(60, 52, 44));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    };
    arch(cx - 6, top + 18, 12, 22);
    arch(cx - 6, top + 70, 12, 22);
    arch(cx - 11, groundY - 30, 22, 30);
    // The pennant of the Kingdom on its pole.
    double poleTop = r.Y + 6;
    cairo_new_path(cr);
    cairo_rectangle(cr, cx - 1.5, poleTop, 3, py - 10 - poleTop);
    SetSource(cr, Rgb(50, 32, 18));
    cairo_fill(cr);
    double fy = poleTop + 3, fl = r.W * 0.42, fh = 22;
    auto pennant = [&](double y0, double y1) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx + 1.5, y0);
        cairo_curve_to(cr, cx + fl * 0.4, y0 - 4, cx + fl * 0.7, y0 + 4, cx + fl, y0 + 2);
        cairo_line_to(cr, cx + fl * 0.8, (y0 + y1) / 2);
        cairo_line_to(cr, cx + fl, y1 + 2);
        cairo_curve_to(cr, cx + fl * 0.7, y1 + 4, cx + fl * 0.4, y1 - 4, cx + 1.5, y1);
        cairo_close_path(cr);
    };
    pennant(fy, fy + fh);
    cairo_save(cr);
    // The clip and the path both stay: the path is filled white, then a rectangle over the lower
    // half is cut to the pennant's shape and coloured red.
    cairo_clip_preserve(cr);
    SetSource(cr, lit ? Rgb(252, 250, 244) : Rgb(236, 232, 224));
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, cx, fy + fh / 2 + 1, fl + 4, fh);
    SetSource(cr, lit ? Rgb(220, 36, 36) : Rgb(184, 24, 28));
    cairo_fill(cr);
    cairo_restore(cr);
    pennant(fy, fy + fh);
    cairo_set_line_width(cr, 0.8);
    SetSource(cr, Rgb(50, 30, 20), 0.9);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx, poleTop, 2.5, 0, 2 * Pi);
    SetGold(cr, poleTop - 3, poleTop + 3, lit);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Hourglass(cairo_t* cr, TRect r, bool lit) {
    cairo_save(cr);
    if (lit) Halo(cr, r.Inset(1));
    double cx = r.X + r.W / 2.0, top = r.Y + 10, bottom = r.Y + r.H - 10;
    // The width is limited by the height as well, so the glass keeps its slender shape in a wide
    // rectangle.
    double w = std::min(r.W * 0.62, (bottom - top) * 0.5), h = bottom - top;
    double gx0 = cx - w / 2 + 4, gx1 = cx + w / 2 - 4, gTop = top + 8, gBot = bottom - 8, mid = (gTop + gBot) / 2;
    // The outline narrows to a waist 4 pixels wide at mid. It is needed twice: below the sand as
    // tint and clip, and above it as the bright contour.
    auto glass = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, gx0, gTop);
        cairo_line_to(cr, gx1, gTop);
        cairo_curve_to(cr, gx1, mid - h * 0.12, cx + 3, mid - 4, cx + 2, mid);
        cairo_curve_to(cr, cx + 3, mid + 4, gx1, mid + h * 0.12, gx1, gBot);
        cairo_line_to(cr, gx0, gBot);
        cairo_curve_to(cr, gx0, mid + h * 0.12, cx - 3, mid + 4, cx - 2, mid);
        cairo_curve_to(cr, cx - 3, mid - 4, gx0, mid - h * 0.12, gx0, gTop);
        cairo_close_path(cr);
    };
    glass();
    SetSource(cr, Rgb(200, 220, 230), 0.35);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    // Sand: a heap below, a little left above, the stream between.
    TRgb sand = lit ? Rgb(255, 206, 110) : Rgb(214, 168, 88);
    cairo_new_path(cr);
    cairo_move_to(cr, gx0, gBot);
    cairo_curve_to(cr, gx0 + 4, gBot - h * 0.22, cx - 4, gBot - h * 0.3, cx, gBot - h * 0.3);
    cairo_curve_to(cr, cx + 4, gBot - h * 0.3, gx1 - 4, gBot - h * 0.22, gx1, gBot);
    cairo_close_path(cr);
    // The upper sand is a plain rectangle around the waist; the clip gives it the shape of the
    // glass.
    cairo_rectangle(cr, gx0, mid - h * 0.16, gx1 - gx0, h * 0.2);
    cairo_rectangle(cr, cx - 0.8, mid - 2, 1.6, h * 0.34);
    SetSource(cr, sand);
    cairo_fill(cr);
    cairo_restore(cr);
    glass();
    cairo_set_line_width(cr, 1.2);
    SetSource(cr, Rgb(250, 255, 255), 0.7);
    cairo_stroke(cr);
    // The gilded frame: two plates and three posts.
    for (double y : {top, bottom - 8}) {
        cairo_new_path(cr);
        cairo_rectangle(cr, cx - w / 2 - 4, y, w + 8, 8);
        SetGold(cr, y, y + 8, lit);
        cairo_fill_preserve(cr);
        SetSource(cr, Rgb(40, 20, 4), 0.9);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    for (double x : {cx - w / 2 - 1, cx + w / 2 - 2}) {
        cairo_new_path(cr);
        cairo_rectangle(cr, x, top + 8, 3, h - 16);
        SetGold(cr, top, bottom, lit);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void CrossedSwords(cairo_t* cr, TRect r, bool lit) {
    cairo_save(cr);
    if (lit) Halo(cr, r.Inset(1));
    // The tips lie len from the centre on the diagonals, so they reach 0.62 * 0.707 = 0.44 of the
    // shorter side in each direction and stay inside the half that is available.
    double cx = r.X + r.W / 2.0, cy = r.Y + r.H / 2.0, len = std::min(r.W, r.H) * 0.62;
    for (int side = 0; side < 2; ++side) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // The first sword points up and to the left, the second up and to the right and lies on
        // top. Everything below is in the sword's own coordinates, so the steel's gradient turns
        // along with the blade.
        cairo_rotate(cr, side ? Pi / 4 : -Pi / 4);
        // Along -y: the point; +y: the hilt.
        double bw = len * 0.09;
        cairo_new_path(cr);
        cairo_move_to(cr, 0, -len);
        cairo_line_to(cr, bw / 2, -len + bw * 2);
        cairo_line_to(cr, bw / 2, len * 0.45);
        cairo_line_to(cr, -bw / 2, len * 0.45);
        cairo_line_to(cr, -bw / 2, -len + bw * 2);
        cairo_close_path(cr);
        cairo_pattern_t* steel = cairo_pattern_create_linear(-bw / 2, 0, bw / 2, 0);
        cairo_pattern_add_color_stop_rgb(steel, 0, 0.95, 0.96, 0.98);
        cairo_pattern_add_color_stop_rgb(steel, 0.5, 0.70, 0.72, 0.76);
        cairo_pattern_add_color_stop_rgb(steel, 1, 0.45, 0.47, 0.52);
        cairo_set_source(cr, steel);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(steel);
        SetSource(cr, Rgb(30, 30, 36));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, -len * 0.26, len * 0.45, len * 0.52, len * 0.07);
        SetGold(cr, len * 0.45, len * 0.52, lit);
        cairo_fill_preserve(cr);
        SetSource(cr, Rgb(40, 20, 4));
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, -bw * 0.4, len * 0.52, bw * 0.8, len * 0.24);
        SetSource(cr, Rgb(70, 40, 20));
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_arc(cr, 0, len * 0.8, len * 0.06, 0, 2 * Pi);
        SetGold(cr, len * 0.74, len * 0.86, lit);
        cairo_fill_preserve(cr);
        SetSource(cr, Rgb(40, 20, 4));
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

// The swords come first, so that the two shields cover their crossing. For size 100 the shields
// are 62 wide with a gap of 4 between them, and the swords get 180 by 150, cut to whole pixels.
void Emblem(cairo_t* cr, double cx, double cy, double size) {
    CrossedSwords(cr, {int(cx - size * 0.9), int(cy - size * 0.75), int(size * 1.8), int(size * 1.5)}, false);
    double w = size * 0.62, h = w * 1.18;
    Shield(cr, cx - w - 2, cy - h / 2, w, h, TArms::Kingdom, false);
    Shield(cr, cx + 2, cy - h / 2, w, h, TArms::Order, false);
}

// The two states differ in shape as well as colour: a tick on green or a dot on dark red. The
// radius must be larger than 2, since the inner disc is 2 smaller to leave the gold ring.
void ReadyMark(cairo_t* cr, double cx, double cy, double radius, bool ready) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * Pi);
    SetGold(cr, cy - radius, cy + radius, ready);
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius - 2, 0, 2 * Pi);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - radius * 0.3, cy - radius * 0.3, 1, cx, cy, radius);
    if (ready) {
        cairo_pattern_add_color_stop_rgb(g, 0, 0.45, 0.85, 0.40);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.08, 0.36, 0.10);
    } else {
        cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.16, 0.12);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.25, 0.04, 0.04);
    }
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_new_path(cr);
    if (ready) {
        cairo_move_to(cr, cx - radius * 0.45, cy);
        cairo_line_to(cr, cx - radius * 0.1, cy + radius * 0.4);
        cairo_line_to(cr, cx + radius * 0.5, cy - radius * 0.4);
        cairo_set_line_width(cr, radius * 0.28);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SetSource(cr, Rgb(255, 236, 170));
        cairo_stroke(cr);
    } else {
        cairo_arc(cr, cx, cy, radius * 0.22, 0, 2 * Pi);
        SetSource(cr, Rgb(230, 190, 120));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void SwordPointer(cairo_t* cr) {
    cairo_save(cr);
    // The sword lies along the axis from the tip at (1, 1) down to the right, 30 degrees
    // from the upright, as a pointer leans.
    cairo_translate(cr, 1, 1);
    // A negative angle swings the local downward axis to the right. The pommel's centre, 30.5
    // along the axis, lands near (16, 27), so the whole sword needs about 20 by 31 pixels.
    cairo_rotate(cr, -Pi / 6); // local +y along the axis
    // Strokes the current path dark and consumes it, so each part is filled with its path
    // preserved before this is called. The line reaches 0.65 beyond the shape, which still fits on
    // the canvas at the tip.
    auto outline = [&] {
        cairo_set_line_width(cr, 1.3);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SetSource(cr, Rgb(12, 8, 6));
        cairo_stroke(cr);
    };
    // Blade, with its fuller.
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 2.4, 6);
    cairo_line_to(cr, 2.2, 21);
    cairo_line_to(cr, -2.2, 21);
    cairo_line_to(cr, -2.4, 6);
    cairo_close_path(cr);
    cairo_pattern_t* steel = cairo_pattern_create_linear(-2.4, 0, 2.4, 0);
    cairo_pattern_add_color_stop_rgb(steel, 0, 1.0, 1.0, 1.0);
    cairo_pattern_add_color_stop_rgb(steel, 0.5, 0.80, 0.82, 0.88);
    cairo_pattern_add_color_stop_rgb(steel, 1, 0.50, 0.52, 0.58);
    cairo_set_source(cr, steel);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(steel);
    outline();
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 5);
    cairo_line_to(cr, 0, 20);
    cairo_set_line_width(cr, 0.8);
    SetSource(cr, Rgb(96, 100, 110));
    cairo_stroke(cr);
    // Cross-guard, grip and pommel.
    cairo_new_path(cr);
    cairo_rectangle(cr, -6, 21, 12, 3);
    SetGold(cr, 21, 24, true);
    cairo_fill_preserve(cr);
    outline();
    cairo_new_path(cr);
    cairo_rectangle(cr, -1.5, 24, 3, 5);
    SetSource(cr, Rgb(110, 54, 24));
    cairo_fill_preserve(cr);
    outline();
    cairo_new_path(cr);
    cairo_arc(cr, 0, 30.5, 2.3, 0, 2 * Pi);
    SetGold(cr, 28, 33, true);
    cairo_fill_preserve(cr);
    outline();
    cairo_restore(cr);
}

} // namespace MenuArt
