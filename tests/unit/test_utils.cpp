// The small helpers: the comma field tokenizer, upper-casing, the error log, the file
// checksum peers compare, and the waits that pump messages (for a network message of a
// kind, for clock ticks).
#include "data/UnitUtils.h"

#include "app/UnitGlobal.h"
#include "data/UnitErrors.h"
#include "platform/Application.h"
#include "platform/DXPlay.h"
#include "platform/DXTimer.h"
#include "platform/HeadlessBackend.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// ---- NextField ----

struct TFieldCase {
    // Shown by SCOPED_TRACE when a check fails, since the check itself would not say which row of
    // the table it came from.
    const char* Name;
    std::string Line;
    // Passed to each NextField call of the case: the choice belongs to the read, not to the stored
    // line.
    bool UpperCase;
    std::vector<std::string> Fields; // then empty fields for ever
};

// Each row is loaded with SetFieldLine and read back in order. A field that is empty and a line
// that has run out both read as "", so a caller cannot tell them apart: "7," lists "7" and "", and
// the reads after those two give "" as well.
TEST(NextField, SplitsLinesIntoTrimmedFields) {
    const TFieldCase cases[] = {
        {"two blanks, 12, blank, comma", "  12 ,abc", false, {"12", "abc"}},
        {"blank after a comma", "a, b,,c", false, {"a", "b", "", "c"}},
        {"no comma", "  Ala ma kota\t", false, {"Ala ma kota"}},
        {"upper-casing keeps Polish letters", "x,\xB9", true, {"X", "\xB9"}},
        {"upper-casing of a..z",
         "abc Z{`,\xB3\xF3\x9F\xBF,q",
         true,
         {"ABC Z{`", "\xB3\xF3\x9F\xBF", "Q"}},
        {"case kept without UpperCase", "MiXed,x", false, {"MiXed", "x"}},
        {"empty line", "", false, {}},
        {"only blanks", "    ", false, {}},
        {"only commas", ",,", false, {"", "", ""}},
        {"trailing comma", "7,", false, {"7", ""}},
        {"inner blanks kept", " a  b ,c", false, {"a  b", "c"}},
        {"control characters trimmed",
         "\t\x01"
         "5\x1F\r,\n6",
         false,
         {"5", "6"}},
        // 0xA0 (a non-breaking space in code page 1250) is above 32: it is text.
        {"bytes above 127 are not blanks", " \xA0 ,\xFF", false, {"\xA0", "\xFF"}},
        {"a tab before the comma is an empty field", "\t,x", false, {"", "x"}},
    };
    for (const TFieldCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetFieldLine(c.Line);
        for (const std::string& expected : c.Fields)
            EXPECT_EQ(NextField(c.UpperCase), expected);
        // Several reads past the end, not one: the tokenizer has to stay at the end and must not
        // wrap round to the first field or run off the string.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(NextField(c.UpperCase), "");
    }
}

// SetFieldLine drops whatever was left of the previous line: "two" and "three" are never read. The
// second read of "four,five" also switches upper-casing on for that one field, which the first
// read left alone.
TEST(NextField, NewLineStartsFromItsFirstField) {
    SetFieldLine("one,two,three");
    EXPECT_EQ(NextField(false), "one");
    SetFieldLine("four,five");
    EXPECT_EQ(NextField(false), "four");
    EXPECT_EQ(NextField(true), "FIVE");
    EXPECT_EQ(NextField(false), "");
    SetFieldLine("six");
    EXPECT_EQ(NextField(false), "six");
}

TEST(NextField, KeepsItsOwnCopyOfTheLine) {
    std::string line = "a,b";
    SetFieldLine(line);
    // The new text is longer than the old, so the string may overwrite or free its buffer. A
    // tokenizer that kept only a pointer or a view would now read z's or released memory instead
    // of "a" and "b".
    line = "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz";
    EXPECT_EQ(NextField(false), "a");
    EXPECT_EQ(NextField(false), "b");
}

// ---- UpperText ----

// ---- The number rules ----

