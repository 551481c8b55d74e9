// TMap's searches over the grid: movement ranges, charge and shot ranges, sight, and the
// path searches. All but the shot range are one flood: a list of entries processed in
// passes, an entry's points lowered by every step, a hex's entry raised when it is
// reached again with more points. The unit data they read comes through UnitSearchUnits.h.
//
// Every search is bounded: a list holds at most a few entries per hex, every walk along
// Parent links stops after as many steps as the list has entries, and coordinates off the
// grid start no search.
#include "battlefield/UnitMap.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitSearchUnits.h"
#include "data/UnitGlobal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const MapHexClassInfoType BuiltInClass{};

// v rounded to the nearest integer, halves to even; values beyond int32 saturate.
int64_t Nearest(float v) {
    double r = std::nearbyint(double(v));
    if (!(r > -1e15 && r < 1e15)) return r > 0 ? int64_t(1e15) : -int64_t(1e15);
    return int64_t(r);
}

bool HasExit(const MapHexType& h, int32_t Direction) { return (h.Exits >> (Direction - 1)) & 1; }

int32_t OccupantOf(const MapHexType& h) { return h.Unit >= 0 ? h.Unit : h.Leader; }

// TMap::EnemyAdjacent's rule through the searches' own unit data: a clamped neighbour
// holds a unit or a leader of a side other than the one to move, with strength above 0.
bool EnemyNear(const TMap& map, int32_t Column, int32_t Row) {
    for (int32_t d = 1; d <= 6; ++d) {
        int32_t c, r;
        map.GetNeighbour(Column, Row, d, c, r);
        if (!map.IsInside(c, r)) continue;
        const MapHexType& h = map.Hexes[size_t(r) * size_t(map.Columns) + size_t(c)];
        for (int32_t occupant : {h.Unit, h.Leader})
            if (occupant >= 0 && MapUnitSide(occupant) != CurrentSide && MapUnitStrength(occupant) > 0) return true;
    }
    return false;
}

// EnemyNear of each hex, found once a search (the hexes do not change while it runs).
class TZoneOfControl {
public:
    explicit TZoneOfControl(const TMap& map) : Grid(map), Zone(map.Hexes.size(), -1) {}
    bool operator()(int32_t Column, int32_t Row) {
        int8_t& z = Zone[size_t(Row) * size_t(Grid.Columns) + size_t(Column)];
        if (z < 0) z = EnemyNear(Grid, Column, Row) ? 1 : 0;
        return z == 1;
    }

private:
    const TMap& Grid;
    std::vector<int8_t> Zone; // -1 not yet asked
};

// The search list with an index of the first entry of every hex, so that a lookup gives
// what a scan of the list from its start would give.
class TFlood {
public:
    TFlood(const TMap& map, int32_t Column, int32_t Row, float Points)
        : Map_(map), First_(size_t(map.Columns) * size_t(map.Rows), -1) {
        // A handful of entries per hex: one each, plus those a crossing moves away.
        Cap_ = First_.size() * 8 + 16;
        List.push_back(SearchStep{Column, Row, 0, Points, -1});
        First_[Index(Column, Row)] = 0;
    }

    std::vector<SearchStep> List;
    float Gain = 0.0f;

    size_t Index(int32_t Column, int32_t Row) const { return size_t(Row) * size_t(Map_.Columns) + size_t(Column); }
    int32_t Find(int32_t Column, int32_t Row) const { return First_[Index(Column, Row)]; }

    // A hex reached with R points (R >= 0) from entry Parent by a step in Direction.
    void Offer(int32_t Column, int32_t Row, int32_t Direction, float R, int32_t Parent) {
        int32_t i = Find(Column, Row);
        if (i < 0) {
            if (List.size() >= Cap_) return;
            First_[Index(Column, Row)] = int32_t(List.size());
            List.push_back(SearchStep{Column, Row, Direction, R, Parent});
            Gain = std::max(Gain, R);
        } else if (R > List[size_t(i)].Points) {
            SearchStep& e = List[size_t(i)];
            e.Points = R;
            e.Direction = Direction;
            e.Parent = Parent;
            Gain = std::max(Gain, R);
        }
    }

