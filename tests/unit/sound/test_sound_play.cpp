// Playing effects, music, ambience and slide sounds on the headless device with the test
// clock: the louder-instance and just-started rules, levels and pans as the device gets
// them, the music list's rules, and the two switches.
#include "SoundFixture.h"

#include "data/ByteReader.h"
#include "data/UnitErrors.h"

namespace {

// 8 kHz 8-bit mono with an 18-byte format chunk whose extra-size field is extra.
std::vector<uint8_t> WaveWithExtraSize(uint16_t extra, uint32_t ms) {
    TByteWriter w;
    uint32_t size = ms * 8;
    w.Bytes(std::span(reinterpret_cast<const uint8_t*>("RIFF"), 4));
    w.U32(4 + 8 + 18 + 8 + size);
    w.Bytes(std::span(reinterpret_cast<const uint8_t*>("WAVEfmt "), 8));
    w.U32(18);
    w.U16(1);
    w.U16(1);
    w.U32(8000);
    w.U32(8000);
    w.U16(1);
    w.U16(8);
    w.U16(extra);
    w.Bytes(std::span(reinterpret_cast<const uint8_t*>("data"), 4));
    w.U32(size);
    w.Zeros(size);
    return w.Result();
}

class SoundPlay : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        WriteBank("FX.snd", {{"Long", ShortWave(1000)}, {"Short", ShortWave(100)}, {"Extra", WaveWithExtraSize(80, 1000)}});
        WriteBank("Music.snd", {{"Menu", ShortWave(1000)}, {"Battle", ShortWave(1000)}, {"NoData", {}}});
        WriteBank("Extra.snd", {{"Grass", ShortWave(1000)}, {"Snow", ShortWave(1000)}});
        Sound.LoadSoundSet("FX");
    }
    TSoundBuffer& Effect(int32_t index) { return *Sound.Effects[index - 1].Buffer; }
    static MusicListType List(std::initializer_list<const char*> entries) {
        MusicListType list{};
        int k = 0;
        for (const char* e : entries) list[k++].second = e;
        return list;
    }
    std::vector<std::string> MusicNames() const {
        std::vector<std::string> names;
        for (const SoundSlotType& slot : Sound.Music) names.push_back(slot.Name);
        return names;
    }
};

TEST_F(SoundPlay, EffectLevelsAndPansReachTheDevice) {
    struct Case {
        int32_t soundVolume, pan, level, volume, devicePan;
    } cases[] = {
        {100, 0, -30, -3000, 0},       // passed as level x 100
        {30, 0, 0, -2400, 0},          // 0.7^4 = 0.2401
        {100, 50, 0, 0, 5000},
        {100, 300, 20, 0, 10000},      // pan and level clamped
        {100, -300, -500, -10000, -10000},
        {50, -100, -92, -9200, -10000}, // -92.5 rounds to the even -92
    };
    for (const Case& c : cases) {
        Settings.SoundVolume = c.soundVolume;
        Sound.StopEffect(1);
        Sound.PlayEffect(1, c.pan, true, false, true, c.level);
        EXPECT_TRUE(Effect(1).Playing());
        EXPECT_EQ(Effect(1).Volume(), c.volume) << c.soundVolume << " " << c.level;
        EXPECT_EQ(Effect(1).Pan(), c.devicePan) << c.pan;
    }
}

TEST_F(SoundPlay, ALouderInstanceKeepsSoundingUnlessForced) {
    Sound.PlayEffect(1, 0, false, false, true, -30);
    Clock.Advance(100);
    EXPECT_EQ(Effect(1).Position(), 800u);
    // Quieter or as loud: the sounding instance is left alone.
    for (int32_t level : {-50, -30}) {
        Sound.PlayEffect(1, 70, false, false, true, level);
        EXPECT_EQ(Effect(1).Volume(), -3000);
        EXPECT_EQ(Effect(1).Pan(), 0);
        EXPECT_EQ(Effect(1).Position(), 800u);
    }
    // Louder: started again from the beginning.
    Sound.PlayEffect(1, 70, false, false, true, -10);
    EXPECT_EQ(Effect(1).Volume(), -1000);
    EXPECT_EQ(Effect(1).Pan(), 7000);
    EXPECT_EQ(Effect(1).Position(), 0u);
    // Forced, but it has only just started: left alone as well.
    Sound.PlayEffect(1, 0, true, false, true, -80);
    EXPECT_EQ(Effect(1).Volume(), -1000);
    // Forced a moment later, without restart: the new level, the position runs on.
    Clock.Advance(50);
    Sound.PlayEffect(1, 0, true, false, false, -80);
    EXPECT_EQ(Effect(1).Volume(), -8000);
    EXPECT_EQ(Effect(1).Position(), 400u);
    Clock.Advance(10);
    EXPECT_EQ(Effect(1).Position(), 480u);
}

