// Group "battles": the battle list and what each battle shows before and after it is fought.
//   Data/DAT/Battle.dat             the list (content/dat/Battle.txt, scrambled)
//   Data/WAV/<battle file>.wav      the briefing: the battle's [DESC] spoken over a drum bed
//   Data/JPG/<cut>-640/-800/-1024.jpg, Data/WAV/<cut>.wav
//                                   the slides of the cut-scenes its [CONTROL] names: the
//                                   intro, the closing one of a win and of a loss
//   Data/DAT/P<nnn>k.dat, Data/MAP/<its map>
//                                   the campaign's continuation battles, each the next battle
//                                   of another (content/battles/P<nnn>k.*), fought on the
//                                   field of a battle of the list, with their briefings and
//                                   slides
//   Data/JPG/WWin-..., WLose, WTie  the campaign's end: won, lost, tied (content/battles/Campaign.txt)
//   User/Skirmish.map, .dat         the example of a battle of one's own (docs/making-a-battle.md),
//                                   with its ground Data/SEQ/Skirmish*.seq, briefing and slides
// The numbered battles' maps and grounds come from the battlefields group; their ground
// pictures, read back from Data/SEQ, are the places the slides show. Last, every battle
// file of the folder is read back and checked as the game will follow it (its map, its
// cut-scenes, its next battles: BattleFilesCheck.h).
#include "common/MakeData.h"

#include "battlefields/Battlefield.h"
#include "battlefields/FieldSprites.h"
#include "battles/BattleControl.h"
#include "battles/BattleFilesCheck.h"
#include "battles/BattleOrders.h"
#include "battles/BattleSlides.h"
#include "battles/BattleSounds.h"
#include "menus/MenuArt.h"
#include "movies/SlideFiles.h"

#include "MapText.h"

#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitUtils.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

using namespace fields;

namespace {

// The user battles of the data set, painted and written here (content/battles/<name>.*).
const char* const UserBattles[] = {"Skirmish"};

// The briefing area of the loading screen (content/dat/Menu.txt, screen 19).
constexpr size_t BriefingLines = 11, BriefingColumns = 60;

struct TListedBattle {
    int Number;
    std::string Name;
};

// The lines of Battle.txt as the game reads Battle.dat; a number that is not one stops
// the build (the game would read it as battle 0).
std::vector<TListedBattle> ReadBattleList(const std::vector<std::string>& lines) {
    std::vector<TListedBattle> list;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string t = TrimLine(lines[i]);
        if (t.empty() || t[0] == '!') continue;
        SetFieldLine(t);
        std::string number = NextField(false), name = NextField(false);
        int32_t n = 0;
        if (!TryFieldInt(number, n) || n < 1 || n > 9999 || name.empty())
            throw std::runtime_error("dat/Battle.txt:" + std::to_string(i + 1) +
                                     ": a battle is its number (1 or more) and its name");
        list.push_back({int(n), name});
    }
    if (list.empty()) throw std::runtime_error("dat/Battle.txt lists no battle");
    return list;
}

// The campaign's end, by how it ended (played when a next battle is -1 or -2).
struct TCampaignEnd {
    const char* Name;
    TSlideKind Kind;
    TCampaignSound Sound;
};
const TCampaignEnd CampaignEnds[] = {{"WWin", TSlideKind::Victory, TCampaignSound::Won},
                                     {"WLose", TSlideKind::Defeat, TCampaignSound::Lost},
                                     {"WTie", TSlideKind::Tie, TCampaignSound::Tie}};

// The sections of content/battles/Campaign.txt: each marker's lines, trimmed, without the
// empty ones and comments.
std::map<std::string, std::vector<std::string>> ReadCampaignText(const TMakeContext& ctx) {
    std::map<std::string, std::vector<std::string>> sections;
    std::vector<std::string>* into = nullptr;
    const std::vector<std::string> lines = ReadContentLines(ctx, "battles/Campaign.txt");
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = TrimLine(lines[i]);
        if (t.empty() || t[0] == '!') continue;
        if (t[0] == '[' && t.back() == ']') {
            into = &sections[t.substr(1, t.size() - 2)];
            continue;
        }
        if (!into)
            throw std::runtime_error("battles/Campaign.txt:" + std::to_string(i + 1) +
                                     ": a line before the first section");
        into->push_back(t);
    }
    return sections;
}

