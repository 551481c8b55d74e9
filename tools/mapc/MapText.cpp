// Writing and reading the text form of a map file.
//
// Exactness: every value of the file has a spelling in the text (floats by their shortest
// decimal that reads back to the same bits, NaNs by their bits; names by their bytes when
// the bytes after the text are not zero; gaps between sections as bytes), so text written
// from a file compiles back to that file.
#include "MapText.h"

#include "data/UnitCodePage.h"
#include "data/UnitUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <variant>

namespace {

// ---- Record fields ----

enum : unsigned { kUnit = 1, kReserve = 2, kLeader = 4, kShop = 8, kAll = 15 };

// Turns a record kind into the one bit that is tested against FieldDef::Kinds. RecordText uses it
// to choose the fields to write and ReadRecord to choose the fields to accept, so both sides must
// get the same bit for a kind. A value outside the enumerators gives 0, which matches no row of
// Fields.
unsigned KindBit(MapRecordKind k) {
    switch (k) {
    case MapRecordKind::Unit: return kUnit;
    case MapRecordKind::ReserveUnit: return kReserve;
    case MapRecordKind::Leader: return kLeader;
    case MapRecordKind::ShopUnit: return kShop;
    }
    return 0;
}

using IntField = int32_t MapUnitRecord::*;
using FloatField = float MapUnitRecord::*;
using ByteField = uint8_t MapUnitRecord::*;
using FloatsField = std::array<float, 7> MapUnitRecord::*;
using Raw4Field = std::array<uint8_t, 4> MapUnitRecord::*;
using Raw12Field = std::array<uint8_t, 12> MapUnitRecord::*;
using Raw32Field = std::array<uint8_t, 32> MapUnitRecord::*;
using FieldMember = std::variant<IntField, FloatField, ByteField, FloatsField, Raw4Field, Raw12Field, Raw32Field>;

// One row serves both directions: RecordText writes a field by it and ReadRecord reads it back, so
// a new row is enough to add a field to the text. The type of the member pointer decides the
// spelling of the value. A key must not be type, name or nameraw, because ReadRecord takes those
// words before it looks at the table; hex and dir are taken likewise for the kinds that have them.
struct FieldDef {
    const char* Key;
    // Mask of the record kinds that carry the field. A value in a field outside the kind's mask is
    // not written, and its key in the text is an error: carryoverdead is kLeader, so a unit line
    // with it is refused.
    unsigned Kinds;
    FieldMember Member;
};

// In record order. type, hex, dir and name are handled apart.
const FieldDef Fields[] = {
    {"strength", kAll, &MapUnitRecord::Strength},
    {"movement", kAll, &MapUnitRecord::Movement},
    {"sight", kAll, &MapUnitRecord::Sight},
    {"experience", kAll, &MapUnitRecord::Experience},
    {"morale", kAll, &MapUnitRecord::Morale},
    {"price", kAll, &MapUnitRecord::Price},
    {"readiness", kAll, &MapUnitRecord::Readiness},
    {"attacks", kAll, &MapUnitRecord::AttacksPerTurn},
    {"range", kAll, &MapUnitRecord::ShootingRange},
    {"keepsake", kAll, &MapUnitRecord::Keepsake},
    {"shootback", kAll, &MapUnitRecord::CanShootBack},
    {"support", kAll, &MapUnitRecord::CanSupport},
    {"supportfactor", kAll, &MapUnitRecord::SupportFactor},
    {"charge", kAll, &MapUnitRecord::CanCharge},
    {"aftermove", kAll, &MapUnitRecord::AttackAfterMove},
    {"chargereach", kAll, &MapUnitRecord::ChargeReach},
    {"chargebonus", kAll, &MapUnitRecord::ChargeBonus},
    {"carryover", kAll, &MapUnitRecord::CarryOver},
    {"carryoverdead", kLeader, &MapUnitRecord::CarryOverDead},
    {"unused107", kLeader, &MapUnitRecord::Unused107},
    {"shotattack", kAll, &MapUnitRecord::ShotAttack},
    {"shotdefence", kAll, &MapUnitRecord::ShotDefence},
    {"meleeattack", kAll, &MapUnitRecord::MeleeAttack},
    {"meleedefence", kAll, &MapUnitRecord::MeleeDefence},
    {"unused223", kLeader, &MapUnitRecord::Unused223},
    {"leaderbonus", kLeader, &MapUnitRecord::LeaderBonus},
    {"leadercommand", kLeader, &MapUnitRecord::LeaderCommand},
    {"unused243", kLeader, &MapUnitRecord::Unused243},
    {"leaderchargebonus", kLeader, &MapUnitRecord::LeaderChargeBonus},
    {"leadershotattack", kLeader, &MapUnitRecord::LeaderShotAttack},
    {"leadershotdefence", kLeader, &MapUnitRecord::LeaderShotDefence},
    {"leadermeleeattack", kLeader, &MapUnitRecord::LeaderMeleeAttack},
    {"leadermeleedefence", kLeader, &MapUnitRecord::LeaderMeleeDefence},
};

// ---- Spelling values ----

uint32_t FloatBits(float f) {
    // Copies the bits instead of comparing values, because 0.0 == -0.0 is true while their bits
    // are 00000000 and 80000000. memcpy is the defined way to look at a float's bytes as an
    // integer.
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Writes exactly the given number of digits, highest first, with leading zeros; bits above them
// are dropped. Hex(10, 2) takes 10 >> 4 = 0 and then 10 & 15 = 10, which gives "0A". The readers
// count digits, so the fixed width matters.
std::string Hex(uint32_t v, int digits) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (int i = digits - 1; i >= 0; --i) s += d[(v >> (4 * i)) & 15];
    return s;
}

// Two digits per byte with nothing between them, so n bytes give 2 * n characters. TParser::Bytes
// checks for exactly that length.
std::string HexBytes(const uint8_t* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += Hex(p[i], 2);
    return s;
}

std::string FloatText(float f) {
    // A decimal spelling would lose the sign and payload of a NaN. The prefix and eight digits
    // make 12 characters, the length by which TParser::Float recognises this form.
    if (std::isnan(f)) return "nan:" + Hex(FloatBits(f), 8);
    char buffer[64];
    // Without a format or precision, to_chars gives the shortest text that from_chars turns back
    // into the same float, and it does not depend on the locale. That text is far shorter than 64
    // characters, so the error code needs no look.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f);
    (void)ec;
    return std::string(buffer, end);
}

// Names: code page 1250 bytes shown as UTF-8; quotes, backslashes, control characters,
// invisible spaces and the five unassigned bytes as \xHH.
std::string Quote(const std::string& cp1250) {
    std::string s = "\"";
    for (unsigned char b : cp1250) {
        // The backslash keeps a quote inside the name from closing it: TParser::Split copies the
        // pair through unchanged and TParser::Name takes the backslash off again. The name A"B is
        // written as "A\"B".
        if (b == '"' || b == '\\') {
            s += '\\';
            s += char(b);
        } else if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98 ||
                   b == 0xA0 || b == 0xAD) {
            s += "\\x" + Hex(b, 2);
        } else {
            // Each byte is one character in code page 1250, so it can be converted alone; in UTF-8
            // it may become several bytes.
            s += Cp1250ToUtf8(std::string(1, char(b)));
        }
    }
    return s + "\"";
}

