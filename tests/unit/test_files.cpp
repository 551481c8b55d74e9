// File access: paths found whatever their letter case, safe whole-file writes, and the
// conversion between code page 1250 and UTF-8.
#include "data/UnitCodePage.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Only the second pair below already has the names as they stand on disk, so a lookup that just
// returned its argument would fail the other four. The expected paths use the same root, and a
// trailing slash in the question is kept in the answer.
TEST(FindFile, MatchesEachComponentWithoutRegardToCase) {
    TTempFolder folder;
    folder.Write("Data/DAT/Menu.dat", std::string("m"));
    folder.Write("Data/SEQ/Piechota.seq", std::string("s"));
    struct TCase {
        std::string Asked, Found;
    };
    const TCase cases[] = {
        {"data/dat/menu.DAT", "Data/DAT/Menu.dat"},
        {"Data/DAT/Menu.dat", "Data/DAT/Menu.dat"},
        {"DATA/seq/PIECHOTA.SEQ", "Data/SEQ/Piechota.seq"},
        {"data/dat", "Data/DAT"},
        {"data/dat/", "Data/DAT/"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Asked);
        EXPECT_EQ(FindFile(folder.Path(c.Asked)), folder.Path(c.Found));
    }
    // Both checks ignore letter case but tell the kinds apart: a folder is not a file, and a file
    // is not a folder.
    EXPECT_TRUE(FileExists(folder.Path("DATA/DAT/MENU.DAT")));
    EXPECT_FALSE(FileExists(folder.Path("data/dat")));
    EXPECT_TRUE(DirectoryExists(folder.Path("data/DAT")));
    EXPECT_FALSE(DirectoryExists(folder.Path("data/dat/menu.dat")));
}

TEST(FindFile, RelativePathFromTheWorkingFolder) {
    TTempFolder folder;
    folder.Write("Data/DAT/Menu.dat", std::string("m"));
    // The working folder belongs to the whole process, so it is changed only for the two lookups.
    // Those use EXPECT, which carries on after a failure, so the change back to the root below is
    // still reached.
    ASSERT_EQ(::chdir(folder.Root.c_str()), 0);
    EXPECT_EQ(FindFile("data/dat/menu.DAT"), "Data/DAT/Menu.dat");
    // The leading "./" comes back as it was asked; only the names after it are corrected.
    EXPECT_EQ(FindFile("./data/DAT/menu.dat"), "./Data/DAT/Menu.dat");
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(FindFile, PathMatchingNothingComesBackUnchanged) {
    TTempFolder folder;
    folder.Write("Data/DAT/Menu.dat", std::string("m"));
    const std::string unmatched[] = {
        folder.Path("Nothing/Here.dat"), folder.Path("Nothing"), "", "relative/not/there.dat", "/",
    };
    for (const std::string& path : unmatched)
        EXPECT_EQ(FindFile(path), path);
    // A folder that matches and a file that does not: the folder's real name, the rest kept.
    EXPECT_EQ(FindFile(folder.Path("data/dat/Missing.dat")), folder.Path("Data/DAT/Missing.dat"));
    EXPECT_THROW(ReadFileBytes(folder.Path("data/dat/Missing.dat")), EInOutError);
}

TEST(WriteFileBytes, ReplacesTheContentAndLeavesNoTemporaryFile) {
    TTempFolder folder;
    // The old content is longer than the new, 100 bytes against 5, so any tail left over would
    // show in the comparison. The zero inside the new bytes shows that the length, not a
    // terminator, decides how much is written.
    std::string path = folder.Write("Vostrane.set", std::vector<uint8_t>(100, 0xAA));
    const std::vector<uint8_t> shorter = {1, 2, 3, 0, 5};
    WriteFileBytes(path, shorter);
    EXPECT_EQ(TTempFolder::Read(path), shorter);
    EXPECT_EQ(ReadFileBytes(path), shorter);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Vostrane.set"});

    // A name in another letter case writes the file that is there, not a second one.
    WriteFileBytes(folder.Path("VOSTRANE.SET"), std::vector<uint8_t>{9});
    EXPECT_EQ(TTempFolder::Read(path), std::vector<uint8_t>{9});
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Vostrane.set"});

    // A new file, and an empty one.
    WriteFileBytes(folder.Path("New.dat"), {});
    EXPECT_TRUE(TTempFolder::Read(folder.Path("New.dat")).empty());
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"New.dat", "Vostrane.set"}));

    // A missing parent folder is an error and is not created; the listing after it must be the
    // same as before.
    EXPECT_THROW(WriteFileBytes(folder.Path("NoFolder/File.dat"), shorter), EInOutError);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"New.dat", "Vostrane.set"}));
}

