// The 44-byte settings file: every field at its byte offset (little-endian), the
// reserved fields kept, the configuration tool's three presets, the volume rule of
// start-up, and how the file is written back: through a symbolic link, keeping its
// permissions, never over a read-only file, and without a temporary file left behind.
#include "data/UnitSettings.h"

#include "TempFolder.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The fields in file order, widened, so that a record compares as one list.
std::vector<int64_t> Fields(const SettingsType& s) {
    return {s.BitCount, s.Width,      s.Height,      s.Reserved12,  s.UnitAlpha,   s.Effects,
            s.Details,  s.Reserved19, s.SoundRate,   s.SoundBits,   s.SoundOption, s.MusicOn,
            s.SoundOn,  s.Reserved31, s.MusicVolume, s.SoundVolume, s.Reserved40};
}

struct TLayout {
    const char* Name;
    int Offset;
    int Size;
};
// The settings file table: field, offset, size.
const TLayout Layout[] = {
    {"BitCount", 0, 4},     {"Width", 4, 4},        {"Height", 8, 4},       {"reserved 12", 12, 4},
    {"UnitAlpha", 16, 1},   {"Effects", 17, 1},     {"Details", 18, 1},     {"reserved 19", 19, 1},
    {"SoundRate", 20, 4},   {"SoundBits", 24, 4},   {"SoundOption", 28, 1}, {"MusicOn", 29, 1},
    {"SoundOn", 30, 1},     {"reserved 31", 31, 1}, {"MusicVolume", 32, 4}, {"SoundVolume", 36, 4},
    {"reserved 40", 40, 4},
};

TEST(SettingsFile, EachFieldLiesAtItsOffset) {
    static_assert(std::size(Layout) == 17);
    for (size_t f = 0; f < std::size(Layout); ++f) {
        const TLayout& field = Layout[f];
        SCOPED_TRACE(field.Name);
        // Only this field's bytes are set: 0x94234281 (negative as int32) or 0xC5.
        std::array<uint8_t, SettingsFileSize> bytes{};
        int64_t value;
        if (field.Size == 4) {
            const uint8_t marker[4] = {0x81, 0x42, 0x23, 0x94};
            std::copy(marker, marker + 4, bytes.begin() + field.Offset);
            value = int32_t(0x94234281u);
        } else {
            bytes[size_t(field.Offset)] = 0xC5;
            value = 0xC5;
        }
        std::vector<int64_t> expected(std::size(Layout), 0);
        expected[f] = value;

        SettingsType decoded = DecodeSettings(bytes);
        EXPECT_EQ(Fields(decoded), expected);
        EXPECT_EQ(EncodeSettings(decoded), bytes);
    }
}

TEST(SettingsFile, RoundTripKeepsEveryFieldAndTheReservedBytes) {
    SettingsType s;
    s.BitCount = 32;
    s.Width = 1024;
    s.Height = 768;
    s.Reserved12 = -123456789;
    s.UnitAlpha = 0;
    s.Effects = 2;
    s.Details = 255;
    s.Reserved19 = 0xA7;
    s.SoundRate = 22050;
    s.SoundBits = 8;
    s.SoundOption = 0;
    s.MusicOn = 0x81;
    s.SoundOn = 0;
    s.Reserved31 = 0x5C;
    s.MusicVolume = -5;
    s.SoundVolume = INT_MAX;
    s.Reserved40 = INT_MIN;
    std::array<uint8_t, SettingsFileSize> bytes = EncodeSettings(s);
    EXPECT_EQ(Fields(DecodeSettings(bytes)), Fields(s));

    // And from the bytes' side: any 44 bytes come back unchanged.
    std::array<uint8_t, SettingsFileSize> arbitrary;
    for (size_t i = 0; i < arbitrary.size(); ++i)
        arbitrary[i] = uint8_t(i * 37 + 11);
    EXPECT_EQ(EncodeSettings(DecodeSettings(arbitrary)), arbitrary);
}

