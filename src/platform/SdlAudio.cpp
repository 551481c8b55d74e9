// SDL audio: the device, the conversion of waves to the device's format, and the mixer
// that runs in SDL's audio thread. Every change of a voice's state from the game's thread
// is made with the device locked against the callback.
#include "platform/SdlAudio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ALSA, the library behind SDL's "alsa" driver, writes each fault of its configuration and
// of every device it tries to the terminal on its own ("ALSA lib confmisc.c:855:..."), a
// dozen lines for one open on a machine without a sound card. While SDL opens the device
// its error handler is one that drops them; the game reports the failure itself, in one
// line of its error log. SDL loads the library by the same name, so this is the instance
// SDL uses; without ALSA there is nothing to quiet.
class TQuietAlsa {
public:
    TQuietAlsa() {
        // Loaded once and kept, so that the handler's library never goes away under SDL.
        static void* const library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library) SetHandler = reinterpret_cast<TSetHandler>(dlsym(library, "snd_lib_error_set_handler"));
        if (SetHandler) SetHandler(&Drop);
    }
    ~TQuietAlsa() {
        if (SetHandler) SetHandler(nullptr); // ALSA's own handler again
    }
    TQuietAlsa(const TQuietAlsa&) = delete;
    TQuietAlsa& operator=(const TQuietAlsa&) = delete;

private:
    using THandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
    using TSetHandler = int (*)(THandler);
    static void Drop(const char*, int, const char*, int, const char*, ...) {}
    TSetHandler SetHandler = nullptr;
};

float Attenuation(int32_t hundredthsDb) {
    if (hundredthsDb <= VolumeSilent) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return float(std::pow(10.0, double(hundredthsDb) / 2000.0));
}

} // namespace

void SoundChannelGains(int32_t volume, int32_t pan, float& left, float& right) {
    float gain = Attenuation(volume);
    left = gain * (pan > 0 ? Attenuation(-pan) : 1.0f);
    right = gain * (pan < 0 ? Attenuation(pan) : 1.0f);
}

class TSdlVoice;

struct TSdlAudio::TState {
    SDL_AudioDeviceID Device = 0;
    // Why the first open found no device; a machine without one stays without one for
    // the run, and SDL is not asked again.
    bool NoDevice = false;
    std::string NoDeviceReason;
    std::vector<TSdlVoice*> Voices;
    std::vector<int16_t> Scratch; // one voice's share of a callback, already scaled

    void Lock() const {
        if (Device) SDL_LockAudioDevice(Device);
    }
    void Unlock() const {
        if (Device) SDL_UnlockAudioDevice(Device);
    }
};

namespace {

struct TLockGuard {
    explicit TLockGuard(const TSdlAudio::TState& s) : State(s) { State.Lock(); }
    ~TLockGuard() { State.Unlock(); }
    const TSdlAudio::TState& State;
};

} // namespace

// A wave in the device's format. Positions are kept in device frames and shown to the
// game in bytes of the wave as it was loaded (before conversion), in proportion, so
// that the end maps to the end.
class TSdlVoice final : public TSoundVoice {
public:
    TSdlVoice(TSdlAudio::TState& state, std::vector<int16_t> samples, const TWaveImage& wave)
        : State(state), Samples(std::move(samples)), Frames(Samples.size() / TSdlAudio::DeviceChannels),
          SourceFrames(wave.Data.size() / wave.Format.BlockAlign), FrameBytes(wave.Format.BlockAlign) {
        TLockGuard lock(State);
        State.Voices.push_back(this);
    }
    ~TSdlVoice() override {
        TLockGuard lock(State);
        std::erase(State.Voices, this);
    }

    void Play(bool loop) override {
        TLockGuard lock(State);
        Looping = loop;
        IsPlaying = Frames > 0;
    }
    void Stop() override {
        TLockGuard lock(State);
        IsPlaying = false;
    }
    bool Playing() override {
        TLockGuard lock(State);
        return IsPlaying;
    }
    uint32_t Position() override {
        TLockGuard lock(State);
        if (Frames == 0) return 0;
        uint64_t source = uint64_t(DevicePos) * SourceFrames / Frames;
        return uint32_t(source * FrameBytes);
    }
    void SetPosition(uint32_t bytes) override {
        TLockGuard lock(State);
        uint64_t source = std::min<uint64_t>(bytes / FrameBytes, SourceFrames);
        DevicePos = SourceFrames ? size_t(source * Frames / SourceFrames) : 0;
    }
    void SetVolume(int32_t volume) override {
        TLockGuard lock(State);
        Volume = volume;
        SoundChannelGains(Volume, Pan, GainLeft, GainRight);
    }
    void SetPan(int32_t pan) override {
        TLockGuard lock(State);
        Pan = pan;
        SoundChannelGains(Volume, Pan, GainLeft, GainRight);
    }

