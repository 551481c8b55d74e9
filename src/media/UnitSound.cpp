// The sound object: loading sound sets and track lists from banks, the effect, music,
// ambience and slide-show operations, and the volume rule.
//
// The switches gate what starts sounds (loading, finding, playing). Stopping, setting a
// level and releasing act on whatever buffers exist whatever the switches say: the options
// screen turns a switch off while its sounds play, and they must still be silenced.
#include "media/UnitSound.h"

#include "app/UnitGlobal.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitUtils.h"
#include "media/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <exception>

// Loads sounds from bank files into buffers and plays them at a level scaled by the user's volume.
// Effects are reached by a 1-based index from FindEffect, music and extras by their "bank:track"
// name, and the slide sound is a single buffer of its own. LoadSoundSet opens the device and
// empties the music and extra slots, so track lists must be set after it. ReleaseSound frees the
// buffers and closes the device, and LoadStartSounds brings both back.
SoundDef Sound;

namespace {

// Bank names and requested names both pass through here, so " Boom " and "BOOM" are the same
// effect.
std::string NameKey(const std::string& s) { return UpperText(TrimLine(s)); }

// A level from EffectiveLevel (at most 0) in hundredths of a decibel, -10000..0.
int32_t DeviceVolume(int32_t level) { return std::max(level, -100) * 100; }

int32_t DevicePan(int32_t pan) { return std::clamp(pan, -100, 100) * 100; }

// Leaves the buffer centred and at silent volume as well as stopped, so whoever starts it again
// must set pan and volume, as the play methods do.
void Silence(TSoundBuffer& buffer) {
    buffer.SetPan(PanCenter);
    buffer.SetVolume(VolumeSilent);
    buffer.Stop();
}

void FreeSlots(std::array<SoundSlotType, TrackSlotCount>& slots) {
    for (SoundSlotType& slot : slots) {
        slot.Buffer.reset();
        slot.Name.clear();
    }
}

void SilenceSlots(std::array<SoundSlotType, TrackSlotCount>& slots) {
    for (SoundSlotType& slot : slots)
        if (slot.Buffer) Silence(*slot.Buffer);
}

// The slot whose name equals the trimmed, upper-cased Name (the lowest wins), or -1.
int FindSlot(const std::array<SoundSlotType, TrackSlotCount>& slots, const std::string& Name) {
    // The stored name is the whole upper-cased list entry, so Name must carry the bank too:
    // "bank:track", with the same spacing around the colon.
    std::string key = NameKey(Name);
    if (key.empty()) return -1;
    for (int k = 0; k < TrackSlotCount; ++k)
        if (slots[k].Buffer && TrimLine(slots[k].Name) == key) return k;
    return -1;
}

// Changes pan and volume only and neither starts nor stops the track; a name that is not loaded is
// ignored.
void SetSlotLevel(std::array<SoundSlotType, TrackSlotCount>& slots, const std::string& Name, int32_t Pan,
                  int32_t Level, int32_t UserVolume) {
    int k = FindSlot(slots, Name);
    if (k < 0) return;
    slots[k].Buffer->SetPan(DevicePan(Pan));
    slots[k].Buffer->SetVolume(DeviceVolume(EffectiveLevel(UserVolume, Level)));
}

} // namespace

// Yields the "bank:track" form that LoadTrackList splits at the first colon.
std::string AmbienceName(const std::string& GroundName) {
    return std::string(AmbienceBankName) + ":" + GroundName;
}

// The slots beyond these two stay empty strings, which LoadTrackList skips.
MusicListType StartMusicList() {
    MusicListType list{};
    list[0].second = MenuMusicName;
    list[1].second = BattleMusicName;
    return list;
}

MusicListType SingleEntryList(const std::string& Entry) {
    MusicListType list{};
    list[0].second = Entry;
    return list;
}