// RecordText leaves out a field for which this is true, and ReadRecord then leaves that member as
// a new MapUnitRecord has it. The round trip therefore rests on these members starting out as
// zero. Floats are judged by their bits, so -0.0 counts as a value and is written.
bool IsZero(const FieldMember& m, const MapUnitRecord& u) {
    return std::visit(
        [&](auto member) {
            // member is a pointer to member, and its type picks one branch at compile time. The
            // last branch takes whatever is neither a float, seven floats nor an integer, and
            // treats it as an array of bytes; a new type in FieldMember that is not one needs its
            // own branch here, in ValueText and in ReadRecord.
            const auto& v = u.*member;
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, float>) {
                return FloatBits(v) == 0;
            } else if constexpr (std::is_same_v<T, std::array<float, 7>>) {
                return std::all_of(v.begin(), v.end(), [](float f) { return FloatBits(f) == 0; });
            } else if constexpr (std::is_integral_v<T>) {
                return v == 0;
            } else {
                return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 0; });
            }
        },
        m);
}

// Spells a value by its type. The visitor in ReadRecord is the counterpart, and the two must
// agree: float with Float, seven floats with Floats, integers with Int or Byte, raw bytes with
// Bytes.
std::string ValueText(const FieldMember& m, const MapUnitRecord& u) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& v = u.*member;
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, float>) {
                return FloatText(v);
            } else if constexpr (std::is_same_v<T, std::array<float, 7>>) {
                std::string s;
                // The parentheses choose the separator for all but the first number, giving for
                // example "1,0,0,0,0,0,0.5". There are no blanks, since a blank would end the word
                // in TParser::Split.
                for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + FloatText(v[i]);
                return s;
            } else if constexpr (std::is_integral_v<T>) {
                // A uint8_t is promoted to int here, so 200 is written as the digits 200 and not
                // as a character.
                return std::to_string(v);
            } else {
                return HexBytes(v.data(), v.size());
            }
        },
        m);
}

// A name that is not plain is given by all of its bytes, and the quoted text after "#" is there
// for the human reader alone: TParser::Split drops it. As a comment runs to the end of the line, a
// field written after it would be lost.
std::string NameText(const MapShortString& name) {
    if (name.IsPlain()) return "name=" + Quote(name.Text());
    return "nameraw=" + HexBytes(name.Bytes.data(), name.Bytes.size()) + " # " + Quote(name.Text());
}

std::string HexText(int32_t column, int32_t row) { return std::to_string(column) + "," + std::to_string(row); }

// Writes one record as a line of key=value words that ReadRecord can take back. The word and the
// kind are separate because "leader" and "reserveleader" are two statements with the same set of
// fields. Fields that the kind has no use for, such as hex for a shop unit, are left out, as
// ReadRecord refuses them.
std::string RecordText(const char* word, const MapUnitRecord& u, MapRecordKind kind) {
    unsigned bit = KindBit(kind);
    std::string s = std::string(word) + " type=" + std::to_string(u.TypeNumber);
    if (kind != MapRecordKind::ShopUnit) s += " hex=" + HexText(u.Column, u.Row);
    if (kind == MapRecordKind::Unit || kind == MapRecordKind::Leader) s += " dir=" + std::to_string(u.Direction);
    std::string name = NameText(u.Name);
    std::string comment;
    if (size_t hash = name.find(" # "); hash != std::string::npos) {
        comment = name.substr(hash);
        name.resize(hash);
    }
    s += " " + name;
    // Type, hex, dir and the name are written even when zero; the fields of the table appear when
    // they hold something other than zero, which keeps the lines short.
    for (const FieldDef& f : Fields)
        if ((f.Kinds & bit) && !IsZero(f.Member, u)) s += std::string(" ") + f.Key + "=" + ValueText(f.Member, u);
    s += comment;
    s += "\n";
    // Orders come directly under their unit, because TextToMap gives an order line to the unit
    // read just before it. Records of the other kinds have no order lines.
    if (kind == MapRecordKind::Unit)
        for (const MapUnitOrder& o : u.Orders)
            s += "  order from=" + std::to_string(o.FromTurn) + " hex=" + HexText(o.Column, o.Row) +
                 " radius=" + std::to_string(o.Radius) + "\n";
    return s;
}

// ---- The grids ----

// A list is shown by the grid alone when the grid gives it back: entries on the grid, in
// reading order (row by row, columns ascending), each hex once, none of value 0.
bool ListIsPlain(const std::vector<MapHexValue>& list, int32_t columns, int32_t rows) {
    // Holds the reading-order index of the previous entry. It starts at -1 so that the first hex,
    // index 0, passes.
    int64_t last = -1;
    for (const MapHexValue& e : list) {
        // An entry of value 0 or off the grid leaves no trace in the grid, so ListOfGrid could not
        // bring it back; such a list has to be written out in full.
        if (e.Value == 0 || e.Column < 1 || e.Column > columns || e.Row < 1 || e.Row > rows) return false;
        // Demanding a rising index checks order and repetition at once. With 10 columns, column 3
        // of row 2 is (2 - 1) * 10 + 2 = 12; a second entry for that hex gives 12 again and fails,
        // as does an earlier hex. The 64-bit product cannot overflow for 32-bit columns and rows.
        int64_t at = int64_t(e.Row - 1) * columns + (e.Column - 1);
        if (at <= last) return false;
        last = at;
    }
    return true;
}

