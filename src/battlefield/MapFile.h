// The battle map file (.map) as data: every section of it as records, one reader and one
// writer, shared by the map's loader, the units' loader and the mapc tool.
//
// Layout: a 44-byte header of eleven absolute file offsets (signed 32-bit, little-endian),
// one per section; each section lies where its offset points. Sections: geometry (OriginX,
// OriginY, Columns, Rows), exits (Columns x Rows integers, row by row), then eight lists
// that each start with a 32-bit count: battlefield units, class list, battlefield leaders,
// zone list, reserve units, reserve leaders, shops, weather schedule, starting views.
//
// A well-formed file: the header is whole; every offset points into the file at a section
// that is read completely (counts not negative, every record whole); the geometry has
// 1..MaxMapColumns columns and 1..MaxMapRows rows; no two sections, and no section and
// the header, share a byte. Sections may come in any order and there may be bytes between
// them and after the last: the reader keeps both (Layout), so that writing what it read
// gives the same bytes again. Every byte of a record is kept too: names with what follows
// their length byte, the unused bytes of the leader record, floats by their bits.
// A file whose sections share bytes is still read (the game reads such a file as it reads
// any other); Layout.Exact is then false and the writer lays the sections out apart. A
// count below 0 (of a section's records, a unit's orders or a shop's units) is read as no
// records; Layout.Exact is false then too, since the writer stores a count of 0.
#pragma once

#include "data/UnitErrors.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The largest grid a map file may have. A battlefield of 1024 hexes is 49152 pixels
// wide, far beyond any ground picture; the limit keeps hostile sizes from large
// allocations and keeps pixel arithmetic within 32 bits.
constexpr int32_t MaxMapColumns = 1024;
constexpr int32_t MaxMapRows = 1024;

constexpr int32_t MapHeaderSize = 44;
constexpr int32_t MapUnitRecordSize = 222;        // a battlefield unit without its orders
constexpr int32_t MapOrderRecordSize = 16;
constexpr int32_t MapReserveUnitRecordSize = 214; // no direction, no orders
constexpr int32_t MapLeaderRecordSize = 391;      // battlefield and reserve leaders
constexpr int32_t MapShopRecordSize = 49;         // a shop without its units
constexpr int32_t MapShopUnitRecordSize = 206;    // no column, row, direction or orders

// The sections, numbered by their place in the header (header offset = 4 x number).
enum TMapSection : int {
    msGeometry = 0,
    msExits = 1,
    msUnits = 2,
    msClasses = 3,
    msLeaders = 4,
    msZones = 5,
    msReserveUnits = 6,
    msReserveLeaders = 7,
    msShops = 8,
    msWeather = 9,
    msViews = 10,
    MapSectionCount = 11,
};
constexpr uint32_t MapSectionBit(TMapSection s) { return 1u << unsigned(s); }
constexpr uint32_t AllMapSections = (1u << MapSectionCount) - 1;
// The name of a section as the error texts and the text form of mapc use it.
const char* MapSectionName(TMapSection s);

// A map file that cannot be read: an I/O error (ioReadBeyondEnd for a section that runs
// past the end, ioInvalidFormat for impossible values), with a text that says where.
class EMapFileError : public EInOutError {
public:
    EMapFileError(int code, const std::string& text) : EInOutError(code, text) {}
};

// A name field: a length byte and 32 characters (code page 1250), kept as its 33 bytes.
struct MapShortString {
    std::array<uint8_t, 33> Bytes{};

    // The characters the length byte covers, at most 32.
    std::string Text() const;
    // Length byte, the characters (cut to 32) and zeros after them.
    void SetText(const std::string& text);
    // The bytes are what SetText(Text()) writes: length at most 32, zeros after the text.
    bool IsPlain() const;
    bool operator==(const MapShortString&) const = default;
};

// A (Value, Column, Row) entry of the class list, the zone list and the starting views
// (whose value is the side). Column and Row are 1-based, as stored.
struct MapHexValue {
    int32_t Value = 0;
    int32_t Column = 0;
    int32_t Row = 0;
    bool operator==(const MapHexValue&) const = default;
};

// A way-point order of a battlefield unit; Column and Row 1-based, as stored.
struct MapUnitOrder {
    int32_t FromTurn = 0;
    int32_t Column = 0;
    int32_t Row = 0;
    int32_t Radius = 0;
    bool operator==(const MapUnitOrder&) const = default;
};

