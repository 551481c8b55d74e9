// The grid's geometry is the battlefield painter's (TBattle::Neighbour), the exits the map's.
#include "battles/BattleOrders.h"

#include "battlefields/Battlefield.h"

#include <stdexcept>

namespace {

// The last turn allowed, itself included; the fault's text is built from it too.
constexpr int32_t LatestTurn = 999;

// Takes 0-based hexes, unlike the 1-based ones in the orders.
bool OnGrid(const MapFileData& map, fields::THex h) {
    return h.Column >= 0 && h.Row >= 0 && h.Column < map.Columns && h.Row < map.Rows;
}

// The hex must be on the grid: column -1 of row 1 would read the last hex of row 0. A hex beyond
// the end of the exits counts as having none.
int32_t ExitsOf(const MapFileData& map, fields::THex h) {
    const size_t at = size_t(h.Row) * size_t(map.Columns) + size_t(h.Column);
    return at < map.Exits.size() ? map.Exits[at] : 0;
}

// A unit can step onto the hex from a neighbour and off it again.
bool StandingGround(const MapFileData& map, fields::THex h) {
    // The low six bits are the exits, bit d - 1 for direction d. With none set a unit could never
    // leave.
    if ((ExitsOf(map, h) & 0x3F) == 0) return false;
    for (int d = 1; d <= 6; ++d) {
        const fields::THex n = fields::TBattle::Neighbour(h, d);
        // The opposite side is three directions on, wrapping within 1..6: 1 gives 4, 4 gives 1 and
        // 6 gives 3.
        const int back = (d + 2) % 6 + 1; // the direction from the neighbour to the hex
        // One open way in is enough, and it need not be the border by which the unit leaves.
        if (OnGrid(map, n) && (ExitsOf(map, n) & (1 << (back - 1)))) return true;
    }
    return false;
}

} // namespace

// Checks turn, radius and hex separately, so one order can add up to three faults.
std::vector<std::string> CheckUnitOrders(const MapFileData& map) {
    std::vector<std::string> faults;
    const int32_t widest = map.Columns + map.Rows;
    for (size_t u = 0; u < map.Units.size(); ++u) {
        const MapUnitRecord& unit = map.Units[u];
        const std::vector<MapUnitOrder>& orders = unit.Orders;
        const std::string who = "unit " + std::to_string(u + 1) + " \"" + unit.Name.Text() + "\"";
        for (size_t k = 0; k < orders.size(); ++k) {
            const MapUnitOrder& o = orders[k];
            const std::string what = who + ", order " + std::to_string(k + 1) + " (from=" +
                                     std::to_string(o.FromTurn) + " hex=" + std::to_string(o.Column) +
                                     "," + std::to_string(o.Row) + " radius=" + std::to_string(o.Radius) +
                                     "): ";
            // Only a turn within range is compared with the one before it. An equal turn is a
            // fault too: 5 after 5 fails.
            if (o.FromTurn < 1 || o.FromTurn > LatestTurn)
                faults.push_back(what + "its turn is not one of 1.." + std::to_string(LatestTurn));
            else if (k > 0 && o.FromTurn <= orders[k - 1].FromTurn)
                faults.push_back(what + "its turn is not after the order before it, which is "
                                        "therefore never followed");
            // On a grid of 20 by 15 the widest radius is 35, so 35 passes and 36 does not.
            if (o.Radius < -1 || o.Radius > widest)
                faults.push_back(what + "the radius is neither -1 (release) nor 0.." +
                                 std::to_string(widest) + " (hold, or a zone on the grid)");
            // Orders count from 1 and the grid from 0: hex=1,1 becomes 0,0, while hex=0,3 gives
            // column -1 and is reported as off the grid.
            const fields::THex hex{o.Column - 1, o.Row - 1};
            // A release must name a hex on the grid as well, though not one a unit can stand on.
            // The else keeps the exits from being looked up for a hex outside.
            if (!OnGrid(map, hex))
                faults.push_back(what + "the hex lies off the " + std::to_string(map.Columns) + " x " +
                                 std::to_string(map.Rows) + " grid");
            else if (o.Radius >= 0 && !StandingGround(map, hex))
                faults.push_back(what + "no unit can stand on the hex (water, a standing wall, or "
                                        "ground closed in)");
        }
        // A single order may hold or keep a zone for good; only a longer list must end with a
        // release.
        if (orders.size() > 1 && orders.back().Radius >= 0)
            faults.push_back(who + ": its last order is not a release (radius=-1); the computer "
                                   "spends the last order when the unit reaches an earlier one");
    }
    return faults;
}

// Puts every fault into one exception, each on its own line after the map text's name, so that all
// can be mended in one go.
void RequireSoundOrders(const std::string& mapText, const MapFileData& map) {
    const std::vector<std::string> faults = CheckUnitOrders(map);
    if (faults.empty()) return;
    std::string all;
    for (const std::string& f : faults)
        all += "\n  " + mapText + ": " + f;
    throw std::runtime_error("the computer would misread the orders of the battle:" + all);
}