TEST_F(SoundPlay, AnEqualInstanceAtAReducedUserVolumeIsLeftAlone) {
    // Both the sounding instance and the new call are scaled by the user's volume: an
    // instance started at level 0 (-2400 at volume 30) is as loud as a new call at level 0.
    Settings.SoundVolume = 30;
    Sound.PlayEffect(1, 0, false, false, true, 0);
    Clock.Advance(100);
    Sound.PlayEffect(1, 0, false, false, true, 0);
    EXPECT_EQ(Effect(1).Position(), 800u);
    Sound.PlayEffect(1, 0, false, false, true, -10); // quieter
    EXPECT_EQ(Effect(1).Position(), 800u);
    EXPECT_EQ(Effect(1).Volume(), -2400);
}

TEST_F(SoundPlay, JustStartedMeansWithinATenthOfTheExtraSizeField) {
    // Extra size 80: positions up to 8 bytes (1 ms) count as the beginning.
    Sound.PlayEffect(3, 0, true, false, true, -50);
    Clock.Advance(1);
    Sound.PlayEffect(3, 0, true, false, true, 0);
    EXPECT_EQ(Effect(3).Volume(), -5000);
    Clock.Advance(1);
    Sound.PlayEffect(3, 0, true, false, true, 0);
    EXPECT_EQ(Effect(3).Volume(), 0);
    EXPECT_EQ(Effect(3).Position(), 0u);
}

TEST_F(SoundPlay, LoopingEffectsAndStopping) {
    Sound.PlayEffect(2, 20, true, true, true, 0);
    Clock.Advance(250);
    EXPECT_TRUE(Sound.EffectPlaying(2));
    EXPECT_EQ(Effect(2).Position(), 400u);
    Sound.StopEffect(2);
    EXPECT_FALSE(Sound.EffectPlaying(2));
    EXPECT_EQ(Effect(2).Volume(), VolumeSilent);
    EXPECT_EQ(Effect(2).Pan(), 0);
    // Once: ends by itself.
    Sound.PlayEffect(2, 0, true, false, true, 0);
    Clock.Advance(99);
    EXPECT_TRUE(Sound.EffectPlaying(2));
    Clock.Advance(1);
    EXPECT_FALSE(Sound.EffectPlaying(2));
}

