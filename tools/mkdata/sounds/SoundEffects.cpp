// The battle's effects and the menu's two knocks, each a small recipe over the synthesis
// library: struck modes for metal and wood, filtered noise for air, earth and powder,
// formant voices for men and horses, the horn and drums of the music for the calls.
#include "sounds/SoundRecipes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace synth;

// ---- Small tools of the recipes ----

TSignal Empty(double seconds, double rate) { return TSignal(Samples(seconds, rate), 0.f); }

void Add(TSignal& dst, const TSignal& src, double at, double gain, double rate) {
    MixInto(dst, src, long(std::lround(at * rate)), gain, false);
}

// Scaled to a peak of 1, so that the parts of a recipe are mixed by their gains alone.
TSignal Unit(TSignal s) {
    Normalize(s, 0);
    return s;
}

// Noise between lo and hi Hz, falling to -60 dB in t60 after an attack of `attack` s.
TSignal Noise(double seconds, double t60, double lo, double hi, TRandom& rng, double rate, double attack = 0.0005) {
    TSignal s(Samples(seconds, rate));
    TBiquad hp = TBiquad::HighPass(lo, 0.7, rate), lp = TBiquad::LowPass(hi, 0.7, rate);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / rate;
        double e = std::min(1.0, t / attack) * Decay60(t, t60);
        s[i] = float(e * lp.Process(hp.Process(float(rng.Signed()))));
    }
    return s;
}

// Noise through a band that moves from f0 to f1 (a whoosh), under an envelope of its own.
template <class Env>
TSignal Sweep(double seconds, double f0, double f1, double q, TRandom& rng, double rate, Env env) {
    TSignal s(Samples(seconds, rate));
    TSvf svf;
    TPinkNoise pink;
    for (size_t i = 0; i < s.size(); ++i) {
        double x = double(i) / double(s.size());
        svf.Set(f0 * std::pow(f1 / f0, x), q, rate);
        s[i] = float(env(x) * svf.Process(pink.Next(rng) * 3).Band);
    }
    return s;
}

// The modes of a struck metal body: partials spread like a plate's, each a little off.
std::vector<TMode> MetalModes(double base, int count, double t60, double stretch, TRandom& rng) {
    std::vector<TMode> m;
    for (int k = 0; k < count; ++k) {
        double f = base * std::pow(k + 1.0, stretch) * (1 + 0.06 * rng.Signed());
        m.push_back({f, t60 * std::pow(base / f, 0.45) * rng.Range(0.7, 1.2), rng.Range(0.5, 1.0) / std::sqrt(k + 1.0)});
    }
    return m;
}

// A wooden board or box: few modes, heavily damped.
std::vector<TMode> WoodModes(double base, double t60, TRandom& rng) {
    const double ratios[] = {1, 1.58, 2.31, 3.12, 4.3};
    std::vector<TMode> m;
    for (size_t k = 0; k < std::size(ratios); ++k)
        m.push_back({base * ratios[k] * (1 + 0.05 * rng.Signed()), t60 / (1 + 0.6 * double(k)), 1 / (1 + 0.5 * double(k))});
    return m;
}

// The excitation of a blow: a short burst of noise, harder blows shorter and brighter.
TSignal Knock(double ms, TRandom& rng, double rate) {
    TSignal e(Samples(ms / 1000, rate));
    for (size_t i = 0; i < e.size(); ++i) e[i] = float(rng.Signed() * (1 - double(i) / double(e.size())));
    if (!e.empty()) e[0] += 1;
    return e;
}

TSignal Struck(const std::vector<TMode>& modes, double ms, double seconds, TRandom& rng, double rate) {
    return Unit(StrikeModes(modes, Knock(ms, rng, rate), Samples(seconds, rate), rate));
}

// A dull blow into a body: a low sine that falls in pitch and low noise.
TSignal Thud(double f, double t60, double seconds, TRandom& rng, double rate) {
    TSignal s(Samples(seconds, rate));
    TBiquad lp = TBiquad::LowPass(f * 4, 0.7, rate);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / rate;
        phase += f * (1 + 0.7 * std::exp(-t / 0.012)) / rate;
        double e = std::min(1.0, t / 0.001);
        s[i] = float(e * (0.8 * std::sin(TwoPi * phase) * Decay60(t, t60) +
                          0.7 * lp.Process(float(rng.Signed())) * Decay60(t, t60 * 0.5)));
    }
    return Unit(s);
}

// Many small grains spread over a time: gravel, splinters, rubble, mail.
struct TGrains {
    int Count;
    double From, To;          // seconds
    double Density;           // >1 puts more grains early
    double FLo, FHi, T60;     // each grain a short resonance
    double GainLo = 0.3, GainHi = 1;
};
void AddGrains(TSignal& dst, const TGrains& g, double gain, TRandom& rng, double rate) {
    for (int i = 0; i < g.Count; ++i) {
        double x = std::pow(rng.Uniform(), g.Density);
        double at = g.From + (g.To - g.From) * x;
        double f = g.FLo * std::pow(g.FHi / g.FLo, rng.Uniform());
        TMode mode{f, g.T60 * rng.Range(0.6, 1.4), 1};
        TSignal grain = StrikeModes(std::span(&mode, 1), Knock(0.4, rng, rate), Samples(g.T60 * 1.5 + 0.01, rate), rate);
        Add(dst, grain, at, gain * rng.Range(g.GainLo, g.GainHi) * (1 - 0.6 * x) * 0.3, rate);
    }
}

// ---- A voice: a glottal pulse through the formants of its vowels ----

struct TVowel {
    double F1, F2, F3;
};
constexpr TVowel VowelA{750, 1150, 2500}, VowelO{560, 850, 2450}, VowelU{350, 780, 2300},
    VowelE{520, 1750, 2500}, VowelAe{660, 1650, 2450}, VowelI{340, 2150, 2900};

