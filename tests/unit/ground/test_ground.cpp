// The ground: the text sections of a battle file and the starting views of a map file,
// edge scrolling and its bounds, centring, the animated pieces and smoke sources of the
// tick, the scenery over units in hex order, and the calls the map makes to the ground.
#include "GroundFixture.h"

#include "data/UnitErrors.h"
#include "data/UnitRandom.h"

namespace {

// A paletted picture of the size, all index 0 (the encoder fills the pixels).
TSequenceFrame Picture(int w, int h) {
    // Only the size matters to the tests that use this: the ground's tile counts are its picture's
    // width and height divided by 64 and 48, so 640 x 500 gives 10 x 10.
    TSequenceFrame f;
    f.Width = w;
    f.Height = h;
    return f;
}

// Map, Ground and the settings are globals that outlive a test, so this suite relies on
// GroundTest::SetUp to reset them before each one.
class GroundText : public GroundTest {};

// One text holds each section once, with the odd lines the reader must cope with mixed in. Section
// names match in either case and with blanks around them, as "  [ground]  " and "[Static]" show.
TEST_F(GroundText, EverySectionOfABattleFile) {
    Folder.WriteSequence("Field", {Picture(640, 500)});
    Folder.WriteSequence("Scenery", {SolidFrame(4, 4, 0, 0, {1, 1, 1})});
    Folder.WriteSequence("Mill", {SolidFrame(4, 4, 0, 0, {1, 1, 1}), SolidFrame(4, 4, 0, 0, {2, 2, 2})});
    Folder.WriteSequence("River", {SolidFrame(4, 4, 0, 0, {1, 1, 1})});
    Folder.WriteSequence("Lake", {SolidFrame(4, 4, 0, 0, {1, 1, 1})});
    Folder.WriteSequence("Odd", {SolidFrame(4, 4, 0, 0, {1, 1, 1})});
    // One character more than the 128 a name may hold, so the cut shows in the result.
    const std::string longName(129, 'n');
    WriteText(DatFolder + "B01.dat",
              {
                  "A line before any section",
                  "[END]", // no section seen yet: not the end
                  "  [ground]  ",
                  "Field, 7, Scenery, The Battle by the Mill",
                  "! a comment",
                  "",
                  "[BACK]",
                  "Mill, 0, 300, 200",
                  "River, 1, 64, 100, 500, 220, 2, -1",
                  "Lake, 2, 10, 20, 30, 40, 5, 6",
                  "Odd, 5, 1, 2, 3", // an unknown kind: its set and nothing more
                  longName + ", 0, 1, 1",
                  "[Static]",
                  "3, 4, 1, 150, 170",
                  "[DESC]",
                  "First line, with a comma",
                  "",
                  "  Indented  ",
                  "! not a line of the description",
                  "",
                  "Last line",
                  "[SMOKE]",
                  "100, 120, 1, 0.25, 8",
                  "200, 220, 0, , x", // empty and malformed numbers read as 0
                  "[BIRD]",
                  "3, 2",
                  "10, 20",
                  "30, 40",
                  "[END]",
                  "[STATIC]",
                  "9, 9, 9, 9, 9", // after the end: not read
              });
    // A leftover scroll from an earlier battle. Without it the check for 0 at the end would pass
    // even if the load forgot to reset the view.
    Ground.ScrollX = 500;
    Ground.LoadGroundText("B01.dat");

    EXPECT_EQ(Ground.GroundName, "Field");
    ASSERT_GE(Ground.GroundSet, 0);
    // The ground picture is registered without its mask, while the scenery set below keeps one
    // because it is drawn over units with transparent parts.
    EXPECT_FALSE(Photo.Sets[size_t(Ground.GroundSet)].KeepMask);
    EXPECT_TRUE(Photo.Sets[size_t(Ground.GroundSet)].Loaded);
    EXPECT_EQ(Ground.TilesX, 10);
    EXPECT_EQ(Ground.TilesY, 10); // 500 div 48
    EXPECT_EQ(Ground.GroundNumber, 7);
    EXPECT_EQ(Ground.SceneryName, "Scenery");
    ASSERT_GE(Ground.ScenerySet, 0);
    EXPECT_TRUE(Photo.Sets[size_t(Ground.ScenerySet)].KeepMask);
    EXPECT_EQ(Ground.BattleTitle, "The Battle by the Mill");

    // A piece of unknown kind and a piece whose sprite set is missing both keep their entry, so
    // the indexes follow the order of the lines in the text.
    ASSERT_EQ(Ground.BackItems.size(), 5u);
    const GroundBackType& mill = Ground.BackItems[0];
    EXPECT_EQ(mill.Name, "Mill");
    // Registering a name a second time gives back the index it already has, which lets the test
    // ask the sprite store for the expected number.
    EXPECT_EQ(mill.Set, Photo.AddPhotoSet("Mill", true, false));
    EXPECT_EQ(mill.Kind, bkAnimated);
    EXPECT_EQ(mill.Left, 300);
    EXPECT_EQ(mill.Top, 200);
    EXPECT_EQ(mill.Frame, 0);
    const GroundBackType& river = Ground.BackItems[1];
    EXPECT_EQ(river.Kind, bkMaskedTexture);
    EXPECT_EQ((std::array{river.Left, river.Top, river.Right(), river.Bottom, river.SpeedX, river.SpeedY}),
              (std::array{64, 100, 500, 220, 2, -1}));
    EXPECT_EQ(river.WrapX, 0);
    EXPECT_EQ(river.WrapY, 0);
    const GroundBackType& lake = Ground.BackItems[2];
    EXPECT_EQ(lake.Kind, bkOpaqueTexture);
    EXPECT_EQ((std::array{lake.Left, lake.Top, lake.Right(), lake.Bottom, lake.SpeedX, lake.SpeedY}),
              (std::array{10, 20, 30, 40, 5, 6}));
    // For kind 5 the numbers 1, 2, 3 on its line are not taken over: the position stays 0,
    // although the set is registered as for the other kinds.
    const GroundBackType& odd = Ground.BackItems[3];
    EXPECT_EQ(odd.Kind, 5);
    EXPECT_GE(odd.Set, 0);
    EXPECT_EQ((std::array{odd.Left, odd.Top, odd.Frame, odd.Bottom}), (std::array{0, 0, 0, 0}));
    EXPECT_EQ(Ground.BackItems[4].Name, std::string(128, 'n')) << "names are cut to 128 characters";
    EXPECT_EQ(Ground.BackItems[4].Set, -1) << "no such sprite set";

    ASSERT_EQ(Ground.SceneryItems.size(), 1u);
    const GroundStaticType& s = Ground.SceneryItems[0];
    EXPECT_EQ((std::array{s.Column, s.Row, s.Frame, s.X, s.Y}), (std::array{3, 4, 1, 150, 170}));
    EXPECT_TRUE(s.Visible);

    // Within the description a blank line counts as a line and a comma does not split one. Blanks
    // at both ends are trimmed, and a line starting with "!" is dropped here as in the other
    // sections.
    const std::vector<std::string> description = {"First line, with a comma", "", "Indented", "", "Last line"};
    EXPECT_EQ(Ground.Description, description);
    ASSERT_EQ(Ground.GetDescriptionCount(), 5);
    EXPECT_EQ(Ground.GetDescriptionLine(0), "First line, with a comma");
    EXPECT_EQ(Ground.GetDescriptionLine(4), "Last line");
    // With five lines the valid indexes are 0 to 4. One past the end and -1 both give an empty
    // string, so a caller may ask beyond the text.
    EXPECT_EQ(Ground.GetDescriptionLine(5), "");
    EXPECT_EQ(Ground.GetDescriptionLine(-1), "");

    ASSERT_EQ(Ground.SmokeSources.size(), 2u);
    const GroundSmokeType& a = Ground.SmokeSources[0];
    // The countdown starts at the full period, so a new source waits 8 step ticks before its first
    // try.
    EXPECT_EQ((std::array{a.X, a.Y, a.Period, a.Countdown}), (std::array{100, 120, 8, 8}));
    EXPECT_TRUE(a.Active);
    EXPECT_FLOAT_EQ(a.Chance, 0.25f);
    const GroundSmokeType& b = Ground.SmokeSources[1];
    EXPECT_EQ((std::array{b.X, b.Y, b.Period, b.Countdown}), (std::array{200, 220, 0, 0}));
    EXPECT_FALSE(b.Active);
    EXPECT_EQ(b.Chance, 0.0f);

    // The first line of the section gives the two single numbers; the lines after it, up to the
    // next section, are points.
    EXPECT_EQ(Ground.BirdA, 3);
    EXPECT_EQ(Ground.BirdB, 2);
    EXPECT_EQ(Ground.BirdPoints, (std::vector<std::pair<int32_t, int32_t>>{{10, 20}, {30, 40}}));

    EXPECT_EQ(Ground.ScrollX, 0);
    EXPECT_EQ(Ground.ScrollY, 0);
    EXPECT_TRUE(Ground.Redraw);
    EXPECT_TRUE(Ground.RedrawnThisFrame);
}

// Both files are named B01.dat and differ only in their folder. The second has no section but the
// description, so whatever else is found after it could only be left over from the first battle.
TEST_F(GroundText, ALoadReplacesThePreviousBattleAndAUserBattleReadsItsOwnFolder) {
    Folder.WriteSequence("Field", {Picture(640, 480)});
    WriteText(DatFolder + "B01.dat", {"[GROUND]", "Field,1,,Title", "[STATIC]", "1,1,1,1,1", "[DESC]", "Text",
                                      "[SMOKE]", "1,1,1,0.5,2", "[BIRD]", "1,1", "5,5"});
    Ground.LoadGroundText("B01.dat");
    EXPECT_EQ(Ground.ScenerySet, -1) << "an empty scenery name registers nothing";
    ASSERT_EQ(Ground.SceneryItems.size(), 1u);

    UserBattle = true;
    // WriteText also resets the data reader, which caches by name; otherwise the second load could
    // see the first text again.
    WriteText(UserFolder + "B01.dat", {"[DESC]", "", "Mine", "[END]"});
    Ground.LoadGroundText("B01.dat");
    EXPECT_EQ(Ground.GroundName, "");
    EXPECT_EQ(Ground.GroundSet, -1);
    EXPECT_EQ(Ground.TilesX, 0);
    EXPECT_TRUE(Ground.SceneryItems.empty());
    EXPECT_TRUE(Ground.SmokeSources.empty());
    EXPECT_TRUE(Ground.BirdPoints.empty());
    EXPECT_EQ(Ground.BirdA, 0);
    EXPECT_EQ(Ground.Description, (std::vector<std::string>{"", "Mine"}));
}

TEST_F(GroundText, MissingFileAndMissingPicture) {
    // A missing text file is an error for the caller, but a missing picture named inside a text is
    // not: the load goes on with set -1 and 0 tiles.
    EXPECT_THROW(Ground.LoadGroundText("None.dat"), EInOutError);
    WriteText(DatFolder + "B02.dat", {"[GROUND]", "Nowhere,1,AlsoNowhere,T"});
    Ground.LoadGroundText("B02.dat");
    EXPECT_EQ(Ground.GroundSet, -1);
    EXPECT_EQ(Ground.ScenerySet, -1);
    EXPECT_EQ(Ground.TilesX, 0);
    EXPECT_EQ(Ground.TilesY, 0);
    EXPECT_NE(Folder.Log().find("Nowhere"), std::string::npos) << "the sprite store reports the missing set";
    // Drawing and ticking a ground without a picture is harmless.
    Ground.DrawGround();
    // With 0 x 0 tiles and no set, the tick and both drawing calls must still return normally.
    Ground.GroundTick();
    Ground.DrawSceneryAfter(0, 0);
}

// ---- Starting views ----

class GroundViews : public GroundTest {};

// Builds the bytes of a 20 x 15 map whose only varying part is its list of starting views. The
// exits need one entry per hex, hence 300.
std::vector<uint8_t> MapWithViews(const std::vector<MapHexValue>& views) {
    MapFileData d;
    d.Columns = 20;
    d.Rows = 15;
    d.Exits.assign(300, 63);
    d.StartViews = views;
    return WriteMapFile(d);
}

// The file counts columns and rows from 1 and the ground from 0, so {1, 3, 2} becomes side 1,
// column 2, row 1. The view with column INT32_MIN names no hex: it is logged and left out, so four
// views in the file give three, and entry 2 is the file's fourth.
TEST_F(GroundViews, ReadFromTheMapFileCountingFromOne) {
    WriteFileBytes(MapFolder + "B01.map", MapWithViews({{1, 3, 2}, {2, 10, 8}, {1, INT32_MIN, 4}, {2, 1, 1}}));
    Ground.Redraw = false;
    Ground.LoadGroundViews("B01.map");
    ASSERT_EQ(Ground.StartViews.size(), 3u);
    EXPECT_EQ((std::array{Ground.StartViews[0].Side, Ground.StartViews[0].Column, Ground.StartViews[0].Row}),
              (std::array{1, 2, 1}));
    EXPECT_EQ((std::array{Ground.StartViews[1].Side, Ground.StartViews[1].Column, Ground.StartViews[1].Row}),
              (std::array{2, 9, 7}));
    EXPECT_EQ(Ground.StartViews[2].Column, 0);
    EXPECT_TRUE(Ground.Redraw);
    EXPECT_NE(Folder.Log().find("starting views name no hex"), std::string::npos);

    // A user battle takes its map from the user folder, and an empty list there still replaces the
    // three views held so far.
    UserBattle = true;
    WriteFileBytes(UserFolder + "B01.map", MapWithViews({}));
    Ground.LoadGroundViews("B01.map");
    EXPECT_TRUE(Ground.StartViews.empty());
}

// A load that throws must leave the earlier views alone, so one good view is loaded first and
// counted again after each failure.
TEST_F(GroundViews, ABrokenSectionIsAnErrorAndKeepsTheViews) {
    WriteFileBytes(MapFolder + "Good.map", MapWithViews({{1, 3, 2}}));
    Ground.LoadGroundViews("Good.map");
    ASSERT_EQ(Ground.StartViews.size(), 1u);

    std::vector<uint8_t> bytes = MapWithViews({{1, 3, 2}, {2, 4, 4}});
    // Bytes 40 to 43 hold, low byte first, the offset of the starting views section, and that
    // section begins with its count. A change to the map file's header has to be followed here.
    const uint32_t at = uint32_t(bytes[40] | bytes[41] << 8 | bytes[42] << 16 | bytes[43] << 24);
    // Works on a fresh copy each time, so one case cannot spoil the next. The count goes through
    // uint32_t so that a negative one splits into bytes too: -1 becomes four bytes of 255.
    auto withCount = [&](int32_t count) {
        std::vector<uint8_t> b = bytes;
        for (int i = 0; i < 4; ++i) b[at + uint32_t(i)] = uint8_t(uint32_t(count) >> (8 * i));
        return b;
    };
    // Both counts promise far more views than the file has bytes for. INT32_MAX also catches a
    // size check whose multiplication would overflow in 32 bits.
    for (int32_t count : {1000000, INT32_MAX}) {
        SCOPED_TRACE(count);
        WriteFileBytes(MapFolder + "Bad.map", withCount(count));
        EXPECT_THROW(Ground.LoadGroundViews("Bad.map"), EMapFileError);
        EXPECT_EQ(Ground.StartViews.size(), 1u);
    }
    // Cut just before byte 40, so the file ends where the offset of the views should start.
    std::vector<uint8_t> shortFile(bytes.begin(), bytes.begin() + 40);
    WriteFileBytes(MapFolder + "Short.map", shortFile);
    EXPECT_THROW(Ground.LoadGroundViews("Short.map"), EMapFileError);
    // A file that is not there raises the file error, not the map format error, so callers can
    // tell the two apart.
    EXPECT_THROW(Ground.LoadGroundViews("Missing.map"), EInOutError);
    EXPECT_EQ(Ground.StartViews.size(), 1u);

    // A count below 0 is no broken section: it holds no views.
    WriteFileBytes(MapFolder + "None.map", withCount(-1));
    Ground.LoadGroundViews("None.map");
    EXPECT_TRUE(Ground.StartViews.empty());
}

// ---- Scrolling ----

class GroundScroll : public GroundTest {};

// The picture is 30 x 30 tiles, 1920 x 1440 pixels. On the 800 x 600 screen the largest scroll is
// therefore 1920 - 800 = 1120 across and 1440 - 600 = 840 down, and neither is a whole number of
// tiles.
TEST_F(GroundScroll, TheMouseAtAnEdgeMovesTheViewByATileUntilTheGroundEnds) {
    Folder.WriteSequence("Big", {Picture(1920, 1440)});
    WriteText(DatFolder + "B.dat", {"[GROUND]", "Big,0,,"});
    Ground.LoadGroundText("B.dat");
    ASSERT_EQ(Ground.TilesX, 30);
    ASSERT_EQ(Ground.TilesY, 30);

    // Right edge: 64 a tick up to 1088, then the last step stops at 1120.
    MouseX = 799;
    // Both redraw flags are cleared before each tick, so each of the 17 steps has to set them
    // itself: the map is drawn over the ground and must follow its scroll.
    for (int32_t want = 64; want <= 1088; want += 64) {
        Ground.Redraw = false;
        Map.SetRedrawMap(false);
        Ground.GroundTick();
        ASSERT_EQ(Ground.ScrollX, want);
        ASSERT_TRUE(Ground.Redraw);
        ASSERT_TRUE(Map.GetRedrawMap());
    }
    // A full step would reach 1088 + 64 = 1152, beyond the bound, so only 32 pixels are left to
    // move.
    Ground.GroundTick();
    EXPECT_EQ(Ground.ScrollX, 1120);
    Ground.Redraw = false;
    Map.SetRedrawMap(false);
    Ground.GroundTick();
    EXPECT_EQ(Ground.ScrollX, 1120);
    EXPECT_FALSE(Ground.Redraw) << "no move, no redraw";
    EXPECT_FALSE(Map.GetRedrawMap());
    EXPECT_EQ(Ground.ScrollY, 0);

    // Bottom edge: 48 a tick to 840; then both edges back to 0.
    MouseX = 400;
    MouseY = 599;
    // Thirty steps of 48 would be 1440 pixels, well past 840, so the loop proves the bound holds
    // and not just that it is reached.
    for (int i = 0; i < 30; ++i) Ground.GroundTick();
    EXPECT_EQ(Ground.ScrollY, 840);
    EXPECT_EQ(Ground.ScrollX, 1120);
    MouseX = 0;
    MouseY = 0;
    // The corner moves both axes in the same tick. Steps count from the bounded position without
    // snapping to a tile: 1120 - 64 = 1056 and 840 - 48 = 792.
    Ground.GroundTick();
    EXPECT_EQ(Ground.ScrollX, 1056);
    EXPECT_EQ(Ground.ScrollY, 792);
    for (int i = 0; i < 30; ++i) Ground.GroundTick();
    EXPECT_EQ(Ground.ScrollX, 0);
    EXPECT_EQ(Ground.ScrollY, 0);

    // Only the outermost pixels scroll.
    for (auto [x, y] : {std::pair{1, 1}, {798, 598}, {400, 300}}) {
        MouseX = uint16_t(x);
        MouseY = uint16_t(y);
        Ground.GroundTick();
        EXPECT_EQ(Ground.ScrollX, 0) << x;
        EXPECT_EQ(Ground.ScrollY, 0) << y;
    }
}

// Setting the tile counts directly is enough here, since the bounds depend on them and the screen
// size, not on a loaded picture. SetUp leaves the mouse in the middle, so the tick only corrects
// the position.
TEST_F(GroundScroll, AScrollOutsideTheGroundIsBroughtBackAndANarrowGroundScrollsNegative) {
    Ground.TilesX = 30;
    Ground.TilesY = 30;
    for (auto [x, y, wantX, wantY] : {std::array{5000, 5000, 1120, 840}, {-300, -7, 0, 0}, {INT32_MAX, INT32_MIN, 1120, 0},
                                      {INT32_MIN, INT32_MAX, 0, 840}}) {
        // Stores the position as given; the next tick brings it back. The INT32 limits check that
        // this correction does not overflow.
        Ground.SetScroll(x, y);
        EXPECT_EQ(Ground.ScrollX, x) << "SetScroll does not clamp";
        Ground.GroundTick();
        EXPECT_EQ(Ground.ScrollX, wantX);
        EXPECT_EQ(Ground.ScrollY, wantY);
    }
    // A ground 640 x 960 on the 800 x 600 screen: its right edge is kept at the screen's.
    Ground.TilesX = 10;
    Ground.TilesY = 20;
    // The largest scroll across is 640 - 800 = -160, below the usual lowest value of 0. The bound
    // at the ground's right end wins, so even a start at 0 ends at -160.
    Ground.SetScroll(0, 0);
    MouseX = 799;
    for (int i = 0; i < 3; ++i) {
        Ground.GroundTick();
        EXPECT_EQ(Ground.ScrollX, -160);
        EXPECT_EQ(Ground.ScrollY, 0);
    }
    MouseX = 0;
    // The left edge asks for a step to the left, but the bounds lead back to -160. Redraw follows
    // a real change of position, not the attempt, so it stays false.
    Ground.Redraw = false;
    Ground.GroundTick();
    EXPECT_EQ(Ground.ScrollX, -160);
    EXPECT_FALSE(Ground.Redraw);
}

// The pause stops scrolling and animation alike, and only while a network game runs and the pause
// count is above 0; each of the two alone lets the tick go on.
TEST_F(GroundScroll, APausedNetworkGameStandsStill) {
    Ground.TilesX = Ground.TilesY = 30;
    GroundBackType b;
    b.Set = AddSet("Anim", {SolidFrame(2, 2, 0, 0, {1, 1, 1}), SolidFrame(2, 2, 0, 0, {2, 2, 2})});
    Ground.BackItems = {b};
    MouseX = 799;
    NetGameRunning = true;
    PauseCount = 1;
    Ground.GroundTick();
    EXPECT_EQ(Ground.ScrollX, 0);
    EXPECT_EQ(Ground.BackItems[0].Frame, 0);
    PauseCount = 0;
    Ground.GroundTick();
    EXPECT_EQ(Ground.ScrollX, 64);
    EXPECT_EQ(Ground.BackItems[0].Frame, 1);
    NetGameRunning = false;
    PauseCount = 1; // a pause counts only in a network game
    Ground.GroundTick();
    EXPECT_EQ(Ground.ScrollX, 128);
}

// The wanted scroll is the point less half the screen, a = X - 400 and b = Y - 300. If the present
// scroll is within the tolerance of it on both axes nothing moves; otherwise both axes are snapped
// down to a tile and then kept in bounds.
TEST_F(GroundScroll, CentreOnWithinToleranceSnappingAndBounds) {
    Ground.TilesX = Ground.TilesY = 30;
    // Tolerance 40 on 800 x 600: 320 and 240 pixels. (1000, 700) gives a = 600, b = 400.
    Ground.SetScroll(600, 640);
    Ground.Redraw = false;
    Map.SetRedrawMap(false);
    Ground.CentreOn(1000, 700, FollowTolerance);
    EXPECT_EQ(Ground.ScrollX, 600);
    EXPECT_EQ(Ground.ScrollY, 640) << "b = 400 lies within 240 of 640";
    EXPECT_FALSE(Ground.Redraw);
    // One pixel more puts Y at 241 from b = 400, outside the tolerance. X was exactly right at 600
    // but moves as well, to 9 x 64 = 576, while Y goes to 8 x 48 = 384.
    Ground.SetScroll(600, 641);
    Ground.CentreOn(1000, 700, FollowTolerance);
    EXPECT_EQ(Ground.ScrollX, 576) << "600 snapped to the tile";
    EXPECT_EQ(Ground.ScrollY, 384);
    EXPECT_TRUE(Ground.Redraw);
    EXPECT_TRUE(Map.GetRedrawMap());

    struct TCase {
        int32_t X, Y, WantX, WantY;
    };
    // The second case gives a = 127 and b = 95, each one pixel short of the second tile, so it
    // shows snapping down and not to the nearest. The last two would overflow if half the screen
    // were subtracted in plain 32 bits.
    const TCase cases[] = {
        {470, 300, 64, 0},        // a = 70 snaps to 64
        {400 + 127, 300 + 95, 64, 48},
        {0, 0, 0, 0},             // a = -400: raised to 0
        {5000, 5000, 1120, 840},  // kept on the ground
        {INT32_MAX, INT32_MIN, 1120, 0},
        {INT32_MIN, INT32_MAX, 0, 840},
    };
    for (const TCase& c : cases) {
        // A start at -1, -1 matches none of the wanted positions, so with tolerance 0 each case
        // really moves the view.
        Ground.SetScroll(-1, -1);
        Ground.CentreOn(c.X, c.Y, 0);
        EXPECT_EQ(Ground.ScrollX, c.WantX) << c.X;
        EXPECT_EQ(Ground.ScrollY, c.WantY) << c.Y;
    }
    // Tolerance 0 still leaves a view that is exactly centred.
    Ground.SetScroll(470 - 400, 0);
    // The scroll is already a = 70, so it is left there and not snapped to 64; snapping belongs to
    // a move only.
    Ground.CentreOn(470, 300, 0);
    EXPECT_EQ(Ground.ScrollX, 70);
    // A ground narrower than the screen.
    Ground.TilesX = 10;
    // Here a = 1600 lies far beyond the ground, and the bound is again 640 - 800 = -160.
    Ground.CentreOn(2000, 300, 0);
    EXPECT_EQ(Ground.ScrollX, -160);
}

// A starting view is a side, a column and a row. The grid must exist first because the map
// supplies the hex centre that is then centred on with the rules above.
TEST_F(GroundScroll, CentreOnStartFollowsTheLocalSidesViews) {
    Ground.TilesX = Ground.TilesY = 30;
    MakeGrid(Map, 40, 40);
    Ground.StartViews = {{2, 30, 30}, {1, 20, 21}, {2, 5, 5}};
    LocalSide = 1;
    Ground.SetScroll(999, 999);
    Ground.CentreOnStart();
    // Hex (20, 21): centre (20 x 48 + 48, 21 x 36 + 24) = (1008, 780); a = 608, b = 480.
    EXPECT_EQ(Ground.ScrollX, 576);
    EXPECT_EQ(Ground.ScrollY, 480);
    LocalSide = 2; // two views: the last one decides
    // Hex (5, 5) has its centre at (288, 204), which is less than half a screen from the corner,
    // so both axes are raised to 0. The first view of side 2, hex (30, 30), would have given a
    // scroll far from 0.
    Ground.CentreOnStart();
    EXPECT_EQ(Ground.ScrollX, 0);
    EXPECT_EQ(Ground.ScrollY, 0);
    LocalSide = 3; // none: the corner
    Ground.SetScroll(999, 999);
    Ground.CentreOnStart();
    EXPECT_EQ(Ground.ScrollX, 0);
    EXPECT_EQ(Ground.ScrollY, 0);
}

// ---- The tick's animation and smoke ----

TEST_F(GroundScroll, AnimatedPiecesCycleAndTexturesMoveOnlyWithDetails) {
    // Three frames, so five ticks run 1, 2, 0, 1, 2: the frame moves on by one and returns to 0
    // after the last.
    GroundBackType anim;
    anim.Kind = bkAnimated;
    anim.Set = AddSet("Anim3", {SolidFrame(2, 2, 0, 0, {1, 1, 1}), SolidFrame(2, 2, 0, 0, {2, 2, 2}),
                                SolidFrame(2, 2, 0, 0, {3, 3, 3})});
    GroundBackType river;
    // The texture needs no sprite set here, as the tick only changes its offsets. The speed is
    // subtracted: after five ticks 3 gives -15 and -2 gives 10. The piece of kind 7 has a speed
    // too but stays put.
    river.Kind = bkMaskedTexture;
    river.SpeedX = 3;
    river.SpeedY = -2;
    GroundBackType odd;
    odd.Kind = 7;
    odd.SpeedX = 5;
    Ground.BackItems = {anim, river, odd};
    std::vector<int32_t> frames;
    for (int i = 0; i < 5; ++i) {
        Ground.GroundTick();
        frames.push_back(Ground.BackItems[0].Frame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 0, 1, 2}));
    EXPECT_EQ(Ground.BackItems[1].WrapX, -15);
    EXPECT_EQ(Ground.BackItems[1].WrapY, 10);
    EXPECT_EQ(Ground.BackItems[2].WrapX, 0);
    Settings.Details = 0;
    // The sixth tick takes the animation from frame 2 back to 0, while the texture keeps the
    // offset it had.
    Ground.GroundTick();
    EXPECT_EQ(Ground.BackItems[0].Frame, 0) << "the animation runs without details too";
    EXPECT_EQ(Ground.BackItems[1].WrapX, -15);
    // The offsets wrap instead of overflowing.
    Settings.Details = 1;
    // Subtracting 3 from INT32_MIN + 1 goes two below the smallest value and comes round to
    // INT32_MAX - 1. Plain signed arithmetic would be undefined here, so the tick has to subtract
    // as unsigned.
    Ground.BackItems[1].WrapX = INT32_MIN + 1;
    Ground.GroundTick();
    EXPECT_EQ(Ground.BackItems[1].WrapX, INT32_MAX - 1);
}

