// The computer opponent on small battles built here, checked against fights worked out in
// the test on copies of the records: the withdrawal of a weakened unit and its draw, the
// charges (the best target by score and value, engines, ties, scripted orders, passes that
// repeat, the view), the moves (scripted marches, holds and zones, the sampled candidates and
// targets with the shared generator's draws, the best hex to fight from, the hunt, the
// support by order words), the attacks planned on a snapshot one at a time, the chain of
// phases through the units' callbacks and the control's tick to the next turn, and the
// thinking bar on the display.
#include "battlefield/UnitSearchUnits.h"
#include "control/UnitControl.h"
#include "control/UnitControlHooks.h"
#include "units/UnitsFixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace {

// The catalogue: foot soldiers of class 1, an engine of class 1, a heavy piece of class 4
// that is no engine.
enum : int32_t { tFoot = 1, tEngine = 2, tHeavy = 3 };

// The game's generator, stepped as the rule steps it: the state after n draws, and the real
// draw that the next step gives.
uint32_t StepsFrom(uint32_t Seed, int Steps) {
    for (int i = 0; i < Steps; ++i) Seed = Seed * 134775813u + 1u;
    return Seed;
}
double RealDrawFrom(uint32_t Seed) { return double(StepsFrom(Seed, 1)) / 4294967296.0; }
// The first seed from 1 up whose next real draw lies in [Low, High).
uint32_t SeedDrawing(double Low, double High) {
    for (uint32_t s = 1;; ++s)
        if (RealDrawFrom(s) >= Low && RealDrawFrom(s) < High) return s;
}

class ControlComputer : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        KnowInfantryAndLordSets();
        TTypeSpec foot, engine, heavy, lord;
        foot.Name = "foot";
        foot.Class = 2;
        engine.Name = "engine";
        engine.Class = 2;
        engine.Engine = 1;
        heavy.Name = "heavy";
        heavy.Class = 5;
        lord.Sets = "lord";
        LoadCatalogue(CatalogueText({foot, engine, heavy}, {lord}));
        ASSERT_EQ(Active.UnitTypes.size(), 3u);
        Control.ResetBattle();
        Fresh();
    }

    // An empty battle on the open grid of 12 x 10: side 1 the local player, side 2 the
    // computer and to move; calm and clear, difficulty 1 (no skew), the computer's order
    // word 10, no hunt.
    void Fresh() {
        Active.Units.clear();
        MakeGrid(12, 10);
        for (MapHexType& h : Map.Hexes) h.Seen = 1;
        Active.MoraleLossFactor = 1;
        Active.MoraleSwingMax = 0.3f;
        Active.ReadinessStep = 0.25f;
        Active.ReadinessMax = 1;
        Difficulty = 1;
        DifficultyFactors = {0.1f, 0, 0.15f};
        SearchConditions = SearchConditionsType{};
        for (auto* t : {&MeleeFactorsA, &MeleeFactorsB, &RangedFactorsA, &RangedFactorsB}) t->fill(1);
        Sides[1].Kind = 1;
        Sides[2].Kind = 4;
        LocalSide = 1;
        CurrentSide = 2;
        TurnCounter = 1;
        AIOrderValue = 10;
        AIHuntTurn = 0;
        Control.PendingCharges = Control.PendingMoves = Control.PendingAttacks = 0;
        Control.AITargets.clear();
        AIChargeDone = AIMoveDone = AIMeleeDone = AITurnOver = false;
        Ground.ScrollX = Ground.ScrollY = 0;
        ThinkingBar = TThinkingBar{};
        MouseX = MouseY = 0;
    }

    static ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }

    // A fighter of 50 men: melee attack 2 and defence 1, shots 1.5 and 0.5, factor bounds
    // 0.2..0.8, morale 0.5, one attack a turn, melee reach, value 10, split factor 0.5, and
    // a sight over the whole grid.
    int32_t Fighter(int32_t type, int32_t column, int32_t row, int32_t side) {
        const int32_t i = PlaceUnit(type, column, row, side);
        ActiveDataType& u = U(i);
        GiveFighterTables(u);
        u.ShootingRange = 1;
        u.Value = 10;
        u.Keepsake = 0.5f;
        u.Sight = 20;
        return i;
    }
    // A unit of the side that takes no part in any phase: no move or attack left this turn.
    int32_t Idle(int32_t type, int32_t column, int32_t row, int32_t side) {
        const int32_t i = Fighter(type, column, row, side);
        U(i).MovesMade = 2;
        U(i).AttacksPerTurn = 0;
        return i;
    }
    // A computer unit that marches away to the far corner at once: its walk keeps the phases
    // from going on to the attacks, so that what the first phases did stays to be seen.
    int32_t Marcher(int32_t column, int32_t row) {
        const int32_t i = Fighter(tFoot, column, row, 2);
        U(i).Orders = {{1, column < 6 ? 11 : 0, row < 5 ? 9 : 0, 0}};
        U(i).Value = 0;
        return i;
    }

    // A charger of the computer at (1, 4): charge bonus 1.5, six points, targets farther
    // than one hex.
    int32_t Charger(int32_t column = 1, int32_t row = 4) {
        const int32_t i = Fighter(tFoot, column, row, 2);
        U(i).CanCharge = true;
        U(i).ChargeReach = 1;
        U(i).ChargeBonus = 1.5f;
        U(i).MovementLeft = 6;
        return i;
    }
    // The hexes the unit may charge, columns outer and rows inner, as the map marks them.
    static std::vector<std::pair<int32_t, int32_t>> ChargeHexes(int32_t i) {
        Map.ClearMarks(0);
        Map.MarkChargeRange(U(i).Column, U(i).Row, U(i).IsLeader, 4, U(i).MovementLeft, U(i).ChargeReach);
        std::vector<std::pair<int32_t, int32_t>> hexes;
        for (int32_t c = 0; c < Map.Columns; ++c)
            for (int32_t r = 0; r < Map.Rows; ++r)
                if (Map.GetHex(c, r).Mark == 4) hexes.push_back({c, r});
        Map.ClearMarks(0);
        return hexes;
    }
    // The score of a charge of A on D worked out here: a copy of A charges a copy of D as
    // neighbours with A's split factor f (blows 1 - f, f, 1 - f, f); what D loses less what
    // A loses, or an engine's full strength; then times D's value, or divided by it for a
    // loss.
    static float ChargeScore(int32_t A, int32_t D) {
        float score;
        if (Active.IsUnitEngine(D)) {
            score = float(U(D).MaxStrength);
        } else {
            ActiveDataType a = U(A), d = U(D);
            const float f = a.Keepsake;
            Active.PreviewCharge(a, d, 1 - f, f, 1 - f, f);
            score = float(U(D).Strength - d.Strength) - float(U(A).Strength - a.Strength);
        }
        return score >= 0 ? score * U(D).Value : score / U(D).Value;
    }

    // The hexes the unit may fight from as the map marks them: its move range when it may
    // attack after moving, and its own hex; columns outer, rows inner.
    static std::vector<HexPos> FightHexes(int32_t i) {
        Map.ClearMarks(0);
        if (U(i).AttackAfterMove)
            Map.MarkMoveRange(U(i).Column, U(i).Row, Active.GetUnitClass(i), U(i).IsLeader, 1, U(i).MovementLeft);
        Map.SetHexMark(U(i).Column, U(i).Row, 1);
        std::vector<HexPos> hexes;
        for (int32_t c = 0; c < Map.Columns; ++c)
            for (int32_t r = 0; r < Map.Rows; ++r)
                if (Map.GetHex(c, r).Mark == 1) hexes.push_back({c, r});
        Map.ClearMarks(0);
        return hexes;
    }
    // The enemies the unit could strike standing on the hex (calm weather, every hex seen):
    // within its shooting range, or only beside it when an enemy stands next to the hex; an
    // engine only from beside it. Columns outer, rows inner.
    static std::vector<int32_t> TargetsFrom(int32_t i, HexPos h) {
        const int32_t reach = Map.EnemyAdjacent(h.Column, h.Row) ? 1 : int32_t(U(i).ShootingRange);
        std::vector<int32_t> targets;
        for (int32_t c = 0; c < Map.Columns; ++c)
            for (int32_t r = 0; r < Map.Rows; ++r) {
                int32_t t = Map.GetHexUnit(c, r);
                if (t < 0) t = Map.GetHexLeader(c, r);
                const int32_t d = Map.HexDistance(h.Column, h.Row, c, r);
                if (t < 0 || U(t).Side == U(i).Side || U(t).Strength <= 0 || d < 1 || d > reach) continue;
                if (Active.IsUnitEngine(t) && d > 1) continue;
                targets.push_back(t);
            }
        return targets;
    }
    // The score of the unit's fight from the hex on the target, worked out here: a copy of
    // the unit standing on the hex fights a copy of the target with its split factor f;
    // what the target loses less what the unit loses, plus the target's value from beside
    // it, twice its value from farther.
    static float FightFromScore(int32_t i, HexPos h, int32_t t) {
        ActiveDataType a = U(i), d = U(t);
        a.Column = h.Column;
        a.Row = h.Row;
        const float f = a.Keepsake;
        Active.ResolveCombat(a, d, 1 - f, f, 1 - f, f);
        const float score = float(U(t).Strength - d.Strength) - float(U(i).Strength - a.Strength);
        return score + (Map.HexDistance(h.Column, h.Row, U(t).Column, U(t).Row) <= 1 ? U(t).Value : 2 * U(t).Value);
    }
    // The hex the rule picks for the unit from the seed, and the draws it makes: the
    // candidates turned by Random(count), each but the own hex weighed with a chance of 0.25
    // above 16 of them, each target with a chance of 0.5 above 6; the best score from 0 up,
    // an equal one only for the own hex.
    struct TChoice {
        bool Found = false;
        HexPos Hex;
        int Draws = 0;
    };
    static TChoice ExpectedFightHex(int32_t i, uint32_t Seed) {
        std::vector<HexPos> hexes = FightHexes(i);
        const uint32_t count = uint32_t(hexes.size());
        TChoice choice;
        uint32_t state = Seed;
        auto real = [&] {
            state = StepsFrom(state, 1);
            ++choice.Draws;
            return double(state) / 4294967296.0;
        };
        const uint32_t offset = uint32_t((uint64_t(StepsFrom(state, 1)) * count) >> 32);
        state = StepsFrom(state, 1);
        choice.Draws = 1;
        float best = 0;
        for (uint32_t k = 0; k < count; ++k) {
            const HexPos h = hexes[(offset + k) % count];
            const bool own = h.Column == U(i).Column && h.Row == U(i).Row;
            if (!own && count > 16 && !(real() < 0.25)) continue;
            const std::vector<int32_t> targets = TargetsFrom(i, h);
            for (int32_t t : targets) {
                if (targets.size() > 6 && !(real() < 0.5)) continue;
                const float score = FightFromScore(i, h, t);
                if (score > best || (own && score >= best)) {
                    best = score;
                    choice = TChoice{true, h, choice.Draws};
                }
            }
        }
        return choice;
    }
    // The draws made since the seed (at most 10000).
    static int DrawsSince(uint32_t Seed) {
        for (int n = 0; n <= 10000; ++n)
            if (StepsFrom(Seed, n) == RandSeed) return n;
        return -1;
    }
    // Every unit remembered as sent to where it stands, as a turn begins.
    static void TargetsWhereTheyStand() {
        Control.AITargets.clear();
        for (const ActiveDataType& u : Active.Units) Control.AITargets.push_back({u.Column, u.Row});
    }
};