struct TCry {
    double Seconds;
    double F0Start, F0Peak, F0End; // pitch contour, Hz: rises to the peak in the first fifth
    TVowel From, To;               // the vowel moves from one to the other
    double Rough;                  // 0..1: a broken, strained voice
    double Breath;                 // 0..1: aspiration
    double Attack = 0.02;
    double Scale = 1; // formant scale: 1 a man, above 1 a shorter tract (a horse's squeal)
    double Vibrato = 0, VibratoRate = 0;
};

TSignal Cry(const TCry& c, TRandom& rng, double rate) {
    size_t n = Samples(c.Seconds, rate);
    TSignal s(n);
    TSaw saw(rng.Uniform());
    TOnePole tilt1(900, rate), tilt2(1800, rate);
    TSvf f1, f2, f3, f4;
    TBiquad breath = TBiquad::HighPass(1200, 0.7, rate);
    TSignal jitter = SmoothRandom(n, rate * 0.03, -1, 1, rng);
    TSignal shimmer = SmoothRandom(n, rate * 0.02, 0.75, 1.0, rng);
    double flip = 1;
    double sub = 0;
    for (size_t i = 0; i < n; ++i) {
        double x = double(i) / double(n), t = double(i) / rate;
        double f0 = x < 0.2 ? c.F0Start + (c.F0Peak - c.F0Start) * std::sin(x / 0.2 * Pi / 2)
                            : c.F0Peak + (c.F0End - c.F0Peak) * std::pow((x - 0.2) / 0.8, 0.8);
        f0 *= 1 + (0.012 + 0.05 * c.Rough) * jitter[i];
        if (c.Vibrato > 0) f0 *= 1 + c.Vibrato * std::sin(TwoPi * c.VibratoRate * t);
        double g = saw.Next(f0, rate);
        // Roughness: every other period a little weaker (a subharmonic growl).
        sub += f0 / rate / 2;
        if (sub >= 1) sub -= 1;
        flip = sub < 0.5 ? 1 : 1 - 0.7 * c.Rough;
        double src = tilt2.LowPass(tilt1.LowPass(float(g))) * 3 * flip * shimmer[i];
        src += c.Breath * breath.Process(float(rng.Signed())) * 0.6;
        double m = std::pow(x, 0.7);
        auto mix = [&](double a, double b) { return (a + (b - a) * m) * c.Scale; };
        f1.Set(mix(c.From.F1, c.To.F1), mix(c.From.F1, c.To.F1) / 90, rate);
        f2.Set(mix(c.From.F2, c.To.F2), mix(c.From.F2, c.To.F2) / 110, rate);
        f3.Set(mix(c.From.F3, c.To.F3), mix(c.From.F3, c.To.F3) / 160, rate);
        f4.Set(3500 * c.Scale, 3500 * c.Scale / 250, rate);
        double y = f1.Process(float(src)).Band + 0.6 * f2.Process(float(src)).Band + 0.35 * f3.Process(float(src)).Band +
                   0.15 * f4.Process(float(src)).Band;
        double tail = std::min(1.0, (1 - x) / 0.2); // the breath gives out
        double env = std::min(1.0, t / c.Attack) * std::pow(1 - x, 0.6) * tail * tail * (1 + 0.5 * std::exp(-t / 0.06));
        s[i] = float(env * y);
    }
    return Unit(s);
}

// ---- Blows ----

TSignal BladeOnArmour(TRandom& rng, double rate, double base, double bladeBase) {
    const double len = 0.9;
    TSignal s = Empty(len, rate);
    Add(s, Struck(MetalModes(base, 9, 0.35, 1.45, rng), 1.2, len, rng, rate), 0, 0.75, rate);
    Add(s, Struck(MetalModes(bladeBase, 6, 0.7, 1.3, rng), 0.6, len, rng, rate), 0.002, 0.35, rate);
    Add(s, Thud(170, 0.08, 0.2, rng, rate), 0, 0.5, rate);
    Add(s, Unit(Noise(0.06, 0.03, 1500, 9000, rng, rate)), 0, 0.6, rate);
    return s;
}
TSignal SwordArmour1(TRandom& rng, double rate) { return BladeOnArmour(rng, rate, 1150, 2600); }
TSignal SwordArmour2(TRandom& rng, double rate) { return BladeOnArmour(rng, rate, 980, 2900); }
TSignal SwordArmour3(TRandom& rng, double rate) { return BladeOnArmour(rng, rate, 1320, 2350); }

TSignal BladeOnShield(TRandom& rng, double rate, double wood) {
    const double len = 0.6;
    TSignal s = Empty(len, rate);
    Add(s, Struck(WoodModes(wood, 0.12, rng), 2.0, len, rng, rate), 0, 0.8, rate);
    Add(s, Thud(wood * 0.42, 0.12, 0.3, rng, rate), 0, 0.8, rate);
    Add(s, Struck(MetalModes(2200, 5, 0.3, 1.3, rng), 0.5, len, rng, rate), 0.001, 0.16, rate);
    Add(s, Unit(Noise(0.05, 0.025, 800, 6000, rng, rate)), 0, 0.45, rate);
    return s;
}
TSignal SwordShield1(TRandom& rng, double rate) { return BladeOnShield(rng, rate, 420); }
TSignal SwordShield2(TRandom& rng, double rate) { return BladeOnShield(rng, rate, 510); }

TSignal AxeOnArmour(TRandom& rng, double rate, double base) {
    const double len = 0.8;
    TSignal s = Empty(len, rate);
    Add(s, Struck(MetalModes(base, 10, 0.3, 1.5, rng), 2.5, len, rng, rate), 0, 0.65, rate);
    Add(s, Thud(110, 0.14, 0.35, rng, rate), 0, 0.9, rate);
    Add(s, Unit(Noise(0.12, 0.06, 600, 7000, rng, rate)), 0.003, 0.55, rate);
    TGrains rings{8, 0.01, 0.12, 2, 2500, 6000, 0.03};
    AddGrains(s, rings, 0.5, rng, rate);
    return s;
}
TSignal AxeArmour1(TRandom& rng, double rate) { return AxeOnArmour(rng, rate, 720); }
TSignal AxeArmour2(TRandom& rng, double rate) { return AxeOnArmour(rng, rate, 610); }

