// The roster operations: checked queries and setters, the resets of a change of turn,
// killing and dismissing with the leaders involved, the local side's sight, the search for
// the next unit that can act, and the group selection.
#include "UnitsFixture.h"

#include "panel/UnitPanel.h"

#include <functional>

namespace {

class Roster : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        LoadInfantryEngineAndLord();
    }
    ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
};

TEST_F(Roster, QueriesOfAnIndexOutsideTheListAnswerTheirDefaults) {
    const int32_t a = PlaceUnit(1, 3, 4, 2);
    U(a).Ammo = 6;
    EXPECT_TRUE(Active.IsUnitAlive(a));
    EXPECT_EQ(Active.GetUnitX(a), Map.HexCentreX(3, 4));
    EXPECT_EQ(Active.GetUnitColumn(a), 3);
    EXPECT_EQ(Active.GetUnitRow(a), 4);
    EXPECT_EQ(Active.GetUnitSide(a), 2);
    EXPECT_EQ(Active.GetUnitStrength(a), 50);
    EXPECT_EQ(Active.GetUnitAmmo(a), 6);
    for (int32_t bad : {-1, 1, 99}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Active.IsUnitAlive(bad));
        EXPECT_EQ(Active.GetUnitX(bad), -1);
        EXPECT_EQ(Active.GetUnitY(bad), -1);
        EXPECT_EQ(Active.GetUnitColumn(bad), -1);
        EXPECT_EQ(Active.GetUnitRow(bad), -1);
        EXPECT_EQ(Active.GetUnitSide(bad), -1);
        EXPECT_FALSE(Active.IsUnitLeader(bad));
        EXPECT_FALSE(Active.IsUnitWalking(bad));
        EXPECT_EQ(Active.GetUnitStrength(bad), -1);
        EXPECT_EQ(Active.GetUnitAmmo(bad), 0);
        std::string name = "x";
        Active.GetUnitName(bad, name);
        EXPECT_EQ(name, "");
        // Setters of a bad index change nothing and reach nothing.
        Active.SetUnitStrength(bad, 5);
        Active.SetUnitAmmo(bad, 5);
        Active.SetUnitName(bad, "n");
        Active.SetUnitWeapon(bad, 1);
        Active.SetUnitAction(bad, uaDone);
        Active.SelectUnit(bad);
        Active.ClearLastTarget(bad);
        Active.KillUnit(bad);
        Active.DismissUnit(bad);
        Active.StartUnitTurn(bad);
        Active.SetUnitExperience(bad, 1);
        ActiveDataType rec;
        rec.Strength = 9;
        Active.PutUnit(bad, rec);
        Active.GetUnit(bad, rec);
        EXPECT_EQ(rec.Strength, 0);
    }
    EXPECT_EQ(Active.GetUnitCount(), 1);
    EXPECT_EQ(Active.SelectedUnit, -1);
}

TEST_F(Roster, OnlyARaiseOfStrengthOrAmmunitionCountsAsReinforcedOrResupplied) {
    const int32_t a = PlaceUnit(1, 2, 2);
    U(a).Ammo = 10;
    struct TCase {
        int32_t Value;
        bool Raised;
    };
    for (const TCase& c : {TCase{40, false}, TCase{40, false}, TCase{45, true}}) {
        U(a).Reinforced = U(a).Resupplied = false;
        const int32_t strength = c.Value, ammo = c.Value - 35; // 5, 5, 10
        Active.SetUnitStrength(a, strength);
        Active.SetUnitAmmo(a, ammo);
        EXPECT_EQ(U(a).Strength, strength);
        EXPECT_EQ(U(a).Ammo, ammo);
        EXPECT_EQ(U(a).Reinforced, c.Raised);
        EXPECT_EQ(U(a).Resupplied, c.Raised);
    }
    Active.SetUnitName(a, std::string(40, 'n'));
    EXPECT_EQ(U(a).Name, std::string(32, 'n'));
    Active.SetUnitExperience(a, 0.25f);
    EXPECT_TRUE(U(a).Trained);
    EXPECT_FLOAT_EQ(Active.GetUnitExperience(a), 0.25f);
    U(a).Orders = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    Active.ClearLastTarget(a);
    EXPECT_EQ(U(a).Orders[0].Column, 2);
    EXPECT_EQ((std::array<int32_t, 4>{U(a).Orders[1].FromTurn, U(a).Orders[1].Column, U(a).Orders[1].Row, U(a).Orders[1].Radius}),
              (std::array<int32_t, 4>{5, -1, -1, -1}));
    U(a).Orders.clear();
    Active.ClearLastTarget(a); // no orders: nothing
}

