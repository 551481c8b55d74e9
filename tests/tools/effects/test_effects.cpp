// The visual effects of the open data set as the game reads them: Data/DAT/FX.dat of the
// built game folder read by the rules of its "[FX]" section, the sprite sets it names
// (through the engine's sprite store, as the effects' loader registers them, and read
// back for their masks), the sounds it names against the effect bank, the flights its
// speeds and gravities give, and the effects the unit catalogue Data/DAT/Active.dat starts.
#include "TempFolder.h"

#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "media/SoundBank.h"
#include "sprites/SequenceFile.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace {

constexpr int Motionless = 0, Straight = 1, Ballistic = 2;
constexpr int PerDirection = 0, Headings = 1;
constexpr int ShootGroup = 7, MeleeGroup = 6, DeathGroup = 10;

// One line of the section, its numbers converted by the strict rule of the tables (the
// game's loader takes a malformed number silently as what it could read, so a slip of the
// pen would pass unseen there).
struct TKind {
    int Line = 0;
    std::string Name, StartSound, EndSound;
    int Motion = -1, Orientation = -1, NextKind = 0, NextMode = 0, TriggerFrame = -1;
    float Speed = 0, Gravity = 0;
    std::vector<std::string> Sets;
    std::vector<std::string> Problems;
};

// Reads FX.dat as the effects' loader does: lines trimmed and compared upper-cased, empty
// lines and "!" comments skipped, lines before "[FX]" ignored, "[END]" ending the section
// once it is open, every other line one kind.
std::vector<TKind> ReadSection(bool& opened) {
    OpenDataFile(FindFile(DatFolder + "FX.dat"));
    std::vector<TKind> kinds;
    opened = false;
    int number = 0;
    for (;;) {
        std::string line;
        NextDataLine(line);
        if (DataFileEnd()) break;
        ++number;
        line = TrimLine(line);
        const std::string upper = UpperText(line);
        if (line.empty() || line[0] == '!') continue;
        if (upper == "[FX]") {
            opened = true;
            continue;
        }
        if (upper == "[END]" && opened) break;
        if (!opened) continue;
        const std::vector<std::string> f = SplitFields(line);
        TKind k;
        k.Line = number;
        auto field = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
        auto integer = [&](size_t i, int& v) {
            int32_t x = 0;
            if (!TryFieldInt(field(i), x)) k.Problems.push_back("field " + std::to_string(i + 1) + " \"" + field(i) + "\"");
            v = x;
        };
        auto real = [&](size_t i, float& v) {
            if (!TryFieldFloat(field(i), v)) k.Problems.push_back("field " + std::to_string(i + 1) + " \"" + field(i) + "\"");
        };
        k.Name = field(0);
        k.StartSound = field(1);
        k.EndSound = field(2);
        integer(3, k.Motion);
        integer(4, k.Orientation);
        real(5, k.Speed);
        real(6, k.Gravity);
        integer(7, k.NextKind);
        integer(8, k.NextMode);
        integer(9, k.TriggerFrame);
        const size_t sets = k.Orientation == PerDirection ? 6 : k.Orientation == Headings ? 1 : 0;
        for (size_t i = 10; i < 10 + sets; ++i) k.Sets.push_back(UpperText(field(i)));
        if (f.size() != 10 + sets)
            k.Problems.push_back(std::to_string(f.size()) + " fields where its orientation takes " +
                                 std::to_string(10 + sets));
        kinds.push_back(k);
    }
    return kinds;
}

class EffectKinds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        BuildFolderTable(GAME_DIR);
        static TTempFolder temp;
        LogFile = temp.Path("Vostrane.err");
        UserBattle = false;
        Photo = TPhoto();
        Photo.LoadSpriteTables("Memory.dat");
        Active = TActive();
        Active.LoadActive("Memory.dat"); // no "[ACTIVE]" there: Active.dat is read
        Kinds = ReadSection(Opened);
    }

    static const TKind* Kind(int number) {
        return number >= 1 && size_t(number) <= Kinds.size() ? &Kinds[size_t(number) - 1] : nullptr;
    }
    static std::string What(const TKind& k) { return "FX.dat line " + std::to_string(k.Line) + " " + k.Name; }

    static std::vector<TSequenceFrame> Frames(const std::string& set) {
        std::vector<TSequenceFrame> frames;
        std::string error;
        const std::string path = FindFile(SeqFolder + set + ".seq");
        if (FileExists(path)) {
            EXPECT_TRUE(DecodeSequenceFile(ReadFileBytes(path), frames, error)) << set << ": " << error;
        }
        return frames;
    }

    static inline bool Opened = false;
    static inline std::vector<TKind> Kinds;
};

