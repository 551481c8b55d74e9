// Reading a battle's three sources (map text, battle text, art file), the hex geometry, the
// castle's wall runs and the exits of a target's patch.
#include "battlefields/Battlefield.h"

#include "MapText.h"
#include "data/UnitUtils.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fields {

namespace {

// Reads the whole file in binary mode, so its bytes come through with no line-end translation. A
// file that cannot be opened throws; an empty one gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A reader of one file's lines that names the file and line in its errors.
struct TPlace {
    // Held by reference, so the path string must outlive the reader. Both parsers pass their own
    // parameter, which does.
    const std::string& File;
    // Counted from one, as editors show it, and set by the parsers before they read fields.
    size_t Line = 0;
    // Never returns, so a check that calls it needs no else: the code after it may rely on the
    // checked condition.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(File + ":" + std::to_string(Line) + ": " + what);
    }
    // The game's strict rule, where the game would read a typing error as 0.
    int Int(const std::string& f) const {
        int32_t v = 0;
        if (!TryFieldInt(f, v)) Fail("\"" + f + "\" is not a whole number");
        return v;
    }
    double Real(const std::string& f) const {
        double v = 0;
        if (!TryFieldFloat(f, v)) Fail("\"" + f + "\" is not a number");
        return v;
    }
};

// The order is that of TLook, because LookOfName casts the index found here: "Water" at index 5
// becomes TLook(5). A new look needs its name at the same place in both.
const char* const LookNames[] = {"Grass",     "Field",   "Road",   "Forest", "Hills",       "Water",
                                 "Ford",      "Bridge",  "Marsh",  "Walls",  "Courtyard",   "Village",
                                 "Glacis",    "Keep",    "Wooded hill", "Stream"};

} // namespace

// Compares without regard to case. On false, look keeps the value it had.
bool LookOfName(const std::string& name, TLook& look) {
    for (size_t i = 0; i < std::size(LookNames); ++i)
        if (UpperText(name) == UpperText(LookNames[i])) {
            look = TLook(i);
            return true;
        }
    return false;
}