    // The crossing rule's new entry: a copy of entry From on another hex, or a raise.
    void OfferCopy(int32_t From, int32_t Column, int32_t Row) {
        SearchStep c = List[size_t(From)];
        int32_t i = Find(Column, Row);
        if (i < 0) {
            if (List.size() >= Cap_) return;
            c.Column = Column;
            c.Row = Row;
            First_[Index(Column, Row)] = int32_t(List.size());
            List.push_back(c);
            Gain = std::max(Gain, c.Points);
        } else if (c.Points > List[size_t(i)].Points) {
            List[size_t(i)].Points = c.Points;
            Gain = std::max(Gain, c.Points);
        }
    }

    // Entry i itself moves to another hex (the approach search's crossing).
    void Move(int32_t i, int32_t Column, int32_t Row) {
        SearchStep& e = List[size_t(i)];
        size_t from = Index(e.Column, e.Row);
        e.Column = Column;
        e.Row = Row;
        if (First_[from] == i) {
            First_[from] = -1;
            for (size_t k = 0; k < List.size(); ++k)
                if (Index(List[k].Column, List[k].Row) == from) {
                    First_[from] = int32_t(k);
                    break;
                }
        }
        int32_t& to = First_[Index(Column, Row)];
        if (to < 0 || to > i) to = i;
    }

    // The passes: Expand(i) is called for every entry with points above 0, each entry at
    // most once; entries appended during a pass wait for the next one.
    template <class F> void Run(F&& Expand) {
        size_t next = 0;
        do {
            Gain = 0.0f;
            size_t end = List.size();
            for (; next < end; ++next)
                if (List[next].Points > 0.0f) Expand(int32_t(next));
        } while (Gain > 0.0f);
    }

    // The entries from i back to the start (excluded), nearest the start last. A Parent
    // chain longer than the list would be a cycle and is cut there.
    std::vector<int32_t> Chain(int32_t i) const {
        std::vector<int32_t> out;
        while (i > 0 && size_t(i) < List.size() && out.size() < List.size()) {
            out.push_back(i);
            i = List[size_t(i)].Parent;
        }
        return out;
    }

private:
    const TMap& Map_;
    std::vector<int32_t> First_;
    size_t Cap_ = 0;
};

} // namespace

// ---- The rules shared by the floods ----

namespace {

struct TSearchRules {
    const TMap& M;
    const MapHexType& Hex(int32_t Column, int32_t Row) const {
        return M.Hexes[size_t(Row) * size_t(M.Columns) + size_t(Column)];
    }
    const MapHexClassInfoType& Class(const MapHexType& h) const {
        return h.ClassIndex >= 0 && size_t(h.ClassIndex) < M.HexClasses.size() ? M.HexClasses[size_t(h.ClassIndex)]
                                                                                 : BuiltInClass;
    }

    // The step rule: from entry e (IsStart for the start entry) in direction k. False when
    // the exit is closed or the heights forbid it; else the neighbour and the step's cost.
    bool Step(const SearchStep& e, bool IsStart, int32_t k, int32_t& NC, int32_t& NR, float& Cost) const {
        const MapHexType& c = Hex(e.Column, e.Row);
        if (!HasExit(c, k)) return false;
        M.GetNeighbour(e.Column, e.Row, k, NC, NR);
        const MapHexType& n = Hex(NC, NR);
        float hc = Class(c).Height, hn = Class(n).Height;
        float p = (!IsStart && c.Unit >= 0) ? MapUnitPassValue(c.Unit) : 0.0f;
        float m = Class(n).MoveCost;
        if (hn - (hc + p) > 1.0f || hn - hc < -1.0f) return false;
        Cost = m;
        if (hn - (hc + p) > 0.0f) Cost = (1.0f + hn + p - hc) * m;
        if (Cost < 0.0f) Cost = 0.0f;
        return true;
    }

