// datool: turns the game's scrambled text tables into plain text and back.
//   datool unscramble FILE.dat       prints the lines of the table
//   datool scramble TEXT OUT.dat     writes the lines of TEXT as a table
// Both use the game's own reader and writer, so what the tool writes the game reads.
#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitUtils.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: datool unscramble FILE.dat\n"
                         "       datool scramble TEXT OUT.dat\n");
    return 2;
}

int Unscramble(const char* file) {
    OpenDataFile(file);
    std::string line;
    for (;;) {
        NextDataLine(line);
        if (DataFileEnd()) break;
        if (line.find_first_of("\r\n") != std::string::npos)
            std::fprintf(stderr, "datool: a line holds a line break and will not read back the same\n");
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

int Scramble(const char* textFile, const char* outFile) {
    std::vector<std::string> lines = SplitTextLines(ReadFileBytes(textFile));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > size_t(MaxDataLineLength)) {
            std::fprintf(stderr, "datool: %s:%zu: line of %zu bytes; a table line holds at most %d\n",
                         textFile, i + 1, lines[i].size(), MaxDataLineLength);
            return 1;
        }
    }
    WriteDataFile(outFile, lines);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "unscramble") == 0) return Unscramble(argv[2]);
        if (argc == 4 && std::strcmp(argv[1], "scramble") == 0) return Scramble(argv[2], argv[3]);
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datool: %s\n", e.what());
        return 1;
    }
}
