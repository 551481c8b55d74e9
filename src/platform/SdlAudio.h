// The sound device of the real game over SDL's audio: every wave is read by SDL's WAV
// reader and converted once to the device's format (16-bit stereo at 44100 Hz), and the
// playing voices are mixed in SDL's audio callback with their volume and pan.
#pragma once

#include "platform/DXSound.h"

#include <memory>

class TSdlAudio final : public TSoundBackend {
public:
    static constexpr int DeviceRate = 44100;
    static constexpr int DeviceChannels = 2; // samples are signed 16-bit, native order

    TSdlAudio();
    ~TSdlAudio() override;
    TSdlAudio(const TSdlAudio&) = delete;
    TSdlAudio& operator=(const TSdlAudio&) = delete;

    // Fails when SDL finds no audio device (the game then runs silent). The first failure
    // stands for the run: later opens give its reason again without asking SDL, and the
    // sound library's own complaints are kept off the terminal.
    bool Open(std::string& error) override;
    void Close() override;
    // Converts the wave at once; works with the device closed as well (the tests mix
    // through Mix without a device).
    std::unique_ptr<TSoundVoice> CreateVoice(std::span<const uint8_t> image,
                                             const TWaveImage& wave) override;

    // Mixes the playing voices into len bytes of device samples, as the audio callback
    // does; a voice that reaches its end stops (or wraps when looping).
    void Mix(uint8_t* stream, int len);

    struct TState;

private:
    std::unique_ptr<TState> State;
};

// The linear gains of a volume and a pan in hundredths of a decibel: the volume scales
// both channels by 10^(volume / 2000), a pan attenuates the opposite channel by as many
// hundredths of a decibel, as a sound card does. -10000 is silence, exactly 0.
void SoundChannelGains(int32_t volume, int32_t pan, float& left, float& right);
