// Fuzz target of the map file's unit sections: the input as a battle's map file, read by
// TActive::LoadBattleUnits onto a grid of 12 x 10 hexes with a catalogue of two unit types
// and one leader type. Nothing may crash or read outside the input; a file that is
// refused changes nothing, and every unit a hex holds names that hex. (A record whose hex
// lies off the grid is kept in the list off the map, not drawn, as the loader has it.)
#include "FuzzGameFolder.h"

#include "battlefield/MapFile.h"
#include "battlefield/UnitMap.h"
#include "data/UnitCrypt.h"
#include "units/UnitActive.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_battleunits: %s\n", what);
    std::abort();
}

std::vector<std::string> TypeLines(const std::string& first) {
    std::vector<std::string> lines{first, "0,0,0,0,0,0", "1,1,1,1,1,1",
                                   "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                                   "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"};
    for (int s = 0; s < 11; ++s) {
        std::string l;
        for (int d = 1; d <= 6; ++d)
            l += ",set,0,0,0,0";
        lines.push_back(l);
    }
    return lines;
}

TActive Catalogue() {
    std::vector<std::string> lines{"[ACTIVE]", "marker,0,own,other,1,24,b1,b2,b3,b4,b5",
                                   "0.02,0.2,0.8,0.3,0.1,0.3,3,75"};
    for (const char* t : {"foot,1,1,0,0,0,1,-1,0,0,0", "horse,4,2,1,0,0,1,-1,0,0,5"})
        for (const std::string& l : TypeLines(t))
            lines.push_back(l);
    lines.push_back("[LEADER]");
    for (const std::string& l : TypeLines("lord,4,1,0,2,1.1,banner"))
        lines.push_back(l);
    lines.insert(lines.end(), {"[WEAPON]", "[ARMOR]", "[END]"});
    WriteDataFile(DatFolder + "Battle.dat", {"[CONTROL]", "[END]"});
    WriteDataFile(DatFolder + "Active.dat", lines);
    ResetDataReader();
    TActive a;
    a.LoadActive("Battle.dat");
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TActive catalogue = [] {
        MakeFuzzGameFolder("vostrane-fuzz-battleunits");
        return Catalogue();
    }();

    Active = catalogue;
    Map = TMap();
    Map.Columns = 12;
    Map.Rows = 10;
    Map.Hexes.assign(120, MapHexType{});
    for (MapHexType& h : Map.Hexes)
        h.Exits = 63;
    UserBattle = false;
    WriteFileBytes(MapFolder + "Fuzz.map", std::span<const uint8_t>(data, size));
    WriteFileBytes(LogFile, {});
    try {
        Active.LoadBattleUnits("Fuzz.map");
    } catch (const std::exception&) {
        if (!Active.Units.empty() || !Active.Reserve.empty() || !Active.Shops.empty())
            Fail("a refused file left units behind");
        return 0;
    }
    for (int32_t r = 0; r < Map.Rows; ++r)
        for (int32_t c = 0; c < Map.Columns; ++c) {
            const MapHexType h = Map.GetHex(c, r);
            for (int32_t u : {h.Unit, h.Leader}) {
                if (u < 0) continue;
                if (!Active.ValidUnit(u)) Fail("a hex names a unit outside the list");
                const ActiveDataType& rec = Active.Units[size_t(u)];
                if (rec.Column != c || rec.Row != r)
                    Fail("a unit stands on a hex it does not name");
            }
        }
    for (const ActiveDataType& u : Active.Units)
        if (!Map.IsInside(u.Column, u.Row) && u.Visible) Fail("a unit on no hex is drawn");
    return 0;
}
