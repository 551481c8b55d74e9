// The unit sets as mkdata's units group wrote them (the fixture's game folder), read back
// through the engine's sequence reader: the sets the game names, their frames and masks,
// hot spots under the feet, frame counts, walk cycles that close, corpses on the ground,
// side colours, the leaders' banners, the gallery, and the same bytes on every run.
#include "MkdataRun.h"
#include "units/UnitSets.h"

#include "sprites/SequenceFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

using units::Roster;
using units::SetName;
using units::StateCount;

constexpr int Ready = 0, Done = 1, Walk = 5, Melee = 6, Shoot = 7, Death = 10;

std::vector<TSequenceFrame> Load(const std::string& game, const std::string& name) {
    std::vector<TSequenceFrame> frames;
    std::string error;
    std::string path = game + "/Data/SEQ/" + name + ".seq";
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    if (!std::filesystem::exists(path)) return frames;
    EXPECT_TRUE(DecodeSequenceFile(TTempFolder::Read(path), frames, error))
        << name << ": " << error;
    return frames;
}

std::vector<TSequenceFrame> Load(const std::string& name) {
    return Load(UNITS_GAME_DIR, name);
}

uint8_t MaskAt(const TSequenceFrame& f, int x, int y) {
    if (x < 0 || y < 0 || x >= f.Width || y >= f.Height) return 0;
    return f.Mask[size_t(y) * size_t(f.Width) + size_t(x)];
}

// The figure's solid inside: fully covered pixels (the outline and the stippled shadow
// are never fully opaque).
bool Solid(const TSequenceFrame& f, int x, int y) {
    return MaskAt(f, x, y) == 255;
}

bool IsMan(const units::TRosterEntry& e) {
    static const std::set<std::string> men = {"Peasant",     "Infantry", "Bowman",
                                              "Crossbowman", "Guest",    "Banner"};
    return men.count(e.Type) > 0;
}
bool IsRider(const units::TRosterEntry& e) {
    static const std::set<std::string> riders = {"Horseman", "LightHorse", "Knight", "Marshal",
                                                 "Master"};
    return riders.count(e.Type) > 0;
}

TEST(UnitSets, EveryNamedSetHasTrueColourFramesWithAnAntialiasedMask) {
    for (const std::string& name : units::AllSetNames()) {
        auto frames = Load(name);
        ASSERT_FALSE(frames.empty()) << name;
        bool partial = false;
        for (size_t i = 0; i < frames.size(); ++i) {
            const TSequenceFrame& f = frames[i];
            ASSERT_GT(f.Width, 0) << name << " frame " << i;
            ASSERT_GT(f.Height, 0) << name << " frame " << i;
            EXPECT_TRUE(f.TrueColour) << name;
            ASSERT_TRUE(f.HasMask) << name;
            ASSERT_EQ(f.Mask.size(), size_t(f.Width) * size_t(f.Height)) << name;
            ASSERT_EQ(f.Pixels.size(), f.Mask.size() * 3) << name;
            EXPECT_TRUE(
                std::any_of(f.Mask.begin(), f.Mask.end(), [](uint8_t m) { return m == 255; }))
                << name << " frame " << i << " has no solid pixel";
            partial = partial || std::any_of(f.Mask.begin(), f.Mask.end(),
                                             [](uint8_t m) { return m > 0 && m < 255; });
        }
        if (name != units::GallerySetName && name != units::LargePortraitSetName) {
            EXPECT_TRUE(partial) << name << " has no anti-aliased edge";
        }
    }
}

