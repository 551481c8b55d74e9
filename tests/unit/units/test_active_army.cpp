// The armies of a battle: the unit sections of map files written by the engine's own
// writer (battlefield units and leaders, corpses, leaders riding, records of unknown
// types), the reserve and the shops with their queries, deploying, buying, target objects
// and vital units.
#include "UnitsFixture.h"

#include <set>

namespace {

// Checks how map records become the lists of Active (Units, Reserve, Shops) and how those lists
// stay in step with the hexes of Map. SetUp loads a small catalogue; a test then usually fills a
// MapFileData, passes it through Load and compares the lists with the map, while the target and
// vital hex tests place units directly. Records count columns and rows from 1 and the loaded data
// from 0, so a record at 3, 2 is expected on hex 2, 1. Units come before leaders in one list, and
// a unit's Index is its place there, which is also the number the hexes hold. Active, Map,
// Treasury, CurrentSide and UserBattle are shared state that tests set before the call under test.
class Army : public UnitsTest {
protected:
    // The sprite sets are made known before LoadCatalogue, whose types name them. The order of the
    // lists fixes the type numbers the records use: unit type 1 is the infantry, unit type 2 the
    // bowman, and leader type 1 the lord, numbered apart from the units.
    void SetUp() override {
        UnitsTest::SetUp();
        KnowSet("inf_10_3", 7); // the corpse of direction 3 lies at frame 6
        KnowTypeSets("inf", {1, 1, 1, 1, 1, 9, 1, 1, 1, 1, 5});
        KnowTypeSets("bow", {1, 1, 1, 1, 1, 9, 1, 1, 1, 1, 3});
        KnowTypeSets("lord", {1, 1, 1, 1, 1, 9, 1, 1, 1, 1, 4});
        TTypeSpec inf, bow, lord;
        // Two weapons and one armour give this type the valid weapon slots 0 and 1 and the single
        // armour slot 0. The tests of training and of refused slots depend on these lengths.
        inf.Weapons = {1, 2}; // training 0 and 0.6
        inf.Armors = {1};
        bow.Name = "bowman";
        bow.Sets = "bow";
        // The side and the ammunition belong to the type, not to the record: units loaded as type
        // 2 are expected on side 2 with 12 shots though no record says so.
        bow.Side = 2;
        bow.Ammunition = 12;
        lord.Sets = "lord";
        lord.Name = "lord";
        LoadCatalogue(CatalogueText({inf, bow}, {lord}, {WeaponLine("spear", "0", 1), WeaponLine("sword", "0.6", 1)},
                                    {ArmorLine("cloth", "0", 1)}));
        // Both types must have been accepted, otherwise the type numbers in the records below
        // would point at nothing and the tests would fail for a misleading reason.
        ASSERT_EQ(Active.UnitTypes.size(), 2u);
    }

    // Goes through a real file, so the writer and the loader are tested together. The grid must
    // exist already, because loading puts the units onto the hexes of Map.
    void Load(const MapFileData& d) {
        WriteMap("Battle.map", d);
        Active.LoadBattleUnits("Battle.map");
    }
};

// Three records cover the main cases: a fully filled one, one that takes its side and ammunition
// from its type, and one of strength 0. The file's order gives them the indexes 0, 1 and 2.
TEST_F(Army, BattlefieldUnitsTakeTheirRecordsAndStandOnTheirHexes) {
    MapFileData d = MapData();
    MapUnitRecord a = UnitRecord(1, 3, 2, 2, "rycerz", 100);
    // An order holds the turn it starts from, a column, a row and a radius. Only the column and
    // row shift by one: {4, 7, 8, 1} is read back as turn 4, hex 6, 7 and radius 1.
    a.Orders = {{4, 7, 8, 1}, {6, 1, 1, 0}};
    a.Experience = 0.5f;
    a.Morale = 0.8f;
    a.Movement = 3.5f;
    a.CanCharge = 1;
    // The flag is a number in the file and a bool in memory. The value 2 shows that it need not be
    // exactly 1 to count as set.
    a.CarryOver = 2;
    a.ShotAttack[6] = 1.25f;
    // A name of 32 characters must come back whole, with nothing cut off at the end.
    MapUnitRecord b = UnitRecord(2, 6, 5, 4, std::string(32, 'x'), 40);
    b.Experience = 0.7f;
    MapUnitRecord corpse = UnitRecord(1, 4, 4, 3, "fallen", 0);
    d.Units = {a, b, corpse};
    Load(d);

    ASSERT_EQ(Active.Units.size(), 3u);
    const ActiveDataType& u = Active.Units[0];
    EXPECT_EQ(u.Index, 0);
    EXPECT_TRUE(u.Alive && u.Visible && u.HitReady && u.DeathReady);
    EXPECT_FALSE(u.Drawn || u.IsTarget || u.IsLeader);
    EXPECT_EQ(u.TargetId, -1);
    EXPECT_EQ(u.Leader, -1);
    EXPECT_EQ(u.Carrier, -1);
    // The record says "rycerz": a known name in the file is translated while loading, whereas
    // "xxx..." below has no translation and stays as written.
    EXPECT_EQ(u.Name, "knight");
    EXPECT_EQ(u.Side, 1);
    EXPECT_EQ(u.Column, 2);
    EXPECT_EQ(u.Row, 1);
    EXPECT_EQ(u.Direction, 2);
    EXPECT_EQ(u.X, Map.HexCentreX(2, 1));
    EXPECT_EQ(u.Y, Map.HexCentreY(2, 1));
    // The screen rectangle starts as a single point at the centre of the hex, with no width or
    // height.
    EXPECT_EQ((std::array<int32_t, 4>{u.ScreenLeft, u.ScreenTop, u.ScreenRight, u.ScreenBottom}),
              (std::array<int32_t, 4>{u.X, u.Y, u.X, u.Y}));
    EXPECT_EQ(u.Action, uaFresh);
    EXPECT_EQ(u.State, usReady);
    EXPECT_EQ(u.Strength, 100);
    EXPECT_EQ(u.MaxStrength, 100);
    EXPECT_FLOAT_EQ(u.Movement, 3.5f);
    // The file gives one movement value; it fills both the full allowance and what is left of it,
    // so the unit begins with its whole move of 3.5.
    EXPECT_FLOAT_EQ(u.MovementLeft, 3.5f);
    EXPECT_FLOAT_EQ(u.TurnStartExperience, 0.5f);
    EXPECT_FLOAT_EQ(u.BaseMorale, 0.8f);
    EXPECT_FLOAT_EQ(u.TurnStartMorale, 0.8f);
    EXPECT_TRUE(u.CanCharge);
    EXPECT_TRUE(u.CarryOver);
    EXPECT_FALSE(u.CarryOverDead);
    EXPECT_EQ(u.ShotAttack[6], 1.25f);
    EXPECT_EQ(u.Vital, 0);
    ASSERT_EQ(u.Orders.size(), 2u);
    EXPECT_EQ(u.Orders[0].FromTurn, 4);
    EXPECT_EQ(u.Orders[0].Column, 6);
    EXPECT_EQ(u.Orders[0].Row, 7);
    EXPECT_EQ(u.Orders[0].Radius, 1);
    EXPECT_EQ(u.Orders[1].Column, 0);
    EXPECT_EQ(u.WeaponSlot, 0); // experience 0.5 is not trained for the sword
    // The hex holds the index in Active.Units, so 0 means the first unit here and -1 an empty hex.
    EXPECT_EQ(Map.GetHexUnit(2, 1), 0);

    const ActiveDataType& v = Active.Units[1];
    EXPECT_EQ(v.Name, std::string(32, 'x'));
    EXPECT_EQ(v.Side, 2); // the type's side
    EXPECT_EQ(v.Ammo, 12);
    EXPECT_EQ(Map.GetHexUnit(5, 4), 1);

    // A record of strength 0 is a corpse at the last frame of its death, off the map.
    const ActiveDataType& c = Active.Units[2];
    EXPECT_FALSE(c.Alive);
    EXPECT_TRUE(c.Visible);
    EXPECT_EQ(c.State, usDeath);
    EXPECT_EQ(c.Frame, 6);
    EXPECT_EQ(Map.GetHexUnit(3, 3), -1);

    EXPECT_FALSE(Active.DamageNumbersOn);
    EXPECT_TRUE(Active.ShowStrengthBars);
}

// The highest weapon whose training the unit has reached is chosen, and the limit itself counts:
// with trainings 0 and 0.6, experience 0.59 still gives slot 0 and 0.6 gives slot 1.
TEST_F(Army, TheWeaponAndArmourFollowTheExperience) {
    MapFileData d = MapData();
    for (float e : {0.0f, 0.59f, 0.6f, 1.0f}) {
        // The row grows with the list, 1 to 4, so that the four units do not share a hex.
        MapUnitRecord r = UnitRecord(1, 1, 1 + int32_t(d.Units.size()));
        r.Experience = e;
        d.Units.push_back(r);
    }
    Load(d);
    std::vector<int32_t> slots;
    for (const ActiveDataType& u : Active.Units) slots.push_back(u.WeaponSlot);
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 0, 1, 1}));
}

