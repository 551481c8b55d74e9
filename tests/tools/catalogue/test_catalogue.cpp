// The unit catalogue of the open data set as the game reads it: Data/DAT/Active.dat of the
// built game folder through TActive::LoadActive, against the sprite sets, the animation
// catalogue and the effect bank of the same folder; then the armies of the shipped
// battles (their map texts, compiled as mapc compiles them) against the catalogue.
#include "MapText.h"
#include "TempFolder.h"

#include "app/UnitGlobal.h"
#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitUtils.h"
#include "media/SoundBank.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The art's type names in the order of the type words; a side's types are numbered in
// this order (the Kingdom's from 1, the Order's from 13), and the map files rely on it.
struct TTypeWord {
    const char* Word; // code page 1250
    const char* Art;
    const char* Name;
};
const TTypeWord TypeWords[12] = {
    {"ch\xB3op", "Peasant", "peasant"},
    {"piech\xF3r", "Infantry", "infantry"},
    {"\xB3ucznik", "Bowman", "bowman"},
    {"kusznik", "Crossbowman", "crossbowman"},
    {"konny", "Horseman", "horseman"},
    {"litwin", "LightHorse", "light horseman"}, // the word is shown as "horseman" in play
    {"rycerz", "Knight", "knight"},
    {"go\x9C\xE6 zakonu", "Guest", "order's guest"},
    {"bombarda", "Bombard", "bombard"},
    {"katapulta", "Catapult", "catapult"},
    {"arkabalista", "SpearCatapult", "spear catapult"},
    {"sztandar", "Banner", "banner"},
};
const char* const States[11] = {"Ready", "Done",  "Fidget1", "Fidget2", "Fidget3", "Walk",
                                "Melee", "Shoot", "Struck",  "Pierced", "Death"};
constexpr int ShootState = 7;

class Catalogue : public ::testing::Test {
protected:
    TTempFolder Temp;

    void SetUp() override {
        BuildFolderTable(GAME_DIR);
        LogFile = Temp.Path("Vostrane.err");
        UserBattle = false;
        Photo = TPhoto();
        Photo.LoadSpriteTables("Memory.dat");
        Active = TActive();
        // Memory.dat holds no "[ACTIVE]", so the game's fallback, Active.dat, is read.
        Active.LoadActive("Memory.dat");
    }

    std::string Log() const {
        if (!std::filesystem::exists(LogFile)) return {};
        std::vector<uint8_t> bytes = ReadFileBytes(LogFile);
        return std::string(bytes.begin(), bytes.end());
    }

    static bool SetFileExists(const std::string& name) {
        return !name.empty() && FileExists(FindFile(SeqFolder + name + ".seq"));
    }
    static bool InAnimationCatalogue(const std::string& name) {
        return std::any_of(
            Photo.Catalogue.begin(), Photo.Catalogue.end(),
            [&](const AnimationInfoType& e) { return UpperText(e.Name) == UpperText(name); });
    }

    // Every set an animation record names: a written file, known to the animation
    // catalogue (the game registers them to load on first draw), with a valid index.
    static void ExpectAnimationSets(const ActiveAnimationType& a, const std::string& what) {
        for (int s = 0; s < ActiveStateCount; ++s)
            for (int d = 0; d < ActiveDirectionCount; ++d) {
                const std::string& name = a.SetNames[size_t(s)][size_t(d)];
                EXPECT_TRUE(SetFileExists(name))
                    << what << " state " << s << " direction " << d + 1 << ": " << name;
                EXPECT_TRUE(InAnimationCatalogue(name)) << what << ": " << name;
                EXPECT_GE(a.Sets[size_t(s)][size_t(d)], 0) << what << ": " << name;
            }
    }
};

