// The map file: the writer's layout of every section against the record tables, reading
// back what was written byte for byte (sections in any order, bytes between them),
// refusing hostile files, and TMap's second load stage.
#include "MapFixture.h"

#include "data/ByteReader.h"
#include "data/UnitErrors.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// The layout tests read written bytes at absolute positions with this. Fields need no alignment: a
// unit's strength, for one, starts at byte 49 of its record.
int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
    TByteReader r(b);
    r.Seek(at);
    return r.I32();
}
float F32At(const std::vector<uint8_t>& b, size_t at) {
    TByteReader r(b);
    r.Seek(at);
    return r.F32();
}
// Low byte first, the order in which I32At reads the value back. The cast to unsigned makes -2 go
// in as FE FF FF FF. The four bytes replace what stands there, so the file keeps its length and at
// + 3 must lie inside it.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}
// The header is a table of 4-byte offsets from the start of the file, indexed by the section's
// number: section 10 has its entry at byte 40. For a list section the offset leads to the record
// count, so the first record starts 4 bytes further on.
size_t Offset(const std::vector<uint8_t>& b, TMapSection s) { return size_t(I32At(b, size_t(4 * s))); }

float FromBits(uint32_t bits) {
    float f;
    // Copying the bytes is a defined way to turn a bit pattern into a float; reading it through a
    // cast pointer would break the aliasing rules.
    std::memcpy(&f, &bits, 4);
    return f;
}

// A record whose every field holds its own value, so a field read from the wrong place
// shows.
MapUnitRecord NumberedRecord(int32_t base) {
    // Callers pass bases 100 apart, so a number names both its record and its field: 304 is the
    // direction of the record made with base 300. Orders stay empty here; a test that wants some
    // adds them afterwards.
    MapUnitRecord u;
    u.TypeNumber = base + 1;
    u.Column = base + 2;
    u.Row = base + 3;
    u.Direction = base + 4;
    u.Name.SetText("Unit " + std::to_string(base));
    u.Strength = base + 5;
    u.Movement = float(base) + 0.5f;
    u.Sight = base + 6;
    u.Experience = 0.25f;
    u.Morale = 0.75f;
    u.Price = 120.0f;
    u.Readiness = 0.125f;
    u.AttacksPerTurn = 2;
    u.ShootingRange = 6.0f;
    u.Keepsake = 0.3f;
    u.CanShootBack = 1;
    u.CanSupport = 2;
    u.SupportFactor = 0.6f;
    u.CanCharge = 3;
    u.AttackAfterMove = 4;
    u.ChargeReach = 1.5f;
    u.ChargeBonus = 1.75f;
    u.CarryOver = 5;
    // Each table starts at its own ten and counts up by entry, so entry 6 of the melee defence is
    // 46 and a table read one entry too early or too late shows at once.
    for (int i = 0; i < 7; ++i) {
        u.ShotAttack[size_t(i)] = 10.0f + float(i);
        u.ShotDefence[size_t(i)] = 20.0f + float(i);
        u.MeleeAttack[size_t(i)] = 30.0f + float(i);
        u.MeleeDefence[size_t(i)] = 40.0f + float(i);
        u.LeaderShotAttack[size_t(i)] = 50.0f + float(i);
        u.LeaderShotDefence[size_t(i)] = 60.0f + float(i);
        u.LeaderMeleeAttack[size_t(i)] = 70.0f + float(i);
        u.LeaderMeleeDefence[size_t(i)] = 80.0f + float(i);
    }
    u.CarryOverDead = 6;
    u.Unused107 = {1, 2, 3, 4};
    u.Unused223.fill(0xAB);
    u.LeaderBonus = 1.1f;
    u.LeaderCommand = 1.2f;
    u.Unused243.fill(0xCD);
    u.LeaderChargeBonus = 1.3f;
    return u;
}

// Only the fields a kind stores keep their values.
MapUnitRecord AsKind(MapUnitRecord u, MapRecordKind kind) {
    // Gives the default values that a field left out of the file has after reading. Without this
    // reset a record compared with its read-back copy would differ in fields its kind never
    // stored.
    MapUnitRecord blank;
    if (kind == MapRecordKind::ShopUnit) u.Column = u.Row = 0;
    if (kind == MapRecordKind::ShopUnit || kind == MapRecordKind::ReserveUnit) u.Direction = 0;
    if (kind != MapRecordKind::Unit) u.Orders.clear();
    // Units, reserve units and shop units end their common part at the carry-over byte, so what
    // follows only in a leader's record has to go back to its default here.
    if (kind != MapRecordKind::Leader) {
        u.CarryOverDead = 0;
        u.Unused107 = blank.Unused107;
        u.Unused223 = blank.Unused223;
        u.Unused243 = blank.Unused243;
        u.LeaderBonus = u.LeaderCommand = u.LeaderChargeBonus = 0;
        u.LeaderShotAttack = u.LeaderShotDefence = u.LeaderMeleeAttack = u.LeaderMeleeDefence = blank.LeaderShotAttack;
    }
    return u;
}