// What each hex ends up with when the list is applied in order (entries off the grid
// are passed over, as the game does).
std::vector<int32_t> ApplyList(const std::vector<MapHexValue>& list, int32_t columns, int32_t rows) {
    // Hexes that the list does not name stay 0, and when a hex is named twice the later entry
    // wins. Neither columns nor rows may be negative, as the casts to size_t would turn them into
    // huge sizes.
    std::vector<int32_t> grid(size_t(columns) * size_t(rows), 0);
    for (const MapHexValue& e : list)
        if (e.Column >= 1 && e.Column <= columns && e.Row >= 1 && e.Row <= rows)
            grid[size_t(e.Row - 1) * size_t(columns) + size_t(e.Column - 1)] = e.Value;
    return grid;
}

// The way back from ApplyList for a list that passes ListIsPlain: row by row, columns ascending,
// 1-based, with 0 meaning no entry. The grid must hold columns * rows values. A change of the
// order here needs the same change in ListIsPlain, or lists would come back rearranged.
std::vector<MapHexValue> ListOfGrid(const std::vector<int32_t>& grid, int32_t columns, int32_t rows) {
    std::vector<MapHexValue> list;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            if (int32_t v = grid[size_t(r) * size_t(columns) + size_t(c)]; v != 0) list.push_back({v, c + 1, r + 1});
    return list;
}

std::string GridText(const std::vector<std::string>& cells, int32_t columns, int32_t rows, size_t width) {
    // The given width is a minimum; the longest cell widens all of them. After this loop width -
    // cell.size() below cannot fall under zero.
    for (const std::string& c : cells) width = std::max(width, c.size());
    std::string s;
    for (int32_t r = 0; r < rows; ++r) {
        std::string line = "  ";
        // Rows 2, 4, ... have an odd index and are pushed in by half the distance between cells,
        // rounded up: for width 4 the distance is 5 and the shift (4 + 2) / 2 = 3. The blanks only
        // help the eye, since the reader counts words.
        if (r & 1) line += std::string((width + 2) / 2, ' ');
        for (int32_t c = 0; c < columns; ++c) {
            const std::string& cell = cells[size_t(r) * size_t(columns) + size_t(c)];
            if (c > 0) line += ' ';
            line += std::string(width - cell.size(), ' ') + cell;
        }
        s += line + "\n";
    }
    return s;
}

// Written beside the grid when the grid alone would not give the list back. It keeps what a grid
// cannot show: repeated hexes, values of 0, entries off the map and their order. The note after
// "#" is skipped on reading, and "end" closes the block.
std::string ListText(const char* word, const std::vector<MapHexValue>& list) {
    std::string s = std::string(word) + "   # value column row, in the file's order\n";
    for (const MapHexValue& e : list)
        s += "  " + std::to_string(e.Value) + " " + std::to_string(e.Column) + " " + std::to_string(e.Row) + "\n";
    return s + "end\n";
}

// Two digits do for 0..255. Other values get all 32 bits, so -1 becomes FFFFFFFF; TextToMap
// accepts up to eight digits and casts them back to the signed value.
std::string ExitsText(int32_t exits) { return exits >= 0 && exits < 256 ? Hex(uint32_t(exits), 2) : Hex(uint32_t(exits), 8); }

// Breaks the bytes into lines of at most 32 and repeats the head on each: 70 bytes make lines of
// 32, 32 and 6. TextToMap appends the bytes of lines with the same head, so the pieces join again
// in order. No bytes give no line.
void AppendBytesLines(std::string& s, const std::string& head, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); i += 32) {
        s += head;
        for (size_t k = i; k < std::min(bytes.size(), i + 32); ++k) s += " " + Hex(bytes[k], 2);
        s += "\n";
    }
}

// ---- Reading the text ----

struct TToken {
    std::string Key;   // empty for a bare word
    std::string Value; // the word itself for a bare word
};

// The words of one line that has any. Number is the 1-based line in the source text and is meant
// for messages; it differs from the index in the vector of lines, because blank and comment lines
// are not kept there.
struct TLine {
    int Number = 0;
    std::vector<TToken> Tokens;
};

// Splits lines and converts single values. The conversions report a problem themselves and return
// false, so callers must not report it again but decide whether to go on; most go on, so that one
// run shows many errors. The target of a failed conversion may be partly written and should be
// thrown away. The error list belongs to the caller and must outlive the parser.
class TParser {
public:
    explicit TParser(std::vector<std::string>& errors) : Errors(errors) {}

    void Error(int line, const std::string& text) {
        // Stops collecting at 50 so that a badly broken text does not flood the user. The cap
        // cannot hide a failure, since TextToMap asks whether the list is empty.
        if (Errors.size() < 50) Errors.push_back(std::to_string(line) + ": " + text);
    }

