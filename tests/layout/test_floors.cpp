// The floors of src/: the source tree's includes run down, and the check finds every way
// an include can climb, over small trees of its own.
#include "FloorsCheck.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts each message on a line of its own for the failure output; an empty list gives an empty
// string.
std::string Joined(const std::vector<std::string>& Lines) {
    std::string text;
    for (const std::string& l : Lines)
        text += l + "\n";
    return text;
}

// Three floors, the middle one with two folders, and one door on the lowest.
const TFloorPlan SmallPlan{{{"low"}, {"mid", "side"}, {"high"}}, {"low/Door.h"}};

// gtest builds a new fixture for each TEST_F, so files a test writes or removes through Tree are
// set up afresh by SetUp for the next one.
class FloorsCheck : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"low", "mid", "side", "high"})
            Tree.Write(std::string(folder) + "/Keep.h", "");
        // SmallPlan declares this door, and CheckFloors reports a declared door with no file, so
        // without it even a tree with no climbing include would give one breach.
        Tree.Write("low/Door.h", "");
    }
    std::vector<std::string> Check() const { return CheckFloors(Tree.Root, SmallPlan); }
    TTempFolder Tree;
};

} // namespace

TEST(Floors, SourceTreeIncludesRunDown) {
    // The path is joined from adjacent literals, so VOSTRANE_SOURCE_DIR must be a string literal.
    // A wrong path fails the test too, since CheckFloors answers a root that is no folder with a
    // breach, not an empty list.
    const std::vector<std::string> breaches =
        CheckFloors(VOSTRANE_SOURCE_DIR "/src", HouseFloorPlan());
    EXPECT_TRUE(breaches.empty()) << "below " VOSTRANE_SOURCE_DIR "/src:\n" << Joined(breaches);
}

// CheckFloors can't notice a folder listed twice: its map from folder to floor keeps the later
// entry. The plan itself is therefore searched for repeats here.
TEST(Floors, EveryFolderOfTheHouseStandsOnOneFloor) {
    std::vector<std::string> seen;
    for (const auto& floor : HouseFloorPlan().Floors)
        for (const std::string& folder : floor) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), folder), 0)
                << folder << " on two floors";
            seen.push_back(folder);
        }
    // The ground floor knows nothing above it, the program's floor is the top.
    EXPECT_EQ(HouseFloorPlan().Floors.front(), std::vector<std::string>{"data"});
    EXPECT_EQ(HouseFloorPlan().Floors.back(), std::vector<std::string>{"app"});
}

