// The visual effects through the game's own loop: the shipped kinds are loaded with the
// first battle, no effect runs when it starts, and a bowman's arrow started in the units'
// step of a battle tick has moved by the end of that tick (the effects' step comes after
// the units'), releasing its target's struck animation at its start and its death only on
// arrival. The arrow is drawn over the battlefield where it flies (with a set of the test's
// own until the data set draws one) and taken off again. Frames are saved as
// /tmp/vostrane-effects-<tick>.png for looking at.
#include "GameHarness.h"

#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "menu/UnitMenu.h"
#include "sprites/SequenceFile.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A catalogue type whose Shoot animation starts a flying effect in every direction.
int32_t ShooterType() {
    for (size_t t = 0; t < Active.UnitTypes.size(); ++t) {
        bool all = true;
        for (const ActiveEmitType& e : Active.UnitTypes[t].Emits[usShoot]) {
            const int32_t kind = e.EmitKind;
            all = all && kind >= 1 && size_t(kind) <= FX.FXKinds.size() &&
                  FX.FXKinds[size_t(kind - 1)].Motion != 0;
        }
        if (all) return int32_t(t + 1);
    }
    return -1;
}

// The first living ordinary unit of a side on the grid.
int32_t UnitOf(int32_t side) {
    for (const ActiveDataType& u : Active.Units)
        if (u.Side == side && u.Alive && !u.IsLeader && !u.IsTarget && u.Column >= 0 &&
            u.Strength > 0)
            return u.Index;
    return -1;
}

// The shown pixel is the test arrow's magenta (through the display's gamma).
bool Magenta(const TGameHarness& game, int x, int y) {
    const uint32_t p = game.ScreenPixel(x, y);
    return ((p >> 16) & 255) > 200 && ((p >> 8) & 255) < 60 && (p & 255) > 200;
}

// Where an effect is on the screen.
int ScreenX(const FXDataType& e) {
    return RoundToInt(e.X - float(Ground.ScrollX) + float(UnitDrawOffsetX));
}
int ScreenY(const FXDataType& e) {
    return RoundToInt(e.Y - float(Ground.ScrollY) + float(UnitDrawOffsetY));
}

} // namespace

TEST(EffectsWorld, AShootersArrowFliesInItsOwnTickAndReleasesItsTargetAtItsStartAndArrival) {
    TGameHarness game;
    // The arrow's set: 8 headings of a magenta square of 5 x 5 in place of any shipped one.
    for (const auto& entry : std::filesystem::directory_iterator(game.FilePath("Data/SEQ")))
        if (UpperText(entry.path().filename().string()) == "FXARROW.SEQ")
            game.RemoveFile("Data/SEQ/" + entry.path().filename().string());
    TSequenceFrame square;
    square.TrueColour = square.HasMask = true;
    square.Width = square.Height = 5;
    square.HotX = square.HotY = 2;
    square.KeyColour = {1, 2, 3};
    for (int i = 0; i < 25; ++i)
        square.Pixels.insert(square.Pixels.end(), {255, 0, 255});
    square.Mask.assign(25, 255);
    game.PutFile("Data/SEQ/FXARROW.seq",
                 EncodeSequenceFile(std::vector<TSequenceFrame>(8, square)));
    ASSERT_TRUE(game.Start());
    game.Tick(2);
    ASSERT_TRUE(game.SettleMenu());
    game.ClickMenuRegion(2); // "New battle"
    ASSERT_TRUE(game.SettleMenu());
    ASSERT_EQ(Menu.MenuScreen, 6);
    game.ClickMenuRegion(12); // "Start": the battle is loaded
    ASSERT_EQ(Menu.MenuScreen, 19);
    ASSERT_TRUE(Menu.LoadError.empty()) << Menu.LoadError.back();

    // The shared kinds: the first battle has no section of its own.
    ASSERT_GE(FX.FXKinds.size(), 1u);
    EXPECT_EQ(FX.FXKinds[0].Name, "Arrow");
    EXPECT_EQ(FX.FXKinds[0].Motion, fmBallistic);
    EXPECT_EQ(FX.FXKinds[0].SetNames[0], "FXARROW");
    EXPECT_TRUE(FX.FXList.empty());

    game.ClickMenuRegion(1); // the intro (skipped), then the battle
    for (int i = 0; i < 200 && !BattleRunning; ++i)
        game.Tick();
    ASSERT_TRUE(BattleRunning);
    EXPECT_TRUE(FX.FXList.empty());

    const int32_t type = ShooterType();
    ASSERT_GE(type, 1) << "the shipped catalogue has a shooter";
    const int32_t s = UnitOf(LocalSide), v = UnitOf(3 - LocalSide);
    ASSERT_GE(s, 0);
    ASSERT_GE(v, 0);
    ActiveDataType& shooter = Active.Units[size_t(s)];
    ActiveDataType& target = Active.Units[size_t(v)];
    shooter.TypeNumber = type;
    const int32_t emitFrame =
        Active.UnitTypes[size_t(type - 1)].Emits[usShoot][size_t(shooter.Direction - 1)].EmitFrame;
    shooter.State = usShoot;
    shooter.Frame = emitFrame - 1;
    shooter.TargetUnit = v;
    shooter.TargetColumn = target.Column;
    shooter.TargetRow = target.Row;
    shooter.TargetX = target.X;
    shooter.TargetY = target.Y;
    target.State = usShot;
    target.Frame = 0;
    target.HitReady = target.DeathReady = false;

    game.Tick(); // the units' step starts the arrow, the effects' step moves it
    ASSERT_EQ(FX.FXList.size(), 1u);
    const FXDataType arrow = FX.FXList[0];
    EXPECT_EQ(
        arrow.Kind,
        Active.UnitTypes[size_t(type - 1)].Emits[usShoot][size_t(shooter.Direction - 1)].EmitKind);
    EXPECT_EQ(arrow.Ticks, 1);
    EXPECT_NE(arrow.X, float(arrow.FromX)) << "it moved in the tick it started";
    EXPECT_EQ(arrow.TargetColumn, Active.Units[size_t(v)].Column);
    EXPECT_TRUE(Active.Units[size_t(v)].HitReady);
    EXPECT_FALSE(Active.Units[size_t(v)].DeathReady);
    EXPECT_TRUE(Magenta(game, ScreenX(arrow), ScreenY(arrow))) << "drawn where it flies";
    game.SaveScreenshot("/tmp/vostrane-effects-1.png");

    int ticks = 1;
    FXDataType last = arrow;
    while (FX.FXList[0].Kind != 0 && ticks < 200) {
        EXPECT_FALSE(Active.Units[size_t(v)].DeathReady) << "tick " << ticks;
        last = FX.FXList[0];
        game.Tick();
        ++ticks;
        if (ticks == 5) game.SaveScreenshot("/tmp/vostrane-effects-5.png");
    }
    EXPECT_EQ(FX.FXList[0].Kind, 0) << "the arrow arrived";
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(Active.Units[size_t(v)].DeathReady);
    game.Tick(2);
    EXPECT_FALSE(Magenta(game, ScreenX(last), ScreenY(last)))
        << "taken off the battlefield once arrived";
}
