// The player's commands on a shipped battlefield, given as a player gives them: clicks and
// keys through the form's handlers, carried out by the world's tick. A unit is selected
// with its marks shown, walks to a hex it can reach, is walked back with the undo key,
// strikes a neighbouring enemy, and the space key ends the turn, which the computer gives
// back; the strength key takes the bars off the picture; a group kept under a digit walks
// to a clicked hex. Frames are saved under the build folder (battle_commands/<moment>.png).
#include "GameHarness.h"

#include "app/UnitWorld.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitGlobal.h"
#include "menu/UnitMenu.h"
#include "platform/DXDraw.h"
#include "platform/PlatformEvents.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Hex = std::pair<int32_t, int32_t>;

class BattleCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Start());
        ASSERT_TRUE(DXDraw);
        World.LoadBattle("P001s.dat");
        World.LoadBattleMap(MapFileName);
        Menu.SwitchDisplay(1024, 768, DXDraw->Display.BitCount);
        Sides[1] = SideInfo{1, 0, 0};
        Sides[2] = SideInfo{4, 0, 0};
        CurrentSide = LocalSide = 1;
        SightLimited = false;
        GameState = gsBattle;
        BattleRunning = true;
        Active.UpdateVisibility();
        Control.BeginFirstTurn();
        h.MouseMove(512, 384); // away from the edges, where the pointer scrolls the view
        h.Tick(2); // the shipped battle opens without voices: the briefing is over
        ASSERT_TRUE(Map.GetBriefingDone());
    }
    void TearDown() override { World.LeaveBattle(); }

    static const ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }

    void SaveFrame(const std::string& when) {
        const std::string folder = std::string(VOSTRANE_BUILD_DIR) + "/battle_commands";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(h.SaveScreenshot(folder + "/" + when + ".png"));
    }
    // The player's click on the hex as it shows on the screen, then a tick.
    void ClickHex(Hex x, TMouseButton button = TMouseButton::mbLeft) {
        const int sx = Map.HexCentreX(x.first, x.second) - Ground.ScrollX;
        const int sy = Map.HexCentreY(x.first, x.second) - Ground.ScrollY;
        h.MouseMove(sx, sy);
        h.Click(sx, sy, button);
        h.Tick();
    }
    void Press(uint16_t key) {
        h.KeyDown(key);
        h.KeyUp(key);
        h.Tick();
    }
    void TicksWhile(const std::function<bool()>& busy, int limit = 600) {
        for (int t = 0; t < limit && busy(); ++t) h.Tick();
    }
    static int32_t OwnFighter(int32_t except = -1) {
        for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
            const ActiveDataType& u = U(i);
            if (i != except && u.Side == 1 && u.Alive && !u.IsLeader && !u.IsTarget && u.Strength > 0 && !Active.IsUnitEngine(i) &&
                u.Leader < 0 && u.Movement >= 2 && u.AttacksPerTurn > 0)
                return i;
        }
        return -1;
    }
    static int32_t Enemy() {
        for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
            const ActiveDataType& u = U(i);
            if (u.Side == 2 && u.Alive && !u.IsLeader && !u.IsTarget && u.Strength > 0 && u.Leader < 0 &&
                !Active.IsUnitEngine(i))
                return i;
        }
        return -1;
    }
    // A hex marked reachable at the distance from the unit.
    static Hex MarkedAt(int32_t unit, int32_t distance) {
        for (int32_t r = 0; r < Map.GetRows(); ++r)
            for (int32_t c = 0; c < Map.GetColumns(); ++c)
                if (Map.GetHex(c, r).Mark == 1 && Map.HexDistance(U(unit).Column, U(unit).Row, c, r) == distance)
                    return {c, r};
        return {-1, -1};
    }
    // The enemy put (with the map's layer) on a free hex beside the unit that the unit can
    // strike from where it stands.
    static bool PutBeside(int32_t enemy, int32_t unit) {
        for (int32_t d = 1; d <= 6; ++d) {
            if (Map.IsNeighbourOutside(U(unit).Column, U(unit).Row, d)) continue;
            int32_t c, r;
            Map.GetNeighbour(U(unit).Column, U(unit).Row, d, c, r);
            if (Map.GetHexUnit(c, r) >= 0 || Map.GetHexLeader(c, r) >= 0 || Map.GetHex(c, r).Exits == 0) continue;
            ActiveDataType& e = Active.Units[size_t(enemy)];
            if (Map.GetHexUnit(e.Column, e.Row) == enemy) Map.SetHexUnit(e.Column, e.Row, -1);
            e.Column = e.DestColumn = c;
            e.Row = e.DestRow = r;
            Active.SetCentre(e);
            Map.SetHexUnit(c, r, enemy);
            Active.UpdateVisibility();
            Active.RedrawAll();
            return true;
        }
        return false;
    }

    TGameHarness h;
};

