// TActive: everything about units. The catalogue of unit, leader, weapon and armour types
// with the general unit settings; the units of the running battle (both armies, the
// targets, the corpses), the reserve, the shops and the army carried to the next battle;
// the roster operations; the animation state machine, walking, and the two drawing passes.
// One class split by topic: UnitActive.cpp (catalogue), UnitActiveArmy.cpp (instances,
// armies, shops), UnitActiveRoster.cpp, UnitActiveMove.cpp, UnitActiveCombat.cpp, UnitActiveDraw.cpp,
// UnitActiveEnd.cpp (the battle's end and results).
#pragma once

#include "battlefield/UnitMap.h"
#include "sprites/AnimationCatalogue.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MapUnitRecord;

constexpr int ActiveStateCount = 11; // animation states 0..10, one group each
constexpr int ActiveDirectionCount = 6;
constexpr int ActiveClassCount = 5; // unit classes 0..4 (1..5 in the files)
constexpr size_t ActiveNameLength = 32;

// Animation states.
enum : uint8_t {
    usReady = 0,   // idle, may still act
    usDone = 1,    // idle, no action left this turn
    usFidget1 = 2, // fidget variants 2, 3, 4
    usFidget2 = 3,
    usFidget3 = 4,
    usWalk = 5,
    usMelee = 6,
    usShoot = 7,
    usStruck = 8, // struck in melee
    usShot = 9,   // struck by a missile
    usDeath = 10, // the last frame stays as the corpse
};

// Actions: what a unit may still do this turn.
enum : uint8_t {
    uaDone = 0,
    uaFresh = 1,      // may move and attack
    uaMoveOnly = 2,
    uaAttackOnly = 3,
    uaCharging = 4,   // attacks when its walk ends
};

// An effect started at a frame of an animation: EmitKind below 1 means none.
struct ActiveEmitType {
    int32_t EmitFrame = 0;
    int32_t EmitKind = 0;
    int32_t EmitX = 0, EmitY = 0; // pixels added to the position it starts from
};

// The animation data that unit types and leader types share. Arrays are 0-based: group g
// (state g - 1) is [g - 1], direction d is [d - 1].
struct ActiveAnimationType {
    std::array<std::string, ActiveStateCount> SoundNames;
    std::array<std::array<std::string, ActiveDirectionCount>, ActiveStateCount> SetNames;
    std::array<std::array<int32_t, ActiveDirectionCount>, ActiveStateCount> Sets{};
    std::array<std::array<ActiveEmitType, ActiveDirectionCount>, ActiveStateCount> Emits{};
    std::array<float, ActiveDirectionCount> FidgetChance{}; // tested when Ready completes a loop
    std::array<float, ActiveDirectionCount> WalkSpeed{};    // one hex: round(H / speed) ticks
    std::array<ActiveEmitType, ActiveDirectionCount> MeleeHitEmits{}; // on the target
    std::array<ActiveEmitType, ActiveDirectionCount> ShotHitEmits{};
};

struct ActiveInfoType : ActiveAnimationType {
    std::string Name;
    uint8_t Class = 0; // 0..4
    int32_t Side = 0;
    float PassValue = 0;
    int32_t Engine = 0; // non-zero: a war engine or other non-fighting piece
    int32_t CommandRange = 0;
    float CommandBonus = 0;
    int32_t EquipmentPicture = -1; // negative: no equipment screen
    std::vector<int32_t> Weapons;  // 0-based weapon numbers, in upgrade order
    std::vector<int32_t> Armors;   // 0-based armour numbers
    int32_t Ammunition = 0;        // 0 or less: unlimited
    // The record named a class, weapon or armour outside its table: it keeps its place, so
    // the numbers of the types after it stay right, but no unit can be of this type.
    bool Rejected = false;
};

struct ActiveLeaderInfoType : ActiveAnimationType {
    std::string Name;
    std::string BannerSetName;
    int32_t BannerSet = -1; // drawn over the unit that carries the leader
    uint8_t Class = 0;
    int32_t Side = 0;
    int32_t Engine = 0;
    int32_t CommandRange = 0;
    float CommandBonus = 0;
    bool Rejected = false; // as for unit types
};