// A section's lines, as many as it must have.
const std::vector<std::string>& CampaignSection(
    const std::map<std::string, std::vector<std::string>>& sections, const std::string& name,
    size_t count, const std::string& what) {
    const auto it = sections.find(name);
    if (it == sections.end() || it->second.size() != count)
        throw std::runtime_error("battles/Campaign.txt: the section [" + name + "] (" + what +
                                 ") must have " + std::to_string(count) + " lines");
    return it->second;
}

// What of a battle text its ground decides: the sections a battle fought on another's
// field must share with it (all but the title, the briefing and the control).
bool SameField(const TBattleText& a, const TBattleText& b) {
    auto sameClass = [](const TClassInfo& x, const TClassInfo& y) {
        return x.Name == y.Name && x.Flag == y.Flag && x.MoveCost == y.MoveCost &&
               x.SightCost == y.SightCost && x.Height == y.Height && x.Crossing == y.Crossing &&
               x.Modifiers == y.Modifiers;
    };
    auto sameTarget = [](const TTargetLine& x, const TTargetLine& y) {
        return x.Set == y.Set && x.Column == y.Column && x.Row == y.Row && x.X == y.X &&
               x.Y == y.Y && x.TypeIndex == y.TypeIndex && x.ShowOnFall1 == y.ShowOnFall1 &&
               x.ShowOnFall2 == y.ShowOnFall2 && x.HideOnFall == y.HideOnFall &&
               x.MaxStrength == y.MaxStrength && x.Left == y.Left && x.Top == y.Top &&
               x.Right == y.Right && x.Bottom == y.Bottom && x.Patch == y.Patch;
    };
    auto sameSmoke = [](const TSmokeLine& x, const TSmokeLine& y) {
        return x.X == y.X && x.Y == y.Y && x.Active == y.Active && x.Chance == y.Chance &&
               x.Period == y.Period;
    };
    auto samePoint = [](const TPoint& x, const TPoint& y) { return x.X == y.X && x.Y == y.Y; };
    return a.OverlaySets == b.OverlaySets && a.MarkSymbols == b.MarkSymbols &&
           std::equal(a.Classes.begin(), a.Classes.end(), b.Classes.begin(), b.Classes.end(), sameClass) &&
           std::equal(a.Targets.begin(), a.Targets.end(), b.Targets.begin(), b.Targets.end(), sameTarget) &&
           a.Mortal == b.Mortal && a.GroundSet == b.GroundSet && a.ScenerySet == b.ScenerySet &&
           a.GroundNumber == b.GroundNumber && a.Back == b.Back && a.Statics == b.Statics &&
           std::equal(a.Smoke.begin(), a.Smoke.end(), b.Smoke.begin(), b.Smoke.end(), sameSmoke) &&
           a.BirdCounts == b.BirdCounts &&
           std::equal(a.BirdPoints.begin(), a.BirdPoints.end(), b.BirdPoints.begin(), b.BirdPoints.end(), samePoint);
}