// The sources are also stepped by a model written out in the test, and both are compared after
// each tick. The values of a source are its place, active flag, chance, period and countdown.
TEST_F(GroundScroll, SmokeSourcesToggleOnStepTicksWithTheGamesGenerator) {
    Ground.SmokeSources = {
        {10, 10, true, 0.5f, 3, 3},
        {20, 20, false, 1.0f, 0, 0},  // changes whenever it is tried
        {30, 30, true, 0.0f, 1, 1},   // never changes
        {40, 40, false, 0.3f, -2, 2}, // a negative period is tried again at once
    };
    // Copied before the first tick, so the model and the ground start from the same state.
    std::vector<GroundSmokeType> want = Ground.SmokeSources;
    RandSeed = 12345;
    uint32_t state = 12345;
    for (int tick = 0; tick < 90; ++tick) {
        // The tick reads this global; every third of the 90 ticks is a step tick, and on the
        // others no source may change or draw a number.
        StepTick = tick % 3 == 2;
        Ground.GroundTick();
        if (StepTick)
            for (GroundSmokeType& s : want) {
                // Held at 0, so a period of 0 or -2 is due at the next step tick. With period 3 a
                // source that has just changed counts 2, 1, 0 and is tried on the third step tick.
                s.Countdown = std::max(s.Countdown - 1, 0);
                if (s.Countdown != 0) continue;
                // The generator's step, wrapping at 32 bits. All sources share it, so the order in
                // which they are tried decides which draw each one gets.
                state = state * 134775813u + 1u;
                // The state over 2^32 lies from 0 up to but not including 1, so chance 1 always
                // succeeds and chance 0 never does. After a failed try the countdown stays at 0
                // and the source is tried again at the next step tick.
                if (double(state) / 4294967296.0 < s.Chance) {
                    s.Active = !s.Active;
                    s.Countdown = s.Period;
                }
            }
        // Catches a draw too many or too few, which would shift every later random result in the
        // game.
        ASSERT_EQ(RandSeed, state) << "tick " << tick << ": one draw per source that is tried";
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(Ground.SmokeSources[i].Active, want[i].Active) << "tick " << tick << " source " << i;
            ASSERT_EQ(Ground.SmokeSources[i].Countdown, want[i].Countdown) << "tick " << tick << " source " << i;
        }
    }
    EXPECT_TRUE(Ground.SmokeSources[2].Active);
    EXPECT_NE(RandSeed, 12345u);
}