    // The crossing rule's target for entry e, or false when it does not apply.
    bool CrossingTarget(const SearchStep& e, uint8_t MoverClass, int32_t& TC, int32_t& TR) const {
        if (MoverClass > 1) return false;
        const MapHexType& c = Hex(e.Column, e.Row);
        if (c.Unit < 0) return false;
        float x = MapUnitPassValue(c.Unit);
        if (!(x > 0.0f)) return false;
        int64_t tc = e.Column, tr = e.Row;
        switch (Class(c).Crossing) {
        case 1:
            tr = e.Row - Nearest(2.0f * x);
            if (tr < 0 || HasExit(c, 1) || HasExit(c, 6)) return false;
            break;
        case 2:
            tc = e.Column - Nearest(x);
            if (tc < 0 || HasExit(c, 5)) return false;
            break;
        case 3:
            tc = e.Column + Nearest(x);
            if (tc > M.Columns - 1 || HasExit(c, 2)) return false;
            break;
        default: return false;
        }
        if (tc < 0 || tc >= M.Columns || tr < 0 || tr >= M.Rows) return false;
        const MapHexType& t = Hex(int32_t(tc), int32_t(tr));
        if (t.Unit >= 0 || t.Leader >= 0) return false;
        TC = int32_t(tc);
        TR = int32_t(tr);
        return true;
    }

    // The occupation rules.
    static bool MayEnter(const MapHexType& n, bool PassFriends) {
        if (PassFriends) return n.Leader < 0 && !(n.Unit >= 0 && MapUnitSide(n.Unit) != CurrentSide);
        return n.Leader < 0 && !(n.Unit >= 0 && MapUnitPassValue(n.Unit) <= 0.0f);
    }
    static bool MayMark(const MapHexType& n, bool PassFriends) {
        if (PassFriends) return n.Leader < 0 && !(n.Unit >= 0 && MapUnitSide(n.Unit) != CurrentSide);
        return n.Unit < 0 && !(n.Leader >= 0 && MapUnitSide(n.Leader) != CurrentSide);
    }

    // Not one of the map's destructible structures.
    bool IsTargetStructure(int32_t Unit) const {
        if (Unit < 0) return false;
        int32_t type = MapUnitTypeNumber(Unit);
        for (const MapTargetType& t : M.Targets)
            if (t.TypeIndex == type) return true;
        return false;
    }
};

} // namespace

// ---- Movement range and paths ----