TEST_F(SoundPlay, MusicListRules) {
    struct Case {
        const char* what;
        MusicListType list;
        std::vector<std::string> slots;
    } cases[] = {
        {"start-up list", List({"Music:Menu", "Music:Battle"}), {"MUSIC:MENU", "MUSIC:BATTLE"}},
        {"empty entries are skipped, slots keep their places",
         List({"", "   ", " music : menu "}), {"", "", "MUSIC : MENU"}},
        {"an entry without a colon ends the list",
         List({"Music:Menu", "Battle", "Music:Battle"}), {"MUSIC:MENU"}},
        {"an empty track ends the list", List({"Music:", "Music:Battle"}), {}},
        {"an empty bank name ends the list", List({" :Menu", "Music:Battle"}), {}},
        {"an unknown track leaves its slot empty", List({"Music:Nothing", "Music:Battle"}), {"", "MUSIC:BATTLE"}},
        {"a track without data leaves its slot empty", List({"Music:NoData", "Music:Menu"}), {"", "MUSIC:MENU"}},
        {"the last slot", List({"", "", "", "", "", "", "", "", "", "Music:Battle"}),
         {"", "", "", "", "", "", "", "", "", "MUSIC:BATTLE"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sound.SetMusicList(c.list);
        c.slots.resize(TrackSlotCount);
        EXPECT_EQ(MusicNames(), c.slots);
        for (const SoundSlotType& slot : Sound.Music) EXPECT_EQ(slot.Name.empty(), !slot.Buffer);
    }
    EXPECT_EQ(Audio.LiveVoices, 3 + 1); // the effects and the one track of the last list
}

TEST_F(SoundPlay, MusicListBankFaultsRaiseAndKeepTheTracksBefore) {
    EXPECT_THROW(Sound.SetMusicList(List({"Music:Menu", "Nothing:Menu", "Music:Battle"})), EInOutError);
    EXPECT_EQ(Sound.Music[0].Name, "MUSIC:MENU");
    EXPECT_EQ(Sound.Music[2].Name, "");
    std::vector<uint8_t> bad = EncodeSoundBank({{"Menu", ShortWave(10)}});
    bad[4 + 16 + 8] = 'X'; // the wave is not "WAVE"
    WriteRaw("Bad.snd", bad);
    EXPECT_THROW(Sound.SetMusicList(List({"Music:Battle", "Bad:Menu"})), EInOutError);
    EXPECT_EQ(Sound.Music[0].Name, "MUSIC:BATTLE");
    EXPECT_FALSE(Sound.Music[1].Buffer);
    WriteRaw("Short.snd", {5, 0, 0, 0});
    EXPECT_THROW(Sound.SetMusicList(List({"Short:Menu"})), EInOutError);
}

TEST_F(SoundPlay, PlayMusicStartsFromTheBeginningLoopingAndStopsTheOthers) {
    Settings.MusicVolume = 30;
    Sound.SetMusicList(List({"Music:Menu", "Music:Battle", "Music:Menu"}));
    TSoundBuffer& menu = *Sound.Music[0].Buffer;
    TSoundBuffer& battle = *Sound.Music[1].Buffer;
    TSoundBuffer& menuAgain = *Sound.Music[2].Buffer;
    Sound.PlayMusic(" music:menu", 0, 0);
    EXPECT_TRUE(menu.Playing());
    EXPECT_FALSE(menuAgain.Playing()); // the lowest slot of that name wins
    EXPECT_EQ(menu.Volume(), -2400);   // scaled by the music volume
    Clock.Advance(2500);               // looping
    EXPECT_TRUE(menu.Playing());
    EXPECT_EQ(menu.Position(), 4000u);
    // The same track again starts from its beginning.
    Sound.PlayMusic("Music:Menu", 0, 0);
    EXPECT_EQ(menu.Position(), 0u);
    Sound.PlayMusic("Music:Battle", -150, -10);
    EXPECT_TRUE(battle.Playing());
    EXPECT_EQ(battle.Pan(), -10000);
    EXPECT_FALSE(menu.Playing());
    EXPECT_EQ(menu.Volume(), VolumeSilent);
    // Unknown and empty names do nothing.
    Sound.PlayMusic("Music:Nothing", 0, 0);
    Sound.PlayMusic("  ", 0, 0);
    EXPECT_TRUE(battle.Playing());
    // A level change sets only pan and volume.
    Clock.Advance(100);
    Sound.SetMusicLevel("music:battle", 40, -50);
    EXPECT_EQ(battle.Pan(), 4000);
    EXPECT_EQ(battle.Volume(), EffectiveLevel(30, -50) * 100);
    EXPECT_EQ(battle.Position(), 800u);
    Sound.SetMusicLevel("music:menu", 0, 0);
    EXPECT_FALSE(menu.Playing());
    Sound.StopAllMusic();
    EXPECT_FALSE(battle.Playing());
}

TEST_F(SoundPlay, ExtrasRestartLoopAndStopTheOthers) {
    Sound.SetExtraList(List({"Extra:Grass", "Extra:Snow"}));
    TSoundBuffer& grass = *Sound.Extras[0].Buffer;
    TSoundBuffer& snow = *Sound.Extras[1].Buffer;
    Sound.PlayExtra("Extra:Grass", 0, true, true, 0);
    Clock.Advance(1500);
    EXPECT_TRUE(grass.Playing());
    EXPECT_EQ(grass.Position(), 4000u);
    // Without restart it runs on where it is.
    Sound.PlayExtra("extra:grass", 0, true, false, -20);
    EXPECT_EQ(grass.Position(), 4000u);
    EXPECT_EQ(grass.Volume(), -2000);
    // Restart without loop: back to the beginning, then it ends.
    Sound.PlayExtra("Extra:Grass", 0, false, true, 0);
    EXPECT_EQ(grass.Position(), 0u);
    Clock.Advance(1000);
    EXPECT_FALSE(grass.Playing());
    Sound.PlayExtra("Extra:Grass", 0, true, true, 0);
    Sound.PlayExtra("Extra:Snow", 0, true, true, 0);
    EXPECT_TRUE(snow.Playing());
    EXPECT_FALSE(grass.Playing());
    Settings.SoundVolume = 50;
    Sound.SetExtraLevel("Extra:Snow", 0, -12);
    EXPECT_EQ(snow.Volume(), -1800);
    Sound.ClearExtras();
    EXPECT_FALSE(Sound.Extras[1].Buffer);
    EXPECT_EQ(Sound.Extras[1].Name, "");
}

TEST_F(SoundPlay, SlideSounds) {
    Folder.Write("game/Data/WAV/SLIDE1.WAV", ShortWave(200));
    Folder.Write("game/Data/WAV/Slide2.wav", ShortWave(200));
    Settings.SoundVolume = 30;
    // Level 100 is full volume whatever the user's volume.
    Sound.PlaySlideSound("Slide1", 0, false, true, 100);
    ASSERT_TRUE(Sound.SlideSound);
    EXPECT_EQ(Sound.SlideSound->Volume(), 0);
    EXPECT_TRUE(Sound.SlideSoundPlaying());
    // A new one replaces the playing one.
    Sound.PlaySlideSound("slide2", 0, false, true, 0);
    EXPECT_EQ(Sound.SlideSound->Volume(), -2400);
    EXPECT_EQ(Audio.LiveVoices, 3 + 1);
    Clock.Advance(200);
    EXPECT_FALSE(Sound.SlideSoundPlaying());
    // One that has ended is freed when the next comes.
    Sound.PlaySlideSound("Slide1", 0, true, true, 0);
    EXPECT_EQ(Audio.LiveVoices, 3 + 1);
    Clock.Advance(500);
    EXPECT_TRUE(Sound.SlideSoundPlaying());
    Sound.StopSlideSound();
    EXPECT_FALSE(Sound.SlideSoundPlaying());
    // A missing wave is not played, without an error; a malformed one raises.
    EXPECT_NO_THROW(Sound.PlaySlideSound("Missing", 0, false, true, 0));
    Folder.Write("game/Data/WAV/Bad.wav", std::vector<uint8_t>{'R', 'I', 'F', 'F'});
    EXPECT_THROW(Sound.PlaySlideSound("Bad", 0, false, true, 0), EInOutError);
    Sound.PlaySlideSound("Slide1", 0, false, true, 0);
    Sound.StopAllSounds();
    EXPECT_FALSE(Sound.SlideSound);
}

TEST_F(SoundPlay, SwitchedOffPartsStartNothing) {
    Sound.SetMusicList(List({"Music:Menu"}));
    Sound.SetExtraList(List({"Extra:Grass"}));
    Folder.Write("game/Data/WAV/Slide.wav", ShortWave(200));
    Settings.SoundOn = 0;
    EXPECT_EQ(Sound.FindEffect("Long"), -1);
    Sound.PlayEffect(1, 0, true, true, true, 0);
    EXPECT_FALSE(Effect(1).Playing());
    EXPECT_FALSE(Sound.EffectPlaying(1));
    Sound.PlayExtra("Extra:Grass", 0, true, true, 0);
    EXPECT_FALSE(Sound.Extras[0].Buffer->Playing());
    Sound.PlaySlideSound("Slide", 0, false, true, 0);
    EXPECT_FALSE(Sound.SlideSound);
    // The loaders leave what is loaded as it is.
    Sound.LoadEffectSet("Music");
    Sound.SetExtraList(List({"Extra:Snow"}));
    EXPECT_EQ(Sound.EffectCount, 3);
    EXPECT_EQ(Sound.Extras[0].Name, "EXTRA:GRASS");
    EXPECT_EQ(Log(), "");
    // Music goes on with its own switch.
    Sound.PlayMusic("Music:Menu", 0, 0);
    EXPECT_TRUE(Sound.Music[0].Buffer->Playing());

    Settings.MusicOn = 0;
    Sound.StopAllMusic();
    Sound.PlayMusic("Music:Menu", 0, 0);
    EXPECT_FALSE(Sound.Music[0].Buffer->Playing());
    Sound.SetMusicList(List({"Music:Battle"}));
    EXPECT_EQ(Sound.Music[0].Name, "MUSIC:MENU");
}

TEST_F(SoundPlay, SoundsSwitchedOffWhilePlayingCanStillBeSilenced) {
    // The options screen switches a part off while its sounds play, then stops them and
    // applies the new (zero) volume: that must reach the buffers.
    Sound.SetMusicList(List({"Music:Menu"}));
    Sound.SetExtraList(List({"Extra:Grass"}));
    Sound.PlayEffect(1, 0, true, true, true, 0);
    Sound.PlayEffect(2, 0, true, true, true, 0);
    Sound.PlayMusic("Music:Menu", 0, 0);
    Sound.PlayExtra("Extra:Grass", 0, true, true, 0);
    Settings.SoundOn = 0;
    Settings.SoundVolume = 0;
    Settings.MusicOn = 0;
    Settings.MusicVolume = 0;
    Sound.SetExtraLevel("Extra:Grass", 0, 0);
    EXPECT_EQ(Sound.Extras[0].Buffer->Volume(), VolumeSilent);
    Sound.SetMusicLevel("Music:Menu", 0, 0);
    EXPECT_EQ(Sound.Music[0].Buffer->Volume(), VolumeSilent);
    Sound.StopEffect(1);
    EXPECT_FALSE(Effect(1).Playing());
    Sound.StopAllMusic();
    EXPECT_FALSE(Sound.Music[0].Buffer->Playing());
    Sound.StopAllSounds();
    EXPECT_FALSE(Effect(2).Playing());
    EXPECT_FALSE(Sound.Extras[0].Buffer->Playing());
    // And the device is closed at the end even with both switches off.
    Sound.ReleaseSound();
    EXPECT_FALSE(Device.Initialized());
    EXPECT_EQ(Audio.LiveVoices, 0);
}

} // namespace
