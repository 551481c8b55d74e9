// The looping ambience of the grounds (Extra.snd): beds of wind and leaves made from
// circular noise, and birds, insects, banners and far sounds placed round the loop, so
// every layer runs from the loop's end into its start without a seam.
#include "sounds/SoundRecipes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace synth;

// Builds each ground as a stereo loop in layers. Field, Forest and Castle lay beds of wind and
// rustle over the whole length, place mono events on it through Put, and add the reverb last.
// MakeAmbience seeds the random source, runs the chosen recipe and levels the result. One TRandom
// passes by reference through all layers, so an added or removed draw changes what is made after
// it.
TSignal Unit(TSignal s) {
    Normalize(s, 0);
    return s;
}

// Places a mono event at `at` seconds on the loop with a pan.
void Put(TStereo& dst, const TSignal& src, double at, double gain, double pan, double rate) {
    // An event that passes the loop's end goes on at its start: a 6 second bell put at 20 seconds
    // in a 24 second loop has its last 2 seconds at the beginning.
    MixPanned(dst, src, long(std::lround(at * rate)), gain, pan, true);
}

// ---- Beds ----

// Wind: coloured noise through a band that wanders and gusts. The two channels share
// most of their noise (one wind) and differ a little (width).
void AddWind(TStereo& dst, double lo, double hi, double q, double gustSeconds, double gain, TRandom& rng, double rate) {
    size_t n = dst.Size();
    TSignal common = PinkLoop(n, rng), brownCommon = BrownLoop(n, rng);
    // The band wanders on a step 1.3 times that of the gusts (4.55 seconds for 3.5), so pitch and
    // loudness don't rise and fall together.
    TSignal band = SmoothRandom(n, rate * gustSeconds * 1.3, lo, hi, rng);
    TSignal gust = SmoothRandom(n, rate * gustSeconds, 0.3, 1.0, rng);
    for (int ch = 0; ch < 2; ++ch) {
        // Each channel draws noise of its own, which makes up 30 percent of the mix; the other 70
        // percent is common to both.
        TSignal own = PinkLoop(n, rng), brownOwn = BrownLoop(n, rng);
        TSignal noise(n), out(n);
        for (size_t i = 0; i < n; ++i)
            noise[i] = 0.5f * (0.7f * common[i] + 0.3f * own[i]) + 0.8f * (0.7f * brownCommon[i] + 0.3f * brownOwn[i]);
        TSvf howl;
        TBiquad low = TBiquad::LowPass(220, 0.7, rate);
        // The first pass only brings the filters into the state they have at the loop's end. The
        // second pass starts from that state and is the one kept, so the last sample runs into the
        // first without a click.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < n; ++i) {
                // Setting the filter on every eighth sample saves work, and index 0 is among them,
                // so howl is set before its first use.
                if (i % 8 == 0) howl.Set(band[i], q, rate); // the band moves slowly
                double y = 1.4 * howl.Process(noise[i]).Band + 0.45 * low.Process(noise[i]);
                // Squaring widens the swing: a lull of 0.3 falls to 0.09, about 21 dB below a full
                // gust.
                if (pass == 1) out[i] = float(y * gust[i] * gust[i]);
            }
        TSignal& d = ch == 0 ? dst.L : dst.R;
        for (size_t i = 0; i < n; ++i) d[i] += float(gain * out[i]);
    }
}

// A hiss of grass or leaves that moves with the gusts (lo..hi Hz).
void AddRustle(TStereo& dst, double lo, double hi, double gustSeconds, double gain, TRandom& rng, double rate) {
    size_t n = dst.Size();
    // Both channels use the same gust and flutter, so the rustle swells on both sides at once,
    // while the noise under it differs.
    TSignal gust = SmoothRandom(n, rate * gustSeconds, 0.1, 1.0, rng);
    TSignal flutter = SmoothRandom(n, rate * 0.08, 0.5, 1.0, rng);
    for (int ch = 0; ch < 2; ++ch) {
        TSignal s = PinkLoop(n, rng);
        // New filters for each channel, so nothing of the left one's state gets into the right.
        // The lambda holds them by reference, which keeps their state from sample to sample.
        TBiquad hp = TBiquad::HighPass(lo, 0.7, rate), lp = TBiquad::LowPass(hi, 0.7, rate);
        FilterCircular(s, [&](float x) { return lp.Process(hp.Process(x)); });
        TSignal& d = ch == 0 ? dst.L : dst.R;
        for (size_t i = 0; i < n; ++i) d[i] += float(gain * s[i] * gust[i] * gust[i] * flutter[i]);
    }
}

