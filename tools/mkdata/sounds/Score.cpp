// The note language: reading a score into timed notes per voice, and playing the notes
// with the synthesis library's instruments into one looping stereo piece.
#include "sounds/Score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

using namespace synth;

[[noreturn]] void Fail(const std::string& name, int line, const std::string& what) {
    throw std::runtime_error(name + ":" + std::to_string(line) + ": " + what);
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(uint8_t(s[i]))) ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace(uint8_t(s[j]))) ++j;
        if (j > i) w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

bool ParseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == 0 && std::isfinite(v);
}

// A duration in beats: "2", "1/2", "3/2", "0.75".
bool ParseDuration(const std::string& s, double& v) {
    size_t slash = s.find('/');
    if (slash == std::string::npos) return ParseNumber(s, v) && v > 0;
    double a, b;
    if (!ParseNumber(s.substr(0, slash), a) || !ParseNumber(s.substr(slash + 1), b) || b <= 0) return false;
    v = a / b;
    return v > 0;
}

// "C4", "f#5", "Bb3" into a MIDI number.
bool ParsePitch(const std::string& s, double& midi) {
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (s.size() < 2) return false;
    char l = char(std::tolower(uint8_t(s[0])));
    if (l < 'a' || l > 'g') return false;
    int semis = steps[l - 'a'];
    size_t i = 1;
    if (s[i] == '#') semis += 1, ++i;
    else if (s[i] == 'b' && i + 1 < s.size()) semis -= 1, ++i;
    if (i >= s.size()) return false;
    int octave = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(uint8_t(s[i]))) return false;
        octave = octave * 10 + (s[i] - '0');
        if (octave > 9) return false;
    }
    midi = 12 * (octave + 1) + semis;
    return true;
}

const std::map<std::string, double>& Dynamics() {
    static const std::map<std::string, double> d = {{"pp", 0.3}, {"p", 0.45}, {"mp", 0.6},
                                                    {"mf", 0.72}, {"f", 0.86}, {"ff", 1.0}};
    return d;
}

struct TToken {
    enum { Word, Bar, Open, Close } Kind = Word;
    std::string Text; // a word (note, chord, rest, dynamic); for Close, the repeat count
    int Repeat = 1;
};

// Splits a voice line into tokens: words, "|" bar checks, "(" and ")*N" repeats; a chord
// "[C3 G3]:2>" is one word with its brackets.
std::vector<TToken> Tokens(const std::string& s, const std::string& name, int line) {
    std::vector<TToken> out;
    size_t i = 0;
    auto special = [](char c) { return c == '|' || c == '(' || c == ')' || c == '['; };
    while (i < s.size()) {
        char c = s[i];
        if (std::isspace(uint8_t(c))) {
            ++i;
        } else if (c == '|') {
            out.push_back({TToken::Bar, "|"});
            ++i;
        } else if (c == '(') {
            out.push_back({TToken::Open, "("});
            ++i;
        } else if (c == ')') {
            ++i;
            int repeat = 1;
            if (i < s.size() && s[i] == '*') {
                ++i;
                size_t j = i;
                while (j < s.size() && std::isdigit(uint8_t(s[j]))) ++j;
                if (j == i) Fail(name, line, "\")*\" wants a repeat count");
                repeat = std::atoi(s.substr(i, j - i).c_str());
                i = j;
            }
            if (repeat < 1 || repeat > 64) Fail(name, line, "a repeat count is 1 to 64");
            out.push_back({TToken::Close, ")", repeat});
        } else {
            size_t j = i;
            if (c == '[') {
                j = s.find(']', i);
                if (j == std::string::npos) Fail(name, line, "a chord \"[\" without \"]\"");
                ++j;
            }
            while (j < s.size() && !std::isspace(uint8_t(s[j])) && !special(s[j])) ++j;
            out.push_back({TToken::Word, s.substr(i, j - i)});
            i = j;
        }
    }
    return out;
}

