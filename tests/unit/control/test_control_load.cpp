// The battle's "[CONTROL]" section: every field in its place, the markers in any case with
// the strings kept in theirs, fields that do not convert, lines as they come after the
// first, a section that ends early or is missing, the resets of LoadControl, and the entry
// step of a battle.
#include "app/UnitGlobal.h"
#include "control/UnitControl.h"
#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFolderTable(Folder.Path("game"));
        std::filesystem::create_directories(DatFolder);
        std::filesystem::create_directories(UserFolder);
        ResetDataReader();
        UserBattle = false;
    }
    void Load(const std::vector<std::string>& lines, const std::string& name = "P001s.dat") {
        WriteDataFile((UserBattle ? UserFolder : DatFolder) + name, lines);
        ResetDataReader();
        Control.LoadControl(name);
    }
    // A whole section, values each of its own.
    static std::vector<std::string> Section() {
        return {"[GROUND]",
                "Field, 1, FieldScenery, A title",
                "[END]",
                "! the control",
                "",
                "[Control]",
                "! line 1 comes after comments and empty lines",
                "",
                "1.25, 3, 12",
                "1500, 1000, 16, 2000, 24, 1500, 10, 200, 50, 800, 1, -1, -2",
                "FordIntro, FordWin, FordLoss",
                "0.05, 0.2",
                "0.9, 0.8, 0.7, 0.6, 0.5, 1.9, 1.8, 1.7, 1.6, 1.5",
                "2.9, 2.8, 2.7, 2.6, 2.5, 3.9, 3.8, 3.7, 3.6, 3.5",
                "[end]",
                "[CONTROL]",
                "9, 9, 9"};
    }
    TTempFolder Folder;
};

TEST_F(ControlTest, EveryFieldOfTheSectionInItsPlace) {
    Load(Section());
    EXPECT_FLOAT_EQ(UnitValueScale, 1.25f);
    EXPECT_EQ(AIOrderValue, 3);
    EXPECT_EQ(AIHuntTurn, 12);
    const std::array<int32_t, 10> money = {
        BattleIncome,   WinReward,      FastWinTurn,    FastWinReward,     QuickWinTurn,
        QuickWinReward, LossRewardTurn, LossRewardBase, LossRewardPerTurn, LossRewardMax};
    EXPECT_EQ(money, (std::array<int32_t, 10>{1500, 1000, 16, 2000, 24, 1500, 10, 200, 50, 800}));
    EXPECT_TRUE(ContinueAfterLoss);
    EXPECT_EQ(NextBattleWin, -1);
    EXPECT_EQ(NextBattleLoss, -2);
    // Strings keep their case although the marker was found in another.
    EXPECT_EQ(CampaignText, "FordIntro");
    EXPECT_EQ(WinMovie, "FordWin");
    EXPECT_EQ(LossMovie, "FordLoss");
    EXPECT_FLOAT_EQ(DifficultyFactors[0], 0.05f);
    EXPECT_FLOAT_EQ(DifficultyFactors[1], 0.0f); // never read
    EXPECT_FLOAT_EQ(DifficultyFactors[2], 0.2f);
    EXPECT_EQ(MeleeFactorsA, (std::array<float, 5>{0.9f, 0.8f, 0.7f, 0.6f, 0.5f}));
    EXPECT_EQ(RangedFactorsA, (std::array<float, 5>{1.9f, 1.8f, 1.7f, 1.6f, 1.5f}));
    EXPECT_EQ(MeleeFactorsB, (std::array<float, 5>{2.9f, 2.8f, 2.7f, 2.6f, 2.5f}));
    EXPECT_EQ(RangedFactorsB, (std::array<float, 5>{3.9f, 3.8f, 3.7f, 3.6f, 3.5f}));
}

TEST_F(ControlTest, FieldsThatDoNotConvertReadAsZero) {
    struct Case {
        const char* line1;
        float scale;
        int32_t order, hunt;
    } cases[] = {
        {"1.5, 7, 3", 1.5f, 7, 3},
        {"1,5, 7, 3", 1.0f, 5, 7}, // a decimal comma splits the field
        {"x, 7y, 3", 0.0f, 0, 3},
        {"1.5e2, +4, -3", 150.0f, 4, -3},
        {"1e99, 99999999999, 0x10", 0.0f, 0, 0}, // beyond a single, beyond 32 bits, not decimal
        {"+-1.5, +-5, +7", 0.0f, 0, 7},          // one sign at most
        {"1.5", 1.5f, 0, 0},                     // missing fields
        {", , ", 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line1);
        UnitValueScale = 9;
        AIOrderValue = AIHuntTurn = 9;
        Load({"[CONTROL]", c.line1, "[END]"});
        EXPECT_FLOAT_EQ(UnitValueScale, c.scale);
        EXPECT_EQ(AIOrderValue, c.order);
        EXPECT_EQ(AIHuntTurn, c.hunt);
    }
}

