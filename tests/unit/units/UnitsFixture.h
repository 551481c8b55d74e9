// Helpers of the units' tests: a game folder with the sprite tables and a headless
// display, catalogue texts built from small type descriptions and written with the data
// writer, sprite sets whose frame counts the store knows (from its Animation catalogue,
// and as sequence files where a test draws them), an open grid, and map files written by
// the engine's own writer.
#pragma once

#include "battlefield/MapFile.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "map/MapFixture.h"
#include "sprites/PhotoFixture.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// The description of a unit or leader type, turned into its 16 catalogue lines. Its sets
// are named <Sets>_<state>_<direction>.
struct TTypeSpec {
    std::string Name = "infantry";
    int Class = 1; // as the catalogue line holds it, 1..5
    int Side = 1;
    std::string PassValue = "0";
    int Engine = 0;
    int CommandRange = 0;
    std::string CommandBonus = "1";
    int EquipmentPicture = 0;
    std::vector<int> Weapons; // 1-based, as the catalogue line holds them
    std::vector<int> Armors;
    int Ammunition = 0;
    std::string Sets = "inf";
    std::string Banner = "banner"; // leaders
    std::array<std::string, 6> Fidget{"0", "0", "0", "0", "0", "0"};
    std::array<std::string, 6> Walk{"1", "1", "1", "1", "1", "1"};
    std::string MeleeHit = "0,0,0,0", ShotHit = "0,0,0,0"; // one emit, used for every direction
    std::array<std::string, 11> GroupEmit{"0,0,0,0", "0,0,0,0", "0,0,0,0", "0,0,0,0", "0,0,0,0", "0,0,0,0",
                                          "0,0,0,0", "0,0,0,0", "0,0,0,0", "0,0,0,0", "0,0,0,0"};
};

inline std::string SetName(const std::string& prefix, int state, int direction) {
    return prefix + "_" + std::to_string(state) + "_" + std::to_string(direction);
}

inline std::string Join(const std::vector<std::string>& fields) {
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i) s += (i ? "," : "") + fields[i];
    return s;
}

// Lines 2..16 of a type.
inline std::vector<std::string> AnimationLines(const TTypeSpec& t) {
    std::vector<std::string> lines;
    lines.push_back(Join({t.Fidget.begin(), t.Fidget.end()}));
    lines.push_back(Join({t.Walk.begin(), t.Walk.end()}));
    lines.push_back(Join(std::vector<std::string>(6, t.MeleeHit)));
    lines.push_back(Join(std::vector<std::string>(6, t.ShotHit)));
    for (int s = 0; s < 11; ++s) {
        std::vector<std::string> f{"snd" + std::to_string(s)};
        for (int d = 1; d <= 6; ++d) {
            f.push_back(SetName(t.Sets, s, d));
            f.push_back(t.GroupEmit[size_t(s)]);
        }
        lines.push_back(Join(f));
    }
    return lines;
}

inline std::vector<std::string> UnitTypeLines(const TTypeSpec& t) {
    std::vector<std::string> f{t.Name, std::to_string(t.Class), std::to_string(t.Side), t.PassValue,
                               std::to_string(t.Engine), std::to_string(t.CommandRange), t.CommandBonus,
                               std::to_string(t.EquipmentPicture), std::to_string(t.Weapons.size())};
    for (int w : t.Weapons) f.push_back(std::to_string(w));
    f.push_back(std::to_string(t.Armors.size()));
    for (int a : t.Armors) f.push_back(std::to_string(a));
    f.push_back(std::to_string(t.Ammunition));
    std::vector<std::string> lines{Join(f)};
    for (const std::string& l : AnimationLines(t)) lines.push_back(l);
    return lines;
}

inline std::vector<std::string> LeaderTypeLines(const TTypeSpec& t) {
    std::vector<std::string> lines{Join({t.Name, std::to_string(t.Class), std::to_string(t.Side),
                                         std::to_string(t.Engine), std::to_string(t.CommandRange), t.CommandBonus,
                                         t.Banner})};
    for (const std::string& l : AnimationLines(t)) lines.push_back(l);
    return lines;
}

// The general record: line A with the label sets, line B with the rates.
inline std::vector<std::string> GeneralLines() {
    return {"marker,2,ownfont,otherfont,3,10,ownbar,otherbar,owndone,otherdone,ammobar",
            "0.5,0.25,1.5,0.3,0.1,0.6,5,80"};
}

