// The unit art: Units.txt read into looks and animation layers, poses sampled from the
// layers, and the sets, banners and portraits drawn from them.
#include "units/UnitSets.h"

#include "units/Puppet.h"
#include "units/UnitFigures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace units {

using namespace puppet;

const char* const StateNames[StateCount] = {"Ready",   "Done",    "Fidget1", "Fidget2",
                                            "Fidget3", "Walk",    "Melee",   "Shoot",
                                            "Struck",  "Pierced", "Death"};

const std::vector<TRosterEntry>& Roster() {
    static const std::vector<TRosterEntry> roster = [] {
        // The type words of play in the order of the game's name table ("konny" and
        // "litwin" are both horsemen: the second kind is the light horse).
        const std::pair<const char*, const char*> types[] = {
            {"Peasant", "peasant"},
            {"Infantry", "infantry"},
            {"Bowman", "bowman"},
            {"Crossbowman", "crossbowman"},
            {"Horseman", "horseman"},
            {"LightHorse", "horseman"},
            {"Knight", "knight"},
            {"Guest", "order's guest"},
            {"Bombard", "bombard"},
            {"Catapult", "catapult"},
            {"SpearCatapult", "spear catapult"},
            {"Banner", "banner"},
        };
        std::vector<TRosterEntry> r;
        for (char side : {'K', 'O'})
            for (const auto& [type, word] : types)
                r.push_back({std::string(1, side) + "_" + type, type, word, side, false});
        r.push_back({"L_K_Marshal", "Marshal", "leader", 'K', true});
        r.push_back({"L_O_Master", "Master", "leader", 'O', true});
        return r;
    }();
    return roster;
}

std::string SetName(const TRosterEntry& entry, int state, int direction) {
    return entry.Prefix + "_" + StateNames[state] + "_" + std::to_string(direction);
}

std::string BannerSetName(char side) {
    return std::string("Banner_") + side;
}

std::vector<std::string> AllSetNames() {
    std::vector<std::string> names;
    for (const TRosterEntry& e : Roster())
        for (int s = 0; s < StateCount; ++s)
            for (int d = 1; d <= DirectionCount; ++d)
                names.push_back(SetName(e, s, d));
    names.push_back(BannerSetName('K'));
    names.push_back(BannerSetName('O'));
    names.push_back(GallerySetName);
    names.push_back(LargePortraitSetName);
    return names;
}

namespace {

// ---- Reading the file ----

struct TSourceLine {
    std::vector<std::string> Words;
    int Number = 0;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> w;
    std::istringstream in(text);
    std::string s;
    while (in >> s)
        w.push_back(s);
    return w;
}

double Number(const std::string& file, int line, const std::string& text) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') Fail(file, line, "\"" + text + "\" is not a number");
    return v;
}

struct TLayer {
    int Frames = 0;
    bool Loop = false;
    int Release = -1;
    struct TEntry {
        int Channel;
        bool Add;
        TTrack Track;
    };
    std::vector<TEntry> Tracks;
};

struct TDef {
    std::map<std::string, std::vector<std::string>> Props;
    std::map<std::string, int> PropLine;
};

struct TPortrait {
    int State = 0, Frame = 0, Direction = 3;
};

} // namespace

struct TUnitArt::TImpl {
    std::string File;
    TCamera Camera;
    std::map<std::string, TColour> Palette;
    std::map<char, TDef> Sides;
    std::map<std::string, TLayer> Layers;
    std::map<std::string, TDef> Units; // by type name
    // Per roster entry, resolved once.
    std::vector<TUnitLook> Looks;
    std::vector<std::vector<std::string>> Anims;
    std::vector<TPortrait> Portraits;
    THeraldry Banner[2];
    TColour BannerPole, BannerFinial;

    void Read(const std::vector<std::string>& lines);
    void Resolve();

    // Props and colours.
    const std::vector<std::string>* Prop(const TDef& def, char side, const std::string& key) const {
        auto it = def.Props.find(std::string(1, side) + "." + key);
        if (it != def.Props.end()) return &it->second;
        it = def.Props.find(key);
        return it == def.Props.end() ? nullptr : &it->second;
    }
    TColour Colour(const std::string& token, char side, int line, int depth = 0) const;
    THeraldry Heraldry(const std::vector<std::string>& words, size_t from, char side,
                       int line) const;
    TManLook ManLook(const TDef& def, char side, const std::string& prefix,
                     const std::string& fallback) const;

    // Animation.
    struct TStatePlan {
        int Frames = 1;
        bool Loop = false;
        int Release = -1;
        std::vector<const TLayer*> Layers;
    };
    TStatePlan Plan(size_t entry, int state) const;
    TPoseValues Pose(const TStatePlan& plan, int frame) const;

    TFrame Facing(int direction) const;
    TCanvas Draw(size_t entry, const TPoseValues& pose, int direction, double scale, double gx,
                 double gy, TMarks* marks, bool dither) const;
};