// Every section filled, with odd values the format must keep: a NaN with a payload, a
// negative zero, a name with bytes after its text and a length byte beyond 32.
MapFileData FullMapData() {
    // A 3 x 2 grid has six exits, stored row by row. The rule i * 9 puts 36 at index 4, which is
    // column 1 of row 1; the layout test looks for that number.
    MapFileData d = MakeMapData(3, 2);
    d.OriginX = -7;
    d.OriginY = 11;
    for (size_t i = 0; i < d.Exits.size(); ++i) d.Exits[i] = int32_t(i * 9);
    d.Exits[5] = -1; // higher bits are kept though not read
    MapUnitRecord unit = AsKind(NumberedRecord(100), MapRecordKind::Unit);
    // Only the first unit gets orders. Its record is then longer than the second's, which shows
    // that the reader steps over a variable length before it looks for the next unit.
    unit.Orders = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    unit.Movement = FromBits(0x7FC01234u); // a NaN with a payload
    // A negative zero equals 0 under ==, so only a comparison of bytes or of the sign bit can tell
    // whether it survived.
    unit.Keepsake = -0.0f;
    d.Units = {unit, AsKind(NumberedRecord(200), MapRecordKind::Unit)};
    d.Classes = {{3, 1, 1}, {1, 3, 2}};
    MapUnitRecord leader = AsKind(NumberedRecord(300), MapRecordKind::Leader);
    leader.Name.Bytes = {};
    // Byte 0 is the length and bytes 1 to 32 are the text. All 33 bytes are filled, so the odd
    // length has to come back as stored while the text stops at the field's 32 characters.
    leader.Name.Bytes[0] = 40; // longer than the field
    for (size_t i = 1; i < 33; ++i) leader.Name.Bytes[i] = uint8_t('A' + i % 26);
    d.Leaders = {leader};
    d.Zones = {{1, 1, 1}, {2, 3, 2}};
    d.ReserveUnits = {AsKind(NumberedRecord(400), MapRecordKind::ReserveUnit)};
    d.ReserveLeaders = {AsKind(NumberedRecord(500), MapRecordKind::Leader),
                        AsKind(NumberedRecord(600), MapRecordKind::Leader)};
    MapShop shop;
    shop.ShopId = 9;
    shop.Column = 2;
    shop.Row = 1;
    shop.Name.SetText("Kupiec");
    // The six letters of the name take bytes 1 to 6, so byte 20 is outside the text and would be
    // lost if only the text were written.
    shop.Name.Bytes[20] = 0x55; // a byte after the text
    shop.Units = {AsKind(NumberedRecord(700), MapRecordKind::ShopUnit)};
    // The second shop is left at its defaults and has no units. MapFileCounts later overwrites its
    // zero unit count, so it has to stay the last shop and stay empty.
    d.Shops = {shop, MapShop{}};
    d.WeatherSchedule = {1, 1, 2, 3};
    d.StartViews = {{1, 2, 2}, {2, 3, 1}};
    return d;
}

void ExpectSameData(const MapFileData& a, const MapFileData& b) {
    // Compares the content only. The layout is left to each caller, because a file with shared
    // sections or negative counts holds the same content as its rewritten form under a different
    // layout.
    EXPECT_EQ(a.OriginX, b.OriginX);
    EXPECT_EQ(a.OriginY, b.OriginY);
    EXPECT_EQ(a.Columns, b.Columns);
    EXPECT_EQ(a.Rows, b.Rows);
    EXPECT_EQ(a.Exits, b.Exits);
    // An ASSERT in a lambda leaves only the lambda: lists of different length end that one
    // comparison before an index runs past the shorter list, and the remaining sections are still
    // compared.
    auto sameRecords = [](const std::vector<MapUnitRecord>& x, const std::vector<MapUnitRecord>& y) {
        ASSERT_EQ(x.size(), y.size());
        // SameBytes rather than a comparison of values, since the NaN in the first unit's movement
        // is unequal even to itself.
        for (size_t i = 0; i < x.size(); ++i) EXPECT_TRUE(x[i].SameBytes(y[i])) << "record " << i;
    };
    sameRecords(a.Units, b.Units);
    sameRecords(a.Leaders, b.Leaders);
    sameRecords(a.ReserveUnits, b.ReserveUnits);
    sameRecords(a.ReserveLeaders, b.ReserveLeaders);
    EXPECT_EQ(a.Classes, b.Classes);
    EXPECT_EQ(a.Zones, b.Zones);
    // This one leaves the whole function, as the loop below indexes both shop lists by the same
    // number.
    ASSERT_EQ(a.Shops.size(), b.Shops.size());
    for (size_t i = 0; i < a.Shops.size(); ++i) {
        EXPECT_EQ(a.Shops[i].ShopId, b.Shops[i].ShopId);
        EXPECT_EQ(a.Shops[i].Column, b.Shops[i].Column);
        EXPECT_EQ(a.Shops[i].Row, b.Shops[i].Row);
        EXPECT_EQ(a.Shops[i].Name, b.Shops[i].Name);
        sameRecords(a.Shops[i].Units, b.Shops[i].Units);
    }
    EXPECT_EQ(a.WeatherSchedule, b.WeatherSchedule);
    EXPECT_EQ(a.StartViews, b.StartViews);
}

