// TActive's roster operations: queries and setters of single instances, the selected unit
// and the group selection, the resets of a change of turn, killing and dismissing, the
// local side's sight, the search for the next unit that can still act, and the equipment
// offers handed to the battle panel.
#include "units/UnitActive.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitGlobal.h"
#include "units/UnitActiveHooks.h"
#include "units/UnitActiveLocal.h"

#include <algorithm>

using namespace active_local;

// ---- Shared helpers ----

void TActive::MapHexOf(const ActiveDataType& Rec, int32_t& Column, int32_t& Row) const {
    Column = Rec.Walking ? Rec.DestColumn : Rec.Column;
    Row = Rec.Walking ? Rec.DestRow : Rec.Row;
}

bool TActive::PositionSeen(const ActiveDataType& Rec) const {
    return Map.GetHexSeen(Map.PixelToColumn(Rec.X, Rec.Y), Map.PixelToRow(Rec.Y)) != 0;
}

void TActive::SetCentre(ActiveDataType& Rec) const {
    Rec.X = Map.HexCentreX(Rec.Column, Rec.Row);
    Rec.Y = Map.HexCentreY(Rec.Column, Rec.Row);
}

void TActive::RedrawAll() {
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
    ClearRedrawMarks();
}

// ---- Queries and setters ----

void TActive::GetUnit(int32_t Unit, ActiveDataType& Rec) const { Rec = ValidUnit(Unit) ? Units[size_t(Unit)] : ActiveDataType{}; }

void TActive::PutUnit(int32_t Unit, const ActiveDataType& Rec) {
    if (ValidUnit(Unit)) Units[size_t(Unit)] = Rec;
}

bool TActive::IsUnitAlive(int32_t Unit) const { return ValidUnit(Unit) && Units[size_t(Unit)].Alive; }
int32_t TActive::GetUnitX(int32_t Unit) const { return ValidUnit(Unit) ? Units[size_t(Unit)].X : -1; }
int32_t TActive::GetUnitY(int32_t Unit) const { return ValidUnit(Unit) ? Units[size_t(Unit)].Y : -1; }
int32_t TActive::GetUnitColumn(int32_t Unit) const { return ValidUnit(Unit) ? Units[size_t(Unit)].Column : -1; }
int32_t TActive::GetUnitRow(int32_t Unit) const { return ValidUnit(Unit) ? Units[size_t(Unit)].Row : -1; }
int32_t TActive::GetUnitSide(int32_t Unit) const { return ValidUnit(Unit) ? Units[size_t(Unit)].Side : -1; }
bool TActive::IsUnitLeader(int32_t Unit) const { return ValidUnit(Unit) && Units[size_t(Unit)].IsLeader; }
bool TActive::IsUnitWalking(int32_t Unit) const { return ValidUnit(Unit) && Units[size_t(Unit)].Walking; }
int32_t TActive::GetUnitStrength(int32_t Unit) const { return ValidUnit(Unit) ? Units[size_t(Unit)].Strength : -1; }

void TActive::SetUnitStrength(int32_t Unit, int32_t Value) {
    if (!ValidUnit(Unit)) return;
    ActiveDataType& u = Units[size_t(Unit)];
    if (Value > u.Strength) u.Reinforced = true;
    u.Strength = Value;
}

int32_t TActive::GetUnitAmmo(int32_t Unit) const { return ValidUnit(Unit) ? Units[size_t(Unit)].Ammo : 0; }

void TActive::SetUnitAmmo(int32_t Unit, int32_t Value) {
    if (!ValidUnit(Unit)) return;
    ActiveDataType& u = Units[size_t(Unit)];
    if (Value > u.Ammo) u.Resupplied = true;
    u.Ammo = Value;
}

// The operations the callers only use with valid indexes answer a default or do nothing
// for any other, like the checked ones.
float TActive::GetUnitExperience(int32_t Unit) const { return ValidUnit(Unit) ? Units[size_t(Unit)].Experience : 0; }

void TActive::SetUnitExperience(int32_t Unit, float Value) {
    if (!ValidUnit(Unit)) return;
    Units[size_t(Unit)].Experience = Value;
    Units[size_t(Unit)].Trained = true;
}

void TActive::GetUnitName(int32_t Unit, std::string& Text) const {
    Text = ValidUnit(Unit) ? Units[size_t(Unit)].Name : std::string();
}

void TActive::SetUnitName(int32_t Unit, const std::string& Text) {
    if (ValidUnit(Unit)) Units[size_t(Unit)].Name = Text.substr(0, ActiveNameLength);
}

bool TActive::SetUnitWeapon(int32_t Unit, int32_t Slot) {
    const ActiveInfoType* t = ValidUnit(Unit) ? UnitTypeOf(Units[size_t(Unit)]) : nullptr;
    if (!t || Slot < 0 || size_t(Slot) >= t->Weapons.size()) return false;
    Units[size_t(Unit)].WeaponSlot = Slot;
    return true;
}