// Leaders are matched to units by hex, and the link is kept on both sides: Carrier in the leader
// and Leader in the unit, with -1 for none. The five units take the indexes 0 to 4, so the leaders
// follow as 5, 6 and 7.
TEST_F(Army, ALeaderRidesWithTheFirstLivingUnitOnItsHex) {
    MapFileData d = MapData();
    // Two living units share hex 3, 3 to show which one is picked, and on hex 8, 8 a corpse comes
    // before a living unit, so taking simply the first record there would give the wrong carrier.
    d.Units = {UnitRecord(1, 5, 5), UnitRecord(1, 3, 3, 1, "first"), UnitRecord(1, 3, 3, 1, "second"),
               UnitRecord(1, 8, 8, 1, "corpse", 0), UnitRecord(1, 8, 8, 1, "alive")};
    MapUnitRecord lord = UnitRecord(1, 3, 3, 5, "lord", 30);
    lord.CarryOverDead = 1;
    lord.LeaderBonus = 1.5f;
    lord.LeaderCommand = 1.25f;
    lord.LeaderChargeBonus = 2;
    lord.LeaderMeleeDefence[3] = 0.5f;
    MapUnitRecord second = UnitRecord(1, 8, 8, 1, "lord two", 30);
    MapUnitRecord alone = UnitRecord(1, 10, 2, 1, "alone", 30);
    d.Leaders = {lord, second, alone};
    Load(d);

    ASSERT_EQ(Active.Units.size(), 8u);
    const ActiveDataType& l = Active.Units[5];
    EXPECT_TRUE(l.IsLeader);
    EXPECT_EQ(l.Index, 5);
    EXPECT_EQ(l.Direction, 5);
    EXPECT_TRUE(l.CarryOverDead);
    EXPECT_FLOAT_EQ(l.LeaderBonus, 1.5f);
    EXPECT_FLOAT_EQ(l.LeaderCommand, 1.25f);
    EXPECT_FLOAT_EQ(l.LeaderChargeBonus, 2);
    EXPECT_FLOAT_EQ(l.LeaderMeleeDefence[3], 0.5f);
    EXPECT_EQ(l.Ammo, 0);
    EXPECT_EQ(l.WeaponSlot, 0);
    // The unit that comes first in the file carries it.
    EXPECT_EQ(l.Carrier, 1);
    EXPECT_EQ(Active.Units[1].Leader, 5);
    EXPECT_EQ(Active.Units[2].Leader, -1);
    // The hex keeps its leader in a field of its own, beside the unit, so a carried leader is
    // still found through the map.
    EXPECT_EQ(Map.GetHexLeader(2, 2), 5);
    // A corpse carries no one: the living unit after it does.
    EXPECT_EQ(Active.Units[6].Carrier, 4);
    EXPECT_EQ(Active.Units[4].Leader, 6);
    EXPECT_EQ(Active.Units[3].Leader, -1);
    // With no unit on its hex the leader stands alone: it has no carrier but still holds the hex
    // as its leader.
    EXPECT_EQ(Active.Units[7].Carrier, -1);
    EXPECT_EQ(Map.GetHexLeader(9, 1), 7);
}

