// Voices spoken at build time by espeak-ng: the program is run with fixed arguments, without
// a shell, the text handed to it in a file of its own, and its wave read back at the rate
// the caller mixes at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TVoice {
    std::string Name = "en-gb"; // an espeak-ng voice
    int WordsPerMinute = 140;   // espeak-ng's own pace is 175
    int Pitch = 40;             // 0..99, espeak-ng's own is 50
    int WordGap = 0;            // extra pause between words, in units of 10 ms
};

// The text (UTF-8) spoken in the voice, as mono samples at `rate` frames a second.
// Raises std::runtime_error with a clear message when espeak-ng is not installed, fails
// or gives no sound.
std::vector<int16_t> Speak(const std::string& utf8, const TVoice& voice, int rate);