// The strict rule every table but the catalogue uses: a field is a number as a whole or
// it does not convert (and reads as 0). Each case also goes through the tokenizer, which
// trims the field first, as every loader reads it.
TEST(FieldConversions, ReadWholeFieldsOrZero) {
    // The integer and real columns are for the raw text, and the last column is for the same text
    // after the tokenizer. They differ where trimming or a comma matters: " 4" does not convert as
    // it stands but gives 4 once trimmed, and "1,5" is no number as a whole while its first field
    // is 1.
    struct Case {
        const char* text;
        int32_t integer;
        float real;
        int32_t tokenized; // FieldInt of the line's first field
    } cases[] = {
        {"12", 12, 12.0f, 12},
        {"+7", 7, 7.0f, 7},
        {"+5", 5, 5.0f, 5},
        {"-3", -3, -3.0f, -3},
        {"-5", -5, -5.0f, -5},
        {"0", 0, 0.0f, 0},
        {"007", 7, 7.0f, 7},
        {"", 0, 0.0f, 0},
        {"1.5", 0, 1.5f, 0},
        {"-0.25", 0, -0.25f, 0},
        {".5", 0, 0.5f, 0},
        {"+.5", 0, 0.5f, 0},
        {"2e3", 0, 2000.0f, 0},
        {"12x", 0, 0.0f, 0},
        {"x12", 0, 0.0f, 0},
        {" 4", 0, 0.0f, 4},
        {" 12 ", 0, 0.0f, 12},
        {"\t12\r", 0, 0.0f, 12},
        {"1 2", 0, 0.0f, 0},
        {"+", 0, 0.0f, 0},
        {"-", 0, 0.0f, 0},
        {"+-1", 0, 0.0f, 0},
        {"+-5", 0, 0.0f, 0},
        {"-+5", 0, 0.0f, 0},
        {"--5", 0, 0.0f, 0},
        {"++5", 0, 0.0f, 0},
        {"+-0.5", 0, 0.0f, 0},
        {"2147483647", INT32_MAX, 2147483647.0f, INT32_MAX},
        {"2147483648", 0, 2147483648.0f, 0},
        {"-2147483648", INT32_MIN, -2147483648.0f, INT32_MIN},
        {"-2147483649", 0, -2147483649.0f, 0},
        {"99999999999", 0, 99999999999.0f, 0},
        {"1e39", 0, 0.0f, 0},
        {"nan", 0, 0.0f, 0},
        {"inf", 0, 0.0f, 0},
        {"-inf", 0, 0.0f, 0},
        {"0x10", 0, 0.0f, 0},
        {"$10", 0, 0.0f, 0},
        {"1,5", 0, 0.0f, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(FieldInt(k.text), k.integer);
        EXPECT_EQ(FieldFloat(k.text), k.real);
        SetFieldLine(k.text);
        EXPECT_EQ(FieldInt(NextField(false)), k.tokenized);

        // The Try forms tell a field that converts from one that does not, and leave the
        // value alone then ("0" converts, "x" does not, though both read as 0).
        const bool zero = std::string(k.text) == "0";
        // 99 marks an untouched value. No row may expect 99 as its result, or a failed conversion
        // could not be told from a successful one.
        int32_t i = 99;
        float f = 99.0f;
        double d = 99.0;
        // Whether a row converts is worked out from its expected value: nonzero, or the exact text
        // "0". A new row such as "00" or "0.0" converts to zero too and would be judged wrongly
        // here unless the zero flag is widened.
        EXPECT_EQ(TryFieldInt(k.text, i), k.integer != 0 || zero);
        EXPECT_EQ(i, k.integer != 0 || zero ? k.integer : 99);
        EXPECT_EQ(TryFieldFloat(k.text, f), k.real != 0 || zero);
        EXPECT_EQ(f, k.real != 0 || zero ? k.real : 99.0f);
        // In double precision the same, but for a value beyond a single.
        const bool beyondSingle = std::string(k.text) == "1e39";
        // 1e39 is above the largest float, about 3.4e38, but well inside a double. So the float
        // form refuses it and this form takes it, the one row where the two disagree.
        const bool converts = TryFieldFloat(k.text, d);
        EXPECT_EQ(converts, k.real != 0 || zero || beyondSingle);
        if (!converts) {
            EXPECT_EQ(d, 99.0);
        }
        // Rows with a real of 0 are left out, which also keeps 1e39 from being narrowed to a float
        // that cannot hold it.
        if (k.real != 0) {
            EXPECT_EQ(float(d), k.real);
        }
    }
    // Doubles keep the digits a single would lose.
    double d = 0;
    // A parse that went through a float would give about 0.1000000015 here, which is not equal to
    // the double 0.1.
    ASSERT_TRUE(TryFieldFloat("0.1", d));
    EXPECT_EQ(d, 0.1);
    ASSERT_TRUE(TryFieldFloat("1e300", d));
    EXPECT_EQ(d, 1e300);
    float f = 7.0f;
    // Out of range for a float counts as not converting: f keeps its 7 and does not become
    // infinity.
    EXPECT_FALSE(TryFieldFloat("1e300", f));
    EXPECT_EQ(f, 7.0f);
}

// The catalogue's own rule keeps what was read before the first bad character.
TEST(LeadingNumbers, IntegersTakeWhatWasReadBeforeTheFirstBadCharacter) {
    // A decimal digit that would overflow is treated as the first bad character: 2147483648 stops
    // before its 8 and gives 214748364, and eleven nines give nine. Hexadecimal, after "$" or
    // "0x", takes up to eight digits as a bit pattern, so $FFFFFFFF is -1 and the ninth digit of
    // $123456789 is dropped. Blanks in front are skipped, but a second sign ends the number before
    // it starts.
    const std::vector<std::pair<const char*, int32_t>> cases{
        {"", 0},           {"12", 12},         {"-7", -7},           {"+5", 5},
        {"$1F", 31},       {"0x1f", 31},       {"0X10", 16},         {"-$10", -16},
        {"12abc", 12},     {"abc", 0},         {"-", 0},             {"3.7", 3},
        {"2147483647", 2147483647}, {"2147483648", 214748364}, {"-2147483648", INT32_MIN},
        {"99999999999", 999999999}, {"$FFFFFFFF", -1}, {"$123456789", 0x12345678}, {"0x", 0},
        {"0", 0},          {"007", 7},         {"$", 0},             {"1 2", 1},
        {"+-5", 0},        {" 12 ", 12},       {"12x", 12},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(LeadingInt(text), want) << '"' << text << '"';
}

TEST(LeadingNumbers, RealsTakeWhatWasReadBeforeTheFirstBadCharacter) {
    // An exponent without digits is left off, so "1e" is 1, and a second point ends the number, so
    // "1.2.3" is 1.2. A value too large for a float gives 0, not the part that would still fit:
    // "1e39" is 0, unlike the integer rule, which keeps the digits before the overflow.
    const std::vector<std::pair<const char*, float>> cases{
        {"", 0.0f},      {"1.5", 1.5f},    {"-0.25", -0.25f}, {"+2", 2.0f},   {"1.5x", 1.5f},
        {"1e3", 1000.0f}, {"1e", 1.0f},    {".5", 0.5f},      {"5.", 5.0f},   {"abc", 0.0f},
        {"inf", 0.0f},   {"nan", 0.0f},    {"-inf", 0.0f},    {"1e39", 0.0f}, {"2.5e-3", 0.0025f},
        {"1.2.3", 1.2f}, {"--1", 0.0f},    {"0.1", 0.1f},     {"+-5", 0.0f},  {" 12 ", 12.0f},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(LeadingFloat(text), want) << '"' << text << '"';
}

// ---- Trimming, splitting, saturating ----

TEST(TrimLine, DropsEveryCharacterOfCode32OrLessAtEitherEnd) {
    // The row with NUL characters gives its length, 3, because a plain literal would end at the
    // first NUL and test an empty string.
    const std::vector<std::pair<std::string, std::string>> cases{
        {" \t a b \r\n", "a b"},
        {"\x01\x20", ""},
        {"", ""},
        {"x", "x"},
        {std::string("\0a\0", 3), "a"},
        {"\xA0x\xA0", "\xA0x\xA0"}, // code page 1250's non-breaking space is text
        {"\x7F", "\x7F"},
        {"  inner  blanks  ", "inner  blanks"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(TrimLine(text), want) << '"' << text << '"';
}

// The number of fields is the number of commas plus one, so an empty line still gives one empty
// field and "," gives two. Unlike NextField, the caller can see where the line ends.
TEST(SplitFields, GivesEveryFieldOfTheLineAsTheTokenizerDoes) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"a, b,,c", {"a", "b", "", "c"}},
        {"x", {"x"}},
        {"", {""}},
        {",", {"", ""}},
        {" 7 ,\t8\t", {"7", "8"}},
        {"one field, with blanks ", {"one field", "with blanks"}},
    };
    for (const auto& [line, want] : cases) EXPECT_EQ(SplitFields(line), want) << '"' << line << '"';
    // The tokenizer's own line goes on where it was.
    SetFieldLine("a,b");
    // The two readers are interleaved here: if SplitFields worked through the tokenizer's stored
    // line, the last read would not find "b".
    EXPECT_EQ(NextField(false), "a");
    EXPECT_EQ(SplitFields("x,y"), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(NextField(false), "b");
}

// A line feed ends a line and does not open another: "one\n" is one line, "\n" is one empty line
// and an empty text has none. One carriage return before the line feed, or at the very end of the
// text, is dropped with it.
TEST(SplitTextLines, SplitsAtLineFeedsWithOrWithoutCarriageReturns) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"\n", {""}},
        {"a\n\n\nb\n", {"a", "", "", "b"}},
        {"cr\r", {"cr"}},
        {"a\rb\n", {"a\rb"}},           // a lone CR inside a line is text
        {"two\r\r\n", {"two\r"}},       // one CR goes with its LF
        {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SplitTextLines(text), want);
        // The byte form must give the same lines as the string form, including the row with a NUL
        // inside, so neither may stop at a zero byte.
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(SplitTextLines(bytes), want);
    }
}

