// Writes the seed corpus of the map file's fuzz target with the game's own writer: a
// small map with every section filled, the same with its sections in another order and
// bytes between them, and the smallest map. Run once by hand; its output is committed in
// tests/fuzz/corpus/mapfile/.
//   gen_mapfile_corpus <folder>
#include "battlefield/MapFile.h"
#include "data/UnitFiles.h"

#include <cstdio>
#include <string>

namespace {

MapUnitRecord Record(int32_t type, int32_t column, int32_t row, const char* name) {
    MapUnitRecord u;
    u.TypeNumber = type;
    u.Column = column;
    u.Row = row;
    u.Direction = 3;
    u.Name.SetText(name);
    u.Strength = 40;
    u.Movement = 4.5f;
    u.Sight = 5;
    u.Morale = 0.8f;
    u.MeleeAttack = {1, 1, 1, 1, 1, 0.9f, 1.1f};
    return u;
}

MapFileData Full() {
    MapFileData d;
    d.Columns = 5;
    d.Rows = 4;
    d.Exits.assign(20, 63);
    d.Exits[7] = 0;
    d.Classes = {{1, 1, 1}, {2, 3, 2}, {1, 5, 4}};
    d.Zones = {{1, 1, 1}, {2, 5, 4}};
    MapUnitRecord unit = Record(3, 1, 1, "Rycerze");
    unit.Orders = {{1, 3, 3, 1}, {5, 5, 4, 0}};
    d.Units = {unit, Record(12, 5, 4, "Lucznicy")};
    MapUnitRecord leader = Record(1, 1, 1, "Jan");
    leader.LeaderBonus = 1.2f;
    d.Leaders = {leader};
    d.ReserveUnits = {Record(2, 0, 0, "Piechota")};
    d.ReserveLeaders = {leader};
    MapShop shop;
    shop.ShopId = 1;
    shop.Column = 2;
    shop.Row = 2;
    shop.Name.SetText("Oboz");
    shop.Units = {Record(5, 0, 0, "Konni")};
    d.Shops = {shop};
    d.WeatherSchedule = {1, 2, 3};
    d.StartViews = {{1, 1, 1}, {2, 5, 4}};
    return d;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/";
    MapFileData d = Full();
    WriteFileBytes(folder + "full.map", WriteMapFile(d));
    d.Layout.Order = {10, 2, 0, 1, 9, 8, 4, 3, 7, 6, 5};
    d.Layout.Gap[msGeometry] = {0xAA, 0xBB};
    d.Layout.Trailer = {1, 2, 3};
    WriteFileBytes(folder + "reordered.map", WriteMapFile(d));
    MapFileData small;
    small.Columns = small.Rows = 1;
    small.Exits = {63};
    WriteFileBytes(folder + "smallest.map", WriteMapFile(small));
    return 0;
}