TEST_F(Roster, TheChangeOfTurnResetsTheFlagsMoraleAndMovement) {
    const int32_t a = PlaceUnit(1, 2, 2), b = PlaceUnit(1, 3, 3);
    for (int32_t i : {a, b}) {
        U(i).Moved = U(i).Fought = U(i).Supported = U(i).Drawn = U(i).Trained = true;
        U(i).AttacksMade = 2;
        U(i).MovementLeft = 0;
        U(i).MovesMade = 3;
        U(i).Morale = 0.4f;
        U(i).Experience = 0.6f;
    }
    Active.ResetTurnFlags();
    EXPECT_FALSE(U(a).Moved || U(a).Fought || U(a).Supported || U(a).Drawn);
    EXPECT_EQ(U(a).AttacksMade, 0);
    EXPECT_TRUE(U(a).Trained); // kept outside network battles
    NetGameRunning = true;
    Active.ResetTurnFlags();
    EXPECT_FALSE(U(b).Trained);
    Active.ResetMorale();
    EXPECT_FLOAT_EQ(U(b).TurnStartMorale, 0.4f);
    EXPECT_FLOAT_EQ(U(b).TurnStartExperience, 0.6f);
    Active.ResetMovement();
    EXPECT_FLOAT_EQ(U(b).MovementLeft, 4.0f);
    EXPECT_EQ(U(b).MovesMade, 0);
}

TEST_F(Roster, AUnitStartingItsTurnStandsOnItsDestinationAndALeaderMountsItsHexsUnit) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t l = PlaceUnit(1, 4, 4, 1, true);
    const int32_t dead = PlaceUnit(1, 5, 5);
    U(a).Action = uaDone;
    U(a).State = usDone;
    U(a).Frame = 1;
    U(a).Walking = true;
    U(a).DestColumn = 4;
    U(a).DestRow = 4;
    U(a).AttacksMade = 1;
    Map.SetHexUnit(4, 4, a);
    U(dead).Strength = 0;
    U(dead).Action = uaDone;
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i) Active.StartUnitTurn(i);
    EXPECT_EQ(U(a).Action, uaFresh);
    EXPECT_EQ(U(a).State, usReady);
    EXPECT_EQ(U(a).Frame, 1); // set directly: the frame is kept
    EXPECT_EQ(U(a).AttacksMade, 0);
    EXPECT_FALSE(U(a).Walking);
    EXPECT_EQ(U(a).Column, 4);
    EXPECT_EQ(U(a).X, Map.HexCentreX(4, 4));
    EXPECT_EQ(U(l).Carrier, a);
    EXPECT_EQ(U(a).Leader, l);
    EXPECT_EQ(U(dead).Action, uaDone);
}

