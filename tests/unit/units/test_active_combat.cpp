// Combat: the fight rule over a hand-made catalogue on an open grid where every number is
// known (two units of 50 men, attack 2 and defence 1 in melee, 1.5 and 0.5 for shots,
// morale 0.5, factors 0.5 unless a case says otherwise), the attack with its states,
// directions and actions, support fire, the charge and its arrival, and the per-turn
// rules (command bonus, fighting value, rest and healing).
#include "UnitsFixture.h"

#include "battlefield/UnitSearchUnits.h"
#include "control/UnitControl.h"

#include <functional>

namespace {

// The catalogue: 1 an armed type of class 1 (a weapon and an armour, +1 in every class),
// 2..6 plain types of classes 0..4, 7 an engine of class 4, 8 a commander of class 1
// (range 2, bonus 1.5); leader type 1 of class 2.
enum : int32_t { tArmed = 1, tClass0 = 2, tPlain = 3, tEngine = 7, tCommander = 8 };

// The game's generator, stepped plainly.
uint32_t StepsFrom(uint32_t Seed, int Steps) {
    // Unsigned arithmetic wraps at 32 bits, which is part of the generator's rule. Comparing
    // RandSeed with the seed after a number of steps tells how many numbers were drawn, without
    // knowing what each was used for.
    for (int i = 0; i < Steps; ++i) Seed = Seed * 134775813u + 1u;
    return Seed;
}

class Combat : public UnitsTest {
protected:
    // This runs before each test. The catalogue is loaded once here, while Fresh, called again for
    // single cases, rebuilds the units and the grid and leaves the catalogue alone. A test that
    // edits a type therefore keeps the edit over its later cases.
    void SetUp() override {
        UnitsTest::SetUp();
        KnowInfantryAndLordSets();
        KnowSet("banner", 3);
        std::vector<TTypeSpec> types;
        TTypeSpec armed;
        armed.Name = "armed";
        armed.Class = 2;
        armed.Weapons = {1};
        armed.Armors = {1};
        types.push_back(armed);
        // The file counts classes from 1, so class c is named after its stored value c - 1. The
        // five types take numbers 2 to 6, which is why tClass0 plus a class from 0 to 4 gives the
        // plain type of that class.
        for (int c = 1; c <= 5; ++c) {
            TTypeSpec t;
            t.Name = "c" + std::to_string(c - 1);
            t.Class = c;
            types.push_back(t);
        }
        TTypeSpec engine;
        engine.Name = "engine";
        engine.Class = 5;
        engine.Engine = 1;
        types.push_back(engine);
        TTypeSpec commander;
        commander.Name = "commander";
        commander.Class = 2;
        commander.CommandRange = 2;
        commander.CommandBonus = "1.5";
        types.push_back(commander);
        TTypeSpec lord;
        lord.Name = "lord";
        lord.Class = 3;
        lord.Sets = "lord";
        LoadCatalogue(CatalogueText(types, {lord}, {WeaponLine("sword", "0", 10)}, {ArmorLine("mail", "0", 10)}));
        // The type numbers in the enum depend on the order of the push_back calls above. This
        // stops the test if a record was lost.
        ASSERT_EQ(Active.UnitTypes.size(), 8u);
        ASSERT_EQ(Active.LeaderTypes.size(), 1u);
        // The running numbers written by the data lines would swamp the fight, so the tables are
        // set to 1 after loading. An armed fighter then has attack 3 where a plain one has 2.
        for (WeaponInfoType& w : Active.Weapons) w.MeleeAttack.fill(1), w.ShotAttack.fill(1);
        for (ArmorInfoType& a : Active.Armors) a.MeleeDefence.fill(1), a.ShotDefence.fill(1);
        Fresh();
    }

    // The battle of every case: A (side 1, the local player, to move) at (2, 2) next to D
    // (side 2) at (3, 2); calm, clear, difficulty 1.
    void Fresh() {
        // The unit list is emptied first, so A is index 0, D is index 1 and the next unit placed
        // is index 2. Several tests rely on these numbers.
        Active.Units.clear();
        Active.SelectedUnit = -1;
        MakeGrid(12, 10);
        for (MapHexType& h : Map.Hexes) h.Seen = 1;
        Active.MoraleLossFactor = 1;
        Active.MoraleSwingMax = 0.3f;
        Active.ReadinessStep = 0.25f;
        Active.ReadinessMax = 1;
        Active.HealPerTurn = 5;
        Active.HealLimitPercent = 80;
        Difficulty = 1;
        DifficultyFactors = {0.5f, 0.5f, 0.5f};
        NetGameRunning = false;
        LocalSide = CurrentSide = 1;
        SearchConditions = SearchConditionsType{};
        // The weather factors are global and some cases change them. Setting all four tables back
        // to 1 keeps rain or snow from one case out of the next.
        for (auto* t : {&MeleeFactorsA, &MeleeFactorsB, &RangedFactorsA, &RangedFactorsB}) t->fill(1);
        PendingCombat = 0;
        A = Fighter(tPlain, 2, 2, 1);
        D = Fighter(tPlain, 3, 2, 2);
    }

    // The ammunition and range given here are enough for the shots in these tests, so a case
    // changes them just where the limit itself is tested.
    int32_t Fighter(int32_t type, int32_t column, int32_t row, int32_t side, bool leader = false) {
        const int32_t i = PlaceUnit(type, column, row, side, leader);
        ActiveDataType& u = U(i);
        GiveFighterTables(u);
        u.ShootingRange = 5;
        u.Ammo = 5;
        return i;
    }
    // Every factor drawn for the unit comes out 0.5, whatever the generator gives.
    void FixedBounds(int32_t i) {
        ActiveDataType& u = U(i);
        // Entries 0 to 4 of a table are indexed by the class of the opponent, and entries 5 and 6
        // hold the bounds of the random factor. With both bounds equal the draw still steps the
        // seed but cannot change the result.
        for (ActiveTableType* t : {&u.MeleeAttack, &u.MeleeDefence, &u.ShotAttack, &u.ShotDefence})
            (*t)[5] = (*t)[6] = 0.5f;
    }
    void MoveTo(int32_t i, int32_t column, int32_t row) {
        ActiveDataType& u = U(i);
        // The old hex is cleared just if this unit is the one registered there, so moving a unit
        // off a hex that another has taken does not wipe the other out.
        if (Map.GetHexUnit(u.Column, u.Row) == i) Map.SetHexUnit(u.Column, u.Row, -1);
        // The destination follows the position, so the unit does not count as under way to its old
        // hex, and the centre is computed again because the target coordinates are taken from it.
        u.Column = u.DestColumn = column;
        u.Row = u.DestRow = row;
        Active.SetCentre(u);
        Map.SetHexUnit(column, row, i);
    }
    // D becomes a leader standing on its own.
    void MakeLeader(int32_t i) {
        ActiveDataType& u = U(i);
        u.IsLeader = true;
        u.TypeNumber = 1;
        // The map keeps units and leaders in separate places. The unit entry must be emptied
        // before the leader entry is set, or the hex would still lead to D as a unit. Type number
        // 1 now means leader type 1.
        Map.SetHexUnit(u.Column, u.Row, -1);
        Map.SetHexLeader(u.Column, u.Row, i);
    }
    // A leader carried by unit i, with plain tables.
    int32_t CarryLeader(int32_t i) {
        const int32_t l = Fighter(1, U(i).Column, U(i).Row, U(i).Side, true);
        // The link goes both ways: the carrier names its leader and the leader names its carrier.
        // All factors are then set to 1, so a carried leader changes nothing until a case raises
        // one of them.
        U(i).Leader = l;
        U(l).Carrier = i;
        for (ActiveTableType* t :
             {&U(l).LeaderMeleeAttack, &U(l).LeaderMeleeDefence, &U(l).LeaderShotAttack, &U(l).LeaderShotDefence})
            t->fill(1);
        U(l).LeaderBonus = U(l).LeaderCommand = U(l).LeaderChargeBonus = 1;
        return l;
    }
    void Resolve(float f1, float f2, float f3, float f4) {
        // ResolveCombat works on two fighters passed to it and not on indexes. The copies are
        // written back here, so the cases can check the units in the list.
        ActiveDataType a = U(A), d = U(D);
        Active.ResolveCombat(a, d, f1, f2, f3, f4);
        U(A) = a;
        U(D) = d;
    }

    ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }
    int32_t A = -1, D = -1;
};

