// The small synthesis library behind the sounds group: seeded noise, envelopes, filters,
// oscillators, the instruments of the music (plucked strings, recorder, shawm, horn,
// fiddle, drones, drums), a stereo room reverb, and the mixer down to 16-bit PCM waves.
// Signals are float samples with full scale at +-1; every generator takes its sample rate
// and its own seeded generator, so the same call gives the same samples on every run.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace synth {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2 * Pi;

// PCG32: small, fast, and the same numbers everywhere (std's distributions are not).
class TRandom {
public:
    explicit TRandom(uint64_t seed, uint64_t stream = 0x9e3779b97f4a7c15ull);
    uint32_t Next();
    double Uniform();                      // [0, 1)
    double Range(double lo, double hi);    // [lo, hi)
    double Signed() { return 2 * Uniform() - 1; }
    double Normal();                       // mean 0, deviation 1 (sum of twelve uniforms)
    int Below(int n);                      // 0 .. n - 1
    // A generator of its own for a sub-task, so that adding draws to one task does not
    // change the sounds of the next.
    TRandom Fork(uint64_t salt);

private:
    uint64_t State, Inc;
};

// A seed from a name (FNV-1a), so a sound's noise is tied to its name, not to its place.
uint64_t SeedOf(std::string_view name, uint64_t salt = 0);

using TSignal = std::vector<float>;

struct TStereo {
    TSignal L, R;
    explicit TStereo(size_t frames = 0) : L(frames), R(frames) {}
    size_t Size() const { return L.size(); }
};

double DbToGain(double db);
double GainToDb(double gain);
// Equal temperament, A4 = 440 Hz; MIDI numbering (C4 = 60).
double NoteFrequency(double midi);
size_t Samples(double seconds, double rate);

// ---- Envelopes ----

// Attack (raised cosine), decay towards the sustain level, and a release that ends at
// exactly 0, so a note never stops with a step.
struct TAdsr {
    double Attack = 0.01, Decay = 0.1, Sustain = 1, Release = 0.1;
    double At(double t, double held) const; // level at t seconds for a key held `held` seconds
};

// exp(-t / tau) written as a decay to -60 dB after t60 seconds.
inline double Decay60(double t, double t60) { return t60 <= 0 ? 0 : std::exp(-6.907755 * t / t60); }

// ---- Filters ----

class TOnePole {
public:
    TOnePole() = default;
    TOnePole(double cutoff, double rate) { SetCutoff(cutoff, rate); }
    void SetCutoff(double cutoff, double rate);
    float LowPass(float x) { return float(Y += A * (x - Y)); }
    float HighPass(float x) { return x - LowPass(x); }
    void Reset(double y = 0) { Y = y; }

private:
    double A = 1, Y = 0;
};

// Biquads after the audio EQ cookbook, transposed direct form II.
class TBiquad {
public:
    static TBiquad LowPass(double f, double q, double rate);
    static TBiquad HighPass(double f, double q, double rate);
    static TBiquad BandPass(double f, double q, double rate); // 0 dB at the centre
    static TBiquad Peak(double f, double q, double db, double rate);
    float Process(float x) {
        double y = B0 * x + Z1;
        Z1 = B1 * x - A1 * y + Z2;
        Z2 = B2 * x - A2 * y;
        return float(y);
    }
    void Reset() { Z1 = Z2 = 0; }

private:
    double B0 = 1, B1 = 0, B2 = 0, A1 = 0, A2 = 0, Z1 = 0, Z2 = 0;
};

// A state-variable filter (trapezoidal), stable while its cutoff moves every sample.
class TSvf {
public:
    struct TOut {
        float Low, Band, High;
    };
    void Set(double f, double q, double rate);
    TOut Process(float x);

private:
    double G = 0, K = 1, A1 = 0, A2 = 0, A3 = 0, Ic1 = 0, Ic2 = 0;
};

// A decaying two-pole resonance: a mode of a struck body (plate, blade, board, drum).
class TResonator {
public:
    TResonator(double f, double t60, double rate);
    float Process(float x) {
        double y = C1 * Y1 - C2 * Y2 + Gain * x;
        Y2 = Y1;
        Y1 = y;
        return float(y);
    }

private:
    double C1, C2, Gain, Y1 = 0, Y2 = 0;
};

struct TMode {
    double Freq, T60, Amp;
};
// The sum of the modes driven by the excitation, into a signal as long as `length`.
TSignal StrikeModes(std::span<const TMode> modes, const TSignal& excitation, size_t length, double rate);

// ---- Noise ----

// Coloured noise: Next draws its own white sample; Process colours a given one, so that a
// loop can be coloured circularly from white noise (FilterCircular).
class TPinkNoise {
public:
    float Next(TRandom& rng) { return Process(float(rng.Signed())); }
    float Process(float white);

private:
    double B[7] = {};
};

class TBrownNoise {
public:
    float Next(TRandom& rng) { return Process(float(rng.Signed())); }
    float Process(float white);

private:
    double Y = 0;
};

TSignal WhiteNoise(size_t n, TRandom& rng);
// Pink and brown noise of n samples that loop without a seam.
TSignal PinkLoop(size_t n, TRandom& rng);
TSignal BrownLoop(size_t n, TRandom& rng);
// A curve of n samples through random points every `step` samples (values lo..hi),
// smoothly joined; circular: the curve's end leads into its start.
TSignal SmoothRandom(size_t n, double step, double lo, double hi, TRandom& rng);
// Runs a filter over a looping signal twice and keeps the second pass, so its state at
// the start is what the end left: a filtered loop without a seam.
template <class F> void FilterCircular(TSignal& s, F&& filter) {
    for (float x : s) (void)filter(x);
    for (float& x : s) x = filter(x);
}

