// The battle controller: the singleton TControl with the command state of the running
// battle (selection, undo, the computer opponent's pending orders, the ten unit groups),
// the battle's parameters read from its "[CONTROL]" section, the steps that open a battle
// (LoadControl when it is loaded, EnterBattle when its map is in place), and the turns:
// whose turn it is, the hand-over, the three game modes and the per-tick control
// (UnitControlTurns.cpp), the player's commands inside a turn (UnitControlCommands.cpp),
// the computer opponent's phases (UnitControlComputer.cpp), the network messages received
// and the chat line typed (UnitControlMessages.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TActive;
struct ActiveDataType;

// Unit indexes of one group (keys 0 to 9).
using GroupDataType = std::vector<int32_t>;

struct HexPos {
    int32_t Column = 0, Row = 0;
};

constexpr int32_t GroupCount = 10;
constexpr int32_t UnitClassCount = 5; // unit classes 0..4: the factor tables' index
constexpr int32_t AIWatchdogTicks = 100;
// The computer opponent's tuning: a unit at or below this share of its full strength may
// withdraw, with at least this chance; above so many candidate hexes (targets) each is
// weighed only with the chance beside it; the split factor's step of a unit that had
// targets and attacked none.
constexpr float WithdrawalStrength = 0.6f, LowestWithdrawalChance = 0.25f;
constexpr int32_t CandidateLimit = 16, TargetLimit = 6;
constexpr double CandidateChance = 0.25, TargetChance = 0.5;
constexpr float HesitationStep = 0.2f;
// The bar under the cursor while the computer thinks.
constexpr int32_t ThinkingBarWidth = 100, ThinkingBarHeight = 4;
// A "Time limit" turn lasts this many seconds per unit in play, and this many more.
constexpr int32_t TimeLimitSecondsPerUnit = 3, TimeLimitBaseSeconds = 30;
// The sounds of a battle won or lost at once by a typed word (the battle's effect set).
constexpr const char* WinNowSound = "Victory";
constexpr const char* LoseNowSound = "Defeat";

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

    // ---- Turns (UnitControlTurns.cpp) ----
    // The turn passes to the next side that takes part: the side whose turn ends rests,
    // heals and gets its turn's flags back, then the next side's turn starts (StartTurn).
    // TurnCounter counts every side tried; with no side taking part the turn stays.
    void NextTurn();
    // The local player ends the turn: the end-of-turn message to the peer, then NextTurn.
    void EndTurn();
    // The first turn of a battle without a network peer, when the opening briefing ends:
    // the side to move begins its turn without a hand-over (no turn has ended).
    void BeginFirstTurn();
    // The control's work of one logic tick: a stalled computer turn, the answers to a
    // message box that blocks the game, the side to move (its time limit, messages, keys,
    // the computer's end of turn) and the mouse step, where the computer's turn starts.
    void ControlTick();
    // The typed words: on the local side's turn every unit of the other side (win) or of
    // the local side (lose) with strength falls at once, after the fixed sound.
    void WinBattleNow();
    void LoseBattleNow();
    // "Simultaneous": the unit given an order acts for the turn; the local side's other
    // living units lose theirs.
    void CancelOtherOrders(int32_t Unit);
    // The units report a charge, a walk or an attack that is over; on the computer's turn
    // they count its orders down and drive its next phase.
    void ChargeFinished(int32_t Unit);
    void MoveFinished(int32_t Unit);
    void AttackFinished(int32_t Unit);

    // ---- The network messages (UnitControlMessages.cpp) ----
    // The first queued message of a network battle: the peer's pause, withdrawal and stop,
    // its commands (checked, then carried out with the seed it sent), its end of turn, its
    // chat line; an unknown kind or a command that fails its checks is removed without
    // effect. False when the tick stops here (the peer stopped the game, or the turn passed).
    bool HandleMessage();
    // The second chance of a chat line within the local player's tick: a chat line first in
    // the queue is shown and removed.
    void ShowQueuedChatLine();
    // The local player types a chat line (while ChatActive): backspace, enter (the line goes
    // to ChatAddressee, or to every player, and into the message list), escape, and the
    // characters of the line; each of these keys is consumed.
    void ChatTyping();

    // ---- The player's commands (UnitControlCommands.cpp) ----
    // The unit becomes the one under command, with the marks of what it may still do: the
    // hexes it can reach (1), its own (2), the enemies it can attack from there (3) or
    // charge (4), by its action.
    void ShowSelection(int32_t Unit);
    // The unit's hex and movement before the move it is about to make, for UndoMove.
    void RememberMove(int32_t Unit);
    // The remembered move taken back: the unit stands on its hex again with the movement
    // it had. Nothing when there is none, or when the unit has fallen or its old hex has
    // been taken since.
    void UndoMove();
    // One more tenth of experience bought for a fifth of the unit's price (key U, the
    // panel's training page): for a unit of the local side on its turn, with 5 to 9 tenths,
    // no enemy beside it, not trained this turn, and the money.
    void TrainUnit(int32_t Unit);
    // The orders a player gives: each fills its message with the seed of this moment,
    // carries the order out here and sends the message to the peer. A move to a hex the
    // unit can reach, an attack from where it stands, a charge (a walk next to the target
    // and the attack on arrival).
    void OrderMove(int32_t Unit, int32_t Column, int32_t Row);
    void OrderAttack(int32_t Unit, int32_t Target);
    void OrderCharge(int32_t Unit, int32_t Target);
    // The units of the group selection walk towards the hex, the nearest first, each as
    // near as it can get; one move message each. The selection is then cleared.
    void GroupMoveTo(int32_t Column, int32_t Row);

    // ---- The computer opponent (UnitControlComputer.cpp) ----
    // Its three phases: charges, then moves, then attacks from place; when none finds
    // anything more to do, AITurnOver ends the turn at the next tick.
    void AIChargePhase();
    void AIMovementPhase();
    void AIMeleePhase();
    // The bar under the mouse cursor, 100 by 4 pixels, kept on the screen: Fill pixels of
    // Colour (0x00BBGGRR), the rest black; the phases fill it 0..100 as they go.
    void DrawThinkingBar(uint32_t Colour, int32_t Fill);

    void DeselectAll() { Selected = -1; }
    void ClearPointed() { Pointed = -1; }
    int32_t GetSelected() const { return Selected; }
    void SetSelected(int32_t Unit) { Selected = Unit; }

    int32_t Selected = -1;
    int32_t Pointed = -1;
    int32_t UndoUnit = -1;
    int32_t UndoColumn = 0, UndoRow = 0;
    float UndoMovementLeft = 0; // the unit's own movement points, fractions kept
    int32_t PendingCharges = 0, PendingMoves = 0, PendingAttacks = 0;
    std::array<GroupDataType, GroupCount> Groups;
    std::vector<HexPos> AITargets; // per unit index, where the computer last sent it