TEST_F(Catalogue, LoadsWithoutAProblemInTheErrorLog) {
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Active.UnitTypes.size(), 26u);
    EXPECT_EQ(Active.LeaderTypes.size(), 2u);
    for (size_t i = 0; i < Active.UnitTypes.size(); ++i)
        EXPECT_FALSE(Active.UnitTypes[i].Rejected) << "type " << i + 1;
    for (size_t i = 0; i < Active.LeaderTypes.size(); ++i)
        EXPECT_FALSE(Active.LeaderTypes[i].Rejected) << "leader type " << i + 1;
}

TEST_F(Catalogue, EveryTypeWordHasItsTypeOnBothSidesAtTheNumberTheMapsUse) {
    ASSERT_GE(Active.UnitTypes.size(), 24u);
    for (int side = 1; side <= 2; ++side)
        for (int k = 0; k < 12; ++k) {
            const ActiveInfoType& t = Active.UnitTypes[size_t((side - 1) * 12 + k)];
            const std::string prefix =
                std::string(side == 1 ? "K_" : "O_") + TypeWords[k].Art + "_";
            EXPECT_EQ(t.Side, side) << prefix;
            EXPECT_EQ(t.Name, TypeWords[k].Name) << prefix;
            EXPECT_EQ(t.SetNames[0][0], prefix + "Ready_1");
            // The word of the map files comes out as the name shown in play.
            EXPECT_NE(TranslateUnitName(TypeWords[k].Word), TypeWords[k].Word);
            for (int s = 0; s < ActiveStateCount; ++s)
                for (int d = 0; d < ActiveDirectionCount; ++d)
                    EXPECT_EQ(t.SetNames[size_t(s)][size_t(d)],
                              prefix + States[s] + "_" + std::to_string(d + 1));
        }
    ASSERT_EQ(Active.LeaderTypes.size(), 2u);
    EXPECT_EQ(Active.LeaderTypes[0].Side, 1);
    EXPECT_EQ(Active.LeaderTypes[0].SetNames[10][5], "L_K_Marshal_Death_6");
    EXPECT_EQ(Active.LeaderTypes[0].BannerSetName, "Banner_K");
    EXPECT_EQ(Active.LeaderTypes[1].Side, 2);
    EXPECT_EQ(Active.LeaderTypes[1].SetNames[5][2], "L_O_Master_Walk_3");
    EXPECT_EQ(Active.LeaderTypes[1].BannerSetName, "Banner_O");
}

TEST_F(Catalogue, EverySetItNamesWasWritten) {
    for (size_t i = 0; i < Active.UnitTypes.size(); ++i)
        ExpectAnimationSets(Active.UnitTypes[i], "type " + std::to_string(i + 1));
    for (size_t i = 0; i < Active.LeaderTypes.size(); ++i) {
        const ActiveLeaderInfoType& l = Active.LeaderTypes[i];
        ExpectAnimationSets(l, "leader type " + std::to_string(i + 1));
        EXPECT_TRUE(SetFileExists(l.BannerSetName)) << l.BannerSetName;
        EXPECT_GT(Photo.GetFrameHigh(l.BannerSet), 0) << l.BannerSetName;
    }
    // The label sets are loaded at once.
    const std::pair<std::string, int32_t> labels[] = {
        {Active.GroupMarkerSetName, Active.GroupMarkerSet},
        {Active.OwnDamageFontName, Active.OwnDamageFont},
        {Active.OtherDamageFontName, Active.OtherDamageFont},
        {Active.OwnStrengthBarName, Active.OwnStrengthBar},
        {Active.OtherStrengthBarName, Active.OtherStrengthBar},
        {Active.OwnDoneStrengthBarName, Active.OwnDoneStrengthBar},
        {Active.OtherDoneStrengthBarName, Active.OtherDoneStrengthBar},
        {Active.AmmoBarName, Active.AmmoBar}};
    for (const auto& [name, set] : labels) {
        EXPECT_TRUE(SetFileExists(name)) << name;
        EXPECT_GE(set, 0) << name;
    }
    EXPECT_LE(Active.GroupMarkerFrame, Photo.GetFrameHigh(Active.GroupMarkerSet));
    // Fonts hold a glyph for every byte; the bars all count in the same steps, since one
    // BarFrames serves the four strength bars and the ammunition bar.
    EXPECT_EQ(Photo.GetFrameHigh(Active.OwnDamageFont), 255);
    EXPECT_EQ(Photo.GetFrameHigh(Active.OtherDamageFont), 255);
    EXPECT_GE(Active.BarFrames, 4);
    for (int32_t bar : {Active.OtherStrengthBar, Active.OwnDoneStrengthBar,
                        Active.OtherDoneStrengthBar, Active.AmmoBar})
        EXPECT_EQ(Photo.GetFrameHigh(bar), Active.BarFrames);
}