struct WeaponInfoType {
    std::string Name;
    int32_t PanelLeft = 0, PanelTop = 0, PanelRight = 0, PanelBottom = 0;
    float Training = 0; // experience needed
    int32_t Price = 0;
    int32_t Spare1 = 0;
    int32_t RangeShown = 0;
    float Spare2 = 0;
    float RangeBonus = 0; // hexes added to the shooting range
    int32_t MeleeBonus = 0, ShotBonus = 0; // as the panel shows them
    std::array<float, ActiveClassCount> MeleeAttack{}, ShotAttack{}; // by target class
};

struct ArmorInfoType {
    std::string Name;
    int32_t PanelLeft = 0, PanelTop = 0, PanelRight = 0, PanelBottom = 0;
    float Training = 0;
    int32_t Price = 0;
    int32_t MeleeBonus = 0, ShotBonus = 0; // as the panel shows them
    std::array<float, ActiveClassCount> MeleeDefence{}, ShotDefence{}; // by attacker class
};

// A way-point order of the computer opponent; Column and Row 0-based.
struct ActiveTargetListType {
    int32_t FromTurn = 0;
    int32_t Column = 0, Row = 0;
    int32_t Radius = 0; // hexes that count as arrived
};

// A pixel way point of a walk.
struct ActiveWayType {
    int32_t X = 0, Y = 0;
    int32_t Direction = 0;
};

struct ActiveTypeListType {
    bool IsLeader = false;
    int32_t TypeIndex = 0; // type number - 1
};

// A 7-entry table: 0..4 by the other party's class, 5 and 6 the bounds of the random factor.
using ActiveTableType = std::array<float, 7>;

// A frame rectangle, bounds included; empty when Right < Left or Bottom < Top.
struct ActiveRectType {
    int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool Empty() const { return Right < Left || Bottom < Top; }
    bool operator==(const ActiveRectType&) const = default;
};

// One unit, leader or target object.
struct ActiveDataType {
    bool Alive = false;
    bool Visible = false;
    bool Drawn = false;
    bool HitReady = true;
    bool DeathReady = true;
    bool IsTarget = false;
    int32_t TargetId = -1;
    int32_t Index = 0; // own position in its list
    bool IsLeader = false;
    int32_t Leader = -1;  // a unit: the leader it carries
    int32_t Carrier = -1; // a leader: the unit that carries it
    std::string Name;     // at most 32 characters
    int32_t Side = 0;
    uint8_t Action = uaDone;
    int32_t TypeNumber = 0; // 1-based, in the leader catalogue when IsLeader
    int32_t Column = -1, Row = -1;
    int32_t X = 0, Y = 0; // battlefield pixels
    int32_t DestColumn = -1, DestRow = -1;
    bool Walking = false;
    int32_t TargetUnit = -1;
    int32_t TargetColumn = -1, TargetRow = -1;
    int32_t TargetX = -1, TargetY = -1;
    uint8_t State = usReady;
    int32_t Direction = 1;
    int32_t Frame = 0;
    int32_t BannerFrame = 0;
    uint32_t ChargeSeed = 0;
    bool CanCharge = false;
    float ChargeReach = 0;
    float ChargeBonus = 0;
    bool CarryOver = false;
    bool CarryOverDead = false;
    int32_t Vital = 0;
    float Movement = 0;
    float MovementLeft = 0;
    int32_t MovesMade = 0;
    int32_t Sight = 0;
    float ShootingRange = 0;
    float Keepsake = 0;
    bool CanShootBack = false;
    bool CanSupport = false;
    float SupportFactor = 0;
    bool AttackAfterMove = false;
    int32_t Strength = 0;
    int32_t MaxStrength = 0;
    int32_t DamageShown = 0;
    int32_t DamageRise = 0;
    float Value = 0;
    ActiveTableType MeleeAttack{}, ShotAttack{}, MeleeDefence{}, ShotDefence{};
    float Experience = 0;
    float TurnStartExperience = 0;
    float Morale = 0;
    float TurnStartMorale = 0;
    float BaseMorale = 0;
    float Readiness = 0;
    int32_t AttacksPerTurn = 0;
    int32_t AttacksMade = 0;
    float Price = 0;
    float LeaderChargeBonus = 0;
    ActiveTableType LeaderMeleeAttack{}, LeaderShotAttack{}, LeaderMeleeDefence{}, LeaderShotDefence{};
    float LeaderBonus = 0;
    float LeaderCommand = 0;
    int32_t WayIndex = -1;
    int32_t OrderWord = 0;
    bool Moved = false;
    bool Fought = false;
    bool Supported = false;
    bool GroupSelected = false;
    bool OrderDone = false;
    bool Trained = false;
    // The rectangle of the frame last drawn, in battlefield pixels (mouse picking, and
    // the area a partial redraw repaints when the unit has moved).
    int32_t ScreenLeft = 0, ScreenTop = 0, ScreenRight = 0, ScreenBottom = 0;
    // All the unit layer drew for it last (its frame, group marker and leader's banner),
    // in battlefield pixels: what a partial redraw repaints when the unit has changed.
    ActiveRectType DrawnArea;
    int32_t WeaponSlot = 0;
    int32_t ArmorSlot = 0;
    int32_t Ammo = 0;
    bool Resupplied = false;
    bool Reinforced = false;
    std::vector<ActiveTargetListType> Orders;
    std::vector<ActiveWayType> Way;
};