// Expands "( ... )*N" groups.
std::vector<TToken> Expand(const std::vector<TToken>& in, const std::string& name, int line) {
    std::vector<std::vector<TToken>> stack(1);
    for (const TToken& t : in) {
        if (t.Kind == TToken::Open) {
            stack.emplace_back();
        } else if (t.Kind == TToken::Close) {
            if (stack.size() < 2) Fail(name, line, "\")\" without \"(\"");
            std::vector<TToken> group = std::move(stack.back());
            stack.pop_back();
            for (int k = 0; k < t.Repeat; ++k) stack.back().insert(stack.back().end(), group.begin(), group.end());
        } else {
            stack.back().push_back(t);
        }
    }
    if (stack.size() != 1) Fail(name, line, "\"(\" without \")\"");
    return stack[0];
}

struct TVoiceState {
    double Beat = 0;     // position within the part
    double Duration = 1; // the last duration written
    double Velocity = 0.72;
    std::vector<TScoreNote> Notes;
    bool Present = false;
};

void ReadVoiceTokens(TVoiceState& v, const std::string& text, int meter, const std::string& name, int line) {
    for (const TToken& t : Expand(Tokens(text, name, line), name, line)) {
        if (t.Kind == TToken::Bar) {
            double bars = v.Beat / meter;
            if (std::abs(bars - std::round(bars)) > 1e-6)
                Fail(name, line, "a bar line at beat " + std::to_string(v.Beat) + " of the part, not on a bar of " +
                                     std::to_string(meter));
            continue;
        }
        std::string w = t.Text;
        if (auto d = Dynamics().find(w); d != Dynamics().end()) {
            v.Velocity = d->second;
            continue;
        }
        // Marks at the end: ">" accent, "'" soft, "~" tie.
        double velocity = v.Velocity;
        bool tie = false;
        while (!w.empty() && (w.back() == '>' || w.back() == '\'' || w.back() == '~')) {
            if (w.back() == '>') velocity = std::min(1.0, velocity + 0.15);
            if (w.back() == '\'') velocity = std::max(0.1, velocity - 0.2);
            if (w.back() == '~') tie = true;
            w.pop_back();
        }
        std::string pitchPart = w, durationPart;
        size_t colon = w.rfind(':');
        if (colon != std::string::npos && (w[0] != '[' || colon > w.find(']'))) {
            pitchPart = w.substr(0, colon);
            durationPart = w.substr(colon + 1);
            if (!ParseDuration(durationPart, v.Duration))
                Fail(name, line, "\"" + t.Text + "\": a duration is a number of beats, such as 2, 1/2 or 3/2");
        }
        TScoreNote n;
        n.Beat = v.Beat;
        n.Beats = v.Duration;
        n.Velocity = velocity;
        n.Tie = tie;
        n.Line = line;
        if (pitchPart == "r" || pitchPart == "R") {
            if (tie) Fail(name, line, "a rest cannot be tied");
        } else if (!pitchPart.empty() && pitchPart[0] == '[') {
            if (pitchPart.back() != ']') Fail(name, line, "\"" + t.Text + "\": a chord ends with \"]\"");
            for (const std::string& p : Words(pitchPart.substr(1, pitchPart.size() - 2))) {
                double midi;
                if (!ParsePitch(p, midi)) Fail(name, line, "\"" + p + "\" in a chord is not a pitch such as C4 or F#3");
                n.Midi.push_back(midi);
            }
            if (n.Midi.empty()) Fail(name, line, "an empty chord");
        } else {
            double midi;
            if (!ParsePitch(pitchPart, midi))
                Fail(name, line, "\"" + t.Text + "\" is not a note (such as D4:1/2), a rest (r:2), a chord or a dynamic");
            n.Midi.push_back(midi);
        }
        if (!n.Midi.empty()) v.Notes.push_back(n);
        v.Beat += v.Duration;
    }
}

struct TPart {
    std::map<std::string, TVoiceState> Voices;
    double Beats = 0;
    int Line = 0;
};

bool SamePitches(const TScoreNote& a, const TScoreNote& b) { return a.Midi == b.Midi; }

