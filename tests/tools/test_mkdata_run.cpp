// A second whole run of the data generator into a fresh folder (made once for these tests,
// a CTest fixture): the same bytes as the build's game folder, and the files CMake lists
// as the groups' outputs and no others.
#include "MkdataRun.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const std::filesystem::path SecondRun = MKDATA_SECOND_RUN;

TEST(MkdataSecondRun, GivesTheSameBytesAsTheBuild) {
    const std::set<std::string> names = FileNamesBelow(SecondRun);
    ASSERT_GT(names.size(), 100u);
    for (const std::string& name : names) {
        // The build folder's settings may be a player's by now; mkdata never replaces them.
        if (name == "Vostrane.set") continue;
        ASSERT_TRUE(std::filesystem::is_regular_file(GameFile(name))) << name << " is not in the build's folder";
        EXPECT_TRUE(TTempFolder::Read((SecondRun / name).string()) == TTempFolder::Read(GameFile(name)))
            << name << " differs";
    }
}

// The build remakes a group only when one of its listed outputs is missing or old, so a
// file the group writes but CMake does not list would go stale.
TEST(MkdataSecondRun, WritesExactlyTheFilesTheBuildLists) {
    std::set<std::string> listed{"Vostrane.set"}; // made by the folders group, never listed
    std::string outputs = MKDATA_OUTPUTS;
    for (size_t start = 0; start <= outputs.size();) {
        size_t end = outputs.find('|', start);
        if (end == std::string::npos) end = outputs.size();
        if (end > start) listed.insert(outputs.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(FileNamesBelow(SecondRun), listed);
    for (const char* folder : {"Data/DAT", "Data/MAP", "Data/SEQ", "Data/SND", "Data/JPG",
                               "Data/WAV", "Data/MOV", "User"})
        EXPECT_TRUE(std::filesystem::is_directory(SecondRun / folder)) << folder;
}

} // namespace
