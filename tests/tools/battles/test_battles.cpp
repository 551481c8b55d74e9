// The battles group's files as the game will read them: the battle list, every battle's
// control section and the slides it names, the spoken briefings, and the user battle in
// User/; and the checks that keep a broken battle text or a missing espeak-ng from shipping.
#include "SoundCheck.h"
#include "TempFolder.h"
#include "battles/BattleControl.h"
#include "battles/BattleFilesCheck.h"
#include "battles/BattleOrders.h"
#include "battlefields/Battlefield.h"
#include "movies/Speech.h"

#include "battlefield/MapFile.h"
#include "data/UnitCrypt.h"
#include "platform/WaveFile.h"
#include "sprites/SequenceFile.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string Game(const std::string& relative) {
    return std::string(BATTLES_GAME_DIR) + "/" + relative;
}

std::vector<std::string> DatLines(const std::string& relative) {
    std::vector<std::string> lines;
    EXPECT_EQ(DecodeDataLines(TTempFolder::Read(Game(relative)), lines), 0) << relative;
    return lines;
}

struct TBattleEntry {
    int Number;
    std::string Name;
};

// Battle.dat as the battle list reads it: trimmed lines, "!" comments, number and name.
std::vector<TBattleEntry> BattleList() {
    std::vector<TBattleEntry> list;
    for (std::string line : DatLines("Data/DAT/Battle.dat")) {
        while (!line.empty() && line.front() == ' ')
            line.erase(line.begin());
        if (line.empty() || line[0] == '!') continue;
        size_t comma = line.find(',');
        EXPECT_NE(comma, std::string::npos) << line;
        std::string name = line.substr(comma + 1);
        while (!name.empty() && name.front() == ' ')
            name.erase(name.begin());
        list.push_back({std::atoi(line.substr(0, comma).c_str()), name});
    }
    return list;
}

std::string BattleFile(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "P%03ds", number);
    return name;
}

// The campaign's continuation battles in the data folder: P<nnn>k.dat, sorted.
std::vector<std::string> ContinuationBattles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Game("Data/DAT"))) {
        const std::string name = e.path().filename().string();
        if (name.size() == 9 && name[0] == 'P' && name.substr(4) == "k.dat")
            names.push_back(name.substr(0, 5));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every battle that can be played: the numbered ones by their data files, the campaign's
// continuations, then the user battles, with the folder their files are read from.
struct TPlayable {
    std::string Folder, File;
};
std::vector<TPlayable> Playable() {
    std::vector<TPlayable> all;
    for (const TBattleEntry& b : BattleList())
        all.push_back({"Data/DAT/", BattleFile(b.Number)});
    for (const std::string& k : ContinuationBattles())
        all.push_back({"Data/DAT/", k});
    all.push_back({"User/", "Skirmish"});
    return all;
}

TEST(BattleList, ListsExactlyTheShippedBattlesWhoseFilesExist) {
    std::vector<TBattleEntry> list = BattleList();
    ASSERT_EQ(list.size(), 3u);
    const char* names[] = {"The Ford on the Wkra", "The Wooded Ridge", "The Castle by the Lake"};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].Number, int(i) + 1);
        EXPECT_EQ(list[i].Name, names[i]);
        const std::string file = BattleFile(list[i].Number);
        EXPECT_TRUE(fs::is_regular_file(Game("Data/DAT/" + file + ".dat"))) << file;
        EXPECT_TRUE(fs::is_regular_file(Game("Data/MAP/" + file + ".map"))) << file;
    }
}

// The user battles by the game's rule: NAME.map with NAME.dat beside it in User/.
TEST(BattleList, TheUserBattleIsListedByTheRuleAndItsMapHoldsBothArmies) {
    std::set<std::string> listed;
    for (const auto& e : fs::directory_iterator(Game("User"))) {
        std::string name = e.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".map" &&
            fs::is_regular_file(Game("User/" + name.substr(0, name.size() - 4) + ".dat")))
            listed.insert(name.substr(0, name.size() - 4));
    }
    EXPECT_EQ(listed, std::set<std::string>{"Skirmish"});

    MapFileData map = ReadMapFile(TTempFolder::Read(Game("User/Skirmish.map")));
    std::set<int> sides;
    for (const MapHexValue& v : map.StartViews)
        sides.insert(v.Value);
    EXPECT_EQ(sides, (std::set<int>{1, 2}));
    // Kingdom types are 1..12, the Order's 13..24 (content/dat/Active.txt).
    int kingdom = 0, order = 0;
    for (const MapUnitRecord& u : map.Units)
        (u.TypeNumber <= 12 ? kingdom : order) += u.Strength > 0;
    EXPECT_GE(kingdom, 3);
    EXPECT_GE(order, 3);
    // Its ground set is in the game's sprite folder, where the ground loader finds it.
    bool inGround = false, found = false;
    for (const std::string& line : DatLines("User/Skirmish.dat")) {
        if (line == "[GROUND]") inGround = true;
        if (!inGround || line.empty() || line[0] == '!' || line[0] == '[') continue;
        std::string set = line.substr(0, line.find(','));
        EXPECT_TRUE(fs::is_regular_file(Game("Data/SEQ/" + set + ".seq"))) << set;
        EXPECT_TRUE(fs::is_regular_file(Game("Data/SEQ/" + set + "Scenery.seq"))) << set;
        found = true;
        break;
    }
    EXPECT_TRUE(found);
}

// The JPEG's size, or 0 x 0 when libjpeg-turbo cannot read its header.
std::pair<int, int> JpegSize(const std::vector<uint8_t>& bytes) {
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, colour = 0;
    if (tjDecompressHeader3(tj, bytes.data(), (unsigned long)bytes.size(), &w, &h, &sub, &colour) !=
        0)
        w = h = 0;
    tjDestroy(tj);
    return {w, h};
}

