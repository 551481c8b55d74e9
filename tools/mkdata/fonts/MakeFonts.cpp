// Group "fonts": the bitmap fonts, drawn from DejaVu with cairo. Frame c of a font is the
// glyph of byte c of code page 1250; control codes and the bytes without a character get
// an empty frame, so the game advances them by its own blank width.
//
// Glyphs are true-colour frames with a mask plane: the mask holds cairo's anti-aliased
// coverage and the colours are un-premultiplied, so the game's masked drawing blends the
// edges over any background. Paletted frames would carry a 1 KiB palette each, more than
// the pixels of a small glyph, and gradients and outlines would need quantising.
//
// Placement: a frame spans the glyph's advance (wider where its ink needs more) and only
// the rows its ink covers; HotY is the number of rows above the baseline and
// HotX 0, so drawing glyph c at y + HotY("W") - HotY(c) puts every baseline on one line.
#include "common/MakeData.h"

#include "data/UnitCodePage.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#ifndef VOSTRANE_DEJAVU_DIR
#error "VOSTRANE_DEJAVU_DIR must name the folder of the DejaVu fonts"
#endif

namespace {

struct TRgb {
    uint8_t R, G, B;
};

struct TFontStyle {
    const char* Name; // sprite set, Data/SEQ/<Name>.seq
    const char* Face; // DejaVu font file
    double Size;      // em size in pixels
    TRgb Top, Bottom; // fill: a vertical gradient from the cap height to the baseline
    double Outline;   // width of the dark outline's stroke in pixels (half shows outside)
    TRgb OutlineColour;
    int ShadowX, ShadowY; // offset of a drop shadow in pixels; 0, 0 for none
    double ShadowAlpha;
    // Full hinting snaps the stems of small plain text to whole pixels (crisp, with an
    // opaque core); the large outlined fonts keep their shapes with slight hinting.
    cairo_hint_style_t Hinting;
};

constexpr TRgb Dark{0x24, 0x16, 0x08}, Black{0, 0, 0};

// The fonts of the game. The normal, shadow and light fonts share face and size, so a
// label that changes font when highlighted keeps its width.
const TFontStyle Fonts[] = {
    // Menu titles and buttons: warm parchment gold with a dark outline and a soft shadow.
    {"FontMenu", "DejaVuSerif-Bold.ttf", 26, {0xFF, 0xF1, 0xC8}, {0xD4, 0x9A, 0x3A}, 3.0, Dark,
     1, 2, 0.6, CAIRO_HINT_STYLE_SLIGHT},
    // Panel and list text.
    {"FontNormal", "DejaVuSans.ttf", 14, {0xEE, 0xE6, 0xD0}, {0xEE, 0xE6, 0xD0}, 0, Black, 0, 0,
     0, CAIRO_HINT_STYLE_FULL},
    // The normal font with a drop shadow, for text over the battlefield.
    {"FontShadow", "DejaVuSans.ttf", 14, {0xEE, 0xE6, 0xD0}, {0xEE, 0xE6, 0xD0}, 0, Black, 1, 1,
     1.0, CAIRO_HINT_STYLE_FULL},
    // The normal font's highlight: the item under the mouse, the chosen entry.
    {"FontLight", "DejaVuSans.ttf", 14, {0xFF, 0xD8, 0x60}, {0xFF, 0xD8, 0x60}, 0, Black, 0, 0,
     0, CAIRO_HINT_STYLE_FULL},
    // Messages and small labels.
    {"FontSmall", "DejaVuSans.ttf", 11, {0xE6, 0xDE, 0xC8}, {0xE6, 0xDE, 0xC8}, 0, Black, 0, 0,
     0, CAIRO_HINT_STYLE_FULL},
    // Damage numbers over units: bold, outlined so they read on any ground.
    {"FontDamageRed", "DejaVuSans-Bold.ttf", 17, {0xFF, 0x70, 0x50}, {0xC0, 0x12, 0x0C}, 3.0,
     {0x1E, 0x02, 0x00}, 0, 0, 0, CAIRO_HINT_STYLE_SLIGHT},
    {"FontDamageGold", "DejaVuSans-Bold.ttf", 17, {0xFF, 0xFF, 0xF0}, {0xFF, 0xC4, 0x30}, 3.0,
     {0x2A, 0x1A, 0x00}, 0, 0, 0, CAIRO_HINT_STYLE_SLIGHT},
};

// The Unicode character of a code page 1250 byte; 0 for control codes and for the bytes
// the code page leaves without a character.
uint32_t CodePoint(uint8_t code) {
    if (code < 0x20 || code == 0x7F) return 0;
    std::string utf8 = Cp1250ToUtf8(std::string(1, char(code)));
    if (code >= 0x80 && utf8 == "?") return 0;
    auto byte = [&](size_t i) { return uint32_t(uint8_t(utf8[i])); };
    switch (utf8.size()) {
    case 1: return byte(0);
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default: return 0;
    }
}

void SetSource(cairo_t* cr, TRgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, alpha);
}

