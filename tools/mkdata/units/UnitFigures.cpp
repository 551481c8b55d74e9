// The unit figures: channel table, heraldry, and the builders of men, horses, weapons,
// flags and war engines. Sizes are in metres (a man stands 1.7 m; the camera's scale
// makes that about 40 pixels).
#include "units/UnitFigures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace units {

using namespace puppet;

// ---- Channels ----

namespace {

struct TChannelDef {
    const char* Name;
    double Default;
};

// A man's channels. Feet are placed in the ground frame of the man (forward, left, up of
// the ankle above its resting spot); hands in the frame of his chest. The weapon points
// along (pitch up, yaw left) in the chest frame and is rolled about itself; `grip` puts
// the left hand on the weapon that far along it from the right hand (0: free).
const TChannelDef ManChannels[] = {
    {"x", 0}, {"y", 0}, {"z", 0}, {"yaw", 0}, {"lean", 0}, {"twist", 0}, {"tilt", 0},
    {"fall", 0}, {"fallside", 0}, {"head", 0}, {"nod", 0},
    {"footR.x", 0}, {"footR.y", -0.11}, {"footR.z", 0},
    {"footL.x", 0}, {"footL.y", 0.11}, {"footL.z", 0},
    {"handR.x", 0.04}, {"handR.y", -0.25}, {"handR.z", -0.42},
    {"handL.x", 0.04}, {"handL.y", 0.25}, {"handL.z", -0.42},
    {"wpn.pitch", 0}, {"wpn.yaw", 0}, {"wpn.roll", 0}, {"grip", 0},
    {"shield.yaw", 0}, {"shield.pitch", 0},
    {"draw", 0}, {"loaded", 0}, {"flag", 0}, {"swing", 0}, {"drop", 0},
};
constexpr int ManChannelCount = int(sizeof(ManChannels) / sizeof(ManChannels[0]));

const TChannelDef OtherChannels[] = {
    // The horse: body offset, turns, the neck's raise and the head's nod (degrees from the
    // resting carriage), tail swing, and each hoof's offset forward and lift.
    {"h.x", 0}, {"h.z", 0}, {"h.yaw", 0}, {"h.pitch", 0}, {"h.roll", 0}, {"h.fall", 0},
    {"h.neck", 0}, {"h.head", 0}, {"h.headyaw", 0}, {"h.tail", 0},
    {"h.lf.x", 0}, {"h.lf.z", 0}, {"h.rf.x", 0}, {"h.rf.z", 0},
    {"h.lh.x", 0}, {"h.lh.z", 0}, {"h.rh.x", 0}, {"h.rh.z", 0},
    // Engines: barrel recoil (m), muzzle flash (0..1), smoke puff age (0 none, then 0..1),
    // the catapult arm's angle (degrees from resting), the string's draw (1 spanned),
    // wheel turn (degrees), shaking, collapse, tilt, a missile loaded (0..1), the aim's
    // turn and a slide of the whole engine, and the gunner's burning match.
    {"e.recoil", 0}, {"e.flash", 0}, {"e.smoke", 0}, {"e.arm", 0}, {"e.string", 1},
    {"e.wheel", 0}, {"e.shake", 0}, {"e.fall", 0}, {"e.tilt", 0}, {"e.load", 1},
    {"e.yaw", 0}, {"e.x", 0}, {"e.match", 1},
};

struct TChannelTable {
    std::vector<std::string> Names;
    std::vector<double> Defaults;
    std::map<std::string, int> Index;
    TChannelTable() {
        for (const char* prefix : {"", "c1.", "c2."})
            for (const TChannelDef& d : ManChannels) Add(std::string(prefix) + d.Name, d.Default);
        for (const TChannelDef& d : OtherChannels) Add(d.Name, d.Default);
    }
    void Add(const std::string& name, double value) {
        Index[name] = int(Names.size());
        Names.push_back(name);
        Defaults.push_back(value);
    }
};

const TChannelTable& Channels() {
    static const TChannelTable table;
    return table;
}

} // namespace

const std::vector<std::string>& ChannelNames() { return Channels().Names; }
int ChannelIndex(const std::string& name) {
    auto it = Channels().Index.find(name);
    return it == Channels().Index.end() ? -1 : it->second;
}
double ChannelDefault(int index) { return Channels().Defaults[size_t(index)]; }
int ChannelCount() { return int(Channels().Names.size()); }

double TPoseValues::Get(const std::string& name) const {
    int i = ChannelIndex(name);
    if (i < 0) throw std::runtime_error("no animation channel " + name);
    return V[size_t(i)];
}

// ---- Heraldry ----

