// The FFmpeg movie backend on the intro the open data set makes (INTRO_AVI): what the
// decoder reads from it, the player showing it on a headless display at its frame rate
// with its sound through the headless device, and copies of it that are cut short or
// damaged, which must end cleanly and in bounded time.
#include "MovieFixture.h"

#include "platform/FfmpegMovie.h"
#include "platform/SdlAudio.h"

#include <fstream>

#ifndef INTRO_AVI
#error "INTRO_AVI must name the intro made by mkdata"
#endif

namespace {

// Loads the whole intro into memory, so a test can cut or alter a copy and write it elsewhere
// while INTRO_AVI itself stays as it was.
std::vector<uint8_t> IntroBytes() {
    return TTempFolder::Read(INTRO_AVI);
}

// What one run of DecodeAll saw. LastTimeMs starts at -1 so that a first picture at time 0 does
// not count as a step back. Calls also counts the NextFrame calls that gave no picture, but not
// the one that returned End.
struct TDecoded {
    int64_t Frames = 0;
    int64_t LastTimeMs = -1;
    bool TimesNeverGoBack = true;
    int Calls = 0;
    size_t SoundFrames = 0;
};

// Decodes every picture and the whole sound, counting the calls it takes.
TDecoded DecodeAll(TFfmpegMovieDecoder& decoder, int maxCalls = 100'000) {
    TDecoded d;
    // The cap keeps a decoder that never reports End from hanging the test. In that case Calls
    // ends up equal to maxCalls, which is why callers check that Calls stayed below the limit they
    // passed.
    for (; d.Calls < maxCalls; ++d.Calls) {
        TDecodeResult r = decoder.NextFrame();
        if (r == TDecodeResult::End) break;
        // A result that is neither End nor Frame is passed over, yet it still uses up one of the
        // allowed calls.
        if (r != TDecodeResult::Frame) continue;
        ++d.Frames;
        if (decoder.FrameTimeMs() < d.LastTimeMs) d.TimesNeverGoBack = false;
        d.LastTimeMs = decoder.FrameTimeMs();
    }
    // The sound is read only after the pictures have run out, so the decoder must still hand over
    // its sound after End. The same cap applies here, in case SoundEnded never turns true.
    std::vector<int16_t> samples;
    for (int i = 0; i < maxCalls && !decoder.SoundEnded(); ++i)
        d.SoundFrames += decoder.ReadSound(samples, 44100);
    return d;
}

TEST(FfmpegDecoder, ReadsTheIntroWholly) {
    TFfmpegMovieDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(INTRO_AVI, error)) << error;
    const TMovieInfo& info = decoder.Info();
    EXPECT_EQ(info.Width, 640);
    EXPECT_EQ(info.Height, 480);
    EXPECT_DOUBLE_EQ(info.FrameRate, 15.0);
    EXPECT_EQ(info.FrameCount, 240);
    EXPECT_NEAR(double(info.DurationMs), 16000, 100);
    EXPECT_TRUE(info.HasSound);
    EXPECT_EQ(info.SoundRate, 22050);
    EXPECT_EQ(info.SoundChannels, 1);

    TDecoded d = DecodeAll(decoder);
    EXPECT_EQ(d.Frames, 240);
    EXPECT_TRUE(d.TimesNeverGoBack);
    // The last of 240 pictures has index 239, and at 15 a second it begins at 239000 / 15 = 15933
    // ms, rounded down.
    EXPECT_EQ(d.LastTimeMs, 239 * 1000 / 15);
    // The file's sound is 22050 frames a second, but ReadSound counts at MovieSoundRate. The
    // tolerance amounts to a hundredth of a second of sound.
    EXPECT_FALSE(decoder.Damaged());
    // Sixteen seconds at the device's rate.
    EXPECT_NEAR(double(d.SoundFrames), 16.0 * MovieSoundRate, MovieSoundRate * 0.01);
}