// Draws the glyphs of one font style on a scratch surface and cuts them into frames.
class TFontRenderer {
public:
    TFontRenderer(FT_Library library, const TFontStyle& style) : Style(style) {
        std::string path = std::string(VOSTRANE_DEJAVU_DIR) + "/" + style.Face;
        if (FT_New_Face(library, path.c_str(), 0, &Face) != 0)
            throw std::runtime_error("cannot open the font " + path);
        // cairo's caches may outlive this object; the FreeType face goes with cairo's face.
        CairoFace = cairo_ft_font_face_create_for_ft_face(Face, 0);
        static const cairo_user_data_key_t FaceKey{};
        if (cairo_font_face_set_user_data(CairoFace, &FaceKey, Face, [](void* face) {
                FT_Done_Face(static_cast<FT_Face>(face));
            }) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(CairoFace);
            FT_Done_Face(Face);
            throw std::runtime_error("cairo cannot take the font " + path);
        }
        Side = int(std::ceil(style.Size * 4));
        Pen = int(std::ceil(style.Size));
        Baseline = int(std::ceil(style.Size * 2.5));
        Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side);
        Cr = cairo_create(Surface);
        cairo_set_font_face(Cr, CairoFace);
        cairo_set_font_size(Cr, style.Size);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, style.Hinting);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_set_font_options(Cr, options);
        cairo_font_options_destroy(options);
        if (cairo_status(Cr) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(cairo_status(Cr)));

        // The gradient runs over the capital letters' height.
        cairo_glyph_t h{FT_Get_Char_Index(Face, 'H'), 0, 0};
        cairo_text_extents_t extents;
        cairo_glyph_extents(Cr, &h, 1, &extents);
        double capTop = Baseline + extents.y_bearing;
        Fill = cairo_pattern_create_linear(0, capTop, 0, Baseline);
        cairo_pattern_add_color_stop_rgb(Fill, 0, style.Top.R / 255.0, style.Top.G / 255.0,
                                         style.Top.B / 255.0);
        cairo_pattern_add_color_stop_rgb(Fill, 1, style.Bottom.R / 255.0, style.Bottom.G / 255.0,
                                         style.Bottom.B / 255.0);
    }
    ~TFontRenderer() {
        cairo_pattern_destroy(Fill);
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
        cairo_font_face_destroy(CairoFace);
    }
    TFontRenderer(const TFontRenderer&) = delete;
    TFontRenderer& operator=(const TFontRenderer&) = delete;

    TSequenceFrame Glyph(uint8_t code) {
        TSequenceFrame frame;
        frame.TrueColour = true;
        uint32_t cp = CodePoint(code);
        unsigned index = cp ? FT_Get_Char_Index(Face, cp) : 0;
        if (index == 0) return frame;

        cairo_glyph_t glyph{index, double(Pen), double(Baseline)};
        cairo_text_extents_t extents;
        cairo_glyph_extents(Cr, &glyph, 1, &extents);
        int advance = int(std::lround(extents.x_advance));
        Draw(glyph);

        cairo_surface_flush(Surface);
        const uint8_t* data = cairo_image_surface_get_data(Surface);
        int stride = cairo_image_surface_get_stride(Surface);
        auto pixel = [&](int x, int y) {
            return *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
        };
        int left = Side, right = -1, top = Side, bottom = -1;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                if (pixel(x, y) >> 24) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < 0) { // a blank: its advance and no pixels
            frame.Width = advance;
            return frame;
        }
        if (left == 0 || top == 0 || right == Side - 1 || bottom == Side - 1)
            throw std::runtime_error(std::string(Style.Name) + ": glyph " + std::to_string(code) +
                                     " does not fit the drawing surface");
        // The frame starts at the ink or the pen, whichever is further left, and is the
        // advance wide, or wider where ink (an outline, a shadow, a long tail) needs it.
        // An outline thus takes the place of the side bearings instead of adding to them.
        int x0 = std::min(left, Pen), x1 = std::max(right + 1, x0 + advance);
        frame.Width = x1 - x0;
        frame.Height = bottom + 1 - top;
        frame.HotY = Baseline - top;
        frame.HasMask = true;
        frame.Pixels.reserve(size_t(frame.Width) * size_t(frame.Height) * 3);
        frame.Mask.reserve(size_t(frame.Width) * size_t(frame.Height));
        for (int y = top; y <= bottom; ++y)
            for (int x = x0; x < x1; ++x) {
                uint32_t p = pixel(x, y);
                uint32_t a = p >> 24;
                // cairo stores colour premultiplied by alpha; the mask carries the alpha.
                auto channel = [&](int shift) {
                    uint32_t c = (p >> shift) & 0xFF;
                    return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0);
                };
                frame.Pixels.push_back(channel(0));  // blue
                frame.Pixels.push_back(channel(8));  // green
                frame.Pixels.push_back(channel(16)); // red
                frame.Mask.push_back(uint8_t(a));
            }
        return frame;
    }

