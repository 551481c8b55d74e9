// The tests' reader of "Menu.dat" and the composer of menu screens (see MenuReader.h).
#include "MenuReader.h"

#include "PngFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace MenuProof {

namespace {

// Every byte up to 32 counts as blank, so tabs and carriage returns go too. The cast to uint8_t
// keeps bytes above 127 from turning negative where char is signed and being cut as blanks.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && uint8_t(s[b]) <= 32) ++b;
    while (e > b && uint8_t(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// Only ASCII letters change, whatever the locale, which is enough to match the section markers in
// any case.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Always returns at least one field, so callers may use element 0 even of an empty line. Empty
// fields are kept, because the strict field counts depend on them: "a,,b," gives the four fields
// "a", "", "b" and "".
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = line.find(',', start);
        fields.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Number is the 1-based position in the list given to ReadMenu, counted with the skipped lines, so
// that error messages point at the right place.
struct TLine {
    int Number;
    std::string Text;
};

// Hands out the lines of the section one by one. Lines is never changed after construction, so a
// reference returned by Next stays valid as long as the cursor lives, even after further calls.
class TCursor {
public:
    explicit TCursor(std::vector<TLine> lines) : Lines(std::move(lines)) {}
    const TLine& Next(const std::string& what) {
        if (Pos >= Lines.size()) throw std::runtime_error("Menu.dat ends before " + what);
        return Lines[Pos++];
    }
    bool AtEnd() const { return Pos >= Lines.size(); }
    [[noreturn]] static void Fail(const TLine& l, const std::string& what) {
        throw std::runtime_error("line " + std::to_string(l.Number) + " (" + l.Text + "): " + what);
    }

private:
    std::vector<TLine> Lines;
    size_t Pos = 0;
};

// Accepts an optional minus followed by digits alone; an empty field, a lone "-" and "+5" are
// refused through Fail. Digits that do not fit an int make std::stoi throw std::out_of_range
// instead.
int Number(const TLine& l, const std::string& field) {
    size_t i = (!field.empty() && field[0] == '-') ? 1 : 0;
    if (i >= field.size() || !std::all_of(field.begin() + long(i), field.end(), [](char c) { return std::isdigit(uint8_t(c)); }))
        TCursor::Fail(l, "\"" + field + "\" is not a number");
    return std::stoi(field);
}

// The line must hold exactly from + count fields, so both a missing and a surplus field are
// errors. The fields before `from`, such as a set name, are counted but not parsed.
std::vector<int> Numbers(const TLine& l, const std::vector<std::string>& f, size_t from, size_t count) {
    if (f.size() != from + count)
        TCursor::Fail(l, std::to_string(from + count) + " fields expected, " + std::to_string(f.size()) + " found");
    std::vector<int> out;
    for (size_t i = from; i < f.size(); ++i) out.push_back(Number(l, f[i]));
    return out;
}

// count regions from field `from` of the line; the first `extended` of them are extended.
std::vector<TRegion> Regions(const TLine& l, const std::vector<std::string>& f, size_t from, int count, int extended) {
    // A plain region takes three numbers and an extended one seven. Screen 2, with 8 regions of
    // which 2 are extended and a set name in front, needs 1 + 24 + 8 = 33 fields. The count is
    // checked here in full, so the loop below can step through v without checks of its own.
    size_t need = from + size_t(count) * 3 + size_t(extended) * 4;
    std::vector<int> v = Numbers(l, f, from, need - from);
    std::vector<TRegion> out;
    size_t i = 0;
    for (int k = 0; k < count; ++k) {
        TRegion r;
        r.Frame = v[i++];
        r.X = v[i++];
        r.Y = v[i++];
        if (k < extended) {
            r.Extended = true;
            r.Left = v[i++];
            r.Top = v[i++];
            r.Right = v[i++];
            r.Bottom = v[i++];
        }
        out.push_back(r);
    }
    return out;
}

} // namespace

// Works in two passes: the first gathers the section's lines, the second walks them in the fixed
// order of the grammar. No field tells which screen a line belongs to, so one line read too many
// or too few would shift all that follow.
TMenuData ReadMenu(const std::vector<std::string>& lines) {
    std::vector<TLine> section;
    bool in = false, ended = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string t = Trim(lines[i]);
        // Blank lines and "!" lines are dropped before the grammar sees them, so they may stand
        // anywhere, but they can never be part of a unit's description either.
        if (t.empty() || t[0] == '!') continue;
        if (!in) {
            in = Upper(t) == "[MENU]";
            continue;
        }
        // Whatever follows the end marker is ignored, while a section that runs out without it is
        // refused below.
        if (Upper(t) == "[END]") {
            ended = true;
            break;
        }
        section.push_back({int(i) + 1, t});
    }
    if (!in) throw std::runtime_error("no [MENU] section");
    if (!ended) throw std::runtime_error("no [END] after the [MENU] section");
    TCursor c(std::move(section));
    TMenuData m;

    const TLine& sounds = c.Next("the sound names");
    std::vector<std::string> f = Split(sounds.Text);
    if (f.size() != 4) TCursor::Fail(sounds, "four sound names expected");
    std::copy(f.begin(), f.end(), m.Sounds.begin());
    const TLine& sets = c.Next("the sprite sets");
    f = Split(sets.Text);
    if (f.size() != 3) TCursor::Fail(sets, "three sprite sets expected");
    m.Common = f[0];
    m.FontB = f[1];
    m.FontA = f[2];

    for (int n = 1; n <= 21; ++n) {
        std::string what = "screen " + std::to_string(n);
        const TLine& line = c.Next(what);
        f = Split(line.Text);
        TScreen s;
        s.Set = f[0];
        // Screen 5 spreads its 29 regions over four lines: 12 here, then 8, 8 and 1 in the switch
        // below. All of them land in the one Regions list, in file order.
        int onLine = n == 5 ? 12 : GrammarRegions[n - 1];
        s.Regions = Regions(line, f, 1, onLine, (n == 2 || n == 6) ? 2 : 0);
        // Each call consumes one line and appends one vector, so the order of the calls in the
        // switch fixes the indexes ComposeScreen uses. For screen 7, Numbers[0] to Numbers[3] hold
        // 26, 6, 10 and 9 values.
        auto numbers = [&](size_t count) {
            const TLine& l = c.Next(what);
            s.Numbers.push_back(Numbers(l, Split(l.Text), 0, count));
        };
        auto namedNumbers = [&](size_t count) {
            const TLine& l = c.Next(what);
            std::vector<std::string> g = Split(l.Text);
            s.LineSet = g[0];
            s.Numbers.push_back(Numbers(l, g, 1, count));
        };
        switch (n) {
        case 3: numbers(9); break;
        case 5:
            for (int count : {8, 8, 1}) {
                const TLine& l = c.Next(what);
                for (const TRegion& r : Regions(l, Split(l.Text), 0, count, 0)) s.Regions.push_back(r);
            }
            break;
        case 6: numbers(7); break;
        case 7:
            numbers(26);
            numbers(6);
            numbers(10);
            namedNumbers(9);
            break;
        case 19: {
            const TLine& l = c.Next(what);
            std::vector<std::string> g = Split(l.Text);
            // The first field tells how long its own line must be, so it is parsed before the
            // rest. With a count of 2 the line has 1 + 2 * 3 = 7 fields, and the count itself
            // stays at Numbers[0][0].
            int count = g.empty() ? 0 : Number(l, g[0]);
            // Must come before the conversion to size_t, where a negative count would wrap to a
            // huge one.
            if (count < 0) TCursor::Fail(l, "a negative count");
            s.Numbers.push_back(Numbers(l, g, 0, 1 + size_t(count) * 3));
            numbers(5);
            break;
        }
        case 20:
            namedNumbers(22);
            for (int side = 0; side < 2; ++side) {
                // Each side starts with its number of units. A unit is then a line of numbers and
                // set names, a line with the number of description lines, and those lines.
                const TLine& cl = c.Next("the units of side " + std::to_string(side));
                std::vector<int> count = Numbers(cl, Split(cl.Text), 0, 1);
                for (int u = 0; u < count[0]; ++u) {
                    const TLine& ul = c.Next("a unit");
                    std::vector<std::string> g = Split(ul.Text);
                    if (g.size() < 10) TCursor::Fail(ul, "a unit needs ten numbers");
                    TUnit unit;
                    for (size_t i = 0; i < 10; ++i) unit.Values.push_back(Number(ul, g[i]));
                    // The tenth number, K, gives how many set names follow. A negative K fails as
                    // well: the sum wraps to less than ten or to a huge value, and g is known to
                    // have at least ten fields.
                    if (g.size() != 10 + size_t(unit.Values[9])) TCursor::Fail(ul, "K animation sets expected");
                    // K has done its work once the size is checked; Sets.size() carries it from
                    // here, and Values keeps nine numbers.
                    unit.Values.pop_back();
                    unit.Sets.assign(g.begin() + 10, g.end());
                    const TLine& tl = c.Next("a unit's description");
                    int textLines = Numbers(tl, Split(tl.Text), 0, 1)[0];
                    // The description is taken whole and not split, so commas in it survive.
                    for (int i = 0; i < textLines; ++i) unit.Text.push_back(c.Next("a description line").Text);
                    m.Units[side].push_back(unit);
                }
            }
            break;
        default: break;
        }
        m.Screens.push_back(s);
    }
    // Next cannot throw here, since AtEnd has just shown that a line is left; it fetches that line
    // for the message.
    if (!c.AtEnd()) TCursor::Fail(c.Next(""), "a line after the 21 screens");
    return m;
}

// ---- Pictures ----

void TImage::Pixel(int x, int y, uint8_t out[3]) const {
    // There is no range check: x and y must lie inside the picture.
    const uint8_t* p = &Rgb[(size_t(y) * size_t(Width) + size_t(x)) * 3];
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
}

// Looks only for the file and does not decode it, so Get may still throw for a name that exists.
bool TSets::Exists(const std::string& name) const {
    return std::filesystem::exists(GameDir + "/Data/SEQ/" + name + ".seq");
}

// The returned reference stays valid while other sets are loaded, because a std::map does not move
// its elements. ComposeScreen relies on this when it holds several sets at once. A failed load
// throws before anything is stored, so a later call tries the file again.
const std::vector<TSequenceFrame>& TSets::Get(const std::string& name) {
    auto it = Loaded.find(name);
    if (it != Loaded.end()) return it->second;
    std::string path = GameDir + "/Data/SEQ/" + name + ".seq";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<TSequenceFrame> frames;
    std::string error;
    if (!DecodeSequenceFile(bytes, frames, error)) throw std::runtime_error(path + ": " + error);
    return Loaded[name] = std::move(frames);
}

TScreenPicture::TScreenPicture() {
    Image.Width = 640;
    Image.Height = 480;
    Image.Rgb.assign(640 * 480 * 3, 0);
}

void TScreenPicture::Draw(const TSequenceFrame& f, int x, int y, bool masked, bool anchored) {
    if (anchored) {
        x -= f.HotX;
        y -= f.HotY;
    }
    for (int j = 0; j < f.Height; ++j)
        for (int i = 0; i < f.Width; ++i) {
            int px = x + i, py = y + j;
            // Clipping is done pixel by pixel, so a frame may hang over any edge or lie wholly
            // outside.
            if (px < 0 || py < 0 || px >= Image.Width || py >= Image.Height) continue;
            size_t s = size_t(j) * size_t(f.Width) + size_t(i);
            uint8_t bgr[3];
            if (f.TrueColour) {
                std::copy_n(&f.Pixels[s * 3], 3, bgr);
            } else {
                // A palette entry takes four bytes, of which the first three are the colour in
                // blue, green, red order.
                const uint8_t* e = &f.Palette[size_t(f.Pixels[s]) * 4];
                std::copy_n(e, 3, bgr);
            }
            // A frame without a mask is drawn opaque even when masked is asked for.
            int a = (masked && f.HasMask) ? f.Mask[s] : 255;
            uint8_t* d = &Image.Rgb[(size_t(py) * size_t(Image.Width) + size_t(px)) * 3];
            // The index 2 - k turns BGR into the picture's RGB, and the 127 rounds to the nearest
            // value. Source 200 over 0 with a mask of 128 gives (25600 + 127) / 255 = 100; a mask
            // of 255 gives the source unchanged.
            for (int k = 0; k < 3; ++k) d[k] = uint8_t((bgr[2 - k] * a + d[k] * (255 - a) + 127) / 255);
        }
}

// Glyphs of widths 10, 0 and 7 advance 11 + 6 + 8 = 25. The font is indexed by the byte value, so
// it needs a frame for every byte in the text.
int TScreenPicture::TextWidth(const std::vector<TSequenceFrame>& font, const std::string& text) {
    int w = 0;
    for (char ch : text) {
        int fw = font[uint8_t(ch)].Width;
        w += fw >= 2 ? fw + 1 : 6;
    }
    return w;
}

void TScreenPicture::Text(const std::vector<TSequenceFrame>& font, const std::string& text, int x, int y, int align) {
    int w = TextWidth(font, text);
    if (align == 1) x -= w / 2;
    if (align == 2) x -= w;
    // Glyphs are lined up by their hot spots. The top of "W" falls on y, and a glyph whose HotY is
    // 2 greater starts 2 pixels higher.
    int baseline = y + font['W'].HotY;
    for (char ch : text) {
        const TSequenceFrame& g = font[uint8_t(ch)];
        Draw(g, x, baseline - g.HotY, true);
        // This advance must stay the same as in TextWidth, or centred and right-aligned texts
        // would drift.
        x += g.Width >= 2 ? g.Width + 1 : 6;
    }
}

void TScreenPicture::Cross(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    for (int d = -4; d <= 4; ++d)
        for (auto [px, py] : {std::pair{x + d, y}, {x, y + d}})
            if (px >= 0 && py >= 0 && px < Image.Width && py < Image.Height) {
                uint8_t* p = &Image.Rgb[(size_t(py) * size_t(Image.Width) + size_t(px)) * 3];
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
}

std::pair<int, int> Origin(const TSequenceFrame& background) {
    // A 600 x 401 background gives (20, 39), the odd pixel being left over at the bottom. A
    // background larger than the display gives a negative origin, and Draw clips what hangs over.
    return {(640 - background.Width) / 2, (480 - background.Height) / 2};
}

// An extended region already has display coordinates, while a plain one counts from the
// background's origin. The size comes from the frame, not from the region's own Left to Bottom.
// Right and bottom are inclusive: a frame 50 wide at 100 ends at 149.
std::array<int, 4> LitRectangle(const TRegion& r, const TSequenceFrame& frame, std::pair<int, int> origin) {
    if (r.Extended) return {r.X, r.Y, r.X + frame.Width - 1, r.Y + frame.Height - 1};
    int left = r.X + origin.first, top = r.Y + origin.second;
    return {left, top, left + frame.Width - 1, top + frame.Height - 1};
}

namespace {

// Screens 6 and 12 take entries 2 and 4 directly, so the table must not become shorter than five
// names.
const char* const SampleBattles[] = {"1. The ford at the mill", "2. Crossbows in the rain", "3. The burning village",
                                     "4. Siege of the river castle", "5. Knights on the frozen lake",
                                     "6. The long march north", "7. Bombards before the gate",
                                     "8. Ambush in the forest", "9. The great battle of the plains",
                                     "10. Counting the fallen", "11. The Order's last stand"};

// The empty strings hold their row: they draw nothing, but the next line still moves down.
const char* const SampleBriefing[] = {
    "Commander, the Order has crossed the river at dawn and burns the",
    "villages of the valley. Our scouts count two banners of knights,",
    "crossbowmen from the towns and a bombard drawn by oxen.",
    "",
    "Hold the ford until the Duke's horsemen arrive from the east, then",
    "drive the enemy back into the marshes. Keep the bowmen on the hill",
    "behind the mill, where the knights cannot reach them.",
    "",
    "The weather is turning; rain will slow the bombard and spoil the",
    "strings of the bows. Lose no time.",
    "God be with you."};

} // namespace

// Paints in layers, each over the last: background, lit frames, texts and marks. The numbers are
// read by plain index, which relies on ReadMenu having checked the length of each line. A screen
// number outside the menu, or a frame number outside its set, throws through at().
TScreenPicture ComposeScreen(const TMenuData& menu, TSets& sets, int n, bool lit, bool withTexts) {
    const TScreen& s = menu.Screens.at(size_t(n - 1));
    const std::vector<TSequenceFrame>& frames = sets.Get(s.Set);
    TScreenPicture p;
    auto origin = Origin(frames.at(0));
    // Screen 6 shows the frame of its first region at that region's own display position; its
    // frame 0 serves only to find the origin.
    if (n == 6) {
        const TRegion& view = s.Regions.at(0);
        p.Draw(frames.at(size_t(view.Frame)), view.X, view.Y, false);
    } else {
        p.Draw(frames.at(0), origin.first, origin.second, false);
    }
    if (lit)
        for (const TRegion& r : s.Regions) {
            // Frame 0 is the background, so a region with 0 or less has no lit frame to draw. On
            // screen 6 the first two regions are skipped; the index comes from the address, so r
            // must remain a reference into the vector.
            if (r.Frame <= 0 || (n == 6 && &r - &s.Regions[0] < 2)) continue;
            const TSequenceFrame& f = frames.at(size_t(r.Frame));
            auto rect = LitRectangle(r, f, origin);
            p.Draw(f, rect[0], rect[1], false);
        }
    if (n == 19 && lit)
        for (size_t i = 0; i < size_t(s.Numbers[0][0]); ++i) {
            // The triples of frame, x and y start after the count: the second one is at indexes 4
            // to 6.
            const int* t = &s.Numbers[0][1 + i * 3];
            p.Draw(frames.at(size_t(t[0])), t[1] + origin.first, t[2] + origin.second, false);
        }
    if (!withTexts) return p;
    const auto& fontA = sets.Get(menu.FontA);
    const auto& fontB = sets.Get(menu.FontB);
    const auto& common = sets.Get(menu.Common);
    // Draws as many rows as both the layout and the sample table allow, each name cut to `chars`
    // characters. The selected row is set in the other font, with a mark 14 pixels to its left.
    auto list = [&](int x, int y, int rows, int height, int chars, int selected) {
        for (int row = 0; row < rows && row < int(std::size(SampleBattles)); ++row) {
            std::string name = std::string(SampleBattles[row]).substr(0, size_t(chars));
            p.Text(row == selected ? fontB : fontA, name, x, y + row * height);
            if (row == selected) p.Draw(common.at(2), x - 14, y + row * height, true);
        }
    };
    const std::vector<int>* l = s.Numbers.empty() ? nullptr : &s.Numbers[0];
    if (n == 6) {
        list((*l)[0], (*l)[1], (*l)[2], (*l)[3], (*l)[4], 2);
        p.Text(fontB, std::string(SampleBattles[2]).substr(0, size_t((*l)[4])), (*l)[5], (*l)[6]);
    }
    if (n == 19) {
        // Five numbers: left, top, rows, row height and characters per row. Unlike the list of
        // screen 6, this text is placed relative to the background's origin.
        const std::vector<int>& b = s.Numbers[1];
        for (int i = 0; i < b[2] && i < int(std::size(SampleBriefing)); ++i)
            p.Text(fontA, std::string(SampleBriefing[i]).substr(0, size_t(b[4])), b[0] + origin.first,
                   b[1] + origin.second + i * b[3]);
    }
    if (n == 20) {
        // The first ten numbers are five for each side: x, y, rows in a column, column step and
        // row step. The places fill column by column: with 5 rows, place 7 is in column 1, row 2.
        // The number of rows is a divisor and must not be 0.
        const std::vector<int>& g = s.Numbers[0];
        for (int side = 0; side < 2; ++side)
            for (int u = 0; u < 14; ++u)
                p.Cross(g[side * 5] + (u / g[side * 5 + 2]) * g[side * 5 + 3],
                        g[side * 5 + 1] + (u % g[side * 5 + 2]) * g[side * 5 + 4], 255, 0, 255);
        p.Cross(g[10], g[11], 0, 255, 0);
        const char* labels[] = {"Attack", "Shot", "Defence", "Defence against shots", "Movement range", "Sight range",
                                "Shooting range", "Price"};
        // Seven values for eight labels: the last label, the price, is written as text, and the
        // test i < 7 keeps the index inside this array.
        const int values[] = {6, 0, 5, 4, 8, 7, 0};
        const TSequenceFrame& pip = frames.at(size_t(g[19]));
        for (int i = 0; i < 8; ++i) {
            int y = g[16] + i * g[18];
            p.Text(fontA, labels[i], g[15], y, 2);
            if (i < 7)
                for (int k = 0; k < values[i]; ++k) p.Draw(pip, g[15] + g[17] + k * pip.Width, y, false, true);
            else
                p.Text(fontB, "120", g[15] + g[17], y);
        }
        const char* text[] = {"Knights in full plate", "on heavy horses. Their", "charge breaks any line",
                              "that does not stand", "behind stakes."};
        for (int i = 0; i < 5; ++i) p.Text(fontB, text[i], g[12], g[13] + i * g[14]);
    }
    if (n >= 7 && n <= 18) {
        // Screens 7 to 18 share the layout lines stored with screen 7, so a change there moves the
        // texts on all of them.
        const TScreen& seven = menu.Screens[6];
        const std::vector<int>& a = seven.Numbers[0];
        // Field `index` has its x and y at a[2 * index] and the next element, so field 3 uses a[6]
        // and a[7]. Frame a[25] of the common set is drawn directly behind the text, 2 pixels
        // higher.
        auto field = [&](int index, const std::string& text) {
            p.Text(fontB, text, a[size_t(index) * 2], a[size_t(index) * 2 + 1]);
            p.Draw(common.at(size_t(a[25])), a[size_t(index) * 2] + TScreenPicture::TextWidth(fontB, text),
                   a[size_t(index) * 2 + 1] - 2, true);
        };
        if (n == 9) field(0, "VOSTRANE");
        if (n == 10) field(1, "GRACZ");
        if (n == 14) field(2, "VOSTRANE");
        if (n == 15) field(3, "192.168.0.10");
        if (n == 16) field(4, "GRACZ");
        if (n == 11 || n == 17) {
            const std::vector<int>& cl = seven.Numbers[2];
            list(cl[0], cl[1], cl[2], cl[3], cl[4], 1);
            p.Text(fontB, "GRACZ", a[13], a[14]);
            p.Text(fontB, "RYCERZ", a[15], a[16]);
        }
        if (n == 12) {
            p.Text(fontB, SampleBattles[4], a[17], a[18]);
            p.Text(fontB, "GRACZ", a[19], a[20]);
            p.Text(fontB, "RYCERZ", a[21], a[22]);
            p.Text(fontB, "In turns", a[23], a[24]);
            // Three frame numbers, two points and an offset. The third mark has no point of its
            // own but stands at the first one moved by d[7] and d[8]: with d[3] = 100 and d[7] =
            // 12 its x is 112.
            const std::vector<int>& d = seven.Numbers[3];
            const auto& marks = sets.Get(seven.LineSet);
            p.Draw(marks.at(size_t(d[0])), d[3], d[4], true);
            p.Draw(marks.at(size_t(d[1])), d[5], d[6], true);
            p.Draw(marks.at(size_t(d[2])), d[3] + d[7], d[4] + d[8], true);
        }
        if (n == 13) {
            const std::vector<int>& b = seven.Numbers[1];
            list(b[0], b[1], b[2], b[3], b[4], 0);
        }
        if (n == 18) {
            // The same line that lays out the list of screens 11 and 17 also holds, from index 5,
            // the place and greatest length of this message.
            const std::vector<int>& cl = seven.Numbers[2];
            p.Text(fontA, std::string("The host closed the battle.").substr(0, size_t(cl[7])), cl[5], cl[6]);
        }
    }
    // Drawn last so that it lies over everything else, with its hot spot, not its corner, at (330,
    // 250).
    if (n != 21) p.Draw(common.at(0), 330, 250, true, true);
    return p;
}

void WritePicture(const TScreenPicture& picture, const std::string& path) {
    TPngImage png;
    png.Width = picture.Image.Width;
    png.Height = picture.Image.Height;
    png.Channels = 4;
    // Widens each RGB triple to four channels with a full alpha of 255, so the picture is opaque
    // throughout.
    for (size_t i = 0; i < picture.Image.Rgb.size(); i += 3) {
        png.Pixels.insert(png.Pixels.end(), picture.Image.Rgb.begin() + long(i), picture.Image.Rgb.begin() + long(i) + 3);
        png.Pixels.push_back(255);
    }
    WritePng(path, png);
}

} // namespace MenuProof