// The user's volume takes away a share of the distance to silence that grows with the fourth power
// of the missing volume. At Level 0, volume 100 gives 0, volume 50 gives 0 - 100 * 0.0625 = -6.25,
// rounded to -6, and volume 0 gives -100.
int32_t EffectiveLevel(int32_t UserVolume, int32_t Level) {
    float x = float((100.0 - double(UserVolume)) / 100.0);
    float x4 = x * x * x * x;
    // Widened to 64 bits so that adding 100 to a very large Level cannot overflow.
    float range = float(int64_t(Level) + 100);
    // A silent level stays silent even when a wild volume makes x^4 infinite.
    float result = range == 0.0f ? float(Level) : float(Level) - range * x4;
    if (std::isnan(result)) result = -100.0f;
    // Converting a float outside the int32 range is undefined, so the value is bounded before the
    // cast.
    result = std::clamp(result, -1.0e9f, 1.0e9f);
    // Levels above 0 are accepted but capped: Level 100 at volume 50 gives 87.5 and ends as 0.
    return std::min(int32_t(std::nearbyint(result)), int32_t(0));
}

SoundDef::SoundDef() = default;
SoundDef::~SoundDef() = default;

bool SoundDef::DeviceOpen() const { return DXSound && DXSound->Initialized(); }

// Every call tries the device again, but a failure is logged only the first time. Only ESoundError
// counts as a missing device; other exceptions pass to the caller.
bool SoundDef::OpenDevice() {
    std::string reason = "there is no sound device component";
    if (DXSound) {
        try {
            DXSound->Initialize();
            return true;
        } catch (const ESoundError& e) {
            reason = e.what();
        }
    }
    if (!NoDeviceLogged) {
        NoDeviceLogged = true;
        // A log that cannot be written must not stop a game that runs silent anyway.
        try {
            WriteErrorLog("The game runs without sound (" + reason + ")");
        } catch (const std::exception&) {
        }
    }
    return false;
}

// With the count at 0, PlayEffect and StopEffect refuse indexes taken from the old set. Once
// another set is loaded an old index may mean a different sound, so indexes must be looked up
// again.
void SoundDef::FreeEffects() {
    EffectCount = 0;
    for (SoundSlotType& effect : Effects) {
        effect.Buffer.reset();
        effect.Name.clear();
    }
}

// Reads the bank into the effect slots, in bank order. A missing bank raises EInOutError;
// for a malformed one it returns false, the effects read before the fault loaded and
// counted. An entry without data is an effect with its name and no buffer.
bool SoundDef::LoadBankEffects(const std::string& Name) {
    std::vector<uint8_t> bytes = ReadFileBytes(SoundFolder + Name + ".snd");
    TSoundBankReader bank(bytes);
    int32_t count = 0;
    if (!bank.ReadCount(count)) return false;
    // ReadCount has limited count to 100, which is the bound on the slots written below.
    for (int32_t i = 0; i < count; ++i) {
        TSoundBankEntry entry;
        if (!bank.ReadEntry(i, entry)) return false;
        std::unique_ptr<TSoundBuffer> buffer;
        if (entry.Offset != 0) {
            std::span<const uint8_t> image;
            if (!bank.SoundImage(entry.Offset, image) || !DXSound) return false;
            buffer = std::make_unique<TSoundBuffer>(*DXSound);
            try {
                buffer->LoadFromMemory(image);
            } catch (const ESoundError&) {
                return false;
            }
        }
        Effects[i].Name = NameKey(entry.Name);
        Effects[i].Buffer = std::move(buffer);
        // Raised only after the slot is complete: a fault at i = 3 leaves EffectCount at 3 and the
        // first three effects usable.
        EffectCount = i + 1;
    }
    return true;
}