TEST_F(EffectKinds, TheSectionReadsByItsRulesWithEveryNumberWhole) {
    ASSERT_TRUE(Opened) << "no [FX] line";
    ASSERT_FALSE(Kinds.empty());
    for (const TKind& k : Kinds) {
        for (const std::string& p : k.Problems) ADD_FAILURE() << What(k) << ": " << p;
        EXPECT_FALSE(k.Name.empty()) << What(k);
        EXPECT_TRUE(k.Motion >= Motionless && k.Motion <= Ballistic) << What(k) << ": motion " << k.Motion;
        EXPECT_TRUE(k.Orientation == PerDirection || k.Orientation == Headings)
            << What(k) << ": an orientation that draws nothing";
        if (k.Motion != Motionless) {
            // A flight measures its progress along x from the start and aims by its speed:
            // without speed it would never arrive.
            EXPECT_GT(k.Speed, 0.0f) << What(k);
            EXPECT_EQ(k.Orientation, Headings) << What(k) << ": a missile turns with its flight";
        }
        if (k.Motion == Ballistic) {
            EXPECT_GT(k.Gravity, 0.0f) << What(k) << ": a ballistic flight arcs";
        }
        if (k.NextKind >= 1) {
            EXPECT_NE(Kind(k.NextKind), nullptr) << What(k) << ": follow-up " << k.NextKind;
            EXPECT_TRUE(k.NextMode == 0 || k.NextMode == 1) << What(k) << ": follow-up mode " << k.NextMode;
            // A kind that plays in place never arrives: its follow-up needs a trigger frame.
            if (k.Motion == Motionless) {
                EXPECT_GE(k.TriggerFrame, 0) << What(k);
            }
        }
    }
    // The unit catalogue counts on the first five: the missiles of the shooters.
    const char* const missiles[] = {"Arrow", "Bolt", "BombardBall", "CatapultStone", "Spear"};
    ASSERT_GE(Kinds.size(), std::size(missiles));
    for (size_t i = 0; i < std::size(missiles); ++i) {
        EXPECT_EQ(Kinds[i].Name, missiles[i]) << "kind " << i + 1;
        EXPECT_NE(Kinds[i].Motion, Motionless) << "kind " << i + 1;
    }
}

TEST_F(EffectKinds, FollowUpsComeToAnEnd) {
    // A chain of follow-ups that came back to a kind already in it would raise effects
    // for ever (a stationary kind's trigger frame fires on every tick it shows).
    for (size_t first = 1; first <= Kinds.size(); ++first) {
        std::set<int> seen;
        int k = int(first);
        while (const TKind* kind = Kind(k)) {
            ASSERT_TRUE(seen.insert(k).second) << "kind " << first << " comes back to kind " << k;
            k = kind->NextKind;
        }
    }
}

TEST_F(EffectKinds, EverySetIsThereWithTheFramesItsOrientationTurnsThrough) {
    for (const TKind& k : Kinds) {
        std::set<int32_t> counts;
        for (const std::string& name : k.Sets) {
            const int32_t set = Photo.AddPhotoSet(name, true, false); // as the loader registers it
            ASSERT_TRUE(FileExists(FindFile(SeqFolder + name + ".seq"))) << What(k) << ": " << name;
            ASSERT_GE(set, 0) << name;
            const int32_t frames = Photo.GetFrameHigh(set) + 1;
            counts.insert(frames);
            if (k.Orientation == Headings) {
                // Enough headings that a flight's turn looks smooth.
                EXPECT_GE(frames, 16) << name;
            } else {
                // A unit's effect shows frames 1 and on (the tick that starts it advances
                // it once before it is drawn): it needs a few beyond frame 0.
                EXPECT_GE(frames, 4) << name;
                EXPECT_LE(frames, 40) << name << ": an effect in place lasts two seconds at most";
            }
        }
        EXPECT_LE(counts.size(), 1u) << What(k) << ": the directions play for different times";
    }
}

