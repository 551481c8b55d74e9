// The hex grid of the running battle: one record per hex (exits, the unit and leader on
// it, terrain class, mark, sight, deployment zone), the terrain classes, the destructible
// targets, the vital hexes, the opening voices and the countdown to the battle music.
// Filled from the battle's "[MAP]" text and then from its map file; every other unit
// reaches the grid only through TMap's operations, which answer coordinates off the grid
// as documented and never fail.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MapHexType {
    int32_t Exits = 0;      // bits 0..5: the hex may be left in directions 1..6; 0 impassable
    int32_t Unit = -1;      // index of the unit standing here, -1 none
    int32_t Leader = -1;    // index of a leader standing here on its own, -1 none
    int32_t ClassIndex = 0; // index into HexClasses
    uint8_t Mark = 0;       // 0 none, 1 reachable, 2 selected unit, 3 can be shot, 4 can be charged
    uint8_t Seen = 0;       // seen by the local side
    uint8_t SeenBefore = 0; // Seen of the previous sight computation
    int32_t Zone = 0;       // deployment side owning this hex, 0 none
};

// One entry of a search list: the hex, the direction 1..6 of the step that entered it (0
// for the start), the points left on arrival and the entry it was reached from (-1 for
// the start).
struct SearchStep {
    int32_t Column = 0, Row = 0;
    int32_t Direction = 0;
    float Points = 0.0f;
    int32_t Parent = -1;
};
// One step of a searched way: the hex entered and the direction of the step.
struct MapWayStepType {
    int32_t Column = 0, Row = 0;
    int32_t Direction = 0;
    bool operator==(const MapWayStepType&) const = default;
};
using MapWayType = std::vector<MapWayStepType>; // first step first, the start not included

// Modifier order within a unit class.
enum : int { modShooting = 0, modShotDefence = 1, modMeleeAttack = 2, modMeleeDefence = 3 };

struct MapHexClassInfoType {
    std::string Name;
    bool Flag = false; // units over this class are drawn halved
    float MoveCost = 1.0f;
    float SightCost = 1.0f;
    float Height = 0.0f;
    uint8_t Crossing = 0;
    // Per unit class 0..4: shooting, defence against shots, melee attack, melee defence.
    std::array<std::array<float, 4>, 5> Modifiers{{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}};
};

struct MapTargetType {
    std::string SetName;
    int32_t Set = -1;
    int32_t Column = 0, Row = 0; // the hex of its unit
    int32_t X = 0, Y = 0;        // battlefield pixels of its damage picture
    int32_t TypeIndex = 0;
    int32_t MaxStrength = 0;
    int32_t Strength = 0;
    int32_t PatchLeft = 0, PatchTop = 0, PatchRight = 0, PatchBottom = 0;
    // (PatchRight - PatchLeft + 1) x (PatchBottom - PatchTop + 1) values, row by row: bits
    // 0..5 the hex's exits once the target has fallen, bit 7 kills a unit standing there.
    std::vector<uint8_t> Patch;
    int32_t Unit = -1;
    int32_t ShowOnFall1 = -1, ShowOnFall2 = -1, HideOnFall = -1; // scenery numbers, < 0 none
};

struct MapVitalType {
    int32_t Column = 0, Row = 0, Value = 0;
};

// The sets of a region's outline: whole-side pieces, corner pieces, special pieces.
enum TMapPieceKind : uint8_t { mpInterior = 0, mpCorner = 1, mpSpecial = 2 };
struct MapPieceType {
    TMapPieceKind Kind = mpInterior;
    int32_t Frame = 0;
    bool operator==(const MapPieceType&) const = default;
};
// A range of hexes, bounds included; empty when a first bound passes its last.
struct MapHexRangeType {
    int32_t FirstColumn = 0, LastColumn = -1, FirstRow = 0, LastRow = -1;
    bool operator==(const MapHexRangeType&) const = default;
};

class TMap {
public:
    TMap();
    // Everything here belongs to the battle that loaded it (the grid, its classes, marks,
    // targets, vital hexes, voices, music countdown, the sight outline switch): all of it
    // back to the start values, the built-in class 0 alone.
    void ResetBattle() { *this = TMap(); }

