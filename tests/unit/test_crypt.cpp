// The data reader's container: the byte layout and scramble stream, the one-file cache,
// the end flag, malformed and missing files, and the borrowed random generator.
#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"
#include "data/UnitRandom.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace {

// The container as its format defines it, built here without the game's writer: each
// record a little-endian length and its bytes XORed with the top byte of the successive
// generator states (Random(256)), the stream started once from the fixed seed.
std::vector<uint8_t> ReferenceContainer(const std::vector<std::string>& lines) {
    std::vector<uint8_t> out;
    uint32_t state = DataScrambleSeed;
    for (const std::string& line : lines) {
        uint32_t n = uint32_t(line.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(n >> (8 * i)));
        for (unsigned char c : line) {
            state = state * 134775813u + 1u;
            out.push_back(uint8_t(c ^ (state >> 24)));
        }
    }
    return out;
}

std::vector<uint8_t> LE32(int32_t v) {
    uint32_t u = uint32_t(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every line the reader hands out until the end flag, the empty line that sets it
// excluded.
std::vector<std::string> ReadAll() {
    std::vector<std::string> lines;
    std::string line;
    for (int guard = 0; guard < 100000; ++guard) {
        NextDataLine(line);
        if (DataFileEnd()) {
            EXPECT_EQ(line, "");
            return lines;
        }
        lines.push_back(line);
    }
    ADD_FAILURE() << "the end flag was never set";
    return lines;
}

class DataReader : public ::testing::Test {
protected:
    void SetUp() override { ResetDataReader(); }
    void TearDown() override { ResetDataReader(); }

    std::string WriteContainer(const std::string& name, const std::vector<std::string>& lines) {
        return Folder.Write(name, ReferenceContainer(lines));
    }

    TTempFolder Folder;
};

const std::vector<std::string> LinesA = {"[MENU]", "Item,1,2", "[END]"};
const std::vector<std::string> LinesB = {"[PANEL]", "x"};

TEST(DataContainer, WriterProducesTheFormatBytes) {
    // Lengths unscrambled; the stream runs on across records (the second "A" is XORed
    // with the second draw, not the first again).
    std::vector<std::string> lines = {"A", "A", "", "Za\xB9\xF3\x01 ,", std::string(255, 'q')};
    EXPECT_EQ(EncodeDataLines(lines), ReferenceContainer(lines));

    std::vector<uint8_t> twoAs = EncodeDataLines({"A", "A"});
    ASSERT_EQ(twoAs.size(), 10u);
    EXPECT_EQ(std::vector<uint8_t>(twoAs.begin(), twoAs.begin() + 4), LE32(1));
    EXPECT_EQ(std::vector<uint8_t>(twoAs.begin() + 5, twoAs.begin() + 9), LE32(1));
    EXPECT_NE(twoAs[4], twoAs[9]);
    EXPECT_TRUE(EncodeDataLines({}).empty());
}

TEST_F(DataReader, ThreeRecordsThenEmptyLinesWithTheEndFlag) {
    std::string path = WriteContainer("Menu.dat", LinesA);
    OpenDataFile(path);
    EXPECT_FALSE(DataFileEnd());
    std::string line = "stale";
    for (const std::string& expected : LinesA) {
        NextDataLine(line);
        EXPECT_EQ(line, expected);
        EXPECT_FALSE(DataFileEnd());
    }
    for (int i = 0; i < 3; ++i) {
        line = "stale";
        NextDataLine(line);
        EXPECT_EQ(line, "");
        EXPECT_TRUE(DataFileEnd());
    }
}

TEST_F(DataReader, EmptyFileGivesNoLines) {
    std::string path = Folder.Write("Empty.dat", std::vector<uint8_t>{});
    OpenDataFile(path);
    EXPECT_FALSE(DataFileEnd());
    std::string line = "stale";
    NextDataLine(line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(DataFileEnd());
}

TEST_F(DataReader, ZeroLengthRecordGivesEmptyLineAndDrawsNothing) {
    // Built by the reference, where an empty record takes no value from the stream: a
    // reader that drew for it would garble every later line.
    std::vector<std::string> lines = {"", "abc", "", "", "def", ""};
    OpenDataFile(WriteContainer("Gaps.dat", lines));
    EXPECT_EQ(ReadAll(), lines);
}

TEST_F(DataReader, NameDifferingOnlyInCaseUsesTheCache) {
    std::string path = WriteContainer("Data/Menu.dat", LinesA);
    OpenDataFile(path);
    std::string line;
    NextDataLine(line);
    NextDataLine(line);

    // The file changes on disk and then disappears: the cached lines still come, from
    // the first one, with the end flag cleared.
    WriteContainer("Data/Menu.dat", LinesB);
    OpenDataFile(Folder.Path("DATA/MENU.DAT"));
    EXPECT_EQ(ReadAll(), LinesA);
    EXPECT_TRUE(DataFileEnd());

    std::filesystem::remove(path);
    OpenDataFile(Folder.Path("data/menu.dat"));
    EXPECT_FALSE(DataFileEnd());
    EXPECT_EQ(ReadAll(), LinesA);
}

TEST_F(DataReader, FindsTheFileWhateverItsLetterCase) {
    WriteContainer("Data/DAT/Panel.dat", LinesB);
    OpenDataFile(Folder.Path("data/dat/PANEL.DAT"));
    EXPECT_EQ(ReadAll(), LinesB);
}

TEST_F(DataReader, AnotherFileInBetweenMakesTheFirstBeReadAgain) {
    std::string a = WriteContainer("A.dat", LinesA);
    std::string b = WriteContainer("B.dat", LinesB);
    OpenDataFile(a);
    EXPECT_EQ(ReadAll(), LinesA);
    OpenDataFile(b);
    EXPECT_EQ(ReadAll(), LinesB);

    std::vector<std::string> changed = {"changed on disk"};
    WriteContainer("A.dat", changed);
    OpenDataFile(a);
    EXPECT_EQ(ReadAll(), changed);
}

TEST_F(DataReader, MalformedContainerFailsAndForgetsTheFile) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Code;
    };
    std::vector<uint8_t> good = ReferenceContainer({"first", "second"});
    const TCase cases[] = {
        {"length 256", Concat(LE32(256), std::vector<uint8_t>(256, 'x')), ioInvalidFormat},
        {"length 256 after good records",
         Concat(good, Concat(LE32(256), std::vector<uint8_t>(256, 'x'))), ioInvalidFormat},
        {"length -1", Concat(LE32(-1), {1, 2, 3}), ioInvalidFormat},
        {"length INT_MIN", LE32(INT_MIN), ioInvalidFormat},
        {"length INT_MAX", LE32(INT_MAX), ioInvalidFormat},
        {"record shorter than its length", Concat(LE32(5), {'a', 'b', 'c'}), ioReadBeyondEnd},
        {"length 255 with 254 bytes", Concat(LE32(255), std::vector<uint8_t>(254, 'y')),
         ioReadBeyondEnd},
        {"length field cut after good records", Concat(good, {7, 0}), ioReadBeyondEnd},
        {"one stray byte", {0}, ioReadBeyondEnd},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetDataReader();
        std::string path = Folder.Write("Bad.dat", c.Bytes);
        RandSeed = 0xC0FFEE11u;
        try {
            OpenDataFile(path);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, c.Code);
        }
        EXPECT_EQ(RandSeed, 0xC0FFEE11u);

        // No half-read lines are handed out.
        std::string line = "stale";
        NextDataLine(line);
        EXPECT_EQ(line, "");
        EXPECT_TRUE(DataFileEnd());

        // The name was forgotten: the same name, mended on disk, is read again.
        WriteContainer("Bad.dat", LinesB);
        OpenDataFile(path);
        EXPECT_EQ(ReadAll(), LinesB);
    }
}