// Joins tied notes; a tie on the piece's last note joins the first one when it starts
// the piece (a drone held across the loop).
void JoinTies(TScoreVoice& v, double total, const std::string& name) {
    std::vector<TScoreNote> out;
    for (const TScoreNote& n : v.Notes) {
        if (!out.empty() && out.back().Tie) {
            TScoreNote& prev = out.back();
            if (std::abs(prev.Beat + prev.Beats - n.Beat) > 1e-6 || !SamePitches(prev, n))
                Fail(name, prev.Line, "voice " + v.Name + ": a tie must lead into the same pitches at once");
            prev.Beats += n.Beats;
            prev.Tie = n.Tie;
            continue;
        }
        out.push_back(n);
    }
    if (out.size() > 1 && out.back().Tie) {
        TScoreNote& last = out.back();
        const TScoreNote& first = out.front();
        if (std::abs(last.Beat + last.Beats - total) > 1e-6 || first.Beat > 1e-6 || !SamePitches(last, first))
            Fail(name, last.Line, "voice " + v.Name + ": the last note's tie must lead into the same first note");
        last.Beats += first.Beats;
        last.Tie = false;
        out.erase(out.begin());
    } else if (!out.empty() && out.back().Tie) {
        out.back().Tie = false; // a single note tied to itself: held for the whole loop
    }
    v.Notes = std::move(out);
}

struct TInstrumentInfo {
    const char* Name;
    double Humanize; // default timing jitter, seconds
    bool Wind;       // articulated: a small breath before the next note unless tied
};

const TInstrumentInfo Instruments[] = {
    {"recorder", 0.006, true}, {"shawm", 0.004, true}, {"horn", 0.005, true},  {"fiddle", 0.006, true},
    {"lute", 0.005, false},    {"harp", 0.006, false}, {"drone", 0, false},    {"pipes", 0, false},
    {"tabor", 0.003, false},   {"kettle", 0.003, false}, {"bigdrum", 0.003, false},
};

const TInstrumentInfo* FindInstrument(const std::string& name) {
    for (const TInstrumentInfo& i : Instruments)
        if (name == i.Name) return &i;
    return nullptr;
}

} // namespace

const std::vector<std::string>& ScoreInstruments() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const TInstrumentInfo& i : Instruments) v.push_back(i.Name);
        return v;
    }();
    return names;
}

