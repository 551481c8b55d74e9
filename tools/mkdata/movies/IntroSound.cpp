// The intro's music and the slide's voice. Instruments are small recipes: horns as
// harmonic partials with a swelling attack and a late vibrato, a drone of two bowed-reed
// tones on D and A, a war drum (a falling sine with a thump), a tabor (ringing noise), a
// gong and a cymbal swell. A light room reverb binds them.
#include "movies/IntroSound.h"

#include "movies/Speech.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Rate = IntroSoundRate;

// The pitch of a note: semitones from A4.
double Pitch(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}
enum : int {
    A3 = -12,
    C4 = -9,
    D4 = -7,
    E4 = -5,
    F4 = -4,
    Fs4 = -3,
    G4 = -2,
    A4 = 0,
    B4 = 2,
    C5 = 3,
    D5 = 5
};

// The sum of sin(k x) x weight(k) for k = 1..count, by the recurrence
// sin((k + 1) x) = 2 cos x sin(k x) - sin((k - 1) x): one sine and one cosine a sample.
template <class TWeight> double Harmonics(double x, int count, TWeight weight) {
    double c2 = 2 * std::cos(x), previous = 0, current = std::sin(x), sum = 0;
    for (int k = 1; k <= count; ++k) {
        sum += current * weight(k);
        double next = c2 * current - previous;
        previous = current;
        current = next;
    }
    return sum;
}

struct TNoise {
    uint32_t State;
    double Next() {
        State = State * 1664525u + 1013904223u;
        return (State >> 8) / double(1 << 23) - 1.0;
    }
};

// k to the power -tilt, for the horns' partials (k up to 8).
double Falloff(int k, double tilt) {
    static const double Logs[9] = {0,
                                   0,
                                   0.693147180559945,
                                   1.09861228866811,
                                   1.38629436111989,
                                   1.6094379124341,
                                   1.79175946922806,
                                   1.94591014905531,
                                   2.07944154167984};
    return std::exp(-tilt * Logs[k]);
}

class TTrack {
public:
    explicit TTrack(double seconds) : Samples(size_t(seconds * Rate) + 1, 0.0) {}

    size_t Size() const { return Samples.size(); }
    double& At(size_t i) { return Samples[i]; }

    // A horn note: partials falling off with their number, brighter as it swells.
    void Horn(double start, double length, int note, double level, double brightness = 1.0) {
        double f = Pitch(note);
        size_t s0 = size_t(start * Rate), n = size_t((length + 0.25) * Rate);
        for (size_t i = 0; i < n && s0 + i < Samples.size(); ++i) {
            double t = i / Rate;
            double env =
                std::min(1.0, t / 0.07) * (t < length ? 1.0 : std::exp(-(t - length) / 0.07));
            env *= 0.85 + 0.15 * std::exp(-t * 3);
            double vib =
                t > 0.25 ? std::sin(2 * Pi * 5.2 * t) * 0.004 * std::min(1.0, (t - 0.25) * 3) : 0.0;
            double phase = 2 * Pi * f * t * (1 + vib);
            double bright = brightness * (0.5 + 0.5 * std::min(1.0, t / 0.15));
            double tilt = 1.25 + (1 - bright) * 1.2;
            double v = Harmonics(phase, 8, [&](int k) { return Falloff(k, tilt); });
            Samples[s0 + i] += v * env * level * 0.35;
        }
    }

    // The drone: two reedy tones, the fifth D2-A2, slowly breathing.
    void Drone(double start, double end, double fadeIn, double fadeOut, double level) {
        size_t s0 = size_t(start * Rate), s1 = std::min(Samples.size(), size_t(end * Rate));
        for (size_t i = s0; i < s1; ++i) {
            double t = i / Rate, local = t - start;
            double env = std::min(1.0, local / fadeIn) * std::min(1.0, (end - t) / fadeOut);
            double breath = 0.85 + 0.15 * std::sin(2 * Pi * 0.23 * t);
            double v = 0;
            for (double f : {73.42, 110.0})
                v += Harmonics(2 * Pi * f * t, 10, [](int k) { return 1 / (k * 1.1); });
            Samples[i] += v * env * breath * level * 0.08;
        }
    }