TEST(Saturate, HoldsSumsToThe32BitRange) {
    // The inputs just outside the range are computed in 64 bits; adding 1 to INT32_MAX as an int
    // would overflow before Saturate saw it.
    const std::vector<std::pair<int64_t, int32_t>> cases{
        {0, 0},
        {-5, -5},
        {INT32_MAX, INT32_MAX},
        {int64_t(INT32_MAX) + 1, INT32_MAX},
        {INT32_MIN, INT32_MIN},
        {int64_t(INT32_MIN) - 1, INT32_MIN},
        {INT64_MAX, INT32_MAX},
        {INT64_MIN, INT32_MIN},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(Saturate(value), want) << value;
}

// Runs all 256 byte values through in one string, so letters above 127 and the NUL at the front
// are covered and the length must not change.
TEST(UpperText, ChangesOnlyLowerCaseAToZ) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    std::string upper = UpperText(all);
    ASSERT_EQ(upper.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        int expected = (b >= 'a' && b <= 'z') ? b - 32 : b;
        // The cast matters where char is signed: byte 200 would otherwise compare as -56 and fail
        // though it is unchanged.
        EXPECT_EQ(static_cast<unsigned char>(upper[size_t(b)]), expected) << "byte " << b;
    }
    EXPECT_EQ(UpperText("Data\\dat\\menu.dat"), "DATA\\DAT\\MENU.DAT");
    EXPECT_EQ(UpperText(""), "");
}

