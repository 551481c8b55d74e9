// The battle's end and its results: which side is defeated and which has won, the check
// after each finished death (the closing movie, the defeated leaving a network battle, the
// end of a "Simultaneous" turn), the result when the closing movie is over (the money, the
// next battle's file, the army carried into it, the campaign text or the way back to the
// menu), and the start of a battle with the carried army in the reserve.
#include "units/UnitActive.h"

#include "battlefield/UnitMap.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "media/UnitMovie.h"
#include "platform/DXTimer.h"
#include "units/UnitActiveHooks.h"

#include <algorithm>

namespace {

constexpr uint8_t ClosingMoviePurpose = 5; // its end: ApplyBattleResult
constexpr uint8_t CampaignTextPurpose = 6; // its end: the next battle is loaded
constexpr uint8_t CampaignTextScreen = 19; // the menu's loading screen under it

bool TakesPart(int32_t Side) {
    return SideKind(Side) != 0;
}

// A battle the computer plays against itself: no side is a player's. Its end pays nothing,
// carries nobody and leads nowhere.
bool NoPlayerSide() {
    return SideKind(1) != 1 && SideKind(2) != 1;
}

} // namespace

bool TActive::IsSideDefeated(int32_t Side) {
    // A fallen vital unit loses the battle at once; a mark above 1 the campaign as well.
    for (const ActiveDataType& u : Units)
        if (u.Side == Side && u.Vital > 0 && u.Strength <= 0) {
            if (u.Vital > 1) ControlClearContinueAfterLoss();
            return true;
        }
    bool hasEngine = false, hasFighter = false, engineStanding = false;
    for (size_t i = 0; i < Units.size(); ++i) {
        const ActiveDataType& u = Units[i];
        if (u.Side != Side || u.IsTarget) continue;
        const bool engine = GetUnitEngine(int32_t(i)) != 0;
        hasEngine = hasEngine || engine;
        if (u.Strength > 0) {
            hasFighter = hasFighter || !engine;
            engineStanding = engineStanding || engine;
        }
    }
    // A side that brought engines loses when all of them are destroyed.
    return !(hasFighter && (!hasEngine || engineStanding));
}

int32_t TActive::GetWinningSide() {
    int32_t winner = -1;
    for (int32_t s = 1; s <= 2; ++s) {
        if (!TakesPart(s) || IsSideDefeated(s)) continue;
        if (winner > 0) return -1; // a second side still stands
        winner = s;
    }
    return winner;
}

void TActive::CountDownVitalUnits() {
    for (std::vector<ActiveDataType>* list : {&Units, &Reserve})
        for (ActiveDataType& u : *list)
            if (u.Vital > 0) u.Vital = u.Vital - 1;
}

std::string TActive::ClosingMovie(const BattleResultRulesType& Rules, bool Won) {
    if (Won) {
        if (Rules.NextBattleWin == -2) return CampaignTieMovie;
        if (Rules.NextBattleWin == -1) return CampaignWonMovie;
        return Rules.WinMovie;
    }
    if (Rules.NextBattleLoss == -2) return CampaignTieMovie;
    if (Rules.ContinueAfterLoss && Rules.NextBattleLoss != -1) return Rules.LossMovie;
    return CampaignLostMovie;
}

int32_t TActive::BattleReward(const BattleResultRulesType& Rules, bool Won, int32_t Turn) {
    if (Won) {
        int32_t r = Rules.WinReward;
        if (Turn <= Rules.QuickWinTurn) r = Rules.QuickWinReward;
        if (Turn <= Rules.FastWinTurn) r = Rules.FastWinReward; // made last: it wins
        return r;
    }
    int64_t r = 0;
    if (Turn >= Rules.LossRewardTurn)
        r = (int64_t(Turn) - Rules.LossRewardTurn) * Rules.LossRewardPerTurn + Rules.LossRewardBase;
    return Saturate(std::min<int64_t>(r, Rules.LossRewardMax));
}