TEST_F(DataReader, FileThatCannotBeReadKeepsThePreviousCache) {
    std::filesystem::create_directories(Folder.Root / "Folder.dat");
    const std::string unreadable[] = {Folder.Path("Missing.dat"), Folder.Path("NoFolder/Menu.dat"),
                                      Folder.Path("Folder.dat"), ""};
    std::string a = WriteContainer("A.dat", LinesA);
    OpenDataFile(a);
    std::filesystem::remove(a);
    for (const std::string& path : unreadable) {
        SCOPED_TRACE(path);
        RandSeed = 77;
        EXPECT_THROW(OpenDataFile(path), EInOutError);
        EXPECT_EQ(RandSeed, 77u);
        // A is gone from disk: its lines can only come from the cache.
        OpenDataFile(a);
        EXPECT_EQ(ReadAll(), LinesA);
    }
}

TEST_F(DataReader, ReadsLeaveTheGameSequenceUnchanged) {
    std::vector<std::string> lines(40, std::string(200, 'k'));
    std::string big = WriteContainer("Big.dat", lines);
    std::string bad = Folder.Write("Bad.dat", Concat(ReferenceContainer({"ok"}), LE32(300)));

    RandSeed = 123456789u;
    Random(1000);
    int32_t undisturbed[3] = {Random(1000), Random(1000), Random(1000)};

    RandSeed = 123456789u;
    Random(1000);
    OpenDataFile(big); // read from disk
    int32_t second = Random(1000);
    OpenDataFile(Folder.Path("BIG.DAT")); // from the cache
    EXPECT_THROW(OpenDataFile(bad), EInOutError);
    int32_t third = Random(1000);
    WriteDataFile(Folder.Path("Out.dat"), lines);
    EXPECT_THROW(EncodeDataLines({std::string(256, 'z')}), EInOutError);
    int32_t fourth = Random(1000);

    EXPECT_EQ(second, undisturbed[0]);
    EXPECT_EQ(third, undisturbed[1]);
    EXPECT_EQ(fourth, undisturbed[2]);
}

TEST_F(DataReader, RoundTripKeepsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    std::vector<std::string> lines = {
        all.substr(0, 255),     all.substr(255),          "",    all.substr(128, 100),
        std::string(255, '\0'), std::string(255, '\xFF'), "\r\n"};

    std::vector<uint8_t> bytes = EncodeDataLines(lines);
    std::vector<std::string> decoded;
    ASSERT_EQ(DecodeDataLines(bytes, decoded), 0);
    EXPECT_EQ(decoded, lines);

    std::string path = Folder.Path("RoundTrip.dat");
    WriteDataFile(path, lines);
    EXPECT_EQ(TTempFolder::Read(path), bytes);
    OpenDataFile(path);
    EXPECT_EQ(ReadAll(), lines);
}

TEST_F(DataReader, WriterRefusesLinesOver255Bytes) {
    EXPECT_NO_THROW(EncodeDataLines({std::string(255, 'a')}));
    try {
        EncodeDataLines({"fine", std::string(256, 'a')});
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, ioInvalidFormat);
    }
    // The file already there is left as it was.
    std::string path = WriteContainer("Keep.dat", LinesA);
    std::vector<uint8_t> before = TTempFolder::Read(path);
    EXPECT_THROW(WriteDataFile(path, {"ok", std::string(1000, 'b')}), EInOutError);
    EXPECT_EQ(TTempFolder::Read(path), before);
}

} // namespace