TEST_F(EffectKinds, EveryFrameCoversPixelsAroundAHotSpotThatMeansItsPosition) {
    for (const TKind& k : Kinds)
        for (const std::string& name : k.Sets) {
            const std::vector<TSequenceFrame> frames = Frames(name);
            ASSERT_FALSE(frames.empty()) << name;
            for (size_t i = 0; i < frames.size(); ++i) {
                const TSequenceFrame& f = frames[i];
                const std::string what = name + " frame " + std::to_string(i);
                ASSERT_TRUE(f.HasMask) << what << ": effects are drawn by their mask";
                // Thin smoke may fade, but a frame that covers no pixel a quarter is as
                // good as empty.
                const size_t covered = size_t(std::count_if(f.Mask.begin(), f.Mask.end(), [](uint8_t m) { return m >= 64; }));
                EXPECT_GE(covered, 4u) << what << ": draws (next to) nothing";
                // Small beside a unit (a man stands some 40 pixels, a hex is 48 wide).
                EXPECT_LE(std::max(f.Width, f.Height), k.Motion == Motionless ? 128 : 48) << what;
                if (k.Motion != Motionless) {
                    // A missile's position is its middle: the hot spot lies on the missile.
                    EXPECT_TRUE(f.HotX >= 0 && f.HotX < f.Width && f.HotY >= 0 && f.HotY < f.Height)
                        << what << ": hot spot " << f.HotX << "," << f.HotY << " of " << f.Width << "x" << f.Height;
                    EXPECT_GE(std::max(f.Width, f.Height), 6) << what << ": too small to see";
                } else {
                    // What plays in place stays round its point: within a hex of it.
                    EXPECT_TRUE(f.HotX >= -48 && f.HotX < f.Width + 48 && f.HotY >= -48 && f.HotY < f.Height + 48)
                        << what << ": hot spot " << f.HotX << "," << f.HotY << " of " << f.Width << "x" << f.Height;
                }
            }
        }
}

// The angle of a frame's long axis, degrees clockwise from up in 0..180, and how much
// longer than wide it is, from the covered pixels' second moments.
std::pair<double, double> LongAxis(const TSequenceFrame& f) {
    double n = 0, mx = 0, my = 0;
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x)
            if (f.Mask[size_t(y) * size_t(f.Width) + size_t(x)] >= 128) n += 1, mx += x, my += y;
    mx /= n;
    my /= n;
    double xx = 0, yy = 0, xy = 0;
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x)
            if (f.Mask[size_t(y) * size_t(f.Width) + size_t(x)] >= 128)
                xx += (x - mx) * (x - mx), yy += (y - my) * (y - my), xy += (x - mx) * (y - my);
    const double a = 0.5 * std::atan2(2 * xy, xx - yy); // from the x axis, y down
    const double tr = xx + yy, d = std::sqrt((xx - yy) * (xx - yy) + 4 * xy * xy);
    double degrees = std::fmod(90 + a * 180 / 3.14159265358979 + 360, 180.0);
    return {degrees, std::sqrt((tr + d) / std::max(tr - d, 1e-9))};
}

TEST_F(EffectKinds, LongMissilesPointUpAtFrameZeroAndTurnClockwise) {
    int checked = 0;
    for (const TKind& k : Kinds) {
        if (k.Orientation != Headings || k.Sets.empty()) continue;
        const std::vector<TSequenceFrame> frames = Frames(k.Sets[0]);
        if (frames.empty() || LongAxis(frames[0]).second < 2.5) continue; // a ball has no heading to show
        ++checked;
        for (size_t i = 0; i < frames.size(); ++i) {
            const double want = std::fmod(360.0 * double(i) / double(frames.size()), 180.0);
            const auto [got, elongation] = LongAxis(frames[i]);
            double off = std::fabs(got - want);
            off = std::min(off, 180 - off);
            EXPECT_LT(off, 12.0) << k.Sets[0] << " frame " << i << " lies at " << got << " degrees, not " << want;
        }
    }
    EXPECT_GE(checked, 3); // arrows, bolts, spears
}

TEST_F(EffectKinds, EverySoundItNamesIsInTheEffectBank) {
    std::vector<uint8_t> bytes = ReadFileBytes(FindFile(SoundFolder + "FX.snd"));
    TSoundBankReader bank(bytes);
    int32_t count = 0;
    ASSERT_TRUE(bank.ReadCount(count));
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        TSoundBankEntry e;
        ASSERT_TRUE(bank.ReadEntry(i, e));
        names.insert(UpperText(TrimLine(e.Name)));
    }
    for (const TKind& k : Kinds)
        for (const std::string& sound : {k.StartSound, k.EndSound})
            if (!sound.empty()) {
                EXPECT_TRUE(names.count(UpperText(sound))) << What(k) << ": " << sound;
            }
}

// A flight along a row, moved as the effects' tick moves it: the ticks until it arrives
// and how far it rises above the straight line.
struct TFlight {
    int Ticks = 0;
    double Rise = 0;
};
TFlight Fly(const TKind& k, float distance) {
    float vx = k.Speed, vy = 0, x = 0, y = 0;
    if (k.Motion == Ballistic) {
        const float t = distance / k.Speed;
        vy = -k.Gravity * t / 2;
    }
    TFlight f;
    while (f.Ticks < 1000) {
        ++f.Ticks;
        x += vx;
        y += vy;
        if (k.Motion == Ballistic) vy += k.Gravity;
        f.Rise = std::max(f.Rise, double(-y));
        if (x / distance >= 1) break;
    }
    return f;
}

