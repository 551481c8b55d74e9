// The map's markings, shared by every battle: the pieces of the outlines of the movement
// region (golden) and of the seen region (a soft blue grey), and the mark symbols.
//   OverMove1, OverSight1   interior pieces, frame = the mask of the sides to draw
//   OverMove2, OverSight2   corner pieces, frame = the mask of the region's outer corners
//   OverMove3, OverSight3   special pieces 0..17: a corner (or two) and a lone side
//   OverMarks               0 the selected unit, 1 can be shot at, 2 can be charged
// Every piece is drawn anchored at its hex's centre and covers only pixels of that hex, so
// that pieces of neighbouring hexes meet edge to edge; a side's line runs at the same
// distance inside the border in every piece and ends where the border turns into the
// neighbour's, so the pieces of a region join into one unbroken line.
#pragma once

#include "sprites/SequenceFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fields {

enum class TOutline { Movement, Sight };

// The sides (bit d - 1 for direction d) a piece draws.
uint8_t InteriorSides(int frame);
uint8_t CornerSides(int frame);
uint8_t SpecialSides(int frame);

// A piece drawing the given sides, anchored at the hex centre.
TSequenceFrame OutlinePiece(TOutline kind, uint8_t sides);

std::vector<TSequenceFrame> OverlaySet(TOutline kind, int set); // set 1, 2 or 3
std::vector<TSequenceFrame> MarkSymbols();

// Whether the pixel (relative to a hex centre, at its middle) belongs to that hex rather
// than to a neighbour.
bool OwnPixel(int dx, int dy);

struct TOverlaySetInfo {
    std::string Name;
    std::vector<TSequenceFrame> Frames;
};
std::vector<TOverlaySetInfo> AllOverlaySets();
// Their names, in the order of the "[MAP]" section's third line.
std::vector<std::string> OverlaySetNames();

} // namespace fields
