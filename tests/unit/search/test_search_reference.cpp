// Random maps against plain reference searches written here: a best-first (Dijkstra)
// search over the same step and occupation rules and the zone of control. On ground of one
// cost the passes reach exactly what the reference reaches; on any ground they never reach
// more, never promise more points, and every way they give can be walked step by step.
#include "SearchFixture.h"

#include <queue>
#include <random>

namespace {

struct RandomMap {
    bool uniform; // one MoveCost, no heights
};

// Build leaves the map, the start hex and the move points behind in Map and the three fields at
// the end of the class. StepTo and Dijkstra read them from there, so Build must run first in each
// trial.
class ReferenceTest : public SearchTest {
protected:
    // A random grid: exits mostly open, a few classes, units and leaders of both sides.
    void Build(std::mt19937& rng, bool uniform) {
        std::uniform_int_distribution<int32_t> size(4, 13);
        Grid(size(rng), size(rng));
        // Each listed value is equally likely, so repeating one gives it more weight: in (0, 0, 0,
        // 0.5, 1, 2) a height of 0 comes up half the time.
        auto pick = [&](auto... v) {
            const float values[] = {float(v)...};
            return values[std::uniform_int_distribution<size_t>(0, sizeof...(v) - 1)(rng)];
        };
        const float cost = uniform ? pick(0.5, 1, 2) : 1;
        // The third argument, the crossing, stays 0. StepTo knows no crossings, so a class with
        // one would let the passes reach hexes the reference cannot.
        for (int32_t k = 0; k < 4; ++k)
            AddClass(uniform ? cost : pick(0.25, 0.5, 1, 1, 1.5, 2, 3), uniform ? 0 : pick(0, 0, 0, 0.5, 1, 2),
                     0, pick(0.5, 1, 1, 2));
        std::uniform_real_distribution<float> u(0, 1);
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c) {
                MapHexType& h = Hex(c, r);
                // Uniform ground leaves out index 0, because its cost is not set here and could
                // break the one-cost rule.
                h.ClassIndex = std::uniform_int_distribution<int32_t>(uniform ? 1 : 0, 4)(rng);
                // An exit is closed on this side alone; the neighbour may still lead back, so some
                // borders can be crossed in one direction and not the other.
                for (int32_t d = 0; d < 6; ++d)
                    if (u(rng) < 0.12f) h.Exits &= ~(1 << d);
                if (u(rng) < 0.04f) h.Exits = 0;
                h.Seen = u(rng) < 0.8f ? 1 : 0;
                float x = u(rng);
                // One draw settles the occupant: below 0.10 a unit, from there to 0.13 a leader,
                // otherwise nobody. No hex gets both.
                if (x < 0.10f) {
                    int32_t unit = AddUnit(c, r, u(rng) < 0.5f ? 1 : 2, pick(-1, 0, 0, 0.5, 1, 2));
                    UnitRec(unit).Strength = u(rng) < 0.85f ? 10 : 0;
                } else if (x < 0.13f) {
                    AddLeader(c, r, u(rng) < 0.5f ? 1 : 2);
                }
            }
        startC = std::uniform_int_distribution<int32_t>(0, Map.Columns - 1)(rng);
        startR = std::uniform_int_distribution<int32_t>(0, Map.Rows - 1)(rng);
        // A leader drawn for this hex would share it with the mover, so it is removed before the
        // mover is placed.
        Hex(startC, startR).Leader = -1;
        AddUnit(startC, startR, 1, pick(0, 1));
        points = pick(1, 2, 2.5, 3, 4, 6);
    }