    // Splits a line into words; quotes keep blanks and "#" in a word; "#" outside quotes
    // starts a comment.
    bool Split(const std::string& text, int number, TLine& out) {
        out.Number = number;
        out.Tokens.clear();
        size_t i = 0;
        while (i < text.size()) {
            char ch = text[i];
            // The carriage return counts as a blank, so text with CRLF line ends reads the same as
            // text with LF.
            if (ch == ' ' || ch == '\t' || ch == '\r') {
                ++i;
                continue;
            }
            if (ch == '#') break;
            std::string word;
            bool quoted = false;
            while (i < text.size()) {
                char c = text[i];
                if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '#')) break;
                // The quotes stay in the word, because TParser::Name checks for them and takes
                // them off.
                if (c == '"') quoted = !quoted;
                if (quoted && c == '\\' && i + 1 < text.size()) {
                    word += c;
                    ++i;
                    c = text[i];
                }
                word += c;
                ++i;
            }
            if (quoted) {
                Error(number, "a quote is not closed");
                return false;
            }
            TToken t;
            // The first "=" divides the word, so name="a=b" gets the key name and the value "a=b"
            // with its quotes. A word that begins with a quote is a bare word even when it holds
            // "=".
            size_t eq = word.find('=');
            if (eq != std::string::npos && word[0] != '"') {
                t.Key = word.substr(0, eq);
                t.Value = word.substr(eq + 1);
            } else {
                t.Value = word;
            }
            out.Tokens.push_back(std::move(t));
        }
        return true;
    }

    bool Int(const TLine& l, const std::string& what, const std::string& text, int32_t& v) {
        if (!TryFieldInt(text, v)) {
            Error(l.Number, what + ": \"" + text + "\" is not a 32-bit integer");
            return false;
        }
        return true;
    }

    bool Byte(const TLine& l, const std::string& what, const std::string& text, uint8_t& v) {
        int32_t i = 0;
        if (!Int(l, what, text, i)) return false;
        // The range is checked before the cast, which would otherwise turn 256 into 0 without a
        // word.
        if (i < 0 || i > 255) {
            Error(l.Number, what + ": " + text + " is not a byte (0..255)");
            return false;
        }
        v = uint8_t(i);
        return true;
    }

    bool Float(const TLine& l, const std::string& what, const std::string& text, float& v) {
        if (text.rfind("nan:", 0) == 0 && text.size() == 12) {
            uint32_t bits = 0;
            auto [at, ec] = std::from_chars(text.data() + 4, text.data() + 12, bits, 16);
            if (ec == std::errc() && at == text.data() + 12) {
                std::memcpy(&v, &bits, 4);
                // The eight digits must really be a NaN: nan:7FC00000 passes, while nan:3F800000
                // holds the bits of 1.0 and is refused.
                if (std::isnan(v)) return true;
            }
            Error(l.Number, what + ": \"" + text + "\" is not the bits of a NaN");
            return false;
        }
        const char* p = text.data();
        const char* end = p + text.size();
        // from_chars takes no leading plus sign, so one is skipped for people who write it. The
        // test p == end further down then catches both an empty text and a lone "+".
        if (p != end && *p == '+') ++p;
        auto [at, ec] = std::from_chars(p, end, v, std::chars_format::general);
        // The whole word must be used up, which refuses "1.5x"; a number too large for a float,
        // such as 1e99, comes back as an error in ec.
        if (p == end || ec != std::errc() || at != end) {
            Error(l.Number, what + ": \"" + text + "\" is not a number");
            return false;
        }
        return true;
    }

    bool Floats(const TLine& l, const std::string& what, const std::string& text, std::array<float, 7>& v) {
        std::vector<std::string> parts = SplitCommas(text);
        if (parts.size() != 7) {
            Error(l.Number, what + ": 7 numbers separated by commas, not " + std::to_string(parts.size()));
            return false;
        }
        bool ok = true;
        // Float stands to the left of && so that it runs for all seven parts even after a bad one,
        // and each bad part gets its message.
        for (size_t i = 0; i < 7; ++i) ok = Float(l, what, parts[i], v[i]) && ok;
        return ok;
    }

    // Reads exactly n bytes, written as 2 * n digits without separators, the form HexBytes writes.
    // The bytes go straight into out, which must have room for n; on a bad digit those before it
    // are already stored.
    bool Bytes(const TLine& l, const std::string& what, const std::string& text, uint8_t* out, size_t n) {
        if (text.size() != 2 * n) {
            Error(l.Number, what + ": " + std::to_string(n) + " bytes as " + std::to_string(2 * n) + " hex digits");
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            auto [at, ec] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, out[i], 16);
            // With "4G" from_chars succeeds on the "4" alone, so the end position has to be
            // compared as well.
            if (ec != std::errc() || at != text.data() + 2 * i + 2) {
                Error(l.Number, what + ": \"" + text + "\" is not hex digits");
                return false;
            }
        }
        return true;
    }

    bool HexPair(const TLine& l, const std::string& what, const std::string& text, int32_t& column, int32_t& row) {
        std::vector<std::string> parts = SplitCommas(text);
        if (parts.size() != 2) {
            Error(l.Number, what + ": column,row (1-based), not \"" + text + "\"");
            return false;
        }
        // The numbers are not compared with the size of the map, so a record that lies off the
        // grid in the file can still be written and read back. A bad column ends the check before
        // the row is looked at.
        return Int(l, what, parts[0], column) && Int(l, what, parts[1], row);
    }

    // A quoted name: UTF-8 text and \" \\ \xHH, to code page 1250.
    bool Name(const TLine& l, const std::string& text, std::string& out) {
        if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
            Error(l.Number, "name: a text in double quotes");
            return false;
        }
        const std::string inner = text.substr(1, text.size() - 2);
        out.clear();
        std::string chunk; // UTF-8 text since the last escape
        auto flush = [&]() -> bool {
            std::string cp = Utf8ToCp1250(chunk);
            // A question mark too many in the result is taken as the sign of a character that
            // could not be converted. Question marks in the name itself are in both counts and
            // cancel out.
            if (std::count(cp.begin(), cp.end(), '?') != std::count(chunk.begin(), chunk.end(), '?')) {
                Error(l.Number, "name: a character that code page 1250 does not have (write it as \\xHH)");
                return false;
            }
            out += cp;
            chunk.clear();
            return true;
        };
        // Plain text gathers in chunk, while escapes are already code page bytes and go to out
        // directly. With a\x80b, "a" is converted and stored, then the byte 80 is added, then "b"
        // is gathered for the last flush.
        for (size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] != '\\') {
                chunk += inner[i];
                continue;
            }
            // The text before the escape must be stored first to keep the order, and it must be
            // converted without the escaped byte, which is not UTF-8.
            if (!flush()) return false;
            char e = i + 1 < inner.size() ? inner[i + 1] : 0;
            uint8_t b = 0;
            if (e == '"' || e == '\\') {
                out += e;
                i += 1;
            } else if (e == 'x' && i + 4 <= inner.size() &&
                       std::from_chars(inner.data() + i + 2, inner.data() + i + 4, b, 16).ptr == inner.data() + i + 4) {
                out += char(b);
                // Together with the ++i of the loop this passes the four characters of \xHH; the
                // two-character escapes above add 1 for the same reason.
                i += 3;
            } else {
                Error(l.Number, "name: an escape is \\\" \\\\ or \\x and two hex digits");
                return false;
            }
        }
        if (!flush()) return false;
        // Counted after the conversion, so a letter that takes two bytes in UTF-8 counts as one.
        if (out.size() > 32) {
            Error(l.Number, "name: " + std::to_string(out.size()) + " characters, a name holds at most 32");
            return false;
        }
        return true;
    }

    // Text with n commas gives n + 1 parts, and empty parts are kept: "1,,2" has three and an
    // empty text has one. The callers can therefore check the count, and an empty part then fails
    // as a number.
    static std::vector<std::string> SplitCommas(const std::string& text) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            size_t comma = text.find(',', start);
            parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return parts;
    }

    std::vector<std::string>& Errors;
};

// Finds the section number for a name as MapSectionName spells it, the same function MapToText
// writes with. If there is no such section, s keeps its old value.
bool SectionByName(const std::string& name, int& s) {
    for (int i = 0; i < MapSectionCount; ++i)
        if (name == MapSectionName(TMapSection(i))) {
            s = i;
            return true;
        }
    return false;
}

