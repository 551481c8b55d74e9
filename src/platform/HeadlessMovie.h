// The movie backend of the tests: no decoding and no picture; a movie "plays" for the
// length its AVI header gives, on the application's clock, so that cut-scenes end, are
// skipped and follow each other as in the game, reproducibly and at once.
#pragma once

#include "platform/Clock.h"
#include "platform/MediaPlayer.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The main header of an AVI file, with the frame rate of its first video stream.
struct TAviHeader {
    uint32_t MicroSecPerFrame = 0;
    uint32_t TotalFrames = 0;
    uint32_t Streams = 0;
    uint32_t Width = 0, Height = 0;
    uint32_t VideoScale = 0, VideoRate = 0; // from the video stream's header; 0 when absent
    int64_t LengthMs() const;
};

// Reads the header list at the start of a RIFF AVI image ("RIFF" size "AVI ", then the
// "hdrl" list with its "avih" chunk and the stream headers). False, with a short reason,
// for anything else, a frame time of 0 or above 10 s, no frames, or a picture of 0 or more
// than 8192 pixels a side.
bool ReadAviHeader(std::span<const uint8_t> bytes, TAviHeader& header,
                   std::string* error = nullptr);

class THeadlessMovieBackend final : public TMovieBackend {
public:
    explicit THeadlessMovieBackend(TClock& clock) : Clock(clock) {}

    std::unique_ptr<TMovieClip> Open(const std::string& path, TDXDraw* display, TDXSound* sound,
                                     std::string& error) override;

    std::vector<std::string> Opened; // every path given to Open, in turn
    int LiveClips = 0;               // clips not yet destroyed

private:
    friend class THeadlessClip;
    TClock& Clock;
};
