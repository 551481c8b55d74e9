// menu_proof GAME_DIR OUT_DIR: proof pictures of the menu screens of a game folder, read
// back from Data/DAT/Menu.dat and the sprite sets as the game would show them:
// screenNN.png (the background with sample texts at the layout points) and
// screenNN-lit.png (every button lit at once), to look at after changing the menus.
#include "MenuReader.h"

#include "data/UnitCrypt.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: menu_proof GAME_DIR OUT_DIR\n");
        return 2;
    }
    std::string game = argv[1], out = argv[2];
    try {
        std::ifstream in(game + "/Data/DAT/Menu.dat", std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> lines;
        if (!in.good() && bytes.empty()) throw std::runtime_error("cannot read Menu.dat");
        if (DecodeDataLines(bytes, lines) != 0) throw std::runtime_error("Menu.dat is not a whole data file");
        MenuProof::TMenuData menu = MenuProof::ReadMenu(lines);
        MenuProof::TSets sets(game);
        for (int n = 1; n <= 21; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "/screen%02d.png", n);
            MenuProof::WritePicture(MenuProof::ComposeScreen(menu, sets, n, false, true), out + name);
            std::snprintf(name, sizeof name, "/screen%02d-lit.png", n);
            MenuProof::WritePicture(MenuProof::ComposeScreen(menu, sets, n, true, true), out + name);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "menu_proof: %s\n", e.what());
        return 1;
    }
    return 0;
}
