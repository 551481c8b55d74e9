// The battle control's side of the units' door (units/UnitActiveHooks.h): the selection, the
// completion callbacks, the end and the hand-over of the turn, the acting unit and the
// fight count of a simultaneous turn, and the battle's parameters the units' rules read
// (win reward, fighting value scale, factors in rain or snow, the battle's end rules).
#include "units/UnitActiveHooks.h"

#include "control/UnitControl.h"
#include "data/UnitUtils.h"

void ControlDeselectAll() {
    Control.DeselectAll();
}

void ControlSetSelected(int32_t Unit) {
    Control.SetSelected(Unit);
}

void ControlMoveFinished(int32_t Unit) {
    Control.MoveFinished(Unit);
}

void ControlChargeFinished(int32_t Unit) {
    Control.ChargeFinished(Unit);
}

void ControlAttackFinished(int32_t Unit) {
    Control.AttackFinished(Unit);
}

void ControlEndTurn() {
    Control.EndTurn();
}

void ControlNextTurn() {
    Control.NextTurn();
}

int32_t ControlPendingCombat() {
    return PendingCombat;
}

int32_t ControlSimultaneousActor() {
    return SimultaneousActor;
}

int32_t ControlLowerPendingCombat() {
    PendingCombat = Saturate(int64_t(PendingCombat) - 1);
    return PendingCombat;
}

int32_t ControlWinReward() {
    return WinReward;
}

void ControlRaisePendingCombat(int32_t By) {
    PendingCombat = Saturate(int64_t(PendingCombat) + By);
}

float ControlUnitValueScale() {
    return UnitValueScale;
}

float ControlBadWeatherFactor(bool Melee, bool TableA, int32_t Class) {
    if (Class < 0 || Class >= UnitClassCount) return 1.0f;
    const auto& table = Melee ? (TableA ? MeleeFactorsA : MeleeFactorsB) : (TableA ? RangedFactorsA : RangedFactorsB);
    return table[size_t(Class)];
}

BattleResultRulesType ControlBattleResultRules() {
    BattleResultRulesType r;
    r.WinReward = WinReward;
    r.FastWinTurn = FastWinTurn;
    r.FastWinReward = FastWinReward;
    r.QuickWinTurn = QuickWinTurn;
    r.QuickWinReward = QuickWinReward;
    r.LossRewardTurn = LossRewardTurn;
    r.LossRewardBase = LossRewardBase;
    r.LossRewardPerTurn = LossRewardPerTurn;
    r.LossRewardMax = LossRewardMax;
    r.ContinueAfterLoss = ContinueAfterLoss;
    r.NextBattleWin = NextBattleWin;
    r.NextBattleLoss = NextBattleLoss;
    r.CampaignText = CampaignText;
    r.WinMovie = WinMovie;
    r.LossMovie = LossMovie;
    return r;
}

void ControlClearContinueAfterLoss() {
    ContinueAfterLoss = false;
}