TEST_F(Catalogue, WeaponsAndArmoursAreInRangeAndUpgradeWithExperience) {
    for (size_t i = 0; i < Active.UnitTypes.size(); ++i) {
        const ActiveInfoType& t = Active.UnitTypes[i];
        const std::string what = "type " + std::to_string(i + 1) + " " + t.Name;
        // Every unit carries something from the start: combat reads the slot's entry.
        ASSERT_FALSE(t.Weapons.empty()) << what;
        ASSERT_FALSE(t.Armors.empty()) << what;
        float training = -1;
        for (int32_t w : t.Weapons) {
            ASSERT_GE(w, 0) << what;
            ASSERT_LT(size_t(w), Active.Weapons.size()) << what;
            EXPECT_GE(Active.Weapons[size_t(w)].Training, training)
                << what << ": upgrades in order";
            training = Active.Weapons[size_t(w)].Training;
        }
        EXPECT_EQ(Active.Weapons[size_t(t.Weapons[0])].Training, 0.0f) << what;
        training = -1;
        for (int32_t a : t.Armors) {
            ASSERT_GE(a, 0) << what;
            ASSERT_LT(size_t(a), Active.Armors.size()) << what;
            EXPECT_GE(Active.Armors[size_t(a)].Training, training) << what;
            training = Active.Armors[size_t(a)].Training;
        }
        EXPECT_EQ(Active.Armors[size_t(t.Armors[0])].Training, 0.0f) << what;
    }
    for (const WeaponInfoType& w : Active.Weapons) {
        EXPECT_GE(w.Price, 0) << w.Name;
        EXPECT_LE(w.Training, 1.0f) << w.Name;
        EXPECT_EQ(float(w.RangeShown), w.RangeBonus)
            << w.Name << ": the panel shows the range it gives";
    }
}

TEST_F(Catalogue, EverySoundItNamesIsInTheEffectBank) {
    std::vector<uint8_t> bytes = ReadFileBytes(FindFile(SoundFolder + "FX.snd"));
    TSoundBankReader bank(bytes);
    int32_t count = 0;
    ASSERT_TRUE(bank.ReadCount(count));
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        TSoundBankEntry e;
        ASSERT_TRUE(bank.ReadEntry(i, e));
        names.insert(UpperText(Trim(e.Name)));
    }
    auto check = [&](const ActiveAnimationType& a, const std::string& what) {
        for (int s = 0; s < ActiveStateCount; ++s) {
            const std::string name = Trim(a.SoundNames[size_t(s)]);
            if (name.empty()) continue; // a silent state
            EXPECT_TRUE(names.count(UpperText(name)))
                << what << " state " << States[s] << ": " << name;
        }
    };
    for (size_t i = 0; i < Active.UnitTypes.size(); ++i)
        check(Active.UnitTypes[i], "type " + std::to_string(i + 1));
    for (size_t i = 0; i < Active.LeaderTypes.size(); ++i)
        check(Active.LeaderTypes[i], "leader type " + std::to_string(i + 1));
    // Every fighting unit cries when struck and makes a sound when it dies.
    for (size_t i = 0; i < 24 && i < Active.UnitTypes.size(); ++i) {
        EXPECT_FALSE(Trim(Active.UnitTypes[i].SoundNames[8]).empty()) << "type " << i + 1;
        EXPECT_FALSE(Trim(Active.UnitTypes[i].SoundNames[10]).empty()) << "type " << i + 1;
    }
}