TEST_F(FloorsCheck, IncludesByTheirPlace) {
    struct Case {
        const char* file;
        const char* text;
        const char* breach; // a part of the one message expected; nullptr: none
    } cases[] = {
        {"high/Down.cpp", "#include \"low/Keep.h\"\n#include \"mid/Keep.h\"\n", nullptr},
        {"mid/Own.cpp", "#include \"mid/Keep.h\"\n#include \"Keep.h\"\n", nullptr},
        {"mid/System.cpp", "#include <vector>\n#include <gtk/gtk.h>\n#include <SDL.h>\n", nullptr},
        {"high/Door.cpp", "#include \"low/Door.h\"\n", nullptr},
        {"low/Up.cpp", "\n\n#include \"high/Keep.h\"\n",
         "low/Up.cpp:3: \"high/Keep.h\" climbs from low up to high"},
        {"low/Up.h", "#pragma once\n#include \"mid/Keep.h\"\n",
         "low/Up.h:2: \"mid/Keep.h\" climbs from low up to mid"},
        {"low/Missing.cpp", "#include \"high/NotThere.h\"\n",
         "low/Missing.cpp:1: \"high/NotThere.h\" climbs"},
        {"mid/Across.cpp", "#include \"side/Keep.h\"\n",
         "mid/Across.cpp:1: \"side/Keep.h\" reaches across from mid to side"},
        {"low/Relative.cpp", "#include \"../high/Keep.h\"\n",
         "low/Relative.cpp:1: \"../high/Keep.h\" climbs from low up to high"},
        {"low/Angle.cpp", "#include <high/Keep.h>\n", "low/Angle.cpp:1: \"high/Keep.h\" climbs"},
        {"low/Spaces.cpp", "  #  include   \"high/Keep.h\" // the map\n",
         "low/Spaces.cpp:1: \"high/Keep.h\" climbs"},
        {"low/deep/Nested.cpp", "#include \"high/Keep.h\"\n",
         "low/deep/Nested.cpp:1: \"high/Keep.h\" climbs"},
        {"low/Commented.cpp",
         "// #include \"high/Keep.h\"\n/* #include \"high/Keep.h\"\n#include \"high/Keep.h\" */\n"
         "const char* s = \"//\"; /* x */ int y; /*\n*/\n",
         nullptr},
        {"low/AfterComment.cpp", "/* a\n   b */ #include \"high/Keep.h\"\n",
         "low/AfterComment.cpp:2: \"high/Keep.h\" climbs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Tree.Write(c.file, c.text);
        const std::vector<std::string> breaches = Check();
        if (!c.breach) {
            EXPECT_TRUE(breaches.empty()) << Joined(breaches);
        } else {
            // An ASSERT, because breaches[0] is read next; a failure leaves the test at once and
            // the remaining cases don't run.
            ASSERT_EQ(breaches.size(), 1u) << Joined(breaches);
            EXPECT_NE(breaches[0].find(c.breach), std::string::npos) << breaches[0];
        }
        // Each check must see one case's file only; a file left behind would add its breach to
        // every later count.
        std::filesystem::remove(path);
    }
}

TEST_F(FloorsCheck, EveryClimbIsNamedInFileOrder) {
    // Written before low/A.cpp but expected last, as CheckFloors sorts the files by path.
    Tree.Write("mid/B.cpp", "#include \"high/Keep.h\"\n");
    Tree.Write("low/A.cpp",
               "#include \"mid/Keep.h\"\n#include \"low/Keep.h\"\n#include \"high/Keep.h\"\n");
    const std::vector<std::string> breaches = Check();
    ASSERT_EQ(breaches.size(), 3u) << Joined(breaches);
    // rfind with position 0 can match only at the start, so this tests the message's prefix.
    EXPECT_EQ(breaches[0].rfind("low/A.cpp:1: ", 0), 0u) << breaches[0];
    EXPECT_EQ(breaches[1].rfind("low/A.cpp:3: ", 0), 0u) << breaches[1];
    EXPECT_EQ(breaches[2].rfind("mid/B.cpp:1: ", 0), 0u) << breaches[2];
}

TEST_F(FloorsCheck, AFolderOnNoFloorAndAMissingDoorAreNamed) {
    // Files in a folder on no floor aren't scanned, so this include adds no third message.
    Tree.Write("extra/Thing.cpp", "#include \"high/Keep.h\"\n");
    std::filesystem::remove(Tree.Path("low/Door.h"));
    const std::vector<std::string> breaches = Check();
    ASSERT_EQ(breaches.size(), 2u) << Joined(breaches);
    EXPECT_NE(breaches[0].find("extra/: a folder on no floor"), std::string::npos) << breaches[0];
    EXPECT_NE(breaches[1].find("low/Door.h: a declared door that is not there"), std::string::npos)
        << breaches[1];
}

// The check returns before it looks at floors or doors, so SmallPlan's absent door isn't reported
// as well.
TEST(Floors, ARootThatIsNoFolderIsOneBreach) {
    const std::vector<std::string> breaches = CheckFloors("/nonexistent/floors/src", SmallPlan);
    ASSERT_EQ(breaches.size(), 1u);
    EXPECT_NE(breaches[0].find("not a folder"), std::string::npos);
}