    // ---- The reference: the rules written out plainly ----
    static const MapHexClassInfoType& Cls(int32_t c, int32_t r) {
        int32_t k = Hex(c, r).ClassIndex;
        // An index outside the class list counts as a class of all zeros: flat and free to enter.
        // It is static because a reference to it is returned.
        static const MapHexClassInfoType zero{};
        return k >= 0 && size_t(k) < Map.HexClasses.size() ? Map.HexClasses[size_t(k)] : zero;
    }
    static bool Enemy(int32_t u) { return u >= 0 && UnitRec(u).Side != CurrentSide && UnitRec(u).Strength > 0; }
    // Exits and heights play no part, so a zone also reaches across a closed exit. At the border
    // Neighbour can give the hex itself, and then an enemy standing on it counts too.
    static bool EnemyNext(int32_t c, int32_t r) {
        for (int32_t d = 1; d <= 6; ++d) {
            auto [nc, nr] = Neighbour(c, r, d);
            if (Enemy(Hex(nc, nr).Unit) || Enemy(Hex(nc, nr).Leader)) return true;
        }
        return false;
    }
    // A leader of either side blocks the hex. Without friends the side of a unit does not matter,
    // just its pass value; with friends it is the other way round.
    static bool Enter(const MapHexType& n, bool friends) {
        if (n.Leader >= 0) return false;
        if (n.Unit < 0) return true;
        return friends ? UnitRec(n.Unit).Side == CurrentSide : UnitRec(n.Unit).PassValue > 0;
    }
    // Stricter than Enter: without friends, a unit of pass value 1 can be passed, but its hex is
    // not marked as a place to stop.
    static bool MarkOk(const MapHexType& n, bool friends) {
        if (friends) return n.Leader < 0 && (n.Unit < 0 || UnitRec(n.Unit).Side == CurrentSide);
        return n.Unit < 0 && (n.Leader < 0 || UnitRec(n.Leader).Side == CurrentSide);
    }
    // One step from (c, r); false when it cannot be taken.
    bool StepTo(int32_t c, int32_t r, bool fromStart, int32_t d, bool friends, float have, int32_t& nc, int32_t& nr,
                float& left) const {
        // Directions run from 1 to 6 and exit bits from 0 to 5. The hex being left decides; the
        // exits of the one entered are not asked.
        if (!(Hex(c, r).Exits & (1 << (d - 1)))) return false;
        std::tie(nc, nr) = Neighbour(c, r, d);
        float hc = Cls(c, r).Height, hn = Cls(nc, nr).Height;
        // On the start hex the unit is the mover itself, so its pass value must not help it climb.
        float p = (!fromStart && Hex(c, r).Unit >= 0) ? UnitRec(Hex(c, r).Unit).PassValue : 0.0f;
        // The pass value eases the climb but not the descent. From height 0 to 2 is refused at p =
        // 0 and allowed at p = 1, as 2 - (0 + 1) is 1.
        if (hn - (hc + p) > 1 || hn - hc < -1) return false;
        float cost = Cls(nc, nr).MoveCost;
        // That same climb with p = 1 costs (1 + 2 + 1 - 0) = 4 times MoveCost. A negative p makes
        // level ground a climb: with p = -1 the factor is 1 + 0 - 1 - 0 = 0, so the step is free.
        if (hn - (hc + p) > 0) cost = (1 + hn + p - hc) * Cls(nc, nr).MoveCost;
        // A step must never give points back: Dijkstra closes a hex for good the first time it is
        // taken from the queue.
        cost = std::max(cost, 0.0f);
        left = have - cost;
        // Written as a negation so that a left that is not a number fails as well. Exactly 0 is
        // enough to arrive.
        if (!(left >= 0) || !Enter(Hex(nc, nr), friends)) return false;
        // This comes after the check above, so the full cost must be affordable even where the
        // zone then takes the rest.
        if (EnemyNext(nc, nr)) left = 0;
        return true;
    }
    // Best points reachable at every hex (-1 not reached), and the hexes a range marks.
    std::vector<float> Dijkstra(bool friends, HexSet& marks) const {
        // -1 lies below any result of a step, so a hex reached with 0 points left still counts as
        // reached.
        std::vector<float> best(Map.Hexes.size(), -1.0f);
        std::vector<bool> done(Map.Hexes.size(), false);
        auto at = [](int32_t c, int32_t r) { return size_t(r) * size_t(Map.Columns) + size_t(c); };
        // The largest tuple comes out first, which is the hex with the most points left.
        std::priority_queue<std::tuple<float, int32_t, int32_t>> open;
        best[at(startC, startR)] = points;
        open.emplace(points, startC, startR);
        while (!open.empty()) {
            auto [have, c, r] = open.top();
            open.pop();
            // A hex is queued again whenever a better way to it turns up; the older entries are
            // dropped here.
            if (done[at(c, r)] || have < best[at(c, r)]) continue;
            done[at(c, r)] = true;
            // A hex reached with nothing left, by cost or by a zone, keeps its value but leads no
            // further.
            if (!(have > 0)) continue;
            for (int32_t d = 1; d <= 6; ++d) {
                int32_t nc, nr;
                float left;
                if (!StepTo(c, r, c == startC && r == startR, d, friends, have, nc, nr, left)) continue;
                // Marking does not wait for an improvement: any step that can be taken is enough.
                // The start is left out, as in MarkMoveRange.
                if (MarkOk(Hex(nc, nr), friends) && (nc != startC || nr != startR)) marks.insert({nc, nr});
                if (left > best[at(nc, nr)]) {
                    best[at(nc, nr)] = left;
                    open.emplace(left, nc, nr);
                }
            }
        }
        return best;
    }