TEST_F(Catalogue, ShootersLaunchTheirMissileOnAFrameOfTheirShootSet) {
    // A type carrying shots must start a missile in every direction, or its target would
    // wait for a hit that never comes; the frame must be one the Shoot set shows.
    int shooters = 0;
    for (size_t i = 0; i < Active.UnitTypes.size(); ++i) {
        const ActiveInfoType& t = Active.UnitTypes[i];
        for (int d = 0; d < ActiveDirectionCount; ++d) {
            const ActiveEmitType& e = t.Emits[ShootState][size_t(d)];
            if (t.Ammunition > 0) {
                EXPECT_GE(e.EmitKind, 1) << t.Name << " direction " << d + 1;
                EXPECT_GE(e.EmitFrame, 1) << t.Name;
                EXPECT_LE(e.EmitFrame, Photo.GetFrameHigh(t.Sets[ShootState][size_t(d)])) << t.Name;
            } else {
                EXPECT_LT(e.EmitKind, 1) << t.Name << " shoots without shots";
            }
        }
        shooters += t.Ammunition > 0;
    }
    EXPECT_EQ(shooters, 10); // bowmen, crossbowmen and three engines, on each side
}

// The targets of the battle texts: type numbers and strengths of their "[TARGET]" lines.
std::vector<std::pair<int, int>> BattleTargets() {
    std::vector<std::pair<int, int>> targets;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(CONTENT_DIR) + "battles")) {
        const std::string name = e.path().filename().string();
        if (name.size() != 9 || name.substr(5) != ".txt") continue; // P00Ns.txt
        std::ifstream in(e.path());
        std::string line, section;
        while (std::getline(in, line)) {
            line = Trim(line);
            if (line.empty() || line[0] == '!') continue;
            if (line[0] == '[') {
                section = UpperText(line);
                continue;
            }
            if (section != "[TARGET]" || std::isdigit(static_cast<unsigned char>(line[0])))
                continue;
            SetFieldLine(line);
            std::vector<std::string> f;
            for (int i = 0; i < 14; ++i)
                f.push_back(NextField(false));
            targets.push_back({FieldInt(f[5]), FieldInt(f[9])});
        }
    }
    return targets;
}

TEST_F(Catalogue, TheBattleTextsTargetsAreStructuresShotsCanReach) {
    const auto targets = BattleTargets();
    ASSERT_FALSE(targets.empty());
    for (const auto& [type, strength] : targets) {
        ASSERT_GE(type, 1);
        ASSERT_LE(size_t(type), Active.UnitTypes.size());
        const ActiveInfoType& t = Active.UnitTypes[size_t(type) - 1];
        EXPECT_EQ(t.Engine, 0) << t.Name << ": an engine cannot be shot at";
        EXPECT_EQ(t.Class, 4) << t.Name;
        EXPECT_LT(t.EquipmentPicture, 0) << t.Name;
        EXPECT_GT(strength, 0);
        // The standing structure is the ground's picture: the idle set draws nothing.
        EXPECT_EQ(Photo.GetFrameInfo(t.Sets[0][0], 0).Width, 0) << t.Name;
        EXPECT_GT(Photo.GetFrameHigh(t.Sets[9][0]), 0) << t.Name;
    }
}

// ---- The armies of the shipped battles ----

