// The banks read back through the game's own reader and wave checks, the level and seam
// measures, and a plain radix-2 FFT for the spectrograms.
#include "SoundCheck.h"

#include "media/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace SoundCheck {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Entries come back in the bank's order. The first entry refused throws and the whole bank is
// given up, so a caller never sees part of a list.
std::vector<TSound> ReadBank(const std::vector<uint8_t>& bytes, const std::string& bankName) {
    TSoundBankReader reader(bytes);
    int32_t count = 0;
    if (!reader.ReadCount(count)) throw std::runtime_error(bankName + ": the bank's count is refused");
    std::vector<TSound> sounds;
    for (int32_t i = 0; i < count; ++i) {
        TSoundBankEntry entry;
        if (!reader.ReadEntry(i, entry)) throw std::runtime_error(bankName + ": entry " + std::to_string(i) + " is refused");
        std::span<const uint8_t> image;
        if (!reader.SoundImage(entry.Offset, image))
            throw std::runtime_error(bankName + ": " + entry.Name + " has no sound");
        TWaveImage wave;
        std::string error;
        if (!ParseWave(image, wave, &error)) throw std::runtime_error(bankName + ": " + entry.Name + ": " + error);
        TSound s;
        s.Name = entry.Name;
        s.Format = wave.Format;
        if (wave.Format.BitsPerSample != 16) throw std::runtime_error(bankName + ": " + entry.Name + " is not 16-bit");
        // Two bytes a sample, so a frame is 2 * channels bytes and the division drops an
        // incomplete last one: 10 bytes of stereo are 2 frames.
        size_t channels = wave.Format.Channels, frames = wave.Data.size() / (2 * channels);
        s.Channels.assign(channels, std::vector<float>(frames));
        s.Raw.resize(frames * channels);
        for (size_t f = 0; f < frames; ++f)
            for (size_t c = 0; c < channels; ++c) {
                size_t at = 2 * (f * channels + c);
                // The low byte comes first. The cast through uint16_t to int16_t brings the sign
                // back: bytes 00 80 make 0x8000, which is -32768 and becomes -1.0 in Channels.
                int16_t v = int16_t(uint16_t(wave.Data[at] | (wave.Data[at + 1] << 8)));
                s.Raw[f * channels + c] = v;
                s.Channels[c][f] = float(v / 32768.0);
            }
        sounds.push_back(std::move(s));
    }
    return sounds;
}

// Peak and RMS pool the samples of all channels. The mean and the end samples are taken channel by
// channel and the largest kept, so that opposite offsets in left and right can't cancel out.
TLevels Measure(const TSound& s) {
    TLevels l;
    double peak = 0, sum = 0;
    size_t n = 0;
    for (const std::vector<float>& ch : s.Channels) {
        double mean = 0;
        for (float x : ch) {
            peak = std::max(peak, std::abs(double(x)));
            sum += double(x) * x;
            mean += x;
        }
        n += ch.size();
        if (!ch.empty()) {
            l.MaxAbsMean = std::max(l.MaxAbsMean, std::abs(mean / double(ch.size())));
            l.FirstAbs = std::max(l.FirstAbs, std::abs(double(ch.front())));
            l.LastAbs = std::max(l.LastAbs, std::abs(double(ch.back())));
        }
    }
    for (int16_t v : s.Raw)
        if (v >= 32767 || v <= -32767) ++l.Clipped;
    // The logarithm of 0 is minus infinity, so silence is given as -200 instead. A peak of 0.5
    // gives -6.02.
    l.PeakDb = peak > 0 ? 20 * std::log10(peak) : -200;
    // The factor is 10 and not 20 because sum / n is still a square; this saves taking the root.
    l.RmsDb = sum > 0 ? 10 * std::log10(sum / double(n)) : -200;
    return l;
}

// The range is cut at the end of x and the mean taken over the samples really read. An empty range
// and silence both give -200.
double RmsDb(const std::vector<float>& x, size_t from, size_t count) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < from + count && i < x.size(); ++i, ++n) sum += double(x[i]) * x[i];
    return n && sum > 0 ? 10 * std::log10(sum / double(n)) : -200;
}

