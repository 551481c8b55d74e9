// A battle's sound start as the map runs it on the headless device: the menu's music
// stops, the ground's ambience track of the ambience bank is loaded, and once the music's
// countdown is over the battle music and the ambience start from their beginnings, looping,
// each at its own user volume; grounds without a track of their own stay quiet, and a
// bank that cannot be read leaves the battle without its ambience, logged.
#include "SoundFixture.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "platform/Application.h"
#include "platform/HeadlessBackend.h"

namespace {

class BattleSound : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Application.Initialize(Backend); // the map's countdown reads the application's clock
        WriteBank("FX.snd", {{"Click", ShortWave(100)}});
        WriteBank("Music.snd", {{"Menu", ShortWave(1000)}, {"Battle", ShortWave(1000)}});
        WriteBank("Extra.snd", {{"Field", ShortWave(1000)}, {"Forest", ShortWave(1000)}});
        Sound.LoadStartSounds();
        Map = TMap();
        Map.BattleBank = "FX";
        Ground = TGround();
        Ground.GroundName = "Field";
    }
    // The device's clock and the game's move on together.
    void Advance(int64_t ms) {
        Clock.Advance(ms);
        Backend.TestClock.Advance(ms);
    }
    static TSoundBuffer* Track(const std::array<SoundSlotType, TrackSlotCount>& slots, const std::string& name) {
        for (const SoundSlotType& slot : slots)
            if (slot.Name == name) return slot.Buffer.get();
        return nullptr;
    }
    static bool Playing(const TSoundBuffer* b) { return b && b->Playing(); }

    THeadlessBackend Backend{"/nonexistent/vostrane"};
};

TEST_F(BattleSound, TheGroundsAmbienceStartsWithTheBattleMusicOnceTheCountdownIsOver) {
    Settings.SoundVolume = 70; // the ambience follows the effects' volume, the music its own
    Settings.MusicVolume = 30;
    Sound.PlayMusic("Music:Menu", 0, 0);
    Map.MusicDelay = Map.MusicCountdown = 2000;
    Map.StartBattleMusic();
    Map.StartBriefing(); // the countdown runs from here
    TSoundBuffer* ambience = Track(Sound.Extras, "EXTRA:FIELD");
    ASSERT_NE(ambience, nullptr) << "the ambience is loaded at the battle's start";
    EXPECT_FALSE(Playing(Track(Sound.Music, "MUSIC:MENU"))) << "the menu's music stops";
    EXPECT_FALSE(Playing(ambience));

    Advance(1950);
    Map.MapTick();
    EXPECT_FALSE(Playing(Track(Sound.Music, "MUSIC:BATTLE")));
    EXPECT_FALSE(Playing(Track(Sound.Extras, "EXTRA:FIELD")));
    Advance(50);
    Map.MapTick();
    ambience = Track(Sound.Extras, "EXTRA:FIELD");
    TSoundBuffer* music = Track(Sound.Music, "MUSIC:BATTLE");
    ASSERT_TRUE(Playing(music));
    ASSERT_TRUE(Playing(ambience));
    EXPECT_EQ(ambience->Position(), 0u);
    EXPECT_EQ(ambience->Volume(), EffectiveLevel(70, 0) * 100);
    EXPECT_EQ(music->Volume(), EffectiveLevel(30, 0) * 100);
    // Both loop: well past the end of their one second they still sound.
    Advance(1500);
    EXPECT_TRUE(Playing(ambience));
    EXPECT_TRUE(Playing(music));
    EXPECT_EQ(TTempFolder::Read(LogFile).size(), 0u);
}

TEST_F(BattleSound, EachGroundHasTheTrackOfItsNameOrNone) {
    const struct {
        const char* ground;
        const char* track; // the ambience that plays, "" for none
    } cases[] = {
        {"Forest", "EXTRA:FOREST"},
        {"forest", "EXTRA:FOREST"},   // found in any letter case
        {"Skirmish", ""},              // a ground the bank has no track for
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ground);
        Ground.GroundName = c.ground;
        Map.MusicCountdown = 0; // no delay: everything starts at once
        Map.StartBattleMusic();
        std::vector<std::string> playing;
        for (const SoundSlotType& slot : Sound.Extras)
            if (Playing(slot.Buffer.get())) playing.push_back(slot.Name);
        EXPECT_EQ(playing, *c.track ? std::vector<std::string>{c.track} : std::vector<std::string>{});
        EXPECT_TRUE(Playing(Track(Sound.Music, "MUSIC:BATTLE")));
    }
    EXPECT_EQ(TTempFolder::Read(LogFile).size(), 0u);
}

TEST_F(BattleSound, AnAmbienceBankThatCannotBeReadLeavesTheBattleWithItsMusicOnly) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes; // empty: no bank at all
    } cases[] = {
        {"missing", {}},
        {"cut short", {5, 0, 0, 0, 'x'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder.Write("game/" + std::string(ErrorLogName), std::vector<uint8_t>{});
        std::filesystem::remove(Folder.Path("game/Data/SND/Extra.snd"));
        if (!c.bytes.empty()) WriteRaw("Extra.snd", c.bytes);
        Map.MusicCountdown = 0;
        EXPECT_NO_THROW(Map.StartBattleMusic());
        EXPECT_TRUE(Playing(Track(Sound.Music, "MUSIC:BATTLE")));
        for (const SoundSlotType& slot : Sound.Extras) EXPECT_FALSE(Playing(slot.Buffer.get()));
        EXPECT_EQ(Log(), "Loading error: " + SoundFolder + "Extra.snd\r\n");
    }
}

TEST_F(BattleSound, WithEffectsSwitchedOffTheBattleHasNoAmbience) {
    Settings.SoundOn = 0;
    Map.MusicCountdown = 0;
    Map.StartBattleMusic();
    for (const SoundSlotType& slot : Sound.Extras) EXPECT_FALSE(slot.Buffer);
    EXPECT_TRUE(Playing(Track(Sound.Music, "MUSIC:BATTLE")));
}

} // namespace
