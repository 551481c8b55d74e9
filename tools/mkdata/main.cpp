// mkdata: writes the open data set into a game folder.
//   mkdata GAME_DIR
// It makes the folder tree and writes "Vostrane.set" (the Optimal preset) only where
// none exists, so that a player's settings survive every rebuild.
#include "app/UnitSettings.h"
#include "data/UnitFiles.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace {

void MakeFolder(const std::string& path) {
    if (DirectoryExists(path)) return;
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        throw std::runtime_error("cannot make " + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdata GAME_DIR\n");
        return 2;
    }
    try {
        std::string game = argv[1];
        if (game.back() != '/') game += '/';
        MakeFolder(game);
        MakeFolder(game + "Data");
        for (const char* sub : {"DAT", "MAP", "SEQ", "SND", "JPG", "WAV", "MOV"})
            MakeFolder(FindFile(game + "Data") + "/" + sub);
        MakeFolder(game + "User");
        if (!FileExists(game + "Vostrane.set")) {
            auto bytes = EncodeSettings(SettingsPreset(TSettingsPreset::Optimal));
            WriteFileBytes(game + "Vostrane.set", bytes);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
