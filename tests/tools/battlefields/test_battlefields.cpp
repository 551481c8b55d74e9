// The battles as the game reads them: map texts that compile and come back byte for byte,
// battle texts through the game's loaders, exits that follow the terrain (water and walls
// closed but for the fords and bridges, cliffs closed both ways), targets whose patches open
// their breaches in any order of falls, deployment zones and views, and the same files on
// every run of the group.
#include "FieldFixture.h"

#include "MapText.h"
#include "MkdataRun.h"
#include "battlefields/FieldSprites.h"
#include "data/UnitCrypt.h"

#include <cstdlib>
#include <deque>
#include <set>

using fields::TBattle;
using fields::THex;
using fields::TLook;

namespace {

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> b = ReadFileBytes(path);
    return std::string(b.begin(), b.end());
}

// The parameter is a battle's name such as "P001s". It names the map text and the compiled map,
// and is the key Sources takes.
class BattleMap : public ::testing::TestWithParam<std::string> {};

TEST_P(BattleMap, CompilesAndComesBackByteForByte) {
    MapFileData d;
    std::vector<std::string> errors;
    ASSERT_TRUE(TextToMap(ReadText(CONTENT_DIR + std::string("/battles/") + GetParam() + ".map.txt"), d, errors))
        << (errors.empty() ? "" : errors[0]);
    std::vector<uint8_t> bytes = WriteMapFile(d);
    // The group's file is the compiled text.
    EXPECT_EQ(FieldFile("Data/MAP/" + GetParam() + ".map"), bytes);
    // Decompiled and compiled again: the same bytes.
    std::vector<std::string> warnings;
    // Starting from the written bytes and not from d puts the map reader in the round trip too, so
    // a value lost in writing or reading shows up as a difference in the last comparison.
    std::string text = MapToText(ReadMapFile(bytes), &warnings);
    EXPECT_TRUE(warnings.empty());
    MapFileData again;
    ASSERT_TRUE(TextToMap(text, again, errors));
    EXPECT_EQ(WriteMapFile(again), bytes);
}

TEST_P(BattleMap, SizeAndGroundAsPlanned) {
    const TBattle& b = Sources(GetParam());
    EXPECT_GE(b.Columns, 30);
    EXPECT_LE(b.Columns, 45);
    EXPECT_GE(b.Rows, 22);
    EXPECT_LE(b.Rows, 30);
    // Columns and rows count hexes, while width and height are the ground picture's pixels, the
    // same figures the loaded tile counts must multiply to in BattleLoad.
    EXPECT_GE(b.Width, 1600);
    EXPECT_LE(b.Width, 2200);
    EXPECT_GE(b.Height, 900);
    EXPECT_LE(b.Height, 1200);
}

// Passable: every class but water and walls.
bool Open(const TBattle& b, THex h) {
    // A hex off the grid counts as closed, so callers may pass any neighbour. The test must come
    // before LookOf, which is then asked only about hexes of the grid.
    if (!b.Inside(h)) return false;
    TLook l = b.LookOf(h);
    return l != TLook::Water && l != TLook::Walls;
}

// Each closed hex is checked from both ends: it has no exits of its own, and no neighbour on the
// grid has an exit bit pointing at it.
TEST_P(BattleMap, WaterAndWallsAreClosedAndNothingLeadsIntoThem) {
    const TBattle& b = Sources(GetParam());
    for (int r = 0; r < b.Rows; ++r)
        for (int c = 0; c < b.Columns; ++c) {
            THex h{c, r};
            if (Open(b, h)) continue;
            EXPECT_EQ(b.Exits(h), 0) << c << "," << r;
            for (int d = 1; d <= 6; ++d) {
                THex n = TBattle::Neighbour(h, d);
                // Directions run from 1 to 6 and the opposite one is three further on, wrapped
                // round: d = 1 gives 3 % 6 + 1 = 4, and d = 5 gives 7 % 6 + 1 = 2. Exit bits count
                // from 0, hence the shift by back - 1.
                int back = (d + 2) % 6 + 1; // the direction from n to h
                if (!b.Inside(n)) continue;
                EXPECT_FALSE(b.Exits(n) & (1 << (back - 1))) << n.Column << "," << n.Row << " into " << c << "," << r;
            }
        }
}

