// A big battle on a shipped battlefield: its map file's armies replaced by two of many units
// a side, drawn up close enough for every phase of a computer turn to have work (horse with
// its charges in reach, shooters with targets, room to move). Header only, so that tests
// can build the same battle.
#pragma once

#include "battlefield/MapFile.h"

#include <array>
#include <cstdint>
#include <vector>

// The records an army is drawn from, by role; each role's records are taken in turn. The
// first leader, if any, rides with the middle unit of the second line.
struct BigArmyKinds {
    std::vector<MapUnitRecord> Foot, Horse, Shooters, Engines, Leaders;
};

// Each army in four lines of PerSide / 4 units (rounded up), two columns apart, the last
// line shortened: foot and horse in turn in the first two lines, shooters in the third,
// engines and shooters in turn in the fourth. Side 1 stands south of the field's middle
// row, side 2 north, their first lines four rows apart: the horse's charges reach over
// them, the third line's bowmen and the engines reach the other first line (three rows
// apart, the zones of control hem the horse in: fewer charges, a cheaper charge phase).
// A unit takes the hex of its place, or the nearest open one (every exit open, no unit
// yet) within three columns in its row or the rows beside it; a place without one is left
// empty. The reserve and its leaders go (the battle starts without deployment) and no
// unit has scripted targets; the rest of the map stays. A role without records gives its
// places to the next role that has some.
inline MapFileData BuildBigBattle(const MapFileData& Field, const std::array<BigArmyKinds, 2>& Armies,
                                  int32_t PerSide) {
    MapFileData d = Field;
    d.Layout = MapFileLayout{}; // the sections in the header's order, the counts changed
    d.Units.clear();
    d.Leaders.clear();
    d.ReserveUnits.clear();
    d.ReserveLeaders.clear();
    std::vector<uint8_t> taken(size_t(d.Columns) * size_t(d.Rows), 0);
    const auto open = [&](int32_t c, int32_t r) {
        if (c < 0 || r < 0 || c >= d.Columns || r >= d.Rows) return false;
        const size_t i = size_t(r) * size_t(d.Columns) + size_t(c);
        return d.Exits[i] == 63 && !taken[i];
    };
    const int32_t perLine = (PerSide + 3) / 4, middle = d.Rows / 2;
    const int32_t firstColumn = (d.Columns - (2 * perLine - 1)) / 2;
    for (int32_t side = 1; side <= 2; ++side) {
        const BigArmyKinds& army = Armies[size_t(side - 1)];
        const std::array<const std::vector<MapUnitRecord>*, 4> roles = {&army.Foot, &army.Horse, &army.Shooters,
                                                                        &army.Engines};
        std::array<size_t, 4> next{};
        const int32_t toward = side == 1 ? -1 : 1; // the enemy's direction in rows
        bool leaderPlaced = army.Leaders.empty();
        for (int32_t k = 0; k < PerSide; ++k) {
            const int32_t line = k / perLine, place = k % perLine;
            static constexpr std::array<std::array<int32_t, 2>, 4> lineRoles = {
                {{0, 1}, {1, 0}, {2, 2}, {3, 2}}}; // foot 0, horse 1, shooters 2, engines 3
            int32_t role = lineRoles[size_t(line)][size_t(place % 2)];
            for (int32_t tries = 0; tries < 4 && roles[size_t(role)]->empty(); ++tries) role = (role + 1) % 4;
            const std::vector<MapUnitRecord>& from = *roles[size_t(role)];
            if (from.empty()) continue;
            const int32_t row = middle - toward * (2 + line), column = firstColumn + 2 * place;
            int32_t c = -1, r = -1;
            for (int32_t dr : {0, toward, -toward})
                for (int32_t dc = 0; dc <= 3 && c < 0; ++dc)
                    for (int32_t sign : {1, -1})
                        if (c < 0 && open(column + sign * dc, row + dr)) {
                            c = column + sign * dc;
                            r = row + dr;
                        }
            if (c < 0) continue;
            taken[size_t(r) * size_t(d.Columns) + size_t(c)] = 1;
            MapUnitRecord u = from[next[size_t(role)]++ % from.size()];
            u.Column = c + 1;
            u.Row = r + 1;
            u.Direction = side == 1 ? 1 : 4;
            u.Orders.clear();
            d.Units.push_back(u);
            if (!leaderPlaced && line == 1 && place >= perLine / 2) {
                MapUnitRecord leader = army.Leaders.front();
                leader.Column = u.Column;
                leader.Row = u.Row;
                leader.Direction = u.Direction;
                leader.Orders.clear();
                d.Leaders.push_back(leader);
                leaderPlaced = true;
            }
        }
    }
    return d;
}