namespace {

// The device of the Kingdom: a displayed eagle, as a polygon in -1..1 (v up).
const double EagleOutline[][2] = {
    {0.00, 0.86},  {0.10, 0.80},  {0.16, 0.66},  {0.12, 0.52},  {0.22, 0.46},  {0.42, 0.70},
    {0.62, 0.80},  {0.86, 0.72},  {0.80, 0.52},  {0.90, 0.40},  {0.74, 0.28},  {0.80, 0.12},
    {0.56, 0.08},  {0.34, 0.14},  {0.26, -0.04}, {0.34, -0.30}, {0.52, -0.50}, {0.30, -0.50},
    {0.20, -0.40}, {0.16, -0.70}, {0.00, -0.86},
};

bool InEagle(double u, double v) {
    // Mirror to the right half, then test the half outline closed along the axis.
    u = std::fabs(u);
    const int n = int(sizeof(EagleOutline) / sizeof(EagleOutline[0]));
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        double xi = EagleOutline[i][0], yi = EagleOutline[i][1];
        double xj = EagleOutline[j][0], yj = EagleOutline[j][1];
        if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

bool InCross(double u, double v) {
    // A cross pattée-like cross: arms widening towards their ends.
    double au = std::fabs(u), av = std::fabs(v);
    if (au > 0.92 || av > 0.92) return false;
    return au < 0.16 + 0.14 * av * av || av < 0.16 + 0.14 * au * au;
}

} // namespace

TColour THeraldry::At(double u, double v, double size) const {
    auto one = [&](double uu, double vv) {
        if (Device == "cross") return InCross(uu, vv) ? Charge : Field;
        if (Device == "eagle") return InEagle(uu, vv) ? Charge : Field;
        if (Device == "bicolour") return vv >= 0 ? Field : Second;
        if (Device == "quarters") return (uu < 0) == (vv >= 0) ? Field : Second;
        if (Device == "border") return (std::fabs(uu) > 0.78 || std::fabs(vv) > 0.78) ? Charge : Field;
        return Field;
    };
    if (size <= 0) return one(u, v);
    TColour sum;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum = sum + one(u + (i - 1) * size / 3, v + (j - 1) * size / 3);
    return sum * (1.0 / 9);
}

namespace {

// ---- Helpers ----

constexpr double AnkleHeight = 0.075;

struct TManPose {
    double X, Y, Z, Yaw, Lean, Twist, Tilt, Fall, FallSide, Head, Nod;
    TVec3 FootR, FootL, HandR, HandL;
    double WPitch, WYaw, WRoll, Grip, ShieldYaw, ShieldPitch, Draw, Loaded, Flag, Swing, Drop;
};

TManPose ReadMan(const TPoseValues& v, const std::string& prefix) {
    int base = ChannelIndex(prefix + "x");
    auto at = [&](int i) { return v.V[size_t(base + i)]; };
    TManPose p;
    p.X = at(0);
    p.Y = at(1);
    p.Z = at(2);
    p.Yaw = at(3);
    p.Lean = at(4);
    p.Twist = at(5);
    p.Tilt = at(6);
    p.Fall = at(7);
    p.FallSide = at(8);
    p.Head = at(9);
    p.Nod = at(10);
    p.FootR = {at(11), at(12), at(13)};
    p.FootL = {at(14), at(15), at(16)};
    p.HandR = {at(17), at(18), at(19)};
    p.HandL = {at(20), at(21), at(22)};
    p.WPitch = at(23);
    p.WYaw = at(24);
    p.WRoll = at(25);
    p.Grip = at(26);
    p.ShieldYaw = at(27);
    p.ShieldPitch = at(28);
    p.Draw = at(29);
    p.Loaded = at(30);
    p.Flag = at(31);
    p.Swing = at(32);
    p.Drop = at(33);
    return p;
}

// Two-bone reach from a towards the target: the target is pulled in when out of reach;
// returns the middle joint, bent towards the pole.
TVec3 Reach(const TVec3& a, TVec3& target, double l1, double l2, const TVec3& pole) {
    TVec3 d = target - a;
    double len = Length(d);
    TVec3 u = len > 1e-9 ? d * (1 / len) : TVec3{0, 0, -1};
    double maxLen = (l1 + l2) * 0.995, minLen = std::fabs(l1 - l2) + 0.02;
    len = std::clamp(len, minLen, maxLen);
    target = a + u * len;
    double ca = std::clamp((l1 * l1 + len * len - l2 * l2) / (2 * l1 * len), -1.0, 1.0);
    double sa = std::sqrt(1 - ca * ca);
    TVec3 v = pole - u * Dot(pole, u);
    if (Length(v) < 1e-6) v = std::fabs(u.Z) < 0.9 ? TVec3{0, 0, 1} - u * u.Z : TVec3{1, 0, 0};
    v = Normalised(v);
    return a + u * (l1 * ca) + v * (l1 * sa);
}

// A flat polygon whose front faces along `normal`.
TShape& Flat(TScene& sc, std::vector<TVec3> pts, const TVec3& normal, const TColour& front,
             const TColour& back, bool cull) {
    TShape& s = sc.Polygon(std::move(pts), front, back);
    s.HasNormal = true;
    s.Normal = normal;
    s.Cull = cull;
    return s;
}

// A device painted on a flat face: the heraldry's charge as small polygons in the plane
// (centre c, axes ax (u) and ay (v), half-sizes in metres), or nothing for a plain field.
void PaintDevice(TShape& face, const THeraldry& arms, const TVec3& c, const TVec3& ax,
                 const TVec3& ay) {
    if (arms.Device == "none") return;
    face.ChargeColour = arms.Charge;
    auto at = [&](double u, double v) { return c + ax * u + ay * v; };
    if (arms.Device == "cross") {
        const double w = 0.2, e = 0.34; // the arms widen towards their ends
        face.Charges.push_back({at(-w, -0.9), at(w, -0.9), at(w * 0.7, -0.25), at(w * 0.7, 0.25),
                                at(w, 0.9), at(-w, 0.9), at(-w * 0.7, 0.25), at(-w * 0.7, -0.25)});
        face.Charges.push_back({at(-0.9, -w), at(-0.25, -w * 0.7), at(0.25, -w * 0.7), at(0.9, -w),
                                at(0.9, w), at(0.25, w * 0.7), at(-0.25, w * 0.7), at(-0.9, w)});
        (void)e;
    } else if (arms.Device == "eagle") {
        std::vector<TVec3> pts;
        const int n = int(sizeof(EagleOutline) / sizeof(EagleOutline[0]));
        for (int i = 0; i < n; ++i) pts.push_back(at(EagleOutline[i][0], EagleOutline[i][1]));
        for (int i = n - 2; i > 0; --i) pts.push_back(at(-EagleOutline[i][0], EagleOutline[i][1]));
        face.Charges.push_back(pts);
    } else if (arms.Device == "bicolour") {
        face.ChargeColour = arms.Second;
        face.Charges.push_back({at(-1, -1), at(1, -1), at(1, 0), at(-1, 0)});
    } else if (arms.Device == "quarters") {
        face.ChargeColour = arms.Second;
        face.Charges.push_back({at(0, 0), at(1, 0), at(1, 1), at(0, 1)});
        face.Charges.push_back({at(-1, -1), at(0, -1), at(0, 0), at(-1, 0)});
    } else if (arms.Device == "border") {
        face.Charges.push_back({at(-1, -1), at(1, -1), at(1, -0.8), at(-1, -0.8)});
        face.Charges.push_back({at(-1, 0.8), at(1, 0.8), at(1, 1), at(-1, 1)});
    }
}

TColour Darker(const TColour& c, double k) { return c * k; }

// ---- Weapons ----

struct TWeaponFrame {
    TFrame W;   // at the holding hand, F along the weapon
    TVec3 Hand; // the hand holding it
};

void BuildFlagOnPole(TScene& sc, const TManLook& k, const TFrame& W, const TFrame& ground,
                     double top, double phase) {
    TVec3 f = ground.F;
    double side = -f.X >= 0 ? 1.0 : -1.0;
    TVec3 trail = Normalised({-f.X + side * 0.9, -f.Y, 0});
    BuildFlag(sc, k.FlagArms, W.At(top - 0.05, 0, 0), W.At(top - 0.78, 0, 0), trail, 1.05, phase, 1.0, 10, 7);
}

void BuildWeapon(TScene& sc, const TManLook& k, const TManPose& p, const TWeaponFrame& wf,
                 const TFrame& ground, const TVec3& handR, TMarks* marks) {
    const TFrame& W = wf.W;
    const std::string& w = k.Weapon;
    auto shaft = [&](double from, double to, double r, const TColour& c) -> TShape& {
        TShape& s = sc.Capsule(W.At(from, 0, 0), W.At(to, 0, 0), r, r * 0.85, c);
        s.Edge = false;
        return s;
    };
    auto blade = [&](double from, double to, double width, double tipWidth) -> TShape& {
        TShape& s = Flat(sc,
                         {W.At(from, width, 0), W.At(to, tipWidth, 0), W.At(to + 0.06, 0, 0),
                          W.At(to, -tipWidth, 0), W.At(from, -width, 0)},
                         W.U, k.Blade, k.Blade, false);
        s.Gloss = 0.8;
        s.Edge = false;
        return s;
    };
    if (w == "spear") {
        shaft(-0.85, 1.5, 0.022, k.Wood);
        TShape& b = Flat(sc, {W.At(1.48, 0.035, 0), W.At(1.6, 0.045, 0), W.At(1.78, 0, 0), W.At(1.6, -0.045, 0),
                              W.At(1.48, -0.035, 0)},
                         W.U, k.Blade, k.Blade, false);
        b.Gloss = 0.8;
        sc.Capsule(W.At(1.42, 0, 0), W.At(1.5, 0, 0), 0.026, 0.022, k.Blade).Edge = false;
    } else if (w == "lance") {
        // Painted in stripes of the side's colours, with a vamplate and a pennon.
        const int n = 6;
        for (int i = 0; i < n; ++i) {
            double a = -0.5 + 2.9 * i / n, b = -0.5 + 2.9 * (i + 1) / n;
            double r = 0.04 - 0.022 * (i + 0.5) / n;
            TShape& s = sc.Capsule(W.At(a, 0, 0), W.At(b, 0, 0), r, r * 0.95, i % 2 ? k.Paint2 : k.Paint1);
            s.Edge = false;
        }
        sc.Capsule(W.At(2.38, 0, 0), W.At(2.52, 0, 0), 0.018, 0.006, k.Blade).Gloss = 0.6;
        TShape& vamp = sc.Capsule(W.At(0.16, 0, 0), W.At(0.3, 0, 0), 0.05, 0.09, k.Steel);
        vamp.Gloss = 0.7;
        // The pennon streams back from below the head.
        TVec3 base = W.At(2.28, 0, 0), tip = W.At(1.95, 0, 0);
        TVec3 hang = Normalised(ground.U * -0.4 + (ground.F * -1.0));
        TVec3 out = hang * 0.42;
        Flat(sc, {base, base + out + ground.U * 0.04, tip + out * 0.5, tip}, Normalised(Cross(W.F, hang)),
             k.Paint1, k.Paint1, false)
            .Edge = false;
        Flat(sc, {base + out + ground.U * 0.04, base + out * 1.2 - ground.U * 0.05, tip + out * 0.55 - ground.U * 0.02,
                  tip + out * 0.5},
             Normalised(Cross(W.F, hang)), k.Paint2, k.Paint2, false)
            .Edge = false;
        if (marks) {
            marks->HasLaunch = true;
            marks->Launch = W.At(2.5, 0, 0);
        }
    } else if (w == "sword" || w == "twohander" || w == "sabre") {
        double len = w == "twohander" ? 1.15 : 0.78, grip = w == "twohander" ? 0.28 : 0.12;
        sc.Capsule(W.At(-grip, 0, 0), W.At(0.05, 0, 0), 0.018, 0.018, k.Belt).Edge = false;
        sc.Ball(W.At(-grip - 0.02, 0, 0), 0.03, k.Steel).Gloss = 0.6;
        TShape& g = sc.Capsule(W.At(0.07, 0.11, 0), W.At(0.07, -0.11, 0), 0.016, 0.016, k.Steel);
        g.Gloss = 0.6;
        g.Edge = false;
        if (w == "sabre") {
            std::vector<TVec3> pts;
            for (int i = 0; i <= 6; ++i) {
                double t = i / 6.0;
                pts.push_back(W.At(0.08 + len * t, 0, 0.1 * t * t + 0.022 * (1 - t)));
            }
            for (int i = 6; i >= 0; --i) {
                double t = i / 6.0;
                pts.push_back(W.At(0.08 + len * t, 0, 0.1 * t * t - 0.012 * (1 - t)));
            }
            TShape& s = Flat(sc, pts, W.L, k.Blade, k.Blade, false);
            s.Gloss = 0.8;
            s.Edge = false;
        } else {
            blade(0.08, len, 0.03, 0.018);
        }
    } else if (w == "mace") {
        // A commander's mace: a short haft with a gilded flanged head.
        sc.Capsule(W.At(-0.12, 0, 0), W.At(0.45, 0, 0), 0.02, 0.018, k.Wood).Edge = false;
        TShape& h = sc.Ellipsoid(W.At(0.5, 0, 0), W.F * 0.075, W.L * 0.06, W.U * 0.06, k.Paint2);
        h.Gloss = 0.8;
    } else if (w == "scythe") {
        // A war scythe: the blade set straight on a long pole.
        shaft(-0.9, 1.15, 0.022, k.Wood);
        TShape& ring = sc.Capsule(W.At(1.1, 0, 0), W.At(1.18, 0, 0), 0.028, 0.028, k.Steel);
        ring.Edge = false;
        TShape& b = Flat(sc, {W.At(1.12, 0, 0.015), W.At(1.45, 0, 0.06), W.At(1.85, 0, 0.02), W.At(1.5, 0, -0.025),
                              W.At(1.12, 0, -0.03)},
                         W.L, k.Blade, k.Blade, false);
        b.Gloss = 0.7;
    } else if (w == "flail") {
        // A war flail: the haft and a short swingle on a hinge; `swing` bends it.
        shaft(-0.55, 0.75, 0.024, k.Wood);
        TFrame s = W.Moved(0.78, 0, 0).Pitched(-p.Swing);
        TShape& sw = sc.Capsule(s.O, s.At(0.42, 0, 0), 0.04, 0.045, Darker(k.Wood, 0.8));
        (void)sw;
        for (int i = 0; i < 3; ++i)
            sc.Capsule(s.At(0.12 + 0.12 * i, 0.04, 0), s.At(0.12 + 0.12 * i, -0.04, 0), 0.012, 0.012, k.Steel)
                .Edge = false;
    } else if (w == "bow") {
        // Held in the left hand: F is the upper limb, the string side is +U. The limbs
        // bend back towards the string as it is drawn.
        double draw = std::clamp(p.Draw, 0.0, 1.0);
        std::vector<TVec3> limb[2];
        double tipBack = 0.04 + 0.2 * draw;
        for (int side = 0; side < 2; ++side) {
            double sgn = side ? -1 : 1;
            for (int i = 0; i <= 6; ++i) {
                double t = i / 6.0;
                limb[side].push_back(W.At(sgn * 0.78 * t * (1 - 0.06 * draw), 0, tipBack * t * t - 0.02 * t));
            }
        }
        std::vector<TVec3> bow(limb[1].rbegin(), limb[1].rend());
        bow.insert(bow.end(), limb[0].begin() + 1, limb[0].end());
        TShape& b = sc.Stroke(bow, 1.5, k.Wood);
        b.Bias = 0.01;
        TVec3 top = limb[0].back(), bottom = limb[1].back();
        TVec3 nock = draw > 0.05 ? handR : (top + bottom) * 0.5;
        sc.Stroke({top, nock, bottom}, 0.6, {0.9, 0.88, 0.8}).Bias = 0.01;
        if (p.Loaded > 0.5) {
            TVec3 to = Normalised(W.O - nock);
            if (draw <= 0.05) {
                to = W.L * -1.0;
                nock = W.O - to * 0.35;
            }
            sc.Stroke({nock, nock + to * 0.82}, 0.8, {0.75, 0.62, 0.42}).Bias = 0.02;
            sc.Stroke({nock + to * 0.78, nock + to * 0.88}, 1.2, k.Blade).Bias = 0.02;
            sc.Stroke({nock, nock + to * 0.1}, 1.3, {0.92, 0.92, 0.9}).Bias = 0.02;
        }
        if (marks) {
            marks->HasLaunch = true;
            marks->Launch = W.O;
        }
    } else if (w == "crossbow") {
        // Held at the trigger by the right hand: the stock runs forward along F, the prod
        // across L at the front; the string rests forward when loose.
        TShape& stock = sc.Capsule(W.At(-0.3, 0, 0.01), W.At(0.52, 0, 0), 0.035, 0.028, k.Wood);
        stock.Bias = 0.01;
        double draw = std::clamp(p.Draw, 0.0, 1.0);
        double bend = 0.05 + 0.07 * draw;
        std::vector<TVec3> prod;
        for (int i = -4; i <= 4; ++i) {
            double t = i / 4.0;
            prod.push_back(W.At(0.48 - bend * t * t, 0.36 * t, 0.02));
        }
        sc.Stroke(prod, 1.7, k.Steel).Bias = 0.012;
        TVec3 nut = W.At(0.5 - 0.4 * draw, 0, 0.03);
        sc.Stroke({prod.front(), nut, prod.back()}, 0.6, {0.9, 0.88, 0.8}).Bias = 0.013;
        sc.Capsule(W.At(0.52, 0.05, 0.0), W.At(0.6, 0.0, -0.02), 0.012, 0.012, k.Steel).Edge = false;
        sc.Capsule(W.At(0.52, -0.05, 0.0), W.At(0.6, 0.0, -0.02), 0.012, 0.012, k.Steel).Edge = false;
        if (p.Loaded > 0.5 && draw > 0.5) {
            sc.Stroke({nut, W.At(0.6, 0, 0.04)}, 1.0, {0.5, 0.36, 0.22}).Bias = 0.014;
        }
        if (marks) {
            marks->HasLaunch = true;
            marks->Launch = W.At(0.55, 0, 0.03);
        }
    } else if (w == "banner") {
        shaft(-0.9, 2.05, 0.026, k.Wood);
        TShape& fin = sc.Ellipsoid(W.At(2.12, 0, 0), W.F * 0.08, W.L * 0.035, W.U * 0.035, k.Paint2);
        fin.Gloss = 0.8;
        sc.Capsule(W.At(1.98, 0.14, 0), W.At(1.98, -0.14, 0), 0.014, 0.014, k.Wood).Edge = false;
        BuildFlagOnPole(sc, k, W, ground, 1.98, p.Flag);
    } else if (w == "linstock") {
        // The gunner's staff with its burning match at the fork.
        shaft(-0.4, 0.95, 0.018, k.Wood);
        sc.Capsule(W.At(0.95, 0, 0), W.At(1.05, 0.04, 0.02), 0.012, 0.01, k.Steel).Edge = false;
        sc.Capsule(W.At(0.95, 0, 0), W.At(1.05, -0.04, 0.02), 0.012, 0.01, k.Steel).Edge = false;
        if (p.Loaded > 0.2) {
            TVec3 tip = W.At(1.08, 0, 0.03);
            sc.Glow(tip, 0.07, {1.0, 0.85, 0.4}, 0.95).Back = {1.0, 0.3, 0.0};
            sc.Glow(tip + TVec3{0, 0, 0.12}, 0.06, {0.75, 0.75, 0.72}, 0.35).Back = {0.6, 0.6, 0.6};
        }
        if (marks) {
            marks->HasLaunch = true;
            marks->Launch = W.At(1.08, 0, 0);
        }
    } else if (w == "rammer") {
        shaft(-0.6, 1.2, 0.02, k.Wood);
        sc.Capsule(W.At(1.18, 0, 0), W.At(1.34, 0, 0), 0.06, 0.06, Darker(k.Wood, 0.8));
    } else if (w == "handspike") {
        shaft(-0.4, 0.85, 0.026, k.Wood);
        sc.Capsule(W.At(0.82, 0, 0), W.At(0.95, 0, 0), 0.024, 0.012, k.Steel).Edge = false;
    }
}

// ---- A man ----

// Where a man's body parts stand for one pose: the frames of the ground under his feet
// (after a fall), his pelvis, chest and head, and his size.
struct TManRig {
    double S = 1;
    TFrame B, Pv, C, Hd;
};

// What a man's body is dressed in: the armour class of his body and the colour and gloss
// of his limbs and torso.
struct TManDress {
    bool Plate = false, Mail = false, Padded = false;
    TColour Limbs, Torso;
    double LimbGloss = 0;
};

// His arms once posed: the hands, the elbows, the frame of the weapon in the holding hand
// and which hand holds it (the right, or the left for a bow).
struct TManArms {
    TVec3 Hands[2], Elbows[2];
    TFrame Weapon;
    int Holder = 0;
};

// The root, then the fall about the heels (backwards) or the toes (forwards); a rider is
// placed on the saddle and falls from it.
TManRig PlaceMan(const TManLook& k, const TManPose& p, const TFrame& ground, const TFrame* saddle) {
    const double S = k.Size;
    TFrame B;
    TFrame Pv;
    if (saddle) {
        Pv = saddle->Moved(p.X, p.Y, p.Z).Yawed(p.Yaw);
        if (p.Fall != 0) Pv = Pv.Pitched(-p.Fall);
        if (p.FallSide != 0) Pv = Pv.Rolled(p.FallSide);
        B = Pv.Moved(0, 0, -0.93 * S);
    } else {
        B = ground.Moved(p.X, p.Y, 0).Yawed(p.Yaw);
        if (p.Fall != 0) {
            double px = (p.Fall > 0 ? -0.12 : 0.16) * S;
            B = B.Moved(px, 0, 0).Pitched(-p.Fall).Moved(-px, 0, 0);
        }
        if (p.FallSide != 0) {
            double py = (p.FallSide > 0 ? 0.12 : -0.12) * S;
            B = B.Moved(0, py, 0).Rolled(p.FallSide).Moved(0, -py, 0);
        }
        Pv = B.Moved(0, 0, 0.93 * S + p.Z);
    }
    TFrame C = Pv.Yawed(p.Twist).Pitched(p.Lean).Rolled(p.Tilt).Moved(0, 0, 0.27 * S);
    TFrame Hd = C.Moved(0.0, 0, 0.37 * S).Yawed(p.Head).Pitched(p.Nod);
    return {S, B, Pv, C, Hd};
}

TManDress DressOf(const TManLook& k) {
    TManDress d;
    d.Plate = k.Body == "plate";
    d.Mail = k.Body == "mail";
    d.Padded = k.Body == "gambeson";
    d.Limbs = d.Plate ? k.Steel : d.Mail ? k.Mail : k.Sleeves;
    d.LimbGloss = d.Plate ? 0.7 : d.Mail ? 0.25 : 0;
    d.Torso = k.Jupon ? k.Arms.Field : d.Plate ? k.Steel : d.Mail ? k.Mail : k.Coat;
    return d;
}

// Thighs, shins and feet, each leg reaching from the hip to its foot; a rider's knees
// bend out round the horse and his toes hang.
void BuildLegs(TScene& sc, const TManLook& k, const TManPose& p, const TManRig& rig, const TManDress& d,
               bool mounted) {
    const double S = rig.S;
    const TFrame &B = rig.B, &Pv = rig.Pv;
    const bool plate = d.Plate, mail = d.Mail;
    for (int side = 0; side < 2; ++side) {
        double sgn = side ? 1 : -1; // right, left
        const TVec3& foot = side ? p.FootL : p.FootR;
        TVec3 hip = Pv.At(0, sgn * 0.11 * S, -0.03 * S);
        TVec3 ankle = B.At(foot.X, foot.Y * S, foot.Z + AnkleHeight * S);
        TVec3 pole = B.F + B.L * (sgn * (mounted ? 0.9 : 0.15));
        TVec3 knee = Reach(hip, ankle, 0.45 * S, 0.42 * S, pole);
        TColour hose = side ? k.HoseLeft : k.HoseRight;
        TColour legc = plate ? k.Steel : mail ? k.Mail : hose;
        TShape& thigh = sc.Capsule(hip, knee, 0.1 * S, 0.074 * S, legc);
        thigh.Gloss = d.LimbGloss;
        TShape& shin = sc.Capsule(knee, ankle, 0.072 * S, 0.052 * S, plate ? k.Steel : legc);
        shin.Gloss = d.LimbGloss;
        if (plate) sc.Ball(knee + B.F * 0.03, 0.078 * S, k.Steel).Gloss = 0.8;
        // The foot points along the ground frame, toes dropping as it lifts.
        double lift = std::clamp(foot.Z / 0.15, 0.0, 1.0);
        TVec3 fdir = Normalised(B.F * 1.0 + B.U * (-0.35 * lift - 0.12));
        if (mounted) fdir = Normalised(B.F * 1.0 + B.U * -0.5);
        TVec3 toe = ankle + fdir * (0.22 * S) - B.F * (0.03 * S);
        TShape& f = sc.Capsule(ankle - B.F * (0.05 * S), toe, 0.058 * S, 0.046 * S, plate ? k.Steel : k.Boots);
        f.Gloss = plate ? 0.6 : 0.1;
    }
}

// The body: hips, the skirt of the jupon or coat with its belt, the chest, and the
// jupon's device on the breast and the back.
void BuildBody(TScene& sc, const TManLook& k, const TManRig& rig, const TManDress& d) {
    const double S = rig.S;
    const TFrame &Pv = rig.Pv, &C = rig.C;
    const bool mail = d.Mail, padded = d.Padded;
    const TColour& torso = d.Torso;
    TShape& hips = sc.Ellipsoid(Pv.At(0, 0, 0.06 * S), Pv.F * (0.14 * S), Pv.L * (0.2 * S), Pv.U * (0.14 * S),
                                k.Jupon ? k.Arms.Field : padded || mail ? torso : k.Coat);
    hips.Gloss = k.Jupon ? 0 : d.LimbGloss * 0.5;
    double skirt = k.Skirt * S;
    if (skirt > 0.02) {
        // A flared ring of cloth from the waist, wound so its fronts face outwards.
        const int n = 10;
        TColour cloth = k.Jupon ? k.Arms.Field : torso;
        for (int i = 0; i < n; ++i) {
            double a0 = 2 * Pi * i / n, a1 = 2 * Pi * (i + 1) / n, am = (a0 + a1) / 2;
            auto ring = [&](double a, double r, double z) {
                return Pv.At(std::cos(a) * r * 0.82, std::sin(a) * r, z);
            };
            double top = 0.1 * S, bot = 0.1 * S - skirt;
            double rt = 0.205 * S, rb = 0.265 * S;
            TVec3 n0 = Pv.Dir({std::cos(am) * 0.82, std::sin(am), 0.25});
            TColour c = cloth;
            if (k.Jupon && (k.Arms.Device == "quarters" || k.Arms.Device == "bicolour"))
                c = k.Arms.At(std::sin(am) > 0 ? 0.5 : -0.5, k.Arms.Device == "bicolour" ? -0.5 : 0.5);
            TShape& q = Flat(sc, {ring(a0, rt, top), ring(a1, rt, top), ring(a1, rb, bot), ring(a0, rb, bot)}, n0, c,
                             Darker(c, 0.7), true);
            q.Edge = false;
            q.Bias = 0.005;
        }
        // A belt over the waist.
        TShape& belt = sc.Ellipsoid(Pv.At(0, 0, 0.13 * S), Pv.F * (0.155 * S), Pv.L * (0.21 * S),
                                    Pv.U * (0.03 * S), k.Belt);
        belt.Bias = 0.02;
        belt.Edge = false;
    }
    double chestF = (padded ? 0.165 : 0.15) * S, chestL = (padded ? 0.25 : 0.235) * S;
    TShape& chest = sc.Ellipsoid(C.At(0, 0, 0.03 * S), C.F * chestF, C.L * chestL, C.U * (0.22 * S), torso);
    chest.Gloss = k.Jupon ? 0 : d.LimbGloss * 0.6;
    if (k.Jupon && k.Arms.Device != "none") {
        // The device on the breast and on the back.
        for (int side = 0; side < 2; ++side) {
            double sgn = side ? -1 : 1;
            TVec3 c = C.At(sgn * (chestF + 0.004), 0, 0.04 * S);
            TVec3 ax = C.L * (0.11 * S * sgn), ay = C.U * (0.12 * S);
            TShape& face = Flat(sc, {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay}, C.F * sgn, k.Arms.Field,
                                k.Arms.Field, true);
            face.Alpha = 1;
            face.Edge = false;
            face.Bias = 0.01;
            // Only the device is wanted: the face itself blends into the jupon.
            PaintDevice(face, k.Arms, c, ax, ay);
        }
    }
}

// The cloak hangs from the shoulders down the back, shorter on a rider.
void BuildCloak(TScene& sc, const TManLook& k, const TManRig& rig, bool mounted) {
    const double S = rig.S;
    const TFrame &Pv = rig.Pv, &C = rig.C;
    TVec3 top0 = C.At(-0.1 * S, 0.2 * S, 0.18 * S), top1 = C.At(-0.1 * S, -0.2 * S, 0.18 * S);
    double fall = mounted ? 0.75 : 1.05;
    TVec3 down = Normalised(Pv.U * -1.0 + Pv.F * -0.28);
    TVec3 bot0 = top0 + down * (fall * S) + C.L * (0.12 * S), bot1 = top1 + down * (fall * S) - C.L * (0.12 * S);
    TShape& cl = Flat(sc, {top0, top1, bot1, bot0}, C.F * -1.0, k.CloakArms.Field, Darker(k.CloakArms.Field, 0.75),
                      false);
    cl.Bias = -0.04;
    TVec3 mid = (top0 + top1 + bot0 + bot1) * 0.25 - C.F * 0.01;
    PaintDevice(cl, k.CloakArms, mid, (top0 - top1) * 0.28, (top0 - bot0) * -0.0 + (top0 + top1 - bot0 - bot1) * 0.18);
}

// The pavise carried on the back, with its arms painted on.
void BuildPavise(TScene& sc, const TManLook& k, const TManRig& rig) {
    const double S = rig.S;
    const TFrame& C = rig.C;
    TFrame Pa = C.Moved(-0.17 * S, 0, -0.12 * S);
    TVec3 c = Pa.O, ax = Pa.L * (0.27 * S), ay = Pa.U * (0.42 * S);
    TShape& pav = Flat(sc, {c - ax - ay, c + ax - ay, c + ax * 0.95 + ay, c - ax * 0.95 + ay}, C.F * -1.0,
                       k.ShieldArms.Field, k.ShieldBack, false);
    pav.Bias = -0.02;
    PaintDevice(pav, k.ShieldArms, c + ay * 0.05, ax * 0.75, ay * 0.55);
}

// The quiver on the back, three fletchings showing over its mouth.
void BuildQuiver(TScene& sc, const TManLook& k, const TManRig& rig) {
    const double S = rig.S;
    const TFrame& C = rig.C;
    TShape& q = sc.Capsule(C.At(-0.16 * S, -0.1 * S, -0.28 * S), C.At(-0.14 * S, -0.05 * S, 0.16 * S), 0.05 * S,
                           0.055 * S, k.QuiverColour);
    q.Bias = -0.02;
    for (int i = 0; i < 3; ++i)
        sc.Stroke({C.At(-0.14 * S, (-0.07 + 0.025 * i) * S, 0.16 * S),
                   C.At((-0.12 - 0.01 * i) * S, (-0.06 + 0.03 * i) * S, 0.27 * S)},
                  1.0, {0.92, 0.9, 0.86})
            .Bias = -0.02;
}

// The arms: the holding hand reaches its target first and sets the weapon's frame; the
// other hand then grips the weapon where the pose asks it to, or reaches its own target.
TManArms BuildArms(TScene& sc, const TManLook& k, const TManPose& p, const TManRig& rig, const TManDress& d) {
    const double S = rig.S;
    const TFrame& C = rig.C;
    const bool plate = d.Plate, mail = d.Mail;
    const TColour& limbs = d.Limbs;
    TManArms a;
    TVec3(&hands)[2] = a.Hands;
    TVec3(&elbow)[2] = a.Elbows;
    bool bow = k.Weapon == "bow";
    TVec3 handTarget[2] = {C.At(p.HandR.X * S, p.HandR.Y * S, p.HandR.Z * S),
                           C.At(p.HandL.X * S, p.HandL.Y * S, p.HandL.Z * S)};
    TVec3 shoulder[2] = {C.At(0, -0.225 * S, 0.14 * S), C.At(0, 0.225 * S, 0.14 * S)};
    int holder = bow ? 1 : 0, other = 1 - holder;
    auto arm = [&](int side) {
        double sgn = side ? 1 : -1;
        TVec3 pole = C.Dir({-0.45, sgn * 0.75, -0.55});
        elbow[side] = Reach(shoulder[side], handTarget[side], 0.29 * S, 0.27 * S, pole);
        hands[side] = handTarget[side];
    };
    arm(holder);
    TFrame& Wf = a.Weapon;
    Wf = C.Yawed(p.WYaw).Pitched(-p.WPitch).Rolled(p.WRoll);
    Wf.O = hands[holder];
    if (p.Grip != 0 && k.Weapon != "none") handTarget[other] = Wf.At(p.Grip * S, 0, 0);
    arm(other);
    a.Holder = holder;
    for (int side = 0; side < 2; ++side) {
        TShape& up = sc.Capsule(shoulder[side], elbow[side], 0.075 * S, 0.064 * S, limbs);
        up.Gloss = d.LimbGloss;
        TShape& fo = sc.Capsule(elbow[side], hands[side], 0.064 * S, 0.052 * S, limbs);
        fo.Gloss = d.LimbGloss;
        TShape& h = sc.Ball(hands[side], 0.06 * S, plate ? k.Steel : k.Skin);
        h.Gloss = plate ? 0.6 : 0;
        if (plate) sc.Ball(shoulder[side] + C.U * 0.02, 0.095 * S, k.Steel).Gloss = 0.8;
        else sc.Ball(shoulder[side], 0.08 * S, k.Jupon && !mail ? limbs : limbs);
    }
    return a;
}

// Heads are drawn large, as game figures have them.
constexpr double HeadScale = 1.25;

// The neck, the head with its hair, and the helmet or hood over it.
void BuildHead(TScene& sc, const TManLook& k, const TManRig& rig, const TManDress& d) {
    const TFrame &C = rig.C, &Hd = rig.Hd;
    const bool plate = d.Plate, mail = d.Mail;
    const double HS = HeadScale * rig.S;
    sc.Capsule(C.At(0, 0, 0.2 * HS), Hd.At(0, 0, -0.06 * HS), 0.052 * HS, 0.05 * HS,
               k.Helmet == "greathelm" || mail || plate ? k.Mail : k.Skin)
        .Edge = false;
    const std::string& hm = k.Helmet;
    bool closed = hm == "greathelm" || hm == "houndskull";
    TShape& head = sc.Ellipsoid(Hd.O, Hd.F * (0.1 * HS), Hd.L * (0.094 * HS), Hd.U * (0.115 * HS),
                                closed ? k.HelmetColour : k.Skin);
    head.Gloss = closed ? 0.7 : 0;
    auto cap = [&](double f, double l, double u, double z, const TColour& c, double gloss) -> TShape& {
        TShape& s = sc.Ellipsoid(Hd.At(0, 0, z * HS), Hd.F * (f * HS), Hd.L * (l * HS), Hd.U * (u * HS), c);
        s.Gloss = gloss;
        s.Bias = 0.03;
        return s;
    };
    if (!closed && hm != "hood") {
        // Hair at the back of the head.
        TShape& hair = sc.Ellipsoid(Hd.At(-0.025 * HS, 0, 0.02 * HS), Hd.F * (0.085 * HS), Hd.L * (0.092 * HS),
                                    Hd.U * (0.1 * HS), k.Hair);
        hair.Bias = 0.005;
        hair.Edge = false;
    }
    if (hm == "kettle") {
        // A dome with a wide brim.
        std::vector<TVec3> brim;
        for (int i = 0; i < 16; ++i) {
            double a = 2 * Pi * i / 16;
            brim.push_back(Hd.At(std::cos(a) * 0.175 * HS, std::sin(a) * 0.175 * HS, (0.06 - 0.012 * (1 + std::cos(a))) * HS));
        }
        TShape& b = sc.Polygon(brim, k.HelmetColour, Darker(k.HelmetColour, 0.6));
        b.Gloss = 0.15;
        b.Bias = 0.02;
        cap(0.105, 0.105, 0.085, 0.075, k.HelmetColour, 0.8).Bias = 0.035;
    } else if (hm == "bascinet" || hm == "houndskull") {
        cap(0.112, 0.106, 0.15, 0.035, k.HelmetColour, 0.8);
        // The mail aventail over neck and shoulders.
        TShape& av = sc.Ellipsoid(Hd.At(-0.01 * HS, 0, -0.11 * HS), Hd.F * (0.13 * HS), Hd.L * (0.15 * HS),
                                  Hd.U * (0.075 * HS), k.Mail);
        av.Gloss = 0.3;
        av.Bias = 0.01;
        if (hm == "houndskull") {
            TShape& v = sc.Capsule(Hd.At(0.05 * HS, 0, 0.0), Hd.At(0.19 * HS, 0, -0.03 * HS), 0.075 * HS, 0.02 * HS,
                                   k.HelmetColour);
            v.Gloss = 0.8;
            v.Bias = 0.04;
        }
    } else if (hm == "greathelm") {
        TShape& hl = sc.Capsule(Hd.At(0, 0, -0.07 * HS), Hd.At(0, 0, 0.06 * HS), 0.125 * HS, 0.12 * HS, k.HelmetColour);
        hl.Gloss = 0.8;
        hl.Bias = 0.03;
        // The eye slit and the breaths, on the front only.
        TVec3 c = Hd.At(0.127 * HS, 0, 0.035 * HS);
        Flat(sc, {c - Hd.L * (0.09 * HS) - Hd.U * (0.012 * HS), c + Hd.L * (0.09 * HS) - Hd.U * (0.012 * HS),
                  c + Hd.L * (0.09 * HS) + Hd.U * (0.012 * HS), c - Hd.L * (0.09 * HS) + Hd.U * (0.012 * HS)},
             Hd.F, {0.05, 0.04, 0.04}, {0.05, 0.04, 0.04}, true)
            .Bias = 0.05;
        TShape& tr = sc.Capsule(Hd.At(0.12 * HS, 0, 0.02 * HS), Hd.At(0.12 * HS, 0, -0.09 * HS), 0.02 * HS, 0.02 * HS,
                                k.HelmetTrim);
        tr.Bias = 0.05;
        tr.Gloss = 0.8;
        tr.Edge = false;
    } else if (hm == "hood") {
        cap(0.115, 0.11, 0.13, 0.025, k.HelmetColour, 0);
        // The face in the hood's opening, seen when the head turns to the viewer.
        std::vector<TVec3> face;
        for (int i = 0; i < 10; ++i) {
            double a = 2 * Pi * i / 10;
            face.push_back(Hd.At(0.118 * HS, std::cos(a) * 0.062 * HS, (std::sin(a) * 0.072 - 0.012) * HS));
        }
        TShape& f = Flat(sc, face, Hd.F, k.Skin, k.Skin, true);
        f.Edge = false;
        f.Bias = 0.05;
        TShape& cape = sc.Ellipsoid(Hd.At(-0.02 * HS, 0, -0.14 * HS), Hd.F * (0.16 * HS), Hd.L * (0.2 * HS),
                                    Hd.U * (0.07 * HS), k.HelmetColour);
        cape.Bias = 0.012;
        TShape& tail = sc.Capsule(Hd.At(-0.08 * HS, 0, 0.08 * HS), Hd.At(-0.2 * HS, 0, -0.18 * HS), 0.035 * HS, 0.02 * HS,
                                  k.HelmetColour);
        tail.Bias = -0.05;
    } else if (hm == "cap") {
        cap(0.118, 0.113, 0.1, 0.035, k.HelmetColour, 0);
        TShape& f = sc.Capsule(Hd.At(-0.06 * HS, 0, 0.11 * HS), Hd.At(-0.16 * HS, 0.02 * HS, 0.2 * HS), 0.012 * HS,
                               0.006 * HS, k.HelmetTrim);
        f.Edge = false;
        f.Bias = 0.03;
    } else if (hm == "furcap") {
        TShape& fur = sc.Capsule(Hd.At(0, 0, 0.03 * HS), Hd.At(0, 0, 0.1 * HS), 0.118 * HS, 0.118 * HS, k.HelmetTrim);
        fur.Bias = 0.03;
        cap(0.09, 0.09, 0.09, 0.12, k.HelmetColour, 0).Bias = 0.035;
    }
}

// The crest over the helmet: a plume of three feathers, a gilded crown, or both.
void BuildCrest(TScene& sc, const TManLook& k, const TManRig& rig) {
    const TFrame& Hd = rig.Hd;
    const double HS = HeadScale * rig.S;
    const std::string& hm = k.Helmet;
    double crown = hm == "greathelm" ? 0.16 : hm == "kettle" ? 0.14 : 0.17;
    if (k.Crest == "plume" || k.Crest == "crownplume") {
        for (int i = 0; i < 3; ++i) {
            TVec3 a = Hd.At(-0.01 * HS, 0, crown * HS);
            TVec3 b = Hd.At((-0.16 - 0.04 * i) * HS, (i - 1) * 0.05 * HS, (crown + 0.14 - 0.04 * i) * HS);
            TShape& f = sc.Capsule(a, b, 0.035 * HS, 0.05 * HS, i == 1 ? k.Crest2 : k.Crest1);
            f.Bias = 0.06;
        }
    }
    if (k.Crest == "crown" || k.Crest == "crownplume") {
        // A gilded circlet of points.
        const int n = 12;
        std::vector<TVec3> pts;
        for (int i = 0; i < n; ++i) {
            double a = 2 * Pi * i / n;
            double r = (hm == "greathelm" ? 0.13 : 0.115) * HS;
            TVec3 base = Hd.At(std::cos(a) * r, std::sin(a) * r, (crown - 0.04) * HS);
            TShape& pt = sc.Capsule(base, base + Hd.U * (0.06 * HS), 0.018 * HS, 0.008 * HS, k.Crest1);
            pt.Gloss = 0.9;
            pt.Edge = false;
            pt.Bias = 0.05;
            pts.push_back(base);
        }
        TShape& ring = sc.Capsule(Hd.At(0, 0, (crown - 0.045) * HS), Hd.At(0, 0, (crown - 0.015) * HS),
                                  (hm == "greathelm" ? 0.135 : 0.12) * HS, (hm == "greathelm" ? 0.135 : 0.12) * HS,
                                  k.Crest1);
        ring.Gloss = 0.9;
        ring.Bias = 0.045;
    }
}

// A heater or round shield on the left forearm, turned by the pose, its arms painted on.
void BuildShield(TScene& sc, const TManLook& k, const TManPose& p, const TManRig& rig, const TManArms& arms) {
    const double S = rig.S;
    const TFrame& C = rig.C;
    TFrame Sf = C.Yawed(28 + p.ShieldYaw).Pitched(p.ShieldPitch);
    Sf.O = Lerp(arms.Elbows[1], arms.Hands[1], 0.55) + Sf.F * (0.05 * S) + Sf.U * (-0.02 * S);
    std::vector<TVec3> pts;
    double w = (k.Shield == "round" ? 0.22 : 0.21) * S, h = (k.Shield == "round" ? 0.22 : 0.28) * S;
    if (k.Shield == "round") {
        for (int i = 0; i < 16; ++i) {
            double a = 2 * Pi * i / 16;
            pts.push_back(Sf.At(0, std::cos(a) * w, std::sin(a) * h));
        }
    } else {
        pts.push_back(Sf.At(0, -w, h));
        pts.push_back(Sf.At(0, w, h));
        for (int i = 1; i <= 7; ++i) {
            double t = i / 7.0;
            pts.push_back(Sf.At(0, w * std::cos(t * Pi / 2) * (1 - 0.15 * t), h - 2 * h * std::sin(t * Pi / 2 * 0.98)));
        }
        for (int i = 6; i >= 1; --i) {
            double t = i / 7.0;
            pts.push_back(Sf.At(0, -w * std::cos(t * Pi / 2) * (1 - 0.15 * t), h - 2 * h * std::sin(t * Pi / 2 * 0.98)));
        }
    }
    TShape& sh = Flat(sc, pts, Sf.F, k.ShieldArms.Field, k.ShieldBack, false);
    sh.Bias = 0.02;
    PaintDevice(sh, k.ShieldArms, Sf.At(0, 0, 0.05 * h), Sf.L * (w * 0.78), Sf.U * (h * 0.72));
}

// A man, on foot or in the saddle: his parts are added to the scene in this order, which
// the drawing keeps for parts at the same depth.
void BuildMan(TScene& sc, const TManLook& k, const TManPose& p, const TFrame& ground,
              const TFrame* saddle, TMarks* marks) {
    const bool mounted = saddle != nullptr;
    const TManRig rig = PlaceMan(k, p, ground, saddle);
    const TManDress d = DressOf(k);
    BuildLegs(sc, k, p, rig, d, mounted);
    BuildBody(sc, k, rig, d);
    if (k.Cloak) BuildCloak(sc, k, rig, mounted);
    if (k.Shield == "pavise") BuildPavise(sc, k, rig);
    if (k.Quiver) BuildQuiver(sc, k, rig);
    const TManArms arms = BuildArms(sc, k, p, rig, d);
    BuildHead(sc, k, rig, d);
    BuildCrest(sc, k, rig);
    if (k.Shield == "heater" || k.Shield == "round") BuildShield(sc, k, p, rig, arms);
    TWeaponFrame wf{arms.Weapon, arms.Hands[arms.Holder]};
    if (k.Weapon != "none" && p.Drop < 0.5) BuildWeapon(sc, k, p, wf, rig.B, arms.Hands[0], marks);
}

// ---- A horse ----

void BuildHorse(TScene& sc, const THorseLook& k, const TPoseValues& v, const TFrame& ground, TFrame* saddle) {
    const double S = k.Size;
    auto g = [&](const char* n) { return v.Get(n); };
    TFrame G = ground.Moved(g("h.x"), 0, 0).Yawed(g("h.yaw"));
    // Falling onto its side: rolled about the hooves of the side it falls to, the side
    // nearer the viewer, so the fallen horse shows its back and cloth rather than its belly.
    double fall = g("h.fall") * (G.L.Y >= 0 ? 1 : -1);
    if (fall != 0) {
        double py = (fall > 0 ? 0.25 : -0.25) * S;
        G = G.Moved(0, py, 0).Rolled(fall).Moved(0, -py, 0);
    }
    TFrame H = G.Moved(0, 0, g("h.z")).Pitched(g("h.pitch")).Rolled(g("h.roll"));
    bool barded = k.Kind == "barded", cloth = k.Kind == "cloth";
    TColour coat = k.Coat;
    TColour body = barded ? k.Caparison.Field : coat;

    // Legs: hoof targets on the ground frame (not the pitched body).
    struct TLeg {
        const char *X, *Z;
        double Fx, Side;
        bool Front;
    };
    const TLeg legs[4] = {{"h.lf.x", "h.lf.z", 0.56, 1, true},
                          {"h.rf.x", "h.rf.z", 0.56, -1, true},
                          {"h.lh.x", "h.lh.z", -0.58, 1, false},
                          {"h.rh.x", "h.rh.z", -0.58, -1, false}};
    for (const TLeg& l : legs) {
        TVec3 top = H.At(l.Fx * S, l.Side * 0.15 * S, (l.Front ? 1.0 : 1.08) * S);
        TVec3 hoof = G.At((l.Fx + g(l.X)) * S, l.Side * 0.16 * S, (0.06 + g(l.Z)) * S);
        TVec3 pole = l.Front ? G.F * 1.0 : G.F * -1.0;
        double up = (l.Front ? 0.5 : 0.56) * S, low = (l.Front ? 0.5 : 0.48) * S;
        TVec3 joint = Reach(top, hoof, up, low, pole);
        TShape& a = sc.Capsule(top, joint, (l.Front ? 0.09 : 0.12) * S, 0.055 * S, l.Front ? coat : coat);
        a.Bias = -0.01;
        sc.Capsule(joint, hoof, 0.048 * S, 0.04 * S, k.Legs);
        sc.Capsule(hoof, hoof + G.F * (0.05 * S) - G.U * (0.03 * S), 0.05 * S, 0.05 * S, k.Hoof).Edge = false;
    }

    // Body.
    TShape& barrel = sc.Ellipsoid(H.At(0, 0, 1.13 * S), H.F * (0.6 * S), H.L * (0.27 * S), H.U * (0.29 * S), body);
    (void)barrel;
    sc.Ellipsoid(H.At(0.5 * S, 0, 1.15 * S), H.F * (0.28 * S), H.L * (0.25 * S), H.U * (0.3 * S), body);
    sc.Ellipsoid(H.At(-0.5 * S, 0, 1.17 * S), H.F * (0.3 * S), H.L * (0.27 * S), H.U * (0.29 * S), body);

    // Neck and head.
    double na = Radians(52 + g("h.neck"));
    TFrame N = H.Yawed(g("h.headyaw") * 0.5);
    TVec3 nbase = N.At(0.62 * S, 0, 1.28 * S);
    TVec3 poll = nbase + (N.F * std::cos(na) + N.U * std::sin(na)) * (0.58 * S);
    TFrame Hh = N.Yawed(g("h.headyaw") * 0.5);
    double ha = Radians(-58 + g("h.head") + g("h.neck") * 0.4);
    TVec3 muzzle = poll + (Hh.F * std::cos(ha) + Hh.U * std::sin(ha)) * (0.5 * S);
    TShape& neck = sc.Capsule(nbase, poll, 0.18 * S, 0.1 * S, barded ? k.Caparison.Field : coat);
    neck.Bias = 0.02;
    TShape& mane = sc.Capsule(nbase + N.U * (0.1 * S) - N.F * (0.08 * S), poll + N.U * (0.03 * S) - N.F * (0.03 * S),
                              0.06 * S, 0.04 * S, k.Mane);
    mane.Bias = barded ? -0.05 : 0.01;
    TShape& hd = sc.Capsule(poll, muzzle, 0.1 * S, 0.07 * S, k.Chanfron ? k.Steel : coat);
    hd.Gloss = k.Chanfron ? 0.7 : 0;
    hd.Bias = 0.03;
    sc.Ball(muzzle, 0.075 * S, k.Chanfron ? Darker(coat, 0.7) : Darker(coat, 0.75)).Bias = 0.035;
    for (int side = -1; side <= 1; side += 2) {
        TShape& ear = sc.Capsule(poll + Hh.L * (side * 0.05 * S), poll + Hh.L * (side * 0.07 * S) + Hh.U * (0.13 * S) - Hh.F * (0.03 * S),
                                 0.03 * S, 0.012 * S, coat);
        ear.Bias = 0.02;
        ear.Edge = false;
    }
    // Reins from the bit to above the withers.
    sc.Stroke({muzzle - Hh.U * (0.02 * S), H.At(0.3 * S, 0.1 * S, 1.5 * S)}, 0.7, k.Leather).Bias = 0.05;
    sc.Stroke({muzzle - Hh.U * (0.02 * S), H.At(0.3 * S, -0.1 * S, 1.5 * S)}, 0.7, k.Leather).Bias = 0.05;

    // Tail.
    double tail = g("h.tail");
    TVec3 t0 = H.At(-0.8 * S, 0, 1.3 * S);
    TVec3 t1 = H.At(-0.95 * S, std::sin(Radians(tail)) * 0.12 * S, 1.05 * S);
    TVec3 t2 = H.At(-0.98 * S, std::sin(Radians(tail)) * 0.25 * S, 0.62 * S);
    sc.Capsule(t0, t1, 0.06 * S, 0.075 * S, k.Mane).Bias = -0.02;
    sc.Capsule(t1, t2, 0.075 * S, 0.04 * S, k.Mane).Bias = -0.02;

    // Cloth: a caparison falls to the knees all round; a housing frames the saddle.
    if (barded || cloth) {
        const int n = 12;
        double top = (barded ? 1.3 : 1.36) * S, bot = (barded ? 0.6 : 0.98) * S;
        double ra = (barded ? 0.86 : 0.45) * S, rb = (barded ? 0.31 : 0.3) * S;
        double cx = barded ? 0.0 : -0.05 * S;
        for (int i = 0; i < n; ++i) {
            double a0 = 2 * Pi * (i + 0.5) / n, a1 = 2 * Pi * (i + 1.5) / n, am = (a0 + a1) / 2;
            auto rim = [&](double a, double fl, double z) { return H.At(cx + std::cos(a) * ra * fl, std::sin(a) * rb * fl, z); };
            TVec3 nrm = H.Dir({std::cos(am) / ra, std::sin(am) / rb, 0.0});
            // The device on the middle of each flank: the cloth's own colours sampled.
            double u = std::cos(am), vside = std::sin(am);
            TColour c = k.Caparison.Field;
            if (k.Caparison.Device == "quarters" || k.Caparison.Device == "bicolour")
                c = k.Caparison.At(u > 0 ? 0.5 : -0.5, vside > 0 ? 0.5 : -0.5);
            TShape& q = Flat(sc, {rim(a0, 1.0, top), rim(a1, 1.0, top), rim(a1, 1.1, bot), rim(a0, 1.1, bot)}, nrm, c,
                             Darker(c, 0.65), true);
            q.Edge = false;
            q.Bias = 0.01;
        }
        if (barded && k.Caparison.Device != "none" && k.Caparison.Device != "quarters" &&
            k.Caparison.Device != "bicolour") {
            for (int side = -1; side <= 1; side += 2) {
                TVec3 c = H.At(-0.05 * S, side * (rb * 1.08), 0.93 * S);
                TVec3 ax = H.F * (0.24 * S * -side), ay = H.U * (0.26 * S);
                TShape& face = Flat(sc, {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay}, H.L * double(side),
                                    k.Caparison.Field, k.Caparison.Field, true);
                face.Edge = false;
                face.Bias = 0.03;
                PaintDevice(face, k.Caparison, c, ax, ay);
            }
        }
    }
    TShape& seat = sc.Ellipsoid(H.At(-0.02 * S, 0, 1.42 * S), H.F * (0.24 * S), H.L * (0.2 * S), H.U * (0.06 * S),
                                k.Leather);
    seat.Bias = 0.03;
    sc.Capsule(H.At(0.18 * S, 0, 1.42 * S), H.At(0.22 * S, 0, 1.55 * S), 0.05 * S, 0.04 * S, k.Leather).Bias = 0.03;
    if (saddle) *saddle = H.Moved(-0.04 * S, 0, 1.47 * S);
}

// ---- War engines ----

// A wheel in the plane of F and U of the frame (the axle along L), turned by `turn`.
void Wheel(TScene& sc, const TFrame& at, double r, double turn, const TColour& wood, const TColour& iron) {
    std::vector<TVec3> rim;
    const int n = 14;
    for (int i = 0; i < n; ++i) {
        double a = 2 * Pi * i / n;
        rim.push_back(at.At(std::cos(a) * r, 0, std::sin(a) * r));
    }
    // The iron tyre, then the wooden wheel inside it.
    std::vector<TVec3> inner;
    for (const TVec3& p : rim) inner.push_back(at.O + (p - at.O) * 0.86);
    Flat(sc, rim, at.L, iron, Darker(iron, 0.8), false).Edge = false;
    TShape& w = Flat(sc, inner, at.L, Darker(wood, 0.9), Darker(wood, 0.7), false);
    w.Edge = false;
    w.Bias = 0.002;
    // Spokes over the disc, on the outer face only.
    for (int i = 0; i < 3; ++i) {
        double a = Radians(turn) + Pi * i / 3;
        TVec3 d = at.Dir({std::cos(a) * r * 0.9, 0, std::sin(a) * r * 0.9});
        sc.Stroke({at.O - d + at.L * 0.01, at.O + d + at.L * 0.01}, 1.1, Darker(wood, 0.55)).Bias = 0.005;
    }
    sc.Ball(at.O + at.L * 0.02, 0.05, iron).Bias = 0.01;
}

void BuildPennant(TScene& sc, const THeraldry& arms, const TVec3& foot, double height, const TColour& pole,
                  const TFrame& ground, double phase) {
    TVec3 top = foot + TVec3{0, 0, height};
    sc.Capsule(foot, top, 0.02, 0.016, pole).Edge = false;
    TVec3 f = ground.F;
    double side = -f.X >= 0 ? 1.0 : -1.0;
    TVec3 trail = Normalised({-f.X + side * 0.9, -f.Y, 0});
    BuildFlag(sc, arms, top - TVec3{0, 0, 0.03}, top - TVec3{0, 0, 0.42}, trail, 0.62, phase, 0.8, 5, 3);
}

} // namespace

void BuildSmoke(TScene& sc, const TVec3& at, const TVec3& dir, double age) {
    if (age <= 0) return;
    // A cloud rolling out along the aim and billowing up, thinning as it spreads: each
    // puff a soft grey ball, lit on top.
    const int n = 7;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / (n - 1);
        double d = 0.2 + age * (0.35 + 1.3 * t);
        double r = 0.2 + age * (0.32 + 0.18 * t) + 0.06 * (i % 3);
        double alpha = std::max(0.0, 0.9 * std::pow(1.0 - age * 0.92, 0.8) - 0.06 * i);
        if (alpha <= 0.02) continue;
        TVec3 c = at + dir * d + TVec3{0.04 * ((i * 5) % 3 - 1), 0.08 * ((i * 7) % 3 - 1), age * (0.25 + 0.45 * t) + 0.05 * (i % 2)};
        TShape& g = sc.Glow(c, r, {0.9, 0.89, 0.86}, alpha);
        g.Back = {0.55, 0.55, 0.55};
        g.Bias = 0.5 + 0.01 * i;
    }
}

