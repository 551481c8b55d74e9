// The tokenizer state, the error log, the battle files' checksum and the receive queue.
#include "data/UnitUtils.h"

#include "data/ByteReader.h"
#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

namespace {

// One line and one position serve all callers of SetFieldLine and NextField, so starting a new
// line drops the unread fields of the previous one.
std::string FieldLine;
size_t FieldPosition = 1; // 1-based index of the next character to look at

} // namespace

std::string UpperText(const std::string& S) {
    std::string result = S;
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return result;
}

void SetFieldLine(const std::string& Line) {
    FieldLine = Line;
    FieldPosition = 1;
}

namespace {

// One step of the tokenizer over Line from its 1-based Position, which moves past the
// field's comma.
std::string FieldAt(const std::string& Line, size_t& Position, bool UpperCase) {
    // Position starts at 1 and only grows, so the subtraction cannot wrap. With "a, b" the first
    // call returns "a" and moves Position to 3; the second skips the blank, returns "b" and leaves
    // 6, past the end.
    size_t i = Position - 1; // 0-based
    while (i < Line.size() && Line[i] == ' ')
        ++i;
    // Also reached when only blanks remain; parking Position just past the end makes later calls
    // return empty too.
    if (i >= Line.size()) {
        Position = Line.size() + 1;
        return {};
    }
    size_t comma = Line.find(',', i);
    size_t end = comma == std::string::npos ? Line.size() : comma;
    std::string field = Line.substr(i, end - i);
    Position = end + 2; // the 1-based index of the comma, plus one
    if (UpperCase) field = UpperText(field);
    return TrimLine(field);
}

} // namespace

std::string NextField(bool UpperCase) { return FieldAt(FieldLine, FieldPosition, UpperCase); }

// FieldAt cannot tell an empty last field from the end of the line, so the commas set the number
// of calls: "a,,b," gives "a", "", "b" and "".
std::vector<std::string> SplitFields(const std::string& Line) {
    const size_t count = size_t(std::count(Line.begin(), Line.end(), ',')) + 1;
    size_t position = 1;
    std::vector<std::string> fields;
    for (size_t i = 0; i < count; ++i) fields.push_back(FieldAt(Line, position, false));
    return fields;
}

std::vector<std::string> SplitTextLines(std::string_view Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        const size_t lf = Text.find('\n', start);
        const size_t end = lf == std::string_view::npos ? Text.size() : lf;
        std::string_view line = Text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // Stepping over the LF ends the loop when the text closes with one, so "a\n" gives one
        // line, while "a\n\nb" keeps its blank middle line.
        start = end + 1;
    }
    return lines;
}

