// TActive's armies: unit instances built from the unit sections of the battle's map file
// (battlefield units and leaders, corpses, leaders riding with units, the reserve, the
// shops), deploying and buying units, target objects, vital units, and the queries of the
// reserve and the shops.
#include "units/UnitActive.h"

#include "battlefield/MapFile.h"
#include "battlefield/UnitMap.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "units/UnitActiveHooks.h"
#include "units/UnitActiveLocal.h"

using namespace active_local;

// ---- Building instances ----

ActiveDataType TActive::MakeInstance(const MapUnitRecord& R, bool Leader) const {
    ActiveDataType u;
    u.Alive = u.Visible = u.HitReady = u.DeathReady = true;
    u.IsLeader = Leader;
    u.TypeNumber = R.TypeNumber;
    // Stored 1-based; wraps (never overflows) for numbers no grid has.
    u.Column = int32_t(uint32_t(R.Column) - 1u);
    u.Row = int32_t(uint32_t(R.Row) - 1u);
    u.DestColumn = u.Column;
    u.DestRow = u.Row;
    u.Direction = R.Direction;
    u.Name = TranslateUnitName(R.Name.Text()).substr(0, ActiveNameLength);
    u.Strength = u.MaxStrength = R.Strength;
    u.Movement = u.MovementLeft = R.Movement;
    u.Sight = R.Sight;
    u.Experience = u.TurnStartExperience = R.Experience;
    u.Morale = u.TurnStartMorale = u.BaseMorale = R.Morale;
    u.Price = R.Price;
    u.Readiness = R.Readiness;
    u.AttacksPerTurn = R.AttacksPerTurn;
    u.ShootingRange = R.ShootingRange;
    u.Keepsake = R.Keepsake;
    u.CanShootBack = R.CanShootBack != 0;
    u.CanSupport = R.CanSupport != 0;
    u.SupportFactor = R.SupportFactor;
    u.CanCharge = R.CanCharge != 0;
    u.AttackAfterMove = R.AttackAfterMove != 0;
    u.ChargeReach = R.ChargeReach;
    u.ChargeBonus = R.ChargeBonus;
    u.CarryOver = R.CarryOver != 0;
    u.ShotAttack = R.ShotAttack;
    u.ShotDefence = R.ShotDefence;
    u.MeleeAttack = R.MeleeAttack;
    u.MeleeDefence = R.MeleeDefence;
    for (const MapUnitOrder& o : R.Orders)
        u.Orders.push_back({o.FromTurn, int32_t(uint32_t(o.Column) - 1u), int32_t(uint32_t(o.Row) - 1u), o.Radius});
    if (Leader) {
        u.CarryOverDead = R.CarryOverDead != 0;
        u.LeaderBonus = R.LeaderBonus;
        u.LeaderCommand = R.LeaderCommand;
        u.LeaderChargeBonus = R.LeaderChargeBonus;
        u.LeaderShotAttack = R.LeaderShotAttack;
        u.LeaderShotDefence = R.LeaderShotDefence;
        u.LeaderMeleeAttack = R.LeaderMeleeAttack;
        u.LeaderMeleeDefence = R.LeaderMeleeDefence;
    }
    u.Vital = 0; // the map's vital hexes set it later
    u.Side = TypeSide(u);
    SetCentre(u);
    u.ScreenLeft = u.ScreenRight = u.X;
    u.ScreenTop = u.ScreenBottom = u.Y;
    u.Action = uaFresh;
    if (const ActiveInfoType* t = UnitTypeOf(u)) {
        u.WeaponSlot = ChooseWeaponSlot(*t, u.Experience);
        u.ArmorSlot = ChooseArmorSlot(*t, u.Experience);
        u.Ammo = t->Ammunition;
    }
    if (u.Strength < 1) { // a corpse, at the last frame of its death
        u.Alive = false;
        u.State = usDeath;
        u.Frame = HighFrame(u, usDeath, u.Direction);
    }
    return u;
}

void TActive::PlaceOnHex(int32_t Unit, int32_t Column, int32_t Row) {
    if (Units[size_t(Unit)].IsLeader)
        Map.SetHexLeader(Column, Row, Unit);
    else
        Map.SetHexUnit(Column, Row, Unit);
}

