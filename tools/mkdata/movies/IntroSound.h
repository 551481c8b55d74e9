// The sounds of the intro cut-scene, synthesised: the movie's music (war drums, a drone
// and horns, following the three scenes) and the slide's wave (a horn call, then its line
// spoken by espeak-ng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int IntroSoundRate = 22050; // mono, signed 16-bit

// The music for seconds of movie.
std::vector<int16_t> IntroMusic(double seconds);

// The horn call and the spoken line. When espeak-ng cannot be run, the wave holds the horn
// call alone and a note says so on standard error.
std::vector<int16_t> SlideVoice(const std::string& line);
