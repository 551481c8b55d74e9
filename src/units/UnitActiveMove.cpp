// TActive's movement and animation: the state machine of the eleven animation states run
// at every logic tick (fidgets, walking along way points, the ends of fights and deaths),
// the effects and sounds tied to frames, ordering and ending walks, and the hit and death
// releases that the visual effects give.
#include "units/UnitActive.h"

#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "media/UnitSound.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActiveHooks.h"
#include "units/UnitActiveLocal.h"

#include <algorithm>
#include <set>

using namespace active_local;

namespace {

bool ValidState(int32_t State) { return State >= 0 && State < ActiveStateCount; }

int32_t AddSat(int32_t a, int32_t b) { return Saturate(int64_t(a) + b); }

} // namespace

// ---- Sets and frames ----

int32_t TActive::UnitSet(const ActiveDataType& Rec, int32_t State, int32_t Direction) const {
    const ActiveAnimationType* anim = AnimationOf(Rec);
    if (!anim || !ValidState(State) || !ValidDirection(Direction)) return -1;
    return anim->Sets[size_t(State)][size_t(Direction - 1)];
}

int32_t TActive::HighFrame(const ActiveDataType& Rec, int32_t State, int32_t Direction) const {
    return Photo.GetFrameHigh(UnitSet(Rec, State, Direction));
}

void TActive::GetUnitFrameInfo(int32_t Unit, FrameInfo& Info) const {
    if (!ValidUnit(Unit)) return;
    const ActiveDataType& u = Units[size_t(Unit)];
    Info = Photo.GetFrameInfo(UnitSet(u, u.State, u.Direction), u.Frame);
}

bool TActive::AnyUnitInState(uint8_t State) const {
    return std::any_of(Units.begin(), Units.end(), [State](const ActiveDataType& u) { return u.State == State; });
}

void TActive::StartHitAnimationAt(int32_t Column, int32_t Row) {
    for (ActiveDataType& u : Units)
        if (u.Column == Column && u.Row == Row) u.HitReady = true;
}

void TActive::StartDeathAnimationAt(int32_t Column, int32_t Row) {
    for (ActiveDataType& u : Units)
        if (u.Column == Column && u.Row == Row) u.DeathReady = true;
}

// ---- States and their effects ----

void TActive::SetUnitState(int32_t Unit, uint8_t NewState) {
    if (!ValidUnit(Unit)) return;
    // One fidget at a time on the whole battlefield.
    if (NewState >= usFidget1 && NewState <= usFidget3 &&
        (AnyUnitInState(usFidget1) || AnyUnitInState(usFidget2) || AnyUnitInState(usFidget3)))
        return;
    EmitShotEffect(Unit);
    ActiveDataType& u = Units[size_t(Unit)];
    if (NewState == u.State) return;
    if (u.State == usWalk) {
        // The walking sound stops unless another unit's state sounds the same.
        const ActiveAnimationType* anim = AnimationOf(u);
        const std::string walk = anim ? UpperText(TrimLine(anim->SoundNames[usWalk])) : std::string();
        bool shared = false;
        for (size_t i = 0; i < Units.size() && !shared; ++i) {
            if (int32_t(i) == Unit || !ValidState(Units[i].State)) continue;
            const ActiveAnimationType* other = AnimationOf(Units[i]);
            shared = other && UpperText(TrimLine(other->SoundNames[Units[i].State])) == walk;
        }
        if (!shared && !walk.empty()) Sound.StopEffect(Sound.FindEffect(walk));
    }
    u.State = NewState;
    u.Frame = 0;
    u.Drawn = false;
}