// Dry leaves ticking against each other, thicker in the gusts.
void AddLeafTicks(TStereo& dst, int count, double gain, TRandom& rng, double rate) {
    double seconds = double(dst.Size()) / rate;
    for (int i = 0; i < count; ++i) {
        // Spreads the pitch evenly by ratio between 2000 and 7000 Hz: a draw of 0.5 gives about
        // 3742 Hz, not 4500.
        double f = 2000 * std::pow(3.5, rng.Uniform());
        TMode m{f, rng.Range(0.004, 0.012), 1};
        TSignal e(Samples(0.0004, rate), 0.f);
        for (float& x : e) x = float(rng.Signed());
        TSignal tick = StrikeModes(std::span(&m, 1), e, Samples(0.03, rate), rate);
        // The squared draw makes faint ticks common and loud ones rare: half of them stay below a
        // quarter of the gain.
        Put(dst, tick, rng.Range(0, seconds), gain * std::pow(rng.Uniform(), 2), rng.Signed() * 0.9, rate);
    }
}

// ---- Birds and insects ----

// A whistled note sliding from f0 to f1, with a little of its octave.
TSignal Whistle(double f0, double f1, double seconds, double trill, TRandom& rng, double rate) {
    size_t n = Samples(seconds, rate);
    TSignal s(n);
    double phase = rng.Uniform(), trillRate = rng.Range(35, 55);
    for (size_t i = 0; i < n; ++i) {
        double x = double(i) / double(n), t = double(i) / rate;
        // The slide is even in pitch, not in Hz: from 1000 to 2000 it passes 1414 halfway. The
        // trill is a fraction of the frequency, so 0.05 swings it 5 percent either way.
        double f = f0 * std::pow(f1 / f0, x) * (1 + trill * std::sin(TwoPi * trillRate * t));
        // The phase is summed up in cycles, so a changing frequency bends the tone without a jump
        // in the wave.
        phase += f / rate;
        // Rises from zero and falls back close to it, so notes need no further fading. As x stays
        // below 1 the sine is never negative, which the fractional power requires.
        double e = std::pow(std::sin(Pi * x), 1.5);
        s[i] = float(e * (std::sin(TwoPi * phase) + 0.12 * std::sin(2 * TwoPi * phase)));
    }
    return s;
}

// A small bird's phrase: quick chirps, slides and a trill.
TSignal Songbird(double low, double high, int notes, TRandom& rng, double rate) {
    // The notes are made first and mixed afterwards, because the phrase's length is known only
    // when all have been drawn.
    std::vector<TSignal> parts;
    double total = 0;
    std::vector<double> starts;
    for (int k = 0; k < notes; ++k) {
        double f0 = low * std::pow(high / low, rng.Uniform());
        double f1 = f0 * std::pow(2.0, rng.Range(-0.6, 0.6));
        double d = rng.Range(0.03, 0.11);
        // About one note in four gets a trill; the others slide plainly.
        double trill = rng.Uniform() < 0.25 ? rng.Range(0.03, 0.08) : 0;
        starts.push_back(total);
        parts.push_back(Whistle(f0, f1, d, trill, rng, rate));
        total += d + rng.Range(0.01, 0.06);
    }
    TSignal s(Samples(total + 0.05, rate), 0.f);
    for (size_t k = 0; k < parts.size(); ++k)
        MixInto(s, parts[k], long(std::lround(starts[k] * rate)), rng.Range(0.5, 1.0), false);
    return s;
}

// A blackbird's or thrush's fluty phrase: fewer, longer, lower notes, a twitter at the end.
TSignal Blackbird(TRandom& rng, double rate) {
    TSignal s(Samples(2.2, rate), 0.f);
    double at = 0;
    int notes = 4 + rng.Below(4);
    for (int k = 0; k < notes; ++k) {
        double f0 = rng.Range(1500, 2900), f1 = f0 * std::pow(2.0, rng.Range(-0.35, 0.35));
        double d = rng.Range(0.09, 0.24);
        MixInto(s, Whistle(f0, f1, d, rng.Uniform() < 0.3 ? 0.02 : 0, rng, rate), long(at * rate), rng.Range(0.6, 1.0), false);
        at += d + rng.Range(0.02, 0.08);
    }
    MixInto(s, Songbird(3500, 6500, 6, rng, rate), long(at * rate), 0.45, false);
    return s;
}

