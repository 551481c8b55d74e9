// Fuzz target of the unit catalogue's loader: the input's lines (split at line feeds) as
// Active.dat, read through the data reader by TActive::LoadActive for a battle file
// without a catalogue of its own. Nothing may crash, hang or read outside what it holds;
// every type kept must name weapons and armours inside their tables.
#include "FuzzGameFolder.h"

#include "data/UnitCrypt.h"
#include "units/UnitActive.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_catalogue: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        MakeFuzzGameFolder("vostrane-fuzz-catalogue");
        WriteDataFile(DatFolder + "Battle.dat", {"[CONTROL]", "[END]"});
        return true;
    }();
    (void)ready;

    if (!PutInputAsDataFile("Active.dat", data, size)) return 0;
    Active = TActive();
    try {
        Active.LoadActive("Battle.dat");
    } catch (const std::exception&) {
        return 0; // a file that cannot be read is reported to the caller
    }
    for (const ActiveInfoType& t : Active.UnitTypes) {
        if (t.Rejected) continue;
        if (t.Class >= ActiveClassCount) Fail("a kept type of a class outside 0..4");
        for (int32_t w : t.Weapons)
            if (w < 0 || size_t(w) >= Active.Weapons.size())
                Fail("a kept type names a missing weapon");
        for (int32_t a : t.Armors)
            if (a < 0 || size_t(a) >= Active.Armors.size())
                Fail("a kept type names a missing armour");
    }
    for (const ActiveLeaderInfoType& t : Active.LeaderTypes)
        if (!t.Rejected && t.Class >= ActiveClassCount)
            Fail("a kept leader of a class outside 0..4");
    return 0;
}