// ---- FileChecksum ----

std::vector<uint8_t> Words(const std::vector<uint32_t>& words, size_t extraBytes = 0) {
    // Lays each word out with its lowest byte first, whatever the machine: 0x11223344 becomes 44
    // 33 22 11. The extra bytes go after the words as 0xEE, which shows in the checksum if they
    // are wrongly read.
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    bytes.insert(bytes.end(), extraBytes, 0xEE);
    return bytes;
}

// The number of 4-byte words read is the file size divided by 16, rounded down: 15 bytes give 0,
// 31 give 1, 32 give 2 and 1600 give 100. An XOR of all ones would be -1 as a signed number and is
// turned into 0, which keeps it apart from the -1 for a file that is not there.
TEST(FileChecksum, XorsTheFirstQuarterOfTheFile) {
    TTempFolder folder;
    // Holds 400 words, 1600 bytes; only its first hundred count towards the checksum.
    std::vector<uint32_t> hundredWords;
    uint32_t xorOfHundred = 0;
    for (uint32_t i = 0; i < 400; ++i) {
        // The multiplication wraps at 32 bits, and as the factor is odd each i gives a different
        // word. Reading one word too many or too few therefore changes the XOR, unless that word
        // happens to be 0.
        uint32_t w = i * 0x9E3779B9u + 0x1234u;
        hundredWords.push_back(w);
        if (i < 100) xorOfHundred ^= w;
    }
    std::vector<uint32_t> tailChanged = hundredWords;
    // Changes the first word beyond the quarter and the very last one. The expected value stays
    // that of the unchanged file, so a checksum that reads even one word too far fails.
    tailChanged[100] ^= 0xFFFFu;
    tailChanged[399] ^= 0x1u;

    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Expected;
    };
    const TCase cases[] = {
        {"empty file", {}, 0},
        {"15 bytes: no word is read", std::vector<uint8_t>(15, 0xAB), 0},
        {"16 bytes: one word", Words({0x11223344u, 0xFFu, 0xFFu, 0xFFu}), 0x11223344},
        {"31 bytes: still one word", Words({0x01020304u}, 27), 0x01020304},
        {"32 bytes: two words", Words({0x0F0F0000u, 0x00F0F0F0u}, 24), 0x0FFFF0F0},
        {"1600 bytes: the first 100 words", Words(hundredWords), int32_t(xorOfHundred)},
        {"words past the first quarter take no part", Words(tailChanged), int32_t(xorOfHundred)},
        {"a sign bit is a value", Words({0x80000000u}, 12), INT32_MIN},
        {"all ones becomes 0", Words({0xFFFFFFFFu}, 12), 0},
        {"first quarter XORs to all ones", Words({0xF0F0F0F0u, 0x0F0F0F0Fu, 1, 2, 3, 4, 5, 6}), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FileChecksum(folder.Write("Battle.map", c.Bytes)), c.Expected);
    }
    // A missing file and a missing folder both give -1 and raise nothing.
    EXPECT_EQ(FileChecksum(folder.Path("Missing.map")), -1);
    EXPECT_EQ(FileChecksum(folder.Path("NoFolder/Missing.map")), -1);
}

