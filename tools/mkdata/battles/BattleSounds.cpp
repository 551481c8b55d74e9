// Recipes of the battle sounds, built on the synth library: the voice sits about 20 dB
// above its bed so every word carries; the bed breathes in before the voice and dies away
// after it. Every sound ends at silence and peaks at -3 dBFS.
#include "battles/BattleSounds.h"

#include "movies/Speech.h"
#include "sounds/Synth.h"

#include "data/UnitCodePage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace synth;

namespace {

constexpr double Rate = BattleSoundRate;
constexpr double PeakDb = -3;

// The briefing's reader: a grave, unhurried voice.
const TVoice BriefingVoice{"en-gb-x-rp", 132, 38, 1};

std::vector<int16_t> ToPcm(const TSignal& s) {
    std::vector<int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        pcm[i] = int16_t(std::lrint(std::clamp(double(s[i]), -1.0, 1.0) * 32767));
    return pcm;
}

TNote Note(double freq, double held, double velocity = 0.8) {
    TNote n;
    n.Freq = freq;
    n.Held = held;
    n.Velocity = velocity;
    n.Rate = Rate;
    return n;
}

} // namespace

std::vector<int16_t> BriefingWave(const std::vector<std::string>& lines) {
    // One sentence stream: the lines are broken where the screen breaks them, not where the
    // voice should pause.
    std::string text;
    for (const std::string& l : lines)
        if (!l.empty()) text += (text.empty() ? "" : " ") + l;
    if (text.empty()) throw std::runtime_error("the briefing has no text");
    std::vector<int16_t> spoken = Speak(Cp1250ToUtf8(text), BriefingVoice, BattleSoundRate);

    const double lead = 1.6, tail = 1.8;
    const size_t voiceAt = Samples(lead, Rate),
                 total = voiceAt + spoken.size() + Samples(tail, Rate);
    const double seconds = double(total) / Rate;
    TSignal voice(total, 0.0f);
    double loudest = 1;
    for (int16_t v : spoken)
        loudest = std::max(loudest, std::abs(double(v)));
    for (size_t i = 0; i < spoken.size(); ++i)
        voice[voiceAt + i] = float(spoken[i] / loudest);
    // A touch of room on the voice, as if read in a hall.
    AddReverb(voice, 0.35, 0.6, 0.12, Rate, false);

    TRandom rng(SeedOf("briefing bed"));
    TSignal bed(total, 0.0f);
    const double drone[] = {NoteFrequency(38), NoteFrequency(45), NoteFrequency(50)}; // D2 A2 D3
    TSignal hum = Drone(drone, Note(0, seconds - 0.5, 0.5), rng);
    MixInto(bed, hum, 0, 0.5, false);
    // A muffled drum every two and a half seconds, the pulse of a waiting army.
    for (double t = 0.3; t < seconds - 1.5; t += 2.5) {
        TSignal drum = BigDrum(Note(NoteFrequency(33), 0.5, 0.6), rng);
        MixInto(bed, drum, long(Samples(t, Rate)), 0.45, false);
        TSignal answer = BigDrum(Note(NoteFrequency(33), 0.3, 0.4), rng);
        MixInto(bed, answer, long(Samples(t + 0.42, Rate)), 0.25, false);
    }
    BlockDc(bed, Rate);
    FadeIn(bed, 1.0, Rate);
    FadeOut(bed, tail, Rate);
    // The bed about 20 dB under the voice's peak.
    Normalize(bed, -23);
    Normalize(voice, -4);
    TSignal mix(total);
    for (size_t i = 0; i < total; ++i)
        mix[i] = voice[i] + bed[i];
    FadeOut(mix, 0.05, Rate);
    Normalize(mix, PeakDb);
    return ToPcm(mix);
}

