// The game's command line: the parser over a table of good and bad arguments, and the real
// program ending with status 2 and a message on stderr for each kind of bad command line
// (before any window opens), and with the usage for --help.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns a table row into the argc and argv that main would receive, with a program name in front.
// The pointers borrow the strings in args, so args must stay alive until the parser returns.
TCommandLineResult Parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"vostrane"};
    // Iterating by reference matters here: a copy would die at the end of each round and leave its
    // pointer dangling in argv.
    for (const std::string& a : args) argv.push_back(a.c_str());
    // The count includes the program name, so {"--mode", "1"} gives 3. No null pointer follows the
    // last argument, unlike main's own argv, so the count alone marks the end.
    return ParseCommandLine(int(argv.size()), argv.data());
}

TEST(CommandLine, GoodArgumentsSayWhatIsAskedFor) {
    const struct {
        std::vector<std::string> Args;
        bool Battle;
        std::string Name;
        int Mode;
        // Tells "--seed=0" apart from no seed at all, since Seed is 0 in both rows.
        bool SeedGiven;
        // The largest accepted value is 4294967295, the top of uint32_t; the next test has
        // 4294967296 refused. Leading zeros stay decimal, so "007" is 7.
        uint32_t Seed;
        bool Help;
    } cases[] = {
        {{}, false, "", 0, false, 0, false},
        {{"--computer-battle", "P001s"}, true, "P001s", 0, false, 0, false},
        {{"--computer-battle", "Skirmish", "--mode", "2", "--seed", "17"}, true, "Skirmish", 2, true, 17, false},
        {{"--seed", "4294967295", "--mode", "1", "--computer-battle", "P003k"}, true, "P003k", 1, true, 4294967295u, false},
        {{"--computer-battle=P002s", "--mode=0", "--seed=0"}, true, "P002s", 0, true, 0, false},
        {{"--seed", "007", "--computer-battle", "Zamek nad jeziorem"}, true, "Zamek nad jeziorem", 0, true, 7, false},
        {{"--help"}, false, "", 0, false, 0, true},
        {{"-h", "--computer-battle", "P001s"}, true, "P001s", 0, false, 0, true},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.Args) joined += a + " ";
        SCOPED_TRACE(joined);
        const TCommandLineResult r = Parse(c.Args);
        // A refused row leaves the whole test here, since the fields of a failed result are not
        // worth comparing. The checks below only record a failure and go on.
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Line.ComputerBattle, c.Battle);
        EXPECT_EQ(r.Line.BattleName, c.Name);
        EXPECT_EQ(int(r.Line.Mode), c.Mode);
        EXPECT_EQ(r.Line.SeedGiven, c.SeedGiven);
        EXPECT_EQ(r.Line.Seed, c.Seed);
        EXPECT_EQ(r.Line.Help, c.Help);
    }
}