void TActive::LoadBattleUnits(const std::string& FileName) {
    // The whole file is read and checked first, so a file that cannot be read leaves the
    // armies as they were.
    const std::string path = (UserBattle ? UserFolder : MapFolder) + FileName;
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    const MapFileData data =
        ReadMapFile(bytes, MapSectionBit(msUnits) | MapSectionBit(msLeaders) | MapSectionBit(msReserveUnits) |
                               MapSectionBit(msReserveLeaders) | MapSectionBit(msShops));
    TopUnitValue = 0;

    // A record of a type the catalogue does not hold would look outside it at every turn.
    const auto known = [&](const MapUnitRecord& r, bool leader, const char* section, size_t number) {
        if (leader ? FindLeaderType(r.TypeNumber) != nullptr : FindUnitType(r.TypeNumber) != nullptr) return true;
        LogLoadingError(path + ": " + section + " record " + std::to_string(number + 1) +
                        " is of " + (leader ? "leader" : "unit") + " type " +
                        std::to_string(r.TypeNumber) + ", which the catalogue does not hold; skipped");
        return false;
    };

    // 3., 4. The battlefield: units, then leaders; the living stand on the map. A record
    // whose hex lies off the grid keeps its place in the list all the same (orders between
    // machines and the computer's targets name units by index), but stands on no hex: it
    // is not drawn (Visible false), and sight, selection and the searches pass it by.
    Units.clear();
    for (int pass = 0; pass < 2; ++pass) {
        const bool leader = pass == 1;
        const std::vector<MapUnitRecord>& records = leader ? data.Leaders : data.Units;
        for (size_t i = 0; i < records.size(); ++i) {
            const char* section = leader ? "battlefield leader" : "battlefield unit";
            if (!known(records[i], leader, section, i)) continue;
            ActiveDataType u = MakeInstance(records[i], leader);
            u.Index = int32_t(Units.size());
            if (!Map.IsInside(u.Column, u.Row)) {
                u.Visible = false;
                LogLoadingError(path + ": " + section + " record " + std::to_string(i + 1) + " lies at column " +
                                std::to_string(records[i].Column) + ", row " + std::to_string(records[i].Row) +
                                ", off the battlefield's grid; kept as unit " + std::to_string(u.Index) +
                                " on no hex");
            }
            Units.push_back(std::move(u));
            const ActiveDataType& placed = Units.back();
            if (placed.Strength > 0) PlaceOnHex(placed.Index, placed.Column, placed.Row); // none off the grid
        }
    }

    // 5., 6. The reserve: units (facing direction 1, no orders), then leaders; not on the map.
    Reserve.clear();
    for (size_t i = 0; i < data.ReserveUnits.size(); ++i) {
        if (!known(data.ReserveUnits[i], false, "reserve unit", i)) continue;
        ActiveDataType u = MakeInstance(data.ReserveUnits[i], false);
        u.Direction = 1;
        u.Orders.clear();
        if (!u.Alive) u.Frame = HighFrame(u, usDeath, u.Direction);
        u.Index = int32_t(Reserve.size());
        Reserve.push_back(std::move(u));
    }
    for (size_t i = 0; i < data.ReserveLeaders.size(); ++i) {
        if (!known(data.ReserveLeaders[i], true, "reserve leader", i)) continue;
        ActiveDataType u = MakeInstance(data.ReserveLeaders[i], true);
        u.Index = int32_t(Reserve.size());
        Reserve.push_back(std::move(u));
    }

    // 7. The shops, each told to the ground.
    Shops.clear();
    GroundClearShopMarks();
    for (const MapShop& s : data.Shops) {
        ShopDataType shop;
        shop.ShopId = s.ShopId;
        shop.Column = int32_t(uint32_t(s.Column) - 1u);
        shop.Row = int32_t(uint32_t(s.Row) - 1u);
        GroundAddShopMark(shop.ShopId, shop.Column, shop.Row);
        shop.Name = s.Name.Text();
        for (size_t i = 0; i < s.Units.size(); ++i) {
            if (!known(s.Units[i], false, "shop unit", i)) continue;
            ActiveDataType u = MakeInstance(s.Units[i], false);
            u.Column = u.Row = u.DestColumn = u.DestRow = -1;
            u.Direction = 1;
            u.Orders.clear();
            if (!u.Alive) u.Frame = HighFrame(u, usDeath, u.Direction);
            u.WeaponSlot = u.ArmorSlot = 0;
            u.Index = int32_t(shop.Units.size());
            shop.Units.push_back(std::move(u));
        }
        Shops.push_back(std::move(shop));
    }

    // 9. A leader rides with the first unit on its hex. Only the living on the grid ride
    // and carry, and a unit carries one leader: a corpse does not carry a living leader
    // away from sight, nor a second leader the first.
    for (ActiveDataType& l : Units) {
        if (!l.IsLeader || l.Strength <= 0 || !Map.IsInside(l.Column, l.Row)) continue;
        for (ActiveDataType& u : Units) {
            if (u.IsLeader || u.Strength <= 0 || u.Leader >= 0 || u.Column != l.Column || u.Row != l.Row) continue;
            l.Carrier = u.Index;
            u.Leader = l.Index;
            break;
        }
    }

    // 10. Every per-turn and per-battle mark starts clear.
    for (std::vector<ActiveDataType>* list : {&Units, &Reserve})
        for (ActiveDataType& u : *list) {
            u.IsTarget = u.Moved = u.Fought = u.Supported = u.GroupSelected = u.OrderDone = u.Trained = false;
            u.Resupplied = u.Reinforced = false;
        }

    // 11.
    ComputeUnitValues();
    UpdateVisibility();
    DamageNumbersOn = false;
    ShowStrengthBars = true;
}