// The pictures come out in their colours: the map's parchment is warm (red over green over
// blue), the first picture black as the movie fades in.
TEST(FfmpegDecoder, GivesThePicturesInTheirColours) {
    TFfmpegMovieDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(INTRO_AVI, error)) << error;
    // Pixels holds R, G and B bytes packed without row padding, so stepping by 3 from the
    // channel's index visits one channel, and a third of the size is the number of pixels.
    auto mean = [](const TRGBPicture& p, int channel) {
        double sum = 0;
        for (size_t i = size_t(channel); i < p.Pixels.size(); i += 3)
            sum += p.Pixels[i];
        return sum / (double(p.Pixels.size()) / 3);
    };
    TRGBPicture picture;
    // Each picture has to be decoded in turn to reach number 45, three seconds in at 15 a second,
    // but only the first and that one are fetched and measured.
    for (int frame = 0; frame <= 45; ++frame) {
        ASSERT_EQ(decoder.NextFrame(), TDecodeResult::Frame);
        if (frame != 0 && frame != 45) continue;
        ASSERT_TRUE(decoder.FramePicture(picture));
        ASSERT_EQ(picture.Width, 640);
        ASSERT_EQ(picture.Height, 480);
        double r = mean(picture, 0), g = mean(picture, 1), b = mean(picture, 2);
        if (frame == 0) {
            EXPECT_LT(r + g + b, 30);
        } else {
            EXPECT_GT(r, 150);
            EXPECT_GT(r, g + 10);
            EXPECT_GT(g, b + 10);
        }
    }
}

TEST(FfmpegDecoder, ScalesIntoEveryDisplayFormatKeepingTheAspect) {
    struct TCase {
        int Bits, Width, Height;
        // The 4:3 picture is fitted inside the display and centred. On 800x400 it is 400 * 640 /
        // 480 = 533 wide, leaving (800 - 533) / 2 = 133 on the left; on 640x600 it is 480 high,
        // leaving (600 - 480) / 2 = 60 above.
        int Left, Top; // where the picture begins
    } cases[] = {{24, 640, 480, 0, 0},
                 {32, 800, 600, 0, 0},
                 {16, 1024, 768, 0, 0},
                 {24, 800, 400, 133, 0},
                 {32, 640, 600, 0, 60}};
    TFfmpegMovieDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(INTRO_AVI, error)) << error;
    // Moves past the black opening, so that a non-zero pixel really means picture. All the cases
    // then draw this same decoded frame at different sizes.
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ(decoder.NextFrame(), TDecodeResult::Frame);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Bits) + " bits " + std::to_string(c.Width) + "x" +
                     std::to_string(c.Height));
        // The 12 spare bytes make the pitch longer than a row of pixels, so drawing that ignored
        // the pitch would skew the picture and fail the checks.
        const int bytes = c.Bits / 8, pitch = c.Width * bytes + 12;
        // The fill is not black, so a zero pixel in the border proves that DrawFrame painted it.
        // The one byte beyond the last row is the guard checked after drawing.
        std::vector<uint8_t> surface(size_t(pitch) * c.Height + 1, 0xAB);
        ASSERT_TRUE(decoder.DrawFrame(surface.data(), pitch, c.Bits, c.Width, c.Height));
        EXPECT_EQ(surface.back(), 0xAB) << "nothing written past the surface";
        // Puts a pixel together from its little-endian bytes. At 32 bits the top byte carries no
        // colour and is masked off, so its content cannot upset the comparison with 0.
        auto pixel = [&](int x, int y) {
            const uint8_t* p = surface.data() + size_t(y) * pitch + size_t(x) * bytes;
            uint32_t v = 0;
            for (int k = 0; k < bytes; ++k)
                v |= uint32_t(p[k]) << (8 * k);
            return c.Bits == 32 ? v & 0xFFFFFF : v;
        };
        // Black around the picture, parchment inside it.
        if (c.Left > 0) {
            EXPECT_EQ(pixel(c.Left - 1, c.Height / 2), 0u);
            EXPECT_EQ(pixel(c.Width - c.Left, c.Height / 2), 0u);
        }
        if (c.Top > 0) {
            EXPECT_EQ(pixel(c.Width / 2, c.Top - 1), 0u);
            EXPECT_EQ(pixel(c.Width / 2, c.Height - c.Top), 0u);
        }
        EXPECT_NE(pixel(c.Left + 5, c.Height / 2), 0u);
        EXPECT_NE(pixel(c.Width / 2, c.Height / 2), 0u);
        // Near the bottom-right corner of the picture, not of the display: for 800x400 this is x =
        // 800 - 2 - 133 = 665, the last picture column, and y = 398.
        EXPECT_NE(pixel(c.Width - 2 - c.Left, c.Height - 2 - c.Top), 0u);
    }
}