void TActive::StartEmit(int32_t Unit, const ActiveEmitType& E, bool OwnHexWithoutTarget) {
    const ActiveDataType& u = Units[size_t(Unit)];
    const int32_t fromX = AddSat(u.X, E.EmitX), fromY = AddSat(u.Y, E.EmitY);
    if (u.TargetUnit < 0) {
        FX.StartEffect(E.EmitKind, u.Direction, fromX, fromY, fromX, fromY,
                       OwnHexWithoutTarget ? u.Column : u.TargetColumn, OwnHexWithoutTarget ? u.Row : u.TargetRow);
        return;
    }
    // Aimed at the middle of the target's figure: half its current frame's hot-spot row up.
    int32_t hotY = 0;
    if (ValidUnit(u.TargetUnit)) {
        FrameInfo info;
        GetUnitFrameInfo(u.TargetUnit, info);
        hotY = info.HotY;
    }
    FX.StartEffect(E.EmitKind, u.Direction, fromX, fromY, AddSat(u.TargetX, AimOffsetX),
                   Saturate(int64_t(u.TargetY) + AimOffsetY - hotY / 2), u.TargetColumn, u.TargetRow);
}

void TActive::EmitShotEffect(int32_t Unit) {
    if (!ValidUnit(Unit)) return;
    const ActiveDataType& u = Units[size_t(Unit)];
    const ActiveAnimationType* anim = AnimationOf(u);
    if ((u.State != usMelee && u.State != usShoot) || !anim || !ValidDirection(u.Direction)) return;
    const size_t d = size_t(u.Direction - 1);
    // 1. What lands on the target, unless it has already started.
    const ActiveEmitType hit = u.State == usMelee ? anim->MeleeHitEmits[d] : anim->ShotHitEmits[d];
    if (u.Frame < hit.EmitFrame && hit.EmitKind > 0) {
        const int32_t x = AddSat(u.TargetX, hit.EmitX), y = AddSat(u.TargetY, hit.EmitY);
        FX.StartEffect(hit.EmitKind, u.Direction, x, y, x, y, u.TargetColumn, u.TargetRow);
    }
    // 2. The missile (or the blow) of the group.
    const ActiveEmitType e = anim->Emits[u.State][d];
    if (u.Frame < e.EmitFrame && e.EmitKind >= 1) StartEmit(Unit, e, false);
}

void TActive::PlayStateSound(int32_t Unit) {
    const ActiveDataType& u = Units[size_t(Unit)];
    const ActiveAnimationType* anim = AnimationOf(u);
    if (!anim || !ValidState(u.State)) return;
    const bool hidden = SightLimited && !PositionSeen(u) && SideKind(u.Side) != 1 && !IsUnitEngine(Unit);
    if (hidden) return;
    // A blow or a shot is heard again even while its sound still plays.
    const bool again = FightState(u.State);
    Sound.PlayEffect(Sound.FindEffect(anim->SoundNames[u.State]), 0, again, false, again, 0);
}

// ---- The per-tick update ----

void TActive::UpdateUnits() {
    // 1. Damage numbers rise and disappear.
    if (DamageNumbersOn)
        for (ActiveDataType& u : Units)
            if (u.DamageShown > 0 && (u.State <= usFidget3 || !u.Alive)) {
                u.DamageRise = AddSat(u.DamageRise, DamageRiseStep);
                if (u.DamageRise > DamageShowTime) {
                    u.DamageRise = 0;
                    u.DamageShown = 0;
                }
            }

    // 2. Every living unit, in list order (the list does not grow during the update).
    for (size_t i = 0; i < Units.size(); ++i) {
        if (!Units[i].Alive) continue;
        const int32_t unit = int32_t(i);
        // a. The sound of the state at its first frame.
        if (Units[i].Frame == 1 && Units[i].Visible) PlayStateSound(unit);
        // b. A leader's banner waves.
        if (Units[i].IsLeader) {
            const ActiveLeaderInfoType* t = FindLeaderType(Units[i].TypeNumber);
            ActiveDataType& l = Units[i];
            const int32_t shown = l.BannerFrame;
            l.BannerFrame = AddSat(l.BannerFrame, 1);
            if (l.BannerFrame > Photo.GetFrameHigh(t ? t->BannerSet : -1)) l.BannerFrame = 0;
            // The banner is part of its carrier's picture: a partial redraw of a neighbour
            // would otherwise show the new frame beside the old one.
            if (l.BannerFrame != shown && ValidUnit(l.Carrier) &&
                !Units[size_t(l.Carrier)].IsLeader)
                Units[size_t(l.Carrier)].Drawn = false;
        }
        // c. The state step.
        const StepResult result = StepUnit(unit);
        if (result == StepResult::EndUpdate) return;
        if (result == StepResult::SkipEffect) continue;
        // d. The effect of the group at its frame.
        const ActiveDataType& u = Units[i];
        const ActiveAnimationType* anim = AnimationOf(u);
        if (!anim || !ValidState(u.State) || !ValidDirection(u.Direction)) continue;
        const ActiveEmitType e = anim->Emits[u.State][size_t(u.Direction - 1)];
        if (u.Frame == e.EmitFrame && e.EmitKind >= 1) StartEmit(unit, e, true);
    }
}