// Without a device both switches go off, which makes later loading and playing calls return early.
// A malformed bank is logged and the set still counts as initialised, but a missing one raises
// before Extras, Music and Initialised are touched.
void SoundDef::LoadSoundSet(const std::string& Name) {
    if (!OpenDevice()) {
        Settings.MusicOn = 0;
        Settings.SoundOn = 0;
        return;
    }
    FreeEffects();
    if (!LoadBankEffects(Name)) WriteErrorLog(LoadingErrorLine(SoundFolder + Name + ".snd"));
    FreeSlots(Extras);
    FreeSlots(Music);
    SlideSound.reset();
    Initialised = true;
}

// The music list must come second, since LoadSoundSet frees the music slots. If the device failed
// to open, MusicOn is 0 by then and SetMusicList does nothing.
void SoundDef::LoadStartSounds() {
    LoadSoundSet(StartSoundSetName);
    SetMusicList(StartMusicList());
}

// Replaces the effects alone; music and extras keep their buffers. Unlike LoadSoundSet it logs a
// missing bank instead of raising, and a partly read set stays usable.
void SoundDef::LoadEffectSet(const std::string& Name) {
    if (!Settings.SoundOn) return;
    FreeEffects();
    // A closed device (released for a movie) takes no waves; the set is loaded again
    // with the device.
    if (!DeviceOpen()) return;
    bool loaded = false;
    try {
        loaded = LoadBankEffects(Name);
    } catch (const std::exception&) {
        loaded = false;
    }
    if (!loaded) WriteErrorLog(LoadingErrorLine(SoundFolder + Name + ".snd"));
}

// Returns slot + 1, so the first effect is 1, and the lowest slot wins among equal names. The -1
// for an unknown name may go straight to PlayEffect or StopEffect, which ignore it.
int32_t SoundDef::FindEffect(const std::string& Name) const {
    if (!Settings.SoundOn) return -1;
    std::string key = NameKey(Name);
    for (int32_t i = 0; i < EffectCount; ++i)
        if (Effects[i].Name == key) return i + 1;
    return -1;
}

void SoundDef::PlayEffect(int32_t Index, int32_t Pan, bool Force, bool Loop, bool Restart, int32_t Level) {
    if (!Settings.SoundOn || Index <= 0 || Index > EffectCount) return;
    // An entry without data has a name and an index but no buffer, so FindEffect finds it and
    // playing it does nothing.
    TSoundBuffer* buffer = Effects[Index - 1].Buffer.get();
    if (!buffer) return;
    Pan = std::clamp(Pan, -100, 100);
    Level = std::clamp(Level, -100, 0);
    int32_t volume = DeviceVolume(EffectiveLevel(Settings.SoundVolume, Level));
    bool playing = buffer->Playing();
    // An instance as loud or louder is sounding already. Compared with the volume this
    // call would give, both scaled by the user's volume alike.
    if (!Force && playing && buffer->Volume() >= volume) return;
    // It has only just started (for plain PCM: it is exactly at its beginning).
    if (playing && uint64_t(buffer->Position()) * 10 <= buffer->Format().ExtraSize) return;
    // The buffer starts muted and gets its real pan and volume after Play, so it is not heard at
    // the settings of its last use.
    buffer->SetPan(PanCenter);
    buffer->SetVolume(VolumeSilent);
    if (Restart) {
        buffer->Stop();
        buffer->SetPosition(0);
    }
    buffer->Play(Loop);
    buffer->SetPan(DevicePan(Pan));
    buffer->SetVolume(volume);
}

void SoundDef::StopEffect(int32_t Index) {
    if (Index <= 0 || Index > EffectCount || !Effects[Index - 1].Buffer) return;
    Silence(*Effects[Index - 1].Buffer);
}

// Reports false while the sound switch is off, even if the buffer is still sounding.
bool SoundDef::EffectPlaying(int32_t Index) const {
    if (!Settings.SoundOn || Index < 1 || Index > EffectCount || !Effects[Index - 1].Buffer) return false;
    return Effects[Index - 1].Buffer->Playing();
}