TEST(UnitSets, TransparentPixelsCarryTheKeyColourAndNoDrawnPixelDoes) {
    // A keyed draw (UnitAlpha off) skips exactly the key colour; a drawn pixel that happened
    // to carry it would vanish.
    for (const units::TRosterEntry& e : Roster())
        for (int s : {Ready, Walk, Death})
            for (int d : {2, 5}) {
                auto frames = Load(SetName(e, s, d));
                for (const TSequenceFrame& f : frames) {
                    ASSERT_EQ(f.KeyColour, (std::array<uint8_t, 3>{255, 0, 255}))
                        << SetName(e, s, d);
                    for (size_t i = 0; i < f.Mask.size(); ++i) {
                        bool key = f.Pixels[i * 3] == 255 && f.Pixels[i * 3 + 1] == 0 &&
                                   f.Pixels[i * 3 + 2] == 255;
                        ASSERT_EQ(key, f.Mask[i] == 0) << SetName(e, s, d) << " pixel " << i;
                    }
                }
            }
}

TEST(UnitSets, EveryStateHasFourToTenFramesAlikeInAllSixDirections) {
    for (const units::TRosterEntry& e : Roster())
        for (int s = 0; s < StateCount; ++s) {
            size_t n = Load(SetName(e, s, 1)).size();
            EXPECT_GE(n, 4u) << SetName(e, s, 1);
            EXPECT_LE(n, 10u) << SetName(e, s, 1);
            for (int d = 2; d <= 6; ++d)
                EXPECT_EQ(Load(SetName(e, s, d)).size(), n) << SetName(e, s, d);
        }
}

TEST(UnitSets, WalkHasEightFramesSoSevenWayPointsCrossAHex) {
    // The highest frame of the Walk set is the number of way points per hex at a pace
    // of 1: seven, as docs/making-data.md and the listing say.
    for (const units::TRosterEntry& e : Roster())
        for (int d = 1; d <= 6; ++d)
            EXPECT_EQ(int(Load(SetName(e, Walk, d)).size()) - 1, 7) << SetName(e, Walk, d);
}

TEST(UnitSets, FramesStandOnTheirHotSpot) {
    // Men's feet, and the hooves of horses, touch the ground point in every frame of the
    // standing and walking states, in every direction.
    for (const units::TRosterEntry& e : Roster()) {
        if (!IsMan(e) && !IsRider(e)) continue;
        // A stride reaches a third of a metre forward and back: a few rows of depth.
        const int rx = IsMan(e) ? 9 : 30, up = IsMan(e) ? 6 : 14, down = IsMan(e) ? 8 : 18;
        for (int s : {Ready, Done, Walk})
            for (int d = 1; d <= 6; ++d) {
                auto frames = Load(SetName(e, s, d));
                for (size_t i = 0; i < frames.size(); ++i) {
                    const TSequenceFrame& f = frames[i];
                    bool touching = false;
                    for (int y = f.HotY - up; y <= f.HotY + down && !touching; ++y)
                        for (int x = f.HotX - rx; x <= f.HotX + rx && !touching; ++x)
                            touching = Solid(f, x, y);
                    EXPECT_TRUE(touching)
                        << SetName(e, s, d) << " frame " << i << ": nothing solid at the hot spot";
                    // And nothing solid hangs far below the ground point.
                    int lowest = -1;
                    for (int y = f.Height - 1; y >= 0 && lowest < 0; --y)
                        for (int x = 0; x < f.Width; ++x)
                            if (Solid(f, x, y)) {
                                lowest = y;
                                break;
                            }
                    EXPECT_LE(lowest, f.HotY + down) << SetName(e, s, d) << " frame " << i;
                }
            }
    }
}

TEST(UnitSets, StandingMenAreAboutFortyPixelsTallAndHorsesLarger) {
    auto solidHeight = [](const TSequenceFrame& f) {
        // Rows from the ground point up to the head, weapons aside: the tallest column of
        // solid pixels within a few pixels of the hot spot's column.
        int top = f.HotY;
        for (int y = 0; y < f.HotY && top == f.HotY; ++y)
            for (int x = f.HotX - 4; x <= f.HotX + 4; ++x)
                if (Solid(f, x, y)) {
                    top = y;
                    break;
                }
        return f.HotY - top;
    };
    for (const units::TRosterEntry& e : Roster()) {
        const TSequenceFrame f = Load(SetName(e, Ready, 3))[0];
        if (IsMan(e) && e.Type != "Banner") {
            EXPECT_GE(solidHeight(f), 34) << e.Prefix;
            EXPECT_LE(f.HotY, 62) << e.Prefix << " (weapon included)";
        }
        if (IsRider(e)) {
            EXPECT_GE(solidHeight(f), 48) << e.Prefix;
            EXPECT_GE(f.Width, 30) << e.Prefix;
        }
    }
}

