// The sound banks mkdata writes, read back as the game reads them: every bank and wave is
// accepted, the game's sound object loads the effect sets, the music and the ambience by
// the names the game and the tables use, the names agree with the data guide, and every
// sound is judged by measure: peaks, clipping, DC, ends, lengths, the loops' seams, no
// dropouts, the drones in tune, and the same bytes on a second run.
#include "MkdataRun.h"
#include "SoundCheck.h"

#include "data/UnitGlobal.h"
#include "media/SoundBank.h"
#include "media/UnitSound.h"
#include "platform/Clock.h"
#include "platform/HeadlessAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

using namespace SoundCheck;

const char* const BankNames[] = {"Music", "FX", "Menu", "Extra"};

std::string BankPath(const std::string& bank) { return std::string(SOUNDS_GAME_DIR) + "/Data/SND/" + bank + ".snd"; }

// Each bank is read once per test process.
const std::vector<TSound>& Bank(const std::string& bank) {
    static std::map<std::string, std::vector<TSound>> banks;
    auto it = banks.find(bank);
    if (it == banks.end()) it = banks.emplace(bank, ReadBank(ReadFile(BankPath(bank)), bank)).first;
    return it->second;
}

const TSound* Find(const std::string& bank, const std::string& name) {
    for (const TSound& s : Bank(bank))
        if (s.Name == name) return &s;
    return nullptr;
}

bool IsLoopEffect(const std::string& name) { return name == "Rain" || name == "Wind"; }

// The data guide's table of a bank: the names in backticks in the first column of the
// rows below the heading "### `<bank>.snd`".
std::vector<std::string> GuideNames(const std::string& bank) {
    std::ifstream in(std::string(DOCS_DIR) + "/making-data.md");
    std::vector<std::string> names;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            inside = line == "### `" + bank + ".snd`";
            continue;
        }
        if (inside && line.rfind("| `", 0) == 0) {
            size_t end = line.find('`', 3);
            names.push_back(line.substr(3, end - 3));
        }
    }
    return names;
}

TEST(SoundBanks, EveryBankOpensWithTheGameReaderAndEveryWavePassesItsChecks) {
    for (const char* bank : BankNames) {
        SCOPED_TRACE(bank);
        std::vector<TSound> sounds;
        ASSERT_NO_THROW(sounds = ReadBank(ReadFile(BankPath(bank)), bank));
        EXPECT_FALSE(sounds.empty());
        EXPECT_LE(sounds.size(), size_t(MaxBankSounds));
        std::set<std::string> upper;
        for (const TSound& s : sounds) {
            EXPECT_GE(s.Name.size(), 1u);
            EXPECT_LE(s.Name.size(), 11u) << s.Name;
            std::string u;
            for (char c : s.Name) u += char(std::toupper(uint8_t(c)));
            EXPECT_TRUE(upper.insert(u).second) << s.Name << " twice";
            EXPECT_EQ(s.Format.FormatTag, WaveFormatPCM) << s.Name;
            EXPECT_EQ(s.Format.BitsPerSample, 16) << s.Name;
            EXPECT_GT(s.Frames(), 0u) << s.Name;
        }
    }
}

TEST(SoundBanks, NamesAreTheOnesTheDataGuideLists) {
    for (const char* bank : BankNames) {
        SCOPED_TRACE(bank);
        std::vector<std::string> inBank;
        for (const TSound& s : Bank(bank)) inBank.push_back(s.Name);
        EXPECT_EQ(GuideNames(bank), inBank);
    }
}

TEST(SoundBanks, TheNamesTheGameAndTheMenuAskForAreThere) {
    for (const char* name : {"MENU", "BATTLE"}) EXPECT_TRUE(Find("Music", name)) << name;
    for (const char* name : {"Click", "Back"}) EXPECT_TRUE(Find("Menu", name)) << name;
    for (const char* name : {"FIELD", "FOREST", "CASTLE"}) EXPECT_TRUE(Find("Extra", name)) << name;
    for (const char* name : {"Click", "Victory", "Defeat", "Rain", "Wind", "Thunder1", "ArrowLoose", "ArrowHit",
                             "Bombard", "Catapult", "WallHit", "DrumRoll", "Neigh", "Hooves", "March"})
        EXPECT_TRUE(Find("FX", name)) << name;
}

// The game's own sound object over the headless device, in a game folder whose Data/SND
// holds the banks.
class GameSound : public ::testing::Test {
protected:
    GameSound() : Audio(Clock), Device(Audio) {}
    void SetUp() override {
        std::filesystem::create_directories(Folder.Path("game/Data/SND"));
        for (const char* bank : BankNames)
            std::filesystem::create_symlink(BankPath(bank), Folder.Path(std::string("game/Data/SND/") + bank + ".snd"));
        BuildFolderTable(Folder.Path("game"));
        Folder.Write("game/" + std::string(ErrorLogName), std::vector<uint8_t>{});
        Settings = SettingsType{};
        Settings.MusicOn = Settings.SoundOn = 1;
        Settings.MusicVolume = Settings.SoundVolume = 100;
        DXSound = &Device;
    }
    void TearDown() override {
        Sound.ReleaseSound();
        DXSound = nullptr;
    }
    std::string Log() const {
        auto bytes = TTempFolder::Read(Folder.Path("game/" + std::string(ErrorLogName)));
        return std::string(bytes.begin(), bytes.end());
    }
    TTempFolder Folder;
    TTestClock Clock;
    THeadlessAudio Audio;
    TDXSound Device;
};