TSignal Cuckoo(TRandom& rng, double rate) {
    TSignal s(Samples(2.6, rate), 0.f);
    for (int k = 0; k < 3; ++k) {
        // Three calls 0.8 seconds apart, each a high note and then a lower one 0.24 seconds after
        // it. The last ends at 1.6 + 0.24 + 0.3 = 2.14 seconds, inside the 2.6 of the buffer.
        double at = k * 0.8;
        MixInto(s, Whistle(735, 720, 0.17, 0, rng, rate), long(at * rate), 1.0, false);
        MixInto(s, Whistle(600, 585, 0.3, 0, rng, rate), long((at + 0.24) * rate), 0.9, false);
    }
    TBiquad lp = TBiquad::LowPass(1800, 0.7, rate);
    for (float& x : s) x = lp.Process(x);
    return s;
}

TSignal Woodpecker(TRandom& rng, double rate) {
    TSignal s(Samples(1.4, rate), 0.f);
    int knocks = 14 + rng.Below(6);
    // The buffer must hold the slowest roll: with 19 knocks at 14 a second the last starts at 18 /
    // 14 = 1.29 seconds, and its 0.08 seconds still end before 1.4.
    double gap = 1 / rng.Range(14, 18);
    for (int k = 0; k < knocks; ++k) {
        // Made anew for each knock, so the first mode's pitch varies a little and the knocks don't
        // sound like one copied sample.
        std::vector<TMode> trunk{{rng.Range(1000, 1150), 0.03, 1}, {2350, 0.02, 0.5}, {620, 0.04, 0.4}};
        TSignal e(Samples(0.0006, rate), 0.f);
        for (float& x : e) x = float(rng.Signed());
        TSignal knock = StrikeModes(trunk, e, Samples(0.08, rate), rate);
        // The first two knocks are held back to 0.7, and the whole roll fades towards half its
        // loudness.
        double g = (1 - 0.5 * double(k) / knocks) * (k < 2 ? 0.7 : 1.0);
        MixInto(s, knock, long(k * gap * rate), g, false);
    }
    return s;
}

// A crow's harsh caw: a rough buzzing tone through the formants of its beak.
TSignal Caw(double seconds, TRandom& rng, double rate) {
    size_t n = Samples(seconds, rate);
    TSignal s(n);
    TSaw saw(rng.Uniform());
    TBiquad f1 = TBiquad::BandPass(1150, 4, rate), f2 = TBiquad::BandPass(1750, 5, rate), f3 = TBiquad::BandPass(2700, 6, rate);
    TSignal jitter = SmoothRandom(n, rate * 0.004, -1, 1, rng);
    double f0 = rng.Range(380, 460);
    for (size_t i = 0; i < n; ++i) {
        double x = double(i) / double(n);
        // The pitch falls from 1.1 to 0.85 of f0, from 462 to 357 Hz for an f0 of 420, with a fast
        // jitter of up to 8 percent.
        double f = f0 * (1.1 - 0.25 * x) * (1 + 0.08 * jitter[i]);
        // Swelling at half the pitch makes neighbouring periods of the saw unequal, which gives
        // the roughness.
        double src = saw.Next(f, rate) * (0.6 + 0.4 * std::sin(TwoPi * f * 0.5 * double(i) / rate));
        double y = f1.Process(float(src)) + 0.8 * f2.Process(float(src)) + 0.4 * f3.Process(float(src));
        // The min stops the sine at the end of its half wave, reached at x = 1 / 1.4 = 0.71; the
        // rest is as good as silent. Without it the sine would turn negative and the power would
        // give NaN.
        s[i] = float(y * std::pow(std::sin(Pi * std::min(1.0, x * 1.4)), 0.7) * (1 - 0.3 * x));
    }
    return Unit(s);
}

// Crickets: pulses of a high tone, three to a chirp.
TSignal CricketChirps(double seconds, TRandom& rng, double rate) {
    TSignal s(Samples(seconds, rate), 0.f);
    double f = rng.Range(4000, 4800), every = rng.Range(0.45, 0.7);
    // A chirp lasts 2 * 0.032 + 0.014 = 0.078 seconds, so this limit lets the last one end before
    // the signal does. Field lays the signal over the whole loop, and no chirp is cut at the seam.
    for (double at = 0; at + 0.12 < seconds; at += every * rng.Range(0.95, 1.05))
        for (int p = 0; p < 3; ++p) {
            size_t from = Samples(at + p * 0.032, rate), len = Samples(0.014, rate);
            for (size_t i = 0; i < len && from + i < s.size(); ++i) {
                double x = double(i) / double(len);
                // The tone counts from the signal's start, not the pulse's, so all pulses are cut
                // from one running tone.
                s[from + i] += float(std::sin(Pi * x) * std::sin(TwoPi * f * double(from + i) / rate));
            }
        }
    return s;
}