// ---- Withdrawal ----

TEST_F(ControlComputer, AWeakenedUnitWithNoEnemyBesideItWithdrawsWhenTheDrawFallsBelowItsChance) {
    // The unit (value 10) stands alone at (4, 4); the highest value of all units is the
    // player's unit's. The chance is value / highest, at least 0.25; the draw is the first
    // real draw of the phase, just below or just above the chance.
    enum Beside { Nobody, Enemy, FallenEnemy, Friend };
    const struct {
        const char* what;
        int32_t type, strength, maxStrength;
        float highest;
        Beside beside;
        bool draws;
        double drawLow, drawHigh;
        bool withdraws;
    } cases[] = {
        {"chance 0.5, draw just below", tFoot, 30, 50, 20, Nobody, true, 0.49, 0.5, true},
        {"chance 0.5, draw just above", tFoot, 30, 50, 20, Nobody, true, 0.5, 0.51, false},
        {"chance 10 / 25 = 0.4, draw just below", tFoot, 30, 50, 25, Nobody, true, 0.39, 0.4, true},
        {"value far below the highest: the floor 0.25, draw below", tFoot, 30, 50, 100, Nobody, true, 0.24, 0.25,
         true},
        {"the floor 0.25, draw above", tFoot, 30, 50, 100, Nobody, true, 0.25, 0.26, false},
        {"the unit itself the highest: chance 1", tFoot, 30, 50, 0, Nobody, true, 0.98, 0.99, true},
        {"strength 31 of 52: round(31.2) = 31 is the limit", tFoot, 31, 52, 20, Nobody, true, 0.4, 0.49, true},
        {"strength 32 of 52: above the limit, no draw", tFoot, 32, 52, 20, Nobody, false, 0.4, 0.49, false},
        {"strength 31 of 50: above the limit, no draw", tFoot, 31, 50, 20, Nobody, false, 0.0, 0.01, false},
        {"an engine: no draw", tEngine, 10, 50, 20, Nobody, false, 0.0, 0.01, false},
        {"a unit of class 4: no draw", tHeavy, 10, 50, 20, Nobody, false, 0.0, 0.01, false},
        {"an enemy beside it: no draw", tFoot, 10, 50, 20, Enemy, false, 0.0, 0.01, false},
        {"a fallen enemy beside it does not count", tFoot, 10, 50, 20, FallenEnemy, true, 0.0, 0.01, true},
        {"a friend beside it does not count", tFoot, 10, 50, 20, Friend, true, 0.0, 0.01, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const int32_t w = Idle(c.type, 4, 4, 2);
        U(w).Strength = c.strength;
        U(w).MaxStrength = c.maxStrength;
        Marcher(0, 0);
        const int32_t top = Idle(tFoot, 11, 9, 1);
        U(top).Value = c.highest;
        if (c.beside != Nobody) {
            const int32_t b = Idle(tFoot, 5, 4, c.beside == Friend ? 2 : 1);
            if (c.beside == FallenEnemy) U(b).Strength = 0;
        }
        const uint32_t seed = SeedDrawing(c.drawLow, c.drawHigh);
        RandSeed = seed;
        Control.AIChargePhase();
        ASSERT_EQ(Control.PendingMoves, 1) << "the marcher walks: the phases stop there";
        EXPECT_EQ(RandSeed, StepsFrom(seed, c.draws ? 1 : 0)) << "one draw, or none";
        if (c.withdraws) {
            EXPECT_EQ(U(w).Action, uaDone);
            EXPECT_EQ(U(w).State, usDone);
            EXPECT_TRUE(U(w).OrderDone);
            EXPECT_EQ(U(w).Strength, c.maxStrength);
        } else {
            EXPECT_EQ(U(w).Action, uaFresh);
            EXPECT_EQ(U(w).State, usReady);
            EXPECT_FALSE(U(w).OrderDone);
            EXPECT_EQ(U(w).Strength, c.strength);
        }
    }
}

// ---- The thinking bar ----

TEST_F(ControlComputer, TheThinkingBarLiesUnderTheCursorOnTheScreenWithItsFillOfTheColour) {
    // No cursor frame (the panel's default): X = mouse X - 50, Y = mouse Y + 4, kept on the
    // 640 x 480 screen.
    const struct {
        const char* what;
        uint16_t mouseX, mouseY;
        int32_t fill;
        int32_t x, y, filled;
    } cases[] = {
        {"in the middle", 300, 200, 37, 250, 204, 37},
        {"at the left edge", 30, 100, 0, 0, 104, 0},
        {"at the top-left corner", 0, 0, 100, 0, 4, 100},
        {"at the right edge", 630, 100, 50, 540, 104, 50},
        {"at the bottom edge", 300, 478, 10, 250, 476, 10},
        {"at the bottom-right corner", 639, 479, 90, 540, 476, 90},
        {"a fill above the bar's width fills it", 300, 200, 150, 250, 204, 100},
        {"a fill below 0 fills nothing", 300, 200, -5, 250, 204, 0},
    };
    const TPanelCursor cursor = PanelCursor();
    ASSERT_EQ(cursor.Width | cursor.Height | cursor.HotX | cursor.HotY, 0);
    TDirectDrawSurface& s = DXDraw->Surface();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) s.StoreRGB(x, y, 9, 9, 9);
        MouseX = c.mouseX;
        MouseY = c.mouseY;
        Control.DrawThinkingBar(0x0000FF, c.fill);
        EXPECT_TRUE(ThinkingBar.Drawn);
        EXPECT_EQ(ThinkingBar.X, c.x);
        EXPECT_EQ(ThinkingBar.Y, c.y);
        int wrong = 0;
        for (int y = c.y - 1; y <= c.y + 4; ++y)
            for (int x = c.x - 1; x <= c.x + 100; ++x) {
                if (x < 0 || y < 0 || x >= s.Width() || y >= s.Height()) continue;
                const bool inside = x >= c.x && x < c.x + 100 && y >= c.y && y < c.y + 4;
                const uint32_t want = !inside ? 0x090909u : x < c.x + c.filled ? 0xFF0000u : 0u;
                if (s.PixelRGB(x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ControlComputer, NothingIsDrawnWithoutADisplayToDrawOn) {
    TDXDraw* display = DXDraw;
    DXDraw = nullptr;
    Control.DrawThinkingBar(0x0000FF, 50);
    EXPECT_FALSE(ThinkingBar.Drawn);
    DXDraw = display;
    DXDraw->Finalize();
    Control.DrawThinkingBar(0x0000FF, 50);
    EXPECT_FALSE(ThinkingBar.Drawn);
}

// ---- Charges ----

TEST_F(ControlComputer, TheChargeGoesToTheTargetOfTheBestScoreTimesItsValue) {
    // The charger at (1, 4) has two or three enemies in its charge range. Each case names the
    // target it must pick; the scores are worked out here through the charge rule on copies,
    // and the case's pick must be their best (ties to the later hex, columns outer).
    struct Target {
        int32_t column, row, type, strength;
        float value;
        float tables = 0; // melee attack and defence instead of 2 and 1, when not 0
    };
    const struct {
        const char* what;
        std::vector<Target> targets;
        int32_t pick; // index into targets, -1 none
    } cases[] = {
        {"the value outweighs a better fight", {{5, 2, tFoot, 30, 1}, {5, 6, tFoot, 50, 10}}, 1},
        {"at equal value the better fight", {{5, 2, tFoot, 30, 10}, {5, 6, tFoot, 50, 10}}, 0},
        {"an engine scores its full strength", {{5, 6, tFoot, 30, 10}, {5, 2, tEngine, 50, 10}}, 1},
        {"a loss never beats no charge", {{5, 2, tFoot, 50, 10, 20}}, -1},
        {"a loss beside a gain", {{5, 2, tFoot, 50, 1, 20}, {5, 6, tFoot, 50, 1}}, 1},
        {"a tie: the later row of a column", {{5, 6, tFoot, 50, 10}, {5, 2, tFoot, 50, 10}}, 0},
        {"a tie: the later column before a later row", {{5, 2, tFoot, 50, 10}, {4, 6, tFoot, 50, 10}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const int32_t charger = Charger();
        std::vector<int32_t> targets;
        for (const Target& t : c.targets) {
            const int32_t i = Fighter(t.type, t.column, t.row, 1);
            U(i).Strength = U(i).MaxStrength = t.strength;
            U(i).Value = t.value;
            if (t.tables != 0) U(i).MeleeAttack.fill(t.tables), U(i).MeleeDefence.fill(t.tables);
            targets.push_back(i);
        }
        // The small battle is what the case says: every target in reach, and the pick the
        // best by the rule.
        const auto inRange = ChargeHexes(charger);
        ASSERT_EQ(inRange.size(), targets.size());
        int32_t best = -1;
        float bestScore = 0;
        for (const auto& [column, row] : inRange) {
            const int32_t t = Map.GetHexUnit(column, row);
            const float score = ChargeScore(charger, t);
            if (score >= bestScore) best = t, bestScore = score;
        }
        ASSERT_EQ(best, c.pick < 0 ? -1 : targets[size_t(c.pick)]);

        Control.AIChargePhase();
        if (c.pick < 0) {
            EXPECT_EQ(Control.PendingCharges, 0);
            EXPECT_FALSE(U(charger).Walking);
            EXPECT_EQ(U(charger).TargetUnit, -1);
            continue;
        }
        EXPECT_EQ(U(charger).TargetUnit, best);
        EXPECT_TRUE(U(charger).Walking);
        EXPECT_EQ(U(charger).Action, uaCharging);
        EXPECT_EQ(U(charger).OrderWord, AIOrderValue);
        EXPECT_EQ(Control.PendingCharges, 1);
        EXPECT_EQ(Control.PendingMoves, 0) << "the moves wait for the charges";
        EXPECT_TRUE(AIChargeDone);
        EXPECT_FALSE(AIMoveDone);
    }
}

TEST_F(ControlComputer, AUnitWithAValidScriptedTargetDoesNotCharge) {
    // The target of a unit: the last order whose turn has come (turn 3 here), valid only with
    // a column, row and radius of 0 or more.
    const struct {
        const char* what;
        std::vector<ActiveTargetListType> orders;
        bool charges;
    } cases[] = {
        {"no orders", {}, true},
        {"to hold its own hex", {{1, 1, 4, 0}}, false},
        {"a zone elsewhere", {{3, 8, 8, 2}}, false},
        {"released", {{1, -1, -1, -1}}, true},
        {"a column below 0", {{1, -1, 4, 0}}, true},
        {"a row below 0", {{1, 1, -1, 0}}, true},
        {"a radius below 0", {{1, 1, 4, -1}}, true},
        {"an order of a later turn", {{4, 1, 4, 0}}, true},
        {"the last order that has come is released", {{1, 1, 4, 0}, {2, -1, -1, -1}}, true},
        {"the last order that has come is valid", {{1, -1, -1, -1}, {3, 1, 4, 0}}, false},
        {"a released order still to come", {{1, 1, 4, 0}, {9, -1, -1, -1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        TurnCounter = 3;
        const int32_t charger = Charger();
        U(charger).Orders = c.orders;
        const int32_t target = Fighter(tFoot, 5, 4, 1);
        ASSERT_EQ(ChargeHexes(charger).size(), 1u);
        Control.AIChargePhase();
        EXPECT_EQ(U(charger).TargetUnit == target, c.charges);
        EXPECT_EQ(Control.PendingCharges, c.charges ? 1 : 0);
    }
}

TEST_F(ControlComputer, ChargePassesRepeatUntilOneOrdersNothing) {
    // The first charger stands at the left edge walled in by its own side but for the hex of
    // the second: only when the second has set off does a way to the enemy open.
    const int32_t first = Charger(0, 4);
    const int32_t second = Charger(1, 4);
    for (int32_t d = 1; d <= 6; ++d) {
        int32_t c, r;
        Map.GetNeighbour(0, 4, d, c, r);
        if ((c != 0 || r != 4) && (c != 1 || r != 4) && Map.GetHexUnit(c, r) < 0) Idle(tFoot, c, r, 2);
    }
    const int32_t enemy = Fighter(tFoot, 5, 4, 1);
    ASSERT_TRUE(ChargeHexes(first).empty()) << "walled in";
    ASSERT_EQ(ChargeHexes(second).size(), 1u);

    Control.AIChargePhase();
    EXPECT_EQ(Control.PendingCharges, 2);
    for (int32_t u : {first, second}) {
        SCOPED_TRACE(u);
        EXPECT_TRUE(U(u).Walking);
        EXPECT_EQ(U(u).TargetUnit, enemy);
        EXPECT_EQ(U(u).Action, uaCharging);
    }
    EXPECT_NE(std::make_pair(U(first).DestColumn, U(first).DestRow),
              std::make_pair(U(second).DestColumn, U(second).DestRow));
}

TEST_F(ControlComputer, TheViewFollowsAChargeWithTheToleranceOfForty) {
    // The target stands near the top-left of the field, at (264, 168): a view scrolled
    // within 40 % of the screen (256 by 192 pixels) of centring on it stays, one farther
    // away comes to it (and with no tolerance even the first two would move).
    const struct {
        const char* what;
        int32_t scrollX, scrollY;
        bool moves;
    } cases[] = {
        {"at the top-left, near enough", 0, 0, false},
        {"at the tolerance's edge", 200, 100, false},
        {"too far to the right", 600, 0, true},
        {"too far down", 0, 260, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const int32_t charger = Charger();
        const int32_t target = Fighter(tFoot, 5, 4, 1);
        Ground.ScrollX = c.scrollX;
        Ground.ScrollY = c.scrollY;
        TGround expected = Ground;
        expected.CentreOn(U(target).X, U(target).Y, 40);
        ASSERT_EQ(expected.ScrollX != c.scrollX || expected.ScrollY != c.scrollY, c.moves);
        Control.AIChargePhase();
        ASSERT_EQ(U(charger).TargetUnit, target);
        EXPECT_EQ(Ground.ScrollX, expected.ScrollX);
        EXPECT_EQ(Ground.ScrollY, expected.ScrollY);
    }
}

// ---- Moves: scripted orders ----

TEST_F(ControlComputer, AScriptedTargetMarchesHoldsOrFreesTheUnitInsideItsZone) {
    // The unit stands at (1, 4) with order word 7; a marcher of its side keeps the attacks
    // from following, so that the marks stay to be seen.
    enum Outcome { Marches, Holds, Free };
    const struct {
        const char* what;
        std::vector<ActiveTargetListType> orders;
        HexPos sentTo; // AITargets before the phase
        Outcome outcome;
        std::vector<ActiveTargetListType> ordersAfter;
    } cases[] = {
        {"far from its hex: it marches", {{1, 8, 4, 0}}, {1, 4}, Marches, {{1, 8, 4, 0}}},
        {"on its hex: it holds", {{1, 1, 4, 0}}, {1, 4}, Holds, {{1, -1, -1, -1}}},
        {"already sent to that hex: it holds", {{1, 8, 4, 0}}, {8, 4}, Holds, {{1, -1, -1, -1}}},
        {"inside its zone: free", {{1, 2, 4, 2}}, {1, 4}, Free, {{1, -1, -1, -1}}},
        {"on the edge of its zone: free", {{1, 3, 4, 2}}, {1, 4}, Free, {{1, -1, -1, -1}}},
        {"outside its zone: it marches back", {{1, 6, 4, 2}}, {1, 4}, Marches, {{1, 6, 4, 2}}},
        {"the hold clears the last order, not the one it follows",
         {{1, 1, 4, 0}, {5, 9, 9, 0}}, {1, 4}, Holds, {{1, 1, 4, 0}, {5, -1, -1, -1}}},
        {"released: free, the list as it was", {{1, -1, -1, -1}}, {1, 4}, Free, {{1, -1, -1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const int32_t u = Fighter(tFoot, 1, 4, 2);
        U(u).Orders = c.orders;
        U(u).OrderWord = 7;
        Marcher(11, 9);
        TargetsWhereTheyStand();
        Control.AITargets[size_t(u)] = c.sentTo;
        Control.AIMovementPhase();
        EXPECT_EQ(U(u).Walking, c.outcome == Marches);
        EXPECT_EQ(U(u).OrderDone, c.outcome == Holds);
        EXPECT_EQ(Control.PendingMoves, c.outcome == Marches ? 2 : 1);
        if (c.outcome == Marches) {
            // Towards the target, as near as the walk gets; remembered where it ends.
            const ActiveTargetListType& t = c.orders.back();
            EXPECT_LT(Map.HexDistance(U(u).DestColumn, U(u).DestRow, t.Column, t.Row),
                      Map.HexDistance(1, 4, t.Column, t.Row));
            EXPECT_EQ(Control.AITargets[size_t(u)].Column, U(u).DestColumn);
            EXPECT_EQ(Control.AITargets[size_t(u)].Row, U(u).DestRow);
            EXPECT_EQ(U(u).OrderWord, 0);
        } else {
            EXPECT_EQ(U(u).OrderWord, 7);
            EXPECT_EQ(Control.AITargets[size_t(u)].Column, c.sentTo.Column);
        }
        ASSERT_EQ(U(u).Orders.size(), c.ordersAfter.size());
        for (size_t k = 0; k < c.ordersAfter.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(U(u).Orders[k].FromTurn, c.ordersAfter[k].FromTurn);
            EXPECT_EQ(U(u).Orders[k].Column, c.ordersAfter[k].Column);
            EXPECT_EQ(U(u).Orders[k].Row, c.ordersAfter[k].Row);
            EXPECT_EQ(U(u).Orders[k].Radius, c.ordersAfter[k].Radius);
        }
    }
}

// ---- Moves: the hex to fight from ----

TEST_F(ControlComputer, TheUnitGoesToTheBestHexToFightFromAsTheSeedsDrawsDecide) {
    // Small battles around a unit of the computer at (3, 4); for many seeds the phase must
    // walk it to the hex worked out here from the same seed (or leave it where it stands
    // when its own hex is best or nothing scores), making the same number of draws.
    struct Piece {
        int32_t column, row;
        float value = 10;
        bool strong = false; // defences of 100: no blow hurts it, and it strikes no blow back
        int32_t type = tFoot;
    };
    const struct {
        const char* what;
        float movement, range;
        bool attackAfterMove;
        std::vector<Piece> enemies;
        std::vector<HexPos> friends; // of the unit's side, idle, in the way
        size_t candidates;
        // What every seed must show: the one hex it goes to (-1 for its own hex, 0 for no
        // one hex); and whether the seeds differ in their choice.
        int32_t column, row;
        bool seedsDiffer;
    } cases[] = {
        {"one point, two enemies of different value: beside the dearer", 1, 1, true,
         {{5, 4, 5}, {2, 2, 20}}, {}, 7, 2, 3, false},
        // The engine at (4, 3) can only be struck from beside it (15); the foot soldier at
        // (0, 4) is shot at from (2, 4), two hexes away (twice 10).
        {"a target out of melee reach counts twice its value", 1, 2, true,
         {{4, 3, 15, true, tEngine}, {0, 4, 10, true}}, {}, 7, 2, 4, false},
        {"the own hex keeps an equal score", 1, 2, true, {{5, 4, 10, true}}, {}, 7, -1, -1, false},
        {"an equal score elsewhere: the first in the turned order", 1, 1, true, {{4, 3, 10, true}}, {}, 7, 0, 0,
         true},
        {"no attack after moving: the own hex only", 3, 1, false, {{4, 4, 10}}, {}, 1, -1, -1, false},
        // Only (5, 4) of the hexes two steps away lies beside the enemy at (6, 4).
        {"above 16 hexes: a quarter of them weighed", 2, 1, true, {{6, 4, 10, true}}, {}, 19, 0, 0, true},
        {"16 hexes: every one weighed", 2, 1, true, {{6, 4, 10, true}}, {{1, 4}, {3, 2}, {3, 6}}, 16, 5, 4,
         false},
        {"17 hexes: sampled", 2, 1, true, {{6, 4, 10, true}}, {{1, 4}, {3, 2}}, 17, 0, 0, true},
        {"6 targets: every one weighed", 0, 3, false,
         {{5, 4, 1}, {5, 2, 2}, {5, 6, 3}, {1, 4, 4}, {1, 2, 5}, {1, 6, 6}}, {}, 1, -1, -1, false},
        {"7 targets: each weighed with a chance of a half", 0, 3, false,
         {{5, 4, 1}, {5, 2, 2}, {5, 6, 3}, {1, 4, 4}, {1, 2, 5}, {1, 6, 6}, {6, 4, 7}}, {}, 1, -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::pair<int32_t, int32_t>> chosen;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(seed);
            Fresh();
            const int32_t u = Fighter(tFoot, 3, 4, 2);
            U(u).MovementLeft = c.movement;
            U(u).ShootingRange = c.range;
            U(u).AttackAfterMove = c.attackAfterMove;
            for (const Piece& e : c.enemies) {
                const int32_t i = Fighter(e.type, e.column, e.row, 1);
                U(i).Value = e.value;
                if (e.strong) {
                    U(i).MeleeDefence.fill(100), U(i).ShotDefence.fill(100);
                    U(i).MeleeAttack.fill(0);
                }
            }
            for (const HexPos& f : c.friends) Idle(tFoot, f.Column, f.Row, 2);
            Marcher(11, 9);
            ASSERT_EQ(FightHexes(u).size(), c.candidates);
            const TChoice expected = ExpectedFightHex(u, seed);
            if (c.column != 0) {
                ASSERT_TRUE(expected.Found);
                ASSERT_EQ(expected.Hex.Column, c.column < 0 ? 3 : c.column);
                ASSERT_EQ(expected.Hex.Row, c.row < 0 ? 4 : c.row);
            }
            TargetsWhereTheyStand();
            RandSeed = seed;
            Control.AIMovementPhase();
            EXPECT_EQ(DrawsSince(seed), expected.Draws);
            const bool goes = expected.Found && (expected.Hex.Column != 3 || expected.Hex.Row != 4);
            ASSERT_EQ(U(u).Walking, goes);
            if (goes) {
                EXPECT_EQ(U(u).DestColumn, expected.Hex.Column);
                EXPECT_EQ(U(u).DestRow, expected.Hex.Row);
                EXPECT_EQ(U(u).OrderWord, AIOrderValue);
                EXPECT_EQ(Control.AITargets[size_t(u)].Column, expected.Hex.Column);
                EXPECT_EQ(Control.AITargets[size_t(u)].Row, expected.Hex.Row);
                EXPECT_EQ(Control.PendingMoves, 2);
                chosen.insert({U(u).DestColumn, U(u).DestRow});
            } else {
                EXPECT_EQ(Control.PendingMoves, 1);
                EXPECT_FALSE(U(u).OrderDone);
                chosen.insert({-1, -1});
            }
        }
        EXPECT_EQ(chosen.size() > 1, c.seedsDiffer);
    }
}

TEST_F(ControlComputer, AUnitIsNotSentAgainToTheHexItWasSentTo) {
    const int32_t u = Fighter(tFoot, 3, 4, 2);
    U(u).MovementLeft = 1;
    U(u).AttackAfterMove = true;
    Fighter(tFoot, 5, 4, 1);
    Marcher(11, 9);
    const TChoice expected = ExpectedFightHex(u, 5);
    ASSERT_TRUE(expected.Found);
    ASSERT_TRUE(expected.Hex.Column != 3 || expected.Hex.Row != 4);
    TargetsWhereTheyStand();
    Control.AITargets[size_t(u)] = expected.Hex;
    RandSeed = 5;
    Control.AIMovementPhase();
    EXPECT_FALSE(U(u).Walking);
    EXPECT_FALSE(U(u).OrderDone);
    EXPECT_EQ(U(u).OrderWord, 0);
    EXPECT_EQ(Control.PendingMoves, 1);
}

// ---- Moves: the hunt ----

TEST_F(ControlComputer, FromTheHuntsTurnAUnitWithNothingToFightMarchesOnItsPrey) {
    // The hunter at (5, 4) reaches nothing from its hex. Its prey: the first engine of the
    // enemy in index order, else the nearest enemy (the first of equals).
    enum Prey { None, Left, Right };
    struct Piece {
        int32_t column, row, type;
        int32_t strength = 50;
    };
    const struct {
        const char* what;
        int32_t huntTurn, turn;
        std::vector<Piece> enemies;
        Prey prey;
        bool marked;
    } cases[] = {
        {"before the hunt's turn", 3, 2, {{1, 4, tFoot}, {10, 4, tFoot}}, None, false},
        {"from the hunt's turn: the nearer", 3, 3, {{1, 4, tFoot}, {10, 4, tFoot}}, Left, false},
        {"the nearer, whatever the index", 3, 5, {{10, 4, tFoot}, {1, 4, tFoot}}, Left, false},
        {"no hunt at all below turn 1", 0, 9, {{1, 4, tFoot}, {10, 4, tFoot}}, None, false},
        {"an engine before a nearer unit", 1, 1, {{1, 4, tFoot}, {10, 4, tEngine}}, Right, false},
        {"the first engine, not the nearest", 1, 1, {{10, 4, tEngine}, {2, 4, tEngine}}, Right, false},
        {"equally near: the first", 1, 1, {{9, 4, tFoot}, {1, 4, tFoot}}, Right, false},
        {"a fallen enemy is no prey", 1, 1, {{1, 4, tFoot, 0}, {10, 4, tFoot}}, Right, false},
        {"no enemy standing: done for the turn", 1, 1, {{1, 4, tFoot, 0}}, None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        AIHuntTurn = c.huntTurn;
        TurnCounter = c.turn;
        const int32_t h = Fighter(tFoot, 5, 4, 2);
        U(h).OrderWord = 7;
        std::vector<int32_t> enemies;
        for (const Piece& e : c.enemies) {
            enemies.push_back(Fighter(e.type, e.column, e.row, 1));
            U(enemies.back()).Strength = e.strength;
        }
        Marcher(11, 9);
        TargetsWhereTheyStand();
        Control.AIMovementPhase();
        EXPECT_EQ(U(h).OrderDone, c.marked);
        ASSERT_EQ(U(h).Walking, c.prey != None);
        if (c.prey == None) {
            EXPECT_EQ(U(h).OrderWord, 7);
            EXPECT_EQ(Control.PendingMoves, 1);
            continue;
        }
        EXPECT_EQ(U(h).DestColumn < 5, c.prey == Left);
        EXPECT_EQ(U(h).DestRow, 4);
        EXPECT_EQ(U(h).OrderWord, 0);
        EXPECT_EQ(Control.AITargets[size_t(h)].Column, U(h).DestColumn);
        EXPECT_EQ(Control.AITargets[size_t(h)].Row, U(h).DestRow);
        EXPECT_EQ(Control.PendingMoves, 2);
    }
}

TEST_F(ControlComputer, AHunterSentToTheSameHexAgainStopsWhereItStands) {
    // The first hunt shows where the walk would end; a hunter remembered as sent there stops
    // and is done for the turn.
    AIHuntTurn = 1;
    const int32_t h = Fighter(tFoot, 5, 4, 2);
    Fighter(tFoot, 1, 4, 1);
    Marcher(11, 9);
    TargetsWhereTheyStand();
    Control.AIMovementPhase();
    ASSERT_TRUE(U(h).Walking);
    const HexPos end{U(h).DestColumn, U(h).DestRow};

    Fresh();
    AIHuntTurn = 1;
    ASSERT_EQ(Fighter(tFoot, 5, 4, 2), h);
    Fighter(tFoot, 1, 4, 1);
    Marcher(11, 9);
    TargetsWhereTheyStand();
    Control.AITargets[size_t(h)] = end;
    Control.AIMovementPhase();
    EXPECT_FALSE(U(h).Walking);
    EXPECT_TRUE(U(h).OrderDone);
    EXPECT_EQ(Control.PendingMoves, 1);
    EXPECT_EQ(Control.AITargets[size_t(h)].Column, end.Column);
    EXPECT_EQ(Control.AITargets[size_t(h)].Row, end.Row);
}

// ---- Moves: support ----

TEST_F(ControlComputer, AnIdleUnitMovesBesideTheUnitOfTheHighestOrderWord) {
    // The unit at (3, 4) has one point and may attack after moving; its hexes are its own and
    // the six around it. Friends of its side stand with order words; an enemy that no blow
    // hurts and that is worth nothing lies at (4, 5), beside (4, 4) and (3, 5).
    struct Friend {
        int32_t column, row, word;
    };
    const struct {
        const char* what;
        float range;
        std::vector<Friend> friends;
        bool enemy;
        int32_t ownWord;
        uint8_t action;
        HexPos to; // (3, 4): stays
        int32_t word;
    } cases[] = {
        {"beside the higher word", 1, {{1, 4, 5}, {5, 4, 8}}, false, 0, uaFresh, {4, 4}, 7},
        {"the first hex beside it, even when the own hex is too", 1, {{4, 4, 6}}, false, 0, uaFresh, {3, 3}, 5},
        {"a blade beside an enemy", 1, {{1, 4, 5}, {5, 4, 8}}, true, 0, uaFresh, {4, 4}, 7},
        {"a shooter keeps away from the enemy", 2, {{1, 4, 5}, {5, 4, 8}}, true, 0, uaFresh, {2, 4}, 4},
        {"no order word: it stays", 1, {{1, 4, 0}, {5, 4, 0}}, false, 0, uaFresh, {3, 4}, 0},
        {"its own order word does not draw it", 1, {}, false, 9, uaFresh, {3, 4}, 9},
        {"only a unit that may still move and attack", 1, {{5, 4, 8}}, false, 0, uaAttackOnly, {3, 4}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const int32_t p = Fighter(tFoot, 3, 4, 2);
        U(p).MovementLeft = 1;
        U(p).AttackAfterMove = true;
        U(p).ShootingRange = c.range;
        U(p).OrderWord = c.ownWord;
        U(p).Action = c.action;
        for (const Friend& f : c.friends) U(Idle(tFoot, f.column, f.row, 2)).OrderWord = f.word;
        if (c.enemy) {
            const int32_t e = Fighter(tFoot, 4, 5, 1);
            U(e).MeleeDefence.fill(100), U(e).ShotDefence.fill(100), U(e).MeleeAttack.fill(0);
            U(e).Value = 0;
        }
        Marcher(11, 9);
        TargetsWhereTheyStand();
        Control.AIMovementPhase();
        const bool moves = c.to.Column != 3 || c.to.Row != 4;
        ASSERT_EQ(U(p).Walking, moves);
        EXPECT_EQ(U(p).OrderWord, c.word);
        EXPECT_EQ(Control.PendingMoves, moves ? 2 : 1);
        if (moves) {
            EXPECT_EQ(U(p).DestColumn, c.to.Column);
            EXPECT_EQ(U(p).DestRow, c.to.Row);
            EXPECT_EQ(Control.AITargets[size_t(p)].Column, c.to.Column);
            EXPECT_EQ(Control.AITargets[size_t(p)].Row, c.to.Row);
        }
    }
}

// ---- Attacks from place ----

TEST_F(ControlComputer, OneAttackIsPlannedOnASnapshotAndFoughtWithTheFactorsDrawnThere) {
    // Two computer units stand each beside an enemy; the first in index order attacks, with
    // the four factors the plan drew on copies of the two records, and the second waits.
    const int32_t a = Fighter(tFoot, 2, 4, 2);
    const int32_t d = Fighter(tFoot, 3, 4, 1);
    const int32_t b = Fighter(tFoot, 7, 4, 2);
    const int32_t e = Fighter(tFoot, 8, 4, 1);
    const uint32_t seed = 1234567;
    // The fight made here: the factors drawn from the seed on copies, then the attack with
    // them on the battle as it stood.
    ActiveDataType ca = U(a), cd = U(d);
    RandSeed = seed;
    const TActive::CombatFactorsType f = Active.ResolveCombatRandom(ca, cd);
    ASSERT_EQ(RandSeed, StepsFrom(seed, 4));
    const std::vector<ActiveDataType> before = Active.Units;
    const TMap mapBefore = Map;
    Active.PerformAttackWithFactors(a, d, f.Attack, f.Defence, f.CounterDefence, f.Counter);
    const std::vector<ActiveDataType> fought = Active.Units;
    // Those factors matter: the middle ones give another result.
    Active.Units = before;
    Map = mapBefore;
    Active.PerformAttackWithFactors(a, d, 0.5f, 0.5f, 0.5f, 0.5f);
    ASSERT_NE(Active.Units[size_t(d)].Strength, fought[size_t(d)].Strength);
    Active.Units = before;
    Map = mapBefore;

    RandSeed = seed;
    Control.AIMeleePhase();
    EXPECT_EQ(RandSeed, StepsFrom(seed, 4)) << "the plan's draws and no others";
    EXPECT_EQ(Control.PendingAttacks, 1);
    EXPECT_FALSE(AIMeleeDone);
    for (int32_t i : {a, d}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(U(i).Strength, fought[size_t(i)].Strength);
        EXPECT_FLOAT_EQ(U(i).Morale, fought[size_t(i)].Morale);
        EXPECT_EQ(U(i).DamageShown, fought[size_t(i)].DamageShown);
        EXPECT_EQ(U(i).State, fought[size_t(i)].State);
        EXPECT_EQ(U(i).Direction, fought[size_t(i)].Direction);
        EXPECT_EQ(U(i).AttacksMade, fought[size_t(i)].AttacksMade);
        EXPECT_EQ(U(i).Action, fought[size_t(i)].Action);
        EXPECT_EQ(U(i).TargetUnit, fought[size_t(i)].TargetUnit);
    }
    for (int32_t i : {b, e}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(U(i).Strength, 50);
        EXPECT_EQ(U(i).State, usReady);
        EXPECT_EQ(U(i).Action, uaFresh);
        EXPECT_EQ(U(i).AttacksMade, 0);
        EXPECT_FLOAT_EQ(U(i).Morale, 0.5f);
        EXPECT_EQ(U(i).TargetUnit, -1);
    }
    EXPECT_EQ(Ground.ScrollX, 0) << "the target lies in view";
}

TEST_F(ControlComputer, TheAttackGoesToTheBestTargetWithTiesToTheLaterHex) {
    // The unit at (3, 4) has enemies on two of its neighbours, (2, 4) and (4, 4); the later
    // hex in columns-outer order wins a tie, a dearer target wins outright.
    const struct {
        const char* what;
        float leftValue, rightValue;
        bool right;
    } cases[] = {
        {"equal: the later hex", 10, 10, true},
        {"the dearer on the earlier hex", 12, 10, false},
        {"the dearer on the later hex", 10, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const int32_t u = Fighter(tFoot, 3, 4, 2);
        const int32_t right = Fighter(tFoot, 4, 4, 1);
        const int32_t left = Fighter(tFoot, 2, 4, 1);
        U(left).Value = c.leftValue;
        U(right).Value = c.rightValue;
        Control.AIMeleePhase();
        EXPECT_EQ(U(u).TargetUnit, c.right ? right : left);
        EXPECT_EQ(U(c.right ? right : left).State, usStruck);
        EXPECT_EQ(U(c.right ? left : right).State, usReady);
    }
}

TEST_F(ControlComputer, AUnitWithNothingWorthAttackingIsDoneAndHesitatesLessNextTime) {
    // The unit at (2, 4) may find an enemy beside it at (3, 4): a weak one worth attacking,
    // or one that no blow hurts, that strikes hard and is worth nothing. Without a plan the
    // attacks are over: the movement phase runs once more and the turn is over.
    enum Beside { Nobody, Worthwhile, Worthless };
    const struct {
        const char* what;
        Beside beside;
        float keepsake, keepsakeAfter;
        uint8_t actionAfter;
    } cases[] = {
        {"nobody in reach: done, its factor kept", Nobody, 0.5f, 0.5f, uaDone},
        {"nothing worth it: done, its factor raised", Worthless, 0.5f, 0.7f, uaDone},
        {"raised to 1 at most", Worthless, 0.9f, 1.0f, uaDone},
        {"a target worth it: it attacks", Worthwhile, 0.5f, 0.5f, uaMoveOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const int32_t u = Fighter(tFoot, 2, 4, 2);
        U(u).Keepsake = c.keepsake;
        if (c.beside != Nobody) {
            const int32_t e = Fighter(tFoot, 3, 4, 1);
            if (c.beside == Worthless) {
                U(e).MeleeDefence.fill(100), U(e).MeleeAttack.fill(100);
                U(e).Value = 0;
            }
        }
        Control.AIMeleePhase();
        EXPECT_EQ(U(u).Action, c.actionAfter);
        EXPECT_FLOAT_EQ(U(u).Keepsake, c.keepsakeAfter);
        const bool attacks = c.beside == Worthwhile;
        EXPECT_EQ(Control.PendingAttacks, attacks ? 1 : 0);
        EXPECT_EQ(AIMeleeDone, !attacks);
        EXPECT_EQ(AIMoveDone, !attacks) << "the movement phase once more";
        EXPECT_EQ(AITurnOver, !attacks);
        if (!attacks) {
            EXPECT_EQ(U(u).Strength, 50) << "no fight without a plan";
        }
    }
}

TEST_F(ControlComputer, TheNextAttackIsPlannedWhenTheLastHasFinished) {
    // Two attackers, one attack at a time: the second starts when the first one's animation
    // has ended, and after it the movement phase runs once more and the turn is over.
    const int32_t a = Fighter(tFoot, 2, 4, 2);
    Fighter(tFoot, 3, 4, 1);
    const int32_t b = Fighter(tFoot, 7, 4, 2);
    Fighter(tFoot, 8, 4, 1);
    for (int32_t i : {a, b}) U(i).OrderDone = true; // marks the last movement phase clears
    Control.AIMeleePhase();
    ASSERT_EQ(U(a).State, usMelee);
    ASSERT_EQ(U(b).State, usReady);
    int ticks = 0, together = 0;
    bool secondStarted = false;
    for (; ticks < 200 && !AITurnOver; ++ticks) {
        Active.UpdateUnits();
        together += U(a).State == usMelee && U(b).State == usMelee;
        if (U(b).State == usMelee && !secondStarted) {
            secondStarted = true;
            EXPECT_EQ(U(a).State, usReady) << "the first attack has ended";
            EXPECT_EQ(Control.PendingAttacks, 1);
            EXPECT_FALSE(AIMeleeDone);
        }
    }
    EXPECT_TRUE(secondStarted);
    EXPECT_EQ(together, 0);
    EXPECT_TRUE(AITurnOver);
    EXPECT_TRUE(AIMeleeDone);
    EXPECT_TRUE(AIMoveDone);
    EXPECT_EQ(Control.PendingAttacks, 0);
    EXPECT_EQ(U(a).AttacksMade, 1);
    EXPECT_EQ(U(b).AttacksMade, 1);
    EXPECT_FALSE(U(a).OrderDone);
    EXPECT_FALSE(U(b).OrderDone);
}

// ---- The chain of the phases ----

class ControlComputerTurn : public ControlComputer {
protected:
    void SetUp() override {
        ControlComputer::SetUp();
        Map.BriefingDone = true;
        GameState = gsBattle;
        KeyCode = 0;
        MouseButton = 0;
        PauseCount = 0;
    }
    // The computer's turn begins (handed over by the player's side).
    static void ComputersTurn() {
        CurrentSide = 1;
        Control.NextTurn();
        ASSERT_EQ(CurrentSide, 2);
    }
    // What a tick of the battle does for the computer's turn: the control, then the units.
    // Each tick's counts go to Seen; false once the turn has passed.
    struct TCounts {
        int32_t Charges, Moves, Attacks, Watchdog;
    };
    static bool Tick(std::vector<TCounts>& Seen) {
        Control.ControlTick();
        if (CurrentSide != 2) return false;
        Active.UpdateUnits();
        Seen.push_back({Control.PendingCharges, Control.PendingMoves, Control.PendingAttacks, AIWatchdog});
        return true;
    }
    // The last tick on which Get gave more than 0, -1 none; the first, INT_MAX none.
    template <class Get> static int LastWith(const std::vector<TCounts>& Seen, Get get) {
        int last = -1;
        for (size_t t = 0; t < Seen.size(); ++t)
            if (get(Seen[t]) > 0) last = int(t);
        return last;
    }
    template <class Get> static int FirstWith(const std::vector<TCounts>& Seen, Get get) {
        for (size_t t = 0; t < Seen.size(); ++t)
            if (get(Seen[t]) > 0) return int(t);
        return std::numeric_limits<int>::max();
    }
};

TEST_F(ControlComputerTurn, TheCallbacksDriveThePhasesFromTheChargesToTheNextTurn) {
    // A charger, a marcher and a unit beside an enemy play the computer's turn through the
    // control's tick and the units' updates: the charge first (its walk's end is the
    // charge's, no move's), then the march, then the attack, then the turn passes.
    const int32_t charger = Charger();
    const int32_t target = Fighter(tFoot, 5, 4, 1);
    const int32_t marcher = Marcher(0, 9);
    const int32_t striker = Fighter(tFoot, 9, 2, 2);
    const int32_t struck = Fighter(tFoot, 10, 2, 1);
    U(striker).Keepsake = 0.5f;
    ComputersTurn();
    const int32_t turn = TurnCounter;
    std::vector<TCounts> seen;
    int ticks = 0;
    while (ticks < 600 && Tick(seen)) ++ticks;
    ASSERT_EQ(CurrentSide, 1) << "the turn has passed";
    EXPECT_EQ(TurnCounter, turn + 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().Charges, 1) << "the charge phase at the first tick";
    EXPECT_EQ(seen.front().Moves, 0) << "the moves wait for the charge";
    auto charges = [](const TCounts& c) { return c.Charges; };
    auto moves = [](const TCounts& c) { return c.Moves; };
    auto attacks = [](const TCounts& c) { return c.Attacks; };
    EXPECT_LT(LastWith(seen, charges), FirstWith(seen, moves));
    EXPECT_LT(LastWith(seen, moves), FirstWith(seen, attacks));
    EXPECT_GE(LastWith(seen, attacks), 0);
    for (const TCounts& c : seen) {
        EXPECT_GE(c.Charges, 0);
        EXPECT_GE(c.Moves, 0);
        EXPECT_GE(c.Attacks, 0);
        EXPECT_EQ(c.Watchdog, AIWatchdogTicks);
    }
    EXPECT_EQ(U(charger).TargetUnit, target);
    EXPECT_LT(U(target).Strength, 50);
    EXPECT_NE(U(marcher).Row, 9) << "it marched";
    EXPECT_EQ(U(striker).AttacksMade, 0) << "the new turn has begun";
    EXPECT_LT(U(struck).Strength, 50);
}

TEST_F(ControlComputerTurn, AWalkThatCannotStartHoldsUpNothing) {
    // A marcher walled in at the corner cannot set off: its walk is over at once. The counts
    // stay as they were, the unit beside an enemy still attacks, and the turn passes through
    // its own end, not the watchdog's.
    const int32_t walled = Fighter(tFoot, 0, 0, 2);
    U(walled).Orders = {{1, 11, 9, 0}};
    for (int32_t d = 1; d <= 6; ++d) {
        int32_t c, r;
        Map.GetNeighbour(0, 0, d, c, r);
        if ((c != 0 || r != 0) && Map.GetHexUnit(c, r) < 0) Idle(tFoot, c, r, 2);
    }
    const int32_t striker = Fighter(tFoot, 6, 4, 2);
    const int32_t struck = Fighter(tFoot, 7, 4, 1);
    ComputersTurn();
    std::vector<TCounts> seen;
    int ticks = 0;
    while (ticks < 600 && Tick(seen)) ++ticks;
    ASSERT_EQ(CurrentSide, 1);
    EXPECT_LT(ticks, AIWatchdogTicks);
    EXPECT_FALSE(U(walled).Moved);
    EXPECT_LT(U(struck).Strength, 50) << "the attack was made";
    for (const TCounts& c : seen) {
        EXPECT_GE(c.Moves, 0);
        EXPECT_GE(c.Attacks, 0);
    }
    (void)striker;
}

TEST_F(ControlComputerTurn, ACountBelowZeroEndsTheTurnAHundredTicksAfterTheLastWalk) {
    // The marcher walks far; a report came once too often, so the count of walks reaches
    // zero while it still walks and goes below zero when it arrives: no phase will end the
    // turn. While the marcher walks the watchdog waits; from its arrival the turn ends after
    // 100 ticks.
    const int32_t marcher = Marcher(0, 4);
    U(marcher).MovementLeft = U(marcher).Movement = 8;
    ComputersTurn();
    std::vector<TCounts> seen;
    ASSERT_TRUE(Tick(seen));
    ASSERT_TRUE(U(marcher).Walking);
    ASSERT_EQ(Control.PendingMoves, 1);
    Control.PendingMoves = 0;
    int arrived = -1, ticks = 1;
    for (; ticks < 600 && Tick(seen); ++ticks)
        if (arrived < 0 && U(marcher).State != usWalk) arrived = ticks;
    ASSERT_GT(arrived, 8) << "it walked for a while";
    EXPECT_EQ(CurrentSide, 1);
    EXPECT_EQ(ticks - arrived, AIWatchdogTicks);
    for (int t = 1; t < arrived; ++t) EXPECT_EQ(seen[size_t(t)].Watchdog, AIWatchdogTicks) << t;
}

TEST_F(ControlComputerTurn, EachPhaseFillsTheThinkingBarOverItsSpanByTheUnitsPlace) {
    // Four units; the computer's one unit examined is the second (index 1): its place 1 / 4
    // scaled into the phase's span and rounded (halves to even).
    const struct {
        const char* what;
        std::function<void()> setUp;
        std::function<void()> phase;
        int32_t fill;
    } cases[] = {
        {"the charges: 0 + round(10 / 4)", [this] { Charger(1, 4); }, [] { Control.AIChargePhase(); }, 2},
        {"the moves: 10 + round(70 / 4)", [this] { Marcher(1, 4); }, [] { Control.AIMovementPhase(); }, 28},
        {"the attacks: 90 + round(10 / 4)", [this] { Fighter(tFoot, 4, 5, 2); }, [] { Control.AIMeleePhase(); },
         92},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Fighter(tFoot, 11, 0, 1);
        c.setUp();
        Fighter(tFoot, 5, 4, 1);
        Fighter(tFoot, 11, 9, 1);
        c.phase();
        EXPECT_TRUE(ThinkingBar.Drawn);
        EXPECT_EQ(ThinkingBar.Colour, 0x0000FFu);
        EXPECT_EQ(ThinkingBar.Fill, c.fill);
        EXPECT_EQ(DXDraw->Surface().PixelRGB(ThinkingBar.X + c.fill - 1, ThinkingBar.Y), 0xFF0000u) << "red";
        EXPECT_EQ(DXDraw->Surface().PixelRGB(ThinkingBar.X + c.fill, ThinkingBar.Y), 0u);
    }
}

// ---- Repeatability ----

TEST_F(ControlComputerTurn, TheSameBattleFromTheSameSeedGivesTheSameOrders) {
    // A battle of charges, sampled moves over many hexes, hunts and attacks, played through
    // the computer's turn twice from each seed: every unit's hex, walk, target, order word and
    // strength agree tick by tick. Other seeds give another battle.
    const auto play = [this](uint32_t seed) {
        Fresh();
        Map.BriefingDone = true;
        AIHuntTurn = 1;
        Charger(1, 4);
        for (auto [c, r] : std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {3, 7}, {6, 3}, {2, 8}}) {
            const int32_t u = Fighter(tFoot, c, r, 2);
            U(u).AttackAfterMove = true;
            U(u).MovementLeft = 2;
        }
        for (auto [c, r] : std::vector<std::pair<int32_t, int32_t>>{{6, 5}, {8, 2}, {9, 7}, {7, 8}})
            U(Fighter(tFoot, c, r, 1)).Value = float(c + r);
        ComputersTurn();
        RandSeed = seed;
        std::vector<std::vector<int32_t>> trace;
        std::vector<TCounts> seen;
        for (int t = 0; t < 800; ++t) {
            const bool on = Tick(seen);
            std::vector<int32_t> row;
            for (const ActiveDataType& u : Active.Units)
                row.insert(row.end(), {u.Column, u.Row, u.DestColumn, u.DestRow, int32_t(u.Walking), u.TargetUnit,
                                       u.OrderWord, u.Strength, int32_t(u.State)});
            trace.push_back(row);
            if (!on) break;
        }
        return trace;
    };
    std::set<std::vector<std::vector<int32_t>>> battles;
    for (uint32_t seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        const auto first = play(seed);
        EXPECT_EQ(CurrentSide, 1) << "the turn came to its end";
        const auto second = play(seed);
        EXPECT_TRUE(first == second);
        battles.insert(first);
    }
    EXPECT_GT(battles.size(), 1u);
}

} // namespace
