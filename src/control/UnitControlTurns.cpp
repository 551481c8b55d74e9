// TControl's turns: the hand-over from one side to the next, the start of a side's turn,
// the three game modes ("In turns", "Time limit", "Simultaneous"), the control's step of
// every logic tick, the completion callbacks of the units, and the battle won or lost at
// once by a typed word.
//
// The key tables and the clicks are the player's commands (UnitControlCommands.cpp).
// Hook points: the weather and the network messages are still to come. Where the control
// calls them, a comment "Hook (UnitName): call" stands at the exact place in the sequence.
#include "control/UnitControl.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControlHooks.h"
#include "control/UnitNetMessages.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "platform/DXTimer.h"
#include "units/UnitActive.h"

#include <algorithm>

int32_t TicksPerSecond() {
    // The form's timer; a test without the form runs at the game's own pace.
    const int interval = DXTimer && DXTimer->Interval > 0 ? DXTimer->Interval : TDXTimer::DefaultInterval;
    return std::max(1000 / interval, 1);
}

namespace {

constexpr const char* PauseQuestion = "Opponent's pause! Stop the game?";
constexpr const char* StopNote = "Opponent stoped the game!";

bool PlayerSide(uint8_t Kind) { return Kind == 1 || Kind == 2; }

// Every unit of the side with strength falls, as a unit killed in battle does: it leaves
// its hex (a leader its leader place) and a leader it carries falls with it.
void StrikeSide(int32_t Side) {
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i)
        if (Active.Units[size_t(i)].Side == Side && Active.Units[size_t(i)].Strength > 0) Active.KillUnit(i);
}

} // namespace

// ---- The hand-over ----

void TControl::NextTurn() {
    // 1. Orders of the turn that ends no longer count.
    PendingCharges = PendingMoves = PendingAttacks = 0;

    // 2. The end of the turn, while CurrentSide is still the side whose turn it was.
    // Hook (UnitWeather): the weather's per-turn step: Weather.WindTurnStep();
    Active.RestUnits();
    Active.HealUnits();
    Active.ResetTurnFlags();
    Active.ResetMorale();
    Active.ResetMovement();
    Active.ComputeUnitValues();

    // 3.
    GameState = gsBattle;

    // 4. The next side that takes part; every side tried counts. With neither taking
    // part the turn comes back to where it was after both were tried.
    for (int tried = 0; tried < 2; ++tried) {
        CurrentSide = CurrentSide == 1 ? 2 : 1;
        TurnCounter = Saturate(int64_t(TurnCounter) + 1);
        if (SideKind(CurrentSide) != 0) break;
    }

    StartTurn();
}

void TControl::BeginFirstTurn() {
    StartTurn();
}

void TControl::StartTurn() {
    ThinkingBar = TThinkingBar{};
    // 5.
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) Active.StartUnitTurn(i);

    // 6. What the side's kind brings to its turn.
    const uint8_t kind = SideKind(CurrentSide);
    if (PlayerSide(kind)) {
        Active.SetDamageNumbers();
        AIMoveDone = true;
        AIMeleeDone = false;
        AITurnOver = false;
        if (GameMode == 1) {
            const int64_t seconds =
                int64_t(Active.CountAliveUnits()) * TimeLimitSecondsPerUnit + TimeLimitBaseSeconds;
            TimeLeft = Saturate(int64_t(TicksPerSecond()) * seconds);
        }
    } else if (kind == 4) {
        Active.SetDamageNumbers();
        AIChargeDone = AIMoveDone = AIMeleeDone = AITurnOver = false;
    } else {
        Active.ClearDamageNumbers();
        AIMoveDone = true;
        AIMeleeDone = false;
        AITurnOver = false;
    }

    // 7. A clean start: no marks, nothing selected or pointed at, nothing to undo, no actor
    // of a simultaneous turn; the side's own shop.
    Map.ClearMarks(0);
    Active.DeselectUnit();
    Selected = Pointed = UndoUnit = -1;
    SimultaneousActor = -1;
    PendingCombat = 0;
    Active.SelectShopById(CurrentSide);
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
}

void TControl::EndTurn() {
    // The peer carries out the same hand-over with the seed of this moment.
    StartMessage(nmEndTurn);
    SendToAll();
    NextTurn();
}

// ---- The tick ----

