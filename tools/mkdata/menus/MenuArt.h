// The look of the menu screens, drawn with cairo: a dark oak war-table with a carved frame,
// a parchment sheet, gilded wooden plaques for buttons, dark leather insets for the texts
// the game writes at run time, heraldry of the two armies, and lettering in DejaVu Serif.
// Everything is drawn in screen coordinates of a 640 x 480 canvas; textures are fixed to
// the canvas, so a lit button drawn on a copy of the screen matches its surroundings.
#pragma once

#include "sprites/SequenceFile.h"

#include <cairo.h>

#include <initializer_list>
#include <string>

namespace MenuArt {

struct TRect {
    int X = 0, Y = 0, W = 0, H = 0;
    int Right() const { return X + W - 1; }  // inclusive, as the game's regions
    int Bottom() const { return Y + H - 1; }
    TRect Inset(int d) const { return {X + d, Y + d, W - 2 * d, H - 2 * d}; }
};

struct TRgb {
    double R, G, B;
};
constexpr TRgb Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
void SetSource(cairo_t* cr, TRgb c, double alpha = 1.0);

// An ARGB32 surface with its context, cleared to transparent black.
class TCanvas {
public:
    TCanvas(int width, int height);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    cairo_t* Cr() const { return Context; }
    cairo_surface_t* Surface() const { return Image; }
    // Replaces every pixel with those of a canvas of the same size.
    void CopyFrom(const TCanvas& other);
    const int Width, Height;

private:
    cairo_surface_t* Image;
    cairo_t* Context;
};

// The rectangle of the canvas as a true-colour frame without mask (drawn opaque).
TSequenceFrame OpaqueFrame(const TCanvas& canvas, TRect r);
// The rectangle as a true-colour frame whose mask is the alpha (colours un-premultiplied),
// with the given hot spot.
TSequenceFrame MaskedFrame(const TCanvas& canvas, TRect r, int hotX, int hotY);

// ---- Lettering ----
enum class TFace { Serif, SerifBold, SansBold };
// The DejaVu faces (opened by path) and the textures, shared by everything drawn while
// a session lives; one session at a time. Its end releases them and cairo's caches.
class TSession {
public:
    TSession();
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;
};

enum class TLetter {
    Gold,    // gilded letters with a dark outline: plaques
    GoldLit, // the same, bright and glowing: a lit plaque
    Dim,     // a plaque that cannot act now (still readable)
    Ink,     // dark brown ink on parchment
    InkRed,  // red ink, for initials and headings
};
// Width of the text's ink in pixels.
double TextWidth(TFace face, double size, const std::string& utf8);
// Draws the text centred on (cx, cy) (the middle of the capitals), left-aligned from x
// (AlignLeft) or right-aligned to x (AlignRight); y is then the baseline.
void Letters(cairo_t* cr, TFace face, double size, const std::string& utf8, double cx, double cy,
             TLetter style);
void LettersLeft(cairo_t* cr, TFace face, double size, const std::string& utf8, double x,
                 double baseline, TLetter style);
void LettersRight(cairo_t* cr, TFace face, double size, const std::string& utf8, double x,
                  double baseline, TLetter style);
// The largest size not above maxSize at which the text is at most width wide.
double FitSize(TFace face, double maxSize, const std::string& utf8, double width);

// ---- Surfaces ----
// The whole screen: the oak table, its carved frame and the parchment sheet with burnt
// edges. Returns the sheet's rectangle.
TRect Page(cairo_t* cr, int width, int height);
// The screen's title on the sheet: an illuminated red initial and dark ink, with a gilded
// rule under it; flanked by the armies' shields when withShields.
void Title(cairo_t* cr, const std::string& text, double cy, double size, bool withShields,
           int width);
// A small heading in ink on the parchment, left-aligned at x with its baseline at y.
void Heading(cairo_t* cr, const std::string& text, double x, double baseline, double size = 15);
// A thin gilded rule with a diamond in its middle.
void Rule(cairo_t* cr, double x0, double x1, double y);
// A recessed dark leather panel with a gilded rim, for the texts the game draws.
void DarkPanel(cairo_t* cr, TRect r);
// The flat colour in the middle of a dark panel, for frames drawn opaque onto it.
TRgb DarkPanelColour();

// ---- Buttons ----
// A gilded walnut plaque filling r less a margin for its glow, with the label centred.
void Plaque(cairo_t* cr, TRect r, const std::string& label, bool lit, double size = 19);
// A smaller plaque of an option group; the lit one (under the mouse, or the chosen one)
// has a glowing red seal at its left end.
void OptionPlaque(cairo_t* cr, TRect r, const std::string& label, bool lit, double size = 16);
// The widest size up to 16 at which every label fits an option plaque of that width.
double OptionLabelSize(int width, std::initializer_list<const char*> labels);
enum class TSymbol { Minus, Plus, Up, Down, Cross };
void SymbolPlaque(cairo_t* cr, TRect r, TSymbol symbol, bool lit);
// A plaque that opens and closes a list: its label and a small gilded arrow at the right.
void TogglePlaque(cairo_t* cr, TRect r, const std::string& label, bool lit);
// One bar of a volume scale: an empty slot of the k-th height (0..7), filled when lit.
void VolumeBar(cairo_t* cr, TRect r, int k, bool lit);
// A glowing halo of warm light behind a decoration, inside r.
void Halo(cairo_t* cr, TRect r, double strength = 1.0);

// ---- Heraldry and pictures ----
enum class TArms { Kingdom, Order };
// A heater shield whose top edge spans (x, y) to (x + w, y).
void Shield(cairo_t* cr, double x, double y, double w, double h, TArms arms, bool lit);
void Crown(cairo_t* cr, double cx, double bottom, double w, bool lit);
// The Order's banner hanging from a crossbar, inside r.
void OrderBanner(cairo_t* cr, TRect r, bool lit);
// A stone tower with battlements and the Kingdom's pennant, inside r.
void Tower(cairo_t* cr, TRect r, bool lit);
void Hourglass(cairo_t* cr, TRect r, bool lit);
void CrossedSwords(cairo_t* cr, TRect r, bool lit);
// The two armies' shields over crossed swords, centred on (cx, cy): a vignette for the
// empty part of a screen.
void Emblem(cairo_t* cr, double cx, double cy, double size);
// The lobby's mark of a side: a green roundel with a gilded tick (ready) or a dark red
// one with an hourglass's dot (still waiting).
void ReadyMark(cairo_t* cr, double cx, double cy, double radius, bool ready);

// The mouse pointer: a sword, its tip at (1, 1) of a 24 x 34 canvas.
void SwordPointer(cairo_t* cr);

} // namespace MenuArt
