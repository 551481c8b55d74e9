// A game folder of the test's own with the sound object wired to a headless device on a
// test clock: banks are written there by the game's own bank writer, the error log exists
// and is read back, and the switches and volumes start at full.
#pragma once

#include "app/UnitGlobal.h"
#include "media/SoundBank.h"
#include "media/UnitSound.h"
#include "platform/Clock.h"
#include "platform/HeadlessAudio.h"

#include "../TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A PCM wave of the given frames; every byte of the data is fill.
inline std::vector<uint8_t> TestWave(uint32_t rate, uint32_t frames, uint16_t channels = 1,
                                     uint16_t bits = 8, uint8_t fill = 0x80) {
    TWaveFormat format;
    format.Channels = channels;
    format.SamplesPerSec = rate;
    format.BitsPerSample = bits;
    std::vector<uint8_t> data(size_t(frames) * channels * bits / 8, fill);
    return EncodeWave(format, data);
}

// 8000 frames a second of 8-bit mono: 8 bytes of position per millisecond.
inline std::vector<uint8_t> ShortWave(uint32_t ms) { return TestWave(8000, ms * 8); }

class SoundTest : public ::testing::Test {
protected:
    SoundTest() : Audio(Clock), Device(Audio) {}

    void SetUp() override {
        BuildFolderTable(Folder.Path("game"));
        LogFile = ExeFolder + ErrorLogName;
        Folder.Write("game/" + std::string(ErrorLogName), std::vector<uint8_t>{});
        Settings = SettingsType{};
        Settings.MusicOn = Settings.SoundOn = 1;
        Settings.MusicVolume = Settings.SoundVolume = 100;
        Sound.NoDeviceLogged = false; // each test's log is a run's
        DXSound = &Device;
    }
    void TearDown() override {
        Sound.ReleaseSound();
        DXSound = nullptr;
    }

    // Writes Data/SND/<file> with the bank of the items.
    void WriteBank(const std::string& file, const std::vector<TSoundBankItem>& items) {
        WriteRaw(file, EncodeSoundBank(items));
    }
    void WriteRaw(const std::string& file, const std::vector<uint8_t>& bytes) {
        Folder.Write("game/Data/SND/" + file, bytes);
    }
    std::string Log() const {
        auto bytes = TTempFolder::Read(LogFile);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string LoadingError(const std::string& name) const {
        return "Loading error: " + SoundFolder + name + ".snd\r\n";
    }

    TTempFolder Folder;
    TTestClock Clock;
    THeadlessAudio Audio;
    TDXSound Device;
};