TEST(FileChecksum, FindsTheFileWhateverItsLetterCase) {
    TTempFolder folder;
    folder.Write("Data/MAP/Bitwa1.map", Words({0x5A5A5A5Au}, 12));
    // Folder names and file name all differ in case from what was written. The file has 16 bytes,
    // so the checksum is its single word.
    EXPECT_EQ(FileChecksum(folder.Path("data/map/BITWA1.MAP")), 0x5A5A5A5A);
}

// ---- WriteErrorLog ----

TEST(WriteErrorLog, AppendsLinesEndedByCrLf) {
    TTempFolder folder;
    // LogFile is a global, so each test points it at its own folder before logging. The text
    // already in the file shows that lines are added and nothing is cut off.
    LogFile = folder.Write("Vostrane.err", std::string("earlier\r\n"));
    WriteErrorLog("Loading error: /game/Data/SEQ/Piechota.seq File not found");
    // An empty message still writes its line end, hence the two CR LF pairs in a row in the
    // expected text.
    WriteErrorLog("");
    WriteErrorLog("\xA3\xF3\x64\xBC"); // code page 1250 bytes go in unchanged
    std::string text;
    for (uint8_t b : TTempFolder::Read(LogFile))
        text += char(b);
    EXPECT_EQ(text, "earlier\r\nLoading error: /game/Data/SEQ/Piechota.seq File not "
                    "found\r\n\r\n\xA3\xF3\x64\xBC\r\n");
}

TEST(WriteErrorLog, ALoadingErrorIsOneLineThatALostLogDoesNotRaise) {
    EXPECT_EQ(LoadingErrorLine("x.seq : File not found"), "Loading error: x.seq : File not found");
    TTempFolder folder;
    LogFile = folder.Write("Vostrane.err", std::string());
    LogLoadingError("Battle.map: 2 starting views lie off the grid");
    LogLoadingError("");
    std::string text;
    for (uint8_t b : TTempFolder::Read(LogFile))
        text += char(b);
    EXPECT_EQ(text, "Loading error: Battle.map: 2 starting views lie off the grid\r\nLoading error: \r\n");
    // The loader goes on without its line.
    LogFile = folder.Path("NoFolder/Vostrane.err");
    // The same missing folder makes WriteErrorLog raise EInOutError, as the next test shows;
    // LogLoadingError has to swallow that so that a load can carry on.
    EXPECT_NO_THROW(LogLoadingError("lost"));
}

