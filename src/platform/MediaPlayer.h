// The media player of the main form: opens a movie file, plays it on the display with its
// sound through the sound device, stops and closes it, and raises its notify event when a
// play ends (at the end of the file, stopped, or failed). Playback is driven from the
// application's message loop, so the game's handlers keep running while a movie plays.
// A movie backend does the decoding: FFmpeg for the game, a headless twin for the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class TDXDraw;
class TDXSound;
class TDXTimer;

// A failure of the device: a file that cannot be opened, a play without an open file.
class EMCIDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TMPDeviceTypes : uint8_t { dtAutoSelect, dtAVIVideo };
enum class TMPTimeFormats : uint8_t { tfMilliseconds, tfFrames };
enum class TMPModes : uint8_t { mpNotReady, mpStopped, mpPlaying, mpOpen };
// How the play that raised the notify event ended.
enum class TMPNotifyValues : uint8_t { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// One open movie of a backend. Times are milliseconds of the application's steady clock.
class TMovieClip {
public:
    virtual ~TMovieClip() = default;
    virtual int64_t FrameCount() const = 0;
    virtual int64_t LengthMs() const = 0;
    // Starts or resumes playback, the current position being shown at nowMs.
    virtual void Start(int64_t nowMs) = 0;
    // Shows what is due at nowMs (a bounded amount of work per call). False once the
    // movie has ended: its last frame and sound are over, or the file failed; Failed
    // tells which.
    virtual bool Advance(int64_t nowMs) = 0;
    virtual bool Failed() const = 0;
    // Holds playback where it is; the sound falls silent.
    virtual void Pause() = 0;
    virtual int64_t PositionFrames() const = 0;
    virtual int64_t PositionMs() const = 0;
};

class TMovieBackend {
public:
    virtual ~TMovieBackend() = default;
    // Opens the file for playing on the display with sound through the device (either may
    // be null: no picture, no sound). Null, with the reason in error, for a file that
    // cannot be played.
    virtual std::unique_ptr<TMovieClip> Open(const std::string& path, TDXDraw* display,
                                             TDXSound* sound, std::string& error) = 0;
};

class TMediaPlayer {
public:
    // The backend must outlive the player.
    explicit TMediaPlayer(TMovieBackend& backend);
    ~TMediaPlayer();
    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    std::string FileName;
    TMPDeviceTypes DeviceType = TMPDeviceTypes::dtAutoSelect;
    TMPTimeFormats TimeFormat = TMPTimeFormats::tfMilliseconds;
    TDXDraw* Display = nullptr;      // the surface the video is shown on
    TDXSound* SoundDevice = nullptr; // the movie's sound; opened for the movie if closed
    // When set as a play starts, that play raises OnNotify once when it ends. The event
    // comes from the message loop (the next round of ProcessMessages), never from inside
    // Play, Stop or Close.
    bool Notify = false;
    std::function<void(TMediaPlayer* Sender)> OnNotify;

    // Opens FileName, closing a file already open. Raises EMCIDeviceError when the file
    // cannot be played.
    void Open();
    // Closes the file; a play in progress ends without its notify event.
    void Close();
    // Plays from the current position. Raises EMCIDeviceError when no file is open.
    void Play();
    // Stops a play in progress (its notify event follows, nvAborted); the position stays.
    void Stop();

    TMPModes Mode() const;
    TMPNotifyValues NotifyValue() const { return LastNotifyValue; }
    // In the time format: frames or milliseconds. 0 without an open file.
    int64_t Length() const;
    int64_t Position() const;

    // One round of playback and of the pending notify event; the application's message
    // pump calls it, and so may a handler of the event through a nested message loop.
    void Pump();

private:
    void EndPlay(TMPNotifyValues value);
    void UpdateWaker();

    TMovieBackend& Backend;
    std::unique_ptr<TMovieClip> Clip;
    std::unique_ptr<TDXTimer> Waker; // wakes the idle message loop for the next frame
    bool IsPlaying = false;
    bool PlayNotifies = false; // the play in progress raises the event when it ends
    bool NotifyPending = false;
    bool InPump = false; // inside the clip's Advance
    TMPNotifyValues LastNotifyValue = TMPNotifyValues::nvSuccessful;
    TMPNotifyValues PendingValue = TMPNotifyValues::nvSuccessful;
};