namespace {

// Takes its own copy because nth_element reorders the values. The index is q * size rounded down
// and held inside the list: 44099 steps at 0.999 give index 44054, leaving 44 values above it.
double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    size_t k = std::min(v.size() - 1, size_t(q * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

} // namespace

TSeam Seam(const std::vector<float>& x, double rate) {
    TSeam s;
    size_t n = x.size();
    if (n < 4) return s;
    // These hold only differences inside the signal. The one across the seam is left out, so a
    // click there can't raise the measure it is held against.
    std::vector<double> steps(n - 1), bends(n - 2);
    for (size_t i = 0; i + 1 < n; ++i) steps[i] = std::abs(double(x[i + 1]) - x[i]);
    for (size_t i = 0; i + 2 < n; ++i) bends[i] = std::abs(double(x[i + 2]) - 2.0 * x[i + 1] + x[i]);
    s.TypicalStep = Percentile(steps, 0.999);
    s.TypicalBend = Percentile(bends, 0.999);
    s.Jump = std::abs(double(x[0]) - x[n - 1]);
    // Both second differences that straddle the seam.
    s.Bend = std::max(std::abs(double(x[0]) - 2.0 * x[n - 1] + x[n - 2]), std::abs(double(x[1]) - 2.0 * x[0] + x[n - 1]));
    // Half a second, but at most half the loop, so the two windows never overlap: 30000 samples at
    // 44100 Hz give 15000 each.
    size_t w = std::min(n / 2, size_t(0.5 * rate));
    s.EndRmsDb = RmsDb(x, n - w, w);
    s.StartRmsDb = RmsDb(x, 0, w);
    return s;
}

// Near 1 the seam is as predictable as the rest, and a click gives far more. A result of 0 means
// that nothing was measured: the loop is too short or the window before its end is silent.
double SeamSurprise(const std::vector<float>& x, double rate) {
    const size_t order = 32, n = x.size();
    size_t w = size_t(0.04 * rate);
    // At 44100 Hz w is 1764, so the loop needs at least 7056 samples. The window must also be four
    // times the order, to give the fit enough samples.
    if (n < 4 * w || w < 4 * order) return 0;
    // The window round the seam: w samples before the end, then w from the start.
    std::vector<double> y(2 * w);
    for (size_t i = 0; i < w; ++i) {
        // y[w - 1] is the loop's last sample and y[w] its first, so the seam lies between those
        // two.
        y[i] = x[n - w + i];
        y[w + i] = x[i];
    }
    // Autocorrelation of the part before the seam (Hann window), then Levinson-Durbin.
    std::vector<double> r(order + 1, 0.0);
    // Only i below w is read, so the samples after the seam have no part in the fit.
    for (size_t lag = 0; lag <= order; ++lag)
        for (size_t i = lag; i < w; ++i) {
            double a = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(w - 1));
            double b = 0.5 - 0.5 * std::cos(2 * M_PI * double(i - lag) / double(w - 1));
            r[lag] += a * y[i] * b * y[i - lag];
        }
    // Silence would make the recursion below divide by zero.
    if (r[0] <= 0) return 0;
    r[0] *= 1 + 1e-9; // a little white noise keeps the recursion stable
    std::vector<double> a(order + 1, 0.0), prev(order + 1);
    // The coefficients are those of the error filter: the error is y[i] plus the sum of a[j] * y[i
    // - j], so the prediction itself is minus that sum.
    a[0] = 1;
    double err = r[0];
    for (size_t i = 1; i <= order; ++i) {
        double acc = r[i];
        for (size_t j = 1; j < i; ++j) acc += a[j] * r[i - j];
        double k = -acc / err;
        // Each new coefficient needs two old ones, its own and its mirror, so the old set is kept
        // whole. For i = 3, a[1] takes prev[1] + k * prev[2] and a[2] takes prev[2] + k * prev[1].
        prev = a;
        for (size_t j = 1; j < i; ++j) a[j] = prev[j] + k * prev[i - j];
        a[i] = k;
        // What is left to predict shrinks with each order: k = -0.9 leaves 0.19 of it. At zero the
        // loop must stop, as the next round divides by err.
        err *= 1 - k * k;
        if (err <= 0) break;
    }
    // Needs i of at least order, or i - j would wrap below zero.
    auto residual = [&](size_t i) {
        double e = y[i];
        for (size_t j = 1; j <= order; ++j) e += a[j] * y[i - j];
        return std::abs(e);
    };
    // The tiny start keeps the division below defined when the predictor makes no error at all.
    double before = 1e-12, across = 0;
    for (size_t i = order; i < w; ++i) before = std::max(before, residual(i));
    for (size_t i = w; i < w + 3; ++i) across = std::max(across, residual(i));
    return across / before;
}

namespace {

// Transforms in place and without scaling. The size must be a power of two, which Spectrogram
// ensures with 1 << order.
void Fft(std::vector<std::complex<double>>& a) {
    size_t n = a.size();
    // Puts the values in bit-reversed order. j counts with its carry running from the top bit
    // down, so for n = 8 it goes 4, 2, 6 while i goes 1, 2, 3. The test i < j swaps each pair
    // once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of len / 2 values into one of len.
    for (size_t len = 2; len <= n; len <<= 1) {
        double ang = -2 * M_PI / double(len);
        std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

} // namespace

std::vector<std::vector<float>> Spectrogram(const std::vector<float>& x, double rate, double from, double to,
                                            int columns, int order) {
    size_t size = size_t(1) << order;
    std::vector<double> window(size);
    double wsum = 0;
    for (size_t i = 0; i < size; ++i) wsum += window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(size));
    std::vector<std::vector<float>> out(size_t(columns), std::vector<float>(size / 2));
    for (int c = 0; c < columns; ++c) {
        double centre = from + (to - from) * (c + 0.5) / columns;
        long start = long(centre * rate) - long(size / 2);
        std::vector<std::complex<double>> a(size);
        for (size_t i = 0; i < size; ++i) {
            // The frame is centred on its column's time, so near the ends it reaches outside the
            // sound and reads zeros there.
            long k = start + long(i);
            a[i] = k >= 0 && k < long(x.size()) ? x[size_t(k)] * window[i] : 0.0;
        }
        Fft(a);
        for (size_t k = 0; k < size / 2; ++k) {
            // A real sine splits its strength between a bin and its mirror in the upper half,
            // hence the 2. Dividing by the window's sum brings a full-scale sine to 1, or 0 dB.
            // The floor of 1e-9 is -180 dB.
            double mag = 2 * std::abs(a[k]) / wsum;
            out[size_t(c)][k] = float(20 * std::log10(std::max(mag, 1e-9)));
        }
    }
    return out;
}

} // namespace SoundCheck