private:
    void Draw(const cairo_glyph_t& glyph) {
        cairo_save(Cr);
        cairo_set_operator(Cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(Cr);
        cairo_restore(Cr);
        cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(Cr, Style.Outline);
        if (Style.ShadowX || Style.ShadowY) {
            cairo_save(Cr);
            cairo_translate(Cr, Style.ShadowX, Style.ShadowY);
            cairo_glyph_path(Cr, &glyph, 1);
            SetSource(Cr, Black, Style.ShadowAlpha);
            if (Style.Outline > 0) cairo_stroke_preserve(Cr);
            cairo_fill(Cr);
            cairo_restore(Cr);
        }
        if (Style.Outline > 0) {
            cairo_glyph_path(Cr, &glyph, 1);
            SetSource(Cr, Style.OutlineColour);
            cairo_stroke(Cr);
        }
        cairo_set_source(Cr, Fill);
        cairo_show_glyphs(Cr, &glyph, 1);
    }

    const TFontStyle& Style;
    FT_Face Face = nullptr;
    cairo_font_face_t* CairoFace = nullptr;
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    cairo_pattern_t* Fill = nullptr;
    int Side = 0, Pen = 0, Baseline = 0;
};

} // namespace

std::vector<TSpriteSetInfo> FontSpriteSets() {
    std::vector<TSpriteSetInfo> sets;
    for (const TFontStyle& style : Fonts) sets.push_back({style.Name, true});
    return sets;
}

void MakeFonts(const TMakeContext& ctx) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("cannot start FreeType");
    try {
        for (const TFontStyle& style : Fonts) {
            std::vector<TSequenceFrame> frames;
            {
                TFontRenderer renderer(library, style);
                for (int code = 0; code < 256; ++code) frames.push_back(renderer.Glyph(uint8_t(code)));
            }
            WriteSpriteSet(ctx, style.Name, frames);
        }
    } catch (...) {
        cairo_debug_reset_static_data();
        FT_Done_FreeType(library);
        throw;
    }
    // cairo keeps the faces in its caches; they must be gone before FreeType is.
    cairo_debug_reset_static_data();
    FT_Done_FreeType(library);
}