// A skipped record leaves no gap. Of the five units the first and the last survive, and of the two
// leaders the second, so the indexes run 0, 1, 2. The reserve and the shop offers are numbered
// again in the same way.
TEST_F(Army, RecordsOfTypesOutsideTheCatalogueAreSkippedWithALogLine) {
    TTypeSpec broken;
    // The rejected type would have been number 2, so the fourth record, which asks for unit type
    // 2, has to be skipped as well as those whose numbers were never in the catalogue.
    broken.Class = 9; // rejected: no unit may be of it
    TTypeSpec inf;
    KnowTypeSets("inf", {1, 1, 1, 1, 1, 9, 1, 1, 1, 1, 5});
    TTypeSpec lord;
    lord.Sets = "lord";
    LoadCatalogue(CatalogueText({inf, broken}, {lord}));
    MapFileData d = MapData();
    d.Units = {UnitRecord(1, 1, 1), UnitRecord(9, 2, 2), UnitRecord(0, 3, 3), UnitRecord(2, 4, 4), UnitRecord(1, 5, 5)};
    d.Leaders = {UnitRecord(2, 6, 6), UnitRecord(1, 7, 7)};
    d.ReserveUnits = {UnitRecord(-4, 0, 0), UnitRecord(1, 0, 0)};
    MapShop shop;
    shop.ShopId = 1;
    shop.Units = {UnitRecord(3, 0, 0), UnitRecord(1, 0, 0)};
    d.Shops = {shop};
    Load(d);

    ASSERT_EQ(Active.Units.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Active.Units[size_t(i)].Index, i);
    // Index 1 now belongs to the fifth record, whose file column 5 becomes 4. The three skipped
    // records between the two did not use up an index.
    EXPECT_EQ(Active.Units[1].Column, 4);
    EXPECT_TRUE(Active.Units[2].IsLeader);
    // A skipped record must not mark the map either: hex 1, 1 is where the second record would
    // have stood.
    EXPECT_EQ(Map.GetHexUnit(1, 1), -1);
    ASSERT_EQ(Active.Reserve.size(), 1u);
    EXPECT_EQ(Active.Reserve[0].Index, 0);
    ASSERT_EQ(Active.Shops[0].Units.size(), 1u);
    const std::string log = Log();
    // The log counts the records of each list from 1, skipped ones included, so a line leads
    // straight to the record in the file: battlefield leader record 1 is the first leader, not the
    // sixth record.
    for (const char* line : {"battlefield unit record 2 is of unit type 9", "battlefield unit record 3 is of unit type 0",
                             "battlefield unit record 4 is of unit type 2", "battlefield leader record 1 is of leader type 2",
                             "reserve unit record 1 is of unit type -4", "shop unit record 1 is of unit type 3"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Unlike a record of an unknown type, one with a bad position is kept, because dropping it would
// shift the indexes of the units after it. It is only hidden and left off the hexes.
TEST_F(Army, BattlefieldRecordsOffTheGridKeepTheirIndexButStandOnNoHex) {
    // The grid is 12 x 10; the file counts from 1, so 0 and 13 (or 11 rows) lie off it.
    MapFileData d = MapData();
    // The cases sit on both sides of the limits: column 12 and row 10 are the last valid ones and
    // 1, 1 the first, while 0, 13 and 11 are just outside. The last record holds the smallest
    // int32_t, for which taking 1 away does not fit.
    d.Units = {UnitRecord(1, 0, 3),
               UnitRecord(1, 12, 10),
               UnitRecord(1, 13, 1),
               UnitRecord(1, 4, 11),
               UnitRecord(1, 5, 0, 1, "corpse", 0),
               UnitRecord(1, 1, 1),
               UnitRecord(1, -2147483647 - 1, 2)};
    d.Leaders = {UnitRecord(1, 0, 3), UnitRecord(1, 12, 10)};
    d.ReserveUnits = {UnitRecord(1, 0, 0)}; // the reserve stands on no hex anyway
    Load(d);

    // Every record in the file's order: indexes name the same units on every machine.
    ASSERT_EQ(Active.Units.size(), 9u);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(Active.Units[size_t(i)].Index, i);
    EXPECT_EQ(std::make_pair(Active.Units[0].Column, Active.Units[0].Row), std::make_pair(-1, 2));
    // Taking 1 from the smallest int32_t wraps round to the largest, so the column ends far to the
    // right of the grid instead of to its left. The range check has to refuse both ends.
    EXPECT_EQ(std::make_pair(Active.Units[6].Column, Active.Units[6].Row), std::make_pair(INT32_MAX, 1));
    EXPECT_TRUE(Active.Units[7].IsLeader);
    // The indexes of the records off the grid: 0, 2, 3, 4 and 6 are units, 7 is the first leader.
    // The remaining 1, 5 and 8 are the ones allowed on hexes below.
    const std::set<int32_t> offGrid{0, 2, 3, 4, 6, 7};
    for (int32_t i : offGrid) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Active.Units[size_t(i)].Visible);
        EXPECT_FALSE(Active.IsDrawable(Active.Units[size_t(i)]));
    }
    // Only the records on the grid stand on it; the off-grid leader rides with nobody,
    // though an off-grid unit lies at the same place.
    for (int32_t c = 0; c < 12; ++c)
        for (int32_t r = 0; r < 10; ++r) {
            const MapHexType h = Map.GetHex(c, r);
            EXPECT_TRUE(h.Unit == -1 || h.Unit == 1 || h.Unit == 5) << h.Unit;
            EXPECT_TRUE(h.Leader == -1 || h.Leader == 8) << h.Leader;
        }
    EXPECT_EQ(Map.GetHexUnit(11, 9), 1);
    EXPECT_EQ(Map.GetHexUnit(0, 0), 5);
    EXPECT_EQ(Map.GetHexLeader(11, 9), 8);
    EXPECT_EQ(Active.Units[1].Leader, 8); // the leader on the grid rides with its unit
    // Leader 7 and unit 0 both have the position -1, 2. Equal coordinates alone must not join
    // them, since neither stands on a hex.
    EXPECT_EQ(Active.Units[7].Carrier, -1);
    EXPECT_EQ(Active.Units[0].Leader, -1);
    EXPECT_EQ(Active.Reserve.size(), 1u);

    const std::string log = Log();
    for (const char* line :
         {"battlefield unit record 1 lies at column 0, row 3, off the battlefield's grid; kept as unit 0 on no hex",
          "battlefield unit record 3 lies at column 13, row 1, off the battlefield's grid; kept as unit 2",
          "battlefield unit record 4 lies at column 4, row 11",
          "battlefield unit record 5 lies at column 5, row 0",
          "battlefield unit record 7 lies at column -2147483648, row 2",
          "battlefield leader record 1 lies at column 0, row 3, off the battlefield's grid; kept as unit 7"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The second record is on the last valid hex, 12, 10, and must not be reported. The space
    // after the 2 keeps the search from matching a longer record number.
    EXPECT_EQ(log.find("battlefield unit record 2 "), std::string::npos) << log;
    EXPECT_EQ(log.find("reserve unit record"), std::string::npos) << log;
}

// A unit kept off the grid is alive and in the list, so code that goes through Active.Units will
// meet it. Each block below takes one such use and checks that it neither reads nor changes a hex
// through the bad position.
TEST_F(Army, AUnitOnNoHexIsNotDrawnSeesNothingAndNoSearchStartsFromIt) {
    // The local side's only units lie off the grid, left of it and right of it, where
    // their pixel positions are still inside the view; the enemy stands on the grid.
    MapFileData d = MapData();
    MapUnitRecord left = UnitRecord(1, 0, 3), right = UnitRecord(1, 13, 4);
    // The ranges are larger than the 12 x 10 grid, so a refusal to move or shoot cannot come from
    // a lack of reach. They are set before the records are copied into d.Units.
    for (MapUnitRecord* r : {&left, &right}) {
        r->ShootingRange = 30;
        r->CanCharge = 1;
        r->ChargeReach = 30;
        r->Movement = 30;
    }
    d.Units = {left, right, UnitRecord(2, 1, 3)};
    d.Leaders = {UnitRecord(1, 0, 3)};
    Load(d);
    ASSERT_EQ(Active.Units.size(), 4u);
    ASSERT_EQ(Active.Units[2].Side, 2);
    for (const ActiveDataType& u : Active.Units) EXPECT_TRUE(u.Alive);

    // Drawing: the full and the partial plans leave them out.
    for (bool full : {true, false}) {
        SCOPED_TRACE(full);
        // Index 2 is the enemy, the only unit on the grid. A step with -1 carries no unit and is
        // allowed.
        for (const ActiveDrawStepType& step : Active.PlanUnitDrawing(full))
            EXPECT_TRUE(step.Unit == 2 || step.Unit == -1) << step.Unit;
    }
    // Sight: no hex is seen, not even the border hexes their pixels clamp to.
    Active.UpdateVisibility();
    for (const MapHexType& h : Map.Hexes) EXPECT_EQ(h.Seen, 0);
    for (MapHexType& h : Map.Hexes) h.Seen = 1; // the enemy in plain view

    // Searches: none starts from no hex, and the marks stay as they were.
    Map.SetHexMark(5, 5, 2);
    for (int32_t u : {0, 1, 3}) {
        SCOPED_TRACE(u);
        EXPECT_FALSE(Active.CanUnitMove(u));
        EXPECT_FALSE(Active.CanUnitShoot(u));
        EXPECT_EQ(Map.GetHex(5, 5).Mark, 2);
    }
    // The searches through the whole list find nobody and, unlike the questions for a single unit,
    // leave the map with no marks, the witness at 5, 5 included.
    EXPECT_EQ(Active.FindNextMovableUnit(2), -1);
    EXPECT_EQ(Active.FindNextShooterUnit(2), -1);
    for (const MapHexType& h : Map.Hexes) EXPECT_EQ(h.Mark, 0);

    // Selection: no rectangle, however large, and no single pick takes them into a group.
    Active.SelectUnitsInRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0);
    Active.SelectUnitInGroup(0, 0);
    Active.SelectUnitInGroup(3, 1);
    EXPECT_EQ(Active.CountGroupSelection(), 0);

    // A vital hex names a hex of the grid: none marks a unit on no hex.
    Active.SetVitalUnitAt(-1, 2, 5);
    Active.SetVitalUnitAt(12, 3, 5);
    for (const ActiveDataType& u : Active.Units) EXPECT_EQ(u.Vital, 0) << u.Index;

    // Killing one touches no hex of the map.
    const std::vector<MapHexType> before = Map.Hexes;
    Active.KillUnit(0);
    Active.KillUnit(3);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(Map.Hexes[i].Unit, before[i].Unit) << i;
        EXPECT_EQ(Map.Hexes[i].Leader, before[i].Leader) << i;
    }
    // The enemy's hex 0, 2 is the nearest one to the dead unit's -1, 2, so a position clamped to
    // the grid would have removed the enemy here.
    EXPECT_EQ(Map.GetHexUnit(0, 2), 2);
}

// The reserve is a list of its own with its own indexes from 0, the leaders after the units. The
// positions in the records are not used to claim hexes.
TEST_F(Army, TheReserveHoldsUnitsThenLeadersOffTheMap) {
    MapFileData d = MapData();
    MapUnitRecord r1 = UnitRecord(1, 2, 2, 0, "konny");
    MapUnitRecord r2 = UnitRecord(2, 3, 3, 0, "archers");
    MapUnitRecord rl = UnitRecord(1, 4, 4, 6, "lord");
    d.ReserveUnits = {r1, r2};
    d.ReserveLeaders = {rl};
    Load(d);

    EXPECT_TRUE(Active.Units.empty());
    ASSERT_EQ(Active.GetReserveCount(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Active.Reserve[size_t(i)].Index, i);
    // The record has direction 0, which is no valid facing for a loaded unit, and becomes 1. The
    // leader's 6 is kept.
    EXPECT_EQ(Active.Reserve[0].Direction, 1);
    EXPECT_EQ(Active.Reserve[2].Direction, 6);
    EXPECT_TRUE(Active.Reserve[2].IsLeader);
    EXPECT_EQ(Map.GetHexUnit(1, 1), -1);
    EXPECT_EQ(Map.GetHexLeader(3, 3), -1);
    std::string name;
    Active.GetReserveUnitName(0, name);
    EXPECT_EQ(name, "horseman");
    // Index 3 is one past the end. The string still holds "horseman" from the call before, so the
    // empty result shows that the answer is cleared and not just left alone.
    Active.GetReserveUnitName(3, name);
    EXPECT_EQ(name, "");
    ActiveDataType rec;
    Active.GetReserveUnit(1, rec);
    EXPECT_EQ(rec.Name, "archers");
    std::vector<ActiveTypeListType> list;
    Active.GetReserveTypeList(list);
    ASSERT_EQ(list.size(), 3u);
    // TypeIndex counts from 0 while the records count from 1. The last 0 is the first leader type,
    // not the infantry, so an index has to be read together with IsLeader.
    EXPECT_EQ((std::array<int32_t, 3>{list[0].TypeIndex, list[1].TypeIndex, list[2].TypeIndex}),
              (std::array<int32_t, 3>{0, 1, 0}));
    EXPECT_EQ((std::array<bool, 3>{list[0].IsLeader, list[1].IsLeader, list[2].IsLeader}),
              (std::array<bool, 3>{false, false, true}));
}

// The shop queries work on the current shop, which has to be selected first. Without one they
// answer 0 or an empty list instead of failing.
TEST_F(Army, ShopsOfferTheirUnitsAndAnswerDefaultsWhenNoneIsCurrent) {
    MapFileData d = MapData();
    MapShop s1, s2;
    s1.ShopId = 7;
    s1.Column = 3;
    s1.Row = 4;
    s1.Name.SetText("market");
    // Two halves and a value just below a half show the rounding: 2.5 gives 2, 3.5 gives 4 and
    // 10.49 gives 10. Always rounding halves up would give 3 for the first.
    for (float price : {2.5f, 3.5f, 10.49f}) {
        MapUnitRecord r = UnitRecord(2, 0, 0, 0, "bow");
        r.Price = price;
        r.Experience = 1;
        s1.Units.push_back(r);
    }
    s2.ShopId = 7; // a second shop of the same id is never the current one
    d.Shops = {s1, s2};
    Load(d);

    ASSERT_EQ(Active.Shops.size(), 2u);
    EXPECT_EQ(Active.Shops[0].Column, 2);
    EXPECT_EQ(Active.Shops[0].Row, 3);
    EXPECT_EQ(Active.Shops[0].Name, "market");
    const ActiveDataType& offer = Active.Shops[0].Units[1];
    EXPECT_EQ(offer.Index, 1);
    // An offer stands nowhere: the 0 in its record becomes -1 like any other coordinate, and no
    // hex is claimed for it.
    EXPECT_EQ(offer.Column, -1);
    EXPECT_EQ(offer.Row, -1);
    EXPECT_EQ(offer.Direction, 1);
    EXPECT_EQ(offer.WeaponSlot, 0);
    EXPECT_EQ(offer.Ammo, 12);

    Active.SelectShopById(7);
    EXPECT_EQ(Active.GetCurrentShop(), 0);
    EXPECT_EQ(Active.GetShopUnitCount(), 3);
    EXPECT_EQ(Active.GetShopUnitPrice(0), 2);  // halves to even
    EXPECT_EQ(Active.GetShopUnitPrice(1), 4);
    EXPECT_EQ(Active.GetShopUnitPrice(2), 10);
    EXPECT_EQ(Active.GetShopUnitPrice(3), 0);
    EXPECT_EQ(Active.GetShopUnitPrice(-1), 0);
    std::vector<ActiveTypeListType> list;
    Active.GetShopTypeList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].TypeIndex, 1);

    // An unknown id drops the selection rather than keeping the last shop, and the list, which
    // still held three entries, must come back empty.
    for (int32_t bad : {99, -1}) {
        Active.SelectShopById(bad);
        EXPECT_EQ(Active.GetCurrentShop(), -1);
        EXPECT_EQ(Active.GetShopUnitCount(), 0);
        EXPECT_EQ(Active.GetShopUnitPrice(0), 0);
        Active.GetShopTypeList(list);
        EXPECT_TRUE(list.empty());
    }
    // SetCurrentShop takes an index, not an id. Only 0 and 1 exist, so the queries must cope with
    // a current shop outside the list.
    Active.SetCurrentShop(5);
    EXPECT_EQ(Active.GetShopUnitCount(), 0);
}

