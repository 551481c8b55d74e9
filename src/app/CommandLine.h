// The game's command line. A player starts the game without arguments; a switch starts a
// battle played by the computer on both sides instead of the menu (a demonstration, or a
// battle maker's test of a battle). Parsing never touches the game: it only reads the
// arguments and says what was asked for, or what is wrong with them.
#pragma once

#include <cstdint>
#include <string>

struct TCommandLine {
    bool Help = false;           // --help: the usage, and nothing else
    bool ComputerBattle = false; // --computer-battle NAME
    std::string BattleName;      // without a folder or an extension: "P001s", "Skirmish"
    uint8_t Mode = 0;            // --mode: 0 "In turns", 1 "Time limit", 2 "Simultaneous"
    bool SeedGiven = false;      // --seed N
    uint32_t Seed = 0;
};

struct TCommandLineResult {
    bool Ok = true;
    std::string Error; // one line naming the argument at fault, when not Ok
    TCommandLine Line;
};

// Reads argv[1..argc-1]. A switch takes its value as the next argument or after "="
// (--mode=2). Unknown switches, a switch given twice, a missing or bad value, and --mode or
// --seed without --computer-battle are errors.
TCommandLineResult ParseCommandLine(int argc, const char* const* argv);

// The battle a computer battle names exists in the game's folders (the folder table built):
// false, with the reason in Error, when it does not. Without a computer battle, true.
bool CommandLineBattleFound(const TCommandLine& Line, std::string& Error);

// What the command line asks of the game, once the form is created and its intro plays:
// for a computer battle, the battle is looked up (false, with the reason in Error, when the
// game has no battle of that name) and begins when the intro ends, in place of the menu
// (TWorld::StartComputerBattle, with the seed given, else one from the time of day). A
// battle that then cannot be loaded is reported on stderr and on the menu's main screen.
bool ApplyCommandLine(const TCommandLine& Line, std::string& Error);

// The usage text, a line for each switch, for stderr after an error and stdout for --help.
std::string CommandLineUsage();

// Exit status for a command line that cannot be carried out (a bad switch or value, a
// battle that does not exist).
constexpr int CommandLineErrorStatus = 2;
