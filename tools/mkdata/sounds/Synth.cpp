// The synthesis library of the sounds group: generators, filters, instruments, the room
// and the mixer. Every instrument returns one note, its tail included, ending at exactly 0.
#include "sounds/Synth.h"

#include "media/SoundBank.h"

#include <algorithm>
#include <cmath>

namespace synth {

// ---- Random numbers ----

TRandom::TRandom(uint64_t seed, uint64_t stream) : State(0), Inc((stream << 1) | 1) {
    // State is 0 here, so the first step leaves only Inc in it. The seed is added to that, and the
    // second step mixes the two, so the first number drawn already depends on both seed and
    // stream. Inc is forced odd because a generator of this kind needs an odd increment to run
    // through its full period.
    Next();
    State += seed;
    Next();
}

// The number comes from the state before the step: its high bits are folded down to 32, then
// rotated by an amount taken from the top five bits.
uint32_t TRandom::Next() {
    uint64_t old = State;
    State = old * 6364136223846793005ull + Inc;
    uint32_t shifted = uint32_t(((old >> 18) ^ old) >> 27);
    uint32_t rot = uint32_t(old >> 59);
    // The mask keeps the left shift below 32 when rot is 0, since shifting a 32-bit value by 32 is
    // undefined. With rot 0 both halves are the same value, so the or changes nothing.
    return (shifted >> rot) | (shifted << ((32 - rot) & 31));
}

// The largest draw is 2^32 - 1, so the result reaches 0 but stays below 1.
double TRandom::Uniform() { return Next() * (1.0 / 4294967296.0); }
double TRandom::Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

// Twelve uniform numbers have a mean sum of 6 and a variance of 12 * 1/12 = 1, so the result is
// close to a standard normal one but bounded to -6..6. It uses up twelve draws.
double TRandom::Normal() {
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += Uniform();
    return sum - 6;
}

// Scales the 32-bit draw by n and keeps the upper half: with n = 6 a draw of 2^31 gives 3. The
// result stays below n, and a count of 0 or less returns 0 without using up a draw.
int TRandom::Below(int n) { return n <= 0 ? 0 : int((uint64_t(Next()) * uint64_t(n)) >> 32); }

// A fork takes two draws from this generator, so adding or removing one changes everything drawn
// from the parent afterwards. The salt goes into both the seed and the stream of the child.
TRandom TRandom::Fork(uint64_t salt) {
    uint64_t seed = (uint64_t(Next()) << 32) | Next();
    return TRandom(seed ^ (salt * 0x9e3779b97f4a7c15ull), salt * 2 + 1);
}

uint64_t SeedOf(std::string_view name, uint64_t salt) {
    uint64_t h = 1469598103934665603ull ^ salt;
    for (char c : name) {
        // The cast makes bytes above 127 hash alike whether char is signed or not. Each byte goes
        // in before the multiplication, so the order of the letters counts.
        h ^= uint8_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

double DbToGain(double db) { return std::pow(10.0, db / 20); }
// Silence has no finite level, so 0 and negative gains give a floor of -200 dB instead of minus
// infinity.
double GainToDb(double gain) { return gain <= 0 ? -200 : 20 * std::log10(gain); }
double NoteFrequency(double midi) { return 440 * std::pow(2.0, (midi - 69) / 12); }
// Rounds to the nearest sample, so 0.004 s at 22050 gives 88 rather than 88.2. Zero or negative
// times give 0, which keeps the unsigned result from wrapping.
size_t Samples(double seconds, double rate) { return seconds <= 0 ? 0 : size_t(std::lround(seconds * rate)); }

// ---- Envelopes ----

double TAdsr::At(double t, double held) const {
    // The level while the note is held: a raised cosine from 0 to 1 over the attack, then an
    // exponential fall towards Sustain. Decay spans five time constants, so under 1% of the drop
    // is left when it ends. The floors of 1e-4 keep a zero attack or decay from dividing by 0.
    auto level = [&](double u) {
        double attack = std::max(Attack, 1e-4);
        if (u < attack) return 0.5 - 0.5 * std::cos(Pi * u / attack);
        double d = 5 * (u - attack) / std::max(Decay, 1e-4);
        return d > 25 ? Sustain : Sustain + (1 - Sustain) * std::exp(-d);
    };
    if (t < 0) return 0;
    if (t < held) return level(t);
    // The release starts from whatever level the note had reached at `held`, so a note let go
    // during its attack does not jump. The squared ramp is at a quarter of that level halfway and
    // at 0 when Release is over. A Release of 0 returns before the division.
    double r = t - held;
    if (r >= Release) return 0;
    double x = 1 - r / Release;
    return level(held) * x * x;
}

// ---- Filters ----

void TOnePole::SetCutoff(double cutoff, double rate) {
    // The clamp holds the cutoff above 0 and just under half the rate, which keeps the coefficient
    // between 0 and 1.
    A = 1 - std::exp(-TwoPi * std::clamp(cutoff, 0.1, rate * 0.49) / rate);
}

namespace {

// The values the four biquad designs share. Holding f under half the rate keeps the sine, and so
// Alpha, above 0, which the filters need to be stable; the floor on q avoids a division by 0.
struct TCook {
    double Cos, Alpha;
    TCook(double f, double q, double rate) {
        double w = TwoPi * std::clamp(f, 1.0, rate * 0.49) / rate;
        Cos = std::cos(w);
        Alpha = std::sin(w) / (2 * std::max(q, 0.05));
    }
};

} // namespace

// All coefficients are divided by a0, so the filter needs no division per sample. The numerator is
// chosen for a gain of exactly 1 at 0 Hz and 0 at half the rate; HighPass mirrors this by turning
// the sign of the cosine.
TBiquad TBiquad::LowPass(double f, double q, double rate) {
    TCook c(f, q, rate);
    double a0 = 1 + c.Alpha;
    TBiquad b;
    b.B0 = (1 - c.Cos) / 2 / a0;
    b.B1 = (1 - c.Cos) / a0;
    b.B2 = b.B0;
    b.A1 = -2 * c.Cos / a0;
    b.A2 = (1 - c.Alpha) / a0;
    return b;
}

TBiquad TBiquad::HighPass(double f, double q, double rate) {
    TCook c(f, q, rate);
    double a0 = 1 + c.Alpha;
    TBiquad b;
    b.B0 = (1 + c.Cos) / 2 / a0;
    b.B1 = -(1 + c.Cos) / a0;
    b.B2 = b.B0;
    b.A1 = -2 * c.Cos / a0;
    b.A2 = (1 - c.Alpha) / a0;
    return b;
}

// This form has a gain of 1 at the centre whatever q is, so a narrower band lets less noise
// through rather than getting louder.
TBiquad TBiquad::BandPass(double f, double q, double rate) {
    TCook c(f, q, rate);
    double a0 = 1 + c.Alpha;
    TBiquad b;
    b.B0 = c.Alpha / a0;
    b.B1 = 0;
    b.B2 = -c.Alpha / a0;
    b.A1 = -2 * c.Cos / a0;
    b.A2 = (1 - c.Alpha) / a0;
    return b;
}

TBiquad TBiquad::Peak(double f, double q, double db, double rate) {
    TCook c(f, q, rate);
    // Divided by 40, not 20, because a acts twice: it multiplies Alpha above and divides it below,
    // which makes the gain at the centre a * a. For 6 dB a is about 1.41 and the gain about 2.
    // With 0 dB both halves are equal and the signal passes unchanged.
    double a = std::pow(10.0, db / 40);
    double a0 = 1 + c.Alpha / a;
    TBiquad b;
    b.B0 = (1 + c.Alpha * a) / a0;
    b.B1 = -2 * c.Cos / a0;
    b.B2 = (1 - c.Alpha * a) / a0;
    b.A1 = -2 * c.Cos / a0;
    b.A2 = (1 - c.Alpha / a) / a0;
    return b;
}

void TSvf::Set(double f, double q, double rate) {
    // The tangent corrects the frequency warping of the digital filter, and it grows without bound
    // towards half the rate, hence the clamp at 0.45. Set changes coefficients only and leaves Ic1
    // and Ic2 alone, so Horn can move the cutoff on each sample without breaking the signal.
    G = std::tan(Pi * std::clamp(f, 5.0, rate * 0.45) / rate);
    K = 1 / std::max(q, 0.05);
    A1 = 1 / (1 + G * (G + K));
    A2 = G * A1;
    A3 = G * A2;
}

// One solve gives all three outputs: v2 is the low-pass, v1 the band-pass, and the high-pass is
// what is left of the input after both. The two Ic values are the integrators' memory and must be
// updated after v1 and v2 are known.
TSvf::TOut TSvf::Process(float x) {
    double v3 = x - Ic2;
    double v1 = A1 * Ic1 + A2 * v3;
    double v2 = Ic2 + A2 * Ic1 + A3 * v3;
    Ic1 = 2 * v1 - Ic1;
    Ic2 = 2 * v2 - Ic2;
    return {float(v2), float(v1), float(x - K * v1 - v2)};
}

TResonator::TResonator(double f, double t60, double rate) {
    // 6.907755 is ln 1000, so r multiplied by itself over t60 seconds of samples comes to 1/1000,
    // or -60 dB.
    double r = std::exp(-6.907755 / (std::max(t60, 1e-4) * rate));
    double w = TwoPi * f / rate;
    C1 = 2 * r * std::cos(w);
    C2 = r * r;
    // A two-pole ring starts about 1 / sin(w) high, so this factor evens out the loudness of low
    // and high modes.
    Gain = std::sin(w);
}

// Adds up one resonator per mode, all driven by the same excitation. Modes at or above 0.45 of the
// rate are left out, as are those of 0 Hz or less. An excitation shorter than length is followed
// by silence and a longer one is cut. The result is not faded, so a mode still ringing at the end
// stops there.
TSignal StrikeModes(std::span<const TMode> modes, const TSignal& excitation, size_t length, double rate) {
    TSignal out(length, 0.f);
    for (const TMode& m : modes) {
        if (m.Freq <= 0 || m.Freq >= rate * 0.45) continue;
        TResonator r(m.Freq, m.T60, rate);
        for (size_t i = 0; i < length; ++i)
            out[i] += float(m.Amp) * r.Process(i < excitation.size() ? excitation[i] : 0.f);
    }
    return out;
}

// ---- Noise ----

float TPinkNoise::Process(float white) {
    double w = white;
    B[0] = 0.99886 * B[0] + w * 0.0555179;
    B[1] = 0.99332 * B[1] + w * 0.0750759;
    B[2] = 0.96900 * B[2] + w * 0.1538520;
    B[3] = 0.86650 * B[3] + w * 0.3104856;
    B[4] = 0.55000 * B[4] + w * 0.5329522;
    B[5] = -0.7616 * B[5] - w * 0.0168980;
    // Six one-pole filters with staggered speeds add up to a slope close to that of pink noise.
    // B[6] is read here before it is set below, so it brings in the previous white sample.
    double pink = B[0] + B[1] + B[2] + B[3] + B[4] + B[5] + B[6] + w * 0.5362;
    B[6] = w * 0.115926;
    return float(pink * 0.11);
}

float TBrownNoise::Process(float white) {
    // A leaky sum: the division pulls Y back towards 0, so it cannot drift away as a plain running
    // sum would. For a steady input of 1, Y settles at 1 and the output at 3.5, which is also the
    // bound for inputs within -1..1.
    Y = (Y + 0.02 * white) / 1.02;
    return float(Y * 3.5);
}

TSignal WhiteNoise(size_t n, TRandom& rng) {
    TSignal s(n);
    for (float& x : s) x = float(rng.Signed());
    return s;
}

TSignal PinkLoop(size_t n, TRandom& rng) {
    TSignal s = WhiteNoise(n, rng);
    TPinkNoise pink;
    // The slowest of the pink filter's poles needs a few thousand samples to forget.
    for (size_t primed = 0; primed < std::max<size_t>(n, 20000); primed += std::max<size_t>(n, 1))
        for (float x : s) (void)pink.Process(x);
    // The filter has by now run over the same noise at least once, and for at least 20000 samples,
    // so its memory is what the loop's end leaves behind. That makes the last sample run on into
    // the first. A loop of 8000 samples is primed three times, one of 50000 once.
    for (float& x : s) x = pink.Process(x);
    return s;
}

TSignal BrownLoop(size_t n, TRandom& rng) {
    TSignal s = WhiteNoise(n, rng);
    TBrownNoise brown;
    FilterCircular(s, [&](float x) { return brown.Process(x); });
    return s;
}

TSignal SmoothRandom(size_t n, double step, double lo, double hi, TRandom& rng) {
    // The spacing is stretched so that a whole number of points fills the signal: 22050 samples
    // with a step of 3307.5 give 7 points, 3150 samples apart. At least two points are used.
    size_t points = std::max<size_t>(2, size_t(std::lround(double(n) / std::max(step, 1.0))));
    std::vector<double> p(points);
    for (double& v : p) v = rng.Range(lo, hi);
    TSignal s(n);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) * double(points) / double(n);
        size_t j = size_t(t);
        double f = t - double(j);
        double w = f * f * (3 - 2 * f); // smooth joins, as a raised cosine
        // The index wraps, so the last stretch leads back to p[0] and the curve joins itself when
        // looped. Being a blend of two points, it stays within lo..hi.
        s[i] = float(p[j % points] * (1 - w) + p[(j + 1) % points] * w);
    }
    return s;
}

// ---- Oscillators ----

namespace {

constexpr int SineSize = 4096;
// The extra entry repeats the start of the cycle, so interpolation in the last cell can read the
// next entry without wrapping. The table is filled during static initialisation, so static
// initialisers in other source files must not count on it.
const std::vector<float> SineTable = [] {
    std::vector<float> t(SineSize + 1);
    for (int i = 0; i <= SineSize; ++i) t[size_t(i)] = float(std::sin(TwoPi * i / SineSize));
    return t;
}();

// The argument is in whole cycles, not radians: 1.25 gives 1 and -0.25 gives -1, as floor also
// wraps negative values upwards. A tiny negative value can round to a full 4096, and the min then
// keeps the index inside the table.
inline float FastSine(double cycles) {
    double p = (cycles - std::floor(cycles)) * SineSize;
    int i = std::min(int(p), SineSize - 1);
    float f = float(p - i);
    return SineTable[size_t(i)] + f * (SineTable[size_t(i) + 1] - SineTable[size_t(i)]);
}

} // namespace

float Sine(double cycles) { return FastSine(cycles); }

namespace {

// A correction that rounds off the step of a waveform over one sample on each side of phase 0,
// which lowers the aliasing; elsewhere it is 0. At t = 0 it is -1, so the saw gives 2 * 0 - 1 + 1
// = 0, the middle of its jump.
double Blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

} // namespace

float TSaw::Next(double freq, double rate) {
    // The cap at half a cycle per sample makes sure that a single subtraction brings the phase
    // back below 1.
    double dt = std::min(freq / rate, 0.5);
    double v = 2 * Phase - 1 - Blep(Phase, dt);
    Phase += dt;
    if (Phase >= 1) Phase -= 1;
    return float(v);
}

float TPulse::Next(double freq, double width, double rate) {
    double dt = std::min(freq / rate, 0.5);
    // The pulse has two steps, up at phase 0 and down at phase `width`, and each needs its own
    // correction. The fmod shifts the phase so that the downward step lies at 0 for Blep.
    double v = (Phase < width ? 1.0 : -1.0) + Blep(Phase, dt) - Blep(std::fmod(Phase + 1 - width, 1.0), dt);
    Phase += dt;
    if (Phase >= 1) Phase -= 1;
    // Takes out the mean of an uneven pulse: a width of 0.28 averages -0.44, so the output swings
    // between 1.44 and -0.56.
    return float(v - (2 * width - 1));
}

// ---- Instruments ----

namespace {

// Vibrato that sets in after `delay` seconds, in cents, with a slow wander of its rate.
struct TVibrato {
    double Depth, Rate, Delay, Phase;
    double Cents(double t) const {
        // The instruments pass a Delay of 99 seconds for short notes, which in effect turns their
        // vibrato off.
        if (t < Delay) return 0;
        double ramp = std::min(1.0, (t - Delay) / 0.45);
        return Depth * ramp * FastSine(Rate * t + Phase);
    }
};

// 2^(c / 1200) for the small bends of vibrato and attacks (a cubic: within 1e-5 up to 100 cents).
double Cents(double c) {
    double x = c * (0.69314718055994531 / 1200);
    return 1 + x * (1 + x * (0.5 + x / 6));
}

// exp(-t / tau) one sample after another, without an exp per sample.
struct TFall {
    double Value, Factor;
    // The first Next returns `start` itself, as the factor is applied after reading. Value stays
    // readable between calls, and the drums use it to stop computing parts that have died away.
    TFall(double tau, double rate, double start = 1) : Value(start), Factor(std::exp(-1 / (std::max(tau, 1e-6) * rate))) {}
    double Next() {
        double v = Value;
        Value *= Factor;
        return v;
    }
};
// The same as a fall to -60 dB in t60.
TFall Fall60(double t60, double rate) { return TFall(t60 / 6.907755, rate); }

// A short fade to exactly 0 at the end, so a truncated tail never stops with a step.
void EndAtZero(TSignal& s, double rate) { FadeOut(s, 0.012, rate); }

} // namespace

double Periodic(double f, double loop) {
    if (loop <= 0) return f;
    // Rounds to a whole number of cycles per loop, at least one, so that a tone or slow wobble
    // meets itself at the seam. With a loop of 10 s, 0.31 Hz becomes 0.3 Hz; with 8 s, 0.05 Hz
    // becomes 0.125 Hz. Without a loop the frequency is left as it is.
    return std::max(1.0, std::round(f * loop)) / loop;
}

TPluckStyle LuteStyle() {
    TPluckStyle s;
    s.Brightness = 0.55;
    s.Position = 0.14;
    s.T60 = 2.2;
    s.Damp = 0.42;
    s.Ring = 0.7;
    s.Release = 0.18;
    s.Body = 0.6;
    s.Pick = 0.12;
    return s;
}

// Against the lute, the string is plucked nearer its middle, loses fewer highs on each round (Damp
// 0.3 against 0.42) and rings nearly twice as long.
TPluckStyle HarpStyle() {
    TPluckStyle s;
    s.Brightness = 0.45;
    s.Position = 0.3;
    s.T60 = 4.0;
    s.Damp = 0.3;
    s.Ring = 1.6;
    s.Release = 0.35;
    s.Body = 0.35;
    s.Pick = 0.03;
    return s;
}

TSignal Pluck(const TPluckStyle& style, const TNote& note, TRandom& rng) {
    const double rate = note.Rate, f = std::clamp(note.Freq, 20.0, rate / 6);
    // A pluck sounds for at least style.Ring however short the note is: a lute note held for 0.2 s
    // rings for 0.7 s and ends after 0.895 s with its release and margin.
    double ring = std::max(note.Held, style.Ring);
    size_t ringEnd = Samples(ring, rate);
    size_t n = Samples(ring + style.Release + 0.015, rate);
    double damp = std::clamp(style.Damp, 0.0, 0.5);
    // The string is a loop whose total delay must be one period. The averaging filter delays by
    // about damp samples, the line by a whole number, and an all-pass supplies the remaining
    // fraction eta. For a lute at 440 Hz and a rate of 44100, the period is 100.227: 0.42 for the
    // filter, 99 for the line and 0.807 for the all-pass.
    double loop = rate / f;
    long delay = long(std::floor(loop - damp));
    double eta = loop - damp - double(delay);
    // An eta near 0 would bring c close to 1, where the all-pass rings at the top of the spectrum.
    // Borrowing one sample from the line puts eta just above 1 and c near 0 instead.
    if (eta < 0.1) {
        --delay;
        eta += 1;
    }
    delay = std::max(delay, 2L);
    double c = (1 - eta) / (1 + eta);
    // The style's T60 holds at 220 Hz and higher strings die sooner: an octave up leaves about
    // 0.78 of it, so the lute's 2.2 s become about 1.7 s.
    double t60 = style.T60 * std::pow(220 / f, 0.35);
    // The signal passes round the loop f times a second, so this loss per round adds up to -60 dB
    // after t60 seconds. gRelease does the same for half of the release time, which leaves the
    // string quiet before the buffer ends.
    double g = std::pow(10.0, -3 / (t60 * f));
    double gRelease = std::pow(10.0, -3 / (std::max(style.Release, 0.02) * 0.5 * f));

    // The excitation: noise low-passed by the brightness, the pluck point as a comb.
    std::vector<float> line(static_cast<size_t>(delay));
    double bright = std::clamp(style.Brightness * (0.55 + 0.45 * note.Velocity), 0.02, 1.0);
    TOnePole lp(300 + bright * bright * rate * 0.3, rate);
    TSignal e(line.size());
    for (float& x : e) x = lp.LowPass(float(rng.Signed()));
    size_t p = std::max<size_t>(1, size_t(std::lround(style.Position * double(delay))));
    // Subtracting a copy p samples earlier removes the harmonics that have a node where the string
    // is plucked. It runs backwards so that e[i - p] is still the unchanged value; going forwards
    // would feed results back in.
    for (size_t i = e.size(); i-- > p;) e[i] -= e[i - p];
    double mean = 0;
    for (float x : e) mean += x;
    // A constant offset would pass through the loop's filters and circulate as a slowly dying DC
    // level, so it goes before the peak is measured. Dividing by the peak then makes the loudness
    // independent of the noise drawn.
    mean /= double(e.size());
    double peak = 1e-9;
    for (float& x : e) peak = std::max(peak, std::abs(double(x -= float(mean))));
    for (size_t i = 0; i < line.size(); ++i) line[i] = float(e[i] / peak);

    TSignal out(n);
    size_t at = 0;
    double prev = 0, apX = 0, apY = 0;
    for (size_t i = 0; i < n; ++i) {
        double y = line[at];
        double lf = (1 - damp) * y + damp * prev;
        prev = y;
        double ap = c * (lf - apY) + apX;
        apX = lf;
        apY = ap;
        // The filtered sample goes back into the place it was read from, to be heard again one
        // round later. After ringEnd the stronger loss takes over, which damps the string without
        // a jump.
        line[at] = float(ap * (i < ringEnd ? g : gRelease));
        at = at + 1 == line.size() ? 0 : at + 1;
        out[i] = float(y);
    }
    // The body: a few broad resonances of a wooden box, and the plectrum's scratch.
    if (style.Body > 0) {
        TBiquad b1 = TBiquad::Peak(105, 1.6, 7 * style.Body, rate);
        TBiquad b2 = TBiquad::Peak(240, 1.8, 5 * style.Body, rate);
        TBiquad b3 = TBiquad::Peak(520, 2.0, 3 * style.Body, rate);
        TBiquad b4 = TBiquad::Peak(3200, 0.9, -4 * style.Body, rate);
        for (float& x : out) x = b4.Process(b3.Process(b2.Process(b1.Process(x))));
    }
    if (style.Pick > 0) {
        TBiquad hp = TBiquad::HighPass(2500, 0.7, rate);
        // The scratch is noise over the first 4 ms only, falling in a straight line to 0.
        size_t k = Samples(0.004, rate);
        for (size_t i = 0; i < k && i < n; ++i)
            out[i] += float(style.Pick * (1 - double(i) / double(k)) * hp.Process(float(rng.Signed())));
    }
    double v = 0.35 + 0.65 * note.Velocity;
    for (float& x : out) x *= float(v * 0.5);
    FadeIn(out, 0.0007, rate); // the quill leaves the string in well under a millisecond
    EndAtZero(out, rate);
    return out;
}

TSignal Recorder(const TNote& note, TRandom& rng) {
    const double rate = note.Rate, f0 = note.Freq;
    TAdsr env{0.035, 0.12, 0.88, 0.07};
    size_t n = Samples(note.Held + env.Release, rate);
    TVibrato vib{note.Vibrato > 0 ? note.Vibrato : 16, rng.Range(4.8, 5.6), note.Held > 0.5 ? 0.28 : 99,
                 rng.Range(0, TwoPi)};
    double wander = rng.Range(0, TwoPi);
    double bright = 0.6 + 0.5 * note.Velocity;
    TBiquad breath = TBiquad::BandPass(f0, 2.5, rate);
    TBiquad chiff = TBiquad::BandPass(f0 * 3.2, 1.5, rate);
    TBiquad air = TBiquad::HighPass(4000, 0.7, rate);
    TSignal out(n);
    double phase = rng.Uniform();
    const double amps[] = {1, 0.10, 0.16 * bright, 0.04, 0.05 * bright, 0.015};
    TFall scoop(0.03, rate), chiffFall(0.02, rate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        // The pitch starts 14 cents flat and closes in with a time constant of 30 ms, while a slow
        // sway of 3 cents goes on throughout.
        double cents = vib.Cents(t) - 14 * scoop.Next() + 3 * FastSine(0.11 * t + wander);
        double f = f0 * Cents(cents);
        phase += f / rate;
        // Keeping only the fraction of the phase does not disturb the harmonics: each takes a
        // whole multiple h of it, so dropping a full cycle drops h full cycles.
        phase -= std::floor(phase);
        double tone = 0;
        // Harmonics reaching 0.45 of the rate are skipped, since they would come near or past half
        // the rate and fold back as false tones.
        for (int h = 1; h <= 6; ++h)
            if (h * f < rate * 0.45) tone += amps[h - 1] * FastSine(h * phase);
        double e = env.At(t, note.Held);
        double w = rng.Signed();
        double noise = 0.07 * breath.Process(float(w)) + 0.012 * air.Process(float(w));
        double ch = 0.35 * note.Velocity * chiffFall.Next() * chiff.Process(float(w));
        // The chiff is added outside the envelope, so it is heard while the tone is still rising.
        // Velocity acts on the chiff and on some of the harmonics but not on the overall gain, so
        // a soft note is duller rather than much quieter.
        out[i] = float(0.45 * (e * (tone * 0.9 + noise) + ch));
    }
    EndAtZero(out, rate);
    return out;
}

TSignal Shawm(const TNote& note, TRandom& rng) {
    const double rate = note.Rate, f0 = note.Freq;
    TAdsr env{0.025, 0.1, 0.85, 0.06};
    size_t n = Samples(note.Held + env.Release, rate);
    TVibrato vib{note.Vibrato > 0 ? note.Vibrato : 9, rng.Range(5.2, 6.0), note.Held > 0.45 ? 0.22 : 99,
                 rng.Range(0, TwoPi)};
    TSaw saw(rng.Uniform());
    TPulse pulse(rng.Uniform());
    // These peaks stay at fixed frequencies whatever the pitch is, as the resonances of one
    // instrument do, so the tone colour changes along the scale.
    TBiquad f1 = TBiquad::Peak(1150, 1.8, 9, rate), f2 = TBiquad::Peak(2600, 2.5, 6, rate);
    TBiquad hp = TBiquad::HighPass(220, 0.7, rate), lp = TBiquad::LowPass(6000, 0.7, rate);
    TBiquad reed = TBiquad::BandPass(2200, 1.2, rate);
    TSignal out(n);
    TFall scoop(0.025, rate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double f = f0 * Cents(vib.Cents(t) - 20 * scoop.Next());
        double e = env.At(t, note.Held);
        double x = 0.55 * saw.Next(f, rate) + 0.45 * pulse.Next(f, 0.28, rate);
        x = lp.Process(hp.Process(f2.Process(f1.Process(float(x)))));
        x += 0.05 * reed.Process(float(rng.Signed()));
        out[i] = float(0.16 * e * (0.5 + 0.5 * note.Velocity) * x);
    }
    EndAtZero(out, rate);
    return out;
}

TSignal Horn(const TNote& note, TRandom& rng, double brightness) {
    const double rate = note.Rate, f0 = note.Freq;
    // Short notes are tongued: a quicker attack and release than a held call.
    TAdsr env{std::clamp(note.Held * 0.3, 0.012, 0.05), 0.2, 0.78, std::clamp(0.04 + note.Held * 0.25, 0.05, 0.14)};
    // The release depends on Held, so the length does too: a note held for 0.1 s has an attack of
    // 0.03 s and a release of 0.065 s.
    size_t n = Samples(note.Held + env.Release, rate);
    TVibrato vib{note.Vibrato > 0 ? note.Vibrato : 6, rng.Range(4.5, 5.5), note.Held > 0.6 ? 0.35 : 99,
                 rng.Range(0, TwoPi)};
    TSaw saw(rng.Uniform()), saw2(rng.Uniform());
    TSvf svf;
    TBiquad bell = TBiquad::Peak(1400, 1.0, 4, rate), hp = TBiquad::HighPass(90, 0.7, rate);
    TBiquad breath = TBiquad::BandPass(1800, 1.0, rate);
    TSignal out(n);
    TFall scoop(0.035, rate), blipFall(0.05, rate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double f = f0 * Cents(vib.Cents(t) - 45 * scoop.Next());
        double e = env.At(t, note.Held);
        // The brass edge: the brighter the louder, and brightest in the attack's blip.
        double blip = 1 + 0.6 * blipFall.Next();
        // The cutoff follows pitch and envelope: at brightness and velocity 1 it is 1.2 times f in
        // silence and about 6.3 times f at the sustain level of 0.78, once the blip has died away.
        svf.Set(f * (1.2 + 6.5 * brightness * e * blip * (0.4 + 0.6 * note.Velocity)), 0.9, rate);
        // The second saw is 0.2% sharp, which gives a slow beat: 0.88 times a second at 440 Hz.
        double x = 0.7 * saw.Next(f, rate) + 0.3 * saw2.Next(f * 1.002, rate);
        x = svf.Process(float(x)).Low;
        x = hp.Process(bell.Process(float(x)));
        x += 0.02 * e * breath.Process(float(rng.Signed()));
        out[i] = float(0.32 * e * (0.45 + 0.55 * note.Velocity) * x);
    }
    EndAtZero(out, rate);
    return out;
}

TSignal Fiddle(const TNote& note, TRandom& rng) {
    const double rate = note.Rate, f0 = note.Freq;
    TAdsr env{0.09, 0.2, 0.85, 0.16};
    size_t n = Samples(note.Held + env.Release, rate);
    TVibrato vib{note.Vibrato > 0 ? note.Vibrato : 20, rng.Range(5.0, 5.8), note.Held > 0.4 ? 0.2 : 99,
                 rng.Range(0, TwoPi)};
    TSaw saw(rng.Uniform());
    TBiquad b1 = TBiquad::Peak(290, 2.5, 7, rate), b2 = TBiquad::Peak(470, 2.0, 4, rate);
    TBiquad b3 = TBiquad::Peak(1150, 2.0, -4, rate), b4 = TBiquad::Peak(2900, 1.3, 6, rate);
    TBiquad lp = TBiquad::LowPass(5500, 0.7, rate), bow = TBiquad::BandPass(3000, 0.8, rate);
    TSignal pressure = SmoothRandom(n, rate * 0.15, 0.85, 1.1, rng);
    TSignal out(n);
    TFall scratch(0.06, rate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double f = f0 * Cents(vib.Cents(t));
        // The slow random pressure is part of the envelope, so it moves the bow noise and the tone
        // together.
        double e = env.At(t, note.Held) * pressure[i];
        double x = saw.Next(f, rate);
        x = lp.Process(b4.Process(b3.Process(b2.Process(b1.Process(float(x))))));
        // The bow noise starts at three times its later weight, 1.5 against 0.5, and settles with
        // a time constant of 60 ms.
        x += 0.08 * bow.Process(float(rng.Signed())) * (0.5 + scratch.Next());
        out[i] = float(0.16 * e * (0.5 + 0.5 * note.Velocity) * x);
    }
    EndAtZero(out, rate);
    return out;
}

TSignal Drone(std::span<const double> freqs, const TNote& note, TRandom& rng) {
    const double rate = note.Rate;
    TAdsr env{0.7, 0.5, 1.0, 0.9};
    size_t n = Samples(note.Held + env.Release, rate);
    TSignal out(n, 0.f);
    // Voices with unrelated phases add up in power, so the square root keeps the level about the
    // same for any number of them: four voices get a half each.
    double share = 1 / std::sqrt(double(std::max<size_t>(1, freqs.size())));
    for (double f0 : freqs) {
        TSaw a(rng.Uniform()), b(rng.Uniform());
        TSvf svf;
        svf.Set(std::min(950.0, f0 * 6), 0.6, rate);
        double trem = rng.Range(0, TwoPi), tremRate = Periodic(rng.Range(0.25, 0.45), note.Loop);
        // Two saws, 3.5 cents below and above the pitch, beat slowly against each other. With a
        // loop both are moved to whole cycles: for 110 Hz and 8 s they become 109.75 and 110.25
        // Hz, and the beat of 0.5 Hz fits the loop too.
        double fa = Periodic(f0 * Cents(-3.5), note.Loop), fb = Periodic(f0 * Cents(3.5), note.Loop);
        for (size_t i = 0; i < n; ++i) {
            double t = double(i) / rate;
            double x = 0.5 * a.Next(fa, rate) + 0.5 * b.Next(fb, rate);
            x = svf.Process(float(x)).Low * (1 + 0.06 * FastSine(tremRate * t + trem));
            out[i] += float(0.22 * share * x);
        }
    }
    for (size_t i = 0; i < n; ++i) out[i] *= float(env.At(double(i) / rate, note.Held) * (0.5 + 0.5 * note.Velocity));
    EndAtZero(out, rate);
    return out;
}

TSignal PipesDrone(std::span<const double> freqs, const TNote& note, TRandom& rng) {
    const double rate = note.Rate;
    TAdsr env{0.35, 0.3, 1.0, 0.5};
    size_t n = Samples(note.Held + env.Release, rate);
    TSignal out(n, 0.f);
    double share = 1 / std::sqrt(double(std::max<size_t>(1, freqs.size())));
    for (double f0 : freqs) {
        TPulse p(rng.Uniform());
        TBiquad f1 = TBiquad::Peak(750, 2.0, 7, rate), f2 = TBiquad::Peak(1700, 2.5, 5, rate);
        TBiquad lp = TBiquad::LowPass(3500, 0.7, rate), hp = TBiquad::HighPass(70, 0.7, rate);
        // Pitch and drift are both fitted to the loop, so the 2-cent drift goes through whole
        // swings and its sharp and flat halves all but cancel by the seam.
        double drift = rng.Range(0, TwoPi), driftRate = Periodic(0.05, note.Loop), f = Periodic(f0, note.Loop);
        for (size_t i = 0; i < n; ++i) {
            double t = double(i) / rate;
            double x = p.Next(f * Cents(2 * FastSine(driftRate * t + drift)), 0.38, rate);
            x = hp.Process(lp.Process(f2.Process(f1.Process(float(x)))));
            out[i] += float(0.12 * share * x);
        }
    }
    for (size_t i = 0; i < n; ++i) out[i] *= float(env.At(double(i) / rate, note.Held) * (0.5 + 0.5 * note.Velocity));
    EndAtZero(out, rate);
    return out;
}

TSignal Tabor(const TNote& note, TRandom& rng) {
    const double rate = note.Rate, f0 = std::clamp(note.Freq, 90.0, 400.0);
    // The length is fixed and note.Held is not used, as a drum stroke rings out by itself. The
    // same holds for Kettle and BigDrum.
    size_t n = Samples(0.42, rate);
    TBiquad snare = TBiquad::BandPass(3400 + 600 * note.Velocity, 0.7, rate);
    TBiquad snareHp = TBiquad::HighPass(1400, 0.7, rate);
    TBiquad click = TBiquad::HighPass(3000, 0.7, rate);
    TSignal out(n);
    double p1 = 0, p2 = 0;
    double v = note.Velocity;
    double snareT60 = 0.16 + 0.1 * v;
    TFall bend(0.008, rate);
    TFall head1 = Fall60(0.2, rate), head2 = Fall60(0.09, rate), snareFall = Fall60(snareT60, rate);
    size_t snareFrom = Samples(0.002, rate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        // The skin starts 45% sharp and falls to its pitch with a time constant of 8 ms, which
        // gives the stroke its snap.
        double f = f0 * (1 + 0.45 * bend.Next());
        p1 += f / rate;
        p2 += 1.59 * f / rate;
        double head = FastSine(p1) * head1.Next() + 0.45 * FastSine(p2) * head2.Next();
        double w = rng.Signed();
        // The snare stays at full level for the first 2 ms and only then starts to fall.
        double sn = snareHp.Process(snare.Process(float(w))) * (i < snareFrom ? 1.0 : snareFall.Next());
        double ck = t < 0.003 ? click.Process(float(w)) * (1 - t / 0.003) : 0;
        double onset = std::min(1.0, t / 0.0005); // a stroke takes half a millisecond to land
        out[i] = float(onset * (0.5 * head + (0.55 + 0.3 * v) * sn + 0.5 * ck) * (0.3 + 0.7 * v));
    }
    EndAtZero(out, rate);
    return out;
}

TSignal Kettle(const TNote& note, TRandom& rng) {
    const double rate = note.Rate, f0 = std::clamp(note.Freq, 50.0, 300.0);
    size_t n = Samples(1.2, rate);
    struct TPart {
        double Ratio, Amp, T60;
    };
    const TPart parts[] = {{1, 1, 1.1},       {1.504, 0.55, 0.75}, {1.742, 0.3, 0.55},
                           {2.0, 0.32, 0.6},  {2.245, 0.18, 0.4},  {2.494, 0.14, 0.35}};
    // Lower drums ring longer: at 55 Hz the times grow by about 1.23, so the first partial's 1.1 s
    // become some 1.35 s. That is more than the 1.2 s buffer, and the closing fade takes care of
    // the rest.
    double scale = std::pow(110 / f0, 0.3);
    std::vector<double> phase(std::size(parts));
    for (double& p : phase) p = rng.Uniform();
    TBiquad thump = TBiquad::LowPass(700, 0.7, rate);
    TSignal out(n);
    double v = note.Velocity;
    std::vector<TFall> falls;
    for (const TPart& p : parts) falls.push_back(Fall60(p.T60 * scale, rate));
    TFall bend(0.03, rate), thumpFall = Fall60(0.05, rate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double glide = 1 + 0.035 * bend.Next();
        double x = 0;
        for (size_t k = 0; k < std::size(parts); ++k) {
            // A fall moves on only when Next is called, so a partial skipped once stays skipped.
            if (falls[k].Value < 1e-3) continue; // below -60 dB: done
            phase[k] += parts[k].Ratio * f0 * glide / rate;
            x += parts[k].Amp * FastSine(phase[k]) * falls[k].Next();
        }
        double attack = std::min(1.0, t / 0.002);
        double th = thumpFall.Value > 1e-4 ? thump.Process(float(rng.Signed())) * thumpFall.Next() : 0;
        out[i] = float(attack * (0.4 * x + 0.35 * th) * (0.3 + 0.7 * v));
    }
    EndAtZero(out, rate);
    return out;
}

TSignal BigDrum(const TNote& note, TRandom& rng) {
    const double rate = note.Rate, f0 = std::clamp(note.Freq, 35.0, 150.0);
    size_t n = Samples(0.9, rate);
    TBiquad thump = TBiquad::LowPass(500, 0.7, rate);
    TSignal out(n);
    double p1 = 0, p2 = 0, v = note.Velocity;
    TFall bend(0.02, rate), body1 = Fall60(0.55, rate), body2 = Fall60(0.2, rate), thumpFall = Fall60(0.04, rate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        // The pitch drops from 1.8 times f0 with a time constant of 20 ms: a 60 Hz drum starts at
        // 108 Hz.
        double f = f0 * (1 + 0.8 * bend.Next());
        p1 += f / rate;
        p2 += 1.62 * f / rate;
        double x = FastSine(p1) * body1.Next() + 0.3 * FastSine(p2) * body2.Next();
        double th = thumpFall.Value > 1e-4 ? thump.Process(float(rng.Signed())) * thumpFall.Next() : 0;
        out[i] = float(std::min(1.0, t / 0.0015) * (0.55 * x + 0.35 * th) * (0.3 + 0.7 * v));
    }
    EndAtZero(out, rate);
    return out;
}

// ---- The room ----

TReverb::TReverb(double rate, double room, double damp) {
    // Delay lengths in samples at 44100, scaled to the actual rate below. They differ so that the
    // echoes do not pile up on one pitch, and `spread` lengthens the right channel's lines so that
    // the two sides sound unlike each other. The max keeps each line at one sample or more, which
    // Process needs to index it.
    const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int passes[4] = {556, 441, 341, 225};
    const int spread = 23;
    double scale = rate / 44100;
    for (int i = 0; i < 8; ++i) {
        CombsL[i].Line.assign(size_t(std::max(1.0, combs[i] * scale)), 0.f);
        CombsR[i].Line.assign(size_t(std::max(1.0, (combs[i] + spread) * scale)), 0.f);
    }
    for (int i = 0; i < 4; ++i) {
        PassL[i].Line.assign(size_t(std::max(1.0, passes[i] * scale)), 0.f);
        PassR[i].Line.assign(size_t(std::max(1.0, (passes[i] + spread) * scale)), 0.f);
    }
    // Feedback lies between 0.7 and 0.98. It has to stay below 1, or the combs would not die away.
    Feedback = float(0.7 + 0.28 * std::clamp(room, 0.0, 1.0));
    Damp1 = float(0.4 * std::clamp(damp, 0.0, 1.0));
    Damp2 = 1 - Damp1;
}

void TReverb::Process(float inL, float inR, float& outL, float& outR) {
    // Both inputs are summed to one, so the source's place between left and right is not kept in
    // the tail; the width comes from the line lengths alone. The small factor makes up for eight
    // long-ringing combs being added together.
    float in = (inL + inR) * 0.015f;
    auto comb = [&](TComb& c) {
        float y = c.Line[c.At];
        // A low-pass inside the feedback path, so highs fade sooner than lows. Damp1 and Damp2 add
        // up to 1, which keeps its gain from exceeding 1 and leaves the decay to Feedback.
        c.Store = y * Damp2 + c.Store * Damp1;
        c.Line[c.At] = in + c.Store * Feedback;
        if (++c.At == c.Line.size()) c.At = 0;
        return y;
    };
    auto pass = [](TAllPass& a, float x) {
        float b = a.Line[a.At];
        a.Line[a.At] = x + b * 0.5f;
        if (++a.At == a.Line.size()) a.At = 0;
        return b - x;
    };
    float l = 0, r = 0;
    for (int i = 0; i < 8; ++i) {
        l += comb(CombsL[i]);
        r += comb(CombsR[i]);
    }
    for (int i = 0; i < 4; ++i) {
        l = pass(PassL[i], l);
        r = pass(PassR[i], r);
    }
    outL = l;
    outR = r;
}

TStereo ReverbOf(const TStereo& s, double room, double damp, double rate, bool circular) {
    TReverb rv(rate, room, damp);
    TStereo out(s.Size());
    // Circular: first the loop's last seconds (longer than any tail of the room), so the
    // room holds at the start what the end left in it.
    if (circular)
        for (size_t i = s.Size() - std::min(s.Size(), Samples(8, rate)); i < s.Size(); ++i)
            rv.Process(s.L[i], s.R[i], out.L[i], out.R[i]);
    // Overwrites what the priming pass wrote into `out`; only the state of the room is carried
    // over. The result is the wet sound alone and as long as the input, so without `circular` a
    // tail running past the end is lost unless the caller has left silence there.
    for (size_t i = 0; i < s.Size(); ++i) rv.Process(s.L[i], s.R[i], out.L[i], out.R[i]);
    return out;
}

void AddReverb(TStereo& s, double room, double damp, double wet, double rate, bool circular) {
    TStereo w = ReverbOf(s, room, damp, rate, circular);
    for (size_t i = 0; i < s.Size(); ++i) {
        s.L[i] += float(wet * w.L[i]);
        s.R[i] += float(wet * w.R[i]);
    }
}

void AddReverb(TSignal& s, double room, double damp, double wet, double rate, bool circular) {
    TReverb rv(rate, room, damp);
    float l, r;
    if (circular)
        for (size_t i = s.size() - std::min(s.size(), Samples(8, rate)); i < s.size(); ++i) rv.Process(s[i], s[i], l, r);
    TSignal dry = s;
    for (size_t i = 0; i < s.size(); ++i) {
        rv.Process(dry[i], dry[i], l, r);
        s[i] += float(wet * 0.5 * (l + r));
    }
}

// ---- Mixing ----

void MixInto(TSignal& dst, const TSignal& src, long at, double gain, bool wrap) {
    const long n = long(dst.size()), m = long(src.size());
    if (n == 0 || m == 0) return;
    const float g = float(gain);
    if (!wrap) {
        // Clips the source to the destination: with at = -100 it starts at its sample 100, and
        // with at = 900 in a buffer of 1000 only its first 100 samples are used. If they do not
        // overlap, `to` is not above `from` and nothing is added.
        long from = std::max(0L, -at), to = std::min(m, n - at);
        for (long i = from; i < to; ++i) dst[size_t(at + i)] += g * src[size_t(i)];
        return;
    }
    // The double modulo brings negative positions into range too: -100 in a loop of 1000 becomes
    // 900. From there 300 samples are added as a run of 100 up to the end and one of 200 from the
    // start. A source longer than the loop goes round and adds onto itself.
    long k = ((at % n) + n) % n;
    for (long i = 0; i < m;) {
        long run = std::min(m - i, n - k);
        float* d = dst.data() + k;
        const float* s = src.data() + i;
        for (long j = 0; j < run; ++j) d[j] += g * s[j];
        i += run;
        k = 0;
    }
}

void MixPanned(TStereo& dst, const TSignal& src, long at, double gain, double pan, bool wrap) {
    // Maps pan to an angle from 0 to 90 degrees, so the power of both sides together stays
    // constant. The factor sqrt(2) makes the centre exactly 1 on each side, while a sound fully to
    // one side gets about 1.41 there.
    double angle = (std::clamp(pan, -1.0, 1.0) + 1) * Pi / 4;
    MixInto(dst.L, src, at, gain * std::cos(angle) * std::sqrt(2.0), wrap);
    MixInto(dst.R, src, at, gain * std::sin(angle) * std::sqrt(2.0), wrap);
}

// ---- Finishing ----

void LimitLoop(TStereo& s, double reductionDb, double release, double rate) {
    const long n = long(s.Size());
    if (n == 0 || reductionDb <= 0) return;
    double peak = std::max(Peak(s.L), Peak(s.R));
    if (peak <= 0) return;
    // The ceiling is relative to the signal's own peak: 6 dB of reduction on a peak of 1 gives
    // about 0.5. No gain is made up afterwards, so the result is quieter at its peaks and
    // unchanged where no limiting is near.
    const double ceiling = peak * DbToGain(-reductionDb);
    std::vector<double> want(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        // The louder channel decides for both, so limiting does not shift the sound sideways.
        double p = std::max(std::abs(double(s.L[size_t(i)])), std::abs(double(s.R[size_t(i)])));
        want[size_t(i)] = p > ceiling ? ceiling / p : 1.0;
    }
    // Indices outside 0..n-1 wrap round, which lets the windows below reach across the loop seam.
    auto at = [&](const std::vector<double>& v, long i) { return v[size_t(((i % n) + n) % n)]; };
    // The least wanted gain within +-half of each sample (a sliding minimum), then its
    // average over the same span: every gain stays at or below what its own sample wants.
    const long half = std::max(1L, long(0.0015 * rate));
    std::vector<double> low(static_cast<size_t>(n));
    {
        std::vector<long> q; // indices of increasing wanted gains
        size_t head = 0;
        // Starts 2 * half early so that the window of sample 0 is complete when it is reached.
        // Entries not lower than the new one are dropped from the back, as they can no longer be
        // the minimum, so the least gain stays at the head. The window moves by one sample, so at
        // most one entry leaves at the front.
        for (long j = -2 * half; j < n + half; ++j) {
            while (q.size() > head && at(want, q.back()) >= at(want, j)) q.pop_back();
            q.push_back(j);
            if (q[head] < j - 2 * half) ++head;
            long i = j - half; // the window [i - half, i + half] ends at j
            if (i >= 0 && i < n) low[size_t(i)] = at(want, q[head]);
        }
    }
    std::vector<double> sum(static_cast<size_t>(n + 2 * half + 2), 0.0);
    // Running sums: sum[k] holds the low values from -half up to k - half - 1, so a difference of
    // two gives the total over a window in one step. Each low value in the window of sample i had
    // i in its own window, so none is above what i wants, and neither is their average.
    for (long j = -half; j <= n + half; ++j) sum[size_t(j + half + 1)] = sum[size_t(j + half)] + at(low, j);
    std::vector<double> gain(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i)
        gain[size_t(i)] = (sum[size_t(i + 2 * half + 1)] - sum[size_t(i)]) / double(2 * half + 1);
    // A slow recovery, only ever lowering the gain; twice round for the loop's start.
    const double k = 1 - std::exp(-1 / (std::max(release, 1e-3) * rate));
    double g = 1;
    for (int pass = 0; pass < 2; ++pass)
        for (long i = 0; i < n; ++i) {
            // The gain drops at once when a lower one is needed and otherwise creeps back towards
            // 1 at the release speed. The first round only finds the g that the loop's end hands
            // to its start; results are stored in the second.
            g = std::min(gain[size_t(i)], g + (1 - g) * k);
            if (pass == 1) gain[size_t(i)] = g;
        }
    for (long i = 0; i < n; ++i) {
        s.L[size_t(i)] = float(s.L[size_t(i)] * gain[size_t(i)]);
        s.R[size_t(i)] = float(s.R[size_t(i)] * gain[size_t(i)]);
    }
}

double Peak(std::span<const float> s) {
    double p = 0;
    for (float x : s) p = std::max(p, std::abs(double(x)));
    return p;
}

double Rms(std::span<const float> s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (float x : s) sum += double(x) * x;
    return std::sqrt(sum / double(s.size()));
}

void Scale(TSignal& s, double gain) {
    for (float& x : s) x = float(x * gain);
}

// Takes the same constant off each sample, so a loop seam stays as it was. BlockDc is a running
// filter that starts from rest, so it can also remove an offset that changes, but its start does
// not follow on from its end.
void RemoveMean(TSignal& s) {
    if (s.empty()) return;
    double sum = 0;
    for (float x : s) sum += x;
    float mean = float(sum / double(s.size()));
    for (float& x : s) x -= mean;
}

void BlockDc(TSignal& s, double rate) {
    // Places the corner at about 20 Hz; at a rate of 22050 r is about 0.9943.
    double r = std::exp(-TwoPi * 20 / rate), x1 = 0, y1 = 0;
    for (float& x : s) {
        double y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        x = float(y);
    }
}

void FadeIn(TSignal& s, double seconds, double rate) {
    size_t n = std::min(s.size(), Samples(seconds, rate));
    // The first sample is multiplied by 0 and the factor comes close to 1 at the end of the fade.
    // A signal shorter than the fade is faded over its whole length.
    for (size_t i = 0; i < n; ++i) s[i] *= float(0.5 - 0.5 * std::cos(Pi * double(i) / double(n)));
}

void FadeOut(TSignal& s, double seconds, double rate) {
    size_t n = std::min(s.size(), Samples(seconds, rate));
    for (size_t i = 0; i < n; ++i) {
        double x = double(i + 1) / double(n); // the last sample becomes exactly 0
        s[s.size() - n + i] *= float(0.5 + 0.5 * std::cos(Pi * x));
    }
}

void Normalize(TSignal& s, double peakDb) {
    double p = Peak(s);
    // A silent signal is left as it is, as there is no peak to divide by.
    if (p > 0) Scale(s, DbToGain(peakDb) / p);
}

void Normalize(TStereo& s, double peakDb) {
    // One factor from the louder channel serves both, which keeps the balance between them.
    double p = std::max(Peak(s.L), Peak(s.R));
    if (p > 0) {
        Scale(s.L, DbToGain(peakDb) / p);
        Scale(s.R, DbToGain(peakDb) / p);
    }
}

namespace {

int16_t ToPcm(float x) {
    // Values beyond -1..1 are clipped, and the range is symmetric, so -32768 is not used. With the
    // usual rounding 0.5 becomes 16384.
    return int16_t(std::clamp<long>(std::lrint(double(x) * 32767.0), -32767, 32767));
}

std::vector<uint8_t> Wave(std::span<const int16_t> samples, uint16_t channels, uint32_t rate) {
    std::vector<uint8_t> data(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Writes the low byte first, as WAVE data requires, whatever the byte order of the
        // machine: -2 becomes fe ff.
        data[2 * i] = uint8_t(uint16_t(samples[i]) & 0xff);
        data[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    TWaveFormat format;
    format.FormatTag = WaveFormatPCM;
    format.Channels = channels;
    format.SamplesPerSec = rate;
    format.BitsPerSample = 16;
    return EncodeWave(format, data);
}

} // namespace

std::vector<uint8_t> Wave16(const TSignal& s, uint32_t rate) {
    std::vector<int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i) pcm[i] = ToPcm(s[i]);
    return Wave(pcm, 1, rate);
}

std::vector<uint8_t> Wave16(const TStereo& s, uint32_t rate) {
    std::vector<int16_t> pcm(s.Size() * 2);
    for (size_t i = 0; i < s.Size(); ++i) {
        // Stereo WAVE data alternates left and right, so frame i takes places 2i and 2i + 1.
        pcm[2 * i] = ToPcm(s.L[i]);
        pcm[2 * i + 1] = ToPcm(s.R[i]);
    }
    return Wave(pcm, 2, rate);
}

} // namespace synth