void TControl::ControlTick() {
    const uint8_t kind = SideKind(CurrentSide);

    // 1. A computer turn whose order counts went below zero waits for no callback: unless a
    //    unit still walks or shoots, it ends after AIWatchdogTicks ticks.
    if (kind == 4 && int64_t(PendingCharges) + PendingMoves + PendingAttacks < 0) {
        if (Active.AnyUnitInState(usWalk) || Active.AnyUnitInState(usShoot)) {
            AIWatchdog = AIWatchdogTicks;
        } else {
            AIWatchdog = std::max(AIWatchdog - 1, 0);
            if (AIWatchdog < 1) {
                NextTurn();
                return;
            }
        }
    }

    // 2. A message box that blocks the game takes the peer's answers.
    if (PanelMessageBlocks() && PlayerSide(kind) && !AnswerMessageBox()) return;

    // 3. The side to move.
    switch (kind) {
    case 1:
        // (a) A "Time limit" turn ends by itself on the tick its time runs out.
        if (GameMode == 1) {
            TimeLeft = Saturate(int64_t(TimeLeft) - 1);
            if (TimeLeft == 0) {
                EndTurn();
                KeyCode = 0;
                return;
            }
        }
        // (b) Nothing is commanded while the opening briefing speaks.
        if (!Map.GetBriefingDone()) return;
        // (c) One message of the peer a tick.
        if (NetGameRunning && QueueNotEmpty && !HandleMessage()) return;
        // (d) The chat line takes its keys before the key commands; then a chat line that
        //     came first in the queue is shown at once.
        ChatTyping();
        if (!KeyCommands()) return;
        ShowQueuedChatLine();
        break;
    case 2:
        // (c) The network player's messages; its end of turn stops the tick.
        if (NetGameRunning && QueueNotEmpty && !HandleMessage()) return;
        // (d) Chat typing, then the reduced key set while the network player moves.
        ChatTyping();
        if (!NetworkTurnKeys()) return;
        break;
    case 4:
        if (AITurnOver) {
            NextTurn();
            return;
        }
        if (!ComputerTurnKeys()) return;
        break;
    default:
        break;
    }

    // 4.
    MouseStep();
}

bool TControl::AnswerMessageBox() {
    if (!QueueNotEmpty || ReceiveQueue.empty()) return true;
    switch (ReceiveQueue.front().Kind()) {
    case nmPause:
        PauseCount = Saturate(int64_t(PauseCount) + 1);
        PanelShowMessage(PauseQuestion, true, false, true);
        break;
    case nmResume:
        PauseCount = Saturate(int64_t(PauseCount) - 1);
        if (PauseCount < 1) {
            PauseCount = 0;
            PanelHideMessage();
        }
        break;
    case nmStop:
        // The note stays, and so does the message, until the box's button leaves the battle.
        BattleRunning = NetGameRunning = false;
        PanelShowMessage(StopNote, true, false, true);
        return false;
    default:
        break; // commands arriving while the box is up are dropped
    }
    PopMessage();
    return true;
}

// ---- "Simultaneous" ----

void TControl::CancelOtherOrders(int32_t Unit) {
    SimultaneousActor = Unit;
    if (GameMode != 2) return;
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (i == Unit || !u.Alive || u.Side != LocalSide) continue;
        Active.SetUnitAction(i, uaDone);
        Active.SetUnitState(i, usDone);
    }
}

// ---- The units' callbacks ----
//
// They count the computer's orders down only on its own turn and for its own units: a
// walk or a fight of the other side (a unit struck back, a network peer's order) is not
// one of its orders; nor is a report that comes while the computer gives an order (a walk
// without a way ends as it begins), since that order is counted only when it walks.

void TControl::ChargeFinished(int32_t Unit) {
    if (SideKind(CurrentSide) != 4 || Active.GetUnitSide(Unit) != CurrentSide || GivingOrder) return;
    const int32_t was = PendingCharges;
    PendingCharges = Saturate(int64_t(PendingCharges) - 1);
    if (was == 1 && AIChargeDone) AIMovementPhase();
}

void TControl::MoveFinished(int32_t Unit) {
    if (SideKind(CurrentSide) != 4 || Active.GetUnitSide(Unit) != CurrentSide || GivingOrder) return;
    if (PendingCharges >= 1) return; // while charges run, the walks that end are theirs
    const int32_t was = PendingMoves;
    PendingMoves = Saturate(int64_t(PendingMoves) - 1);
    if (was == 1) AIMovementPhase();
    if (AIMoveDone && PendingMoves == 0) {
        if (AIMeleeDone)
            AITurnOver = true;
        else if (PendingAttacks == 0)
            AIMeleePhase();
    }
}

void TControl::AttackFinished(int32_t Unit) {
    if (SideKind(CurrentSide) != 4 || Active.GetUnitSide(Unit) != CurrentSide || GivingOrder) return;
    const int32_t was = PendingAttacks;
    PendingAttacks = Saturate(int64_t(PendingAttacks) - 1);
    if (was == 1) AIMeleePhase();
}

// ---- The typed words ----

void TControl::WinBattleNow() {
    if (CurrentSide != LocalSide) return;
    Map.PlayEffectByName(WinNowSound, true, true);
    StrikeSide(3 - LocalSide);
}

void TControl::LoseBattleNow() {
    if (CurrentSide != LocalSide) return;
    Map.PlayEffectByName(LoseNowSound, true, true);
    StrikeSide(LocalSide);
}
