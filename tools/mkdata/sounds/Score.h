// The music's note language (content/sounds/*.txt) and its rendering into a stereo loop.
// A score names its voices (an instrument each), writes parts as lines of notes per voice,
// and plays the parts in a list that loops: what rings past the end comes back in at the
// start, so the last sample leads into the first. docs/making-data.md describes the
// language for people who change the tunes.
#pragma once

#include "sounds/Synth.h"

#include <string>
#include <vector>

struct TScoreNote {
    double Beat = 0;          // start, in beats from the start of the piece
    double Beats = 1;         // written length
    std::vector<double> Midi; // one pitch, or the pitches of a chord (MIDI numbers, C4 = 60)
    double Velocity = 0.72;   // 0..1
    bool Tie = false;         // joined to the next note of its voice (same pitches)
    int Line = 0;             // source line, for messages
};

struct TScoreVoice {
    std::string Name, Instrument;
    double GainDb = 0, Pan = 0, Send = 1; // Send: share of the voice that goes to the room
    double Ring = -1;                     // plucked strings: least sounding time (-1: the instrument's)
    double Vibrato = 0;                   // cents (0: the instrument's)
    double Humanize = -1;                 // timing jitter in seconds (-1: the instrument's)
    std::vector<TScoreNote> Notes;        // in time order
};

struct TScore {
    double Tempo = 90;  // beats per minute
    int Meter = 4;      // beats per bar, for the bar checks
    uint32_t Rate = 44100;
    double Room = 0.5, Damp = 0.5, Wet = 0.25;
    double LimitDb = 0, Release = 0.08; // the limiter: dB taken off the loudest peaks
    double TotalBeats = 0;
    std::vector<TScoreVoice> Voices;

    double Seconds() const { return TotalBeats * 60 / Tempo; }
};

// The notes of the first beat start this many seconds into the loop, so that its seam
// never falls on a note's first sample.
constexpr double ScoreFirstBeat = 0.004;

// Reads a score; a fault raises std::runtime_error with "name:line: what".
TScore ParseScore(const std::vector<std::string>& lines, const std::string& name);
// The instruments a voice may name.
const std::vector<std::string>& ScoreInstruments();
// The whole piece as a seamless loop, its peak at peakDb.
synth::TStereo RenderScore(const TScore& score, uint64_t seed, double peakDb);