// ---- The layout of the records ----

TEST(MapFileLayout, SectionsAndRecordsLieWhereTheTablesSay) {
    MapFileData d = FullMapData();
    std::vector<uint8_t> b = WriteMapFile(d);

    // Header order, one after the other, starting after the 44-byte header.
    EXPECT_EQ(Offset(b, msGeometry), 44u);
    // The geometry is four 32-bit values (origin x and y, columns, rows) and has no count in
    // front; the exits at 60 have none either, since columns times rows gives their number.
    EXPECT_EQ(Offset(b, msExits), 44u + 16);
    EXPECT_EQ(Offset(b, msUnits), 60u + 6 * 4);
    // The count, then a unit of 222 bytes with two orders of 16 each, then a unit without orders:
    // 4 + 254 + 222 = 480 bytes, so the classes start at 84 + 480 = 564.
    EXPECT_EQ(Offset(b, msClasses), Offset(b, msUnits) + 4 + (222 + 2 * 16) + 222);
    EXPECT_EQ(Offset(b, msLeaders), Offset(b, msClasses) + 4 + 2 * 12);
    EXPECT_EQ(Offset(b, msZones), Offset(b, msLeaders) + 4 + 391);
    EXPECT_EQ(Offset(b, msReserveUnits), Offset(b, msZones) + 4 + 2 * 12);
    // A reserve unit is a battlefield unit without its direction and its order count: 222 - 4 - 4
    // = 214 bytes. Dropping column and row as well gives the 206 bytes of a shop's unit.
    EXPECT_EQ(Offset(b, msReserveLeaders), Offset(b, msReserveUnits) + 4 + 214);
    EXPECT_EQ(Offset(b, msShops), Offset(b, msReserveLeaders) + 4 + 2 * 391);
    EXPECT_EQ(Offset(b, msWeather), Offset(b, msShops) + 4 + (49 + 206) + 49); // the 49 hold the unit count
    EXPECT_EQ(Offset(b, msViews), Offset(b, msWeather) + 4 + 4 * 4);
    EXPECT_EQ(b.size(), Offset(b, msViews) + 4 + 2 * 12);

    // Geometry and exits.
    EXPECT_EQ(I32At(b, 44), -7);
    EXPECT_EQ(I32At(b, 48), 11);
    EXPECT_EQ(I32At(b, 52), 3);
    EXPECT_EQ(I32At(b, 56), 2);
    EXPECT_EQ(I32At(b, 60 + 4 * 4), 36); // row 1, column 1

    // A battlefield unit.
    size_t u = Offset(b, msUnits) + 4;
    EXPECT_EQ(I32At(b, u + 0), 101);  // type number
    EXPECT_EQ(I32At(b, u + 4), 102);  // column, as stored
    EXPECT_EQ(I32At(b, u + 8), 103);  // row
    EXPECT_EQ(I32At(b, u + 12), 104); // direction
    EXPECT_EQ(b[u + 16], 8);          // the name's length, "Unit 100"
    EXPECT_EQ(b[u + 17], 'U');
    // The name takes 33 bytes, one for the length and 32 for the text, so the field after it lies
    // at 16 + 33 = 49.
    EXPECT_EQ(I32At(b, u + 49), 105); // strength
    EXPECT_EQ(I32At(b, u + 57), 106); // sight
    EXPECT_EQ(F32At(b, u + 69), 120.0f);
    EXPECT_EQ(I32At(b, u + 77), 2);
    EXPECT_EQ(b[u + 89], 1);
    EXPECT_EQ(b[u + 90], 2);
    EXPECT_EQ(F32At(b, u + 91), 0.6f);
    EXPECT_EQ(b[u + 95], 3);
    EXPECT_EQ(b[u + 96], 4);
    EXPECT_EQ(F32At(b, u + 101), 1.75f);
    EXPECT_EQ(b[u + 105], 5);
    // The four tables of seven singles follow each other 28 bytes apart: 106, 134, 162 and 190.
    // They end at 218, where the order count stands.
    EXPECT_EQ(F32At(b, u + 106), 10.0f); // shot attack
    EXPECT_EQ(F32At(b, u + 134), 20.0f); // shot defence
    EXPECT_EQ(F32At(b, u + 162), 30.0f); // melee attack
    EXPECT_EQ(F32At(b, u + 190 + 24), 46.0f); // melee defence, entry 6
    EXPECT_EQ(I32At(b, u + 218), 2);     // order count
    EXPECT_EQ(I32At(b, u + 222), 1);     // first order: from-turn, column, row, radius
    // An order is four 32-bit values. Byte 28 of the list is the last value of the second order
    // (16 + 12), which shows that both orders were written in full.
    EXPECT_EQ(I32At(b, u + 222 + 28), 8);
    EXPECT_EQ(I32At(b, u + 254), 201);   // the second unit follows its orders

    // A leader: the common part, then its own fields.
    size_t l = Offset(b, msLeaders) + 4;
    EXPECT_EQ(I32At(b, l + 12), 304);
    EXPECT_EQ(I32At(b, l + 49), 305);
    EXPECT_EQ(b[l + 105], 5);
    // From here a leader's record departs from a unit's: this byte and the four unused ones push
    // the shot attack from 106 to 111, and the later tables move by the same 5 bytes.
    EXPECT_EQ(b[l + 106], 6);                // carry over dead
    EXPECT_EQ(b[l + 107], 1);                // 4 bytes not used
    EXPECT_EQ(F32At(b, l + 111), 10.0f);     // shot attack
    EXPECT_EQ(F32At(b, l + 139), 20.0f);     // shot defence
    EXPECT_EQ(F32At(b, l + 167), 30.0f);     // melee attack
    EXPECT_EQ(F32At(b, l + 195), 40.0f);     // melee defence
    EXPECT_EQ(b[l + 223], 0xAB);             // 12 bytes not used
    EXPECT_EQ(F32At(b, l + 235), 1.1f);      // leader bonus
    EXPECT_EQ(F32At(b, l + 239), 1.2f);      // leader command
    // The last of the 32 bytes, which run from 243 to 274; the field behind it starts at 275.
    EXPECT_EQ(b[l + 274], 0xCD);             // 32 bytes not used
    EXPECT_EQ(F32At(b, l + 275), 1.3f);      // leader charge bonus
    EXPECT_EQ(F32At(b, l + 279), 50.0f);     // leader shot attack
    EXPECT_EQ(F32At(b, l + 307), 60.0f);
    EXPECT_EQ(F32At(b, l + 335), 70.0f);
    // Entry 6 of the last table lies at 387 and takes 4 bytes, which gives the record length of
    // 391 used in the section offsets above.
    EXPECT_EQ(F32At(b, l + 363 + 24), 86.0f); // the record's last value

    // A reserve unit: no direction, so everything after the row lies 4 bytes earlier.
    size_t r = Offset(b, msReserveUnits) + 4;
    EXPECT_EQ(I32At(b, r + 8), 403);
    EXPECT_EQ(b[r + 12], 8);
    EXPECT_EQ(I32At(b, r + 45), 405);
    EXPECT_EQ(F32At(b, r + 186 + 24), 46.0f);

    // A reserve leader keeps its direction.
    EXPECT_EQ(I32At(b, Offset(b, msReserveLeaders) + 4 + 12), 504);

    // A shop and its unit (neither column nor row).
    size_t s = Offset(b, msShops) + 4;
    EXPECT_EQ(I32At(b, s), 9);
    EXPECT_EQ(I32At(b, s + 4), 2);
    EXPECT_EQ(b[s + 12], 6);
    // Number, column and row take 12 bytes and the name 33, so the unit count stands at 45 and
    // closes the 49 bytes of the shop's fixed part.
    EXPECT_EQ(I32At(b, s + 45), 1);
    EXPECT_EQ(I32At(b, s + 49), 701);
    EXPECT_EQ(b[s + 49 + 4], 8);
    // With no column, row or direction the name follows the type number directly, and the strength
    // lies at 4 + 33 = 37.
    EXPECT_EQ(I32At(b, s + 49 + 37), 705);

    EXPECT_EQ(I32At(b, Offset(b, msWeather)), 4);
    EXPECT_EQ(I32At(b, Offset(b, msWeather) + 16), 3);
    // Past the count and the first view of 12 bytes, this is the second value of the second view
    // {2, 3, 1}.
    EXPECT_EQ(I32At(b, Offset(b, msViews) + 4 + 12 + 4), 3);
}

