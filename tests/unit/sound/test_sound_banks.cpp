// Loading sound sets and effect sets from banks: names, entries without data, every kind
// of damaged bank (logged, the effects before the damage kept), missing banks, and a sound
// device that cannot be opened.
#include "SoundFixture.h"

#include "data/UnitErrors.h"
#include "data/UnitFiles.h"

#include <algorithm>

namespace {

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

using SoundBanks = SoundTest;

TEST_F(SoundBanks, SoundSetNamesAreUpperCasedTrimmedAndFound) {
    WriteBank("fx.snd", {{" boom ", ShortWave(100)},
                         {"Arrow", ShortWave(100)},
                         {"abcdefghijklmnop", ShortWave(100)},
                         {"Silent", {}},
                         {"\tTab", ShortWave(10)}});
    Sound.LoadSoundSet("FX"); // the bank's file name in another letter case
    EXPECT_TRUE(Sound.Initialised);
    ASSERT_EQ(Sound.EffectCount, 5);
    EXPECT_EQ(Sound.Effects[0].Name, "BOOM");
    EXPECT_EQ(Sound.Effects[2].Name, "ABCDEFGHIJK");
    struct Case {
        const char* name;
        int32_t index;
    } cases[] = {{"boom", 1}, {"  BOOM", 1}, {"arrow ", 2}, {"AbcdefghijK", 3}, {"silent", 4},
                 {"TAB", 5},  {"abcdefghijklmnop", -1}, {"", -1}, {"bo om", -1}};
    for (const Case& c : cases) EXPECT_EQ(Sound.FindEffect(c.name), c.index) << c.name;

    // An entry without data is an effect with a name and nothing to play.
    EXPECT_FALSE(Sound.Effects[3].Buffer);
    Sound.PlayEffect(4, 0, true, false, true, 0);
    EXPECT_FALSE(Sound.EffectPlaying(4));
    Sound.PlayEffect(1, 0, true, false, true, 0);
    EXPECT_TRUE(Sound.EffectPlaying(1));
    EXPECT_EQ(Log(), "");
}

TEST_F(SoundBanks, EffectSetReplacesTheOneBefore) {
    WriteBank("A.snd", {{"One", ShortWave(10)}, {"Two", ShortWave(10)}, {"Three", ShortWave(10)}});
    WriteBank("B.snd", {{" Four", ShortWave(10)}});
    Sound.LoadSoundSet("A");
    Sound.PlayEffect(3, 0, true, true, true, 0);
    Sound.LoadEffectSet("B");
    EXPECT_EQ(Sound.EffectCount, 1);
    EXPECT_EQ(Sound.FindEffect("four"), 1);
    EXPECT_EQ(Sound.FindEffect("Three"), -1);
    EXPECT_EQ(Audio.LiveVoices, 1); // the old set's buffers are gone, the playing one too
    EXPECT_FALSE(Sound.EffectPlaying(3));
    EXPECT_EQ(Log(), "");
}

TEST_F(SoundBanks, DamagedBanksKeepTheEffectsBeforeTheDamage) {
    const std::vector<uint8_t> good =
        EncodeSoundBank({{"First", ShortWave(50)}, {"Second", ShortWave(50)}, {"Third", ShortWave(50)}});
    const size_t directoryEnd = 4 + 3 * 16;
    auto patched = [&](size_t at, uint32_t v) {
        auto b = good;
        Put32(b, at, v);
        return b;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    size_t thirdImage = good.size() - ShortWave(50).size();
    std::vector<uint8_t> brokenSecond = good;
    brokenSecond[directoryEnd + ShortWave(50).size() + 8] = 'X'; // its "WAVE" spoilt

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t kept;
    } cases[] = {
        {"empty file", {}, 0},
        {"shorter than the count", {3, 0}, 0},
        {"more than 100 sounds", patched(0, 101), 0},
        {"negative count", patched(0, 0xFFFFFFFF), 0},
        {"count beyond the file", patched(0, 1000000), 0},
        {"file cut inside the directory", cut(4 + 16 + 10), 0},
        {"N larger than the file allows", patched(0, 60), 3},
        {"offset beyond the end", patched(4 + 16 + 12, uint32_t(good.size() + 100)), 1},
        {"negative offset", patched(4 + 16 + 12, 0xFFFFFFF0), 1},
        {"offset at the count", patched(4 + 2 * 16 + 12, 1), 2},
        {"last image truncated", cut(thirdImage + 30), 2},
        {"broken wave image", brokenSecond, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw("Bad.snd", c.bytes);
        CreateEmptyFile(LogFile);
        Sound.LoadSoundSet("Bad");
        EXPECT_EQ(Log(), LoadingError("Bad"));
        EXPECT_TRUE(Sound.Initialised);
        EXPECT_EQ(Sound.EffectCount, c.kept);
        const char* names[] = {"FIRST", "SECOND", "THIRD"};
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Sound.FindEffect(names[i]), i < c.kept ? i + 1 : -1);
        // The effects kept play.
        for (int32_t i = 1; i <= c.kept; ++i) {
            Sound.PlayEffect(i, 0, true, false, true, 0);
            EXPECT_TRUE(Sound.EffectPlaying(i));
        }
        Sound.PlayEffect(c.kept + 1, 0, true, false, true, 0); // beyond the count: nothing
        EXPECT_FALSE(Sound.EffectPlaying(c.kept + 1));

        // The effect set loader gives the same, through its own log line.
        CreateEmptyFile(LogFile);
        Sound.LoadEffectSet("Bad");
        EXPECT_EQ(Log(), LoadingError("Bad"));
        EXPECT_EQ(Sound.EffectCount, c.kept);
    }
}

TEST_F(SoundBanks, HundredSoundsIsTheLimit) {
    std::vector<TSoundBankItem> items;
    for (int i = 1; i <= 100; ++i) items.push_back({"S" + std::to_string(i), ShortWave(1)});
    WriteBank("Big.snd", items);
    Sound.LoadSoundSet("Big");
    EXPECT_EQ(Sound.EffectCount, 100);
    EXPECT_EQ(Sound.FindEffect("s100"), 100);
    Sound.PlayEffect(100, 0, true, false, true, 0);
    EXPECT_TRUE(Sound.EffectPlaying(100));
    // Indexes past the set do nothing (and read nothing past the table).
    for (int32_t index : {101, 1000, INT32_MAX, 0, -1, INT32_MIN}) {
        Sound.PlayEffect(index, 0, true, false, true, 0);
        Sound.StopEffect(index);
        EXPECT_FALSE(Sound.EffectPlaying(index));
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(SoundBanks, MissingBanks) {
    // The sound set raises the file error; the effect set logs it.
    EXPECT_THROW(Sound.LoadSoundSet("Nothing"), EInOutError);
    EXPECT_EQ(Sound.EffectCount, 0);
    EXPECT_EQ(Log(), "");
    WriteBank("FX.snd", {{"Boom", ShortWave(10)}});
    Sound.LoadSoundSet("FX");
    Sound.LoadEffectSet("Nothing");
    EXPECT_EQ(Log(), LoadingError("Nothing"));
    EXPECT_EQ(Sound.EffectCount, 0);
    EXPECT_EQ(Sound.FindEffect("Boom"), -1);
}

TEST_F(SoundBanks, SoundSetFreesMusicExtrasAndSlideSound) {
    WriteBank("FX.snd", {{"Boom", ShortWave(10)}});
    WriteBank("Music.snd", {{"Menu", ShortWave(100)}});
    Folder.Write("game/Data/WAV/Slide.wav", ShortWave(100));
    Sound.LoadSoundSet("FX");
    MusicListType list{};
    list[0].second = "Music:Menu";
    Sound.SetMusicList(list);
    Sound.SetExtraList(list);
    Sound.PlaySlideSound("Slide", 0, false, true, 0);
    EXPECT_EQ(Audio.LiveVoices, 4);
    Sound.LoadSoundSet("FX");
    EXPECT_EQ(Audio.LiveVoices, 1);
    EXPECT_EQ(Sound.Music[0].Name, "");
    EXPECT_EQ(Sound.Extras[0].Name, "");
    EXPECT_FALSE(Sound.SlideSound);
    EXPECT_EQ(Audio.OpenCount, 1); // the open device was kept
}

TEST_F(SoundBanks, ADeviceThatCannotOpenSwitchesSoundAndMusicOff) {
    Audio.FailOpen = true;
    // Not even the bank is looked at: this one does not exist.
    EXPECT_NO_THROW(Sound.LoadSoundSet("FX"));
    EXPECT_EQ(Settings.MusicOn, 0);
    EXPECT_EQ(Settings.SoundOn, 0);
    EXPECT_FALSE(Sound.Initialised);
    EXPECT_EQ(Settings.MusicVolume, 100); // the volumes stay for the settings file

    // The same without a device component at all.
    Settings.MusicOn = Settings.SoundOn = 1;
    DXSound = nullptr;
    EXPECT_NO_THROW(Sound.LoadSoundSet("FX"));
    EXPECT_EQ(Settings.MusicOn, 0);
    EXPECT_EQ(Settings.SoundOn, 0);
}

TEST_F(SoundBanks, WithoutADeviceOneLogLineSaysTheGameRunsWithoutSound) {
    Audio.FailOpen = true;
    // Start-up, a slide and the end of a movie each try the device again.
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_NO_THROW(Sound.LoadStartSounds());
    Sound.LoadSoundSet("FX");
    EXPECT_EQ(Log(), "The game runs without sound (no sound device: the headless device was told to fail)\r\n");
    // A device that opens later is used: the line stays the only one.
    Audio.FailOpen = false;
    WriteBank("FX.snd", {{"Boom", ShortWave(10)}});
    Sound.LoadSoundSet("FX");
    EXPECT_TRUE(Sound.Initialised);
    const std::string log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(SoundBanks, ReleaseClosesTheDeviceAndTheSetLoadsAgain) {
    WriteBank("FX.snd", {{"Boom", ShortWave(100)}});
    Sound.LoadSoundSet("FX");
    Sound.PlayEffect(1, 0, true, true, true, 0);
    Sound.ReleaseSound();
    EXPECT_FALSE(Sound.Initialised);
    EXPECT_EQ(Sound.EffectCount, 0);
    EXPECT_EQ(Audio.LiveVoices, 0);
    EXPECT_FALSE(Device.Initialized());
    // While released, the effect set has no device to load into: nothing, and no log line.
    Sound.LoadEffectSet("FX");
    EXPECT_EQ(Sound.EffectCount, 0);
    EXPECT_EQ(Log(), "");
    Sound.LoadSoundSet("FX");
    EXPECT_TRUE(Sound.Initialised);
    EXPECT_EQ(Audio.OpenCount, 2);
    Sound.PlayEffect(Sound.FindEffect("boom"), 0, true, false, true, 0);
    EXPECT_TRUE(Sound.EffectPlaying(1));
}

} // namespace