TSignal AxeOnShield(TRandom& rng, double rate, double wood) {
    const double len = 0.7;
    TSignal s = Empty(len, rate);
    Add(s, Struck(WoodModes(wood, 0.09, rng), 3.0, len, rng, rate), 0, 0.8, rate);
    Add(s, Thud(wood * 0.35, 0.15, 0.35, rng, rate), 0, 1.0, rate);
    // Splinters: a crackle of small dry cracks just after the bite.
    TGrains splinters{34, 0.005, 0.22, 2.2, 1500, 5000, 0.012};
    AddGrains(s, splinters, 1.0, rng, rate);
    return s;
}
TSignal AxeShield1(TRandom& rng, double rate) { return AxeOnShield(rng, rate, 330); }
TSignal AxeShield2(TRandom& rng, double rate) { return AxeOnShield(rng, rate, 390); }

TSignal BladeClash(TRandom& rng, double rate, double base) {
    const double len = 1.3;
    TSignal s = Empty(len, rate);
    Add(s, Struck(MetalModes(base, 8, 1.1, 1.25, rng), 0.4, len, rng, rate), 0, 0.7, rate);
    Add(s, Struck(MetalModes(base * 1.31, 7, 0.9, 1.25, rng), 0.4, len, rng, rate), 0.004, 0.5, rate);
    // The blades slide along each other.
    Add(s, Unit(Sweep(0.16, 5500, 3000, 2.5, rng, rate, [](double x) { return std::sin(Pi * x) * (1 - x); })), 0.01,
        0.35, rate);
    return s;
}
TSignal SwordClash1(TRandom& rng, double rate) { return BladeClash(rng, rate, 1900); }
TSignal SwordClash2(TRandom& rng, double rate) { return BladeClash(rng, rate, 2300); }

TSignal BluntBlow(TRandom& rng, double rate, double f) {
    TSignal s = Empty(0.4, rate);
    Add(s, Thud(f, 0.09, 0.4, rng, rate), 0, 1, rate);
    Add(s, Unit(Noise(0.08, 0.04, 200, 2500, rng, rate)), 0, 0.5, rate);
    Add(s, Struck(WoodModes(f * 5, 0.05, rng), 1.5, 0.2, rng, rate), 0, 0.25, rate);
    return s;
}
TSignal ClubHit1(TRandom& rng, double rate) { return BluntBlow(rng, rate, 95); }
TSignal ClubHit2(TRandom& rng, double rate) { return BluntBlow(rng, rate, 120); }

TSignal SpearHit(TRandom& rng, double rate) {
    TSignal s = Empty(0.5, rate);
    Add(s, Unit(Sweep(0.12, 700, 2200, 1.5, rng, rate, [](double x) { return x * x; })), 0, 0.45, rate);
    Add(s, Thud(140, 0.1, 0.3, rng, rate), 0.11, 0.9, rate);
    Add(s, Struck(MetalModes(1700, 5, 0.18, 1.4, rng), 0.8, 0.35, rng, rate), 0.11, 0.35, rate);
    Add(s, Struck(WoodModes(260, 0.1, rng), 2, 0.3, rng, rate), 0.115, 0.3, rate);
    return s;
}

// ---- Missiles ----

TSignal BowString(TRandom& rng, double rate, double f) {
    TPluckStyle st;
    st.Brightness = 0.9;
    st.Position = 0.5;
    st.T60 = 0.25;
    st.Damp = 0.45;
    st.Ring = 0.12;
    st.Release = 0.08;
    st.Body = 0;
    st.Pick = 0.4;
    TNote n;
    n.Freq = f;
    n.Held = 0.1;
    n.Velocity = 1;
    n.Rate = rate;
    return Unit(Pluck(st, n, rng));
}

TSignal ArrowLoose(TRandom& rng, double rate) {
    TSignal s = Empty(0.6, rate);
    Add(s, BowString(rng, rate, 105), 0, 0.9, rate);
    Add(s, Thud(90, 0.05, 0.12, rng, rate), 0, 0.5, rate); // the string slaps the bracer
    Add(s, Unit(Sweep(0.4, 2600, 1400, 2, rng, rate, [](double x) { return std::sin(Pi * std::sqrt(x)) * (1 - x); })),
        0.01, 0.4, rate);
    return s;
}

TSignal ArrowFlight(TRandom& rng, double rate) {
    // Passing by: the band rises while it comes, falls when it is gone (a Doppler turn),
    // with the flutter of the fletching.
    TSignal s = Empty(0.9, rate);
    TSignal w = Sweep(0.85, 1100, 2400, 3, rng, rate, [](double x) {
        return std::pow(std::sin(Pi * std::pow(x, 0.8)), 2) * (1 + 0.25 * std::sin(TwoPi * 38 * x * 0.85));
    });
    TSignal d = Sweep(0.85, 2600, 900, 2.5, rng, rate, [](double x) { return std::pow(std::sin(Pi * x), 4); });
    Add(s, Unit(w), 0, 0.7, rate);
    Add(s, Unit(d), 0, 0.45, rate);
    return s;
}

TSignal ArrowHit(TRandom& rng, double rate) {
    TSignal s = Empty(0.45, rate);
    Add(s, Struck(WoodModes(720, 0.06, rng), 0.8, 0.3, rng, rate), 0, 0.8, rate);
    Add(s, Thud(130, 0.07, 0.2, rng, rate), 0, 0.7, rate);
    // The shaft quivers where it sticks.
    std::vector<TMode> shaft{{190, 0.22, 1}, {520, 0.12, 0.4}};
    Add(s, Struck(shaft, 0.5, 0.4, rng, rate), 0.004, 0.22, rate);
    return s;
}

TSignal ArrowArmour(TRandom& rng, double rate) {
    TSignal s = Empty(0.4, rate);
    Add(s, Struck(MetalModes(2900, 7, 0.16, 1.35, rng), 0.3, 0.4, rng, rate), 0, 0.8, rate);
    Add(s, Unit(Noise(0.02, 0.01, 3000, 10000, rng, rate)), 0, 0.5, rate);
    Add(s, Unit(Sweep(0.2, 3500, 1800, 3, rng, rate, [](double x) { return (1 - x) * (1 - x); })), 0.01, 0.2, rate);
    return s;
}