TActive::StepResult TActive::StepUnit(int32_t Unit) {
    ActiveDataType& u = Units[size_t(Unit)];
    const int32_t high = HighFrame(u, u.State, u.Direction);
    switch (u.State) {
    case usReady: {
        u.Frame = AddSat(u.Frame, 1);
        if (u.Frame > high) u.Frame = 0;
        // A new frame is a new picture: left as drawn, a neighbour's partial redraw would
        // show it torn between the old frame and the new.
        if (IsUnitEngine(Unit) || high > 0) u.Drawn = false;
        if (u.Frame != 0) break;
        // A loop is complete: perhaps a fidget.
        const ActiveAnimationType* anim = AnimationOf(u);
        const float chance = anim && ValidDirection(u.Direction) ? anim->FidgetChance[size_t(u.Direction - 1)] : 0.0f;
        if (RandomReal() < double(chance)) {
            const int32_t pick = Random(3);
            const uint8_t fidget = pick == 1 ? usFidget2 : pick == 2 ? usFidget3 : usFidget1;
            if (HighFrame(u, fidget, u.Direction) > 0) SetUnitState(Unit, fidget);
        }
        break;
    }
    case usDone:
        u.Frame = AddSat(u.Frame, 1);
        if (u.Frame > high) u.Frame = 0;
        if (high > 0) u.Drawn = false; // as in Ready
        break;
    case usFidget1:
    case usFidget2:
    case usFidget3:
        u.Frame = AddSat(u.Frame, 1);
        u.Drawn = false;
        if (u.Frame > high) {
            u.Frame = 0;
            SetUnitState(Unit, u.Action == uaDone ? usDone : usReady);
        }
        break;
    case usWalk: {
        if (!(MovesRunning || (ChargesRunning && u.Action == uaCharging))) break;
        u.Frame = AddSat(u.Frame, 1);
        if (u.Frame > high) u.Frame = 0;
        u.Drawn = false;
        if (!u.Walking) break;
        u.WayIndex = AddSat(u.WayIndex, 1);
        if (u.WayIndex < 0 || size_t(u.WayIndex) >= u.Way.size()) {
            Arrive(Unit);
            break;
        }
        const ActiveWayType w = u.Way[size_t(u.WayIndex)];
        const bool wasSeen = PositionSeen(u);
        u.X = w.X;
        u.Y = w.Y;
        if (ValidUnit(u.Leader)) {
            Units[size_t(u.Leader)].X = w.X;
            Units[size_t(u.Leader)].Y = w.Y;
        }
        if (w.Direction != u.Direction && ValidDirection(w.Direction)) {
            u.Direction = w.Direction;
            u.Frame = 0;
        }
        // An enemy walking into the fog leaves no picture of itself behind.
        if (u.Side != LocalSide && wasSeen && !PositionSeen(u)) RedrawAll();
        break;
    }
    case usMelee:
    case usShoot:
    case usStruck:
    case usShot: {
        if (u.State == usShot && !u.HitReady) return StepResult::SkipEffect; // the missile is on its way
        u.Frame = AddSat(u.Frame, 1);
        u.Drawn = false;
        // The computer's shooter holds its last frame while its target still reacts. A target
        // that shoots too may be holding for it in turn (a shot answered): neither would ever
        // end, so a shooting target is not waited for.
        if (SideKind(CurrentSide) == 4 && u.State == usShoot && u.Frame > high && ValidUnit(u.TargetUnit) &&
            Units[size_t(u.TargetUnit)].Alive && Units[size_t(u.TargetUnit)].State != usReady &&
            Units[size_t(u.TargetUnit)].State != usShoot) {
            u.Frame -= 1;
            break;
        }
        if (u.Frame > high && EndFightAnimation(Unit) == StepResult::EndUpdate) return StepResult::EndUpdate;
        ActiveDataType& v = Units[size_t(Unit)];
        const ActiveAnimationType* anim = AnimationOf(v);
        if ((v.State == usMelee || v.State == usShoot) && anim && ValidDirection(v.Direction)) {
            const ActiveEmitType e = v.State == usMelee ? anim->MeleeHitEmits[size_t(v.Direction - 1)]
                                                        : anim->ShotHitEmits[size_t(v.Direction - 1)];
            if (v.Frame == e.EmitFrame && e.EmitKind > 0) {
                const int32_t x = AddSat(v.TargetX, e.EmitX), y = AddSat(v.TargetY, e.EmitY);
                FX.StartEffect(e.EmitKind, v.Direction, x, y, x, y, v.TargetColumn, v.TargetRow);
            }
        }
        break;
    }
    case usDeath:
        if (!u.DeathReady) return StepResult::SkipEffect;
        u.Frame = AddSat(u.Frame, 1);
        u.Drawn = false;
        if (u.Frame > high) return EndDeath(Unit);
        break;
    default:
        break;
    }
    return StepResult::Continue;
}