TEST_F(GameSound, LoadsTheEffectSetsMusicAndAmbienceByTheirNames) {
    Sound.LoadSoundSet("FX");
    ASSERT_TRUE(Sound.Initialised);
    EXPECT_EQ(Sound.EffectCount, int32_t(Bank("FX").size()));
    for (const TSound& s : Bank("FX")) {
        int32_t index = Sound.FindEffect(s.Name);
        ASSERT_GT(index, 0) << s.Name;
        EXPECT_TRUE(Sound.Effects[size_t(index - 1)].Buffer) << s.Name;
    }
    Sound.PlayEffect(Sound.FindEffect("Victory"), 0, true, false, true, 0);
    EXPECT_TRUE(Sound.EffectPlaying(Sound.FindEffect("Victory")));

    MusicListType music{};
    music[0].second = "Music:Menu";
    music[1].second = "Music:Battle";
    Sound.SetMusicList(music);
    EXPECT_EQ(Sound.Music[0].Name, "MUSIC:MENU");
    EXPECT_EQ(Sound.Music[1].Name, "MUSIC:BATTLE");
    EXPECT_TRUE(Sound.Music[0].Buffer && Sound.Music[1].Buffer);
    Sound.PlayMusic("Music:Menu", 0, 0);
    EXPECT_TRUE(Sound.Music[0].Buffer->Playing());

    MusicListType extras{};
    extras[0].second = "Extra:FIELD";
    extras[1].second = "Extra:Forest";
    extras[2].second = "Extra:CASTLE";
    Sound.SetExtraList(extras);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Sound.Extras[size_t(i)].Buffer) << i;

    Sound.LoadEffectSet("Menu");
    EXPECT_EQ(Sound.EffectCount, 2);
    EXPECT_EQ(Sound.FindEffect("click"), 1);
    EXPECT_EQ(Sound.FindEffect("BACK"), 2);
    EXPECT_EQ(Log(), "");
}

// ---- Levels ----

void ExpectPeakNearMinus3(const TSound& s) {
    TLevels l = Measure(s);
    EXPECT_NEAR(l.PeakDb, -3, 0.5) << s.Name;
    EXPECT_EQ(l.Clipped, 0u) << s.Name;
    EXPECT_GT(l.RmsDb, -40) << s.Name << " is nearly silent";
}

TEST(Effects, PeakAtMinus3WithoutClippingAndEndAtSilence) {
    for (const char* bank : {"FX", "Menu"})
        for (const TSound& s : Bank(bank)) {
            SCOPED_TRACE(std::string(bank) + ":" + s.Name);
            EXPECT_EQ(s.Format.Channels, 1);
            EXPECT_EQ(s.Format.SamplesPerSec, 22050u);
            ExpectPeakNearMinus3(s);
            TLevels l = Measure(s);
            EXPECT_LT(l.MaxAbsMean, 0.002) << "DC";
            if (IsLoopEffect(s.Name)) {
                EXPECT_GE(s.Seconds(), 2.0);
                EXPECT_LE(s.Seconds(), 4.0);
            } else {
                EXPECT_GE(s.Seconds(), 0.2 - 1e-9);
                EXPECT_LE(s.Seconds(), 2.0 + 1e-9);
                // A one-shot must not start or stop with a step (a click).
                EXPECT_LT(l.FirstAbs, 0.002);
                EXPECT_LT(l.LastAbs, 0.002);
            }
        }
}

// The loudest moment of a one-shot comes early (a blow, a shot, a cry), not after a
// long silence, and it does not hang on as a loud tail to its cut-off.
TEST(Effects, SoundComesAtOnceAndDiesAway) {
    for (const char* bank : {"FX", "Menu"})
        for (const TSound& s : Bank(bank)) {
            if (IsLoopEffect(s.Name)) continue;
            SCOPED_TRACE(std::string(bank) + ":" + s.Name);
            const std::vector<float>& x = s.Channels[0];
            size_t w = size_t(0.05 * s.Format.SamplesPerSec);
            EXPECT_GT(RmsDb(x, 0, std::max(w, x.size() / 4)), -40) << "no sound in the first quarter";
            EXPECT_LT(RmsDb(x, x.size() - w, w), Measure(s).PeakDb - 24) << "still loud at its end";
        }
}