TSignal Volley(TRandom& rng, double rate) {
    TSignal s = Empty(1.8, rate);
    for (int i = 0; i < 14; ++i) {
        double at = 0.45 * std::pow(rng.Uniform(), 1.3);
        Add(s, BowString(rng, rate, rng.Range(90, 130)), at, rng.Range(0.25, 0.45), rate);
    }
    Add(s, Unit(Sweep(1.5, 900, 2000, 1.2, rng, rate,
                      [](double x) { return std::pow(std::sin(Pi * std::pow(x, 0.7)), 2); })),
        0.15, 0.8, rate);
    return s;
}

TSignal Crossbow(TRandom& rng, double rate) {
    TSignal s = Empty(0.9, rate);
    // The trigger's nut lets go, the steel prod springs forward and rings, the bolt leaves.
    Add(s, Struck(MetalModes(3800, 3, 0.03, 1.3, rng), 0.2, 0.05, rng, rate), 0, 0.35, rate);
    Add(s, BowString(rng, rate, 150), 0.012, 1.0, rate);
    Add(s, Thud(75, 0.08, 0.2, rng, rate), 0.012, 0.8, rate);
    std::vector<TMode> prod{{430, 0.35, 1}, {1150, 0.25, 0.6}, {2230, 0.18, 0.4}, {3710, 0.1, 0.25}};
    Add(s, Struck(prod, 0.5, 0.7, rng, rate), 0.012, 0.3, rate);
    Add(s, Unit(Sweep(0.3, 3000, 1500, 2.5, rng, rate, [](double x) { return std::sin(Pi * std::sqrt(x)) * (1 - x); })),
        0.02, 0.3, rate);
    return s;
}

TSignal Bombard(TRandom& rng, double rate) {
    const double len = 2.0;
    TSignal s = Empty(len, rate);
    Add(s, Unit(Noise(0.05, 0.02, 300, 9000, rng, rate)), 0, 0.8, rate); // the powder's crack
    TSignal boom(Samples(len, rate));
    TBrownNoise brown;
    TBiquad lp = TBiquad::LowPass(220, 0.7, rate);
    double phase = 0;
    for (size_t i = 0; i < boom.size(); ++i) {
        double t = double(i) / rate;
        phase += (32 + 30 * std::exp(-t / 0.15)) / rate;
        double e = std::min(1.0, t / 0.004);
        boom[i] = float(e * (lp.Process(brown.Next(rng)) * Decay60(t, 1.4) + 0.6 * std::sin(TwoPi * phase) * Decay60(t, 0.9)));
    }
    Add(s, Unit(boom), 0.002, 1.0, rate);
    Add(s, Unit(Noise(len, 1.9, 60, 500, rng, rate, 0.05)), 0.02, 0.35, rate); // the rolling echo
    AddReverb(s, 0.85, 0.6, 0.5, rate, false);
    FadeOut(s, 0.35, rate);
    return s;
}

TSignal BombardHit(TRandom& rng, double rate) {
    TSignal s = Empty(1.3, rate);
    Add(s, Thud(60, 0.4, 0.7, rng, rate), 0, 1.0, rate);
    Add(s, Unit(Noise(0.3, 0.15, 150, 3000, rng, rate)), 0, 0.6, rate);
    // Earth and stones thrown up come down.
    TGrains clods{70, 0.08, 1.1, 1.4, 300, 1800, 0.03};
    AddGrains(s, clods, 1.3, rng, rate);
    return s;
}

TSignal Catapult(TRandom& rng, double rate) {
    const double len = 1.2;
    TSignal s = Empty(len, rate);
    // The beam creaks as the rope lets go: stick-slip pulses through the timber.
    TSignal creak(Samples(0.4, rate), 0.f);
    double at = 0;
    while (at < 0.38) {
        double rateHz = 22 + 60 * at;
        if (size_t i = Samples(at, rate); i < creak.size()) creak[i] += float(0.6 + 0.4 * rng.Uniform());
        at += 1 / rateHz * rng.Range(0.85, 1.15);
    }
    std::vector<TMode> timber{{330, 0.05, 1}, {690, 0.04, 0.7}, {1250, 0.03, 0.5}, {2100, 0.02, 0.3}};
    TSignal c = StrikeModes(timber, creak, creak.size(), rate);
    for (size_t i = 0; i < c.size(); ++i) c[i] *= float(std::sin(Pi * double(i) / double(c.size())));
    Add(s, Unit(c), 0, 0.5, rate);
    // The arm swings through the air and strikes the cross-beam.
    Add(s, Unit(Sweep(0.45, 300, 900, 1.5, rng, rate, [](double x) { return std::pow(std::sin(Pi * x), 2); })), 0.3,
        0.55, rate);
    Add(s, Struck(WoodModes(125, 0.2, rng), 3, 0.8, rng, rate), 0.68, 0.9, rate);
    Add(s, Thud(70, 0.2, 0.5, rng, rate), 0.68, 0.9, rate);
    TGrains rattle{10, 0.7, 1.0, 1.5, 800, 2500, 0.02};
    AddGrains(s, rattle, 0.7, rng, rate);
    return s;
}

TSignal WallHit(TRandom& rng, double rate) {
    const double len = 1.6;
    TSignal s = Empty(len, rate);
    Add(s, Thud(75, 0.35, 0.7, rng, rate), 0, 1.0, rate);
    Add(s, Unit(Noise(0.25, 0.12, 700, 4000, rng, rate)), 0, 0.8, rate); // masonry cracks
    TGrains rubble{90, 0.03, 1.4, 1.6, 900, 4500, 0.02};
    AddGrains(s, rubble, 1.2, rng, rate);
    Add(s, Unit(Noise(1.2, 0.9, 2000, 8000, rng, rate, 0.1)), 0.05, 0.12, rate); // dust and grit
    return s;
}

