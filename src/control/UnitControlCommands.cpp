// TControl's player commands inside a turn: the selection and its marks, the orders that
// change the battle (move, attack, charge, the group move), each sent to the network peer
// with the seed it was carried out with, the move taken back, the training of a unit, the
// key tables of the three kinds of side and the clicks on the battlefield.
#include "control/UnitControl.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControlHooks.h"
#include "control/UnitNetMessages.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "platform/PlatformEvents.h"
#include "units/UnitActive.h"

#include <bit>
#include <utility>
#include <vector>

namespace {

// Experience in tenths, to the nearest (halves to even): what training looks at.
constexpr int32_t FirstTrainableTenth = 5, LastTrainableTenth = 9;
// A unit's training costs this part of its price.
constexpr long double TrainingPriceDivisor = 5;

void RedrawBattlefield() {
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
}

// The unit standing on the hex, else the leader standing there on its own; -1 none.
int32_t UnitOnHex(int32_t Column, int32_t Row) {
    const int32_t unit = Map.GetHexUnit(Column, Row);
    return unit >= 0 ? unit : Map.GetHexLeader(Column, Row);
}

// The local side sees the hex, or nothing is hidden from it.
bool HexInSight(int32_t Column, int32_t Row) {
    return Map.GetHexSeen(Column, Row) != 0 || !SightLimited;
}

bool ShopCurrent() {
    const int32_t shop = Active.GetCurrentShop();
    return shop >= 0 && size_t(shop) < Active.Shops.size();
}

void CentreOnUnit(int32_t Unit) {
    const int32_t c = Active.GetUnitColumn(Unit), r = Active.GetUnitRow(Unit);
    Ground.CentreOn(Map.HexCentreX(c, r), Map.HexCentreY(c, r), FollowTolerance);
}

// ---- The switches the keys toggle ----

void ToggleMessages() { PanelSetMessagesVisible(!PanelMessagesVisible()); }
void ToggleMarker() { PanelSetMarkerVisible(!PanelMarkerVisible()); }
void ToggleStrength() { Active.SetShowStrengthBars(!Active.GetShowStrengthBars()); }
void ToggleSight() { Map.SetShowSight(!Map.GetShowSight()); } // a change redraws

// The small map and the description lie over the battlefield: when one goes, the
// battlefield under it is drawn again.
void ToggleMiniMap() {
    PanelSetMiniMapVisible(!PanelMiniMapVisible());
    if (!PanelMiniMapVisible()) RedrawBattlefield();
}

void ToggleDescription() {
    PanelSetDescriptionVisible(!PanelDescriptionVisible());
    if (!PanelDescriptionVisible()) RedrawBattlefield();
}

void StartChat() {
    if (!NetGameRunning || ChatActive) return;
    ChatAddressee = 0; // every player
    ChatLine.clear();
    ChatActive = true;
    KeyCode = 0;
}

// The deployment view, when the reserve holds units: the local side's free deployment hexes
// marked, the list at its start.
void EnterDeployment() {
    if (Active.GetReserveCount() <= 0) return;
    Map.ClearMarks(0);
    Map.MarkZone(1);
    RedrawBattlefield();
    PanelResetList();
    GameState = gsDeploy;
    KeyCode = 0;
}

// The recruiting view, when the current shop holds units.
void EnterRecruiting() {
    if (Active.GetShopUnitCount() <= 0) return;
    GameState = gsRecruit;
    Active.ClearGroupSelection();
    Map.ClearMarks(0);
    PanelSetMiniMapVisible(false);
    RedrawBattlefield();
    PanelResetList();
    KeyCode = 0;
}

bool DigitKey(uint16_t Key) { return Key >= '0' && Key <= '9'; }

} // namespace

// ---- Selection ----

void TControl::ShowSelection(int32_t Unit) {
    Active.ClearGroupSelection();
    Selected = Unit;
    Active.SelectUnit(Unit);
    Map.ClearMarks(0);
    if (!Active.ValidUnit(Unit)) return;
    const ActiveDataType& u = Active.Units[size_t(Unit)];
    switch (u.Action) {
    case uaFresh:
    case uaMoveOnly:
        // The ranges of its action, its own hex, and no hex another unit walks to.
        Active.ShowMarksAfterAttack(Unit);
        break;
    case uaAttackOnly:
        Map.MarkShotRange(u.Column, u.Row, Unit, 3, u.ShootingRange);
        Map.SetHexMark(u.Column, u.Row, 2);
        break;
    default:
        Map.SetHexMark(u.Column, u.Row, 2);
        break;
    }
}

