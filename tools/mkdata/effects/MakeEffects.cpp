// Group "effects": the sprite sets of the visual effects that content/dat/FX.txt names, the
// missiles in flight and what plays in place on a hex (EffectArt.h names and draws them),
// into Data/SEQ/. They are drawn through the camera and with the palette of
// content/units/Units.txt, so that they match the units.
#include "common/MakeData.h"
#include "effects/EffectArt.h"
#include "units/UnitSets.h"

std::vector<TSpriteSetInfo> EffectSpriteSets() {
    // The effects' loader registers its sets to be loaded at once, not on first draw.
    std::vector<TSpriteSetInfo> sets;
    for (const std::string& name : effects::AllSetNames()) sets.push_back({name, false});
    return sets;
}

void MakeEffects(const TMakeContext& ctx) {
    const std::string source = "units/Units.txt";
    units::TUnitArt art(ReadContentLines(ctx, source), ctx.ContentDir + source);
    for (const std::string& name : effects::AllSetNames())
        WriteSpriteSet(ctx, name, effects::RenderEffectSet(art, name));
}