namespace {

void BuildBombard(TScene& sc, const TEngineLook& k, const TPoseValues& v, const TFrame& E, TMarks* marks) {
    double recoil = v.Get("e.recoil"), wheel = v.Get("e.wheel");
    TFrame bed = E.Moved(-recoil * 0.4, 0, 0);
    // The trough bed, tilted up towards the muzzle, on two wheels at the front.
    TFrame B = bed.Moved(-0.85, -0.28, 0.12).Pitched(-7);
    sc.Box(B, 1.75, 0.56, 0.2, k.Wood);
    TFrame side = bed.Moved(0.45, 0, 0.36);
    Wheel(sc, side.Moved(0, 0.37, 0), 0.36, wheel, k.Wood, k.Iron);
    Wheel(sc, side.Moved(0, -0.37, 0), 0.36, wheel, k.Wood, k.Iron);
    TShape& axle = sc.Capsule(side.At(0, 0.37, 0), side.At(0, -0.37, 0), 0.05, 0.05, k.DarkWood);
    axle.Edge = false;
    // The barrel: a wide muzzle over a narrower powder chamber, hooped.
    TFrame Bar = bed.Moved(-0.15 - recoil * 0.6, 0, 0.47).Pitched(-8);
    TShape& chamber = sc.Capsule(Bar.At(-0.75, 0, 0), Bar.At(-0.15, 0, 0), 0.15, 0.15, k.Iron);
    chamber.Gloss = 0.5;
    TShape& tube = sc.Capsule(Bar.At(-0.2, 0, 0), Bar.At(0.72, 0, 0), 0.23, 0.24, k.Iron);
    tube.Gloss = 0.55;
    for (int i = 0; i < 4; ++i) {
        double x = -0.1 + 0.26 * i;
        TShape& hoop = sc.Capsule(Bar.At(x, 0, 0), Bar.At(x + 0.06, 0, 0), 0.255, 0.255, Darker(k.Iron, 0.75));
        hoop.Edge = false;
        hoop.Bias = 0.001 * i;
    }
    // The bore, seen when the muzzle faces the viewer.
    std::vector<TVec3> bore;
    for (int i = 0; i < 12; ++i) {
        double a = 2 * Pi * i / 12;
        bore.push_back(Bar.At(0.73, std::cos(a) * 0.16, std::sin(a) * 0.16));
    }
    Flat(sc, bore, Bar.F, {0.06, 0.05, 0.05}, {0.06, 0.05, 0.05}, true).Bias = 0.3;
    if (marks) {
        marks->HasLaunch = true;
        marks->Launch = Bar.At(0.85, 0, 0);
    }
    double flash = v.Get("e.flash");
    if (flash > 0) {
        TVec3 m = Bar.At(0.95 + 0.2 * flash, 0, 0);
        sc.Glow(m, 0.5 * flash + 0.15, {1.0, 0.95, 0.7}, 1.0).Back = {1.0, 0.35, 0.05};
        sc.Glow(Bar.At(1.4 + 0.3 * flash, 0, 0), 0.35 * flash, {1.0, 0.8, 0.3}, 0.9).Back = {1.0, 0.2, 0.0};
    }
    BuildSmoke(sc, Bar.At(0.8, 0, 0), Bar.F, v.Get("e.smoke"));
    BuildPennant(sc, k.Arms, bed.At(-0.9, -0.26, 0.25), 1.1, k.DarkWood, E, v.Get("flag"));
}

void BuildCatapult(TScene& sc, const TEngineLook& k, const TPoseValues& v, const TFrame& E, TMarks* marks) {
    double arm = v.Get("e.arm"), wheel = v.Get("e.wheel");
    // The frame: two side beams on rollers, uprights at the front with the stop beam.
    for (int s = -1; s <= 1; s += 2) {
        TFrame beam = E.Moved(-1.0, s * 0.42 - 0.07, 0.18);
        sc.Box(beam, 2.0, 0.14, 0.16, k.Wood);
        TFrame post = E.Moved(0.35, s * 0.42 - 0.06, 0.3);
        sc.Box(post, 0.12, 0.12, 1.05, k.Wood);
        TShape& strut = sc.Capsule(E.At(-0.35, s * 0.42, 0.33), E.At(0.38, s * 0.42, 1.15), 0.045, 0.045, k.DarkWood);
        strut.Bias = 0.0;
        Wheel(sc, E.Moved(-0.75, s * 0.5, 0.17), 0.17, wheel, k.Wood, k.Iron);
        Wheel(sc, E.Moved(0.75, s * 0.5, 0.17), 0.17, wheel, k.Wood, k.Iron);
    }
    // The stop beam across the uprights, padded in the side's colours.
    TShape& stop = sc.Capsule(E.At(0.42, -0.5, 1.3), E.At(0.42, 0.5, 1.3), 0.07, 0.07, k.DarkWood);
    stop.Bias = 0.0;
    TShape& pad = sc.Capsule(E.At(0.38, -0.18, 1.3), E.At(0.38, 0.18, 1.3), 0.1, 0.1, k.Arms.Field);
    pad.Bias = 0.01;
    TShape& pad2 = sc.Capsule(E.At(0.38, -0.06, 1.3), E.At(0.38, 0.06, 1.3), 0.105, 0.105, k.Arms.Charge);
    pad2.Bias = 0.011;
    // The twisted skein and the winch.
    TShape& skein = sc.Capsule(E.At(-0.35, -0.45, 0.34), E.At(-0.35, 0.45, 0.34), 0.11, 0.11, k.Rope);
    skein.Edge = true;
    TShape& winch = sc.Capsule(E.At(-0.9, -0.5, 0.4), E.At(-0.9, 0.5, 0.4), 0.06, 0.06, k.DarkWood);
    (void)winch;
    // The arm: resting back along the frame, swung forward up to the stop beam.
    double a = Radians(12 + arm);
    TFrame A = E.Moved(-0.35, 0, 0.34);
    TVec3 dir = A.F * -std::cos(a) + A.U * std::sin(a);
    TVec3 end = A.O + dir * 1.75;
    TShape& am = sc.Capsule(A.O, end, 0.07, 0.05, k.Wood);
    am.Bias = 0.01;
    // The spoon at its end, with the stone while loaded.
    TVec3 up = Normalised(Cross(dir, A.L));
    if (Dot(up, A.U) < 0) up = -up;
    TShape& spoon = sc.Ellipsoid(end + up * 0.05, dir * 0.2, A.L * 0.18, up * 0.07, k.DarkWood);
    spoon.Bias = 0.02;
    if (v.Get("e.load") > 0.5) {
        TShape& st = sc.Ball(end + up * 0.14, 0.13, k.Stone);
        st.Bias = 0.03;
    }
    // The rope from the winch to the arm while it is cocked.
    if (arm < 30) sc.Stroke({E.At(-0.9, 0, 0.42), A.O + dir * 1.2}, 1.0, k.Rope).Bias = 0.0;
    if (marks) {
        marks->HasLaunch = true;
        marks->Launch = end + up * 0.14;
    }
    BuildPennant(sc, k.Arms, E.At(-1.0, -0.5, 0.34), 1.3, k.DarkWood, E, v.Get("flag"));
}

void BuildSpearCatapult(TScene& sc, const TEngineLook& k, const TPoseValues& v, const TFrame& E, TMarks* marks) {
    double draw = std::clamp(v.Get("e.string"), 0.0, 1.0), wheel = v.Get("e.wheel");
    // A great crossbow on a trestle with two wheels.
    TFrame T = E.Moved(-0.2, 0, 0);
    for (int s = -1; s <= 1; s += 2) {
        sc.Capsule(T.At(-0.7, s * 0.35, 0.02), T.At(-0.3, s * 0.1, 0.82), 0.045, 0.04, k.Wood);
        Wheel(sc, T.Moved(0.45, s * 0.45, 0.3), 0.3, wheel, k.Wood, k.Iron);
    }
    sc.Capsule(T.At(0.45, -0.45, 0.3), T.At(0.45, 0.45, 0.3), 0.04, 0.04, k.DarkWood).Edge = false;
    TFrame St = T.Moved(-0.95, -0.09, 0.72).Pitched(-5);
    sc.Box(St, 1.95, 0.18, 0.14, k.Wood);
    // The prod across the front, bending back as the string is drawn.
    TFrame P = T.Moved(0.95, 0, 0.88).Pitched(-5);
    std::vector<TVec3> prod;
    double bend = 0.12 + 0.22 * draw;
    for (int i = -6; i <= 6; ++i) {
        double t = i / 6.0;
        prod.push_back(P.At(-bend * t * t, 0.95 * t, 0));
    }
    TShape& pr = sc.Stroke(prod, 3.0, k.DarkWood);
    pr.Bias = 0.02;
    sc.Stroke({prod[5], prod[7]}, 4.0, k.Iron).Bias = 0.021;
    TVec3 nut = P.At(-0.05 - 1.25 * draw, 0, 0.03);
    sc.Stroke({prod.front(), nut, prod.back()}, 0.8, {0.88, 0.85, 0.75}).Bias = 0.025;
    // The winch at the rear.
    sc.Capsule(T.At(-0.95, -0.22, 0.82), T.At(-0.95, 0.22, 0.82), 0.05, 0.05, k.DarkWood);
    for (int i = 0; i < 2; ++i) {
        double a = Radians(v.Get("e.wheel") * 2 + 180 * i);
        TVec3 c = T.At(-0.95, (i ? 0.22 : -0.22), 0.82);
        sc.Stroke({c, c + T.Dir({std::cos(a) * 0.2, 0, std::sin(a) * 0.2})}, 1.5, k.Iron).Bias = 0.03;
    }
    if (v.Get("e.load") > 0.5) {
        TVec3 tail = draw > 0.5 ? nut : P.At(-0.8, 0, 0.05);
        TVec3 head = tail + P.F * 1.5;
        TShape& bolt = sc.Capsule(tail, head, 0.025, 0.025, {0.55, 0.4, 0.25});
        bolt.Bias = 0.03;
        bolt.Edge = false;
        TShape& tip = sc.Capsule(head, head + P.F * 0.16, 0.04, 0.01, k.Iron);
        tip.Gloss = 0.7;
        tip.Bias = 0.03;
        Flat(sc, {tail, tail + P.F * 0.25, tail + P.F * 0.1 + P.U * 0.08}, P.L, k.Arms.Field, k.Arms.Field, false)
            .Bias = 0.031;
    }
    if (marks) {
        marks->HasLaunch = true;
        marks->Launch = P.At(0.5, 0, 0.05);
    }
    BuildPennant(sc, k.Arms, T.At(-1.0, 0.3, 0.2), 1.4, k.DarkWood, E, v.Get("flag"));
}

} // namespace

