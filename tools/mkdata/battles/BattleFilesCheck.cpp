// Reads the files back from the game folder (scrambled as the game reads them), so what is
// checked is what ships, whichever group wrote it.
#include "battles/BattleFilesCheck.h"

#include "battles/BattleControl.h"

#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitUtils.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// One battle to check, as BattleFilesOf finds it and CheckBattle follows it. Folder is compared
// literally with "User/" to choose where the map lies, so it keeps its closing slash.
struct TBattleFile {
    std::string Folder; // "Data/DAT/" or "User/"
    std::string Name;   // without ".dat"
    char Prefix = 'P';  // the nation whose continuation files it names
};

// A plain range test, so it depends on no locale and takes bytes above 127 as they come.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "P001s", "K012k", "P1234s": a numbered battle's name, and its nation's prefix.
bool IsNumberedBattle(const std::string& name) {
    // A prefix, three digits and a kind make five characters. The test also keeps name[0] and
    // name.back() valid on an empty name.
    if (name.size() < 5) return false;
    // Clearing or setting bit 0x20 folds the case of an ASCII letter, so "p001S" is accepted like
    // "P001s".
    const char first = char(name[0] & ~0x20), last = char(name.back() | 0x20);
    if ((first != 'P' && first != 'K') || (last != 's' && last != 'k')) return false;
    return std::all_of(name.begin() + 1, name.end() - 1, IsDigit);
}

// Folds only A to Z and leaves other bytes alone, which is enough for comparing extensions.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// Collects the numbered battles first, then the user battles. With the error code given, a folder
// that cannot be opened yields no entries instead of an exception.
std::vector<TBattleFile> BattleFilesOf(const std::string& gameDir) {
    std::vector<TBattleFile> files;
    std::error_code ec;
    const std::string dat = FindFile(gameDir + "Data/DAT");
    for (const auto& e : fs::directory_iterator(dat, ec)) {
        const std::string file = e.path().filename().string();
        // The size test comes first because size() - 4 would wrap round for a shorter name.
        if (file.size() < 4 || Lower(file.substr(file.size() - 4)) != ".dat") continue;
        const std::string name = file.substr(0, file.size() - 4);
        // The prefix is stored as a capital because NumberedBattleName puts it into the next
        // battle's file name unchanged.
        if (IsNumberedBattle(name)) files.push_back({"Data/DAT/", name, char(name[0] & ~0x20)});
    }
    // A user battle is NAME.map with NAME.dat beside it; its campaign is the first nation's.
    const std::string user = FindFile(gameDir + "User");
    for (const auto& e : fs::directory_iterator(user, ec)) {
        const std::string file = e.path().filename().string();
        if (file.size() < 4 || Lower(file.substr(file.size() - 4)) != ".map") continue;
        const std::string name = file.substr(0, file.size() - 4);
        // A map without its .dat is no battle and is passed over without a fault.
        if (FileExists(gameDir + "User/" + name + ".dat")) files.push_back({"User/", name, 'P'});
    }
    // Directory iteration has no fixed order; sorting by folder and name keeps the list of faults
    // the same from run to run.
    std::sort(files.begin(), files.end(), [](const TBattleFile& a, const TBattleFile& b) {
        return a.Folder + a.Name < b.Folder + b.Name;
    });
    return files;
}

std::vector<std::string> DataLines(const std::string& path) {
    std::vector<std::string> lines;
    if (DecodeDataLines(ReadFileBytes(path), lines) != 0)
        throw std::runtime_error("it cannot be unscrambled");
    return lines;
}

// The map file a battle's "[MAP]" names ("-": the battle's own name), or the shared
// Map.dat's when the battle has no section of its own; empty when neither names one.
std::string MapNameOf(const std::string& gameDir, const TBattleFile& b,
                      const std::vector<std::string>& lines) {
    // Gives the first field of the first line after the marker that is neither empty nor a
    // comment. It returns true even if that field is empty, so false means that no such line was
    // found.
    auto firstAfterMarker = [](const std::vector<std::string>& ls, std::string& out) {
        bool inside = false;
        for (const std::string& raw : ls) {
            const std::string t = TrimLine(raw);
            if (!inside) {
                inside = UpperText(t) == "[MAP]";
                continue;
            }
            if (t.empty() || t[0] == '!') continue;
            // NextField is not handed the text, so the line has to be set before it is called.
            SetFieldLine(t);
            out = NextField(false);
            return true;
        }
        return false;
    };
    std::string name;
    // The shared file is opened only when the battle's own lines give nothing, and its existence
    // is tested before it is read.
    if (!firstAfterMarker(lines, name)) {
        const std::string shared = gameDir + "Data/DAT/Map.dat";
        if (!FileExists(shared) || !firstAfterMarker(DataLines(shared), name)) return {};
    }
    // The dash is resolved after both lookups, so one in the shared file also means this battle:
    // for P001s it gives "P001s.map".
    if (name == "-") name = b.Name;
    // An empty name stays empty rather than becoming ".map", so that CheckBattle can report that
    // no map is named.
    return name.empty() ? name : name + ".map";
}