// ---- Reading back ----

TEST(MapFileRoundTrip, WhatIsWrittenReadsBackTheSameBytes) {
    MapFileData d = FullMapData();
    std::vector<uint8_t> b = WriteMapFile(d);
    MapFileData back = ReadMapFile(b);
    ExpectSameData(d, back);
    EXPECT_TRUE(back.Layout.Exact);
    EXPECT_TRUE(back.Layout.IsPlain());
    // The strictest check of the round trip: content and layout together must give the same file
    // again, including bytes that no field's value shows.
    EXPECT_EQ(WriteMapFile(back), b);
    EXPECT_TRUE(std::isnan(back.Units[0].Movement));
    EXPECT_TRUE(std::signbit(back.Units[0].Keepsake));
    EXPECT_EQ(back.Leaders[0].Name.Text().size(), 32u); // a length byte of 40 gives 32
    EXPECT_FALSE(back.Shops[0].Name.IsPlain());
}

TEST(MapFileRoundTrip, SectionsInAnyOrderWithBytesBetweenThem) {
    MapFileData d = FullMapData();
    // Lists the sections by their place in the file, here the views (10) first and the geometry
    // (0) last. The header table keeps its own order; only the offsets in it change.
    d.Layout.Order = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    // A gap belongs to the section it stands in front of. One byte before the views moves them
    // from 44 to 45.
    d.Layout.Gap[msViews] = {0xEE};              // right after the header
    d.Layout.Gap[msShops] = {1, 2, 3};
    d.Layout.Gap[msGeometry] = std::vector<uint8_t>(17, 0x5A);
    d.Layout.Trailer = {0, 0, 0, 9};
    std::vector<uint8_t> b = WriteMapFile(d);
    EXPECT_EQ(Offset(b, msViews), 45u);
    EXPECT_LT(Offset(b, msGeometry), b.size());
    EXPECT_GT(Offset(b, msGeometry), Offset(b, msExits));

    MapFileData back = ReadMapFile(b);
    ExpectSameData(d, back);
    EXPECT_EQ(back.Layout.Order, d.Layout.Order);
    EXPECT_EQ(back.Layout.Gap, d.Layout.Gap);
    EXPECT_EQ(back.Layout.Trailer, d.Layout.Trailer);
    EXPECT_FALSE(back.Layout.IsPlain());
    EXPECT_EQ(WriteMapFile(back), b);
}

