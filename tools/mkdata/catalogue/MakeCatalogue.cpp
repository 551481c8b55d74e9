// Group "catalogue": the unit catalogue Data/DAT/Active.dat and the kinds of visual effect
// Data/DAT/FX.dat, scrambled from content/dat/Active.txt and FX.txt, and the pictures it names that no other group draws: the
// group marker, the strength and ammunition bars and the targets' animations.
#include "catalogue/UnitLabels.h"
#include "common/MakeData.h"

namespace {

struct TLabelSet {
    const char* Name;
    bool DemandLoad; // the catalogue registers its animation sets to load on first draw
    std::vector<TSequenceFrame> (*Draw)();
};

const TLabelSet LabelSets[] = {
    {"UnitMarker", false, labels::GroupMarker},
    {"BarOwn", false, [] { return labels::StrengthBar(labels::TBar::Own); }},
    {"BarOther", false, [] { return labels::StrengthBar(labels::TBar::Other); }},
    {"BarOwnDone", false, [] { return labels::StrengthBar(labels::TBar::OwnDone); }},
    {"BarOtherDone", false, [] { return labels::StrengthBar(labels::TBar::OtherDone); }},
    {"BarAmmo", false, labels::AmmoBar},
    {"TargetStill", true, labels::TargetStill},
    {"TargetStruck", true, labels::TargetStruck},
    {"TargetFall", true, labels::TargetFall},
};

} // namespace

std::vector<TSpriteSetInfo> CatalogueSpriteSets() {
    std::vector<TSpriteSetInfo> sets;
    for (const TLabelSet& s : LabelSets)
        sets.push_back({s.Name, s.DemandLoad});
    return sets;
}

void MakeCatalogue(const TMakeContext& ctx) {
    MakeTextTable(ctx, "Active");
    MakeTextTable(ctx, "FX");
    for (const TLabelSet& s : LabelSets)
        WriteSpriteSet(ctx, s.Name, s.Draw());
}
