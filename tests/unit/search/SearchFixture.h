// Helpers of the search tests: a grid in memory with terrain classes, units and leaders
// placed as TActive instances (each with a catalogue type and a weapon of its own, so a
// test shapes one unit's answers without touching another's), the weather and the
// control's values the searches read, and readers of the marks.
#pragma once

#include "app/UnitGlobal.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "battlefield/UnitSearchUnits.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using HexSet = std::set<std::pair<int32_t, int32_t>>;

// A field of a unit's instance or of its catalogue entries, found again at every use (the
// lists grow while a test adds units).
template <class T> class TFieldRef {
public:
    explicit TFieldRef(std::function<T&()> at) : At(std::move(at)) {}
    TFieldRef& operator=(T v) {
        At() = v;
        return *this;
    }
    operator T() const { return At(); }

private:
    std::function<T&()> At;
};

// One unit as a search test shapes it: what Active answers for it.
struct TSearchUnit {
    TFieldRef<int32_t> Side, Strength;
    TFieldRef<float> PassValue; // its unit type's (Active asks the unit catalogue for a leader too)
    TFieldRef<uint8_t> Class;   // its unit or leader type's
    TFieldRef<int32_t> Engine;  // its unit or leader type's
    TFieldRef<float> ShootingRange;
    TFieldRef<float> WeaponRangeBonus; // its weapon's
    TFieldRef<int32_t> TypeAmmo;       // its type's Ammunition
    TFieldRef<int32_t> Ammo;
    int32_t TypeNumber; // unit index + 1, in both catalogues
};

// The enemies the sight search reported, in order.
inline std::vector<std::pair<int32_t, int32_t>> EnemiesSighted;

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Map = TMap();
        Active = TActive();
        Ground = TGround();
        SearchConditions = SearchConditionsType{};
        EnemiesSighted.clear();
        SearchConditions.EnemyCameIntoView = [](int32_t c, int32_t r) {
            EnemiesSighted.emplace_back(c, r);
        };
        Sides = {};
        Sides[1].Kind = 1;
        Sides[2].Kind = 4;
        CurrentSide = 1;
        LocalSide = 1;
        Difficulty = 0;
        DifficultyFactors = {0.1f, 0.0f, 0.15f}; // as at the program's start
        Grid(9, 9);
    }

    // A grid with every exit open, class 0 everywhere, everything seen.
    static void Grid(int32_t columns, int32_t rows) {
        Map.Columns = columns;
        Map.Rows = rows;
        Map.Hexes.assign(size_t(columns) * size_t(rows), MapHexType{});
        for (MapHexType& h : Map.Hexes) {
            h.Exits = 63;
            h.Seen = 1;
        }
    }
    static MapHexType& Hex(int32_t c, int32_t r) {
        return Map.Hexes[size_t(r) * size_t(Map.Columns) + size_t(c)];
    }

    static int32_t AddClass(float moveCost, float height = 0, uint8_t crossing = 0,
                            float sightCost = 1) {
        MapHexClassInfoType k;
        k.MoveCost = moveCost;
        k.SightCost = sightCost;
        k.Height = height;
        k.Crossing = crossing;
        Map.HexClasses.push_back(k);
        return int32_t(Map.HexClasses.size() - 1);
    }
    static void SetClass(int32_t c, int32_t r, int32_t k) { Hex(c, r).ClassIndex = k; }

    // An instance of the side with strength 10, with a unit type, a leader type and a
    // weapon of its own (type number = index + 1, its weapon slot 0 = weapon number index).
    static int32_t NewUnit(int32_t side, bool leader, float passValue) {
        const int32_t u = Active.GetUnitCount();
        ActiveInfoType type;
        type.Side = side;
        type.PassValue = passValue;
        type.Weapons = {u};
        Active.UnitTypes.push_back(type);
        ActiveLeaderInfoType leaderType;
        leaderType.Side = side;
        Active.LeaderTypes.push_back(leaderType);
        Active.Weapons.emplace_back();
        ActiveDataType rec;
        rec.Alive = rec.Visible = true;
        rec.Index = u;
        rec.IsLeader = leader;
        rec.TypeNumber = u + 1;
        rec.Side = side;
        rec.Strength = rec.MaxStrength = 10;
        rec.WeaponSlot = 0;
        Active.Units.push_back(rec);
        return u;
    }
    // A unit of the side with strength 10 on the hex; its answers may be adjusted after.
    static int32_t AddUnit(int32_t c, int32_t r, int32_t side, float passValue = 0) {
        int32_t u = NewUnit(side, false, passValue);
        Hex(c, r).Unit = u;
        return u;
    }
    static int32_t AddLeader(int32_t c, int32_t r, int32_t side) {
        int32_t u = NewUnit(side, true, 0);
        Hex(c, r).Leader = u;
        return u;
    }
    static TSearchUnit UnitRec(int32_t u) {
        const size_t i = size_t(u);
        auto rec = [i]() -> ActiveDataType& { return Active.Units.at(i); };
        auto type = [i]() -> ActiveInfoType& { return Active.UnitTypes.at(i); };
        auto leaderType = [i]() -> ActiveLeaderInfoType& { return Active.LeaderTypes.at(i); };
        const bool leader = Active.Units.at(i).IsLeader;
        return TSearchUnit{
            TFieldRef<int32_t>([rec]() -> int32_t& { return rec().Side; }),
            TFieldRef<int32_t>([rec]() -> int32_t& { return rec().Strength; }),
            TFieldRef<float>([type]() -> float& { return type().PassValue; }),
            TFieldRef<uint8_t>(
                [=]() -> uint8_t& { return leader ? leaderType().Class : type().Class; }),
            TFieldRef<int32_t>(
                [=]() -> int32_t& { return leader ? leaderType().Engine : type().Engine; }),
            TFieldRef<float>([rec]() -> float& { return rec().ShootingRange; }),
            TFieldRef<float>([i]() -> float& { return Active.Weapons.at(i).RangeBonus; }),
            TFieldRef<int32_t>([type]() -> int32_t& { return type().Ammunition; }),
            TFieldRef<int32_t>([rec]() -> int32_t& { return rec().Ammo; }),
            u + 1,
        };
    }

    static HexSet Marked(uint8_t value) {
        HexSet out;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c)
                if (Hex(c, r).Mark == value) out.insert({c, r});
        return out;
    }
    static HexSet AnyMarked() {
        HexSet out;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c)
                if (Hex(c, r).Mark != 0) out.insert({c, r});
        return out;
    }
    static HexSet SeenHexes() {
        HexSet out;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c)
                if (Hex(c, r).Seen != 0) out.insert({c, r});
        return out;
    }
    // Every hex within the distance of the hex, the hex itself included or not.
    static HexSet Within(int32_t c0, int32_t r0, int32_t distance, bool withCentre) {
        HexSet out;
        for (int32_t r = 0; r < Map.Rows; ++r)
            for (int32_t c = 0; c < Map.Columns; ++c)
                if (Map.HexDistance(c0, r0, c, r) <= distance && (withCentre || c != c0 || r != r0))
                    out.insert({c, r});
        return out;
    }
    static std::pair<int32_t, int32_t> Neighbour(int32_t c, int32_t r, int32_t d) {
        int32_t nc, nr;
        Map.GetNeighbour(c, r, d, nc, nr);
        return {nc, nr};
    }
    // Closes every exit of the hex (entered, never left) or one exit.
    static void CloseExit(int32_t c, int32_t r, int32_t d) { Hex(c, r).Exits &= ~(1 << (d - 1)); }
};