// The log is opened only if it exists. Whoever wants logging must create the file first, as the
// other tests do with an empty or a short one.
TEST(WriteErrorLog, RaisesWhenTheLogDoesNotExist) {
    TTempFolder folder;
    LogFile = folder.Path("Vostrane.err");
    EXPECT_THROW(WriteErrorLog("lost"), EInOutError);
    // The failed call must not leave a new file behind, or the next call would succeed.
    EXPECT_FALSE(std::filesystem::exists(LogFile));
    LogFile = folder.Path("NoFolder/Vostrane.err");
    EXPECT_THROW(WriteErrorLog("lost"), EInOutError);
}

// ---- The receive queue ----

NetMessage MessageOfKind(uint8_t kind, int32_t tag = 0) {
    // The tag goes into the first argument, so that a test can tell two messages of the same kind
    // apart.
    NetMessage m;
    m.SetKind(kind);
    m.SetInt(NetMessage::ofsArg1, tag);
    return m;
}

// QueueNotEmpty has to agree with the queue after each operation: it stays set while a message is
// left and goes false with the last. PopMessage takes from the front, so kind 4 remains after kind
// 3.
TEST(ReceiveQueue, ClearAndPopOnEmptyQueueAreHarmless) {
    ClearReceiveQueue();
    EXPECT_TRUE(ReceiveQueue.empty());
    EXPECT_FALSE(QueueNotEmpty);
    PopMessage();
    EXPECT_TRUE(ReceiveQueue.empty());
    EXPECT_FALSE(QueueNotEmpty);

    ReceiveQueue.push_back(MessageOfKind(3));
    ReceiveQueue.push_back(MessageOfKind(4));
    // Pushing straight into the queue does not touch the flag, so code that does so must set it as
    // well.
    QueueNotEmpty = true;
    PopMessage();
    ASSERT_EQ(ReceiveQueue.size(), 1u);
    EXPECT_EQ(ReceiveQueue.front().Kind(), 4);
    EXPECT_TRUE(QueueNotEmpty);
    ClearReceiveQueue();
    EXPECT_TRUE(ReceiveQueue.empty());
    EXPECT_FALSE(QueueNotEmpty);
}

// ---- WaitForMessage and WaitTicks ----

// The session component has no transport yet, so no session can be opened through its
// interface. The tests of the wait's loop mark one open directly: an explicit
// instantiation may name a private member, and hands its address out through a friend.
struct TSessionOpenTag {
    using Type = bool TDXPlay::*;
    // Declared here and defined by TExposeMember. The name is found through its argument, so a
    // call has to pass a TSessionOpenTag object. Type must match the member's type exactly.
    friend Type MemberOf(TSessionOpenTag);
};
template <typename Tag, typename Tag::Type Member> struct TExposeMember {
    friend typename Tag::Type MemberOf(Tag) { return Member; }
};
// This instantiation is what brings the body of MemberOf into being; without it SetSessionOpen
// would call a function that is declared but has no definition.
template struct TExposeMember<TSessionOpenTag, &TDXPlay::SessionOpen>;

void SetSessionOpen(TDXPlay& play, bool open) {
    play.*MemberOf(TSessionOpenTag{}) = open;
}

// Runs a wait against a script. WaitForMessage or WaitTicks pumps the application, which calls
// Pump, and Pump plays the next entry of Deliveries and then OnRound. Google Test builds a new
// fixture for each test, so the counters start at zero, while the globals Application, DXTimer,
// DXPlay and the receive queue outlive it and are put back in TearDown.
class Waits : public ::testing::Test {
protected:
    void SetUp() override {
        Application.Initialize(Backend);
        DXTimer = &Timer;
        DXPlay = &Play;
        Application.AddMessagePump(this, [this] { Pump(); });
    }
    void TearDown() override {
        // The pump is registered under this and its lambda uses the fixture, so it has to go
        // before the fixture is destroyed.
        Application.RemoveMessagePump(this);
        DXTimer = nullptr;
        DXPlay = nullptr;
        ClearReceiveQueue();
    }