// ---- Scenery over units ----

class GroundScenery : public GroundTest {};

// A hex's index is its row times 10 plus its column, so (3, 1) is 13. Only visible items with an
// index above the unit's are drawn, since these stand in front of it.
TEST_F(GroundScenery, OnlyLaterHexesCoverTheUnitKeyedAndRecorded) {
    MakeGrid(Map, 10, 8);
    // Frame 0: 4 x 3 with the key colour in its middle; frame 1: 2 x 2.
    TSequenceFrame keyed = SolidFrame(4, 3, 1, 1, {90, 80, 70});
    // Pixel (1, 1) of a picture 4 wide starts at byte (1 x 4 + 1) x 3 = 15. The frame's own mask
    // is dropped, which leaves the key colour to say what is transparent.
    std::copy(keyed.KeyColour.begin(), keyed.KeyColour.end(), keyed.Pixels.begin() + (1 * 4 + 1) * 3);
    keyed.HasMask = false;
    keyed.Mask.clear();
    Ground.ScenerySet = AddSet("Scenery", {keyed, SolidFrame(2, 2, 0, 0, {5, 6, 7})});
    struct TItem {
        int32_t Column, Row, Frame, X, Y;
        bool Visible;
    };
    const TItem items[] = {
        {2, 1, 0, 100, 100, true},  // hex index 12: the unit's own hex
        {3, 1, 0, 200, 100, true},  // 13
        {0, 2, 1, 300, 100, true},  // 20
        {9, 0, 0, 400, 100, true},  // 9: before
        {5, 1, 0, 500, 100, false}, // 15, hidden
        {1, 7, 1, 600, 100, true},  // 71
    };
    for (const TItem& i : items) Ground.SceneryItems.push_back({i.Column, i.Row, i.Frame, i.X, i.Y, i.Visible});
    Ground.SetScroll(50, 20);
    // A black buffer, so the later check for black at the keyed pixel proves that nothing was
    // drawn there.
    std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0));
    Photo.ClearRecords();
    // Deliberately another mode than the one the drawing uses: DrawSceneryAfter must switch to
    // recording without saved pixels and put this one back.
    Photo.SetRecordMode(rmSaveAndRecord);
    Ground.DrawSceneryAfter(2, 1);
    EXPECT_EQ(Photo.GetRecordMode(), rmSaveAndRecord) << "the caller's record mode comes back";
    ASSERT_EQ(Photo.Records.size(), 3u);
    // Screen position is the item's place less the scroll and the frame's reference point: 200 -
    // 50 - 1 = 149 and 100 - 20 - 1 = 79. Frame 1 has its reference at 0, so nothing more comes
    // off.
    const TPhotoRect want[] = {{200 - 50 - 1, 100 - 20 - 1, 4, 3}, {300 - 50, 80, 2, 2}, {600 - 50, 80, 2, 2}};
    for (size_t i = 0; i < 3; ++i) {
        const SavedRect& r = Photo.Records[i];
        EXPECT_EQ((TPhotoRect{r.X, r.Y, r.Width, r.Height}), want[i]) << i;
        EXPECT_EQ(r.Pixels, nullptr) << "recorded without saving";
    }
    EXPECT_EQ(PixelAt(149, 79), (TColour{90, 80, 70}));
    EXPECT_EQ(PixelAt(150, 80), (TColour{0, 0, 0})) << "the key colour is not drawn";
    EXPECT_EQ(PixelAt(250, 80), (TColour{5, 6, 7}));

    // The last hex: nothing lies after it. Hidden items come back with SetSceneryVisible.
    Photo.ClearRecords();
    Ground.DrawSceneryAfter(9, 7);
    EXPECT_TRUE(Photo.Records.empty());
    // Item 4 is the hidden one on hex 15. The indexes 6 and -1 lie outside the six items and are
    // ignored.
    Ground.SetSceneryVisible(4, true);
    Ground.SetSceneryVisible(6, false); // no such item
    Ground.SetSceneryVisible(-1, false);
    // The unit's hex is 14, so item 13 is now behind it and hex 15 is the first to be drawn.
    Ground.DrawSceneryAfter(4, 1);
    EXPECT_EQ(Photo.Records.size(), 3u) << "hexes 15, 20 and 71";
}