TEST(BattleControl, EveryBattleReadsSixLinesAndItsCutScenesHaveEverySlideFile) {
    for (const TPlayable& b : Playable()) {
        SCOPED_TRACE(b.File);
        TBattleControl control;
        ASSERT_NO_THROW(control = ReadBattleControl(DatLines(b.Folder + b.File + ".dat"), b.File));
        ASSERT_EQ(control.Lines.size(), 6u);
        EXPECT_EQ(control.Lines[0][0], "1.0");
        // 0 stands alone, -1 and -2 end the campaign, a number leads on.
        EXPECT_GE(control.NextBattleWin(), -2);
        EXPECT_GE(control.NextBattleLoss(), -2);
        EXPECT_EQ(control.Lines[3], (std::vector<std::string>{"0.1", "0.15"}));
        for (const std::string& cut : {control.Intro(), control.WinMovie(), control.LossMovie()}) {
            SCOPED_TRACE(cut);
            EXPECT_NE(cut, b.File); // else its wave would be the briefing's
            for (int width : {640, 800, 1024})
                EXPECT_EQ(JpegSize(TTempFolder::Read(
                              Game("Data/JPG/" + cut + "-" + std::to_string(width) + ".jpg"))),
                          std::make_pair(width, width * 3 / 4));
            TWaveImage wave;
            std::vector<uint8_t> bytes = TTempFolder::Read(Game("Data/WAV/" + cut + ".wav"));
            EXPECT_TRUE(ParseWave(bytes, wave));
        }
    }
}

// The briefing as the sound device reads it: mono 16-bit PCM, spoken words well above
// the bed, and about as long as a slowed voice takes for the text.
TEST(Briefings, EveryBattleHasASpokenBriefingOfSensibleLengthAndLevel) {
    for (const TPlayable& b : Playable()) {
        SCOPED_TRACE(b.File);
        std::vector<uint8_t> bytes = TTempFolder::Read(Game("Data/WAV/" + b.File + ".wav"));
        TWaveImage image;
        ASSERT_TRUE(ParseWave(bytes, image));
        EXPECT_EQ(image.Format.Channels, 1);
        EXPECT_EQ(image.Format.BitsPerSample, 16);
        SoundCheck::TSound s;
        s.Format = image.Format;
        s.Channels.resize(1);
        for (size_t i = 0; i + 1 < image.Data.size(); i += 2)
            s.Channels[0].push_back(float(int16_t(image.Data[i] | image.Data[i + 1] << 8)) /
                                    32768.0f);
        SoundCheck::TLevels levels = SoundCheck::Measure(s);
        EXPECT_NEAR(levels.PeakDb, -3, 0.5);
        EXPECT_EQ(levels.Clipped, 0u);
        EXPECT_LT(levels.LastAbs, 0.01);

        size_t words = 0;
        for (const std::string& line : ReadBattleDescription(DatLines(b.Folder + b.File + ".dat")))
            for (size_t i = 0; i < line.size(); ++i)
                words += line[i] != ' ' && (i == 0 || line[i - 1] == ' ');
        ASSERT_GT(words, 20u);
        // espeak-ng at 132 words a minute with pauses: 0.35 to 0.7 s a word, and the bed's ends.
        EXPECT_GT(s.Seconds(), words * 0.35 + 2) << words << " words";
        EXPECT_LT(s.Seconds(), words * 0.7 + 5) << words << " words";

        // The voice carries: the spoken middle is far louder than the bed alone at the start.
        const double rate = image.Format.SamplesPerSec;
        double bed = SoundCheck::RmsDb(s.Channels[0], size_t(0.6 * rate), size_t(0.8 * rate));
        double voice = SoundCheck::RmsDb(s.Channels[0], s.Frames() / 4, s.Frames() / 2);
        EXPECT_GT(voice, -30);
        EXPECT_GT(voice - bed, 12) << "voice " << voice << " dB, bed " << bed << " dB";
    }
}

// ---- The battlefield a player meets ----

// The ground set a battle text names in its [GROUND] section.
std::string GroundSetOf(const TPlayable& b) {
    bool inGround = false;
    for (std::string line : DatLines(b.Folder + b.File + ".dat")) {
        while (!line.empty() && line.front() == ' ')
            line.erase(line.begin());
        if (line == "[GROUND]") inGround = true;
        if (!inGround || line.empty() || line[0] == '!' || line[0] == '[') continue;
        std::string set = line.substr(0, line.find(','));
        while (!set.empty() && set.back() == ' ')
            set.pop_back();
        return set;
    }
    return {};
}

// Every ground the game ships covers the largest battle screen, 1024 x 768, in the whole
// tiles the game measures it by: no battle shows a band beside its ground.
TEST(Battlefields, EveryShippedGroundCoversTheLargestScreen) {
    for (const TPlayable& b : Playable()) {
        SCOPED_TRACE(b.File);
        const std::string set = GroundSetOf(b);
        ASSERT_FALSE(set.empty());
        std::vector<TSequenceFrame> frames;
        std::string error;
        ASSERT_TRUE(DecodeSequenceFile(TTempFolder::Read(Game("Data/SEQ/" + set + ".seq")), frames, error))
            << set << ": " << error;
        ASSERT_FALSE(frames.empty());
        EXPECT_GE(frames[0].Width / 64 * 64, 1024) << set << " is " << frames[0].Width << " wide";
        EXPECT_GE(frames[0].Height / 48 * 48, 768) << set << " is " << frames[0].Height << " high";
        // The grid lies on the ground: its last hexes end inside the picture.
        MapFileData map = ReadMapFile(TTempFolder::Read(Game((b.Folder == "User/" ? "User/" : "Data/MAP/") + b.File + ".map")));
        EXPECT_LE(map.OriginX + map.Columns * 48 + 24, frames[0].Width);
        EXPECT_LE(map.OriginY + map.Rows * 36 + 12, frames[0].Height);
    }
}