// Deploying moves the entry: it is added to the end of Units, takes its new place there as its
// Index, and leaves the reserve. Callers give the hex counted from 0, unlike the records.
TEST_F(Army, DeployingMovesAReserveUnitOntoTheBattlefield) {
    MapFileData d = MapData();
    MapUnitRecord r = UnitRecord(2, 2, 2, 0, "archers");
    MapUnitRecord l = UnitRecord(1, 2, 2, 4, "lord");
    d.ReserveUnits = {UnitRecord(1, 1, 1, 0, "first"), r};
    d.ReserveLeaders = {l};
    d.Units = {UnitRecord(1, 9, 9)};
    Load(d);
    // The entry is changed after loading to tell apart what deploying renews, the movement and the
    // ammunition, from what it keeps, the chosen weapon.
    Active.Reserve[1].MovementLeft = 0;
    Active.Reserve[1].Ammo = 0;
    Active.Reserve[1].WeaponSlot = 1;

    Active.DeployReserveUnit(1, 4, 5);
    ASSERT_EQ(Active.Units.size(), 2u);
    const ActiveDataType& u = Active.Units[1];
    EXPECT_EQ(u.Index, 1);
    EXPECT_EQ(u.Name, "archers");
    EXPECT_EQ(u.Column, 4);
    EXPECT_EQ(u.Row, 5);
    EXPECT_EQ(u.X, Map.HexCentreX(4, 5));
    EXPECT_EQ(u.Y, Map.HexCentreY(4, 5));
    EXPECT_EQ(u.Direction, 3);
    EXPECT_EQ(u.Action, uaFresh);
    EXPECT_EQ(u.State, usReady);
    EXPECT_FLOAT_EQ(u.MovementLeft, u.Movement);
    EXPECT_EQ(u.Ammo, 12);
    EXPECT_EQ(u.WeaponSlot, 1); // kept
    EXPECT_EQ(Map.GetHexUnit(4, 5), 1);
    ASSERT_EQ(Active.GetReserveCount(), 2);
    EXPECT_EQ(Active.Reserve[1].Name, "lord"); // the later entries move down

    // The same index 1 now means the lord, since the archers have left the list. A caller that
    // deploys several entries must expect the later ones to move down.
    Active.DeployReserveUnit(1, 6, 6);
    ASSERT_EQ(Active.Units.size(), 3u);
    EXPECT_TRUE(Active.Units[2].IsLeader);
    // A leader goes into the hex's leader field and leaves the unit field empty.
    EXPECT_EQ(Map.GetHexLeader(6, 6), 2);
    EXPECT_EQ(Map.GetHexUnit(6, 6), -1);
    EXPECT_EQ(Active.Units[2].Ammo, 0);

    // Only one entry is left, so -1 lies before the list, 1 just past its end and 5 well beyond
    // it.
    for (int32_t bad : {-1, 1, 5}) Active.DeployReserveUnit(bad, 7, 7);
    EXPECT_EQ(Active.Units.size(), 3u);
    EXPECT_EQ(Active.GetReserveCount(), 1);
}