    // Called on every pump round: delivers the messages scripted for that round as the
    // session's message event does. A wait that never ends is stopped after many rounds.
    void Pump() {
        // Counted before use, so rounds run from 1 and Deliveries[0] belongs to round 1. Rounds
        // beyond the script deliver nothing.
        ++Pumps;
        // Stays true once set: a single round with the timer on is enough to fail the check
        // afterwards.
        TimerOnWhilePumping = TimerOnWhilePumping || Timer.Enabled();
        if (Pumps <= Deliveries.size()) {
            for (const NetMessage& m : Deliveries[Pumps - 1]) {
                ReceiveQueue.push_back(m);
                QueueNotEmpty = true;
            }
        }
        // Comes after the delivery, so a callback that ends the application or the session does so
        // with this round's messages already queued.
        if (OnRound) OnRound(Pumps);
        // Relies on the wait giving up when the application terminates. RunAway then tells such a
        // stop from an ending the test asked for.
        if (Pumps > 10000) {
            RunAway = true;
            Application.Terminate();
        }
    }

    void ExpectQueueKinds(const std::vector<uint8_t>& kinds) {
        // Stops this helper on a wrong size, so the loop below cannot index past the end of the
        // queue.
        ASSERT_EQ(ReceiveQueue.size(), kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i)
            EXPECT_EQ(ReceiveQueue[i].Kind(), kinds[i]) << "at " << i;
        EXPECT_EQ(QueueNotEmpty, !kinds.empty());
    }

    THeadlessBackend Backend{"/tmp/vostrane-test/vostrane"};
    TDXTimer Timer;
    TDXPlay Play;
    std::vector<std::vector<NetMessage>> Deliveries;
    std::function<void(size_t round)> OnRound;
    size_t Pumps = 0;
    bool TimerOnWhilePumping = false;
    bool RunAway = false;
};

// Both messages come in the same round and both stay, in order, with 12 in front. A true result
// therefore does not promise that the wanted kind is at the front of the queue.
TEST_F(Waits, StopMessageInTheFirstPumpReturnsAtOnceAndStaysQueued) {
    SetSessionOpen(Play, true);
    Deliveries = {{MessageOfKind(12), MessageOfKind(7)}};
    EXPECT_TRUE(WaitForMessage(7));
    EXPECT_EQ(Pumps, 1u);
    ExpectQueueKinds({12, 7});
    EXPECT_FALSE(RunAway);
}

TEST_F(Waits, WantedKindInTheFirstPumpReturnsAtOnce) {
    SetSessionOpen(Play, true);
    Deliveries = {{MessageOfKind(7, 1)}};
    EXPECT_TRUE(WaitForMessage(7));
    EXPECT_EQ(Pumps, 1u);
    ExpectQueueKinds({7});
}

// Kinds 3, 5 and 9 are gone by the end and the empty rounds do not end the wait. Kind 4, which
// came behind the wanted message in round 5, is kept for whoever reads the queue next.
TEST_F(Waits, OtherKindsAreDroppedUntilTheWantedOneArrives) {
    SetSessionOpen(Play, true);
    Deliveries = {{MessageOfKind(3), MessageOfKind(5)},
                  {},
                  {MessageOfKind(9)},
                  {},
                  {MessageOfKind(7), MessageOfKind(4)}};
    EXPECT_TRUE(WaitForMessage(7));
    EXPECT_EQ(Pumps, 5u);
    ExpectQueueKinds({7, 4});
    EXPECT_FALSE(RunAway);
}

// The wait discards what is queued when it starts, even a message of the wanted kind. A caller
// must therefore not expect an answer that arrived before the call to be found by it.
TEST_F(Waits, MessagesQueuedBeforeTheWaitDoNotEndIt) {
    SetSessionOpen(Play, true);
    ReceiveQueue.push_back(MessageOfKind(7, 111));
    ReceiveQueue.push_back(MessageOfKind(12, 222));
    QueueNotEmpty = true;
    Deliveries = {{}, {}, {MessageOfKind(7, 333)}};
    EXPECT_TRUE(WaitForMessage(7));
    EXPECT_EQ(Pumps, 3u);
    ExpectQueueKinds({7});
    // The kind alone would not show which of the two messages survived; 333 is the one delivered
    // in round 3.
    EXPECT_EQ(ReceiveQueue.front().GetInt(NetMessage::ofsArg1), 333);
}