// Walks the lines with the current section as its state. Header lines switch the section, and
// entries of several lines ([MAP], targets with their patch rows) move i forward themselves. The
// first error throws, so no half-read battle is returned.
TBattleText ParseBattleText(const std::vector<std::string>& lines, const std::string& file) {
    TBattleText t;
    TPlace at{file};
    enum { None, Classes, Targets, Mortal, Ground, Back, Static, Desc, Smoke, Bird, Other } sec = None;
    // True only between a [BIRD] header and its first data line: that line holds the counts, and
    // those after it hold points.
    bool birdFirst = false;
    // Sections of other loaders (units, control, weather) are passed over.
    for (size_t i = 0; i < lines.size(); ++i) {
        at.Line = i + 1;
        std::string line = TrimLine(lines[i]);
        if (line.empty()) {
            // Blank lines part the paragraphs of the description, so they are kept there and
            // dropped elsewhere.
            if (sec == Desc) t.Description.push_back(line);
            continue;
        }
        // Tested before the section is looked at, so lines starting with '!' are left out of the
        // description too.
        if (line[0] == '!') continue;
        std::string up = UpperText(line);
        // A line starting with '[' ends the running section, even inside [DESC]; description text
        // can therefore not begin a line that way.
        if (up[0] == '[') {
            birdFirst = false;
            if (up == "[MAP]") {
                // The map file's name, then three lines as they come.
                size_t j = i + 1;
                while (j < lines.size() && (TrimLine(lines[j]).empty() || TrimLine(lines[j])[0] == '!')) ++j;
                // j + 3 is the index of the last of the four lines: with the name at index 10,
                // index 13 must exist. The error names the header's line, as at.Line has not moved
                // yet.
                if (j + 3 >= lines.size()) at.Fail("[MAP] needs its four lines");
                t.MapName = SplitFields(TrimLine(lines[j]))[0];
                std::vector<std::string> title = SplitFields(TrimLine(lines[j + 1]));
                // j counts from zero and the title stands at j + 1, hence line j + 2 for the
                // reader. The two steps below follow the same sum.
                at.Line = j + 2;
                if (title.size() < 4) at.Fail("the title line needs title, music delay, battle bank and briefing bank");
                std::vector<std::string> sets = SplitFields(TrimLine(lines[j + 2]));
                at.Line = j + 3;
                if (sets.size() != 7) at.Fail("seven overlay sets are needed");
                for (size_t k = 0; k < 7; ++k) t.OverlaySets[k] = sets[k];
                std::vector<std::string> marks = SplitFields(TrimLine(lines[j + 3]));
                at.Line = j + 4;
                if (marks.size() != 3) at.Fail("three mark symbols are needed");
                for (size_t k = 0; k < 3; ++k) t.MarkSymbols[k] = at.Int(marks[k]);
                // Leaves i on the last line consumed, so the loop's own increment lands on the
                // first terrain class.
                i = j + 3;
                // The terrain classes follow the four lines directly, with no header of their own.
                sec = Classes;
            } else if (up == "[TARGET]") {
                sec = Targets;
            } else if (up == "[MORTAL]") {
                sec = Mortal;
            } else if (up == "[GROUND]") {
                sec = Ground;
            } else if (up == "[BACK]") {
                sec = Back;
            } else if (up == "[STATIC]") {
                sec = Static;
            } else if (up == "[DESC]") {
                sec = Desc;
            } else if (up == "[SMOKE]") {
                sec = Smoke;
            } else if (up == "[BIRD]") {
                sec = Bird;
                birdFirst = true;
            } else {
                sec = Other; // [END] and the sections of other loaders
            }
            continue;
        }
        if (sec == Desc) {
            t.Description.push_back(line);
            continue;
        }
        std::vector<std::string> f = SplitFields(line);
        switch (sec) {
        case None:
        case Other: break;
        case Classes: {
            if (f.size() != 26) at.Fail("a terrain class has 26 fields (name, flag, costs, height, crossing, 20 modifiers)");
            TClassInfo k;
            k.Name = f[0];
            // The name picks the look, so a class with a name outside LookNames stops the reading.
            if (!LookOfName(k.Name, k.Look)) at.Fail("no look for the class \"" + k.Name + "\"");
            k.Flag = at.Int(f[1]) != 0;
            k.MoveCost = float(at.Real(f[2]));
            k.SightCost = float(at.Real(f[3]));
            k.Height = float(at.Real(f[4]));
            k.Crossing = at.Int(f[5]);
            for (size_t m = 0; m < 20; ++m) k.Modifiers[m] = float(at.Real(f[6 + m]));
            // The order of the lines is the numbering: the map's value 1 means Classes[0], value 2
            // means Classes[1]. Moving a class line changes what the map shows.
            t.Classes.push_back(k);
            break;
        }
        case Targets: {
            if (f.size() != 14) at.Fail("a target line has 14 fields");
            TTargetLine g;
            g.Set = f[0];
            // Pointers in the order of the line's fields after the set's name; 13 numbers and the
            // name make the 14 fields checked above.
            int* v[] = {&g.Column, &g.Row, &g.X, &g.Y, &g.TypeIndex, &g.ShowOnFall1, &g.ShowOnFall2,
                        &g.HideOnFall, &g.MaxStrength, &g.Left, &g.Top, &g.Right, &g.Bottom};
            for (size_t m = 0; m < 13; ++m) *v[m] = at.Int(f[1 + m]);
            // Both ends belong to the rectangle, so Left equal to Right is still one column wide.
            if (g.Right < g.Left || g.Bottom < g.Top) at.Fail("the patch rectangle is empty");
            // The patch rows follow their target line at once, one for each row of the rectangle.
            // Left 4, Top 2, Right 6, Bottom 3 needs two rows of three values. Blank and '!' lines
            // are not passed over here.
            for (int r = g.Top; r <= g.Bottom; ++r) {
                ++i;
                at.Line = i + 1;
                // Must come before lines[i] is read, as the file may end in the middle of a patch.
                if (i >= lines.size()) at.Fail("the patch rows are missing");
                std::vector<std::string> row = SplitFields(TrimLine(lines[i]));
                if (int(row.size()) != g.Right - g.Left + 1) at.Fail("a patch row needs one value per hex of the rectangle");
                std::vector<int> values;
                for (const std::string& s : row) values.push_back(at.Int(s));
                g.Patch.push_back(values);
            }
            t.Targets.push_back(g);
            break;
        }
        case Mortal:
            if (f.size() != 3) at.Fail("a vital hex is column, row, value");
            t.Mortal.push_back({at.Int(f[0]), at.Int(f[1]), at.Int(f[2])});
            break;
        case Ground:
            if (f.size() != 4) at.Fail("[GROUND] is ground set, number, scenery set, title");
            t.GroundSet = f[0];
            t.GroundNumber = at.Int(f[1]);
            t.ScenerySet = f[2];
            t.Title = f[3];
            break;
        case Back: {
            TBackLine b;
            if (f.size() < 2) at.Fail("a [BACK] line starts with its set and kind");
            b.Name = f[0];
            b.Kind = at.Int(f[1]);
            // Kind 0 has only a position; its right, bottom and speed members keep their defaults.
            if (b.Kind == 0 && f.size() == 4) {
                b.Left = at.Int(f[2]);
                b.Top = at.Int(f[3]);
            } else if ((b.Kind == 1 || b.Kind == 2) && f.size() == 8) {
                int* v[] = {&b.Left, &b.Top, &b.Right, &b.Bottom, &b.SpeedX, &b.SpeedY};
                for (size_t m = 0; m < 6; ++m) *v[m] = at.Int(f[2 + m]);
            } else {
                // Also reached when the kind is known but the number of fields does not suit it.
                at.Fail("a [BACK] line is: set, 0, x, y or set, 1 or 2, left, top, right, bottom, speed x, speed y");
            }
            t.Back.push_back(b);
            break;
        }
        case Static:
            if (f.size() != 5) at.Fail("a [STATIC] line is column, row, frame, x, y");
            t.Statics.push_back({at.Int(f[0]), at.Int(f[1]), at.Int(f[2]), at.Int(f[3]), at.Int(f[4])});
            break;
        case Smoke:
            if (f.size() != 5) at.Fail("a [SMOKE] line is x, y, active, chance, period");
            t.Smoke.push_back({at.Int(f[0]), at.Int(f[1]), at.Int(f[2]), at.Real(f[3]), at.Int(f[4])});
            break;
        case Bird:
            if (f.size() != 2) at.Fail("a [BIRD] line holds two numbers");
            if (birdFirst) {
                t.BirdCounts = {at.Int(f[0]), at.Int(f[1])};
                birdFirst = false;
            } else {
                t.BirdPoints.push_back({double(at.Int(f[0])), double(at.Int(f[1]))});
            }
            break;
        // Description lines are taken before the switch; the case is here so that each section is
        // listed.
        case Desc: break;
        }
    }
    return t;
}

