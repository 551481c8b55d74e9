// The sprite sets of the visual effects: the missiles in flight (one set whose frames are
// headings) and what plays in place on a hex (one set per direction 1..6), drawn as puppet
// scenes through the units' camera and light, so that they sit with the unit sprites.
//
// Heading sets (FxArrow, FxBolt, FxBall, FxStone, FxSpear): frame k points k x 360 / n
// degrees clockwise from straight up on the screen; the hot spot is the missile's centre.
// In-place sets (FxSmoke_d, FxSparks_d, FxBlood_d, FxDust_d, FxPuff_d, FxImpact_d): the
// frames of one short animation, thrown along direction d (the way the unit that caused it
// faces); the hot spot is the point the effect's position means: the muzzle for the smoke,
// the point struck for sparks, blood, dust and an impact, the ground for a death's puff.
// Every frame is cut to the pixels it covers.
#pragma once

#include "sprites/SequenceFile.h"
#include "units/UnitSets.h"

#include <string>
#include <vector>

namespace effects {

// One family of sets: a heading set, or six in-place sets named <Name>_<direction>.
struct TEffectFamily {
    const char* Name;
    const char* What;
    int Frames;
    bool Headings;
};
const std::vector<TEffectFamily>& Families();

// The names of every set the group writes, in the order it writes them.
std::vector<std::string> AllSetNames();

// Draws one set by its name (as AllSetNames gives it); throws for a name the group does
// not draw, and for a frame that would come out empty.
std::vector<TSequenceFrame> RenderEffectSet(const units::TUnitArt& art, const std::string& name);

} // namespace effects