// The sides of the map file's records: unit types 1..12 are the Kingdom's (side 1),
// 13..24 the Order's; leader type 1 is the Kingdom's marshal, 2 the Order's master
// (content/dat/Active.txt).
int UnitSide(const MapUnitRecord& u) { return u.TypeNumber <= 12 ? 1 : 2; }
int LeaderSide(const MapUnitRecord& u) { return u.TypeNumber == 1 ? 1 : 2; }

// The deployment zones agree with the armies: each side's army stands inside its own
// zone, so the zone the deployment view outlines is where the army is; and the reserve,
// which only the player (side 1) deploys, holds no unit of the other side and finds free
// hexes of its zone.
TEST(Battlefields, EachArmyStandsInsideItsSidesZone) {
    for (const TPlayable& b : Playable()) {
        SCOPED_TRACE(b.File);
        MapFileData map = ReadMapFile(TTempFolder::Read(Game((b.Folder == "User/" ? "User/" : "Data/MAP/") + b.File + ".map")));
        std::map<std::pair<int, int>, int> zone;
        for (const MapHexValue& z : map.Zones)
            zone[{z.Column, z.Row}] = z.Value;
        std::set<std::pair<int, int>> occupied;
        auto expectInZone = [&](const MapUnitRecord& u, int side, const char* what) {
            if (u.Strength <= 0) return; // a corpse lies where it fell
            occupied.insert({u.Column, u.Row});
            const auto it = zone.find({u.Column, u.Row});
            EXPECT_TRUE(it != zone.end() && it->second == side)
                << what << " " << u.Name.Text() << " of side " << side << " stands at " << u.Column << ","
                << u.Row << ", outside its zone";
        };
        size_t armies[3] = {0, 0, 0};
        for (const MapUnitRecord& u : map.Units) {
            expectInZone(u, UnitSide(u), "unit");
            ++armies[UnitSide(u)];
        }
        for (const MapUnitRecord& u : map.Leaders)
            expectInZone(u, LeaderSide(u), "leader");
        EXPECT_GE(armies[1], 3u);
        EXPECT_GE(armies[2], 3u);
        size_t reserve = 0;
        for (const MapUnitRecord& u : map.ReserveUnits) {
            EXPECT_EQ(UnitSide(u), 1) << u.Name.Text() << ": a reserve nobody deploys";
            ++reserve;
        }
        for (const MapUnitRecord& u : map.ReserveLeaders)
            EXPECT_EQ(LeaderSide(u), 1) << u.Name.Text() << ": a reserve nobody deploys";
        size_t free = 0;
        for (const auto& [hex, side] : zone)
            free += side == 1 && !occupied.count(hex);
        EXPECT_GE(free, reserve) << "room in the zone for every reserve unit";
    }
}

// ---- The checks of a battle text ----

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

const char* const GoodLines = "1.0, 3, 12\n"
                              "1500, 1000, 16, 2000, 24, 1500, 10, 200, 50, 800, 1, 0, 0\n"
                              "Ford, FordWin, FordLoss\n"
                              "0.1, 0.15\n"
                              "1, 1, 1, 1, 1, 1, 1, 1, 1, 1\n"
                              "1, 1, 1, 1, 1, 1, 1, 1, 1, 1\n";

TEST(BattleControl, ReadsTheSectionAsTheGameDoes) {
    // Comments and empty lines before line 1 are skipped, the marker is found in any case
    // and the names keep theirs.
    TBattleControl c = ReadBattleControl(
        Lines(std::string("[GROUND]\nx\n[END]\n! notes\n  [control]  \n\n! more\n") + GoodLines +
              "[END]"),
        "t");
    EXPECT_EQ(c.Intro(), "Ford");
    EXPECT_EQ(c.WinMovie(), "FordWin");
    EXPECT_EQ(c.LossMovie(), "FordLoss");
    EXPECT_EQ(c.Lines[1].size(), 13u);
}

TEST(BattleControl, RejectsWhatTheGameWouldMisread) {
    struct TCase {
        const char* Why;
        std::string Text;
        const char* Message;
    };
    const std::string good = GoodLines;
    auto replaceLine = [&](int n, const std::string& with) {
        std::vector<std::string> l = Lines(good);
        l[size_t(n)] = with;
        std::string out = "[CONTROL]\n";
        for (const std::string& s : l)
            out += s + "\n";
        return out + "[END]\n";
    };
    const TCase cases[] = {
        {"no section", "[GROUND]\n[END]\n", "no [CONTROL] section"},
        {"a comment between the lines",
         "[CONTROL]\n1.0, 3, 12\n! income\n" + good.substr(good.find('\n') + 1),
         "line 2 of [CONTROL] is missing"},
        {"an empty line between the lines", replaceLine(4, ""), "line 5 of [CONTROL] is missing"},
        {"cut short by [END]", "[CONTROL]\n1.0, 3, 12\n[END]\n", "[END] after 1 of the six lines"},
        {"cut short by the end of the text", "[CONTROL]\n1.0, 3, 12\n",
         "ends after 1 of its six lines"},
        {"a field too few",
         replaceLine(1, "1500, 1000, 16, 2000, 24, 1500, 10, 200, 50, 800, 1, 0"),
         "has 12 fields, not 13"},
        {"a real where an integer goes",
         replaceLine(1, "1500.5, 1000, 16, 2000, 24, 1500, 10, 200, 50, 800, 1, 0, 0"),
         "is not an integer"},
        {"a typing error in a factor", replaceLine(4, "1, 1, 1, 1, 1,1, 1, 1, 1, 0.9o"),
         "is not a number"},
        {"two signs before an integer",
         replaceLine(1, "+-1500, 1000, 16, 2000, 24, 1500, 10, 200, 50, 800, 1, 0, 0"),
         "is not an integer"},
        {"an infinite factor", replaceLine(3, "inf, 0.15"), "is not a number"},
        {"a factor beyond a single", replaceLine(3, "0.1, 1e39"), "is not a number"},
        {"a hexadecimal real", replaceLine(3, "0x1p-3, 0.15"), "is not a number"},
        {"a cut-scene without a name", replaceLine(2, "Ford, , FordLoss"),
         "cut-scene 2 has no name"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        try {
            ReadBattleControl(Lines(c.Text), "t.txt");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("t.txt", 0), 0u) << e.what();
        }
    }
}

