// Writes the seed corpus of the data reader's fuzz target with the game's own writer:
// a few valid containers and an empty file. Run once by hand; its output is committed
// in tests/fuzz/corpus/datareader/.
//   gen_datareader_corpus <folder>
#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/";
    std::string allBytes;
    for (int b = 1; b < 256; ++b)
        allBytes += char(b);
    const std::vector<std::pair<const char*, std::vector<std::string>>> seeds = {
        {"empty.dat", {}},
        {"one_empty_line.dat", {""}},
        {"menu.dat",
         {"! Menu definitions", "[MENU]", "1, Start, 2", "  2 , Opcje , 3", "", "[END]"}},
        {"polish.dat", {"[TEXT]", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1", "[END]"}},
        {"long_lines.dat", {allBytes, std::string(255, ' '), "x"}},
    };
    for (const auto& [name, lines] : seeds)
        WriteDataFile(folder + name, lines);
    return 0;
}
