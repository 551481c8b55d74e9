// Reader and writer of the map file: the header of offsets, the sections' records, and
// the layout (order of the sections and the bytes between them) that lets a file be
// written back byte for byte.
#include "battlefield/MapFile.h"

#include "data/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns the bytes of a map file into MapFileData and back. Reading takes the section offsets from
// the header, reads each requested section through its own bounds-checked reader, and, when all
// sections were read, records their order and the bytes between them. Writing puts out the
// sections in that recorded order and fills in the header last, once the offsets are known. The
// read and write helpers come in pairs that must keep the same field order and the same choice by
// record kind. The names here are indexed by section number.
const char* const SectionNames[MapSectionCount] = {
    "geometry", "exits", "units", "classes", "leaders", "zones",
    "reserveunits", "reserveleaders", "shops", "weather", "views",
};

// Raises and never returns, so callers go on after a failed test without an else branch.
[[noreturn]] void Fail(int code, const std::string& text) {
    throw EMapFileError(code, "Map file: " + text);
}

// Indexes the names without a range test, so it takes real section numbers only; MapSectionName is
// the one that accepts others.
std::string SectionText(TMapSection s) { return std::string("the ") + SectionNames[s] + " section"; }

// ---- Reading ----

class TSectionReader {
public:
    // Each section gets a fresh reader over the whole file, so sections can be read in any order
    // and one may lie anywhere. An offset equal to the file size is refused too, since no byte
    // could be read there.
    TSectionReader(std::span<const uint8_t> bytes, TMapSection section, int32_t offset)
        : Reader(bytes), Section(section), FileSize(bytes.size()) {
        if (offset < 0 || size_t(offset) >= bytes.size())
            Fail(ioReadBeyondEnd, SectionText(section) + " is said to start at " + std::to_string(offset) +
                                      ", outside the file of " + std::to_string(bytes.size()) + " bytes");
        Reader.Seek(size_t(offset));
    }

    // A count of records of at least minSize bytes each; one that cannot fit in what is
    // left of the file is refused before anything is allocated. A count below 0 means no
    // records, as a loop up to it runs no time; such a file cannot be written back as it
    // was (the writer stores the 0 it has).
    int32_t Count(const char* what, size_t minSize) {
        // Taken before the count is read, so that the error text names the byte where the count
        // itself stands.
        size_t at = Reader.Position();
        int32_t n = Reader.I32();
        // Must come before n is used: after a failed read its value means nothing.
        Check(what);
        if (n < 0) {
            NegativeCount = true;
            return 0;
        }
        // The product is taken in 64 bits because a large count times a record size would overflow
        // 32. With 12-byte entries, a count of 5 needs 60 bytes, so 59 left after the count is
        // refused. The test covers only the minimum size; records that carry orders are checked
        // again as they are read.
        if (uint64_t(n) * minSize > Reader.Remaining())
            Fail(ioReadBeyondEnd, SectionText(Section) + ": " + std::to_string(n) + " " + what + " at byte " +
                                      std::to_string(at) + " need " + std::to_string(uint64_t(n) * minSize) +
                                      " bytes, the file has " + std::to_string(Reader.Remaining()) + " after it");
        return n;
    }

    // Raises when a read went past the end of the file.
    void Check(const char* what) {
        // Callers read a whole group of fields and then check once, which relies on the reader
        // keeping its failed state until asked.
        if (Reader.Failed())
            Fail(ioReadBeyondEnd, SectionText(Section) + ": " + what + " runs past the end of the file (" +
                                      std::to_string(FileSize) + " bytes)");
    }

    TByteReader Reader;
    TMapSection Section;
    size_t FileSize;
    bool NegativeCount = false; // some count of the section was below 0
};

void ReadFloats(TByteReader& r, std::array<float, 7>& a) {
    for (float& f : a) f = r.F32();
}

// Takes the whole fixed field, including what stands behind the text's end, so that a name can be
// written back unchanged.
void ReadName(TByteReader& r, MapShortString& name) { r.Bytes(name.Bytes.size(), name.Bytes.data()); }

template <size_t N> void ReadRaw(TByteReader& r, std::array<uint8_t, N>& a) { r.Bytes(N, a.data()); }