namespace {

struct TMotif {
    double Beats[7];
    int Steps[7]; // semitones above the tonic; 99 ends the motif
};
// Three fanfares; a name picks one and a key.
const TMotif Motifs[] = {
    {{1, 0.5, 0.5, 2, 1, 1, 3}, {0, 7, 7, 12, 7, 10, 12}},
    {{0.5, 0.5, 1, 1, 1, 3, 0}, {0, 0, 5, 7, 10, 12, 99}},
    {{1.5, 0.5, 1, 1, 3, 0, 0}, {0, 5, 7, 3, 0, 99, 99}},
};

TSignal Fanfare(const TMotif& m, double tonic, double beat, double start, double seconds,
                TRandom& rng) {
    TSignal out(Samples(seconds, Rate), 0.0f);
    double t = start;
    for (int k = 0; k < 7 && m.Steps[k] != 99; ++k) {
        double f = tonic * std::pow(2.0, m.Steps[k] / 12.0);
        double held = m.Beats[k] * beat * 0.9;
        TSignal lead = Horn(Note(f, held, 0.85), rng);
        MixInto(out, lead, long(Samples(t, Rate)), 0.6, false);
        // A second horn a fifth below, softer.
        TSignal second = Horn(Note(f * 2.0 / 3.0, held, 0.6), rng, 0.7);
        MixInto(out, second, long(Samples(t, Rate)), 0.35, false);
        t += m.Beats[k] * beat;
    }
    return out;
}

} // namespace

std::vector<int16_t> IntroSting(const std::string& name) {
    TRandom rng(SeedOf(name, 7));
    const TMotif& motif = Motifs[SeedOf(name) % 3];
    const double tonic = NoteFrequency(55 + int(SeedOf(name, 3) % 5)); // G3 .. B3
    const double beat = 0.32, seconds = 7.0;
    TSignal mix = Fanfare(motif, tonic, beat, 0.9, seconds, rng);
    // A kettle-drum roll into the fanfare, and a stroke on its last note.
    for (int k = 0; k < 10; ++k) {
        TSignal roll = Kettle(Note(tonic / 2, 0.1, 0.3 + 0.05 * k), rng);
        MixInto(mix, roll, long(Samples(0.05 + k * 0.08, Rate)), 0.35, false);
    }
    TSignal stroke = BigDrum(Note(tonic / 4, 0.6, 1.0), rng);
    MixInto(mix, stroke, long(Samples(0.9, Rate)), 0.7, false);
    const double low[] = {tonic / 2, tonic * 3 / 4};
    TSignal hum = Drone(low, Note(0, seconds - 1.0, 0.4), rng);
    MixInto(mix, hum, long(Samples(0.8, Rate)), 0.18, false);
    AddReverb(mix, 0.6, 0.4, 0.25, Rate, false);
    BlockDc(mix, Rate);
    FadeOut(mix, 1.2, Rate);
    Normalize(mix, PeakDb);
    return ToPcm(mix);
}

namespace {

// The end of every closing piece: a low drone on the tonic and its fifth under the whole
// of it, a large room, dying away over its last second and a half.
std::vector<int16_t> CloseOverDrone(TSignal& mix, double tonic, double seconds, TRandom& rng) {
    const double low[] = {tonic / 2, tonic * 3 / 4};
    TSignal hum = Drone(low, Note(0, seconds - 1.2, 0.4), rng);
    MixInto(mix, hum, 0, 0.2, false);
    AddReverb(mix, 0.7, 0.4, 0.3, Rate, false);
    BlockDc(mix, Rate);
    FadeOut(mix, 1.5, Rate);
    Normalize(mix, PeakDb);
    return ToPcm(mix);
}

} // namespace

std::vector<int16_t> ClosingSting(const std::string& name, bool won) {
    TRandom rng(SeedOf(name, 11));
    const double tonic = NoteFrequency(won ? 57 : 50); // A3 in triumph, D3 in mourning
    const double seconds = won ? 7.5 : 9.0;
    TSignal mix(Samples(seconds, Rate), 0.0f);
    if (won) {
        // A rising peal on two horns, drums beating under it.
        mix = Fanfare({{0.5, 0.5, 0.5, 0.5, 1, 1, 3}, {0, 4, 7, 12, 7, 12, 16}}, tonic, 0.3, 0.3,
                      seconds, rng);
        for (int k = 0; k < 8; ++k) {
            TSignal drum = Kettle(Note(tonic / 2, 0.2, k % 2 ? 0.5 : 0.8), rng);
            MixInto(mix, drum, long(Samples(0.3 + k * 0.3, Rate)), 0.4, false);
        }
    } else {
        // One horn, slow, in the minor, over a low drone; a single muffled drum.
        const int steps[] = {0, 3, 2, -2, 0};
        const double beats[] = {1.5, 1, 1, 1, 3};
        double t = 0.8;
        for (int k = 0; k < 5; ++k) {
            double held = beats[k] * 0.55 * 0.92;
            TSignal horn = Horn(Note(tonic * std::pow(2.0, steps[k] / 12.0), held, 0.55), rng, 0.6);
            MixInto(mix, horn, long(Samples(t, Rate)), 0.6, false);
            t += beats[k] * 0.55;
        }
        TSignal drum = BigDrum(Note(tonic / 4, 0.8, 0.7), rng);
        MixInto(mix, drum, long(Samples(0.2, Rate)), 0.6, false);
    }
    return CloseOverDrone(mix, tonic, seconds, rng);
}