TSignal SpearLoose(TRandom& rng, double rate) {
    const double len = 1.0;
    TSignal s = Empty(len, rate);
    // A great crossbow lets go: the claw's iron clack, the heavy cord's deep thrum, the
    // frame jolting on its trestle and the long shaft hissing away.
    Add(s, Struck(MetalModes(2100, 4, 0.05, 1.3, rng), 0.3, 0.1, rng, rate), 0, 0.45, rate);
    Add(s, BowString(rng, rate, 62), 0.015, 1.0, rate);
    Add(s, Thud(55, 0.16, 0.4, rng, rate), 0.015, 0.85, rate);
    Add(s, Struck(WoodModes(180, 0.12, rng), 2.5, 0.4, rng, rate), 0.02, 0.45, rate);
    Add(s, Unit(Sweep(0.55, 1500, 500, 2, rng, rate, [](double x) { return std::sin(Pi * std::sqrt(x)) * (1 - x); })),
        0.03, 0.35, rate);
    return s;
}

TSignal BodyFall(TRandom& rng, double rate) {
    TSignal s = Empty(0.7, rate);
    // A body comes down on the ground: a heavy, soft thump, the jingle of mail and a
    // little earth kicked up.
    Add(s, Thud(58, 0.14, 0.45, rng, rate), 0, 1.0, rate);
    Add(s, Thud(85, 0.08, 0.3, rng, rate), 0.06, 0.45, rate);
    Add(s, Unit(Noise(0.3, 0.12, 150, 1800, rng, rate, 0.004)), 0, 0.35, rate);
    TGrains mail{26, 0.01, 0.3, 1.3, 3000, 7000, 0.012, 0.2, 0.6};
    AddGrains(s, mail, 0.6, rng, rate);
    return s;
}

// ---- Men and horses ----

TSignal Cry1(TRandom& rng, double rate) { return Cry({0.38, 150, 195, 120, VowelA, VowelU, 0.35, 0.25, 0.012}, rng, rate); }
TSignal Cry2(TRandom& rng, double rate) { return Cry({0.45, 170, 230, 150, VowelAe, VowelA, 0.25, 0.2, 0.015}, rng, rate); }
TSignal Cry3(TRandom& rng, double rate) { return Cry({0.32, 130, 160, 105, VowelO, VowelU, 0.5, 0.35, 0.01}, rng, rate); }
TSignal Cry4(TRandom& rng, double rate) { return Cry({0.55, 190, 260, 170, VowelE, VowelA, 0.3, 0.3, 0.02}, rng, rate); }

TSignal Death1(TRandom& rng, double rate) {
    return Cry({1.4, 200, 280, 95, VowelA, VowelO, 0.45, 0.3, 0.04}, rng, rate);
}
TSignal Death2(TRandom& rng, double rate) {
    return Cry({1.1, 160, 210, 80, VowelAe, VowelU, 0.6, 0.4, 0.03}, rng, rate);
}
TSignal Death3(TRandom& rng, double rate) {
    TSignal s = Empty(1.6, rate);
    Add(s, Cry({0.5, 170, 240, 190, VowelA, VowelA, 0.3, 0.25, 0.015}, rng, rate), 0, 0.9, rate);
    Add(s, Cry({0.9, 140, 150, 85, VowelO, VowelU, 0.7, 0.5, 0.08}, rng, rate), 0.58, 0.7, rate);
    return s;
}

TSignal Neigh(TRandom& rng, double rate) {
    TSignal s = Empty(1.6, rate);
    TCry whinny{1.25, 480, 1050, 380, VowelI, VowelAe, 0.35, 0.35, 0.03, 1.35, 0.07, 11};
    Add(s, Cry(whinny, rng, rate), 0, 1.0, rate);
    // It ends in a snort through the nostrils.
    Add(s, Unit(Sweep(0.25, 900, 400, 1.2, rng, rate, [](double x) {
            return std::sin(Pi * std::sqrt(x)) * (0.6 + 0.4 * std::sin(TwoPi * 7 * x));
        })),
        1.28, 0.45, rate);
    return s;
}

TSignal Snort(TRandom& rng, double rate) {
    TSignal s = Empty(0.6, rate);
    // Two blows of air with the lips fluttering.
    Add(s, Unit(Sweep(0.22, 700, 450, 1.0, rng, rate,
                      [](double x) { return std::sin(Pi * x) * (0.5 + 0.5 * std::sin(TwoPi * 9 * x)); })),
        0, 0.7, rate);
    Add(s, Unit(Sweep(0.3, 1000, 380, 1.0, rng, rate,
                      [](double x) { return std::sin(Pi * std::sqrt(x)) * (0.55 + 0.45 * std::sin(TwoPi * 11 * x)); })),
        0.24, 1.0, rate);
    return s;
}

TSignal HorseDeath(TRandom& rng, double rate) {
    TSignal s = Empty(1.6, rate);
    TCry scream{1.0, 700, 900, 330, VowelAe, VowelO, 0.7, 0.45, 0.03, 1.3, 0.05, 8};
    Add(s, Cry(scream, rng, rate), 0, 1.0, rate);
    Add(s, Thud(55, 0.3, 0.5, rng, rate), 1.05, 0.8, rate); // it falls
    return s;
}

// One hoof or foot on earth: a low knock and a little grit.
TSignal Footfall(TRandom& rng, double rate, double f, double grit) {
    TSignal s = Empty(0.15, rate);
    Add(s, Thud(f, 0.05, 0.12, rng, rate), 0, 1.0, rate);
    Add(s, Unit(Noise(0.08, 0.05, 900, 5000, rng, rate, 0.002)), 0, grit, rate);
    return s;
}

TSignal Hooves(TRandom& rng, double rate) {
    // A gallop: three beats a stride, then the lift.
    TSignal s = Empty(1.6, rate);
    for (double stride = 0; stride < 1.45; stride += 0.44)
        for (int k = 0; k < 3; ++k)
            Add(s, Footfall(rng, rate, rng.Range(110, 150), 0.4), stride + 0.075 * k + 0.01 * rng.Signed(),
                k == 2 ? 1.0 : 0.75, rate);
    TGrains harness{14, 0.0, 1.5, 1.0, 3500, 7000, 0.03, 0.2, 0.5};
    AddGrains(s, harness, 0.5, rng, rate);
    return s;
}