TEST(UnitSets, WalkCyclesCloseWithoutAJump) {
    // The change from the last frame back to the first is no bigger than the changes
    // inside the cycle: counted as the solid pixels that one frame has and the other has
    // not, the two laid on each other at their hot spots.
    auto change = [](const TSequenceFrame& a, const TSequenceFrame& b) {
        int n = 0;
        int x0 = std::min(-a.HotX, -b.HotX), x1 = std::max(a.Width - a.HotX, b.Width - b.HotX);
        int y0 = std::min(-a.HotY, -b.HotY), y1 = std::max(a.Height - a.HotY, b.Height - b.HotY);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Solid(a, x + a.HotX, y + a.HotY) != Solid(b, x + b.HotX, y + b.HotY)) ++n;
        return n;
    };
    for (const units::TRosterEntry& e : Roster())
        for (int d = 1; d <= 6; ++d) {
            auto frames = Load(SetName(e, Walk, d));
            ASSERT_GE(frames.size(), 4u);
            int inside = 0;
            for (size_t i = 0; i + 1 < frames.size(); ++i)
                inside = std::max(inside, change(frames[i], frames[i + 1]));
            EXPECT_LE(change(frames.back(), frames.front()), inside * 5 / 4 + 2)
                << SetName(e, Walk, d);
        }
}

TEST(UnitSets, DeathEndsInACorpseLyingOnTheGround) {
    for (const units::TRosterEntry& e : Roster())
        for (int d = 1; d <= 6; ++d) {
            auto frames = Load(SetName(e, Death, d));
            ASSERT_GE(frames.size(), 4u);
            const TSequenceFrame &first = frames.front(), &last = frames.back();
            EXPECT_TRUE(first.Width != last.Width || first.Height != last.Height ||
                        first.Pixels != last.Pixels || first.Mask != last.Mask)
                << SetName(e, Death, d);
            // The corpse lies on the ground: far less of it stands high over the ground
            // point than of the living unit (weapons and the ground's depth, which the
            // camera shows as height too, keep some pixels up there).
            auto highShare = [](const TSequenceFrame& f) {
                size_t high = 0, solid = 0;
                for (int y = 0; y < f.Height; ++y)
                    for (int x = 0; x < f.Width; ++x)
                        if (Solid(f, x, y)) {
                            ++solid;
                            if (y < f.HotY - 24) ++high;
                        }
                return solid ? double(high) / double(solid) : 0.0;
            };
            if (IsMan(e) || IsRider(e)) {
                EXPECT_LT(highShare(last), highShare(first) * 0.6) << SetName(e, Death, d);
            }
        }
}

TEST(UnitSets, TheFightAndShotMoveTheUnit) {
    // A blow and a shot are animations, not a held picture: some frame differs from the
    // first in every direction.
    for (const units::TRosterEntry& e : Roster())
        for (int s : {Melee, Shoot})
            for (int d = 1; d <= 6; ++d) {
                auto frames = Load(SetName(e, s, d));
                size_t moved = 0;
                for (size_t i = 1; i < frames.size(); ++i)
                    if (frames[i].Pixels != frames[0].Pixels || frames[i].Width != frames[0].Width)
                        ++moved;
                EXPECT_GE(moved, frames.size() / 2) << SetName(e, s, d);
            }
}