TScore ParseScore(const std::vector<std::string>& lines, const std::string& name) {
    TScore score;
    std::map<std::string, TPart> parts;
    std::vector<std::pair<std::string, int>> play;
    TPart* current = nullptr;
    std::string currentName;
    auto voiceIndex = [&](const std::string& v) {
        for (size_t i = 0; i < score.Voices.size(); ++i)
            if (score.Voices[i].Name == v) return int(i);
        return -1;
    };

    for (size_t ln = 0; ln < lines.size(); ++ln) {
        int line = int(ln + 1);
        std::string text = lines[ln];
        if (size_t bang = text.find('!'); bang != std::string::npos) text.resize(bang);
        std::vector<std::string> w = Words(text);
        if (w.empty()) continue;
        const std::string& key = w[0];
        auto number = [&](size_t i, const char* what) {
            double v;
            if (i >= w.size() || !ParseNumber(w[i], v)) Fail(name, line, std::string("\"") + key + "\" wants " + what);
            return v;
        };

        if (current) {
            if (key == "end") {
                double longest = 0;
                for (auto& [vn, vs] : current->Voices) longest = std::max(longest, vs.Beat);
                for (auto& [vn, vs] : current->Voices)
                    if (std::abs(vs.Beat - longest) > 1e-6)
                        Fail(name, line, "part " + currentName + ": voice " + vn + " has " + std::to_string(vs.Beat) +
                                             " beats, another " + std::to_string(longest));
                if (longest <= 0) Fail(name, line, "part " + currentName + " is empty");
                current->Beats = longest;
                current = nullptr;
                continue;
            }
            size_t colon = text.find(':');
            std::string voice = colon == std::string::npos ? "" : Words(text.substr(0, colon)).empty()
                                                                      ? ""
                                                                      : Words(text.substr(0, colon))[0];
            if (voice.empty() || voiceIndex(voice) < 0)
                Fail(name, line, "in part " + currentName + ", a line is \"<voice>: notes\" of a declared voice, or \"end\"");
            TVoiceState& vs = current->Voices[voice];
            if (!vs.Present) vs.Velocity = 0.72;
            vs.Present = true;
            ReadVoiceTokens(vs, text.substr(colon + 1), score.Meter, name, line);
            continue;
        }

        if (key == "tempo") {
            score.Tempo = number(1, "beats per minute");
            if (score.Tempo < 20 || score.Tempo > 400) Fail(name, line, "a tempo is 20 to 400 beats a minute");
        } else if (key == "meter") {
            double m = number(1, "beats per bar");
            if (m < 1 || m > 32 || m != std::floor(m)) Fail(name, line, "a meter is 1 to 32 beats a bar");
            score.Meter = int(m);
        } else if (key == "rate") {
            double r = number(1, "samples per second");
            if (r != 22050 && r != 44100) Fail(name, line, "a rate is 22050 or 44100");
            score.Rate = uint32_t(r);
        } else if (key == "room") {
            score.Room = std::clamp(number(1, "size, damping and wet level"), 0.0, 1.0);
            score.Damp = std::clamp(number(2, "size, damping and wet level"), 0.0, 1.0);
            score.Wet = std::clamp(number(3, "size, damping and wet level"), 0.0, 1.0);
        } else if (key == "limit") {
            score.LimitDb = std::clamp(number(1, "the dB taken off the loudest peaks"), 0.0, 12.0);
            if (w.size() > 2) score.Release = std::clamp(number(2, "a release in seconds"), 0.005, 1.0);
        } else if (key == "voice") {
            if (w.size() < 3) Fail(name, line, "\"voice <name> <instrument> [options]\"");
            if (voiceIndex(w[1]) >= 0) Fail(name, line, "voice " + w[1] + " is declared twice");
            if (!FindInstrument(w[2])) {
                std::string list;
                for (const std::string& i : ScoreInstruments()) list += " " + i;
                Fail(name, line, "no instrument \"" + w[2] + "\"; there are:" + list);
            }
            TScoreVoice v;
            v.Name = w[1];
            v.Instrument = w[2];
            for (size_t i = 3; i < w.size(); i += 2) {
                double x = number(i + 1, "a number after its option");
                if (w[i] == "gain") v.GainDb = x;
                else if (w[i] == "pan") v.Pan = std::clamp(x, -1.0, 1.0);
                else if (w[i] == "room") v.Send = std::clamp(x, 0.0, 2.0);
                else if (w[i] == "ring") v.Ring = std::max(0.0, x);
                else if (w[i] == "vibrato") v.Vibrato = std::max(0.0, x);
                else if (w[i] == "humanize") v.Humanize = std::clamp(x, 0.0, 0.05);
                else Fail(name, line, "voice option \"" + w[i] + "\": gain, pan, room, ring, vibrato or humanize");
            }
            score.Voices.push_back(v);
        } else if (key == "part") {
            if (w.size() != 2) Fail(name, line, "\"part <name>\"");
            if (parts.count(w[1])) Fail(name, line, "part " + w[1] + " is written twice");
            current = &parts[w[1]];
            current->Line = line;
            currentName = w[1];
        } else if (key == "play") {
            for (size_t i = 1; i < w.size(); ++i) play.push_back({w[i], line});
        } else {
            Fail(name, line, "\"" + key + "\": a line is tempo, meter, rate, room, limit, voice, part ... end, or play");
        }
    }
    if (current) Fail(name, current->Line, "part " + currentName + " has no \"end\"");
    if (play.empty()) Fail(name, int(lines.size()), "no \"play\" list");

    double at = 0;
    for (const auto& [partName, line] : play) {
        auto p = parts.find(partName);
        if (p == parts.end()) Fail(name, line, "no part " + partName);
        for (const auto& [vn, vs] : p->second.Voices) {
            TScoreVoice& v = score.Voices[size_t(voiceIndex(vn))];
            for (TScoreNote n : vs.Notes) {
                n.Beat += at;
                v.Notes.push_back(n);
            }
        }
        at += p->second.Beats;
    }
    score.TotalBeats = at;
    for (TScoreVoice& v : score.Voices) JoinTies(v, at, name);
    return score;
}