TActive::StepResult TActive::EndFightAnimation(int32_t Unit) {
    ActiveDataType& u = Units[size_t(Unit)];
    const uint8_t state = u.State;
    if (u.Strength > 0) {
        if (state == usStruck || state == usShot) {
            SetUnitState(Unit, usReady);
        } else if (u.Action == uaAttackOnly) {
            if (u.AttacksMade < u.AttacksPerTurn) {
                SetUnitState(Unit, usReady);
            } else {
                u.Action = uaDone;
                SetUnitState(Unit, usDone);
            }
            ControlAttackFinished(Unit);
        } else if (u.Action == uaCharging) {
            u.Action = uaDone;
            SetUnitState(Unit, usDone);
            ControlChargeFinished(Unit);
        } else {
            SetUnitState(Unit, usReady);
            ControlAttackFinished(Unit);
        }
        Units[size_t(Unit)].Frame = 0;
        if (Units[size_t(Unit)].Side == LocalSide && SelectedUnit == Unit) ShowMarksAfterAttack(Unit);
        return SimultaneousFightOver();
    }
    // The fighter has fallen: its death follows, and its leader's.
    u.TargetUnit = -1;
    SetUnitState(Unit, usDeath);
    const int32_t leader = Units[size_t(Unit)].IsLeader ? -1 : Units[size_t(Unit)].Leader;
    if (ValidUnit(leader)) {
        Units[size_t(leader)].Strength = 0;
        SetUnitState(leader, usDeath);
        Units[size_t(leader)].Frame = 0;
    }
    Units[size_t(Unit)].Frame = 0;
    if (state == usMelee || state == usShoot) {
        if (Units[size_t(Unit)].Action == uaCharging)
            ControlChargeFinished(Unit);
        else
            ControlAttackFinished(Unit);
    }
    // A fighter that falls has finished its fight too: without it counting, a blow that
    // kills would hold a simultaneous turn open for good.
    return SimultaneousFightOver();
}

