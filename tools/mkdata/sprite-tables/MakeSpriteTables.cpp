// Group "sprite-tables": the three tables the sprite store reads at start-up.
//   Data/DAT/Memory.dat  the sprite cache's factor and offset, from content/dat/Memory.txt
//   Alpha.dat            64 blending planes of 256 x 256 bytes
//   Animation.dat        frame sizes and hot spots of every demand-loaded sprite set,
//                        read back from the .seq files the other groups wrote
#include "common/MakeData.h"

#include "sprites/AnimationCatalogue.h"

#include <stdexcept>

namespace {

constexpr int AlphaLevels = 64, AlphaMaxLevel = AlphaLevels - 1;

// Plane L lays source s over destination d with strength L out of 63:
// d + (s - d) x L / 63, rounded to the nearest. 63 is odd, so no value falls on a half.
std::vector<uint8_t> AlphaTable() {
    std::vector<uint8_t> table(size_t(AlphaLevels) * 256 * 256);
    size_t i = 0;
    for (int level = 0; level < AlphaLevels; ++level)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) {
                int step = (s - d) * level;
                int rounded = step >= 0 ? (step + AlphaMaxLevel / 2) / AlphaMaxLevel
                                        : -((-step + AlphaMaxLevel / 2) / AlphaMaxLevel);
                table[i++] = uint8_t(d + rounded);
            }
    return table;
}

// The catalogue entry of one sprite set: the headers of its file, the pixels skipped.
AnimationInfoType CatalogueEntry(const TMakeContext& ctx, const std::string& name) {
    std::string relative = "Data/SEQ/" + name + ".seq";
    TSequenceReader reader;
    AnimationInfoType entry;
    entry.Name = name;
    bool ok = reader.Open(GamePath(ctx, relative)) && reader.ReadSignature();
    while (ok && !reader.AtEnd()) {
        TSequenceFrameHeader header;
        ok = reader.ReadHeader(header) && reader.SkipPayload();
        if (ok) entry.Frames.push_back({header.Width, header.Height, header.HotX, header.HotY});
    }
    if (!ok)
        throw std::runtime_error(relative + ": " + reader.Error() +
                                 " (make the group that writes it first)");
    return entry;
}

} // namespace

void MakeSpriteTables(const TMakeContext& ctx) {
    MakeTextTable(ctx, "Memory");
    WriteGameFile(ctx, "Alpha.dat", AlphaTable());

    std::vector<AnimationInfoType> catalogue;
    for (const TDataGroup& group : DataGroups()) {
        if (!group.SpriteSets) continue;
        for (const TSpriteSetInfo& set : group.SpriteSets())
            if (set.DemandLoad) catalogue.push_back(CatalogueEntry(ctx, set.Name));
    }
    WriteGameFile(ctx, "Animation.dat", EncodeAnimationCatalogue(catalogue));
}