TEST_P(BattleMap, ExitsFollowTheTerrain) {
    // Between two passable hexes the way is open both ways, or closed both ways where the
    // ground steps from one height to another (a cliff); no exit leads off the grid.
    const TBattle& b = Sources(GetParam());
    int cliffs = 0;
    for (int r = 0; r < b.Rows; ++r)
        for (int c = 0; c < b.Columns; ++c) {
            THex h{c, r};
            // Only the low six bits, one for each direction, may be set.
            EXPECT_EQ(b.Exits(h) & ~63, 0);
            for (int d = 1; d <= 6; ++d) {
                THex n = TBattle::Neighbour(h, d);
                bool out = b.Exits(h) & (1 << (d - 1));
                if (!b.Inside(n)) {
                    EXPECT_FALSE(out) << c << "," << r << " leaves the grid towards " << d;
                    continue;
                }
                // Ways into or out of water and walls belong to the test above; here both ends
                // must be passable, so a closed way can only be a cliff.
                if (!Open(b, h) || !Open(b, n)) continue;
                int back = (d + 2) % 6 + 1;
                bool in = b.Exits(n) & (1 << (back - 1));
                EXPECT_EQ(out, in) << c << "," << r << " towards " << d;
                if (!out) {
                    // The rule runs one way only: a closed border needs two different heights, but
                    // a step in height may also stay open, as a slope would.
                    EXPECT_NE(b.ClassOf(h).Height, b.ClassOf(n).Height) << "closed between " << c << "," << r << " and " << d;
                    // The loops meet a border from both of its hexes, so a cliff closed both ways
                    // counts twice: a count over 20 means at least eleven closed borders.
                    ++cliffs;
                }
            }
        }
    // The ridge of the forest has its cliffs; the other battlefields have none.
    if (GetParam() == "P002s") {
        EXPECT_GT(cliffs, 20);
    } else {
        EXPECT_EQ(cliffs, 0);
    }
}

// The hexes a walk over the exits reaches from a side's zone, avoiding some classes.
std::set<size_t> Reach(const TBattle& b, int side, const std::set<TLook>& avoid) {
    std::set<size_t> seen;
    std::deque<THex> open;
    for (const MapHexValue& z : b.Map.Zones)
        if (z.Value == side) {
            // The map's zone lines count columns and rows from 1, THex from 0. Every use of Zones
            // and StartViews in these tests takes one off before asking the battle about a hex.
            THex h{z.Column - 1, z.Row - 1};
            // A zone hex of an avoided class is no starting point either, or the walk could begin
            // on the very ground it must keep off.
            if (avoid.count(b.LookOf(h))) continue;
            seen.insert(b.Index(h));
            open.push_back(h);
        }
    while (!open.empty()) {
        THex h = open.front();
        open.pop_front();
        for (int d = 1; d <= 6; ++d) {
            if (!(b.Exits(h) & (1 << (d - 1)))) continue;
            THex n = TBattle::Neighbour(h, d);
            // The order matters: the grid test guards LookOf and Index, and the insertion comes
            // last so that only accepted hexes are marked. Its result is false for a hex already
            // seen, which keeps a hex from being queued twice and lets the walk end.
            if (!b.Inside(n) || avoid.count(b.LookOf(n)) || !seen.insert(b.Index(n)).second) continue;
            open.push_back(n);
        }
    }
    return seen;
}

TEST(BattleMapFord, TheRiverIsCrossedOnlyAtTheFordsAndTheBridge) {
    const TBattle& b = Sources("P001s");
    // Two walks from side 1 differ only in whether they may step on fords and bridges. If the
    // first reaches side 2's zone and the second does not, every route between the zones uses a
    // crossing.
    std::set<size_t> all = Reach(b, 1, {}), dry = Reach(b, 1, {TLook::Ford, TLook::Bridge});
    bool otherSide = false, otherSideDry = false;
    for (const MapHexValue& z : b.Map.Zones)
        if (z.Value == 2) {
            size_t i = b.Index({z.Column - 1, z.Row - 1});
            otherSide |= all.count(i) > 0;
            otherSideDry |= dry.count(i) > 0;
        }
    EXPECT_TRUE(otherSide);
    EXPECT_FALSE(otherSideDry);
    int fords = 0, bridges = 0;
    for (int r = 0; r < b.Rows; ++r)
        for (int c = 0; c < b.Columns; ++c) {
            fords += b.LookOf({c, r}) == TLook::Ford;
            bridges += b.LookOf({c, r}) == TLook::Bridge;
        }
    EXPECT_GE(fords, 2);
    EXPECT_GE(bridges, 1);
}