// The offer stays in the shop and can be bought again. Two purchases at 25 take the treasury from
// 100 to 50; the third, made while the other side is on turn, adds its unit but leaves the 50
// untouched.
TEST_F(Army, BuyingCopiesTheOfferAndPaysForItOnlyOnTheLocalPlayersTurn) {
    MapFileData d = MapData();
    MapShop s;
    s.ShopId = 1;
    MapUnitRecord r = UnitRecord(1, 0, 0, 0, "piechota");
    r.Price = 25;
    r.Experience = 0.7f;
    // The offer that is bought comes second, so its price and experience also show that the index
    // picks the right one.
    s.Units = {UnitRecord(2, 0, 0), r};
    d.Shops = {s};
    Load(d);
    Treasury = 100;
    Active.BuyShopUnit(1, 2, 2); // no current shop
    EXPECT_TRUE(Active.Units.empty());
    Active.SelectShopById(1);
    Active.BuyShopUnit(2, 2, 2); // no such offer
    EXPECT_TRUE(Active.Units.empty());

    Active.BuyShopUnit(1, 2, 2);
    Active.BuyShopUnit(1, 3, 3);
    ASSERT_EQ(Active.Units.size(), 2u);
    EXPECT_EQ(Treasury, 50);
    EXPECT_EQ(Active.GetShopUnitCount(), 2); // still on offer
    Active.Units[0].Strength = 1;            // the two are independent
    EXPECT_EQ(Active.Units[1].Strength, 100);
    const ActiveDataType& u = Active.Units[1];
    EXPECT_EQ(u.Index, 1);
    // A bought unit is finished for this turn, whereas a deployed one starts as uaFresh and
    // usReady.
    EXPECT_EQ(u.Action, uaDone);
    EXPECT_EQ(u.State, usDone);
    EXPECT_EQ(u.Direction, 3);
    EXPECT_EQ(u.WeaponSlot, 1); // chosen for experience 0.7
    EXPECT_EQ(Map.GetHexUnit(2, 2), 0);
    EXPECT_EQ(Map.GetHexUnit(3, 3), 1);

    CurrentSide = 2; // the computer's turn
    Active.BuyShopUnit(1, 4, 4);
    EXPECT_EQ(Treasury, 50);
    // The purchase itself went through; only the payment depends on whose turn it is.
    EXPECT_EQ(Active.Units.size(), 3u);
}