namespace {

// The flood of the movement range and of FindPath: the step, crossing and occupation
// rules, and the zone of control (an enemy-adjacent hex is entered with 0 points; with
// ChargeZone only within ChargeZoneDistance of the start). Mark(c, r) is called for every
// hex the rules let a range mark, the start excluded.
template <class F>
void MoveFlood(const TMap& map, TFlood& flood, bool PassFriends, uint8_t MoverClass, bool ChargeZone, F&& Mark) {
    TSearchRules rules{map};
    const int32_t sc = flood.List[0].Column, sr = flood.List[0].Row;
    TZoneOfControl enemyNear(map);
    // Whether a hex lies within ChargeZoneDistance of a charge's start, found once (the
    // distance is a walk of steps, each direction a bearing): -1 not yet asked.
    std::vector<int8_t> inZone(ChargeZone ? map.Hexes.size() : 0, -1);
    auto nearStart = [&](int32_t c, int32_t r) {
        int8_t& z = inZone[size_t(r) * size_t(map.Columns) + size_t(c)];
        if (z < 0) z = map.HexDistanceWithin(sc, sr, c, r, ChargeZoneDistance) ? 1 : 0;
        return z == 1;
    };
    auto mark = [&](int32_t c, int32_t r) {
        if (c != sc || r != sr) Mark(c, r);
    };
    flood.Run([&](int32_t i) {
        SearchStep e = flood.List[size_t(i)];
        int32_t tc, tr;
        if (i != 0 && rules.CrossingTarget(e, MoverClass, tc, tr)) {
            flood.OfferCopy(i, tc, tr);
            if (rules.Hex(tc, tr).Exits != 0) mark(tc, tr);
        }
        for (int32_t k = 1; k <= 6; ++k) {
            int32_t nc, nr;
            float cost;
            if (!rules.Step(e, i == 0, k, nc, nr, cost)) continue;
            float r = e.Points - cost;
            const MapHexType& n = rules.Hex(nc, nr);
            if (!(r >= 0.0f) || !TSearchRules::MayEnter(n, PassFriends)) continue;
            // The zone is asked first: the distance matters only next to an enemy.
            if (enemyNear(nc, nr) && (!ChargeZone || nearStart(nc, nr))) r = 0.0f;
            flood.Offer(nc, nr, k, r, i);
            if (TSearchRules::MayMark(n, PassFriends)) mark(nc, nr);
        }
    });
}

bool GridUsable(const TMap& map) {
    return map.Columns > 0 && map.Rows > 0 && map.Hexes.size() == size_t(map.Columns) * size_t(map.Rows);
}

bool Occupied(const TMap& map, int32_t Column, int32_t Row) {
    const MapHexType& h = map.Hexes[size_t(Row) * size_t(map.Columns) + size_t(Column)];
    return h.Unit >= 0 || h.Leader >= 0;
}

} // namespace

void TMap::MarkMoveRange(int32_t Column, int32_t Row, uint8_t MoverClass, bool PassFriends, uint8_t MarkValue,
                         float Points) {
    if (!GridUsable(*this) || !IsInside(Column, Row) || !Occupied(*this, Column, Row)) return;
    TFlood flood(*this, Column, Row, Points);
    MoveFlood(*this, flood, PassFriends, MoverClass, false,
              [&](int32_t c, int32_t r) { Hexes[size_t(r) * size_t(Columns) + size_t(c)].Mark = MarkValue; });
    RedrawMap = true;
    Ground.SetGroundRedraw(true);
}

MapWayType TMap::FindPath(int32_t Column, int32_t Row, int32_t DestColumn, int32_t DestRow, float& Points,
                          bool PassFriends, uint8_t MoverClass, bool Charging) {
    MapWayType way;
    if (!GridUsable(*this) || !IsInside(Column, Row) || !IsInside(DestColumn, DestRow)) return way;
    if (Column == DestColumn && Row == DestRow) return way;
    TFlood flood(*this, Column, Row, Points);
    MoveFlood(*this, flood, PassFriends, MoverClass, Charging, [](int32_t, int32_t) {});
    int32_t d = flood.Find(DestColumn, DestRow);
    if (d <= 0) return way;
    Points = flood.List[size_t(d)].Points;
    std::vector<int32_t> chain = flood.Chain(d);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const SearchStep& e = flood.List[size_t(*it)];
        way.push_back(MapWayStepType{e.Column, e.Row, e.Direction});
    }
    return way;
}

int32_t TMap::PathLength(int32_t Column, int32_t Row, int32_t DestColumn, int32_t DestRow, float Points,
                         bool PassFriends, uint8_t MoverClass, bool Charging) {
    return int32_t(FindPath(Column, Row, DestColumn, DestRow, Points, PassFriends, MoverClass, Charging).size());
}

bool TMap::CanReachAny(int32_t Column, int32_t Row, uint8_t MoverClass, bool PassFriends, float Points) {
    ClearMarks(0);
    MarkMoveRange(Column, Row, MoverClass, PassFriends, 1, Points);
    bool any = std::any_of(Hexes.begin(), Hexes.end(), [](const MapHexType& h) { return h.Mark != 0; });
    ClearMarks(0);
    return any;
}