namespace {

// Neither triumph nor mourning: two horns call on an open fifth, answer each other and
// stop on the fourth, unresolved, over a held drone and two soft strokes of the drum.
std::vector<int16_t> TieSting(const std::string& name) {
    TRandom rng(SeedOf(name, 13));
    const double tonic = NoteFrequency(53); // F3
    const double seconds = 8.0;
    TSignal mix(Samples(seconds, Rate), 0.0f);
    const int steps[] = {0, 7, 5, 7, 5};
    const double beats[] = {1, 1, 1.5, 1, 3};
    double t = 0.7;
    for (int k = 0; k < 5; ++k) {
        const double held = beats[k] * 0.45 * 0.9;
        TSignal horn = Horn(Note(tonic * std::pow(2.0, steps[k] / 12.0), held, 0.7), rng, 0.8);
        MixInto(mix, horn, long(Samples(t, Rate)), 0.55, false);
        // The answer, a fourth above, one beat behind.
        TSignal answer = Horn(Note(tonic * std::pow(2.0, (steps[k] + 5) / 12.0), held, 0.5), rng, 0.6);
        MixInto(mix, answer, long(Samples(t + 0.45, Rate)), 0.3, false);
        t += beats[k] * 0.45;
    }
    for (double at : {0.3, 3.2}) {
        TSignal drum = BigDrum(Note(tonic / 4, 0.6, 0.6), rng);
        MixInto(mix, drum, long(Samples(at, Rate)), 0.5, false);
    }
    return CloseOverDrone(mix, tonic, seconds, rng);
}

} // namespace

std::vector<int16_t> CampaignWave(const std::string& name, TCampaignSound kind,
                                  const std::vector<std::string>& lines) {
    const std::vector<int16_t> music = kind == TCampaignSound::Road ? IntroSting(name)
                                       : kind == TCampaignSound::Won ? ClosingSting(name, true)
                                       : kind == TCampaignSound::Lost ? ClosingSting(name, false)
                                                                      : TieSting(name);
    std::string text;
    for (const std::string& l : lines)
        if (!l.empty()) text += (text.empty() ? "" : " ") + l;
    if (text.empty()) throw std::runtime_error("the slide " + name + " has no lines to speak");
    const std::vector<int16_t> spoken = Speak(Cp1250ToUtf8(text), BriefingVoice, BattleSoundRate);

    // The voice comes in as the music's first phrase ends, and the music falls under it.
    const size_t voiceAt = Samples(2.4, Rate);
    const size_t total = std::max(music.size(), voiceAt + spoken.size() + Samples(1.2, Rate));
    TSignal voice(total, 0.0f), bed(total, 0.0f);
    for (size_t i = 0; i < spoken.size(); ++i)
        voice[voiceAt + i] = float(spoken[i] / 32768.0);
    for (size_t i = 0; i < music.size(); ++i)
        bed[i] = float(music[i] / 32768.0);
    AddReverb(voice, 0.35, 0.6, 0.12, Rate, false);
    Normalize(voice, -4);
    const size_t duckFrom = voiceAt - Samples(0.5, Rate);
    for (size_t i = 0; i < total; ++i) {
        const double under = i < duckFrom ? 1.0
                             : i < voiceAt ? 1.0 - 0.7 * double(i - duckFrom) / double(voiceAt - duckFrom)
                                           : 0.3;
        bed[i] = float(bed[i] * under);
    }
    TSignal mix(total);
    for (size_t i = 0; i < total; ++i)
        mix[i] = voice[i] + bed[i];
    FadeOut(mix, 0.05, Rate);
    Normalize(mix, PeakDb);
    return ToPcm(mix);
}
