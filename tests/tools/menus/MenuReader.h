// A reader of the "Menu.dat" grammar of the tests' own, written from the grammar and not
// from mkdata's code, and a composer that lays a menu screen out of its sprite sets the
// way the game draws it (background at its centred origin, lit frames at their regions,
// texts in the sprite fonts), for the tests and for proof pictures.
#pragma once

#include "sprites/SequenceFile.h"

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace MenuProof {

struct TRegion {
    int Frame = 0, X = 0, Y = 0;
    bool Extended = false;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TScreen {
    std::string Set;
    std::vector<TRegion> Regions;
    // The further lines of numbers, in file order (screen 5's region lines excluded).
    std::vector<std::vector<int>> Numbers;
    // The set named on a further line (screen 7's last line, screen 20's gallery line);
    // that line's numbers follow the name in Numbers.
    std::string LineSet;
};

struct TUnit {
    std::vector<int> Values; // portrait, seven statistics, price
    std::vector<std::string> Sets;
    std::vector<std::string> Text;
};

struct TMenuData {
    std::array<std::string, 4> Sounds;
    std::string Common, FontB, FontA;
    std::vector<TScreen> Screens; // screens 1 to 21
    std::vector<TUnit> Units[2];
};

// The regions of each screen line, and the screens whose first two regions are extended.
constexpr int GrammarRegions[21] = {7, 8, 11, 14, 29, 13, 3, 3, 2, 5, 12, 2, 3, 2, 2, 5, 12, 2, 2, 3, 0};

// Reads the lines of the file (as the data reader gives them). Strict: a line with more
// or fewer fields than its place in the grammar, or a field that is not a number where
// one is due, raises std::runtime_error naming the line.
TMenuData ReadMenu(const std::vector<std::string>& lines);

// ---- Pictures ----

struct TImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb; // 3 bytes a pixel, rows top to bottom
    void Pixel(int x, int y, uint8_t out[3]) const;
};

// The sprite sets of a game folder, loaded by name on first use.
class TSets {
public:
    explicit TSets(std::string gameDir) : GameDir(std::move(gameDir)) {}
    // The frames of Data/SEQ/<name>.seq; throws when the file is missing or broken.
    const std::vector<TSequenceFrame>& Get(const std::string& name);
    bool Exists(const std::string& name) const;

private:
    std::string GameDir;
    std::map<std::string, std::vector<TSequenceFrame>> Loaded;
};

class TScreenPicture {
public:
    TScreenPicture(); // 640 x 480, black
    // Draws a frame with its top-left at (x, y), opaque (drawing mode 0), or blended by
    // its mask (mode 3); anchored subtracts the hot spot first.
    void Draw(const TSequenceFrame& f, int x, int y, bool masked, bool anchored = false);
    // Bitmap text as the game sets it: the glyph of "W" fixes the baseline, a glyph
    // narrower than 2 pixels advances 6, every glyph 1 more. Align 0 left, 1 centre, 2 right.
    void Text(const std::vector<TSequenceFrame>& font, const std::string& text, int x, int y, int align = 0);
    static int TextWidth(const std::vector<TSequenceFrame>& font, const std::string& text);
    void Cross(int x, int y, uint8_t r, uint8_t g, uint8_t b); // a small marker for proofs
    TImage Image;
};

// The background origin of a screen: its frame 0 centred on 640 x 480.
std::pair<int, int> Origin(const TSequenceFrame& background);

// The rectangle a region's lit frame covers on the display: {left, top, right, bottom}.
std::array<int, 4> LitRectangle(const TRegion& r, const TSequenceFrame& frame, std::pair<int, int> origin);

// Composes screen n (1..21): its background, then every region's lit frame (when lit), and
// sample texts of the kinds the game writes at its layout points (when withTexts).
TScreenPicture ComposeScreen(const TMenuData& menu, TSets& sets, int n, bool lit, bool withTexts);

// Writes the picture as a PNG.
void WritePicture(const TScreenPicture& picture, const std::string& path);

} // namespace MenuProof