void BuildFlag(TScene& scene, const THeraldry& arms, const TVec3& top, const TVec3& bottom, const TVec3& trail,
               double length, double phase, double wave, int cellsAlong, int cellsDown) {
    // Cells of the cloth: enough for the device to read, few enough to draw quickly.
    const int nu = cellsAlong, nv = cellsDown;
    TVec3 normal = Normalised(Cross(trail, TVec3{0, 0, 1}));
    // The cloth: travelling waves out from the pole, stronger towards the free end; the
    // free edge droops a little.
    auto point = [&](double u, double v) {
        TVec3 base = Lerp(top, bottom, v);
        double amp = wave * 0.11 * length * std::pow(u, 1.1);
        double w = std::sin(2 * Pi * (phase - 1.25 * u + 0.15 * v));
        double w2 = std::sin(2 * Pi * (2 * phase - 2.1 * u + 0.3 * v) + 1.0);
        double along = u * length * (1 - 0.05 * wave * (1 + std::cos(2 * Pi * (phase - 1.25 * u))));
        return base + trail * along + normal * (amp * (w + 0.35 * w2)) + TVec3{0, 0, -0.08 * length * u * u * (0.5 + v)};
    };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            double u0 = double(i) / nu, u1 = double(i + 1) / nu, v0 = double(j) / nv, v1 = double(j + 1) / nv;
            // Device coordinates: -1..1 along the flag, v upwards.
            double du = (u0 + u1) - 1, dv = 1 - (v0 + v1);
            TColour c = arms.At(du * 1.08, dv * 1.1, 1.6 / nu);
            TShape& q = scene.Polygon({point(u0, v0), point(u1, v0), point(u1, v1), point(u0, v1)}, c, c);
            q.Edge = false;
            q.Cloth = true;
            q.Sorted = true;
            q.SortPoint = (top + bottom) * 0.5 + trail * (length * 0.5);
            q.Bias = 0.001 * i;
        }
}