void TControl::DeselectEverything() {
    Selected = -1;
    Active.DeselectUnit();
    Active.ClearGroupSelection();
    Map.ClearMarks(0);
}

void TControl::BackToBattleView() {
    Selected = -1;
    Active.DeselectUnit();
    Map.ClearMarks(0);
    RedrawBattlefield();
    GameState = gsBattle;
    KeyCode = 0;
}

// ---- Taking a move back ----

void TControl::RememberMove(int32_t Unit) {
    UndoUnit = Unit;
    if (Unit < 0) return;
    UndoColumn = Active.GetUnitColumn(Unit);
    UndoRow = Active.GetUnitRow(Unit);
    UndoMovementLeft = Active.ValidUnit(Unit) ? Active.Units[size_t(Unit)].MovementLeft : 0;
}

void TControl::UndoMove() {
    const int32_t unit = std::exchange(UndoUnit, -1);
    if (!Active.ValidUnit(unit) || Active.Units[size_t(unit)].Strength <= 0) return;
    // A unit put on the old hex since (a reserve deployed there, say) keeps it.
    const int32_t holder = Map.GetHexUnit(UndoColumn, UndoRow);
    if (holder >= 0 && holder != unit) return;
    Active.UndoUnitMove(unit, UndoColumn, UndoRow, UndoMovementLeft);
}

// ---- Orders ----

void TControl::OrderMove(int32_t Unit, int32_t Column, int32_t Row) {
    CancelOtherOrders(Unit);
    RememberMove(Unit);
    StartMessage(nmMove);
    OutMessage.SetInt(NetMessage::ofsArg1, Unit);
    OutMessage.SetInt(NetMessage::ofsArg2, Column);
    OutMessage.SetInt(NetMessage::ofsArg3, Row);
    Active.MoveUnit(Unit, Column, Row, false);
    SendToAll();
}

// An attack or a charge: the unit's move can no longer be taken back.
void TControl::OrderFight(uint8_t Kind, int32_t Unit, int32_t Target, void (TActive::*Fight)(int32_t, int32_t)) {
    CancelOtherOrders(Unit);
    UndoUnit = -1;
    StartMessage(TNetKind(Kind));
    OutMessage.SetInt(NetMessage::ofsArg1, Unit);
    OutMessage.SetInt(NetMessage::ofsArg2, Target);
    (Active.*Fight)(Unit, Target);
    SendToAll();
}

void TControl::OrderAttack(int32_t Unit, int32_t Target) {
    OrderFight(nmAttack, Unit, Target, &TActive::PerformAttack);
}

void TControl::OrderCharge(int32_t Unit, int32_t Target) {
    OrderFight(nmCharge, Unit, Target, &TActive::ChargeUnit);
}

void TControl::GroupMoveTo(int32_t Column, int32_t Row) {
    UndoUnit = -1;
    struct Entry {
        int32_t Unit, Distance;
    };
    std::vector<Entry> group;
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) {
        const ActiveDataType& u = Active.Units[size_t(i)];
        if (u.GroupSelected) group.push_back({i, Map.HexDistance(u.Column, u.Row, Column, Row)});
    }
    // The nearest first, by pairwise exchange: both machines walk them in this very order,
    // so units of equal distance keep the order this exchange gives them.
    for (size_t i = 0; i < group.size(); ++i)
        for (size_t j = i + 1; j < group.size(); ++j)
            if (group[j].Distance < group[i].Distance) std::swap(group[i], group[j]);
    for (const Entry& e : group) {
        const ActiveDataType& u = Active.Units[size_t(e.Unit)];
        if (!u.GroupSelected || u.Carrier >= 0) continue; // a carried leader goes with its unit
        StartMessage(nmMove);
        OutMessage.SetInt(NetMessage::ofsArg1, e.Unit);
        // The reachable hex nearest the target, and then the very walk the peer makes of the
        // message (MoveUnit): the approach search's own way may go where the path search does
        // not (past an enemy's zone of control), and the two machines would part.
        int32_t column = u.Column, row = u.Row;
        float points = u.MovementLeft;
        Map.FindApproachPath(u.Column, u.Row, Column, Row, points, u.IsLeader, Active.GetUnitClass(e.Unit), column,
                             row);
        Active.MoveUnit(e.Unit, column, row, false);
        // The peer walks it to the hex it reached here.
        OutMessage.SetInt(NetMessage::ofsArg2, column);
        OutMessage.SetInt(NetMessage::ofsArg3, row);
        SendToAll();
    }
    Active.ClearGroupSelection();
}

// ---- Training ----

