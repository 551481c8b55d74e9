// TControl's computer opponent: its three phases (charges, moves, attacks from place) and
// their chaining, which the units' completion callbacks continue (UnitControlTurns.cpp).
//
// Every option is weighed by fighting it out on copies of the two records with the combat
// rule and the unit's own split factor f (Keepsake): the blows 1 - f, f, 1 - f, f. A score is
// what the target loses less what the attacker loses, with the target's value added. Every
// random draw comes from the game's one generator, in a fixed order, so that a battle is
// repeated exactly from its seed.
#include "control/UnitControl.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControlHooks.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "data/UnitUtils.h"
#include "platform/DXDraw.h"
#include "units/UnitActive.h"

#include <algorithm>
#include <cmath>
#include <vector>

TThinkingBar ThinkingBar;

namespace {

// The thinking bar's span of each pass (0..100).
constexpr int32_t ChargeBarFrom = 0, ChargeBarTo = 10;
constexpr int32_t MoveBarFrom = 10, MoveBarTo = 80;
constexpr int32_t SupportBarFrom = 80, SupportBarTo = 90;
constexpr int32_t MeleeBarFrom = 90, MeleeBarTo = 100;
constexpr uint32_t ThinkingColour = 0x0000FF; // red (the canvas takes 0x00BBGGRR)

// Hex marks the phases search with.
constexpr uint8_t MoveMark = 1, ReachMark = 3, ChargeMark = 4;

bool SameHex(const HexPos& a, int32_t Column, int32_t Row) { return a.Column == Column && a.Row == Row; }

// The hexes holding the mark, columns outer and rows inner; the marks are cleared after.
std::vector<HexPos> CollectMarks(uint8_t Mark) {
    std::vector<HexPos> hexes;
    for (int32_t c = 0; c < Map.GetColumns(); ++c)
        for (int32_t r = 0; r < Map.GetRows(); ++r)
            if (Map.GetHex(c, r).Mark == Mark) hexes.push_back({c, r});
    Map.ClearMarks(0);
    return hexes;
}

// The one a hex offers to fight: its unit, else the leader standing there alone; -1 when
// there is none or it belongs to the side to move.
int32_t EnemyOn(int32_t Column, int32_t Row) {
    int32_t target = Map.GetHexUnit(Column, Row);
    if (target < 0) target = Map.GetHexLeader(Column, Row);
    if (target < 0 || Active.GetUnitSide(target) == CurrentSide) return -1;
    return target;
}

// The unit's scripted target: the last order whose turn has come; false when there is
// none, or it names no hex (a column, row or radius below 0: released).
bool ScriptedTarget(const ActiveDataType& u, ActiveTargetListType& Target) {
    const ActiveTargetListType* found = nullptr;
    for (const ActiveTargetListType& o : u.Orders)
        if (o.FromTurn <= TurnCounter) found = &o;
    if (!found || found->Column < 0 || found->Row < 0 || found->Radius < 0) return false;
    Target = *found;
    return true;
}

// A unit the phases consider: of the side to move, with strength, not a leader, not
// walking and not yet done for this turn.
bool Considered(const ActiveDataType& u) {
    return u.Side == CurrentSide && u.Strength > 0 && !u.IsLeader && !u.Walking && !u.OrderDone;
}

// The fight of A on D, on the copies the caller gives: what D loses less what A loses.
float FightScore(const ActiveDataType& A, const ActiveDataType& D, const ActiveDataType& AAfter,
                 const ActiveDataType& DAfter) {
    return float(D.Strength - DAfter.Strength) - float(A.Strength - AAfter.Strength);
}

// The fight of a copy of A on a copy of D with A's split factor, scored, plus the target's
// value (twice the value for a target out of melee reach). The copies are scratch records
// the caller keeps, so that evaluating many fights does not allocate.
float WeighFight(const ActiveDataType& A, const ActiveDataType& D, ActiveDataType& ScratchA, ActiveDataType& ScratchD) {
    ScratchA = A;
    ScratchD = D;
    const float f = A.Keepsake;
    Active.ResolveCombat(ScratchA, ScratchD, 1 - f, f, 1 - f, f);
    float score = FightScore(A, D, ScratchA, ScratchD);
    const bool nearBy = Map.HexDistance(A.Column, A.Row, D.Column, D.Row) <= 1;
    score = score + (nearBy ? D.Value : 2 * D.Value);
    return score;
}

// The thinking bar's fill for the unit examined: its place in the list scaled into the pass's
// span, rounded.
int32_t BarFill(int32_t Unit, int32_t From, int32_t To) {
    const int32_t count = std::max(Active.GetUnitCount(), 1);
    return From + RoundToInt((long double)(To - From) * Unit / count);
}

} // namespace

