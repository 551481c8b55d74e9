// Group "battles": the battle list and what each battle shows before and after it is fought.
//   Data/DAT/Battle.dat             the list (content/dat/Battle.txt, scrambled)
//   Data/WAV/<battle file>.wav      the briefing: the battle's [DESC] spoken over a drum bed
//   Data/JPG/<cut>-640/-800/-1024.jpg, Data/WAV/<cut>.wav
//                                   the slides of the cut-scenes its [CONTROL] names: the
//                                   intro, the closing one of a win and of a loss
//   User/Skirmish.map, .dat         the example of a battle of one's own (docs/making-a-battle.md),
//                                   with its ground Data/SEQ/Skirmish*.seq, briefing and slides
// The numbered battles' maps and grounds come from the battlefields group; their ground
// pictures, read back from Data/SEQ, are the places the slides show.
#include "common/MakeData.h"

#include "battlefields/Battlefield.h"
#include "battlefields/FieldSprites.h"
#include "battles/BattleControl.h"
#include "battles/BattleSlides.h"
#include "battles/BattleSounds.h"
#include "menus/MenuArt.h"
#include "movies/SlideFiles.h"

#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitUtils.h"

#include <algorithm>
#include <cstdlib>
#include <future>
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

// "P" + the number in at least three digits + "s", as the game names a battle's file.
std::string BattleFileOf(int number) {
    std::string digits = std::to_string(number);
    while (digits.size() < 3)
        digits = "0" + digits;
    return "P" + digits + "s";
}

// What the cut-scenes of one battle are made from.
struct TBattleOpening {
    std::string File;  // the battle file's name without extension
    std::string Title; // as the list shows it
    std::vector<std::string> Description;
    TBattleControl Control;
    TSequenceFrame Ground;
    std::vector<TSlideScene::TMark> Armies;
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
    return {BriefingWave(o.Description), IntroSting(o.Control.Intro()),
            ClosingSting(o.Control.WinMovie(), true), ClosingSting(o.Control.LossMovie(), false)};
}

void WriteSlide(const TMakeContext& ctx, const std::string& name, const TSlideScene& scene,
                TSlideKind kind, const std::vector<int16_t>& sound) {
    for (int width : SlideWidths) {
        MenuArt::TCanvas canvas(width, SlideHeight(width));
        DrawBattleSlide(canvas.Cr(), width, SlideHeight(width), scene, kind);
        WriteGameFile(ctx, "Data/JPG/" + name + "-" + std::to_string(width) + ".jpg",
                      EncodeJpeg(canvas.Surface()));
    }
    WriteGameFile(ctx, "Data/WAV/" + name + ".wav", MonoWave16(sound, BattleSoundRate));
}

// Cut-scene names share Data/WAV with the briefings: a name used twice would overwrite.
void ClaimName(std::set<std::string>& used, const std::string& name, const std::string& battle) {
    std::string key = UpperText(name);
    if (!used.insert(key).second)
        throw std::runtime_error(battle + ": the cut-scene or briefing name \"" + name +
                                 "\" is used twice (its files would overwrite each other)");
}

void WriteOpening(const TMakeContext& ctx, const TBattleOpening& o, const TOpeningSounds& sounds) {
    WriteGameFile(ctx, "Data/WAV/" + o.File + ".wav", MonoWave16(sounds.Briefing, BattleSoundRate));
    // Under the intro's picture, the orders: the briefing's last two lines.
    std::vector<std::string> orders(o.Description.end() -
                                        std::min<ptrdiff_t>(2, ptrdiff_t(o.Description.size())),
                                    o.Description.end());
    TSlideScene scene{o.Title, &o.Ground, o.Armies, orders};
    WriteSlide(ctx, o.Control.Intro(), scene, TSlideKind::Intro, sounds.Intro);
    scene.Lines = {"The field is ours, and the Order's host is broken.",
                   "The Kingdom gives thanks."};
    WriteSlide(ctx, o.Control.WinMovie(), scene, TSlideKind::Victory, sounds.Win);
    scene.Lines = {"The field is lost. We fall back to gather our strength,",
                   "and the Order holds the land."};
    WriteSlide(ctx, o.Control.LossMovie(), scene, TSlideKind::Defeat, sounds.Loss);
}

} // namespace

void MakeBattles(const TMakeContext& ctx) {
    MakeTextTable(ctx, "Battle");
    const std::vector<TListedBattle> list = ReadBattleList(ReadContentLines(ctx, "dat/Battle.txt"));
    const std::vector<std::string>& shipped = BattleNames();

    std::vector<TBattleOpening> openings;
    std::set<std::string> used;
    for (const TListedBattle& b : list) {
        const std::string file = BattleFileOf(b.Number);
        if (std::find(shipped.begin(), shipped.end(), file) == shipped.end())
            throw std::runtime_error("dat/Battle.txt lists battle " + std::to_string(b.Number) +
                                     ", but " + file +
                                     " is not one of the battles the battlefields group makes");
        TBattle battle = LoadBattle(ctx.ContentDir, file);
        openings.push_back(ReadOpening(ctx, file, b.Name, battle));
        openings.back().Ground = WrittenGround(ctx, battle.Text.GroundSet);
        if (openings.back().Control.NextBattleWin() != 0 ||
            openings.back().Control.NextBattleLoss() != 0)
            throw std::runtime_error(
                file + ": the battles of the list stand alone (next battles 0 and 0)");
    }

    // The user battles: painted and written as the battlefields group does it, but into
    // User/, where the game looks for a player's own battles.
    for (const char* name : UserBattles) {
        TBattle battle = LoadBattle(ctx.ContentDir, name);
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

    for (const TBattleOpening& o : openings) {
        ClaimName(used, o.File, o.File);
        for (const std::string& cut :
             {o.Control.Intro(), o.Control.WinMovie(), o.Control.LossMovie()})
            ClaimName(used, cut, o.File);
    }

    std::vector<std::future<TOpeningSounds>> sounds;
    for (const TBattleOpening& o : openings)
        sounds.push_back(std::async(std::launch::async, [&o] { return MakeSounds(o); }));
    MenuArt::TSession session;
    for (size_t i = 0; i < openings.size(); ++i)
        WriteOpening(ctx, openings[i], sounds[i].get());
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
