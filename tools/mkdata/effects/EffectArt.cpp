// The effects' drawings: missiles laid in the plane of the screen at each heading, and
// small particle scenes (sparks, droplets, clods, puffs of dust and smoke) thrown along a
// direction and aged frame by frame, all through the puppet renderer of the units.
#include "effects/EffectArt.h"

#include "units/UnitFigures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace effects {

using puppet::TCamera;
using puppet::TColour;
using puppet::TFrame;
using puppet::TScene;
using puppet::TShape;
using puppet::TVec3;

namespace {

constexpr double Pi = puppet::Pi;
constexpr double Gravity = 9.8; // metres a second squared, for the particles
constexpr double TickSeconds = 0.05;

const std::vector<TEffectFamily> FamilyTable = {
    {"FxArrow", "an arrow", 32, true},
    {"FxBolt", "a crossbow bolt", 32, true},
    {"FxBall", "a bombard's ball with a wisp of smoke behind it", 16, true},
    {"FxStone", "a catapult's stone, tumbling, with a trail of dust", 16, true},
    {"FxSpear", "the spear of a spear catapult", 32, true},
    {"FxSmoke", "powder smoke rolling out of a muzzle", 12, false},
    {"FxSparks", "sparks of a blow on steel", 6, false},
    {"FxBlood", "blood of a blow", 7, false},
    {"FxDust", "dust and chips where a missile strikes", 7, false},
    {"FxPuff", "a cloud of dust where a body falls", 9, false},
    {"FxImpact", "earth and dust thrown up where a ball or a stone lands", 10, false},
};

// A small fixed generator: every set looks the same on every run.
struct TDice {
    uint32_t State;
    double Next() {
        State = State * 134775813u + 1u;
        return State / 4294967296.0;
    }
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

struct TContext {
    const units::TUnitArt& Art;
    const TCamera& Camera;
    TColour Wood, DarkWood, Leather, Iron, Steel, Stone, Grey, Undyed, Brown;
    explicit TContext(const units::TUnitArt& art)
        : Art(art), Camera(art.Camera()), Wood(art.PaletteColour("wood")),
          DarkWood(art.PaletteColour("darkwood")), Leather(art.PaletteColour("leather")),
          Iron(art.PaletteColour("iron")), Steel(art.PaletteColour("steel")),
          Stone(art.PaletteColour("stone")), Grey(art.PaletteColour("grey")),
          Undyed(art.PaletteColour("undyed")), Brown(art.PaletteColour("brown")) {}