TActive::StepResult TActive::SimultaneousFightOver() {
    if (!SimultaneousLocalTurn()) return StepResult::Continue;
    const int32_t actor = ControlSimultaneousActor();
    if (ControlLowerPendingCombat() < 1 && !CanUnitMove(actor) && !CanUnitShoot(actor)) {
        ControlEndTurn();
        return StepResult::EndUpdate;
    }
    return StepResult::Continue;
}

TActive::StepResult TActive::EndDeath(int32_t Unit) {
    RedrawAll();
    ActiveDataType& u = Units[size_t(Unit)];
    if (u.Side != LocalSide) {
        // The spoils of a fallen enemy, capped by the battle's reward.
        const int32_t spoils = std::min(RoundToInt((long double)u.Value / 2), ControlWinReward() / 33);
        Treasury = Saturate(int64_t(Treasury) + spoils);
    }
    u.Alive = false;
    u.GroupSelected = false;
    for (size_t i = 0; i < Units.size(); ++i)
        if (int32_t(i) != Unit && !Units[i].Alive && Units[i].Column == u.Column && Units[i].Row == u.Row)
            Units[i].Visible = false;
    u.Frame = HighFrame(u, usDeath, u.Direction); // the corpse
    if (SelectedUnit == Unit) {
        SelectedUnit = -1;
        ControlDeselectAll();
        Map.ClearMarks(0);
    }
    if (u.Side == LocalSide) {
        UpdateVisibility();
        RedrawAll();
    }
    if (Units[size_t(Unit)].IsTarget) Map.TargetFallen(Units[size_t(Unit)].TargetId);
    return CheckBattleEnd() ? StepResult::EndUpdate : StepResult::Continue;
}

void TActive::Arrive(int32_t Unit) {
    // a. The local side sees from where its last walker stopped.
    {
        const ActiveDataType& u = Units[size_t(Unit)];
        if (u.Side == LocalSide) {
            bool othersWalking = false;
            for (size_t i = 0; i < Units.size(); ++i)
                if (int32_t(i) != Unit && Units[i].Alive && Units[i].Side == LocalSide && Units[i].State == usWalk)
                    othersWalking = true;
            if (!othersWalking) {
                // Column and Row are still the start: the sight follows the position.
                UpdateVisibility();
                Ground.SetGroundRedraw(true);
                Map.SetRedrawMap(true);
            }
        }
    }
    // b. On the destination.
    Units[size_t(Unit)].Frame = 0;
    LandUnit(Unit);

    // c. The unit that just arrived is at hand for the next order.
    if (SelectedUnit < 0 && CountGroupSelection() == 0) {
        const ActiveDataType& a = Units[size_t(Unit)];
        if (SideKind(CurrentSide) == 1 && GameState == gsBattle && (a.Action == uaFresh || a.Action == uaAttackOnly)) {
            const int32_t selected = a.IsLeader && ValidUnit(a.Carrier) ? a.Carrier : Unit;
            SelectedUnit = selected;
            ControlSetSelected(selected);
            ShowMarksAfterAttack(selected);
        } else if (SideKind(CurrentSide) == 4) {
            float best = a.Keepsake;
            for (const ActiveDataType& d : Units)
                if (d.Side == CurrentSide && d.Strength < 1 && d.Column == a.Column && d.Row == a.Row && d.Keepsake > best)
                    best = d.Keepsake;
            Units[size_t(Unit)].Keepsake = best;
        }
    }

    // d. What the walk was for.
    const uint8_t action = Units[size_t(Unit)].Action;
    if (action == uaCharging) {
        const ActiveDataType& a = Units[size_t(Unit)];
        int32_t target = Map.GetHexUnit(a.TargetColumn, a.TargetRow);
        if (target < 0) target = Map.GetHexLeader(a.TargetColumn, a.TargetRow);
        if (ValidUnit(target) && Units[size_t(target)].Alive && Units[size_t(target)].Strength > 0) {
            RandSeed = a.ChargeSeed; // the fight uses the seed of the order
            AttackHex(Unit, a.TargetColumn, a.TargetRow);
            Units[size_t(Unit)].Action = uaCharging; // kept until the attack animation ends
        } else {
            Units[size_t(Unit)].Action = uaAttackOnly;
            SetUnitState(Unit, usDone);
            ControlChargeFinished(Unit);
        }
    } else if (action == uaDone) {
        SetUnitState(Unit, usDone);
    } else {
        SetUnitState(Unit, usReady);
    }

    // e.
    if (!IsCarriedLeader(Units[size_t(Unit)])) ControlMoveFinished(Unit);

    // f. A simultaneous turn ends with its actor's last possible act.
    if (SimultaneousLocalTurn() && Units[size_t(Unit)].Action != uaCharging &&
        !CanUnitShoot(ControlSimultaneousActor()))
        ControlEndTurn();
}