struct ShopDataType {
    int32_t ShopId = 0;
    int32_t Column = 0, Row = 0; // 0-based
    std::string Name;
    std::vector<ActiveDataType> Units; // on offer; they stay offered after a purchase
};

// One offer of the battle panel's equipment box, as the units make it.
struct EquipmentRegion {
    int32_t WeaponIndex = -1; // index in the type's weapon list, -1 for an armour
    int32_t ArmorIndex = -1;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Cost = 0;
    float Level = 0; // experience needed
    int32_t Bonus1 = 0, Bonus2 = 0;
    int32_t RangeBonus = 0;
    bool Owned = false;
    bool Offered = false;
};
using RegionInfoType = std::vector<EquipmentRegion>;

// One step of the units' drawing pass: a unit to draw, and the rectangle (battlefield
// pixels) repainted before it when it opens a group of a partial redraw. Unit -1 opens
// the group of a unit no longer drawn: only the repaint of where it was.
struct ActiveDrawStepType {
    int32_t Unit = -1;
    bool OpensGroup = false;
    bool Clipped = false; // drawn only inside GroupRect (partial redraw)
    ActiveRectType GroupRect;
    // The unit lies outside the group: only the scenery drawn after its hex, which
    // reaches into the group's rectangle, is drawn there at the unit's turn.
    bool SceneryOnly = false;
};

// Where a scenery piece stands (battlefield pixels; empty when it is not drawn or not on
// the screen) and what the units' drawing pass draws there: for each of its steps the unit
// (-1 for a unit outside that only draws scenery there) and the pieces it draws there.
struct ActiveSceneryPlaceType {
    ActiveRectType Rect;
    std::vector<int64_t> Steps;
    bool operator==(const ActiveSceneryPlaceType&) const = default;
};

// What the battle's "[CONTROL]" section says about its end: the money paid, the battles
// that follow (-1 ends the campaign with its won or lost closing movie, -2 with a tie) and
// the cut-scenes.
struct BattleResultRulesType {
    int32_t WinReward = 0, FastWinTurn = 0, FastWinReward = 0, QuickWinTurn = 0, QuickWinReward = 0;
    int32_t LossRewardTurn = 0, LossRewardBase = 0, LossRewardPerTurn = 0, LossRewardMax = 0;
    bool ContinueAfterLoss = false;
    int32_t NextBattleWin = 0, NextBattleLoss = 0;
    std::string CampaignText, WinMovie, LossMovie;
};

// The closing movies of a campaign's end.
constexpr const char* CampaignWonMovie = "WWin";
constexpr const char* CampaignLostMovie = "WLose";
constexpr const char* CampaignTieMovie = "WTie";

// The English unit name for one of the twelve Polish type words (code page 1250), else
// the text trimmed.
std::string TranslateUnitName(const std::string& Text);

class TActive {
public:
    // The catalogue and the battle (both are read again for every battle) back to their
    // start values; the army carried to the next battle of a campaign stays when
    // KeepCarriedArmy is set.
    void ResetBattle(bool KeepCarriedArmy) {
        std::vector<ActiveDataType> carried = std::move(CarriedArmy);
        *this = TActive();
        if (KeepCarriedArmy) CarriedArmy = std::move(carried);
    }