TEST(MapFileRoundTrip, SectionsThatShareBytesAreReadAndWrittenApart) {
    MapFileData d = MakeMapData(2, 2); // every list empty: a count of 0 each
    std::vector<uint8_t> b = WriteMapFile(d);
    PutI32(b, 4 * msViews, int32_t(Offset(b, msWeather))); // both read the same count
    MapFileData back = ReadMapFile(b);
    EXPECT_FALSE(back.Layout.Exact);
    EXPECT_TRUE(back.WeatherSchedule.empty());
    std::vector<uint8_t> again = WriteMapFile(back);
    // The views' old count is still in the changed file, but no offset leads to it. Reading drops
    // those four bytes instead of keeping them as a trailer, so the size stays at 44 + 16 + 16 + 9
    // * 4 = 112.
    EXPECT_EQ(again.size(), b.size()); // the views have their own count again
    ExpectSameData(back, ReadMapFile(again));
    EXPECT_TRUE(ReadMapFile(again).Layout.Exact);

    // A section that starts inside another: the zone list reads OriginX (0) as its count.
    b = WriteMapFile(d);
    PutI32(b, 4 * msZones, 44);
    back = ReadMapFile(b);
    EXPECT_FALSE(back.Layout.Exact);
    EXPECT_TRUE(back.Zones.empty());
}

TEST(MapFileRoundTrip, OnlyTheAskedSectionsAreRead) {
    MapFileData d = FullMapData();
    std::vector<uint8_t> b = WriteMapFile(d);
    PutI32(b, Offset(b, msShops), INT32_MAX); // a broken shops section
    EXPECT_THROW(ReadMapFile(b), EMapFileError);
    // The shops are not asked for, so their broken count is never looked at. This is what lets a
    // caller that needs only the grid read a file whose other lists are damaged.
    MapFileData part = ReadMapFile(b, MapSectionBit(msExits) | MapSectionBit(msZones));
    EXPECT_EQ(part.Columns, 3); // the exits bring the geometry with them
    EXPECT_EQ(part.Exits, d.Exits);
    EXPECT_EQ(part.Zones, d.Zones);
    // Sections that were not asked for stay empty, although the file holds two units and two
    // classes. Such a result is only a part of the file.
    EXPECT_TRUE(part.Units.empty());
    EXPECT_TRUE(part.Classes.empty());
}