TSignal Steps(TRandom& rng, double rate) {
    TSignal s = Empty(1.2, rate);
    for (int k = 0; k < 4; ++k) {
        double at = 0.02 + k * 0.29 + 0.02 * rng.Signed();
        Add(s, Footfall(rng, rate, rng.Range(85, 110), 0.6), std::max(0.0, at), 0.8, rate);
    }
    return s;
}

TSignal March(TRandom& rng, double rate) {
    TSignal s = Empty(1.6, rate);
    for (int man = 0; man < 14; ++man) {
        double offset = 0.035 * rng.Normal();
        double gain = rng.Range(0.3, 0.6);
        for (double step = 0.02; step < 1.5; step += 0.4)
            Add(s, Footfall(rng, rate, rng.Range(80, 120), 0.5), std::max(0.0, step + offset + 0.01 * rng.Signed()), gain,
                rate);
    }
    // Mail and buckles jingle with every step.
    for (double step = 0.02; step < 1.5; step += 0.4) {
        TGrains mail{40, step, step + 0.2, 1.3, 4000, 9000, 0.025, 0.2, 0.6};
        AddGrains(s, mail, 0.7, rng, rate);
    }
    return s;
}

TSignal Wheels(TRandom& rng, double rate) {
    const double len = 1.6;
    TSignal s = Empty(len, rate);
    TSignal rumble(Samples(len, rate));
    TBrownNoise brown;
    TBiquad lp = TBiquad::LowPass(180, 0.7, rate);
    for (size_t i = 0; i < rumble.size(); ++i) {
        double t = double(i) / rate;
        double bumps = 0.6 + 0.4 * std::pow(std::abs(std::sin(Pi * 2.6 * t)), 6);
        rumble[i] = float(bumps * lp.Process(brown.Next(rng)));
    }
    FadeOut(rumble, 0.45, rate); // it rolls on out of hearing
    Add(s, Unit(rumble), 0, 0.8, rate);
    // Spokes knock over stones, the axle creaks twice.
    for (double at = 0.1; at < 1.5; at += rng.Range(0.12, 0.3))
        Add(s, Struck(WoodModes(rng.Range(250, 420), 0.05, rng), 1.5, 0.12, rng, rate), at, rng.Range(0.2, 0.4), rate);
    for (double at : {0.35, 1.1}) {
        TSignal creak(Samples(0.25, rate), 0.f);
        for (double t = 0; t < 0.24; t += 1 / rng.Range(180, 260)) creak[Samples(t, rate)] = 1;
        std::vector<TMode> axle{{520, 0.03, 1}, {1180, 0.02, 0.6}};
        TSignal c = StrikeModes(axle, creak, creak.size(), rate);
        for (size_t i = 0; i < c.size(); ++i) c[i] *= float(std::sin(Pi * double(i) / double(c.size())));
        Add(s, Unit(c), at, 0.35, rate);
    }
    return s;
}

TSignal Banner(TRandom& rng, double rate) {
    // A gust takes a banner: the cloth snaps a few times, faster as the wind rises.
    const double len = 1.2;
    TSignal s(Samples(len, rate));
    TBiquad hp = TBiquad::HighPass(280, 0.7, rate), lp = TBiquad::LowPass(2200, 0.7, rate);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double x = double(i) / double(s.size());
        double gust = std::sin(Pi * std::pow(x, 0.8));
        phase += (5 + 5 * gust) / rate;
        double snap = std::pow(std::abs(std::sin(Pi * phase)), 8);
        s[i] = float(gust * (0.2 + snap) * lp.Process(hp.Process(float(rng.Signed()))));
    }
    return s;
}

// ---- Calls and drums ----

struct TCall {
    double Midi, At, Held, Velocity;
};

TSignal Brass(std::span<const TCall> calls, double len, double brightness, double room, TRandom& rng, double rate) {
    TSignal s = Empty(len, rate);
    for (const TCall& c : calls) {
        TNote n;
        n.Freq = NoteFrequency(c.Midi);
        n.Held = c.Held;
        n.Velocity = c.Velocity;
        n.Rate = rate;
        Add(s, Horn(n, rng, brightness), c.At, 1.0, rate);
    }
    AddReverb(s, room, 0.5, 0.6, rate, false);
    FadeOut(s, 0.25, rate);
    return s;
}

TSignal Victory(TRandom& rng, double rate) {
    // Two natural trumpets in C: ta-ta-ta taa, ta-ta taaa.
    const TCall calls[] = {{72, 0.00, 0.09, 0.8}, {72, 0.13, 0.09, 0.8}, {72, 0.26, 0.09, 0.8}, {79, 0.40, 0.36, 1.0},
                           {76, 0.82, 0.12, 0.85}, {79, 0.98, 0.12, 0.9}, {84, 1.14, 0.55, 1.0},
                           {67, 0.40, 0.36, 0.7},  {72, 1.14, 0.55, 0.75}};
    TSignal s = Brass(calls, 2.0, 1.0, 0.6, rng, rate);
    TNote k;
    k.Rate = rate;
    k.Velocity = 0.9;
    k.Freq = NoteFrequency(43);
    Add(s, Unit(Kettle(k, rng)), 0.40, 0.35, rate);
    k.Freq = NoteFrequency(36);
    Add(s, Unit(Kettle(k, rng)), 1.14, 0.45, rate);
    return s;
}

TSignal Defeat(TRandom& rng, double rate) {
    // A horn falls slowly: D, C, A, the last note dying away; a muffled drum beneath.
    const TCall calls[] = {{62, 0.0, 0.5, 0.7}, {60, 0.55, 0.4, 0.6}, {57, 1.0, 0.75, 0.5}};
    TSignal s = Brass(calls, 2.0, 0.45, 0.75, rng, rate);
    TNote d;
    d.Rate = rate;
    d.Freq = 45;
    d.Velocity = 0.5;
    Add(s, Unit(BigDrum(d, rng)), 0.0, 0.3, rate);
    Add(s, Unit(BigDrum(d, rng)), 1.0, 0.25, rate);
    return s;
}