// A turn that starts while a carrier still walks puts the carrier and its leader down on
// the carrier's destination together, whichever of the two comes first in the list.
TEST_F(Roster, ALeaderRidingAWalkerStartsTheTurnOnTheWalkersDestination) {
    for (bool leaderFirst : {true, false}) {
        SCOPED_TRACE(leaderFirst ? "leader first" : "unit first");
        Active.Units.clear();
        Map = TMap();
        MakeGrid(12, 10);
        const int32_t first = PlaceUnit(1, 2, 2, 1, leaderFirst);
        const int32_t second = PlaceUnit(1, 2, 2, 1, !leaderFirst);
        const int32_t a = leaderFirst ? second : first, l = leaderFirst ? first : second;
        U(a).Leader = l;
        U(l).Carrier = a;
        U(a).Walking = true;
        U(a).DestColumn = 6;
        U(a).DestRow = 4;
        U(a).X = U(a).Y = 1;
        // The walk moved both map places to the destination at once.
        Map.SetHexUnit(2, 2, -1);
        Map.SetHexLeader(2, 2, -1);
        Map.SetHexUnit(6, 4, a);
        Map.SetHexLeader(6, 4, l);
        // Another unit has taken the hex the pair left: the leader must not mount it.
        const int32_t other = PlaceUnit(1, 2, 2);
        for (int32_t i = 0; i < Active.GetUnitCount(); ++i) Active.StartUnitTurn(i);
        for (int32_t i : {a, l}) {
            EXPECT_FALSE(U(i).Walking);
            EXPECT_EQ(U(i).Column, 6);
            EXPECT_EQ(U(i).Row, 4);
            EXPECT_EQ(U(i).X, Map.HexCentreX(6, 4));
            EXPECT_EQ(U(i).Y, Map.HexCentreY(6, 4));
        }
        EXPECT_EQ(U(l).Carrier, a);
        EXPECT_EQ(U(a).Leader, l);
        EXPECT_EQ(U(other).Leader, -1);
    }
}

TEST_F(Roster, KillingAUnitKillsTheLeaderItCarriesButKillingALeaderLeavesItsCarrier) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t l = PlaceUnit(1, 2, 2, 1, true);
    U(a).Leader = l;
    U(l).Carrier = a;
    U(l).Frame = 2;
    Active.KillUnit(a);
    EXPECT_EQ(U(a).Strength, 0);
    EXPECT_EQ(U(a).State, usDeath);
    EXPECT_TRUE(U(a).Alive); // until the death has played
    EXPECT_EQ(U(l).Strength, 0);
    EXPECT_EQ(U(l).State, usDeath);
    EXPECT_EQ(U(l).Frame, 0);
    EXPECT_EQ(Map.GetHexUnit(2, 2), -1);
    EXPECT_EQ(Map.GetHexLeader(2, 2), -1);

    const int32_t b = PlaceUnit(1, 5, 5);
    const int32_t m = PlaceUnit(1, 5, 5, 1, true);
    U(b).Leader = m;
    U(m).Carrier = b;
    Active.KillUnit(m);
    EXPECT_EQ(U(m).State, usDeath);
    EXPECT_EQ(Map.GetHexLeader(5, 5), -1);
    EXPECT_EQ(U(b).Strength, 50);
    EXPECT_EQ(U(b).State, usReady);
    EXPECT_EQ(Map.GetHexUnit(5, 5), b);

    // A walking unit holds its destination on the map; another unit's place is left alone.
    const int32_t w = PlaceUnit(1, 7, 7);
    Map.SetHexUnit(7, 7, b);
    U(w).Walking = true;
    U(w).DestColumn = 8;
    U(w).DestRow = 7;
    Map.SetHexUnit(8, 7, w);
    Active.KillUnit(w);
    EXPECT_EQ(Map.GetHexUnit(8, 7), -1);
    EXPECT_EQ(Map.GetHexUnit(7, 7), b);
}

