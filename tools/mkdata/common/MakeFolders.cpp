// Group "folders": the game folder's tree, and the settings file "Vostrane.set" (the
// Optimal preset) only where none exists, so that a player's settings survive every build.
#include "common/MakeData.h"

#include "data/UnitFiles.h"
#include "data/UnitSettings.h"

void MakeFolders(const TMakeContext& ctx) {
    for (const char* sub : {"DAT", "MAP", "SEQ", "SND", "JPG", "WAV", "MOV"})
        MakeGameFolder(ctx, std::string("Data/") + sub);
    MakeGameFolder(ctx, "User");
    if (!FileExists(ctx.GameDir + "Vostrane.set"))
        WriteGameFile(ctx, "Vostrane.set", EncodeSettings(SettingsPreset(TSettingsPreset::Optimal)));
}