// The fields from the name to CarryOver, common to every kind (unit offsets 16..105).
void ReadCommon(TByteReader& r, MapUnitRecord& u) {
    // The fields are packed without padding: the name fills 33 bytes (a length byte and 32
    // characters), so in a unit record Strength starts at offset 49. Any change of order or width
    // here must be made in WriteCommon as well.
    ReadName(r, u.Name);
    u.Strength = r.I32();
    u.Movement = r.F32();
    u.Sight = r.I32();
    u.Experience = r.F32();
    u.Morale = r.F32();
    u.Price = r.F32();
    u.Readiness = r.F32();
    u.AttacksPerTurn = r.I32();
    u.ShootingRange = r.F32();
    u.Keepsake = r.F32();
    u.CanShootBack = r.U8();
    u.CanSupport = r.U8();
    u.SupportFactor = r.F32();
    u.CanCharge = r.U8();
    u.AttackAfterMove = r.U8();
    u.ChargeReach = r.F32();
    u.ChargeBonus = r.F32();
    u.CarryOver = r.U8();
}

void ReadCombat(TByteReader& r, MapUnitRecord& u) {
    ReadFloats(r, u.ShotAttack);
    ReadFloats(r, u.ShotDefence);
    ReadFloats(r, u.MeleeAttack);
    ReadFloats(r, u.MeleeDefence);
}

void ReadLeaderTail(TByteReader& r, MapUnitRecord& u) {
    u.CarryOverDead = r.U8();
    // The unused runs are kept in the record rather than skipped, since the writer needs their
    // bytes to reproduce the leader.
    ReadRaw(r, u.Unused107);
    ReadCombat(r, u);
    ReadRaw(r, u.Unused223);
    u.LeaderBonus = r.F32();
    u.LeaderCommand = r.F32();
    ReadRaw(r, u.Unused243);
    u.LeaderChargeBonus = r.F32();
    ReadFloats(r, u.LeaderShotAttack);
    ReadFloats(r, u.LeaderShotDefence);
    ReadFloats(r, u.LeaderMeleeAttack);
    ReadFloats(r, u.LeaderMeleeDefence);
}

// The kind decides which fields the file holds: a shop unit has no position, and only units and
// leaders have a direction. A field the kind lacks keeps the default of MapUnitRecord. For a unit
// the name starts at 16, the combat values at 106 and the order count at 218, so a unit with two
// orders of 16 bytes takes 254 bytes.
MapUnitRecord ReadRecord(TSectionReader& s, MapRecordKind kind) {
    TByteReader& r = s.Reader;
    MapUnitRecord u;
    u.TypeNumber = r.I32();
    if (kind != MapRecordKind::ShopUnit) {
        u.Column = r.I32();
        u.Row = r.I32();
    }
    if (kind == MapRecordKind::Unit || kind == MapRecordKind::Leader) u.Direction = r.I32();
    ReadCommon(r, u);
    if (kind == MapRecordKind::Leader) {
        ReadLeaderTail(r, u);
    } else {
        ReadCombat(r, u);
    }
    // Checked before the order count is read, so that a cut-off record is reported as such and not
    // as missing orders.
    s.Check("a record");
    if (kind == MapRecordKind::Unit) {
        int32_t n = s.Count("orders", MapOrderRecordSize);
        // A negative count arrives here as 0 and leaves the unit without orders.
        u.Orders.resize(size_t(n));
        for (MapUnitOrder& o : u.Orders) {
            o.FromTurn = r.I32();
            o.Column = r.I32();
            o.Row = r.I32();
            o.Radius = r.I32();
        }
        s.Check("an order");
    }
    return u;
}

void ReadRecords(TSectionReader& s, MapRecordKind kind, size_t minSize, std::vector<MapUnitRecord>& out) {
    int32_t n = s.Count("records", minSize);
    // Count has already bounded n by the bytes left, so a damaged count cannot ask for a huge
    // allocation here.
    out.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) out.push_back(ReadRecord(s, kind));
}

void ReadHexValues(TSectionReader& s, std::vector<MapHexValue>& out) {
    // An entry is three 32-bit values, hence the 12 bytes.
    int32_t n = s.Count("entries", 12);
    out.resize(size_t(n));
    for (MapHexValue& v : out) {
        v.Value = s.Reader.I32();
        v.Column = s.Reader.I32();
        v.Row = s.Reader.I32();
    }
    s.Check("an entry");
}