bool TActive::SetUnitArmor(int32_t Unit, int32_t Slot) {
    const ActiveInfoType* t = ValidUnit(Unit) ? UnitTypeOf(Units[size_t(Unit)]) : nullptr;
    if (!t || Slot < 0 || size_t(Slot) >= t->Armors.size()) return false;
    Units[size_t(Unit)].ArmorSlot = Slot;
    return true;
}

void TActive::SetUnitAction(int32_t Unit, uint8_t Action) {
    if (ValidUnit(Unit)) Units[size_t(Unit)].Action = Action;
}

void TActive::SetUnitMark(int32_t Unit, bool Value) {
    if (ValidUnit(Unit)) Units[size_t(Unit)].OrderDone = Value;
}

int32_t TActive::GetUnitOrder(int32_t Unit) const { return ValidUnit(Unit) ? Units[size_t(Unit)].OrderWord : 0; }

void TActive::SetUnitOrder(int32_t Unit, int32_t Value) {
    if (ValidUnit(Unit)) Units[size_t(Unit)].OrderWord = Value;
}

void TActive::SelectUnit(int32_t Unit) {
    if (ValidUnit(Unit)) SelectedUnit = Unit;
}

int32_t TActive::CountAliveUnits() const {
    return int32_t(std::count_if(Units.begin(), Units.end(), [](const ActiveDataType& u) { return u.Alive; }));
}

void TActive::ClearRedrawMarks() {
    for (ActiveDataType& u : Units) u.Drawn = false;
}

void TActive::ClearLastTarget(int32_t Unit) {
    if (!ValidUnit(Unit) || Units[size_t(Unit)].Orders.empty()) return;
    ActiveTargetListType& o = Units[size_t(Unit)].Orders.back();
    o.Column = o.Row = o.Radius = -1;
}

// ---- The change of turn ----

void TActive::ResetTurnFlags() {
    for (ActiveDataType& u : Units) {
        u.Moved = u.Fought = u.Supported = false;
        u.AttacksMade = 0;
        u.Drawn = false;
        if (NetGameRunning) u.Trained = false;
    }
}

void TActive::ResetMorale() {
    for (ActiveDataType& u : Units) {
        u.TurnStartExperience = u.Experience;
        u.TurnStartMorale = u.Morale;
    }
}

void TActive::ResetMovement() {
    for (ActiveDataType& u : Units) {
        u.MovementLeft = u.Movement;
        u.MovesMade = 0;
    }
}

void TActive::StartUnitTurn(int32_t Unit) {
    if (!ValidUnit(Unit) || Units[size_t(Unit)].Strength <= 0) return;
    ActiveDataType& u = Units[size_t(Unit)];
    u.Action = uaFresh;
    u.State = usReady; // set directly: the frame is kept
    u.AttacksMade = 0;
    LandUnit(Unit);
}

// ---- Killing and dismissing ----

void TActive::KillUnit(int32_t Unit) {
    if (!ValidUnit(Unit)) return;
    Units[size_t(Unit)].Strength = 0;
    SetUnitState(Unit, usDeath);
    ActiveDataType& u = Units[size_t(Unit)];
    int32_t c, r;
    MapHexOf(u, c, r);
    // Only this unit's own places are cleared: another unit may stand there meanwhile.
    if (u.IsLeader) {
        if (Map.GetHexLeader(c, r) == Unit) Map.SetHexLeader(c, r, -1);
        return;
    }
    if (Map.GetHexUnit(c, r) == Unit) Map.SetHexUnit(c, r, -1);
    if (ValidUnit(u.Leader)) {
        const int32_t leader = u.Leader;
        if (Map.GetHexLeader(c, r) == leader) Map.SetHexLeader(c, r, -1);
        Units[size_t(leader)].Strength = 0;
        Units[size_t(leader)].Frame = 0;
        SetUnitState(leader, usDeath);
    }
}

void TActive::DismissUnit(int32_t Unit) {
    if (!ValidUnit(Unit) || Units[size_t(Unit)].IsLeader) return;
    ActiveDataType& u = Units[size_t(Unit)];
    int32_t c, r;
    MapHexOf(u, c, r);
    if (Map.GetHexUnit(c, r) == Unit) Map.SetHexUnit(c, r, -1);
    // A leader it carried stays on the hex on its own (it would otherwise ride a unit
    // that is no longer drawn, and vanish with it).
    if (ValidUnit(u.Leader)) {
        ActiveDataType& l = Units[size_t(u.Leader)];
        if (l.Carrier == Unit) l.Carrier = -1;
        u.Leader = -1;
    }
    u.Alive = u.Visible = false;
    u.Strength = 0;
    UpdateVisibility();
    RedrawAll();
    Map.ClearMarks(0);
    ControlDeselectAll();
    SelectedUnit = -1;
}