TEST_F(Roster, ADismissedUnitLeavesTheFieldAndTheLeaderItCarriedStaysBehind) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t l = PlaceUnit(1, 2, 2, 1, true);
    U(a).Leader = l;
    U(l).Carrier = a;
    Active.SelectedUnit = a;
    Map.SetHexMark(5, 5, 1);
    Active.DismissUnit(a);
    EXPECT_FALSE(U(a).Alive);
    EXPECT_FALSE(U(a).Visible);
    EXPECT_EQ(U(a).Strength, 0);
    EXPECT_EQ(Map.GetHexUnit(2, 2), -1);
    EXPECT_EQ(Active.SelectedUnit, -1);
    EXPECT_EQ(Map.GetHex(5, 5).Mark, 0);
    EXPECT_TRUE(Ground.Redraw);
    // The leader stands on its own and is drawn again.
    EXPECT_EQ(U(l).Carrier, -1);
    EXPECT_EQ(U(a).Leader, -1);
    EXPECT_EQ(Map.GetHexLeader(2, 2), l);
    EXPECT_TRUE(Active.IsDrawable(U(l)));
    // Leaders are not dismissed.
    Active.DismissUnit(l);
    EXPECT_TRUE(U(l).Alive);
}

TEST_F(Roster, TheLocalSideSeesFromWhereItsLivingUnitsStand) {
    const int32_t own = PlaceUnit(1, 2, 2, 1);
    const int32_t enemy = PlaceUnit(1, 9, 7, 2);
    const int32_t fallen = PlaceUnit(1, 9, 2, 1);
    U(own).Sight = 2;
    U(enemy).Sight = 3;
    U(fallen).Sight = 3;
    U(fallen).Alive = false;
    Map.Hexes[0].Seen = 1;
    Active.UpdateVisibility();
    // The sight before became the sight seen before.
    EXPECT_EQ(Map.GetHex(0, 0).SeenBefore, 1);
    EXPECT_EQ(Map.GetHexSeen(0, 0), 0);
    EXPECT_EQ(Map.GetHexSeen(2, 2), 1);
    EXPECT_EQ(Map.GetHexSeen(4, 2), 1);
    EXPECT_EQ(Map.GetHexSeen(5, 2), 0);
    EXPECT_EQ(Map.GetHexSeen(9, 7), 0);
    EXPECT_EQ(Map.GetHexSeen(9, 2), 0);
    // From the hex under its pixel position, not from the hex of its record (a walker's
    // position runs ahead of it; the map holds it on its destination).
    U(own).X = Map.HexCentreX(6, 6);
    U(own).Y = Map.HexCentreY(6, 6);
    Map.SetHexUnit(2, 2, -1);
    Map.SetHexUnit(6, 6, own);
    Active.UpdateVisibility();
    EXPECT_EQ(Map.GetHexSeen(2, 2), 0);
    EXPECT_EQ(Map.GetHexSeen(6, 6), 1);
    // A side played by the computer sees nothing for this machine's player.
    Sides[1].Kind = 4;
    Sides[2].Kind = 1;
    Active.UpdateVisibility();
    EXPECT_EQ(Map.GetHexSeen(6, 6), 0);
    // With no player on either side (the computer against itself), every army's sight
    // counts, and an absent side's none.
    Sides[2].Kind = 4;
    Active.UpdateVisibility();
    EXPECT_EQ(Map.GetHexSeen(6, 6), 1);
    Sides[1].Kind = 0;
    Active.UpdateVisibility();
    EXPECT_EQ(Map.GetHexSeen(6, 6), 0);
}