TEST(UnitSets, SideColoursTellTheArmiesApart) {
    // The Kingdom in red and white, the Order in white with black: strong red is found on
    // every Kingdom unit and on no unit of the Order.
    auto redShare = [](const TSequenceFrame& f) {
        size_t red = 0, solid = 0;
        for (size_t i = 0; i < f.Mask.size(); ++i) {
            if (f.Mask[i] != 255) continue;
            ++solid;
            int b = f.Pixels[i * 3], g = f.Pixels[i * 3 + 1], r = f.Pixels[i * 3 + 2];
            if (r > 120 && r > 2 * g && r > 2 * b) ++red;
        }
        return solid ? double(red) / double(solid) : 0.0;
    };
    for (const units::TRosterEntry& e : Roster()) {
        double share = 0;
        for (int d = 1; d <= 6; ++d)
            share = std::max(share, redShare(Load(SetName(e, Ready, d))[0]));
        if (e.Side == 'K')
            EXPECT_GT(share, 0.12) << e.Prefix;
        else
            EXPECT_LT(share, 0.02) << e.Prefix;
    }
}

TEST(UnitSets, LeadersBannersWaveAboveTheUnit) {
    for (char side : {'K', 'O'}) {
        auto frames = Load(units::BannerSetName(side));
        ASSERT_GE(frames.size(), 6u);
        ASSERT_LE(frames.size(), 8u);
        for (size_t i = 0; i < frames.size(); ++i) {
            // Drawn at the unit's position plus 24 rows: the whole flag lies above the feet.
            EXPECT_GT(frames[i].HotY - 24, frames[i].Height + 40) << "frame " << i;
            const TSequenceFrame& next = frames[(i + 1) % frames.size()];
            EXPECT_NE(frames[i].Pixels, next.Pixels) << "frames " << i << " and the next are alike";
        }
    }
}

TEST(UnitSets, BothPortraitSetsHoldAnOpaquePortraitForEveryTypeAndLeader) {
    // The grid's portraits fit its 50-pixel cells; the large ones are the same pictures.
    const struct {
        const char* set;
        int width, height;
    } sets[] = {{units::GallerySetName, 48, 48}, {units::LargePortraitSetName, 120, 150}};
    for (const auto& c : sets) {
        auto frames = Load(c.set);
        ASSERT_EQ(frames.size(), Roster().size()) << c.set;
        for (size_t i = 0; i < frames.size(); ++i) {
            const TSequenceFrame& f = frames[i];
            EXPECT_EQ(f.Width, c.width) << c.set << " " << i;
            EXPECT_EQ(f.Height, c.height) << c.set << " " << i;
            EXPECT_EQ(f.HotX, c.width / 2) << c.set << " " << i;
            EXPECT_EQ(f.HotY, c.height / 2) << c.set << " " << i;
            EXPECT_TRUE(std::all_of(f.Mask.begin(), f.Mask.end(), [](uint8_t m) {
                return m == 255;
            })) << i;
            if (i > 0) {
                EXPECT_NE(f.Pixels, frames[i - 1].Pixels) << c.set << " " << i;
            }
        }
    }
}

TEST(UnitSets, NamesAreTheOnesTheBuildLists) {
    std::set<std::string> listed;
    std::stringstream in(UNITS_LISTED);
    for (std::string name; std::getline(in, name, '|');)
        listed.insert(name);
    std::set<std::string> named;
    for (const std::string& n : units::AllSetNames())
        named.insert(n + ".seq");
    EXPECT_EQ(listed, named);
    EXPECT_EQ(named.size(), Roster().size() * StateCount * 6 + 4);
}

TEST(UnitSets, ASecondRunWritesTheSameBytes) {
    TTempFolder tmp;
    ASSERT_EQ(RunMkdata(DATA_GENERATOR_EXE, tmp.Path("game") + " units"), 0);
    for (const std::string& name : units::AllSetNames()) {
        std::string rel = "/Data/SEQ/" + name + ".seq";
        ASSERT_TRUE(TTempFolder::Read(tmp.Path("game") + rel) ==
                    TTempFolder::Read(UNITS_GAME_DIR + rel))
            << name;
    }
}

} // namespace