TSignal Charge(TRandom& rng, double rate) {
    const TCall calls[] = {{67, 0.0, 0.08, 0.8}, {67, 0.11, 0.08, 0.8}, {72, 0.22, 0.1, 0.9},
                           {76, 0.36, 0.1, 0.9}, {79, 0.5, 0.7, 1.0}};
    return Brass(calls, 1.5, 1.0, 0.5, rng, rate);
}

TSignal DrumRoll(TRandom& rng, double rate) {
    const double len = 2.0;
    TSignal s = Empty(len, rate);
    TNote n;
    n.Rate = rate;
    n.Freq = 215;
    double t = 0;
    for (int k = 0; t < 1.55; ++k) {
        double x = t / 1.55;
        n.Velocity = std::clamp(0.25 + 0.55 * x + (k % 2 ? -0.06 : 0.04) + 0.04 * rng.Signed(), 0.1, 1.0);
        Add(s, Tabor(n, rng), t, 1.0, rate);
        t += 0.055 - 0.015 * x + 0.003 * rng.Signed();
    }
    n.Velocity = 1;
    Add(s, Tabor(n, rng), 1.6, 1.6, rate);
    TNote k;
    k.Rate = rate;
    k.Freq = NoteFrequency(43);
    k.Velocity = 1;
    Add(s, Kettle(k, rng), 1.6, 1.4, rate);
    FadeOut(s, 0.2, rate);
    return s;
}

// ---- Weather (loops) and thunder ----

TSignal Rain(TRandom& rng, double rate) {
    const double len = 4.0;
    size_t n = Samples(len, rate);
    TSignal s(n, 0.f);
    // The steady hiss of many far drops, filtered as one loop.
    TSignal hiss = PinkLoop(n, rng);
    TBiquad hp = TBiquad::HighPass(500, 0.7, rate), lp = TBiquad::LowPass(7000, 0.7, rate);
    FilterCircular(hiss, [&](float x) { return lp.Process(hp.Process(x)); });
    MixInto(s, Unit(hiss), 0, 0.45, true);
    // Near drops on leaves, earth and helmets; wrapped round the loop.
    for (int i = 0; i < 520; ++i) {
        double f = 1400 * std::pow(5.0, rng.Uniform());
        TMode m{f, rng.Range(0.006, 0.025), 1};
        TSignal drop = StrikeModes(std::span(&m, 1), Knock(0.3, rng, rate), Samples(0.05, rate), rate);
        double g = std::pow(rng.Uniform(), 2.5) * 0.35;
        MixInto(s, drop, long(rng.Below(int(n))), g, true);
    }
    return s;
}

TSignal Wind(TRandom& rng, double rate) {
    const double len = 4.0;
    size_t n = Samples(len, rate);
    TSignal noise = PinkLoop(n, rng), brown = BrownLoop(n, rng);
    for (size_t i = 0; i < n; ++i) noise[i] = 0.6f * noise[i] + 0.8f * brown[i];
    TSignal band = SmoothRandom(n, rate * 0.7, 260, 720, rng);
    TSignal gust = SmoothRandom(n, rate * 0.55, 0.45, 1.0, rng);
    TSignal s(n);
    // Run twice round the loop, keeping the second: the filters' state at the start is
    // what the end left, so the loop has no seam.
    TSvf howl;
    TBiquad low = TBiquad::LowPass(260, 0.7, rate);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            howl.Set(band[i], 2.2, rate);
            double y = howl.Process(noise[i]).Band * 1.6 + low.Process(noise[i]) * 0.5;
            if (pass == 1) s[i] = float(gust[i] * y);
        }
    return s;
}

TSignal Thunder(TRandom& rng, double rate, bool near) {
    const double len = 2.0;
    size_t n = Samples(len, rate);
    TSignal s(n, 0.f);
    if (near) {
        Add(s, Unit(Noise(0.08, 0.05, 400, 10000, rng, rate)), 0, 0.45, rate);
        TGrains crackle{25, 0.0, 0.25, 1.5, 500, 4000, 0.01};
        AddGrains(s, crackle, 1.2, rng, rate);
    }
    TSignal rumble(n);
    TBrownNoise brown;
    TBiquad lp = TBiquad::LowPass(near ? 320 : 170, 0.7, rate);
    TSignal rolls = SmoothRandom(n, rate * 0.09, 0.2, 1.0, rng);
    double rise = near ? 0.04 : 0.3;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double e = std::min(1.0, t / rise) * Decay60(std::max(0.0, t - rise), near ? 2.2 : 2.6);
        rumble[i] = float(e * rolls[i] * lp.Process(brown.Next(rng)));
    }
    Add(s, Unit(rumble), near ? 0.03 : 0.0, near ? 1.6 : 1.0, rate);
    AddReverb(s, 0.9, 0.7, 0.35, rate, false);
    FadeOut(s, 0.5, rate);
    return s;
}
TSignal Thunder1(TRandom& rng, double rate) { return Thunder(rng, rate, true); }
TSignal Thunder2(TRandom& rng, double rate) { return Thunder(rng, rate, false); }

// ---- The interface ----

TSignal Tick(TRandom& rng, double rate, double base, double t60, double len) {
    TSignal s = Empty(len, rate);
    std::vector<TMode> block{{base, t60, 1}, {base * 1.73, t60 * 0.7, 0.6}, {base * 2.9, t60 * 0.5, 0.35}};
    Add(s, Struck(block, 0.3, len, rng, rate), 0, 1.0, rate);
    Add(s, Unit(Noise(0.01, 0.004, 2000, 9000, rng, rate)), 0, 0.2, rate);
    return s;
}

TSignal Click(TRandom& rng, double rate) { return Tick(rng, rate, 1750, 0.035, 0.2); }

TSignal MenuClick(TRandom& rng, double rate) {
    // A quill tapped on a wooden desk: a small bright knock.
    TSignal s = Tick(rng, rate, 1250, 0.05, 0.25);
    Add(s, Unit(Noise(0.015, 0.006, 3500, 10000, rng, rate)), 0, 0.25, rate);
    return s;
}