TEST(SettingsFile, HandBuiltFileDecodesToItsValues) {
    // A file as the configuration tool writes its Minimum preset, with the reserved
    // bytes as a file of another origin might hold them.
    const std::array<uint8_t, SettingsFileSize> bytes = {
        24,   0,    0,    0,    // BitCount
        0x80, 0x02, 0,    0,    // Width 640
        0xE0, 0x01, 0,    0,    // Height 480
        0x78, 0x56, 0x34, 0x12, // reserved 12
        0,    1,    1,          // UnitAlpha, Effects, Details
        0x33,                   // reserved 19
        0x44, 0xAC, 0,    0,    // SoundRate 44100
        16,   0,    0,    0,    // SoundBits
        1,    0,    1,          // SoundOption, MusicOn, SoundOn
        1,                      // reserved 31
        0,    0,    0,    0,    // MusicVolume
        100,  0,    0,    0,    // SoundVolume
        0xFF, 0xFF, 0xFF, 0xFF, // reserved 40
    };
    SettingsType s = DecodeSettings(bytes);
    EXPECT_EQ(Fields(s), (std::vector<int64_t>{24, 640, 480, 0x12345678, 0, 1, 1, 0x33, 44100, 16,
                                               1, 0, 1, 1, 0, 100, -1}));
    EXPECT_EQ(EncodeSettings(s), bytes);
}

TEST(SettingsFile, PresetsOfTheConfigurationTool) {
    struct TCase {
        const char* Name;
        TSettingsPreset Preset;
        std::vector<int64_t> Fields;
    };
    // BitCount, Width, Height, res12, UnitAlpha, Effects, Details, res19, SoundRate,
    // SoundBits, SoundOption, MusicOn, SoundOn, res31, MusicVolume, SoundVolume, res40.
    const TCase cases[] = {
        {"Safe",
         TSettingsPreset::Safe,
         {16, 640, 480, 0, 0, 1, 1, 0, 44100, 16, 1, 0, 0, 0, 0, 0, 0}},
        {"Minimum",
         TSettingsPreset::Minimum,
         {24, 640, 480, 0, 0, 1, 1, 0, 44100, 16, 1, 0, 1, 1, 0, 100, 100}},
        {"Optimal",
         TSettingsPreset::Optimal,
         {24, 800, 600, 0, 1, 1, 1, 0, 44100, 16, 1, 1, 1, 1, 100, 100, 100}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Fields(SettingsPreset(c.Preset)), c.Fields);
    }
}

TEST(SettingsFile, NormaliseVolume) {
    struct TCase {
        int32_t Volume;
        int32_t Expected;
        uint8_t On;
    };
    const TCase cases[] = {
        {29, 0, 0},
        {35, 30, 1},
        {100, 100, 1},
        {-5, 0, 0},
        {30, 30, 1},
        {0, 0, 0},
        {39, 30, 1},
        {70, 70, 1},
        {105, 100, 1},
        {-35, 0, 0},
        {INT_MAX, 2147483640, 1},
        {INT_MIN, 0, 0},
    };
    for (const TCase& c : cases) {
        // The flag read from the file does not matter: the volume decides.
        for (uint8_t before : {uint8_t(0), uint8_t(1), uint8_t(0xFF)}) {
            SCOPED_TRACE(testing::Message() << c.Volume << " with flag " << int(before));
            int32_t volume = c.Volume;
            uint8_t on = before;
            NormaliseVolume(volume, on);
            EXPECT_EQ(volume, c.Expected);
            EXPECT_EQ(on, c.On);
        }
    }
}

// ---- Writing the file back ----

