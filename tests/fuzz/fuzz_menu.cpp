// Fuzz target of the menu table loader: the input is the text of a "Menu.dat" (lines at
// '\n', each cut to the container's 255 bytes), scrambled into a file that LoadMenu reads.
// What is loaded must keep the grammar's shape (the region count of every screen, lists
// no longer than the lines that can hold them), and the gallery must then survive being
// shown and clicked in both views with whatever numbers the file gave its units.
#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "platform/HeadlessBackend.h"
#include "sprites/AnimationCatalogue.h"
#include "sprites/SequenceFile.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_menu: %s\n", what);
    std::abort();
}

// Regions on each screen's line, screen 5 with its three further lines (index 1..21).
constexpr int RegionCounts[MenuScreenCount + 1] = {0,  7, 8, 11, 14, 29, 13, 3, 3, 2, 5,
                                                   12, 2, 3, 2,  2,  5,  12, 2, 2, 3, 0};

TSequenceFrame Solid(int w, int h, int hotX, int hotY, uint8_t shade) {
    TSequenceFrame f;
    f.TrueColour = true;
    f.HasMask = true;
    f.Width = w;
    f.Height = h;
    f.HotX = hotX;
    f.HotY = hotY;
    f.Pixels.assign(size_t(w) * size_t(h) * 3, shade);
    f.Mask.assign(size_t(w) * size_t(h), 255);
    return f;
}

// A game folder with small sets under the names the real menu uses, so that the screens
// the seeds name are placed and drawn with frames of their own.
struct TWorld {
    TWorld() : Backend("/nonexistent/vostrane"), Draw(Backend) {
        char pattern[] = "/tmp/fuzz-menu-XXXXXX";
        if (!::mkdtemp(pattern)) Fail("mkdtemp");
        BuildFolderTable(std::string(pattern) + "/");
        std::filesystem::create_directories(DatFolder);
        std::filesystem::create_directories(SeqFolder);
        LogFile = ExeFolder + ErrorLogName;
        CreateEmptyFile(LogFile);
        WriteDataFile(DatFolder + "Memory.dat", {"[MEMORY]", "0,3", "[END]"});
        // The battle list read at the end of every load (its absence would stop the load).
        WriteDataFile(DatFolder + "Battle.dat", {"! the battles", "1, The Ford", "2, The Ridge"});
        WriteFileBytes(ExeFolder + AlphaFileName, std::vector<uint8_t>(AlphaTableSize));
        WriteFileBytes(ExeFolder + AnimationFileName, EncodeAnimationCatalogue({}));
        auto write = [](const std::string& name, const std::vector<TSequenceFrame>& frames) {
            WriteFileBytes(SeqFolder + name + ".seq", EncodeSequenceFile(frames));
        };
        std::vector<TSequenceFrame> screen{Solid(600, 440, 0, 0, 40)};
        for (int f = 1; f <= 30; ++f)
            screen.push_back(Solid(20 + f, 12, 0, 0, uint8_t(60 + f)));
        write("Menu01Main", screen);
        write("Menu20Gallery", screen);
        write("Gallery", std::vector<TSequenceFrame>(26, Solid(48, 48, 24, 24, 120)));
        write("GalleryLarge", std::vector<TSequenceFrame>(26, Solid(120, 150, 60, 75, 130)));
        write("K_Knight_Ready_3", std::vector<TSequenceFrame>(6, Solid(40, 60, 20, 55, 150)));
        write("MenuCommon", {Solid(8, 8, 1, 1, 250)});
        std::vector<TSequenceFrame> glyphs(256, Solid(6, 9, 0, 7, 200));
        write("FontLight", glyphs);
        write("FontNormal", glyphs);
        Application.Initialize(Backend);
        Draw.Display.BitCount = 24;
        Draw.Display.Width = MenuDisplayWidth;
        Draw.Display.Height = MenuDisplayHeight;
        Draw.Initialize();
        DXDraw = &Draw;
        Photo.LoadSpriteTables("Memory.dat");
    }
    ~TWorld() {
        std::error_code ignored;
        std::filesystem::remove_all(ExeFolder, ignored);
    }
    THeadlessBackend Backend;
    TDXDraw Draw;
};

std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
            continue;
        }
        if (lines.back().size() < size_t(MaxDataLineLength)) lines.back() += char(data[i]);
    }
    return lines;
}

void Tick(int32_t x, int32_t y, bool click) {
    MouseX = uint16_t(std::clamp(x, 0, 65535));
    MouseY = uint16_t(std::clamp(y, 0, 65535));
    MouseButton = click ? 1 : 0;
    Menu.MenuTick();
    // Without MenuFadeStep: the gamma ramp shows the whole display again each time.
    Menu.DrawMenu(true);
}

void Settle() {
    for (int i = 0; i < 40 && (Menu.FadingOut || Menu.FadingIn); ++i)
        Tick(0, 0, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TWorld world;
    const std::vector<std::string> lines = Lines(data, size);
    WriteDataFile(DatFolder + "Menu.dat", lines);
    ResetDataReader();
    CreateEmptyFile(LogFile);
    Photo.Sets.clear();
    Photo.ResetScreen();
    GameState = gsMenu;
    BattleRunning = NetGameRunning = false;
    Menu.LoadMenu("Menu.dat");

    for (int s = 1; s <= MenuScreenCount; ++s)
        if (Menu.RegionCount(s) != RegionCounts[s]) Fail("a screen with another number of regions");
    size_t units = 0, text = 0;
    for (const auto& side : Menu.GalleryUnits) {
        units += side.size();
        for (const GalleryUnitType& u : side) {
            text += u.Description.size();
            if (u.AnimationSets.size() != u.AnimationNames.size())
                Fail("an animation name left unregistered");
        }
    }
    // Every unit and every description line is read from a line of its own.
    if (units + text > lines.size()) Fail("more gallery entries than lines");
    if (Menu.ProgressImages.size() * 3 > size) Fail("more progress images than fields");

    // The gallery: the overview with a click on each side's first and last portrait
    // places, the detail view of a side's first, middle and last unit with its animation
    // run, the sides switched, and back.
    Menu.ShowScreen(20, true);
    Settle();
    for (int side = 0; side < 2; ++side) {
        const GalleryGridType& g = Menu.Gallery.Grids[size_t(side)];
        const size_t count = Menu.GalleryUnits[size_t(side)].size();
        const int64_t perColumn = std::max(g.PerColumn, 1);
        for (size_t u : {size_t(0), count > 0 ? count - 1 : 0}) {
            const int64_t x = g.GridX + int64_t(u) / perColumn * g.ColumnSpacing;
            const int64_t y = g.GridY + int64_t(u) % perColumn * g.RowSpacing;
            Tick(int32_t(std::clamp<int64_t>(x, 0, 639)), int32_t(std::clamp<int64_t>(y, 0, 479)),
                 true);
            Tick(0, 0, false);
            Menu.GalleryDetail = false;
        }
        for (size_t u : {size_t(0), count / 2, count > 0 ? count - 1 : 0}) {
            Menu.GalleryDetail = true;
            Menu.GallerySide = side;
            Menu.GalleryUnit = int32_t(u);
            Menu.AnimationFrame = 0;
            for (int t = 0; t < 2; ++t)
                Tick(0, 0, false);
        }
    }
    for (int32_t region : {2, 1, 3, 3}) {
        const MenuRegion& r = Menu.Region(20, region);
        Tick(r.Left, r.Top, true);
    }
    Settle();
    DXDraw->Flip();
    if (Photo.SaveNext > Photo.SaveArea.size()) Fail("save area overrun");
    return 0;
}