TEST_F(ControlTest, LinesAfterTheFirstAreTakenAsTheyCome) {
    // An empty line and a comment after line 1 are lines 2 and 3: their fields read as 0
    // and empty, and the lines after them shift by two.
    CampaignText = "Old";
    Load({"[CONTROL]", "1, 2, 3", "", "! a comment", "FordIntro, W, L", "[END]"});
    EXPECT_EQ(BattleIncome, 0);
    EXPECT_EQ(NextBattleLoss, 0);
    EXPECT_EQ(CampaignText, "! a comment");      // the comment as line 3
    EXPECT_FLOAT_EQ(DifficultyFactors[0], 0.0f); // "FordIntro" as line 4
}

TEST_F(ControlTest, ASectionThatEndsEarlyKeepsTheLinesItDoesNotReach) {
    WinMovie = "Kept";
    MeleeFactorsB = {7, 7, 7, 7, 7};
    DifficultyFactors = {0.1f, 0.0f, 0.15f};
    Load({"[CONTROL]", "2, 1, 5", "300, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 2, 3", "[END]",
          "Other, Win, Loss"});
    EXPECT_FLOAT_EQ(UnitValueScale, 2.0f);
    EXPECT_EQ(BattleIncome, 300);
    EXPECT_FALSE(ContinueAfterLoss);
    EXPECT_EQ(NextBattleWin, 2);
    EXPECT_EQ(WinMovie, "Kept");
    EXPECT_FLOAT_EQ(DifficultyFactors[0], 0.1f);
    EXPECT_EQ(MeleeFactorsB, (std::array<float, 5>{7, 7, 7, 7, 7}));

    // The end of the file ends it as well.
    Load({"[CONTROL]", "3, 1, 5"});
    EXPECT_FLOAT_EQ(UnitValueScale, 3.0f);
    EXPECT_EQ(BattleIncome, 300);
}

TEST_F(ControlTest, AMissingSectionKeepsTheValuesAndStillResets) {
    Load(Section());
    Control.Selected = Control.Pointed = Control.UndoUnit = 4;
    Control.Groups[3] = {1, 2};
    Control.Groups[9] = {5};
    TurnCounter = 17;
    AIMoveDone = false;
    AIMeleeDone = AITurnOver = true;
    SimultaneousActor = 2;
    PendingCombat = 3;

    // "[END]" before any "[CONTROL]" is only a line of another section.
    Load({"[GROUND]", "Field, 1", "[END]", "[CONTROLS]", "5, 5, 5"}, "P002s.dat");
    EXPECT_FLOAT_EQ(UnitValueScale, 1.25f);
    EXPECT_EQ(CampaignText, "FordIntro");
    EXPECT_EQ(BattleIncome, 1500);
    EXPECT_EQ(Control.Selected, -1);
    EXPECT_EQ(Control.Pointed, -1);
    EXPECT_EQ(Control.UndoUnit, -1);
    EXPECT_EQ(TurnCounter, 1);
    EXPECT_TRUE(AIMoveDone);
    EXPECT_FALSE(AIMeleeDone);
    EXPECT_FALSE(AITurnOver);
    EXPECT_EQ(SimultaneousActor, -1);
    EXPECT_EQ(PendingCombat, 0);
    for (const GroupDataType& g : Control.Groups)
        EXPECT_TRUE(g.empty());
}

TEST_F(ControlTest, AUserBattleIsReadFromTheUserFolder) {
    WriteDataFile(DatFolder + "Siege.dat",
                  {"[CONTROL]", "1, 1, 1", "0,0,0,0,0,0,0,0,0,0,0,0,0", "Wrong"});
    UserBattle = true;
    Load({"[CONTROL]", "1, 1, 1", "0,0,0,0,0,0,0,0,0,0,0,0,0", "SiegeIntro"}, "Siege.dat");
    EXPECT_EQ(CampaignText, "SiegeIntro");
}

TEST_F(ControlTest, AFileThatCannotBeReadRaisesAndChangesNothing) {
    Load(Section());
    Control.Selected = 3;
    ResetDataReader();
    EXPECT_THROW(Control.LoadControl("P404s.dat"), EInOutError);
    EXPECT_EQ(Control.Selected, 3);
    EXPECT_EQ(CampaignText, "FordIntro");
}

TEST_F(ControlTest, EnteringTheBattlePaysItsIncomeAndStartsClean) {
    Load(Section());
    Treasury = 250;
    Control.UndoUnit = 2;
    Control.Groups[1] = {4};
    SimultaneousActor = 1;
    PendingCombat = 2;
    SightLimited = false;
    Control.EnterBattle();
    EXPECT_EQ(Treasury, 1750);
    EXPECT_EQ(Control.UndoUnit, -1);
    EXPECT_TRUE(Control.Groups[1].empty());
    EXPECT_EQ(SimultaneousActor, -1);
    EXPECT_EQ(PendingCombat, 0);
    EXPECT_TRUE(SightLimited);

    // A wild income does not wrap the treasury round.
    Treasury = INT32_MAX - 10;
    Control.EnterBattle();
    EXPECT_EQ(Treasury, INT32_MAX);
}

} // namespace