// A switch lacks its value only at the end of the line: in "--computer-battle --mode 1" the word
// "--mode" is taken as the name and refused as such. The 65 letters are one past the limit of 64.
TEST(CommandLine, BadArgumentsAreRefusedWithTheArgumentNamed) {
    const struct {
        std::vector<std::string> Args;
        std::string Named; // a part of the error line
    } cases[] = {
        {{"--bogus"}, "unknown switch \"--bogus\""},
        {{"-x"}, "unknown switch \"-x\""},
        {{"P001s"}, "unexpected argument \"P001s\""},
        {{"--computer-battle"}, "--computer-battle needs a value"},
        {{"--computer-battle", "P001s", "--mode"}, "--mode needs a value"},
        {{"--computer-battle", "P001s", "--computer-battle", "P002s"}, "given twice"},
        {{"--computer-battle", "P001s", "--mode", "0", "--mode", "1"}, "--mode is given twice"},
        {{"--computer-battle", "P001s", "--seed", "1", "--seed", "1"}, "--seed is given twice"},
        {{"--computer-battle", ""}, "the battle name is empty"},
        {{"--computer-battle="}, "the battle name is empty"},
        {{"--computer-battle", "--mode", "1"}, "not a battle name"},
        {{"--computer-battle", "../Vostrane"}, "not a battle name"},
        {{"--computer-battle", "Data/DAT/P001s"}, "not a battle name"},
        {{"--computer-battle", "a\\b"}, "not a battle name"},
        {{"--computer-battle", ".hidden"}, "not a battle name"},
        {{"--computer-battle", "P001s.dat"}, "without its extension (P001s)"},
        {{"--computer-battle", "Skirmish.MAP"}, "without its extension (Skirmish)"},
        {{"--computer-battle", std::string(65, 'A')}, "longer than 64"},
        {{"--computer-battle", "a\tb"}, "not a battle name"},
        {{"--computer-battle", "P001s", "--mode", "3"}, "\"3\" is not a game mode"},
        {{"--computer-battle", "P001s", "--mode", "-1"}, "is not a game mode"},
        {{"--computer-battle", "P001s", "--mode", "01"}, "is not a game mode"},
        {{"--computer-battle", "P001s", "--mode", ""}, "is not a game mode"},
        {{"--computer-battle", "P001s", "--seed", "-1"}, "\"-1\" is not a number"},
        {{"--computer-battle", "P001s", "--seed", "4294967296"}, "is not a number"},
        {{"--computer-battle", "P001s", "--seed", "99999999999999999999"}, "is not a number"},
        {{"--computer-battle", "P001s", "--seed", "12x"}, "is not a number"},
        {{"--computer-battle", "P001s", "--seed", " 1"}, "is not a number"},
        {{"--computer-battle", "P001s", "--seed", "0x10"}, "is not a number"},
        {{"--mode", "1"}, "--mode belongs to --computer-battle"},
        {{"--seed", "5"}, "--seed belongs to --computer-battle"},
        {{"--help=yes"}, "takes no value"},
    };
    for (const auto& c : cases) {
        std::string joined;
        // Brackets make empty arguments and stray spaces visible in a failure:
        // {"--computer-battle", ""} is traced as "[--computer-battle] []".
        for (const std::string& a : c.Args) joined += "[" + a + "] ";
        SCOPED_TRACE(joined);
        const TCommandLineResult r = Parse(c.Args);
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Error.find(c.Named), std::string::npos) << r.Error;
        EXPECT_EQ(r.Error.find('\n'), std::string::npos) << "one line";
    }
    // A null argument (an argv that a caller built badly) is an argument like any other.
    const char* argv[] = {"vostrane", "--computer-battle", nullptr};
    // The count of 3 covers the null, so the parser meets it as the battle's name and must refuse
    // it without reading it as a string.
    EXPECT_FALSE(ParseCommandLine(3, argv).Ok);
}

// The real program, run in its game folder with the command line given; its exit status,
// stdout and stderr.
struct TRun {
    // Stays -1 when the program could not be run or did not exit normally. A real exit status is 0
    // to 255, so -1 never passes for an expected one.
    int Status = -1;
    std::string Out, Err;
};
// Collects stdout through a pipe and stderr through a temporary file, because popen hands back
// only one stream.
TRun RunGame(const std::string& args) {
    // A file of its own: the tests of this program run side by side.
    std::string errFile = ::testing::TempDir() + "vostrane-command-line-XXXXXX";
    // mkstemp creates the file and writes the chosen name over the X's in place, so errFile holds
    // the real path from here on.
    const int fd = ::mkstemp(errFile.data());
    if (fd < 0) return {};
    ::close(fd);
    // The paths are quoted against spaces, but args is left bare so that the shell splits it:
    // "--mode 7" arrives as two arguments.
    const std::string command = std::string("'") + VOSTRANE_EXE + "' " + args + " 2>'" + errFile + "'";
    TRun run;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return run;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) run.Out.append(buffer.data(), n);
    // pclose waits for the program to end, so stderr is complete before its file is read below.
    const int status = ::pclose(p);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* f = std::fopen(errFile.c_str(), "rb")) {
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) run.Err.append(buffer.data(), n);
        std::fclose(f);
    }
    std::remove(errFile.c_str());
    return run;
}

TEST(CommandLine, TheProgramEndsWithStatus2AndAMessageForABadCommandLine) {
    const struct {
        const char* Args;
        const char* Says;
    } cases[] = {
        {"--bogus", "vostrane: unknown switch \"--bogus\""},
        {"--computer-battle P001s --mode 7", "vostrane: --mode: \"7\" is not a game mode"},
        {"--computer-battle P001s --seed many", "vostrane: --seed: \"many\" is not a number"},
        {"--computer-battle", "vostrane: --computer-battle needs a value"},
        // A battle the game folder does not have, found out before any window opens.
        {"--computer-battle NoSuchBattle", "vostrane: there is no battle \"NoSuchBattle\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const TRun run = RunGame(c.Args);
        EXPECT_EQ(run.Status, 2);
        // A search rather than an equality, because the usage may follow the message.
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    // A bad switch shows the usage after the message.
    EXPECT_NE(RunGame("--bogus").Err.find("usage: vostrane"), std::string::npos);
}

TEST(CommandLine, HelpPrintsTheUsageAndEnds) {
    const TRun run = RunGame("--help");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, CommandLineUsage());
    // Guards the equality above, which two empty texts would also satisfy.
    EXPECT_NE(run.Out.find("--computer-battle NAME"), std::string::npos);
    EXPECT_EQ(run.Err, "");
}

} // namespace
