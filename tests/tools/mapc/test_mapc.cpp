// mapc: map files written by the engine's writer decompile and compile back to the same
// bytes, whatever they hold; texts compile and decompile back to texts that compile the
// same; the example of docs/making-a-battle.md compiles; broken texts are refused with
// their line numbers, hostile map files with a message; and the program's commands.
#include "MapText.h"
#include "TempFolder.h"

#include "battlefield/MapFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <functional>
#include <sys/wait.h>

namespace {

// Copies the bit pattern unchanged, so a test can build NaNs with a chosen payload, which no float
// literal spells. The cases use it for 0x7FC0BEEF and 0xFF800001.
float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Fills the identity, the place and a few numbers. Fields not set here keep the defaults of
// MapUnitRecord, and the text expected of SmallMap relies on that: it shows the values set here
// and leaves the untouched ones out. A new value set here changes the strings looked for in
// TheTextShowsTheGridRowsShiftedAndTheValues.
MapUnitRecord Record(int32_t type, int32_t column, int32_t row, const std::string& name) {
    MapUnitRecord u;
    u.TypeNumber = type;
    u.Column = column;
    u.Row = row;
    // SetText takes the name as code page 1250 bytes, not UTF-8; the conversion belongs to the
    // text form of the map.
    u.Name.SetText(name);
    u.Strength = 40;
    u.Movement = 4.5f;
    u.Morale = 0.8f;
    u.MeleeAttack = {1, 1.5f, 2, 2.5f, 3, 0.9f, 1.1f};
    return u;
}

// A small map with something in every section.
MapFileData SmallMap() {
    // The tests below lean on the exact contents: the round-trip cases index into Units[0],
    // Units[1], Classes[3], Zones[2], Leaders[0] and ReserveLeaders[0], and the text test spells
    // out many of the values. Removing an entry would send those indexes past the end.
    MapFileData d;
    d.Columns = 4;
    d.Rows = 3;
    d.OriginX = 12;
    d.OriginY = -30;
    // One entry for each of the 4 x 3 hexes, row after row, so index = (row - 1) * 4 + (column -
    // 1). Index 11 is column 4 of row 3, and index 5 is column 2 of row 2, which the text shows as
    // 1.15. The size must follow Columns and Rows if they change.
    d.Exits.assign(12, 63);
    d.Exits[11] = 0;
    d.Exits[5] = 0x15;
    // Each entry is value, column, row, with columns and rows counted from 1. The entries stand in
    // reading order, row by row, which is what lets the grid of the text stand for them; lists in
    // another order need the explicit classlist and zonelist, as two of the round-trip cases
    // check.
    d.Classes = {{1, 1, 1}, {2, 4, 1}, {1, 2, 2}, {3, 4, 3}};
    d.Zones = {{1, 1, 1}, {1, 2, 1}, {2, 4, 3}};
    MapUnitRecord unit = Record(3, 1, 1, "Rycerze");
    unit.Direction = 2;
    // The numbers are from, column, row and radius: the first order comes out as "order from=1
    // hex=2,2 radius=1".
    unit.Orders = {{1, 2, 2, 1}, {4, 4, 3, 0}};
    MapUnitRecord archers = Record(12, 4, 2, "\xA3u\x9Cnicy"); // code page 1250 letters
    archers.Direction = 5;
    archers.ShootingRange = 6;
    archers.CanShootBack = 1;
    d.Units = {unit, archers};
    MapUnitRecord leader = Record(1, 1, 1, "Jan");
    leader.Direction = 2;
    leader.LeaderBonus = 1.2f;
    leader.LeaderShotDefence = {1, 1, 1, 1, 1, 0.5f, 2};
    leader.CarryOverDead = 1;
    d.Leaders = {leader};
    d.ReserveUnits = {Record(2, 1, 1, "Piechota")};
    MapUnitRecord reserveLeader = Record(2, 2, 1, "Zawisza");
    reserveLeader.Direction = 4;
    d.ReserveLeaders = {reserveLeader};
    MapShop shop;
    shop.ShopId = 1;
    shop.Column = 1;
    shop.Row = 2;
    shop.Name.SetText("Ob\xF3z");
    // Column and row stay 0 because a shopunit has no hex in the text: the field is refused there.
    shop.Units = {Record(5, 0, 0, "Konni"), Record(6, 0, 0, "Kusznicy")};
    d.Shops = {shop};
    d.WeatherSchedule = {1, 1, 2, 3};
    // Side, column, row: the second one reads "view side=2 hex=4,3" in the text.
    d.StartViews = {{1, 1, 1}, {2, 4, 3}};
    return d;
}

// Decompile, then compile: the bytes come back.
void ExpectBytesRoundTrip(const std::vector<uint8_t>& bytes) {
    // Starts from bytes rather than from a MapFileData, so that the layout, the gaps and the
    // trailer are those the reader found in a file.
    MapFileData read = ReadMapFile(bytes);
    std::string text = MapToText(read);
    MapFileData compiled;
    std::vector<std::string> errors;
    // A failed ASSERT returns from this helper alone, and the calling test goes on with its next
    // case. The first error is looked up only if there is one.
    ASSERT_TRUE(TextToMap(text, compiled, errors)) << (errors.empty() ? "" : errors[0]) << "\n" << text;
    std::vector<uint8_t> again = WriteMapFile(compiled);
    // Bytes are compared, not records: a NaN is unequal to itself and -0 equals 0, so comparing
    // floats by value would fail on correct results and pass over a lost sign.
    EXPECT_EQ(again, bytes) << text;
    // And the text of the compiled file is the same text.
    EXPECT_EQ(MapToText(ReadMapFile(again)), text);
}

// Each case bends the small map in one way that a plain grid and field list might lose, writes it
// with the engine's writer and sends the bytes through ExpectBytesRoundTrip. A new oddity of the
// format needs one more entry in the table.
TEST(MapcRoundTrip, MapFilesComeBackByteForByte) {
    struct TCase {
        const char* What;
        std::function<void(MapFileData&)> Change;
    };
    const TCase cases[] = {
        {"a small map", [](MapFileData&) {}},
        {"empty lists", [](MapFileData& d) { d = MapFileData{}, d.Columns = 1, d.Rows = 1, d.Exits = {63}; }},
        {"exits beyond 3F and negative", [](MapFileData& d) { d.Exits[0] = 0x140, d.Exits[1] = -1, d.Exits[2] = 0x80000000; }},
        {"class list out of reading order", [](MapFileData& d) { std::swap(d.Classes[0], d.Classes[3]); }},
        {"class list entry repeated", [](MapFileData& d) { d.Classes.push_back({5, 1, 1}); }},
        {"class list entries off the grid and of value 0",
         [](MapFileData& d) { d.Classes.push_back({4, 0, 1}), d.Classes.push_back({4, 9, 9}), d.Classes.push_back({0, 2, 3}); }},
        {"negative classes and zones", [](MapFileData& d) { d.Classes[1].Value = -7, d.Zones[0].Value = -1; }},
        {"zone list out of order", [](MapFileData& d) { std::swap(d.Zones[0], d.Zones[2]); }},
        {"sections in another order with bytes between them",
         [](MapFileData& d) {
             // A permutation of the eleven section numbers 0 to 10, each named once. The text form
             // has the same rule: a layout with ten names or with a repeated one is refused.
             d.Layout.Order = {2, 0, 1, 10, 9, 8, 7, 6, 5, 4, 3};
             // Gap is indexed by section, so these bytes go with the geometry wherever the order
             // above puts it.
             d.Layout.Gap[msGeometry] = {0, 1, 2, 0xFF};
             d.Layout.Gap[msUnits] = std::vector<uint8_t>(70, 0xA5); // more than one line of bytes
             d.Layout.Trailer = {7};
         }},
        {"a trailer alone", [](MapFileData& d) { d.Layout.Trailer = {0, 0}; }},
        {"names with bytes after their text",
         [](MapFileData& d) {
             // Byte 0 of a name is its length and the text follows. "Rycerze" fills bytes 1 to 7,
             // so byte 30 lies past the text, where a plain name= could not show it; nameraw can.
             d.Units[0].Name.Bytes[30] = 0x41;
             d.Shops[0].Name.Bytes[0] = 200; // a length beyond the field
         }},
        {"names with quotes, backslashes, control and unassigned bytes",
         [](MapFileData& d) {
             // Each character here strains the quoting: the quote and the backslash need an
             // escape, the space would split the field, # opens a comment elsewhere, 0x01 is a
             // control byte and 0x81 has no character in code page 1250.
             d.Units[0].Name.SetText("a\"b\\c\x01\x81\xA0#d e");
             d.Leaders[0].Name.SetText("");
         }},
        {"floats that are not plain numbers",
         [](MapFileData& d) {
             // A quiet NaN with a payload: printed as a bare "nan" it would lose the low bits
             // BEEF, so the text carries the bits in hex after "nan:".
             d.Units[0].Movement = FromBits(0x7FC0BEEFu);
             d.Units[0].Morale = FromBits(0xFF800001u); // a signalling NaN, sign set
             // Equal to 0 in a comparison, so a test by value cannot tell it from a field that was
             // left at zero; the sign bit alone makes the difference.
             d.Units[0].Keepsake = -0.0f;
             d.Units[1].Price = std::numeric_limits<float>::infinity();
             d.Units[1].Readiness = 1e-45f; // a denormal
             // 0.1 has no exact binary form, so the text must give enough digits to lead back to
             // the same float.
             d.Units[1].ChargeBonus = 0.1f;
             d.Units[1].ShotAttack[3] = 3.4028235e38f;
         }},
        {"leader bytes the game does not use",
         [](MapFileData& d) {
             // These fields have no meaning for the game but are part of the record, so their
             // bytes must survive as well.
             d.Leaders[0].Unused107 = {1, 2, 3, 4};
             d.Leaders[0].Unused223.fill(0xEE);
             d.ReserveLeaders[0].Unused243[31] = 9;
         }},
        {"extreme integers",
         [](MapFileData& d) {
             // The ends of the 32-bit range. INT32_MIN is the delicate one: its magnitude does not
             // fit an int32_t, so neither printing nor parsing may negate it in that type.
             d.OriginX = INT32_MIN;
             d.Units[0].Column = INT32_MAX;
             d.Units[0].Orders[0].Radius = INT32_MIN;
             d.WeatherSchedule = {INT32_MAX, -1, 0};
             d.StartViews[0].Value = INT32_MIN;
             d.Shops[0].ShopId = -5;
             // The largest value of a byte field; 256 is refused, as the table of broken texts
             // checks for charge.
             d.Units[1].CanShootBack = 255;
         }},
        {"the largest grid", [](MapFileData& d) { d = MapFileData{}, d.Columns = 1024, d.Rows = 3, d.Exits.assign(3072, 7); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh map for each case, so that no change carries over into the next.
        MapFileData d = SmallMap();
        c.Change(d);
        ExpectBytesRoundTrip(WriteMapFile(d));
    }
}

// Two sections that share bytes in the file cannot be given back as they were: the text describes
// each by itself. The contents must survive and the sharing is reported, so this test compares
// what is read, not the bytes.
TEST(MapcRoundTrip, OverlappingSectionsCompileApartWithAWarning) {
    MapFileData d = SmallMap();
    // With no schedule, the first four bytes of its section are a count of 0. The starting views,
    // once sent to the same place, read that count and come out empty instead of as the two of
    // SmallMap.
    d.WeatherSchedule.clear();
    std::vector<uint8_t> b = WriteMapFile(d);
    // The starting views read the weather schedule's place: a count of 0.
    std::memcpy(b.data() + 40, b.data() + 36, 4);
    MapFileData read = ReadMapFile(b);
    std::vector<std::string> warnings;
    std::string text = MapToText(read, &warnings);
    ASSERT_EQ(warnings.size(), 1u);
    MapFileData compiled;
    std::vector<std::string> errors;
    ASSERT_TRUE(TextToMap(text, compiled, errors));
    std::vector<uint8_t> apart = WriteMapFile(compiled);
    MapFileData again = ReadMapFile(apart);
    // The file compiled from the text no longer has the overlap, so its layout can be reproduced
    // exactly.
    EXPECT_TRUE(again.Layout.Exact);
    EXPECT_TRUE(again.StartViews.empty());
    EXPECT_TRUE(again.WeatherSchedule.empty());
    EXPECT_EQ(again.Units.size(), 2u);
}

TEST(MapcRoundTrip, TheTextShowsTheGridRowsShiftedAndTheValues) {
    // The map goes through the writer and the reader first, so the text is made from a map as it
    // comes out of a file.
    std::string text = MapToText(ReadMapFile(WriteMapFile(SmallMap())));
    EXPECT_NE(text.find("size 4 3"), std::string::npos);
    // A cell is class.exits, the exits in hex and the class 0 where the class list has no entry.
    // Row 2 is indented by three more spaces than rows 1 and 3. The last cell, 3.00, joins class 3
    // at column 4 row 3 with the exits of 0 at index 11.
    EXPECT_NE(text.find("terrain\n  1.3F 0.3F 0.3F 2.3F\n     0.3F 1.15 0.3F 0.3F\n  0.3F 0.3F 0.3F 3.00\nend"),
              std::string::npos)
        << text;
    // The same shift of row 2, with a dot for a hex that the zone list does not name.
    EXPECT_NE(text.find("zones\n   1  1  .  .\n     .  .  .  .\n   .  .  .  2\nend"), std::string::npos) << text;
    // The order follows directly on the last attack number, which also proves that fields left at
    // their defaults are not written.
    EXPECT_NE(text.find("unit type=3 hex=1,1 dir=2 name=\"Rycerze\" strength=40 movement=4.5 morale=0.8 "
                        "meleeattack=1,1.5,2,2.5,3,0.9,1.1\n  order from=1 hex=2,2 radius=1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("name=\"\xC5\x81u\xC5\x9Bnicy\""), std::string::npos); // UTF-8 of code page 1250
    EXPECT_NE(text.find("leader type=1 hex=1,1 dir=2 name=\"Jan\""), std::string::npos);
    EXPECT_NE(text.find("carryoverdead=1"), std::string::npos);
    EXPECT_NE(text.find("reserveunit type=2 hex=1,1 name=\"Piechota\""), std::string::npos);
    EXPECT_NE(text.find("reserveleader type=2 hex=2,1 dir=4"), std::string::npos);
    EXPECT_NE(text.find("shop id=1 hex=1,2 name=\"Ob\xC3\xB3z\"\n  shopunit type=5 name=\"Konni\""), std::string::npos);
    EXPECT_NE(text.find("weather 1 1 2 3"), std::string::npos);
    EXPECT_NE(text.find("view side=2 hex=4,3"), std::string::npos);
    // Nothing of the exact-only spellings for an ordinary map.
    for (const char* word : {"classlist", "zonelist", "layout", "gap", "trailer", "nameraw", "unused", "nan:"})
        EXPECT_EQ(text.find(word), std::string::npos) << word;
}

std::string DocumentExample() {
    std::vector<uint8_t> bytes = TTempFolder::Read(DOCS_DIR "/making-a-battle.md");
    std::string doc(bytes.begin(), bytes.end());
    // The fence must be followed directly by a line starting with "origin", which tells this
    // example from other code blocks in the document. An example opening with another statement
    // would not be found, and the test would fail on the empty text.
    size_t start = doc.find("```\norigin");
    // The search starts behind the three backticks of the opening fence, or it would find that
    // fence again. If the first search failed, start + 3 wraps round to 2; the result does not
    // matter then, since the check below looks at start too.
    size_t end = doc.find("```", start + 3);
    if (start == std::string::npos || end == std::string::npos) return {};
    // Skips four characters, the three backticks and the newline, so the text begins at "origin"
    // and ends before the closing fence.
    return doc.substr(start + 4, end - start - 4);
}

// Ties the document to the compiler: the values below are those of the published example, so a
// change to it there has to be followed here.
TEST(MapcText, TheDocumentsExampleCompilesAndComesBack) {
    std::string text = DocumentExample();
    ASSERT_FALSE(text.empty());
    MapFileData d;
    std::vector<std::string> errors;
    ASSERT_TRUE(TextToMap(text, d, errors)) << errors[0];
    EXPECT_EQ(d.Columns, 4);
    EXPECT_EQ(d.Exits[11], 0);
    EXPECT_EQ(d.Classes, (std::vector<MapHexValue>{{1, 1, 1}, {1, 2, 1}, {1, 1, 2}, {2, 4, 2}, {2, 3, 3}, {2, 4, 3}}));
    EXPECT_EQ(d.Zones.size(), 6u);
    ASSERT_EQ(d.Units.size(), 2u);
    // The document is UTF-8, the record holds code page 1250: the first letter has become the
    // single byte A3.
    EXPECT_EQ(d.Units[1].Name.Text(), "\xA3ucznicy");
    EXPECT_EQ(d.Units[1].Orders.size(), 1u);
    // Exact equality is meant: the parsed number must be the very float that the compiler gives
    // for the literal 1.1f.
    EXPECT_EQ(d.Units[0].MeleeAttack[6], 1.1f);
    EXPECT_EQ(d.Leaders[0].LeaderBonus, 1.2f);
    EXPECT_EQ(d.Shops[0].Units[0].Price, 300.0f);
    EXPECT_EQ(d.WeatherSchedule, (std::vector<int32_t>{1, 1, 2}));
    ExpectBytesRoundTrip(WriteMapFile(d));
}

TEST(MapcText, ExactSpellingsAreRead) {
    // Eight digits and 58 zeros make 66 hex digits, the 33 bytes of a name field: the length and
    // 32 characters.
    const std::string nameraw = "03414243" + std::string(58, '0'); // length 3, "ABC"
    // One text using the spellings that an ordinary map does not need. The classlist has to agree
    // with the grid, so its first entry repeats class 1 at column 2 row 1; the second, at 9,9,
    // lies off the 2 x 1 grid and could not be shown there. The escapes in the leader's name
    // belong to the map text, since the raw string passes the backslashes on as they stand.
    const std::string text = R"(size 2 1
terrain
 0.3F 1.FFFFFFFF
end
classlist
 1 2 1
 5 9 9
end
zonelist
 0 1 1
end
unit type=1 hex=1,1 dir=1 nameraw=)" + nameraw + R"( movement=nan:7FC00001 morale=-0
leader type=1 hex=1,1 dir=1 name="\"q\\\xB9" unused107=01020304
layout views weather shops reserveleaders reserveunits zones leaders classes units exits geometry
gap views 01 02
trailer FF
)";
    MapFileData d;
    std::vector<std::string> errors;
    ASSERT_TRUE(TextToMap(text, d, errors)) << errors[0];
    // The eight digits FFFFFFFF fill all 32 bits, which read as a signed number are -1.
    EXPECT_EQ(d.Exits[1], -1);
    EXPECT_EQ(d.Classes, (std::vector<MapHexValue>{{1, 2, 1}, {5, 9, 9}}));
    EXPECT_EQ(d.Zones, (std::vector<MapHexValue>{{0, 1, 1}}));
    EXPECT_EQ(d.Units[0].Name.Text(), "ABC");
    // Compared by its bits, since a NaN equals nothing, not even itself.
    uint32_t bits;
    std::memcpy(&bits, &d.Units[0].Movement, 4);
    EXPECT_EQ(bits, 0x7FC00001u);
    EXPECT_TRUE(std::signbit(d.Units[0].Morale));
    EXPECT_EQ(d.Leaders[0].Name.Text(), "\"q\\\xB9");
    EXPECT_EQ(d.Leaders[0].Unused107, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(d.Layout.Order[0], int(msViews));
    EXPECT_EQ(d.Layout.Gap[msViews], (std::vector<uint8_t>{1, 2}));
    ExpectBytesRoundTrip(WriteMapFile(d));
}

TEST(MapcText, BrokenTextsAreRefusedWithTheirLineNumbers) {
    const std::string head = "size 2 2\nterrain\n 0.3F 0.3F\n  0.3F 0.3F\nend\n"; // lines 1..5
    struct TCase {
        const char* What;
        std::string Text;
        std::string Error; // the start of the first message
    };
    const TCase cases[] = {
        {"no size", "terrain\nend\n", "1: size must come before terrain"},
        {"no terrain", "size 2 2\n", "1: the map needs its terrain grid"},
        {"size out of range", "size 0 5\n", "1: a map has 1..1024 columns"},
        {"size too large", "size 2 1025\n", "1: a map has"},
        {"size not numbers", "size two 2\n", "1: size: \"two\" is not a 32-bit integer"},
        {"a size with two signs", "size +-2 2\n", "1: size: \"+-2\" is not a 32-bit integer"},
        {"size given twice", head + "size 2 2\n", "6: size is given twice"},
        {"a row too few", "size 2 3\nterrain\n 0.3F 0.3F\n 0.3F 0.3F\nend\n", "2: terrain has 2 rows, size says 3"},
        {"a cell too many", "size 2 1\nterrain\n 0.3F 0.3F 0.3F\nend\n", "3: row 1 has 3 cells, size says 2"},
        {"a cell without its dot", "size 1 1\nterrain\n 3F\nend\n", "3: row 1 column 1: \"3F\" is not class.exits"},
        {"exits that are not hex", "size 1 1\nterrain\n 1.3G\nend\n", "3: row 1 column 1: exits \"3G\""},
        {"exits of nine digits", "size 1 1\nterrain\n 1.000000001\nend\n", "3: row 1 column 1:"},
        {"a class that is not a number", "size 1 1\nterrain\n x.3F\nend\n", "3: row 1 column 1: \"x\""},
        {"a zone that is not a number", head + "zones\n 1 a\n . .\nend\n", "7: row 1 column 2: \"a\""},
        {"a block not closed", head + "zones\n 1 1\n", "6: zones is not closed by \"end\""},
        {"end alone", head + "end\n", "6: \"end\" without a block"},
        {"unknown statement", head + "\n# comment\nunits type=1\n", "8: unknown statement \"units\""},
        {"unit without type", head + "unit hex=1,1\n", "6: unit needs type="},
        {"unit without hex", head + "unit type=1\n", "6: unit needs hex=column,row"},
        {"a field of another kind", head + "reserveunit type=1 hex=1,1 dir=3\n", "6: \"dir\" is not a field of reserveunit"},
        {"a leader field on a unit", head + "unit type=1 hex=1,1 leaderbonus=2\n", "6: \"leaderbonus\" is not a field of unit"},
        {"an unknown field", head + "unit type=1 hex=1,1 speed=2\n", "6: \"speed\" is not a field of unit"},
        {"a field twice", head + "unit type=1 hex=1,1 sight=2 sight=3\n", "6: sight is given twice"},
        {"a word without a value", head + "unit type=1 hex=1,1 fast\n", "6: \"fast\": a field is written name=value"},
        {"a bad float", head + "unit type=1 hex=1,1 movement=4,5\n", "6: movement: \"4,5\" is not a number"},
        {"a byte out of range", head + "unit type=1 hex=1,1 charge=256\n", "6: charge: 256 is not a byte"},
        {"six numbers in a table", head + "unit type=1 hex=1,1 shotattack=1,1,1,1,1,1\n", "6: shotattack: 7 numbers"},
        {"a hex of three numbers", head + "unit type=1 hex=1,1,1\n", "6: hex: column,row"},
        {"an integer beyond 32 bits", head + "unit type=4294967296 hex=1,1\n", "6: type:"},
        {"a quote not closed", head + "unit type=1 hex=1,1 name=\"Jan\n", "6: a quote is not closed"},
        {"a name without quotes", head + "unit type=1 hex=1,1 name=Jan\n", "6: name: a text in double quotes"},
        {"a name too long", head + "unit type=1 hex=1,1 name=\"" + std::string(33, 'x') + "\"\n", "6: name: 33 characters"},
        {"a name outside the code page", head + "unit type=1 hex=1,1 name=\"\xE2\x82\xBD\"\n", "6: name: a character"},
        {"a bad escape", head + "unit type=1 hex=1,1 name=\"a\\n\"\n", "6: name: an escape"},
        {"name and nameraw", head + "unit type=1 hex=1,1 name=\"a\" nameraw=00\n", "6: give name or nameraw"},
        {"nameraw too short", head + "unit type=1 hex=1,1 nameraw=0041\n", "6: nameraw: 33 bytes"},
        {"nan without its bits", head + "unit type=1 hex=1,1 morale=nan:1\n", "6: morale: \"nan:1\""},
        {"bits of a number for nan", head + "unit type=1 hex=1,1 morale=nan:3F800000\n", "6: morale: \"nan:3F800000\""},
        {"an order without its unit", head + "order from=1 hex=1,1 radius=0\n", "6: an order follows the unit"},
        {"an order after a leader", head + "unit type=1 hex=1,1\nleader type=1 hex=1,1\norder from=1 hex=1,1 radius=0\n",
         "8: an order follows the unit"},
        {"an order field missing", head + "unit type=1 hex=1,1\norder from=1 hex=1,1\n", "7: order needs radius="},
        {"a shop unit without its shop", head + "shopunit type=1\n", "6: a shopunit follows the shop"},
        {"a shop unit with a hex", head + "shop id=1 hex=1,1\nshopunit type=1 hex=1,1\n", "7: \"hex\" is not a field"},
        {"a view without side", head + "view hex=1,1\n", "6: view needs side="},
        {"weather words", head + "weather 1 x\n", "6: weather: \"x\""},
        {"a layout of ten", head + "layout geometry exits units classes leaders zones reserveunits reserveleaders shops weather\n",
         "6: layout names all eleven"},
        {"a layout naming twice",
         head + "layout geometry geometry units classes leaders zones reserveunits reserveleaders shops weather views\n",
         "6: layout: \"geometry\""},
        {"a gap of no section", head + "gap nowhere 00\n", "6: gap names the section"},
        {"a gap byte", head + "gap units 0G\n", "6: gap: \"0G\" is not hex digits"},
        {"a class list the grid does not show", head + "classlist\n 2 1 1\nend\n", "2: terrain class at column 1 row 1"},
        {"a class list line", head + "classlist\n 2 1\nend\n", "7: classlist: value column row"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        MapFileData d;
        std::vector<std::string> errors;
        EXPECT_FALSE(TextToMap(c.Text, d, errors));
        // Stops before errors[0] is read if the text was refused without a message.
        ASSERT_FALSE(errors.empty());
        // Compares only as much as the case gives, so the wording after that may change freely. A
        // message shorter than expected simply fails to match.
        EXPECT_EQ(errors[0].substr(0, c.Error.size()), c.Error) << errors[0];
    }
}

TEST(MapcText, AByteOrderMarkIsNotAWord) {
    MapFileData d;
    std::vector<std::string> errors;
    EXPECT_TRUE(TextToMap("\xEF\xBB\xBFsize 1 1\nterrain\n 0.3F\nend\n", d, errors)) << errors[0];
    EXPECT_FALSE(TextToMap("size 1 1\n\xEF\xBB\xBFterrain\n 0.3F\nend\n", d, errors)); // only first
}

// The compiler goes on after a faulty statement, so one run lists a bad number, a missing field
// and an unknown statement, in the order of their lines.
TEST(MapcText, EveryFaultOfATextIsReported) {
    const std::string text = "size 1 1\nterrain\n 0.3F\nend\nunit type=x hex=1,1\nview side=1\nbogus\n";
    MapFileData d;
    std::vector<std::string> errors;
    EXPECT_FALSE(TextToMap(text, d, errors));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].substr(0, 3), "5: ");
    EXPECT_EQ(errors[1].substr(0, 3), "6: ");
    EXPECT_EQ(errors[2].substr(0, 3), "7: ");
}

// ---- The program ----

struct TRun {
    // The exit code of the program, or -1 if it did not end by itself, for instance when a signal
    // stopped it.
    int Status;
    std::string Out, Err;
};

// Runs the built program through the shell with both outputs sent to files in the folder, then
// reads them back. Each call overwrites the two files, so a folder can serve several runs in turn
// but not at once. The shell splits the command at spaces, so the paths must hold none.
TRun RunMapc(const TTempFolder& folder, const std::string& arguments) {
    std::string out = folder.Path("stdout"), err = folder.Path("stderr");
    std::string command = std::string(MAPC_EXE) + " " + arguments + " >" + out + " 2>" + err;
    int status = std::system(command.c_str());
    auto read = [](const std::string& path) {
        std::vector<uint8_t> b = TTempFolder::Read(path);
        return std::string(b.begin(), b.end());
    };
    // std::system returns a wait status, not the exit code itself, so the code has to be taken out
    // with the wait macros.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

TEST(MapcProgram, CompileAndDecompile) {
    TTempFolder folder;
    std::vector<uint8_t> original = WriteMapFile(SmallMap());
    std::string map = folder.Write("Bitwa.map", original);
    TRun decompiled = RunMapc(folder, "decompile " + map);
    EXPECT_EQ(decompiled.Status, 0) << decompiled.Err;
    EXPECT_EQ(decompiled.Err, "");
    // The program must print exactly what the library makes of the same file, with nothing added
    // around it.
    EXPECT_EQ(decompiled.Out, MapToText(ReadMapFile(original)));

    std::string text = folder.Write("Bitwa.txt", decompiled.Out);
    TRun compiled = RunMapc(folder, "compile " + text + " " + folder.Path("Nowa.map"));
    EXPECT_EQ(compiled.Status, 0) << compiled.Err;
    EXPECT_EQ(TTempFolder::Read(folder.Path("Nowa.map")), original);
}

TEST(MapcProgram, FaultsAreReportedAndNothingIsWritten) {
    TTempFolder folder;
    std::string bad = folder.Write("Zla.txt", std::string("size 1 1\nterrain\n 0.3F\nend\n\nunit hex=1,1\n"));
    TRun r = RunMapc(folder, "compile " + bad + " " + folder.Path("Zla.map"));
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Zla.txt:6: unit needs type="), std::string::npos) << r.Err;
    // A text with a fault must leave no output file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(folder.Path("Zla.map")));

    std::vector<uint8_t> hostile = WriteMapFile(SmallMap());
    // The column count stands at byte 52, low byte first: FF FF FF 7F is 0x7FFFFFFF. The reader
    // has to refuse it by its range before it reserves room for such a grid.
    hostile[52] = 0xFF, hostile[53] = 0xFF, hostile[54] = 0xFF, hostile[55] = 0x7F; // 2^31 - 1 columns
    r = RunMapc(folder, "decompile " + folder.Write("Zla.map", hostile));
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Map file: a grid of 2147483647 columns"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");

    // No file of this name was written to the folder, so this is the case of an input that cannot
    // be opened.
    r = RunMapc(folder, "decompile " + folder.Path("Brak.map"));
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("mapc: "), std::string::npos);

    r = RunMapc(folder, "compile only-one-argument");
    // Status 2 marks a wrong command line, here compile without its output path, and keeps it
    // apart from status 1 for a fault in the input.
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("usage"), std::string::npos);
}

} // namespace