// Effects, extras and music are silenced but stay loaded and can be started again; the slide sound
// is also freed.
void SoundDef::StopAllSounds() {
    for (int32_t i = 0; i < EffectCount; ++i)
        if (Effects[i].Buffer) Silence(*Effects[i].Buffer);
    StopAllExtras();
    StopAllMusic();
    if (SlideSound) SlideSound->Stop();
    SlideSound.reset();
}

// Fills slot k from list entry k. The old buffers go first, so with the device closed the slots
// end up empty. A missing or malformed bank raises, leaving the slots filled before it loaded.
void SoundDef::LoadTrackList(std::array<SoundSlotType, TrackSlotCount>& Slots, const MusicListType& List) {
    FreeSlots(Slots);
    if (!DeviceOpen()) return;
    for (int k = 0; k < TrackSlotCount; ++k) {
        std::string entry = TrimLine(List[k].second);
        if (entry.empty()) continue;
        size_t colon = entry.find(':');
        // An empty entry only leaves its slot empty, but one without a colon, a bank or a track
        // ends the whole list.
        if (colon == std::string::npos) break;
        std::string file = TrimLine(entry.substr(0, colon));
        std::string track = UpperText(TrimLine(entry.substr(colon + 1)));
        if (file.empty() || track.empty()) break;

        std::vector<uint8_t> bytes = ReadFileBytes(SoundFolder + UpperText(file) + ".snd");
        TSoundBankReader bank(bytes);
        int32_t count = 0;
        if (!bank.ReadCount(count)) RaiseInOutError(ioInvalidFormat);
        for (int32_t i = 0; i < count; ++i) {
            TSoundBankEntry found;
            if (!bank.ReadEntry(i, found)) RaiseInOutError(ioInvalidFormat);
            // Entries are checked up to the match only, so a fault after the wanted track goes
            // unnoticed. A track the bank does not hold leaves the slot empty without an error.
            if (NameKey(found.Name) != track) continue;
            if (found.Offset != 0) {
                std::span<const uint8_t> image;
                if (!bank.SoundImage(found.Offset, image)) RaiseInOutError(ioInvalidFormat);
                // DXSound is not null here, because DeviceOpen was checked before the loop.
                auto buffer = std::make_unique<TSoundBuffer>(*DXSound);
                try {
                    buffer->LoadFromMemory(image);
                } catch (const ESoundError&) {
                    RaiseInOutError(ioInvalidFormat);
                }
                // Keeping the bank in the name tells apart tracks of the same name from two banks;
                // FindSlot compares with this form.
                Slots[k].Name = UpperText(entry);
                Slots[k].Buffer = std::move(buffer);
            }
            // The first entry with the name decides, even when it has no data and leaves the slot
            // empty.
            break;
        }
    }
}

// With music off the list is ignored and the slots keep what they hold.
void SoundDef::SetMusicList(const MusicListType& List) {
    if (Settings.MusicOn) LoadTrackList(Music, List);
}

// Always starts the track from its beginning and loops it. An unknown name returns before anything
// is changed, so the current music plays on.
void SoundDef::PlayMusic(const std::string& Name, int32_t Pan, int32_t Level) {
    if (!Settings.MusicOn) return;
    int k = FindSlot(Music, Name);
    if (k < 0) return;
    TSoundBuffer& buffer = *Music[k].Buffer;
    int32_t volume = DeviceVolume(EffectiveLevel(Settings.MusicVolume, Level));
    buffer.SetPan(PanCenter);
    buffer.SetVolume(VolumeSilent);
    buffer.Stop();
    buffer.SetPosition(0);
    buffer.Play(true);
    buffer.SetPan(DevicePan(Pan));
    buffer.SetVolume(volume);
    // The other tracks are silenced only after the new one has started, and they stay loaded for a
    // later call.
    for (int j = 0; j < TrackSlotCount; ++j)
        if (j != k && Music[j].Buffer) Silence(*Music[j].Buffer);
}

void SoundDef::StopAllMusic() { SilenceSlots(Music); }