// Each line is a keyword and its words, in any order of lines. Only the form is checked here;
// whether hexes lie on the grid or paths hang together is left to LoadBattle, which knows the
// map's size.
TArt ParseArt(const std::string& text, const std::string& file) {
    TArt art;
    TPlace at{file};
    std::vector<std::string> lines = SplitTextLines(text);
    // The art file counts hexes from one and THex from zero: "5,3" becomes column 4, row 2.
    auto hexOf = [&](const std::string& w) {
        size_t comma = w.find(',');
        if (comma == std::string::npos) at.Fail("\"" + w + "\" is not a hex (column,row)");
        THex h{at.Int(w.substr(0, comma)) - 1, at.Int(w.substr(comma + 1)) - 1};
        return h;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        at.Line = i + 1;
        std::string line = lines[i];
        // A backslash at the end continues the line.
        while (!TrimLine(line).empty() && TrimLine(line).back() == '\\' && i + 1 < lines.size()) {
            // Trimming first makes the backslash the last character, so that pop_back removes it
            // and not a trailing blank.
            line = TrimLine(line);
            line.pop_back();
            // at.Line stays on the first of the joined lines, so an error in a continued line is
            // reported at its start.
            line += " " + lines[++i];
        }
        // Cut after the joining, so a '#' in one part also drops the parts joined after it.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        std::vector<std::string> rest;
        for (std::string w; words >> w;) rest.push_back(w);
        // Turns the words from the given one on into hexes. An empty list is an error, so callers
        // get at least one hex.
        auto hexes = [&](size_t from) {
            std::vector<THex> out;
            for (size_t k = from; k < rest.size(); ++k) out.push_back(hexOf(rest[k]));
            if (out.empty()) at.Fail(key + " names no hex");
            return out;
        };
        if (key == "ground") {
            if (rest.size() != 1) at.Fail("ground NAME");
            art.Ground = rest[0];
        } else if (key == "seed") {
            if (rest.size() != 1) at.Fail("seed NUMBER");
            // A negative seed wraps around: -1 becomes 4294967295.
            art.Seed = uint32_t(at.Int(rest[0]));
        } else if (key == "river" || key == "stream" || key == "road") {
            // Three words are the half width and two hexes, the shortest path that has a
            // direction.
            if (rest.size() < 3) at.Fail(key + " HALFWIDTH HEX HEX ...");
            TPath p;
            p.Kind = key == "river" ? TPath::River : key == "stream" ? TPath::Stream : TPath::Road;
            p.HalfWidth = at.Real(rest[0]);
            p.Hexes = hexes(1);
            art.Paths.push_back(p);
        } else if (key == "tower") {
            if (rest.size() != 2 || (rest[0] != "round" && rest[0] != "square")) at.Fail("tower round|square HEX");
            art.Towers.push_back({hexOf(rest[1]), rest[0] == "round" ? TTowerShape::Round : TTowerShape::Square});
        } else if (key == "gate" || key == "keep" || key == "church" || key == "burning" || key == "tents") {
            // These five keywords differ only in the list they fill. A keyword may come again, and
            // its hexes are then added to the same list.
            std::vector<THex>& list = key == "gate" ? art.Gates : key == "keep" ? art.Keeps
                                      : key == "church"                  ? art.Churches
                                      : key == "burning"                 ? art.Burning
                                                                         : art.Tents;
            for (THex h : hexes(0)) list.push_back(h);
        } else if (key == "breach") {
            // Unlike the lists above, each line stays a group of its own: one breach is the whole
            // segment that falls with a target.
            art.Breaches.push_back(hexes(0));
        } else {
            at.Fail("unknown line \"" + key + "\"");
        }
    }
    // The ground is the one line an art file must have; a later ground line replaces an earlier
    // one.
    if (art.Ground.empty()) throw std::runtime_error(file + ": no ground line");
    return art;
}

