// The game's sounds: one object owning every sound buffer — the effects of the current
// sound set, ten music tracks, ten looping ambience ("extra") tracks and the slide-show
// sound — loaded from sound banks in SoundFolder and wave files in WaveFolder, gated by
// the MusicOn and SoundOn switches and scaled by the user's volumes.
#pragma once

#include "platform/DXSound.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

constexpr int32_t MaxEffects = 100;
constexpr int TrackSlotCount = 10;

// Ten entries; the second string of each pair is "Bank:Track" (the first is unused).
using MusicListType = std::array<std::pair<std::string, std::string>, TrackSlotCount>;

// The names the game's sound is built on: the effect set of start-up, the music tracks of
// the menu and of a battle, and the bank of the battles' ambience, whose track is named
// after the ground.
constexpr const char* StartSoundSetName = "FX";
constexpr const char* MenuMusicName = "Music:Menu";
constexpr const char* BattleMusicName = "Music:Battle";
constexpr const char* AmbienceBankName = "Extra";
// "Extra:" + the ground's name: the ambience entry of a battle on that ground.
std::string AmbienceName(const std::string& GroundName);
// The music list of start-up: the menu's and the battle's track in slots 1 and 2.
MusicListType StartMusicList();
// A list whose first slot is Entry, the others empty.
MusicListType SingleEntryList(const std::string& Entry);

struct SoundSlotType {
    std::string Name; // upper-cased and trimmed; empty for a free slot
    std::unique_ptr<TSoundBuffer> Buffer;
};

// The level for the device of a caller's Level (-100 silent .. 0 full) at a user volume
// (0, 30..100): Level - (Level + 100) x x^4 with x = (100 - UserVolume) / 100, in single
// precision, rounded to the nearest (halves to even) and capped at 0. Levels above 0 are
// not refused: a slide show plays at level 100 to be at full volume whatever the user's.
int32_t EffectiveLevel(int32_t UserVolume, int32_t Level);

class SoundDef {
public:
    SoundDef();
    ~SoundDef();
    SoundDef(const SoundDef&) = delete;
    SoundDef& operator=(const SoundDef&) = delete;

    // Opens the device (when it cannot be opened, MusicOn and SoundOn become false and
    // nothing else happens), loads the bank as the effect set and frees music, extras and
    // the slide sound. A missing bank raises EInOutError; a malformed one is logged, as
    // LoadEffectSet does, and the effects read before the fault stay.
    void LoadSoundSet(const std::string& Name);
    // The sound of start-up, loaded again wherever it was released for a video: the
    // effect set "FX" (LoadSoundSet, so the device is opened first) and the music list of
    // StartMusicList. Raises EInOutError for a missing bank, as those two do.
    void LoadStartSounds();
    // Replaces the effect set (only with SoundOn); any failure, a missing bank too, is
    // logged as "Loading error: " + SoundFolder + Name + ".snd".
    void LoadEffectSet(const std::string& Name);
    // The 1-based index of the effect of that name (trimmed, any case), or -1.
    int32_t FindEffect(const std::string& Name) const;
    // Pan -100..100, Level -100..0 (both clamped).
    void PlayEffect(int32_t Index, int32_t Pan, bool Force, bool Loop, bool Restart, int32_t Level);
    void StopEffect(int32_t Index);
    bool EffectPlaying(int32_t Index) const;
    void StopAllSounds();

    // Loads the tracks of the list (only with MusicOn). A missing or malformed bank raises
    // EInOutError; the tracks loaded before it stay.
    void SetMusicList(const MusicListType& List);
    // Starts the track of that name from its beginning, looping, and stops the others.
    void PlayMusic(const std::string& Name, int32_t Pan, int32_t Level);
    void StopAllMusic();
    void SetMusicLevel(const std::string& Name, int32_t Pan, int32_t Level);

    // The same for the ambience tracks (only with SoundOn, volume from SoundVolume).
    void SetExtraList(const MusicListType& List);
    void ClearExtras();
    void PlayExtra(const std::string& Name, int32_t Pan, bool Loop, bool Restart, int32_t Level);
    void StopAllExtras();
    void SetExtraLevel(const std::string& Name, int32_t Pan, int32_t Level);

    // Plays WaveFolder + Name + ".wav" (only with SoundOn); a missing file is not played,
    // a malformed one raises EInOutError.
    void PlaySlideSound(const std::string& Name, int32_t Pan, bool Loop, bool Restart, int32_t Level);
    bool SlideSoundPlaying() const;
    void StopSlideSound();

    // Stops and frees every buffer and closes the device.
    void ReleaseSound();

    bool Initialised = false; // the device was opened and the effect set loaded
    // The device could not be opened and the error log says so (once a run: every later
    // attempt fails the same way, and one line tells the player all there is).
    bool NoDeviceLogged = false;
    int32_t EffectCount = 0;
    std::array<SoundSlotType, MaxEffects> Effects; // index 1..100 is Effects[index - 1]
    std::array<SoundSlotType, TrackSlotCount> Music, Extras;
    std::unique_ptr<TSoundBuffer> SlideSound;

private:
    bool OpenDevice();
    bool DeviceOpen() const;
    void FreeEffects();
    bool LoadBankEffects(const std::string& Name);
    void LoadTrackList(std::array<SoundSlotType, TrackSlotCount>& Slots, const MusicListType& List);
};

extern SoundDef Sound;