TEST_F(EffectKinds, FlightsOverTheShootingRangesTakeAFewTicksAndArcWhereTheyShould) {
    for (const TKind& k : Kinds) {
        if (k.Motion == Motionless) continue;
        for (int hexes : {2, 5, 8}) {
            const TFlight f = Fly(k, float(hexes * HexStepX));
            const std::string what = What(k) + " over " + std::to_string(hexes) + " hexes";
            // Seen to fly (two ticks at the least) and not holding the battle up (at 20
            // ticks a second, three seconds at most).
            EXPECT_GE(f.Ticks, 2) << what;
            EXPECT_LE(f.Ticks, 60) << what;
            // A lob stays on the screen of the smallest display (480 rows).
            EXPECT_LE(f.Rise, 200.0) << what;
            if (k.Motion == Ballistic && hexes >= 5) {
                EXPECT_GE(f.Rise, 8.0) << what << ": the arc does not show";
            }
        }
    }
}

TEST_F(EffectKinds, TheUnitsStartKindsThatFitWhereTheyStartThem) {
    // Shots start missiles (a kind that plays in place would carry no shot to its target,
    // which waits for the missile to fall); blows and deaths start kinds that play in place
    // (a flight from a point to itself never arrives); each at a frame its animation shows.
    auto check = [&](const ActiveAnimationType& a, const std::string& what) {
        for (int g = 0; g < ActiveStateCount; ++g)
            for (int d = 0; d < ActiveDirectionCount; ++d) {
                const ActiveEmitType& e = a.Emits[size_t(g)][size_t(d)];
                if (e.EmitKind < 1) continue;
                const std::string at = what + " group " + std::to_string(g + 1) + " direction " + std::to_string(d + 1);
                const TKind* k = Kind(e.EmitKind);
                ASSERT_NE(k, nullptr) << at << ": kind " << e.EmitKind;
                if (g == ShootGroup) {
                    EXPECT_NE(k->Motion, Motionless) << at;
                } else {
                    EXPECT_EQ(k->Motion, Motionless) << at;
                }
                EXPECT_GE(e.EmitFrame, 1) << at;
                EXPECT_LE(e.EmitFrame, Photo.GetFrameHigh(a.Sets[size_t(g)][size_t(d)])) << at;
            }
        for (const auto* hits : {&a.MeleeHitEmits, &a.ShotHitEmits})
            for (int d = 0; d < ActiveDirectionCount; ++d) {
                const ActiveEmitType& e = (*hits)[size_t(d)];
                if (e.EmitKind < 1) continue;
                const int g = hits == &a.MeleeHitEmits ? MeleeGroup : ShootGroup;
                const std::string at = what + (g == MeleeGroup ? " blow" : " shot") + " direction " + std::to_string(d + 1);
                const TKind* k = Kind(e.EmitKind);
                ASSERT_NE(k, nullptr) << at << ": kind " << e.EmitKind;
                EXPECT_EQ(k->Motion, Motionless) << at;
                EXPECT_GE(e.EmitFrame, 1) << at;
                EXPECT_LE(e.EmitFrame, Photo.GetFrameHigh(a.Sets[size_t(g)][size_t(d)])) << at;
                // The hit lands about the body of the unit struck, not beside it.
                EXPECT_LE(std::abs(e.EmitX), 24) << at;
                EXPECT_TRUE(e.EmitY <= 0 && e.EmitY >= -48) << at;
            }
    };
    ASSERT_FALSE(Active.UnitTypes.empty());
    for (size_t i = 0; i < Active.UnitTypes.size(); ++i) check(Active.UnitTypes[i], "type " + std::to_string(i + 1));
    for (size_t i = 0; i < Active.LeaderTypes.size(); ++i) check(Active.LeaderTypes[i], "leader type " + std::to_string(i + 1));
}

TEST_F(EffectKinds, BlowsAndDeathsOfEveryFightingTypeShowAnEffect) {
    // Every type that fights puts something on the one it strikes, and raises dust where
    // it falls; the castle's walls and gate (engine 0, never striking) have their own
    // pictures for that.
    auto check = [&](const ActiveAnimationType& a, const std::string& what) {
        for (int d = 0; d < ActiveDirectionCount; ++d) {
            EXPECT_GE(a.MeleeHitEmits[size_t(d)].EmitKind, 1) << what << " direction " << d + 1;
            EXPECT_GE(a.Emits[DeathGroup][size_t(d)].EmitKind, 1) << what << " direction " << d + 1;
        }
    };
    ASSERT_GE(Active.UnitTypes.size(), 24u);
    for (size_t i = 0; i < 24; ++i) check(Active.UnitTypes[i], "type " + std::to_string(i + 1));
    for (size_t i = 0; i < Active.LeaderTypes.size(); ++i) check(Active.LeaderTypes[i], "leader type " + std::to_string(i + 1));
}

} // namespace