// ---- The thinking bar ----

void TControl::DrawThinkingBar(uint32_t Colour, int32_t Fill) {
    if (!DXDraw || !DXDraw->CanDraw()) return;
    const int32_t width = DXDraw->Width(), height = DXDraw->Height();
    const TPanelCursor cursor = PanelCursor();
    int32_t x = int32_t(MouseX) + cursor.Width / 2 - cursor.HotX - ThinkingBarWidth / 2;
    int32_t y = int32_t(MouseY) + cursor.Height - cursor.HotY + 4;
    x = std::max(std::min(x, width - ThinkingBarWidth), 0);
    y = std::max(std::min(y, height - ThinkingBarHeight), 0);
    Fill = std::clamp(Fill, 0, ThinkingBarWidth);
    TSurfaceCanvas canvas = DXDraw->Surface().Canvas();
    canvas.FillRect(x + Fill, y, x + ThinkingBarWidth, y + ThinkingBarHeight, 0);
    canvas.FillRect(x, y, x + Fill, y + ThinkingBarHeight, Colour);
    ThinkingBar = TThinkingBar{true, x, y, Fill, Colour};
}

// ---- Charges ----

void TControl::AIChargePhase() {
    // 1.
    AIWatchdog = AIWatchdogTicks;
    Active.SetChargesRunning(false);
    AIChargeDone = false;
    PendingCharges = PendingMoves = PendingAttacks = 0;
    // 2. No unit is committed or done yet; each was last sent to where it stands.
    AITargets.assign(size_t(Active.GetUnitCount()), HexPos{});
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        Active.SetUnitOrder(i, 0);
        Active.SetUnitMark(i, false);
        AITargets[size_t(i)] = HexPos{Active.GetUnitColumn(i), Active.GetUnitRow(i)};
    }
    // 3, 4. Passes over the side's units until one orders nothing: each pass marks or sets
    // walking at least every unit it orders, so the passes come to an end.
    while (ChargePass()) {
    }
    // 5.
    if (PendingCharges == 0) AIMovementPhase();
    AIChargeDone = true;
    Active.SetChargesRunning(true);
}

float TControl::HighestValue() const {
    float highest = 0;
    for (const ActiveDataType& u : Active.Units) highest = std::max(highest, u.Value);
    return highest;
}

bool TControl::Withdraws(int32_t Unit, float Highest) {
    const ActiveDataType& u = Active.Units[size_t(Unit)];
    if (Active.IsUnitEngine(Unit) || Active.GetUnitClass(Unit) == 4) return false;
    if (u.Strength > RoundToInt((long double)WithdrawalStrength * u.MaxStrength)) return false;
    if (Map.EnemyAdjacent(u.Column, u.Row)) return false;
    // A highest value of 0 (no unit weighed yet) leaves the floor.
    const float chance = std::max(Highest > 0 ? u.Value / Highest : 0.0f, LowestWithdrawalChance);
    if (!(RandomReal() < chance)) return false;
    Active.SetUnitAction(Unit, uaDone);
    Active.SetUnitState(Unit, usDone);
    Active.SetUnitMark(Unit, true);
    Active.SetUnitStrength(Unit, u.MaxStrength);
    return true;
}

