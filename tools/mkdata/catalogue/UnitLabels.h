// The pictures the unit catalogue names besides the units' own sets: the group marker
// under a selected unit, the strength and ammunition bars, and the targets' animations
// (the stone chips and dust of a hit on a wall or gate, the cloud of its fall).
#pragma once

#include "sprites/SequenceFile.h"

#include <string>
#include <vector>

namespace labels {

// Frames of every bar set: frame k shows k tenths full (the game picks
// highest frame x have / full).
constexpr int BarFrameCount = 11;
// Bars hang this many pixels below the unit's feet; the ammunition bar follows under
// the strength bar (the game adds its offset and the strength bar's height).
constexpr int BarDrop = 13;
constexpr int BarWidth = 28, BarHeight = 5;

enum class TBar { Own, Other, OwnDone, OtherDone };

std::vector<TSequenceFrame> GroupMarker();
std::vector<TSequenceFrame> StrengthBar(TBar kind);
std::vector<TSequenceFrame> AmmoBar();

// The targets: TargetStill (one empty frame: the standing structure is part of the
// ground picture), TargetStruck (6 frames), TargetFall (9 frames, the last empty: the
// battle's damage picture shows the ruin).
std::vector<TSequenceFrame> TargetStill();
std::vector<TSequenceFrame> TargetStruck();
std::vector<TSequenceFrame> TargetFall();

} // namespace labels