// A catalogue text: "[ACTIVE]", the general record and the unit types, then the leaders,
// the weapons and the armours.
inline std::vector<std::string> CatalogueText(const std::vector<TTypeSpec>& types,
                                              const std::vector<TTypeSpec>& leaders = {},
                                              const std::vector<std::string>& weapons = {},
                                              const std::vector<std::string>& armors = {}) {
    std::vector<std::string> lines{"[ACTIVE]"};
    for (const std::string& l : GeneralLines()) lines.push_back(l);
    for (const TTypeSpec& t : types)
        for (const std::string& l : UnitTypeLines(t)) lines.push_back(l);
    lines.push_back("[LEADER]");
    for (const TTypeSpec& t : leaders)
        for (const std::string& l : LeaderTypeLines(t)) lines.push_back(l);
    lines.push_back("[WEAPON]");
    for (const std::string& w : weapons) lines.push_back(w);
    lines.push_back("[ARMOR]");
    for (const std::string& a : armors) lines.push_back(a);
    lines.push_back("[END]");
    return lines;
}

// The plain fighter of the combat tests: melee attack 2 and defence 1, shots 1.5 and 0.5,
// the random factor's bounds 0.2..0.8, morale 0.5, one attack a turn.
inline void GiveFighterTables(ActiveDataType& u) {
    u.MeleeAttack.fill(2);
    u.MeleeDefence.fill(1);
    u.ShotAttack.fill(1.5f);
    u.ShotDefence.fill(0.5f);
    for (ActiveTableType* t : {&u.MeleeAttack, &u.MeleeDefence, &u.ShotAttack, &u.ShotDefence})
        (*t)[5] = 0.2f, (*t)[6] = 0.8f;
    u.Morale = u.TurnStartMorale = 0.5f;
    u.AttacksPerTurn = 1;
}

// A weapon line with its training and price; the other numbers count up from Base.
inline std::string WeaponLine(const std::string& name, const std::string& training, int price, int base = 1) {
    std::vector<std::string> f{name};
    for (int i = 0; i < 4; ++i) f.push_back(std::to_string(base + i));
    f.push_back(training);
    f.push_back(std::to_string(price));
    for (int i = 0; i < 16; ++i) f.push_back(std::to_string(base + 10 + i));
    return Join(f);
}

inline std::string ArmorLine(const std::string& name, const std::string& training, int price, int base = 1) {
    std::vector<std::string> f{name};
    for (int i = 0; i < 4; ++i) f.push_back(std::to_string(base + i));
    f.push_back(training);
    f.push_back(std::to_string(price));
    for (int i = 0; i < 12; ++i) f.push_back(std::to_string(base + 10 + i));
    return Join(f);
}

// A map file record of a unit or leader: type, 1-based hex, direction, name, strength;
// the rest plain.
inline MapUnitRecord UnitRecord(int32_t type, int32_t column1, int32_t row1, int32_t direction = 1,
                                const std::string& name = "unit", int32_t strength = 100) {
    MapUnitRecord r;
    r.TypeNumber = type;
    r.Column = column1;
    r.Row = row1;
    r.Direction = direction;
    r.Name.SetText(name);
    r.Strength = strength;
    r.Movement = 4;
    r.Sight = 2;
    r.Experience = 0.5f;
    r.Morale = 0.75f;
    r.Price = 10;
    r.AttacksPerTurn = 1;
    r.ShootingRange = 1;
    return r;
}

