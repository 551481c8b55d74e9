// Group "battlefields": the battles of content/battles and what their maps need.
//   Data/MAP/<battle>.map      the map text compiled with mapc's library
//   Data/DAT/<battle>.dat      the battle text, scrambled line for line
//   Data/DAT/Map.dat           the default "[MAP]" section (content/dat/Map.txt)
//   Data/SEQ/<ground>*.seq     each battlefield's ground, scenery, banners, river surfaces
//                              and damage pictures (FieldSprites.h)
//   Data/SEQ/Over*.seq         the pieces of the map's markings, shared (Overlays.h)
// The battle text's numbers that follow from the painting are checked against it, so a map
// that changed cannot ship with scenery or patches that no longer fit it.
#include "common/MakeData.h"

#include "battlefields/Battlefield.h"
#include "battlefields/FieldSprites.h"
#include "battlefields/Overlays.h"

#include "data/UnitCrypt.h"

#include <future>

using namespace fields;

namespace {

// Paints one battle and gives its files (so that the battles can be painted side by side).
struct TBattleFiles {
    std::string Name;
    std::vector<uint8_t> Map;
    TBattleSprites Sprites;
};

TBattleFiles MakeBattle(const TMakeContext& ctx, const std::string& name) {
    TBattle b = LoadBattle(ctx.ContentDir, name);
    TFieldPainter painter(b);
    TBattleFiles out{name, WriteMapFile(b.Map), MakeBattleSprites(b, painter)};
    CheckBattleText(b, out.Sprites.Text);
    return out;
}

} // namespace

void MakeBattlefields(const TMakeContext& ctx) {
    // The map draws its pieces masked and nothing else (no wrap, no lift, never halved), so
    // the few-coloured ones go paletted: half the bytes, the same pixels.
    for (const TOverlaySetInfo& s : AllOverlaySets()) WriteSpriteSet(ctx, s.Name, PalettedWherePossible(s.Frames));
    MakeTextTable(ctx, "Map");
    std::vector<std::future<TBattleFiles>> work;
    for (const std::string& name : BattleNames())
        work.push_back(std::async(std::launch::async, [&ctx, name] { return MakeBattle(ctx, name); }));
    for (auto& w : work) {
        TBattleFiles f = w.get();
        WriteGameFile(ctx, "Data/MAP/" + f.Name + ".map", f.Map);
        WriteGameFile(ctx, "Data/DAT/" + f.Name + ".dat",
                      EncodeDataLines(ReadContentLines(ctx, "battles/" + f.Name + ".txt")));
        for (const TNamedSet& s : f.Sprites.Sets) WriteSpriteSet(ctx, s.Name, s.Frames);
    }
}

std::vector<TSpriteSetInfo> BattlefieldSpriteSets() {
    // The names the battle texts give (the group checks them against what it paints); the
    // map registers every one of them to be loaded at once.
    std::vector<TSpriteSetInfo> sets;
    for (const std::string& s : OverlaySetNames()) sets.push_back({s, false});
    TMakeContext ctx{"", std::string(VOSTRANE_CONTENT_DIR) + "/"};
    for (const std::string& name : BattleNames()) {
        TBattleText t = ParseBattleText(ReadContentLines(ctx, "battles/" + name + ".txt"), name + ".txt");
        sets.push_back({t.GroundSet, false});
        sets.push_back({t.ScenerySet, false});
        for (const TBackLine& l : t.Back) sets.push_back({l.Name, false});
        for (const TTargetLine& l : t.Targets) sets.push_back({l.Set, false});
    }
    return sets;
}