// Walking from side 1 alone is enough, since ExitsFollowTheTerrain holds ways between passable
// hexes to be the same in both directions. One hex of side 2's zone reached counts as a meeting.
TEST_P(BattleMap, BothSidesCanReachEachOther) {
    const TBattle& b = Sources(GetParam());
    std::set<size_t> reach = Reach(b, 1, {});
    int met = 0;
    for (const MapHexValue& z : b.Map.Zones) met += z.Value == 2 && reach.count(b.Index({z.Column - 1, z.Row - 1}));
    // Behind the castle's walls the defenders are shut in until a wall falls.
    if (GetParam() == "P003s") {
        EXPECT_EQ(met, 0);
    } else {
        EXPECT_GT(met, 0);
    }
}

TEST_P(BattleMap, ZonesAndViewsForBothSides) {
    const TBattle& b = Sources(GetParam());
    std::map<int, int> count;
    for (const MapHexValue& z : b.Map.Zones) {
        ++count[z.Value];
        EXPECT_TRUE(Open(b, {z.Column - 1, z.Row - 1}));
    }
    EXPECT_GE(count[1], 30);
    EXPECT_GE(count[2], 30);
    // Any zone value besides 1 and 2 would add a third entry. A missing side cannot show here,
    // because reading count[1] and count[2] creates their entries; the two minimums above catch
    // that.
    EXPECT_EQ(count.size(), 2u);
    std::set<int> views;
    for (const MapHexValue& v : b.Map.StartViews) {
        views.insert(v.Value);
        EXPECT_TRUE(b.Inside({v.Column - 1, v.Row - 1}));
        bool inZone = false;
        // Both lines come from the map and count from 1, so they are compared as they stand,
        // without the shift THex needs.
        for (const MapHexValue& z : b.Map.Zones) inZone |= z.Value == v.Value && z.Column == v.Column && z.Row == v.Row;
        EXPECT_TRUE(inZone) << "the view of side " << v.Value << " starts outside its zone";
    }
    // The set shows that each side has a view but hides doubles; that there are exactly two is
    // checked on the loaded ground in BattleLoad.
    EXPECT_EQ(views, (std::set<int>{1, 2}));
    // The armies on it are checked against the unit catalogue (tests/tools/catalogue).
}

INSTANTIATE_TEST_SUITE_P(Battles, BattleMap, ::testing::ValuesIn(Battles()));

// ---- Through the game's loaders ----

class BattleLoad : public FieldGameTest {};