// ---- Approach ----

MapWayType TMap::FindApproachPath(int32_t Column, int32_t Row, int32_t TargetColumn, int32_t TargetRow,
                                  float& Points, bool PassFriends, uint8_t MoverClass, int32_t& EndColumn,
                                  int32_t& EndRow) {
    MapWayType way;
    if (!GridUsable(*this) || !IsInside(Column, Row)) return way;
    const float given = Points;
    const bool computer = CurrentSide >= 0 && size_t(CurrentSide) < Sides.size() && Sides[size_t(CurrentSide)].Kind == 4;
    const float reserve = computer ? Points * MapDifficultyFactor(Difficulty) : 0.0f;
    TSearchRules rules{*this};
    TFlood flood(*this, Column, Row, Points + reserve);

    flood.Run([&](int32_t i) {
        // The crossing moves the entry itself, and only past a hex with no exits.
        int32_t tc, tr;
        if (i != 0 && rules.CrossingTarget(flood.List[size_t(i)], MoverClass, tc, tr)) {
            const SearchStep& e = flood.List[size_t(i)];
            int32_t ac = e.Column, ar = e.Row - 1;
            switch (rules.Class(rules.Hex(e.Column, e.Row)).Crossing) {
            case 2: ac = e.Column - 1, ar = e.Row; break;
            case 3: ac = e.Column + 1, ar = e.Row; break;
            default: break;
            }
            if (GetHex(ac, ar).Exits == 0) flood.Move(i, tc, tr);
        }
        SearchStep e = flood.List[size_t(i)];
        for (int32_t k = 1; k <= 6; ++k) {
            int32_t nc, nr;
            float cost;
            if (!rules.Step(e, i == 0, k, nc, nr, cost)) continue;
            const MapHexType& n = rules.Hex(nc, nr);
            if (PassFriends) {
                if (!TSearchRules::MayEnter(n, true)) continue;
            } else {
                if (n.Leader >= 0 && MapUnitSide(n.Leader) != CurrentSide) continue;
                if (n.Unit >= 0 && MapUnitPassValue(n.Unit) <= 0.0f && MapUnitStrength(n.Unit) > 0) cost = cost * 2.0f;
            }
            float r = e.Points - cost;
            if (!(r >= 0.0f)) continue;
            flood.Offer(nc, nr, k, r, i);
        }
    });

    // The free entry nearest to the target; a shooter keeps away from enemies.
    const MapHexType& startHex = rules.Hex(Column, Row);
    const bool shooter = MapUnitShootingRange(OccupantOf(startHex)) > 1.0f;
    int32_t best = Columns + Rows, chosen = -1;
    for (size_t i = 0; i < flood.List.size(); ++i) {
        const SearchStep& e = flood.List[i];
        if (Occupied(*this, e.Column, e.Row)) continue;
        if (shooter && EnemyNear(*this, e.Column, e.Row)) continue;
        int32_t d = HexDistance(e.Column, e.Row, TargetColumn, TargetRow);
        if (d < best) {
            best = d;
            chosen = int32_t(i);
        }
    }
    Points = given;
    if (chosen < 0 || HexDistance(Column, Row, TargetColumn, TargetRow) < best) return way;

    std::vector<float> left; // points left at each step, less the reserve
    bool first = true;
    for (int32_t i : flood.Chain(chosen)) {
        const SearchStep& e = flood.List[size_t(i)];
        float p = e.Points - reserve;
        if (!(p >= 0.0f)) continue;
        if (first) Points = p;
        first = false;
        way.push_back(MapWayStepType{e.Column, e.Row, e.Direction});
        left.push_back(p);
    }
    std::reverse(way.begin(), way.end());
    std::reverse(left.begin(), left.end());

    if (!PassFriends) {
        for (size_t s = 0; s < way.size(); ++s) {
            const MapHexType& h = rules.Hex(way[s].Column, way[s].Row);
            if (h.Unit >= 0 && MapUnitStrength(h.Unit) > 0) {
                Points = s > 0 ? left[s - 1] : given;
                way.resize(s);
                break;
            }
            if (EnemyNear(*this, way[s].Column, way[s].Row)) {
                Points = 0.0f;
                way.resize(s + 1);
                break;
            }
        }
    }
    if (!way.empty()) {
        EndColumn = way.back().Column;
        EndRow = way.back().Row;
    }
    return way;
}