    // The war drum: a sine falling from 110 to 48 Hz with a short thump of noise.
    void Drum(double start, double level) {
        TNoise noise{uint32_t(start * 1000) + 1};
        size_t s0 = size_t(start * Rate), n = size_t(0.9 * Rate);
        double phase = 0;
        for (size_t i = 0; i < n && s0 + i < Samples.size(); ++i) {
            double t = i / Rate;
            double f = 48 + 62 * std::exp(-t / 0.04);
            phase += 2 * Pi * f / Rate;
            double body = std::sin(phase) * std::exp(-t / 0.28);
            double thump = noise.Next() * std::exp(-t / 0.012) * 0.35;
            Samples[s0 + i] += (body + thump) * level;
        }
    }

    // The tabor: noise ringing through a band filter, with a short skin tone.
    void Tabor(double start, double level) {
        TNoise noise{uint32_t(start * 977) + 7};
        size_t s0 = size_t(start * Rate), n = size_t(0.25 * Rate);
        // A two-pole resonator at 1.6 kHz.
        double r = 0.93, w = 2 * Pi * 1600 / Rate, a1 = 2 * r * std::cos(w), a2 = -r * r, y1 = 0,
               y2 = 0;
        for (size_t i = 0; i < n && s0 + i < Samples.size(); ++i) {
            double t = i / Rate;
            double x = noise.Next() * std::exp(-t / 0.05);
            double y = x * (1 - r) + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            double skin = std::sin(2 * Pi * 210 * t) * std::exp(-t / 0.035);
            Samples[s0 + i] += (y * 2.2 + skin * 0.5) * level;
        }
    }

    // A gong: inharmonic partials with long decays.
    void Gong(double start, double level) {
        const double ratios[] = {1.0, 2.41, 3.93, 5.12, 6.8};
        const double decays[] = {3.2, 2.2, 1.6, 1.1, 0.8};
        size_t s0 = size_t(start * Rate), n = size_t(3.5 * Rate);
        for (size_t i = 0; i < n && s0 + i < Samples.size(); ++i) {
            double t = i / Rate, v = 0;
            for (int k = 0; k < 5; ++k)
                v += std::sin(2 * Pi * 66 * ratios[k] * t + k) * std::exp(-t / decays[k]) /
                     (k + 1.0);
            Samples[s0 + i] += v * level * std::min(1.0, t / 0.01);
        }
    }

    // A cymbal swell: bright noise rising to its peak at end.
    void Swell(double start, double end, double level) {
        TNoise noise{911};
        double prev = 0;
        size_t s0 = size_t(start * Rate), s1 = std::min(Samples.size(), size_t((end + 0.6) * Rate));
        for (size_t i = s0; i < s1; ++i) {
            double t = i / Rate;
            double x = noise.Next(), high = x - prev; // a first difference: the highs only
            prev = x;
            double env =
                t < end ? std::pow((t - start) / (end - start), 2.5) : std::exp(-(t - end) / 0.15);
            Samples[i] += high * env * level * 0.3;
        }
    }

    // A small room: three feedback combs mixed under the dry sound.
    void Reverb(double wet) {
        std::vector<double> out(Samples);
        for (double ms : {29.7, 37.1, 41.1}) {
            size_t d = size_t(ms / 1000 * Rate);
            std::vector<double> comb(Samples.size(), 0.0);
            for (size_t i = 0; i < Samples.size(); ++i)
                comb[i] = Samples[i] + (i >= d ? comb[i - d] * 0.72 : 0.0);
            for (size_t i = 0; i < Samples.size(); ++i)
                out[i] += comb[i] * wet / 3;
        }
        Samples = std::move(out);
    }

    // To 16 bits with the loudest sample at peak.
    std::vector<int16_t> Render(double peak, double fadeOutFrom = -1) {
        if (fadeOutFrom >= 0)
            for (size_t i = size_t(fadeOutFrom * Rate); i < Samples.size(); ++i)
                Samples[i] *= std::max(0.0, 1.0 - (i / Rate - fadeOutFrom) /
                                                      (Samples.size() / Rate - fadeOutFrom));
        double loudest = 1e-9;
        for (double v : Samples)
            loudest = std::max(loudest, std::abs(v));
        std::vector<int16_t> pcm(Samples.size());
        for (size_t i = 0; i < Samples.size(); ++i)
            pcm[i] =
                int16_t(std::lrint(std::clamp(Samples[i] / loudest * peak, -1.0, 1.0) * 32767));
        return pcm;
    }

private:
    std::vector<double> Samples;
};

struct TNote {
    double Beats;
    int Pitch; // 99: a rest
};
constexpr int Rest = 99;