private:
    void ClearGroups();
    // The new side's turn: its units start their turn, the flags and time of its kind,
    // no selection or marks, its shop.
    void StartTurn();
    // The answers to a blocking message box: the peer's pause, its withdrawal, its stop.
    // False when the tick stops here.
    bool AnswerMessageBox();
    // The key commands of the local player's turn (the whole table), of the network
    // player's turn and of the computer's turn (the keys that only look or leave a list
    // view). False when the key returned to the battle view and the tick stops here.
    bool KeyCommands();
    bool NetworkTurnKeys();
    bool ComputerTurnKeys();
    // The mouse step: the commands on the battlefield, and the start of a computer turn.
    void MouseStep();
    // The clicks of the local player's turn and of the network player's turn on the hex.
    void LocalPlayerClick(int32_t Column, int32_t Row, int32_t Found);
    void LocalPlayerRightClick(int32_t Found);
    void NetworkTurnClick(int32_t Column, int32_t Row, int32_t Found);
    // The message of an attack or a charge filled, the fight carried out, the message sent.
    void OrderFight(uint8_t Kind, int32_t Unit, int32_t Target, void (TActive::*Fight)(int32_t, int32_t));
    // Nothing selected or marked; no group selection.
    void DeselectEverything();
    // The computer opponent's steps (UnitControlComputer.cpp). One pass of the charge
    // phase: true when it ordered a charge.
    bool ChargePass();
    float HighestValue() const;
    // A weakened unit with no enemy beside it may sit out the turn and come back to full
    // strength; true when it does.
    bool Withdraws(int32_t Unit, float Highest);
    // The unit's scripted orders: true when they decided its move in this pass (a march or
    // a hold); false when it has none or stands inside its zone.
    bool FollowOrders(int32_t Unit);
    // The best hex to fight from, else the hunt; then the move to stand beside the unit of
    // the highest order word.
    void MoveToFight(int32_t Unit);
    void Hunt(int32_t Unit);
    void MoveToSupport(int32_t Unit);
    // The hexes the unit may fight from: those it can reach when it may attack after moving,
    // and its own (columns outer, rows inner).
    std::vector<HexPos> FightingHexes(int32_t Unit, const ActiveDataType& Rec) const;
    // A walk ordered: the unit is remembered as sent there with its order word, and counted.
    void SendWalking(int32_t Unit, int32_t Column, int32_t Row, int32_t Order);
    // The unit committed with the order word and sent to the hex; a unit that cannot walk
    // there is done for the turn.
    void CommitMove(int32_t Unit, HexPos Hex, int32_t Order);
    void HoldGround(int32_t Unit);
    // An order carried out while the callbacks of the units are not counted: a walk without a
    // way ends as it begins and reports it at once, for an order that was never counted.
    template <class TOrder> void GiveOrder(TOrder&& Order) {
        GivingOrder = true;
        Order();
        GivingOrder = false;
    }
    bool GivingOrder = false;
    // Back to the battle view from a list view: nothing selected, no marks, all redrawn.
    void BackToBattleView();
};

// Logic ticks per second: 1000 div the interval of the game's timer.
int32_t TicksPerSecond();
// The side (1 or 2) a network player of the session plays, by the player's id; 0 for a
// player who plays neither (UnitControlMessages.cpp).
int32_t NetPlayerSide(int32_t PlayerId);

extern TControl Control;

// The thinking bar drawn last (for the panel's frame and for tests).
struct TThinkingBar {
    bool Drawn = false;
    int32_t X = 0, Y = 0, Fill = 0;
    uint32_t Colour = 0;
};
extern TThinkingBar ThinkingBar;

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