TEST(FfmpegDecoder, RefusesWhatIsNoMovie) {
    TTempFolder folder;
    std::vector<uint8_t> intro = IntroBytes();
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"an empty file", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"a picture", SolidJpeg(64, 48, 10, 20, 30)},
        {"a wave", SilentWave()},
        {"the header list of an AVI alone", AviHeader(10, 100'000)},
        {"the intro cut inside its header",
         std::vector<uint8_t>(intro.begin(), intro.begin() + 200)},
    };
    for (const TCase& c : cases) {
        TFfmpegMovieDecoder decoder;
        std::string error;
        std::string path = folder.Write("movie.avi", c.Bytes);
        // Either outcome is accepted for these files: a refusal, which must come with a message,
        // or an opening that yields no picture and reaches End within 1000 calls.
        if (!decoder.Open(path, error)) {
            EXPECT_FALSE(error.empty()) << c.Name;
            continue;
        }
        // What opens regardless has nothing to show, and says so quickly.
        TDecoded d = DecodeAll(decoder, 1000);
        EXPECT_EQ(d.Frames, 0) << c.Name;
        EXPECT_LT(d.Calls, 1000) << c.Name;
    }
    TFfmpegMovieDecoder decoder;
    std::string error;
    // For a missing file there is no such choice; Open has to fail.
    EXPECT_FALSE(decoder.Open(folder.Path("missing.avi"), error));
}

TEST(FfmpegDecoder, ACopyCutShortOrDamagedEndsCleanly) {
    TTempFolder folder;
    const std::vector<uint8_t> intro = IntroBytes();
    auto cut = [&](double fraction) {
        return std::vector<uint8_t>(
            intro.begin(), intro.begin() + std::ptrdiff_t(double(intro.size()) * fraction));
    };
    // Overwrites a range with pseudo-random bytes, stopping at the end of the file. The same seed
    // gives the same damage on every run, and the top byte is used because the low bits of such a
    // generator repeat after few steps.
    auto damaged = [&](size_t from, size_t length, uint32_t seed) {
        std::vector<uint8_t> b = intro;
        for (size_t i = from; i < from + length && i < b.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            b[i] = uint8_t(seed >> 24);
        }
        return b;
    };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        // An upper bound with some slack: 40 % of 240 pictures would be 96 if every picture took
        // equal space, and they need not, so 120 is allowed. At 90 % at least one picture must be
        // missing.
        int64_t AtMostFrames;
    } cases[] = {
        {"cut at 40 %", cut(0.4), 120},
        {"cut at 90 %", cut(0.9), 239},
        {"noise over a tenth in the middle", damaged(intro.size() / 2, intro.size() / 10, 7), 240},
        {"noise every 4 KiB",
         [&] {
             std::vector<uint8_t> b = intro;
             // The first 8 KiB are left alone so that the headers at the start still open. XOR
             // with a non-zero value changes each byte it touches.
             for (size_t i = 8192; i < b.size(); i += 4096)
                 b[i] ^= 0x5A;
             return b;
         }(),
         240},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFfmpegMovieDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(folder.Write("movie.avi", c.Bytes), error)) << error;
        TDecoded d = DecodeAll(decoder, 20'000);
        EXPECT_GT(d.Frames, 10);
        EXPECT_LE(d.Frames, c.AtMostFrames);
        EXPECT_LT(d.Calls, 20'000) << "decoding ends";
        EXPECT_TRUE(d.TimesNeverGoBack);
        EXPECT_LE(d.LastTimeMs, 16000);
    }
}

// ---- the player ----

class FfmpegPlayer : public PlatformTest {
protected:
    FfmpegPlayer() : Player(Movies) {}

    void SetUp() override {
        PlatformTest::SetUp();
        Player.Display = &Display;
        Player.SoundDevice = &Device;
        Player.OnNotify = [this](TMediaPlayer*) {
            Ended = true;
            EndedAt = Now();
        };
    }

