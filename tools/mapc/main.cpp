// mapc: turns battle map files into their text form and back.
//   mapc compile MAP.txt OUT.map    writes the map file of the text
//   mapc decompile IN.map           prints the text form of the map file
// Both use the engine's own map file reader and writer; decompiling and compiling again
// gives the same bytes. The text form is described in docs/making-a-battle.md.
#include "MapText.h"

#include "battlefield/MapFile.h"
#include "data/UnitFiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: mapc compile MAP.txt OUT.map\n"
                         "       mapc decompile IN.map\n");
    return 2;
}

int Compile(const char* textFile, const char* outFile) {
    std::vector<uint8_t> bytes = ReadFileBytes(textFile);
    MapFileData data;
    std::vector<std::string> errors;
    if (!TextToMap(std::string(bytes.begin(), bytes.end()), data, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "mapc: %s:%s\n", textFile, e.c_str());
        return 1;
    }
    WriteFileBytes(outFile, WriteMapFile(data));
    return 0;
}

int Decompile(const char* mapFile) {
    MapFileData data;
    try {
        data = ReadMapFile(ReadFileBytes(mapFile));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapc: %s: %s\n", mapFile, e.what());
        return 1;
    }
    std::vector<std::string> warnings;
    std::string text = MapToText(data, &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "mapc: %s: %s\n", mapFile, w.c_str());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::strcmp(argv[1], "compile") == 0) return Compile(argv[2], argv[3]);
        if (argc == 3 && std::strcmp(argv[1], "decompile") == 0) return Decompile(argv[2]);
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapc: %s\n", e.what());
        return 1;
    }
}