struct Outcome {
    int32_t AStrength, DStrength, ADamage, DDamage;
    float AMorale, DMorale;
};

// ---- The fight rule ----

TEST_F(Combat, TheFightRuleInEveryCase) {
    // A case sets up the battle, runs one fight and compares both sides. DHitReady defaults to
    // true; false is wanted for shots where the defender's hit and death animations have to wait.
    // Act replaces the default fight where a case needs another call.
    struct Case {
        const char* Name;
        std::function<void()> Setup;
        std::array<float, 4> Factors;
        Outcome Want;
        bool DHitReady = true;
        std::function<void()> Act = nullptr; // default: ResolveCombat on copies, written back
    };
    const std::array<float, 4> half{0.5f, 0.5f, 0.5f, 0.5f};
    // The blow is 50 men x 2 x 0.5 factor x 0.5 morale = 25, less a defence of 50 x 1 x 0.25 =
    // 12.5. The 38 left strike back with 19 against 12.5. Morale moves by the losses before
    // rounding, over 50 men: 0.5 + 0.25 - 0.13 = 0.62.
    const Outcome melee{44, 38, 6, 12, 0.62f, 0.38f}; // losses 12.5 and 6.5, rounded to even
    // The blow is 50 x 1.5 x 0.25 = 18.75, less 50 x 0.5 x 0.25 = 6.25, which again makes 12.5.
    // With no shot back the morale of A rises by the full 0.25.
    const Outcome shot{50, 38, 0, 12, 0.75f, 0.25f};
    const Outcome unchanged{50, 50, 0, 0, 0.5f, 0.5f};
    // Four hexes apart the fight is a shot, inside the range of 5 that Fighter gives. At distance
    // 1 the same call is melee.
    const auto shotAt = [this] { MoveTo(D, 6, 2); };
    // A dozen fights of the same strengths: morale never leaves its turn's swing nor 0..1.
    const auto manyFights = [this] {
        for (int k = 0; k < 12; ++k) {
            // The strengths are restored before each round but morale is not, so its drift builds
            // up over the fights. The damage numbers are cleared so that the last round alone is
            // left for the comparison.
            U(A).Strength = U(D).Strength = 50;
            U(A).DamageShown = U(D).DamageShown = 0;
            Resolve(0.5f, 0.5f, 0.5f, 0.5f);
            for (int32_t i : {A, D}) {
                // The small allowance is for single precision: 0.3 cannot be stored exactly, and
                // adding it to the starting morale and taking the difference can end a little
                // above it.
                EXPECT_LE(std::abs(U(i).Morale - U(i).TurnStartMorale), 0.3f + 1e-6f);
                EXPECT_GE(U(i).Morale, 0.0f);
                EXPECT_LE(U(i).Morale, 1.0f);
            }
        }
    };
    // The strongest wind on a shot of a class, shot back (never against the wind).
    const auto windShot = [this, shotAt](int32_t Class) {
        return std::function<void()>([this, shotAt, Class] {
            shotAt();
            U(A).TypeNumber = tClass0 + Class;
            // The shot back is allowed so that one case covers both directions. The wind halves
            // the shot: 9.375 - 6.25 = 3.125, so 3 men fall. The 47 left shoot back at full force,
            // 17.625 - 6.25 = 11.375, so 11 fall.
            U(D).CanShootBack = true;
            SearchConditions.WindStrength = 3;
        });
    };
    // With the difficulty factor of 0.5, a favoured side has its factors moved halfway to 1 and
    // the other side halfway to 0, so 0.5 becomes 0.75 and 0.25. On level 0 the blow is 50 x 2 x
    // 0.75 x 0.5 = 37.5 against 50 x 0.25 x 0.5 = 6.25, which is 31 men, and the return blow does
    // not get through.
    const std::vector<Case> cases{
        {"melee", [] {}, half, melee},
        {"a shot at a unit that cannot shoot back", shotAt, half, shot, false},
        {"a shot shot back", [&] { shotAt(), U(D).CanShootBack = true; }, half, {42, 38, 8, 12, 0.59f, 0.41f}, false},
        {"a shot at a walking unit releases its animations", [&] { shotAt(), U(D).State = usWalk; }, half, shot},
        {"a defender of strength 0 loses nothing and strikes nothing back", [this] { U(D).Strength = 0; }, half,
         {50, 0, 0, 0, 0.5f, 0.5f}},
        {"a loss above the strength shows the strength there was", [this] { U(D).Strength = 5; }, half,
         {50, 0, 0, 5, 0.8f, 0.2f}},
        {"... added to a number that has not begun to rise",
         [this] { U(D).Strength = 5, U(D).DamageShown = 7, U(D).DamageRise = 0; }, half, {50, 0, 0, 12, 0.8f, 0.2f}},
        {"... in place of a number already rising",
         [this] { U(D).Strength = 5, U(D).DamageShown = 7, U(D).DamageRise = 3; }, half, {50, 0, 0, 5, 0.8f, 0.2f}},
        {"a shot at an engine changes nothing", [&] { shotAt(), U(D).TypeNumber = tEngine; }, half, unchanged},
        {"an engine is fought in melee", [this] { U(D).TypeNumber = tEngine; }, half, melee},
        {"a shooter with an enemy next to it changes nothing", [&] { shotAt(), Fighter(tPlain, 1, 2, 2); }, half,
         unchanged},
        {"a friend next to the shooter does not stop the shot", [&] { shotAt(), Fighter(tPlain, 1, 2, 1); }, half,
         shot, false},
        {"an enemy next to the attacker does not stop melee", [this] { Fighter(tPlain, 1, 2, 2); }, half, melee},
        {"melee on a target object changes nothing", [this] { U(D).IsTarget = true; }, half, unchanged},
        {"a shot at a target object hurts it", [&] { shotAt(), U(D).IsTarget = true; }, half, shot, false},
        {"difficulty 0 favours the local player attacking", [] { Difficulty = 0; }, half, {50, 19, 0, 31, 0.8f, 0.2f}},
        {"difficulty 0 favours the local player attacked", [] { Difficulty = 0, LocalSide = 2; }, half,
         {19, 50, 31, 0, 0.2f, 0.8f}},
        {"difficulty 2 favours the computer attacking", [] { Difficulty = 2, LocalSide = 2; }, half,
         {50, 19, 0, 31, 0.8f, 0.2f}},
        {"difficulty 2 favours the computer attacked", [] { Difficulty = 2; }, half, {19, 50, 31, 0, 0.2f, 0.8f}},
        {"difficulty 1 takes the factors as drawn", [] { Difficulty = 1; }, half, melee},
        {"a network battle takes the factors as drawn", [] { Difficulty = 0, NetGameRunning = true; }, half, melee},
        // Raised, 1.2 would become 1.1; lowered, -0.2 would become -0.1.
        {"a factor at 1 or above is not raised, at 0 or below not lowered",
         [this] { Difficulty = 0, U(A).Strength = 20; }, {1.2f, -0.2f, 1, 0}, {20, 21, 0, 29, 0.8f, 0.2f}},
        {"wind on a shot of class 0", windShot(0), half, {39, 47, 11, 3, 0.335f, 0.665f}, false},
        {"wind on a shot of class 1", windShot(1), half, {39, 47, 11, 3, 0.335f, 0.665f}, false},
        {"wind on a shot of class 2", windShot(2), half, {39, 47, 11, 3, 0.335f, 0.665f}, false},
        {"wind on a shot of class 3", windShot(3), half, {39, 47, 11, 3, 0.335f, 0.665f}, false},
        {"no wind on a shot of class 4", windShot(4), half, {42, 38, 8, 12, 0.59f, 0.41f}, false},
        {"no wind in melee", [] { SearchConditions.WindStrength = 3; }, half, melee},
        // 25 x 2 x 0.6f x 0.75 is 22.5 in extended precision, rounded to 22; multiplied in
        // singles it is 22.500002, rounded to 23.
        {"products in extended precision", [this] { U(A).Strength = 25, U(A).Morale = U(A).TurnStartMorale = 0.75f; },
         {0.6f, 0, 0.5f, 0}, {25, 28, 0, 22, 1.0f, 0.2f}},
        {"a charge adds its bonus to the blow, not to the return blow",
         [this] { U(A).Action = uaCharging, U(A).ChargeBonus = 1.5f; }, half, {50, 25, 0, 25, 0.8f, 0.2f}},
        {"a carried leader lends its attack, bonus and command",
         [this] {
             const int32_t l = CarryLeader(A);
             // Both values multiply the blow: 25 x 1.5 x 1.2 = 45, less the defence of 12.5, is
             // 32.5, and half to even gives 32.
             U(l).LeaderBonus = 1.5f, U(l).LeaderCommand = 1.2f;
         },
         half, {50, 18, 0, 32, 0.8f, 0.2f}},
        {"a charging leader adds its charge bonus",
         [this] {
             U(A).Action = uaCharging, U(A).ChargeBonus = 1.5f;
             // The unit's own charge bonus and the leader's multiply each other, so the result is
             // the same 45 against 12.5 as in the case above.
             U(CarryLeader(A)).LeaderChargeBonus = 1.2f;
         },
         half, {50, 18, 0, 32, 0.8f, 0.2f}},
        {"a defender's leader lends its defence and its return blow",
         [this] {
             const int32_t l = CarryLeader(D);
             // The doubled defence of 25 stops the blow of 25 completely. D then strikes back with
             // all 50 men: 25 x 1.5 = 37.5 against 12.5 costs A 25.
             U(l).LeaderMeleeDefence.fill(2), U(l).LeaderMeleeAttack.fill(1.5f);
         },
         half, {25, 50, 25, 0, 0.2f, 0.8f}},
        {"commanders help blows and defences, not return blows",
         [this] { Fighter(tCommander, 1, 2, 1), Fighter(tCommander, 4, 2, 2); }, half, {47, 31, 3, 19, 0.8f, 0.2f}},
        // Class 2 of the leader type indexes the tables; its type number would find an
        // armed unit type, whose armour it does not wear.
        {"a leader fighting alone", [this] { MakeLeader(D), U(A).MeleeAttack[2] = 3; }, half,
         {50, 25, 0, 25, 0.8f, 0.2f}},
        {"rain takes the melee tables",
         [] {
             SearchConditions.WeatherKind = 1;
             // The A table scales the attack and the B table the defence, both by the fighter's
             // own class: 25 x 2 - 12.5 x 0.5 = 43.75, so 44 men fall.
             MeleeFactorsA[1] = 2, MeleeFactorsB[1] = 0.5f;
             // The ranged tables get a value that would spoil the result, so the case fails if
             // rain in melee picked them.
             RangedFactorsA.fill(0.1f), RangedFactorsB.fill(0.1f);
         },
         half, {50, 6, 0, 44, 0.8f, 0.2f}},
        {"snow takes the ranged tables",
         [&] {
             shotAt();
             SearchConditions.WeatherKind = 2;
             // Here 18.75 x 2 - 6.25 x 0.5 = 34.375, so 34 men fall. The melee tables are spoiled
             // in the next line for the same reason as the ranged ones in rain.
             RangedFactorsA[1] = 2, RangedFactorsB[1] = 0.5f;
             MeleeFactorsA.fill(0.1f), MeleeFactorsB.fill(0.1f);
         },
         half, {50, 16, 0, 34, 0.8f, 0.2f}, false},
        {"a lone leader's class indexes the weather tables",
         [this] {
             MakeLeader(D), U(A).MeleeAttack[2] = 3;
             SearchConditions.WeatherKind = 1;
             // Class 2 is the lone leader's. Its defence is halved: 37.5 - 6.25 = 31.25, so 31
             // fall. The 19 left strike back fourfold, 38 - 12.5 = 25.5, which rounds to the even
             // 26. A class taken from the wrong catalogue would find a 1.
             MeleeFactorsA = {1, 1, 4, 1, 1}, MeleeFactorsB = {1, 1, 0.5f, 1, 1};
         },
         half, {24, 19, 26, 31, 0.615f, 0.385f}},
        {"the terrain of each fighter's hex",
         [this] {
             MapHexClassInfoType attack, both;
             // The modifiers are indexed by the fighter's class, here 1. As the result shows, the
             // third number scales the melee blow and the fourth the melee defence of whoever
             // stands on the hex.
             attack.Modifiers[1] = {1, 1, 2, 1};
             both.Modifiers[1] = {1, 1, 2, 2};
             Map.HexClasses.push_back(attack);
             Map.HexClasses.push_back(both);
             // Hexes are stored row by row, so (2, 2) is row 2 times the columns plus 2. A strikes
             // 50 against the doubled defence of 25, and D returns 25 against the plain 12.5: the
             // losses are 25 and 12.
             Map.Hexes[size_t(2 * Map.Columns + 2)].ClassIndex = int32_t(Map.HexClasses.size()) - 2;
             Map.Hexes[size_t(2 * Map.Columns + 3)].ClassIndex = int32_t(Map.HexClasses.size()) - 1;
         },
         half, {38, 25, 12, 25, 0.75f, 0.25f}},
        {"weapons and armours add their terms", [this] { U(A).TypeNumber = U(D).TypeNumber = tArmed; }, half,
         {46, 38, 4, 12, 0.68f, 0.32f}},
        {"slots past the lists give no terms",
         [this] { U(A).TypeNumber = tArmed, U(A).WeaponSlot = U(A).ArmorSlot = 3; }, half, melee},
        {"readiness strengthens the defence", [this] { U(D).Readiness = 1; }, half, {38, 50, 12, 0, 0.25f, 0.75f}},
        {"an attacker that has made all its attacks does nothing", [this] { U(A).AttacksMade = 1; }, half, unchanged,
         true,
         [this] {
             RandSeed = 99;
             Active.PerformAttack(A, D);
             // An unchanged seed shows that the attack was refused before any factor was drawn,
             // not fought and then discarded.
             EXPECT_EQ(RandSeed, 99u);
             EXPECT_EQ(PendingCombat, 0);
             EXPECT_EQ(U(A).State, usReady);
             EXPECT_FALSE(U(A).Fought);
         }},
        // Once morale stands at its limits the last fight is 40 against 5 and 3 against 20.
        {"morale stays within the turn's swing over many fights", [] {}, half, {50, 15, 0, 35, 0.8f, 0.2f}, true,
         manyFights},
        {"... and within 0..1", [this] {
             // The starting morale of the turn has to be moved along with the morale, because the
             // swing of 0.3 is measured from it. From 0.9 and 0.1 the swing would reach 1.2 and
             // -0.2, so here the limits 1 and 0 take hold first.
             U(A).Morale = U(A).TurnStartMorale = 0.9f;
             U(D).Morale = U(D).TurnStartMorale = 0.1f;
         },
         half, {50, 0, 0, 50, 1.0f, 0.0f}, true,
         manyFights},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh must come before Setup: it builds the units A and D that the setups change, and
        // resets the weather, difficulty and sides that earlier cases changed.
        Fresh();
        c.Setup();
        if (c.Act)
            c.Act();
        else
            Resolve(c.Factors[0], c.Factors[1], c.Factors[2], c.Factors[3]);
        EXPECT_EQ(U(A).Strength, c.Want.AStrength);
        EXPECT_EQ(U(D).Strength, c.Want.DStrength);
        EXPECT_EQ(U(A).DamageShown, c.Want.ADamage);
        EXPECT_EQ(U(D).DamageShown, c.Want.DDamage);
        EXPECT_NEAR(U(A).Morale, c.Want.AMorale, 1e-6);
        EXPECT_NEAR(U(D).Morale, c.Want.DMorale, 1e-6);
        EXPECT_EQ(U(D).HitReady, c.DHitReady);
        EXPECT_EQ(U(D).DeathReady, c.DHitReady);
    }
}