// Whoever names the hex (the panel's click, a network peer), a new unit goes only onto a
// hex of the grid that no unit or leader holds; any other leaves the lists and the map as
// they were.
TEST_F(Army, DeployingOrBuyingOntoAHeldHexOrOffTheGridChangesNothing) {
    MapFileData d = MapData();
    MapShop s;
    s.ShopId = 1;
    s.Units = {UnitRecord(1, 0, 0)};
    d.Shops = {s};
    d.ReserveUnits = {UnitRecord(1, 1, 1)};
    d.Units = {UnitRecord(1, 3, 3)};
    d.Leaders = {UnitRecord(1, 5, 5, 1, "lord")};
    Load(d);
    Active.SelectShopById(1);
    Treasury = 100;
    // The hexes are counted from 0 here: the unit from record 3, 3 holds 2, 2 and the leader from
    // 5, 5 holds 4, 4. With 12 columns and 10 rows, column 12 and row 10 are the first ones
    // outside.
    const struct {
        const char* what;
        int32_t column, row;
    } hexes[] = {{"a unit's hex", 2, 2},       {"a leader's hex", 4, 4},      {"a negative column", -1, 3},
                 {"past the last row", 3, 10}, {"past the last column", 12, 0}, {"far off", INT32_MIN, INT32_MAX}};
    for (const auto& h : hexes) {
        SCOPED_TRACE(h.what);
        EXPECT_FALSE(Active.DeployReserveUnit(0, h.column, h.row));
        EXPECT_FALSE(Active.BuyShopUnit(0, h.column, h.row));
        EXPECT_EQ(Active.Units.size(), 2u);
        EXPECT_EQ(Active.GetReserveCount(), 1);
        // A refused purchase must not cost anything, so the hex has to be checked before the
        // payment.
        EXPECT_EQ(Treasury, 100);
        EXPECT_EQ(Map.GetHexUnit(2, 2), 0);
        EXPECT_EQ(Map.GetHexLeader(4, 4), 1);
    }
    // The same entry and the same offer succeed on free hexes, which shows that the refusals above
    // were due to the hex alone.
    EXPECT_TRUE(Active.DeployReserveUnit(0, 6, 6));
    EXPECT_TRUE(Active.BuyShopUnit(0, 7, 7));
    EXPECT_EQ(Active.Units.size(), 4u);
}