TEST_F(Roster, TheNextMovableUnitIsSearchedAfterTheGivenOneAndNeverIsItself) {
    const int32_t a = PlaceUnit(1, 2, 2);
    EXPECT_EQ(Active.FindNextMovableUnit(a), -1); // the only one, passed as After
    EXPECT_EQ(Active.FindNextMovableUnit(-5), -1);
    const int32_t enemy = PlaceUnit(1, 5, 5, 2);
    const int32_t done = PlaceUnit(1, 6, 6);
    const int32_t stuck = PlaceUnit(1, 8, 8);
    const int32_t carried = PlaceUnit(1, 2, 2, 1, true);
    const int32_t b = PlaceUnit(1, 4, 7);
    U(done).Action = uaDone;
    U(stuck).MovementLeft = 0;
    U(carried).Carrier = a;
    (void)enemy;
    EXPECT_EQ(Active.FindNextMovableUnit(a), b);
    EXPECT_EQ(Active.FindNextMovableUnit(b), a);
    EXPECT_EQ(Active.FindNextMovableUnit(100), a); // clamped to the last
    EXPECT_TRUE(Active.CanUnitMove(a));
    EXPECT_FALSE(Active.CanUnitMove(stuck));
    EXPECT_FALSE(Active.CanUnitMove(done));
    // The trials leave the marks as they were, or clear them.
    Map.SetHexMark(0, 0, 3);
    EXPECT_TRUE(Active.CanUnitMove(a));
    EXPECT_EQ(Map.GetHex(0, 0).Mark, 3);
    EXPECT_EQ(Map.GetHex(3, 2).Mark, 0);
    Active.FindNextMovableUnit(a);
    EXPECT_EQ(Map.GetHex(0, 0).Mark, 0);
    EXPECT_EQ(Map.GetHex(5, 7).Mark, 0);
}

TEST_F(Roster, AChargingUnitCannotShoot) {
    const int32_t a = PlaceUnit(1, 2, 2);
    for (uint8_t action : {uaCharging, uaMoveOnly, uaDone}) {
        U(a).Action = action;
        EXPECT_FALSE(Active.CanUnitShoot(a)) << int(action);
    }
    EXPECT_FALSE(Active.CanUnitShoot(-1));
}

TEST_F(Roster, AUnitWithAnEnemyInItsRangeCanShootAndIsFoundAsTheNextShooter) {
    for (MapHexType& h : Map.Hexes) h.Seen = 1;
    const int32_t a = PlaceUnit(1, 2, 2);      // the enemy two hexes away
    const int32_t far = PlaceUnit(1, 9, 9);    // nothing within its range
    const int32_t enemy = PlaceUnit(1, 4, 2, 2);
    const int32_t done = PlaceUnit(1, 5, 3);   // in range, but done
    const int32_t moving = PlaceUnit(1, 5, 1); // in range, but may only move
    const int32_t carried = PlaceUnit(1, 2, 2, 1, true);
    const int32_t b = PlaceUnit(1, 6, 2);      // may still attack, not move
    for (int32_t u : {a, far, enemy, done, moving, carried, b}) U(u).ShootingRange = 3;
    U(far).ShootingRange = 2;
    U(done).Action = uaDone;
    U(moving).Action = uaMoveOnly;
    U(carried).Carrier = a;
    U(b).Action = uaAttackOnly;

    EXPECT_TRUE(Active.CanUnitShoot(a));
    EXPECT_TRUE(Active.CanUnitShoot(b));
    EXPECT_FALSE(Active.CanUnitShoot(far));
    EXPECT_FALSE(Active.CanUnitShoot(done));
    EXPECT_FALSE(Active.CanUnitShoot(moving));
    // The trial leaves the marks as they were.
    Map.SetHexMark(0, 0, 1);
    EXPECT_TRUE(Active.CanUnitShoot(a));
    EXPECT_EQ(Map.GetHex(0, 0).Mark, 1);
    EXPECT_EQ(Map.GetHex(4, 2).Mark, 0);
    Map.SetHexMark(0, 0, 0);

    // An enemy within range is a target only where the local side sees it.
    Map.SetHexUnit(4, 2, -1);
    Map.SetHexUnit(8, 8, enemy);
    EXPECT_TRUE(Active.CanUnitShoot(far));
    EXPECT_FALSE(Active.CanUnitShoot(a));
    Map.Hexes[size_t(8) * size_t(Map.Columns) + 8].Seen = 0;
    EXPECT_FALSE(Active.CanUnitShoot(far));
    Map.SetHexUnit(8, 8, -1);
    Map.SetHexUnit(4, 2, enemy);

    // The next shooter after a unit, in index order and round, never the unit itself:
    // only fresh or attack-only units of the local side that ride with nobody.
    EXPECT_EQ(Active.FindNextShooterUnit(a), b);
    EXPECT_EQ(Active.FindNextShooterUnit(far), b);
    EXPECT_EQ(Active.FindNextShooterUnit(b), a);
    EXPECT_EQ(Active.FindNextShooterUnit(100), a); // clamped to the last
    EXPECT_EQ(Active.FindNextShooterUnit(-3), b);  // clamped to the first
    // The marks of the tries are cleared.
    for (const MapHexType& h : Map.Hexes) EXPECT_EQ(h.Mark, 0);
    // Alone, a shooter is not its own next one.
    U(b).Action = uaDone;
    EXPECT_EQ(Active.FindNextShooterUnit(a), -1);
    EXPECT_EQ(Active.FindNextShooterUnit(b), a);
    // On the other side's machine, its own shooter.
    LocalSide = 2;
    EXPECT_EQ(Active.FindNextShooterUnit(b), enemy);
}