namespace {

TColour Hex(const std::string& t) {
    unsigned v = 0;
    std::sscanf(t.c_str() + 1, "%x", &v);
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

bool IsHex(const std::string& t) {
    if (t.size() != 7 || t[0] != '#') return false;
    return std::all_of(t.begin() + 1, t.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

void TUnitArt::TImpl::Read(const std::vector<std::string>& lines) {
    enum { None, Camera_, Palette_, Side, Anim, Unit } section = None;
    TDef* def = nullptr;
    TLayer* layer = nullptr;
    int number = 0;
    for (const std::string& raw : lines) {
        ++number;
        std::string text = raw;
        size_t bang = text.find('!');
        if (bang != std::string::npos) text.erase(bang);
        std::vector<std::string> w = Words(text);
        if (w.empty()) continue;
        if (w[0].front() == '[') {
            std::string head = text.substr(text.find('[') + 1);
            size_t close = head.find(']');
            if (close == std::string::npos) Fail(File, number, "a section line ends with \"]\"");
            std::vector<std::string> h = Words(head.substr(0, close));
            if (h.empty()) Fail(File, number, "an empty section name");
            if (h[0] == "CAMERA")
                section = Camera_;
            else if (h[0] == "PALETTE")
                section = Palette_;
            else if (h[0] == "SIDE" && h.size() == 2 && (h[1] == "K" || h[1] == "O")) {
                section = Side;
                def = &Sides[h[1][0]];
            } else if (h[0] == "ANIM" && h.size() == 2) {
                section = Anim;
                if (Layers.count(h[1])) Fail(File, number, "animation " + h[1] + " is given twice");
                layer = &Layers[h[1]];
            } else if (h[0] == "UNIT" && h.size() == 2) {
                section = Unit;
                if (Units.count(h[1])) Fail(File, number, "unit " + h[1] + " is given twice");
                def = &Units[h[1]];
            } else
                Fail(File, number, "unknown section [" + head.substr(0, close) + "]");
            continue;
        }
        auto need = [&](size_t n) {
            if (w.size() < n)
                Fail(File, number, "\"" + w[0] + "\" needs " + std::to_string(n - 1) + " values");
        };
        switch (section) {
        case None:
            Fail(File, number, "a line before the first section");
        case Camera_:
            if (w[0] == "scale")
                need(2), Camera.Scale = Number(File, number, w[1]);
            else if (w[0] == "depth")
                need(2), Camera.Depth = Number(File, number, w[1]);
            else if (w[0] == "height")
                need(2), Camera.Height = Number(File, number, w[1]);
            else if (w[0] == "shadow")
                need(2), Camera.ShadowAlpha = Number(File, number, w[1]);
            else if (w[0] == "light") {
                need(4);
                Camera.Light = Normalised({Number(File, number, w[1]), Number(File, number, w[2]),
                                           Number(File, number, w[3])});
                if (Camera.Light.Z < 0.2) Fail(File, number, "the light must come from above");
            } else if (w[0] == "shadowlight") {
                need(4);
                Camera.ShadowLight =
                    Normalised({Number(File, number, w[1]), Number(File, number, w[2]),
                                Number(File, number, w[3])});
                if (Camera.ShadowLight.Z < 0.2)
                    Fail(File, number, "the shadow's light must come from above");
            } else if (w[0] == "outline") {
                need(3);
                if (!IsHex(w[1])) Fail(File, number, "the outline colour is written #RRGGBB");
                Camera.OutlineColour = Hex(w[1]);
                Camera.OutlineAlpha = Number(File, number, w[2]);
            } else
                Fail(File, number, "unknown camera setting " + w[0]);
            break;
        case Palette_:
            need(2);
            if (!IsHex(w[1])) Fail(File, number, "a palette colour is written #RRGGBB");
            Palette[w[0]] = Hex(w[1]);
            break;
        case Side:
        case Unit:
            def->Props[w[0]] = std::vector<std::string>(w.begin() + 1, w.end());
            def->PropLine[w[0]] = number;
            break;
        case Anim: {
            if (w[0] == "frames") {
                need(2);
                layer->Frames = int(Number(File, number, w[1]));
                if (layer->Frames < 1 || layer->Frames > 64)
                    Fail(File, number, "frames must be 1..64");
                break;
            }
            if (w[0] == "loop") {
                layer->Loop = true;
                break;
            }
            if (w[0] == "release") {
                need(2);
                layer->Release = int(Number(File, number, w[1]));
                break;
            }
            int channel = ChannelIndex(w[0]);
            if (channel < 0) Fail(File, number, "no animation channel " + w[0]);
            need(2);
            TLayer::TEntry e{channel, false, {}};
            size_t i = 1;
            if (w[i] == "+") {
                e.Add = true;
                ++i;
                need(3);
            }
            TTrack& t = e.Track;
            if (w[i] == "wave") {
                if (w.size() < i + 4) Fail(File, number, "wave needs mean, amplitude and phase");
                t.Kind = TTrack::Wave;
                t.Mean = Number(File, number, w[i + 1]);
                t.Amplitude = Number(File, number, w[i + 2]);
                t.Phase = Number(File, number, w[i + 3]);
                if (w.size() > i + 4) t.Cycles = Number(File, number, w[i + 4]);
            } else if (w[i] == "ramp") {
                if (w.size() != i + 3) Fail(File, number, "ramp needs a start and an end");
                t.Kind = TTrack::Ramp;
                t.From = Number(File, number, w[i + 1]);
                t.To = Number(File, number, w[i + 2]);
            } else if (w[i] == "~") {
                if (w.size() < i + 3) Fail(File, number, "~ needs a channel and a shift");
                t.Kind = TTrack::Copy;
                t.Source = ChannelIndex(w[i + 1]);
                if (t.Source < 0) Fail(File, number, "no animation channel " + w[i + 1]);
                t.Shift = Number(File, number, w[i + 2]);
                if (w.size() > i + 3) t.Offset = Number(File, number, w[i + 3]);
                if (w.size() > i + 4) t.Factor = Number(File, number, w[i + 4]);
            } else if (w[i].find(':') != std::string::npos) {
                t.Kind = TTrack::Keys;
                for (size_t j = i; j < w.size(); ++j) {
                    size_t colon = w[j].find(':');
                    if (colon == std::string::npos)
                        Fail(File, number, "a key is written frame:value");
                    double at = Number(File, number, w[j].substr(0, colon));
                    double v = Number(File, number, w[j].substr(colon + 1));
                    if (!t.Points.empty() && at <= t.Points.back().first)
                        Fail(File, number, "keys must come in rising frame order");
                    t.Points.push_back({at, v});
                }
            } else {
                t.Kind = TTrack::Constant;
                t.Mean = Number(File, number, w[i]);
                if (w.size() > i + 1) Fail(File, number, "a constant is one number");
            }
            layer->Tracks.push_back(std::move(e));
            break;
        }
        }
    }
}

TColour TUnitArt::TImpl::Colour(const std::string& token, char side, int line, int depth) const {
    if (IsHex(token)) return Hex(token);
    if (depth < 4) {
        auto s = Sides.find(side);
        if (s != Sides.end()) {
            auto it = s->second.Props.find(token);
            if (it != s->second.Props.end() && it->second.size() == 1)
                return Colour(it->second[0], side, s->second.PropLine.at(token), depth + 1);
        }
    }
    auto p = Palette.find(token);
    if (p == Palette.end())
        Fail(File, line, "no colour \"" + token + "\" in the palette or the side");
    return p->second;
}

THeraldry TUnitArt::TImpl::Heraldry(const std::vector<std::string>& w, size_t from, char side,
                                    int line) const {
    if (w.size() <= from || w[from] == "side") {
        const TDef& s = Sides.at(side);
        auto it = s.Props.find("arms");
        if (it == s.Props.end()) Fail(File, line, std::string("side ") + side + " has no arms");
        return Heraldry(it->second, 0, side, s.PropLine.at("arms"));
    }
    if (w.size() < from + 3) Fail(File, line, "arms are written: field charge device [second]");
    THeraldry h;
    h.Field = Colour(w[from], side, line);
    h.Charge = Colour(w[from + 1], side, line);
    h.Device = w[from + 2];
    static const char* const devices[] = {"none",     "cross",    "eagle",
                                          "bicolour", "quarters", "border"};
    if (std::find_if(std::begin(devices), std::end(devices),
                     [&](const char* d) { return h.Device == d; }) == std::end(devices))
        Fail(File, line, "no device \"" + h.Device + "\"");
    h.Second = w.size() > from + 3 ? Colour(w[from + 3], side, line) : h.Charge;
    return h;
}

TManLook TUnitArt::TImpl::ManLook(const TDef& def, char side, const std::string& prefix,
                                  const std::string& fallback) const {
    auto prop = [&](const std::string& key) -> const std::vector<std::string>* {
        if (const auto* p = Prop(def, side, prefix + key)) return p;
        if (!fallback.empty())
            if (const auto* p = Prop(def, side, fallback + key)) return p;
        return nullptr;
    };
    auto line = [&](const std::string& key) {
        for (const std::string& k : {std::string(1, side) + "." + prefix + key, prefix + key,
                                     std::string(1, side) + "." + fallback + key, fallback + key}) {
            auto it = def.PropLine.find(k);
            if (it != def.PropLine.end()) return it->second;
        }
        return 0;
    };
    auto word = [&](const std::string& key, const std::string& dflt, size_t i = 0) {
        const auto* p = prop(key);
        return p && p->size() > i ? (*p)[i] : dflt;
    };
    auto colour = [&](const std::string& key, const std::string& dflt, size_t i = 0) {
        return Colour(word(key, dflt, i), side, line(key));
    };
    auto heraldry = [&](const std::string& key, size_t from = 0) {
        const auto* p = prop(key);
        static const std::vector<std::string> none;
        return Heraldry(p ? *p : none, from, side, line(key));
    };
    TManLook k;
    k.Present = true;
    k.Body = word("body", "tunic");
    k.Skin = colour("skin", "skin");
    k.Hair = colour("hair", "hair");
    k.Coat = colour("coat", "field");
    k.Sleeves = colour("sleeves", word("coat", "field"));
    k.HoseRight = colour("hose", "hoseR");
    k.HoseLeft = colour("hose", word("hose", "hoseL"), 1);
    if (!prop("hose")) k.HoseLeft = colour("hose", "hoseL");
    k.Boots = colour("boots", "leather");
    k.Belt = colour("belt", "leather");
    k.Steel = colour("steel", "steel");
    k.Mail = colour("mail", "mail");
    k.Jupon = word("jupon", "no") == "yes";
    k.Skirt = std::strtod(word("skirt", "0.28").c_str(), nullptr);
    k.Arms = heraldry("arms");
    k.Helmet = word("helmet", "none");
    k.HelmetColour = colour("helmet", "steel", 1);
    k.HelmetTrim = colour("helmet", "gold", 2);
    k.Crest = word("crest", "none");
    k.Crest1 = colour("crest", "field", 1);
    k.Crest2 = colour("crest", "charge", 2);
    k.Weapon = word("weapon", "none");
    k.Wood = colour("wood", "wood");
    k.Blade = colour("blade", "steel");
    k.Paint1 = colour("paint", "field");
    k.Paint2 = colour("paint", "charge", 1);
    k.Shield = word("shield", "none");
    k.ShieldArms = heraldry("shield", 1);
    k.ShieldBack = colour("shieldback", "wood");
    k.Quiver = word("quiver", "no") != "no";
    if (k.Quiver) k.QuiverColour = colour("quiver", "leather");
    k.Cloak = word("cloak", "no") != "no";
    if (k.Cloak) k.CloakArms = heraldry("cloak");
    k.FlagArms = Heraldry(Sides.at(side).Props.count("flag") ? Sides.at(side).Props.at("flag")
                                                             : std::vector<std::string>{},
                          0, side, 0);
    if (prop("flag")) k.FlagArms = heraldry("flag");
    k.Size = std::strtod(word("size", "1").c_str(), nullptr);
    static const char* const bodies[] = {"tunic", "gambeson", "mail", "plate"};
    if (std::find_if(std::begin(bodies), std::end(bodies),
                     [&](const char* b) { return k.Body == b; }) == std::end(bodies))
        Fail(File, line("body"), "no body \"" + k.Body + "\"");
    return k;
}

void TUnitArt::TImpl::Resolve() {
    for (char side : {'K', 'O'})
        if (!Sides.count(side))
            throw std::runtime_error(File + ": no [SIDE " + std::string(1, side) + "]");
    for (const TRosterEntry& e : Roster()) {
        auto it = Units.find(e.Type);
        if (it == Units.end()) throw std::runtime_error(File + ": no [UNIT " + e.Type + "]");
        const TDef& def = it->second;
        auto word = [&](const std::string& key, const std::string& dflt) {
            const auto* p = Prop(def, e.Side, key);
            return p && !p->empty() ? (*p)[0] : dflt;
        };
        auto line = [&](const std::string& key) {
            auto l = def.PropLine.find(key);
            return l == def.PropLine.end() ? 0 : l->second;
        };
        auto colour = [&](const std::string& key, const std::string& dflt) {
            return Colour(word(key, dflt), e.Side, line(key));
        };
        TUnitLook look;
        std::string rig = word("rig", "man");
        if (rig == "man")
            look.Rig = TRig::Man;
        else if (rig == "rider")
            look.Rig = TRig::Rider;
        else if (rig == "engine")
            look.Rig = TRig::Engine;
        else
            Fail(File, line("rig"), "no rig \"" + rig + "\"");
        if (look.Rig != TRig::Engine) look.Man = ManLook(def, e.Side, "", "");
        if (look.Rig == TRig::Rider) {
            THorseLook& h = look.Horse;
            h.Present = true;
            h.Kind = word("horse", "plain");
            h.Coat = colour("horse.coat", "bay");
            h.Mane = colour("horse.mane", "black");
            h.Legs = colour("horse.legs", word("horse.coat", "bay"));
            h.Hoof = colour("horse.hoof", "hoof");
            h.Leather = colour("horse.leather", "leather");
            h.Steel = colour("steel", "steel");
            h.Chanfron = word("horse.chanfron", "no") == "yes";
            const auto* cap = Prop(def, e.Side, "caparison");
            static const std::vector<std::string> none;
            h.Caparison = Heraldry(cap ? *cap : none, 0, e.Side, line("caparison"));
            h.Size = std::strtod(word("horse.size", "1").c_str(), nullptr);
        }
        if (look.Rig == TRig::Engine) {
            TEngineLook& g = look.Engine;
            g.Kind = word("engine", "none");
            g.Wood = colour("engine.wood", "wood");
            g.DarkWood = colour("engine.darkwood", "darkwood");
            g.Iron = colour("engine.iron", "iron");
            g.Rope = colour("engine.rope", "rope");
            g.Stone = colour("engine.stone", "stone");
            const auto* arms = Prop(def, e.Side, "engine.arms");
            static const std::vector<std::string> none;
            g.Arms = Heraldry(arms ? *arms : none, 0, e.Side, line("engine.arms"));
            int crew = int(std::strtod(word("crew", "2").c_str(), nullptr));
            for (int c = 0; c < std::min(crew, 2); ++c)
                look.Crew[c] = ManLook(def, e.Side, c ? "c2." : "c1.", "crew.");
        }
        Looks.push_back(look);
        const auto* anims = Prop(def, e.Side, "anims");
        if (!anims || anims->empty()) Fail(File, line("rig"), e.Type + " names no anims");
        Anims.push_back(*anims);
        TPortrait portrait;
        if (const auto* p = Prop(def, e.Side, "portrait")) {
            if (p->size() != 3)
                Fail(File, line("portrait"), "portrait is written: state frame direction");
            auto st = std::find_if(std::begin(StateNames), std::end(StateNames),
                                   [&](const char* n) { return (*p)[0] == n; });
            if (st == std::end(StateNames)) Fail(File, line("portrait"), "no state " + (*p)[0]);
            portrait.State = int(st - std::begin(StateNames));
            portrait.Frame = std::atoi((*p)[1].c_str());
            portrait.Direction = std::clamp(std::atoi((*p)[2].c_str()), 1, 6);
        }
        Portraits.push_back(portrait);
    }
    // Every state of every unit must be drawable.
    for (size_t i = 0; i < Roster().size(); ++i)
        for (int s = 0; s < StateCount; ++s) {
            TStatePlan plan = Plan(i, s);
            if (plan.Layers.empty())
                throw std::runtime_error(File + ": " + Roster()[i].Type + " has no animation for " +
                                         StateNames[s] + " (an [ANIM <name>." + StateNames[s] +
                                         "] of one of its anims)");
        }
    for (char side : {'K', 'O'}) {
        const TDef& s = Sides.at(side);
        auto it = s.Props.find("flag");
        int line = it == s.Props.end() ? 0 : s.PropLine.at("flag");
        Banner[side == 'K' ? 0 : 1] =
            Heraldry(it == s.Props.end() ? std::vector<std::string>{} : it->second, 0, side, line);
    }
    BannerPole = Colour("wood", 'K', 0);
    BannerFinial = Colour("gold", 'K', 0);
}

TUnitArt::TImpl::TStatePlan TUnitArt::TImpl::Plan(size_t entry, int state) const {
    TStatePlan plan;
    // The .All layers first (a unit's resting pose), then the state's own layers.
    std::vector<std::string> names;
    const TRosterEntry& e = Roster()[entry];
    for (const std::string& a : Anims[entry])
        names.push_back(a + ".All");
    names.push_back(e.Type + ".All");
    for (const std::string& a : Anims[entry])
        names.push_back(a + "." + StateNames[state]);
    names.push_back(e.Type + "." + StateNames[state]);
    names.push_back(std::string(1, e.Side) + "." + e.Type + "." + StateNames[state]);
    bool stateSeen = false;
    for (const std::string& n : names) {
        auto it = Layers.find(n);
        if (it == Layers.end()) continue;
        const TLayer& l = it->second;
        bool isAll = n.size() > 4 && n.compare(n.size() - 4, 4, ".All") == 0;
        if (!isAll) stateSeen = true;
        plan.Layers.push_back(&l);
        if (l.Frames > 0 && !isAll) plan.Frames = l.Frames;
        if (l.Loop) plan.Loop = true;
        if (l.Release >= 0) plan.Release = l.Release;
    }
    if (!stateSeen) plan.Layers.clear();
    return plan;
}

TPoseValues TUnitArt::TImpl::Pose(const TStatePlan& plan, int frame) const {
    TPoseValues pose;
    int n = ChannelCount();
    pose.V.resize(size_t(n));
    // For each channel: the last layer setting it outright, and the additions after it.
    struct TUse {
        const TLayer* Layer;
        const TTrack* Track;
        bool Add;
    };
    std::vector<std::vector<TUse>> uses(static_cast<size_t>(n));
    for (const TLayer* l : plan.Layers)
        for (const TLayer::TEntry& e : l->Tracks) {
            auto& u = uses[size_t(e.Channel)];
            if (!e.Add) u.clear();
            u.push_back({l, &e.Track, e.Add});
        }
    const double N = plan.Frames;
    std::function<double(int, double, int)> value = [&](int ch, double t, int depth) -> double {
        const auto& u = uses[size_t(ch)];
        double v = u.empty() || u.front().Add ? ChannelDefault(ch) : 0.0;
        for (const TUse& use : u) {
            double frames = use.Layer->Frames > 0 ? use.Layer->Frames : N;
            double tl = t * frames / N;
            const TTrack& tr = *use.Track;
            double x = 0;
            switch (tr.Kind) {
            case TTrack::Constant:
                x = tr.Mean;
                break;
            case TTrack::Keys:
                x = InterpolateKeys(tr.Points, tl, frames, plan.Loop);
                break;
            case TTrack::Wave:
                x = tr.Mean +
                    tr.Amplitude * std::sin(2 * Pi * tr.Cycles * tl / frames + Radians(tr.Phase));
                break;
            case TTrack::Copy:
                x = depth > 8 ? ChannelDefault(tr.Source)
                              : value(tr.Source, t - tr.Shift * N / frames, depth + 1) * tr.Factor +
                                    tr.Offset;
                break;
            case TTrack::Ramp:
                x = tr.From + (tr.To - tr.From) * tl / frames;
                break;
            }
            v += x;
        }
        return v;
    };
    for (int ch = 0; ch < n; ++ch)
        pose.V[size_t(ch)] = value(ch, frame, 0);
    return pose;
}

TFrame TUnitArt::TImpl::Facing(int direction) const {
    // The screen headings of the six directions: the steps to the neighbouring hexes.
    static const double steps[6][2] = {{24, -36}, {48, 0},  {24, 36},
                                       {-24, 36}, {-48, 0}, {-24, -36}};
    double dx = steps[direction - 1][0], dy = steps[direction - 1][1] / Camera.Depth;
    double len = std::hypot(dx, dy);
    TFrame f;
    f.F = {dx / len, dy / len, 0};
    f.L = {f.F.Y, -f.F.X, 0}; // a quarter turn anticlockwise seen from above
    f.U = {0, 0, 1};
    return f;
}

TCanvas TUnitArt::TImpl::Draw(size_t entry, const TPoseValues& pose, int direction, double scale,
                              double gx, double gy, TMarks* marks, bool dither) const {
    TScene scene;
    BuildUnit(scene, Looks[entry], pose, Facing(direction), marks);
    return RenderScene(scene, Camera, gx, gy, scale, dither);
}

TUnitArt::TUnitArt(const std::vector<std::string>& lines, const std::string& fileName)
    : Impl(new TImpl) {
    Impl->File = fileName;
    Impl->Read(lines);
    Impl->Resolve();
}

TUnitArt::~TUnitArt() = default;

const TCamera& TUnitArt::Camera() const { return Impl->Camera; }

TFrame TUnitArt::Facing(int direction) const { return Impl->Facing(std::clamp(direction, 1, 6)); }

TColour TUnitArt::PaletteColour(const std::string& name) const {
    auto p = Impl->Palette.find(name);
    if (p == Impl->Palette.end()) throw std::runtime_error(Impl->File + ": no colour \"" + name + "\" in the palette");
    return p->second;
}

TSetFacts TUnitArt::Facts(size_t entry, int state, int direction) const {
    TImpl::TStatePlan plan = Impl->Plan(entry, state);
    TSetFacts f;
    f.Frames = plan.Frames;
    f.Release = plan.Release;
    if (plan.Release >= 0 && state == 7) {
        TScene scene;
        TMarks marks;
        BuildUnit(scene, Impl->Looks[entry],
                  Impl->Pose(plan, std::min(plan.Release, plan.Frames - 1)),
                  Impl->Facing(direction), &marks);
        if (marks.HasLaunch) {
            f.HasLaunch = true;
            f.LaunchX = int(std::lround(Impl->Camera.ScreenX(marks.Launch)));
            f.LaunchY = int(std::lround(Impl->Camera.ScreenY(marks.Launch)));
        }
    }
    return f;
}

std::vector<TSequenceFrame> TUnitArt::RenderSet(size_t entry, int state, int direction,
                                                TSetFacts* facts) const {
    TImpl::TStatePlan plan = Impl->Plan(entry, state);
    // Each frame is cut to the pixels it covers, its hot spot on the ground point (the
    // middle of pixel 0, 0 of the drawing).
    std::vector<TSequenceFrame> frames;
    for (int f = 0; f < plan.Frames; ++f) {
        TCanvas c = Impl->Draw(entry, Impl->Pose(plan, f), direction, 1.0, 0.5, 0.5, nullptr, true);
        TBox b = CoverBox(c);
        if (b.Empty()) b = {0, 0, 0, 0};
        frames.push_back(CutFrame(c, b));
    }
    if (facts) *facts = Facts(entry, state, direction);
    return frames;
}

std::vector<TSequenceFrame> TUnitArt::RenderBanner(char side) const {
    // The flag flies above the unit carrying the leader: the game draws the set 24 pixels
    // below the unit's position, so the hot spot lies that far under the pole's foot and
    // the pole's foot 64 pixels over the ground, clear of a rider's crest.
    const int frames = 8;
    std::vector<TCanvas> canvases;
    TBox box;
    for (int f = 0; f < frames; ++f) {
        TScene scene;
        BuildLeaderBanner(scene, Impl->Banner[side == 'K' ? 0 : 1], Impl->BannerPole,
                          Impl->BannerFinial, double(f) / frames);
        canvases.push_back(RenderScene(scene, Impl->Camera, 0.5, 0.5, 1.0, true));
        box.Add(CoverBox(canvases.back()));
    }
    std::vector<TSequenceFrame> out;
    for (const TCanvas& c : canvases) {
        TSequenceFrame fr = CutFrame(c, box);
        fr.HotY += 24 + 64;
        out.push_back(std::move(fr));
    }
    return out;
}

std::vector<TSequenceFrame> TUnitArt::RenderPortraits(int W, int H) const {
    // A portrait: the unit in its best pose on a soft vignette that fills the frame
    // (opaque, so the menu may draw it keyed or masked alike), framed in the side's
    // colour. Hot spot: centre. The border and margins scale with the frame, so the
    // small portraits keep most of their pixels for the figure.
    const int border = W >= 96 ? 3 : 2, margin = W >= 96 ? 7 : 3;
    std::vector<TSequenceFrame> out;
    for (size_t i = 0; i < Roster().size(); ++i) {
        const TPortrait& p = Impl->Portraits[i];
        TImpl::TStatePlan plan = Impl->Plan(i, p.State);
        TPoseValues pose = Impl->Pose(plan, std::clamp(p.Frame, 0, plan.Frames - 1));
        const double gx = 0.5, gy = 0.5;
        TBox b = CoverBox(Impl->Draw(i, pose, p.Direction, 1.0, gx, gy, nullptr, false));
        double bw = b.Right - b.Left + 1, bh = b.Bottom - b.Top + 1;
        // A large portrait shows the whole figure, its box centred a little low so the head
        // has air. A small one would shrink a lancer to a sliver: it shows the figure half
        // as large again, centred on its upper part, so the lance tip and the feet may
        // leave the frame.
        const bool small = W < 96;
        double scale = std::min(
            {(W - 2.0 * margin) / bw, (H - 2.0 * margin - 2) / bh * (small ? 1.5 : 1.0), 3.0});
        double cx = (b.Left + b.Right + 1) / 2.0 - gx;
        double cy = (small ? b.Top + 0.47 * bh : (b.Top + b.Bottom + 1) / 2.0) - gy;
        double ogx = W / 2.0 - cx * scale, ogy = H / 2.0 + H / 37.5 - cy * scale;
        TCanvas fig = Impl->Draw(i, pose, p.Direction, scale, ogx, ogy, nullptr, false);

        TSequenceFrame fr;
        fr.TrueColour = true;
        fr.HasMask = true;
        fr.KeyColour = {KeyBlue, KeyGreen, KeyRed};
        fr.Width = W;
        fr.Height = H;
        fr.HotX = W / 2;
        fr.HotY = H / 2;
        const TRosterEntry& e = Roster()[i];
        // Background: a warm field light behind the figure, darkening to the edges, with a
        // thin frame in the side's colour between two dark lines.
        TColour sideTint = Impl->Colour("field", e.Side, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double dx = (x + 0.5 - W / 2.0) / (W * 0.62), dy = (y + 0.5 - H * 0.45) / (H * 0.6);
                double r = std::sqrt(dx * dx + dy * dy);
                double v = std::clamp(1.0 - r * r, 0.0, 1.0);
                TColour bg = Mix({0.13, 0.14, 0.1}, {0.72, 0.74, 0.6}, v * v * 0.9 + 0.05);
                // The ground under the figure, a grassy band below the middle.
                double gband = std::clamp((y - H * 0.62) / (H * 0.3), 0.0, 1.0);
                bg = Mix(bg, Mix(bg, {0.32, 0.42, 0.2}, 0.6), gband * v);
                int edge = std::min({x, y, W - 1 - x, H - 1 - y});
                const bool dark = edge == 0 || (border == 3 && edge == 2);
                if (edge == 1) bg = Mix(sideTint, {0.85, 0.7, 0.35}, 0.35);
                if (dark) bg = {0.1, 0.08, 0.05};
                uint32_t px = fig.At(x, y);
                double a = (px >> 24) / 255.0;
                double c[3];
                for (int k = 0; k < 3; ++k) {
                    double bgk = k == 0 ? bg.B : k == 1 ? bg.G : bg.R;
                    c[k] = ((px >> (8 * k)) & 0xFF) / 255.0 + (1 - a) * bgk;
                }
                if (edge < border) c[0] = bg.B, c[1] = bg.G, c[2] = bg.R;
                uint8_t bgr[3];
                for (int k = 0; k < 3; ++k)
                    bgr[k] = uint8_t(std::lround(std::clamp(c[k], 0.0, 1.0) * 255));
                if (bgr[0] == KeyBlue && bgr[1] == KeyGreen && bgr[2] == KeyRed) bgr[1] = 1;
                fr.Pixels.insert(fr.Pixels.end(), bgr, bgr + 3);
                fr.Mask.push_back(255);
            }
        out.push_back(std::move(fr));
    }
    return out;
}

std::vector<TSequenceFrame> TUnitArt::RenderGallery() const {
    return RenderPortraits(GalleryWidth, GalleryHeight);
}

std::vector<TSequenceFrame> TUnitArt::RenderLargePortraits() const {
    return RenderPortraits(LargePortraitWidth, LargePortraitHeight);
}

void TUnitArt::RenderAll(
    const std::function<void(const std::string&, const std::vector<TSequenceFrame>&)>& write,
    unsigned threads) const {
    const std::vector<std::string> names = AllSetNames();
    const size_t unitSets = Roster().size() * StateCount * DirectionCount;
    auto render = [&](size_t i) {
        if (i < unitSets) {
            size_t entry = i / (StateCount * DirectionCount);
            int state = int(i / DirectionCount % StateCount), dir = int(i % DirectionCount) + 1;
            return RenderSet(entry, state, dir);
        }
        if (i == unitSets) return RenderBanner('K');
        if (i == unitSets + 1) return RenderBanner('O');
        if (i == unitSets + 2) return RenderGallery();
        return RenderLargePortraits();
    };
    threads = std::clamp(threads, 1u, 16u);
    if (threads == 1) {
        for (size_t i = 0; i < names.size(); ++i)
            write(names[i], render(i));
        return;
    }
    // Workers draw sets in any order; this thread writes them in the order of the names,
    // so the files and any failure come out the same on every run.
    std::vector<std::optional<std::vector<TSequenceFrame>>> done(names.size());
    std::vector<std::exception_ptr> failed(names.size());
    std::mutex lock;
    std::condition_variable ready;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (size_t i; !stop && (i = next++) < names.size();) {
            std::vector<TSequenceFrame> frames;
            std::exception_ptr error;
            try {
                frames = render(i);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> g(lock);
            done[i] = std::move(frames);
            failed[i] = error;
            ready.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);
    std::exception_ptr error;
    for (size_t i = 0; i < names.size() && !error; ++i) {
        std::vector<TSequenceFrame> frames;
        {
            std::unique_lock<std::mutex> g(lock);
            ready.wait(g, [&] { return done[i].has_value(); });
            frames = std::move(*done[i]);
            done[i].reset();
            error = failed[i];
        }
        if (error) break;
        try {
            write(names[i], frames);
        } catch (...) {
            error = std::current_exception();
        }
    }
    stop = true;
    for (std::thread& t : pool)
        t.join();
    if (error) std::rethrow_exception(error);
}

std::string TUnitArt::Listing(bool withSizes) const {
    std::ostringstream out;
    out << "# The unit sprite sets of the open data set, as mkdata's units group writes them\n"
           "# into Data/SEQ/. Generated from content/units/Units.txt; do not edit by hand.\n"
           "#\n"
           "# Set names: <side>_<Type>_<State>_<direction> (side K = the Kingdom, side 1; O = the\n"
           "# Order, side 2), L_<side>_<Type>_<State>_<direction> for leaders, Banner_<side>,\n"
           "# Gallery, GalleryLarge. States 0..10: Ready Done Fidget1 Fidget2 Fidget3 Walk Melee "
           "Shoot Struck\n"
           "# Pierced Death (Struck: struck in melee; Pierced: struck by a missile). Directions\n"
           "# 1..6 clockwise from the upper right. Each frame is cut to the pixels it covers;\n"
           "# its hot spot is the ground point under the unit.\n"
           "#\n"
           "# Per type: the frames of each state (Walk: its highest frame is the number of way\n"
           "# points per hex at a walking pace of 1), the frame of the blow or shot, and for\n"
           "# shooters where the missile leaves the weapon in each direction, as x,y pixels\n"
           "# from the unit's position (an emission entry's EmitX, EmitY).\n";
    for (size_t i = 0; i < Roster().size(); ++i) {
        const TRosterEntry& e = Roster()[i];
        out << "\n" << e.Prefix << "  (" << e.Word << ", side " << (e.Side == 'K' ? 1 : 2) << ")";
        if (e.Leader) out << "  banner " << BannerSetName(e.Side);
        out << "  portrait Gallery frame " << i << "\n";
        for (int s = 0; s < StateCount; ++s) {
            TSetFacts f = Facts(i, s, 1);
            char buf[160];
            std::snprintf(buf, sizeof buf, "  %2d %-8s %s_%s_1..6  frames %2d", s, StateNames[s],
                          e.Prefix.c_str(), StateNames[s], f.Frames);
            out << buf;
            if (s == 5) out << " (highest " << f.Frames - 1 << ")";
            if (f.Release >= 0) out << "  release frame " << f.Release;
            if (s == 7) {
                bool any = false;
                std::ostringstream pts;
                for (int d = 1; d <= DirectionCount; ++d) {
                    TSetFacts fd = Facts(i, s, d);
                    if (fd.HasLaunch) any = true;
                    pts << " " << fd.LaunchX << "," << fd.LaunchY;
                }
                if (any) out << "  launch" << pts.str();
            }
            out << "\n";
            if (withSizes) {
                out << "      sizes";
                for (int d = 1; d <= DirectionCount; ++d) {
                    std::vector<TSequenceFrame> fr = RenderSet(i, s, d);
                    out << " " << fr[0].Width << "x" << fr[0].Height << "@" << fr[0].HotX << ","
                        << fr[0].HotY;
                }
                out << "\n";
            }
        }
    }
    out << "\nBanner_K, Banner_O  8 frames each, the leaders' flags: drawn at the unit's position\n"
           "  plus (0, 24); their hot spot lies 24 pixels below the unit's feet, so the flag "
           "flies\n"
           "  about 64 pixels above the ground.\n";
    out << "\nGallery  " << Roster().size() << " portraits of " << GalleryWidth << "x"
        << GalleryHeight << ", hot spot at the centre (" << GalleryWidth / 2 << ", "
        << GalleryHeight / 2 << "): the gallery's overview grid\n"
        << "GalleryLarge  the same " << Roster().size() << " portraits at " << LargePortraitWidth
        << "x" << LargePortraitHeight << ", hot spot at the centre (" << LargePortraitWidth / 2
        << ", " << LargePortraitHeight / 2 << "): the proof sheets' portraits (the menus draw the small ones)\n"
        << "Frames of both, in the order of the roster:";
    for (size_t i = 0; i < Roster().size(); ++i)
        out << (i % 6 ? " " : "\n  ") << i << " " << Roster()[i].Prefix;
    out << "\n";
    return out.str();
}

} // namespace units