// ---- Charge and shot ranges ----

void TMap::MarkChargeRange(int32_t Column, int32_t Row, bool PassFriends, uint8_t MarkValue, float Points,
                           float MinDistance) {
    if (!GridUsable(*this) || !IsInside(Column, Row) || !Occupied(*this, Column, Row)) return;
    const uint8_t weather = MapWeatherKind();
    if (weather == 1 || weather == 2) return;
    TSearchRules rules{*this};
    TFlood flood(*this, Column, Row, Points);
    TZoneOfControl enemyNear(*this);
    flood.Run([&](int32_t i) {
        SearchStep e = flood.List[size_t(i)];
        const bool fromFree = !Occupied(*this, e.Column, e.Row);
        for (int32_t k = 1; k <= 6; ++k) {
            int32_t nc, nr;
            float cost;
            if (!rules.Step(e, i == 0, k, nc, nr, cost)) continue;
            float r = e.Points - cost;
            if (!(r >= 0.0f)) continue;
            MapHexType& n = Hexes[size_t(nr) * size_t(Columns) + size_t(nc)];
            if (!TSearchRules::MayEnter(n, PassFriends)) {
                flood.Offer(nc, nr, k, 0.0f, i);
                const int32_t foe = OccupantOf(n);
                if (foe >= 0 && MapUnitSide(foe) != CurrentSide && float(HexDistance(Column, Row, nc, nr)) > MinDistance &&
                    n.Seen != 0 && fromFree && !rules.IsTargetStructure(n.Unit))
                    n.Mark = MarkValue;
                continue;
            }
            // The zone first: the distance (a walk of bearings) matters only next to an enemy.
            if (enemyNear(nc, nr) && HexDistanceWithin(Column, Row, nc, nr, ChargeZoneDistance)) r = 0.0f;
            flood.Offer(nc, nr, k, r, i);
        }
    });
    RedrawMap = true;
    Ground.SetGroundRedraw(true);
}

