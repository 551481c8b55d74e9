// The sound device and its buffers on the headless backend (positions from the test
// clock), and SDL's backend: its mixer driven directly, and its device on SDL's dummy driver.
#include "platform/DXSound.h"
#include "platform/HeadlessAudio.h"
#include "platform/SdlAudio.h"

#include "media/SoundBank.h"

#include "../TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> MakeWave(uint32_t rate, uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data) {
    TWaveFormat f;
    f.Channels = channels;
    f.BitsPerSample = bits;
    f.SamplesPerSec = rate;
    return EncodeWave(f, data);
}

// 8000 frames a second of 8-bit mono: 8 bytes of position per millisecond.
std::vector<uint8_t> Wave8k(uint32_t ms) { return MakeWave(8000, 1, 8, std::vector<uint8_t>(ms * 8, 0x80)); }

class HeadlessDevice : public ::testing::Test {
protected:
    HeadlessDevice() : Audio(Clock), Device(Audio) { Device.Initialize(); }
    TTestClock Clock;
    THeadlessAudio Audio;
    TDXSound Device;
};

TEST_F(HeadlessDevice, OncePlayRunsToItsEndThenRewinds) {
    TSoundBuffer b(Device);
    b.LoadFromMemory(Wave8k(500));
    EXPECT_EQ(b.Size(), 4000u);
    EXPECT_EQ(b.Format().SamplesPerSec, 8000u);
    EXPECT_FALSE(b.Playing());
    b.Play();
    EXPECT_TRUE(b.Playing());
    Clock.Advance(125);
    EXPECT_EQ(b.Position(), 1000u);
    Clock.Advance(374);
    EXPECT_TRUE(b.Playing());
    EXPECT_EQ(b.Position(), 3992u);
    Clock.Advance(1);
    EXPECT_FALSE(b.Playing());
    EXPECT_EQ(b.Position(), 0u);
    // The next play starts from the beginning.
    b.Play();
    Clock.Advance(10);
    EXPECT_EQ(b.Position(), 80u);
}

TEST_F(HeadlessDevice, LoopingWrapsAndStopKeepsThePosition) {
    TSoundBuffer b(Device);
    b.LoadFromMemory(Wave8k(200));
    b.Play(true);
    Clock.Advance(2 * 200 + 50);
    EXPECT_TRUE(b.Playing());
    EXPECT_EQ(b.Position(), 400u);
    b.Stop();
    Clock.Advance(1000);
    EXPECT_FALSE(b.Playing());
    EXPECT_EQ(b.Position(), 400u);
    // Played again without looping: from where it stopped to the end (150 ms).
    b.Play(false);
    Clock.Advance(149);
    EXPECT_TRUE(b.Playing());
    Clock.Advance(1);
    EXPECT_FALSE(b.Playing());
}

TEST_F(HeadlessDevice, LoopingSwitchedOffWhilePlayingEndsAtTheNextEnd) {
    TSoundBuffer b(Device);
    b.LoadFromMemory(Wave8k(100));
    b.Play(true);
    Clock.Advance(250); // two wraps, now at 50 ms
    b.Play(false);
    EXPECT_EQ(b.Position(), 400u);
    Clock.Advance(49);
    EXPECT_TRUE(b.Playing());
    EXPECT_EQ(b.Position(), 792u);
    Clock.Advance(1);
    EXPECT_FALSE(b.Playing());
}

TEST_F(HeadlessDevice, PositionsAreWholeFramesInsideTheWave) {
    TSoundBuffer b(Device);
    b.LoadFromMemory(MakeWave(1000, 2, 16, std::vector<uint8_t>(400))); // 100 frames of 4 bytes
    b.SetPosition(7);
    EXPECT_EQ(b.Position(), 4u);
    b.SetPosition(1'000'000);
    EXPECT_EQ(b.Position(), 400u);
    b.Play(); // at the end already: it ends at once
    EXPECT_FALSE(b.Playing());
    EXPECT_EQ(b.Position(), 0u);
    b.SetPosition(200);
    b.Play(true);
    Clock.Advance(60); // 60 frames from frame 50: wraps to frame 10
    EXPECT_EQ(b.Position(), 40u);
}