// The bytes are viewed in place, but the resulting lines are copies and may outlive them.
std::vector<std::string> SplitTextLines(std::span<const uint8_t> Bytes) {
    return SplitTextLines(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

std::string TrimLine(const std::string& Text) {
    size_t first = 0, last = Text.size();
    // Without the unsigned cast, bytes from 128 up would be negative where char is signed and
    // would be trimmed as if they were blanks.
    while (first < last && static_cast<unsigned char>(Text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(Text[last - 1]) <= 32)
        --last;
    return Text.substr(first, last - first);
}

// Marker must be passed in capitals, because only the file's line is upper-cased before the
// comparison. The chosen file is left open at its start, so the caller still has to find the
// section itself.
std::string OpenSectionFile(const std::string& BattleFileName, const std::string& Marker,
                            const std::string& SharedFileName) {
    const std::string own = (UserBattle ? UserFolder : DatFolder) + BattleFileName;
    OpenDataFile(own);
    std::string line;
    for (;;) {
        NextDataLine(line);
        if (DataFileEnd()) break;
        if (UpperText(TrimLine(line)) == Marker) {
            OpenDataFile(own); // rewinds
            return own;
        }
    }
    // The shared file's error names it: the caller names the battle file.
    const std::string shared = DatFolder + SharedFileName;
    try {
        OpenDataFile(shared);
    } catch (const EInOutError& e) {
        // Rethrown with the same ErrorCode, so handlers that test the code still work.
        throw EInOutError(e.ErrorCode, SharedFileName + ": " + e.what());
    }
    return shared;
}

int32_t Saturate(int64_t Value) { return int32_t(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)); }

int32_t RoundToInt(long double Value) {
    // Tested first because comparisons with a NaN are false, so it would slip past both range
    // checks into an undefined conversion.
    if (std::isnan(Value)) return 0;
    // Rounding comes before the range checks, so 2147483647.5, which rounds up out of range, is
    // still held to the maximum. With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const long double r = std::nearbyint(Value);
    if (r <= INT32_MIN) return INT32_MIN;
    if (r >= INT32_MAX) return INT32_MAX;
    return int32_t(r);
}

namespace {

// The digits of a strict number: past one "+" (from_chars takes "-" itself but no "+"),
// and nothing when a second sign follows ("+-1" is no number).
bool NumberDigits(const std::string& Field, const char*& Begin, const char*& End) {
    // Begin and End point into Field, so they are valid only while it lives unchanged. A lone "+"
    // leaves nothing between them and fails; "++5" passes here but is refused by from_chars.
    Begin = Field.data();
    End = Begin + Field.size();
    if (Begin != End && *Begin == '+') {
        ++Begin;
        if (Begin != End && *Begin == '-') return false;
    }
    return Begin != End;
}

template <typename Real> bool TryReal(const std::string& Field, Real& Value) {
    const char *p, *end;
    if (!NumberDigits(Field, p, end)) return false;
    Real v = 0;
    auto [at, ec] = std::from_chars(p, end, v, std::chars_format::general);
    // Requiring the whole field to be consumed refuses "1.5x"; the finite test is needed because
    // from_chars accepts "inf" and "nan".
    if (ec != std::errc() || at != end || !std::isfinite(v)) return false;
    Value = v;
    return true;
}

} // namespace

bool TryFieldInt(const std::string& Field, int32_t& Value) {
    const char *p, *end;
    if (!NumberDigits(Field, p, end)) return false;
    int32_t v = 0;
    auto [at, ec] = std::from_chars(p, end, v); // a value outside 32 bits is out of range
    // A partial conversion fails as well: "12.5" stops at the point, short of the end.
    if (ec != std::errc() || at != end) return false;
    Value = v;
    return true;
}

bool TryFieldFloat(const std::string& Field, float& Value) { return TryReal(Field, Value); }
bool TryFieldFloat(const std::string& Field, double& Value) { return TryReal(Field, Value); }

// A field of "0" and a bad field look the same here; TryFieldInt tells them apart.
int32_t FieldInt(const std::string& Field) {
    int32_t v = 0;
    return TryFieldInt(Field, v) ? v : 0;
}

float FieldFloat(const std::string& Field) {
    float v = 0;
    return TryFieldFloat(Field, v) ? v : 0.0f;
}

int32_t LeadingInt(const std::string& Field) {
    size_t i = 0;
    const size_t n = Field.size();
    while (i < n && Field[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (Field[i] == '-' || Field[i] == '+')) negative = Field[i++] == '-';
    uint64_t base = 10;
    if (i < n && Field[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && Field[i] == '0' && (Field[i + 1] == 'x' || Field[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Hexadecimal fills 32 bits (so $FFFFFFFF is -1); decimal stops at the 32-bit range.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
    uint64_t v = 0;
    for (; i < n; ++i) {
        const char c = Field[i];
        // 99 is above either base, so a character that is no digit stops the loop at the test
        // below.
        uint64_t digit = 99;
        if (c >= '0' && c <= '9') digit = uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f') digit = uint64_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = uint64_t(c - 'A' + 10);
        // The limit is checked before v is changed, and v stays within 32 bits, so the 64-bit
        // product cannot overflow. Decimal "12345678901" therefore keeps 1234567890, and "12abc"
        // keeps 12.
        if (digit >= base || v * base + digit > limit) break;
        v = v * base + digit;
    }
    // Negating as unsigned avoids signed overflow: "-2147483648" has the bits 0x80000000, which
    // negate to themselves and convert to the lowest integer.
    const uint32_t bits = uint32_t(v);
    return int32_t(negative ? 0u - bits : bits);
}

float LeadingFloat(const std::string& Field) {
    const char* p = Field.data();
    const char* end = p + Field.size();
    while (p < end && *p == ' ') ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // Only digits and a point start a number ("inf" and "nan" are not numbers here).
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.')) return 0.0f;
    float v = 0.0f;
    // The stopping point is ignored on purpose, unlike in TryReal, so "1.5x" gives 1.5. A lone "."
    // passes the check above but fails here and gives 0.
    auto [at, ec] = std::from_chars(p, end, v, std::chars_format::general);
    (void)at;
    if (ec != std::errc()) return 0.0f;
    return negative ? -v : v;
}

void WriteErrorLog(const std::string& Text) {
    std::string line = Text + "\r\n";
    AppendFileBytes(LogFile, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
}

std::string LoadingErrorLine(const std::string& Text) { return "Loading error: " + Text; }

// Only EInOutError is swallowed; any other exception still reaches the caller.
void LogLoadingError(const std::string& Text) {
    try {
        WriteErrorLog(LoadingErrorLine(Text));
    } catch (const EInOutError&) {
    }
}

int32_t FileChecksum(const std::string& FileName) {
    if (!FileExists(FileName)) return -1;
    std::vector<uint8_t> bytes = ReadFileBytes(FileName);
    // Both divisions round down: a 100-byte file gives 6 words, its first 24 bytes, and one under
    // 16 bytes gives none and a sum of 0.
    size_t words = bytes.size() / 4 / 4; // records of 4 bytes, of which the first quarter
    TByteReader reader(bytes);
    uint32_t sum = 0;
    for (size_t i = 0; i < words; ++i)
        sum ^= reader.U32();
    // All ones would read as -1, the answer for an absent file, so it is replaced.
    return sum == 0xFFFFFFFFu ? 0 : int32_t(sum);
}

// The queue and its flag change together, so code that tests QueueNotEmpty does not go looking for
// a message in an empty queue.
void ClearReceiveQueue() {
    ReceiveQueue.clear();
    QueueNotEmpty = false;
}
