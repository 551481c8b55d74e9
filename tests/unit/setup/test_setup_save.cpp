// The configuration dialog's save: each radio button gives its preset's 44 bytes (written
// out here by hand, field by field), the file lands in the working directory and is
// replaced whole, and a folder that refuses the file gives the system's error text.
#include "setup/SetupSave.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian fields, appended in file order.
void I32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void U8(Bytes& b, uint8_t v) { b.push_back(v); }

struct TPresetFields {
    const char* Name;
    TSetupChoice Choice;
    uint32_t BitCount, Width, Height, Reserved12;
    uint8_t UnitAlpha, Effects, Details;
    uint32_t SoundRate, SoundBits;
    uint8_t SoundOption, MusicOn, SoundOn, Reserved31;
    uint32_t MusicVolume, SoundVolume, Reserved40;
};

// The dialog's table of presets.
const TPresetFields Presets[] = {
    {"Safe", {true, false, false}, 16, 640, 480, 0, 0, 1, 1, 44100, 16, 1, 0, 0, 0, 0, 0, 0},
    {"Minimum", {false, true, false}, 24, 640, 480, 0, 0, 1, 1, 44100, 16, 1, 0, 1, 1, 0, 100, 100},
    {"Optimal", {false, false, true}, 24, 800, 600, 0, 1, 1, 1, 44100, 16, 1, 1, 1, 1, 100, 100, 100},
};

Bytes Expected(const TPresetFields& p) {
    Bytes b;
    I32(b, p.BitCount);
    I32(b, p.Width);
    I32(b, p.Height);
    I32(b, p.Reserved12);
    U8(b, p.UnitAlpha);
    U8(b, p.Effects);
    U8(b, p.Details);
    U8(b, 0); // offset 19: never written by the tool
    I32(b, p.SoundRate);
    I32(b, p.SoundBits);
    U8(b, p.SoundOption);
    U8(b, p.MusicOn);
    U8(b, p.SoundOn);
    U8(b, p.Reserved31);
    I32(b, p.MusicVolume);
    I32(b, p.SoundVolume);
    I32(b, p.Reserved40);
    return b;
}

// What "Save" does with the record the form holds: fill it from the radio buttons, write.
std::string Save(SettingsType& record, TSetupChoice choice, const std::string& path) {
    FillFromChoice(record, choice);
    return WriteSetupFile(path, record);
}

class TWorkingDirectory {
public:
    explicit TWorkingDirectory(const std::string& folder) {
        char buffer[4096];
        if (!::getcwd(buffer, sizeof buffer) || ::chdir(folder.c_str()) != 0)
            throw std::runtime_error("cannot change to " + folder);
        Old = buffer;
    }
    ~TWorkingDirectory() { (void)::chdir(Old.c_str()); }
    TWorkingDirectory(const TWorkingDirectory&) = delete;
    TWorkingDirectory& operator=(const TWorkingDirectory&) = delete;

private:
    std::string Old;
};

} // namespace

TEST(SetupSave, EachRadioButtonWritesItsPresetBytes) {
    TTempFolder folder;
    for (const TPresetFields& p : Presets) {
        SCOPED_TRACE(p.Name);
        Bytes expected = Expected(p);
        ASSERT_EQ(expected.size(), size_t(SettingsFileSize));
        SettingsType record = ZeroSettings();
        std::string file = folder.Path(std::string(p.Name) + ".set");
        EXPECT_EQ(Save(record, p.Choice, file), "");
        EXPECT_EQ(TTempFolder::Read(file), expected);
    }
}

TEST(SetupSave, TheChecksAreTestedInOrderSoTheLastCheckedPresetWins) {
    const Bytes safe = Expected(Presets[0]), minimum = Expected(Presets[1]),
                optimal = Expected(Presets[2]);
    struct {
        TSetupChoice Choice;
        const Bytes& Result;
    } cases[] = {
        {{true, true, false}, minimum},
        {{true, false, true}, optimal},
        {{false, true, true}, optimal},
        {{true, true, true}, optimal},
    };
    for (const auto& c : cases) {
        SettingsType record = ZeroSettings();
        FillFromChoice(record, c.Choice);
        auto bytes = EncodeSettings(record);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), c.Result)
            << c.Choice.Safe << c.Choice.Minimum << c.Choice.Optimal;
    }
    // With nothing checked the record the form holds is left as it was: zero at first,
    // the last preset after a save.
    SettingsType record = ZeroSettings();
    FillFromChoice(record, {});
    EXPECT_EQ(EncodeSettings(record), (std::array<uint8_t, SettingsFileSize>{}));
    FillFromChoice(record, {true, false, false});
    FillFromChoice(record, {});
    auto bytes = EncodeSettings(record);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), safe);
}

TEST(SetupSave, WritesInTheWorkingDirectoryAndReplacesTheFileWhole) {
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Root.string());
    SettingsType record = ZeroSettings();

    // An older, longer file and one in another letter case stay out of the result: the
    // new file is the 44 bytes alone, under its own name.
    folder.Write("Vostrane.set", Bytes(100, 0xEE));
    folder.Write("VOSTRANE.SET", Bytes(3, 0x11));
    EXPECT_EQ(Save(record, {false, true, false}, SetupFileName), "");
    EXPECT_EQ(TTempFolder::Read(folder.Path("Vostrane.set")), Expected(Presets[1]));
    EXPECT_EQ(TTempFolder::Read(folder.Path("VOSTRANE.SET")), Bytes(3, 0x11));

    // Saving twice gives the same 44 bytes: nothing is read back or merged.
    EXPECT_EQ(Save(record, {false, true, false}, SetupFileName), "");
    EXPECT_EQ(TTempFolder::Read(folder.Path("Vostrane.set")), Expected(Presets[1]));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"VOSTRANE.SET", "Vostrane.set"}));

    // A different choice on the second save overwrites the first one entirely.
    EXPECT_EQ(Save(record, {true, false, false}, SetupFileName), "");
    EXPECT_EQ(TTempFolder::Read(folder.Path("Vostrane.set")), Expected(Presets[0]));
}

// A folder the program may not write into, also when the tests run as root (who writes
// through the permission bits): the save then runs in a child that has given up root.
TEST(SetupSave, AReadOnlyFolderGivesTheSystemsErrorTextAndNoFile) {
    TTempFolder folder;
    ASSERT_EQ(::mkdir(folder.Path("locked").c_str(), 0555), 0);
    const std::string file = folder.Path("locked/Vostrane.set");

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        SettingsType record = ZeroSettings();
        std::string error = Save(record, {false, false, true}, file);
        ssize_t written = ::write(pipeFds[1], error.data(), error.size());
        ::_exit(written == ssize_t(error.size()) ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string error;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    EXPECT_EQ(error, std::strerror(EACCES));
    EXPECT_TRUE(folder.Entries("locked").empty());
}

TEST(SetupSave, AFolderThatDoesNotExistGivesItsErrorText) {
    TTempFolder folder;
    SettingsType record = ZeroSettings();
    EXPECT_EQ(Save(record, {false, false, true}, folder.Path("missing/Vostrane.set")),
              std::strerror(ENOENT));
}

TEST(SetupSave, TheConfirmationIsPolishInUtf8) {
    // "zostały": the l with stroke is U+0142, two bytes in UTF-8.
    EXPECT_STREQ(SetupSavedText, "Ustawienia zosta\xC5\x82y zapisane!");
}