void ExpectSeamless(const TSound& s) {
    double rate = s.Format.SamplesPerSec;
    for (size_t c = 0; c < s.Channels.size(); ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        TSeam seam = Seam(s.Channels[c], rate);
        EXPECT_LE(seam.Jump, 2 * seam.TypicalStep + 1e-4) << "the step from the last sample to the first";
        EXPECT_LE(seam.Bend, 2 * seam.TypicalBend + 1e-4) << "the slope across the seam";
        EXPECT_LT(SeamSurprise(s.Channels[c], rate), 5) << "a click at the seam";
        // The half seconds either side of the seam: no fade out before it, no swell after.
        double whole = RmsDb(s.Channels[c], 0, s.Frames());
        EXPECT_NEAR(seam.EndRmsDb, seam.StartRmsDb, 10) << "the level before the end and after the start";
        EXPECT_GT(seam.EndRmsDb, whole - 15) << "the loop fades out at its end";
        EXPECT_GT(seam.StartRmsDb, whole - 15) << "the loop fades in at its start";
    }
}

// No window of a quarter second inside a loop falls silent (a dropout).
void ExpectNoDropouts(const TSound& s, double floorDb) {
    size_t w = size_t(0.25 * s.Format.SamplesPerSec);
    for (size_t c = 0; c < s.Channels.size(); ++c)
        for (size_t at = 0; at + w <= s.Frames(); at += w / 2) {
            double db = RmsDb(s.Channels[c], at, w);
            if (db < floorDb) {
                ADD_FAILURE() << s.Name << " channel " << c << ": " << db << " dBFS at " << double(at) / s.Format.SamplesPerSec
                              << " s";
                return;
            }
        }
}

TEST(Effects, WeatherLoopsAreSeamless) {
    for (const TSound& s : Bank("FX")) {
        if (!IsLoopEffect(s.Name)) continue;
        SCOPED_TRACE(s.Name);
        ExpectSeamless(s);
        ExpectNoDropouts(s, -45);
    }
}

TEST(Music, TracksAreStereoLastAMinuteOrMoreAndLoopWithoutASeam) {
    for (const char* name : {"MENU", "BATTLE"}) {
        SCOPED_TRACE(name);
        const TSound* s = Find("Music", name);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Format.Channels, 2);
        EXPECT_EQ(s->Format.SamplesPerSec, 44100u);
        EXPECT_GE(s->Seconds(), 60.0);
        EXPECT_LE(s->Seconds(), 90.0);
        ExpectPeakNearMinus3(*s);
        EXPECT_LT(Measure(*s).MaxAbsMean, 0.001) << "DC";
        ExpectSeamless(*s);
        ExpectNoDropouts(*s, -40);
    }
}

TEST(Ambience, LoopsAreStereoHalfAMinuteAndSeamless) {
    for (const TSound& s : Bank("Extra")) {
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(s.Format.Channels, 2);
        EXPECT_EQ(s.Format.SamplesPerSec, 44100u);
        EXPECT_GE(s.Seconds(), 20.0);
        EXPECT_LE(s.Seconds(), 40.0);
        ExpectPeakNearMinus3(s);
        EXPECT_LT(Measure(s).MaxAbsMean, 0.001) << "DC";
        ExpectSeamless(s);
        ExpectNoDropouts(s, -50);
    }
}

// The power of a frequency in a part of a channel (Goertzel), relative.
double Power(const std::vector<float>& x, double rate, double f, size_t from, size_t count) {
    double w = 2 * M_PI * f / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (size_t i = from; i < from + count && i < x.size(); ++i) {
        double window = 0.5 - 0.5 * std::cos(2 * M_PI * double(i - from) / double(count));
        double s0 = x[i] * window + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

double Hz(double midi) { return 440 * std::pow(2.0, (midi - 69) / 12); }

// The drones are what the pieces stand on: their pitches sound far above the semitones
// next to them (a tuning fault moves them off).
TEST(Music, TheDronesAreInTune) {
    struct Case {
        const char* Track;
        double Drone[2]; // MIDI
    } cases[] = {{"MENU", {50, 57}}, {"BATTLE", {43, 50}}};
    for (const Case& c : cases) {
        const TSound* s = Find("Music", c.Track);
        ASSERT_TRUE(s);
        std::vector<float> mono(s->Frames());
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (s->Channels[0][i] + s->Channels[1][i]);
        double rate = s->Format.SamplesPerSec;
        size_t count = size_t(16 * rate);
        for (double midi : c.Drone) {
            double on = Power(mono, rate, Hz(midi), 0, count);
            double below = Power(mono, rate, Hz(midi - 1), 0, count), above = Power(mono, rate, Hz(midi + 1), 0, count);
            EXPECT_GT(on, 10 * below) << c.Track << " " << midi;
            EXPECT_GT(on, 10 * above) << c.Track << " " << midi;
        }
    }
}

TEST(SoundBanks, ASecondRunGivesTheSameBytes) {
    TTempFolder tmp;
    ASSERT_EQ(RunMkdata(DATA_GENERATOR_EXE, tmp.Path("game") + " sounds"), 0);
    for (const char* bank : BankNames) {
        std::vector<uint8_t> again = TTempFolder::Read(tmp.Path(std::string("game/Data/SND/") + bank + ".snd"));
        EXPECT_TRUE(again == ReadFile(BankPath(bank))) << bank << " differs";
    }
}

} // namespace
