// Running mkdata from a test, and the files a run wrote. The build's game folder is made by
// the data generator (GAME_DIR, DATA_GENERATOR_EXE): a test of what the data holds reads that
// folder, a test that a second run gives the same bytes runs the same generator once more and
// compares; a test of the generator's own behaviour runs this build's mkdata (MKDATA_EXE, under
// the sanitizers in the test build) on the smallest groups that show it.
#pragma once

#include "TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

// The exit status of "PROGRAM ARGUMENTS" with its output discarded, or -1.
inline int RunMkdata(const std::string& program, const std::string& arguments) {
    int status = std::system((program + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The names of the files below the folder, relative to it.
inline std::set<std::string> FileNamesBelow(const std::filesystem::path& root) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) names.insert(std::filesystem::relative(e.path(), root).string());
    return names;
}

// The path of a file of the build's game folder.
inline std::string GameFile(const std::string& relative) { return std::string(GAME_DIR) + "/" + relative; }
