// The first load stage: the battle text's "[MAP]" group and classes, "[TARGET]" with its
// patch rows, "[MORTAL]", the "Map.dat" fallback, and fields that do not convert.
#include "MapFixture.h"

#include "data/UnitErrors.h"

namespace {

class MapText : public MapTest {
protected:
    // A battle file in DatFolder.
    void WriteBattle(const std::string& name, const std::vector<std::string>& lines) {
        WriteText(DatFolder + name, lines);
    }
};

TEST_F(MapText, TheMapGroupTakesItsLastThreeLinesAsTheyCome) {
    WriteBattle("P001.dat", {
                                "[GROUND]",           // another loader's section: before ours, ignored
                                "Ziemia, 1",
                                "[END]",              // before a section of ours: does not end the reading
                                "  [map]  ",          // markers are trimmed and upper-cased
                                "",                   // line 1 follows the skipping rules...
                                "! a comment",
                                "  Grunwald , x ",
                                "! Title, 4500, BattleBank, Briefing, v1, v2, , v3", // ...lines 2-4 do not
                                "",
                                "12, 13, 14",
                                "Las, 1, 2.5, 3, 0.5, 2, 1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16, 17,18,19,20",
                            });
    Map.LoadMapText("P001.dat");
    EXPECT_EQ(MapFileName, "Grunwald.map");
    EXPECT_EQ(Map.MapTitle, "! Title");
    EXPECT_EQ(Map.MusicDelay, 4500);
    EXPECT_EQ(Map.BattleBank, "BattleBank");
    EXPECT_EQ(Map.BriefingBank, "Briefing");
    EXPECT_EQ(Map.BriefingItems, (std::vector<std::string>{"v1", "v2"})); // up to the first empty field
    for (const std::string& n : Map.OverlaySetNames) EXPECT_EQ(n, ""); // the empty line 3
    EXPECT_EQ(Map.MarkSymbols, (std::array<int32_t, 3>{12, 13, 14}));

    ASSERT_EQ(Map.HexClasses.size(), 2u);
    const MapHexClassInfoType& builtIn = Map.HexClasses[0];
    EXPECT_EQ(builtIn.Name, "");
    EXPECT_EQ(builtIn.MoveCost, 1.0f);
    EXPECT_EQ(builtIn.Modifiers[2][1], 1.0f);
    const MapHexClassInfoType& k = Map.HexClasses[1];
    EXPECT_EQ(k.Name, "Las");
    EXPECT_TRUE(k.Flag);
    EXPECT_EQ(k.MoveCost, 2.5f);
    EXPECT_EQ(k.SightCost, 3.0f);
    EXPECT_EQ(k.Height, 0.5f);
    EXPECT_EQ(k.Crossing, 2);
    // Modifiers: unit class 0 first, four each (shooting, shot defence, melee attack,
    // melee defence).
    for (int uc = 0; uc < 5; ++uc)
        for (int m = 0; m < 4; ++m) EXPECT_EQ(k.Modifiers[size_t(uc)][size_t(m)], float(uc * 4 + m + 1));

    // The state a battle starts from.
    EXPECT_TRUE(Map.GetRedrawMap());
    EXPECT_FALSE(Map.GetBriefingDone());
    EXPECT_EQ(Map.BriefingPos, 0);
    EXPECT_EQ(Map.MusicCountdown, 4500);
    EXPECT_TRUE(Map.GetShowSight());
}

TEST_F(MapText, TheGroupsOtherLinesAndTheClasses) {
    WriteBattle("P002.dat", {
                                "[MAP]",
                                "-",
                                "Tytu\xB3, 0, Bitwa, Odprawa, Glos1, Glos2, Glos3",
                                "Move1, Move2, Move3, Marks, Sight1, Sight2, Sight3",
                                "1, 2, 3",
                                "! a comment line is not a class",
                                "",
                                "Woda, 0, 9, 1, -1, 3",
                                "BAGNO,5",
                                "[END]",
                                "Po koncu, 1, 1, 1",
                            });
    Map.LoadMapText("P002.dat");
    EXPECT_EQ(MapFileName, "P002.map"); // "-": the battle file's name less ".dat"
    EXPECT_EQ(Map.MapTitle, "Tytu\xB3");
    EXPECT_EQ(Map.BriefingItems, (std::vector<std::string>{"Glos1", "Glos2", "Glos3"}));
    EXPECT_EQ(Map.OverlaySetNames,
              (std::array<std::string, 7>{"Move1", "Move2", "Move3", "Marks", "Sight1", "Sight2", "Sight3"}));
    ASSERT_EQ(Map.HexClasses.size(), 3u); // "[END]" ended the reading
    EXPECT_EQ(Map.HexClasses[1].Name, "Woda");
    EXPECT_EQ(Map.HexClasses[1].Height, -1.0f);
    EXPECT_EQ(Map.HexClasses[1].Crossing, 3);
    EXPECT_EQ(Map.HexClasses[2].Name, "BAGNO"); // case kept
    EXPECT_TRUE(Map.HexClasses[2].Flag);        // any non-zero integer
    EXPECT_EQ(Map.HexClasses[2].MoveCost, 0.0f); // missing fields are 0
    EXPECT_EQ(Map.HexClasses[2].Modifiers[0][0], 0.0f);
}

TEST_F(MapText, FieldsThatDoNotConvertReadAsZero) {
    WriteBattle("P003.dat", {
                                "[MAP]",
                                "Mapa",
                                "T, 12abc, B, C",
                                "",
                                "x, 1.5, 99999999999",
                                "Zle, yes, 1.5.2, 1e3, +2, 300, nan, inf, 1e40, 0x10, $10, 3,",
                                "[MORTAL]",
                                "a, -2, 2147483648",
                                " 7 , +8 , -2147483648",
                            });
    Map.LoadMapText("P003.dat");
    EXPECT_EQ(Map.MusicDelay, 0);
    EXPECT_EQ(Map.MarkSymbols, (std::array<int32_t, 3>{0, 0, 0}));
    ASSERT_EQ(Map.HexClasses.size(), 2u);
    const MapHexClassInfoType& k = Map.HexClasses[1];
    EXPECT_FALSE(k.Flag);
    EXPECT_EQ(k.MoveCost, 0.0f);
    EXPECT_EQ(k.SightCost, 1000.0f);
    EXPECT_EQ(k.Height, 2.0f);
    EXPECT_EQ(k.Crossing, uint8_t(300)); // an integer cut to its byte
    EXPECT_EQ(k.Modifiers[0][0], 0.0f);  // nan
    EXPECT_EQ(k.Modifiers[0][1], 0.0f);  // inf
    EXPECT_EQ(k.Modifiers[0][2], 0.0f);  // beyond a single
    EXPECT_EQ(k.Modifiers[0][3], 0.0f);  // hex is not decimal
    EXPECT_EQ(k.Modifiers[1][0], 0.0f);
    EXPECT_EQ(k.Modifiers[1][1], 3.0f);
    ASSERT_EQ(Map.VitalHexes.size(), 2u);
    EXPECT_EQ(Map.VitalHexes[0].Column, 0);
    EXPECT_EQ(Map.VitalHexes[0].Row, -2);
    EXPECT_EQ(Map.VitalHexes[0].Value, 0); // beyond 32 bits
    EXPECT_EQ(Map.VitalHexes[1].Column, 7);
    EXPECT_EQ(Map.VitalHexes[1].Row, 8);
    EXPECT_EQ(Map.VitalHexes[1].Value, INT32_MIN);
}

TEST_F(MapText, TargetsWithTheirPatchRows) {
    WriteBattle("P004.dat", {
                                "[TARGET]",
                                "Brama, 3, 4, 200, 150, 12, 5, -1, 7, 80, 2, 3, 4, 4",
                                "130, 0, 63",
                                "! between two patch rows", // skipped like any comment
                                "",                         // and like any empty line
                                "0, 1, 2",
                                // No columns (right < left), but its two rows follow all the same.
                                "Wieza, 1, 1, 10, 20, 13, -1, -1, -1, 40, 5, 5, 4, 6",
                                "7, 7",
                                "! comment",
                                "8",
                                "[map]",
                                "Mapa",
                                "",
                                "",
                                "",
                                "[Target]",
                                "Most, 0, 0, 0, 0, 1, 1, 2, 3, 10, 0, 0, 0, 0",
                                "",
                                "9",
                                "[mortal]",
                                "3, 4, 2",
                                "5, 6, 1",
                                "[end]",
                            });
    Map.LoadMapText("P004.dat");
    ASSERT_EQ(Map.Targets.size(), 3u);
    const MapTargetType& gate = Map.Targets[0];
    EXPECT_EQ(gate.SetName, "Brama");
    EXPECT_EQ(gate.Column, 3);
    EXPECT_EQ(gate.Row, 4);
    EXPECT_EQ(gate.X, 200);
    EXPECT_EQ(gate.Y, 150);
    EXPECT_EQ(gate.TypeIndex, 12);
    EXPECT_EQ(gate.ShowOnFall1, 5);
    EXPECT_EQ(gate.ShowOnFall2, -1);
    EXPECT_EQ(gate.HideOnFall, 7);
    EXPECT_EQ(gate.MaxStrength, 80);
    EXPECT_EQ(gate.Strength, 80);
    EXPECT_EQ(gate.Unit, -1);
    EXPECT_EQ(gate.PatchLeft, 2);
    EXPECT_EQ(gate.PatchTop, 3);
    EXPECT_EQ(gate.PatchRight, 4);
    EXPECT_EQ(gate.PatchBottom, 4);
    EXPECT_EQ(gate.Patch, (std::vector<uint8_t>{130, 0, 63, 0, 1, 2})); // 3 x 2 values
    EXPECT_EQ(Map.Targets[1].SetName, "Wieza");
    EXPECT_TRUE(Map.Targets[1].Patch.empty());
    EXPECT_EQ(Map.Targets[2].SetName, "Most");
    EXPECT_EQ(Map.Targets[2].Patch, std::vector<uint8_t>{9});
    ASSERT_EQ(Map.VitalHexes.size(), 2u);
    EXPECT_EQ(Map.VitalHexes[1].Column, 5);
    EXPECT_EQ(Map.VitalHexes[1].Value, 1);
}

TEST_F(MapText, ACommentAmongPatchRowsLeavesTheNextSectionItsMarker) {
    // A battle's last target with a remark between its rows, then its vital hexes: the
    // remark is no row, so the marker after the rows still opens "[MORTAL]".
    WriteBattle("P017.dat", {
                                "[MAP]", "M", "", "", "",
                                "[TARGET]",
                                "Mur, 2, 2, 0, 0, 0, -1, -1, -1, 10, 1, 1, 2, 2",
                                "1, 2",
                                "! the gate's lower row",
                                "3, 4",
                                "[MORTAL]",
                                "2, 2, 1",
                                "[END]",
                            });
    Map.LoadMapText("P017.dat");
    ASSERT_EQ(Map.Targets.size(), 1u);
    EXPECT_EQ(Map.Targets[0].Patch, (std::vector<uint8_t>{1, 2, 3, 4}));
    ASSERT_EQ(Map.VitalHexes.size(), 1u);
    EXPECT_EQ(Map.VitalHexes[0].Column, 2);
    EXPECT_EQ(Map.VitalHexes[0].Value, 1);

    // Rows that the file does not hold read as zeros.
    WriteBattle("P018.dat",
                {"[MAP]", "M", "", "", "", "[TARGET]", "Mur, 2, 2, 0, 0, 0, -1, -1, -1, 10, 1, 1, 2, 2", "5, 6", "! end"});
    Map.LoadMapText("P018.dat");
    ASSERT_EQ(Map.Targets.size(), 1u);
    EXPECT_EQ(Map.Targets[0].Patch, (std::vector<uint8_t>{5, 6, 0, 0}));
}

TEST_F(MapText, APatchLargerThanAnyMapIsLeftOutWithoutAHang) {
    WriteBattle("P005.dat", {
                                "[MAP]", "M", "", "", "",
                                "[TARGET]",
                                "Mur, 0, 0, 0, 0, 0, -1, -1, -1, 10, 0, 0, 0, -2147483647", // inverted: no rows
                                "Rog, 0, 0, 0, 0, 0, -1, -1, -1, 10, -2147483648, 0, 2147483647, 0",
                                "9",
                                "Olbrzym, 0, 0, 0, 0, 0, -1, -1, -1, 10, 0, 0, 2000000000, 2000000000",
                                "1, 2, 3",
                            });
    Map.LoadMapText("P005.dat");
    // Rectangles wider or taller than any grid are left out with a line in the error log;
    // their rows are passed over (to the end of the file at most), nothing of their size
    // is allocated.
    ASSERT_EQ(Map.Targets.size(), 1u);
    EXPECT_EQ(Map.Targets[0].SetName, "Mur");
    EXPECT_TRUE(Map.Targets[0].Patch.empty());
    EXPECT_NE(LogText().find("Rog"), std::string::npos);
    EXPECT_NE(LogText().find("Olbrzym"), std::string::npos);
}

TEST_F(MapText, ABattleFileWithoutAMapSectionUsesMapDat) {
    WriteBattle("P006.dat", {"[GROUND]", "Ziemia", "[END]"});
    WriteText(DatFolder + "Map.dat", {"[MAP]", "Wspolna", "Ogolna, 100", "", "", "Trawa, 0, 1, 1, 0, 0"});
    Map.LoadMapText("P006.dat");
    EXPECT_EQ(MapFileName, "Wspolna.map");
    EXPECT_EQ(Map.MapTitle, "Ogolna");
    ASSERT_EQ(Map.HexClasses.size(), 2u);
    EXPECT_EQ(Map.HexClasses[1].Name, "Trawa");

    // A user battle is read from UserFolder; the fallback is still DatFolder's Map.dat.
    UserBattle = true;
    WriteText(UserFolder + "Moja.dat", {"[MAP]", "-", "Moja, 7"});
    WriteText(DatFolder + "Moja.dat", {"[MAP]", "Zla", "Zla, 8"});
    Map.LoadMapText("Moja.dat");
    EXPECT_EQ(MapFileName, "Moja.map");
    EXPECT_EQ(Map.MusicDelay, 7);
    WriteText(UserFolder + "Bez.dat", {"nothing here"});
    Map.LoadMapText("Bez.dat");
    EXPECT_EQ(MapFileName, "Wspolna.map");
}

TEST_F(MapText, LoadingReplacesThePreviousBattle) {
    WriteBattle("A.dat", {"[MAP]", "A", "Tytul, 10, X, Y, v", "", "", "Las", "[TARGET]",
                          "T, 0, 0, 0, 0, 0, -1, -1, -1, 1, 0, 0, 0, 0", "1", "[MORTAL]", "1, 1, 1"});
    WriteBattle("B.dat", {"[MAP]", "B", "Inny"});
    Map.LoadMapText("A.dat");
    ASSERT_EQ(Map.Targets.size(), 1u);
    Map.BriefingDone = true;
    Map.BriefingPos = 3;
    Map.LoadMapText("B.dat");
    EXPECT_EQ(MapFileName, "B.map");
    EXPECT_EQ(Map.MapTitle, "Inny");
    EXPECT_EQ(Map.MusicDelay, 0);
    EXPECT_TRUE(Map.BriefingItems.empty());
    EXPECT_EQ(Map.HexClasses.size(), 1u);
    EXPECT_TRUE(Map.Targets.empty());
    EXPECT_TRUE(Map.VitalHexes.empty());
    EXPECT_FALSE(Map.GetBriefingDone());
    EXPECT_EQ(Map.BriefingPos, 0);
}

TEST_F(MapText, AMissingBattleFileIsAnIOError) {
    EXPECT_THROW(Map.LoadMapText("Brak.dat"), EInOutError);
    // Without the battle's own section and without Map.dat.
    WriteBattle("P007.dat", {"[GROUND]"});
    EXPECT_THROW(Map.LoadMapText("P007.dat"), EInOutError);
}

TEST_F(MapText, AShortBattleFileNameWithTheDashGivesJustTheExtension) {
    WriteBattle("ab", {"[MAP]", "-"});
    Map.LoadMapText("ab");
    EXPECT_EQ(MapFileName, ".map");
}

} // namespace