void ReadGeometry(TSectionReader& s, MapFileData& d) {
    d.OriginX = s.Reader.I32();
    d.OriginY = s.Reader.I32();
    d.Columns = s.Reader.I32();
    d.Rows = s.Reader.I32();
    s.Check("the geometry");
    // Tested here because ReadExits multiplies these two numbers for its size; a zero or negative
    // value must not get that far.
    if (d.Columns < 1 || d.Columns > MaxMapColumns || d.Rows < 1 || d.Rows > MaxMapRows)
        Fail(ioInvalidFormat, "a grid of " + std::to_string(d.Columns) + " columns and " + std::to_string(d.Rows) +
                                  " rows; a map has 1.." + std::to_string(MaxMapColumns) + " columns and 1.." +
                                  std::to_string(MaxMapRows) + " rows");
}

void ReadExits(TSectionReader& s, MapFileData& d) {
    // The exits carry no count of their own: their number follows from the grid, one 32-bit value
    // for each hex, so geometry must be read first. A grid of 10 x 8 needs 320 bytes.
    uint64_t need = uint64_t(d.Columns) * uint64_t(d.Rows) * 4;
    if (need > s.Reader.Remaining())
        Fail(ioReadBeyondEnd, SectionText(msExits) + ": " + std::to_string(d.Columns) + " x " +
                                  std::to_string(d.Rows) + " hexes need " + std::to_string(need) +
                                  " bytes, the file has " + std::to_string(s.Reader.Remaining()) + " after it");
    d.Exits.resize(size_t(d.Columns) * size_t(d.Rows));
    for (int32_t& e : d.Exits) e = s.Reader.I32();
    s.Check("the exits");
}

// Reads one section; returns the position just after it. NegativeCount is set when one
// of its counts was below 0.
size_t ReadSection(std::span<const uint8_t> bytes, TMapSection section, int32_t offset, MapFileData& d,
                   bool& NegativeCount) {
    // Starts at the header's offset, whatever was read before; the position returned at the end is
    // what FillLayout uses as the section's end.
    TSectionReader s(bytes, section, offset);
    switch (section) {
    case msGeometry: ReadGeometry(s, d); break;
    case msExits: ReadExits(s, d); break;
    case msUnits: ReadRecords(s, MapRecordKind::Unit, MapUnitRecordSize, d.Units); break;
    case msClasses: ReadHexValues(s, d.Classes); break;
    case msLeaders: ReadRecords(s, MapRecordKind::Leader, MapLeaderRecordSize, d.Leaders); break;
    case msZones: ReadHexValues(s, d.Zones); break;
    case msReserveUnits:
        ReadRecords(s, MapRecordKind::ReserveUnit, MapReserveUnitRecordSize, d.ReserveUnits);
        break;
    // Reserve leaders use the full leader record, direction included, while reserve units have a
    // shorter form of their own.
    case msReserveLeaders: ReadRecords(s, MapRecordKind::Leader, MapLeaderRecordSize, d.ReserveLeaders); break;
    case msShops: {
        int32_t n = s.Count("shops", MapShopRecordSize);
        d.Shops.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            MapShop shop;
            shop.ShopId = s.Reader.I32();
            shop.Column = s.Reader.I32();
            shop.Row = s.Reader.I32();
            ReadName(s.Reader, shop.Name);
            s.Check("a shop");
            // The unit count stands inside each shop, after its name, so a shop's length is known
            // only once its units are read.
            int32_t units = s.Count("shop units", MapShopUnitRecordSize);
            shop.Units.reserve(size_t(units));
            for (int32_t k = 0; k < units; ++k) shop.Units.push_back(ReadRecord(s, MapRecordKind::ShopUnit));
            d.Shops.push_back(std::move(shop));
        }
        break;
    }
    case msWeather: {
        int32_t n = s.Count("turns", 4);
        d.WeatherSchedule.resize(size_t(n));
        for (int32_t& k : d.WeatherSchedule) k = s.Reader.I32();
        s.Check("the schedule");
        break;
    }
    case msViews: ReadHexValues(s, d.StartViews); break;
    default: break;
    }
    // Only ever set, never cleared, so one negative count in any section marks the whole file.
    if (s.NegativeCount) NegativeCount = true;
    return s.Reader.Position();
}