synth::TStereo RenderScore(const TScore& score, uint64_t seed, double peakDb) {
    const double rate = score.Rate, spb = 60 / score.Tempo;
    const size_t total = Samples(score.Seconds(), rate);
    TStereo dry(total), send(total);
    for (size_t vi = 0; vi < score.Voices.size(); ++vi) {
        const TScoreVoice& v = score.Voices[vi];
        const TInstrumentInfo& info = *FindInstrument(v.Instrument);
        TRandom rng(seed ^ SeedOf(v.Name), vi + 1);
        double jitter = v.Humanize >= 0 ? v.Humanize : info.Humanize;
        TSignal voice(total, 0.f);
        for (const TScoreNote& n : v.Notes) {
            TRandom noteRng = rng.Fork(uint64_t(std::lround(n.Beat * 960)));
            // The first beat's notes land a moment after the loop's first sample, so that
            // no note begins on the seam (where a stroke would sound like a cut).
            double start = n.Beat > 0 ? n.Beat * spb + jitter * noteRng.Signed() : ScoreFirstBeat + jitter * noteRng.Uniform();
            double held = n.Beats * spb;
            if (info.Wind && !n.Tie) held = std::max(0.05, held * 0.94 - 0.02);
            TNote note;
            note.Held = held;
            note.Velocity = std::clamp(n.Velocity + 0.04 * noteRng.Signed(), 0.05, 1.0);
            note.Vibrato = v.Vibrato;
            note.Rate = rate;
            std::vector<double> freqs;
            for (double m : n.Midi) freqs.push_back(NoteFrequency(m));
            auto place = [&](const TSignal& s, double seconds) {
                MixInto(voice, s, long(std::lround(seconds * rate)), 1, true);
            };
            if (v.Instrument == "drone" || v.Instrument == "pipes") {
                note.Freq = freqs[0];
                // Held through the whole loop: render past the swell and take one period
                // of the steady sound, which repeats exactly (TNote::Loop).
                bool whole = n.Beats >= score.TotalBeats - 1e-9;
                const double settle = 1.5;
                if (whole) {
                    note.Held = score.Seconds() + 2 * settle;
                    note.Loop = double(total) / rate;
                }
                TSignal s = v.Instrument == "drone" ? Drone(freqs, note, noteRng) : PipesDrone(freqs, note, noteRng);
                if (whole) {
                    size_t from = Samples(settle, rate);
                    s = TSignal(s.begin() + long(from), s.begin() + long(from + total));
                    start = n.Beat * spb;
                }
                place(s, start);
                continue;
            }
            for (size_t k = 0; k < freqs.size(); ++k) {
                note.Freq = freqs[k];
                const std::string& ins = v.Instrument;
                TSignal s;
                double strum = 0;
                if (ins == "lute" || ins == "harp") {
                    TPluckStyle style = ins == "lute" ? LuteStyle() : HarpStyle();
                    if (v.Ring >= 0) style.Ring = v.Ring;
                    strum = 0.016 * double(k);
                    s = Pluck(style, note, noteRng);
                } else if (ins == "recorder") s = Recorder(note, noteRng);
                else if (ins == "shawm") s = Shawm(note, noteRng);
                else if (ins == "horn") s = Horn(note, noteRng);
                else if (ins == "fiddle") s = Fiddle(note, noteRng);
                else if (ins == "tabor") s = Tabor(note, noteRng);
                else if (ins == "kettle") s = Kettle(note, noteRng);
                else s = BigDrum(note, noteRng);
                place(s, start + strum);
            }
        }
        double gain = DbToGain(v.GainDb);
        MixPanned(dry, voice, 0, gain, v.Pan, true);
        if (v.Send > 0) MixPanned(send, voice, 0, gain * v.Send, v.Pan, true);
    }
    TStereo wet = ReverbOf(send, score.Room, score.Damp, rate, true);
    for (size_t i = 0; i < total; ++i) {
        dry.L[i] += float(score.Wet * wet.L[i]);
        dry.R[i] += float(score.Wet * wet.R[i]);
    }
    RemoveMean(dry.L);
    RemoveMean(dry.R);
    LimitLoop(dry, score.LimitDb, score.Release, rate);
    Normalize(dry, peakDb);
    return dry;
}