// Fills a record from key=value words; the words after the first (the record's kind).
bool ReadRecord(TParser& p, const TLine& l, MapRecordKind kind, MapUnitRecord& u) {
    unsigned bit = KindBit(kind);
    // ok gathers the outcome while the loop goes on, so one pass reports the problems of all
    // words. For the same reason the conversions below stand to the left of "&& ok": the other way
    // round they would be skipped after the first error.
    bool ok = true, haveType = false, haveHex = false, haveName = false;
    std::map<std::string, bool> seen;
    for (size_t i = 1; i < l.Tokens.size(); ++i) {
        const TToken& t = l.Tokens[i];
        if (t.Key.empty()) {
            p.Error(l.Number, "\"" + t.Value + "\": a field is written name=value");
            ok = false;
            continue;
        }
        if (seen[t.Key]) {
            p.Error(l.Number, t.Key + " is given twice");
            ok = false;
            continue;
        }
        seen[t.Key] = true;
        if (t.Key == "type") {
            ok = p.Int(l, "type", t.Value, u.TypeNumber) && ok;
            // Set even when the value was bad, so that the user does not also read that type= is
            // missing.
            haveType = true;
        } else if (t.Key == "hex" && kind != MapRecordKind::ShopUnit) {
            ok = p.HexPair(l, "hex", t.Value, u.Column, u.Row) && ok;
            haveHex = true;
        } else if (t.Key == "dir" && (kind == MapRecordKind::Unit || kind == MapRecordKind::Leader)) {
            ok = p.Int(l, "dir", t.Value, u.Direction) && ok;
        } else if (t.Key == "name" || t.Key == "nameraw") {
            // The check for repeated keys does not catch this case, since name and nameraw are
            // different keys that fill the same member.
            if (haveName) {
                p.Error(l.Number, "give name or nameraw, not both");
                ok = false;
                continue;
            }
            haveName = true;
            if (t.Key == "name") {
                std::string text;
                if (p.Name(l, t.Value, text)) u.Name.SetText(text);
                else ok = false;
            } else {
                ok = p.Bytes(l, "nameraw", t.Value, u.Name.Bytes.data(), u.Name.Bytes.size()) && ok;
            }
        } else {
            const FieldDef* def = nullptr;
            // The kind is part of the match, so a leader's field on a unit line is reported as
            // unknown. hex on a shopunit, and dir on a reserveunit or shopunit, also end up here
            // and are refused.
            for (const FieldDef& f : Fields)
                if (t.Key == f.Key && (f.Kinds & bit)) def = &f;
            if (!def) {
                p.Error(l.Number, "\"" + t.Key + "\" is not a field of " + l.Tokens[0].Value);
                ok = false;
                continue;
            }
            // The type of the member chooses the conversion, as it chooses the spelling in
            // ValueText. T is compared for exact types here, so an integer type other than int32_t
            // and uint8_t would need a branch of its own.
            ok = std::visit(
                     [&](auto member) -> bool {
                         auto& v = u.*member;
                         using T = std::decay_t<decltype(v)>;
                         if constexpr (std::is_same_v<T, float>) return p.Float(l, t.Key, t.Value, v);
                         else if constexpr (std::is_same_v<T, std::array<float, 7>>)
                             return p.Floats(l, t.Key, t.Value, v);
                         else if constexpr (std::is_same_v<T, int32_t>) return p.Int(l, t.Key, t.Value, v);
                         else if constexpr (std::is_same_v<T, uint8_t>) return p.Byte(l, t.Key, t.Value, v);
                         else return p.Bytes(l, t.Key, t.Value, v.data(), v.size());
                     },
                     def->Member) &&
                 ok;
        }
    }
    // Type, and for all but shop units the hex, have to be given. The name, dir and the fields of
    // the table may be missing, in which case the record keeps what it was created with.
    if (!haveType) {
        p.Error(l.Number, l.Tokens[0].Value + " needs type=");
        ok = false;
    }
    if (!haveHex && kind != MapRecordKind::ShopUnit) {
        p.Error(l.Number, l.Tokens[0].Value + " needs hex=column,row");
        ok = false;
    }
    return ok;
}

// Named words of a short statement: every key must be one of keys, each given once.
bool ReadNamed(TParser& p, const TLine& l, const std::vector<std::string>& keys,
               std::map<std::string, std::string>& values) {
    // Collects the values as text and leaves their conversion to the caller. On false the caller
    // should not use values, as some keys may be missing.
    bool ok = true;
    for (size_t i = 1; i < l.Tokens.size(); ++i) {
        const TToken& t = l.Tokens[i];
        if (t.Key.empty() || std::find(keys.begin(), keys.end(), t.Key) == keys.end()) {
            p.Error(l.Number, "\"" + (t.Key.empty() ? t.Value : t.Key) + "\" is not a field of " + l.Tokens[0].Value);
            ok = false;
        } else if (values.count(t.Key)) {
            p.Error(l.Number, t.Key + " is given twice");
            ok = false;
        } else {
            values[t.Key] = t.Value;
        }
    }
    // A name may be left out, unlike the other keys asked for. nameraw is required once it is in
    // keys, but the shop statement puts it there only after finding it in the line.
    for (const std::string& k : keys)
        if (!values.count(k) && k != "name") {
            p.Error(l.Number, l.Tokens[0].Value + " needs " + k + "=");
            ok = false;
        }
    return ok;
}

} // namespace

