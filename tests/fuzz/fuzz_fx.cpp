// Fuzz target of the effects' loader and tick: the input's lines (split at line feeds) as
// FX.dat, read by TFX::LoadFXText for a battle file without a section of its own; then
// every kind is started on a flight, straight up and in place, and ticked. Nothing may
// crash, hang or read outside what it holds, and the running effects stay within their
// bound.
#include "FuzzGameFolder.h"

#include "battlefield/UnitFX.h"
#include "data/UnitCrypt.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        MakeFuzzGameFolder("vostrane-fuzz-fx");
        WriteDataFile(DatFolder + "Battle.dat", {"[CONTROL]", "[END]"});
        return true;
    }();
    (void)ready;

    if (!PutInputAsDataFile("FX.dat", data, size)) return 0;
    FX = TFX();
    try {
        FX.LoadFXText("Battle.dat");
    } catch (const std::exception&) {
        return 0; // a file that cannot be read is reported to the caller
    }
    const int32_t kinds = int32_t(std::min<size_t>(FX.FXKinds.size(), 64));
    for (int32_t k = 1; k <= kinds; ++k) {
        FX.StartEffect(k, 1 + k % 7, 0, 0, 300, 120, -1, -1);
        FX.StartEffect(k, 2, 40, 200, 40, 0, -1, -1);
        FX.StartEffect(k, 6, 80, 80, 80, 80, -1, -1);
    }
    for (int tick = 0; tick < 60 && !FX.FXList.empty(); ++tick) {
        FX.FXTick();
        if (FX.FXList.size() > TFX::MaxRunningEffects) {
            std::fprintf(stderr, "fuzz_fx: %zu effects run at once\n", FX.FXList.size());
            std::abort();
        }
    }
    return 0;
}