TEST_F(BattleCommands, APlayerSelectsMovesTakesBackStrikesAndEndsTheTurnWithClicksAndKeys) {
    const int32_t a = OwnFighter();
    ASSERT_GE(a, 0);
    const Hex start{U(a).Column, U(a).Row};
    Ground.CentreOn(U(a).X, U(a).Y, 0);
    h.Tick();

    // Selected: its hex and the hexes it can reach are marked, and drawn.
    ClickHex(start);
    ASSERT_EQ(Control.Selected, a);
    EXPECT_EQ(Active.SelectedUnit, a);
    EXPECT_EQ(Map.GetHex(start.first, start.second).Mark, 2);
    const Hex to = MarkedAt(a, 2);
    ASSERT_GE(to.first, 0) << "it can walk two hexes";
    h.Tick(2);
    SaveFrame("selected");

    // The walk, and the undo key.
    const float movement = U(a).MovementLeft;
    ClickHex(to);
    EXPECT_TRUE(U(a).Walking);
    EXPECT_EQ(Control.UndoUnit, a);
    TicksWhile([&] { return U(a).Walking; });
    ASSERT_FALSE(U(a).Walking);
    EXPECT_EQ(Hex(U(a).Column, U(a).Row), to);
    EXPECT_LT(U(a).MovementLeft, movement);
    SaveFrame("walked");
    Press('C');
    EXPECT_EQ(Hex(U(a).Column, U(a).Row), start);
    EXPECT_EQ(U(a).MovementLeft, movement);
    EXPECT_EQ(Map.GetHexUnit(start.first, start.second), a);
    EXPECT_EQ(Map.GetHexUnit(to.first, to.second), -1);

    // A blow of another unit (this one has walked, and may only walk on) at an enemy put
    // beside it, on the hex marked for the attack.
    const int32_t b = OwnFighter(a);
    const int32_t d = Enemy();
    ASSERT_GE(b, 0);
    ASSERT_GE(d, 0);
    ASSERT_TRUE(PutBeside(d, b));
    Active.Units[size_t(b)].Strength = 400; // a blow that tells
    Ground.CentreOn(U(b).X, U(b).Y, 0);
    h.Tick();
    ClickHex({U(b).Column, U(b).Row});
    ASSERT_EQ(Control.Selected, b);
    const Hex at{U(d).Column, U(d).Row};
    ASSERT_EQ(Map.GetHex(at.first, at.second).Mark, 3);
    const int32_t strength = U(d).Strength;
    ClickHex(at);
    EXPECT_EQ(Control.Pointed, d);
    EXPECT_EQ(U(b).AttacksMade, 1);
    TicksWhile([&] { return (U(b).State >= usMelee && U(b).State <= usShot) || U(d).State == usStruck; });
    EXPECT_LT(U(d).Strength, strength) << "the blow struck";
    SaveFrame("struck");

    // The right button on empty ground lets go of everything; space ends the turn.
    ClickHex(to, TMouseButton::mbRight);
    EXPECT_EQ(Control.Selected, -1);
    const int32_t turn = TurnCounter;
    Press(VK_SPACE);
    EXPECT_EQ(TurnCounter, turn + 1);
    EXPECT_NE(CurrentSide, LocalSide);
    TicksWhile([] { return CurrentSide != LocalSide; }, 6000); // the computer plays its turn
    EXPECT_EQ(CurrentSide, LocalSide) << "the computer gives the turn back";
    EXPECT_EQ(U(a).Action, uaFresh);
}