// Works out the order of the sections and the bytes between them.
void FillLayout(std::span<const uint8_t> bytes, const std::array<int32_t, MapSectionCount>& offsets,
                const std::array<size_t, MapSectionCount>& ends, MapFileLayout& layout) {
    std::array<int, MapSectionCount> order{};
    for (int i = 0; i < MapSectionCount; ++i) order[size_t(i)] = i;
    // Sorts the section numbers by where the sections start; sections with equal offsets stay in
    // header order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return offsets[size_t(a)] < offsets[size_t(b)]; });
    layout = MapFileLayout{};
    layout.Order = order;
    // Holds the end of the previous section, beginning with the end of the header. If geometry
    // starts at 44 and takes 16 bytes, it becomes 60; a next section at 64 then has a gap of 4
    // bytes, and one at 50 overlaps.
    size_t at = size_t(MapHeaderSize);
    for (int s : order) {
        size_t start = size_t(offsets[size_t(s)]);
        if (start < at) {
            // Sections share bytes (or one lies in the header): no exact layout exists.
            layout = MapFileLayout{};
            // The fresh layout drops the gaps collected so far, but the order is still of use to
            // the writer.
            layout.Order = order;
            layout.Exact = false;
            return;
        }
        // A gap is filed under the section that follows it, which is why the writer puts it out
        // just before that section.
        layout.Gap[size_t(s)].assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(start));
        at = ends[size_t(s)];
    }
    layout.Trailer.assign(bytes.begin() + std::ptrdiff_t(at), bytes.end());
}

// ---- Writing ----

void WriteFloats(TByteWriter& w, const std::array<float, 7>& a) {
    for (float f : a) w.F32(f);
}

// Mirrors ReadCommon field by field; the two must change together.
void WriteCommon(TByteWriter& w, const MapUnitRecord& u) {
    w.Bytes(u.Name.Bytes);
    w.I32(u.Strength);
    w.F32(u.Movement);
    w.I32(u.Sight);
    w.F32(u.Experience);
    w.F32(u.Morale);
    w.F32(u.Price);
    w.F32(u.Readiness);
    w.I32(u.AttacksPerTurn);
    w.F32(u.ShootingRange);
    w.F32(u.Keepsake);
    w.U8(u.CanShootBack);
    w.U8(u.CanSupport);
    w.F32(u.SupportFactor);
    w.U8(u.CanCharge);
    w.U8(u.AttackAfterMove);
    w.F32(u.ChargeReach);
    w.F32(u.ChargeBonus);
    w.U8(u.CarryOver);
}

void WriteCombat(TByteWriter& w, const MapUnitRecord& u) {
    WriteFloats(w, u.ShotAttack);
    WriteFloats(w, u.ShotDefence);
    WriteFloats(w, u.MeleeAttack);
    WriteFloats(w, u.MeleeDefence);
}

void WriteLeaderTail(TByteWriter& w, const MapUnitRecord& u) {
    w.U8(u.CarryOverDead);
    w.Bytes(u.Unused107);
    WriteCombat(w, u);
    w.Bytes(u.Unused223);
    w.F32(u.LeaderBonus);
    w.F32(u.LeaderCommand);
    w.Bytes(u.Unused243);
    w.F32(u.LeaderChargeBonus);
    WriteFloats(w, u.LeaderShotAttack);
    WriteFloats(w, u.LeaderShotDefence);
    WriteFloats(w, u.LeaderMeleeAttack);
    WriteFloats(w, u.LeaderMeleeDefence);
}

// The tests on the kind must match those of ReadRecord, or everything after the first differing
// field would be read back shifted.
void WriteRecord(TByteWriter& w, const MapUnitRecord& u, MapRecordKind kind) {
    w.I32(u.TypeNumber);
    if (kind != MapRecordKind::ShopUnit) {
        w.I32(u.Column);
        w.I32(u.Row);
    }
    if (kind == MapRecordKind::Unit || kind == MapRecordKind::Leader) w.I32(u.Direction);
    WriteCommon(w, u);
    if (kind == MapRecordKind::Leader) {
        WriteLeaderTail(w, u);
    } else {
        WriteCombat(w, u);
    }
    if (kind == MapRecordKind::Unit) {
        w.I32(int32_t(u.Orders.size()));
        for (const MapUnitOrder& o : u.Orders) {
            w.I32(o.FromTurn);
            w.I32(o.Column);
            w.I32(o.Row);
            w.I32(o.Radius);
        }
    }
}

// Stores the count and then the records; it also serves the units inside a shop, where ReadSection
// reads the same count itself.
void WriteRecords(TByteWriter& w, const std::vector<MapUnitRecord>& list, MapRecordKind kind) {
    w.I32(int32_t(list.size()));
    for (const MapUnitRecord& u : list) WriteRecord(w, u, kind);
}

