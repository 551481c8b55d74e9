// The menu's click as a sound card hears it: the game runs on its own SDL mixer with SDL's
// disk audio driver, which writes what the mixer's callback produces into a file, and the
// level of the click follows the volume rule.
#include "GameHarness.h"

#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitSettings.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "platform/SdlAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

} // namespace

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
