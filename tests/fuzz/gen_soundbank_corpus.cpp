// Writes the seed corpus of the sound bank's fuzz target with the game's own writers: a
// bank of several waves (one entry without data), a lone wave image and an empty bank.
// Run once by hand; its output is committed in tests/fuzz/corpus/soundbank/.
//   gen_soundbank_corpus <folder>
#include "data/UnitFiles.h"
#include "media/SoundBank.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Wave(uint32_t rate, uint16_t channels, uint16_t bits, size_t frames) {
    TWaveFormat format;
    format.SamplesPerSec = rate;
    format.Channels = channels;
    format.BitsPerSample = bits;
    std::vector<uint8_t> data(frames * channels * bits / 8);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37);
    return EncodeWave(format, data);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/";
    WriteFileBytes(folder + "bank.snd", EncodeSoundBank({{"Boom", Wave(22050, 1, 8, 41)},
                                                         {"Silent", {}},
                                                         {"LongerThanEleven", Wave(44100, 2, 16, 20)},
                                                         {"Odd", Wave(8000, 1, 8, 3)}}));
    WriteFileBytes(folder + "wave.wav", Wave(11025, 2, 8, 16));
    WriteFileBytes(folder + "empty.snd", EncodeSoundBank({}));
    return 0;
}