TEST_P(BattleLoad, TheGameReadsTheTextAndTheMap) {
    Load();
    // The loaders' complaints go to the log, so an empty one is the first sign that both files
    // were read cleanly.
    EXPECT_EQ(Folder.Log(), "");
    const TBattle& b = Sources(GetParam());
    EXPECT_EQ(MapFileName, GetParam() + ".map");
    EXPECT_EQ(Map.Columns, b.Columns);
    EXPECT_EQ(Map.Rows, b.Rows);
    // With the built-in class at index 0, the battle's own classes start at 1, which is why the
    // loop below does too. The fixed indices used here depend on the order of the class lines in
    // the text.
    ASSERT_EQ(Map.HexClasses.size(), 17u); // the built-in class and sixteen
    EXPECT_EQ(Map.HexClasses[6].Name, "Water");
    EXPECT_EQ(Map.HexClasses[13].Crossing, 1); // the foot of a wall, where ladders stand
    EXPECT_FLOAT_EQ(Map.HexClasses[5].Height, 1);
    for (size_t i = 1; i < Map.HexClasses.size(); ++i) {
        EXPECT_GT(Map.HexClasses[i].MoveCost, 0);
        for (const auto& unitClass : Map.HexClasses[i].Modifiers)
            for (float m : unitClass) EXPECT_GT(m, 0) << Map.HexClasses[i].Name;
    }
    // Forest protects from shots, hills help the defence, a ford hinders it.
    EXPECT_GT(Map.HexClasses[4].Modifiers[0][modShotDefence], 1.2f);
    EXPECT_GT(Map.HexClasses[5].Modifiers[0][modMeleeDefence], 1.0f);
    EXPECT_LT(Map.HexClasses[7].Modifiers[0][modMeleeDefence], 1.0f);
    // The compiled map must carry the same exits the terrain gives, hex by hex; this ties the
    // loaded file to the rules the BattleMap tests check on the sources.
    for (int r = 0; r < Map.Rows; ++r)
        for (int c = 0; c < Map.Columns; ++c) EXPECT_EQ(Map.GetHex(c, r).Exits, b.Exits({c, r}));
    EXPECT_EQ(Map.MapTitle, b.Text.Title);
    EXPECT_EQ(Map.BattleBank, "FX");
    for (int32_t s : Map.OverlaySets) EXPECT_GE(s, 0);
    // The ground: its picture whole tiles, its title, its lines.
    EXPECT_EQ(Ground.GroundName, b.Art.Ground);
    ASSERT_GE(Ground.GroundSet, 0);
    // An exact product means the ground picture has no part of a tile left over at its right or
    // bottom edge.
    EXPECT_EQ(Ground.TilesX * TileWidth, b.Width);
    EXPECT_EQ(Ground.TilesY * TileHeight, b.Height);
    EXPECT_GE(Ground.ScenerySet, 0);
    EXPECT_EQ(Ground.SceneryItems.size(), b.Text.Statics.size());
    EXPECT_EQ(Ground.BackItems.size(), b.Text.Back.size());
    EXPECT_EQ(Ground.BattleTitle, b.Text.Title);
    ASSERT_EQ(Ground.StartViews.size(), 2u);
    EXPECT_GE(Ground.GetDescriptionCount(), 5);
    EXPECT_LE(Ground.GetDescriptionCount(), 10);
    for (int i = 0; i < Ground.GetDescriptionCount(); ++i) EXPECT_LE(Ground.GetDescriptionLine(i).size(), 64u);
    EXPECT_GT(Ground.BirdPoints.size(), 3u);
    EXPECT_GT(Ground.BirdA + Ground.BirdB, 0);
    EXPECT_FALSE(Ground.SmokeSources.empty());
}

TEST_P(BattleLoad, MapDatGivesTheSameClassesWhenABattleHasNone) {
    // A battle text without "[MAP]" takes Map.dat's section: the classes every battle uses.
    WriteText(DatFolder + "Other.dat", {"[GROUND]", "Field, 1, FieldScenery, Other", "[END]"});
    // This first load comes before the test loads the battle itself, so the seventeen classes
    // found here cannot be left over from the battle's own section.
    Map.LoadMapText("Other.dat");
    EXPECT_EQ(MapFileName, "Other.map");
    ASSERT_EQ(Map.HexClasses.size(), 17u);
    Load();
    // A copy is needed, since the next LoadMapText replaces Map.HexClasses.
    std::vector<MapHexClassInfoType> own = Map.HexClasses;
    Map.LoadMapText("Other.dat");
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(Map.HexClasses[i].Name, own[i].Name);
        EXPECT_EQ(Map.HexClasses[i].MoveCost, own[i].MoveCost);
        EXPECT_EQ(Map.HexClasses[i].Modifiers, own[i].Modifiers);
    }
}

