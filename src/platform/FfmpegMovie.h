// The game's movie backend over FFmpeg: AVI files of any codec FFmpeg decodes. The video
// is scaled into the display surface (aspect kept, centred, black around it) and flipped
// at the file's frame rate on the application's clock; the sound is converted to the
// sound device's format and handed to it in consecutive buffers. Decoding happens in
// bounded steps from the message loop, so input is handled between frames. This file and
// its source are the only ones that see FFmpeg.
#pragma once

#include "platform/DXDraw.h"
#include "platform/MediaPlayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The format the movie's sound is converted to: that of the game's sound device.
constexpr int MovieSoundRate = 44100;
constexpr int MovieSoundChannels = 2; // signed 16-bit samples, interleaved

struct TMovieInfo {
    int Width = 0, Height = 0; // of the coded picture
    double FrameRate = 0;      // frames a second
    int64_t FrameCount = 0;    // as the file's header gives it; 0 when it does not say
    int64_t DurationMs = 0;    // as the file's header gives it; 0 when it does not say
    bool HasSound = false;
    int SoundRate = 0, SoundChannels = 0; // of the file's sound
    std::string VideoCodec, SoundCodec;
};

enum class TDecodeResult : uint8_t {
    Frame,   // a picture was decoded
    Pending, // the call's work limit came first: call again
    End,     // no more pictures (the end of the file, or a fault that stops decoding)
};

// Reads a movie file: its pictures one by one and its sound as a stream of device
// samples, from two independent readers of the file. Every call does a bounded amount of
// work. Only AVI files are read, and only from the file system.
class TFfmpegMovieDecoder {
public:
    TFfmpegMovieDecoder();
    ~TFfmpegMovieDecoder();
    TFfmpegMovieDecoder(const TFfmpegMovieDecoder&) = delete;
    TFfmpegMovieDecoder& operator=(const TFfmpegMovieDecoder&) = delete;

    // False, with a reason, for a file that cannot be read, is not an AVI file, has no
    // video stream that can be decoded or a picture of 0 or more than 4096 pixels a side.
    // A sound stream that cannot be decoded leaves the movie silent.
    bool Open(const std::string& path, std::string& error);
    const TMovieInfo& Info() const;

    TDecodeResult NextFrame();
    // The time of the picture last decoded, in milliseconds from the first one; it never
    // goes back and never jumps ahead by more than a few seconds.
    int64_t FrameTimeMs() const;
    int64_t FramesDecoded() const;
    // True when decoding stopped at a fault rather than at the end of the file.
    bool Damaged() const;

    // Scales the picture last decoded into a surface of width x height pixels of 16, 24
    // or 32 bits (the display's formats), keeping its aspect, centred, the rest black.
    bool DrawFrame(uint8_t* pixels, int pitch, int bitCount, int width, int height);
    // The picture last decoded at its own size.
    bool FramePicture(TRGBPicture& picture);

    // Appends up to maxFrames frames of sound in the device's format and returns how many.
    size_t ReadSound(std::vector<int16_t>& samples, size_t maxFrames);
    // True once the whole sound has been read (at once for a silent movie).
    bool SoundEnded() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

class TFfmpegMovieBackend final : public TMovieBackend {
public:
    TFfmpegMovieBackend(); // keeps FFmpeg's own messages off the terminal

    std::unique_ptr<TMovieClip> Open(const std::string& path, TDXDraw* display, TDXSound* sound,
                                     std::string& error) override;
};