// A bell far away: the partials of a cast bell, dulled by the distance.
TSignal FarBell(double base, TRandom& rng, double rate) {
    const TMode partials[] = {{base * 0.5, 7, 0.5},  {base, 5, 1},          {base * 1.19, 4, 0.6},
                              {base * 1.5, 3.5, 0.4}, {base * 2.0, 3, 0.45}, {base * 2.52, 2.2, 0.25},
                              {base * 3.0, 1.8, 0.2}};
    TSignal e(Samples(0.002, rate), 0.f);
    for (float& x : e) x = float(rng.Signed());
    TSignal s = StrikeModes(partials, e, Samples(6, rate), rate);
    TBiquad lp = TBiquad::LowPass(1600, 0.7, rate);
    for (float& x : s) x = lp.Process(x);
    // The low partials can still be ringing when the 6 seconds are up; the fade keeps the end from
    // clicking.
    FadeOut(s, 1.0, rate);
    return Unit(s);
}

// A smith's hammer on the anvil, far off in the bailey.
TSignal FarAnvil(TRandom& rng, double rate) {
    TSignal s(Samples(2.2, rate), 0.f);
    for (int k = 0; k < 4; ++k) {
        const TMode anvil[] = {{1320, 0.5, 1}, {2870, 0.35, 0.6}, {4020, 0.25, 0.4}};
        TSignal e(Samples(0.0008, rate), 0.f);
        for (float& x : e) x = float(rng.Signed());
        // The strikes come 0.48 seconds apart, a little uneven. The added 0.03 outweighs the
        // jitter of 0.02, so the first can't start before the signal does.
        MixInto(s, StrikeModes(anvil, e, Samples(0.6, rate), rate), long((k * 0.48 + 0.02 * rng.Signed() + 0.03) * rate),
                k == 3 ? 0.6 : 1.0, false);
    }
    TBiquad lp = TBiquad::LowPass(2500, 0.7, rate);
    for (float& x : s) x = lp.Process(x);
    return Unit(s);
}

// Banners and pennants snapping in the wind: bursts of flutter where the gusts are strong.
void AddBanners(TStereo& dst, double gain, TRandom& rng, double rate) {
    size_t n = dst.Size();
    double loop = double(n) / rate;
    for (int banner = 0; banner < 3; ++banner) {
        TSignal cloth = PinkLoop(n, rng);
        double lo = rng.Range(250, 400), hi = rng.Range(1400, 2200);
        TBiquad hp = TBiquad::HighPass(lo, 0.7, rate), lp = TBiquad::LowPass(hi, 0.7, rate);
        FilterCircular(cloth, [&](float x) { return lp.Process(hp.Process(x)); });
        // The range goes below zero on purpose: the negative part is cut to 0 further down, so a
        // banner hangs silent between gusts.
        TSignal gust = SmoothRandom(n, rate * rng.Range(1.5, 2.5), -0.4, 1.0, rng);
        // The flap rate is fitted to the loop's length, so the flutter meets itself at the seam.
        double flap = Periodic(rng.Range(6.5, 10.5), loop), phase = rng.Uniform();
        // The three banners hang left, middle and right, at -0.7, 0 and 0.7, each moved by up to
        // 0.15.
        double pan = -0.7 + 0.7 * banner + 0.15 * rng.Signed();
        TSignal s(n);
        for (size_t i = 0; i < n; ++i) {
            double t = double(i) / rate;
            // The sixth power leaves a short peak in each flap: where the sine is 0.5, the snap is
            // only 0.016.
            double snap = std::pow(std::abs(std::sin(Pi * (flap * t + phase))), 6);
            double g = std::max(0.0, double(gust[i]));
            s[i] = float(cloth[i] * g * g * (0.25 + snap));
        }
        Put(dst, s, 0, gain * rng.Range(0.7, 1.0), pan, rate);
    }
}

// ---- The grounds ----