// Plays a melody from start at the beat length, on one or two horns (a fifth apart).
double Melody(TTrack& track, double start, double beat, std::initializer_list<TNote> notes,
              double level, bool doubled = false) {
    double t = start;
    for (const TNote& n : notes) {
        if (n.Pitch != Rest) {
            track.Horn(t, n.Beats * beat * 0.92, n.Pitch, level);
            if (doubled) track.Horn(t, n.Beats * beat * 0.92, n.Pitch - 7, level * 0.6, 0.7);
        }
        t += n.Beats * beat;
    }
    return t;
}

} // namespace

std::vector<int16_t> IntroMusic(double seconds) {
    TTrack track(seconds);
    const double beat = 0.6; // 100 beats a minute
    // The map: the drone and a quiet march, the horns' theme.
    track.Drone(0, seconds, 1.5, 1.0, 1.0);
    for (int b = 0; b < 10; ++b) {
        double t = 0.3 + b * beat;
        if (b % 2 == 0)
            track.Drum(t, 0.5);
        else
            track.Tabor(t, 0.25);
        track.Tabor(t + beat / 2, 0.1);
    }
    Melody(track, 1.2, beat,
           {{1, D4}, {0.5, F4}, {0.5, G4}, {2, A4}, {0.5, G4}, {0.5, F4}, {1, E4}, {2, D4}}, 0.6);
    // The meeting swells into the title's stroke.
    track.Swell(4.6, 6.0, 1.0);
    track.Drum(6.0, 1.0);
    track.Gong(6.0, 0.8);
    // The title: a fanfare.
    Melody(track, 6.6, 0.3, {{1, A3}, {1, D4}, {3, A4}, {1, Rest}, {1, Fs4}, {1, A4}, {4, D5}}, 0.8,
           true);
    track.Drum(8.4, 0.7);
    track.Drum(8.7, 0.7);
    track.Drum(9.0, 0.9);
    // The dawn: the full march and the theme on two horns.
    for (int b = 0; b < 10; ++b) {
        double t = 9.4 + b * beat;
        track.Drum(t, b % 2 == 0 ? 0.9 : 0.55);
        track.Tabor(t + beat / 2, 0.32);
        track.Tabor(t + beat * 0.75, 0.16);
    }
    Melody(track, 9.4, beat,
           {{1, D4},
            {0.5, F4},
            {0.5, G4},
            {1.5, A4},
            {0.5, C5},
            {1, B4},
            {1, G4},
            {1, A4},
            {0.5, G4},
            {0.5, F4},
            {2, D4}},
           0.75, true);
    track.Swell(14.2, 15.4, 0.8);
    track.Drum(15.4, 1.0);
    track.Gong(15.4, 0.6);
    track.Horn(15.4, 0.55, D4, 0.7);
    track.Horn(15.4, 0.55, A4, 0.5);
    track.Reverb(0.22);
    return track.Render(0.89, seconds - 0.5);
}

namespace {

// Speaks the line into a wave with espeak-ng; empty when it cannot be run.
std::vector<int16_t> SpeakLine(const std::string& line) {
    try {
        return Speak(line, TVoice{"en-gb", 138, 34, 0}, IntroSoundRate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return {};
    }
}

} // namespace

std::vector<int16_t> SlideVoice(const std::string& line) {
    std::vector<int16_t> voice = SpeakLine(line);
    if (voice.empty())
        std::fprintf(stderr,
                     "mkdata: espeak-ng did not speak; the slide's wave is the horn call alone\n");
    const double voiceStart = 2.1;
    const double seconds = voiceStart + voice.size() / Rate + 0.6;
    TTrack track(seconds);
    // A horn call from afar over a quiet drone, then the voice.
    track.Drone(0, seconds, 0.5, 0.5, 0.35);
    Melody(track, 0.1, 0.22, {{1, A3}, {1, D4}, {4, A4}}, 0.7);
    track.Drum(0.1, 0.35);
    track.Reverb(0.3);
    double loudest = 1e-9;
    for (int16_t v : voice)
        loudest = std::max(loudest, std::abs(double(v)));
    size_t s0 = size_t(voiceStart * Rate);
    for (size_t i = 0; i < voice.size() && s0 + i < track.Size(); ++i)
        track.At(s0 + i) += voice[i] / loudest * 2.2;
    return track.Render(0.89);
}