TEST(FileBytes, CreateAppendAndReadErrors) {
    TTempFolder folder;
    std::string path = folder.Write("Vostrane.err", std::string("old text"));
    CreateEmptyFile(path);
    EXPECT_TRUE(TTempFolder::Read(path).empty());
    AppendFileBytes(path, std::vector<uint8_t>{'a', 'b'});
    // The other letter case must reach the same file, so 'c' lands after "ab" and not in a second
    // file.
    AppendFileBytes(folder.Path("vostrane.ERR"), std::vector<uint8_t>{'c'});
    EXPECT_EQ(TTempFolder::Read(path), (std::vector<uint8_t>{'a', 'b', 'c'}));

    // Appending needs a file that is already there: it throws and must not create one on the way.
    EXPECT_THROW(AppendFileBytes(folder.Path("Missing.err"), std::vector<uint8_t>{'x'}),
                 EInOutError);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("Missing.err")));
    EXPECT_THROW(ReadFileBytes(folder.Root.string()), EInOutError); // a folder is no file
    // Caught by hand because the error code and the text are checked, not just the type.
    try {
        ReadFileBytes(folder.Path("Missing.dat"));
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, ioFileNotFound);
        EXPECT_STREQ(e.what(), "File not found");
    }
}

TEST(ExtractFilePath, KeepsTheTrailingSlash) {
    EXPECT_EQ(ExtractFilePath("/a/b/c"), "/a/b/");
    EXPECT_EQ(ExtractFilePath("/a/b/"), "/a/b/");
    EXPECT_EQ(ExtractFilePath("name"), "");
}

// ---- Code page 1250 ----

// The five bytes of the upper half that code page 1250 leaves unassigned.
bool Unassigned(int b) {
    return b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98;
}

TEST(CodePage, EveryAssignedByteRoundTrips) {
    std::string all;
    // Zero is included, so the string holds a NUL and the conversions must go by its size. The
    // count is 256 - 5 = 251.
    for (int b = 0; b < 256; ++b)
        if (!Unassigned(b)) all += char(b);
    ASSERT_EQ(all.size(), 251u);
    std::string utf8 = Cp1250ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1250(utf8), all);
    // Each byte is also converted alone, so that a failure names the byte. The cast keeps the
    // trace in 0..255 where char is signed.
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(int(static_cast<unsigned char>(all[i])));
        EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all.substr(i, 1))), all.substr(i, 1));
    }
    // A few by name: the Polish letters and the euro sign.
    EXPECT_EQ(Cp1250ToUtf8(
                  "\xA5\xB9\xA3\xB3\x8C\x9C\x8F\x9F\xAF\xBF\xD1\xF1\xCA\xEA\xC6\xE6\xD3\xF3\x80"),
              "ĄąŁłŚśŹźŻżŃńĘęĆćÓó€");
    EXPECT_EQ(Utf8ToCp1250("Zażółć gęślą jaźń"), "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
}

TEST(CodePage, WhatHasNoPlaceBecomesAQuestionMark) {
    // These bytes are left out of the round trip because they cannot survive it: 0x81 becomes "?",
    // which converts back as 0x3F.
    for (int b : {0x81, 0x83, 0x88, 0x90, 0x98})
        EXPECT_EQ(Cp1250ToUtf8(std::string(1, char(b))), "?") << b;

    struct TCase {
        const char* Name;
        std::string Utf8, Cp1250;
    };
    // A broken sequence gives one question mark for the whole of it, not one for each byte: E2 82
    // before "b" gives "?b". A byte that cannot continue the sequence is not swallowed: in C4 41
    // the 41 is still read as "A". Well-formed characters that the code page lacks also give a
    // single mark, even at four bytes. The "b" is a separate literal because the hex escape would
    // otherwise take it as another digit.
    const TCase cases[] = {
        {"lone continuation byte", "\x80", "?"},
        {"byte FF", "\xFF", "?"},
        {"byte F8", "\xF8", "?"},
        {"cut two-byte sequence at the end", "a\xC4", "a?"},
        {"cut three-byte sequence before text",
         "\xE2\x82"
         "b",
         "?b"},
        {"two-byte sequence with a bad second byte", "\xC4\x41", "?A"},
        {"overlong slash", "\xC0\xAF", "?"},
        {"overlong NUL", "\xC0\x80", "?"},
        {"overlong A in three bytes", "\xE0\x81\x81", "?"},
        {"surrogate half", "\xED\xA0\x80", "?"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "?"},
        {"character outside the code page", "\xE6\x97\xA5", "?"},
        {"four-byte character", "\xF0\x9F\x98\x80", "?"},
        {"text around bad bytes kept", "x\xFFy\x80z", "x?y?z"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Utf8ToCp1250(c.Utf8), c.Cp1250);
    }
}

} // namespace