TEST(MapFileWriter, RefusesDataThatCannotBeAMapFile) {
    MapFileData d = MakeMapData(2, 2);
    // Three exits for a 2 x 2 grid. The file stores no exit count, so a list of the wrong length
    // would shift what a reader takes for the next section.
    d.Exits.pop_back();
    EXPECT_THROW(WriteMapFile(d), EMapFileError);
    // The first element is spelled as a pair so that the list's type can be deduced; the other
    // braces follow it. The sizes 0 and 1025 lie just outside the range 1 to 1024.
    for (auto [c, r] : {std::pair{0, 1}, {1, 0}, {1025, 1}, {1, 1025}, {-1, 5}}) {
        MapFileData g = MakeMapData(1, 1);
        g.Columns = c;
        g.Rows = r;
        EXPECT_THROW(WriteMapFile(g), EMapFileError);
    }
    // An order that is not every section once falls back to the header order.
    d = MakeMapData(2, 2);
    // Section 0 appears twice and section 1 not at all; used as it stands, this order would leave
    // the exits without a place in the file.
    d.Layout.Order = {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(ReadMapFile(WriteMapFile(d)).Layout.IsPlain());
}

// ---- Hostile files ----

TEST(MapFileHostile, BrokenFilesAreRefusedWithoutReadingOutside) {
    const std::vector<uint8_t> good = WriteMapFile(FullMapData());
    // Offsets come from the intact file, so a case can still find its section after it has changed
    // other bytes.
    auto at = [&](TMapSection s) { return Offset(good, s); };
    struct TCase {
        const char* What;
        std::function<void(std::vector<uint8_t>&)> Break;
        int Code;
    };
    // Data that run past the end give ioReadBeyondEnd, a grid outside 1 to 1024 gives
    // ioInvalidFormat. Bytes 52 and 56 are columns and rows. A 1000 x 1000 grid is within the
    // limits, but its exits need 4,000,000 bytes, so it fails on length. The huge counts also
    // probe the size arithmetic: 0x7FFFFFF0 classes of 12 bytes come to -192 in 32 bits, which a
    // plain comparison with the file size would let through.
    const TCase cases[] = {
        {"shorter than the header", [](auto& b) { b.resize(43); }, ioReadBeyondEnd},
        {"empty", [](auto& b) { b.clear(); }, ioReadBeyondEnd},
        {"negative offset", [](auto& b) { PutI32(b, 0, -4); }, ioReadBeyondEnd},
        {"offset at the end", [&](auto& b) { PutI32(b, 4 * msExits, int32_t(b.size())); }, ioReadBeyondEnd},
        {"offset far beyond", [](auto& b) { PutI32(b, 4 * msViews, INT32_MAX); }, ioReadBeyondEnd},
        {"no columns", [](auto& b) { PutI32(b, 52, 0); }, ioInvalidFormat},
        {"negative columns", [](auto& b) { PutI32(b, 52, -3); }, ioInvalidFormat},
        {"huge columns", [](auto& b) { PutI32(b, 52, INT32_MAX); }, ioInvalidFormat},
        {"too many columns", [](auto& b) { PutI32(b, 52, 1025); }, ioInvalidFormat},
        {"negative rows", [](auto& b) { PutI32(b, 56, INT32_MIN); }, ioInvalidFormat},
        {"too many rows", [](auto& b) { PutI32(b, 56, 1025); }, ioInvalidFormat},
        {"exits beyond the end", [](auto& b) { PutI32(b, 52, 1000), PutI32(b, 56, 1000); }, ioReadBeyondEnd},
        {"huge unit count", [&](auto& b) { PutI32(b, at(msUnits), INT32_MAX); }, ioReadBeyondEnd},
        {"huge order count", [&](auto& b) { PutI32(b, at(msUnits) + 4 + 218, INT32_MAX); }, ioReadBeyondEnd},
        {"huge class count", [&](auto& b) { PutI32(b, at(msClasses), 0x7FFFFFF0); }, ioReadBeyondEnd},
        {"huge leader count", [&](auto& b) { PutI32(b, at(msLeaders), 1000000); }, ioReadBeyondEnd},
        {"huge zone count", [&](auto& b) { PutI32(b, at(msZones), 400000000); }, ioReadBeyondEnd},
        {"huge reserve count", [&](auto& b) { PutI32(b, at(msReserveUnits), 99999); }, ioReadBeyondEnd},
        {"huge shop count", [&](auto& b) { PutI32(b, at(msShops), INT32_MAX); }, ioReadBeyondEnd},
        {"huge shop unit count", [&](auto& b) { PutI32(b, at(msShops) + 4 + 45, INT32_MAX); }, ioReadBeyondEnd},
        {"huge schedule", [&](auto& b) { PutI32(b, at(msWeather), INT32_MAX); }, ioReadBeyondEnd},
        {"views cut short", [](auto& b) { b.pop_back(); }, ioReadBeyondEnd},
        {"geometry at the very end", [](auto& b) { PutI32(b, 0, int32_t(b.size()) - 8); }, ioReadBeyondEnd},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<uint8_t> b = good;
        c.Break(b);
        try {
            ReadMapFile(b);
            // Reached only when the file was accepted. An exception of another type is not caught
            // below, so it fails the test too.
            ADD_FAILURE() << "read";
        } catch (const EMapFileError& e) {
            EXPECT_EQ(e.ErrorCode, c.Code) << e.what();
            // rfind with position 0 can match only at the start, so this asks whether the message
            // begins with the prefix.
            EXPECT_EQ(std::string(e.what()).rfind("Map file: ", 0), 0u) << e.what();
        }
    }
}

TEST(MapFileCounts, ACountBelowZeroMeansNoRecords) {
    const MapFileData full = FullMapData();
    const std::vector<uint8_t> good = WriteMapFile(full);
    auto at = [&](TMapSection s) { return Offset(good, s); };
    // The second unit has no orders and the second shop no units.
    const size_t secondUnitOrders = at(msUnits) + 4 + (MapUnitRecordSize + 2 * MapOrderRecordSize) + 218;
    const size_t secondShopUnits = at(msShops) + 4 + (MapShopRecordSize + MapShopUnitRecordSize) + 45;
    // These confirm that the computed positions hit the two zero counts. If FullMapData changed,
    // the last two cases would otherwise overwrite some other field.
    ASSERT_EQ(I32At(good, secondUnitOrders), 0);
    ASSERT_EQ(I32At(good, secondShopUnits), 0);
    // Every section of the file holds records, which a count below 0 leaves unread.
    struct TCase {
        const char* What;
        size_t At;
        int32_t Count;
        std::function<void(MapFileData&)> Expect; // what the file then holds
    };
    const TCase cases[] = {
        {"units", at(msUnits), -1, [](MapFileData& d) { d.Units.clear(); }},
        {"classes", at(msClasses), INT32_MIN, [](MapFileData& d) { d.Classes.clear(); }},
        {"leaders", at(msLeaders), -2, [](MapFileData& d) { d.Leaders.clear(); }},
        {"zones", at(msZones), -1, [](MapFileData& d) { d.Zones.clear(); }},
        {"reserve units", at(msReserveUnits), -1, [](MapFileData& d) { d.ReserveUnits.clear(); }},
        {"reserve leaders", at(msReserveLeaders), INT32_MIN, [](MapFileData& d) { d.ReserveLeaders.clear(); }},
        {"shops", at(msShops), -9, [](MapFileData& d) { d.Shops.clear(); }},
        {"weather", at(msWeather), -4, [](MapFileData& d) { d.WeatherSchedule.clear(); }},
        {"views", at(msViews), -1, [](MapFileData& d) { d.StartViews.clear(); }},
        {"orders", secondUnitOrders, -2, [](MapFileData&) {}},
        {"shop units", secondShopUnits, INT32_MIN, [](MapFileData&) {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<uint8_t> b = good;
        // Only the count changes. The records behind it stay in the file as bytes that belong to
        // no section, yet the sections after them are still found through the header.
        PutI32(b, c.At, c.Count);
        MapFileData want = full;
        c.Expect(want);
        MapFileData back;
        // The result is declared outside because the macro puts its statement in a scope of its
        // own.
        ASSERT_NO_THROW(back = ReadMapFile(b));
        ExpectSameData(want, back);
        // Written again, the section counts what it holds; that file is exact.
        EXPECT_FALSE(back.Layout.Exact);
        const std::vector<uint8_t> again = WriteMapFile(back);
        const MapFileData reread = ReadMapFile(again);
        ExpectSameData(want, reread);
        EXPECT_TRUE(reread.Layout.Exact);
        EXPECT_EQ(WriteMapFile(reread), again);
    }
}

TEST(MapFileHostile, EveryCutOfAFileIsRefused) {
    const std::vector<uint8_t> good = WriteMapFile(FullMapData());
    // The views end the file, so even the longest cut, one byte short, takes a byte from the last
    // view. The shortest ones, below 44 bytes, end inside the header.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(ReadMapFile(cut), EMapFileError) << n << " bytes";
    }
}

// ---- TMap's second load stage ----

class MapFileLoad : public MapTest {};

TEST_F(MapFileLoad, GeometryExitsAndOneBasedLists) {
    MapFileData d = MakeMapData(4, 3);
    d.OriginX = 30;
    d.OriginY = -12;
    // Each hex gets its own number from 0 to 11, so a grid read by columns instead of rows would
    // show.
    for (size_t i = 0; i < d.Exits.size(); ++i) d.Exits[i] = int32_t(i);
    // Entries are class, column, row, counted from 1. Hex (1, 0) is named twice, first with class
    // 1 and then with class 5.
    d.Classes = {{3, 1, 1}, {2, 4, 3}, {1, 2, 1}, {5, 2, 1}}; // a later entry wins
    d.Zones = {{2, 4, 3}, {1, 1, 2}};
    d.Units = {AsKind(NumberedRecord(1), MapRecordKind::Unit)}; // not TMap's business
    WriteMap(MapFolder + "Bitwa.map", d);

    // The map is first put into a used state, so the checks at the end can tell values that
    // loading sets from values that were there already.
    Map.MusicDelay = 2500;
    Map.BriefingDone = true;
    Map.ShowSight = false;
    MakeGrid(Map, 2, 2);
    // Keeps a copy of the 2 x 2 grid, which would not fit the 4 x 3 grid about to be loaded.
    Map.SaveHexes();
    Map.LoadMapFile("Bitwa.map");
    EXPECT_EQ(Map.GetColumns(), 4);
    EXPECT_EQ(Map.GetRows(), 3);
    EXPECT_EQ(Map.OriginX, 30);
    // The centre of hex (0, 0) lies 24 pixels right of and below the origin: 30 + 24 = 54 and -12
    // + 24 = 12.
    EXPECT_EQ(Map.HexCentreX(0, 0), 54);
    EXPECT_EQ(Map.HexCentreY(0, 0), 12);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << c << "," << r);
            MapHexType h = Map.GetHex(c, r);
            EXPECT_EQ(h.Exits, r * 4 + c); // row 0 first, column 0 first within a row
            EXPECT_EQ(h.Unit, -1);
            EXPECT_EQ(h.Leader, -1);
            EXPECT_EQ(h.Mark, 0);
        }
    EXPECT_EQ(Map.GetHex(0, 0).ClassIndex, 3); // entry (3, 1, 1): hex (0, 0)
    EXPECT_EQ(Map.GetHex(3, 2).ClassIndex, 2);
    EXPECT_EQ(Map.GetHex(1, 0).ClassIndex, 5);
    EXPECT_EQ(Map.GetHex(2, 2).ClassIndex, 0);
    EXPECT_EQ(Map.GetHex(3, 2).Zone, 2);
    EXPECT_EQ(Map.GetHex(0, 1).Zone, 1);
    EXPECT_EQ(Map.GetHex(0, 0).Zone, 0);

    EXPECT_TRUE(Map.GetRedrawMap());
    EXPECT_FALSE(Map.GetBriefingDone());
    EXPECT_EQ(Map.BriefingPos, 0);
    EXPECT_EQ(Map.MusicCountdown, 2500);
    EXPECT_TRUE(Map.GetShowSight());
    EXPECT_TRUE(Map.SavedHexes.empty()); // a copy of the old grid is dropped
}

