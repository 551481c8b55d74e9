// The unit catalogue: the grammar of "[ACTIVE]" and its sub-sections on fixtures written
// with the data writer, the choice of file, records that are rejected, the number
// conversions, the Polish type words, the type queries and the choice of equipment.
#include "UnitsFixture.h"

namespace {

// This adds no members of its own. It gives the catalogue tests a suite name, and GoogleTest
// builds a new object of it for each test, so the fixture's setup runs again before each one.
class Catalogue : public UnitsTest {};

TEST_F(Catalogue, ReadsEveryFieldOfEveryRecordKind) {
    // The second argument is a number of frames, while the store answers with the highest frame
    // index. The 4 frames here are therefore checked below as GetFrameHigh 3, and the 9 of the
    // next set as 8.
    KnowSet("banner", 4);
    KnowSet(SetName("inf", 5, 2), 9);
    TTypeSpec inf;
    inf.Name = "Infantry of the Crown";
    inf.Class = 3;
    inf.Side = 2;
    inf.PassValue = "1.5";
    inf.Engine = 7;
    inf.CommandRange = 2;
    inf.CommandBonus = "1.25";
    inf.EquipmentPicture = -1;
    // Weapons and armours are written as numbers counted from 1 and stored as indexes counted from
    // 0. The order is out of sequence on purpose: {2, 1} has to come back as {1, 0}, which a
    // sorted list or a list left in file numbering would not give.
    inf.Weapons = {2, 1};
    inf.Armors = {1};
    inf.Ammunition = 12;
    inf.Fidget = {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6"};
    // A negative, a zero and a fraction are mixed in, so a reader that dropped signs or cut the
    // values to integers would fail the WalkSpeed check.
    inf.Walk = {"1", "2", "0", "-1", "0.5", "3"};
    // The four numbers are frame, kind, x and y in that order. They differ from each other, and
    // the last is negative, so two swapped fields or a lost sign would show.
    inf.MeleeHit = "3,4,5,-6";
    inf.ShotHit = "1,2,-3,4";
    inf.GroupEmit[7] = "2,9,10,-11";
    // The leader is a copy, so it shares side, engine, command values and walk speeds with the
    // unit type. Name, class and set prefix change, which shows that the leader section fills its
    // own list and does not read back the unit type.
    TTypeSpec lord = inf;
    lord.Name = "Lord";
    lord.Class = 5;
    lord.Sets = "lord";
    // The last argument of WeaponLine is the base of the line's running numbers. With 100 the
    // panel corners come out 100 to 103, and the fields after training and price start at 110, so
    // a field read one place too early or late gives a wrong number.
    LoadCatalogue(CatalogueText({inf}, {lord}, {WeaponLine("sword", "0.25", 30), WeaponLine("axe", "0.5", 40, 100)},
                                {ArmorLine("mail", "0.75", 50)}));

    // The general record.
    EXPECT_EQ(Active.GroupMarkerSetName, "marker");
    EXPECT_EQ(Active.GroupMarkerFrame, 2);
    EXPECT_EQ(Active.OwnDamageFontName, "ownfont");
    EXPECT_EQ(Active.OtherDamageFontName, "otherfont");
    EXPECT_EQ(Active.DamageRiseStep, 3);
    EXPECT_EQ(Active.DamageShowTime, 10);
    EXPECT_EQ(Active.OwnStrengthBarName, "ownbar");
    EXPECT_EQ(Active.OtherStrengthBarName, "otherbar");
    EXPECT_EQ(Active.OwnDoneStrengthBarName, "owndone");
    EXPECT_EQ(Active.OtherDoneStrengthBarName, "otherdone");
    EXPECT_EQ(Active.AmmoBarName, "ammobar");
    EXPECT_FLOAT_EQ(Active.ExperiencePerFight, 0.5f);
    EXPECT_FLOAT_EQ(Active.ExperienceMaxGain, 0.25f);
    EXPECT_FLOAT_EQ(Active.MoraleLossFactor, 1.5f);
    EXPECT_FLOAT_EQ(Active.MoraleSwingMax, 0.3f);
    EXPECT_FLOAT_EQ(Active.ReadinessStep, 0.1f);
    EXPECT_FLOAT_EQ(Active.ReadinessMax, 0.6f);
    EXPECT_EQ(Active.HealPerTurn, 5);
    EXPECT_FLOAT_EQ(Active.HealLimitPercent, 80.0f);

    // An ASSERT is needed here, not an EXPECT, because the next line takes a reference to element
    // 0, which an empty list does not have.
    ASSERT_EQ(Active.UnitTypes.size(), 1u);
    const ActiveInfoType& t = Active.UnitTypes[0];
    EXPECT_FALSE(t.Rejected);
    EXPECT_EQ(t.Name, "Infantry of the Crown");
    // The class is 3 in the file and 2 in memory: the file counts classes from 1, the tables
    // indexed by them from 0. The side is kept as written.
    EXPECT_EQ(t.Class, 2);
    EXPECT_EQ(t.Side, 2);
    EXPECT_FLOAT_EQ(t.PassValue, 1.5f);
    EXPECT_EQ(t.Engine, 7);
    EXPECT_EQ(t.CommandRange, 2);
    EXPECT_FLOAT_EQ(t.CommandBonus, 1.25f);
    EXPECT_EQ(t.EquipmentPicture, -1);
    EXPECT_EQ(t.Weapons, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(t.Armors, (std::vector<int32_t>{0}));
    EXPECT_EQ(t.Ammunition, 12);
    EXPECT_EQ(t.FidgetChance, (std::array<float, 6>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
    EXPECT_EQ(t.WalkSpeed, (std::array<float, 6>{1, 2, 0, -1, 0.5f, 3}));
    // A record gives one set of four numbers for a hit or an action group, and the loader copies
    // it to all six directions, so each direction has to hold the same values.
    for (int d = 0; d < 6; ++d) {
        EXPECT_EQ(t.MeleeHitEmits[size_t(d)].EmitFrame, 3);
        EXPECT_EQ(t.MeleeHitEmits[size_t(d)].EmitKind, 4);
        EXPECT_EQ(t.MeleeHitEmits[size_t(d)].EmitX, 5);
        EXPECT_EQ(t.MeleeHitEmits[size_t(d)].EmitY, -6);
        EXPECT_EQ(t.ShotHitEmits[size_t(d)].EmitY, 4);
        EXPECT_EQ(t.Emits[7][size_t(d)].EmitFrame, 2);
        EXPECT_EQ(t.Emits[7][size_t(d)].EmitKind, 9);
        EXPECT_EQ(t.Emits[7][size_t(d)].EmitX, 10);
        EXPECT_EQ(t.Emits[7][size_t(d)].EmitY, -11);
        // Group 6 was left at the defaults of the specification. Its zero shows that the numbers
        // of group 7 did not land one group too early.
        EXPECT_EQ(t.Emits[6][size_t(d)].EmitKind, 0);
    }
    // There are eleven action groups, 0 to 10, and each group line carries its own sound name.
    for (int s = 0; s < 11; ++s) EXPECT_EQ(t.SoundNames[size_t(s)], "snd" + std::to_string(s));
    // Every set name is registered and its index kept; the store knows the Walk set of
    // direction 2 by its catalogue entry.
    EXPECT_EQ(t.SetNames[5][1], "inf_5_2");
    // The index must be checked before use: a negative one, cast to size_t below, would run far
    // past the end of the store.
    ASSERT_GE(t.Sets[5][1], 0);
    EXPECT_EQ(Photo.Sets[size_t(t.Sets[5][1])].Name, "inf_5_2");
    EXPECT_TRUE(Photo.Sets[size_t(t.Sets[5][1])].DemandLoad);
    EXPECT_EQ(Photo.GetFrameHigh(t.Sets[5][1]), 8);

    ASSERT_EQ(Active.LeaderTypes.size(), 1u);
    const ActiveLeaderInfoType& l = Active.LeaderTypes[0];
    EXPECT_EQ(l.Name, "Lord");
    EXPECT_EQ(l.Class, 4);
    EXPECT_EQ(l.Side, 2);
    EXPECT_EQ(l.Engine, 7);
    EXPECT_EQ(l.CommandRange, 2);
    EXPECT_FLOAT_EQ(l.CommandBonus, 1.25f);
    EXPECT_EQ(l.BannerSetName, "banner");
    EXPECT_EQ(Photo.GetFrameHigh(l.BannerSet), 3);
    // The first index is the action group, counted from 0 as in the name. The second is the
    // direction less 1, so direction 6 of group 10 stands at [10][5].
    EXPECT_EQ(l.SetNames[10][5], "lord_10_6");
    EXPECT_EQ(l.WalkSpeed[1], 2.0f);

    ASSERT_EQ(Active.Weapons.size(), 2u);
    const WeaponInfoType& w = Active.Weapons[1];
    EXPECT_EQ(w.Name, "axe");
    // Comparing the four corners as one array shows all of them in a single failure message. The
    // extra parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::array<int32_t, 4>{w.PanelLeft, w.PanelTop, w.PanelRight, w.PanelBottom}),
              (std::array<int32_t, 4>{100, 101, 102, 103}));
    EXPECT_FLOAT_EQ(w.Training, 0.5f);
    EXPECT_EQ(w.Price, 40);
    EXPECT_EQ(w.Spare1, 110);
    EXPECT_EQ(w.RangeShown, 111);
    EXPECT_FLOAT_EQ(w.Spare2, 112);
    EXPECT_FLOAT_EQ(w.RangeBonus, 113);
    EXPECT_EQ(w.MeleeBonus, 114);
    EXPECT_EQ(w.ShotBonus, 115);
    EXPECT_EQ(w.MeleeAttack, (std::array<float, 5>{116, 117, 118, 119, 120}));
    EXPECT_EQ(w.ShotAttack, (std::array<float, 5>{121, 122, 123, 124, 125}));
    ASSERT_EQ(Active.Armors.size(), 1u);
    const ArmorInfoType& a = Active.Armors[0];
    EXPECT_EQ(a.Name, "mail");
    // No base was given for the armour, so the checks follow from a base of 1: the fourth corner
    // is 1 + 3, the melee bonus 1 + 10, and the defence tables run on from 13 to 22.
    EXPECT_EQ(a.PanelBottom, 4);
    EXPECT_FLOAT_EQ(a.Training, 0.75f);
    EXPECT_EQ(a.Price, 50);
    EXPECT_EQ(a.MeleeBonus, 11);
    EXPECT_EQ(a.ShotBonus, 12);
    EXPECT_EQ(a.MeleeDefence, (std::array<float, 5>{13, 14, 15, 16, 17}));
    EXPECT_EQ(a.ShotDefence, (std::array<float, 5>{18, 19, 20, 21, 22}));
}

TEST_F(Catalogue, LinesOfARecordAreTakenAsTheyComeAndCommentsBetweenRecordsAreSkipped) {
    TTypeSpec a, b;
    a.Name = "first";
    b.Name = "second";
    b.Side = 2;
    // A type takes sixteen lines: the first line, fidget, walk, two hit lines and then the eleven
    // groups at indexes 5 to 15. Replacing a line keeps that count, so the records after it still
    // start where they should.
    std::vector<std::string> typeA = UnitTypeLines(a);
    typeA[1] = "! not a comment inside a record"; // its fidget line
    typeA[2] = "";                                 // its walk line
    // The marker is written in small letters here and the closing one further down in mixed case
    // with blanks around it, so markers have to match whatever their case and padding.
    std::vector<std::string> lines{"! a comment before anything", "[END]", "ignored line before a marker",
                                   "[active]"};
    for (const std::string& l : GeneralLines()) lines.push_back(l);
    lines.push_back("");
    lines.push_back("! between records");
    for (const std::string& l : typeA) lines.push_back(l);
    for (const std::string& l : UnitTypeLines(b)) lines.push_back(l);
    lines.push_back("  [End]  ");
    // This third type follows the end marker and must not be read. If it were, the list would hold
    // three types and the size check below would fail.
    for (const std::string& l : UnitTypeLines(a)) lines.push_back(l); // after the end
    LoadCatalogue(lines);

    // "[END]" before the first marker did not stop the loading.
    ASSERT_EQ(Active.UnitTypes.size(), 2u);
    EXPECT_EQ(Active.UnitTypes[0].Name, "first");
    EXPECT_EQ(Active.UnitTypes[0].FidgetChance, (std::array<float, 6>{}));
    EXPECT_EQ(Active.UnitTypes[0].WalkSpeed, (std::array<float, 6>{}));
    // The spoiled lines gave zeros, but the eleventh sound is still right. That shows they were
    // each consumed as one line of the record and did not shift the lines behind them.
    EXPECT_EQ(Active.UnitTypes[0].SoundNames[10], "snd10");
    EXPECT_EQ(Active.UnitTypes[1].Name, "second");
    EXPECT_EQ(Active.UnitTypes[1].Side, 2);
}

TEST_F(Catalogue, AMarkerInsideARecordIsData) {
    TTypeSpec a;
    std::vector<std::string> lines{"[ACTIVE]"};
    for (const std::string& l : GeneralLines()) lines.push_back(l);
    std::vector<std::string> type = UnitTypeLines(a);
    // Inside a record the loader counts lines and does not look for markers, so this text becomes
    // the sound name of group 10 and the unit type section stays open.
    type[15] = "[WEAPON]"; // the last group line of the type
    for (const std::string& l : type) lines.push_back(l);
    lines.push_back(WeaponLine("not a weapon", "0", 1)); // still a unit type's first line
    LoadCatalogue(lines);
    // The second entry is the line that looks like a weapon. It is a type whose remaining lines
    // are cut off by the end of the file, and it is still counted.
    EXPECT_EQ(Active.UnitTypes.size(), 2u);
    EXPECT_EQ(Active.UnitTypes[0].SoundNames[10], "[WEAPON]");
    EXPECT_TRUE(Active.Weapons.empty());
}

TEST_F(Catalogue, AWeaponCountOfNoneIsFollowedByTheArmourCount) {
    TTypeSpec t;
    // With no weapon the weapon count is 0 and no weapon numbers follow it. The armour count has
    // to be taken from the very next field, or ammunition 9 would be read from the wrong place.
    // Naming armour 1 twice also shows that duplicates are kept.
    t.Armors = {1, 1};
    t.Ammunition = 9;
    LoadCatalogue(CatalogueText({t}, {}, {}, {ArmorLine("mail", "0", 1)}));
    ASSERT_EQ(Active.UnitTypes.size(), 1u);
    EXPECT_TRUE(Active.UnitTypes[0].Weapons.empty());
    EXPECT_EQ(Active.UnitTypes[0].Armors, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Active.UnitTypes[0].Ammunition, 9);
    EXPECT_FALSE(Active.UnitTypes[0].Rejected);
}

TEST_F(Catalogue, TheBattleFileServesWhenItHoldsTheSectionElseActiveDatInTheDataFolder) {
    TTypeSpec fromBattle, fromShared;
    fromBattle.Name = "from the battle";
    fromShared.Name = "shared";
    // The shared file is written once and to the data folder. The two user cases without a section
    // must still find it there and not look for it in the user folder.
    WriteText(DatFolder + "Active.dat", CatalogueText({fromShared}));
    struct TCase {
        bool User;
        bool BattleHasSection;
        const char* Want;
    };
    for (const TCase& c : {TCase{false, true, "from the battle"}, TCase{false, false, "shared"},
                           TCase{true, true, "from the battle"}, TCase{true, false, "shared"}}) {
        SCOPED_TRACE(std::to_string(c.User) + std::to_string(c.BattleHasSection));
        const std::string folder = c.User ? UserFolder : DatFolder;
        // This is a valid file with a section of another kind, so the fallback depends on the
        // missing section and not on an empty or missing file.
        std::vector<std::string> battle{"[CONTROL]", "1,2,3", "[END]"};
        if (c.BattleHasSection) battle = CatalogueText({fromBattle});
        // Each round overwrites P001.dat in its folder, and each load replaces the catalogue, so
        // no case can pass on the result of an earlier one in the same folder.
        WriteText(folder + "P001.dat", battle);
        UserBattle = c.User;
        Active.LoadActive("P001.dat");
        ASSERT_EQ(Active.UnitTypes.size(), 1u);
        EXPECT_EQ(Active.UnitTypes[0].Name, c.Want);
    }
    // A battle file that cannot be opened is an error of the file.
    UserBattle = false;
    EXPECT_THROW(Active.LoadActive("missing.dat"), EInOutError);
}

TEST_F(Catalogue, RecordsNamingAClassWeaponOrArmourOutsideTheirTablesAreRejectedInPlace) {
    struct TCase {
        const char* Why;
        int Class;
        std::vector<int> Weapons, Armors;
        bool Rejected;
    };
    // Two weapons and one armour are loaded below, so weapon 3 and armour 2 are the first numbers
    // past their lists, and 0 is the first below them. Classes run from 1 to 5, which makes 0 and
    // 6 the nearest bad values and 5 the highest good one.
    const std::vector<TCase> cases{
        {"good", 1, {1, 2}, {1}, false},     {"class 0", 0, {}, {}, true},
        {"class 6", 6, {}, {}, true},        {"class 5", 5, {}, {}, false},
        {"weapon 3 of 2", 1, {1, 3}, {}, true}, {"weapon 0", 1, {0}, {}, true},
        {"armour 2 of 1", 1, {}, {2}, true}, {"armour -1", 1, {}, {-1}, true},
    };
    std::vector<TTypeSpec> types;
    for (const TCase& c : cases) {
        TTypeSpec t;
        t.Name = c.Why;
        t.Class = c.Class;
        t.Weapons = c.Weapons;
        t.Armors = c.Armors;
        types.push_back(t);
    }
    TTypeSpec badLeader;
    badLeader.Name = "bad leader";
    badLeader.Class = 9;
    TTypeSpec goodLeader;
    goodLeader.Name = "good leader";
    // The weapons and armours come after the types that name them.
    LoadCatalogue(CatalogueText(types, {badLeader, goodLeader}, {WeaponLine("a", "0", 1), WeaponLine("b", "0", 1)},
                                {ArmorLine("c", "0", 1)}));

    ASSERT_EQ(Active.UnitTypes.size(), cases.size()); // every record keeps its number
    const std::string log = Log();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Why);
        EXPECT_EQ(Active.UnitTypes[i].Rejected, cases[i].Rejected);
        // FindUnitType takes the number counted from 1, as units store it, while the list is
        // indexed from 0. A rejected record answers null but keeps its place, so type 8 does not
        // become type 3 when others drop out.
        EXPECT_EQ(Active.FindUnitType(int32_t(i) + 1) == nullptr, cases[i].Rejected);
        const std::string line = "unit type " + std::to_string(i + 1) + " \"" + cases[i].Why + "\"";
        // The log is checked both ways: a rejected record has to be named with its number and
        // name, and an accepted one must not be mentioned.
        EXPECT_EQ(log.find(line) != std::string::npos, cases[i].Rejected) << log;
    }
    EXPECT_TRUE(Active.LeaderTypes[0].Rejected);
    EXPECT_EQ(Active.FindLeaderType(1), nullptr);
    EXPECT_NE(Active.FindLeaderType(2), nullptr);
    EXPECT_NE(log.find("leader type 1 \"bad leader\""), std::string::npos) << log;
    EXPECT_EQ(log.find("good leader"), std::string::npos);
}

TEST_F(Catalogue, AWeaponCountBeyondWhatALineHoldsIsRejectedWithoutReadingOn) {
    std::vector<std::string> lines{"[ACTIVE]"};
    for (const std::string& l : GeneralLines()) lines.push_back(l);
    std::vector<std::string> type = UnitTypeLines(TTypeSpec{});
    // The ninth field is the weapon count. A loader that believed it would try to reserve or read
    // two billion entries, so the size check below asks for a list that stayed small.
    type[0] = "huge,1,1,0,0,0,1,0,2000000000,1,1";
    for (const std::string& l : type) lines.push_back(l);
    lines.push_back("[WEAPON]");
    lines.push_back(WeaponLine("a", "0", 1));
    LoadCatalogue(lines);
    ASSERT_EQ(Active.UnitTypes.size(), 1u);
    EXPECT_TRUE(Active.UnitTypes[0].Rejected);
    EXPECT_LE(Active.UnitTypes[0].Weapons.size(), 256u);
}

TEST_F(Catalogue, LoadingEmptiesTheCataloguesAndStartsTheBattlePartAfresh) {
    TTypeSpec t;
    KnowTypeSets("inf", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    LoadCatalogue(CatalogueText({t, t}, {t}, {WeaponLine("w", "0", 1)}, {ArmorLine("a", "0", 1)}));
    ASSERT_EQ(Active.UnitTypes.size(), 2u);
    // From here on the battle state is set away from its starting values, so that a field the
    // second load forgot to reset would keep the wrong value and be noticed.
    Active.Units.resize(3);
    Active.Reserve.resize(2);
    Active.SelectedUnit = 1;
    Active.MovesRunning = false;
    Active.DamageNumbersOn = true;
    Active.ShowStrengthBars = false;
    Active.TopUnitValue = 9;
    // The index is copied as a value because the next load rebuilds UnitTypes, and a reference
    // into the old list would no longer be valid.
    const int32_t firstSet = Active.UnitTypes[0].Sets[0][0];
    LoadCatalogue(CatalogueText({t}));
    EXPECT_EQ(Active.UnitTypes.size(), 1u);
    EXPECT_TRUE(Active.LeaderTypes.empty());
    EXPECT_TRUE(Active.Weapons.empty());
    EXPECT_TRUE(Active.Armors.empty());
    EXPECT_TRUE(Active.Units.empty());
    EXPECT_TRUE(Active.Reserve.empty());
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_TRUE(Active.MovesRunning);
    EXPECT_FALSE(Active.DamageNumbersOn);
    EXPECT_TRUE(Active.ShowStrengthBars);
    EXPECT_EQ(Active.TopUnitValue, 0.0f);
    // The store finds the sets again by name.
    EXPECT_GE(firstSet, 0);
    EXPECT_EQ(Active.UnitTypes[0].Sets[0][0], firstSet);
}

// ---- Number conversions ----

// The catalogue keeps its own number rule (what was read before the first bad character),
// where every other table reads a field that does not convert as 0.
TEST_F(Catalogue, NumbersKeepWhatWasReadBeforeTheFirstBadCharacter) {
    TTypeSpec inf;
    inf.PassValue = "1.5x";
    inf.CommandBonus = "+-5";
    // The entries cover a trailing letter, a leading blank, two signs, an exponent without digits
    // and a second point. They read as 2, 3, 0, 1, 0.5 and the plain 4.
    inf.Walk = {"2x", " 3", "+-1", "1e", ".5.5", "4"};
    // The integer rule also knows hexadecimal, with a dollar sign or 0x in front: $10 is 16 and
    // 0x1F is 31. Two signs give 0 because the second one is already a bad character and nothing
    // was read before it.
    inf.MeleeHit = "12x,+-5,$10,0x1F";
    LoadCatalogue(CatalogueText({inf}));
    ASSERT_EQ(Active.UnitTypes.size(), 1u);
    const ActiveInfoType& t = Active.UnitTypes[0];
    EXPECT_FLOAT_EQ(t.PassValue, 1.5f);
    EXPECT_FLOAT_EQ(t.CommandBonus, 0.0f);
    EXPECT_EQ(t.WalkSpeed, (std::array<float, 6>{2.0f, 3.0f, 0.0f, 1.0f, 0.5f, 4.0f}));
    EXPECT_EQ(t.MeleeHitEmits[0].EmitFrame, 12);
    EXPECT_EQ(t.MeleeHitEmits[0].EmitKind, 0);
    EXPECT_EQ(t.MeleeHitEmits[0].EmitX, 16);
    EXPECT_EQ(t.MeleeHitEmits[0].EmitY, 31);
}

// ---- Type words ----

TEST(ActiveNames, PolishTypeWordsBecomeTheNamesUsedInPlay) {
    // The Polish letters are written as byte escapes, so the test does not depend on the encoding
    // of the source. An escape runs on over hexadecimal digits, so a word with a letter from a to
    // f straight after such a byte would need its literal split in two.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ch\xB3op", "peasant"},
        {"piech\xF3r", "infantry"},
        {"\xB3ucznik", "bowman"},
        {"kusznik", "crossbowman"},
        {"konny", "horseman"},
        {"litwin", "horseman"},
        {"rycerz", "knight"},
        {"go\x9C\xE6 zakonu", "order's guest"},
        {"bombarda", "bombard"},
        {"katapulta", "catapult"},
        {"arkabalista", "spear catapult"},
        {"sztandar", "banner"},
        {"  Rycerz  ", "knight"},           // capital and blanks
        {"KUSZNIK", "crossbowman"},
        {"Go\x9C\xE6 Zakonu", "order's guest"}, // only a..z change case, and these match
        {"\xA3ucznik", "\xA3ucznik"},       // a capital Polish letter is not lowered: no match
        {" Wojciech ", "Wojciech"},         // another name, trimmed
        {"rycerze", "rycerze"},
        {"", ""},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(TranslateUnitName(text), want) << '"' << text << '"';
}

// ---- Equipment and type queries ----

class Equipment : public UnitsTest {};

TEST_F(Equipment, TheLastWeaponAndArmourTheExperienceIsTrainedForAreChosen) {
    TTypeSpec rising, falling, none;
    rising.Weapons = {1, 2, 3}; // training 0, 0.3, 0.6
    rising.Armors = {3, 2, 1};  // training 0.6, 0.3, 0
    // The order of the list decides, not the training needed. At experience 0.9 both entries are
    // open to this type and slot 1 is chosen, though slot 0 asks for more training.
    falling.Weapons = {4, 1};   // training 0.5, 0
    LoadCatalogue(CatalogueText({rising, falling, none}, {},
                                {WeaponLine("club", "0", 1), WeaponLine("spear", "0.3", 1), WeaponLine("sword", "0.6", 1),
                                 WeaponLine("lance", "0.5", 1)},
                                {ArmorLine("cloth", "0", 1), ArmorLine("leather", "0.3", 1), ArmorLine("mail", "0.6", 1)}));
    struct TCase {
        int Type;
        float Experience;
        int32_t Weapon, Armor;
    };
    // The pairs 0.59 and 0.6 stand on both sides of a limit: experience equal to the training is
    // enough. The armours of type 1 end with one that needs no training, so slot 2 is the answer
    // at any experience. Type 3 has no equipment and answers 0.
    for (const TCase& c : {TCase{1, 0.0f, 0, 2}, TCase{1, 0.3f, 1, 2}, TCase{1, 0.59f, 1, 2}, TCase{1, 0.6f, 2, 2},
                           TCase{1, 1.0f, 2, 2}, TCase{2, 0.2f, 1, 0}, TCase{2, 0.9f, 1, 0}, TCase{3, 1.0f, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.Type) + " at " + std::to_string(c.Experience));
        const ActiveInfoType& t = *Active.FindUnitType(c.Type);
        EXPECT_EQ(Active.ChooseWeaponSlot(t, c.Experience), c.Weapon);
        EXPECT_EQ(Active.ChooseArmorSlot(t, c.Experience), c.Armor);
    }
    // With no entry the experience is trained for, the first.
    TTypeSpec hard;
    hard.Weapons = {2, 3};
    LoadCatalogue(CatalogueText({hard}, {}, {WeaponLine("club", "0", 1), WeaponLine("spear", "0.3", 1), WeaponLine("sword", "0.6", 1)}));
    // At 0.1 neither 0.3 nor 0.6 is reached, and the answer falls back to slot 0, not to a value
    // for none.
    EXPECT_EQ(Active.ChooseWeaponSlot(Active.UnitTypes[0], 0.1f), 0);
}

TEST_F(Equipment, TypeQueriesAskTheUnitsTypeAndAnswerDefaultsOutsideTheList) {
    TTypeSpec bowman, engine, lord;
    bowman.Class = 2;
    bowman.PassValue = "0.5";
    bowman.CommandRange = 3;
    bowman.Ammunition = 20;
    bowman.Weapons = {1, 2};
    bowman.Armors = {1};
    engine.Class = 5;
    engine.Engine = 2;
    lord.Class = 4;
    // A negative engine value on the leader shows that IsUnitEngine tests for a value other than 0
    // and not for one above it.
    lord.Engine = -1;
    lord.CommandRange = 5;
    LoadCatalogue(CatalogueText({bowman, engine}, {lord},
                                {WeaponLine("bow", "0", 1, 0), WeaponLine("longbow", "0", 1, 100)},
                                {ArmorLine("gambeson", "0", 1, 50)}));
    const int32_t b = PlaceUnit(1, 0, 0);
    const int32_t e = PlaceUnit(2, 1, 0);
    const int32_t l = PlaceUnit(1, 2, 0, 1, true); // leader type 1, whose number is also a unit type
    Active.Units[size_t(b)].WeaponSlot = 1;
    EXPECT_EQ(Active.GetUnitClass(b), 1);
    EXPECT_EQ(Active.GetUnitClass(e), 4);
    EXPECT_EQ(Active.GetUnitClass(l), 3);
    EXPECT_FLOAT_EQ(Active.GetUnitPassValue(b), 0.5f);
    // Leader type 1 and the bowman share the number 1, so the leader gets the bowman's 0.5 here,
    // while its class, engine and command range come from the leader catalogue.
    EXPECT_FLOAT_EQ(Active.GetUnitPassValue(l), 0.5f); // always the unit-type catalogue
    EXPECT_EQ(Active.GetUnitEngine(e), 2);
    EXPECT_TRUE(Active.IsUnitEngine(e));
    EXPECT_TRUE(Active.IsUnitEngine(l));
    EXPECT_FALSE(Active.IsUnitEngine(b));
    EXPECT_EQ(Active.GetUnitCommandRange(b), 3);
    EXPECT_EQ(Active.GetUnitCommandRange(l), 5);
    EXPECT_EQ(Active.GetTypeAmmo(b), 20);
    EXPECT_EQ(Active.GetTypeAmmo(l), 0);
    // The weapon in slot 1 is weapon 2 (numbers from base 100), the armour in slot 0 armour 1.
    EXPECT_EQ(Active.GetWeaponMeleeBonus(b), 114);
    EXPECT_EQ(Active.GetWeaponShotBonus(b), 115);
    EXPECT_FLOAT_EQ(Active.GetUnitWeaponRangeBonus(b), 113);
    EXPECT_EQ(Active.GetArmorMeleeBonus(b), 60);
    EXPECT_EQ(Active.GetArmorShotBonus(b), 61);
    // An engine without weapons, a slot past the list: no weapon.
    EXPECT_EQ(Active.GetWeaponMeleeBonus(e), 0);
    // The bowman has two weapons, in slots 0 and 1, so slot 2 is the first past its list. The
    // bonus has to be 0, not a read beyond the vector.
    Active.Units[size_t(b)].WeaponSlot = 2;
    EXPECT_EQ(Active.GetWeaponShotBonus(b), 0);
    // Three units were placed, with indexes 0 to 2, so 3 is the first index past the list. Numbers
    // fall back to 0 and the engine question to false.
    for (int32_t bad : {-1, 3, 1000}) {
        EXPECT_EQ(Active.GetUnitClass(bad), 0);
        EXPECT_EQ(Active.GetUnitPassValue(bad), 0.0f);
        EXPECT_EQ(Active.GetUnitEngine(bad), 0);
        EXPECT_FALSE(Active.IsUnitEngine(bad));
        EXPECT_EQ(Active.GetUnitCommandRange(bad), 0);
        EXPECT_EQ(Active.GetTypeAmmo(bad), 0);
        EXPECT_EQ(Active.GetWeaponMeleeBonus(bad), 0);
        EXPECT_EQ(Active.GetUnitWeaponRangeBonus(bad), 0.0f);
        EXPECT_EQ(Active.GetArmorShotBonus(bad), 0);
    }
}

} // namespace
