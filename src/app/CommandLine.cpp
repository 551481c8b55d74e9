// The game's command line: the switches of a computer-against-computer battle.
#include "app/CommandLine.h"

#include "app/UnitWorld.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "media/UnitMovie.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// The longest battle name taken: a file name of the data folder, well below any limit.
constexpr size_t MaxBattleNameLength = 64;

// A battle is named as the battle list names it: a file name without folder and extension,
// so that the name cannot reach outside the game's data and user folders.
std::optional<std::string> BattleNameError(const std::string& Name) {
    if (Name.empty()) return "the battle name is empty";
    if (Name.size() > MaxBattleNameLength)
        return "the battle name is longer than " + std::to_string(MaxBattleNameLength) + " characters";
    // A leading dot rules out "." and "..". A leading dash catches a forgotten value: in
    // "--computer-battle --mode 1" the parser takes "--mode" as the name, and it is refused here.
    if (Name[0] == '.' || Name[0] == '-') return "\"" + Name + "\" is not a battle name";
    // The characters are read as unsigned so that bytes above 127, such as those of accented
    // letters in UTF-8, are not negative and do not fall under the control character test.
    for (unsigned char c : Name)
        if (c < 32 || c == 127 || c == '/' || c == '\\')
            return "\"" + Name + "\" is not a battle name (a name without folder, as P001s)";
    const std::string upper = UpperText(Name);
    // The extension is compared in capitals, but the hint is cut from the name as typed:
    // "P001s.dat" has 9 characters, so the first 5 give "P001s".
    if (upper.size() > 4 && (upper.ends_with(".DAT") || upper.ends_with(".MAP")))
        return "\"" + Name + "\": name the battle without its extension (" + Name.substr(0, Name.size() - 4) + ")";
    return std::nullopt;
}

// A seed: a decimal number of 0..4294967295, digits only.
bool ParseSeed(const std::string& Text, uint32_t& Seed) {
    // 4294967295 has ten digits. With that limit v stays at or below 9999999999, which 64 bits
    // hold, so the loop cannot overflow; eleven digits are refused even when they begin with
    // zeros.
    if (Text.empty() || Text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : Text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    // Ten digits can still be too large: 4294967296 gets this far and is refused. Seed is written
    // only on success.
    if (v > UINT32_MAX) return false;
    Seed = uint32_t(v);
    return true;
}

} // namespace

std::string CommandLineUsage() {
    return "usage: vostrane [--computer-battle NAME [--mode 0|1|2] [--seed N]]\n"
           "  (no switch)              the game, from its intro and menu\n"
           "  --computer-battle NAME   after the intro, the battle NAME (P001s, Skirmish, ...)\n"
           "                           played by the computer on both sides, then the menu\n"
           "  --mode 0|1|2             0 \"In turns\" (the default), 1 \"Time limit\", 2 \"Simultaneous\"\n"
           "  --seed N                 the random generator at the battle's start, 0..4294967295\n"
           "                           (each tick then draws from the clock: no window battle repeats)\n"
           "  --help                   this text\n";
}