// ---- Oscillators ----

// sin(2 pi cycles) from a table (error below 1e-6): the instruments' many partials.
float Sine(double cycles);

// Band-limited sawtooth and pulse (PolyBLEP), phase in cycles.
class TSaw {
public:
    explicit TSaw(double phase = 0) : Phase(phase) {}
    float Next(double freq, double rate);

private:
    double Phase;
};

class TPulse {
public:
    explicit TPulse(double phase = 0) : Phase(phase) {}
    float Next(double freq, double width, double rate);

private:
    double Phase;
};

// ---- Instruments: one note as a mono signal, its release tail included ----

struct TNote {
    double Freq = 440;
    double Held = 1;      // seconds the note is held
    double Velocity = 0.8; // 0..1
    double Vibrato = 0;   // depth in cents (0: the instrument's own)
    double Rate = 44100;
    // Above 0: the drones make every periodic part of their sound repeat after exactly this
    // many seconds (frequencies moved by a few thousandths of a hertz), so that a drone
    // held through a whole loop has no seam.
    double Loop = 0;
};

// f moved to the nearest whole number of cycles in `loop` seconds (unchanged for loop 0).
double Periodic(double f, double loop);

// Karplus-Strong string: delay line tuned with an all-pass, a loss filter, the pluck
// point as a comb on the excitation; Ring is the least time it sounds (a held chord).
struct TPluckStyle {
    double Brightness = 0.5; // excitation 0 dull (thumb) .. 1 bright (quill)
    double Position = 0.18;  // pluck point, fraction of the string
    double T60 = 2.5;        // decay of the tone at 220 Hz, seconds
    double Damp = 0.35;      // high-frequency loss per round trip, 0..0.5
    double Ring = 0;         // the string sounds at least this long
    double Release = 0.12;   // damped by the hand in this many seconds after that
    double Body = 0.5;       // body resonances mixed in, 0..1
    double Pick = 0.1;       // plectrum noise at the start
};
TPluckStyle LuteStyle();
TPluckStyle HarpStyle();
TSignal Pluck(const TPluckStyle& style, const TNote& note, TRandom& rng);

TSignal Recorder(const TNote& note, TRandom& rng);
TSignal Shawm(const TNote& note, TRandom& rng);
TSignal Horn(const TNote& note, TRandom& rng, double brightness = 1.0);
TSignal Fiddle(const TNote& note, TRandom& rng);
// Drones: every frequency of the chord sustained for the held time, slow swell in and out.
TSignal Drone(std::span<const double> freqs, const TNote& note, TRandom& rng);       // organetto-like
TSignal PipesDrone(std::span<const double> freqs, const TNote& note, TRandom& rng);  // reedy bagpipe drone
TSignal Tabor(const TNote& note, TRandom& rng);    // small snared drum, tuned by Freq
TSignal Kettle(const TNote& note, TRandom& rng);   // kettle drum (naker), tuned by Freq
TSignal BigDrum(const TNote& note, TRandom& rng);  // large tabor, low boom

// ---- Space and mixing ----

// A stereo room after Schroeder and Moorer: eight damped combs and four all-passes per
// channel, the right channel's lines a little longer. Room 0..1 (tail length), Damp 0..1.
class TReverb {
public:
    TReverb(double rate, double room, double damp);
    void Process(float inL, float inR, float& outL, float& outR);

private:
    struct TComb {
        std::vector<float> Line;
        size_t At = 0;
        float Store = 0;
    };
    struct TAllPass {
        std::vector<float> Line;
        size_t At = 0;
    };
    TComb CombsL[8], CombsR[8];
    TAllPass PassL[4], PassR[4];
    float Feedback, Damp1, Damp2;
};

// Adds the room's answer (wet gain) to the signal. Circular: the tail that runs past the
// end comes back in at the start, for loops. Otherwise the signal keeps its length (a
// one-shot leaves room for its tail).
void AddReverb(TStereo& s, double room, double damp, double wet, double rate, bool circular);
// The room's answer alone (a send bus), circular or not as above.
TStereo ReverbOf(const TStereo& s, double room, double damp, double rate, bool circular);
void AddReverb(TSignal& s, double room, double damp, double wet, double rate, bool circular);

// Mixes src into dst from sample `at` (which may be negative) with gain; with wrap, what
// falls outside dst comes in from the other end.
void MixInto(TSignal& dst, const TSignal& src, long at, double gain, bool wrap);
// The same into stereo with an equal-power pan (-1 left .. 1 right).
void MixPanned(TStereo& dst, const TSignal& src, long at, double gain, double pan, bool wrap);

// ---- Finishing ----

// A look-ahead peak limiter for a loop: the loudest peaks come down by `reductionDb` (the
// drums' strokes, so that the tune can be as loud as they are), the gain dips over 3 ms
// around each peak and recovers in `release` seconds; circular, so the loop keeps its seam.
void LimitLoop(TStereo& s, double reductionDb, double release, double rate);

double Peak(std::span<const float> s);
double Rms(std::span<const float> s);
void Scale(TSignal& s, double gain);
void RemoveMean(TSignal& s);
// A gentle high-pass (about 20 Hz) that takes any DC out of a one-shot.
void BlockDc(TSignal& s, double rate);
void FadeIn(TSignal& s, double seconds, double rate);
void FadeOut(TSignal& s, double seconds, double rate);
// Scales to the peak (dBFS, below 0).
void Normalize(TSignal& s, double peakDb);
void Normalize(TStereo& s, double peakDb);

// 16-bit PCM wave images through the engine's wave writer.
std::vector<uint8_t> Wave16(const TSignal& s, uint32_t rate);
std::vector<uint8_t> Wave16(const TStereo& s, uint32_t rate);

} // namespace synth
