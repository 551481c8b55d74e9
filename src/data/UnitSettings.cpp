// Byte layout of the settings file and the configuration tool's presets.
#include "data/UnitSettings.h"

#include "data/ByteReader.h"

// The reader moves on with each call, so the order of these statements is the file format. Four
// integers fill bytes 0 to 15, four single bytes 16 to 19, and so on, which puts Reserved31 at
// offset 31 and Reserved40 at 40. Values are returned as read, with no range check.
SettingsType DecodeSettings(std::span<const uint8_t, SettingsFileSize> bytes) {
    TByteReader r(bytes);
    SettingsType s;
    s.BitCount = r.I32();
    s.Width = r.I32();
    s.Height = r.I32();
    s.Reserved12 = r.I32();
    s.UnitAlpha = r.U8();
    s.Effects = r.U8();
    s.Details = r.U8();
    s.Reserved19 = r.U8();
    s.SoundRate = r.I32();
    s.SoundBits = r.I32();
    s.SoundOption = r.U8();
    s.MusicOn = r.U8();
    s.SoundOn = r.U8();
    s.Reserved31 = r.U8();
    s.MusicVolume = r.I32();
    s.SoundVolume = r.I32();
    s.Reserved40 = r.I32();
    return s;
}

// Mirrors DecodeSettings field by field; a change of order or width in one must be made in the
// other.
std::array<uint8_t, SettingsFileSize> EncodeSettings(const SettingsType& s) {
    TByteWriter w;
    w.I32(s.BitCount);
    w.I32(s.Width);
    w.I32(s.Height);
    w.I32(s.Reserved12);
    w.U8(s.UnitAlpha);
    w.U8(s.Effects);
    w.U8(s.Details);
    w.U8(s.Reserved19);
    w.I32(s.SoundRate);
    w.I32(s.SoundBits);
    w.U8(s.SoundOption);
    w.U8(s.MusicOn);
    w.U8(s.SoundOn);
    w.U8(s.Reserved31);
    w.I32(s.MusicVolume);
    w.I32(s.SoundVolume);
    w.I32(s.Reserved40);
    std::array<uint8_t, SettingsFileSize> out{};
    // Nine integers and eight single bytes make exactly the 44 bytes this copy relies on.
    for (size_t i = 0; i < out.size(); ++i) out[i] = w.Result()[i];
    return out;
}

SettingsType SettingsPreset(TSettingsPreset preset) {
    // Each case below overrides only what differs from the member defaults, so Minimum keeps
    // 24-bit colour and sound at 100.
    SettingsType s; // the Optimal preset
    switch (preset) {
    case TSettingsPreset::Safe:
        s.BitCount = 16;
        s.Width = 640;
        s.Height = 480;
        s.UnitAlpha = 0;
        s.MusicOn = 0;
        s.SoundOn = 0;
        s.Reserved31 = 0;
        s.MusicVolume = 0;
        s.SoundVolume = 0;
        s.Reserved40 = 0;
        break;
    case TSettingsPreset::Minimum:
        s.Width = 640;
        s.Height = 480;
        s.UnitAlpha = 0;
        s.MusicOn = 0;
        s.MusicVolume = 0;
        break;
    case TSettingsPreset::Optimal: break;
    }
    return s;
}

// For example 37 becomes 30 and on, while 29 becomes 20 and then 0 and off. Negative values also
// end at 0; there is no upper limit.
void NormaliseVolume(int32_t& volume, uint8_t& on) {
    volume = (volume / 10) * 10;
    if (volume >= 30) {
        on = 1;
    } else {
        volume = 0;
        on = 0;
    }
}
