// TControl's computer opponent: its three phases (charges, moves, attacks from place) and
// their chaining, which the units' completion callbacks continue (UnitControlTurns.cpp).
// Until the opponent weighs its options, the passes over the side's units order nothing:
// each phase finds nothing to do, and the chain ends the turn the way the opponent's own
// turn ends, by AITurnOver at the next tick.
//
// Hook points: the passes that score and order the units belong to the computer opponent
// still to come; a comment "Hook (UnitControl, computer opponent): ..." stands at the
// place of each.
#include "control/UnitControl.h"

#include "units/UnitActive.h"

void TControl::AIChargePhase() {
    // 1.
    AIWatchdog = AIWatchdogTicks;
    Active.SetChargesRunning(false);
    AIChargeDone = false;
    PendingCharges = PendingMoves = PendingAttacks = 0;
    // 2. No unit is committed or done yet; each was last sent to where it stands.
    AITargets.assign(size_t(Active.GetUnitCount()), HexPos{});
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        Active.SetUnitOrder(i, 0);
        Active.SetUnitMark(i, false);
        AITargets[size_t(i)] = HexPos{Active.GetUnitColumn(i), Active.GetUnitRow(i)};
    }
    // 3, 4. Hook (UnitControl, computer opponent): the charge passes over the side's units,
    //       repeated until a pass orders nothing; each charge ordered counts in
    //       PendingCharges.
    // 5.
    if (PendingCharges == 0) AIMovementPhase();
    AIChargeDone = true;
    Active.SetChargesRunning(true);
}

void TControl::AIMovementPhase() {
    // 1.
    AIWatchdog = AIWatchdogTicks;
    Active.SetMovesRunning(false);
    AIMoveDone = false;
    // 2, 3. Hook (UnitControl, computer opponent): the first pass (scripted targets, the
    //       best hex to attack from, the hunt) and the second (support); each walk ordered
    //       counts in PendingMoves.
    // 4.
    AIMoveDone = true;
    Active.SetMovesRunning(true);
    if (PendingMoves == 0) {
        if (AIMeleeDone)
            AITurnOver = true;
        else
            AIMeleePhase();
    }
}

void TControl::AIMeleePhase() {
    // 1.
    AIWatchdog = AIWatchdogTicks;
    // 2, 3. Hook (UnitControl, computer opponent): the plan of the one attack worth making,
    //       carried out with its drawn factors; it counts in PendingAttacks.
    // 4.
    if (PendingAttacks > 0) return;
    AIMeleeDone = true;
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) Active.SetUnitMark(i, false);
    AIMovementPhase();
}