bool TControl::ChargePass() {
    bool ordered = false;
    const float highest = HighestValue();
    ActiveDataType scratchA, scratchD;
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        if (!Considered(Active.Units[size_t(i)])) continue;
        DrawThinkingBar(ThinkingColour, BarFill(i, ChargeBarFrom, ChargeBarTo));
        // a.
        if (Withdraws(i, highest)) continue;
        const ActiveDataType& u = Active.Units[size_t(i)];
        // b. A unit with its own orders does not run off after a charge.
        ActiveTargetListType scripted;
        if (ScriptedTarget(u, scripted)) continue;
        if (!u.CanCharge) continue;
        // c.
        Map.ClearMarks(0);
        Map.MarkChargeRange(u.Column, u.Row, u.IsLeader, ChargeMark, u.MovementLeft, u.ChargeReach);
        const std::vector<HexPos> hexes = CollectMarks(ChargeMark);
        // d. A score of 0 or more grows with the target's value, a loss shrinks with it.
        int32_t best = -1;
        float bestScore = 0;
        for (const HexPos& h : hexes) {
            const int32_t target = EnemyOn(h.Column, h.Row);
            if (target < 0) continue;
            const ActiveDataType& d = Active.Units[size_t(target)];
            float score;
            if (Active.IsUnitEngine(target)) {
                score = float(d.MaxStrength);
            } else {
                scratchA = u;
                scratchD = d;
                const float f = u.Keepsake;
                Active.PreviewCharge(scratchA, scratchD, 1 - f, f, 1 - f, f);
                score = FightScore(u, d, scratchA, scratchD);
            }
            score = score >= 0 ? score * d.Value : score / d.Value;
            if (score >= bestScore) {
                bestScore = score;
                best = target;
            }
        }
        // e.
        if (best < 0) continue;
        Active.SetUnitOrder(i, AIOrderValue);
        GiveOrder([&] { Active.ChargeUnit(i, best); });
        if (Active.IsUnitWalking(i)) {
            Active.PreloadWalkSprites(i);
            PendingCharges = Saturate(int64_t(PendingCharges) + 1);
            Ground.CentreOn(Active.GetUnitX(best), Active.GetUnitY(best), FollowTolerance);
            ordered = true;
        }
    }
    return ordered;
}

// ---- Moves ----

void TControl::AIMovementPhase() {
    // 1.
    AIWatchdog = AIWatchdogTicks;
    Active.SetMovesRunning(false);
    AIMoveDone = false;
    // A unit list longer than it was when the turn began (a unit bought or deployed) still
    // has a place to remember where each unit was sent.
    if (AITargets.size() < size_t(Active.GetUnitCount())) {
        for (int32_t i = int32_t(AITargets.size()); i < Active.GetUnitCount(); ++i)
            AITargets.push_back(HexPos{Active.GetUnitColumn(i), Active.GetUnitRow(i)});
    }
    // 2.
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (!Considered(u) || u.Moved || u.MovesMade >= 2) continue;
        DrawThinkingBar(ThinkingColour, BarFill(i, MoveBarFrom, MoveBarTo));
        if (!FollowOrders(i)) MoveToFight(i);
    }
    // 3.
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (!Considered(u) || u.Action != uaFresh || u.MovesMade >= 2) continue;
        DrawThinkingBar(ThinkingColour, BarFill(i, SupportBarFrom, SupportBarTo));
        MoveToSupport(i);
    }
    // 4.
    AIMoveDone = true;
    Active.SetMovesRunning(true);
    if (PendingMoves == 0) {
        if (AIMeleeDone)
            AITurnOver = true;
        else
            AIMeleePhase();
    }
}

void TControl::SendWalking(int32_t Unit, int32_t Column, int32_t Row, int32_t Order) {
    Active.PreloadWalkSprites(Unit);
    AITargets[size_t(Unit)] = HexPos{Column, Row};
    Active.SetUnitOrder(Unit, Order);
    PendingMoves = Saturate(int64_t(PendingMoves) + 1);
}

void TControl::HoldGround(int32_t Unit) {
    Active.SetUnitMark(Unit, true);
    Active.ClearLastTarget(Unit);
}

bool TControl::FollowOrders(int32_t Unit) {
    const ActiveDataType& u = Active.Units[size_t(Unit)];
    ActiveTargetListType t;
    if (!ScriptedTarget(u, t)) return false;
    const int32_t distance = Map.HexDistance(u.Column, u.Row, t.Column, t.Row);
    if (distance > t.Radius) {
        // The march; a unit already sent there this turn holds where it stopped.
        if (SameHex(AITargets[size_t(Unit)], t.Column, t.Row)) {
            HoldGround(Unit);
            return true;
        }
        int32_t column = t.Column, row = t.Row;
        GiveOrder([&] { Active.MoveUnitNear(Unit, column, row); });
        if (Active.IsUnitWalking(Unit)) SendWalking(Unit, column, row, 0);
        return true;
    }
    if (t.Radius == 0) {
        HoldGround(Unit);
        return true;
    }
    // Inside its zone the unit acts freely.
    Active.ClearLastTarget(Unit);
    return false;
}

