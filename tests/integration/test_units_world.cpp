// The units on the shipped battlefields, through the game's own loop: each battle loaded
// in the order the battle start loads it (ground, map text, units catalogue, the ground's
// finishing step; the ground's views, the map's cells, the armies, the targets and the
// vital hexes), at 800x600, with an army of the test's own that walks two hexes in each of
// the six directions over battle ticks. Frames are saved under the build folder
// (units_world/<battle>_<tick>.png) for looking at.
#include "GameHarness.h"

#include "app/UnitGlobal.h"
#include "battlefield/MapFile.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "menu/UnitMenu.h"
#include "platform/DXDraw.h"
#include "sprites/PhotoKernels.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const StateNames[11] = {"Ready", "Done",  "Fidget1", "Fidget2", "Fidget3", "Walk",
                                    "Melee", "Shoot", "Struck",  "Pierced", "Death"};

// The 16 lines of a type drawn by the open data's sets <prefix>_<State>_<direction>: no
// fidgets (so every run is the same), a walking pace of 1, no effects.
std::vector<std::string> AnimationLines(const std::string& prefix) {
    std::vector<std::string> lines{"0,0,0,0,0,0", "1,1,1,1,1,1",
                                   "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                                   "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"};
    for (const char* state : StateNames) {
        std::string line = ""; // silent
        for (int d = 1; d <= 6; ++d)
            line += "," + prefix + "_" + state + "_" + std::to_string(d) + ",0,0,0,0";
        lines.push_back(line);
    }
    return lines;
}

// A catalogue of the test's own: 1 the Kingdom's infantry, 2 the Order's knights; leader 1
// the Kingdom's marshal; the open data's label sets.
std::vector<std::string> Catalogue() {
    std::vector<std::string> lines{"[ACTIVE]",
                                   "UnitMarker, 0, FontDamageGold, FontDamageRed, 1, 24, BarOwn, "
                                   "BarOther, BarOwnDone, BarOtherDone, BarAmmo",
                                   "0.02, 0.2, 0.8, 0.3, 0.1, 0.3, 3, 75"};
    auto add = [&](const std::string& first, const std::string& prefix) {
        lines.push_back(first);
        for (const std::string& l : AnimationLines(prefix))
            lines.push_back(l);
    };
    add("Infantry, 1, 1, 0, 0, 0, 1, -1, 0, 0, 0", "K_Infantry");
    add("Knights, 4, 2, 0, 0, 0, 1, -1, 0, 0, 0", "O_Knight");
    lines.push_back("[LEADER]");
    lines.push_back("Marshal, 4, 1, 0, 2, 1.1, Banner_K");
    for (const std::string& l : AnimationLines("L_K_Marshal"))
        lines.push_back(l);
    lines.push_back("[WEAPON]");
    lines.push_back("[ARMOR]");
    lines.push_back("[END]");
    return lines;
}

MapUnitRecord Record(int32_t type, int32_t column, int32_t row, int32_t direction,
                     int32_t strength) {
    MapUnitRecord r;
    r.TypeNumber = type;
    r.Column = column + 1; // 1-based in the file
    r.Row = row + 1;
    r.Direction = direction;
    r.Name.SetText("unit");
    r.Strength = strength;
    r.Movement = 20;
    r.Sight = 4;
    r.Experience = 0.5f;
    r.Morale = 1;
    r.AttacksPerTurn = 1;
    r.ShootingRange = 1;
    return r;
}

struct TWalk {
    int32_t Unit = -1;
    int32_t Direction = 0;
    std::pair<int32_t, int32_t> Start, Goal;
};

class UnitsWorld : public ::testing::TestWithParam<const char*> {
protected:
    static std::pair<int32_t, int32_t> Step(std::pair<int32_t, int32_t> h, int32_t d, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            Map.GetNeighbour(h.first, h.second, d, h.first, h.second);
        return h;
    }
    // Open ground of move cost at most 1.5 that every step may leave and enter.
    static bool Open(std::pair<int32_t, int32_t> h) {
        if (!Map.IsInside(h.first, h.second)) return false;
        const MapHexClassInfoType k = Map.GetHexClass(h.first, h.second);
        return Map.GetHex(h.first, h.second).Exits == 63 && k.MoveCost <= 1.5f && k.Height == 0;
    }

    // Six walks, one per direction, from hexes near the centre of the map: the start, the
    // two hexes of the walk and a ring around them open; walks 3 hexes apart.
    static std::vector<TWalk> ChooseWalks() {
        std::vector<TWalk> walks;
        std::vector<std::pair<int32_t, int32_t>> used;
        const std::pair<int32_t, int32_t> centre{Map.Columns / 2, Map.Rows / 2};
        for (int32_t d = 1; d <= 6; ++d) {
            int32_t best = INT32_MAX;
            TWalk chosen;
            for (int32_t r = 2; r < Map.Rows - 2; ++r)
                for (int32_t c = 2; c < Map.Columns - 2; ++c) {
                    const std::pair<int32_t, int32_t> s{c, r}, g = Step(s, d, 2);
                    if (!Open(s) || !Open(Step(s, d, 1)) || !Open(g)) continue;
                    bool apart = true;
                    for (auto u : used)
                        apart = apart && Map.HexDistance(u.first, u.second, c, r) > 3 &&
                                Map.HexDistance(u.first, u.second, g.first, g.second) > 3;
                    const int32_t dist = Map.HexDistance(c, r, centre.first, centre.second);
                    if (apart && dist < best) {
                        best = dist;
                        chosen = {-1, d, s, g};
                    }
                }
            if (best == INT32_MAX) continue;
            walks.push_back(chosen);
            used.push_back(chosen.Start);
            used.push_back(chosen.Goal);
        }
        return walks;
    }

    void SaveFrame(TGameHarness& h, const std::string& battle, const std::string& when) {
        const std::string folder = std::string(VOSTRANE_BUILD_DIR) + "/units_world";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(h.SaveScreenshot(folder + "/" + battle + "_" + when + ".png"));
    }

    // The battlefield of this moment composed from scratch, as the display would show
    // it: the ground in full, the map layer, every unit as it stands now and the labels.
    // All the composition touches is put back, so the game goes on as if it had never
    // been drawn.
    static std::vector<uint32_t> ComposedFromScratch() {
        const std::vector<uint8_t> buffer = Photo.BackBuffer, saveArea = Photo.SaveArea;
        const std::vector<SavedRect> records = Photo.Records, previous = Photo.PreviousSaved;
        const size_t saveNext = Photo.SaveNext;
        const uint8_t mode = Photo.GetRecordMode();
        const TGround ground = Ground;
        const bool redrawMap = Map.GetRedrawMap(), fullRedraw = FullRedraw;
        const std::vector<ActiveDataType> units = Active.Units;
        const std::vector<ActiveSceneryPlaceType> places = Active.SceneryPlaces;

        Ground.SetGroundRedraw(true);
        Map.SetRedrawMap(true);
        Photo.ClearRecords();
        Photo.SetRecordMode(rmDrawOnly);
        Ground.DrawGround();
        Map.DrawMapMarks();
        Photo.SetRecordMode(rmRecordOnly);
        Active.DrawUnits();
        Photo.SetRecordMode(rmSaveAndRecord);
        Active.DrawUnitLabels();

        // Through the surface's depth and the display's gamma, as a shown frame is.
        const int w = Photo.ScreenWidth, hgt = Photo.ScreenHeight;
        const int bits = DXDraw->Surface().BitCount();
        std::vector<uint8_t> row(size_t(w) * 4);
        std::vector<uint32_t> picture(size_t(w) * size_t(hgt));
        TGammaRamp gamma;
        DXDraw->GetGammaRamp(gamma);
        for (int y = 0; y < hgt; ++y) {
            const uint8_t* src = Photo.BackBuffer.data() + size_t(y) * PhotoBufferPitch;
            if (bits == 16)
                PhotoKernels.Bgr24To16(reinterpret_cast<uint16_t*>(row.data()), src, size_t(w));
            else if (bits == 32)
                PhotoKernels.Bgr24To32(row.data(), src, size_t(w));
            else
                std::copy(src, src + size_t(w) * 3, row.begin());
            ConvertSurfaceToRGB32(row.data(), int(row.size()), w, 1, bits, gamma,
                                  picture.data() + size_t(y) * size_t(w));
        }

        Photo.BackBuffer = buffer;
        Photo.SaveArea = saveArea;
        Photo.Records = records;
        Photo.PreviousSaved = previous;
        Photo.SaveNext = saveNext;
        Photo.SetRecordMode(mode);
        Photo.ResetClip();
        Ground = ground;
        Map.SetRedrawMap(redrawMap);
        FullRedraw = fullRedraw;
        Active.Units = units;
        Active.SceneryPlaces = places;
        return picture;
    }

    // The shown frame is the battlefield composed from scratch, pixel for pixel: no piece
    // of an earlier frame (a unit, its banner, a strength bar) is left on the screen and
    // nothing drawn is cut off. A difference is told by its count and its bounds.
    void ExpectLikeComposedFromScratch(TGameHarness& h, const std::string& when) {
        const std::vector<uint32_t> reference = ComposedFromScratch();
        const int w = Photo.ScreenWidth, hgt = Photo.ScreenHeight;
        int64_t wrong = 0;
        int left = w, top = hgt, right = -1, bottom = -1;
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x)
                if (h.ScreenPixel(x, y) != reference[size_t(y) * size_t(w) + size_t(x)]) {
                    ++wrong;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        std::ostringstream where;
        where << wrong << " pixels differ from the battlefield composed from scratch " << when
              << ", within (" << left << ", " << top << ") - (" << right << ", " << bottom
              << ")";
        EXPECT_EQ(wrong, 0) << where.str();
        if (wrong == 0) return;
        // The picture it should have been, beside the saved frames.
        std::vector<uint32_t> reference2 = reference;
        std::swap(h.Backend.LastFrame, reference2);
        std::string name = "reference_" + when;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
        SaveFrame(h, GetParam(), name);
        std::swap(h.Backend.LastFrame, reference2);
    }

    // The painter's order of a full redraw: keys never fall.
    static void ExpectPaintersOrder() {
        const std::vector<ActiveDrawStepType> plan = Active.PlanUnitDrawing(true);
        ASSERT_FALSE(plan.empty());
        for (size_t i = 1; i < plan.size(); ++i)
            EXPECT_LE(Active.DrawKey(Active.Units[size_t(plan[i - 1].Unit)]),
                      Active.DrawKey(Active.Units[size_t(plan[i].Unit)]));
    }
};

TEST_P(UnitsWorld, UnitsStandWalkInEveryDirectionAndArrive) {
    const std::string battle = GetParam();
    TGameHarness h;
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(DXDraw);

    // The test's catalogue in place of the shipped one, and the shipped map file with the
    // test's army (its terrain and targets as shipped).
    std::filesystem::remove(h.FilePath("Data/DAT/Active.dat"));
    WriteDataFile(h.FilePath("Data/DAT/Active.dat"), Catalogue());
    ResetDataReader();
    Map.LoadMapText(battle + ".dat");
    const std::string mapName = MapFileName;
    const std::vector<uint8_t> shipped = ReadFileBytes(h.FilePath("Data/MAP/" + mapName));
    Map.LoadMapFile(mapName); // the cells, to choose the walks on
    const std::vector<TWalk> planned = ChooseWalks();
    ASSERT_EQ(planned.size(), 6u) << "six open walks on " << battle;

    MapFileData data = ReadMapFile(shipped);
    data.Units.clear();
    data.Leaders.clear();
    for (const TWalk& w : planned)
        data.Units.push_back(Record(1, w.Start.first, w.Start.second, w.Direction, 100));
    data.Leaders.push_back(Record(1, planned[0].Start.first, planned[0].Start.second, 1, 10));
    // A knight of the Order stands far from the walks, so no zone of control touches them.
    std::pair<int32_t, int32_t> knight{-1, -1};
    for (int32_t r = 0; r < Map.Rows && knight.first < 0; ++r)
        for (int32_t c = 0; c < Map.Columns && knight.first < 0; ++c) {
            bool far = Open({c, r});
            for (const TWalk& w : planned)
                far = far && Map.HexDistance(c, r, w.Start.first, w.Start.second) > 4 &&
                      Map.HexDistance(c, r, w.Goal.first, w.Goal.second) > 4;
            if (far) knight = {c, r};
        }
    ASSERT_GE(knight.first, 0);
    data.Units.push_back(Record(2, knight.first, knight.second, 4, 80));
    std::filesystem::remove(h.FilePath("Data/MAP/" + mapName));
    WriteFileBytes(h.FilePath("Data/MAP/" + mapName), WriteMapFile(data));

    // The battle's loading, in the battle start's order.
    Menu.SwitchDisplay(800, 600, DXDraw->Display.BitCount);
    ASSERT_EQ(DXDraw->Width(), 800);
    ASSERT_EQ(DXDraw->Height(), 600);
    Ground.LoadGroundText(battle + ".dat");
    ASSERT_GE(Ground.GroundSet, 0);
    Map.LoadMapText(battle + ".dat");
    Active.LoadActive(battle + ".dat");
    ASSERT_EQ(Active.UnitTypes.size(), 2u);
    Ground.StartBirds();
    Ground.LoadGroundViews(MapFileName);
    Map.LoadMapFile(MapFileName);
    Active.LoadBattleUnits(MapFileName);
    Map.CreateTargets();
    Map.CreateVitalHexes();

    Sides[1] = SideInfo{1, 0, 0};
    Sides[2] = SideInfo{4, 0, 0};
    CurrentSide = LocalSide = 1;
    SightLimited = false;
    Active.SetShowStrengthBars(true);
    Active.UpdateVisibility();
    // The view on the walks.
    int64_t sx = 0, sy = 0;
    for (const TWalk& w : planned) {
        sx += Map.HexCentreX(w.Start.first, w.Start.second);
        sy += Map.HexCentreY(w.Start.first, w.Start.second);
    }
    Ground.CentreOn(int32_t(sx / 6), int32_t(sy / 6), 0);
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
    GameState = gsBattle;
    BattleRunning = true;
    h.MouseMove(400, 300); // away from the edges, where the view would scroll

    std::vector<TWalk> walks = planned;
    for (TWalk& w : walks) {
        w.Unit = Map.GetHexUnit(w.Start.first, w.Start.second);
        ASSERT_GE(w.Unit, 0);
        ASSERT_EQ(Active.Units[size_t(w.Unit)].Side, 1);
    }
    EXPECT_EQ(Active.Units[size_t(walks[0].Unit)].Leader,
              Map.GetHexLeader(walks[0].Start.first, walks[0].Start.second));

    h.Tick(3);
    ExpectPaintersOrder();
    SaveFrame(h, battle, "standing");
    ExpectLikeComposedFromScratch(h, "standing");
    // The labels: the strength bars change what is drawn at a unit's feet (a unit well
    // inside the screen).
    const ActiveDataType* first = nullptr;
    for (const TWalk& w : walks) {
        const ActiveDataType& u = Active.Units[size_t(w.Unit)];
        const int32_t x = u.X - Ground.ScrollX, y = u.Y - Ground.ScrollY;
        if (x >= 40 && x < 760 && y >= 50 && y < 580) first = &u;
    }
    ASSERT_NE(first, nullptr);
    const int32_t fx = first->X - Ground.ScrollX, fy = first->Y - Ground.ScrollY;
    std::vector<uint32_t> withBars, without;
    for (int32_t y = fy - 40; y <= fy + 10; ++y)
        for (int32_t x = fx - 30; x <= fx + 30; ++x)
            withBars.push_back(h.ScreenPixel(x, y));
    Active.SetShowStrengthBars(false);
    Ground.SetGroundRedraw(true);
    h.Tick(2);
    for (int32_t y = fy - 40; y <= fy + 10; ++y)
        for (int32_t x = fx - 30; x <= fx + 30; ++x)
            without.push_back(h.ScreenPixel(x, y));
    EXPECT_NE(withBars, without) << "the strength bar shows over the unit";
    Active.SetShowStrengthBars(true);

    for (const TWalk& w : walks) {
        Active.MoveUnit(w.Unit, w.Goal.first, w.Goal.second, false);
        ASSERT_TRUE(Active.Units[size_t(w.Unit)].Walking) << "walk in direction " << w.Direction;
        EXPECT_EQ(Active.Units[size_t(w.Unit)].State, usWalk);
    }
    // Every walk goes its way: the distance to the goal never grows, the unit faces its
    // direction, and all arrive and stand Ready again.
    std::vector<int64_t> lastDistance(walks.size(), INT64_MAX);
    bool allArrived = false;
    for (int tick = 1; tick <= 80 && !allArrived; ++tick) {
        h.Tick();
        ExpectPaintersOrder();
        allArrived = true;
        for (size_t i = 0; i < walks.size(); ++i) {
            const ActiveDataType& u = Active.Units[size_t(walks[i].Unit)];
            const int64_t dx = u.X - Map.HexCentreX(walks[i].Goal.first, walks[i].Goal.second);
            const int64_t dy = u.Y - Map.HexCentreY(walks[i].Goal.first, walks[i].Goal.second);
            EXPECT_LE(dx * dx + dy * dy, lastDistance[i]) << "direction " << walks[i].Direction;
            lastDistance[i] = dx * dx + dy * dy;
            if (u.Walking) {
                EXPECT_EQ(u.Direction, walks[i].Direction);
            }
            allArrived = allArrived && !u.Walking;
        }
        if (tick == 4 || tick == 9) SaveFrame(h, battle, "walking_" + std::to_string(tick));
        ExpectLikeComposedFromScratch(h, "at walking tick " + std::to_string(tick));
    }
    ASSERT_TRUE(allArrived);
    h.Tick(2);
    SaveFrame(h, battle, "arrived");
    ExpectLikeComposedFromScratch(h, "after the arrival");
    for (const TWalk& w : walks) {
        const ActiveDataType& u = Active.Units[size_t(w.Unit)];
        SCOPED_TRACE("direction " + std::to_string(w.Direction));
        EXPECT_EQ(std::make_pair(u.Column, u.Row), w.Goal);
        EXPECT_EQ(u.X, Map.HexCentreX(w.Goal.first, w.Goal.second));
        EXPECT_EQ(u.Y, Map.HexCentreY(w.Goal.first, w.Goal.second));
        EXPECT_EQ(u.State, usReady);
        EXPECT_EQ(Map.GetHexUnit(w.Goal.first, w.Goal.second), w.Unit);
        EXPECT_EQ(Map.GetHexUnit(w.Start.first, w.Start.second), -1);
    }
    // The marshal rode with the first unit.
    const int32_t marshal = Active.Units[size_t(walks[0].Unit)].Leader;
    ASSERT_GE(marshal, 0);
    EXPECT_EQ(Active.Units[size_t(marshal)].Column, walks[0].Goal.first);
    EXPECT_EQ(Active.Units[size_t(marshal)].Row, walks[0].Goal.second);
    EXPECT_EQ(Map.GetHexLeader(walks[0].Goal.first, walks[0].Goal.second), marshal);
}

// The battle as shipped: the shipped catalogue and the battle's own armies, standing and
// then walking (some of the local side's units, a hex each, where a free hex lies on open
// ground beside them), every frame the battlefield composed from scratch.
TEST_P(UnitsWorld, TheShippedArmiesStandAndWalk) {
    const std::string battle = GetParam();
    TGameHarness h;
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(DXDraw);
    Menu.SwitchDisplay(800, 600, DXDraw->Display.BitCount);
    ASSERT_EQ(DXDraw->Width(), 800);
    Ground.LoadGroundText(battle + ".dat");
    ASSERT_GE(Ground.GroundSet, 0);
    Map.LoadMapText(battle + ".dat");
    Active.LoadActive(battle + ".dat");
    ASSERT_GE(Active.UnitTypes.size(), 12u) << "the shipped catalogue";
    Ground.StartBirds();
    Ground.LoadGroundViews(MapFileName);
    Map.LoadMapFile(MapFileName);
    Active.LoadBattleUnits(MapFileName);
    Map.CreateTargets();
    Map.CreateVitalHexes();
    int32_t sides[3] = {0, 0, 0};
    for (const ActiveDataType& u : Active.Units)
        if (u.Side == 1 || u.Side == 2) ++sides[u.Side];
    ASSERT_GT(sides[1], 0) << battle << " has an army of side 1";
    ASSERT_GT(sides[2], 0) << battle << " has an army of side 2";

    Sides[1] = SideInfo{1, 0, 0};
    Sides[2] = SideInfo{4, 0, 0};
    CurrentSide = LocalSide = 1;
    SightLimited = false;
    Active.SetShowStrengthBars(true);
    Active.UpdateVisibility();
    GameState = gsBattle;
    BattleRunning = true;
    h.MouseMove(400, 300);

    // Each side's army where it stands.
    for (int32_t side = 1; side <= 2; ++side) {
        const auto first = std::find_if(Active.Units.begin(), Active.Units.end(),
                                        [&](const ActiveDataType& u) {
                                            return u.Side == side && u.Alive && !u.IsTarget;
                                        });
        ASSERT_NE(first, Active.Units.end());
        Ground.CentreOn(first->X, first->Y, 0);
        Ground.SetGroundRedraw(true);
        Map.SetRedrawMap(true);
        h.Tick(3);
        SaveFrame(h, battle, "army_side" + std::to_string(side));
        ExpectLikeComposedFromScratch(h, "with side " + std::to_string(side) + "'s army standing");
    }

    // Up to four of the local side's units near the first that can walk, a hex each.
    std::vector<int32_t> walkers;
    std::vector<std::pair<int32_t, int32_t>> goals;
    for (int32_t i = 0; i < Active.GetUnitCount() && walkers.size() < 4; ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (u.Side != 1 || !u.Alive || u.IsLeader || u.IsTarget) continue;
        if (!walkers.empty()) {
            const ActiveDataType& lead = Active.Units[size_t(walkers[0])];
            if (std::abs(u.X - lead.X) > 300 || std::abs(u.Y - lead.Y) > 200) continue;
        }
        for (int32_t d = 1; d <= 6; ++d) {
            const std::pair<int32_t, int32_t> g = Step({u.Column, u.Row}, d, 1);
            if (!Open(g) || Map.GetHexUnit(g.first, g.second) >= 0 ||
                Map.GetHexLeader(g.first, g.second) >= 0 ||
                std::find(goals.begin(), goals.end(), g) != goals.end())
                continue;
            Active.MoveUnit(i, g.first, g.second, false);
            if (!Active.Units[size_t(i)].Walking) continue;
            walkers.push_back(i);
            goals.push_back(g);
            break;
        }
    }
    ASSERT_FALSE(walkers.empty()) << "a unit of " << battle << " that can walk";
    const ActiveDataType& lead = Active.Units[size_t(walkers[0])];
    Ground.CentreOn(lead.X, lead.Y, 0);
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
    bool walking = true;
    for (int tick = 1; tick <= 80 && walking; ++tick) {
        h.Tick();
        walking = std::any_of(walkers.begin(), walkers.end(),
                              [](int32_t i) { return Active.Units[size_t(i)].Walking; });
        if (tick == 4) SaveFrame(h, battle, "army_walking_4");
        ExpectLikeComposedFromScratch(h, "with its army walking, tick " + std::to_string(tick));
    }
    EXPECT_FALSE(walking);
    for (size_t k = 0; k < walkers.size(); ++k) {
        const ActiveDataType& u = Active.Units[size_t(walkers[k])];
        EXPECT_EQ(std::make_pair(u.Column, u.Row), goals[k]) << u.Name;
    }
    h.Tick(2);
    SaveFrame(h, battle, "army_arrived");
    ExpectLikeComposedFromScratch(h, "with its army arrived");
}

INSTANTIATE_TEST_SUITE_P(ShippedBattles, UnitsWorld, ::testing::Values("P001s", "P002s", "P003s"));

} // namespace
