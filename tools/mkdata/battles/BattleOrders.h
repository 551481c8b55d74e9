// The computer's orders of a battle's map checked before the battle ships. The computer
// follows the last order of a unit whose turn has come, and only while its hex lies on the
// grid and its radius is 0 or more; when the unit holds its hex or is inside its zone, it
// spends the last order of its list. So an order must:
// - come from a turn of 1..999, later than the order before it (else that one is never
//   followed);
// - have a radius of 0 (hold the hex) up to columns + rows (a zone), or -1 (release);
// - name a hex on the grid, and, unless it releases, ground a unit can step onto and off
//   again (not water, not a standing wall, not a hex closed in);
// - when the list has more than one order, end with a release: the last order would
//   otherwise be spent as soon as the unit reached an earlier one.
#pragma once

#include "battlefield/MapFile.h"

#include <string>
#include <vector>

// One line per fault, naming the unit by its position among the battlefield units (1 the
// first), its name and its order (1 the first), hexes 1-based as the map text has them;
// empty when every order is sound.
std::vector<std::string> CheckUnitOrders(const MapFileData& map);

// The battle does not ship with a fault in its orders: raises std::runtime_error naming the
// map text (mapText) and every fault, one a line.
void RequireSoundOrders(const std::string& mapText, const MapFileData& map);