TEST_F(HeadlessDevice, VolumeAndPanAreClampedAndReadBack) {
    TSoundBuffer b(Device);
    EXPECT_EQ(b.Volume(), 0);
    EXPECT_EQ(b.Pan(), 0);
    struct Case {
        int32_t set, volume, pan;
    } cases[] = {{-2500, -2500, -2500}, {5, 0, 5}, {-20000, -10000, -10000}, {20000, 0, 10000}};
    for (const Case& c : cases) {
        b.SetVolume(c.set);
        b.SetPan(c.set);
        EXPECT_EQ(b.Volume(), c.volume) << c.set;
        EXPECT_EQ(b.Pan(), c.pan) << c.set;
    }
}

TEST_F(HeadlessDevice, RefusedLoadsLeaveAnEmptySilentBuffer) {
    TSoundBuffer b(Device);
    b.LoadFromMemory(Wave8k(10));
    std::vector<uint8_t> broken = Wave8k(10);
    broken[8] = 'X'; // not "WAVE"
    EXPECT_THROW(b.LoadFromMemory(broken), ESoundError);
    EXPECT_FALSE(b.Loaded());
    EXPECT_EQ(b.Size(), 0u);
    b.Play();
    EXPECT_FALSE(b.Playing());
    EXPECT_EQ(Audio.LiveVoices, 0);
    EXPECT_THROW(b.LoadFromFile("/nonexistent/x.wav"), ESoundError);

    TTempFolder folder;
    b.LoadFromFile(folder.Write("a.wav", Wave8k(20)));
    EXPECT_EQ(b.Size(), 160u);
    EXPECT_THROW(b.LoadFromFile(folder.Write("b.wav", broken)), ESoundError);
}

TEST(HeadlessDeviceLife, ClosingAndDestroyingTheDeviceLeavesBuffersSafe) {
    TTestClock clock;
    THeadlessAudio audio(clock);
    auto device = std::make_unique<TDXSound>(audio);
    TSoundBuffer early(*device); // created before the device opens: it cannot load
    EXPECT_THROW(early.LoadFromMemory(Wave8k(10)), ESoundError);

    device->Initialize();
    device->Initialize(); // once open, opening again changes nothing
    EXPECT_EQ(audio.OpenCount, 1);
    auto b = std::make_unique<TSoundBuffer>(*device);
    b->LoadFromMemory(Wave8k(100));
    b->Play(true);
    device->Finalize();
    EXPECT_FALSE(audio.IsOpen);
    EXPECT_EQ(audio.LiveVoices, 0);
    EXPECT_FALSE(b->Playing());
    b->Play();
    b->SetVolume(-100);
    EXPECT_EQ(b->Volume(), -100);

    device->Initialize();
    b->LoadFromMemory(Wave8k(100));
    b->Play();
    device.reset(); // the device goes first; its buffers are then freed without it
    EXPECT_FALSE(b->Playing());
    b.reset();
    EXPECT_EQ(audio.LiveVoices, 0);
}

TEST(HeadlessDeviceLife, ADeviceThatCannotOpenRaises) {
    TTestClock clock;
    THeadlessAudio audio(clock);
    audio.FailOpen = true;
    TDXSound device(audio);
    EXPECT_THROW(device.Initialize(), ESoundError);
    EXPECT_FALSE(device.Initialized());
}

// ---- SDL ----