    // Plays the file, watching the display and the sound device on every round.
    void Play(const std::string& path, int64_t stopAfterMs = -1) {
        // Opens and plays a file on the test clock until the notification arrives or 30 seconds
        // pass. A negative stopAfterMs means Stop is never called. Ended is not reset here, so a
        // test can call this only once.
        Player.FileName = path;
        Player.Open();
        Player.Notify = true;
        int64_t start = Now();
        Started = start;
        int shownBefore = Backend.FramesShown;
        Player.Play();
        bool stopped = false;
        while (!Ended && Now() - start < 30'000) {
            Application.HandleMessage(true);
            MaxVoices = std::max(MaxVoices, Audio.LiveVoices);
            // Stop is called once, and the loop goes on until the notification has come, so
            // EndedAt is set by the player and not by this loop.
            if (!stopped && stopAfterMs >= 0 && Now() - start >= stopAfterMs) {
                Player.Stop();
                stopped = true;
            }
            // Keeps the first display picture at or after 7600 ms; once Middle is filled, later
            // rounds leave it alone.
            if (Now() - start >= 7600 && Middle.empty()) Middle = Backend.LastFrame;
        }
        Shown = Backend.FramesShown - shownBefore;
    }

    // Must stay declared before Player, whose constructor is given it: members are built in this
    // order and destroyed in reverse.
    TFfmpegMovieBackend Movies;
    TMediaPlayer Player;
    bool Ended = false;
    int64_t Started = 0, EndedAt = 0;
    int Shown = 0;
    int MaxVoices = 0;
    std::vector<uint32_t> Middle;
};

TEST_F(FfmpegPlayer, ShowsTheIntroAtItsFrameRateWithItsSound) {
    Device.Finalize(); // released for the movie, as the game does: the player opens it
    Play(INTRO_AVI);
    ASSERT_TRUE(Ended);
    EXPECT_EQ(Player.NotifyValue(), TMPNotifyValues::nvSuccessful);
    EXPECT_NEAR(double(EndedAt - Started), 16000, 40);
    EXPECT_GE(Shown, 235) << "a picture for (nearly) every frame";
    EXPECT_LE(Shown, 240);
    EXPECT_TRUE(Device.Initialized());
    EXPECT_GE(MaxVoices, 1) << "the sound was handed to the device";
    EXPECT_LE(MaxVoices, 2) << "in parts, and the parts played are freed";
    // Half-way: the title, gold at the centre of the screen on the dark ground.
    ASSERT_EQ(Middle.size(), size_t(640 * 480));
    int gold = 0;
    // Counts gold pixels along row 270, a little below the centre, in the columns 80 to 559. A
    // pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    for (int x = 80; x < 560; ++x) {
        uint32_t c = Middle[size_t(270) * 640 + size_t(x)];
        int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
        if (r > 180 && g > 120 && b < g - 30) ++gold;
    }
    EXPECT_GT(gold, 40) << "the title's letters are on the screen";
    Player.Close();
    EXPECT_EQ(Audio.LiveVoices, 0);
}

TEST_F(FfmpegPlayer, StopEndsThePlayAndSilencesIt) {
    Play(INTRO_AVI, 2000);
    ASSERT_TRUE(Ended);
    EXPECT_EQ(Player.NotifyValue(), TMPNotifyValues::nvAborted);
    EXPECT_NEAR(double(EndedAt - Started), 2000, 20);
    EXPECT_NEAR(double(Player.Position()), 2000, 20); // milliseconds
    Player.TimeFormat = TMPTimeFormats::tfFrames;
    // The same position in the other unit: 2000 ms at 15 pictures a second is picture 30.
    EXPECT_NEAR(double(Player.Position()), 30, 2);
    Player.Close();
    EXPECT_EQ(Audio.LiveVoices, 0);
}

TEST_F(FfmpegPlayer, ACopyCutShortEndsWhereItsPicturesEnd) {
    TTempFolder folder;
    std::vector<uint8_t> intro = IntroBytes();
    intro.resize(intro.size() * 4 / 10);
    Play(folder.Write("cut.avi", intro));
    ASSERT_TRUE(Ended);
    // With evenly spread data 40 % of the file lasts about 6.4 s. The limit leaves room above that
    // but is far below the full 16 s.
    EXPECT_LT(EndedAt - Started, 9000);
    EXPECT_GT(Shown, 10);
}