// The weapon and armour slots index the lists of the unit's type.
TEST_F(Army, AWeaponOrArmourSlotOutsideTheTypesListIsRefused) {
    MapFileData d = MapData();
    d.Units = {UnitRecord(1, 3, 3)};
    d.Leaders = {UnitRecord(1, 5, 5, 1, "lord")};
    Load(d);
    const int32_t unit = 0, leader = 1;
    const int32_t weapon = Active.Units[0].WeaponSlot, armour = Active.Units[0].ArmorSlot;
    // The infantry has two weapons and one armour, so 2 is the first bad weapon slot but 1 is the
    // first bad armour slot; that is why the armour call swaps 2 for 1.
    for (int32_t bad : {-1, 2, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Active.SetUnitWeapon(unit, bad));
        EXPECT_FALSE(Active.SetUnitArmor(unit, bad == 2 ? 1 : bad));
        EXPECT_EQ(Active.Units[0].WeaponSlot, weapon);
        EXPECT_EQ(Active.Units[0].ArmorSlot, armour);
    }
    EXPECT_FALSE(Active.SetUnitWeapon(leader, 0)) << "a leader has no equipment of its own";
    // Only the indexes 0 and 1 exist, so a unit outside the list is refused in the same way as a
    // slot.
    EXPECT_FALSE(Active.SetUnitWeapon(7, 0));
    EXPECT_TRUE(Active.SetUnitWeapon(unit, 1));
    EXPECT_TRUE(Active.SetUnitArmor(unit, 0));
    EXPECT_EQ(Active.Units[0].WeaponSlot, 1);
    EXPECT_EQ(Active.Units[0].ArmorSlot, 0);
}