// Odd rows are shifted right by half a hex; Neighbour and HexAt rely on the same shift and must
// change with it.
TPoint TBattle::Centre(THex h) const {
    return {double(h.Column * HexStepX + HexHalfX + ((h.Row & 1) ? HexHalfX : 0) + OriginX),
            double(h.Row * HexStepY + HexOffsetY + OriginY)};
}

// Directions run from 1 at the upper right, clockwise to 6 at the upper left. dd is the column of
// the right-hand hex in the rows above and below: from column 4, row 2 direction 1 gives 4,1, but
// from the shifted row 3 it gives 5,2. The result may lie off the grid, so callers test Inside.
THex TBattle::Neighbour(THex h, int d) {
    int dd = (h.Row & 1) ? h.Column + 1 : h.Column;
    switch (d) {
    case 1: return {dd, h.Row - 1};
    case 2: return {h.Column + 1, h.Row};
    case 3: return {dd, h.Row + 1};
    case 4: return {dd - 1, h.Row + 1};
    case 5: return {h.Column - 1, h.Row};
    case 6: return {dd - 1, h.Row - 1};
    }
    // A number other than 1 to 6 gives the hex itself.
    return h;
}

THex TBattle::HexAt(double x, double y) const {
    // The nearest centre lies in one of the two rows around the point, and there at the
    // column nearest to it.
    int r0 = int(std::floor((y - OriginY - HexOffsetY) / HexStepY));
    THex best{0, 0};
    double bestD = 1e300;
    // r0 is the row whose centre line is at or above the point, r0 + 1 the one below it.
    for (int r = r0; r <= r0 + 1; ++r) {
        double shift = (r & 1) ? HexHalfX : 0;
        // Floor of the value plus a half rounds to the nearest column, also left of the grid where
        // a plain cast would round towards zero. The result is not held to the grid.
        int c = int(std::floor((x - OriginX - HexHalfX - shift) / HexStepX + 0.5));
        double dx = x - (c * HexStepX + HexHalfX + shift + OriginX);
        // The height difference is stretched before squaring, so nearness is measured in stretched
        // space and not in plain pixels.
        double dy = (y - (r * HexStepY + HexOffsetY + OriginY)) * HexStretchY;
        double d = dx * dx + dy * dy;
        if (d < bestD) {
            bestD = d;
            best = {c, r};
        }
    }
    return best;
}