void TControl::CommitMove(int32_t Unit, HexPos Hex, int32_t Order) {
    Active.SetUnitOrder(Unit, Order);
    GiveOrder([&] { Active.MoveUnit(Unit, Hex.Column, Hex.Row, false); });
    if (Active.IsUnitWalking(Unit)) {
        Active.PreloadWalkSprites(Unit);
        AITargets[size_t(Unit)] = Hex;
        PendingMoves = Saturate(int64_t(PendingMoves) + 1);
    } else {
        Active.SetUnitMark(Unit, true);
    }
}

void TControl::MoveToFight(int32_t Unit) {
    const ActiveDataType u = Active.Units[size_t(Unit)];
    // b. The hexes to fight from: those the unit can still reach when it may attack after
    // moving, and its own, in a turned order so that no corner of the field is preferred.
    std::vector<HexPos> candidates = FightingHexes(Unit, u);
    const int32_t count = int32_t(candidates.size());
    const int32_t offset = Random(count);
    std::rotate(candidates.begin(), candidates.begin() + offset, candidates.end());
    // c.
    ActiveDataType placed = u, scratchA, scratchD;
    bool found = false;
    HexPos best{};
    float bestScore = 0;
    for (const HexPos& h : candidates) {
        const bool own = h.Column == u.Column && h.Row == u.Row;
        if (!own && count > CandidateLimit && !(RandomReal() < CandidateChance)) continue;
        // The reach is searched with the unit standing on the candidate hex for the search.
        const int32_t was = Map.GetHexUnit(h.Column, h.Row);
        if (!own) Map.SetHexUnit(h.Column, h.Row, Unit);
        Map.ClearMarks(0);
        Map.MarkShotRange(h.Column, h.Row, Unit, ReachMark, u.ShootingRange);
        const std::vector<HexPos> targets = CollectMarks(ReachMark);
        if (!own) Map.SetHexUnit(h.Column, h.Row, was);
        placed.Column = h.Column;
        placed.Row = h.Row;
        const bool sample = targets.size() > size_t(TargetLimit);
        for (const HexPos& t : targets) {
            if (sample && !(RandomReal() < TargetChance)) continue;
            const int32_t target = EnemyOn(t.Column, t.Row);
            if (target < 0) continue;
            const float score = WeighFight(placed, Active.Units[size_t(target)], scratchA, scratchD);
            if (score > bestScore || (own && score >= bestScore)) {
                bestScore = score;
                best = h;
                found = true;
            }
        }
    }
    // d.
    if (found) {
        if (best.Column == u.Column && best.Row == u.Row) return;
        if (!SameHex(AITargets[size_t(Unit)], best.Column, best.Row)) CommitMove(Unit, best, AIOrderValue);
        return;
    }
    // e.
    Hunt(Unit);
}

std::vector<HexPos> TControl::FightingHexes(int32_t Unit, const ActiveDataType& u) const {
    Map.ClearMarks(0);
    if (u.AttackAfterMove) Map.MarkMoveRange(u.Column, u.Row, Active.GetUnitClass(Unit), u.IsLeader, MoveMark, u.MovementLeft);
    Map.SetHexMark(u.Column, u.Row, MoveMark);
    return CollectMarks(MoveMark);
}

void TControl::Hunt(int32_t Unit) {
    const ActiveDataType& u = Active.Units[size_t(Unit)];
    if (u.Walking || AIHuntTurn < 1 || TurnCounter < AIHuntTurn) return;
    // The first engine of the enemy at once, else the nearest enemy.
    int32_t prey = -1;
    int32_t nearest = Map.GetColumns() + Map.GetRows();
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& e = Active.Units[size_t(i)];
        if (i == Unit || e.Side == CurrentSide || e.Side <= 0 || e.Strength <= 0 || !e.Alive ||
            !Map.IsInside(e.Column, e.Row))
            continue;
        if (Active.IsUnitEngine(i)) {
            prey = i;
            nearest = Map.HexDistance(u.Column, u.Row, e.Column, e.Row);
            break;
        }
        const int32_t distance = Map.HexDistance(u.Column, u.Row, e.Column, e.Row);
        if (distance < nearest) {
            nearest = distance;
            prey = i;
        }
    }
    if (prey < 0 || nearest == 0) {
        Active.SetUnitMark(Unit, true);
        return;
    }
    // Where the approach would end is known before the walk begins: a unit sent there
    // already this turn stays and is done (a walk begun and stopped at once would leave the
    // map holding the unit on the hex it was to walk to).
    int32_t column = Active.GetUnitColumn(prey), row = Active.GetUnitRow(prey);
    int32_t endColumn = u.Column, endRow = u.Row;
    float points = u.MovementLeft;
    const MapWayType way = Map.FindApproachPath(u.Column, u.Row, column, row, points, u.IsLeader,
                                                Active.GetUnitClass(Unit), endColumn, endRow);
    if (!way.empty() && SameHex(AITargets[size_t(Unit)], endColumn, endRow)) {
        Active.SetUnitMark(Unit, true);
        return;
    }
    GiveOrder([&] { Active.MoveUnitNear(Unit, column, row); });
    if (Active.IsUnitWalking(Unit)) SendWalking(Unit, column, row, 0);
}