// ---- Landing ----

void TActive::LandUnit(int32_t Unit) {
    ActiveDataType& u = Units[size_t(Unit)];
    if (u.Walking) {
        u.Column = u.DestColumn;
        u.Row = u.DestRow;
        u.Walking = false;
    }
    if (u.IsLeader) {
        if (ValidUnit(u.Carrier) && Units[size_t(u.Carrier)].Leader == Unit) {
            // It rides: wherever its carrier holds the map (its carrier may land after it).
            MapHexOf(Units[size_t(u.Carrier)], u.Column, u.Row);
            u.DestColumn = u.Column;
            u.DestRow = u.Row;
        } else {
            const int32_t carrier = Map.GetHexUnit(u.Column, u.Row);
            u.Carrier = ValidUnit(carrier) ? carrier : -1;
            if (ValidUnit(carrier)) Units[size_t(carrier)].Leader = Unit;
        }
    }
    SetCentre(u);
    if (!u.IsLeader) BringLeaderAlong(u);
}

void TActive::BringLeaderAlong(const ActiveDataType& Carrier) {
    if (!ValidUnit(Carrier.Leader)) return;
    ActiveDataType& l = Units[size_t(Carrier.Leader)];
    l.Column = l.DestColumn = Carrier.Column;
    l.Row = l.DestRow = Carrier.Row;
    l.Walking = false;
    l.X = Carrier.X;
    l.Y = Carrier.Y;
}

// ---- Ordering walks ----

std::vector<ActiveWayType> TActive::BuildWayPoints(const ActiveDataType& Rec, const MapWayType& Path) const {
    std::vector<ActiveWayType> way;
    const long double high = HighFrame(Rec, usWalk, Rec.Direction);
    const ActiveAnimationType* anim = AnimationOf(Rec);
    const float speed = anim && ValidDirection(Rec.Direction) ? anim->WalkSpeed[size_t(Rec.Direction - 1)] : 0.0f;
    // Points per hex; a pace that is not a number counts as none.
    int32_t s = RoundToInt(speed != 0 && !std::isnan(speed) ? high / speed : high);
    s = std::clamp(s, 1, MaxWayPointsPerHex);
    long double px = Map.HexCentreX(Rec.Column, Rec.Row), py = Map.HexCentreY(Rec.Column, Rec.Row);
    for (const MapWayStepType& step : Path) {
        const long double cx = Map.HexCentreX(step.Column, step.Row), cy = Map.HexCentreY(step.Column, step.Row);
        const long double dx = (cx - px) / s, dy = (cy - py) / s;
        for (int32_t k = 1; k <= s; ++k)
            way.push_back({RoundToInt(px + k * dx), RoundToInt(py + k * dy), step.Direction});
        px = cx;
        py = cy;
    }
    return way;
}