void BuildLeaderBanner(TScene& scene, const THeraldry& arms, const TColour& pole, const TColour& finial,
                       double phase) {
    TVec3 top{0, 0, 0.95}, bottom{0, 0, 0};
    TShape& p = scene.Capsule(bottom, top, 0.028, 0.024, pole);
    p.CastShadow = false;
    TShape& f = scene.Ellipsoid(top + TVec3{0, 0, 0.07}, {0.035, 0, 0}, {0, 0.035, 0}, {0, 0, 0.08}, finial);
    f.Gloss = 0.9;
    f.CastShadow = false;
    TShape& bar = scene.Capsule(top + TVec3{-0.02, 0, -0.03}, top + TVec3{0.05, 0, -0.03}, 0.015, 0.015, pole);
    bar.CastShadow = false;
    BuildFlag(scene, arms, top - TVec3{0, 0, 0.04}, top - TVec3{0, 0, 0.6}, Normalised({1, 0.3, 0}), 0.9, phase,
              1.0, 15, 10);
    for (TShape& s : scene.Shapes) s.CastShadow = false;
}

void BuildUnit(TScene& scene, const TUnitLook& look, const TPoseValues& pose, const TFrame& facing, TMarks* marks) {
    switch (look.Rig) {
    case TRig::Man: BuildMan(scene, look.Man, ReadMan(pose, ""), facing, nullptr, marks); break;
    case TRig::Rider: {
        TFrame saddle;
        BuildHorse(scene, look.Horse, pose, facing, &saddle);
        BuildMan(scene, look.Man, ReadMan(pose, ""), facing, &saddle, marks);
        break;
    }
    case TRig::Engine: {
        TFrame E = facing.Moved(pose.Get("e.x"), 0, 0).Yawed(pose.Get("e.yaw"));
        double shake = pose.Get("e.shake"), fall = pose.Get("e.fall"), tilt = pose.Get("e.tilt");
        E = E.Moved(0, shake * 0.03, 0);
        if (fall != 0) E = E.Moved(0.6, 0, 0).Pitched(fall).Moved(-0.6, 0, 0);
        if (tilt != 0) E = E.Moved(0, 0.45, 0).Rolled(tilt).Moved(0, -0.45, 0);
        TMarks engineMarks;
        const std::string& kind = look.Engine.Kind;
        if (kind == "bombard") BuildBombard(scene, look.Engine, pose, E, &engineMarks);
        else if (kind == "catapult") BuildCatapult(scene, look.Engine, pose, E, &engineMarks);
        else if (kind == "spearcatapult") BuildSpearCatapult(scene, look.Engine, pose, E, &engineMarks);
        else throw std::runtime_error("no war engine \"" + kind + "\"");
        for (int c = 0; c < 2; ++c)
            if (look.Crew[c].Present)
                BuildMan(scene, look.Crew[c], ReadMan(pose, c ? "c2." : "c1."), facing, nullptr, nullptr);
        if (marks) *marks = engineMarks;
        break;
    }
    }
}

} // namespace units