void TMap::MarkShotRange(int32_t Column, int32_t Row, int32_t Shooter, uint8_t MarkValue, float Range) {
    if (!GridUsable(*this) || !IsInside(Column, Row) || !Occupied(*this, Column, Row)) return;
    TSearchRules rules{*this};
    const int32_t shooter = Shooter >= 0 ? Shooter : OccupantOf(rules.Hex(Column, Row));
    const bool computer = CurrentSide >= 0 && size_t(CurrentSide) < Sides.size() && Sides[size_t(CurrentSide)].Kind == 4;
    Range = Range + MapUnitWeaponRangeBonus(shooter);
    if (!computer && MapUnitTypeAmmo(shooter) > 0 && MapUnitAmmo(shooter) <= 0) Range = 1.0f;
    if (EnemyNear(*this, Column, Row)) Range = 1.0f;
    const float base = Range;
    const uint8_t shooterClass = MapUnitClass(shooter);
    const int32_t strength = MapWindStrength();
    const float bonus = WindRangeBonus[size_t(std::clamp(strength, 0, 3))];
    if (shooterClass != 4 && Range > 1.0f) Range = Range + bonus;

    // The area: trunc(Range) rings through the clamped neighbours, a breadth-first walk.
    const int32_t rings = Range >= 1.0f ? int32_t(std::min(Range, float(Columns + Rows))) : 0;
    const int32_t side = MapUnitSide(shooter);
    std::vector<int32_t> ring(Hexes.size(), -1);
    std::vector<std::pair<int32_t, int32_t>> area{{Column, Row}};
    ring[size_t(Row) * size_t(Columns) + size_t(Column)] = 0;
    for (size_t a = 0; a < area.size(); ++a) {
        auto [c, r] = area[a];
        int32_t depth = ring[size_t(r) * size_t(Columns) + size_t(c)];
        if (depth >= rings) continue;
        for (int32_t k = 1; k <= 6; ++k) {
            int32_t nc, nr;
            GetNeighbour(c, r, k, nc, nr);
            int32_t& seen = ring[size_t(nr) * size_t(Columns) + size_t(nc)];
            if (seen >= 0) continue;
            seen = depth + 1;
            area.emplace_back(nc, nr);
        }
    }
    for (auto [c, r] : area) {
        MapHexType& h = Hexes[size_t(r) * size_t(Columns) + size_t(c)];
        const int32_t target = OccupantOf(h);
        if (target < 0 || MapUnitStrength(target) <= 0) continue;
        const int32_t targetSide = MapUnitSide(target);
        if (targetSide <= 0 || targetSide == side || h.Seen == 0) continue;
        if (MapUnitEngine(target) != 0 && !HexDistanceWithin(Column, Row, c, r, 1)) continue;
        if (shooterClass != 4 && rules.IsTargetStructure(h.Unit)) continue;
        h.Mark = MarkValue;
    }

    // Wind: outside the three directions around the wind's, the range shrinks by the bonus.
    if (shooterClass != 4 && Range > 1.0f && bonus > 0.0f) {
        const int32_t wd = ((MapWindDirection() - 1) % 6 + 6) % 6 + 1;
        const int32_t down[3] = {(wd + 4) % 6 + 1, wd, wd % 6 + 1};
        const int64_t reach = Nearest(base) + 1;
        const int32_t c0 = int32_t(std::clamp<int64_t>(Column - reach, 0, Columns - 1));
        const int32_t c1 = int32_t(std::clamp<int64_t>(Column + reach, 0, Columns - 1));
        const int32_t r0 = int32_t(std::clamp<int64_t>(Row - reach, 0, Rows - 1));
        const int32_t r1 = int32_t(std::clamp<int64_t>(Row + reach, 0, Rows - 1));
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                const int32_t dir = HexDirection(Column, Row, c, r);
                if (dir == down[0] || dir == down[1] || dir == down[2]) continue;
                if (float(HexDistance(Column, Row, c, r)) > base - bonus) Hexes[size_t(r) * size_t(Columns) + size_t(c)].Mark = 0;
            }
    }
    RedrawMap = true;
    Ground.SetGroundRedraw(true);
}

// ---- Sight ----

void TMap::SpreadSight(int32_t Column, int32_t Row, uint8_t SeenValue, float SightPoints) {
    if (!GridUsable(*this) || !IsInside(Column, Row) || !Occupied(*this, Column, Row)) return;
    TSearchRules rules{*this};
    TFlood flood(*this, Column, Row, SightPoints);
    flood.Run([&](int32_t i) {
        SearchStep e = flood.List[size_t(i)];
        for (int32_t k = 1; k <= 6; ++k) {
            int32_t nc, nr;
            GetNeighbour(e.Column, e.Row, k, nc, nr);
            MapHexType& n = Hexes[size_t(nr) * size_t(Columns) + size_t(nc)];
            float r = e.Points - rules.Class(n).SightCost;
            if (!(r >= 0.0f)) continue;
            flood.Offer(nc, nr, k, r, i);
            if (SeenValue != 0 && n.SeenBefore == 0) {
                const int32_t occupant = OccupantOf(n);
                if (occupant >= 0 && MapUnitSide(occupant) != LocalSide) MapEnemyCameIntoView(nc, nr);
            }
            n.Seen = SeenValue;
        }
    });
}