TEST_P(BattleLoad, EverySetAndFrameTheSectionsNameExists) {
    Load();
    // Frame counts by overlay slot: two outline families of three sets each, with the marks' set
    // between them at slot 3. Its -1 skips the count, and the loop over MarkSymbols checks that
    // each symbol is a frame of that set.
    const int frames[7] = {64, 64, 18, -1, 64, 64, 18};
    for (int k = 0; k < 7; ++k)
        if (frames[k] > 0) {
            // GetFrameHigh gives the last frame's number, not the count, so one is added here. The
            // bare numbers further down are last frames too: 7 stands for eight waves of a banner,
            // 4 for five stages of damage.
            EXPECT_EQ(Photo.GetFrameHigh(Map.OverlaySets[size_t(k)]) + 1, frames[k]) << Map.OverlaySetNames[size_t(k)];
        }
    for (int32_t m : Map.MarkSymbols) {
        EXPECT_GE(m, 0);
        EXPECT_LE(m, Photo.GetFrameHigh(Map.OverlaySets[3]));
    }
    EXPECT_EQ(Photo.GetFrameHigh(Ground.GroundSet), 1); // the picture and the small map
    for (const GroundStaticType& s : Ground.SceneryItems) {
        EXPECT_GE(s.Frame, 0);
        EXPECT_LE(s.Frame, Photo.GetFrameHigh(Ground.ScenerySet));
        EXPECT_TRUE(Map.IsInside(s.Column, s.Row));
        EXPECT_GT(Photo.GetFrameInfo(Ground.ScenerySet, s.Frame).Width, 0);
    }
    for (const GroundBackType& item : Ground.BackItems) {
        ASSERT_GE(item.Set, 0) << item.Name;
        if (item.Kind == bkAnimated) {
            EXPECT_EQ(Photo.GetFrameHigh(item.Set), 7) << item.Name;
        } else {
            ASSERT_EQ(item.Kind, bkMaskedTexture);
            FrameInfo f = Photo.GetFrameInfo(item.Set, 0);
            // Right and Bottom are the last pixels covered, not the ones after them: from Left 10
            // to Right 19 the texture is 10 wide.
            EXPECT_EQ(f.Width, item.Right() - item.Left + 1);
            EXPECT_EQ(f.Height, item.Bottom - item.Top + 1);
            EXPECT_TRUE(item.SpeedX != 0 || item.SpeedY != 0);
            const PhotoFrameType& frame = Photo.Sets[size_t(item.Set)].Frames[0];
            EXPECT_FALSE(frame.TrueColour); // textures scroll only when paletted
            EXPECT_FALSE(frame.Mask.empty());
        }
    }
    for (const MapTargetType& t : Map.Targets) {
        ASSERT_GE(t.Set, 0) << t.SetName;
        EXPECT_EQ(Photo.GetFrameHigh(t.Set), 4) << t.SetName;
    }
    EXPECT_EQ(Folder.Log(), "");
}

TEST_P(BattleLoad, EveryTargetsPatchOpensItsBreachWhateverFellBefore) {
    Load();
    const TBattle& b = Sources(GetParam());
    if (GetParam() != "P003s") {
        EXPECT_TRUE(Map.Targets.empty());
        return;
    }
    ASSERT_GE(Map.Targets.size(), 5u);
    // The exits the terrain gives once some targets have fallen: their wall hexes open.
    auto expected = [&](const std::set<int>& fallen) {
        std::vector<int32_t> ex(size_t(b.Columns) * size_t(b.Rows));
        auto open = [&](THex h) {
            if (!b.Inside(h)) return false;
            // A negative segment marks a hex that belongs to no target. A fallen segment's hexes
            // count as open although their class is still Walls.
            if (b.SegmentOf[b.Index(h)] >= 0 && fallen.count(b.SegmentOf[b.Index(h)])) return true;
            return Open(b, h);
        };
        for (int r = 0; r < b.Rows; ++r)
            for (int c = 0; c < b.Columns; ++c) {
                THex h{c, r};
                int32_t e = 0;
                if (open(h))
                    for (int d = 1; d <= 6; ++d) {
                        THex n = TBattle::Neighbour(h, d);
                        if (!open(n)) continue;
                        // A way closed now between two open hexes (a cliff) stays closed.
                        bool bothOpenBefore = Open(b, h) && Open(b, n);
                        // The battle's own exits are asked only where both hexes were passable
                        // from the start. A wall hex has none there, so asking about a new breach
                        // would keep it closed for good.
                        if (bothOpenBefore && !(b.Exits(h) & (1 << (d - 1)))) continue;
                        e |= 1 << (d - 1);
                    }
                ex[b.Index(h)] = e;
            }
        return ex;
    };
    // The loaded map is read row by row, the order in which b.Index must number the hexes for the
    // two lists to be comparable.
    auto exits = [&] {
        std::vector<int32_t> ex;
        for (int r = 0; r < Map.Rows; ++r)
            for (int c = 0; c < Map.Columns; ++c) ex.push_back(Map.GetHex(c, r).Exits);
        return ex;
    };
    // With nothing fallen the model must already agree with the map file; otherwise later
    // differences could not be laid to the patches.
    ASSERT_EQ(exits(), expected({}));
    // Every order of the falls of any three targets, and all of them in either direction.
    const int n = int(Map.Targets.size());
    std::vector<std::vector<int>> orders;
    for (int a = 0; a < n; ++a)
        for (int c = 0; c < n; ++c)
            if (c != a) orders.push_back({a, c, (c + 1 + (a == (c + 1) % n)) % n});
    std::vector<int> all;
    for (int i = 0; i < n; ++i) all.push_back(i);
    orders.push_back(all);
    orders.push_back(std::vector<int>(all.rbegin(), all.rend()));
    for (const auto& order : orders) {
        // Each order begins with the map read again, so that breaches from the order before do not
        // stay open.
        Map.LoadMapFile(MapFileName);
        std::set<int> fallen;
        for (int t : order) {
            if (fallen.count(t)) continue;
            Map.TargetFallen(t);
            fallen.insert(t);
            // Comparing after every fall, not just at the end, catches a patch that closes a
            // neighbour's breach even if a later patch would open it again.
            ASSERT_EQ(exits(), expected(fallen)) << "after target " << t;
        }
    }
}

