// The battle controller: the singleton TControl with the command state of the running
// battle (selection, undo, the computer opponent's pending orders, the ten unit groups),
// the battle's parameters read from its "[CONTROL]" section, and the steps that open a
// battle (LoadControl when it is loaded, EnterBattle when its map is in place).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Unit indexes of one group (keys 0 to 9).
using GroupDataType = std::vector<int32_t>;

struct HexPos {
    int32_t Column = 0, Row = 0;
};

constexpr int32_t GroupCount = 10;
constexpr int32_t UnitClassCount = 5; // unit classes 0..4: the factor tables' index
constexpr int32_t AIWatchdogTicks = 100;

class TControl {
public:
    // Reads "[CONTROL]" of DataName (UserFolder for a user battle, else DatFolder), then
    // resets the command state for a new battle. A file without the section keeps the
    // parameters as they were and still resets. Raises EInOutError when the file cannot
    // be read.
    void LoadControl(const std::string& DataName);
    // The battle is entered: its income is paid and the per-battle state starts clean.
    void EnterBattle();
    // The command state, the turn state and the "[CONTROL]" parameters back to their
    // start values, so that a battle file without the section does not play on with the
    // rewards, the next battles and the cut-scenes of the battle before it.
    void ResetBattle();

    void DeselectAll() { Selected = -1; }
    void ClearPointed() { Pointed = -1; }
    int32_t GetSelected() const { return Selected; }
    void SetSelected(int32_t Unit) { Selected = Unit; }

    int32_t Selected = -1;
    int32_t Pointed = -1;
    int32_t UndoUnit = -1;
    int32_t UndoColumn = 0, UndoRow = 0, UndoMovementLeft = 0;
    int32_t PendingCharges = 0, PendingMoves = 0, PendingAttacks = 0;
    std::array<GroupDataType, GroupCount> Groups;
    std::vector<HexPos> AITargets; // per unit index, where the computer last sent it

private:
    void ClearGroups();
};

extern TControl Control;

// Turn state of the running battle.
extern int32_t TimeLeft;          // ticks left in a "Time limit" turn
extern int32_t SimultaneousActor; // unit acting in a "Simultaneous" turn, -1 none
extern int32_t PendingCombat;     // combat animations still running in that turn
extern int32_t AIWatchdog;        // ticks before a stalled computer turn is ended
extern bool AIChargeDone, AIMoveDone, AIMeleeDone, AITurnOver;

// The battle's "[CONTROL]" parameters, in the order of the section's lines.
// Line 1: the units' fighting value scale, the computer's order word, the turn from which
// its idle units march on the nearest enemy (below 1: never).
extern float UnitValueScale;
extern int32_t AIOrderValue, AIHuntTurn;
// Line 2: money and the battles that follow (-1 ends the campaign, -2 with a tie).
extern int32_t BattleIncome, WinReward, FastWinTurn, FastWinReward, QuickWinTurn, QuickWinReward;
extern int32_t LossRewardTurn, LossRewardBase, LossRewardPerTurn, LossRewardMax;
extern bool ContinueAfterLoss;
extern int32_t NextBattleWin, NextBattleLoss;
// Line 3: cut-scenes, names kept in their case. CampaignText also opens a battle chosen
// from the battle list (its intro) and is shown between two battles of a campaign.
extern std::string CampaignText, WinMovie, LossMovie;
// Lines 5 and 6: combat factors per unit class in rain or snow, melee (at most one hex
// apart) and ranged.
extern std::array<float, UnitClassCount> MeleeFactorsA, RangedFactorsA, MeleeFactorsB,
    RangedFactorsB;
