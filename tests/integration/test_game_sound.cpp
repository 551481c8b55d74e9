// The game's sound in the headless game on the open data set, read back from the sound
// object and the headless device: the music after the intro, a battle's music and the
// ambience of its ground after the countdown, the ambience's level on the sound options
// screen, and a machine without a sound device, which the error log mentions once.
#include "GameHarness.h"

#include "app/UnitGlobal.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "media/UnitMovie.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

TSoundBuffer* Track(const std::array<SoundSlotType, TrackSlotCount>& slots, const std::string& name) {
    for (const SoundSlotType& slot : slots)
        if (slot.Name == name) return slot.Buffer.get();
    return nullptr;
}

bool Playing(const TSoundBuffer* b) { return b && b->Playing(); }

// The intro watched to its end: the video runs out on the test clock, the slide waits a
// few rounds of its loop and is ended by Return.
// Afterwards cut-scenes are skipped again, as the harness does.
void WatchIntro(TGameHarness& game) {
    game.SkipCutScenes = false;
    const auto skipping = game.Backend.OnIdle;
    auto waits = std::make_shared<int>(0);
    game.Backend.OnIdle = [&game, waits] {
        if (GameState != gsMovie || MoviePlayer.Playing || ++*waits < 5) return;
        TPlatformEvent e;
        e.Type = TPlatformEvent::Kind::KeyDown;
        e.Key = VK_RETURN;
        game.Backend.Post(e);
    };
    const bool started = game.Start();
    for (int i = 0; i < 20 * 60 && started && GameState == gsMovie; ++i) game.Tick();
    game.Backend.OnIdle = skipping;
    game.SkipCutScenes = true;
    ASSERT_TRUE(started);
    ASSERT_GE(*waits, 5) << "the slide was shown and waited for";
    ASSERT_EQ(GameState, gsMenu);
}

// From the main menu through the battle list and the loading screen into the first
// battle, and on until its music's countdown is over.
void IntoTheFirstBattle(TGameHarness& game) {
    game.Tick(2);
    game.ClickMenuRegion(2); // "New battle"
    ASSERT_TRUE(game.SettleMenu());
    game.ClickMenuRegion(12); // "Start": loading
    ASSERT_EQ(Menu.MenuScreen, 19);
    game.Tick(2);
    game.ClickMenuRegion(1); // "Start": the intro, then the battle
    for (int i = 0; i < 200 && !BattleRunning; ++i) game.Tick();
    ASSERT_TRUE(BattleRunning);
    ASSERT_EQ(Ground.GroundName, "Field");
    for (int i = 0; i < 20 * 30 && Map.MusicCountdown > 0; ++i) game.Tick();
    ASSERT_EQ(Map.MusicCountdown, 0);
}

} // namespace

TEST(GameSound, TheMenuMusicPlaysAfterTheIntroSkippedOrWatched) {
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "skipped");
        TGameHarness game;
        if (watched) {
            ASSERT_NO_FATAL_FAILURE(WatchIntro(game));
        } else {
            ASSERT_TRUE(game.Start());
        }
        ASSERT_EQ(GameState, gsMenu);
        EXPECT_TRUE(Playing(Track(Sound.Music, "MUSIC:MENU")));
        EXPECT_NE(Track(Sound.Music, "MUSIC:BATTLE"), nullptr) << "the battle's music is at hand";
        game.Stop();
    }
}

TEST(GameSound, ABattlePlaysItsMusicAndTheAmbienceOfItsGroundAfterItsCountdown) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game));
    EXPECT_TRUE(Playing(Track(Sound.Music, "MUSIC:BATTLE")));
    EXPECT_FALSE(Playing(Track(Sound.Music, "MUSIC:MENU")));
    TSoundBuffer* ambience = Track(Sound.Extras, "EXTRA:FIELD");
    ASSERT_TRUE(Playing(ambience));
    EXPECT_EQ(ambience->Volume(), VolumeFull);
    // The ambience loops on through the battle, past the end of its track.
    game.Tick(20 * 30);
    EXPECT_TRUE(Playing(ambience));
}

TEST(GameSound, TheSoundOptionsSetTheLevelOfTheBattlesAmbience) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game));
    TSoundBuffer* ambience = Track(Sound.Extras, "EXTRA:FIELD");
    ASSERT_TRUE(Playing(ambience));
    game.KeyDown(VK_ESCAPE); // the game menu over the battle
    game.KeyUp(VK_ESCAPE);
    game.Tick();
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 3);
    game.ClickMenuRegion(1); // sound options
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 5);
    // Effects down step by step to off, then on again at the lowest level.
    const struct {
        int32_t region, volume;
    } steps[] = {{5, 90}, {5, 80}, {5, 70}, {5, 60}, {5, 50}, {5, 40}, {5, 30}, {5, 0}, {6, 30}, {6, 40}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.volume);
        game.ClickMenuRegion(s.region);
        ASSERT_EQ(Settings.SoundVolume, s.volume);
        EXPECT_EQ(ambience->Volume(), std::max(EffectiveLevel(s.volume, 0), -100) * 100);
        EXPECT_TRUE(ambience->Playing()) << "the level changes, the track runs on";
    }
    game.ClickMenuRegion(29); // back to the battle
    EXPECT_EQ(GameState, gsBattle);
    EXPECT_TRUE(Playing(ambience));
    EXPECT_EQ(ambience->Volume(), EffectiveLevel(40, 0) * 100);
}

TEST(GameSound, WithoutASoundDeviceOneLineOfTheLogSaysTheGameRunsSilent) {
    TGameHarness game;
    game.Audio.FailOpen = true;
    // Start-up, the intro's slide and its end, and the battle's intro all try the device.
    ASSERT_NO_FATAL_FAILURE(WatchIntro(game));
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstBattle(game));
    const std::vector<uint8_t> bytes = game.ReadFile(ErrorLogName);
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(log.rfind("The game runs without sound (", 0), 0u) << log;
    EXPECT_EQ(Settings.MusicOn, 0);
    EXPECT_EQ(Settings.SoundOn, 0);
}