// ---- Sight ----

void TActive::UpdateVisibility() {
    Map.ResetSight(0);
    // With no local player (the computer against itself) the one watching sees what both
    // armies see, and so does each computer: its targets must be seen to be attacked.
    const bool watching = SideKind(1) != 1 && SideKind(2) != 1;
    for (const ActiveDataType& u : Units) {
        // A unit the map file put off the grid sees nothing: the hex under its pixel
        // position would be the border hex it clamps to.
        int32_t c, r;
        MapHexOf(u, c, r);
        const bool sees = SideKind(u.Side) == 1 || (watching && SideKind(u.Side) != 0);
        if (u.Alive && sees && Map.IsInside(c, r))
            Map.SpreadSight(Map.PixelToColumn(u.X, u.Y), Map.PixelToRow(u.Y), 1, float(u.Sight));
    }
}

// ---- Can a unit still act ----

namespace {

bool AnyMarked() {
    return std::any_of(Map.Hexes.begin(), Map.Hexes.end(), [](const MapHexType& h) { return h.Mark != 0; });
}

// The first unit after After in index order, going round (After itself is not tried
// again), for which Try holds; -1 when there is none. After is clamped to the list.
template <class TTry> int32_t NextUnitAfter(size_t Count, int32_t After, TTry&& Try) {
    if (Count == 0) return -1;
    const int32_t n = int32_t(Count);
    After = std::clamp<int32_t>(After, 0, n - 1);
    for (int32_t k = 1; k < n; ++k) {
        const int32_t i = (After + k) % n;
        if (Try(i)) return i;
    }
    return -1;
}

} // namespace

bool TActive::CanUnitMove(int32_t Unit) {
    if (!ValidUnit(Unit)) return false;
    const ActiveDataType u = Units[size_t(Unit)];
    if ((u.Action != uaFresh && u.Action != uaMoveOnly) || u.Strength <= 0) return false;
    Map.SaveHexes();
    Map.ClearMarks(0);
    Map.MarkMoveRange(u.Column, u.Row, GetUnitClass(Unit), u.IsLeader, 1, u.MovementLeft);
    Map.SetHexMark(u.Column, u.Row, 0);
    const bool any = AnyMarked();
    Map.RestoreHexes();
    return any;
}

bool TActive::CanUnitShoot(int32_t Unit) {
    if (!ValidUnit(Unit)) return false;
    const ActiveDataType u = Units[size_t(Unit)];
    if ((u.Action != uaFresh && u.Action != uaAttackOnly && u.Action != uaCharging) || u.Strength < 1) return false;
    Map.SaveHexes();
    Map.ClearMarks(0);
    if (u.Action == uaFresh || u.Action == uaAttackOnly) Map.MarkShotRange(u.Column, u.Row, Unit, 3, u.ShootingRange);
    if (u.Action == uaFresh && u.CanCharge)
        Map.MarkChargeRange(u.Column, u.Row, u.IsLeader, 4, u.MovementLeft, u.ChargeReach);
    Map.SetHexMark(u.Column, u.Row, 0);
    const bool any = AnyMarked();
    Map.RestoreHexes();
    return any;
}

int32_t TActive::FindNextMovableUnit(int32_t After) {
    return NextUnitAfter(Units.size(), After, [this](int32_t i) {
        const ActiveDataType& u = Units[size_t(i)];
        if ((u.Action != uaFresh && u.Action != uaMoveOnly) || u.Side != LocalSide || u.Carrier >= 0 ||
            u.Strength <= 0)
            return false;
        // On the live marks; cleared before the try as well, so marks shown before the
        // search do not count for the first candidate.
        Map.ClearMarks(0);
        Map.MarkMoveRange(u.Column, u.Row, GetUnitClass(i), u.IsLeader, 1, u.MovementLeft);
        Map.SetHexMark(u.Column, u.Row, 0);
        const bool any = AnyMarked();
        Map.ClearMarks(0);
        return any;
    });
}

int32_t TActive::FindNextShooterUnit(int32_t After) {
    return NextUnitAfter(Units.size(), After, [this](int32_t i) {
        const ActiveDataType& u = Units[size_t(i)];
        if ((u.Action != uaFresh && u.Action != uaAttackOnly) || u.Side != LocalSide || u.Carrier >= 0 ||
            u.Strength <= 0)
            return false;
        Map.ClearMarks(0);
        Map.MarkShotRange(u.Column, u.Row, i, 3, u.ShootingRange);
        if (u.CanCharge) Map.MarkChargeRange(u.Column, u.Row, u.IsLeader, 4, u.MovementLeft, u.ChargeReach);
        const bool any = AnyMarked();
        Map.ClearMarks(0);
        return any;
    });
}