TEST_F(FfmpegPlayer, AFileThatIsNoMovieCannotBeOpened) {
    TTempFolder folder;
    Player.FileName = folder.Write("no.avi", SolidJpeg(32, 32, 1, 2, 3));
    EXPECT_THROW(Player.Open(), EMCIDeviceError);
    Player.FileName = folder.Path("missing.avi");
    EXPECT_THROW(Player.Open(), EMCIDeviceError);
}

TEST_F(FfmpegPlayer, PlaysSilentlyWithoutASoundDevice) {
    // Undoes what SetUp set, before Play opens the file. The length must still come out at 16 s,
    // so the pace cannot depend on sound being played.
    Player.SoundDevice = nullptr;
    Play(INTRO_AVI);
    ASSERT_TRUE(Ended);
    EXPECT_NEAR(double(EndedAt - Started), 16000, 40);
    EXPECT_EQ(MaxVoices, 0);
}

// The game's SDL mixer without a device: voices are made and mixed as on a sound card,
// one callback's worth at a time, by the test.
class TManualMixer final : public TSoundBackend {
public:
    // Reports success without opening an output, so nothing pulls sound by itself and only the
    // test's own Mix calls move the voices on.
    bool Open(std::string&) override { return true; }
    void Close() override {}
    std::unique_ptr<TSoundVoice> CreateVoice(std::span<const uint8_t> image,
                                             const TWaveImage& wave) override {
        return Sdl.CreateVoice(image, wave);
    }
    TSdlAudio Sdl;
};

// What the mixer gives while the intro plays is the intro's sound, sample for sample: no
// gap, no sample twice where one buffer hands over to the next.
TEST(FfmpegSound, RunsOnAcrossItsBuffersSampleForSample) {
    std::vector<int16_t> want;
    {
        TFfmpegMovieDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(INTRO_AVI, error)) << error;
        // ReadSound appends to the vector, so the calls build up the whole sound as the reference,
        // two samples to a frame.
        while (!decoder.SoundEnded())
            decoder.ReadSound(want, 44100);
    }
    ASSERT_GT(want.size(), size_t(15 * MovieSoundRate * 2));

    THeadlessBackend backend("/nonexistent/vostrane");
    Application.Initialize(backend);
    TManualMixer mixer;
    TDXSound device(mixer);
    device.Initialize();
    TFfmpegMovieBackend movies;
    TMediaPlayer player(movies);
    player.SoundDevice = &device;
    player.FileName = INTRO_AVI;
    player.Open();
    player.Play();
    const int period = 1024; // frames of one round of the mixer
    std::vector<int16_t> got, round(size_t(period) * 2);
    int64_t mixed = 0;
    // Allows 40 * 1024 samples, or 20 rounds, beyond the expected length, so a player that never
    // stops playing still ends the loop.
    while (player.Mode() == TMPModes::mpPlaying && got.size() < want.size() + 40 * period) {
        // The size is in bytes: 1024 frames of two 16-bit samples are 4096.
        mixer.Sdl.Mix(reinterpret_cast<uint8_t*>(round.data()), period * 4);
        got.insert(got.end(), round.begin(), round.end());
        mixed += period;
        // The time is worked out from the total mixed so far, because adding a rounded step each
        // round would let the clock drift from the sound. Messages are handled after that, giving
        // the player its turn before the next round is mixed.
        backend.TestClock.AdvanceTo(mixed * 1000 / MovieSoundRate);
        Application.ProcessMessages();
    }
    // The player may leave the playing mode before its last sound is mixed, so up to 4096 samples,
    // two rounds, may be missing at the end.
    ASSERT_GE(got.size(), want.size() - size_t(4 * period));
    size_t same = 0;
    // Compares from the very first sample, so even silence put in front of the sound would count
    // as a difference. Halving the count turns samples into the frame number for the message.
    while (same < want.size() && same < got.size() && got[same] == want[same])
        ++same;
    EXPECT_GE(same, std::min(want.size(), got.size()))
        << "the sound differs from frame " << same / 2 << " on";
}

} // namespace