void TControl::TrainUnit(int32_t Unit) {
    if (CurrentSide != LocalSide || !Active.ValidUnit(Unit)) return;
    const ActiveDataType& u = Active.Units[size_t(Unit)];
    if (u.Side != LocalSide || u.Trained) return;
    const int32_t tenths = RoundToInt((long double)u.Experience * 10);
    if (tenths < FirstTrainableTenth || tenths > LastTrainableTenth) return;
    if (Map.EnemyAdjacent(u.Column, u.Row)) return;
    const int32_t price = RoundToInt((long double)u.Price / TrainingPriceDivisor);
    if (Treasury < price) return;
    const float experience = float(RoundToInt(((long double)u.Experience + 0.1L) * 10) / 10.0L);
    if (NetGameRunning) {
        StartMessage(nmTrain);
        OutMessage.SetInt(NetMessage::ofsArg1, Unit);
        OutMessage.SetInt(NetMessage::ofsArg2, std::bit_cast<int32_t>(experience));
    }
    Active.SetUnitExperience(Unit, experience); // marks it trained
    if (NetGameRunning) SendToAll();
    Treasury = Saturate(int64_t(Treasury) - price);
    PanelSetRedraw();
}

// ---- Keys ----

bool TControl::KeyCommands() {
    const bool paused = GamePaused();
    switch (KeyCode) {
    case VK_SPACE:
        if (!paused && !PanelMessageShown() && GameState == gsBattle) {
            EndTurn();
            KeyCode = 0;
        }
        break;
    case 'A':
    case 'N': {
        const int32_t next =
            KeyCode == 'A' ? Active.FindNextShooterUnit(Selected) : Active.FindNextMovableUnit(Selected);
        if (next >= 0) {
            PanelClearHint();
            CentreOnUnit(next);
            ShowSelection(next);
            KeyCode = 0;
        }
        break;
    }
    case 'C':
        if (!NetGameRunning) UndoMove(); // the peer has carried the move out already
        break;
    case 'D':
        ToggleMessages();
        break;
    case 'E':
        if (GameState == gsDeploy) {
            BackToBattleView();
            return false;
        }
        EnterDeployment();
        break;
    case 'I':
        if (!paused) ToggleStrength();
        break;
    case 'M':
        if (!paused) ToggleMiniMap();
        break;
    case 'Q':
        if (!paused) ToggleDescription();
        break;
    case 'R':
        if (GameState == gsRecruit) {
            BackToBattleView();
            return false;
        }
        EnterRecruiting();
        break;
    case 'S':
        ToggleMarker();
        break;
    case 'U':
        if (Selected > 0) TrainUnit(Selected);
        break;
    case 'W':
        StartChat();
        break;
    case 'Z':
        ToggleSight();
        break;
    default:
        if (DigitKey(KeyCode) && GameMode != 2) {
            GroupDataType& group = Groups[size_t(KeyCode - '0')];
            if (AltDown) {
                group.clear();
                for (int32_t i = 0; i < Active.GetUnitCount(); ++i)
                    if (Active.Units[size_t(i)].GroupSelected) group.push_back(i);
            } else {
                Selected = -1;
                Active.DeselectUnit();
                Map.ClearMarks(0);
                Active.ClearGroupSelection();
                for (int32_t unit : group) Active.SelectUnitInGroup(unit, 0); // a bad index is skipped
            }
        }
        break;
    }
    return true;
}

bool TControl::NetworkTurnKeys() {
    const bool paused = GamePaused();
    switch (KeyCode) {
    case VK_SPACE:
        if ((GameState == gsDeploy || GameState == gsRecruit) && !paused) {
            BackToBattleView();
            return false;
        }
        break;
    case 'D':
        ToggleMessages();
        break;
    case 'E':
        if (GameState != gsDeploy) EnterDeployment(); // space leads back
        break;
    case 'I':
        if (!paused) ToggleStrength();
        break;
    case 'M':
        if (!paused) ToggleMiniMap();
        break;
    case 'Q':
        if (!paused) ToggleDescription();
        break;
    case 'S':
        ToggleMarker();
        break;
    case 'W':
        StartChat();
        break;
    case 'Z':
        ToggleSight();
        break;
    default:
        break;
    }
    return true;
}

bool TControl::ComputerTurnKeys() {
    const bool paused = GamePaused();
    switch (KeyCode) {
    case VK_SPACE:
        if (GameState == gsDeploy || GameState == gsRecruit) {
            BackToBattleView();
            return false;
        }
        break;
    case 'E':
        if (GameState == gsDeploy) {
            BackToBattleView();
            PanelResetList();
            return false;
        }
        break;
    case 'I':
        if (!paused) ToggleStrength();
        break;
    case 'Q':
        if (!paused) ToggleDescription();
        break;
    case 'M':
        ToggleMiniMap();
        break;
    case 'S':
        ToggleMarker();
        break;
    case 'Z':
        ToggleSight();
        break;
    default:
        break;
    }
    return true;
}

