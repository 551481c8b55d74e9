// Writes the seed corpus of the menu loader's fuzz target from a real "Menu.dat" (the one
// mkdata builds into the game folder): its text whole, cut off inside the gallery's unit
// lists, with a gallery whose counts and statistics run far beyond their lines, and the
// smallest section. Run by hand when the menu changes; the output is committed in
// tests/fuzz/corpus/menu/.
//   gen_menu_corpus <Menu.dat> <folder>
#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void WriteText(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Menu.dat> <folder>\n", argv[0]);
        return 2;
    }
    std::vector<std::string> lines;
    if (DecodeDataLines(ReadFileBytes(argv[1]), lines) != 0 || lines.empty()) {
        std::fprintf(stderr, "%s: not a data file\n", argv[1]);
        return 1;
    }
    const std::string folder = std::string(argv[2]) + "/";
    WriteText(folder + "menu.txt", lines);

    // The gallery's first unit list starts after the gallery line, the line that names
    // the portrait set first.
    size_t gallery = 0;
    while (gallery < lines.size() && lines[gallery].rfind("Gallery,", 0) != 0)
        ++gallery;
    if (gallery + 8 < lines.size()) {
        WriteText(folder + "cut_in_gallery.txt",
                  {lines.begin(), lines.begin() + long(gallery) + 8});
        std::vector<std::string> wild(lines.begin(), lines.begin() + long(gallery) + 1);
        wild.push_back("2147483647");
        wild.push_back("-5, 2147483647, 99, -3, 40, 0x10, 7, 1x, 2000000000, 9999, A, B");
        wild.push_back("99999");
        wild.push_back("a line of description");
        WriteText(folder + "wild_gallery.txt", wild);
    }
    WriteText(folder + "smallest.txt", {"[MENU]", "[END]"});
    return 0;
}