    int32_t startC = 0, startR = 0;
    float points = 0;
};

TEST_F(ReferenceTest, OnGroundOfOneCostThePassesReachWhatTheReferenceReaches) {
    // The fixed seed lets the trial number in a failure message point to the same map on the next
    // run.
    std::mt19937 rng(20240611);
    for (int32_t trial = 0; trial < 300; ++trial) {
        // The framework ran SetUp once for the whole test; calling it again gives each trial a
        // fresh state.
        SetUp();
        Build(rng, true);
        for (bool friends : {false, true}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " friends " << friends);
            HexSet expected;
            std::vector<float> best = Dijkstra(friends, expected);
            Map.ClearMarks(0);
            Map.MarkMoveRange(startC, startR, 2, friends, 1, points);
            ASSERT_EQ(Marked(1), expected);
            for (int32_t r = 0; r < Map.Rows; ++r)
                for (int32_t c = 0; c < Map.Columns; ++c) {
                    // FindPath changes the points it is given, so each target starts again from
                    // the full amount.
                    float left = points;
                    MapWayType way = Map.FindPath(startC, startR, c, r, left, friends, 2, false);
                    float want = best[size_t(r) * size_t(Map.Columns) + size_t(c)];
                    if ((c == startC && r == startR) || want < 0) {
                        ASSERT_TRUE(way.empty());
                        ASSERT_EQ(left, points);
                    } else {
                        ASSERT_FALSE(way.empty()) << c << "," << r;
                        // Exact comparison works because points and costs are small multiples of
                        // 0.5, which a float holds without rounding.
                        ASSERT_EQ(left, want) << c << "," << r;
                    }
                }
        }
    }
}