TEST_F(MapFileLoad, EntriesOffTheGridAreLeftOutAndLogged) {
    MapFileData d = MakeMapData(4, 3);
    // Six entries miss the 4 x 3 grid: column 0, column 5, row 4, each coordinate at INT32_MIN,
    // and one with both below zero, which counts once. Taking 1 from INT32_MIN before the range
    // check would overflow. The last entry names the far corner, hex (3, 2).
    d.Classes = {{1, 0, 1}, {1, 5, 1}, {1, 1, 4}, {1, INT32_MIN, 1}, {1, 1, INT32_MIN}, {1, -3, -3}, {7, 4, 3}};
    d.Zones = {{1, 0, 0}, {2, 1, 1}};
    WriteMap(MapFolder + "Poza.map", d);
    Map.LoadMapFile("Poza.map");
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(Map.GetHex(c, r).ClassIndex, c == 3 && r == 2 ? 7 : 0) << c << "," << r;
    EXPECT_EQ(Map.GetHex(0, 0).Zone, 2);
    std::string log = LogText();
    EXPECT_NE(log.find("6 class list entries"), std::string::npos) << log;
    EXPECT_NE(log.find("1 zone list entries"), std::string::npos) << log;
    // Class 7 is not in the battle's list (only class 0): kept, and read as class 0.
    EXPECT_NE(log.find("1 hexes name a class"), std::string::npos) << log;
    EXPECT_EQ(Map.GetHexClass(3, 2).MoveCost, 1.0f);
}