// ---- Deploying and buying ----

bool TActive::FreeForNewUnit(int32_t Column, int32_t Row) const {
    // A second unit on a hex would leave one of the two standing where the map does not
    // know it (whoever names the hex: the panel's click, a network peer).
    return Map.IsInside(Column, Row) && Map.GetHexUnit(Column, Row) < 0 && Map.GetHexLeader(Column, Row) < 0;
}

int32_t TActive::EnterBattlefield(const ActiveDataType& Rec, int32_t Column, int32_t Row, uint8_t Action,
                                  uint8_t State) {
    ActiveDataType u = Rec;
    u.Index = int32_t(Units.size());
    u.Column = u.DestColumn = Column;
    u.Row = u.DestRow = Row;
    SetCentre(u);
    u.ScreenLeft = u.ScreenRight = u.X;
    u.ScreenTop = u.ScreenBottom = u.Y;
    u.MovementLeft = u.Movement;
    u.MovesMade = 0;
    u.Action = Action;
    u.Direction = 3;
    u.AttacksMade = 0;
    u.Moved = u.Fought = u.Supported = u.GroupSelected = u.OrderDone = false;
    Units.push_back(std::move(u));
    const int32_t index = int32_t(Units.size()) - 1;
    SetUnitState(index, State);
    return index;
}

bool TActive::DeployReserveUnit(int32_t ReserveIndex, int32_t Column, int32_t Row) {
    if (ReserveIndex < 0 || size_t(ReserveIndex) >= Reserve.size() || !FreeForNewUnit(Column, Row)) return false;
    // The weapon and armour slots are the reserve unit's own.
    const int32_t index = EnterBattlefield(Reserve[size_t(ReserveIndex)], Column, Row, uaFresh, usReady);
    ActiveDataType& u = Units[size_t(index)];
    const ActiveInfoType* t = UnitTypeOf(u);
    u.Ammo = t ? t->Ammunition : 0;
    PlaceOnHex(index, Column, Row);
    UpdateVisibility();
    Reserve.erase(Reserve.begin() + ReserveIndex);
    return true;
}

bool TActive::BuyShopUnit(int32_t ShopUnitIndex, int32_t Column, int32_t Row) {
    if (CurrentShop < 0 || size_t(CurrentShop) >= Shops.size() || !FreeForNewUnit(Column, Row)) return false;
    const ShopDataType& shop = Shops[size_t(CurrentShop)];
    if (ShopUnitIndex < 0 || size_t(ShopUnitIndex) >= shop.Units.size()) return false;
    const int32_t index = EnterBattlefield(shop.Units[size_t(ShopUnitIndex)], Column, Row, uaDone, usDone);
    ActiveDataType& u = Units[size_t(index)];
    if (const ActiveInfoType* t = UnitTypeOf(u)) {
        u.WeaponSlot = ChooseWeaponSlot(*t, u.Experience);
        u.ArmorSlot = ChooseArmorSlot(*t, u.Experience);
        u.Ammo = t->Ammunition;
    }
    PlaceOnHex(index, Column, Row);
    UpdateVisibility();
    if (SideKind(CurrentSide) == 1) Treasury = Saturate(int64_t(Treasury) - GetShopUnitPrice(ShopUnitIndex));
    return true;
}