class SettingsWrite : public ::testing::Test {
protected:
    // The bytes of a settings record whose first field is the marker.
    static std::vector<uint8_t> Bytes(int32_t marker) {
        SettingsType s;
        s.BitCount = marker;
        const auto a = EncodeSettings(s);
        return {a.begin(), a.end()};
    }
    static mode_t Mode(const std::string& path) {
        struct stat st;
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    TTempFolder Folder;
};

TEST_F(SettingsWrite, ALinkIsWrittenThroughToItsTarget) {
    // Links relative to their own folder, an absolute one, and a chain of two.
    std::filesystem::create_directories(Folder.Path("game"));
    const std::string real = Folder.Write("keep/Vostrane.set", Bytes(16));
    struct TCase {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Links; // link, what it names
    };
    const TCase cases[] = {
        {"relative", {{"game/Vostrane.set", "../keep/Vostrane.set"}}},
        {"absolute", {{"game/Vostrane.set", real}}},
        {"chain", {{"game/Vostrane.set", "Other.set"}, {"game/Other.set", "../keep/Vostrane.set"}}},
    };
    int32_t marker = 100;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        for (const auto& [link, to] : c.Links) {
            std::filesystem::remove(Folder.Path(link));
            std::filesystem::create_symlink(to, Folder.Path(link));
        }
        WriteFileBytes(Folder.Path("game/Vostrane.set"), Bytes(++marker));
        EXPECT_EQ(TTempFolder::Read(real), Bytes(marker));
        EXPECT_TRUE(std::filesystem::is_symlink(Folder.Path("game/Vostrane.set")));
        EXPECT_EQ(Folder.Entries("keep"), std::vector<std::string>{"Vostrane.set"});
        for (const std::string& name : Folder.Entries("game"))
            EXPECT_TRUE(std::filesystem::is_symlink(Folder.Path("game/" + name))) << name;
    }
    // A link whose file is missing makes that file.
    std::filesystem::remove(real);
    WriteFileBytes(Folder.Path("game/Vostrane.set"), Bytes(7));
    EXPECT_EQ(TTempFolder::Read(real), Bytes(7));
}

TEST_F(SettingsWrite, TheFileKeepsItsPermissions) {
    const std::string path = Folder.Write("Vostrane.set", Bytes(16));
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604), mode_t(0666), mode_t(0700)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        WriteFileBytes(path, Bytes(24));
        EXPECT_EQ(Mode(path), mode);
        EXPECT_EQ(TTempFolder::Read(path), Bytes(24));
    }
    // A new file has the permissions of a plain create.
    const mode_t mask = ::umask(022);
    WriteFileBytes(Folder.Path("New.set"), Bytes(24));
    ::umask(mask);
    EXPECT_EQ(Mode(Folder.Path("New.set")), mode_t(0644));
}

TEST_F(SettingsWrite, AReadOnlyFileIsLeftAsItIs) {
    const std::string path = Folder.Write("Vostrane.set", Bytes(16));
    std::filesystem::create_symlink("Vostrane.set", Folder.Path("Link.set"));
    // The owner's, the group's and everyone's write bits all clear: read-only even for a
    // user the system would let write it.
    for (mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0555)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        for (const char* name : {"Vostrane.set", "Link.set"}) {
            try {
                WriteFileBytes(Folder.Path(name), Bytes(24));
                ADD_FAILURE() << name << " was written";
            } catch (const EInOutError& e) {
                EXPECT_EQ(e.ErrorCode, ioAccessDenied) << e.what();
            }
            EXPECT_EQ(TTempFolder::Read(path), Bytes(16));
            EXPECT_EQ(Mode(path), mode);
            EXPECT_EQ(Folder.Entries(), (std::vector<std::string>{"Link.set", "Vostrane.set"}));
        }
    }
}

TEST_F(SettingsWrite, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
    const std::string path = Folder.Write("Vostrane.set", Bytes(16));
    // Files may not grow past 20 bytes: the 44 bytes cannot all be written.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        WriteFileBytes(path, Bytes(24));
    } catch (const EInOutError&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_EQ(TTempFolder::Read(path), Bytes(16));
    EXPECT_EQ(Folder.Entries(), std::vector<std::string>{"Vostrane.set"});
}

} // namespace