TEST_P(BattleLoad, TheFallenWallsHideTheirBattlements) {
    Load();
    for (const MapTargetType& t : Map.Targets) {
        const MapHexType h = Map.GetHex(t.Column, t.Row);
        // The targets fall one after another on the same loaded map, so this also demands that the
        // falls before it have not opened this target's own hex.
        EXPECT_EQ(h.Exits, 0) << t.SetName;
        EXPECT_EQ(Map.HexClasses[size_t(h.ClassIndex)].Name, "Walls");
        EXPECT_GT(t.MaxStrength, 0);
        EXPECT_EQ(t.ShowOnFall1, -1);
        EXPECT_EQ(t.ShowOnFall2, -1);
        if (t.SetName == "CastleGate") {
            EXPECT_EQ(t.HideOnFall, -1); // the gatehouse stands when its doors are broken
            continue;
        }
        ASSERT_GE(t.HideOnFall, 0);
        ASSERT_LT(size_t(t.HideOnFall), Ground.SceneryItems.size());
        EXPECT_TRUE(Ground.SceneryItems[size_t(t.HideOnFall)].Visible);
        // The index is worked out from the element's address, so t must stay a reference into
        // Map.Targets; with a copy the subtraction would be meaningless.
        const int32_t target = int32_t(&t - Map.Targets.data());
        Map.TargetFallen(target);
        EXPECT_FALSE(Ground.SceneryItems[size_t(t.HideOnFall)].Visible);
        // The hex is fetched again because h is a copy taken before the fall.
        EXPECT_NE(Map.GetHex(t.Column, t.Row).Exits, 0);
    }
}

TEST_P(BattleLoad, TheKeepIsTheDefendersVitalHex) {
    Load();
    if (GetParam() != "P003s") {
        EXPECT_TRUE(Map.VitalHexes.empty());
        return;
    }
    ASSERT_EQ(Map.VitalHexes.size(), 1u);
    const MapVitalType& v = Map.VitalHexes[0];
    const MapHexType h = Map.GetHex(v.Column, v.Row);
    EXPECT_EQ(Map.HexClasses[size_t(h.ClassIndex)].Name, "Keep");
    // Side 2 holds the castle, so the keep must lie in that side's deployment zone. The loaded
    // map's columns and rows count from 0 and go into GetHex unchanged.
    EXPECT_EQ(h.Zone, 2);
    EXPECT_EQ(v.Value, 1);
}

INSTANTIATE_TEST_SUITE_P(Battles, BattleLoad, ::testing::ValuesIn(Battles()));

// ---- The group ----

