// Reading the sound banks back the way the game does (the bank reader and the wave checks)
// and measuring what a listener would judge: levels, clipping, DC, the ends of a one-shot
// and the seam of a loop; and a short-time spectrum for the proof pictures.
#pragma once

#include "platform/WaveFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SoundCheck {

struct TSound {
    std::string Name;
    TWaveFormat Format;
    std::vector<std::vector<float>> Channels; // samples at full scale +-1 (32768)
    std::vector<int16_t> Raw;                 // interleaved, as stored (16-bit only)
    size_t Frames() const { return Channels.empty() ? 0 : Channels[0].size(); }
    double Seconds() const { return Format.SamplesPerSec ? double(Frames()) / Format.SamplesPerSec : 0; }
};

// Every entry of the bank, through TSoundBankReader and ParseWave; a fault raises
// std::runtime_error naming the bank and the entry.
std::vector<TSound> ReadBank(const std::vector<uint8_t>& bytes, const std::string& bankName);
std::vector<uint8_t> ReadFile(const std::string& path);

struct TLevels {
    double PeakDb = -200, RmsDb = -200; // over all channels
    double MaxAbsMean = 0;              // the largest channel mean (DC), full scale 1
    size_t Clipped = 0;                 // samples at +-32767 or -32768
    double FirstAbs = 0, LastAbs = 0;   // largest |first| and |last| sample of the channels
};
TLevels Measure(const TSound& s);

// The loop's seam for one channel: the step from the last sample to the first, against
// the signal's own steps between neighbours (their 99.9th percentile), and the levels of
// the half second before the end and after the start.
struct TSeam {
    double Jump = 0, TypicalStep = 0;
    double EndRmsDb = -200, StartRmsDb = -200;
    // The slope must carry on too: the second difference across the seam, against the
    // 99.9th percentile of the signal's own second differences.
    double Bend = 0, TypicalBend = 0;
};
TSeam Seam(const std::vector<float>& x, double rate);

// A click detector for the seam: a linear predictor (order 32) fitted to the 40 ms before
// the end predicts each sample from the ones before it, round the loop into its start; the
// largest error at the seam and just after it, against the largest error the predictor
// makes before the end. A seamless loop is as predictable across its seam as before it;
// a cut (a phase jump, a step) is not.
double SeamSurprise(const std::vector<float>& x, double rate);

// Root-mean-square level in dBFS of a part of a channel.
double RmsDb(const std::vector<float>& x, size_t from, size_t count);

// Power spectra of Hann-windowed frames (dB, full scale sine = 0): Columns frames evenly
// spread over [from, to) seconds, each of 2^order samples; row k is k x rate / 2^order Hz.
std::vector<std::vector<float>> Spectrogram(const std::vector<float>& x, double rate, double from, double to,
                                            int columns, int order);

} // namespace SoundCheck