// ---- Targets and vital units ----

int32_t TActive::AddTarget(int32_t Column, int32_t Row, int32_t TargetId, int32_t Strength, int32_t TypeNumber) {
    const ActiveInfoType* type = FindUnitType(TypeNumber);
    if (!type) {
        LogLoadingError("target " + std::to_string(TargetId) + " is of unit type " +
                        std::to_string(TypeNumber) +
                        ", which the catalogue does not hold; no target object is placed");
        return -1;
    }
    // Every field not named here is zero, both lists empty.
    ActiveDataType t;
    t.Alive = t.Visible = t.HitReady = t.DeathReady = t.IsTarget = true;
    t.Drawn = t.IsLeader = false;
    t.TargetId = TargetId;
    t.Index = int32_t(Units.size());
    t.Leader = t.Carrier = -1;
    t.Name = "target";
    t.Side = type->Side;
    t.Action = uaDone;
    t.TypeNumber = TypeNumber;
    t.Column = Column;
    t.Row = Row;
    SetCentre(t);
    t.ScreenLeft = t.ScreenRight = t.X;
    t.ScreenTop = t.ScreenBottom = t.Y;
    t.DestColumn = t.DestRow = t.TargetUnit = t.TargetColumn = t.TargetRow = t.TargetX = t.TargetY = -1;
    t.Walking = false;
    t.State = usReady;
    t.Direction = 1;
    t.Frame = t.BannerFrame = -1;
    t.Strength = t.MaxStrength = Strength;
    t.Experience = t.TurnStartExperience = t.Morale = t.TurnStartMorale = t.BaseMorale = t.Readiness = 1.0f;
    t.WayIndex = 0;
    t.Value = float(2.0L * TopUnitValue);
    Units.push_back(std::move(t));
    const int32_t index = int32_t(Units.size()) - 1;
    Map.SetHexUnit(Column, Row, index);
    return index;
}

void TActive::SetVitalUnitAt(int32_t Column, int32_t Row, int32_t Value) {
    // Only a hex of the grid has units standing on it (a unit on no hex stands nowhere).
    if (!Map.IsInside(Column, Row)) return;
    for (ActiveDataType& u : Units)
        if (u.Column == Column && u.Row == Row && u.Strength > 0) u.Vital = Value;
}

// ---- Shop and reserve queries ----

int32_t TActive::GetShopUnitCount() const {
    if (CurrentShop < 0 || size_t(CurrentShop) >= Shops.size()) return 0;
    return int32_t(Shops[size_t(CurrentShop)].Units.size());
}

void TActive::GetShopUnit(int32_t Index, ActiveDataType& Rec) const {
    if (Index < 0 || Index >= GetShopUnitCount()) return;
    Rec = Shops[size_t(CurrentShop)].Units[size_t(Index)];
}

int32_t TActive::GetShopUnitPrice(int32_t Index) const {
    if (Index < 0 || Index >= GetShopUnitCount()) return 0;
    return RoundToInt(Shops[size_t(CurrentShop)].Units[size_t(Index)].Price);
}

void TActive::GetShopTypeList(std::vector<ActiveTypeListType>& List) const {
    List.clear();
    for (int32_t i = 0; i < GetShopUnitCount(); ++i) {
        const ActiveDataType& u = Shops[size_t(CurrentShop)].Units[size_t(i)];
        List.push_back({u.IsLeader, int32_t(uint32_t(u.TypeNumber) - 1u)});
    }
}

void TActive::SelectShopById(int32_t ShopId) {
    CurrentShop = -1;
    for (size_t i = 0; i < Shops.size(); ++i)
        if (Shops[i].ShopId == ShopId) {
            CurrentShop = int32_t(i);
            return;
        }
}

void TActive::GetReserveUnit(int32_t Index, ActiveDataType& Rec) const {
    if (Index < 0 || size_t(Index) >= Reserve.size()) return;
    Rec = Reserve[size_t(Index)];
}

void TActive::GetReserveUnitName(int32_t Index, std::string& Text) const {
    Text.clear();
    if (Index < 0 || size_t(Index) >= Reserve.size()) return;
    Text = Reserve[size_t(Index)].Name;
}

void TActive::GetReserveTypeList(std::vector<ActiveTypeListType>& List) const {
    List.clear();
    for (const ActiveDataType& u : Reserve) List.push_back({u.IsLeader, int32_t(uint32_t(u.TypeNumber) - 1u)});
}