void WriteHexValues(TByteWriter& w, const std::vector<MapHexValue>& list) {
    w.I32(int32_t(list.size()));
    for (const MapHexValue& v : list) {
        w.I32(v.Value);
        w.I32(v.Column);
        w.I32(v.Row);
    }
}

void WriteSection(TByteWriter& w, const MapFileData& d, TMapSection section) {
    switch (section) {
    case msGeometry:
        w.I32(d.OriginX);
        w.I32(d.OriginY);
        w.I32(d.Columns);
        w.I32(d.Rows);
        break;
    case msExits:
        // Written without a count, so WriteMapFile makes sure beforehand that there is one exit
        // for each hex.
        for (int32_t e : d.Exits) w.I32(e);
        break;
    case msUnits: WriteRecords(w, d.Units, MapRecordKind::Unit); break;
    case msClasses: WriteHexValues(w, d.Classes); break;
    case msLeaders: WriteRecords(w, d.Leaders, MapRecordKind::Leader); break;
    case msZones: WriteHexValues(w, d.Zones); break;
    case msReserveUnits: WriteRecords(w, d.ReserveUnits, MapRecordKind::ReserveUnit); break;
    case msReserveLeaders: WriteRecords(w, d.ReserveLeaders, MapRecordKind::Leader); break;
    case msShops:
        w.I32(int32_t(d.Shops.size()));
        for (const MapShop& shop : d.Shops) {
            w.I32(shop.ShopId);
            w.I32(shop.Column);
            w.I32(shop.Row);
            w.Bytes(shop.Name.Bytes);
            WriteRecords(w, shop.Units, MapRecordKind::ShopUnit);
        }
        break;
    case msWeather:
        w.I32(int32_t(d.WeatherSchedule.size()));
        for (int32_t k : d.WeatherSchedule) w.I32(k);
        break;
    case msViews: WriteHexValues(w, d.StartViews); break;
    default: break;
    }
}

void PutI32At(std::vector<uint8_t>& out, size_t at, int32_t v) {
    // Lowest byte first, whatever the machine's own byte order: 300 is stored as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// Every field of a record, whatever its kind (for comparing records).
std::vector<uint8_t> AllFieldBytes(const MapUnitRecord& u) {
    // The direction and the leader fields take part even for kinds that do not store them in the
    // file. Comparing bytes also lets a record that holds a NaN equal its own copy, which
    // comparing the floats would deny.
    TByteWriter w;
    w.I32(u.TypeNumber);
    w.I32(u.Column);
    w.I32(u.Row);
    w.I32(u.Direction);
    WriteCommon(w, u);
    WriteCombat(w, u);
    WriteLeaderTail(w, u);
    for (const MapUnitOrder& o : u.Orders) {
        w.I32(o.FromTurn);
        w.I32(o.Column);
        w.I32(o.Row);
        w.I32(o.Radius);
    }
    w.I32(int32_t(u.Orders.size()));
    return std::move(w.Result());
}

} // namespace

const char* MapSectionName(TMapSection s) {
    return s >= 0 && s < MapSectionCount ? SectionNames[s] : "?";
}

std::string MapShortString::Text() const {
    // The length byte comes from the file and may exceed the field: 200 still gives 32 characters.
    size_t n = std::min<size_t>(Bytes[0], 32);
    return std::string(reinterpret_cast<const char*>(Bytes.data() + 1), n);
}

void MapShortString::SetText(const std::string& text) {
    // Clears the old text first, so a shorter name leaves none of it behind. "abc" becomes 3, the
    // three letters and 29 zeros; a text of 40 characters is cut to 32.
    Bytes.fill(0);
    size_t n = std::min<size_t>(text.size(), 32);
    Bytes[0] = uint8_t(n);
    std::memcpy(Bytes.data() + 1, text.data(), n);
}

bool MapShortString::IsPlain() const {
    MapShortString plain;
    // A name is plain when setting its own text gives the same bytes. Leftover bytes after the
    // text, or a length byte above 32, make it differ.
    plain.SetText(Text());
    return plain == *this;
}

bool MapUnitRecord::SameBytes(const MapUnitRecord& other) const {
    return AllFieldBytes(*this) == AllFieldBytes(other);
}

