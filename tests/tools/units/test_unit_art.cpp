// The unit art itself: the key-pose interpolation, the reading of Units.txt (its errors
// name the line), the roster and set names, and the listing kept in docs/.
#include "TempFolder.h"
#include "units/Puppet.h"
#include "units/UnitSets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

std::vector<std::string> ContentLines() {
    std::ifstream in(UNITS_TXT);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string ErrorOf(const std::vector<std::string>& lines) {
    try {
        units::TUnitArt art(lines, "Units.txt");
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(KeyPoses, PassThroughEveryKeyAndNeverOvershoot) {
    const std::vector<std::pair<double, double>> keys = {{0, 0}, {2, 1}, {4, 1}, {6, -1}, {8, 0}};
    for (const auto& k : keys) EXPECT_NEAR(puppet::InterpolateKeys(keys, k.first, 8, false), k.second, 1e-12);
    // Between two equal keys the value stays put; between others it stays inside them.
    for (double t = 2; t <= 4; t += 0.25) EXPECT_NEAR(puppet::InterpolateKeys(keys, t, 8, false), 1, 1e-12);
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        for (double t = keys[i].first; t <= keys[i + 1].first; t += 0.1) {
            double v = puppet::InterpolateKeys(keys, t, 8, false);
            EXPECT_GE(v, std::min(keys[i].second, keys[i + 1].second) - 1e-9) << t;
            EXPECT_LE(v, std::max(keys[i].second, keys[i + 1].second) + 1e-9) << t;
        }
    // Outside the keys the end values hold.
    EXPECT_EQ(puppet::InterpolateKeys(keys, -3, 8, false), 0);
    EXPECT_EQ(puppet::InterpolateKeys(keys, 11, 8, false), 0);
}

TEST(KeyPoses, LoopsWrapSmoothlyAtTheirPeriod) {
    // A walking foot: forward at 0, back at 4, lifted past; a loop of 8.
    const std::vector<std::pair<double, double>> keys = {{0, 0.34}, {4, -0.34}, {6, 0.08}};
    EXPECT_NEAR(puppet::InterpolateKeys(keys, 8, 8, true), 0.34, 1e-12);
    EXPECT_NEAR(puppet::InterpolateKeys(keys, -4, 8, true), -0.34, 1e-12);
    // Continuous across the seam: the values just before and after frame 8 meet.
    double before = puppet::InterpolateKeys(keys, 7.999, 8, true), after = puppet::InterpolateKeys(keys, 8.001, 8, true);
    EXPECT_NEAR(before, after, 1e-3);
    // A key given at the period's end duplicates the start and changes nothing.
    auto closed = keys;
    closed.push_back({8, 0.34});
    for (double t = 0; t < 8; t += 0.5)
        EXPECT_NEAR(puppet::InterpolateKeys(closed, t, 8, true), puppet::InterpolateKeys(keys, t, 8, true), 1e-12) << t;
}

TEST(UnitArtFile, TheGameFileReadsAndEveryStateHasItsFrames) {
    units::TUnitArt art(ContentLines(), UNITS_TXT);
    for (size_t i = 0; i < units::Roster().size(); ++i)
        for (int s = 0; s < units::StateCount; ++s) {
            units::TSetFacts f = art.Facts(i, s, 1);
            EXPECT_GE(f.Frames, 4) << units::SetName(units::Roster()[i], s, 1);
            if (s == 6 || s == 7) {
                EXPECT_GE(f.Release, 1) << units::SetName(units::Roster()[i], s, 1);
                EXPECT_LT(f.Release, f.Frames) << units::SetName(units::Roster()[i], s, 1);
            }
        }
}

TEST(UnitArtFile, ShootersLaunchTheirMissileAtTheWeaponTowardsTheirFacing) {
    // Where the arrow, bolt, ball or stone leaves, relative to the unit: ahead of it in
    // its facing (right for 2, left for 5) and above the ground.
    units::TUnitArt art(ContentLines(), UNITS_TXT);
    const std::set<std::string> shooters = {"Bowman", "Crossbowman", "Bombard", "Catapult", "SpearCatapult"};
    for (size_t i = 0; i < units::Roster().size(); ++i) {
        if (!shooters.count(units::Roster()[i].Type)) continue;
        units::TSetFacts right = art.Facts(i, 7, 2), left = art.Facts(i, 7, 5);
        ASSERT_TRUE(right.HasLaunch && left.HasLaunch) << units::Roster()[i].Prefix;
        if (units::Roster()[i].Type == "Catapult") {
            // The stone leaves the spoon high over the engine, at the top of the arm's swing.
            EXPECT_LT(right.LaunchY, -40) << units::Roster()[i].Prefix;
            EXPECT_GE(right.LaunchX, -4) << units::Roster()[i].Prefix;
            EXPECT_LE(left.LaunchX, 4) << units::Roster()[i].Prefix;
            continue;
        }
        EXPECT_GT(right.LaunchX, 4) << units::Roster()[i].Prefix;
        EXPECT_LT(left.LaunchX, -4) << units::Roster()[i].Prefix;
        EXPECT_LT(right.LaunchY, -8) << units::Roster()[i].Prefix;
        // Not mirror images (a bow is held in the left hand), but near them.
        EXPECT_NEAR(right.LaunchY, left.LaunchY, 10) << units::Roster()[i].Prefix;
    }
}

TEST(UnitArtFile, ErrorsNameTheFileAndLine) {
    auto lines = ContentLines();
    // An unknown channel in the first animation layer.
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind("[ANIM ", 0) != 0) ++at;
    ASSERT_LT(at + 1, lines.size());
    auto bad = lines;
    bad.insert(bad.begin() + long(at) + 1, "elbow.twist 0:1 2:3");
    EXPECT_NE(ErrorOf(bad).find("Units.txt:" + std::to_string(at + 2) + ": no animation channel elbow.twist"),
              std::string::npos)
        << ErrorOf(bad);
    bad = lines;
    bad.insert(bad.begin() + long(at) + 1, "lean 4:1 2:3");
    EXPECT_NE(ErrorOf(bad).find("rising frame order"), std::string::npos) << ErrorOf(bad);
    bad = lines;
    bad.push_back("[UNIT Infantry]");
    EXPECT_NE(ErrorOf(bad).find("unit Infantry is given twice"), std::string::npos) << ErrorOf(bad);
    bad = lines;
    bad.push_back("[SIEGE]");
    EXPECT_NE(ErrorOf(bad).find("unknown section [SIEGE]"), std::string::npos) << ErrorOf(bad);
    // A colour that is neither in the palette nor a side's.
    bad = lines;
    for (std::string& l : bad)
        if (l.rfind("coat brick", 0) == 0) l = "coat vermilion";
    EXPECT_NE(ErrorOf(bad).find("no colour \"vermilion\""), std::string::npos) << ErrorOf(bad);
    // A type of the roster that the file does not describe.
    bad.clear();
    bool skipping = false;
    for (const std::string& l : lines) {
        if (l.rfind("[", 0) == 0) skipping = l == "[UNIT Guest]";
        if (!skipping) bad.push_back(l);
    }
    EXPECT_NE(ErrorOf(bad).find("no [UNIT Guest]"), std::string::npos) << ErrorOf(bad);
}

TEST(UnitArtFile, AStateWithoutAnyLayerIsRefused) {
    auto lines = ContentLines();
    std::vector<std::string> bad;
    bool skipping = false;
    for (const std::string& l : lines) {
        if (l.rfind("[", 0) == 0) skipping = l == "[ANIM man.Pierced]";
        if (!skipping) bad.push_back(l);
    }
    std::string error = ErrorOf(bad);
    EXPECT_NE(error.find("has no animation for Pierced"), std::string::npos) << error;
}

TEST(UnitSetNames, FollowTheSchemeOfTheListing) {
    const auto& roster = units::Roster();
    ASSERT_EQ(roster.size(), 26u);
    EXPECT_EQ(units::SetName(roster[0], 0, 1), "K_Peasant_Ready_1");
    EXPECT_EQ(units::SetName(roster[6], 5, 3), "K_Knight_Walk_3");
    EXPECT_EQ(units::SetName(roster[12 + 7], 10, 6), "O_Guest_Death_6");
    EXPECT_EQ(units::SetName(roster[24], 9, 2), "L_K_Marshal_Pierced_2");
    EXPECT_EQ(units::SetName(roster[25], 6, 4), "L_O_Master_Melee_4");
    const std::vector<std::string> all = units::AllSetNames();
    std::set<std::string> names(all.begin(), all.end());
    EXPECT_EQ(names.size(), all.size()) << "names are unique";
    // Unique whatever the letter case, since data files are found case-insensitively.
    std::set<std::string> lower;
    for (std::string n : names) {
        for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
        lower.insert(n);
    }
    EXPECT_EQ(lower.size(), names.size());
    for (const std::string& n : names) EXPECT_LE(n.size(), 255u);
}

TEST(UnitSetNames, TheListingInDocsIsUpToDate) {
    // docs/unit-sets.txt is what "unitsheet list content/units/Units.txt" prints; make it
    // again with that command when the art changes.
    units::TUnitArt art(ContentLines(), UNITS_TXT);
    std::string listed;
    {
        std::ifstream in(UNIT_SETS_LISTING, std::ios::binary);
        listed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(listed, art.Listing(false));
}

} // namespace