MapFileData CompiledMap(const std::string& battle) {
    std::ifstream in(std::string(CONTENT_DIR) + "battles/" + battle + ".map.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    MapFileData data;
    std::vector<std::string> errors;
    EXPECT_TRUE(TextToMap(text.str(), data, errors))
        << battle << ": " << (errors.empty() ? "" : errors[0]);
    return data;
}

class Armies : public Catalogue, public ::testing::WithParamInterface<const char*> {};

TEST_P(Armies, FitTheCatalogueWithLeadersRidingAndAShopPerSide) {
    const MapFileData map = CompiledMap(GetParam());
    auto typeOf = [&](const MapUnitRecord& r) -> const ActiveInfoType* {
        return r.TypeNumber >= 1 && size_t(r.TypeNumber) <= 24
                   ? &Active.UnitTypes[size_t(r.TypeNumber) - 1]
                   : nullptr;
    };
    std::map<int, int> onField;
    std::set<std::pair<int, int>> hexes;
    std::map<std::pair<int, int>, int> sideAt;
    for (const MapUnitRecord& r : map.Units) {
        const ActiveInfoType* t = typeOf(r);
        ASSERT_NE(t, nullptr) << GetParam() << ": unit type " << r.TypeNumber
                              << " (targets are not map units)";
        ASSERT_TRUE(r.Column >= 1 && r.Column <= map.Columns && r.Row >= 1 && r.Row <= map.Rows)
            << r.Name.Text();
        EXPECT_TRUE(hexes.insert({r.Column, r.Row}).second)
            << GetParam() << ": two units on " << r.Column << "," << r.Row;
        EXPECT_NE(map.Exits[size_t(r.Row - 1) * size_t(map.Columns) + size_t(r.Column - 1)], 0)
            << GetParam() << ": " << r.Name.Text() << " stands on a closed hex";
        EXPECT_GT(r.Strength, 0) << r.Name.Text();
        EXPECT_GE(r.Direction, 1);
        EXPECT_LE(r.Direction, 6);
        EXPECT_GT(r.Experience, 0.0f) << r.Name.Text() << ": experience multiplies every blow";
        EXPECT_GT(r.Morale, 0.0f) << r.Name.Text();
        if (t->Ammunition > 0) {
            EXPECT_GE(r.ShootingRange, 2.0f) << r.Name.Text();
        }
        ++onField[t->Side];
        sideAt[{r.Column, r.Row}] = t->Side;
    }
    for (int side = 1; side <= 2; ++side) {
        EXPECT_GE(onField[side], 8) << GetParam() << " side " << side;
        EXPECT_LE(onField[side], 14) << GetParam() << " side " << side;
    }
    // Leaders ride with a unit of their own side.
    std::set<int> leaderSides;
    for (const MapUnitRecord& l : map.Leaders) {
        ASSERT_TRUE(l.TypeNumber == 1 || l.TypeNumber == 2) << GetParam();
        const int side = Active.LeaderTypes[size_t(l.TypeNumber) - 1].Side;
        leaderSides.insert(side);
        auto at = sideAt.find({l.Column, l.Row});
        ASSERT_NE(at, sideAt.end()) << GetParam() << ": " << l.Name.Text() << " rides with no unit";
        EXPECT_EQ(at->second, side) << GetParam() << ": " << l.Name.Text();
        EXPECT_GT(l.LeaderBonus, 0.0f);
        EXPECT_GT(l.LeaderCommand, 0.0f);
    }
    EXPECT_EQ(leaderSides, (std::set<int>{1, 2})) << GetParam();
    EXPECT_FALSE(map.ReserveUnits.empty()) << GetParam();
    EXPECT_FALSE(map.ReserveLeaders.empty()) << GetParam();
    for (const MapUnitRecord& r : map.ReserveUnits)
        EXPECT_NE(typeOf(r), nullptr) << GetParam();
    // One shop per side, its id the side (the game selects the shop of the side to move),
    // selling only that side's types at a price.
    std::set<int> shopSides;
    for (const MapShop& s : map.Shops) {
        shopSides.insert(s.ShopId);
        EXPECT_FALSE(s.Units.empty()) << GetParam();
        for (const MapUnitRecord& r : s.Units) {
            const ActiveInfoType* t = typeOf(r);
            ASSERT_NE(t, nullptr) << GetParam();
            EXPECT_EQ(t->Side, s.ShopId) << GetParam() << ": " << r.Name.Text();
            EXPECT_GT(r.Price, 0.0f) << r.Name.Text();
        }
    }
    EXPECT_EQ(shopSides, (std::set<int>{1, 2})) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(ShippedBattles, Armies, ::testing::Values("P001s", "P002s", "P003s"));

} // namespace
