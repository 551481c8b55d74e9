// TControl: the battle's "[CONTROL]" section and the steps that open a battle.
//
// Grammar of "[CONTROL]" (in the battle's data file; lines trimmed; markers compared
// upper-cased; fields split at commas, strings kept in their case; an integer or a real
// ("." as its point) that does not convert reads as 0, an empty field too):
//
//   [CONTROL]            empty lines and lines starting with "!" are skipped before it
//   UnitValueScale, AIOrderValue, AIHuntTurn                      line 1: the first line
//                                                                 that is neither empty
//                                                                 nor a comment
//   BattleIncome, WinReward, FastWinTurn, FastWinReward, QuickWinTurn, QuickWinReward,
//     LossRewardTurn, LossRewardBase, LossRewardPerTurn, LossRewardMax,
//     ContinueAfterLoss, NextBattleWin, NextBattleLoss            line 2
//   CampaignText, WinMovie, LossMovie                             line 3
//   DifficultyFactor0, DifficultyFactor2                          line 4
//   MeleeFactorA0..4, RangedFactorA0..4                           line 5
//   MeleeFactorB0..4, RangedFactorB0..4                           line 6
//   [END]
//
// Lines 2 to 6 are the five lines after line 1 exactly as they come: an empty line or a
// comment there is a line of zeros. "[END]" (only after "[CONTROL]") or the end of the
// file ends the reading; the lines not reached keep their values.
#include "control/UnitControl.h"

#include "control/UnitControlHooks.h"
#include "data/UnitCrypt.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

TControl Control;

int32_t TimeLeft = 0;
int32_t SimultaneousActor = -1;
int32_t PendingCombat = 0;
int32_t AIWatchdog = AIWatchdogTicks;
bool AIChargeDone = false, AIMoveDone = true, AIMeleeDone = false, AITurnOver = false;

float UnitValueScale = 0;
int32_t AIOrderValue = 0, AIHuntTurn = 0;
int32_t BattleIncome = 0, WinReward = 0, FastWinTurn = 0, FastWinReward = 0, QuickWinTurn = 0,
        QuickWinReward = 0;
int32_t LossRewardTurn = 0, LossRewardBase = 0, LossRewardPerTurn = 0, LossRewardMax = 0;
bool ContinueAfterLoss = false;
int32_t NextBattleWin = 0, NextBattleLoss = 0;
std::string CampaignText, WinMovie, LossMovie;
std::array<float, UnitClassCount> MeleeFactorsA{}, RangedFactorsA{}, MeleeFactorsB{},
    RangedFactorsB{};

void TControl::ResetBattle() {
    *this = TControl();
    TimeLeft = 0;
    SimultaneousActor = -1;
    PendingCombat = 0;
    AIWatchdog = AIWatchdogTicks;
    ThinkingBar = TThinkingBar{};
    AIChargeDone = false, AIMoveDone = true, AIMeleeDone = false, AITurnOver = false;
    UnitValueScale = 0;
    AIOrderValue = AIHuntTurn = 0;
    for (int32_t* v : {&BattleIncome, &WinReward, &FastWinTurn, &FastWinReward, &QuickWinTurn, &QuickWinReward,
                       &LossRewardTurn, &LossRewardBase, &LossRewardPerTurn, &LossRewardMax, &NextBattleWin,
                       &NextBattleLoss})
        *v = 0;
    ContinueAfterLoss = false;
    CampaignText.clear();
    WinMovie.clear();
    LossMovie.clear();
    MeleeFactorsA = RangedFactorsA = MeleeFactorsB = RangedFactorsB = {};
    PanelDoor = TPanelDoor{}; // what the door kept of the battle's panel calls
}

namespace {

// The table's number rule: a field that does not convert reads as 0.
int32_t ControlInt() { return FieldInt(NextField(false)); }
float ControlReal() { return FieldFloat(NextField(false)); }

void ReadLine(int Number) {
    switch (Number) {
    case 1:
        UnitValueScale = ControlReal();
        AIOrderValue = ControlInt();
        AIHuntTurn = ControlInt();
        break;
    case 2:
        for (int32_t* v : {&BattleIncome, &WinReward, &FastWinTurn, &FastWinReward, &QuickWinTurn,
                           &QuickWinReward, &LossRewardTurn, &LossRewardBase, &LossRewardPerTurn,
                           &LossRewardMax})
            *v = ControlInt();
        ContinueAfterLoss = ControlInt() != 0;
        NextBattleWin = ControlInt();
        NextBattleLoss = ControlInt();
        break;
    case 3:
        CampaignText = NextField(false);
        WinMovie = NextField(false);
        LossMovie = NextField(false);
        break;
    case 4:
        DifficultyFactors[0] = ControlReal();
        DifficultyFactors[2] = ControlReal();
        break;
    case 5:
    case 6: {
        auto& melee = Number == 5 ? MeleeFactorsA : MeleeFactorsB;
        auto& ranged = Number == 5 ? RangedFactorsA : RangedFactorsB;
        for (float& f : melee)
            f = ControlReal();
        for (float& f : ranged)
            f = ControlReal();
        break;
    }
    default:
        break;
    }
}

} // namespace

void TControl::ClearGroups() {
    for (GroupDataType& g : Groups)
        g.clear();
}

void TControl::LoadControl(const std::string& DataName) {
    OpenDataFile((UserBattle ? UserFolder : DatFolder) + DataName);
    std::string raw;
    bool inSection = false;
    int number = 0; // of the last line read in the section
    for (;;) {
        NextDataLine(raw);
        if (DataFileEnd()) break;
        const std::string line = TrimLine(raw);
        const bool skippable = line.empty() || line[0] == '!';
        if (!inSection) {
            if (!skippable && UpperText(line) == "[CONTROL]") inSection = true;
            continue;
        }
        if (number == 0 && skippable) continue; // line 1 is the first meaningful one
        if (UpperText(line) == "[END]") break;
        SetFieldLine(line);
        ReadLine(++number);
        if (number == 6) break;
    }

    Selected = Pointed = UndoUnit = -1;
    TurnCounter = 1;
    AIMoveDone = true;
    AIMeleeDone = false;
    AITurnOver = false;
    SimultaneousActor = -1;
    PendingCombat = 0;
    ClearGroups();
}

void TControl::EnterBattle() {
    // Held within 32 bits: a battle file's income must not wrap the treasury round.
    Treasury = Saturate(int64_t(Treasury) + BattleIncome);
    SimultaneousActor = -1;
    PendingCombat = 0;
    ClearGroups();
    UndoUnit = -1;
    SightLimited = true;
}