// Needs at least one column and one row, since std::clamp requires its lower bound not to exceed
// the upper.
THex TBattle::Clamp(THex h) const {
    return {std::clamp(h.Column, 0, Columns - 1), std::clamp(h.Row, 0, Rows - 1)};
}

// A hex off the grid answers with the class of the nearest edge hex, so code that must tell the
// outside apart asks Inside first. Class numbers start at 1; one out of range gives Grass.
const TClassInfo& TBattle::ClassOf(THex h) const {
    THex c = Clamp(h);
    int k = ClassIndex[Index(c)];
    if (k < 1 || size_t(k) > Text.Classes.size()) return Grass;
    return Text.Classes[size_t(k - 1)];
}

bool TBattle::IsTower(THex h) const {
    return std::any_of(Art.Towers.begin(), Art.Towers.end(), [&](const TTower& t) { return t.Hex == h; });
}
bool TBattle::IsGate(THex h) const { return std::find(Art.Gates.begin(), Art.Gates.end(), h) != Art.Gates.end(); }

bool TBattle::OnPath(THex h, TPath::TKind kind) const {
    // Inside goes first, as it keeps the index valid. LoadBattle sizes the marks of each kind,
    // even one without paths.
    return Inside(h) && PathHexes[kind][Index(h)];
}

// Gives the smallest rectangle, both ends included, around a target's segment and its neighbours
// on the grid. A segment of the single hex 4,2 well inside the grid gives columns 3 to 5 and rows
// 1 to 3.
void TBattle::PatchRectangle(int target, int& left, int& top, int& right, int& bottom) const {
    // Starts inside out, so the first hex sets all four sides.
    left = Columns, top = Rows, right = -1, bottom = -1;
    for (THex s : Segments[size_t(target)])
        for (int d = 0; d <= 6; ++d) {
            THex n = d == 0 ? s : Neighbour(s, d);
            if (!Inside(n)) continue;
            left = std::min(left, n.Column);
            right = std::max(right, n.Column);
            top = std::min(top, n.Row);
            bottom = std::max(bottom, n.Row);
        }
}