// Appends to faults and carries on, so one run shows several faults of a battle. Only a file that
// cannot be read or parsed ends its check early, as the later steps need the control lines.
void CheckBattle(const std::string& gameDir, const TBattleFile& b, std::vector<std::string>& faults) {
    const std::string file = b.Folder + b.Name + ".dat";
    auto fault = [&](const std::string& what) { faults.push_back(file + ": " + what); };
    std::vector<std::string> lines;
    TBattleControl control;
    try {
        lines = DataLines(gameDir + file);
        // Once this returns, the six lines have their full field counts and their numbers convert,
        // so the fixed indexes used below exist.
        control = ReadBattleControl(lines, file);
    } catch (const std::exception& e) {
        fault(e.what());
        return;
    }

    const std::string map = MapNameOf(gameDir, b, lines);
    const std::string mapFolder = b.Folder == "User/" ? "User/" : "Data/MAP/";
    if (map.empty())
        fault("names no map file");
    else if (!FileExists(gameDir + mapFolder + map))
        fault("its map file " + mapFolder + map + " is missing");

    auto needCut = [&](const std::string& cut, const std::string& why) {
        if (!CutSceneExists(gameDir, cut))
            fault("the cut-scene \"" + cut + "\" (" + why +
                  ") has neither a video nor every file of its slide");
    };
    needCut(control.Intro(), "the intro and the campaign text");
    needCut(control.WinMovie(), "after a win");
    needCut(control.LossMovie(), "after a loss");

    // These are the twelfth and thirteenth fields of the second control line; the eleventh, read
    // next, tells whether play goes on after a loss.
    const int win = control.NextBattleWin(), loss = control.NextBattleLoss();
    const bool goesOn = FieldInt(control.Lines[1][10]) != 0;
    // What closes the battle: the campaign's end or the battle's own cut-scenes.
    needCut(win == -2 ? "WTie" : win == -1 ? "WWin" : control.WinMovie(), "played after a win");
    // The order of the tests matters: -2 gives "WTie" even when the battle does not go on. With
    // loss 5 and a zero in the eleventh field the result is "WLose", not the battle's own
    // cut-scene.
    needCut(loss == -2 ? "WTie" : (loss == -1 || !goesOn) ? "WLose" : control.LossMovie(),
            "played after a loss");
    // Zero passes without a file, and a number below -2 is reported and then skipped. For prefix P
    // and next 2 the file sought is "P002k.dat".
    for (int next : {win, loss}) {
        if (next < -2) fault("the next battle " + std::to_string(next) + " is neither a battle nor an end");
        if (next <= 0) continue;
        const std::string nextFile = NumberedBattleName(b.Prefix, next, 'k') + ".dat";
        if (!FileExists(gameDir + "Data/DAT/" + nextFile))
            fault("its next battle Data/DAT/" + nextFile + " is missing");
    }
}

} // namespace

// Pads but never cuts: 7 becomes "007" and 1234 stays whole. The number must not be negative,
// since zeros would land before the sign; CheckBattle calls it only above 0.
std::string NumberedBattleName(char prefix, int number, char kind) {
    std::string digits = std::to_string(number);
    while (digits.size() < 3)
        digits = "0" + digits;
    return std::string(1, prefix) + digits + kind;
}

// A video is enough by itself. Without one, a single missing picture or wave makes the whole
// cut-scene count as absent.
bool CutSceneExists(const std::string& gameDir, const std::string& name) {
    if (name.empty()) return false;
    if (FileExists(gameDir + "Data/MOV/" + name + ".avi")) return true;
    for (const char* width : {"-640", "-800", "-1024"})
        if (!FileExists(gameDir + "Data/JPG/" + name + width + ".jpg")) return false;
    return FileExists(gameDir + "Data/WAV/" + name + ".wav");
}

// The folder is joined to relative paths as it stands, so gameDir must end with a separator.
std::vector<std::string> CheckBattleFiles(const std::string& gameDir) {
    std::vector<std::string> faults;
    for (const TBattleFile& b : BattleFilesOf(gameDir))
        CheckBattle(gameDir, b, faults);
    return faults;
}
