// The 44-byte settings record "Vostrane.set": its fields, its byte layout (little-endian,
// no header) and the three presets of the configuration tool.
#pragma once

#include <array>
#include <cstdint>
#include <span>

constexpr int SettingsFileSize = 44;

struct SettingsType {
    int32_t BitCount = 24;   // display colour depth: 16 or 24 (32 passed on unchanged)
    int32_t Width = 800;     // battle display: 640x480, 800x600 or 1024x768
    int32_t Height = 600;
    int32_t Reserved12 = 0;  // read by nothing, kept as read
    uint8_t UnitAlpha = 1;   // units drawn with their per-pixel mask
    uint8_t Effects = 1;     // visual effects drawn
    uint8_t Details = 1;     // weather, light changes and animated scenery
    uint8_t Reserved19 = 0;
    int32_t SoundRate = 44100;
    int32_t SoundBits = 16;
    uint8_t SoundOption = 1;
    uint8_t MusicOn = 1;     // recomputed from MusicVolume at start
    uint8_t SoundOn = 1;     // recomputed from SoundVolume at start
    uint8_t Reserved31 = 1;
    int32_t MusicVolume = 100; // 0, or 30..100 in steps of 10
    int32_t SoundVolume = 100;
    int32_t Reserved40 = 100;
};

// The record from the first 44 bytes (the caller checks that there are that many).
SettingsType DecodeSettings(std::span<const uint8_t, SettingsFileSize> bytes);
std::array<uint8_t, SettingsFileSize> EncodeSettings(const SettingsType& settings);

enum class TSettingsPreset { Safe, Minimum, Optimal };
SettingsType SettingsPreset(TSettingsPreset preset);

// The start-up rule for one volume: rounded down to a multiple of 10 (toward zero); below
// 30 it becomes 0 and switches its part off, otherwise on.
void NormaliseVolume(int32_t& volume, uint8_t& on);