// One record of the unit sections. The same record serves every kind; which fields a kind
// stores is given by MapRecordKind (a battlefield unit stores Direction and Orders, a
// reserve unit neither, a leader Direction and the leader fields, a shop unit neither
// Column, Row nor Direction). Fields a kind does not store stay 0.
// Column and Row are 1-based, as stored.
struct MapUnitRecord {
    int32_t TypeNumber = 0;
    int32_t Column = 0;
    int32_t Row = 0;
    int32_t Direction = 0;
    MapShortString Name;
    int32_t Strength = 0;
    float Movement = 0;
    int32_t Sight = 0;
    float Experience = 0;
    float Morale = 0;
    float Price = 0;
    float Readiness = 0;
    int32_t AttacksPerTurn = 0;
    float ShootingRange = 0;
    float Keepsake = 0;
    uint8_t CanShootBack = 0;
    uint8_t CanSupport = 0;
    float SupportFactor = 0;
    uint8_t CanCharge = 0;
    uint8_t AttackAfterMove = 0;
    float ChargeReach = 0;
    float ChargeBonus = 0;
    uint8_t CarryOver = 0;
    std::array<float, 7> ShotAttack{};
    std::array<float, 7> ShotDefence{};
    std::array<float, 7> MeleeAttack{};
    std::array<float, 7> MeleeDefence{};
    std::vector<MapUnitOrder> Orders;
    // Leaders only.
    uint8_t CarryOverDead = 0;
    std::array<uint8_t, 4> Unused107{};  // record bytes 107..110, not used by the game
    std::array<uint8_t, 12> Unused223{}; // record bytes 223..234
    float LeaderBonus = 0;
    float LeaderCommand = 0;
    std::array<uint8_t, 32> Unused243{}; // record bytes 243..274
    float LeaderChargeBonus = 0;
    std::array<float, 7> LeaderShotAttack{};
    std::array<float, 7> LeaderShotDefence{};
    std::array<float, 7> LeaderMeleeAttack{};
    std::array<float, 7> LeaderMeleeDefence{};

    // Equal byte for byte (floats compared by their bits).
    bool SameBytes(const MapUnitRecord& other) const;
};

enum class MapRecordKind { Unit, ReserveUnit, Leader, ShopUnit };

struct MapShop {
    int32_t ShopId = 0;
    int32_t Column = 0; // 1-based, as stored
    int32_t Row = 0;
    MapShortString Name;
    std::vector<MapUnitRecord> Units; // kind ShopUnit
};

// Where the sections lie: their order in the file and the bytes between them.
struct MapFileLayout {
    // Section numbers in the order of their offsets in the file.
    std::array<int, MapSectionCount> Order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Gap[s]: the bytes just before section s (after the header or the section before it).
    std::array<std::vector<uint8_t>, MapSectionCount> Gap;
    std::vector<uint8_t> Trailer; // bytes after the last section
    // Set by the reader: false when sections share bytes or a count is negative, so the
    // file cannot be written back as it was (the writer then puts the sections apart).
    bool Exact = true;

    // Header order, no gaps, no trailer.
    bool IsPlain() const;
};

struct MapFileData {
    int32_t OriginX = 0, OriginY = 0;
    int32_t Columns = 0, Rows = 0;
    std::vector<int32_t> Exits; // Columns x Rows, index Row x Columns + Column
    std::vector<MapUnitRecord> Units;          // kind Unit
    std::vector<MapHexValue> Classes;
    std::vector<MapUnitRecord> Leaders;        // kind Leader
    std::vector<MapHexValue> Zones;
    std::vector<MapUnitRecord> ReserveUnits;   // kind ReserveUnit
    std::vector<MapUnitRecord> ReserveLeaders; // kind Leader
    std::vector<MapShop> Shops;
    std::vector<int32_t> WeatherSchedule; // weather kind + 1 per turn, as stored
    std::vector<MapHexValue> StartViews;  // Value = side
    MapFileLayout Layout;
};

// Reads the sections named by the mask (the exits need the geometry, which is then read
// too); the others are left empty and their place is not checked. Layout is filled only
// when every section is read. Raises EMapFileError for a file that cannot be read; never
// reads outside the bytes and never allocates more than the file's bytes can fill.
MapFileData ReadMapFile(std::span<const uint8_t> bytes, uint32_t sections = AllMapSections);

// Writes every section in the layout's order with its gaps. Raises EMapFileError
// (ioInvalidFormat) when the data cannot be a map file: a geometry outside the limits or
// an exits list that is not Columns x Rows long.
std::vector<uint8_t> WriteMapFile(const MapFileData& data);