    // Called with the device locked (in the callback, or by Mix in tests): writes up to
    // frames scaled frames into out and returns how many it wrote.
    size_t Render(int16_t* out, size_t frames) {
        size_t done = 0;
        while (done < frames && IsPlaying) {
            size_t n = std::min(frames - done, Frames - DevicePos);
            const int16_t* in = Samples.data() + DevicePos * TSdlAudio::DeviceChannels;
            int16_t* to = out + done * TSdlAudio::DeviceChannels;
            for (size_t i = 0; i < n; ++i) {
                to[2 * i] = Scale(in[2 * i], GainLeft);
                to[2 * i + 1] = Scale(in[2 * i + 1], GainRight);
            }
            DevicePos += n;
            done += n;
            if (DevicePos >= Frames) {
                DevicePos = 0;
                if (!Looping) IsPlaying = false;
            }
        }
        return done;
    }

private:
    static int16_t Scale(int16_t sample, float gain) {
        if (gain == 1.0f) return sample;
        return int16_t(std::lrint(float(sample) * gain));
    }

    TSdlAudio::TState& State;
    std::vector<int16_t> Samples; // interleaved left, right
    size_t Frames, SourceFrames;
    uint32_t FrameBytes;
    size_t DevicePos = 0;
    bool IsPlaying = false, Looping = false;
    int32_t Volume = VolumeFull, Pan = PanCenter;
    float GainLeft = 1.0f, GainRight = 1.0f;
};

namespace {

void AudioCallback(void* userdata, Uint8* stream, int len) {
    static_cast<TSdlAudio*>(userdata)->Mix(stream, len);
}

} // namespace

TSdlAudio::TSdlAudio() : State(std::make_unique<TState>()) {}

TSdlAudio::~TSdlAudio() { Close(); }

bool TSdlAudio::Open(std::string& error) {
    if (State->Device) return true;
    if (State->NoDevice) {
        error = State->NoDeviceReason;
        return false;
    }
    TQuietAlsa quiet;
    auto fail = [&](std::string reason) {
        error = reason.empty() ? "no audio device" : std::move(reason);
        State->NoDevice = true;
        State->NoDeviceReason = error;
        return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
    SDL_AudioSpec want{}, have{};
    want.freq = DeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = DeviceChannels;
    want.samples = 1024;
    want.callback = AudioCallback;
    want.userdata = this;
    // No changes allowed: SDL converts to the hardware's format itself.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(std::move(reason));
    }
    State->Scratch.assign(size_t(have.samples) * DeviceChannels, 0);
    State->Device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void TSdlAudio::Close() {
    if (!State->Device) return;
    SDL_CloseAudioDevice(State->Device);
    State->Device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<TSoundVoice> TSdlAudio::CreateVoice(std::span<const uint8_t> image, const TWaveImage& wave) {
    if (image.size() > size_t(INT_MAX) || wave.Format.BlockAlign == 0) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(image.data(), int(image.size()));
    if (!rw) return nullptr;
    SDL_AudioSpec format{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &format, &buffer, &length)) return nullptr;

    // SDL_AudioCVT rather than an audio stream: in one go, a stream loses the resampler's
    // last frames on flush, and the positions shown to the game depend on the exact length.
    std::vector<int16_t> samples;
    bool ok = false;
    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS,
                                  DeviceChannels, DeviceRate);
    uint64_t room = uint64_t(length) * uint64_t(std::max(cvt.len_mult, 1));
    if (built >= 0 && room <= uint64_t(INT_MAX)) {
        size_t converted = 0;
        ok = true;
        if (length > 0) {
            samples.resize(size_t(room + 1) / sizeof(int16_t));
            std::memcpy(samples.data(), buffer, length);
            cvt.buf = reinterpret_cast<Uint8*>(samples.data());
            cvt.len = int(length);
            converted = length;
            if (built == 1) {
                ok = SDL_ConvertAudio(&cvt) == 0 && size_t(cvt.len_cvt) <= size_t(room);
                converted = size_t(cvt.len_cvt);
            }
        }
        if (ok) {
            size_t frameBytes = sizeof(int16_t) * DeviceChannels;
            samples.resize(converted / frameBytes * DeviceChannels);
            samples.shrink_to_fit();
        }
    }
    SDL_FreeWAV(buffer);
    if (!ok) return nullptr;
    return std::make_unique<TSdlVoice>(*State, std::move(samples), wave);
}

void TSdlAudio::Mix(uint8_t* stream, int len) {
    SDL_memset(stream, 0, size_t(len));
    size_t frames = size_t(len) / (sizeof(int16_t) * DeviceChannels);
    if (State->Scratch.size() < frames * DeviceChannels) State->Scratch.resize(frames * DeviceChannels);
    for (TSdlVoice* voice : State->Voices) {
        size_t done = voice->Render(State->Scratch.data(), frames);
        if (done == 0) continue;
        SDL_MixAudioFormat(stream, reinterpret_cast<const Uint8*>(State->Scratch.data()), AUDIO_S16SYS,
                           Uint32(done * sizeof(int16_t) * DeviceChannels), SDL_MIX_MAXVOLUME);
    }
}
