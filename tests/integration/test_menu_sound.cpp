// The game as a sound card hears it: the game runs on its own SDL mixer with SDL's disk
// audio driver, which writes what the mixer's callback produces into a file in real time.
// The menu's click follows the volume rule; the menu's music sounds after the intro,
// skipped or watched, and a battle's after its countdown.
#include "GameHarness.h"

#include "app/UnitGlobal.h"
#include "app/UnitSettings.h"
#include "battlefield/UnitMap.h"
#include "media/UnitMovie.h"
#include "data/UnitFiles.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "platform/SdlAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

struct TMixedClick {
    int Peak = 0;          // of the whole recording
    int PeakBefore = 0;    // before the click
    size_t Samples = 0;
};

// Starts the game with the given effect volume and the music off, records the mix of the
// main menu for a moment, clicks its "Game menu" button and records on.
TMixedClick RecordClick(int soundVolume) {
    const std::string file = "/tmp/vostrane-disk-audio-" + std::to_string(::getpid()) + "-" +
                             std::to_string(soundVolume) + ".raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    SettingsType s = SettingsPreset(TSettingsPreset::Optimal);
    s.SoundVolume = soundVolume;
    s.MusicVolume = 0;
    auto bytes = EncodeSettings(s);
    TMixedClick result;
    size_t clickAt = 0;
    {
        TSdlAudio sdl;
        TGameHarness game(std::vector<uint8_t>(bytes.begin(), bytes.end()), sdl);
        EXPECT_TRUE(game.Start());
        EXPECT_TRUE(Sound.Initialised);
        game.Tick(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        clickAt = ReadFileBytes(file).size() / 2;
        const MenuRegion& button = Menu.Region(1, 5); // Game menu
        game.Click((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
        game.Tick(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        game.Stop();
    }
    std::vector<uint8_t> raw = ReadFileBytes(file);
    std::remove(file.c_str());
    result.Samples = raw.size() / 2;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        int v = std::abs(int(int16_t(uint16_t(raw[i] | (raw[i + 1] << 8)))));
        result.Peak = std::max(result.Peak, v);
        if (i / 2 < clickAt) result.PeakBefore = std::max(result.PeakBefore, v);
    }
    return result;
}

// The disk driver's recording: 16-bit samples, both channels.
struct TDiskRecording {
    TDiskRecording() {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", File.c_str(), 1);
    }
    ~TDiskRecording() { std::remove(File.c_str()); }
    // The samples written so far. The device opens the file afresh (empty) each time the
    // game opens it, after a video for one.
    size_t Samples() const { return FileSize(File) / 2; }
    // The loudest sample from sample From on, after ms of real time more.
    int PeakFrom(size_t from, int ms) const {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        std::vector<uint8_t> raw = ReadFileBytes(File);
        int peak = 0;
        for (size_t i = from * 2; i + 1 < raw.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(uint16_t(raw[i] | (raw[i + 1] << 8))))));
        return peak;
    }
    static size_t FileSize(const std::string& file) {
        std::error_code e;
        const auto n = std::filesystem::file_size(file, e);
        return e ? 0 : size_t(n);
    }
    const std::string File = "/tmp/vostrane-disk-music-" + std::to_string(::getpid()) + ".raw";
};

// The Optimal settings with the music at full volume and the effects off, so that what
// is heard is music alone.
std::vector<uint8_t> MusicOnlySettings() {
    SettingsType s = SettingsPreset(TSettingsPreset::Optimal);
    s.MusicVolume = 100;
    s.SoundVolume = 0;
    auto bytes = EncodeSettings(s);
    return {bytes.begin(), bytes.end()};
}

// What a listener takes for music: far above the mixer's silence.
constexpr int HeardPeak = 1000;

} // namespace

TEST(MenuSound, TheMenuMusicIsHeardAfterTheIntroSkippedOrWatched) {
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "skipped");
        TDiskRecording recording;
        TSdlAudio sdl;
        TGameHarness game(MusicOnlySettings(), sdl);
        if (watched) {
            // The video runs out on the test clock; the slide is ended by a key after a
            // few rounds of its loop.
            game.SkipCutScenes = false;
            const auto skipping = game.Backend.OnIdle;
            int waits = 0;
            game.Backend.OnIdle = [&game, &waits] {
                if (GameState != gsMovie || MoviePlayer.Playing || ++waits < 5) return;
                TPlatformEvent e;
                e.Type = TPlatformEvent::Kind::KeyDown;
                e.Key = VK_RETURN;
                game.Backend.Post(e);
            };
            ASSERT_TRUE(game.Start());
            for (int i = 0; i < 20 * 60 && GameState == gsMovie; ++i) game.Tick();
            game.Backend.OnIdle = skipping;
            EXPECT_GE(waits, 5) << "the slide was shown";
        } else {
            ASSERT_TRUE(game.Start());
        }
        ASSERT_EQ(GameState, gsMenu);
        game.Tick(2);
        const int peak = recording.PeakFrom(recording.Samples(), 600);
        std::printf("menu music after the intro %s: peak %d\n", watched ? "watched" : "skipped", peak);
        EXPECT_GT(peak, HeardPeak) << "the menu's music is heard";
        game.Stop();
    }
}

TEST(MenuSound, TheBattleMusicIsHeardAfterItsCountdown) {
    TDiskRecording recording;
    TSdlAudio sdl;
    TGameHarness game(MusicOnlySettings(), sdl);
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    game.ClickMenuRegion(2); // "New battle"
    ASSERT_TRUE(game.SettleMenu());
    game.ClickMenuRegion(12); // "Start": loading
    game.Tick(2);
    game.ClickMenuRegion(1); // "Start": the intro, then the battle
    for (int i = 0; i < 200 && !BattleRunning; ++i) game.Tick();
    ASSERT_TRUE(BattleRunning);
    ASSERT_GT(Map.MusicCountdown, 0);
    // The countdown runs on the game's clock, which stands still between ticks.
    const int waiting = recording.PeakFrom(recording.Samples(), 300);
    EXPECT_LT(waiting, 64) << "the menu's music stopped; the battle's waits for its countdown";
    for (int i = 0; i < 20 * 30 && Map.MusicCountdown > 0; ++i) game.Tick();
    ASSERT_EQ(Map.MusicCountdown, 0);
    const int playing = recording.PeakFrom(recording.Samples(), 700);
    std::printf("battle: peak %d during the countdown, %d after it\n", waiting, playing);
    EXPECT_GT(playing, HeardPeak) << "the battle's music is heard";
    game.Stop();
}

TEST(MenuSound, AClickIsHeardAtTheLevelOfTheVolumeRule) {
    const TMixedClick full = RecordClick(100);
    const TMixedClick low = RecordClick(30);
    ASSERT_GT(full.Samples, 44100u) << "the disk driver recorded less than half a second";
    EXPECT_LT(full.PeakBefore, 64) << "the menu is silent before the click with the music off";
    EXPECT_GT(full.Peak, 3000) << "the click is heard";
    // Volume 30 at level 0 plays at -24 dB: a gain of 10^(-2400/2000) against volume 100.
    ASSERT_EQ(EffectiveLevel(30, 0), -24);
    const double expected = std::pow(10.0, -2400.0 / 2000.0);
    const double measured = double(low.Peak) / double(full.Peak);
    std::printf("click peak at volume 100: %d, at volume 30: %d; ratio %.4f, rule %.4f\n", full.Peak,
                low.Peak, measured, expected);
    EXPECT_NEAR(measured, expected, expected * 0.05) << low.Peak << " / " << full.Peak;
}