// Works out the exits in the target's rectangle as they are once its segment has fallen, row by
// row from the top. Bit d - 1 stands for direction d, so exits to directions 2 and 5 alone give 2
// + 16 = 18.
std::vector<std::vector<int>> TBattle::FallenExits(int target) const {
    const std::vector<THex>& seg = Segments[size_t(target)];
    auto inSeg = [&](THex h) { return std::find(seg.begin(), seg.end(), h) != seg.end(); };
    auto passable = [&](THex h) {
        if (!Inside(h)) return false;
        // Tested before the look, because the map still shows the segment as walls although it
        // counts as fallen here.
        if (inSeg(h)) return true;
        TLook l = LookOf(h);
        return l != TLook::Water && l != TLook::Walls;
    };
    int left, top, right, bottom;
    PatchRectangle(target, left, top, right, bottom);
    std::vector<std::vector<int>> rows;
    for (int r = top; r <= bottom; ++r) {
        std::vector<int> row;
        for (int c = left; c <= right; ++c) {
            THex h{c, r};
            // Hexes that do not touch the segment, and water or walls still standing, keep these
            // exits.
            int e = Exits(h);
            if (inSeg(h)) {
                // A fallen hex starts afresh, since its exits as a standing wall no longer hold.
                e = 0;
                for (int d = 1; d <= 6; ++d)
                    if (passable(Neighbour(h, d))) e |= 1 << (d - 1);
            } else if (passable(h)) {
                // A passable hex beside the segment keeps its exits and gains those leading into
                // the gap, so that movement is open from both sides.
                for (int d = 1; d <= 6; ++d)
                    if (inSeg(Neighbour(h, d))) e |= 1 << (d - 1);
            }
            row.push_back(e);
        }
        rows.push_back(row);
    }
    return rows;
}

