// A battle as the battlefields group reads it: the map text (compiled with mapc's library),
// the sections of the battle text this group paints from or checks, and the art file with
// what the terrain classes cannot say (the courses of rivers and roads, the castle's towers).
// Also the hex geometry of the game and the castle's wall runs and breakable segments.
#pragma once

#include "battlefield/MapFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fields {

// The game's hex geometry (pointy tops, odd rows half a hex to the right) and ground tiles.
constexpr int HexStepX = 48, HexHalfX = 24, HexStepY = 36, HexOffsetY = 24;
constexpr int TileWidth = 64, TileHeight = 48;
// Hexes are regular once y is stretched by this factor; nearness of hex centres is measured
// in that stretched metric, so the nearest centre is the hexagon the game draws.
constexpr double HexStretchY = 1.1547005383792515; // 2 / sqrt(3)

struct TPoint {
    double X = 0, Y = 0;
};

struct THex {
    int Column = 0, Row = 0; // 0-based
    bool operator==(const THex&) const = default;
};

// The looks the painter knows, chosen by a class's name.
enum class TLook : uint8_t {
    Grass, Field, Road, Forest, Hills, Water, Ford, Bridge, Marsh, Walls, Courtyard, Village, Glacis, Keep,
    WoodedHill, Stream
};
// The look of a class name ("Grass", "Wooded hill", ...); false for a name it does not know.
bool LookOfName(const std::string& name, TLook& look);

struct TClassInfo {
    std::string Name;
    bool Flag = false;
    float MoveCost = 1, SightCost = 1, Height = 0;
    int Crossing = 0;
    std::array<float, 20> Modifiers{};
    TLook Look = TLook::Grass;
};

// A course drawn through hex centres: a river or stream (water) or a road.
struct TPath {
    enum TKind { River, Stream, Road } Kind = Road;
    double HalfWidth = 6; // pixels
    std::vector<THex> Hexes;
};

enum class TTowerShape : uint8_t { Round, Square };
struct TTower {
    THex Hex;
    TTowerShape Shape = TTowerShape::Round;
};

// The art file.
struct TArt {
    std::string Ground;   // the ground set's name; the other sets' names start with it
    uint32_t Seed = 1;
    std::vector<TPath> Paths;
    std::vector<TTower> Towers;
    std::vector<THex> Gates, Keeps, Churches, Burning, Tents;
    std::vector<std::vector<THex>> Breaches; // the wall hexes that fall together
};

// "[TARGET]" line with its patch rows, as the art text holds them.
struct TTargetLine {
    std::string Set;
    int Column = 0, Row = 0, X = 0, Y = 0, TypeIndex = 0;
    int ShowOnFall1 = -1, ShowOnFall2 = -1, HideOnFall = -1, MaxStrength = 0;
    int Left = 0, Top = 0, Right = -1, Bottom = -1;
    std::vector<std::vector<int>> Patch;
};
struct TStaticLine {
    int Column = 0, Row = 0, Frame = 0, X = 0, Y = 0;
    bool operator==(const TStaticLine&) const = default;
};
struct TBackLine {
    std::string Name;
    int Kind = 0, Left = 0, Top = 0, Right = 0, Bottom = 0, SpeedX = 0, SpeedY = 0;
    bool operator==(const TBackLine&) const = default;
};
struct TSmokeLine {
    int X = 0, Y = 0, Active = 0;
    double Chance = 0;
    int Period = 0;
};

// The sections of a battle text that this group reads.
struct TBattleText {
    std::string MapName;
    std::array<std::string, 7> OverlaySets;
    std::array<int, 3> MarkSymbols{};
    std::vector<TClassInfo> Classes; // class 1 first
    std::vector<TTargetLine> Targets;
    std::vector<std::array<int, 3>> Mortal;
    std::string GroundSet, ScenerySet, Title;
    int GroundNumber = 0;
    std::vector<TBackLine> Back;
    std::vector<TStaticLine> Statics;
    std::vector<std::string> Description;
    std::vector<TSmokeLine> Smoke;
    std::array<int, 2> BirdCounts{};
    std::vector<TPoint> BirdPoints;
};

// Reads the sections of a battle text. Raises std::runtime_error naming the file and line
// of a line it cannot use.
TBattleText ParseBattleText(const std::vector<std::string>& lines, const std::string& file);
// Reads an art file; raises std::runtime_error naming the file and line of a fault.
TArt ParseArt(const std::string& text, const std::string& file);

// A run of the castle's curtain wall: a straight line from one tower to another through
// the wall hexes between them.
struct TWallRun {
    int FromTower = 0, ToTower = 0;
    std::vector<THex> Hexes; // between the towers, in order from FromTower
};

class TBattle {
public:
    std::string Name; // the battle's file name without extension ("P001s")
    MapFileData Map;
    TBattleText Text;
    TArt Art;
    int Columns = 0, Rows = 0, OriginX = 0, OriginY = 0;
    int Width = 0, Height = 0; // the ground picture: whole tiles covering the grid
    std::vector<int> ClassIndex; // per hex, row by row (0 the built-in class)
    std::vector<TWallRun> WallRuns;
    // Per target: the wall hexes that open when it falls (its breach, or its gate).
    std::vector<std::vector<THex>> Segments;
    // Per hex: the target whose segment it belongs to, -1 none.
    std::vector<int> SegmentOf;

    bool Inside(THex h) const { return h.Column >= 0 && h.Row >= 0 && h.Column < Columns && h.Row < Rows; }
    size_t Index(THex h) const { return size_t(h.Row) * size_t(Columns) + size_t(h.Column); }
    TPoint Centre(THex h) const;
    // The neighbour in direction 1..6, not clamped (it may lie off the grid).
    static THex Neighbour(THex h, int direction);
    // The hex whose centre is nearest to the point (in the stretched metric), on the grid
    // or off it.
    THex HexAt(double x, double y) const;
    // The hex clamped into the grid.
    THex Clamp(THex h) const;
    // The class of a hex (clamped into the grid); the built-in class reads as grass.
    const TClassInfo& ClassOf(THex h) const;
    TLook LookOf(THex h) const { return ClassOf(h).Look; }
    int Exits(THex h) const { return Inside(h) ? Map.Exits[Index(h)] : 0; }
    bool IsTower(THex h) const;
    bool IsGate(THex h) const;
    bool OnPath(THex h, TPath::TKind kind) const;

    // The rectangle a target's patch must cover (its segment and their neighbours on the
    // grid) and the exits of its hexes once the target has fallen: the segment's hexes
    // open to every neighbour that can be entered and those neighbours open to them.
    void PatchRectangle(int target, int& left, int& top, int& right, int& bottom) const;
    std::vector<std::vector<int>> FallenExits(int target) const;

private:
    std::vector<bool> PathHexes[3];
    TClassInfo Grass;
    friend TBattle LoadBattle(const std::string& contentDir, const std::string& name);
};

// Reads content/battles/<name>.map.txt, .txt and .art.txt and checks them against each
// other (classes known, paths through neighbouring hexes on the grid, targets on wall
// segments). Raises std::runtime_error naming the file and what is wrong.
TBattle LoadBattle(const std::string& contentDir, const std::string& name);

// The battles of the open data set, in their order.
const std::vector<std::string>& BattleNames();

} // namespace fields
