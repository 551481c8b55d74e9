// Fuzz target of the sound bank reader and the wave image checks: the whole input as a
// wave image and as a bank, every sound of the bank loaded into a buffer of a headless
// device and played on its clock. Nothing may read outside the input, and what is
// accepted must keep the invariants the players rely on.
#include "media/SoundBank.h"
#include "platform/Clock.h"
#include "platform/DXSound.h"
#include "platform/HeadlessAudio.h"
#include "platform/WaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_soundbank: %s\n", what);
    std::abort();
}

void CheckWave(std::span<const uint8_t> bytes) {
    TWaveImage wave;
    if (!ParseWave(bytes, wave)) {
        if (!wave.Data.empty()) Fail("a refused image gave data");
        return;
    }
    const TWaveFormat& f = wave.Format;
    if (f.BlockAlign == 0 || f.BlockAlign != f.Channels * f.BitsPerSample / 8) Fail("block align");
    if (wave.Data.size() % f.BlockAlign != 0) Fail("data is not whole frames");
    if (wave.ImageSize > bytes.size()) Fail("image beyond the bytes");
    if (!wave.Data.empty() && (wave.Data.data() < bytes.data() ||
                               wave.Data.data() + wave.Data.size() > bytes.data() + wave.ImageSize))
        Fail("data outside the image");
}

void PlayImage(TDXSound& device, TTestClock& clock, std::span<const uint8_t> image) {
    TSoundBuffer buffer(device);
    try {
        buffer.LoadFromMemory(image);
    } catch (const ESoundError&) {
        if (buffer.Loaded()) Fail("a refused image left a wave");
        return;
    }
    buffer.Play(true);
    clock.Advance(37);
    if (buffer.Size() > 0 && buffer.Position() >= buffer.Size()) Fail("position past the end");
    buffer.SetPosition(0xFFFFFFFFu);
    if (buffer.Position() > buffer.Size()) Fail("position set past the end");
    buffer.Play(false);
    clock.Advance(int64_t(1) << 40);
    if (buffer.Playing()) Fail("a once play outlived its wave");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TTestClock clock;
    static THeadlessAudio audio(clock);
    static TDXSound device(audio);
    device.Initialize();

    std::span<const uint8_t> input(data, size);
    CheckWave(input);

    TSoundBankReader bank(input);
    int32_t count = 0;
    if (!bank.ReadCount(count)) return 0;
    if (count < 0 || count > MaxBankSounds) Fail("count outside 0..100 accepted");
    for (int32_t i = 0; i < count; ++i) {
        TSoundBankEntry entry;
        if (!bank.ReadEntry(i, entry)) break;
        if (entry.Name.size() > size_t(BankNameLength)) Fail("name longer than 11");
        std::span<const uint8_t> image;
        if (entry.Offset == 0 || !bank.SoundImage(entry.Offset, image)) continue;
        CheckWave(image);
        PlayImage(device, clock, image);
    }
    if (audio.LiveVoices != 0) Fail("a voice outlived its buffer");
    return 0;
}