TStereo Field(TRandom& rng, double rate, double seconds) {
    TStereo s(Samples(seconds, rate));
    AddWind(s, 280, 650, 1.2, 3.5, 0.5, rng, rate);
    AddRustle(s, 1200, 6500, 2.8, 0.35, rng, rate);
    // A lark high over the field, singing on and on; finches in the hedges.
    for (double at = 0; at < seconds; at += rng.Range(2.0, 3.4))
        Put(s, Songbird(2600, 5600, 14 + rng.Below(10), rng, rate), at, 0.1, 0.3 + 0.2 * rng.Signed(), rate);
    for (int k = 0; k < 7; ++k)
        Put(s, Songbird(3200, 6200, 4 + rng.Below(4), rng, rate), rng.Range(0, seconds), 0.16, rng.Signed() * 0.8, rate);
    for (int c = 0; c < 2; ++c)
        Put(s, CricketChirps(seconds, rng, rate), 0, 0.035, c == 0 ? -0.6 : 0.55, rate);
    // Comes after all the layers, so wind, birds and crickets share one space.
    AddReverb(s, 0.45, 0.5, 0.12, rate, true);
    return s;
}

TStereo Forest(TRandom& rng, double rate, double seconds) {
    TStereo s(Samples(seconds, rate));
    AddWind(s, 180, 420, 1.0, 4.5, 0.9, rng, rate);
    AddRustle(s, 2200, 9000, 2.2, 0.8, rng, rate);
    AddLeafTicks(s, 700, 0.12, rng, rate);
    for (double at = 1; at < seconds - 1; at += rng.Range(4.5, 7.0))
        Put(s, Blackbird(rng, rate), at, 0.35, -0.4 + 0.3 * rng.Signed(), rate);
    for (int k = 0; k < 9; ++k)
        Put(s, Songbird(3500, 7000, 5 + rng.Below(6), rng, rate), rng.Range(0, seconds), 0.14, rng.Signed() * 0.9, rate);
    Put(s, Cuckoo(rng, rate), seconds * 0.55, 0.22, 0.6, rate);
    Put(s, Woodpecker(rng, rate), seconds * 0.2, 0.1, -0.7, rate);
    AddReverb(s, 0.7, 0.45, 0.22, rate, true);
    return s;
}

TStereo Castle(TRandom& rng, double rate, double seconds) {
    TStereo s(Samples(seconds, rate));
    AddWind(s, 300, 800, 1.6, 3.0, 0.6, rng, rate);
    AddWind(s, 700, 1100, 9.0, 2.5, 0.12, rng, rate); // the whistle round the merlons
    AddBanners(s, 0.3, rng, rate);
    for (int k = 0; k < 3; ++k) {
        // Place and pan are drawn once for each crow, so its caws come from one spot. They start
        // 0.55 seconds apart and last at most 0.4, so they don't overlap.
        double at = rng.Range(0, seconds), pan = rng.Signed() * 0.8;
        int caws = 2 + rng.Below(2);
        for (int c = 0; c < caws; ++c) Put(s, Caw(rng.Range(0.28, 0.4), rng, rate), at + c * 0.55, 0.4, pan, rate);
    }
    // One bell struck twice, at 7.2 and 9.6 seconds of a 24 second loop; the second stroke sounds
    // over the first, which is still ringing.
    TSignal bell = FarBell(rng.Range(280, 320), rng, rate);
    Put(s, bell, seconds * 0.3, 0.16, -0.3, rate);
    Put(s, bell, seconds * 0.3 + 2.4, 0.14, -0.3, rate);
    Put(s, FarAnvil(rng, rate), seconds * 0.72, 0.05, 0.5, rate);
    AddReverb(s, 0.8, 0.4, 0.25, rate, true);
    return s;
}

// The name also seeds the random source, so renaming a ground changes its sound. The number is the
// loop's length in seconds.
const TAmbienceRecipe Grounds[] = {
    {"FIELD", "open field: wind over the grass, a lark high up, finches, crickets", 24, Field},
    {"FOREST", "forest: wind in the tree tops, rustling leaves, a blackbird, small birds, a cuckoo, a woodpecker", 24,
     Forest},
    {"CASTLE", "castle: wind round the walls, banners snapping, crows, a far bell and a smith's hammer", 24, Castle},
};

} // namespace

// The span looks into a constant table that lives as long as the program, so callers may keep it.
std::span<const TAmbienceRecipe> Ambiences() { return Grounds; }

TStereo MakeAmbience(const TAmbienceRecipe& recipe) {
    // Each ground has a source of its own, seeded by its name, so its sound doesn't depend on
    // which others are made or in what order.
    TRandom rng(SeedOf(recipe.Name, 0xa4b1));
    TStereo s = recipe.Make(rng, AmbienceRate, recipe.Seconds);
    // The mean goes first, because an offset left in would count towards the peak that Normalize
    // measures.
    RemoveMean(s.L);
    RemoveMean(s.R);
    Normalize(s, SoundPeakDb);
    return s;
}