    // ---- Loading (UnitMapLoad.cpp) ----
    // First stage: the battle's "[MAP]", "[TARGET]" and "[MORTAL]" sections, from the
    // battle file (UserFolder for a user battle, else DatFolder) or, when it has no
    // "[MAP]" line, from "Map.dat" in DatFolder. Sets MapFileName. Raises EInOutError
    // when the file cannot be read.
    void LoadMapText(const std::string& BattleFileName);
    // Second stage: geometry, exits, class list and zone list of the map file (UserFolder
    // for a user battle, else MapFolder). Raises EInOutError (EMapFileError for a file
    // that cannot be a map) and then leaves the grid as it was.
    void LoadMapFile(const std::string& FileName);
    // The hexes, in the loader's visiting order (columns outer, rows inner), that have the
    // class and whose six clamped neighbours all have it too: the weather's shimmer spots.
    std::vector<std::pair<int32_t, int32_t>> WaterSpotHexes(int32_t WaterClass) const;

    void CreateTargets();
    void CreateVitalHexes();
    // The target's patch takes effect: units on hexes of value 128 and above die, the
    // hexes' exits become value and 63. A bad index is ignored.
    void TargetFallen(int32_t TargetIndex);

    // ---- Hex queries and setters ----
    MapHexType GetHex(int32_t Column, int32_t Row) const; // off the grid: Exits 0, Unit/Leader -1
    int32_t GetHexUnit(int32_t Column, int32_t Row) const; // off the grid: -1
    void SetHexUnit(int32_t Column, int32_t Row, int32_t Unit); // off the grid: ignored
    int32_t GetHexLeader(int32_t Column, int32_t Row) const;
    void SetHexLeader(int32_t Column, int32_t Row, int32_t Leader);
    uint8_t GetHexSeen(int32_t Column, int32_t Row) const; // off the grid: 0
    // The hex's terrain class; built-in class 0 for a hex off the grid or a class index
    // the class list does not hold.
    MapHexClassInfoType GetHexClass(int32_t Column, int32_t Row) const;
    void SetHexMark(int32_t Column, int32_t Row, uint8_t Mark);
    void ClearMarks(uint8_t Mark);
    void ResetSight(uint8_t Value);
    void MarkZone(uint8_t Mark);
    void MarkZoneSafe(uint8_t Mark);
    int32_t CountZoneHexes() const;
    bool EnemyAdjacent(int32_t Column, int32_t Row) const;
    bool IsInside(int32_t Column, int32_t Row) const;

    // ---- Ranges, sight and paths (UnitMapSearch.cpp) ----
    // The range searches need a unit or a leader on the start hex and do nothing
    // otherwise; those that write marks set RedrawMap and the ground's redraw flag. Points
    // are movement points (sight points for SpreadSight) in single precision.
    void MarkMoveRange(int32_t Column, int32_t Row, uint8_t MoverClass, bool PassFriends, uint8_t MarkValue,
                       float Points);
    // MarkMoveRange would mark a hex; every mark is cleared to 0 before and after.
    bool CanReachAny(int32_t Column, int32_t Row, uint8_t MoverClass, bool PassFriends, float Points);
    // The way to the destination, empty when it cannot be reached or is the start; Points
    // becomes the points left there when it is reached and is kept otherwise.
    MapWayType FindPath(int32_t Column, int32_t Row, int32_t DestColumn, int32_t DestRow, float& Points,
                        bool PassFriends, uint8_t MoverClass, bool Charging);
    int32_t PathLength(int32_t Column, int32_t Row, int32_t DestColumn, int32_t DestRow, float Points,
                       bool PassFriends, uint8_t MoverClass, bool Charging);
    // The way towards the free reachable hex nearest to the target; EndColumn, EndRow its
    // last hex when there is one (kept otherwise); Points the points left at its end.
    MapWayType FindApproachPath(int32_t Column, int32_t Row, int32_t TargetColumn, int32_t TargetRow,
                                float& Points, bool PassFriends, uint8_t MoverClass, int32_t& EndColumn,
                                int32_t& EndRow);
    void MarkChargeRange(int32_t Column, int32_t Row, bool PassFriends, uint8_t MarkValue, float Points,
                         float MinDistance);
    // Shooter -1: the unit on the hex, failing that its leader.
    void MarkShotRange(int32_t Column, int32_t Row, int32_t Shooter, uint8_t MarkValue, float Range);
    void SpreadSight(int32_t Column, int32_t Row, uint8_t SeenValue, float SightPoints);

