// Fuzz target of the data reader's container: any bytes either decode into lines that
// the writer turns back into exactly the same bytes, or fail with one of the container's
// two errors; either way the game's random state is given back.
#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"
#include "data/UnitRandom.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_datareader: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    // A game state that depends on the input, so that a reader which kept or left the
    // scramble seed behind cannot hide behind one lucky value.
    const uint32_t gameSeed = 0x9E3779B9u ^ uint32_t(size) ^ (size ? uint32_t(data[0]) << 24 : 0u);
    RandSeed = gameSeed;

    std::vector<std::string> lines;
    int error = DecodeDataLines(input, lines);
    if (RandSeed != gameSeed) Fail("the decoder did not restore RandSeed");

    if (error != 0) {
        if (error != ioReadBeyondEnd && error != ioInvalidFormat) Fail("unexpected error code");
        return 0;
    }
    for (const std::string& line : lines)
        if (line.size() > size_t(MaxDataLineLength))
            Fail("a decoded line is longer than 255 bytes");

    std::vector<uint8_t> again = EncodeDataLines(lines);
    if (RandSeed != gameSeed) Fail("the encoder did not restore RandSeed");
    if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        Fail("encoding the decoded lines did not give the input back");
    return 0;
}
