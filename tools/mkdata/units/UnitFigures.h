// The unit figures of the open data set: men (on foot, riding, serving an engine), horses
// and the three war engines, built as puppet shapes from a look (colours and equipment, read
// from content/units/Units.txt) and a pose (the animation channels of one frame).
#pragma once

#include "units/Puppet.h"

#include <string>
#include <vector>

namespace units {

using puppet::TColour;
using puppet::TFrame;
using puppet::TScene;
using puppet::TVec3;

// ---- Animation channels ----
// Every value a pose can set, by name. A man's channels exist three times: for the unit's
// own figure (no prefix) and for the two crew men of an engine ("c1.", "c2."); a horse's
// begin with "h.", an engine's with "e.". Units: metres, degrees, 0..1 amounts.
const std::vector<std::string>& ChannelNames();
int ChannelIndex(const std::string& name); // -1 for an unknown name
double ChannelDefault(int index);
int ChannelCount();

struct TPoseValues {
    std::vector<double> V;
    double Get(const std::string& name) const; // throws for an unknown name
};

// ---- Looks ----

// A coat of arms: a field colour and a device ("none", "cross", "eagle", "bicolour" with
// Second as its lower half, "quarters" with Second in the second and third quarters).
struct THeraldry {
    TColour Field, Charge, Second;
    std::string Device = "none";
    // The colour at (u, v), both -1..1 (v upwards), sampled over a small area so edges
    // blend.
    TColour At(double u, double v, double size = 0.0) const;
};

struct TManLook {
    bool Present = false;
    std::string Body = "tunic";  // tunic, gambeson, mail, plate
    TColour Skin, Hair, Coat, Sleeves, HoseRight, HoseLeft, Boots, Belt, Steel, Mail;
    bool Jupon = false;          // a fitted coat of arms over the body, with a skirt
    double Skirt = 0.28;         // how far the skirt falls below the waist, metres
    THeraldry Arms;              // jupon, cloak and shield devices
    std::string Helmet = "none"; // kettle, bascinet, houndskull, greathelm, hood, cap, furcap
    TColour HelmetColour, HelmetTrim;
    std::string Crest = "none";  // plume, crown, crownplume
    TColour Crest1, Crest2;
    std::string Weapon = "none"; // spear, lance, sword, twohander, scythe, flail, bow,
                                 // crossbow, sabre, mace, banner, linstock, rammer, handspike
    TColour Wood, Blade, Paint1, Paint2; // Paint: the stripes of a lance, pennon colours
    std::string Shield = "none"; // heater, round, pavise (carried on the back)
    THeraldry ShieldArms;
    TColour ShieldBack;
    bool Quiver = false;
    TColour QuiverColour;
    bool Cloak = false;
    THeraldry CloakArms;
    THeraldry FlagArms;          // the banner weapon's cloth
    double Size = 1.0;           // the whole figure scaled (a boy, a giant)
};

struct THorseLook {
    bool Present = false;
    std::string Kind = "plain"; // plain, cloth (a housing round the saddle), barded
    TColour Coat, Mane, Legs, Hoof, Leather, Steel;
    THeraldry Caparison;
    bool Chanfron = false;      // steel head plate
    double Size = 1.0;
};

struct TEngineLook {
    std::string Kind = "none"; // bombard, catapult, spearcatapult
    TColour Wood, DarkWood, Iron, Rope, Stone;
    THeraldry Arms;            // pennant and painted boards
};

enum class TRig { Man, Rider, Engine };

struct TUnitLook {
    TRig Rig = TRig::Man;
    TManLook Man;     // the man on foot or the rider
    THorseLook Horse;
    TEngineLook Engine;
    TManLook Crew[2];
};

// Points of interest found while building a frame (pixels are the caller's business).
struct TMarks {
    bool HasLaunch = false;
    TVec3 Launch; // where a missile leaves the weapon
};

// Builds the shapes of a unit standing at the origin of the ground frame `facing` (its F
// the unit's heading, U straight up).
void BuildUnit(TScene& scene, const TUnitLook& look, const TPoseValues& pose,
               const TFrame& facing, TMarks* marks);

// A flag on the upper part of a pole, its cloth waving at the given phase (cycles), out
// along `trail` (horizontal, unit length).
void BuildFlag(TScene& scene, const THeraldry& arms, const TVec3& top, const TVec3& bottom,
               const TVec3& trail, double length, double phase, double wave, int cellsAlong = 9,
               int cellsDown = 6);

// A leader's banner: the top of a pole with a finial and the flag flying to the right,
// for the banner sets drawn above the unit that carries the leader.
void BuildLeaderBanner(TScene& scene, const THeraldry& arms, const TColour& pole,
                       const TColour& finial, double phase);

// A cloud of powder smoke at `at`, rolling out along `dir` (horizontal, unit length) and
// billowing up as it ages (0: none yet, 1: spread and nearly gone): soft unlit puffs. The
// bombard's shot draws it at its muzzle; the effects group's muzzle smoke is the same cloud.
void BuildSmoke(TScene& scene, const TVec3& at, const TVec3& dir, double age);

} // namespace units