// A continuation battle (content/battles/<name>.txt and .map.txt): fought on the field of
// the battle of the list whose ground its text names, so its grid must be that battle's,
// hex for hex, and so must every section its ground decides; its armies, zones, title,
// briefing and control are its own. `from` says which battle leads to it.
TBattle LoadContinuation(const TMakeContext& ctx, const std::string& name, const std::string& from) {
    const std::string textPath = "battles/" + name + ".txt", mapPath = "battles/" + name + ".map.txt";
    if (!FileExists(ctx.ContentDir + textPath) || !FileExists(ctx.ContentDir + mapPath))
        throw std::runtime_error(from + " leads on to " + name + ", whose battle text content/" + textPath +
                                 " and map text content/" + mapPath + " must both exist");
    TBattleText text = ParseBattleText(ReadContentLines(ctx, textPath), textPath);
    MapFileData map;
    std::vector<std::string> errors;
    const std::vector<uint8_t> bytes = ReadFileBytes(ctx.ContentDir + mapPath);
    if (!TextToMap(std::string(bytes.begin(), bytes.end()), map, errors)) {
        std::string all;
        for (const std::string& e : errors)
            all += "\ncontent/" + mapPath + ":" + e;
        throw std::runtime_error("the map text does not compile:" + all);
    }
    for (const std::string& shipped : BattleNames()) {
        TBattle field = LoadBattle(ctx.ContentDir, shipped);
        if (UpperText(field.Text.GroundSet) != UpperText(text.GroundSet)) continue;
        if (map.OriginX != field.Map.OriginX || map.OriginY != field.Map.OriginY ||
            map.Columns != field.Map.Columns || map.Rows != field.Map.Rows ||
            map.Exits != field.Map.Exits || map.Classes != field.Map.Classes)
            throw std::runtime_error("content/" + mapPath + ": the grid (origin, size, terrain) is not that of " +
                                     shipped + ".map.txt, whose ground " + text.GroundSet +
                                     " the battle is fought on");
        if (!SameField(text, field.Text))
            throw std::runtime_error(
                "content/" + textPath + ": the sections its ground decides (the map's classes, sets and marks, " +
                "[TARGET], [MORTAL], [GROUND] but its title, [BACK], [STATIC], [SMOKE], [BIRD]) differ from " +
                shipped + ".txt, whose ground " + text.GroundSet + " the battle is fought on");
        field.Name = name;
        field.Map = std::move(map);
        field.Text = std::move(text);
        return field;
    }
    throw std::runtime_error("content/" + textPath + ": its ground " + text.GroundSet +
                             " is the field of none of the battles the battlefields group paints");
}

// What the cut-scenes of one battle are made from.
struct TBattleOpening {
    std::string File;  // the battle file's name without extension
    std::string Title; // as the list shows it
    std::vector<std::string> Description;
    TBattleControl Control;
    TSequenceFrame Ground;
    std::vector<TSlideScene::TMark> Armies;
    // The battle it leads on to (its campaign text is then the road to it), -1 none.
    int Next = -1;
    std::vector<std::string> RoadLines;
    TSequenceFrame SmallGround; // for the campaign's slides, when it shows on one
};

TBattleOpening ReadOpening(const TMakeContext& ctx, const std::string& file,
                           const std::string& title, const TBattle& battle) {
    TBattleOpening o;
    o.File = file;
    o.Title = title;
    const std::string text = "battles/" + file + ".txt";
    std::vector<std::string> lines = ReadContentLines(ctx, text);
    o.Control = ReadBattleControl(lines, text);
    o.Description = ReadBattleDescription(lines);
    if (o.Description.empty() || o.Description.size() > BriefingLines)
        throw std::runtime_error(
            text + ": the briefing ([DESC]) has " + std::to_string(o.Description.size()) +
            " lines; the loading screen shows 1 to " + std::to_string(BriefingLines));
    for (const std::string& l : o.Description)
        if (l.size() > BriefingColumns)
            throw std::runtime_error(text + ": the briefing line \"" + l +
                                     "\" is longer than the " + std::to_string(BriefingColumns) +
                                     " characters the loading screen shows");
    for (const MapHexValue& v : battle.Map.StartViews) {
        TPoint p = battle.Centre({v.Column - 1, v.Row - 1});
        o.Armies.push_back({v.Value, p.X, p.Y});
    }
    return o;
}

// The ground picture a battlefield group wrote: frame 0 of Data/SEQ/<set>.seq.
TSequenceFrame WrittenGround(const TMakeContext& ctx, const std::string& set) {
    const std::string path = GamePath(ctx, "Data/SEQ/" + set + ".seq");
    std::vector<TSequenceFrame> frames;
    std::string error;
    if (!FileExists(path) || !DecodeSequenceFile(ReadFileBytes(path), frames, error) ||
        frames.empty())
        throw std::runtime_error("the ground " + path + " cannot be read" +
                                 (error.empty() ? "" : ": " + error) +
                                 " (the battlefields group makes it)");
    return std::move(frames[0]);
}

// The sounds are the slow part (espeak-ng and the synth); each battle's are made on a
// thread of their own.
struct TOpeningSounds {
    std::vector<int16_t> Briefing, Intro, Win, Loss;
};
TOpeningSounds MakeSounds(const TBattleOpening& o) {
    return {BriefingWave(o.Description),
            o.Next >= 0 ? CampaignWave(o.Control.Intro(), TCampaignSound::Road, o.RoadLines)
                        : IntroSting(o.Control.Intro()),
            ClosingSting(o.Control.WinMovie(), true), ClosingSting(o.Control.LossMovie(), false)};
}