TEST_F(Roster, AGroupRectangleSelectsOnlyFightingUnitsOfTheSideToMove) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t engine = PlaceUnit(2, 3, 2);
    const int32_t target = PlaceUnit(1, 4, 2);
    const int32_t enemy = PlaceUnit(1, 5, 2, 2);
    const int32_t done = PlaceUnit(1, 6, 2);
    const int32_t charging = PlaceUnit(1, 7, 2);
    const int32_t fallen = PlaceUnit(1, 8, 2);
    const int32_t outside = PlaceUnit(1, 2, 8);
    U(target).IsTarget = true;
    U(done).Action = uaDone;
    U(charging).Action = uaCharging;
    U(fallen).Strength = 0;
    const int32_t top = Map.HexCentreY(2, 2), left = Map.HexCentreX(2, 2), right = Map.HexCentreX(8, 2);
    Active.SelectUnitsInRect(left, top, right, top, 0); // edges included
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < Active.GetUnitCount(); ++i)
        if (U(i).GroupSelected) selected.push_back(i);
    EXPECT_EQ(selected, (std::vector<int32_t>{a, charging}));
    EXPECT_EQ(Active.CountGroupSelection(), 2);
    Active.SelectUnitsInRect(left, top, right, top, 1); // toggles
    EXPECT_EQ(Active.CountGroupSelection(), 0);
    Active.SelectUnitInGroup(outside, 0);
    Active.SelectUnitInGroup(engine, 0);
    Active.SelectUnitInGroup(enemy, 1);
    EXPECT_EQ(Active.CountGroupSelection(), 1);
    EXPECT_TRUE(U(outside).GroupSelected);
    Ground.Redraw = false;
    Active.ClearGroupSelection();
    EXPECT_EQ(Active.CountGroupSelection(), 0);
    EXPECT_TRUE(Ground.Redraw);
    // On the other side's turn, its units.
    CurrentSide = 2;
    Active.SelectUnitsInRect(left, top, right, top, 0);
    EXPECT_EQ(Active.CountGroupSelection(), 1);
    EXPECT_TRUE(U(enemy).GroupSelected);
}

// The equipment box: a catalogue whose foot soldiers offer two weapons and two armours.
class EquipmentBox : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        KnowInfantryAndLordSets();
        TTypeSpec inf, engine, lord;
        inf.EquipmentPicture = 6;
        inf.Weapons = {2, 1};
        inf.Armors = {1, 2};
        engine.Engine = 1;
        lord.Sets = "lord";
        LoadCatalogue(CatalogueText({inf, engine}, {lord},
                                    {WeaponLine("spear", "0", 15, 100), WeaponLine("sword", "0.6", 40, 200)},
                                    {ArmorLine("cloth", "0", 5, 300), ArmorLine("mail", "0.8", 60, 400)}));
        Panel = TPanel();
    }
    ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
};