std::string TActive::NextBattleFileName(uint8_t Nation, int32_t Number) {
    std::string digits = std::to_string(Number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return (Nation == 1 ? "K" : "P") + digits + "k.dat";
}

ActiveDataType TActive::CarriedCopy(const ActiveDataType& Rec) {
    ActiveDataType u = Rec;
    u.Alive = true;
    u.Action = uaDone;
    u.State = usReady;
    u.Frame = 0;
    u.Morale = u.TurnStartMorale = u.BaseMorale;
    u.Leader = u.Carrier = -1;
    u.Strength = u.MaxStrength;
    u.Readiness = 0;
    u.IsTarget = false;
    u.Moved = u.Fought = u.Supported = u.GroupSelected = u.OrderDone = u.Trained = false;
    u.Resupplied = u.Reinforced = false;
    // Nothing of the battle it leaves goes with it: a walk cut short by the battle's end
    // would otherwise go on along the old field's way points, and a fight, a damage
    // number or a release awaited from an effect would hang on the new one.
    u.Walking = false;
    u.Way.clear();
    u.WayIndex = -1;
    u.TargetUnit = -1;
    u.DamageShown = u.DamageRise = 0;
    u.HitReady = u.DeathReady = true;
    return u;
}

void TActive::CollectCarriedArmy() {
    CarriedArmy.clear();
    for (const ActiveDataType& u : Reserve)
        if (u.Side == LocalSide && u.Strength > 0 && u.CarryOver)
            CarriedArmy.push_back(CarriedCopy(u));
    for (const ActiveDataType& u : Units)
        if (u.Side == LocalSide && (u.Strength > 0 || u.CarryOverDead) && u.CarryOver)
            CarriedArmy.push_back(CarriedCopy(u));
}

bool TActive::CheckBattleEnd() {
    // 1. A winner: the timer stops and the closing movie plays; its end has the result.
    const int32_t winner = GetWinningSide();
    if (winner > 0) {
        if (DXTimer) DXTimer->SetEnabled(false);
        const BattleResultRulesType rules = ControlBattleResultRules();
        // Without a player the campaign's end movies would announce a campaign nobody
        // played: the battle's own win or loss movie is shown, as seen from the side in view.
        const std::string movie = NoPlayerSide() ? (winner == LocalSide ? rules.WinMovie : rules.LossMovie)
                                                 : ClosingMovie(rules, winner == LocalSide);
        MoviePlayer.PlayMovie(movie, 0, ClosingMoviePurpose);
        return true;
    }
    // 2. A network battle goes on without the defeated. The turn passes on from a defeated
    // side, each side tried once: with both defeated it would pass on for ever.
    if (NetGameRunning) {
        for (int32_t tries = 0; tries < 2 && IsSideDefeated(CurrentSide); ++tries)
            ControlNextTurn();
        for (int32_t s = 1; s <= 2; ++s)
            if (TakesPart(s) && IsSideDefeated(s)) {
                Sides[size_t(s)].Kind = 0;
                Sides[size_t(s)].PlayerId = 0;
            }
        if (IsSideDefeated(LocalSide)) {
            WorldReturnToMenu();
            return true;
        }
    }
    // 3. A "Simultaneous" turn ends once its fights are over and its unit can do nothing
    // more. The fallen fighter counted its fight as over when it fell (see
    // EndFightAnimation), so the count is not lowered again here; a turn whose unit has
    // not yet acted is not ended by a corpse of the turn before.
    if (SimultaneousLocalTurn()) {
        const int32_t actor = ControlSimultaneousActor();
        if (actor >= 0 && ControlPendingCombat() < 1 && !CanUnitMove(actor) &&
            !CanUnitShoot(actor)) {
            ControlEndTurn();
            return true;
        }
    }
    return false;
}

void TActive::ApplyBattleResult() {
    // 1. A network battle pays nothing and goes on nowhere; nor does a battle the computer
    // played against itself.
    const int32_t winner = GetWinningSide();
    if (NetGameRunning || NoPlayerSide()) {
        WorldReturnToMenu();
        return;
    }
    // 2. The vital marks count down: a mark of 2 holds for this battle and the next.
    CountDownVitalUnits();
    BattleResultRulesType rules = ControlBattleResultRules();
    // 3. A battle that leads nowhere.
    if (rules.NextBattleWin <= 0 && rules.NextBattleLoss <= 0) {
        WorldReturnToMenu();
        return;
    }
    // 4. The money and the next battle.
    const bool won = winner == LocalSide;
    if (!won && !rules.ContinueAfterLoss) {
        WorldReturnToMenu();
        return;
    }
    const int32_t reward = BattleReward(rules, won, TurnCounter);
    BattleNumber = won ? rules.NextBattleWin : rules.NextBattleLoss;
    // 5. Paid into the treasury.
    if (reward >= 0) Treasury = Saturate(int64_t(Treasury) + reward);
    // 6. The next battle's file.
    BattleFile = NextBattleFileName(CampaignSide, BattleNumber);
    // 7. The army that goes into it.
    CollectCarriedArmy();
    // 8. The campaign text before the next battle, or the campaign is over.
    if (BattleNumber < 1) {
        WorldReturnToMenu();
        return;
    }
    // The loading screen first: the campaign text's end loads the battle onto it (and a
    // slide's end comes before PlayMovie returns), or returns to the main menu when the
    // battle cannot be loaded, which a later switch to screen 19 would undo.
    MenuShowScreen(CampaignTextScreen);
    MoviePlayer.PlayMovie(rules.CampaignText, 0, CampaignTextPurpose);
}

void TActive::StartDeployment() {
    for (ActiveDataType& unit : CarriedArmy)
        Reserve.push_back(std::move(unit));
    CarriedArmy.clear();
    for (ActiveDataType& unit : Units)
        unit.Trained = false;
    Map.ClearMarks(0);
    // The deployment view, with its zone outlined, only when the local side has something
    // to deploy and somewhere to put it: a reserve unit of its own and a free hex of its
    // zone (a map file may hold the other side's reserve, which nobody deploys).
    const bool ownReserve =
        std::any_of(Reserve.begin(), Reserve.end(),
                    [](const ActiveDataType& u) { return u.Side == LocalSide; });
    GameState = gsBattle;
    if (!ownReserve || Map.CountZoneHexes() <= 0) return;
    Map.MarkZone(1);
    for (int32_t r = 0; r < Map.GetRows(); ++r)
        for (int32_t c = 0; c < Map.GetColumns(); ++c)
            if (Map.GetHex(c, r).Mark == 1) {
                GameState = gsDeploy;
                return;
            }
    Map.ClearMarks(0);
}
