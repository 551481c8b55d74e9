// Writes the seed corpus of the sequence file's fuzz target with the game's own writer:
// paletted and true-colour frames with and without masks, an empty frame, and a file of
// the signature alone. Run once by hand; its output is committed in
// tests/fuzz/corpus/sequence/.
//   gen_sequence_corpus <folder>
#include "data/UnitFiles.h"
#include "sprites/SequenceFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

TSequenceFrame Frame(bool trueColour, bool mask, int w, int h, int hotX, int hotY) {
    TSequenceFrame f;
    f.TrueColour = trueColour;
    f.HasMask = mask;
    f.Width = w;
    f.Height = h;
    f.HotX = hotX;
    f.HotY = hotY;
    f.KeyIndex = 3;
    f.KeyColour = {255, 0, 255};
    size_t n = size_t(w > 0 && h > 0 ? w * h : 0);
    if (!trueColour)
        for (int i = 0; i < 1024; ++i) f.Palette.push_back(uint8_t(i * 7));
    for (size_t i = 0; i < n * (trueColour ? 3 : 1); ++i) f.Pixels.push_back(uint8_t(i % 5));
    if (mask)
        for (size_t i = 0; i < n; ++i) f.Mask.push_back(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : uint8_t(i * 11));
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/";
    WriteFileBytes(folder + "mixed.seq", EncodeSequenceFile(std::vector<TSequenceFrame>{
                                             Frame(false, true, 6, 5, 3, 4), Frame(true, true, 4, 3, -1, 2),
                                             Frame(false, false, 0, 3, 0, 0), Frame(true, false, 5, 2, 0, 9)}));
    WriteFileBytes(folder + "paletted.seq", EncodeSequenceFile(std::vector<TSequenceFrame>{
                                                Frame(false, false, 9, 2, 0, 0), Frame(false, true, 2, 9, 1, 8)}));
    WriteFileBytes(folder + "header.seq", EncodeSequenceFile({}));
    return 0;
}