// Deploying and buying share their start on the battlefield: whatever the record carried,
// the new unit stands on its hex with a whole turn before it and nothing of this turn
// done, and the local side sees around it.
TEST_F(Army, ADeployedOrBoughtUnitStartsItsTurnAfresh) {
    struct Case {
        const char* Why;
        bool Buy;
        // The one expected difference between the two ways in: what the unit may still do this
        // turn. All the other expectations below are common to both.
        uint8_t Action, State;
    } cases[] = {{"deployed", false, uaFresh, usReady}, {"bought", true, uaDone, usDone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // The second case needs a new map, because the first has left a unit on hex 5, 5 and has
        // made the hexes around it seen.
        Map = TMap();
        MakeGrid(12, 10);
        MapFileData d = MapData();
        MapShop s;
        s.ShopId = 1;
        s.Units = {UnitRecord(1, 0, 0)};
        d.Shops = {s};
        d.ReserveUnits = {UnitRecord(1, 1, 1)};
        Load(d);
        // A record that carries the marks of a turn already played.
        ActiveDataType& rec = c.Buy ? Active.Shops[0].Units[0] : Active.Reserve[0];
        // The values are set after Load, which builds the lists, and through a reference into
        // them. It must not be used after deploying, since that takes the entry out of the
        // reserve.
        rec.MovementLeft = 0.5f;
        rec.MovesMade = 2;
        rec.AttacksMade = 3;
        rec.Direction = 6;
        rec.Moved = rec.Fought = rec.Supported = rec.GroupSelected = rec.OrderDone = true;
        rec.ScreenLeft = rec.ScreenTop = rec.ScreenRight = rec.ScreenBottom = 999;
        rec.Column = rec.Row = rec.DestColumn = rec.DestRow = 7;
        rec.Index = 42;
        Active.SelectShopById(1);
        // The hex must be unseen beforehand, otherwise the checks of sight at the end would prove
        // nothing.
        ASSERT_FALSE(Map.GetHexSeen(5, 5));
        if (c.Buy) Active.BuyShopUnit(0, 5, 5);
        else Active.DeployReserveUnit(0, 5, 5);

        ASSERT_EQ(Active.Units.size(), 1u);
        const ActiveDataType& u = Active.Units[0];
        EXPECT_EQ(u.Index, 0);
        EXPECT_EQ(u.Column, 5);
        EXPECT_EQ(u.Row, 5);
        EXPECT_EQ(u.DestColumn, 5);
        EXPECT_EQ(u.DestRow, 5);
        EXPECT_EQ(u.X, Map.HexCentreX(5, 5));
        EXPECT_EQ(u.Y, Map.HexCentreY(5, 5));
        EXPECT_EQ(u.ScreenLeft, u.X);
        EXPECT_EQ(u.ScreenRight, u.X);
        EXPECT_EQ(u.ScreenTop, u.Y);
        EXPECT_EQ(u.ScreenBottom, u.Y);
        // A bought unit gets its full movement too, although its action and state say that it is
        // done for the turn.
        EXPECT_FLOAT_EQ(u.MovementLeft, u.Movement);
        EXPECT_EQ(u.MovesMade, 0);
        EXPECT_EQ(u.AttacksMade, 0);
        EXPECT_EQ(u.Direction, 3);
        EXPECT_EQ(u.Action, c.Action);
        EXPECT_EQ(u.State, c.State);
        EXPECT_FALSE(u.Moved || u.Fought || u.Supported || u.GroupSelected || u.OrderDone);
        EXPECT_EQ(Map.GetHexUnit(5, 5), 0);
        EXPECT_TRUE(Map.GetHexSeen(5, 5));
        EXPECT_TRUE(Map.GetHexSeen(6, 5));
    }
}

// A target goes into the same list as the units and takes the next index, but it has no movement,
// no destination and no frame to show. TargetId links it back to the map's target, and the hex
// holds its unit index.
TEST_F(Army, ATargetObjectIsAUnitOfItsTypeThatStandsStill) {
    // Set before the call because the target's value depends on it: 7.0 below is twice 3.5.
    Active.TopUnitValue = 3.5f;
    const int32_t existing = PlaceUnit(1, 0, 0);
    const int32_t t = Active.AddTarget(5, 6, 2, 250, 2);
    ASSERT_EQ(t, existing + 1);
    const ActiveDataType& u = Active.Units[size_t(t)];
    EXPECT_TRUE(u.Alive && u.Visible && u.HitReady && u.DeathReady && u.IsTarget);
    EXPECT_FALSE(u.IsLeader);
    EXPECT_EQ(u.TargetId, 2);
    EXPECT_EQ(u.Index, t);
    EXPECT_EQ(u.Name, "target");
    EXPECT_EQ(u.Side, 2);
    EXPECT_EQ(u.Action, uaDone);
    EXPECT_EQ(u.TypeNumber, 2);
    EXPECT_EQ(u.X, Map.HexCentreX(5, 6));
    EXPECT_EQ(u.DestColumn, -1);
    EXPECT_EQ(u.TargetUnit, -1);
    EXPECT_EQ(u.Direction, 1);
    EXPECT_EQ(u.Frame, -1);
    EXPECT_EQ(u.BannerFrame, -1);
    EXPECT_EQ(u.Strength, 250);
    EXPECT_EQ(u.MaxStrength, 250);
    EXPECT_EQ(u.Morale, 1.0f);
    EXPECT_EQ(u.Readiness, 1.0f);
    EXPECT_EQ(u.Movement, 0.0f);
    EXPECT_EQ(u.Value, 7.0f);
    EXPECT_EQ(Map.GetHexUnit(5, 6), t);

    // The third argument is the target's id and the last its unit type. Type 7 is not in the
    // catalogue, so the answer is -1 and neither the list nor its indexes change.
    EXPECT_EQ(Active.AddTarget(1, 1, 3, 10, 7), -1);
    EXPECT_EQ(Active.Units.size(), 2u);
    EXPECT_NE(Log().find("target 3 is of unit type 7"), std::string::npos) << Log();
}

// The new battle may replace the old one only after the whole file has been read. A loader that
// cleared the list first would leave it empty or half filled after the exception.
TEST_F(Army, AMapFileThatCannotBeReadChangesNothing) {
    MapFileData d = MapData();
    d.Units = {UnitRecord(1, 1, 1)};
    Load(d);
    ASSERT_EQ(Active.Units.size(), 1u);
    MapFileData other = MapData();
    other.Units = {UnitRecord(1, 2, 2), UnitRecord(1, 3, 3)};
    std::vector<uint8_t> bytes = WriteMapFile(other);
    // Cutting off the last 10 bytes leaves a valid beginning, so the reading fails late, when much
    // of the file has already been taken in.
    bytes.resize(bytes.size() - 10);
    WriteFileBytes(MapFolder + "Short.map", bytes);
    EXPECT_THROW(Active.LoadBattleUnits("Short.map"), EInOutError);
    EXPECT_THROW(Active.LoadBattleUnits("Missing.map"), EInOutError);
    ASSERT_EQ(Active.Units.size(), 1u);
    // Column 0 comes from the first file; the first unit of the shortened one would stand in
    // column 1.
    EXPECT_EQ(Active.Units[0].Column, 0);
}

// The file is written to the user folder alone and UserBattle is set before loading, so the unit
// can only have come from there.
TEST_F(Army, AUserBattleReadsItsMapFromTheUserFolder) {
    MapFileData d = MapData();
    d.Units = {UnitRecord(1, 4, 4)};
    WriteFileBytes(UserFolder + "Mine.map", WriteMapFile(d));
    UserBattle = true;
    Active.LoadBattleUnits("Mine.map");
    EXPECT_EQ(Active.Units.size(), 1u);
}

// Several entries share hex 2, 2, and both living ones are marked, so the search goes through the
// units by position and not through the single unit the hex can hold.
TEST_F(Army, VitalHexesMarkTheLivingUnitsStandingThere) {
    const int32_t a = PlaceUnit(1, 2, 2);
    const int32_t b = PlaceUnit(1, 2, 2, 1, true);
    const int32_t dead = PlaceUnit(1, 2, 2);
    const int32_t away = PlaceUnit(1, 3, 2);
    // Strength is set to 0 directly, without KillUnit, so the entry still lies at 2, 2 and its
    // strength alone must keep it from being marked.
    Active.Units[size_t(dead)].Strength = 0;
    Active.SetVitalUnitAt(2, 2, 3);
    EXPECT_EQ(Active.Units[size_t(a)].Vital, 3);
    EXPECT_EQ(Active.Units[size_t(b)].Vital, 3);
    EXPECT_EQ(Active.Units[size_t(dead)].Vital, 0);
    EXPECT_EQ(Active.Units[size_t(away)].Vital, 0);
}

// Map and Active work together here: the map creates units for its targets, reads their strength
// back on its tick and kills them when a target falls.
TEST_F(Army, TheMapPlacesItsTargetsAndVitalHexesThroughTheUnits) {
    MapTargetType t;
    t.Column = 4;
    t.Row = 4;
    t.TypeIndex = 2;
    t.MaxStrength = t.Strength = 80;
    t.PatchLeft = t.PatchRight = 4;
    t.PatchTop = t.PatchBottom = 4;
    t.Patch = {130};
    Map.Targets = {t};
    Map.VitalHexes = {{1, 1, 2}};
    // The vital hex only marks units that are already there, so this one is placed before
    // CreateVitalHexes. It also takes index 0, which makes the target unit 1.
    const int32_t vital = PlaceUnit(1, 1, 1);
    Map.CreateTargets();
    Map.CreateVitalHexes();
    ASSERT_EQ(Map.Targets[0].Unit, 1);
    EXPECT_TRUE(Active.Units[1].IsTarget);
    EXPECT_EQ(Active.Units[size_t(vital)].Vital, 2);
    // The map's tick follows the target's strength.
    Active.Units[1].Strength = 30;
    Map.MapTick();
    EXPECT_EQ(Map.Targets[0].Strength, 30);
    // Its fall kills what stands on the patch's deadly hexes.
    Map.TargetFallen(0);
    // The target's own unit stands on its patch, which is the single hex 4, 4, so it dies with it
    // and the hex becomes free.
    EXPECT_EQ(Active.Units[1].Strength, 0);
    EXPECT_EQ(Active.Units[1].State, usDeath);
    EXPECT_EQ(Map.GetHexUnit(4, 4), -1);
    // Enemies next to a hex are the units' living ones of another side.
    PlaceUnit(2, 6, 6, 2);
    EXPECT_TRUE(Map.EnemyAdjacent(5, 6));
    EXPECT_FALSE(Map.EnemyAdjacent(2, 2));
}

} // namespace