    // The world vector in the plane of the screen whose picture is (sx, sy) metres of the
    // camera's scale: x as it is, screen rows along the line that faces the camera.
    TVec3 OnScreen(double sx, double sy) const {
        const double d = Camera.Depth, h = Camera.Height, k = std::sqrt(d * d + h * h);
        const TVec3 up{0, -d / k, h / k}; // its picture points straight up, k long
        return TVec3{sx, 0, 0} + up * (-sy / k);
    }
    // The unit screen heading: degrees clockwise from straight up.
    TVec3 Heading(double degrees) const {
        const double a = puppet::Radians(degrees);
        return OnScreen(std::sin(a), -std::cos(a));
    }
};

// Missiles fly in the air: no shape of theirs casts a shadow on the ground.
void NoShadows(TScene& sc) {
    for (TShape& s : sc.Shapes) s.CastShadow = false;
}

// The renderer sizes its picture by the outlined shapes; a scene of soft puffs alone gets
// an invisible anchor at the hot spot, so that the puffs have a picture to go on.
void Anchor(TScene& sc) {
    TShape& a = sc.Ball({0, 0, 0}, 0.01, {0, 0, 0});
    a.Alpha = 0;
    a.CastShadow = false;
    a.Edge = false;
}

TShape& Puff(TScene& sc, const TVec3& at, double r, const TColour& core, const TColour& rim, double alpha,
             double bias) {
    TShape& g = sc.Glow(at, r, core, std::clamp(alpha, 0.0, 1.0));
    g.Back = rim;
    g.Bias = bias;
    return g;
}

// A feathered vane at the tail of a shaft, in the plane of the screen.
void Vane(TScene& sc, const TVec3& tail, const TVec3& f, const TVec3& side, double length, double width,
          const TColour& c) {
    TShape& v = sc.Polygon({tail, tail + f * length, tail + f * (length * 0.75) + side * width,
                            tail - f * (length * 0.1) + side * width},
                           c, puppet::Shade(c, 0.8));
    v.Edge = false;
    v.Bias = -0.01;
}

// ---- Missiles: frame k of n points k x 360 / n degrees clockwise from up ----

// A shafted missile along the heading, its middle at the hot spot: the shaft from `tail`
// to `head` metres along it, a tapering point, two vanes at the tail.
struct TShafted {
    double Tail, Head, Radius;      // metres along the heading; the shaft's radius
    double PointLength, PointRadius; // the point beyond the head
    TColour Shaft, Point;
    double VaneLength, VaneWidth;
    TColour Vanes[2];
};

void Shafted(TScene& sc, const TContext& x, double heading, const TShafted& m) {
    const TVec3 f = x.Heading(heading), side = x.Heading(heading + 90);
    const TVec3 tail = f * m.Tail, head = f * m.Head;
    TShape& shaft = sc.Capsule(tail, head, m.Radius, m.Radius * 0.95, m.Shaft);
    shaft.Edge = false;
    TShape& tip = sc.Capsule(head - f * 0.02, head + f * m.PointLength, m.PointRadius, m.PointRadius * 0.18, m.Point);
    tip.Gloss = 0.6;
    tip.Bias = 0.01;
    Vane(sc, tail + f * 0.01, f, side, m.VaneLength, m.VaneWidth, m.Vanes[0]);
    Vane(sc, tail + f * 0.01, f, -side, m.VaneLength, m.VaneWidth, m.Vanes[1]);
    NoShadows(sc);
}

// A little longer and thicker than life, so that they show beside a man of 40 pixels.
void Arrow(TScene& sc, const TContext& x, double heading) {
    Shafted(sc, x, heading, {-0.44, 0.36, 0.024, 0.1, 0.042, x.Wood, x.Steel, 0.17, 0.055, {x.Undyed, x.Grey}});
}

void Bolt(TScene& sc, const TContext& x, double heading) {
    Shafted(sc, x, heading, {-0.26, 0.2, 0.034, 0.09, 0.055, x.Wood, x.Iron, 0.12, 0.05, {x.Leather, x.Leather}});
}

void Spear(TScene& sc, const TContext& x, double heading) {
    Shafted(sc, x, heading, {-0.68, 0.56, 0.03, 0.2, 0.05, x.Wood, x.Iron, 0.3, 0.07, {x.Leather, x.Leather}});
}

void Ball(TScene& sc, const TContext& x, double heading) {
    const TVec3 f = x.Heading(heading);
    TShape& ball = sc.Ball({0, 0, 0}, 0.13, x.Iron);
    ball.Gloss = 0.5;
    // The powder's smoke still clings to it: a thin wisp behind.
    for (int i = 0; i < 4; ++i)
        Puff(sc, f * -(0.24 + 0.16 * i), 0.05 + 0.02 * i, {0.82, 0.8, 0.76}, {0.55, 0.55, 0.55},
             0.42 - 0.09 * i, 0.1);
    NoShadows(sc);
}

void Stone(TScene& sc, const TContext& x, double heading, int frame) {
    const TVec3 f = x.Heading(heading), side = x.Heading(heading + 90);
    // A rough block: a squat lump turned with the frame, so it tumbles as its flight turns,
    // with knobs that break its round outline.
    const double a = frame * 2.4;
    const TVec3 u = f * std::cos(a) + side * std::sin(a), v = side * std::cos(a) - f * std::sin(a);
    const TVec3 n = puppet::Normalised(puppet::Cross(u, v));
    sc.Ellipsoid({0, 0, 0}, u * 0.19, v * 0.14, n * 0.13, x.Stone);
    TShape& k1 = sc.Ball(u * 0.12 + v * 0.06, 0.085, puppet::Shade(x.Stone, 0.9));
    k1.Bias = 0.02;
    TShape& k2 = sc.Ball(v * -0.1 - u * 0.07, 0.07, puppet::Shade(x.Stone, 0.85));
    k2.Bias = 0.02;
    for (int i = 0; i < 3; ++i)
        Puff(sc, f * -(0.3 + 0.17 * i), 0.06 + 0.025 * i, {0.72, 0.66, 0.56}, {0.5, 0.46, 0.4},
             0.38 - 0.1 * i, 0.1);
    NoShadows(sc);
}

// ---- In place: t is the time since the effect began, in seconds ----

// A particle thrown from the hot spot with a speed (metres a second) and falling.
TVec3 Thrown(const TVec3& velocity, double t, double fall = Gravity) {
    return velocity * t + TVec3{0, 0, -0.5 * fall * t * t};
}

// A direction in the ground frame: turned `yaw` radians from the heading towards its left,
// rising `rise` radians.
TVec3 Spread(const TFrame& g, double yaw, double rise) {
    return g.F * (std::cos(yaw) * std::cos(rise)) + g.L * (std::sin(yaw) * std::cos(rise)) +
           g.U * std::sin(rise);
}

void Smoke(TScene& sc, const TFrame& g, double age) {
    // The bombard's own cloud, from the muzzle at the hot spot.
    Anchor(sc);
    units::BuildSmoke(sc, {0, 0, 0}, g.F, age);
}

void Sparks(TScene& sc, const TContext&, const TFrame& g, double t, uint32_t seed) {
    TDice dice{seed};
    // The flash of the blow, gone by the third frame.
    if (t < 0.1) {
        const double k = 1 - t / 0.1;
        Puff(sc, {0, 0, 0}, 0.07 + 0.1 * k, {1.0, 0.98, 0.85}, {1.0, 0.6, 0.15}, 0.95 * k + 0.05, 0.5);
    }
    // Sparks fly on through the blow and scatter, each a short glowing streak that cools.
    for (int i = 0; i < 11; ++i) {
        const double yaw = dice.Range(-1.4, 1.4), rise = dice.Range(-0.3, 0.9);
        const double speed = dice.Range(2.6, 5.5), life = dice.Range(0.18, 0.32);
        if (t > life) continue;
        const TVec3 v = Spread(g, yaw, rise) * speed;
        const TVec3 head = Thrown(v, t, 6), tail = Thrown(v, std::max(0.0, t - 0.04), 6);
        const double heat = 1 - t / life;
        const TColour c = puppet::Mix({1.0, 0.45, 0.08}, {1.0, 0.96, 0.7}, heat);
        TShape& s = sc.Stroke({tail, head}, 1.3, c);
        s.Lit = false;
        s.CastShadow = false;
        s.Bias = 0.3;
        Puff(sc, head, 0.045, {1.0, 0.95, 0.7}, {1.0, 0.5, 0.1}, 0.8 * heat, 0.4);
    }
}

void Blood(TScene& sc, const TContext&, const TFrame& g, double t, uint32_t seed) {
    TDice dice{seed};
    const TColour red{0.72, 0.06, 0.04}, dark{0.42, 0.02, 0.02};
    // A fine spray at the wound, thinning out.
    if (t < 0.2) {
        const double k = 1 - t / 0.2;
        for (int i = 0; i < 3; ++i)
            Puff(sc, g.F * (0.06 + 0.12 * i * (0.4 + t * 3)) + g.U * (0.03 * i), 0.07 + 0.05 * i + 0.3 * t, red, dark,
                 0.6 * k, 0.2);
    }
    // Drops thrown away from the blow, drawn out along their flight while they are fast.
    for (int i = 0; i < 9; ++i) {
        const double yaw = dice.Range(-0.9, 0.9), rise = dice.Range(0.0, 1.0);
        const double speed = dice.Range(1.2, 2.8), r = dice.Range(0.028, 0.05);
        const TVec3 v = Spread(g, yaw, rise) * speed;
        const TVec3 p = Thrown(v, t), back = Thrown(v, std::max(0.0, t - 0.03));
        TShape& d = sc.Capsule(back, p, r * 0.7, r, i % 3 ? red : dark);
        d.CastShadow = false;
        d.Edge = false;
    }
}

void Dust(TScene& sc, const TContext& x, const TFrame& g, double t, uint32_t seed) {
    TDice dice{seed};
    Anchor(sc);
    const TColour dust{0.8, 0.73, 0.6}, rim{0.66, 0.59, 0.48};
    const double life = 0.38;
    // Puffs burst round the point struck, swell and settle, drifting on with the missile.
    for (int i = 0; i < 10; ++i) {
        const double yaw = dice.Range(-Pi, Pi), rise = dice.Range(-0.3, 0.8);
        const double reach = dice.Range(0.12, 0.34), r0 = dice.Range(0.1, 0.14);
        const double grow = 1 - std::exp(-t / 0.08);
        const TVec3 c = Spread(g, yaw, rise) * (reach * grow) + g.F * (0.3 * t) + g.U * (-0.2 * t);
        Puff(sc, c, r0 + 0.26 * grow, dust, rim, std::pow(std::max(0.0, 1 - t / life), 1.0) + 0.06, 0.05 * i);
    }
    // Chips and clods thrown back and up, falling.
    for (int i = 0; i < 6; ++i) {
        const double yaw = Pi + dice.Range(-1.1, 1.1), rise = dice.Range(0.4, 1.2);
        const TVec3 v = Spread(g, yaw, rise) * dice.Range(1.0, 2.0);
        TShape& c = sc.Ball(Thrown(v, t), dice.Range(0.028, 0.042), x.Brown);
        c.CastShadow = false;
        c.Edge = false;
    }
}

void DeathPuff(TScene& sc, const TContext&, const TFrame& g, double t, uint32_t seed) {
    TDice dice{seed};
    Anchor(sc);
    const TColour dust{0.78, 0.72, 0.61}, rim{0.64, 0.58, 0.49};
    const double life = 0.48, k = t / life;
    // A low cloud of dust pushed out along the ground by the fall, fuller at the back
    // (where the body comes down: against the way the unit faced), rising as it thins.
    for (int i = 0; i < 14; ++i) {
        const double yaw = 2 * Pi * i / 14 + dice.Range(-0.25, 0.25);
        const double back = 0.65 + 0.35 * std::max(0.0, -std::cos(yaw));
        const double out = i % 2 ? 1.0 : 0.45; // an outer ring and an inner one
        const double reach = (0.12 + 0.5 * std::sqrt(k)) * back * out * dice.Range(0.85, 1.15);
        const TVec3 c = g.F * (std::cos(yaw) * reach - 0.1 * k) + g.L * (std::sin(yaw) * reach) +
                        g.U * (0.08 + 0.3 * k * dice.Range(0.7, 1.3) + (out < 1 ? 0.06 : 0));
        Puff(sc, c, 0.16 + 0.22 * std::sqrt(k) * back, dust, rim, 0.8 * std::pow(1 - k, 1.1) + 0.05, 0.02 * i);
    }
}

void Impact(TScene& sc, const TContext& x, const TFrame& g, double t, uint32_t seed) {
    TDice dice{seed};
    Anchor(sc);
    const TColour dust{0.76, 0.69, 0.57}, rim{0.6, 0.53, 0.43};
    const double life = 0.52, k = t / life;
    // A column of dust, thrown up and forward along the flight, spreading and settling.
    for (int i = 0; i < 16; ++i) {
        const double yaw = dice.Range(-Pi, Pi);
        const double up = dice.Range(0.1, 1.2), out = dice.Range(0.1, 0.5);
        const double grow = 1 - std::exp(-t / 0.1);
        const TVec3 c = g.F * (std::cos(yaw) * out * grow + 0.3 * grow) + g.L * (std::sin(yaw) * out * grow) +
                        g.U * (up * grow - 0.4 * t);
        Puff(sc, c, 0.14 + 0.3 * grow * dice.Range(0.7, 1.2), dust, rim,
             0.92 * std::pow(std::max(0.0, 1 - k), 1.2) + 0.05, 0.02 * i);
    }
    // Clods of earth thrown up in a crown, most of them onward, coming down again.
    for (int i = 0; i < 12; ++i) {
        const double yaw = dice.Range(-1.5, 1.5) + (i % 4 == 3 ? Pi : 0), rise = dice.Range(0.9, 1.4);
        const TVec3 v = Spread(g, yaw, rise) * dice.Range(1.8, 3.2);
        const TVec3 p = Thrown(v, t);
        if (p.Z < -0.1) continue; // back on the ground
        TShape& c = sc.Ball(p, dice.Range(0.04, 0.075), i % 3 ? x.Brown : x.DarkWood);
        c.CastShadow = false;
    }
}

uint32_t Seed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

} // namespace

const std::vector<TEffectFamily>& Families() { return FamilyTable; }

std::vector<std::string> AllSetNames() {
    std::vector<std::string> names;
    for (const TEffectFamily& f : FamilyTable) {
        if (f.Headings) {
            names.push_back(f.Name);
            continue;
        }
        for (int d = 1; d <= 6; ++d) names.push_back(std::string(f.Name) + "_" + std::to_string(d));
    }
    return names;
}

std::vector<TSequenceFrame> RenderEffectSet(const units::TUnitArt& art, const std::string& name) {
    const TEffectFamily* family = nullptr;
    int direction = 0;
    for (const TEffectFamily& f : FamilyTable) {
        if (f.Headings && name == f.Name) family = &f;
        for (int d = 1; d <= 6 && !f.Headings; ++d)
            if (name == std::string(f.Name) + "_" + std::to_string(d)) family = &f, direction = d;
    }
    if (!family) throw std::runtime_error("no effect set \"" + name + "\"");
    const TContext x(art);
    const std::string base = family->Name;
    const TFrame ground = family->Headings ? TFrame() : art.Facing(direction);
    // The particles of the six directions are the same throw, turned.
    const uint32_t seed = Seed(base);
    std::vector<TSequenceFrame> frames;
    for (int k = 0; k < family->Frames; ++k) {
        TScene sc;
        const double heading = 360.0 * k / family->Frames;
        // Frame k of an in-place set shows the moment k ticks after its start, and a little
        // of the first tick, so that frame 0 is never an empty picture.
        const double t = (k + 0.35) * TickSeconds;
        if (base == "FxArrow") Arrow(sc, x, heading);
        else if (base == "FxBolt") Bolt(sc, x, heading);
        else if (base == "FxBall") Ball(sc, x, heading);
        else if (base == "FxStone") Stone(sc, x, heading, k);
        else if (base == "FxSpear") Spear(sc, x, heading);
        else if (base == "FxSmoke") Smoke(sc, ground, 0.8 * (k + 1.0) / family->Frames);
        else if (base == "FxSparks") Sparks(sc, x, ground, t, seed);
        else if (base == "FxBlood") Blood(sc, x, ground, t, seed);
        else if (base == "FxDust") Dust(sc, x, ground, t, seed);
        else if (base == "FxPuff") DeathPuff(sc, x, ground, t, seed);
        else if (base == "FxImpact") Impact(sc, x, ground, t, seed);
        puppet::TCanvas canvas = puppet::RenderScene(sc, x.Camera, 0.5, 0.5, 1.0, true);
        const puppet::TBox box = puppet::CoverBox(canvas);
        if (box.Empty())
            throw std::runtime_error("effect set " + name + ": frame " + std::to_string(k) + " draws nothing");
        frames.push_back(puppet::CutFrame(canvas, box));
    }
    return frames;
}

} // namespace effects