TEST(BattleControl, TheBriefingKeepsInnerEmptyLinesAndEndsAtTheNextSection) {
    std::vector<std::string> d = ReadBattleDescription(
        Lines("[DESC]\n! comment\nFirst line\n\n  Second line  \n\n[SMOKE]\n1, 2\n"));
    EXPECT_EQ(d, (std::vector<std::string>{"First line", "", "Second line"}));
}

// Without espeak-ng the briefing cannot be made: mkdata stops and says what to install.
TEST(Speech, AMissingEspeakIsAClearError) {
    const char* old = std::getenv("PATH");
    std::string saved = old ? old : "";
    TTempFolder empty;
    setenv("PATH", empty.Path("").c_str(), 1);
    try {
        Speak("Hold the ford.", TVoice{}, 22050);
        ADD_FAILURE() << "spoke without espeak-ng";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("install the Debian package espeak-ng"),
                  std::string::npos)
            << e.what();
    }
    setenv("PATH", saved.c_str(), 1);
}

// Text that looks like an option is spoken, not obeyed: it reaches espeak-ng in a file.
TEST(Speech, TextIsNeverReadAsAnOption) {
    std::vector<int16_t> spoken = Speak("--help -w /tmp/x; rm -rf /", TVoice{}, 22050);
    EXPECT_GT(spoken.size(), 22050u / 2);
    EXPECT_FALSE(fs::exists("/tmp/x"));
}

// ---- The campaign ----

// A slide or video of the cut-scene, as the movie player looks for part 0.
bool CutScenePlayable(const std::string& name) {
    if (fs::is_regular_file(Game("Data/MOV/" + name + ".avi"))) return true;
    for (int width : {640, 800, 1024})
        if (JpegSize(TTempFolder::Read(Game("Data/JPG/" + name + "-" + std::to_string(width) + ".jpg"))) !=
            std::make_pair(width, width * 3 / 4))
            return false;
    const std::vector<uint8_t> bytes = TTempFolder::Read(Game("Data/WAV/" + name + ".wav"));
    TWaveImage wave;
    return ParseWave(bytes, wave);
}

// The map file a battle text names on the first line of its [MAP] ("-": its own name).
std::string MapFileOf(const std::string& file) {
    std::vector<std::string> lines = DatLines("Data/DAT/" + file + ".dat");
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "[MAP]") {
            std::string name = lines[i + 1].substr(0, lines[i + 1].find(','));
            return (name == "-" ? file : name) + ".map";
        }
    return {};
}

// The campaign played from its first battle, won every time: each battle's file, map and
// closing cut-scene are there, the campaign text leads to the next battle's file, whose map
// holds the other side's army and a deployment zone for the army carried over, and the
// road ends with the campaign won ("WWin") within a few battles. Lost at any step, it ends
// with "WLose" or goes on to a battle that exists.
TEST(Campaign, TheChainFromTheFirstBattleReachesItsEndWithEveryFilePresent) {
    std::string file = "P001s";
    std::set<std::string> seen;
    int fought = 0;
    for (;; ++fought) {
        SCOPED_TRACE(file);
        ASSERT_LT(fought, 10) << "the campaign never ends";
        ASSERT_TRUE(seen.insert(file).second) << "the campaign comes back to " << file;
        ASSERT_TRUE(fs::is_regular_file(Game("Data/DAT/" + file + ".dat")));
        const std::string map = MapFileOf(file);
        ASSERT_FALSE(map.empty());
        ASSERT_TRUE(fs::is_regular_file(Game("Data/MAP/" + map))) << map;
        const TBattleControl control = ReadBattleControl(DatLines("Data/DAT/" + file + ".dat"), file);
        const int win = control.NextBattleWin(), loss = control.NextBattleLoss();
        const bool goesOn = control.Lines[1][10] != "0";

        // Lost here: the campaign's end, or a next battle that is there.
        if (loss > 0 && goesOn) {
            EXPECT_TRUE(fs::is_regular_file(Game("Data/DAT/" + NumberedBattleName('P', loss, 'k') + ".dat")));
            EXPECT_TRUE(CutScenePlayable(control.LossMovie()));
        } else {
            EXPECT_TRUE(CutScenePlayable(loss == -2 ? "WTie" : "WLose"));
        }

        if (win == -1 || win == -2) {
            EXPECT_TRUE(CutScenePlayable(win == -1 ? "WWin" : "WTie"));
            break;
        }
        ASSERT_GT(win, 0) << "a battle of the campaign that stands alone when won";
        EXPECT_TRUE(CutScenePlayable(control.WinMovie()));
        EXPECT_TRUE(CutScenePlayable(control.Intro())) << "the campaign text on the way";
        file = NumberedBattleName('P', win, 'k');

        // The next battle's map: the Order's army to fight, and a zone of the Kingdom
        // wide enough for the whole army the battle before can carry over.
        const MapFileData next = ReadMapFile(TTempFolder::Read(Game("Data/MAP/" + MapFileOf(file))));
        const MapFileData before = ReadMapFile(TTempFolder::Read(Game("Data/MAP/" + map)));
        size_t carried = 0, zone = 0, enemies = 0;
        for (const auto* list : {&before.Units, &before.Leaders, &before.ReserveUnits, &before.ReserveLeaders})
            for (const MapUnitRecord& u : *list)
                carried += u.CarryOver && (list == &before.Leaders || list == &before.ReserveLeaders ? LeaderSide(u) : UnitSide(u)) == 1;
        for (const MapShop& s : before.Shops)
            carried += s.ShopId == 1 ? 2 : 0; // room for a few units bought in the camp
        for (const MapHexValue& z : next.Zones)
            zone += z.Value == 1;
        for (const MapUnitRecord& u : next.Units)
            enemies += UnitSide(u) == 2 && u.Strength > 0;
        EXPECT_GE(zone, carried + next.Units.size()) << "the Kingdom's zone of " << file;
        EXPECT_GE(enemies, 5u) << file;
    }
    EXPECT_GE(fought, 1) << "the first battle leads on";
}

