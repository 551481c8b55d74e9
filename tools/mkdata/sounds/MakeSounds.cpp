// Group "sounds": the sound banks of Data/SND. Music.snd holds the tracks MENU and BATTLE,
// played from the scores in content/sounds; FX.snd the battle's effect set, Menu.snd the
// menu's, Extra.snd the looping ambience of each ground. Every sound is synthesised from
// its recipe with noise seeded by its name, so the banks are the same bytes on every run.
#include "common/MakeData.h"
#include "sounds/Score.h"
#include "sounds/SoundRecipes.h"

#include "data/UnitFiles.h"
#include "media/SoundBank.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

struct TTrack {
    const char* Name; // the track's name in Music.snd ("Music:Menu" finds MENU)
    const char* Score;
};
const TTrack Tracks[] = {{"MENU", "sounds/Menu.txt"}, {"BATTLE", "sounds/Battle.txt"}};

std::vector<std::string> ScoreLines(const TMakeContext& ctx, const std::string& relative) {
    std::string path = ctx.ContentDir + relative;
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read " + path + ": " + e.what());
    }
    std::vector<std::string> lines(1);
    for (uint8_t b : bytes) {
        if (b == '\n') {
            if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
            lines.emplace_back();
        } else {
            lines.back() += char(b);
        }
    }
    return lines;
}

// The bank's names as the game will look them up: at most 11 bytes, each once.
void CheckNames(const std::vector<TSoundBankItem>& items, const std::string& bank) {
    std::set<std::string> seen;
    for (const TSoundBankItem& item : items) {
        std::string upper;
        for (char c : item.Name) upper += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        if (item.Name.empty() || item.Name.size() > size_t(BankNameLength))
            throw std::runtime_error(bank + ": the sound name \"" + item.Name + "\" is not 1 to 11 bytes");
        if (!seen.insert(upper).second) throw std::runtime_error(bank + ": the sound name \"" + item.Name + "\" twice");
    }
    if (items.size() > size_t(MaxBankSounds)) throw std::runtime_error(bank + ": more than 100 sounds");
}

// Runs the jobs on a few threads; each job writes only its own slot, so the result does
// not depend on the order they finish in.
void RunJobs(std::vector<std::function<void()>>& jobs) {
    size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> pool;
    std::vector<std::exception_ptr> errors(jobs.size());
    std::atomic<size_t> next{0};
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < jobs.size();) {
                try {
                    jobs[i]();
                } catch (...) {
                    errors[i] = std::current_exception();
                }
            }
        });
    for (std::thread& t : pool) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

} // namespace

void MakeSounds(const TMakeContext& ctx) {
    std::vector<TSoundBankItem> music(std::size(Tracks));
    std::vector<TSoundBankItem> fx(BattleEffects().size()), menu(MenuEffects().size()), extra(Ambiences().size());
    std::vector<TScore> scores;
    for (const TTrack& t : Tracks) scores.push_back(ParseScore(ScoreLines(ctx, t.Score), ctx.ContentDir + t.Score));

    // Longest first, so that the music does not start last.
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < std::size(Tracks); ++i)
        jobs.push_back([&, i] {
            synth::TStereo s = RenderScore(scores[i], synth::SeedOf(Tracks[i].Name), SoundPeakDb);
            music[i] = {Tracks[i].Name, synth::Wave16(s, scores[i].Rate)};
        });
    for (size_t i = 0; i < extra.size(); ++i)
        jobs.push_back([&, i] {
            const TAmbienceRecipe& r = Ambiences()[i];
            extra[i] = {r.Name, synth::Wave16(MakeAmbience(r), uint32_t(AmbienceRate))};
        });
    for (size_t i = 0; i < fx.size(); ++i)
        jobs.push_back([&, i] {
            const TEffectRecipe& r = BattleEffects()[i];
            fx[i] = {r.Name, synth::Wave16(MakeEffect(r), uint32_t(EffectRate))};
        });
    for (size_t i = 0; i < menu.size(); ++i)
        jobs.push_back([&, i] {
            const TEffectRecipe& r = MenuEffects()[i];
            menu[i] = {r.Name, synth::Wave16(MakeEffect(r), uint32_t(EffectRate))};
        });
    RunJobs(jobs);

    const std::pair<const char*, std::vector<TSoundBankItem>*> banks[] = {
        {"Music", &music}, {"FX", &fx}, {"Menu", &menu}, {"Extra", &extra}};
    for (const auto& [name, items] : banks) {
        CheckNames(*items, std::string(name) + ".snd");
        WriteGameFile(ctx, std::string("Data/SND/") + name + ".snd", EncodeSoundBank(*items));
    }
}