void TControl::MoveToSupport(int32_t Unit) {
    const ActiveDataType u = Active.Units[size_t(Unit)];
    const std::vector<HexPos> candidates = FightingHexes(Unit, u);
    // The hex beside the unit with the highest order word; a shooter keeps out of reach of
    // the enemy's blades.
    int32_t bestWord = 0;
    HexPos best{u.Column, u.Row};
    for (const HexPos& h : candidates) {
        for (int32_t d = 1; d <= 6; ++d) {
            int32_t c, r;
            Map.GetNeighbour(h.Column, h.Row, d, c, r);
            const int32_t other = Map.GetHexUnit(c, r);
            if (other < 0 || other == Unit || Active.GetUnitOrder(other) <= bestWord) continue;
            if (u.ShootingRange > 1.0f && Map.EnemyAdjacent(h.Column, h.Row)) continue;
            bestWord = Active.GetUnitOrder(other);
            best = h;
        }
    }
    if (best.Column != u.Column || best.Row != u.Row) CommitMove(Unit, best, bestWord - 1);
}

// ---- Attacks from place ----

void TControl::AIMeleePhase() {
    // 1. The plan is made on a snapshot: the factors drawn for it change the snapshot's
    // records, not the battle's.
    AIWatchdog = AIWatchdogTicks;
    std::vector<ActiveDataType> snapshot = Active.Units;
    struct Plan {
        int32_t Unit, Target;
        TActive::CombatFactorsType Factors;
    };
    std::vector<Plan> plans;
    ActiveDataType scratchA, scratchD;
    // 2.
    for (int32_t i = 0; i < int32_t(snapshot.size()); ++i) {
        ActiveDataType& u = snapshot[size_t(i)];
        if (u.Side != CurrentSide || u.IsLeader || u.Strength <= 0 || (u.Action != uaFresh && u.Action != uaAttackOnly) ||
            u.AttacksMade >= u.AttacksPerTurn)
            continue;
        DrawThinkingBar(ThinkingColour, BarFill(i, MeleeBarFrom, MeleeBarTo));
        // a.
        Map.ClearMarks(0);
        Map.MarkShotRange(u.Column, u.Row, i, ReachMark, u.ShootingRange);
        const std::vector<HexPos> targets = CollectMarks(ReachMark);
        // b.
        bool anyTarget = false;
        int32_t best = -1;
        float bestScore = 0;
        for (const HexPos& t : targets) {
            const int32_t target = EnemyOn(t.Column, t.Row);
            if (target < 0 || size_t(target) >= snapshot.size()) continue;
            anyTarget = true;
            const float score = WeighFight(u, snapshot[size_t(target)], scratchA, scratchD);
            if (score >= bestScore) {
                bestScore = score;
                best = target;
            }
        }
        // c. One attack a call: the next is planned when this one has finished.
        if (best >= 0) {
            const TActive::CombatFactorsType f = Active.ResolveCombatRandom(u, snapshot[size_t(best)]);
            plans.push_back({i, best, f});
            PendingAttacks = Saturate(int64_t(PendingAttacks) + 1);
            Ground.CentreOn(Active.GetUnitX(best), Active.GetUnitY(best), FollowTolerance);
            break;
        }
        // d. A unit that had targets but found none worth it hesitates less next time.
        u.Action = uaDone;
        if (anyTarget) u.Keepsake = std::clamp(u.Keepsake + HesitationStep, 0.0f, 1.0f);
        Active.PutUnit(i, u);
    }
    // 3.
    for (const Plan& p : plans)
        Active.PerformAttackWithFactors(p.Unit, p.Target, p.Factors.Attack, p.Factors.Defence,
                                        p.Factors.CounterDefence, p.Factors.Counter);
    // 4.
    if (PendingAttacks > 0) return;
    AIMeleeDone = true;
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) Active.SetUnitMark(i, false);
    AIMovementPhase();
}
