// Group "units": the sprites of every unit type of both sides and of the leaders, drawn
// as posed puppets from content/units/Units.txt (UnitSets.h names the sets), the
// leaders' banners and the gallery's portraits, into Data/SEQ/.
#include "common/MakeData.h"
#include "units/UnitSets.h"

#include <thread>

std::vector<TSpriteSetInfo> UnitSpriteSets() {
    std::vector<TSpriteSetInfo> sets;
    for (const std::string& name : units::AllSetNames()) sets.push_back({name, true});
    return sets;
}

void MakeUnits(const TMakeContext& ctx) {
    const std::string source = "units/Units.txt";
    units::TUnitArt art(ReadContentLines(ctx, source), ctx.ContentDir + source);
    MakeGameFolder(ctx, "Data/SEQ");
    // Drawing is shared out over the machine's cores; the sets are written in a fixed
    // order and each depends only on the content, so the bytes are the same every run.
    art.RenderAll([&](const std::string& name,
                      const std::vector<TSequenceFrame>& frames) { WriteSpriteSet(ctx, name, frames); },
                  std::max(1u, std::thread::hardware_concurrency()));
}