bool MapFileLayout::IsPlain() const {
    for (int i = 0; i < MapSectionCount; ++i)
        if (Order[size_t(i)] != i || !Gap[size_t(i)].empty()) return false;
    return Trailer.empty();
}

// Reads only the sections whose bits are set; the others stay empty, and their offsets are not
// checked. The layout is worked out only when every section was read, because the end of each one
// is needed for it.
MapFileData ReadMapFile(std::span<const uint8_t> bytes, uint32_t sections) {
    if (bytes.size() < size_t(MapHeaderSize))
        Fail(ioReadBeyondEnd, "the header needs 44 bytes, the file has " + std::to_string(bytes.size()));
    if (sections & MapSectionBit(msExits)) sections |= MapSectionBit(msGeometry);
    TByteReader header(bytes);
    std::array<int32_t, MapSectionCount> offsets{};
    for (int32_t& o : offsets) o = header.I32();

    MapFileData d;
    std::array<size_t, MapSectionCount> ends{};
    bool negative = false;
    // Goes by section number, not by position in the file, so geometry is ready before the exits
    // wherever the two lie.
    for (int i = 0; i < MapSectionCount; ++i) {
        TMapSection s = TMapSection(i);
        if (sections & MapSectionBit(s)) ends[size_t(i)] = ReadSection(bytes, s, offsets[size_t(i)], d, negative);
    }
    if ((sections & AllMapSections) == AllMapSections) {
        FillLayout(bytes, offsets, ends, d.Layout);
        // The 0 written for a negative count would change the file: it is laid out anew.
        if (negative) {
            std::array<int, MapSectionCount> order = d.Layout.Order;
            d.Layout = MapFileLayout{};
            d.Layout.Order = order;
            d.Layout.Exact = false;
        }
    }
    return d;
}

std::vector<uint8_t> WriteMapFile(const MapFileData& d) {
    // The same limits as in ReadGeometry, so that no file is written which the reader would
    // refuse.
    if (d.Columns < 1 || d.Columns > MaxMapColumns || d.Rows < 1 || d.Rows > MaxMapRows)
        Fail(ioInvalidFormat, "cannot write a grid of " + std::to_string(d.Columns) + " columns and " +
                                  std::to_string(d.Rows) + " rows");
    if (d.Exits.size() != size_t(d.Columns) * size_t(d.Rows))
        Fail(ioInvalidFormat, "cannot write " + std::to_string(d.Exits.size()) + " exits for " +
                                  std::to_string(d.Columns) + " x " + std::to_string(d.Rows) + " hexes");
    // An order that is not a permutation of the sections falls back to the header order.
    std::array<int, MapSectionCount> order = d.Layout.Order;
    // A sorted permutation of the section numbers is exactly 0, 1, 2 and so on. An order that
    // begins 0, 0, 2 sorts to 0 at index 1 and is replaced, since it would write one section twice
    // and leave another out.
    std::array<int, MapSectionCount> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < MapSectionCount; ++i)
        if (sorted[size_t(i)] != i) {
            for (int k = 0; k < MapSectionCount; ++k) order[size_t(k)] = k;
            break;
        }

    TByteWriter w;
    // Reserves the header with zeros; the offsets are known only after the sections are written.
    w.Zeros(size_t(MapHeaderSize));
    std::array<int32_t, MapSectionCount> offsets{};
    for (int s : order) {
        if (d.Layout.Exact) w.Bytes(d.Layout.Gap[size_t(s)]);
        // Taken after the gap is written, so the offset points at the section's first byte and not
        // at the bytes before it.
        offsets[size_t(s)] = int32_t(w.Size());
        WriteSection(w, d, TMapSection(s));
    }
    if (d.Layout.Exact) w.Bytes(d.Layout.Trailer);
    std::vector<uint8_t>& out = w.Result();
    // The header stores offsets as signed 32-bit numbers, so a larger file could not be addressed.
    if (out.size() > size_t(INT32_MAX)) Fail(ioInvalidFormat, "a map file cannot be larger than 2 GB");
    // Each offset goes to the slot of its section number, whatever the order of writing: the
    // weather section, number 9, has its offset at byte 36.
    for (int i = 0; i < MapSectionCount; ++i) PutI32At(out, size_t(4 * i), offsets[size_t(i)]);
    // The name refers to the local writer's buffer, so without the move the whole file would be
    // copied.
    return std::move(out);
}
