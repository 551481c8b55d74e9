// The sprite sets of one battlefield and the lines of its battle text that must agree with
// them:
//   <Ground>          frame 0 the ground picture, frame 1 the small map
//   <Ground>Scenery   what stands in front of units, one frame per [STATIC] line
//   <Ground>BannerN   a banner waving, drawn opaque over the ground ([BACK] kind 0)
//   <Ground>RiverN    the surface of a stretch of river or stream, a texture scrolling
//                     inside the water's mask ([BACK] kind 1)
//   <target's set>    the damage pictures of a target, slightly damaged to fallen
// The lines of [STATIC], [BACK], [SMOKE] and the numbers of [TARGET] follow from the
// painting; the battle text must hold them as they are derived (CheckBattleText).
#pragma once

#include "battlefields/FieldPicture.h"

#include "sprites/SequenceFile.h"

#include <string>
#include <vector>

namespace fields {

struct TNamedSet {
    std::string Name;
    std::vector<TSequenceFrame> Frames;
};

// What the battle text must say, as the painting has it.
struct TDerivedText {
    std::vector<TStaticLine> Statics;
    std::vector<TBackLine> Back;
    std::vector<TTargetLine> Targets; // set names and strengths from the art text, the rest derived
    std::vector<TPoint> Chimneys;     // where smoke may rise
    std::vector<bool> Fires;          // which of them are the fires of burning houses
    std::vector<TPoint> Perches;
};

struct TBattleSprites {
    std::vector<TNamedSet> Sets;
    TDerivedText Text;
};

// Scenery is cut off this many pixels above its hex's centre: a unit on the hex behind it
// stands 36 pixels higher, its feet about 12 below that.
constexpr int SceneryCut = 10;

// The small map's border around the scaled picture, in pixels.
constexpr int SmallMapBorder = 4;
constexpr int SmallMapScale = 8;

TBattleSprites MakeBattleSprites(const TBattle& battle, const TFieldPainter& painter);

// The lines of the derived sections in the battle text's own grammar (for a person to
// paste when the map changed).
std::vector<std::string> DerivedTextLines(const TBattle& battle, const TDerivedText& text);

// Raises std::runtime_error, naming the battle text and showing the lines it should hold,
// when its [STATIC], [BACK] or [TARGET] numbers differ from the derived ones, a [SMOKE]
// source is not at a chimney or fire, or a [GROUND] name is not the art file's.
void CheckBattleText(const TBattle& battle, const TDerivedText& text);

} // namespace fields