TEST_F(MapFileLoad, AUserBattleReadsFromTheUserFolder) {
    // The same name lies in both folders, and the row count, 5 or 6, tells which file was read.
    WriteMap(UserFolder + "Moja.map", MakeMapData(2, 5));
    WriteMap(MapFolder + "Moja.map", MakeMapData(6, 6));
    UserBattle = true;
    Map.LoadMapFile("Moja.map");
    EXPECT_EQ(Map.GetRows(), 5);
    UserBattle = false;
    Map.LoadMapFile("Moja.map");
    EXPECT_EQ(Map.GetRows(), 6);
}

TEST_F(MapFileLoad, ARefusedFileLeavesTheGridAsItWas) {
    WriteMap(MapFolder + "Dobra.map", MakeMapData(5, 4));
    Map.LoadMapFile("Dobra.map");
    // A unit on the map marks the old grid; it would be gone if the hexes were rebuilt before the
    // new file had passed its checks.
    Map.SetHexUnit(1, 1, 3);

    std::vector<uint8_t> bad = WriteMapFile(MakeMapData(2, 2));
    PutI32(bad, 52, -2);
    WriteBytes(MapFolder + "Zla.map", bad);
    try {
        Map.LoadMapFile("Zla.map");
        ADD_FAILURE() << "loaded";
    } catch (const EMapFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Zla.map"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Map.GetColumns(), 5);
    EXPECT_EQ(Map.Hexes.size(), 20u);
    EXPECT_EQ(Map.GetHexUnit(1, 1), 3);

    // A file that is not there raises an error while it is being opened, before any content is
    // read, and it too must leave the grid alone.
    EXPECT_THROW(Map.LoadMapFile("Brak.map"), EInOutError);
    EXPECT_EQ(Map.GetColumns(), 5);
}

TEST_F(MapFileLoad, BrokenUnitSectionsDoNotConcernTheGrid) {
    std::vector<uint8_t> b = WriteMapFile(MakeMapData(3, 3));
    // Both offsets point outside the file, which a full read refuses. Loading the grid succeeds
    // because it asks for neither section.
    PutI32(b, 4 * msShops, INT32_MAX);
    PutI32(b, 4 * msUnits, -1);
    WriteBytes(MapFolder + "Teren.map", b);
    Map.LoadMapFile("Teren.map");
    EXPECT_EQ(Map.GetColumns(), 3);
}

TEST_F(MapFileLoad, WaterSpotsAreHexesSurroundedByWater) {
    MapFileData d = MakeMapData(4, 3);
    // The loops count from 1, as the class list does, so the hex left out is (3, 0) on the grid.
    for (int32_t r = 1; r <= 3; ++r)
        for (int32_t c = 1; c <= 4; ++c)
            if (!(c == 4 && r == 1)) d.Classes.push_back({2, c, r}); // all water but the top-right hex
    WriteMap(MapFolder + "Jezioro.map", d);
    Map.LoadMapFile("Jezioro.map");
    // Columns outer, rows inner; clamped neighbours count, so border hexes can be spots.
    using P = std::pair<int32_t, int32_t>;
    // The dry hex (3, 0) rules out itself and its neighbours (2, 0), (2, 1) and (3, 1). Row 1 is
    // shifted half a hex to the right, which is why two of its hexes touch (3, 0). The order of
    // the pairs is part of the comparison.
    EXPECT_EQ(Map.WaterSpotHexes(2),
              (std::vector<P>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {3, 2}}));
    EXPECT_TRUE(Map.WaterSpotHexes(1).empty());
}

} // namespace
