// Group "menus": the sprite sets of the 21 menu screens, the common set (mouse pointer,
// caret, row mark) and the lobby marks, and Data/DAT/Menu.dat scrambled from
// content/dat/Menu.txt.
//
// Menu.txt is the source people edit (comments, the gallery's unit lists), but its
// regions and layout numbers belong to the pictures: before anything is written, every
// screen's lines are compared with the layout the pictures were drawn from, and any
// difference stops the group with the lines the pictures need.
#include "common/MakeData.h"

#include "menus/MenuScreens.h"

#include "data/UnitUtils.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

constexpr const char* SourceName = "content/dat/Menu.txt";

// The regions of each screen line in the grammar of "Menu.dat", screens 1 to 21.
constexpr int GrammarRegions[21] = {7, 8, 11, 14, 29, 13, 3, 3, 2, 5, 12, 2, 3, 2, 2, 5, 12, 2, 2, 3, 0};

// A number as the game reads one (anything else the game would read as 0).
bool IsNumber(const std::string& s) {
    int32_t v = 0;
    return TryFieldInt(s, v);
}

// The lines of the section that the game reads, with their line numbers in the file.
struct TSourceLine {
    int Number;
    std::string Text;
};

class TSourceReader {
public:
    explicit TSourceReader(const std::vector<std::string>& lines) {
        bool inSection = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string t = TrimLine(lines[i]);
            if (t.empty() || t[0] == '!') continue;
            if (!inSection) {
                inSection = UpperText(t) == "[MENU]";
                continue;
            }
            Lines.push_back({int(i) + 1, t});
        }
        if (!inSection) throw std::runtime_error(std::string(SourceName) + ": no [MENU] section");
    }
    bool AtEnd() const { return Next >= Lines.size(); }
    const TSourceLine& Take(const std::string& what) {
        if (AtEnd()) throw std::runtime_error(std::string(SourceName) + ": the file ends before " + what);
        return Lines[Next++];
    }
    [[noreturn]] static void Fail(const TSourceLine& line, const std::string& message) {
        throw std::runtime_error(std::string(SourceName) + ":" + std::to_string(line.Number) + ": " + message);
    }
    int Count(const std::string& what) {
        const TSourceLine& line = Take(what);
        std::vector<std::string> f = SplitFields(line.Text);
        int32_t count = 0;
        if (f.size() != 1 || !TryFieldInt(f[0], count) || count < 0) Fail(line, what + " must be a count");
        return count;
    }

private:
    std::vector<TSourceLine> Lines;
    size_t Next = 0;
};

// A side's unit list of the gallery: its grammar only (the units are the unit art's).
void ReadUnitList(TSourceReader& in, int side) {
    std::string which = "the unit list of side " + std::to_string(side);
    int units = in.Count(which);
    for (int u = 0; u < units; ++u) {
        const TSourceLine& line = in.Take(which);
        std::vector<std::string> f = SplitFields(line.Text);
        if (f.size() < 10 || !std::all_of(f.begin(), f.begin() + 10, IsNumber))
            TSourceReader::Fail(line, "a unit needs ten numbers (portrait frame, seven values, price, K)");
        if (int64_t(f.size()) != 10 + int64_t(FieldInt(f[9])))
            TSourceReader::Fail(line, "a unit names as many animation sets as its tenth number says");
        int text = in.Count("a unit's description");
        for (int i = 0; i < text; ++i) in.Take("a unit's description");
    }
}

void CheckMenuSource(const TMakeContext& ctx, const TMenuArtwork& art) {
    TSourceReader in(ReadContentLines(ctx, "dat/Menu.txt"));
    const TSourceLine& sounds = in.Take("the sound names");
    std::vector<std::string> f = SplitFields(sounds.Text);
    if (f.size() != 4 || std::any_of(f.begin(), f.end(), [](const std::string& s) { return s.empty(); }))
        TSourceReader::Fail(sounds, "the first line names the music, the effect set, the click and the back sound");
    const TSourceLine& sets = in.Take("the sprite sets");
    f = SplitFields(sets.Text);
    std::vector<std::string> fonts;
    for (const TSpriteSetInfo& font : FontSpriteSets()) fonts.push_back(font.Name);
    if (f.size() != 3 || f[0] != MenuCommonSet ||
        std::find(fonts.begin(), fonts.end(), f[1]) == fonts.end() ||
        std::find(fonts.begin(), fonts.end(), f[2]) == fonts.end())
        TSourceReader::Fail(sets, std::string("the second line names the common set ") + MenuCommonSet +
                                      " and two fonts of the fonts group");

    std::string differences;
    for (const TMenuScreenDef& screen : art.Screens) {
        int regions = int(screen.Regions.size());
        if (regions != GrammarRegions[screen.Number - 1])
            throw std::logic_error(screen.SetName + ": " + std::to_string(regions) + " regions drawn");
        std::vector<std::string> expected = screen.FileLines();
        bool same = true;
        int first = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const TSourceLine& line = in.Take("screen " + std::to_string(screen.Number));
            if (i == 0) first = line.Number;
            if (SplitFields(line.Text) != SplitFields(expected[i])) same = false;
        }
        if (!same) {
            differences += std::string(SourceName) + ":" + std::to_string(first) + ": screen " +
                           std::to_string(screen.Number) + " (" + screen.SetName + ") differs from its pictures, which need:\n";
            for (const std::string& line : expected) differences += line + "\n";
        }
        if (screen.Number == 20) {
            ReadUnitList(in, 0);
            ReadUnitList(in, 1);
        }
    }
    if (!differences.empty()) throw std::runtime_error(differences);
    const TSourceLine& end = in.Take("[END]");
    if (UpperText(end.Text) != "[END]") TSourceReader::Fail(end, "[END] expected after the 21 screens");
}

} // namespace

// Every set is demand-loaded but the common set, which the menu registers to stay loaded;
// its catalogue entry is harmless and keeps Animation.dat a list of every set written.
std::vector<TSpriteSetInfo> MenuSpriteSets() {
    std::vector<TSpriteSetInfo> sets{{MenuCommonSet, true}, {MenuLobbySet, true}};
    static const char* const screens[] = {
        "Menu01Main",         "Menu02TwoPlayers",   "Menu03Game",          "Menu04Graphics",
        "Menu05Sound",        "Menu06Battles",      "Menu07Connection",    "Menu08FindBattle",
        "Menu09BattleName",   "Menu10PlayerName",   "Menu11HostLobby",     "Menu12JoinedLobby",
        "Menu13BattlesFound", "Menu14BattleNameNet", "Menu15HostAddress",  "Menu16PlayerNameNet",
        "Menu17HostLobbyNet", "Menu18ConnectionLost", "Menu19Loading",     "Menu20Gallery",
        "Menu21Quit"};
    for (const char* name : screens) sets.push_back({name, true});
    return sets;
}

void MakeMenus(const TMakeContext& ctx) {
    TMenuArtwork art = DrawMenuArtwork();
    std::vector<TSpriteSetInfo> names = MenuSpriteSets();
    for (size_t i = 0; i < art.Screens.size(); ++i)
        if (names[i + 2].Name != art.Screens[i].SetName)
            throw std::logic_error("MenuSpriteSets and the screens disagree on " + art.Screens[i].SetName);
    CheckMenuSource(ctx, art);
    WriteSpriteSet(ctx, MenuCommonSet, art.Common);
    WriteSpriteSet(ctx, MenuLobbySet, art.Lobby);
    for (const TMenuScreenDef& screen : art.Screens) WriteSpriteSet(ctx, screen.SetName, screen.Frames);
    MakeTextTable(ctx, "Menu");
}