// A game folder (DAT, MAP, SEQ and User folders, the error log), the sprite tables, a
// headless display of 640 x 480, an open grid of 12 x 10 hexes and a ground of 20 x 16
// tiles; side 1 is the local player, side 2 the computer.
class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(MapFolder);
        std::filesystem::create_directories(UserFolder);
        Folder.WriteTables();
        Photo = TPhoto();
        Photo.LoadSpriteTables("Memory.dat");
        Map = TMap();
        Ground = TGround();
        Active = TActive();
        MakeGrid(12, 10);
        Ground.TilesX = 20;
        Ground.TilesY = 16;
        UserBattle = false;
        NetGameRunning = false;
        LocalSide = 1;
        CurrentSide = 1;
        Sides[1].Kind = 1;
        Sides[2].Kind = 4;
        SightLimited = true;
        GameState = gsBattle;
        GameMode = 0;
        Treasury = 0;
    }

    static void MakeGrid(int32_t columns, int32_t rows) { ::MakeGrid(Map, columns, rows); }

    // A set of the store's catalogue: frame sizes known without loading the file.
    void KnowSet(const std::string& name, int frames, int w = 4, int h = 4, int hotX = 2, int hotY = 2) {
        AnimationInfoType e{name, {}};
        for (int i = 0; i < frames; ++i) e.Frames.push_back({w, h, hotX, hotY});
        Photo.Catalogue.push_back(e);
    }
    // Every set of a type: frames[s] frames for state s in every direction.
    void KnowTypeSets(const std::string& prefix, const std::array<int, 11>& frames) {
        for (int s = 0; s < 11; ++s)
            for (int d = 1; d <= 6; ++d) KnowSet(SetName(prefix, s, d), frames[size_t(s)]);
    }
    // The frames of each state of the type sets most tests use.
    static constexpr std::array<int, 11> StandardTypeFrames{4, 2, 3, 3, 3, 9, 5, 5, 3, 3, 4};
    // The foot soldiers' sets "inf" and the leaders' "lord", with StandardTypeFrames.
    void KnowInfantryAndLordSets() {
        KnowTypeSets("inf", StandardTypeFrames);
        KnowTypeSets("lord", StandardTypeFrames);
    }
    // Those sets, and a catalogue of foot soldiers (type 0), an engine (type 1) and one
    // leader type.
    void LoadInfantryEngineAndLord() {
        KnowInfantryAndLordSets();
        TTypeSpec inf, engine, lord;
        engine.Engine = 1;
        lord.Sets = "lord";
        LoadCatalogue(CatalogueText({inf, engine}, {lord}));
    }
    // A set written as a sequence file and known to the catalogue with the same sizes.
    void WriteSet(const std::string& name, const std::vector<TSequenceFrame>& frames) {
        Folder.WriteSequence(name, frames);
        AnimationInfoType e{name, {}};
        for (const TSequenceFrame& f : frames) e.Frames.push_back({f.Width, f.Height, f.HotX, f.HotY});
        Photo.Catalogue.push_back(e);
    }

    void WriteText(const std::string& path, const std::vector<std::string>& lines) {
        WriteDataFile(path, lines);
        ResetDataReader(); // the reader caches by name; a test may write a name twice
    }
    // The catalogue as Active.dat, read for a battle file without a section of its own.
    void LoadCatalogue(const std::vector<std::string>& lines) {
        WriteText(DatFolder + "Battle.dat", {"[CONTROL]", "[END]"});
        WriteText(DatFolder + "Active.dat", lines);
        Active.LoadActive("Battle.dat");
    }

    // The data of a map file with the grid's geometry; the lists empty.
    static MapFileData MapData() {
        MapFileData d;
        d.Columns = Map.Columns;
        d.Rows = Map.Rows;
        d.Exits.assign(size_t(d.Columns) * size_t(d.Rows), 63);
        return d;
    }
    static void WriteMap(const std::string& name, const MapFileData& data) {
        WriteFileBytes(MapFolder + name, WriteMapFile(data));
    }

    // A unit put straight into the list and onto the map (what loading gives).
    int32_t PlaceUnit(int32_t type, int32_t column, int32_t row, int32_t side = 1, bool leader = false) {
        ActiveDataType u;
        u.Alive = u.Visible = true;
        u.IsLeader = leader;
        u.TypeNumber = type;
        u.Side = side;
        u.Column = u.DestColumn = column;
        u.Row = u.DestRow = row;
        u.X = Map.HexCentreX(column, row);
        u.Y = Map.HexCentreY(column, row);
        u.Strength = u.MaxStrength = 50;
        u.Movement = u.MovementLeft = 4;
        u.Action = uaFresh;
        u.Direction = 2;
        u.Experience = u.Morale = 1;
        u.Index = int32_t(Active.Units.size());
        Active.Units.push_back(u);
        if (leader)
            Map.SetHexLeader(column, row, u.Index);
        else
            Map.SetHexUnit(column, row, u.Index);
        return u.Index;
    }

    std::string Log() const { return Folder.Log(); }

    TTestDisplay Display{24, 640, 480};
    TGameFolder Folder;
};