// Where the slides are written, with the page under every slide at each width, drawn
// once (the slides are drawn over copies of it). Lives inside a MenuArt session.
struct TSlideWriter {
    const TMakeContext& Ctx;
    std::map<int, std::unique_ptr<MenuArt::TCanvas>> Pages;
    const MenuArt::TCanvas& PageOf(int width) {
        std::unique_ptr<MenuArt::TCanvas>& page = Pages[width];
        if (!page) {
            page = std::make_unique<MenuArt::TCanvas>(width, SlideHeight(width));
            SlidePage(page->Cr(), width, SlideHeight(width));
        }
        return *page;
    }
};

template <class TDraw>
void WriteSlideFiles(TSlideWriter& out, const std::string& name, TDraw&& draw,
                     const std::vector<int16_t>& sound) {
    const TMakeContext& ctx = out.Ctx;
    for (int width : SlideWidths) {
        MenuArt::TCanvas canvas(width, SlideHeight(width));
        canvas.CopyFrom(out.PageOf(width));
        draw(canvas.Cr(), width, SlideHeight(width));
        WriteGameFile(ctx, "Data/JPG/" + name + "-" + std::to_string(width) + ".jpg",
                      EncodeJpeg(canvas.Surface()));
    }
    WriteGameFile(ctx, "Data/WAV/" + name + ".wav", MonoWave16(sound, BattleSoundRate));
}

void WriteSlide(TSlideWriter& out, const std::string& name, const TSlideScene& scene,
                TSlideKind kind, const std::vector<int16_t>& sound) {
    WriteSlideFiles(
        out, name,
        [&](cairo_t* cr, int width, int height) { DrawBattleSlide(cr, width, height, scene, kind); },
        sound);
}

void WriteCampaignSlide(TSlideWriter& out, const std::string& name,
                        const TCampaignScene& scene, TSlideKind kind,
                        const std::vector<int16_t>& sound) {
    WriteSlideFiles(
        out, name,
        [&](cairo_t* cr, int width, int height) { DrawCampaignSlide(cr, width, height, scene, kind); },
        sound);
}

// The campaign's slides draw each field small: from the ground shrunk once (wider than the
// largest place of a 1024-pixel slide), the armies' marks scaled with it.
constexpr int PlaceGroundWidth = 480;
TCampaignScene::TPlace PlaceOf(const TBattleOpening& o) {
    const double k = double(o.SmallGround.Width) / o.Ground.Width;
    TCampaignScene::TPlace place{o.Title, &o.SmallGround, o.Armies};
    for (TSlideScene::TMark& m : place.Armies)
        m.X *= k, m.Y *= k;
    return place;
}

// Cut-scene names share Data/WAV with the briefings: a name used twice would overwrite.
void ClaimName(std::set<std::string>& used, const std::string& name, const std::string& battle) {
    std::string key = UpperText(name);
    if (!used.insert(key).second)
        throw std::runtime_error(battle + ": the cut-scene or briefing name \"" + name +
                                 "\" is used twice (its files would overwrite each other)");
}

void WriteOpening(TSlideWriter& out, const std::vector<TBattleOpening>& all,
                  const TBattleOpening& o, const TOpeningSounds& sounds,
                  const std::string& campaignTitle) {
    WriteGameFile(out.Ctx, "Data/WAV/" + o.File + ".wav", MonoWave16(sounds.Briefing, BattleSoundRate));
    // Under the intro's picture, the orders: the briefing's last two lines.
    std::vector<std::string> orders(o.Description.end() -
                                        std::min<ptrdiff_t>(2, ptrdiff_t(o.Description.size())),
                                    o.Description.end());
    TSlideScene scene{o.Title, &o.Ground, o.Armies, orders};
    if (o.Next >= 0) {
        // The intro of a battle that leads on is also the campaign text played between it
        // and the next battle: the road from its field to the next one's.
        TCampaignScene road{campaignTitle, {PlaceOf(o), PlaceOf(all[size_t(o.Next)])}, "", o.RoadLines};
        WriteCampaignSlide(out, o.Control.Intro(), road, TSlideKind::Intro, sounds.Intro);
    } else {
        WriteSlide(out, o.Control.Intro(), scene, TSlideKind::Intro, sounds.Intro);
    }
    scene.Lines = {"The field is ours, and the Order's host is broken.",
                   "The Kingdom gives thanks."};
    WriteSlide(out, o.Control.WinMovie(), scene, TSlideKind::Victory, sounds.Win);
    scene.Lines = {"The field is lost. We fall back to gather our strength,",
                   "and the Order holds the land."};
    WriteSlide(out, o.Control.LossMovie(), scene, TSlideKind::Defeat, sounds.Loss);
}

} // namespace