void SoundDef::SetMusicLevel(const std::string& Name, int32_t Pan, int32_t Level) {
    SetSlotLevel(Music, Name, Pan, Level, Settings.MusicVolume);
}

void SoundDef::SetExtraList(const MusicListType& List) {
    if (Settings.SoundOn) LoadTrackList(Extras, List);
}

void SoundDef::ClearExtras() { FreeSlots(Extras); }

// Works like PlayMusic for the extras, but scales by the sound volume and leaves looping and
// rewinding to the caller. Starting one extra silences the others.
void SoundDef::PlayExtra(const std::string& Name, int32_t Pan, bool Loop, bool Restart, int32_t Level) {
    if (!Settings.SoundOn) return;
    int k = FindSlot(Extras, Name);
    if (k < 0) return;
    TSoundBuffer& buffer = *Extras[k].Buffer;
    int32_t volume = DeviceVolume(EffectiveLevel(Settings.SoundVolume, Level));
    buffer.SetPan(PanCenter);
    buffer.SetVolume(VolumeSilent);
    if (Restart) {
        // A one-shot restart only rewinds; a looping one is stopped first.
        if (Loop) buffer.Stop();
        buffer.SetPosition(0);
    }
    buffer.Play(Loop);
    buffer.SetPan(DevicePan(Pan));
    buffer.SetVolume(volume);
    for (int j = 0; j < TrackSlotCount; ++j)
        if (j != k && Extras[j].Buffer) Silence(*Extras[j].Buffer);
}

void SoundDef::StopAllExtras() { SilenceSlots(Extras); }

void SoundDef::SetExtraLevel(const std::string& Name, int32_t Pan, int32_t Level) {
    SetSlotLevel(Extras, Name, Pan, Level, Settings.SoundVolume);
}

void SoundDef::PlaySlideSound(const std::string& Name, int32_t Pan, bool Loop, bool Restart, int32_t Level) {
    if (!Settings.SoundOn) return;
    // A slide still sounding is ended before the new file is looked for, so it stops even when the
    // new wave does not exist.
    if (SlideSound && SlideSound->Playing()) {
        SlideSound->Stop();
        SlideSound.reset();
    }
    std::string path = WaveFolder + Name + ".wav";
    if (!FileExists(path) || !DeviceOpen()) return;
    // Loaded into a local first, so a failed load raises without touching SlideSound.
    auto buffer = std::make_unique<TSoundBuffer>(*DXSound);
    try {
        buffer->LoadFromFile(FindFile(path));
    } catch (const ESoundError&) {
        RaiseInOutError(ioInvalidFormat);
    }
    // A slide sound that had ended is freed here rather than left behind.
    SlideSound = std::move(buffer);
    int32_t volume = DeviceVolume(EffectiveLevel(Settings.SoundVolume, Level));
    SlideSound->SetPan(PanCenter);
    SlideSound->SetVolume(VolumeSilent);
    if (Restart) SlideSound->SetPosition(0);
    SlideSound->Play(Loop);
    SlideSound->SetPan(DevicePan(Pan));
    SlideSound->SetVolume(volume);
}

bool SoundDef::SlideSoundPlaying() const { return SlideSound && SlideSound->Playing(); }

// Keeps the buffer; the next successful PlaySlideSound replaces it, and StopAllSounds or
// ReleaseSound frees it.
void SoundDef::StopSlideSound() {
    if (SlideSound) SlideSound->Stop();
}

// The order matters: StopAllSounds needs EffectCount, which FreeEffects sets to 0, and the
// buffers, which were created on the device, are freed before it is finalised. Clearing
// Initialised is what makes the movie player load the start sounds again.
void SoundDef::ReleaseSound() {
    StopAllSounds();
    FreeEffects();
    FreeSlots(Music);
    FreeSlots(Extras);
    SlideSound.reset();
    if (DXSound) DXSound->Finalize();
    Initialised = false;
}