// ---- Clicks ----

void TControl::MouseStep() {
    if (GameState != gsBattle || GamePaused()) return;
    const uint8_t kind = SideKind(CurrentSide);
    if (kind == 4) {
        if (!AIChargeDone) AIChargePhase();
        if (MouseButton == 2) {
            DeselectEverything();
            MouseButton = 0;
        }
        return;
    }
    if ((kind != 1 && kind != 2) || (MouseButton != 1 && MouseButton != 2)) return;
    // The hex under the pointer on the battlefield.
    const int32_t x = Saturate(int64_t(MouseX) + Ground.ScrollX), y = Saturate(int64_t(MouseY) + Ground.ScrollY);
    const int32_t column = Map.PixelToColumn(x, y), row = Map.PixelToRow(y);
    const int32_t found = UnitOnHex(column, row);
    if (MouseButton == 1) {
        // A press with nothing selected waits for its release: it may become a drag.
        if (PanelDragging() || (Selected < 0 && !ButtonUp)) return;
        if (kind == 1)
            LocalPlayerClick(column, row, found);
        else
            NetworkTurnClick(column, row, found);
    } else if (kind == 1) {
        LocalPlayerRightClick(found);
    } else {
        DeselectEverything();
    }
    MouseButton = 0;
}

void TControl::LocalPlayerClick(int32_t Column, int32_t Row, int32_t Found) {
    PanelClearHint();
    // One unit acts in a simultaneous turn: a click on a unit of its side is a click on it.
    if (GameMode == 2 && SimultaneousActor >= 0 && Found >= 0 &&
        Active.GetUnitSide(Found) == Active.GetUnitSide(SimultaneousActor)) {
        Found = SimultaneousActor;
        Column = Active.GetUnitColumn(Found);
        Row = Active.GetUnitRow(Found);
    }
    // A unit only passing through the hex is not clicked.
    if (Found >= 0 && (Active.GetUnitColumn(Found) != Column || Active.GetUnitRow(Found) != Row)) return;
    if (Found >= 0) {
        StartMessage(nmClicked); // the peer's view follows
        OutMessage.SetInt(NetMessage::ofsArg1, Column);
        OutMessage.SetInt(NetMessage::ofsArg2, Row);
        SendToAll();
    }
    const bool own = Found >= 0 && Active.GetUnitSide(Found) == CurrentSide;
    if (Selected < 0) {
        if (own)
            ShowSelection(Found);
        else if (Found >= 0 && HexInSight(Column, Row))
            Pointed = Found;
        else if (GameMode != 2)
            GroupMoveTo(Column, Row); // an empty hex, or one whose enemy is hidden
    } else if (Found < 0) {
        Active.ClearGroupSelection();
        if (Map.GetHex(Column, Row).Mark == 1) {
            OrderMove(Selected, Column, Row);
        } else {
            Selected = -1;
            Active.DeselectUnit();
            Map.ClearMarks(0);
        }
    } else if (own) {
        // The selected unit clicked again beside a shop keeps its selection.
        if (!(Found == Selected && ShopCurrent() && GameState == gsBattle)) ShowSelection(Found);
    } else {
        Active.ClearGroupSelection();
        const uint8_t mark = Map.GetHex(Column, Row).Mark;
        if (mark == 3)
            OrderAttack(Selected, Found);
        else if (mark == 4)
            OrderCharge(Selected, Found);
        Pointed = Found;
    }
}

void TControl::LocalPlayerRightClick(int32_t Found) {
    if (Found >= 0) {
        Active.ShowUnitEquipment(Found);
    } else {
        PanelClearHint();
        DeselectEverything();
    }
}

void TControl::NetworkTurnClick(int32_t Column, int32_t Row, int32_t Found) {
    if (Found < 0) return;
    if (Active.GetUnitSide(Found) == LocalSide) {
        // Looked at, not commanded: only its own hex is marked.
        Active.ClearGroupSelection();
        Selected = Found;
        Active.SelectUnit(Found);
        Map.ClearMarks(0);
        Map.SetHexMark(Active.GetUnitColumn(Found), Active.GetUnitRow(Found), 2);
    } else if (Selected >= 0 || HexInSight(Column, Row)) {
        Pointed = Found;
    }
}