// ---- What the map asks of the ground ----

TEST_F(GroundScenery, MarkingsSightAndFallenTargetsReachTheGround) {
    MakeGrid(Map, 4, 4);
    Ground.SceneryItems.assign(4, GroundStaticType{});
    Ground.Redraw = false;
    Map.SetHexMark(1, 1, 1);
    EXPECT_TRUE(Ground.Redraw);
    Ground.Redraw = false;
    Map.ClearMarks(0);
    EXPECT_TRUE(Ground.Redraw);
    Ground.Redraw = false;
    Map.SetShowSight(!Map.GetShowSight());
    EXPECT_TRUE(Ground.Redraw);

    MapTargetType t;
    t.HideOnFall = 0;
    t.ShowOnFall1 = 2;
    t.ShowOnFall2 = -1;
    // Hidden first, so the fall has something to show. Item 0 goes the other way, -1 names no
    // item, and 1 and 3 must keep their state.
    Ground.SceneryItems[2].Visible = false;
    Map.Targets = {t};
    Map.TargetFallen(0);
    EXPECT_FALSE(Ground.SceneryItems[0].Visible);
    EXPECT_TRUE(Ground.SceneryItems[1].Visible);
    EXPECT_TRUE(Ground.SceneryItems[2].Visible);
    EXPECT_TRUE(Ground.SceneryItems[3].Visible);
}

TEST_F(GroundScenery, ATargetOfTheBattleTextHidesWhatItsFallShows) {
    // The items must exist before the map text is read, because that load hides them at once.
    // Loading the ground text afterwards would replace the list and lose the hiding.
    Ground.SceneryItems.assign(4, GroundStaticType{});
    WriteText(DatFolder + "B05.dat", {"[MAP]", "-", "Title,0,Battle,Briefing", "S1,S2,S3,S4,S5,S6,S7", "1,2,3",
                                      "[TARGET]", "Tower,1,1,10,10,0,3,1,-1,50,0,0,0,0", "0", "[END]"});
    Ground.Redraw = false;
    Map.LoadMapText("B05.dat");
    EXPECT_TRUE(Ground.Redraw);
    // Items 1 and 3 appear only when the target falls, so they start hidden; the other two stay
    // visible.
    EXPECT_TRUE(Ground.SceneryItems[0].Visible);
    EXPECT_FALSE(Ground.SceneryItems[1].Visible);
    EXPECT_TRUE(Ground.SceneryItems[2].Visible);
    EXPECT_FALSE(Ground.SceneryItems[3].Visible);
}

} // namespace