TEST_F(BattleCommands, TheStrengthKeyTakesTheBarsOffThePictureAndBringsThemBack) {
    const int32_t a = OwnFighter();
    ASSERT_GE(a, 0);
    Ground.CentreOn(U(a).X, U(a).Y, 0);
    h.Tick(2);
    // The unit's bar as the picture shows it: the frame's rectangle at the unit's position.
    const FrameInfo bar = Photo.GetFrameInfo(Active.OwnStrengthBar, Active.BarFrames);
    ASSERT_GT(bar.Width, 0);
    const int left = U(a).X - Ground.ScrollX - bar.HotX, top = U(a).Y - Ground.ScrollY - bar.HotY;
    const auto picture = [&] {
        std::vector<uint32_t> p;
        for (int y = top; y < top + bar.Height; ++y)
            for (int x = left; x < left + bar.Width; ++x) p.push_back(h.ScreenPixel(x, y));
        return p;
    };
    const auto differ = [](const std::vector<uint32_t>& p, const std::vector<uint32_t>& q) {
        int n = 0;
        for (size_t k = 0; k < p.size(); ++k) n += p[k] != q[k];
        return n;
    };
    const std::vector<uint32_t> on = picture();
    Press('I');
    h.Tick();
    EXPECT_FALSE(Active.GetShowStrengthBars());
    const std::vector<uint32_t> off = picture();
    Press('I');
    h.Tick();
    EXPECT_TRUE(Active.GetShowStrengthBars());
    const std::vector<uint32_t> again = picture();
    EXPECT_GT(differ(on, off), int(on.size()) / 3) << "the bar is gone from the picture";
    EXPECT_LT(differ(on, again), differ(on, off) / 4) << "and back";
}

TEST_F(BattleCommands, AGroupSelectedAndKeptUnderADigitWalksTowardsAClickedHex) {
    // Two fighters kept as group 2 (Alt and the digit), recalled by the digit, then sent
    // with a click on an empty hex: both walk, the nearer first, and the group selection
    // is over.
    std::vector<int32_t> group;
    for (int32_t i = 0; i < Active.GetUnitCount() && group.size() < 2; ++i) {
        const ActiveDataType& u = U(i);
        if (u.Side == 1 && u.Alive && !u.IsLeader && !u.IsTarget && u.Strength > 0 && !Active.IsUnitEngine(i) &&
            u.Movement >= 2)
            group.push_back(i);
    }
    ASSERT_EQ(group.size(), 2u);
    for (int32_t u : group) Active.SelectUnitInGroup(u, 0);
    ASSERT_EQ(Active.CountGroupSelection(), 2);
    h.KeyDown(VK_MENU, ssAlt);
    h.KeyDown('2', ssAlt);
    h.Tick();
    h.KeyUp('2');
    h.KeyUp(VK_MENU);
    ASSERT_EQ(Control.Groups[2], (GroupDataType{group[0], group[1]}));
    Active.ClearGroupSelection();
    Press('2');
    ASSERT_EQ(Active.CountGroupSelection(), 2);

    // A free hex three hexes from the first.
    Hex target{-1, -1};
    for (int32_t r = 0; r < Map.GetRows() && target.first < 0; ++r)
        for (int32_t c = 0; c < Map.GetColumns() && target.first < 0; ++c)
            if (Map.HexDistance(U(group[0]).Column, U(group[0]).Row, c, r) == 3 && Map.GetHexUnit(c, r) < 0 &&
                Map.GetHexLeader(c, r) < 0 && Map.GetHex(c, r).Exits == 63)
                target = {c, r};
    ASSERT_GE(target.first, 0);
    Ground.CentreOn(Map.HexCentreX(target.first, target.second), Map.HexCentreY(target.first, target.second), 0);
    h.Tick();
    const Hex before0{U(group[0]).Column, U(group[0]).Row}, before1{U(group[1]).Column, U(group[1]).Row};
    ClickHex(target);
    EXPECT_EQ(Active.CountGroupSelection(), 0);
    TicksWhile([&] { return U(group[0]).Walking || U(group[1]).Walking; });
    const auto distance = [&](int32_t u) { return Map.HexDistance(U(u).Column, U(u).Row, target.first, target.second); };
    EXPECT_LT(distance(group[0]), Map.HexDistance(before0.first, before0.second, target.first, target.second));
    EXPECT_LE(distance(group[1]), Map.HexDistance(before1.first, before1.second, target.first, target.second));
    EXPECT_TRUE(Hex(U(group[0]).Column, U(group[0]).Row) != before0 || Hex(U(group[1]).Column, U(group[1]).Row) != before1);
    SaveFrame("group_moved");
}

} // namespace