void MakeBattles(const TMakeContext& ctx) {
    MakeTextTable(ctx, "Battle");
    const std::vector<TListedBattle> list = ReadBattleList(ReadContentLines(ctx, "dat/Battle.txt"));
    const std::vector<std::string>& shipped = BattleNames();
    const auto campaign = ReadCampaignText(ctx);
    const std::string campaignTitle = CampaignSection(campaign, "CAMPAIGN", 1, "the campaign's title")[0];

    std::vector<TBattleOpening> openings;
    std::set<std::string> used;
    for (const TListedBattle& b : list) {
        const std::string file = NumberedBattleName('P', b.Number, 's');
        if (std::find(shipped.begin(), shipped.end(), file) == shipped.end())
            throw std::runtime_error("dat/Battle.txt lists battle " + std::to_string(b.Number) +
                                     ", but " + file +
                                     " is not one of the battles the battlefields group makes");
        TBattle battle = LoadBattle(ctx.ContentDir, file);
        RequireSoundOrders("content/battles/" + battle.Name + ".map.txt", battle.Map);
        openings.push_back(ReadOpening(ctx, file, b.Name, battle));
        openings.back().Ground = WrittenGround(ctx, battle.Text.GroundSet);
    }

    // The campaign: every next battle a battle names, after a win or after a loss, is a
    // continuation battle P<nnn>k, written here with its map; it may lead on in turn.
    std::map<std::string, size_t> byFile;
    for (size_t i = 0; i < openings.size(); ++i)
        byFile[openings[i].File] = i;
    for (size_t i = 0; i < openings.size(); ++i) {
        for (int number : {openings[i].Control.NextBattleWin(), openings[i].Control.NextBattleLoss()}) {
            if (number <= 0) continue;
            const std::string file = NumberedBattleName('P', number, 'k');
            if (!byFile.count(file)) {
                TBattle battle = LoadContinuation(ctx, file, openings[i].File);
                RequireSoundOrders("content/battles/" + battle.Name + ".map.txt", battle.Map);
                const std::string map = battle.Text.MapName == "-" ? file : battle.Text.MapName;
                WriteGameFile(ctx, "Data/MAP/" + map + ".map", WriteMapFile(battle.Map));
                WriteGameFile(ctx, "Data/DAT/" + file + ".dat",
                              EncodeDataLines(ReadContentLines(ctx, "battles/" + file + ".txt")));
                byFile[file] = openings.size();
                openings.push_back(ReadOpening(ctx, file, battle.Text.Title, battle));
                openings.back().Ground = WrittenGround(ctx, battle.Text.GroundSet);
            }
            // The road leads to the battle that follows a win, else to the one after a loss.
            if (openings[i].Next < 0) {
                openings[i].Next = int(byFile.at(file));
                openings[i].RoadLines = CampaignSection(campaign, openings[i].File, 2,
                                                        "the road from " + openings[i].File + " on");
            }
        }
    }

    // The user battles: painted and written as the battlefields group does it, but into
    // User/, where the game looks for a player's own battles.
    for (const char* name : UserBattles) {
        TBattle battle = LoadBattle(ctx.ContentDir, name);
        RequireSoundOrders("content/battles/" + battle.Name + ".map.txt", battle.Map);
        TFieldPainter painter(battle);
        TBattleSprites sprites = MakeBattleSprites(battle, painter);
        CheckBattleText(battle, sprites.Text);
        WriteGameFile(ctx, std::string("User/") + name + ".map", WriteMapFile(battle.Map));
        WriteGameFile(
            ctx, std::string("User/") + name + ".dat",
            EncodeDataLines(ReadContentLines(ctx, std::string("battles/") + name + ".txt")));
        for (const TNamedSet& s : sprites.Sets)
            WriteSpriteSet(ctx, s.Name, s.Frames);
        openings.push_back(ReadOpening(ctx, name, battle.Text.Title, battle));
        openings.back().Ground = std::move(sprites.Sets.at(0).Frames.at(0));
    }

    for (const TCampaignEnd& end : CampaignEnds)
        ClaimName(used, end.Name, "the campaign");
    for (const TBattleOpening& o : openings) {
        ClaimName(used, o.File, o.File);
        for (const std::string& cut :
             {o.Control.Intro(), o.Control.WinMovie(), o.Control.LossMovie()})
            ClaimName(used, cut, o.File);
    }

    // The campaign's fields in the order they are fought: from each battle of the list
    // that leads on, along the road.
    std::vector<size_t> fought;
    for (size_t i = 0; i < list.size(); ++i) {
        if (openings[i].Next < 0) continue;
        for (size_t at = i; std::find(fought.begin(), fought.end(), at) == fought.end();) {
            fought.push_back(at);
            if (openings[at].Next < 0) break;
            at = size_t(openings[at].Next);
        }
    }
    if (fought.empty() || fought.size() > 4)
        throw std::runtime_error("the campaign's end shows its fields, 1 to 4, but the campaign has " +
                                 std::to_string(fought.size()));
    // The fields the campaign's slides show: the road's two ends and the fields fought.
    std::set<size_t> shown(fought.begin(), fought.end());
    for (size_t i = 0; i < openings.size(); ++i)
        if (openings[i].Next >= 0) shown.insert({i, size_t(openings[i].Next)});
    for (size_t i : shown)
        openings[i].SmallGround = ShrunkGround(openings[i].Ground, PlaceGroundWidth);

    std::vector<std::future<TOpeningSounds>> sounds;
    for (const TBattleOpening& o : openings)
        sounds.push_back(std::async(std::launch::async, [&o] { return MakeSounds(o); }));
    std::vector<std::future<std::vector<int16_t>>> endSounds;
    for (const TCampaignEnd& end : CampaignEnds) {
        const std::vector<std::string>& lines = CampaignSection(campaign, end.Name, 3, "the campaign's end");
        endSounds.push_back(std::async(std::launch::async, [&end, &lines] {
            return CampaignWave(end.Name, end.Sound, {lines[1], lines[2]});
        }));
    }
    MenuArt::TSession session;
    TSlideWriter out{ctx, {}};
    for (size_t i = 0; i < openings.size(); ++i)
        WriteOpening(out, openings, openings[i], sounds[i].get(), campaignTitle);
    for (size_t e = 0; e < std::size(CampaignEnds); ++e) {
        const std::vector<std::string>& lines = CampaignSection(campaign, CampaignEnds[e].Name, 3, "");
        TCampaignScene scene{campaignTitle, {}, lines[0], {lines[1], lines[2]}};
        for (size_t at : fought)
            scene.Places.push_back(PlaceOf(openings[at]));
        WriteCampaignSlide(out, CampaignEnds[e].Name, scene, CampaignEnds[e].Kind, endSounds[e].get());
    }

    // Every battle file of the folder as the game will follow it.
    const std::vector<std::string> faults = CheckBattleFiles(ctx.GameDir);
    if (!faults.empty()) {
        std::string all;
        for (const std::string& f : faults)
            all += "\n  " + f;
        throw std::runtime_error("the battles would fail in the game:" + all);
    }
}

std::vector<TSpriteSetInfo> BattleSpriteSets() {
    // The user battles' grounds, named by their texts: loaded at once, like the shipped ones.
    std::vector<TSpriteSetInfo> sets;
    TMakeContext ctx{"", std::string(VOSTRANE_CONTENT_DIR) + "/"};
    for (const char* name : UserBattles) {
        TBattleText t =
            ParseBattleText(ReadContentLines(ctx, std::string("battles/") + name + ".txt"),
                            std::string(name) + ".txt");
        sets.push_back({t.GroundSet, false});
        sets.push_back({t.ScenerySet, false});
        for (const TBackLine& l : t.Back)
            sets.push_back({l.Name, false});
        for (const TTargetLine& l : t.Targets)
            sets.push_back({l.Set, false});
    }
    return sets;
}
