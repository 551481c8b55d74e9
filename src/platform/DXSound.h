// The sound device: opened and closed by the game, with sound buffers created on it. A
// buffer holds one wave (loaded from a RIFF WAVE image in memory or a file), plays once or
// looping, stops, has a play position in bytes of its wave, a volume in hundredths of a
// decibel and a pan. The device mixes through a backend: SDL's audio device for the game,
// a headless one driven by the application's clock for the tests.
#pragma once

#include "platform/WaveFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class ESoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Volumes are hundredths of a decibel: 0 full, -10000 silent. Pans are hundredths of a
// decibel of attenuation of the opposite channel: -10000 left only, 10000 right only.
constexpr int32_t VolumeFull = 0, VolumeSilent = -10000;
constexpr int32_t PanLeft = -10000, PanCenter = 0, PanRight = 10000;

// One playing wave of a backend. Positions are bytes of the wave's data, always whole
// frames. A play that reaches the end of a wave without looping stops there and rewinds
// to 0, so the next play starts from the beginning.
class TSoundVoice {
public:
    virtual ~TSoundVoice() = default;
    virtual void Play(bool loop) = 0; // from the current position; a playing voice keeps on
    virtual void Stop() = 0;          // keeps the position
    virtual bool Playing() = 0;
    virtual uint32_t Position() = 0;
    virtual void SetPosition(uint32_t bytes) = 0; // clamped to the wave, whole frames
    virtual void SetVolume(int32_t volume) = 0;   // already clamped to -10000..0
    virtual void SetPan(int32_t pan) = 0;         // already clamped to -10000..10000
};

class TSoundBackend {
public:
    virtual ~TSoundBackend() = default;
    // Opens the output; false with a reason when there is none to open.
    virtual bool Open(std::string& error) = 0;
    // Closes the output; the device destroys every voice first.
    virtual void Close() = 0;
    // A voice for a wave that passed ParseWave (the image is the whole RIFF image). The
    // voice copies what it needs. Null when the backend cannot take the wave.
    virtual std::unique_ptr<TSoundVoice> CreateVoice(std::span<const uint8_t> image,
                                                     const TWaveImage& wave) = 0;
};

class TDXSound;

class TSoundBuffer {
public:
    explicit TSoundBuffer(TDXSound& device);
    ~TSoundBuffer();
    TSoundBuffer(const TSoundBuffer&) = delete;
    TSoundBuffer& operator=(const TSoundBuffer&) = delete;

    // Loads the RIFF WAVE image (bytes past the image are ignored), replacing the wave held.
    // Raises ESoundError when the device is not open, the image is malformed or the
    // backend refuses it; the buffer is then empty.
    void LoadFromMemory(std::span<const uint8_t> image);
    // The same from a file; also raises ESoundError when the file cannot be read.
    void LoadFromFile(const std::string& path);
    bool Loaded() const { return Voice != nullptr; }

    // Without a wave (never loaded, or the device was closed) these do nothing, Playing is
    // false and Position 0.
    void Play(bool loop = false);
    void Stop();
    bool Playing() const;
    uint32_t Position() const;
    void SetPosition(uint32_t bytes);

    int32_t Volume() const { return CurrentVolume; }
    void SetVolume(int32_t volume); // clamped to -10000..0
    int32_t Pan() const { return CurrentPan; }
    void SetPan(int32_t pan); // clamped to -10000..10000

    const TWaveFormat& Format() const { return WaveFormat; }
    uint32_t Size() const { return DataSize; } // bytes of the wave's data

private:
    friend class TDXSound;
    void Detach(); // the device is closing or going away

    TDXSound* Device;
    std::unique_ptr<TSoundVoice> Voice;
    TWaveFormat WaveFormat;
    uint32_t DataSize = 0;
    int32_t CurrentVolume = VolumeFull;
    int32_t CurrentPan = PanCenter;
};

class TDXSound {
public:
    // The backend must outlive the device.
    explicit TDXSound(TSoundBackend& backend) : Output(backend) {}
    ~TDXSound(); // closes; buffers that still exist are left without their waves
    TDXSound(const TDXSound&) = delete;
    TDXSound& operator=(const TDXSound&) = delete;

    // Opens the output; on an open device it does nothing. Raises ESoundError when no
    // output can be opened (the game then runs silent).
    void Initialize();
    // Closes the output. Every buffer loses its wave (it stays usable and silent).
    void Finalize();
    bool Initialized() const { return IsInitialized; }

    TSoundBackend& Backend() { return Output; }

private:
    friend class TSoundBuffer;
    TSoundBackend& Output;
    bool IsInitialized = false;
    std::vector<TSoundBuffer*> Buffers;
};