TSignal MenuBack(TRandom& rng, double rate) {
    // A knuckle on a closed book: lower, and muffled.
    TSignal s = Empty(0.3, rate);
    std::vector<TMode> board{{420, 0.06, 1}, {760, 0.045, 0.55}, {1210, 0.03, 0.3}};
    TSignal k = Struck(board, 1.2, 0.3, rng, rate);
    TBiquad lp = TBiquad::LowPass(1400, 0.7, rate);
    for (float& x : k) x = lp.Process(x);
    Add(s, Unit(k), 0, 1.0, rate);
    Add(s, Thud(160, 0.05, 0.15, rng, rate), 0, 0.45, rate);
    return s;
}

const TEffectRecipe Battle[] = {
    {"SwordArmor1", "a sword strikes plate armour: a bright clang with the blade ringing", SwordArmour1, false},
    {"SwordArmor2", "the same blow, a lower plate", SwordArmour2, false},
    {"SwordArmor3", "the same blow, a higher plate", SwordArmour3, false},
    {"SwordShld1", "a sword bites a wooden shield: a hollow knock, a little ring of the blade", SwordShield1, false},
    {"SwordShld2", "the same on a smaller shield", SwordShield2, false},
    {"AxeArmor1", "an axe or mace crashes on armour: a heavy clank with a dull thump", AxeArmour1, false},
    {"AxeArmor2", "the same, lower", AxeArmour2, false},
    {"AxeShield1", "an axe splits into a shield: a deep chop and splinters", AxeShield1, false},
    {"AxeShield2", "the same on a lighter shield", AxeShield2, false},
    {"SwordClash1", "two blades meet and slide: a long bright ring", SwordClash1, false},
    {"SwordClash2", "the same, higher", SwordClash2, false},
    {"ClubHit1", "a club, flail or fist on a body: a dull thud", ClubHit1, false},
    {"ClubHit2", "the same, a little higher", ClubHit2, false},
    {"SpearHit", "a spear thrust: the swish of the shaft and the blow", SpearHit, false},
    {"ArrowLoose", "a bow is loosed: the string's twang and slap", ArrowLoose, false},
    {"ArrowFlight", "an arrow flies past: a rising and falling whoosh", ArrowFlight, false},
    {"ArrowHit", "an arrow strikes wood, earth or a man and quivers", ArrowHit, false},
    {"ArrowArmor", "an arrow glances off armour: a thin tink", ArrowArmour, false},
    {"Volley", "a volley of many bows loosed together, and their flight", Volley, false},
    {"Crossbow", "a crossbow shot: the trigger's click, the steel prod's snap and ring", Crossbow, false},
    {"Bombard", "a bombard fires: a crack and a long low boom rolling away", Bombard, false},
    {"BombardHit", "a bombard's ball strikes the ground: a deep thud, earth falling", BombardHit, false},
    {"Catapult", "a catapult throws: the beam creaks, the arm swings and strikes its stop", Catapult, false},
    {"WallHit", "a stone or ball strikes a wall: a heavy blow and falling rubble", WallHit, false},
    {"Cry1", "a man cries out when struck: a short \"ugh\"", Cry1, false},
    {"Cry2", "a man cries out when struck: a higher \"ah\"", Cry2, false},
    {"Cry3", "a man grunts when struck: a low, rough \"oh\"", Cry3, false},
    {"Cry4", "a man shouts in pain: a strained \"eah\"", Cry4, false},
    {"Death1", "a man dies: a long falling cry", Death1, false},
    {"Death2", "a man dies: a rough, sinking groan", Death2, false},
    {"Death3", "a man dies: a cry broken into a groan", Death3, false},
    {"Neigh", "a horse neighs, ending in a snort", Neigh, false},
    {"Snort", "a horse snorts twice", Snort, false},
    {"HorseDeath", "a horse screams and falls", HorseDeath, false},
    {"Hooves", "horses galloping, with the jingle of harness", Hooves, false},
    {"Steps", "a few men walking on earth", Steps, false},
    {"March", "a body of armoured men marching: the tramp and the jingle of mail", March, false},
    {"Wheels", "a cart or gun carriage rolling: rumble, knocks and a creaking axle", Wheels, false},
    {"Banner", "a banner snapping in a gust of wind", Banner, false},
    {"Victory", "two trumpets sound a fanfare, with kettle drums: the battle is won", Victory, false},
    {"Defeat", "a horn falls slowly over a muffled drum: the battle is lost", Defeat, false},
    {"Charge", "a horn calls the charge", Charge, false},
    {"DrumRoll", "a tabor roll that swells and ends with a stroke of the kettle drum", DrumRoll, false},
    {"Rain", "rain on the field (a loop)", Rain, true},
    {"Wind", "gusting wind (a loop)", Wind, true},
    {"Thunder1", "a near thunderclap: a crack and a rolling rumble", Thunder1, false},
    {"Thunder2", "distant thunder: a low roll", Thunder2, false},
    {"Click", "a short wooden tick for the battle's buttons", Click, false},
    {"SpearLoose", "a spear catapult lets go: the claw's clack, the heavy cord's thrum, the shaft's hiss", SpearLoose, false},
    {"BodyFall", "a body falls to the ground: a heavy, soft thump and the jingle of mail", BodyFall, false},
};

const TEffectRecipe Menu[] = {
    {"Click", "a quill tapped on a wooden desk: a soft, bright knock (forward)", MenuClick, false},
    {"Back", "a knuckle on a closed book: a lower, muffled knock (back)", MenuBack, false},
};

} // namespace

std::span<const TEffectRecipe> BattleEffects() { return Battle; }
std::span<const TEffectRecipe> MenuEffects() { return Menu; }

TSignal MakeEffect(const TEffectRecipe& recipe) {
    TRandom rng(SeedOf(recipe.Name, 0x5eed));
    TSignal s = recipe.Make(rng, EffectRate);
    if (recipe.Loop) {
        RemoveMean(s);
    } else {
        BlockDc(s, EffectRate);
        FadeIn(s, 0.0005, EffectRate);
        FadeOut(s, 0.02, EffectRate);
    }
    Normalize(s, SoundPeakDb);
    return s;
}