// Writes the statements in an order TextToMap can take: size before the grids, orders below their
// unit, shop units below their shop. Empty parts are left out, which reads back as empty. warnings
// may be null; it receives a note when the text cannot repeat the file's layout exactly.
std::string MapToText(const MapFileData& d, std::vector<std::string>* warnings) {
    std::string s;
    s += "# Vostrane battle map (mapc text form). \"#\" starts a comment.\n";
    s += "origin " + std::to_string(d.OriginX) + " " + std::to_string(d.OriginY) + "\n";
    s += "size " + std::to_string(d.Columns) + " " + std::to_string(d.Rows) + "   # columns rows\n\n";

    const bool plainClasses = ListIsPlain(d.Classes, d.Columns, d.Rows);
    // The grid is shown in either case, as it is the form people read and edit. When the list is
    // not plain, the list follows as well, and TextToMap insists that the two agree.
    std::vector<int32_t> classes = ApplyList(d.Classes, d.Columns, d.Rows);
    std::vector<std::string> cells;
    // A cell joins the class in decimal with the exits in hex: 3.0A is class 3 with exits 02 + 08,
    // right and down-left. Where Exits is shorter than the grid, the missing ones are written as
    // 00.
    for (size_t i = 0; i < classes.size(); ++i)
        cells.push_back(std::to_string(classes[i]) + "." + ExitsText(i < d.Exits.size() ? d.Exits[i] : 0));
    s += "# terrain: class.exits per hex, row 1 first; rows 2, 4, ... lie half a hex to the right.\n";
    s += "# exits in hex: 01 up-right, 02 right, 04 down-right, 08 down-left, 10 left, 20 up-left\n";
    s += "terrain\n" + GridText(cells, d.Columns, d.Rows, 1) + "end\n";
    if (!plainClasses) s += ListText("classlist", d.Classes);

    const bool plainZones = ListIsPlain(d.Zones, d.Columns, d.Rows);
    std::vector<int32_t> zones = ApplyList(d.Zones, d.Columns, d.Rows);
    cells.clear();
    for (int32_t z : zones) cells.push_back(z == 0 ? "." : std::to_string(z));
    s += "\n# zones: the side that deploys on each hex, \".\" none\nzones\n" + GridText(cells, d.Columns, d.Rows, 2) +
         "end\n";
    if (!plainZones) s += ListText("zonelist", d.Zones);

    if (!d.Units.empty()) s += "\n# battlefield units (hex 1-based), each with its orders\n";
    for (const MapUnitRecord& u : d.Units) s += RecordText("unit", u, MapRecordKind::Unit);
    if (!d.Leaders.empty()) s += "\n";
    for (const MapUnitRecord& u : d.Leaders) s += RecordText("leader", u, MapRecordKind::Leader);
    if (!d.ReserveUnits.empty()) s += "\n";
    for (const MapUnitRecord& u : d.ReserveUnits) s += RecordText("reserveunit", u, MapRecordKind::ReserveUnit);
    if (!d.ReserveLeaders.empty()) s += "\n";
    // The kind is Leader again, so the fields are those of a leader; the word alone tells
    // TextToMap which list the record goes to.
    for (const MapUnitRecord& u : d.ReserveLeaders) s += RecordText("reserveleader", u, MapRecordKind::Leader);
    for (const MapShop& shop : d.Shops) {
        s += "\nshop id=" + std::to_string(shop.ShopId) + " hex=" + HexText(shop.Column, shop.Row) + " " +
             NameText(shop.Name) + "\n";
        for (const MapUnitRecord& u : shop.Units) s += "  " + RecordText("shopunit", u, MapRecordKind::ShopUnit);
    }
    if (!d.WeatherSchedule.empty()) {
        s += "\n# weather per turn, as stored: 1 clear, 2 and 3 the battle's two kinds\nweather";
        for (int32_t k : d.WeatherSchedule) s += " " + std::to_string(k);
        s += "\n";
    }
    if (!d.StartViews.empty()) s += "\n";
    for (const MapHexValue& v : d.StartViews)
        s += "view side=" + std::to_string(v.Value) + " hex=" + HexText(v.Column, v.Row) + "\n";

    if (!d.Layout.Exact && warnings)
        warnings->push_back("sections of the file share bytes or hold a count below 0 (no records); "
                            "compiled again they lie apart and count what they hold");
    if (!d.Layout.IsPlain()) {
        s += "\n# where the sections lie in the file\nlayout";
        for (int sec : d.Layout.Order) s += std::string(" ") + MapSectionName(TMapSection(sec));
        s += "\n";
        // Gaps and the trailer are written only when the layout is exact. Otherwise the order of
        // the sections is still given, without the bytes between them.
        if (d.Layout.Exact) {
            // A gap is filed under the section it stands before and not under its position, so its
            // lines stay right whatever the order in the layout line.
            for (int sec : d.Layout.Order)
                AppendBytesLines(s, std::string("gap ") + MapSectionName(TMapSection(sec)), d.Layout.Gap[size_t(sec)]);
            AppendBytesLines(s, "trailer", d.Layout.Trailer);
        }
    }
    return s;
}