// Goes once through the arguments and stops at the first error. Line then still holds what was
// read before it, so a caller must look at Ok first.
TCommandLineResult ParseCommandLine(int argc, const char* const* argv) {
    TCommandLineResult r;
    // Mode 0 is both the default and a value that can be given, so Mode alone cannot show a
    // repeated or misplaced --mode.
    bool modeGiven = false;
    auto fail = [&r](std::string Error) {
        r.Ok = false;
        r.Error = std::move(Error);
        return r;
    };
    for (int i = 1; i < argc; ++i) {
        // A std::string must not be built from a null pointer; a null entry becomes an empty text,
        // which is refused below as an unexpected argument.
        const std::string arg = argv[i] ? argv[i] : "";
        std::string name = arg, value;
        bool inlineValue = false;
        if (arg.starts_with("--")) {
            // Only the first "=" splits. "--seed=" yields an empty value that still counts as
            // given, so the next argument is not consumed and ParseSeed refuses the empty text.
            if (const size_t eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        }
        if (name == "--help" || name == "-h") {
            if (inlineValue) return fail("\"" + arg + "\": --help takes no value");
            // Parsing goes on after --help, so a bad argument behind it still makes the result an
            // error.
            r.Line.Help = true;
            continue;
        }
        if (name != "--computer-battle" && name != "--mode" && name != "--seed") {
            if (arg.starts_with("-")) return fail("unknown switch \"" + arg + "\"");
            return fail("unexpected argument \"" + arg + "\"");
        }
        if (!inlineValue) {
            if (i + 1 >= argc || !argv[i + 1]) return fail(name + " needs a value");
            value = argv[++i];
        }
        if (name == "--computer-battle") {
            if (r.Line.ComputerBattle) return fail("--computer-battle is given twice");
            if (auto e = BattleNameError(value)) return fail("--computer-battle: " + *e);
            r.Line.ComputerBattle = true;
            r.Line.BattleName = value;
        } else if (name == "--mode") {
            if (modeGiven) return fail("--mode is given twice");
            // Whole texts are compared, so "01" and an empty value fail, and the subtraction below
            // can only give 0, 1 or 2.
            if (value != "0" && value != "1" && value != "2")
                return fail("--mode: \"" + value + "\" is not a game mode (0, 1 or 2)");
            modeGiven = true;
            r.Line.Mode = uint8_t(value[0] - '0');
        } else {
            if (r.Line.SeedGiven) return fail("--seed is given twice");
            if (!ParseSeed(value, r.Line.Seed))
                return fail("--seed: \"" + value + "\" is not a number of 0..4294967295");
            r.Line.SeedGiven = true;
        }
    }
    // Checked after the loop so that the switches may come in any order: "--seed 5
    // --computer-battle P001s" is accepted.
    if ((modeGiven || r.Line.SeedGiven) && !r.Line.ComputerBattle)
        return fail(std::string(modeGiven ? "--mode" : "--seed") + " belongs to --computer-battle");
    return r;
}

bool CommandLineBattleFound(const TCommandLine& Line, std::string& Error) {
    if (!Line.ComputerBattle || TWorld::ComputerBattleExists(Line.BattleName)) return true;
    const std::string& name = Line.BattleName;
    Error = "there is no battle \"" + name + "\" (no " + DatFolder + name + ".dat, nor " + UserFolder + name +
            ".dat with " + name + ".map)";
    return false;
}

// Must run after FormCreate, which assigns PurposeAction itself and would overwrite the wrapper
// installed here.
bool ApplyCommandLine(const TCommandLine& Line, std::string& Error) {
    if (!Line.ComputerBattle) return true;
    if (!CommandLineBattleFound(Line, Error)) return false;
    const std::string name = Line.BattleName;
    uint32_t seed = Line.Seed;
    if (!Line.SeedGiven) {
        const TTimeOfDay t = Application.Clock().TimeOfDay();
        // Milliseconds since midnight: 01:02:03.004 gives 3723004. The largest value, 86399999,
        // fits the seed easily.
        seed = uint32_t(((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond);
    }
    const uint8_t mode = Line.Mode;
    // The form's own end of the intro opens the menu and starts the timer; the battle then
    // begins from the menu, as one chosen there would. Only the first intro's end does it.
    auto started = std::make_shared<bool>(false);
    // The action outlives this call, so it captures copies and no reference to Line. The form's
    // action is kept inside it, because the later purposes (3, 5 and 6) still need it. The flag is
    // shared through a pointer, as a lambda that is not mutable cannot change its own copies.
    MoviePlayer.PurposeAction = [formAction = MoviePlayer.PurposeAction, started, name, mode,
                                 seed](uint8_t Purpose) {
        if (formAction) formAction(Purpose);
        if (Purpose != 1 || *started) return;
        *started = true;
        // By now ApplyCommandLine has long returned true, so a failed load can no longer be its
        // result. It is reported here instead, and the exception does not pass into the movie
        // player. The flag is already set, so the load is not tried again.
        try {
            World.StartComputerBattle(name, mode, seed);
        } catch (const std::exception& e) {
            Menu.ReportLoadError("The battle cannot be loaded.", "the battle cannot be loaded: ", e);
            std::fprintf(stderr, "vostrane: the battle \"%s\" cannot be loaded: %s\n", name.c_str(), e.what());
            World.ReturnToMenu();
        }
    };
    return true;
}
