// mkdata's group table, its command line and the file helpers the groups share.
#include "common/MakeData.h"

#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#ifndef VOSTRANE_CONTENT_DIR
#error "VOSTRANE_CONTENT_DIR must name the content/ folder of the source tree"
#endif

namespace {

// The order of entries is the order of making, and RunMkdata keeps it even when groups are named
// on the command line. An entry holds the name matched there, the text Usage prints, the function
// that makes the group and the one that lists its sprite sets, null where the group lists none.
const TDataGroup Groups[] = {
    {"folders", "the folder tree, and Vostrane.set where none exists", MakeFolders, nullptr},
    {"fonts", "the bitmap fonts, Data/SEQ/Font*.seq", MakeFonts, FontSpriteSets},
    {"menus", "the menu screens, Data/SEQ/Menu*.seq, and Data/DAT/Menu.dat", MakeMenus, MenuSpriteSets},
    {"units", "the unit sprites, Data/SEQ/{K,O,L}_*.seq, Banner_*.seq, Gallery.seq, GalleryLarge.seq", MakeUnits,
     UnitSpriteSets},
    {"catalogue", "the unit catalogue Data/DAT/Active.dat, the effect kinds FX.dat, the group marker, bars and targets' sets", MakeCatalogue,
     CatalogueSpriteSets},
    {"effects", "the visual effects' sprites, Data/SEQ/Fx*.seq", MakeEffects, EffectSpriteSets},
    {"sounds", "the sound banks, Data/SND/{Music,FX,Menu,Extra}.snd", MakeSounds, nullptr},
    {"battlefields", "the battles: Data/MAP/*.map, Data/DAT/P*.dat and Map.dat, their grounds, scenery and pieces",
     MakeBattlefields, BattlefieldSpriteSets},
    {"movies", "the intro cut-scene: Data/MOV/Intro.avi and the slide Intro1 (JPG, WAV)", MakeMovies, nullptr},
    {"battles", "the battle list Data/DAT/Battle.dat, the briefings, the battles' cut-scene slides, User/Skirmish",
     MakeBattles, BattleSpriteSets},
    // Last: it catalogues the sprite sets written by the groups above.
    {"sprite-tables", "Data/DAT/Memory.dat, Alpha.dat, Animation.dat", MakeSpriteTables,
     nullptr},
};

int Usage() {
    std::fprintf(stderr, "usage: mkdata GAME_DIR [GROUP...]\n"
                         "Makes the named groups of the game's data, or all of them.\n"
                         "Groups:\n");
    for (const TDataGroup& g : Groups) std::fprintf(stderr, "  %-14s %s\n", g.Name, g.Description);
    return 2;
}

// MakeGameFolder strips one character from GameDir without looking, and other helpers append
// relative paths directly, so both context folders must end in a slash: "game" becomes "game/",
// "game/" stays.
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const TDataGroup> DataGroups() { return Groups; }

int RunMkdata(int argc, char** argv) {
    // A leading dash counts as a call for help, so a game folder whose name starts with one has to
    // be given as "./-name".
    if (argc < 2 || argv[1][0] == '-') return Usage();
    TMakeContext ctx{WithSlash(argv[1]), WithSlash(VOSTRANE_CONTENT_DIR)};

    // All names are looked up before any group is made, so a mistyped one ends the run with
    // nothing written.
    std::vector<const TDataGroup*> chosen;
    for (int i = 2; i < argc; ++i) {
        const TDataGroup* found = nullptr;
        for (const TDataGroup& g : Groups)
            if (std::strcmp(g.Name, argv[i]) == 0) found = &g;
        if (!found) {
            std::fprintf(stderr, "mkdata: no group \"%s\"\n", argv[i]);
            return Usage();
        }
        chosen.push_back(found);
    }
    // Named groups are made in the table's order, whatever the order of the arguments.
    std::vector<const TDataGroup*> run;
    // No names means every group. Walking the table instead of the arguments also drops
    // duplicates: "units fonts units" makes fonts, then units, once each.
    for (const TDataGroup& g : Groups)
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), &g) != chosen.end())
            run.push_back(&g);

    // The first failure ends the run with status 1, against 2 for wrong usage; later groups are
    // skipped, and files already written stay.
    try {
        for (const TDataGroup* g : run) g->Make(ctx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Works down one component per pass: with GameDir "/g/" and "Data/DAT" it ensures /g, /g/Data and
// /g/Data/DAT. Parents of the game folder itself are not made, so mkdir fails and this throws if
// they are missing.
void MakeGameFolder(const TMakeContext& ctx, const std::string& relative) {
    std::string path = ctx.GameDir;
    path.pop_back();
    size_t start = 0;
    // The game folder itself first, then each component of the relative path.
    for (;;) {
        std::string found = FindFile(path);
        // EEXIST is let through because another process may make the folder between the check and
        // mkdir.
        if (!DirectoryExists(found) && ::mkdir(found.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot make the folder " + found + ": " +
                                     std::strerror(errno));
        if (start >= relative.size()) return;
        size_t slash = relative.find('/', start);
        if (slash == std::string::npos) slash = relative.size();
        path = found + "/" + relative.substr(start, slash - start);
        // After the last component start passes the end (9 for the 8 characters of "Data/DAT"), so
        // the next pass makes that folder and returns.
        start = slash + 1;
    }
}

std::string GamePath(const TMakeContext& ctx, const std::string& relative) {
    return FindFile(ctx.GameDir + relative);
}

void WriteGameFile(const TMakeContext& ctx, const std::string& relative,
                   std::span<const uint8_t> bytes) {
    // For "Data/SEQ/BarOwn.seq" the folder part is "Data/SEQ"; a name without a slash needs only
    // the game folder.
    size_t slash = relative.rfind('/');
    MakeGameFolder(ctx, slash == std::string::npos ? std::string() : relative.substr(0, slash));
    std::string path = GamePath(ctx, relative);
    try {
        WriteFileBytes(path, bytes);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot write " + path + ": " + e.what());
    }
}

std::vector<std::string> ReadContentLines(const TMakeContext& ctx, const std::string& relative) {
    std::string path = ctx.ContentDir + relative;
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read " + path + ": " + e.what());
    }
    std::vector<std::string> lines = SplitTextLines(bytes);
    // Length is counted in bytes, not characters, and a line of exactly the maximum passes.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > size_t(MaxDataLineLength))
            throw std::runtime_error(path + ":" + std::to_string(i + 1) + ": line of " +
                                     std::to_string(lines[i].size()) + " bytes; a table line holds at most " +
                                     std::to_string(MaxDataLineLength));
    return lines;
}

// The text is read, checked and encoded before the output is touched, so an overlong line leaves
// an existing table as it was.
void MakeTextTable(const TMakeContext& ctx, const std::string& name) {
    std::vector<uint8_t> bytes = EncodeDataLines(ReadContentLines(ctx, "dat/" + name + ".txt"));
    WriteGameFile(ctx, "Data/DAT/" + name + ".dat", bytes);
}

std::vector<TSequenceFrame> PalettedWherePossible(std::span<const TSequenceFrame> frames) {
    std::vector<TSequenceFrame> out(frames.begin(), frames.end());
    // Each frame is both source and destination, on a copy, so the caller's frames, their number
    // and their order stay unchanged.
    for (TSequenceFrame& f : out) PalettedFrame(f, f);
    return out;
}

void WriteSpriteSet(const TMakeContext& ctx, const std::string& name,
                    std::span<const TSequenceFrame> frames) {
    WriteGameFile(ctx, "Data/SEQ/" + name + ".seq", EncodeSequenceFile(frames));
}