// Works in three steps: split the text into lines of words, read statement by statement into out
// and the two grids, then settle the class and zone lists. out is reset at the start and may be
// half filled when the result is false. errors must be empty on entry, because its being empty is
// what counts as success.
bool TextToMap(const std::string& text, MapFileData& out, std::vector<std::string>& errors) {
    TParser p(errors);
    out = MapFileData{};
    std::vector<TLine> lines;
    {
        // A byte order mark that some editors put first is not a word of the text.
        size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        int number = 0;
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            std::string raw = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            // Counted before blank lines are dropped, so that messages name the line an editor
            // shows.
            ++number;
            TLine l;
            // Lines without words vanish here, so a blank line or a comment inside a grid does not
            // count as a row.
            if (p.Split(raw, number, l) && !l.Tokens.empty()) lines.push_back(std::move(l));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }

    bool haveSize = false, haveOrigin = false, haveLayout = false;
    int terrainLine = 0, zonesLine = 0;
    // Optional keeps "no list given" apart from an empty list that was given; the settling at the
    // end treats the two differently.
    std::optional<std::vector<MapHexValue>> classList, zoneList;
    std::vector<int32_t> gridClasses, gridZones;
    // These two point into vectors that may move when they grow. That holds because another unit
    // or shop line resets the pointer before anything is added, and sets it to the new last
    // element afterwards.
    MapUnitRecord* lastUnit = nullptr;
    MapShop* lastShop = nullptr;
    auto sectionGiven = std::array<bool, MapSectionCount>{};

    for (size_t i = 0; i < lines.size(); ++i) {
        const TLine& l = lines[i];
        const std::string& word = l.Tokens[0].Value;
        if (!l.Tokens[0].Key.empty()) {
            p.Error(l.Number, "a line starts with a word (size, terrain, unit, ...), not \"" + l.Tokens[0].Key + "=\"");
            continue;
        }
        bool isOrder = word == "order", isShopUnit = word == "shopunit";
        // Orders must follow their unit without another statement between them, and the same goes
        // for shop units and their shop. Blank lines and comments do no harm, as they are already
        // gone.
        if (!isOrder) lastUnit = nullptr;
        if (!isShopUnit && word != "shop") lastShop = nullptr;

        if (word == "origin" || word == "size") {
            bool& have = word == "origin" ? haveOrigin : haveSize;
            if (have) {
                p.Error(l.Number, word + " is given twice");
                continue;
            }
            have = true;
            if (l.Tokens.size() != 3 || !l.Tokens[1].Key.empty() || !l.Tokens[2].Key.empty()) {
                p.Error(l.Number, word + " takes two numbers");
                continue;
            }
            int32_t a = 0, b = 0;
            if (!p.Int(l, word, l.Tokens[1].Value, a) || !p.Int(l, word, l.Tokens[2].Value, b)) continue;
            if (word == "origin") {
                out.OriginX = a;
                out.OriginY = b;
            } else if (a < 1 || a > MaxMapColumns || b < 1 || b > MaxMapRows) {
                p.Error(l.Number, "a map has 1.." + std::to_string(MaxMapColumns) + " columns and 1.." +
                                      std::to_string(MaxMapRows) + " rows");
                // Lets a later size line still be accepted, and keeps the grids from being sized
                // until a valid one has come.
                haveSize = false;
            } else {
                out.Columns = a;
                out.Rows = b;
            }
        } else if (word == "terrain" || word == "zones" || word == "classlist" || word == "zonelist") {
            // A block: lines up to "end".
            size_t end = i + 1;
            // Looks for the closing word before reading the block, so the lines inside are not
            // taken for statements.
            while (end < lines.size() && !(lines[end].Tokens.size() == 1 && lines[end].Tokens[0].Value == "end" &&
                                           lines[end].Tokens[0].Key.empty()))
                ++end;
            if (end == lines.size()) {
                p.Error(l.Number, word + " is not closed by \"end\"");
                // Without "end" nobody can tell where the block stops, so reading ends here
                // instead of reporting a false error for each line that follows.
                i = lines.size();
                break;
            }
            if (l.Tokens.size() != 1) p.Error(l.Number, word + " stands alone on its line");
            bool isGrid = word == "terrain" || word == "zones";
            // For the two lists this refers to zonesLine, which means nothing there; it is used
            // only where isGrid is true.
            int& gridLine = word == "terrain" ? terrainLine : zonesLine;
            if (isGrid && gridLine) p.Error(l.Number, word + " is given twice");
            if (!isGrid && (word == "classlist" ? classList : zoneList)) p.Error(l.Number, word + " is given twice");
            if (isGrid && !haveSize) {
                p.Error(l.Number, "size must come before " + word);
            } else if (isGrid) {
                // The line number doubles as the mark that the grid was given, since numbers start
                // at 1, and it is the place that a later mismatch with the list is reported at.
                gridLine = l.Number;
                std::vector<int32_t>& grid = word == "terrain" ? gridClasses : gridZones;
                grid.assign(size_t(out.Columns) * size_t(out.Rows), 0);
                if (word == "terrain") out.Exits.assign(grid.size(), 0);
                int32_t rows = int32_t(end - i - 1);
                if (rows != out.Rows)
                    p.Error(l.Number, word + " has " + std::to_string(rows) + " rows, size says " +
                                          std::to_string(out.Rows));
                // Rows beyond the size are not read, as the grid has no room for them, and missing
                // rows stay 0. The wrong count has been reported already, so these values do not
                // reach a successful result.
                for (int32_t r = 0; r < std::min(rows, out.Rows); ++r) {
                    const TLine& row = lines[i + 1 + size_t(r)];
                    if (int32_t(row.Tokens.size()) != out.Columns) {
                        p.Error(row.Number, "row " + std::to_string(r + 1) + " has " +
                                                std::to_string(row.Tokens.size()) + " cells, size says " +
                                                std::to_string(out.Columns));
                        continue;
                    }
                    for (int32_t c = 0; c < out.Columns; ++c) {
                        const TToken& t = row.Tokens[size_t(c)];
                        // A cell with "=" in it was divided by Split; it is put together again so
                        // that the message shows what was written.
                        std::string cell = t.Key.empty() ? t.Value : t.Key + "=" + t.Value;
                        size_t at = size_t(r) * size_t(out.Columns) + size_t(c);
                        std::string where = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
                        if (word == "zones") {
                            if (cell != ".") p.Int(row, where, cell, grid[at]);
                            continue;
                        }
                        size_t dot = cell.find('.');
                        // Needs a dot and one to eight digits after it, which is as much as 32
                        // bits can hold.
                        if (dot == std::string::npos || dot + 1 >= cell.size() || cell.size() - dot - 1 > 8) {
                            p.Error(row.Number, where + ": \"" + cell + "\" is not class.exits (exits in hex)");
                            continue;
                        }
                        if (!p.Int(row, where, cell.substr(0, dot), grid[at])) continue;
                        uint32_t exits = 0;
                        auto [e, ec] = std::from_chars(cell.data() + dot + 1, cell.data() + cell.size(), exits, 16);
                        if (ec != std::errc() || e != cell.data() + cell.size())
                            p.Error(row.Number, where + ": exits \"" + cell.substr(dot + 1) + "\" are not hex digits");
                        else
                            out.Exits[at] = int32_t(exits);
                    }
                }
            } else {
                // Entries are kept in the order given, without a check for repetition, zeros or
                // places off the map, because keeping those is what the list form is for.
                std::vector<MapHexValue> list;
                for (size_t k = i + 1; k < end; ++k) {
                    const TLine& e = lines[k];
                    MapHexValue v;
                    if (e.Tokens.size() != 3) {
                        p.Error(e.Number, word + ": value column row");
                        continue;
                    }
                    if (p.Int(e, word, e.Tokens[0].Value, v.Value) && p.Int(e, word, e.Tokens[1].Value, v.Column) &&
                        p.Int(e, word, e.Tokens[2].Value, v.Row))
                        list.push_back(v);
                }
                (word == "classlist" ? classList : zoneList) = std::move(list);
            }
            // Moves to the "end" line, and the loop's ++i then steps past it.
            i = end;
        } else if (word == "unit" || word == "leader" || word == "reserveunit" || word == "reserveleader") {
            MapRecordKind kind = word == "unit"          ? MapRecordKind::Unit
                                 : word == "reserveunit" ? MapRecordKind::ReserveUnit
                                                         : MapRecordKind::Leader;
            MapUnitRecord u;
            if (!ReadRecord(p, l, kind, u)) continue;
            std::vector<MapUnitRecord>& list = word == "unit"          ? out.Units
                                               : word == "leader"      ? out.Leaders
                                               : word == "reserveunit" ? out.ReserveUnits
                                                                       : out.ReserveLeaders;
            list.push_back(std::move(u));
            if (word == "unit") lastUnit = &list.back();
        } else if (isOrder) {
            if (!lastUnit) {
                p.Error(l.Number, "an order follows the unit it belongs to (or its other orders)");
                continue;
            }
            std::map<std::string, std::string> v;
            if (!ReadNamed(p, l, {"from", "hex", "radius"}, v)) continue;
            MapUnitOrder o;
            if (p.Int(l, "from", v["from"], o.FromTurn) && p.HexPair(l, "hex", v["hex"], o.Column, o.Row) &&
                p.Int(l, "radius", v["radius"], o.Radius))
                lastUnit->Orders.push_back(o);
        } else if (word == "shop") {
            std::map<std::string, std::string> v;
            std::vector<std::string> keys{"id", "hex"};
            bool raw = false;
            // The two spellings exclude each other: once nameraw is in the line, ReadNamed no
            // longer knows name and refuses it.
            for (size_t k = 1; k < l.Tokens.size(); ++k) raw = raw || l.Tokens[k].Key == "nameraw";
            keys.push_back(raw ? "nameraw" : "name");
            lastShop = nullptr;
            if (!ReadNamed(p, l, keys, v)) continue;
            MapShop shop;
            bool ok = p.Int(l, "id", v["id"], shop.ShopId) && p.HexPair(l, "hex", v["hex"], shop.Column, shop.Row);
            if (raw) {
                ok = p.Bytes(l, "nameraw", v["nameraw"], shop.Name.Bytes.data(), shop.Name.Bytes.size()) && ok;
            } else if (v.count("name")) {
                std::string name;
                if (p.Name(l, v["name"], name)) shop.Name.SetText(name);
                else ok = false;
            }
            if (!ok) continue;
            out.Shops.push_back(std::move(shop));
            lastShop = &out.Shops.back();
        } else if (isShopUnit) {
            if (!lastShop) {
                p.Error(l.Number, "a shopunit follows the shop it belongs to (or its other units)");
                continue;
            }
            MapUnitRecord u;
            if (ReadRecord(p, l, MapRecordKind::ShopUnit, u)) lastShop->Units.push_back(std::move(u));
        } else if (word == "weather") {
            // The numbers are appended, so a long schedule may be spread over several weather
            // lines.
            for (size_t k = 1; k < l.Tokens.size(); ++k) {
                int32_t v = 0;
                if (!l.Tokens[k].Key.empty()) p.Error(l.Number, "weather takes numbers");
                else if (p.Int(l, "weather", l.Tokens[k].Value, v)) out.WeatherSchedule.push_back(v);
            }
        } else if (word == "view") {
            std::map<std::string, std::string> v;
            if (!ReadNamed(p, l, {"side", "hex"}, v)) continue;
            MapHexValue view;
            if (p.Int(l, "side", v["side"], view.Value) && p.HexPair(l, "hex", v["hex"], view.Column, view.Row))
                out.StartViews.push_back(view);
        } else if (word == "layout") {
            if (haveLayout) p.Error(l.Number, "layout is given twice");
            haveLayout = true;
            std::array<bool, MapSectionCount> used{};
            if (l.Tokens.size() != size_t(MapSectionCount) + 1) {
                p.Error(l.Number, "layout names all eleven sections in their file order");
                continue;
            }
            for (int k = 0; k < MapSectionCount; ++k) {
                int sec = 0;
                // As the line has exactly one word per section, refusing unknown and repeated
                // names leaves an order in which each section stands once. The name is looked up
                // first, so sec is valid when used is asked.
                if (!SectionByName(l.Tokens[size_t(k) + 1].Value, sec) || used[size_t(sec)]) {
                    p.Error(l.Number, "layout: \"" + l.Tokens[size_t(k) + 1].Value +
                                          "\" is not a section, or is named twice");
                    break;
                }
                used[size_t(sec)] = true;
                out.Layout.Order[size_t(k)] = sec;
            }
        } else if (word == "gap" || word == "trailer") {
            std::vector<uint8_t>* target = &out.Layout.Trailer;
            size_t first = 1;
            if (word == "gap") {
                int sec = 0;
                if (l.Tokens.size() < 2 || !SectionByName(l.Tokens[1].Value, sec)) {
                    p.Error(l.Number, "gap names the section the bytes stand before");
                    continue;
                }
                target = &out.Layout.Gap[size_t(sec)];
                first = 2;
                sectionGiven[size_t(sec)] = true;
            }
            for (size_t k = first; k < l.Tokens.size(); ++k) {
                uint8_t b = 0;
                // Adds to what earlier lines brought, which is how the lines of 32 bytes from
                // AppendBytesLines become one run again. Each word is one byte of two digits.
                if (p.Bytes(l, word, l.Tokens[k].Value, &b, 1)) target->push_back(b);
            }
        } else if (word == "end") {
            p.Error(l.Number, "\"end\" without a block");
        } else {
            p.Error(l.Number, "unknown statement \"" + word + "\"");
        }
    }

    if (!haveSize) p.Error(lines.empty() ? 1 : lines.back().Number, "the map needs size COLUMNS ROWS");
    else if (!terrainLine) p.Error(lines.empty() ? 1 : lines.back().Number, "the map needs its terrain grid");
    // Settling starts only from text without errors, so the grids it compares are complete and
    // match the size.
    if (!errors.empty()) return false;

    // The lists: from the grid, or as given (the grid must then show what they give).
    auto settle = [&](std::optional<std::vector<MapHexValue>>& given, std::vector<int32_t>& grid, int gridLine,
                      const char* what, std::vector<MapHexValue>& list) {
        if (!given) {
            // A grid that was not given is empty and leaves the list empty. For one that was,
            // ListOfGrid makes the entries in reading order.
            if (!grid.empty()) list = ListOfGrid(grid, out.Columns, out.Rows);
            return;
        }
        if (!gridLine) { // a list without its grid stands as given
            list = std::move(*given);
            return;
        }
        // Guards against someone editing the grid but not the list, or the other way round. The
        // list is played out on an empty grid of the same size, and the first hex that differs is
        // reported: with 10 columns, k = 12 is column 12 % 10 + 1 = 3, row 12 / 10 + 1 = 2.
        std::vector<int32_t> applied = ApplyList(*given, out.Columns, out.Rows);
        for (size_t k = 0; k < grid.size(); ++k)
            if (applied[k] != grid[k]) {
                p.Error(gridLine ? gridLine : 1,
                        std::string(what) + " at column " + std::to_string(k % size_t(out.Columns) + 1) + " row " +
                            std::to_string(k / size_t(out.Columns) + 1) + " shows " + std::to_string(grid[k]) +
                            ", the list gives " + std::to_string(applied[k]));
                break;
            }
        list = std::move(*given);
    };
    settle(classList, gridClasses, terrainLine, "terrain class", out.Classes);
    settle(zoneList, gridZones, zonesLine, "zone", out.Zones);
    // Asked once more because settling may have added a mismatch; the lists are filled even then.
    return errors.empty();
}