    // ---- The catalogue (UnitActive.cpp) ----
    // Reads "[ACTIVE]" with "[LEADER]", "[WEAPON]", "[ARMOR]" from the battle file when it
    // has one, else from "Active.dat" in DatFolder; resets the battle part. A record that
    // names a class, weapon or armour outside its table is rejected with a line in the
    // error log. Raises EInOutError when the file cannot be read.
    void LoadActive(const std::string& FileName);

    const ActiveInfoType* FindUnitType(int32_t TypeNumber) const;     // 1-based; null when none
    const ActiveLeaderInfoType* FindLeaderType(int32_t TypeNumber) const;
    const ActiveAnimationType* AnimationOf(const ActiveDataType& Rec) const;
    const ActiveInfoType* UnitTypeOf(const ActiveDataType& Rec) const; // null for a leader
    int32_t TypeSide(const ActiveDataType& Rec) const;                  // 0 for an unknown type
    // Weapon and armour slots for an experience: the last entry whose Training is not
    // above it, 0 when none qualifies.
    int32_t ChooseWeaponSlot(const ActiveInfoType& Type, float Experience) const;
    int32_t ChooseArmorSlot(const ActiveInfoType& Type, float Experience) const;
    const WeaponInfoType* CurrentWeapon(const ActiveDataType& Rec) const; // null when none
    const ArmorInfoType* CurrentArmor(const ActiveDataType& Rec) const;

    uint8_t GetUnitClass(int32_t Unit) const;
    float GetUnitPassValue(int32_t Unit) const;
    int32_t GetUnitEngine(int32_t Unit) const;
    bool IsUnitEngine(int32_t Unit) const;
    int32_t GetUnitCommandRange(int32_t Unit) const;
    int32_t GetTypeAmmo(int32_t Unit) const;
    int32_t GetWeaponMeleeBonus(int32_t Unit) const;
    int32_t GetWeaponShotBonus(int32_t Unit) const;
    float GetUnitWeaponRangeBonus(int32_t Unit) const;
    int32_t GetArmorMeleeBonus(int32_t Unit) const;
    int32_t GetArmorShotBonus(int32_t Unit) const;

    // ---- Instances, armies and shops (UnitActiveArmy.cpp) ----
    // Builds Units, Reserve and Shops from the map file (UserFolder for a user battle,
    // else MapFolder). A record whose type is not in the catalogue is skipped with a line
    // in the error log. Raises EInOutError (EMapFileError for a file that cannot be a map
    // file) and then changes nothing.
    void LoadBattleUnits(const std::string& FileName);
    // A reserve unit, or a copy of an offer of the current shop, onto a hex of the grid that
    // no unit or leader holds; false (and nothing changed) for a bad index or such a hex.
    bool DeployReserveUnit(int32_t ReserveIndex, int32_t Column, int32_t Row);
    bool BuyShopUnit(int32_t ShopUnitIndex, int32_t Column, int32_t Row);
    // The new target object's index in Units; -1 (and a line in the error log) for a type
    // outside the catalogue.
    int32_t AddTarget(int32_t Column, int32_t Row, int32_t TargetId, int32_t Strength, int32_t TypeNumber);
    void SetVitalUnitAt(int32_t Column, int32_t Row, int32_t Value);

    int32_t GetShopUnitCount() const;
    void GetShopUnit(int32_t Index, ActiveDataType& Rec) const;
    int32_t GetShopUnitPrice(int32_t Index) const;
    void GetShopTypeList(std::vector<ActiveTypeListType>& List) const;
    void SelectShopById(int32_t ShopId);
    void SetCurrentShop(int32_t Index) { CurrentShop = Index; }
    int32_t GetCurrentShop() const { return CurrentShop; }
    int32_t GetReserveCount() const { return int32_t(Reserve.size()); }
    void GetReserveUnit(int32_t Index, ActiveDataType& Rec) const;
    void GetReserveUnitName(int32_t Index, std::string& Text) const;
    void GetReserveTypeList(std::vector<ActiveTypeListType>& List) const;