void TActive::StartWalk(int32_t Unit, const std::vector<ActiveWayType>& Way, bool Charge, bool Near) {
    ActiveDataType& u = Units[size_t(Unit)];
    u.Way = Way;
    u.WayIndex = -1;
    if (Way.empty()) {
        if (!IsCarriedLeader(u)) ControlMoveFinished(Unit);
    } else {
        // 3. The hexes change hands at once; the pixels follow tick by tick.
        Map.ClearMarks(0);
        if (u.IsLeader) {
            if (Map.GetHexLeader(u.Column, u.Row) == Unit) Map.SetHexLeader(u.Column, u.Row, -1);
            Map.SetHexLeader(u.DestColumn, u.DestRow, Unit);
            const int32_t from = Map.GetHexUnit(u.Column, u.Row);
            if (ValidUnit(from)) {
                Units[size_t(from)].Leader = -1;
                u.Carrier = -1;
            }
            const int32_t to = Map.GetHexUnit(u.DestColumn, u.DestRow);
            if (ValidUnit(to)) Units[size_t(to)].Leader = Unit;
        } else {
            if (ValidUnit(u.Leader)) {
                const int32_t leader = u.Leader;
                FinishUnitMove(leader);
                Units[size_t(leader)].Carrier = Unit;
            }
            ActiveDataType& w = Units[size_t(Unit)];
            if (Map.GetHexUnit(w.Column, w.Row) == Unit) Map.SetHexUnit(w.Column, w.Row, -1);
            Map.SetHexUnit(w.DestColumn, w.DestRow, Unit);
            // The leader it carries goes with it (a unit without one leaves the leader
            // places as they are).
            if (ValidUnit(w.Leader)) {
                if (Map.GetHexLeader(w.Column, w.Row) == w.Leader) Map.SetHexLeader(w.Column, w.Row, -1);
                Map.SetHexLeader(w.DestColumn, w.DestRow, w.Leader);
            }
        }
        // 4.
        ActiveDataType& m = Units[size_t(Unit)];
        m.MovesMade = AddSat(m.MovesMade, 1);
        m.Walking = true;
        m.Readiness = 0;
        m.Moved = true;
        SetUnitState(Unit, usWalk);
        ActiveDataType& n = Units[size_t(Unit)];
        n.Frame = 0;
        // The new action: can the unit still move on from its destination?
        const bool canReach = Map.CanReachAny(n.DestColumn, n.DestRow, GetUnitClass(Unit), n.IsLeader, n.MovementLeft);
        if (n.Action == uaFresh) {
            if (n.AttackAfterMove) {
                if (!n.IsLeader && !canReach) n.Action = Charge && !Near ? uaCharging : uaAttackOnly;
            } else {
                n.Action = canReach ? uaMoveOnly : uaDone;
            }
        } else if (n.Action == uaMoveOnly || n.Action == uaAttackOnly) {
            if (!n.IsLeader && !canReach) n.Action = uaDone;
        }
    }
    // 6.
    SelectedUnit = -1;
    ControlDeselectAll();
}

void TActive::MoveUnit(int32_t Unit, int32_t Column, int32_t Row, bool Charge) {
    if (!ValidUnit(Unit)) return;
    // A unit still walking lands where its walk ends before the next one starts: the map
    // already holds it there, and a walk from its old hex would leave it named on two.
    if (Units[size_t(Unit)].Walking) LandUnit(Unit);
    ActiveDataType& u = Units[size_t(Unit)];
    u.DestColumn = Column;
    u.DestRow = Row;
    // The search lowers the movement left by the cost of the path.
    const MapWayType path =
        Map.FindPath(u.Column, u.Row, Column, Row, u.MovementLeft, u.IsLeader, GetUnitClass(Unit), Charge);
    StartWalk(Unit, BuildWayPoints(Units[size_t(Unit)], path), Charge, false);
}

