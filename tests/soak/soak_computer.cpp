// One battle the computer plays against itself, headless, from the open data set:
//   soak_computer BATTLE MODE SEED [--turns N] [--ticks-per-turn N] [--frames-every N]
// BATTLE may be a campaign, its battles joined by commas (P001s,P002k,P003k): each after the
// first is played when side 1 won the one before, with the army that battle carries over,
// and its line names it with a "+" (battle=P002k+).
// It checks the map's unit places against the units after every tick, stops a turn that
// outlasts its bound (a hang) and the battle at the turn limit, and prints one line:
//   battle=P001s mode=0 seed=3 winner=1 turns=24 ticks=5120
// (winner 0: none by the turn limit). The faults go to stderr; the status is 0 for a battle
// that ran clean, 1 for one with faults or a hang, 2 for a bad command line or a battle
// that would not load.
#include "ComputerBattle.h"
#include "GameHarness.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

namespace {

bool ReadNumber(const char* Text, int64_t Low, int64_t High, int64_t& Value) {
    if (!Text || !*Text) return false;
    char* end = nullptr;
    const long long v = std::strtoll(Text, &end, 10);
    if (*end != '\0' || v < Low || v > High) return false;
    Value = v;
    return true;
}

int Usage(const char* Why) {
    std::fprintf(stderr,
                 "soak_computer: %s\n"
                 "usage: soak_computer BATTLE[,NEXT...] MODE SEED [--turns N] [--ticks-per-turn N] [--frames-every N]\n",
                 Why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage("a battle, a mode and a seed are needed");
    const std::string battle = argv[1];
    int64_t mode = 0, seed = 0;
    if (!ReadNumber(argv[2], 0, 2, mode)) return Usage("the mode is 0, 1 or 2");
    if (!ReadNumber(argv[3], 0, UINT32_MAX, seed)) return Usage("the seed is a number of 0..4294967295");
    TComputerBattleLimits limits;
    limits.FrameEvery = 10; // enough frames to run the drawing, few enough to stay fast
    for (int i = 4; i < argc; i += 2) {
        const std::string name = argv[i];
        int64_t v = 0;
        if (i + 1 >= argc || !ReadNumber(argv[i + 1], 1, 1000000000, v)) return Usage("a switch needs a number");
        if (name == "--turns")
            limits.TurnLimit = int32_t(v);
        else if (name == "--ticks-per-turn")
            limits.TicksPerTurn = v;
        else if (name == "--frames-every")
            limits.FrameEvery = int32_t(v);
        else
            return Usage(("unknown switch " + name).c_str());
    }

    std::vector<std::string> campaign;
    for (size_t from = 0; from <= battle.size();) {
        const size_t comma = std::min(battle.find(',', from), battle.size());
        campaign.push_back(battle.substr(from, comma - from));
        from = comma + 1;
    }
    for (const std::string& b : campaign)
        if (b.empty()) return Usage("a campaign names its battles between commas");

    TGameHarness game;
    if (!game.Start()) return Usage("the game did not start");
    std::vector<ActiveDataType> carried;
    int status = 0;
    for (size_t k = 0; k < campaign.size(); ++k) {
        const std::string& name = campaign[k];
        const TComputerBattleResult r = PlayComputerBattle(game, name, uint8_t(mode), uint32_t(seed), limits, {}, carried);
        const std::string line = ComputerBattleLine(k > 0 ? name + "+" : name, uint8_t(mode), uint32_t(seed), r);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (!r.Started) {
            std::fprintf(stderr, "soak_computer: %s: %s\n", name.c_str(), r.LoadError.c_str());
            return 2;
        }
        for (const std::string& f : r.Faults) std::fprintf(stderr, "%s: %s\n", line.c_str(), f.c_str());
        if (r.FaultCount > int64_t(r.Faults.size()))
            std::fprintf(stderr, "%s: ... %lld faults in all\n", line.c_str(), static_cast<long long>(r.FaultCount));
        if (r.FramesDrawn <= 0) {
            std::fprintf(stderr, "%s: no frame was drawn\n", line.c_str());
            status = 1;
        }
        if (r.FaultCount > 0 || r.Hung) status = 1;
        // The campaign goes on only with the battle won.
        if (r.Winner != 1 || status != 0) break;
        carried = r.Survivors;
    }
    return status;
}