TEST(SdlGains, VolumeAndPanInHundredthsOfADecibel) {
    struct Case {
        int32_t volume, pan;
        float left, right;
    } cases[] = {
        {0, 0, 1.0f, 1.0f},
        {-600, 0, 0.50119f, 0.50119f}, // -6 dB is half the amplitude
        {-2000, 0, 0.1f, 0.1f},
        {-10000, 0, 0.0f, 0.0f},       // silent is silent, not 10^-5
        {0, 600, 0.50119f, 1.0f},      // a pan to the right attenuates the left
        {0, -600, 1.0f, 0.50119f},
        {0, 10000, 0.0f, 1.0f},
        {0, -10000, 1.0f, 0.0f},
        {-600, 600, 0.25119f, 0.50119f},
    };
    for (const Case& c : cases) {
        float l = -1, r = -1;
        SoundChannelGains(c.volume, c.pan, l, r);
        EXPECT_NEAR(l, c.left, 1e-4) << c.volume << " " << c.pan;
        EXPECT_NEAR(r, c.right, 1e-4) << c.volume << " " << c.pan;
    }
}

std::vector<uint8_t> Constant16(int16_t value, size_t frames, uint16_t channels = 1) {
    std::vector<uint8_t> data(frames * channels * 2);
    for (size_t i = 0; i < frames * channels; ++i) {
        data[2 * i] = uint8_t(uint16_t(value));
        data[2 * i + 1] = uint8_t(uint16_t(value) >> 8);
    }
    return data;
}

std::unique_ptr<TSoundVoice> Voice(TSdlAudio& audio, const std::vector<uint8_t>& image) {
    TWaveImage wave;
    EXPECT_TRUE(ParseWave(image, wave));
    auto voice = audio.CreateVoice(image, wave);
    EXPECT_TRUE(voice);
    return voice;
}

std::vector<int16_t> MixFrames(TSdlAudio& audio, size_t frames) {
    std::vector<int16_t> out(frames * 2, 12345);
    audio.Mix(reinterpret_cast<uint8_t*>(out.data()), int(out.size() * 2));
    return out;
}

TEST(SdlMixer, VolumeAndPanScaleEachChannel) {
    TSdlAudio audio;
    auto v = Voice(audio, MakeWave(44100, 1, 16, Constant16(10000, 1000)));
    EXPECT_EQ(MixFrames(audio, 8), std::vector<int16_t>(16, 0)); // not started: silence
    v->Play(false);
    std::vector<int16_t> out = MixFrames(audio, 8);
    for (int16_t s : out) EXPECT_EQ(s, 10000); // mono to both channels, at full volume
    v->SetVolume(-600);
    v->SetPan(600);
    out = MixFrames(audio, 8);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(out[2 * i], 2512, 2);     // -12 dB left
        EXPECT_NEAR(out[2 * i + 1], 5012, 2); // -6 dB right
    }
    v->SetVolume(-10000);
    EXPECT_EQ(MixFrames(audio, 8), std::vector<int16_t>(16, 0));
}

TEST(SdlMixer, VoicesAddAndClip) {
    TSdlAudio audio;
    auto a = Voice(audio, MakeWave(44100, 2, 16, Constant16(20000, 100, 2)));
    auto b = Voice(audio, MakeWave(44100, 2, 16, Constant16(20000, 100, 2)));
    auto c = Voice(audio, MakeWave(44100, 1, 8, std::vector<uint8_t>(100, 0x80))); // 8-bit silence
    a->Play(false);
    b->Play(false);
    c->Play(false);
    for (int16_t s : MixFrames(audio, 16)) EXPECT_EQ(s, 32767);
    b.reset(); // a destroyed voice leaves the mix
    for (int16_t s : MixFrames(audio, 16)) EXPECT_EQ(s, 20000);
}

TEST(SdlMixer, EndsRewindsAndLoops) {
    TSdlAudio audio;
    auto once = Voice(audio, MakeWave(44100, 1, 16, Constant16(1000, 100)));
    once->Play(false);
    std::vector<int16_t> out = MixFrames(audio, 256);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(out[2 * i], i < 100 ? 1000 : 0) << i;
    EXPECT_FALSE(once->Playing());
    EXPECT_EQ(once->Position(), 0u);

    auto loop = Voice(audio, MakeWave(44100, 1, 16, Constant16(-1000, 100)));
    loop->Play(true);
    out = MixFrames(audio, 250);
    for (size_t i = 0; i < 250; ++i) EXPECT_EQ(out[2 * i], -1000) << i;
    EXPECT_TRUE(loop->Playing());
    EXPECT_EQ(loop->Position(), 50u * 2); // frame 50 of 2-byte frames
    loop->Stop();
    EXPECT_EQ(MixFrames(audio, 4), std::vector<int16_t>(8, 0));
    EXPECT_EQ(loop->Position(), 100u);
}