void TActive::MoveUnitNear(int32_t Unit, int32_t& Column, int32_t& Row) {
    if (!ValidUnit(Unit)) return;
    if (Units[size_t(Unit)].Walking) LandUnit(Unit); // as for MoveUnit
    ActiveDataType& u = Units[size_t(Unit)];
    // Without a way the search ends where the unit stands.
    int32_t endColumn = u.Column, endRow = u.Row;
    const MapWayType path = Map.FindApproachPath(u.Column, u.Row, Column, Row, u.MovementLeft, u.IsLeader,
                                                 GetUnitClass(Unit), endColumn, endRow);
    Column = u.DestColumn = endColumn;
    Row = u.DestRow = endRow;
    StartWalk(Unit, BuildWayPoints(Units[size_t(Unit)], path), false, true);
}

void TActive::UndoUnitMove(int32_t Unit, int32_t Column, int32_t Row, float MovementLeft) {
    if (!ValidUnit(Unit) || Units[size_t(Unit)].IsLeader) return;
    ActiveDataType& u = Units[size_t(Unit)];
    int32_t c, r;
    MapHexOf(u, c, r);
    if (Map.GetHexUnit(c, r) == Unit) Map.SetHexUnit(c, r, -1);
    Map.SetHexUnit(Column, Row, Unit);
    u.Column = u.DestColumn = Column;
    u.Row = u.DestRow = Row;
    u.Walking = false;
    SetCentre(u);
    // The leader it carries comes back with it, so that no leader is left behind on the
    // hex the unit no longer holds.
    if (ValidUnit(u.Leader)) {
        int32_t lc, lr;
        MapHexOf(Units[size_t(u.Leader)], lc, lr);
        if (Map.GetHexLeader(c, r) == u.Leader) Map.SetHexLeader(c, r, -1);
        if (Map.GetHexLeader(lc, lr) == u.Leader) Map.SetHexLeader(lc, lr, -1);
        Map.SetHexLeader(Column, Row, u.Leader);
        BringLeaderAlong(u);
    }
    u.MovementLeft = MovementLeft;
    u.MovesMade = std::max(u.MovesMade - 1, 0);
    if (u.MovementLeft == u.Movement) u.Moved = false;
    u.Action = u.Action == uaFresh || u.Action == uaAttackOnly ? uaFresh : uaMoveOnly;
    SetUnitState(Unit, usReady);
    UpdateVisibility();
    RedrawAll();
    Map.ClearMarks(0);
    ControlDeselectAll();
    SelectedUnit = -1;
}

void TActive::FinishUnitMove(int32_t Unit) {
    if (!ValidUnit(Unit) || Units[size_t(Unit)].Strength <= 0) return;
    LandUnit(Unit);
    if (!IsCarriedLeader(Units[size_t(Unit)])) ControlMoveFinished(Unit);
}

void TActive::StopUnit(int32_t Unit) {
    if (!ValidUnit(Unit)) return;
    ActiveDataType& u = Units[size_t(Unit)];
    u.Walking = false;
    u.Way.clear();
    u.WayIndex = -1;
}

void TActive::ShowUnitDestination(int32_t Unit, uint8_t Mark) {
    if (ValidUnit(Unit) && Units[size_t(Unit)].Walking)
        Map.SetHexMark(Units[size_t(Unit)].DestColumn, Units[size_t(Unit)].DestRow, Mark);
}

void TActive::PreloadWalkSprites(int32_t Unit) {
    if (!ValidUnit(Unit)) return;
    const ActiveDataType& u = Units[size_t(Unit)];
    // Each set once, however many way points share it.
    std::set<int32_t> sets;
    for (const ActiveWayType& w : u.Way) sets.insert(UnitSet(u, usWalk, w.Direction));
    if (!u.Way.empty()) sets.insert(UnitSet(u, usReady, u.Way.back().Direction));
    for (int32_t s : sets)
        if (s >= 0) Photo.LoadPhotoSet(s);
}
