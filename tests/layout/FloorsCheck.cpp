// The floors of src/ and the check of the includes between them.
#include "FloorsCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

// The floors of the house, lowest first. A folder's files include headers of their own
// folder and of the floors below it, never of a floor above or of another folder on their
// own floor:
//   data         the data reader and scrambler, the tokenizer, the error log, directions
//                and angles, the settings record, the shared globals and types (UnitGlobal)
//   platform     the layer over SDL and the media libraries: it knows nothing of the game
//                but the byte reader and the code page of the floor below
//   setup        the configuration tool: the settings record and its toolkit, nothing else
//   sprites      the sprite store, its files, the blitters and the bitmap text
//   media        sound and music, movies and slides
//   battlefield  the hex map, its searches and view, the ground
//   units        the unit catalogue, the armies, movement and drawing
//   control      the battle control
//   panel        the battle panel
//   menu         the menu screens and the battle selection
//   app          the main form, its loop and waits, the world
// A call that must run up goes through a door: a small header on the caller's floor that
// declares what the floor above defines (the upper floor's file includes it, downward).
const TFloorPlan& HouseFloorPlan() {
    static const TFloorPlan plan{
        {{"data"},
         {"platform", "setup"},
         {"sprites"},
         {"media"},
         {"battlefield"},
         {"units"},
         {"control"},
         {"panel"},
         {"menu"},
         {"app"}},
        {
            "data/UnitUtilsWaits.h",         // the waits, defined by app
            "battlefield/UnitSearchUnits.h", // the map's calls to the units, defined by units
            "battlefield/UnitMapHooks.h",    // the map's calls to the control
            "battlefield/UnitFXUnits.h",     // the effects' releases of the units, defined by units
            "units/UnitActiveHooks.h",       // the units' calls to the control and the panel
            "control/UnitControlHooks.h",    // the control's calls to the panel
            "menu/UnitMenuHooks.h",          // the menu's calls to the world, defined by app
        }};
    return plan;
}

namespace {

bool IsSource(const fs::path& P) {
    static const std::set<std::string> extensions{".h",   ".hh",  ".hpp", ".c",   ".cc",
                                                  ".cpp", ".cxx", ".inl", ".ipp", ".inc"};
    return extensions.count(P.extension().string()) != 0;
}

// The first component of a path relative to Root ("" for one outside it or directly in it).
std::string FolderOf(const fs::path& Relative) {
    if (Relative.empty()) return {};
    auto first = Relative.begin();
    if (*first == ".." || *first == "." || std::next(first) == Relative.end()) return {};
    return first->string();
}

// The lines of a file with its comments blanked out (string and character literals kept,
// so that a "//" in a literal starts no comment).
std::vector<std::string> CodeLines(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    bool inBlock = false;
    while (std::getline(in, line)) {
        std::string code;
        char quote = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (inBlock) {
                if (c == '*' && next == '/') {
                    inBlock = false;
                    ++i;
                }
                continue;
            }
            if (quote) {
                code += c;
                if (c == '\\' && next) {
                    code += next;
                    ++i;
                } else if (c == quote) {
                    quote = 0;
                }
                continue;
            }
            if (c == '/' && next == '/') break;
            if (c == '/' && next == '*') {
                inBlock = true;
                ++i;
                code += ' ';
                continue;
            }
            // In an include line the path between quotes is no literal for this purpose,
            // but it holds no quote or comment either, so one rule serves both.
            if (c == '"' || c == '\'') quote = c;
            code += c;
        }
        lines.push_back(code);
    }
    return lines;
}

// The delimiter ('"' or '<') and the path of an include directive, or 0 for another line.
char IncludeOf(const std::string& Code, std::string& Path) {
    size_t i = Code.find_first_not_of(" \t");
    if (i == std::string::npos || Code[i] != '#') return 0;
    i = Code.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || Code.compare(i, 7, "include") != 0) return 0;
    i = Code.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (Code[i] != '"' && Code[i] != '<')) return 0;
    const char open = Code[i];
    const size_t end = Code.find(open == '"' ? '"' : '>', i + 1);
    if (end == std::string::npos) return 0;
    Path = Code.substr(i + 1, end - i - 1);
    return open;
}

} // namespace

std::vector<std::string> CheckFloors(const fs::path& Root, const TFloorPlan& Plan) {
    std::vector<std::string> breaches;
    if (!fs::is_directory(Root)) return {Root.string() + ": not a folder"};
    const fs::path root = fs::weakly_canonical(Root);
    std::map<std::string, size_t> floorOf;
    for (size_t f = 0; f < Plan.Floors.size(); ++f)
        for (const std::string& folder : Plan.Floors[f])
            floorOf[folder] = f;

    std::vector<fs::path> files;
    std::vector<std::string> folders;
    for (const fs::directory_entry& e : fs::directory_iterator(root)) {
        if (e.is_directory()) folders.push_back(e.path().filename().string());
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        if (!floorOf.count(folder)) {
            breaches.push_back(folder + "/: a folder on no floor (give it its floor in the plan)");
            continue;
        }
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / folder))
            if (e.is_regular_file() && IsSource(e.path())) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files) {
        const fs::path relative = file.lexically_relative(root);
        const std::string from = FolderOf(relative);
        const std::vector<std::string> lines = CodeLines(file);
        for (size_t n = 0; n < lines.size(); ++n) {
            std::string included;
            const char open = IncludeOf(lines[n], included);
            if (!open) continue;
            // A quoted name is looked for beside the including file first, then below Root;
            // a bracketed one below Root only (src/ is on the include path).
            fs::path target = (root / included).lexically_normal();
            if (open == '"') {
                const fs::path beside = (file.parent_path() / included).lexically_normal();
                if (fs::exists(beside) || FolderOf(target.lexically_relative(root)).empty() ||
                    included.starts_with("."))
                    target = beside;
            }
            const std::string to = FolderOf(target.lexically_relative(root));
            if (to.empty() || to == from || !floorOf.count(to)) continue;
            const size_t fromFloor = floorOf.at(from), toFloor = floorOf.at(to);
            if (toFloor < fromFloor) continue;
            const std::string where =
                relative.generic_string() + ":" + std::to_string(n + 1) + ": ";
            if (toFloor > fromFloor)
                breaches.push_back(where + "\"" + included + "\" climbs from " + from + " up to " + to +
                                   "; a call up goes through a door, a header on the floor of " +
                                   from + " or below that " + to + " defines");
            else
                breaches.push_back(where + "\"" + included + "\" reaches across from " + from + " to " +
                                   to + ", a folder of the same floor");
        }
    }

    for (const std::string& door : Plan.Doors) {
        const std::string folder = FolderOf(fs::path(door));
        if (!floorOf.count(folder))
            breaches.push_back(door + ": a door on no floor");
        else if (!fs::is_regular_file(root / door))
            breaches.push_back(door + ": a declared door that is not there");
    }
    return breaches;
}