TEST_F(Combat, APreviewedChargeFightsAsNeighboursAndGivesBackTheActionAndTheHexes) {
    MoveTo(D, 8, 7); // far apart: as a preview it is still a charge between neighbours
    U(A).ChargeBonus = 1.5f;
    U(A).Action = uaFresh;
    ActiveDataType a = U(A), d = U(D);
    // The preview works on copies. For the fight it treats them as charging neighbours, then puts
    // back the action and the hexes, and leaves the losses in the copies for the caller to read.
    Active.PreviewCharge(a, d, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(a.Action, uaFresh);
    EXPECT_EQ(a.Column, 2);
    EXPECT_EQ(a.Row, 2);
    EXPECT_EQ(d.Column, 8);
    EXPECT_EQ(d.Row, 7);
    EXPECT_EQ(a.Strength, 50);
    // The charge bonus raises 25 to 37.5, so 25 men fall. The 25 left strike back with 12.5, which
    // the defence of 12.5 stops, and A keeps all its men.
    EXPECT_EQ(d.Strength, 25); // 37.5 against 12.5
    EXPECT_EQ(d.DamageShown, 25);
}

TEST_F(Combat, TheDrawnFactorsLieBetweenTheBoundsInTheirOrderAndAreGivenBack) {
    // A carried leader scales the attacker's bounds by its shot tables, in melee too:
    // 0.8 x 2 and 0.4 x 0.5, put in order, 0.2 .. 1.6.
    U(A).MeleeAttack[5] = 0.8f, U(A).MeleeAttack[6] = 0.4f;
    const int32_t l = CarryLeader(A);
    U(l).LeaderShotAttack[5] = 2, U(l).LeaderShotAttack[6] = 0.5f;
    // Equal bounds fix the defence factor at 0.3. The draw for it is still made, which is why the
    // two factors after it use steps 3 and 4 of the seed.
    U(D).MeleeDefence[5] = U(D).MeleeDefence[6] = 0.3f;
    RandSeed = 2024;
    ActiveDataType a = U(A), d = U(D);
    const TActive::CombatFactorsType f = Active.ResolveCombatRandom(a, d);
    EXPECT_EQ(RandSeed, StepsFrom(2024, 4));
    // A state of the generator becomes a fraction from 0 up to but not including 1 when divided by
    // 2 to the power of 32. A factor is the lower bound plus this fraction of the distance between
    // the bounds.
    const auto real = [](uint32_t seed, int k) { return double(StepsFrom(seed, k)) / 4294967296.0; };
    // The bounds 1.6 and 0.2 are put in order, which gives a width of 1.4. The counter factors
    // below use the fighters' usual bounds, 0.2 with a width of 0.6.
    EXPECT_NEAR(f.Attack, 0.2 + real(2024, 1) * 1.4, 1e-6);
    EXPECT_NEAR(f.Defence, 0.3, 1e-6);
    EXPECT_NEAR(f.CounterDefence, 0.2 + real(2024, 3) * 0.6, 1e-6);
    EXPECT_NEAR(f.Counter, 0.2 + real(2024, 4) * 0.6, 1e-6);
    // They record each other as targets.
    EXPECT_EQ(a.TargetUnit, D);
    EXPECT_EQ(a.TargetColumn, 3);
    EXPECT_EQ(a.TargetX, U(D).X);
    EXPECT_EQ(d.TargetColumn, 2);
    EXPECT_EQ(d.TargetY, U(A).Y);
    // And the fight took them.
    ActiveDataType a2 = U(A), d2 = U(D);
    // The returned factors, fed into the fixed rule on new copies, have to give the same losses.
    // This is what lets a fight be repeated elsewhere from its four numbers.
    Active.ResolveCombat(a2, d2, f.Attack, f.Defence, f.CounterDefence, f.Counter);
    EXPECT_EQ(d.Strength, d2.Strength);
    EXPECT_EQ(a.Strength, a2.Strength);
}

// ---- Attacks ----

TEST_F(Combat, AnAttackSetsStatesDirectionsActionsAndAmmunition) {
    // Shot chooses the distance, Setup changes one thing from the common start, and the Want
    // fields are the state after one attack. WantMade is the count of attacks made, which does not
    // rise for a unit that may only move, is done or is charging.
    struct Case {
        const char* Name;
        bool Shot;
        uint8_t Action;
        int32_t AttacksPerTurn;
        std::function<void()> Setup;
        bool Given; // PerformAttackWithFactors
        uint8_t WantAction;
        int32_t WantMade;
        uint8_t WantAState, WantDState;
        int32_t WantADirection, WantDDirection;
        int32_t WantAmmo;
    };
    const auto none = [] {};
    const std::vector<Case> cases{
        {"melee with attacks left", false, uaFresh, 2, none, false, uaFresh, 1, usMelee, usStruck, 2, 5, 5},
        {"melee with the last attack", false, uaFresh, 1, none, false, uaMoveOnly, 1, usMelee, usStruck, 2, 5, 5},
        {"a shot of a unit that may only attack", true, uaAttackOnly, 2, none, false, uaAttackOnly, 1, usShoot, usShot,
         2, 5, 4},
        {"a shot shot back", true, uaFresh, 1, [this] { U(D).CanShootBack = true; }, false, uaMoveOnly, 1, usShoot,
         usShoot, 2, 5, 4},
        {"a unit that may only move", false, uaMoveOnly, 1, none, false, uaDone, 0, usMelee, usStruck, 2, 5, 5},
        {"a unit that is done", false, uaDone, 1, none, false, uaDone, 0, usMelee, usStruck, 2, 5, 5},
        {"a charger", false, uaCharging, 1, [this] { U(A).ChargeBonus = 1; }, false, uaDone, 0, usMelee, usStruck, 2, 5, 5},
        // The shot interrupts the last one: the animation starts again where it faces.
        {"a shooter still shooting", true, uaAttackOnly, 2, [this] { U(A).State = usShoot, U(A).Frame = 3; }, false,
         uaAttackOnly, 1, usShoot, usShot, 4, 5, 4},
        {"a defender still struck", false, uaFresh, 2, [this] { U(D).State = usStruck, U(D).Frame = 2; }, false,
         uaFresh, 1, usMelee, usStruck, 2, 4, 5},
        {"no ammunition left", true, uaAttackOnly, 2, [this] { U(A).Ammo = 0; }, false, uaAttackOnly, 1, usShoot,
         usShot, 2, 5, 0},
        {"factors given: no ammunition spent", true, uaAttackOnly, 2, none, true, uaAttackOnly, 1, usShoot, usShot, 2,
         5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        // The bounds are fixed so that the strengths do not depend on the seed, while the four
        // draws still happen and can be counted at the end of the loop.
        FixedBounds(A);
        FixedBounds(D);
        if (c.Shot) MoveTo(D, 6, 2);
        U(A).Action = c.Action;
        U(A).AttacksPerTurn = c.AttacksPerTurn;
        // Both face direction 4, which is neither the way from A to D, 2, nor the way back, 5. A
        // direction of 4 afterwards therefore means that the unit was not turned.
        U(A).Direction = U(D).Direction = 4;
        U(D).Readiness = 0.5f;
        // The setup runs after the common values, so a case can override them, as the ones that
        // start in the middle of an animation do.
        c.Setup();
        RandSeed = 7;
        if (c.Given)
            Active.PerformAttackWithFactors(A, D, 0.5f, 0.5f, 0.5f, 0.5f);
        else
            Active.PerformAttack(A, D);
        EXPECT_EQ(U(A).Action, c.WantAction);
        EXPECT_EQ(U(A).AttacksMade, c.WantMade);
        EXPECT_EQ(U(A).State, c.WantAState);
        EXPECT_EQ(U(D).State, c.WantDState);
        // The frame starts again at 0 even for a unit that was already in the same animation. Such
        // a unit keeps the direction it had.
        EXPECT_EQ(U(A).Frame, 0);
        EXPECT_EQ(U(D).Frame, 0);
        EXPECT_EQ(U(A).Direction, c.WantADirection);
        EXPECT_EQ(U(D).Direction, c.WantDDirection);
        EXPECT_EQ(U(A).Ammo, c.WantAmmo);
        EXPECT_TRUE(U(A).Fought);
        EXPECT_TRUE(U(D).Fought);
        EXPECT_FLOAT_EQ(U(D).Readiness, 0.25f);
        EXPECT_EQ(U(A).TargetUnit, D);
        EXPECT_EQ(U(A).TargetColumn, U(D).Column);
        EXPECT_EQ(U(D).TargetColumn, U(A).Column);
        // Both animations count for the turn, and four factors were drawn, unless given.
        EXPECT_EQ(PendingCombat, c.Given ? 0 : 2);
        EXPECT_EQ(RandSeed, c.Given ? 7u : StepsFrom(7, 4));
        // And the fight was fought.
        EXPECT_LT(U(D).Strength, 50);
    }
}

TEST_F(Combat, BadAttacksDoNothing) {
    // Bad indexes, a unit and itself, and a corpse (index 2) on either side.
    for (std::array<int32_t, 2> pair :
         {std::array<int32_t, 2>{-1, 1}, {0, 7}, {0, 0}, {5, 0}, {2, 1}, {0, 2}}) {
        SCOPED_TRACE(pair[0] * 10 + pair[1]);
        Fresh();
        const int32_t corpse = Fighter(tPlain, 6, 6, 2);
        U(corpse).Alive = false;
        U(corpse).State = usDeath;
        U(corpse).Frame = 3;
        // A full copy of the list is kept, so an attack that touched a third unit would be noticed
        // as well as one that touched the pair.
        const std::vector<ActiveDataType> before = Active.Units;
        Active.PerformAttack(pair[0], pair[1]);
        Active.PerformAttackWithFactors(pair[0], pair[1], 1, 1, 1, 1);
        Active.ChargeUnit(pair[0], pair[1]);
        EXPECT_EQ(PendingCombat, 0);
        ASSERT_EQ(Active.Units.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(Active.Units[i].Strength, before[i].Strength);
            EXPECT_EQ(Active.Units[i].State, before[i].State);
            EXPECT_EQ(Active.Units[i].Fought, before[i].Fought);
            EXPECT_EQ(Active.Units[i].Walking, before[i].Walking);
            EXPECT_EQ(Active.Units[i].Frame, before[i].Frame);
        }
    }
}

TEST_F(Combat, AFallenFighterGivesUpItsPlaceOnTheMap) {
    struct Case {
        const char* Name;
        std::function<void()> Setup;
        bool DefenderGone, AttackerGone;
    };
    const std::vector<Case> cases{
        {"a defender", [this] { U(D).Strength = 2; }, true, false},
        {"an attacker", [this] { U(A).Strength = 2, U(D).MeleeAttack[1] = 20; }, false, true},
        {"a leader standing alone", [this] { MakeLeader(D), U(D).Strength = 2; }, true, false},
        {"nobody", [] {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        FixedBounds(A);
        FixedBounds(D);
        c.Setup();
        Active.PerformAttack(A, D);
        // Both entries of the hex are checked, because the defender stands in one or the other
        // depending on whether it is a leader.
        EXPECT_EQ(Map.GetHexUnit(3, 2) < 0 && Map.GetHexLeader(3, 2) < 0, c.DefenderGone);
        EXPECT_EQ(Map.GetHexUnit(2, 2) < 0, c.AttackerGone);
        EXPECT_EQ(U(D).Strength == 0, c.DefenderGone);
    }
}

TEST_F(Combat, AnAttackOnAHexFindsItsUnitOrElseItsLoneLeader) {
    FixedBounds(A);
    Active.AttackHex(A, 3, 2);
    EXPECT_LT(U(D).Strength, 50);
    EXPECT_EQ(U(A).TargetUnit, D);

    Fresh();
    FixedBounds(A);
    MakeLeader(D);
    Active.AttackHex(A, 3, 2);
    EXPECT_LT(U(D).Strength, 50);

    // The attacks on hexes without an opponent start from new units, so Fought is still false from
    // the beginning and the checks below do not see traces of the earlier attacks.
    Fresh();
    Active.AttackHex(A, 4, 4); // an empty hex
    Active.AttackHex(A, 40, 40);
    EXPECT_EQ(PendingCombat, 0);
    EXPECT_FALSE(U(A).Fought);
}

TEST_F(Combat, TheAttackerSelectedShowsWhatItMayStillDo) {
    struct Case {
        uint8_t Action;
        bool CanCharge;
        bool Move;
        uint8_t EnemyMark; // the enemy at (6, 2)
    };
    // The marks looked for are 2 for the unit's own hex, 1 for a hex it can move to, 3 for an
    // enemy it can attack and 4 for one it can charge. A charge needs the move and the attack, so
    // a unit that may only attack shows 3 even when it can charge.
    const std::vector<Case> cases{
        {uaFresh, false, true, 3}, {uaFresh, true, true, 4},     {uaMoveOnly, false, true, 0},
        {uaAttackOnly, true, false, 3}, {uaDone, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Action) * 10 + c.CanCharge);
        Fresh();
        MoveTo(D, 10, 8); // no enemy next to A to shorten its reach
        const int32_t enemy = Fighter(tPlain, 6, 2, 2);
        (void)enemy;
        // Other walkers: a friend of A's kind and an enemy walk to hexes in its reach, a
        // friendly leader to another.
        const int32_t friendWalker = Fighter(tPlain, 9, 8, 1), enemyWalker = Fighter(tPlain, 9, 9, 2),
                      leaderWalker = Fighter(1, 8, 8, 1, true);
        const std::array<std::array<int32_t, 3>, 3> walks{{{friendWalker, 2, 4}, {enemyWalker, 1, 1}, {leaderWalker, 3, 4}}};
        // The walkers are not moved. Their walking flag and destination are set, since it is the
        // destination that blocks a hex: (2, 4) and (1, 1) stay unmarked even in the cases where A
        // may move.
        for (const auto& w : walks) U(w[0]).Walking = true, U(w[0]).DestColumn = w[1], U(w[0]).DestRow = w[2];
        U(A).Action = c.Action;
        U(A).CanCharge = c.CanCharge;
        U(A).ChargeReach = 1;
        Map.SetHexMark(9, 0, 1); // marks shown before go
        Active.ShowMarksAfterAttack(A);
        EXPECT_EQ(Map.GetHex(2, 2).Mark, 2);
        EXPECT_EQ(Map.GetHex(9, 0).Mark, 0);
        EXPECT_EQ(Map.GetHex(2, 3).Mark, c.Move ? 1 : 0);
        EXPECT_EQ(Map.GetHex(3, 4).Mark, c.Move ? 1 : 0); // a leader's way stays open to a unit
        EXPECT_EQ(Map.GetHex(2, 4).Mark, 0);
        EXPECT_EQ(Map.GetHex(1, 1).Mark, 0);
        EXPECT_EQ(Map.GetHex(6, 2).Mark, c.EnemyMark);
    }

    // PerformAttack leaves them for its selected attacker; the computer's melee does not.
    for (bool given : {false, true}) {
        SCOPED_TRACE(given);
        Fresh();
        U(A).AttacksPerTurn = 2;
        Active.SelectedUnit = A;
        if (given)
            Active.PerformAttackWithFactors(A, D, 0.5f, 0.5f, 0.5f, 0.5f);
        else
            Active.PerformAttack(A, D);
        EXPECT_EQ(Map.GetHex(2, 2).Mark, given ? 0 : 2);
    }
}

// ---- Support fire ----

TEST_F(Combat, TheSupporterIsTheWorthiestNeighbourOfTheDefenderThatCanReachTheAttacker) {
    // Neighbours of D at (3, 2) by direction; A at (2, 2) is direction 5.
    const std::array<std::array<int32_t, 2>, 7> hexOf{{{0, 0}, {3, 1}, {4, 2}, {3, 3}, {2, 3}, {2, 2}, {2, 1}}};
    // The defaults describe a good supporter: 50 men, worth 1, on the side of the defender and in
    // range. Each case then names the one thing that differs.
    struct Candidate {
        int32_t Direction;
        int32_t Strength = 50;
        float Value = 1;
        int32_t Side = 2;
        bool CanSupport = true, Supported = false, Alive = true;
        float Range = 5;
    };
    struct Case {
        const char* Name;
        std::vector<Candidate> Candidates;
        int32_t Want; // a direction, 0 none
    };
    // Worth is strength times value: 50 x 1 = 50 loses to 20 x 3 = 60. Direction 2 is two hexes
    // from A, so a range of 1 does not reach. A supporter that was used already is passed over for
    // a weaker one, not waited for.
    const std::vector<Case> cases{
        {"one in reach", {{2}}, 2},
        {"out of its shooting range", {{.Direction = 2, .Range = 1}}, 0},
        {"equal worth: the lower direction", {{3}, {1}}, 1},
        {"the greater strength x value", {{1, 50, 1}, {3, 20, 3}}, 3},
        {"no worth at all", {{.Direction = 1, .Value = 0}}, 0},
        {"of the attacker's side", {{.Direction = 1, .Side = 1}}, 0},
        {"unable to support", {{.Direction = 1, .CanSupport = false}}, 0},
        {"supported this turn already", {{.Direction = 1, .Supported = true}, {6, 10}}, 6},
        {"dead", {{.Direction = 1, .Alive = false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        // Units are found again by direction, because their indexes depend on the order in which
        // the case lists them. A direction of 0 stands for no supporter, which FindSupportUnit
        // reports as -1.
        std::array<int32_t, 7> unitOf{};
        for (const Candidate& k : c.Candidates) {
            const int32_t s = Fighter(tPlain, hexOf[size_t(k.Direction)][0], hexOf[size_t(k.Direction)][1], k.Side);
            unitOf[size_t(k.Direction)] = s;
            U(s).Strength = k.Strength;
            U(s).Value = k.Value;
            U(s).CanSupport = k.CanSupport;
            U(s).Supported = k.Supported;
            U(s).Alive = k.Alive;
            U(s).ShootingRange = k.Range;
        }
        EXPECT_EQ(Active.FindSupportUnit(A, D), c.Want ? unitOf[size_t(c.Want)] : -1);
    }

    // Only for a defender attacked in melee; and the defender never supports itself, even
    // where a neighbour off the grid would be its own hex.
    Fresh();
    const int32_t s = Fighter(tPlain, 2, 1, 2);
    U(s).CanSupport = true, U(s).Value = 1;
    // A is now two hexes from D, so the attack is a shot. The supporter at (2, 1) is able and has
    // a worth, which leaves the distance between A and D as the reason for -1.
    MoveTo(A, 1, 2);
    EXPECT_EQ(Active.FindSupportUnit(A, D), -1);
    Fresh();
    // In the corner some neighbours of D lie off the grid. D is made a willing supporter here, so
    // it would be chosen if such a neighbour were mistaken for its own hex.
    MoveTo(D, 0, 0);
    MoveTo(A, 1, 0);
    U(D).CanSupport = true, U(D).Value = 1;
    EXPECT_EQ(Active.FindSupportUnit(A, D), -1);
    EXPECT_EQ(Active.FindSupportUnit(-1, D), -1);
}

TEST_F(Combat, ASupporterStrikesTheAttackerFirstOnceATurnAndTakesNoBlowBack) {
    // At (4, 2) the supporter shoots (two hexes from A); at (2, 1) it strikes.
    for (std::array<int32_t, 2> hex : {std::array<int32_t, 2>{4, 2}, {2, 1}}) {
        SCOPED_TRACE(hex[0]);
        Fresh();
        const int32_t s = Fighter(tPlain, hex[0], hex[1], 2);
        U(s).CanSupport = true, U(s).Value = 1, U(s).SupportFactor = 1;
        U(s).Direction = 1;
        // The supporter's bounds are fixed too, because its strike is a fight of its own with four
        // draws. At either distance it takes 12.5 men: 25 - 12.5 in melee, 18.75 - 6.25 for the
        // shot.
        for (int32_t i : {A, D, s}) FixedBounds(i);
        RandSeed = 5;
        Active.PerformAttack(A, D);
        // The supporter's 12.5 leave A 38 men of morale 0.25, who then lose 20.25 to D's
        // return blow and take nothing off D.
        EXPECT_EQ(U(A).Strength, 18);
        EXPECT_EQ(U(A).DamageShown, 32);
        EXPECT_EQ(U(D).Strength, 50);
        EXPECT_EQ(U(s).Strength, 50);
        EXPECT_NEAR(U(s).Morale, 0.75, 1e-6);
        EXPECT_TRUE(U(s).Supported);
        // The distance from the supporter to A decides between shooting and striking, and not the
        // kind of attack that A makes on D.
        EXPECT_EQ(U(s).State, Map.HexDistance(hex[0], hex[1], 2, 2) > 1 ? usShoot : usMelee);
        EXPECT_EQ(U(s).Direction, Map.HexDirection(hex[0], hex[1], 2, 2));
        EXPECT_EQ(U(s).TargetUnit, A);
        EXPECT_EQ(U(s).TargetColumn, 2);
        EXPECT_EQ(RandSeed, StepsFrom(5, 8)); // four factors for the fight, four for the support

        // Not again this turn; again after the side change.
        U(A).AttacksMade = 0;
        U(A).Strength = 50;
        U(A).Morale = U(D).Morale = 0.5f;
        const uint32_t seed = RandSeed;
        Active.PerformAttack(A, D);
        EXPECT_EQ(RandSeed, StepsFrom(seed, 4));
        EXPECT_EQ(U(A).Strength, 50 - 6); // the plain fight, without support
        // This clears the mark that the supporter was used, which is what makes it available to
        // the next search.
        Active.ResetTurnFlags();
        EXPECT_EQ(Active.FindSupportUnit(A, D), s);
    }
}

// ---- The charge ----

TEST_F(Combat, AChargeWalksToTheNearestFreeNeighbourAndKeepsTheSeedOfTheOrder) {
    struct Case {
        const char* Name;
        std::function<void()> Block;
        std::array<int32_t, 2> Want;
    };
    // Neighbours of D at (5, 2): (4, 2) is two steps from A at (2, 2); (4, 3) and (4, 1)
    // three each, direction 4 before 6.
    const std::vector<Case> cases{
        {"all free", [] {}, {4, 2}},
        {"a unit on the nearest", [this] { Fighter(tPlain, 4, 2, 1); }, {4, 3}},
        {"a leader on the nearest", [this] { Fighter(1, 4, 2, 1, true); }, {4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        MoveTo(D, 5, 2);
        U(A).AttackAfterMove = true;
        c.Block();
        // This guards the cases: the tie-break by direction is tested just as long as both hexes
        // really are equally far from A. A change to the path rules would stop the test here and
        // not turn it into a different one.
        ASSERT_EQ(Map.PathLength(2, 2, 4, 3, 4, false, 1, true), Map.PathLength(2, 2, 4, 1, 4, false, 1, true));
        Map.SetHexMark(9, 9, 1);
        RandSeed = 31337;
        Active.ChargeUnit(A, D);
        EXPECT_TRUE(U(A).Walking);
        EXPECT_EQ(U(A).DestColumn, c.Want[0]);
        EXPECT_EQ(U(A).DestRow, c.Want[1]);
        EXPECT_EQ(U(A).Action, uaCharging);
        EXPECT_EQ(U(A).TargetUnit, D);
        EXPECT_EQ(U(A).TargetColumn, 5);
        EXPECT_EQ(U(A).TargetRow, 2);
        EXPECT_EQ(U(A).TargetX, U(D).X);
        // The seed is stored with the order and no number is drawn yet, so the global seed stays
        // as it was. The fight on arrival will draw from the stored one.
        EXPECT_EQ(U(A).ChargeSeed, 31337u);
        EXPECT_EQ(RandSeed, 31337u);
        EXPECT_EQ(Map.GetHex(9, 9).Mark, 0);
    }

    // Nowhere to go: nothing happens.
    Fresh();
    MoveTo(D, 5, 2);
    // Without movement points no neighbour of D can be reached. The order then has to leave the
    // unit entirely as it was, with its action unspent and no seed stored.
    U(A).MovementLeft = 0;
    Active.ChargeUnit(A, D);
    EXPECT_FALSE(U(A).Walking);
    EXPECT_EQ(U(A).Action, uaFresh);
    EXPECT_EQ(U(A).ChargeSeed, 0u);
}

TEST_F(Combat, AChargeArrivingFightsWithTheSeedOfItsOrder) {
    // The defender first in the list, so nothing draws after the charger's arrival.
    Active.Units.clear();
    MakeGrid(12, 10);
    D = Fighter(tPlain, 5, 2, 2);
    A = Fighter(tPlain, 2, 2, 1);
    U(A).AttackAfterMove = true;
    U(A).ChargeBonus = 1.5f;
    RandSeed = 4242;
    Active.ChargeUnit(A, D);
    ASSERT_EQ(U(A).Action, uaCharging);

    ActiveDataType a, d;
    // The copies are taken before each tick, so when the loop ends they hold both fighters as they
    // were just before the arrival. The limit of 100 ticks keeps a charger that never arrives from
    // hanging the test.
    for (int tick = 0; tick < 100 && U(A).State == usWalk; ++tick) {
        a = U(A);
        d = U(D);
        RandSeed = 1; // the clock's seed of a later tick
        Active.UpdateUnits();
    }
    ASSERT_EQ(U(A).State, usMelee);
    EXPECT_EQ(U(A).Action, uaCharging); // until the blow's animation ends
    EXPECT_EQ(U(D).State, usStruck);
    // The seed was set to 1 before the tick, so ending four steps after 4242 shows that the fight
    // restored the seed of the order and made its four draws from it.
    EXPECT_EQ(RandSeed, StepsFrom(4242, 4));

    // The same fight on paper, from where the charger arrived, with the seed of the order.
    a.Column = a.DestColumn, a.Row = a.DestRow, a.Walking = false;
    Active.SetCentre(a);
    const auto fight = [&](uint32_t seed) {
        ActiveDataType x = a, y = d;
        RandSeed = seed;
        Active.ResolveCombatRandom(x, y);
        return std::array<int32_t, 2>{x.Strength, y.Strength};
    };
    // If both seeds gave the same losses, the comparison below would pass whichever of them the
    // arrival had used.
    ASSERT_NE(fight(4242), fight(1)); // the seed matters
    EXPECT_EQ(fight(4242), (std::array<int32_t, 2>{U(A).Strength, U(D).Strength}));
}

// ---- Per-turn rules ----

TEST_F(Combat, TheCommandBonusIsTheBestOfTheLivingCommandersOfTheSideInTheirRange) {
    // The leader gets a shorter range and a smaller bonus than the commander type, so the case
    // with both can tell the best bonus from the first one found or from a sum of the two.
    Active.LeaderTypes[0].CommandRange = 1;
    Active.LeaderTypes[0].CommandBonus = 1.25f;
    struct Commander {
        int32_t Type;
        int32_t Column, Row;
        int32_t Side = 1;
        bool Alive = true, Leader = false;
    };
    struct Case {
        const char* Name;
        std::vector<Commander> Commanders;
        float Want;
    };
    // The unit stands at (5, 5).
    const std::vector<Case> cases{
        {"none", {}, 1},
        {"two hexes away", {{tCommander, 7, 5}}, 1.5f},
        {"three hexes away", {{tCommander, 8, 5}}, 1},
        {"of the other side", {{tCommander, 6, 5, 2}}, 1},
        {"dead", {{.Type = tCommander, .Column = 6, .Row = 5, .Alive = false}}, 1},
        {"a leader", {{.Type = 1, .Column = 6, .Row = 5, .Leader = true}}, 1.25f},
        {"the best of two", {{.Type = 1, .Column = 6, .Row = 5, .Leader = true}, {tCommander, 4, 5}}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        const int32_t u = Fighter(tPlain, 5, 5, 1);
        for (const Commander& k : c.Commanders) {
            const int32_t i = Fighter(k.Type, k.Column, k.Row, k.Side, k.Leader);
            U(i).Alive = k.Alive;
        }
        EXPECT_FLOAT_EQ(Active.GetCommandBonus(u), c.Want);
    }
    // A bonus below 1 never lowers it; a commander lends nothing to itself; a bad index.
    Fresh();
    Active.UnitTypes[tCommander - 1].CommandBonus = 0.5f;
    const int32_t u = Fighter(tPlain, 5, 5, 1);
    Fighter(tCommander, 5, 6, 1);
    EXPECT_FLOAT_EQ(Active.GetCommandBonus(u), 1);
    Active.UnitTypes[tCommander - 1].CommandBonus = 1.5f;
    // The new commander stands at (9, 9), out of the reach of the one at (5, 6), so the single
    // bonus it could receive would be its own.
    EXPECT_FLOAT_EQ(Active.GetCommandBonus(Fighter(tCommander, 9, 9, 1)), 1);
    EXPECT_FLOAT_EQ(Active.GetCommandBonus(-1), 1);
    EXPECT_FLOAT_EQ(Active.GetCommandBonus(100), 1);
}

TEST_F(Combat, TheFightingValueCountsAttacksPerTurnAndShotsFourfoldAndEnginesAndVitalUnitsTakeTheTop) {
    UnitValueScale = 2;
    Active.Units.clear();
    MakeGrid(12, 10);
    const auto valued = [this](int32_t type, int32_t column, int32_t attacks, bool leader = false) {
        const int32_t i = Fighter(type, column, 1, 1, leader);
        U(i).MeleeAttack.fill(1);
        U(i).ShotAttack.fill(0.5f);
        // Entries 5 and 6 are the bounds of the random factor. The large values make a sum that
        // ran over the whole table instead of the five classes stand out.
        U(i).MeleeAttack[5] = U(i).MeleeAttack[6] = U(i).ShotAttack[5] = U(i).ShotAttack[6] = 100; // not classes
        U(i).AttacksPerTurn = attacks;
        return i;
    };
    const int32_t plain = valued(tPlain, 1, 2);  // 5 x (1 x 2 + 0.5 x 4 x 2) = 30
    const int32_t armed = valued(tArmed, 2, 1);  // 5 x ((1 + 1) + (0.5 + 1) x 4) = 40
    const int32_t leader = valued(1, 3, 1, true); // no equipment: 5 x (1 + 0.5 x 4) = 15
    const int32_t engine = valued(tEngine, 4, 1);
    const int32_t vital = valued(tPlain, 5, 1);
    U(vital).Vital = 1;
    // The values 30, 40 and 15 come out as 6, 8 and 3, a fifth of each with the scale of 2. The
    // highest of them becomes TopUnitValue, which engines and vital units are given in place of
    // their own, so the top must be known before theirs are set.
    Active.ComputeUnitValues();
    EXPECT_FLOAT_EQ(U(plain).Value, 6);
    EXPECT_FLOAT_EQ(U(armed).Value, 8);
    EXPECT_FLOAT_EQ(U(leader).Value, 3);
    EXPECT_FLOAT_EQ(Active.TopUnitValue, 8);
    EXPECT_FLOAT_EQ(U(engine).Value, 8);
    EXPECT_FLOAT_EQ(U(vital).Value, 8);
}

TEST_F(Combat, IdleUnitsOfTheSideToMoveRestAndHealUpToTheirLimits) {
    // Rest and healing have separate conditions, so each case gives its own wanted readiness and
    // strength. A unit with an enemy beside it, for example, rests but does not heal.
    struct Case {
        const char* Name;
        std::function<void(int32_t)> Setup;
        float Readiness, WantReadiness;
        int32_t Strength, WantStrength;
    };
    // ReadinessStep 0.25 up to 1; 5 men a turn up to 80 % of 50, 40.
    const auto none = [](int32_t) {};
    // A strength above the cap, 45 against 40, is left alone and not cut down. The caps of 40.5
    // and 41.5 round half to even, to 40 and 42. Readiness of -1 plus a step is still negative and
    // is raised to 0.
    const std::vector<Case> cases{
        {"idle", none, 0.25f, 0.5f, 30, 35},
        {"up to the limits", none, 0.9f, 1, 38, 40},
        {"at the limit", none, 1, 1, 40, 40},
        {"above the cap", none, 0, 0.25f, 45, 45},
        {"below 0 readiness", none, -1, 0, 30, 35},
        {"moved", [this](int32_t i) { U(i).Moved = true; }, 0, 0, 30, 30},
        {"fought", [this](int32_t i) { U(i).Fought = true; }, 0, 0, 30, 30},
        {"of the side waiting", [this](int32_t i) { U(i).Side = 2; }, 0, 0, 30, 30},
        {"dead", [this](int32_t i) { U(i).Alive = false; }, 0, 0, 30, 30},
        {"an engine rests but does not heal", [this](int32_t i) { U(i).TypeNumber = tEngine; }, 0, 0.25f, 30, 30},
        {"a target rests but does not heal", [this](int32_t i) { U(i).IsTarget = true; }, 0, 0.25f, 30, 30},
        {"an enemy next to it", [this](int32_t) { Fighter(tPlain, 6, 5, 2); }, 0, 0.25f, 30, 30},
        {"a friend next to it", [this](int32_t) { Fighter(tPlain, 6, 5, 1); }, 0, 0.25f, 30, 35},
        {"a dead enemy next to it", [this](int32_t) { U(Fighter(tPlain, 6, 5, 2)).Strength = 0; }, 0, 0.25f, 30, 35},
        {"a cap of 40.5 rounds to 40", [this](int32_t) { Active.HealLimitPercent = 81; }, 0, 0.25f, 38, 40},
        {"a cap of 41.5 rounds to 42", [this](int32_t) { Active.HealLimitPercent = 83; }, 0, 0.25f, 38, 42},
        {"a loss per turn stops at 0", [this](int32_t) { Active.HealPerTurn = -100; }, 0, 0.25f, 30, 0},
        {"a cap below 0", [this](int32_t) { Active.HealLimitPercent = -50; }, 0, 0.25f, -30, -25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        // The unit stands at (5, 5), away from A and D, so the only neighbour it can have is the
        // one that a setup places.
        const int32_t u = Fighter(tPlain, 5, 5, 1);
        U(u).Readiness = c.Readiness;
        U(u).Strength = c.Strength;
        c.Setup(u);
        // Both rules run on each case, so a case that should change one value also shows that the
        // other stayed as it should.
        Active.RestUnits();
        Active.HealUnits();
        EXPECT_FLOAT_EQ(U(u).Readiness, c.WantReadiness);
        EXPECT_EQ(U(u).Strength, c.WantStrength);
    }
}

} // namespace