// The campaign's own slides as the sound device reads their waves: the road between two
// battles and the three ends, each music with its lines spoken over it, at the level of
// the other slides and ending in silence; the voice comes in after the music's first
// phrase, so the middle of the wave is far louder than silence.
TEST(Campaign, TheCampaignSlidesWavesCarryMusicAndVoiceAtTheSlidesLevel) {
    for (const char* name : {"Ford", "Pursuit", "WWin", "WLose", "WTie"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = TTempFolder::Read(Game(std::string("Data/WAV/") + name + ".wav"));
        TWaveImage image; // views the bytes
        ASSERT_TRUE(ParseWave(bytes, image));
        ASSERT_EQ(image.Format.Channels, 1);
        ASSERT_EQ(image.Format.BitsPerSample, 16);
        SoundCheck::TSound s;
        s.Format = image.Format;
        s.Channels.resize(1);
        for (size_t i = 0; i + 1 < image.Data.size(); i += 2)
            s.Channels[0].push_back(float(int16_t(image.Data[i] | image.Data[i + 1] << 8)) / 32768.0f);
        const SoundCheck::TLevels levels = SoundCheck::Measure(s);
        EXPECT_NEAR(levels.PeakDb, -3, 0.5);
        EXPECT_EQ(levels.Clipped, 0u);
        EXPECT_LT(levels.LastAbs, 0.01);
        // Two lines spoken after a 2.4 s phrase outlast the music alone (9 s at the most),
        // and take no minute.
        EXPECT_GT(s.Seconds(), 10.0);
        EXPECT_LT(s.Seconds(), 30.0);
        const double rate = image.Format.SamplesPerSec;
        EXPECT_GT(SoundCheck::RmsDb(s.Channels[0], size_t(3.0 * rate), size_t(2.0 * rate)), -30);
    }
}

// mkdata's check of a game folder names each piece a battle would miss in the game.
TEST(BattleFilesCheck, NamesTheMissingMapCutSceneAndNextBattle) {
    const std::string control = "[CONTROL]\n1.0, 3, 12\n"
                                "1500, 1000, 16, 2000, 24, 1500, 10, 200, 50, 800, %GOESON%, %WIN%, %LOSS%\n"
                                "Ford, FordWin, FordLoss\n0.1, 0.15\n"
                                "1, 1, 1, 1, 1, 1, 1, 1, 1, 1\n1, 1, 1, 1, 1, 1, 1, 1, 1, 1\n[END]\n";
    struct TCase {
        const char* Why;
        std::string GoesOn, Win, Loss;
        std::vector<std::string> Missing; // files taken away
        std::vector<std::string> Faults;  // what the check must say, in order (empty: sound)
    };
    const TCase cases[] = {
        {"a sound campaign", "0", "2", "-1", {}, {}},
        {"a battle that stands alone", "1", "0", "0", {"Data/DAT/P002k.dat", "Data/JPG/WWin-800.jpg"}, {}},
        {"its map is missing", "0", "2", "-1", {"Data/MAP/P001s.map"},
         {"Data/DAT/P001s.dat: its map file Data/MAP/P001s.map is missing"}},
        {"the next battle is missing", "0", "2", "-1", {"Data/DAT/P002k.dat"},
         {"Data/DAT/P001s.dat: its next battle Data/DAT/P002k.dat is missing"}},
        {"a slide's picture for one width is missing", "1", "0", "0", {"Data/JPG/FordWin-1024.jpg"},
         {"Data/DAT/P001s.dat: the cut-scene \"FordWin\" (after a win)",
          "Data/DAT/P001s.dat: the cut-scene \"FordWin\" (played after a win)"}},
        {"the campaign's end is missing", "0", "2", "-1", {"Data/WAV/WLose.wav"},
         {"Data/DAT/P001s.dat: the cut-scene \"WLose\" (played after a loss)"}},
        {"a battle that does not go on ends with WLose", "0", "0", "0", {"Data/JPG/WLose-640.jpg"},
         {"Data/DAT/P001s.dat: the cut-scene \"WLose\" (played after a loss)"}},
        {"a tie", "1", "-2", "3", {"Data/WAV/WTie.wav", "Data/DAT/P003k.dat"},
         {"Data/DAT/P001s.dat: the cut-scene \"WTie\" (played after a win)",
          "Data/DAT/P001s.dat: its next battle Data/DAT/P003k.dat is missing"}},
        {"a number that is neither", "0", "-3", "0", {},
         {"Data/DAT/P001s.dat: the next battle -3 is neither a battle nor an end"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        TTempFolder game;
        std::string text = control;
        for (auto [key, value] : {std::pair{"%GOESON%", c.GoesOn}, {"%WIN%", c.Win}, {"%LOSS%", c.Loss}})
            text.replace(text.find(key), std::string(key).size(), value);
        auto battle = [&](const std::string& name, const std::string& section) {
            std::vector<std::string> lines = Lines("[MAP]\n-\nA title, 3000, FX, FX\n[END]\n" + section);
            game.Write("Data/DAT/" + name + ".dat", EncodeDataLines(lines));
            game.Write("Data/MAP/" + name + ".map", std::string("map"));
        };
        battle("P001s", text);
        std::string alone = control;
        for (auto [key, value] : {std::pair{"%GOESON%", "1"}, {"%WIN%", "0"}, {"%LOSS%", "0"}})
            alone.replace(alone.find(key), std::string(key).size(), value);
        alone.replace(alone.find("Ford, FordWin, FordLoss"), 23, "Ridge, RidgeWin, RidgeLoss");
        battle("P002k", alone);
        battle("P003k", alone);
        for (const char* cut : {"Ford", "FordWin", "FordLoss", "Ridge", "RidgeWin", "RidgeLoss", "WWin", "WLose", "WTie"}) {
            for (const char* width : {"-640", "-800", "-1024"})
                game.Write(std::string("Data/JPG/") + cut + width + ".jpg", std::string("jpeg"));
            game.Write(std::string("Data/WAV/") + cut + ".wav", std::string("wave"));
        }
        for (const std::string& gone : c.Missing)
            fs::remove(game.Path(gone));
        const std::vector<std::string> faults = CheckBattleFiles(game.Path("") + "/");
        ASSERT_EQ(faults.size(), c.Faults.size()) << (faults.empty() ? "" : faults[0]);
        for (size_t i = 0; i < faults.size(); ++i)
            EXPECT_EQ(faults[i].rfind(c.Faults[i], 0), 0u) << faults[i];
    }
}

// A continuation battle named by its number as the game names the file it loads.
TEST(BattleFilesCheck, NumberedBattleNamesAsTheGameMakesThem) {
    EXPECT_EQ(NumberedBattleName('P', 2, 'k'), "P002k");
    EXPECT_EQ(NumberedBattleName('K', 12, 'k'), "K012k");
    EXPECT_EQ(NumberedBattleName('K', 123, 'k'), "K123k");
    EXPECT_EQ(NumberedBattleName('P', 1234, 's'), "P1234s");
}

// ---- The computer's orders ----

using fields::THex;

// A 4 x 3 grid whose every hex is open but a pond at 2,2 (exits 00, and none of its
// neighbours leads into it) and a closed-in hex at 4,3 (it may be left, but nothing leads in).
MapFileData OrdersGrid() {
    MapFileData map;
    map.Columns = 4;
    map.Rows = 3;
    map.Exits.assign(12, 0x3F);
    auto at = [&](THex h) -> int32_t& { return map.Exits[size_t(h.Row) * 4 + size_t(h.Column)]; };
    for (THex shut : {THex{1, 1}, THex{3, 2}})
        for (int d = 1; d <= 6; ++d) {
            const THex n = fields::TBattle::Neighbour(shut, d);
            if (n.Column >= 0 && n.Row >= 0 && n.Column < 4 && n.Row < 3)
                at(n) &= ~(1 << ((d + 2) % 6)); // the neighbour's exit back towards it
        }
    at({1, 1}) = 0;
    return map;
}

TEST(BattleOrders, TheCheckNamesEveryOrderTheComputerWouldMisread) {
    struct TCase {
        const char* What;
        std::vector<MapUnitOrder> Orders; // from, column, row, radius
        const char* Fault;                // the start of the fault's reason, "" none
    };
    const TCase cases[] = {
        {"no orders", {}, ""},
        {"a march, spent on arrival", {{1, 3, 1, 0}}, ""},
        {"a zone held until a release", {{1, 3, 1, 2}, {12, 3, 1, -1}}, ""},
        {"hold, then another hex, then release", {{1, 1, 1, 0}, {8, 3, 3, 1}, {20, 3, 3, -1}}, ""},
        {"a release's hex in the pond is never followed", {{1, 3, 1, 0}, {5, 2, 2, -1}}, ""},
        {"the widest zone", {{1, 1, 1, 7}}, ""},
        {"turn 0", {{0, 3, 1, 0}}, "its turn is not one of 1..999"},
        {"turn 1000", {{1000, 3, 1, 0}}, "its turn is not one of 1..999"},
        {"the same turn twice", {{4, 3, 1, 0}, {4, 1, 1, -1}}, "its turn is not after the order before it"},
        {"turns going back", {{9, 3, 1, 0}, {3, 1, 1, -1}}, "its turn is not after the order before it"},
        {"radius -2", {{1, 3, 1, -2}}, "the radius is neither -1 (release) nor 0..7"},
        {"a zone wider than the grid", {{1, 3, 1, 8}}, "the radius is neither -1 (release) nor 0..7"},
        {"column 5", {{1, 5, 1, 0}}, "the hex lies off the 4 x 3 grid"},
        {"row 0", {{1, 1, 0, 1}}, "the hex lies off the 4 x 3 grid"},
        {"a release off the grid", {{1, 3, 1, 0}, {9, 0, 0, -1}}, "the hex lies off the 4 x 3 grid"},
        {"the pond", {{1, 2, 2, 1}}, "no unit can stand on the hex"},
        {"the closed-in hex", {{1, 4, 3, 0}}, "no unit can stand on the hex"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        MapFileData map = OrdersGrid();
        map.Units.resize(2);
        map.Units[1].Name.SetText("Foot");
        map.Units[1].Orders = c.Orders;
        const std::vector<std::string> faults = CheckUnitOrders(map);
        if (*c.Fault == 0) {
            EXPECT_TRUE(faults.empty()) << faults[0];
            continue;
        }
        ASSERT_EQ(faults.size(), 1u) << faults[0];
        // The unit by its place and name, the order by its place and fields.
        const std::string lead = "unit 2 \"Foot\", order ";
        EXPECT_EQ(faults[0].rfind(lead, 0), 0u) << faults[0];
        EXPECT_NE(faults[0].find("): " + std::string(c.Fault)), std::string::npos) << faults[0];
    }
}

TEST(BattleOrders, AListThatChangesWithTheTurnMustEndWithARelease) {
    // The computer spends the last order of a list when the unit holds or reaches its zone:
    // here the march to 3,3 would be lost when the unit first stood on 1,1.
    MapFileData map = OrdersGrid();
    map.Units.resize(1);
    map.Units[0].Name.SetText("Knights");
    map.Units[0].Orders = {{1, 1, 1, 0}, {8, 3, 3, 1}};
    std::vector<std::string> faults = CheckUnitOrders(map);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "unit 1 \"Knights\": its last order is not a release (radius=-1); the computer "
                         "spends the last order when the unit reaches an earlier one");
    // Every fault of the map is named, and mkdata stops with all of them under the text's name.
    map.Units[0].Orders.push_back({20, 9, 9, -1});
    map.Units.push_back(map.Units[0]);
    map.Units[1].Orders = {{1, 2, 2, 0}};
    faults = CheckUnitOrders(map);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("unit 1 \"Knights\", order 3 (from=20 hex=9,9 radius=-1): the hex lies off"),
              std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("unit 2 \"Knights\", order 1 (from=1 hex=2,2 radius=0): no unit can stand"),
              std::string::npos) << faults[1];
    try {
        RequireSoundOrders("content/battles/X.map.txt", map);
        ADD_FAILURE() << "a battle with faulty orders would ship";
    } catch (const std::runtime_error& e) {
        const std::string why = e.what();
        EXPECT_NE(why.find("\n  content/battles/X.map.txt: " + faults[0]), std::string::npos) << why;
        EXPECT_NE(why.find("\n  content/battles/X.map.txt: " + faults[1]), std::string::npos) << why;
    }
    map.Units.pop_back();
    map.Units[0].Orders.back() = {20, 3, 3, -1};
    EXPECT_NO_THROW(RequireSoundOrders("content/battles/X.map.txt", map));
}

// ---- The shipped battles' orders ----

// The map file of a playable battle, as the game reads it.
MapFileData PlayableMap(const TPlayable& b) {
    return ReadMapFile(TTempFolder::Read(Game((b.Folder == "User/" ? "User/" : "Data/MAP/") + b.File + ".map")));
}

// The painted field a battle is fought on (its terrain's looks): the continuations' grids
// are their fields', hex for hex.
const fields::TBattle& FieldOf(const std::string& battle) {
    static std::map<std::string, fields::TBattle> cache;
    const std::string field = battle == "P002k" ? "P002s" : battle == "P003k" ? "P003s" : battle;
    auto it = cache.find(field);
    if (it == cache.end()) it = cache.emplace(field, fields::LoadBattle(std::string(CONTENT_DIR) + "/", field)).first;
    return it->second;
}

bool OnMap(const MapFileData& map, THex h) {
    return h.Column >= 0 && h.Row >= 0 && h.Column < map.Columns && h.Row < map.Rows;
}

// Steps between two hexes (0-based), over the grid's neighbours.
int Steps(THex a, THex b) {
    auto cube = [](THex h) {
        const int x = h.Column - (h.Row - (h.Row & 1)) / 2;
        return std::array<int, 3>{x, h.Row, -x - h.Row};
    };
    const auto p = cube(a), q = cube(b);
    return std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
}

// The hexes a unit can walk to from its hex over the exits of the map.
std::set<std::pair<int, int>> Walkable(const MapFileData& map, THex from) {
    std::set<std::pair<int, int>> seen{{from.Column, from.Row}};
    std::deque<THex> open{from};
    while (!open.empty()) {
        const THex h = open.front();
        open.pop_front();
        const int32_t exits = map.Exits[size_t(h.Row) * size_t(map.Columns) + size_t(h.Column)];
        for (int d = 1; d <= 6; ++d) {
            const THex n = fields::TBattle::Neighbour(h, d);
            if ((exits & (1 << (d - 1))) && OnMap(map, n) && seen.insert({n.Column, n.Row}).second) open.push_back(n);
        }
    }
    return seen;
}

// Every battle ships orders the check passes, for both armies, and every place a unit is
// sent to is one it can walk to from where it stands: no besieger is sent behind a wall
// that may never fall, no one into the water.
TEST(BattleOrders, EveryBattlesOrdersAreSoundAndLeadWhereTheUnitsCanWalk) {
    for (const TPlayable& b : Playable()) {
        SCOPED_TRACE(b.File);
        const MapFileData map = PlayableMap(b);
        for (const std::string& f : CheckUnitOrders(map))
            ADD_FAILURE() << f;
        size_t units[3] = {}, ordered[3] = {};
        for (const MapUnitRecord& u : map.Units) {
            ++units[UnitSide(u)];
            ordered[UnitSide(u)] += !u.Orders.empty();
            const std::set<std::pair<int, int>> walk = Walkable(map, {u.Column - 1, u.Row - 1});
            for (const MapUnitOrder& o : u.Orders)
                EXPECT_TRUE(o.Radius < 0 || walk.count({o.Column - 1, o.Row - 1}))
                    << u.Name.Text() << " is sent to " << o.Column << "," << o.Row << ", where it cannot walk";
        }
        // Either side may be the computer's: both armies have their orders.
        for (int side : {1, 2})
            EXPECT_GE(ordered[side] * 4, units[side] * 3) << "side " << side << ": " << ordered[side] << " of "
                                                          << units[side] << " units have orders";
    }
}

// A unit with no attack or no experience never strikes (experience multiplies every blow):
// the example battle once shipped armies that stood next to each other for ever.
TEST(BattleOrders, EveryUnitTheOrdersLeadCanStrike) {
    for (const TPlayable& b : Playable()) {
        SCOPED_TRACE(b.File);
        for (const MapUnitRecord& u : PlayableMap(b).Units) {
            EXPECT_GE(u.AttacksPerTurn, 1) << u.Name.Text();
            EXPECT_GT(u.Experience, 0.0f) << u.Name.Text();
            float table = 0;
            for (size_t k = 0; k < 5; ++k) table += u.MeleeAttack[k] + u.MeleeDefence[k];
            EXPECT_GT(table, 0.0f) << u.Name.Text() << " has no melee tables";
        }
    }
}

// An order of a unit in force at a turn: the last whose turn has come, if it names a place.
const MapUnitOrder* InForce(const MapUnitRecord& u, int turn) {
    const MapUnitOrder* found = nullptr;
    for (const MapUnitOrder& o : u.Orders)
        if (o.FromTurn <= turn) found = &o;
    return found && found->Radius >= 0 ? found : nullptr;
}

// The turn until which the unit keeps its first place: the turn of its next order (a
// release or another place); a lone order is spent when the unit reaches it.
int HeldUntil(const MapUnitRecord& u) { return u.Orders.size() > 1 ? u.Orders[1].FromTurn : 1; }

// The units of a side whose order in force at turn 1 holds (radius 0) or keeps (a zone up
// to the radius given) a hex for which the test says yes, until at least the turn given.
template <class TWhere>
int Keepers(const MapFileData& map, int side, int radius, int until, TWhere where) {
    int n = 0;
    for (const MapUnitRecord& u : map.Units) {
        const MapUnitOrder* o = InForce(u, 1);
        n += UnitSide(u) == side && o && o->Radius <= radius && HeldUntil(u) >= until &&
             where(THex{o->Column - 1, o->Row - 1});
    }
    return n;
}

// The engines and the banner: the catalogue's pieces that are not fighters (bombard 9,
// catapult 10, spear catapult 11, banner 12). A side that brought them loses when all fall.
bool IsEngine(const MapUnitRecord& u) {
    const int kind = (u.TypeNumber - 1) % 12 + 1;
    return kind >= 9 && kind <= 12;
}

// What each battle's story asks of the computer, whichever side it plays.
TEST(BattleOrders, TheComputerHoldsWhatEachBattlesStoryNeeds) {
    using fields::TLook;
    for (const TPlayable& b : Playable()) {
        SCOPED_TRACE(b.File);
        const MapFileData map = PlayableMap(b);
        const fields::TBattle& field = FieldOf(b.File);
        auto look = [&](TLook l) { return [&field, l](THex h) { return field.LookOf(h) == l; }; };
        auto next = [&](TLook l) {
            return [&field, l](THex h) {
                for (int d = 1; d <= 6; ++d)
                    if (field.Inside(fields::TBattle::Neighbour(h, d)) && field.LookOf(fields::TBattle::Neighbour(h, d)) == l)
                        return true;
                return false;
            };
        };
        // Losing its engines and its banner loses a side the battle: each of them holds a hex
        // behind its army until the battle is far gone.
        for (const MapUnitRecord& u : map.Units)
            if (IsEngine(u)) {
                const MapUnitOrder* o = InForce(u, 1);
                EXPECT_TRUE(o && o->Radius == 0 && HeldUntil(u) >= 60) << u.Name.Text() << " does not hold its place";
            }
        std::vector<THex> fords, bridges;
        for (int r = 0; r < field.Rows; ++r)
            for (int c = 0; c < field.Columns; ++c) {
                if (field.LookOf({c, r}) == TLook::Ford) fords.push_back({c, r});
                if (field.LookOf({c, r}) == TLook::Bridge) bridges.push_back({c, r});
            }
        if (b.File == "P001s") {
            // The Order holds the bridge's far end, keeps both fords in its horse's zones, and
            // the Kingdom is sent over the river.
            ASSERT_FALSE(bridges.empty());
            const THex bridge = bridges[0];
            EXPECT_GE(Keepers(map, 2, 0, 12, [&](THex h) { return Steps(h, bridge) <= 2 && h.Column > bridge.Column; }), 1);
            for (THex ford : fords) {
                int watched = 0;
                for (const MapUnitRecord& u : map.Units) {
                    const MapUnitOrder* o = InForce(u, 1);
                    watched += UnitSide(u) == 2 && o && Steps({o->Column - 1, o->Row - 1}, ford) <= o->Radius;
                }
                EXPECT_GE(watched, 1) << "the ford at " << ford.Column + 1 << "," << ford.Row + 1 << " is not watched";
            }
            int over = 0;
            for (const MapUnitRecord& u : map.Units)
                for (const MapUnitOrder& o : u.Orders)
                    over += UnitSide(u) == 1 && o.Radius >= 0 && o.Column - 1 > bridge.Column;
            EXPECT_GE(over, 4) << "the Kingdom is to cross the Wkra";
            // The Order's shooters hold the hills that look down on the crossings.
            EXPECT_GE(Keepers(map, 2, 0, 20, look(TLook::Hills)), 2);
        } else if (b.File == "P002s" || b.File == "P002k") {
            // The Order holds the crest of the wooded ridge.
            EXPECT_GE(Keepers(map, 2, 1, 20, look(TLook::WoodedHill)), 4);
        } else if (b.File == "P003s" || b.File == "P003k") {
            // The garrison holds the keep to the end and the hexes behind the walls.
            EXPECT_EQ(Keepers(map, 2, 0, 100, look(TLook::Keep)), 1);
            EXPECT_GE(Keepers(map, 2, 1, 30, [&](THex h) { return field.LookOf(h) != TLook::Keep && next(TLook::Walls)(h); }), 3);
        } else if (b.File == "Skirmish") {
            // The foragers hold the hamlet.
            EXPECT_GE(Keepers(map, 2, 2, 12, look(TLook::Village)), 3);
        }
    }
}

} // namespace