    // ---- Roster operations (UnitActiveRoster.cpp) ----
    int32_t GetUnitCount() const { return int32_t(Units.size()); }
    void GetUnit(int32_t Unit, ActiveDataType& Rec) const; // a default record for a bad index
    void PutUnit(int32_t Unit, const ActiveDataType& Rec); // nothing for a bad index
    bool IsUnitAlive(int32_t Unit) const;
    int32_t GetUnitX(int32_t Unit) const;
    int32_t GetUnitY(int32_t Unit) const;
    int32_t GetUnitColumn(int32_t Unit) const;
    int32_t GetUnitRow(int32_t Unit) const;
    int32_t GetUnitSide(int32_t Unit) const;
    bool IsUnitLeader(int32_t Unit) const;
    bool IsUnitWalking(int32_t Unit) const;
    int32_t GetUnitStrength(int32_t Unit) const;
    void SetUnitStrength(int32_t Unit, int32_t Value);
    int32_t GetUnitAmmo(int32_t Unit) const;
    void SetUnitAmmo(int32_t Unit, int32_t Value);
    float GetUnitExperience(int32_t Unit) const;
    void SetUnitExperience(int32_t Unit, float Value);
    void GetUnitName(int32_t Unit, std::string& Text) const;
    void SetUnitName(int32_t Unit, const std::string& Text);
    // The slot is an index into the weapons (armours) of the unit's type; false (and nothing
    // changed) for a bad unit or a slot outside that list.
    bool SetUnitWeapon(int32_t Unit, int32_t Slot);
    bool SetUnitArmor(int32_t Unit, int32_t Slot);
    void SetUnitAction(int32_t Unit, uint8_t Action);
    void SetUnitMark(int32_t Unit, bool Value);
    int32_t GetUnitOrder(int32_t Unit) const;
    void SetUnitOrder(int32_t Unit, int32_t Value);
    void SelectUnit(int32_t Unit);
    void DeselectUnit() { SelectedUnit = -1; }
    int32_t CountAliveUnits() const;
    void ClearRedrawMarks();
    void SetDamageNumbers() { DamageNumbersOn = true; }
    void ClearDamageNumbers() { DamageNumbersOn = false; }
    void SetShowStrengthBars(bool Value) { ShowStrengthBars = Value; }
    bool GetShowStrengthBars() const { return ShowStrengthBars; }
    void SetMovesRunning(bool Value) { MovesRunning = Value; }
    void SetChargesRunning(bool Value) { ChargesRunning = Value; }
    void ClearLastTarget(int32_t Unit);