    // ---- Geometry ----
    // The neighbour in a direction 1..6, clamped into the grid (a neighbour off the grid
    // becomes the nearest border hex, possibly the hex itself). Any other direction gives
    // the hex itself, clamped. On a map without hexes the hex is given back as it is.
    void GetNeighbour(int32_t Column, int32_t Row, int32_t Direction, int32_t& NewColumn,
                      int32_t& NewRow) const;
    // The unclamped neighbour lies off the grid.
    bool IsNeighbourOutside(int32_t Column, int32_t Row, int32_t Direction) const;
    int32_t HexCentreX(int32_t Column, int32_t Row) const;
    int32_t HexCentreY(int32_t Column, int32_t Row) const;
    int32_t HexDirection(int32_t Column1, int32_t Row1, int32_t Column2, int32_t Row2) const;
    // Steps from hex 1 towards hex 2, each to the neighbour in HexDirection. A hex 2 off
    // the grid is measured to the border hex it clamps to (no walk reaches it).
    int32_t HexDistance(int32_t Column1, int32_t Row1, int32_t Column2, int32_t Row2) const;
    // HexDistance(...) <= Limit, without the walk for a pair farther apart than Limit on
    // the grid: from a hex of the grid every step reaches a neighbour or stays, so the walk
    // is never shorter than the hexes between the two.
    bool HexDistanceWithin(int32_t Column1, int32_t Row1, int32_t Column2, int32_t Row2, int32_t Limit) const;

    void SaveHexes();
    void RestoreHexes(); // only a copy of the current grid is restored

    bool GetRedrawMap() const { return RedrawMap; }
    void SetRedrawMap(bool Value) { RedrawMap = Value; }
    int32_t GetColumns() const { return Columns; }
    int32_t GetRows() const { return Rows; }
    bool GetBriefingDone() const { return BriefingDone; }
    bool GetShowSight() const { return ShowSight; }
    void SetShowSight(bool Value);

    // ---- The map view (UnitMapView.cpp) ----
    // Battlefield pixels to the hex whose row line, and then whose centre in that row, is
    // nearest; points off the grid give the nearest border hex (0 on a map without hexes).
    int32_t PixelToRow(int32_t Y) const;
    int32_t PixelToColumn(int32_t X, int32_t Y) const;
    // The hexes that can show in a rectangle of screen pixels at the ground's scroll.
    MapHexRangeType HexesInView(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) const;
    // The outline piece of a hex of the movement region (Mark 1 or 2) or, with Sight, of
    // the seen region (Seen not 0), from which of its neighbours belong to the region.
    MapPieceType GetOutlinePiece(int32_t Column, int32_t Row, bool Sight) const;
    // The same from direction masks (bit d - 1 for direction d): the neighbours in the
    // region, and those that count as unmarked (off the grid, or without any mark).
    static MapPieceType OutlinePiece(uint8_t Inside, uint8_t Unmarked);
    // The map layer of a battle frame: only when RedrawMap is set, and then in full
    // (FullRedraw := true). RedrawMap is cleared in every case.
    void DrawMapMarks();
    // The map layer again inside a rectangle of screen pixels, over something just drawn
    // there; nothing while RedrawMap is set, since the full layer follows in this frame.
    void DrawMapMarksIn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    // The damage pictures of the targets below full strength; only while RedrawMap is set.
    void DrawTargets();

    // ---- Sound and the per-tick work ----
    // The opening voices begin; a battle without them starts at once (BeginBattleProper).
    void StartBriefing();
    // The battle proper starts as the opening voices are over: the first turn begins.
    void BeginBattleProper();
    void StartBattleMusic();
    void MapTick();
    void PlayEffectByName(const std::string& Name, bool Restart, bool Force);
    void StopEffectByName(const std::string& Name);

    // The grid's state; public so that tests and TMap's other files (the searches in
    // UnitMapSearch.cpp, the drawing in UnitMapView.cpp) see the same state.
    std::array<std::string, 7> OverlaySetNames;
    std::array<int32_t, 7> OverlaySets{-1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, 3> MarkSymbols{};
    int32_t OriginX = 0, OriginY = 0;
    int32_t Columns = 0, Rows = 0;
    std::vector<MapHexType> Hexes; // Columns x Rows, index Row x Columns + Column
    std::vector<MapHexType> SavedHexes;
    std::vector<MapHexClassInfoType> HexClasses; // class 0 built in
    std::vector<MapTargetType> Targets;
    std::vector<MapVitalType> VitalHexes;
    bool RedrawMap = false;
    std::string MapTitle;
    int32_t MusicDelay = 0;     // ms from the start of the battle to its music
    int32_t MusicCountdown = 0; // ms still to wait
    std::string BattleBank, BriefingBank;
    std::vector<std::string> BriefingItems;
    int32_t BriefingPos = 0;
    bool BriefingDone = false;
    int32_t LastTick = 0; // ms since midnight at the previous countdown step
    bool ShowSight = true;

private:
    MapHexType* HexAt(int32_t Column, int32_t Row);
    const MapHexType* HexAt(int32_t Column, int32_t Row) const;
    void ClampIntoGrid(int64_t Column, int64_t Row, int32_t& NewColumn, int32_t& NewRow) const;
};

extern TMap Map;