TEST_F(EquipmentBox, TheBoxOffersTheTypesWeaponsThenArmoursWithItsButtons) {
    const int32_t unit = PlaceUnit(1, 2, 2);
    PlaceUnit(1, 7, 7); // another fighting unit of the side: the unit may be dismissed
    U(unit).WeaponSlot = 1;
    U(unit).ArmorSlot = 0;
    U(unit).CarryOver = true;
    Active.SelectedUnit = unit;
    Active.ShowUnitEquipment(unit);
    ASSERT_TRUE(Panel.EquipmentVisible);
    EXPECT_EQ(Panel.EquipmentUnit, unit);
    EXPECT_EQ(Panel.EquipmentFrame, 6);
    EXPECT_EQ(Panel.ButtonShown, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(Panel.ButtonEnabled, (std::array<bool, 4>{true, true, true, true}));

    // Weapons in the type's order (sword, then spear), then the armours; the numbers of
    // each line counted from its base: panel rectangle +0..3, melee and shot bonus +14
    // and +15 for a weapon (its range shown +11), +10 and +11 for an armour.
    struct TOffer {
        int32_t Weapon, Armor, Left, Cost;
        float Level;
        int32_t Bonus1, Bonus2, Range;
        bool Owned;
    };
    const TOffer want[] = {
        {0, -1, 200, 40, 0.6f, 214, 215, 211, false},
        {1, -1, 100, 15, 0.0f, 114, 115, 111, true},
        {-1, 0, 300, 5, 0.0f, 310, 311, 0, true},
        {-1, 1, 400, 60, 0.8f, 410, 411, 0, false},
    };
    ASSERT_EQ(Panel.Regions.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const EquipmentRegion& r = Panel.Regions[i];
        EXPECT_EQ(r.WeaponIndex, want[i].Weapon);
        EXPECT_EQ(r.ArmorIndex, want[i].Armor);
        EXPECT_EQ(r.Left, want[i].Left);
        EXPECT_EQ(r.Top, want[i].Left + 1);
        EXPECT_EQ(r.Right, want[i].Left + 2);
        EXPECT_EQ(r.Bottom, want[i].Left + 3);
        EXPECT_EQ(r.Cost, want[i].Cost);
        EXPECT_EQ(r.Level, want[i].Level);
        EXPECT_EQ(r.Bonus1, want[i].Bonus1);
        EXPECT_EQ(r.Bonus2, want[i].Bonus2);
        EXPECT_EQ(r.RangeBonus, want[i].Range);
        EXPECT_EQ(r.Owned, want[i].Owned);
        EXPECT_FALSE(r.Offered);
    }
}

TEST_F(EquipmentBox, WhichButtonsAreShownAndWhichWork) {
    struct TCase {
        const char* What;
        std::function<void(TActive&, int32_t unit, int32_t other)> Set;
        std::array<bool, 4> Shown, Enabled;
    };
    using B = std::array<bool, 4>;
    const B all{true, true, true, true}, none{};
    const TCase cases[] = {
        {"selected, out of the fight", [](TActive&, int32_t, int32_t) {}, all, all},
        {"resupplied", [](TActive& a, int32_t u, int32_t) { a.Units[size_t(u)].Resupplied = true; },
         {true, false, true, true}, {true, false, true, true}},
        {"reinforced", [](TActive& a, int32_t u, int32_t) { a.Units[size_t(u)].Reinforced = true; },
         {true, true, false, true}, {true, true, false, true}},
        {"not carried over", [](TActive& a, int32_t u, int32_t) { a.Units[size_t(u)].CarryOver = false; },
         {true, true, true, false}, {true, true, true, false}},
        {"vital", [](TActive& a, int32_t u, int32_t) { a.Units[size_t(u)].Vital = 1; }, {true, true, true, false},
         {true, true, true, false}},
        {"the side's last fighter (the other fell)",
         [](TActive& a, int32_t, int32_t o) { a.Units[size_t(o)].Strength = 0; }, all, {true, true, true, false}},
        {"the side's last fighter (the other is an engine)",
         [](TActive& a, int32_t, int32_t o) { a.Units[size_t(o)].TypeNumber = 2; }, all, {true, true, true, false}},
        {"moved", [](TActive& a, int32_t u, int32_t) { a.Units[size_t(u)].Moved = true; }, all, none},
        {"fought", [](TActive& a, int32_t u, int32_t) { a.Units[size_t(u)].Fought = true; }, all, none},
        {"an enemy beside it",
         [](TActive& a, int32_t, int32_t) {
             ActiveDataType e = a.Units[0];
             e.Side = 2;
             e.Index = int32_t(a.Units.size());
             a.Units.push_back(e);
             Map.SetHexUnit(3, 2, e.Index);
         },
         all, none},
        {"nothing selected", [](TActive& a, int32_t, int32_t) { a.SelectedUnit = -1; }, all, none},
        {"the other side's unit",
         [](TActive& a, int32_t u, int32_t) {
             a.Units[size_t(u)].Side = 2;
             a.SelectedUnit = -1;
         },
         none, none},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Active.Units.clear();
        MakeGrid(12, 10);
        Panel = TPanel();
        const int32_t unit = PlaceUnit(1, 2, 2);
        const int32_t other = PlaceUnit(1, 7, 7);
        U(unit).CarryOver = true;
        Active.SelectedUnit = unit;
        c.Set(Active, unit, other);
        Active.ShowUnitEquipment(unit);
        ASSERT_TRUE(Panel.EquipmentVisible);
        EXPECT_EQ(Panel.ButtonShown, c.Shown);
        EXPECT_EQ(Panel.ButtonEnabled, c.Enabled);
    }
}

TEST_F(EquipmentBox, OnlyAnOrdinaryUnitThatIsSelectedOrWithNothingSelectedOpensTheBox) {
    const int32_t unit = PlaceUnit(1, 2, 2);
    const int32_t other = PlaceUnit(1, 7, 7);
    const int32_t leader = PlaceUnit(1, 4, 4, 1, true);
    Active.SelectedUnit = other;
    for (int32_t u : {unit, leader, -1, 99}) {
        SCOPED_TRACE(u);
        Active.ShowUnitEquipment(u);
        EXPECT_FALSE(Panel.EquipmentVisible);
    }
    // A type without a picture (a negative frame) opens nothing either.
    Active.UnitTypes[0].EquipmentPicture = -1;
    Active.SelectedUnit = -1;
    Active.ShowUnitEquipment(unit);
    EXPECT_FALSE(Panel.EquipmentVisible);
    Active.UnitTypes[0].EquipmentPicture = 0;
    Active.ShowUnitEquipment(unit);
    EXPECT_TRUE(Panel.EquipmentVisible);
    EXPECT_EQ(Panel.EquipmentUnit, unit);
    EXPECT_EQ(Panel.EquipmentFrame, 0);
}

TEST_F(Roster, CountsAndSwitches) {
    const int32_t a = PlaceUnit(1, 2, 2), b = PlaceUnit(1, 3, 3);
    U(b).Alive = false;
    U(a).Drawn = U(b).Drawn = true;
    EXPECT_EQ(Active.CountAliveUnits(), 1);
    Active.ClearRedrawMarks();
    EXPECT_FALSE(U(a).Drawn || U(b).Drawn);
    Active.SelectUnit(b);
    EXPECT_EQ(Active.SelectedUnit, b);
    Active.DeselectUnit();
    EXPECT_EQ(Active.SelectedUnit, -1);
    Active.SetShowStrengthBars(false);
    EXPECT_FALSE(Active.GetShowStrengthBars());
    Active.SetDamageNumbers();
    EXPECT_TRUE(Active.DamageNumbersOn);
    Active.ClearDamageNumbers();
    EXPECT_FALSE(Active.DamageNumbersOn);
    Active.SetUnitOrder(a, 17);
    EXPECT_EQ(Active.GetUnitOrder(a), 17);
    Active.SetUnitMark(a, true);
    EXPECT_TRUE(U(a).OrderDone);
}

} // namespace