    void ResetTurnFlags();
    void ResetMorale();
    void ResetMovement();
    void StartUnitTurn(int32_t Unit);
    void KillUnit(int32_t Unit);
    void DismissUnit(int32_t Unit);
    void UpdateVisibility();
    int32_t FindNextMovableUnit(int32_t After);
    int32_t FindNextShooterUnit(int32_t After);
    bool CanUnitMove(int32_t Unit);
    bool CanUnitShoot(int32_t Unit);
    void SelectUnitsInRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint8_t Mode);
    void SelectUnitInGroup(int32_t Unit, uint8_t Mode);
    void ClearGroupSelection();
    int32_t CountGroupSelection() const;
    void ShowUnitEquipment(int32_t Unit);

    // ---- Movement and animation (UnitActiveMove.cpp) ----
    void SetUnitState(int32_t Unit, uint8_t NewState);
    void EmitShotEffect(int32_t Unit);
    // The unit's type starts an effect with its shot (a missile, or one on the target).
    bool CarriesShot(const ActiveDataType& Rec) const;
    void UpdateUnits();
    void MoveUnit(int32_t Unit, int32_t Column, int32_t Row, bool Charge);
    void MoveUnitNear(int32_t Unit, int32_t& Column, int32_t& Row);
    void UndoUnitMove(int32_t Unit, int32_t Column, int32_t Row, float MovementLeft);
    void FinishUnitMove(int32_t Unit);
    void StopUnit(int32_t Unit);
    void ShowUnitDestination(int32_t Unit, uint8_t Mark);
    void PreloadWalkSprites(int32_t Unit);
    void StartHitAnimationAt(int32_t Column, int32_t Row);
    void StartDeathAnimationAt(int32_t Column, int32_t Row);
    bool AnyUnitInState(uint8_t State) const;
    void GetUnitFrameInfo(int32_t Unit, FrameInfo& Info) const; // nothing for a bad index
    // The sprite set of a unit for a state and direction; -1 when there is none.
    int32_t UnitSet(const ActiveDataType& Rec, int32_t State, int32_t Direction) const;
    int32_t HighFrame(const ActiveDataType& Rec, int32_t State, int32_t Direction) const;
    // The pixel way points of a hex path from a unit's hex with the Walk set and pace of
    // its current direction: round(H / WalkSpeed) points per hex (round(H) for a pace of
    // 0), at least 1 and at most MaxWayPointsPerHex.
    std::vector<ActiveWayType> BuildWayPoints(const ActiveDataType& Rec, const MapWayType& Path) const;
    static constexpr int32_t MaxWayPointsPerHex = 1000;

    // ---- Combat (UnitActiveCombat.cpp) ----
    // The four random factors of a fight: the attacker's blow, the defender's defence
    // against it, the attacker's defence against the return blow and the return blow.
    struct CombatFactorsType {
        float Attack = 0, Defence = 0, CounterDefence = 0, Counter = 0;
    };
    // Shots of classes 0..3 by the wind's strength 0..3.
    static constexpr std::array<float, 4> WindShotFactors{1.0f, 0.9f, 0.75f, 0.5f};
    // The fight rule: the blow of A on D and D's return blow, melee on neighbouring hexes
    // and a shot farther apart; changes the strength, damage number and morale of both
    // records (normally copies the caller writes back) and D's release of its struck and
    // death animations. A leader fights with its leader type's class and no equipment.
    void ResolveCombat(ActiveDataType& A, ActiveDataType& D, float AttackFactor, float DefenceFactor,
                       float CounterDefenceFactor, float CounterFactor) const;
    // ResolveCombat as a charge between neighbours: A charging at column 0 row 0, D at
    // column 1 row 0; the action and the hexes are given back afterwards.
    void PreviewCharge(ActiveDataType& A, ActiveDataType& D, float AttackFactor, float DefenceFactor,
                       float CounterDefenceFactor, float CounterFactor) const;
    // The two record each other as targets, the four factors are drawn from the game's
    // generator and ResolveCombat follows; gives the factors drawn.
    CombatFactorsType ResolveCombatRandom(ActiveDataType& A, ActiveDataType& D) const;
    // The unit that fires in support of a defender attacked in melee, -1 none.
    int32_t FindSupportUnit(int32_t Attacker, int32_t Defender) const;
    // A whole attack between two units of the list with factors drawn here (player orders,
    // the network's attack order); nothing for bad indexes, a corpse, a unit attacking
    // itself or an attacker that has made all its attacks.
    void PerformAttack(int32_t Attacker, int32_t Defender);
    // The same attack with the factors given (the computer's melee): the fight count of the
    // turn, the ammunition and the marks stay as they are.
    void PerformAttackWithFactors(int32_t Attacker, int32_t Defender, float AttackFactor, float DefenceFactor,
                                  float CounterDefenceFactor, float CounterFactor);
    // PerformAttack on the unit of the hex, else on the leader standing there alone.
    void AttackHex(int32_t Attacker, int32_t Column, int32_t Row);
    // The charge order: a walk to the free neighbour of the defender with the shortest
    // way, keeping the seed of the order for the attack on arrival.
    void ChargeUnit(int32_t Attacker, int32_t Defender);
    // The marks of a unit after its attack: the ranges of what it may still do, its own
    // hex, and no other walking unit's destination open to a click.
    void ShowMarksAfterAttack(int32_t Unit);
    // The best command bonus a living commander of the unit's side lends it from within its
    // command range, 1 when none does (and for a bad index).
    float GetCommandBonus(int32_t Unit) const;
    // Every unit's fighting value from its attack tables and weapon, scaled by the battle's
    // UnitValueScale; engines and vital units get the top value.
    void ComputeUnitValues();
    // At the end of a side's turn: its idle units gain readiness, and those that are not
    // engines, targets or next to an enemy heal up to their limit.
    void RestUnits();
    void HealUnits();

    // ---- Battle end and results (UnitActiveEnd.cpp) ----
    // A side is defeated when one of its vital units has fallen (a vital mark above 1 also
    // ends the campaign with this loss: ContinueAfterLoss is cleared), when it has no
    // fighter standing, or when it brought engines and all of them are destroyed.
    bool IsSideDefeated(int32_t Side);
    // The only side taking part that is not defeated; -1 when none or both are.
    int32_t GetWinningSide();
    // Every unit of the battlefield and the reserve with a vital mark loses one step of it.
    void CountDownVitalUnits();
    // The check after a finished death: a winner stops the timer and gets the closing
    // movie (its end: ApplyBattleResult); in a network battle the defeated leave and a
    // defeated local side goes back to the menu; a "Simultaneous" turn may end. True when
    // the units' update must end at once.
    bool CheckBattleEnd();
    // The end of the closing movie: the money, the next battle's file, the army carried
    // into it, and the campaign text before it or the way back to the menu.
    void ApplyBattleResult();
    // A battle begins: the carried army joins the reserve, and a battle whose local side
    // has reserve units and a free hex of its deployment zone opens in the deployment view
    // (the zone marked), any other in the battle view.
    void StartDeployment();

    // The closing movie of a battle won or lost under the rules.
    static std::string ClosingMovie(const BattleResultRulesType& Rules, bool Won);
    // The money a battle won or lost after Turn side changes pays; a loss before the loss
    // reward's turn pays 0.
    static int32_t BattleReward(const BattleResultRulesType& Rules, bool Won, int32_t Turn);
    // "P" (nation 0) or "K" (nation 1) + the number in at least three digits + "k.dat".
    static std::string NextBattleFileName(uint8_t Nation, int32_t Number);
    // A unit as it comes into the next battle: whole, fresh, rested, on no hex and in no
    // fight, walk or group; its experience and equipment kept.
    static ActiveDataType CarriedCopy(const ActiveDataType& Rec);
    // CarriedArmy := the local side's reserve units standing and its battlefield units
    // standing (or fallen with CarryOverDead) that carry over.
    void CollectCarriedArmy();

    // ---- Drawing (UnitActiveDraw.cpp) ----
    // The frame rectangle of a unit at its position, battlefield pixels.
    ActiveRectType FrameRect(const ActiveDataType& Rec) const;
    // Everything DrawUnits draws for a unit at its position: its frame, its group marker
    // when group-selected and the banner of the leader it carries, battlefield pixels.
    ActiveRectType FootprintRect(const ActiveDataType& Rec) const;
    // A unit of another side than LocalSide on a hex the local side does not see, while
    // sight is limited: left off the picture, and without a label.
    bool HiddenInFog(const ActiveDataType& Rec) const;
    bool IsDrawable(const ActiveDataType& Rec) const;
    // The painter's key: corpses before every living unit, then row by row.
    int64_t DrawKey(const ActiveDataType& Rec) const;
    // What DrawUnits draws, in order: with Full every drawable unit; otherwise the groups
    // of the partial redraw. Places, when given, receives the scenery places of this frame.
    std::vector<ActiveDrawStepType> PlanUnitDrawing(bool Full,
                                                    std::vector<ActiveSceneryPlaceType>* Places = nullptr) const;
    void DrawUnits();
    void DrawUnitLabels();

    // ---- Fields ----
    std::vector<ActiveInfoType> UnitTypes;
    std::vector<ActiveLeaderInfoType> LeaderTypes;
    std::vector<WeaponInfoType> Weapons;
    std::vector<ArmorInfoType> Armors;

    // General settings: line A (sprite sets with their names) and line B.
    std::string GroupMarkerSetName;
    int32_t GroupMarkerSet = -1;
    int32_t GroupMarkerFrame = 0;
    std::string OwnDamageFontName, OtherDamageFontName;
    int32_t OwnDamageFont = -1, OtherDamageFont = -1;
    int32_t DamageRiseStep = 0; // pixels a tick
    int32_t DamageShowTime = 0; // rise in pixels after which a number disappears
    std::string OwnStrengthBarName, OtherStrengthBarName, OwnDoneStrengthBarName,
        OtherDoneStrengthBarName, AmmoBarName;
    int32_t OwnStrengthBar = -1, OtherStrengthBar = -1, OwnDoneStrengthBar = -1,
            OtherDoneStrengthBar = -1, AmmoBar = -1;
    int32_t BarFrames = 0; // highest frame of OwnStrengthBar
    float ExperiencePerFight = 0, ExperienceMaxGain = 0, MoraleLossFactor = 0, MoraleSwingMax = 0,
          ReadinessStep = 0, ReadinessMax = 0;
    int32_t HealPerTurn = 0;
    float HealLimitPercent = 0;

    // The battle.
    std::vector<ActiveDataType> Units;
    std::vector<ActiveDataType> Reserve;
    std::vector<ShopDataType> Shops;
    std::vector<ActiveDataType> CarriedArmy;
    int32_t SelectedUnit = -1;
    int32_t CurrentShop = -1;
    float TopUnitValue = 0;
    bool ShowStrengthBars = true;
    bool DamageNumbersOn = false;
    // The scenery places as the last DrawUnits drew them, by scenery index.
    std::vector<ActiveSceneryPlaceType> SceneryPlaces;
    bool MovesRunning = true;
    bool ChargesRunning = false;

    bool ValidUnit(int32_t Unit) const { return Unit >= 0 && size_t(Unit) < Units.size(); }

