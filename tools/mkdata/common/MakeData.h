// The frame of mkdata: the groups of files it makes, the game folder they go to, and the
// helpers every group writes through (folders made on the way, whole files replaced).
// A group is one Make function plus, when it writes sprite sets, the list of those sets,
// from which the sprite-tables group builds the Animation catalogue.
#pragma once

#include "sprites/SequenceFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TMakeContext {
    std::string GameDir;    // the game folder, ending in "/"
    std::string ContentDir; // content/ of the source tree, ending in "/"
};

// A sprite set a group writes to Data/SEQ/<Name>.seq. DemandLoad sets are the ones the
// game registers to be loaded on first draw; each of them gets an Animation.dat entry.
struct TSpriteSetInfo {
    std::string Name;
    bool DemandLoad = false;
};

struct TDataGroup {
    const char* Name;
    const char* Description;
    void (*Make)(const TMakeContext&);
    // The sprite sets the group writes, or nullptr for a group that writes none.
    std::vector<TSpriteSetInfo> (*SpriteSets)();
};

// Every group, in the order "mkdata GAME_DIR" makes them: the sprite tables come after
// every group that writes sprite sets, since the catalogue is read from their files.
std::span<const TDataGroup> DataGroups();

// mkdata's command line: GAME_DIR [GROUP...]. Returns the exit status.
int RunMkdata(int argc, char** argv);

// ---- The groups ----
void MakeFolders(const TMakeContext& ctx);
void MakeFonts(const TMakeContext& ctx);
std::vector<TSpriteSetInfo> FontSpriteSets();
void MakeMenus(const TMakeContext& ctx);
std::vector<TSpriteSetInfo> MenuSpriteSets();
void MakeUnits(const TMakeContext& ctx);
std::vector<TSpriteSetInfo> UnitSpriteSets();
void MakeCatalogue(const TMakeContext& ctx);
std::vector<TSpriteSetInfo> CatalogueSpriteSets();
void MakeEffects(const TMakeContext& ctx);
std::vector<TSpriteSetInfo> EffectSpriteSets();
void MakeSounds(const TMakeContext& ctx);
void MakeBattlefields(const TMakeContext& ctx);
std::vector<TSpriteSetInfo> BattlefieldSpriteSets();
void MakeMovies(const TMakeContext& ctx);
void MakeBattles(const TMakeContext& ctx);
std::vector<TSpriteSetInfo> BattleSpriteSets();
void MakeSpriteTables(const TMakeContext& ctx);

// ---- Helpers for the groups ----

// Makes the folder and its parents below the game folder where they are missing; a
// component that exists in another letter case is used as it is.
void MakeGameFolder(const TMakeContext& ctx, const std::string& relative);

// The full path of a file below the game folder (found case-insensitively where it exists).
std::string GamePath(const TMakeContext& ctx, const std::string& relative);

// Writes a whole file below the game folder, making its folders on the way.
void WriteGameFile(const TMakeContext& ctx, const std::string& relative,
                   std::span<const uint8_t> bytes);

// Reads a text file of content/ as lines ("\n" or "\r\n" endings, a last line without
// one included). Raises std::runtime_error naming the file and line for a line longer
// than a table line may be.
std::vector<std::string> ReadContentLines(const TMakeContext& ctx, const std::string& relative);

// Scrambles content/dat/<Name>.txt into Data/DAT/<Name>.dat, line for line.
void MakeTextTable(const TMakeContext& ctx, const std::string& name);

// The frames, each written paletted where that is smaller and draws the same (PalettedFrame):
// for sets the game never draws wrapped, lifted or halved.
std::vector<TSequenceFrame> PalettedWherePossible(std::span<const TSequenceFrame> frames);

// Writes Data/SEQ/<Name>.seq.
void WriteSpriteSet(const TMakeContext& ctx, const std::string& name,
                    std::span<const TSequenceFrame> frames);
