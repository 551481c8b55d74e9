// Fuzz target of the map file reader: the whole input as a map file, read whole and with
// only the sections the map's loader reads. Nothing may read outside the input or
// allocate beyond what it can fill; what is accepted must keep the grid's invariants, and
// a well-formed file must be written back byte for byte.
#include "battlefield/MapFile.h"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_mapfile: %s\n", what);
    std::abort();
}

void CheckGrid(const MapFileData& d) {
    if (d.Columns < 1 || d.Columns > MaxMapColumns || d.Rows < 1 || d.Rows > MaxMapRows) Fail("grid size");
    if (d.Exits.size() != size_t(d.Columns) * size_t(d.Rows)) Fail("exits of another size");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);

    // The map's loader: geometry, exits, class list, zone list.
    try {
        MapFileData grid = ReadMapFile(input, MapSectionBit(msGeometry) | MapSectionBit(msExits) |
                                                  MapSectionBit(msClasses) | MapSectionBit(msZones));
        CheckGrid(grid);
        if (!grid.Units.empty() || !grid.Shops.empty()) Fail("a section read that was not asked for");
    } catch (const EMapFileError&) {
    }

    MapFileData whole;
    try {
        whole = ReadMapFile(input);
    } catch (const EMapFileError&) {
        return 0;
    }
    CheckGrid(whole);
    std::vector<uint8_t> written = WriteMapFile(whole);
    if (whole.Layout.Exact) {
        if (written.size() != size || !std::equal(written.begin(), written.end(), data))
            Fail("a well-formed file was not written back as it was");
    } else {
        // Sections that shared bytes are written apart; that file reads back the same.
        MapFileData again = ReadMapFile(written);
        if (!again.Layout.Exact || WriteMapFile(again) != written) Fail("a file written apart does not read back");
    }
    return 0;
}