// ---- Group selection ----

namespace {

// A unit on no hex of the grid (a map file record off it) is never part of a group.
bool Selectable(const TActive& a, int32_t Unit) {
    const ActiveDataType& u = a.Units[size_t(Unit)];
    return u.Side == CurrentSide && u.Strength > 0 && !u.IsTarget && a.GetUnitEngine(Unit) == 0 &&
           (u.Action == uaFresh || u.Action == uaMoveOnly || u.Action == uaCharging) &&
           Map.IsInside(u.Column, u.Row);
}

void ApplyMode(ActiveDataType& u, uint8_t Mode) {
    if (Mode == 0) u.GroupSelected = true;
    if (Mode == 1) u.GroupSelected = !u.GroupSelected;
}

} // namespace

void TActive::SelectUnitsInRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint8_t Mode) {
    for (int32_t i = 0; i < GetUnitCount(); ++i) {
        ActiveDataType& u = Units[size_t(i)];
        const int64_t x = int64_t(u.X) + UnitDrawOffsetX, y = int64_t(u.Y) + UnitDrawOffsetY;
        if (Selectable(*this, i) && x >= Left && x <= Right && y >= Top && y <= Bottom) ApplyMode(u, Mode);
    }
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
}

void TActive::SelectUnitInGroup(int32_t Unit, uint8_t Mode) {
    if (ValidUnit(Unit) && Selectable(*this, Unit)) ApplyMode(Units[size_t(Unit)], Mode);
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
}

void TActive::ClearGroupSelection() {
    for (ActiveDataType& u : Units) u.GroupSelected = false;
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
}

int32_t TActive::CountGroupSelection() const {
    return int32_t(std::count_if(Units.begin(), Units.end(), [](const ActiveDataType& u) { return u.GroupSelected; }));
}

// ---- The equipment box ----

void TActive::ShowUnitEquipment(int32_t Unit) {
    if (!ValidUnit(Unit) || (SelectedUnit != -1 && SelectedUnit != Unit)) return;
    const ActiveDataType& u = Units[size_t(Unit)];
    const ActiveInfoType* type = UnitTypeOf(u);
    if (!type) return;

    // 1. The offers: the weapons, then the armours, of its type.
    RegionInfoType regions;
    for (size_t i = 0; i < type->Weapons.size(); ++i) {
        const WeaponInfoType& w = Weapons[size_t(type->Weapons[i])];
        EquipmentRegion e;
        e.WeaponIndex = int32_t(i);
        e.ArmorIndex = -1;
        e.Left = w.PanelLeft, e.Top = w.PanelTop, e.Right = w.PanelRight, e.Bottom = w.PanelBottom;
        e.Cost = w.Price;
        e.Level = w.Training;
        e.Bonus1 = w.MeleeBonus;
        e.Bonus2 = w.ShotBonus;
        e.RangeBonus = w.RangeShown;
        e.Owned = int32_t(i) == u.WeaponSlot;
        regions.push_back(e);
    }
    for (size_t i = 0; i < type->Armors.size(); ++i) {
        const ArmorInfoType& a = Armors[size_t(type->Armors[i])];
        EquipmentRegion e;
        e.WeaponIndex = -1;
        e.ArmorIndex = int32_t(i);
        e.Left = a.PanelLeft, e.Top = a.PanelTop, e.Right = a.PanelRight, e.Bottom = a.PanelBottom;
        e.Cost = a.Price;
        e.Level = a.Training;
        e.Bonus1 = a.MeleeBonus;
        e.Bonus2 = a.ShotBonus;
        e.RangeBonus = 0;
        e.Owned = int32_t(i) == u.ArmorSlot;
        regions.push_back(e);
    }

    // 2. The buttons shown: equip, resupply, reinforce, dismiss.
    std::array<bool, 4> shown{};
    if (u.Side == LocalSide) {
        shown = {true, !u.Resupplied, !u.Reinforced, u.CarryOver && u.Vital <= 0};
    }
    // 3. The buttons that work: only for the selected unit out of the fight.
    std::array<bool, 4> enabled{};
    if (Unit == SelectedUnit && !Map.EnemyAdjacent(u.Column, u.Row) && !u.Moved && !u.Fought) {
        enabled[0] = true;
        enabled[1] = !u.Resupplied;
        enabled[2] = !u.Reinforced;
        bool other = false;
        for (int32_t i = 0; i < GetUnitCount(); ++i)
            if (i != Unit && Units[size_t(i)].Side == u.Side && Units[size_t(i)].Strength > 0 && GetUnitEngine(i) == 0)
                other = true;
        enabled[3] = other && u.CarryOver && u.Vital <= 0;
    }
    // 4.
    PanelShowEquipment(Unit, type->EquipmentPicture, shown, enabled, regions);
}
