// Helpers of the search tests: a grid in memory with terrain classes, units and leaders
// placed through the searches' unit data (SearchStandIn), and readers of the marks.
#pragma once

#include "app/UnitGlobal.h"
#include "battlefield/UnitMap.h"
#include "battlefield/UnitSearchUnits.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using HexSet = std::set<std::pair<int32_t, int32_t>>;

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Map = TMap();
        SearchStandIn = SearchStandInType{};
        Sides = {};
        Sides[1].Kind = 1;
        Sides[2].Kind = 4;
        CurrentSide = 1;
        LocalSide = 1;
        Difficulty = 0;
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
    static MapHexType& Hex(int32_t c, int32_t r) { return Map.Hexes[size_t(r) * size_t(Map.Columns) + size_t(c)]; }

    static int32_t AddClass(float moveCost, float height = 0, uint8_t crossing = 0, float sightCost = 1) {
        MapHexClassInfoType k;
        k.MoveCost = moveCost;
        k.SightCost = sightCost;
        k.Height = height;
        k.Crossing = crossing;
        Map.HexClasses.push_back(k);
        return int32_t(Map.HexClasses.size() - 1);
    }
    static void SetClass(int32_t c, int32_t r, int32_t k) { Hex(c, r).ClassIndex = k; }

    static int32_t NewUnit(SearchUnitRecord rec) {
        SearchStandIn.Units.push_back(rec);
        return int32_t(SearchStandIn.Units.size() - 1);
    }
    // A unit of the side with strength 10 on the hex; the record may be adjusted after.
    static int32_t AddUnit(int32_t c, int32_t r, int32_t side, float passValue = 0) {
        SearchUnitRecord rec;
        rec.Side = side;
        rec.Strength = 10;
        rec.PassValue = passValue;
        int32_t u = NewUnit(rec);
        Hex(c, r).Unit = u;
        return u;
    }
    static int32_t AddLeader(int32_t c, int32_t r, int32_t side) {
        SearchUnitRecord rec;
        rec.Side = side;
        rec.Strength = 10;
        int32_t u = NewUnit(rec);
        Hex(c, r).Leader = u;
        return u;
    }
    static SearchUnitRecord& UnitRec(int32_t u) { return SearchStandIn.Units[size_t(u)]; }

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
                if (Map.HexDistance(c0, r0, c, r) <= distance && (withCentre || c != c0 || r != r0)) out.insert({c, r});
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