private:
    // UnitActive.cpp
    void ReadAnimationLines(ActiveAnimationType& Anim);
    void ValidateTypes(const std::string& FileName);

    // UnitActiveArmy.cpp
    ActiveDataType MakeInstance(const MapUnitRecord& R, bool Leader) const;
    void PlaceOnHex(int32_t Unit, int32_t Column, int32_t Row);
    // A hex a unit new on the battlefield may be put on: of the grid, held by no unit or leader.
    bool FreeForNewUnit(int32_t Column, int32_t Row) const;
    // Appends a copy of Rec to Units as a unit new on the battlefield at (Column, Row): its
    // own index, the hex's centre, a whole turn's movement, facing 3 (down-right), no
    // attack or mark of this turn, Action and then State through SetUnitState. The map's
    // layers and the sight are the caller's. Gives its index.
    int32_t EnterBattlefield(const ActiveDataType& Rec, int32_t Column, int32_t Row, uint8_t Action,
                             uint8_t State);

    // UnitActiveCombat.cpp
    void FightUnits(int32_t Attacker, int32_t Defender, const CombatFactorsType* Given);
    CombatFactorsType DrawFactors(const ActiveDataType& A, const ActiveDataType& D) const;
    uint8_t FighterClass(const ActiveDataType& Rec) const;
    const ActiveDataType* CarriedLeader(const ActiveDataType& Rec) const;
    // A living unit or leader of another side than the record's on a hex next to its own.
    bool EnemyNextTo(const ActiveDataType& Rec) const;

    // UnitActiveMove.cpp
    enum class StepResult { Continue, SkipEffect, EndUpdate };
    StepResult StepUnit(int32_t Unit);
    StepResult EndFightAnimation(int32_t Unit);
    // One fighter of the simultaneous turn's fights has finished (standing or fallen): the
    // turn ends when none is left and the acting unit can neither move nor shoot.
    StepResult SimultaneousFightOver();
    StepResult EndDeath(int32_t Unit);
    void Arrive(int32_t Unit);
    // Puts a unit down where it walks to (its destination when walking, else its hex),
    // at the hex centre. The leader a unit carries comes down with it; a leader carried by
    // a unit comes down on that unit's hex, and one on its own rides with the unit of its
    // hex, if any (Carrier -1 when none).
    void LandUnit(int32_t Unit);
    // The leader a unit carries takes the unit's hex, destination and position.
    void BringLeaderAlong(const ActiveDataType& Carrier);
    void StartWalk(int32_t Unit, const std::vector<ActiveWayType>& Way, bool Charge, bool Near);
    void StartEmit(int32_t Unit, const ActiveEmitType& E, bool OwnHexWithoutTarget);
    void PlayStateSound(int32_t Unit);

public:
    // Helpers shared by the parts of the class.
    bool IsCarriedLeader(const ActiveDataType& Rec) const { return Rec.IsLeader && Rec.Carrier >= 0; }
    // The hex a unit holds on the map: its destination while it walks.
    void MapHexOf(const ActiveDataType& Rec, int32_t& Column, int32_t& Row) const;
    // The hex under the unit's pixel position is seen by the local side.
    bool PositionSeen(const ActiveDataType& Rec) const;
    void SetCentre(ActiveDataType& Rec) const; // X, Y := its hex centre
    void RedrawAll();                          // ground, map and every unit drawn again
};

extern TActive Active;