TEST(BattlefieldsGroup, MakesTheSameBytesOnEveryRun) {
    namespace fs = std::filesystem;
    // The second run writes into an empty folder of its own, so nothing made earlier can stand in
    // for a file it failed to write.
    TTempFolder again;
    ASSERT_EQ(RunMkdata(DATA_GENERATOR_EXE, again.Root.string() + " battlefields"), 0);
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(again.Root)) {
        if (!e.is_regular_file()) continue;
        // The path below the folder's root is the name under which the fixture holds the same file
        // from its own run.
        fs::path rel = fs::relative(e.path(), again.Root);
        EXPECT_EQ(TTempFolder::Read(e.path().string()), FieldFile(rel.string())) << rel;
        ++files;
    }
    // The loop compares only what it finds; this minimum keeps an empty or half-filled folder from
    // passing.
    EXPECT_GT(files, 30u);
}

// A copy of the content with one line of a battle text changed.
fields::TBattle EditedBattle(TTempFolder& content, const std::string& name, const std::string& after,
                             const std::string& insert) {
    // All of the content is copied, not just the one text, because LoadBattle is pointed at the
    // copy's root and reads the battle from there.
    std::filesystem::copy(CONTENT_DIR, content.Root, std::filesystem::copy_options::recursive);
    std::string s = ReadText((content.Root / "battles" / (name + ".txt")).string());
    // The line breaks on both sides make it match a whole line, so a heading quoted inside a
    // comment is not taken for the section.
    size_t at = s.find("\n" + after + "\n");
    EXPECT_NE(at, std::string::npos);
    // The match starts at the line break before the heading, so the search goes on one past it to
    // find the heading's own end. With "[SMOKE]" matched at 10, its line ends at 18 and the next
    // begins at 19.
    at = s.find('\n', at + 1) + 1;
    while (s.compare(at, 1, "!") == 0) at = s.find('\n', at) + 1; // past the comment
    s.insert(at, insert);
    content.Write("battles/" + name + ".txt", s);
    return fields::LoadBattle(content.Root.string() + "/", name);
}

// Makes the battle's sprites, holds its text against the lines that came with them, and returns
// the complaint, or an empty string if there is none. The painting stays outside the try, so an
// error there fails the test instead of passing for the check's answer.
std::string CheckFails(const fields::TBattle& b) {
    fields::TFieldPainter painter(b);
    fields::TBattleSprites sp = fields::MakeBattleSprites(b, painter);
    try {
        fields::CheckBattleText(b, sp.Text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(BattlefieldsGroup, StopsWhenTheSceneryLinesNoLongerFitTheBattlefield) {
    TTempFolder content;
    fields::TBattle b = EditedBattle(content, "P001s", "[STATIC]", "0, 0, 0, 1, 1\n");
    std::string why = CheckFails(b);
    EXPECT_NE(why.find("P001s.txt"), std::string::npos) << why;
    EXPECT_NE(why.find("[STATIC] differs"), std::string::npos) << why;
    // It shows the lines the text should hold.
    EXPECT_NE(why.find("\n" + std::to_string(Sources("P001s").Text.Statics[0].Column) + ", "), std::string::npos);
}

TEST(BattlefieldsGroup, StopsWhenAPatchWouldNotOpenTheBreach) {
    TTempFolder content;
    // A patch row of the first target changed: a wall hex that stays closed.
    fields::TBattle b = EditedBattle(content, "P003s", "[TARGET]", "");
    // The change is made in the loaded battle, not in its text, so the terrain stays as it was and
    // only the patch disagrees with it.
    b.Text.Targets[0].Patch[1][1] = 0;
    std::string why = CheckFails(b);
    EXPECT_NE(why.find("[TARGET] " + b.Text.Targets[0].Set), std::string::npos) << why;
}

TEST(BattlefieldsGroup, StopsWhenSmokeRisesFromNoChimney) {
    TTempFolder content;
    fields::TBattle b = EditedBattle(content, "P002s", "[SMOKE]", "5, 5, 1, 0.1, 10\n");
    // The message quotes the hex of the inserted line, so a complaint about some other smoke line
    // would not satisfy the test.
    EXPECT_NE(CheckFails(b).find("[SMOKE] 5, 5 is at no chimney"), std::string::npos);
}

TEST(BattlefieldsGroup, TheTextsAsTheyAreAgreeWithTheirBattlefields) {
    // The counterpart to the three tests above: with unedited battles the check must stay silent,
    // which shows that their complaints come from the edits.
    for (const std::string& name : Battles()) EXPECT_EQ(CheckFails(Sources(name)), "") << name;
}

} // namespace