TEST_F(Waits, ReturnsWhenTheApplicationIsAskedToTerminate) {
    SetSessionOpen(Play, true);
    OnRound = [](size_t round) {
        ReceiveQueue.push_back(MessageOfKind(3));
        QueueNotEmpty = true;
        if (round == 4) Application.Terminate();
    };
    EXPECT_FALSE(WaitForMessage(7));
    EXPECT_EQ(Pumps, 4u);
    EXPECT_FALSE(RunAway);
}

TEST_F(Waits, ReturnsWhenThereIsNoSession) {
    // A closed session and no session component at all: one pump, then the wait gives up.
    Deliveries = {{MessageOfKind(3)}, {MessageOfKind(7)}};
    // The pump comes before the session check, so one round runs even so. Kind 7 is scripted for
    // round 2 and is never delivered.
    EXPECT_FALSE(WaitForMessage(7));
    EXPECT_EQ(Pumps, 1u);

    // Starts the script again from its first round for the second wait.
    Pumps = 0;
    DXPlay = nullptr;
    EXPECT_FALSE(WaitForMessage(7));
    EXPECT_EQ(Pumps, 1u);
    EXPECT_FALSE(RunAway);
}

TEST_F(Waits, SessionLostDuringTheWaitEndsIt) {
    SetSessionOpen(Play, true);
    OnRound = [this](size_t round) {
        // Closing happens inside the pump, so the wait has to look at the session again after each
        // round and not only on entry.
        if (round == 3) Play.Close();
    };
    EXPECT_FALSE(WaitForMessage(7));
    EXPECT_EQ(Pumps, 3u);
}

TEST_F(Waits, TimerIsOffDuringTheWaitAndRestoredAfter) {
    SetSessionOpen(Play, true);
    // Both starting states are needed: a wait that simply switched the timer on at the end would
    // pass with true and fail with false.
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        Pumps = 0;
        TimerOnWhilePumping = false;
        Deliveries = {{MessageOfKind(1)}, {MessageOfKind(7)}};
        Timer.SetEnabled(enabled);
        EXPECT_TRUE(WaitForMessage(7));
        EXPECT_FALSE(TimerOnWhilePumping);
        EXPECT_EQ(Timer.Enabled(), enabled);
    }
    // Also on the ways out without the message.
    Pumps = 0;
    // Without a kind 7 to find, only Terminate in round 2 can end this wait.
    Deliveries.clear();
    Timer.SetEnabled(true);
    OnRound = [](size_t round) {
        if (round == 2) Application.Terminate();
    };
    EXPECT_FALSE(WaitForMessage(7));
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_FALSE(TimerOnWhilePumping);
}

TEST_F(Waits, WaitTicksPumpsUntilTheClockMovesEachTime) {
    int keys = 0;
    Application.OnKeyDown = [&keys](uint16_t&, TShiftState) { ++keys; };
    int ticks = 0;
    Timer.OnTimer = [&ticks](int) { ++ticks; };
    Timer.SetEnabled(true);

    TPlatformEvent key;
    key.Type = TPlatformEvent::Kind::KeyDown;
    key.Key = 27;
    // Posted before the wait, so the handler can run only if WaitTicks itself pumps events.
    Backend.Post(key);

    int64_t start = Backend.TestClock.DateTimeMs();
    WaitTicks(5);
    EXPECT_GE(Backend.TestClock.DateTimeMs() - start, 5);
    // At least one pump for each of the five ticks.
    EXPECT_GE(Pumps, 5u);
    EXPECT_EQ(keys, 1); // events are handled inside the wait

    // A long wait runs no tick of the timer inside it.
    WaitTicks(300);
    // Measured from the same start as the first wait, so 5 + 300.
    EXPECT_GE(Backend.TestClock.DateTimeMs() - start, 305);
    EXPECT_EQ(ticks, 0);

    // Zero and negative counts return at once, with neither a pump nor a step of the clock.
    size_t pumpsBefore = Pumps;
    int64_t before = Backend.TestClock.DateTimeMs();
    WaitTicks(0);
    WaitTicks(-3);
    EXPECT_EQ(Pumps, pumpsBefore);
    EXPECT_EQ(Backend.TestClock.DateTimeMs(), before);
    // The handler refers to the local keys, and Application lives on after this test.
    Application.OnKeyDown = nullptr;
}

} // namespace