// Reads the map first, then the battle text, then the art, because each is checked against what
// came before. The derived parts follow: wall runs, then the targets' segments, then the test of
// their patches. Any failure throws, so a returned battle has passed all of these checks.
TBattle LoadBattle(const std::string& contentDir, const std::string& name) {
    TBattle b;
    b.Name = name;
    // The class that ClassOf falls back on.
    b.Grass.Name = "Grass";
    const std::string base = contentDir + "battles/" + name;

    const std::string mapPath = base + ".map.txt";
    std::vector<std::string> errors;
    if (!TextToMap(ReadText(mapPath), b.Map, errors)) {
        std::string all;
        // All errors of the map text are gathered into one message, so they can be mended in one
        // go.
        for (const std::string& e : errors) all += "\n" + mapPath + ":" + e;
        throw std::runtime_error("the map text does not compile:" + all);
    }
    b.Columns = b.Map.Columns;
    b.Rows = b.Map.Rows;
    b.OriginX = b.Map.OriginX;
    b.OriginY = b.Map.OriginY;
    // Whole tiles covering the grid (odd rows reach half a hex further right).
    b.Width = (b.OriginX + b.Columns * HexStepX + HexHalfX + TileWidth - 1) / TileWidth * TileWidth;
    // Adding TileHeight - 1 before the whole-number division rounds up: with tiles of 100, a span
    // of 250 gives 349 / 100 * 100 = 300.
    b.Height = (b.OriginY + b.Rows * HexStepY + (HexOffsetY - HexStepY / 2) + TileHeight - 1) / TileHeight * TileHeight;
    // Zero is no class number, so a hex the map leaves out is caught by the range check further
    // down.
    b.ClassIndex.assign(size_t(b.Columns) * size_t(b.Rows), 0);
    // The map counts from one: column 3, row 2 on a grid ten wide goes to index 1 * 10 + 2 = 12.
    // Values off the grid are passed over, and a later value for the same hex wins.
    for (const MapHexValue& v : b.Map.Classes)
        if (v.Column >= 1 && v.Row >= 1 && v.Column <= b.Columns && v.Row <= b.Rows)
            b.ClassIndex[size_t(v.Row - 1) * size_t(b.Columns) + size_t(v.Column - 1)] = v.Value;

    const std::string textPath = base + ".txt";
    b.Text = ParseBattleText(SplitTextLines(ReadText(textPath)), textPath);
    for (int k : b.ClassIndex)
        if (k < 1 || size_t(k) > b.Text.Classes.size())
            throw std::runtime_error(mapPath + ": class " + std::to_string(k) + " is not one of the " +
                                     std::to_string(b.Text.Classes.size()) + " classes of " + textPath);

    const std::string artPath = base + ".art.txt";
    b.Art = ParseArt(ReadText(artPath), artPath);
    // Reports the hex counted from one again, as the art file writes it.
    auto onGrid = [&](THex h, const std::string& what) {
        if (!b.Inside(h))
            throw std::runtime_error(artPath + ": " + what + " " + std::to_string(h.Column + 1) + "," +
                                     std::to_string(h.Row + 1) + " lies off the grid");
    };
    for (TPath& p : b.Art.Paths) {
        // Must precede the marking below. A second path of the same kind leaves the size as it is
        // and keeps the earlier marks.
        b.PathHexes[p.Kind].resize(b.ClassIndex.size());
        for (size_t i = 0; i < p.Hexes.size(); ++i) {
            onGrid(p.Hexes[i], "the path's hex");
            b.PathHexes[p.Kind][b.Index(p.Hexes[i])] = true;
            if (i > 0) {
                bool next = false;
                // Each hex must touch the one before it, so a path has no gaps; repeating a hex in
                // a row fails too.
                for (int d = 1; d <= 6; ++d) next |= TBattle::Neighbour(p.Hexes[i - 1], d) == p.Hexes[i];
                if (!next)
                    throw std::runtime_error(artPath + ": the path's hexes " + std::to_string(p.Hexes[i - 1].Column + 1) +
                                             "," + std::to_string(p.Hexes[i - 1].Row + 1) + " and " +
                                             std::to_string(p.Hexes[i].Column + 1) + "," +
                                             std::to_string(p.Hexes[i].Row + 1) + " are not neighbours");
            }
        }
    }
    // Gives the kinds without any path their full size as well, which OnPath needs to index them.
    for (int k = 0; k < 3; ++k) b.PathHexes[k].resize(b.ClassIndex.size());
    for (const TTower& t : b.Art.Towers) onGrid(t.Hex, "the tower");
    for (const auto* list : {&b.Art.Gates, &b.Art.Keeps, &b.Art.Churches, &b.Art.Burning, &b.Art.Tents})
        for (THex h : *list) onGrid(h, "the hex");

    // Wall runs: straight lines between two towers whose hexes are all walls.
    const auto& towers = b.Art.Towers;
    // Each pair of towers is tried once, with i below j.
    for (size_t i = 0; i < towers.size(); ++i)
        for (size_t j = i + 1; j < towers.size(); ++j) {
            TPoint p = b.Centre(towers[i].Hex), q = b.Centre(towers[j].Hex);
            std::vector<THex> run;
            bool ok = true;
            // Makes the samples less than two units apart, so the walk does not step over a hex
            // that the line crosses broadly: a distance of 100 gives 51 steps.
            int n = int(std::hypot(q.X - p.X, q.Y - p.Y) / 2) + 1;
            for (int s = 1; s < n && ok; ++s) {
                THex h = b.HexAt(p.X + (q.X - p.X) * s / n, p.Y + (q.Y - p.Y) * s / n);
                if (h == towers[i].Hex || h == towers[j].Hex) continue;
                // Inside must be asked before LookOf, which would answer for the nearest edge hex.
                // Another tower on the line ends the attempt, so a run joins only towers with none
                // between them.
                if (!b.Inside(h) || b.LookOf(h) != TLook::Walls || b.IsTower(h)) ok = false;
                else if (run.empty() || !(run.back() == h)) run.push_back(h);
            }
            // Towers standing side by side have no hexes between them and make no run.
            if (ok && !run.empty()) b.WallRuns.push_back({int(i), int(j), run});
        }
    // Each wall hex without a tower must belong to some run; a stray one is refused here.
    for (int r = 0; r < b.Rows; ++r)
        for (int c = 0; c < b.Columns; ++c) {
            THex h{c, r};
            if (b.LookOf(h) != TLook::Walls || b.IsTower(h)) continue;
            bool found = false;
            for (const TWallRun& w : b.WallRuns) found |= std::find(w.Hexes.begin(), w.Hexes.end(), h) != w.Hexes.end();
            if (!found)
                throw std::runtime_error(artPath + ": the wall hex " + std::to_string(c + 1) + "," + std::to_string(r + 1) +
                                         " lies on no straight run between two towers");
        }

    // The targets' segments: the breach or gate their hex lies in.
    b.SegmentOf.assign(b.ClassIndex.size(), -1);
    for (size_t t = 0; t < b.Text.Targets.size(); ++t) {
        const TTargetLine& g = b.Text.Targets[t];
        // The battle text counts hexes from zero, unlike the art file, so the numbers are used and
        // reported without a shift.
        THex h{g.Column, g.Row};
        std::vector<THex> seg;
        // A gate is a segment of one hex. If a breach also holds that hex, the whole breach takes
        // its place.
        if (b.IsGate(h)) seg = {h};
        for (const auto& br : b.Art.Breaches)
            if (std::find(br.begin(), br.end(), h) != br.end()) seg = br;
        if (seg.empty())
            throw std::runtime_error(textPath + ": the target " + g.Set + " stands on " + std::to_string(g.Column) + "," +
                                     std::to_string(g.Row) + ", which is no gate and lies in no breach of " + artPath);
        for (THex s : seg) {
            onGrid(s, "the breach's hex");
            // Holds for gates too: the gate's hex must have the look of walls and carry no tower.
            if (b.LookOf(s) != TLook::Walls || b.IsTower(s))
                throw std::runtime_error(artPath + ": the breach's hex " + std::to_string(s.Column + 1) + "," +
                                         std::to_string(s.Row + 1) + " is not a wall between towers");
            // Segments may not overlap, as SegmentOf has room for one target per hex. A hex named
            // twice within one breach is refused as well.
            if (b.SegmentOf[b.Index(s)] >= 0) throw std::runtime_error(artPath + ": two targets share a wall hex");
            b.SegmentOf[b.Index(s)] = int(t);
        }
        // Pushed once per target and in order, so Segments[t] belongs to Text.Targets[t].
        b.Segments.push_back(seg);
    }
    // A patch is fixed when the battle is made, so no hex of a target's rectangle may also
    // lie next to another target's segment: the order of the falls could not be known.
    for (size_t t = 0; t < b.Segments.size(); ++t) {
        int l, tp, r, bt;
        b.PatchRectangle(int(t), l, tp, r, bt);
        for (int row = tp; row <= bt; ++row)
            for (int c = l; c <= r; ++c)
                for (int d = 0; d <= 6; ++d) {
                    THex n = d == 0 ? THex{c, row} : TBattle::Neighbour({c, row}, d);
                    if (b.Inside(n) && b.SegmentOf[b.Index(n)] >= 0 && b.SegmentOf[b.Index(n)] != int(t))
                        throw std::runtime_error(textPath + ": the patch of " + b.Text.Targets[t].Set +
                                                 " reaches the hexes next to " +
                                                 b.Text.Targets[size_t(b.SegmentOf[b.Index(n)])].Set +
                                                 "; keep a tower or two wall hexes between their segments");
                }
    }
    return b;
}

// The list is built on the first call and lives until the program ends, so the reference may be
// kept.
const std::vector<std::string>& BattleNames() {
    static const std::vector<std::string> names = {"P001s", "P002s", "P003s"};
    return names;
}

} // namespace fields