TEST(SdlMixer, PositionsAreBytesOfTheOriginalWave) {
    TSdlAudio audio;
    // 22050 Hz 8-bit mono: converted to twice the frames; positions stay in source bytes.
    auto v = Voice(audio, MakeWave(22050, 1, 8, std::vector<uint8_t>(2205, 0xC0)));
    v->Play(false);
    std::vector<int16_t> out = MixFrames(audio, 2205); // half of the converted wave
    EXPECT_NEAR(double(v->Position()), 1102.0, 2.0);
    EXPECT_GT(out[1000], 10000); // 0xC0 is +0.5 of full scale
    v->SetPosition(2000);
    EXPECT_NEAR(double(v->Position()), 2000.0, 2.0);
    v->SetPosition(1'000'000);
    EXPECT_EQ(v->Position(), 2205u);
}

TEST(SdlDevice, NoAudioDriverMeansNoDevice) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TSdlAudio audio;
    TDXSound device(audio);
    EXPECT_THROW(device.Initialize(), ESoundError);
    EXPECT_FALSE(device.Initialized());
}

// What a process writes on its standard error between Start and Stop.
class TStderrCapture {
public:
    explicit TStderrCapture(const std::string& path) : Path(path) {
        std::fflush(stderr);
        Saved = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    std::string Stop() {
        std::fflush(stderr);
        ::dup2(Saved, 2);
        ::close(Saved);
        const std::vector<uint8_t> bytes = TTempFolder::Read(Path);
        return {bytes.begin(), bytes.end()};
    }

private:
    std::string Path;
    int Saved = -1;
};

TEST(SdlDevice, WithoutADeviceTheSoundLibrarySaysNothingAndIsNotAskedAgain) {
    // ALSA with an empty configuration has no device to open on any machine, and says so
    // on the terminal for every device it tries, as it does on a machine without a card.
    TTempFolder folder;
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("ALSA_CONFIG_PATH", folder.Write("alsa.conf", std::string()).c_str(), 1);
    TStderrCapture terminal(folder.Path("stderr.txt"));
    TSdlAudio audio;
    TDXSound device(audio);
    std::string first, second;
    try {
        device.Initialize();
    } catch (const ESoundError& e) {
        first = e.what();
    }
    // The run stays without a device: a driver that would open is not tried any more.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    try {
        device.Initialize();
    } catch (const ESoundError& e) {
        second = e.what();
    }
    const std::string printed = terminal.Stop();
    EXPECT_FALSE(device.Initialized());
    EXPECT_NE(first, "");
    EXPECT_EQ(second, first);
    EXPECT_EQ(printed.find("ALSA"), std::string::npos) << printed;
    // Another device object asks SDL afresh.
    TSdlAudio other;
    std::string error;
    EXPECT_TRUE(other.Open(error)) << error;
    other.Close();
}

TEST(SdlDevice, DummyDriverPlaysInItsCallback) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    TSdlAudio audio;
    TDXSound device(audio);
    device.Initialize();
    ASSERT_TRUE(device.Initialized());
    TSoundBuffer b(device);
    b.LoadFromMemory(MakeWave(44100, 2, 16, Constant16(1000, 44100, 2))); // 1 s
    b.SetVolume(-3000);
    b.SetPan(2000);
    b.Play(true);
    // The callback advances the position on SDL's audio thread.
    for (int i = 0; i < 200 && b.Position() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(b.Position(), 0u);
    EXPECT_TRUE(b.Playing());
    b.Stop();
    uint32_t stopped = b.Position();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(b.Position(), stopped);
    device.Finalize();
    EXPECT_FALSE(b.Playing());
}

} // namespace
