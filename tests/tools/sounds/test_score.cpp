// The note language and the synthesis underneath it, in-process: what a score line means
// (times, lengths, pitches, chords, repeats, loudness, ties, ties round the loop), the
// faults it reports with their lines, the scores in content/ and the data guide's example,
// a rendered loop's length and seam, and the instruments' tuning.
#include "SoundCheck.h"
#include "sounds/Score.h"
#include "sounds/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace {

// Text that ends in a newline gives an empty last line, so "a\nb\n" is three lines. When the last
// line has been taken start is size + 1, which ends the loop; a start equal to the size still
// gives that empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The file name is the one the expected faults below begin with.
TScore Parse(const std::string& text) { return ParseScore(Lines(text), "test.txt"); }

// The message of the fault a score raises ("" for none).
std::string Fault(const std::string& text) {
    // Only std::runtime_error is caught; another kind of exception goes through and fails the test
    // that called.
    try {
        Parse(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The result points into s, so the score must be kept in a variable for as long as the voice is
// used.
const TScoreVoice& Voice(const TScore& s, const std::string& name) {
    for (const TScoreVoice& v : s.Voices)
        if (v.Name == name) return v;
    throw std::runtime_error("no voice " + name);
}

// The part is two bars of 4 beats and is played twice, which makes 16 beats, and at tempo 120 a
// beat is half a second.
TEST(NoteLanguage, NotesChordsRestsAndLengthsFallOnTheirBeats) {
    TScore s = Parse("tempo 120\nmeter 4\nvoice a lute\nvoice b drone\n"
                     "part P\n"
                     "a: C4:1 D4:1/2 E4 r:1/2 F#4:3/2 | Bb3:2 [C3 G3 C4]:2 |\n"
                     "b: [D3 A3]:8\n"
                     "end\nplay P P\n");
    EXPECT_DOUBLE_EQ(s.TotalBeats, 16);
    EXPECT_DOUBLE_EQ(s.Seconds(), 8);
    const TScoreVoice& a = Voice(s, "a");
    ASSERT_EQ(a.Notes.size(), 12u); // six notes a part, the rest not counted
    // E4 has no length of its own and takes the 1/2 before it. The rest makes no note but uses its
    // half beat, so F#4 starts at 2.5 and not at 2. A chord is one note with its pitches in the
    // order written.
    struct Expect {
        double beat, beats;
        std::vector<double> midi;
    } expect[] = {{0, 1, {60}}, {1, 0.5, {62}}, {1.5, 0.5, {64}}, {2.5, 1.5, {66}}, {4, 2, {58}}, {6, 2, {48, 55, 60}}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(a.Notes[i].Beat, expect[i].beat);
        EXPECT_DOUBLE_EQ(a.Notes[i].Beats, expect[i].beats);
        EXPECT_EQ(a.Notes[i].Midi, expect[i].midi);
        EXPECT_DOUBLE_EQ(a.Notes[i + 6].Beat, expect[i].beat + 8); // the second time through
    }
    // One chord of 8 beats each time through.
    EXPECT_EQ(Voice(s, "b").Notes.size(), 2u);
}

// The first bar is a group of two half beats played twice, 4 notes. The second is one note of a
// beat and four of a quarter, so index 4 falls on beat 2 and index 8 on 2 + 1 + 3 * 0.25 = 3.75.
TEST(NoteLanguage, RepeatsDynamicsAccentsAndSoftNotes) {
    TScore s = Parse("meter 2\nvoice d tabor\npart P\nd: p (A3:1/2 A3:1/2>)*2 | ff A3:1' (A3:1/4)*4 |\nend\nplay P\n");
    const TScoreVoice& d = Voice(s, "d");
    ASSERT_EQ(d.Notes.size(), 9u);
    EXPECT_DOUBLE_EQ(d.Notes[0].Velocity, 0.45);
    // The accent lifts p from 0.45 to 0.60. The tolerance allows for the rounding of that sum.
    EXPECT_NEAR(d.Notes[1].Velocity, 0.60, 1e-9);
    EXPECT_DOUBLE_EQ(d.Notes[4].Velocity, 0.8); // ff less the soft mark
    EXPECT_DOUBLE_EQ(d.Notes[4].Beat, 2);
    EXPECT_DOUBLE_EQ(d.Notes[8].Beat, 3.75);
    EXPECT_DOUBLE_EQ(d.Notes[8].Beats, 0.25);
}

// Ties are followed across the border of two parts as well as within one. The drone's second tie
// leads round to its own start, so the whole loop of 8 beats is a single note from beat 0.
TEST(NoteLanguage, TiesJoinNotesAndADroneTiedRoundTheLoopIsOneNote) {
    TScore s = Parse("voice d drone\nvoice m recorder\n"
                     "part A\nd: [D3 A3]:4~\nm: D5:2~ D5:1 E5:1\nend\n"
                     "part B\nd: [D3 A3]:4~\nm: F5:4\nend\nplay A B\n");
    const TScoreVoice& d = Voice(s, "d");
    ASSERT_EQ(d.Notes.size(), 1u);
    EXPECT_DOUBLE_EQ(d.Notes[0].Beat, 0);
    EXPECT_DOUBLE_EQ(d.Notes[0].Beats, 8);
    const TScoreVoice& m = Voice(s, "m");
    ASSERT_EQ(m.Notes.size(), 3u);
    // The 2 beats of the first D5 and the 1 it is tied to; E5 and F5 are the other two notes.
    EXPECT_DOUBLE_EQ(m.Notes[0].Beats, 3);

    // The tie round the loop joins the first note: the joined note starts at the last.
    TScore t = Parse("voice d drone\npart A\nd: [G2 D3]:2 [A2 E3]:2 [G2 D3]:2~\nend\nplay A\n");
    const TScoreVoice& dt = Voice(t, "d");
    // The G2 chord at beat 0 is taken into the one at beat 4, so two notes are left, with A2
    // first. The joined note runs from 4 to 8 in a loop of 6 beats, past its end and on to beat 2.
    ASSERT_EQ(dt.Notes.size(), 2u);
    EXPECT_DOUBLE_EQ(dt.Notes[1].Beat, 4);
    EXPECT_DOUBLE_EQ(dt.Notes[1].Beats, 4);
}

TEST(NoteLanguage, FaultsNameTheLineAndWhatIsWrong) {
    // Each Expect is only a piece of the message, so the rest of the wording may change. Most hold
    // a line number, counted from 1. Where a whole part is at fault the line is that of its "end",
    // or of its "part" line when there is no "end".
    struct Case {
        const char* Text;
        const char* Expect;
    } cases[] = {
        {"voice a lute\npart P\na: C4:3 |\nend\nplay P\n", "test.txt:3: a bar line at beat"},
        {"voice a lute\nvoice b harp\npart P\na: C4:4\nb: C4:2\nend\nplay P\n", "test.txt:6: part P: voice b has"},
        {"voice a bagpipe\n", "test.txt:1: no instrument \"bagpipe\""},
        {"voice a lute\npart P\na: H4:1\nend\nplay P\n", "test.txt:3: \"H4:1\" is not a note"},
        {"voice a lute\npart P\na: C4:0\nend\nplay P\n", "test.txt:3: \"C4:0\": a duration"},
        {"voice a lute\npart P\nc: C4:1\nend\nplay P\n", "test.txt:3: in part P"},
        {"voice a lute\npart P\na: C4:1\nend\nplay Q\n", "test.txt:5: no part Q"},
        {"voice a lute\npart P\na: C4:1\n", "test.txt:2: part P has no \"end\""},
        {"voice a lute\npart P\na: C4:1\nend\n", "no \"play\" list"},
        {"voice a lute\npart P\na: (C4:1\nend\nplay P\n", "test.txt:3: \"(\" without \")\""},
        {"voice a lute\npart P\na: C4:1~ D4:1\nend\nplay P\n", "test.txt:3: voice a: a tie must lead"},
        {"voice a lute\npart P\na: C4:1 D4:1~\nend\nplay P\n", "test.txt:3: voice a: the last note's tie"},
        {"tempo 5\n", "test.txt:1: a tempo is 20 to 400"},
        {"voice a lute\nvoice a harp\n", "test.txt:2: voice a is declared twice"},
        {"voice a lute loud 3\n", "test.txt:1: voice option \"loud\""},
        {"sing la\n", "test.txt:1: \"sing\": a line is"},
    };
    for (const Case& c : cases) {
        // A score that raises nothing gives "", in which no piece is found, so a missing fault
        // fails as well.
        std::string fault = Fault(c.Text);
        EXPECT_NE(fault.find(c.Expect), std::string::npos) << c.Text << "\ngave: " << fault;
    }
}

// Unlike Lines, this gives no empty last line for a closing newline. A file that can't be opened
// gives an empty list and no fault of its own.
std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(NoteLanguage, TheGameScoresAndTheGuidesExampleRead) {
    for (const char* name : {"Menu.txt", "Battle.txt"}) {
        std::string path = std::string(CONTENT_DIR) + "/sounds/" + name;
        TScore s;
        // An ASSERT, since after a fault s would still be empty and the checks below would say
        // nothing.
        ASSERT_NO_THROW(s = ParseScore(FileLines(path), path)) << name;
        EXPECT_GE(s.Seconds(), 60) << name;
        EXPECT_LE(s.Seconds(), 90) << name;
        EXPECT_EQ(s.Rate, 44100u);
    }
    // The example in docs/making-data.md is a score as it stands.
    std::vector<std::string> doc = FileLines(std::string(DOCS_DIR) + "/making-data.md"), example;
    bool inLanguage = false, inBlock = false;
    for (const std::string& l : doc) {
        // Each heading of this level switches the search on or off, so code blocks under other
        // headings of that level are passed over.
        if (l.rfind("### ", 0) == 0) inLanguage = l == "### The music's note language";
        if (!inLanguage) continue;
        // The first fence opens the block and the second ends the whole search, so only the first
        // block under the heading is tried. Comparing the beginning alone lets a fence name a
        // language.
        if (l.rfind("```", 0) == 0) {
            if (inBlock) break;
            inBlock = true;
            continue;
        }
        if (inBlock) example.push_back(l);
    }
    // Catches a heading that was renamed or a guide that couldn't be opened, as both leave the
    // example empty.
    ASSERT_FALSE(example.empty());
    TScore s;
    ASSERT_NO_THROW(s = ParseScore(example, "making-data.md"));
    EXPECT_DOUBLE_EQ(s.TotalBeats, 16);
}

// ---- Rendering ----

double StepPercentile(const std::vector<float>& x, double q) {
    std::vector<double> steps;
    for (size_t i = 0; i + 1 < x.size(); ++i) steps.push_back(std::abs(double(x[i + 1]) - x[i]));
    std::sort(steps.begin(), steps.end());
    return steps[size_t(q * double(steps.size() - 1))];
}

// Four beats at 120 make 2 seconds, or 88200 samples, and the chord is plucked at 1.5 s. With half
// a second left before the end, what rings on must be added to the start.
TEST(Rendering, ALoopIsAsLongAsItsBeatsAndWhatRingsOnComesBackAtTheStart) {
    // A lute chord on the last beat rings past the end of the loop, into its start.
    TScore s = Parse("tempo 120\nvoice l lute ring 1.5\npart P\nl: r:3 [D3 A3 D4]:1\nend\nplay P\n");
    synth::TStereo out = RenderScore(s, 7, -3);
    ASSERT_EQ(out.Size(), size_t(2 * 44100));
    // The level is that of the louder channel, so one of the two may be lower.
    EXPECT_NEAR(synth::GainToDb(std::max(synth::Peak(out.L), synth::Peak(out.R))), -3, 0.01);
    for (const synth::TSignal* ch : {&out.L, &out.R}) {
        const std::vector<float>& x = *ch;
        // A step at the seam may be twice the signal's own large steps. The small constant leaves
        // room for a channel so quiet that its steps are nearly zero.
        EXPECT_LE(std::abs(double(x.front()) - x.back()), 2 * StepPercentile(x, 0.999) + 1e-4);
        EXPECT_LT(SoundCheck::SeamSurprise(x, 44100), 5) << "a click at the seam";
        // Three windows of a tenth of a second: just after the pluck, at the very start, and at 1
        // s. The last lies in the rest before the pluck, where the tail should have sunk to less
        // than a third of its level at the start.
        double plucked = synth::Rms(std::span(x).subspan(size_t(1.55 * 44100), 4410));
        double start = synth::Rms(std::span(x).subspan(0, 4410)), before = synth::Rms(std::span(x).subspan(44100, 4410));
        EXPECT_GT(start, 0.05 * plucked) << "the tail did not come back at the start";
        EXPECT_GT(start, 3 * before) << "the tail at the start should still be dying away";
    }
    // The same seed, the same samples; another seed, others.
    synth::TStereo again = RenderScore(s, 7, -3), other = RenderScore(s, 8, -3);
    // Compared sample for sample, with no tolerance.
    EXPECT_TRUE(again.L == out.L && again.R == out.R);
    EXPECT_FALSE(other.L == out.L);
}

// The tied chord of 4 beats is played three times and each tie leads on to the next, so one note
// fills the loop of 12 beats, 7.2 seconds at tempo 100.
TEST(Rendering, ADroneHeldThroughTheLoopHasNoSwellOrStepAtTheSeam) {
    for (const char* ins : {"drone", "pipes"}) {
        TScore s = Parse(std::string("tempo 100\nvoice d ") + ins + "\npart P\nd: [D3 A3]:4~\nend\nplay P P P\n");
        synth::TStereo out = RenderScore(s, 5, -3);
        const std::vector<float>& x = out.L;
        EXPECT_LE(std::abs(double(x.front()) - x.back()), 2 * StepPercentile(x, 0.999) + 1e-4) << ins;
        EXPECT_LT(SoundCheck::SeamSurprise(x, 44100), 5) << ins << ": a click at the seam";
        // Two windows of 0.2 s. A fade in at the start, or two copies laid over each other there,
        // would set its level apart from the middle's by more than the 1 dB allowed.
        double start = synth::Rms(std::span(x).subspan(0, 8820)), middle = synth::Rms(std::span(x).subspan(x.size() / 2, 8820));
        EXPECT_NEAR(synth::GainToDb(start), synth::GainToDb(middle), 1.0) << ins;
    }
}

// The frequency of the strongest partial within 60 cents of f over a second (Goertzel,
// a coarse search and then a fine one round the best).
double Strongest(const synth::TSignal& x, double rate, double around, size_t from) {
    size_t count = size_t(rate);
    auto power = [&](double f) {
        // c is the one factor the recursion needs, and s1 and s2 are its last two states, so a
        // single frequency is measured without a full transform.
        double w = 2 * M_PI * f / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
        for (size_t i = from; i < from + count && i < x.size(); ++i) {
            // The Hann window keeps the other partials from leaking into the frequency tried.
            double window = 0.5 - 0.5 * std::cos(2 * M_PI * double(i - from) / double(count));
            double s0 = x[i] * window + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // The squared magnitude straight from the two states, without complex numbers. Only its
        // size against other frequencies matters, so it isn't scaled.
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    };
    auto search = [&](double centre, double span, double step) {
        double best = centre, bestPower = -1;
        // Steps in cents, so the search is equally fine for low and high notes. The first of equal
        // powers is kept.
        for (double cents = -span; cents <= span; cents += step) {
            double f = centre * std::pow(2.0, cents / 1200), p = power(f);
            if (p > bestPower) bestPower = p, best = f;
        }
        return best;
    };
    // 31 tries over 60 cents either way, 4 apart, then 33 round the best, a quarter of a cent
    // apart. That is well below the 3 and 4 cents the tests allow.
    return search(search(around, 60, 4), 4, 0.25);
}

// 1200 to the octave and positive when a is the higher: 442 against 440 Hz is about 7.9.
double CentsBetween(double a, double b) { return 1200 * std::log2(a / b); }

TEST(Instruments, StringsAndWindsSoundTheirWrittenPitch) {
    const double rate = 44100;
    for (double midi : {45.0, 50.0, 57.0, 62.0, 69.0, 76.0, 81.0}) {
        double f = synth::NoteFrequency(midi);
        synth::TNote n;
        n.Freq = f;
        // Long enough for the full second that Strongest reads after it has skipped the attack.
        n.Held = 1.6;
        n.Velocity = 0.8;
        n.Rate = rate;
        // A new generator with the same seed for every pitch, so each pitch gives the same samples
        // whatever else is in the list. Within one pitch the instruments draw from it in turn, so
        // their order matters.
        synth::TRandom rng(1);
        synth::TSignal lute = synth::Pluck(synth::LuteStyle(), n, rng);
        synth::TSignal harp = synth::Pluck(synth::HarpStyle(), n, rng);
        EXPECT_NEAR(CentsBetween(Strongest(lute, rate, f, size_t(0.05 * rate)), f), 0, 4) << "lute " << midi;
        EXPECT_NEAR(CentsBetween(Strongest(harp, rate, f, size_t(0.05 * rate)), f), 0, 4) << "harp " << midi;
        // The winds are checked from 57 upwards only.
        if (midi >= 57) {
            n.Vibrato = 0.001; // no vibrato to blur the pitch
            synth::TSignal rec = synth::Recorder(n, rng), shawm = synth::Shawm(n, rng);
            EXPECT_NEAR(CentsBetween(Strongest(rec, rate, f, size_t(0.1 * rate)), f), 0, 3) << "recorder " << midi;
            EXPECT_NEAR(CentsBetween(Strongest(shawm, rate, f, size_t(0.1 * rate)), f), 0, 3) << "shawm " << midi;
        }
    }
}

TEST(Instruments, NotesBeginAndEndAtSilence) {
    synth::TNote n;
    n.Freq = 220;
    n.Held = 0.5;
    n.Rate = 44100;
    synth::TRandom rng(3);
    // A braced list is worked out from left to right, so the instruments draw from rng in this
    // order, and moving one changes the random numbers the later ones get.
    std::vector<std::pair<const char*, synth::TSignal>> notes = {
        {"lute", synth::Pluck(synth::LuteStyle(), n, rng)}, {"recorder", synth::Recorder(n, rng)},
        {"shawm", synth::Shawm(n, rng)},                    {"horn", synth::Horn(n, rng)},
        {"fiddle", synth::Fiddle(n, rng)},                  {"tabor", synth::Tabor(n, rng)},
        {"kettle", synth::Kettle(n, rng)},                  {"bigdrum", synth::BigDrum(n, rng)}};
    for (const auto& [name, s] : notes) {
        // An ASSERT, as front and back below need a note that isn't empty.
        ASSERT_GT(s.size(), 100u) << name;
        double peak = synth::Peak(s);
        EXPECT_GT(peak, 0.01) << name;
        // The first sample may be up to a hundredth of the peak, but the last must be zero itself,
        // so that nothing clicks when the note stops.
        EXPECT_LT(std::abs(s.front()), 0.01 * peak) << name;
        EXPECT_EQ(s.back(), 0.f) << name;
    }
}

TEST(Synthesis, LoopNoiseAndTheLimiterKeepTheSeam) {
    synth::TRandom rng(11);
    const size_t n = 30000;
    for (const synth::TSignal& x : {synth::PinkLoop(n, rng), synth::BrownLoop(n, rng)}) {
        std::vector<float> v(x.begin(), x.end());
        EXPECT_LE(std::abs(double(v.front()) - v.back()), 2 * StepPercentile(v, 0.999));
    }
    // A drum-like loop of spikes: the limiter takes its peaks down, keeps quiet parts as
    // they are, and its gain is the same either side of the seam.
    synth::TStereo s(n);
    // 441 Hz has a period of 100 samples and 30000 is 300 of them, so the sine itself runs on
    // round the seam without a step.
    for (size_t i = 0; i < n; ++i) s.L[i] = s.R[i] = float(0.1 * std::sin(2 * M_PI * 441 * double(i) / 44100));
    // Spikes at 0, 10000 and 20000. With the one set at n - 1 below, the spike at 0 makes a peak
    // of two samples that lies across the seam.
    for (size_t k = 0; k < 3; ++k) s.L[k * 10000] = s.R[k * 10000] = 1.0f;
    s.L[n - 1] = s.R[n - 1] = 1.0f; // a peak on the seam
    synth::LimitLoop(s, 6, 0.02, 44100);
    // The spikes of 1.0 must come down to about 0.501.
    EXPECT_LE(synth::Peak(s.L), synth::DbToGain(-6) + 1e-6);
    EXPECT_NEAR(s.L[5000], 0.1 * std::sin(2 * M_PI * 441 * 5000.0 / 44100), 1e-6);
    EXPECT_LT(std::abs(double(s.L[1]) - s.L[n - 2]), 0.05);
}

} // namespace