TEST_F(ReferenceTest, OnAnyGroundThePassesPromiseNoMoreAndTheirWaysCanBeWalked) {
    std::mt19937 rng(7);
    int32_t fewer = 0;
    for (int32_t trial = 0; trial < 300; ++trial) {
        SetUp();
        Build(rng, false);
        for (bool friends : {false, true}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " friends " << friends);
            HexSet reference;
            std::vector<float> best = Dijkstra(friends, reference);
            Map.ClearMarks(0);
            Map.MarkMoveRange(startC, startR, 2, friends, 1, points);
            HexSet marked = Marked(1);
            for (auto h : marked) ASSERT_TRUE(reference.count(h)) << h.first << "," << h.second;
            // The marked hexes were just shown to be a subset, so a smaller count means the passes
            // really missed a hex.
            fewer += marked.size() < reference.size();
            for (int32_t r = 0; r < Map.Rows; ++r)
                for (int32_t c = 0; c < Map.Columns; ++c) {
                    float left = points;
                    MapWayType way = Map.FindPath(startC, startR, c, r, left, friends, 2, false);
                    if (way.empty()) continue;
                    ASSERT_LE(left, best[size_t(r) * size_t(Map.Columns) + size_t(c)]);
                    // Walk it: every step allowed, no stop inside a zone of control, and at
                    // least the promised points at the end.
                    int32_t wc = startC, wr = startR;
                    float have = points;
                    for (size_t s = 0; s < way.size(); ++s) {
                        // A zone sets the points to 0, so a way that goes on after entering one
                        // fails here at its next step.
                        ASSERT_GT(have, 0.0f);
                        int32_t nc, nr;
                        // have goes in by value and comes back through left, so using it for both
                        // is well defined.
                        ASSERT_TRUE(StepTo(wc, wr, s == 0, way[s].Direction, friends, have, nc, nr, have));
                        ASSERT_EQ(std::make_pair(nc, nr), std::make_pair(way[s].Column, way[s].Row));
                        wc = nc;
                        wr = nr;
                    }
                    ASSERT_EQ(std::make_pair(wc, wr), std::make_pair(c, r));
                    ASSERT_GE(have, left);
                }
        }
    }
    EXPECT_GT(fewer, 0); // the maps do show the passes' first-reach rule
}

TEST_F(ReferenceTest, SightReachesWhatTheReferenceReachesOnEvenGround) {
    std::mt19937 rng(99);
    for (int32_t trial = 0; trial < 200; ++trial) {
        SetUp();
        Build(rng, true);
        // With sight cost 1 and no heights, points turn directly into distance: 2.5 points see 2
        // hexes far.
        for (MapHexClassInfoType& k : Map.HexClasses) k.SightCost = 1;
        for (MapHexType& h : Map.Hexes) h.Seen = 0;
        Map.SpreadSight(startC, startR, 1, points);
        HexSet expected;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c)
                if (Map.HexDistance(startC, startR, c, r) <= int32_t(points) && points >= 1) expected.insert({c, r});
        // The unit's own hex is seen only by looking back into it from a neighbour, or at
        // the border, where a neighbour off the grid clamps onto the hex itself.
        bool border = false;
        for (int32_t d = 1; d <= 6; ++d) border |= Neighbour(startC, startR, d) == std::make_pair(startC, startR);
        // Looking back takes one step out and one in, so 1 point is too few and 2 are enough.
        if (points < 2 && !border) expected.erase({startC, startR});
        ASSERT_EQ(SeenHexes(), expected) << "trial " << trial;
    }
}

TEST_F(ReferenceTest, ShotsMarkSeenEnemiesWithinTheRangeWithoutWind) {
    std::mt19937 rng(5);
    for (int32_t trial = 0; trial < 200; ++trial) {
        SetUp();
        Build(rng, false);
        const float range = std::uniform_real_distribution<float>(0.5f, 6.0f)(rng);
        // An enemy next to the shooter cuts the range to 1: a range of 5.7 normally covers
        // distance 5, but then just the adjacent hexes.
        const bool close = EnemyNext(startC, startR);
        Map.MarkShotRange(startC, startR, -1, 3, range);
        HexSet expected;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c) {
                const MapHexType& h = Hex(c, r);
                int32_t t = h.Unit >= 0 ? h.Unit : h.Leader;
                // Side 1 is the shooter's own. Strength 0 and unseen hexes rule a target out,
                // while exits and heights have no say.
                if (t < 0 || UnitRec(t).Strength <= 0 || UnitRec(t).Side == 1 || !h.Seen) continue;
                if (Map.HexDistance(startC, startR, c, r) <= int32_t(close ? 1.0f : range)) expected.insert({c, r});
            }
        ASSERT_EQ(AnyMarked(), expected) << "trial " << trial;
    }
}

} // namespace
