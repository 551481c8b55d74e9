// Start-up and shut-down of the game: the settings file and its write-back rules, the
// error log, the first display, the program folder and the configuration message.
#include "GameHarness.h"

#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test prepares a game folder through TGameHarness, usually with a settings file built by
// hand, then calls Start and checks what it left in the globals, the faked backend and the folder.
// Stop is the step that writes the settings back, so checks on the written file come after it, and
// checks on the running state before it. Refused starts share one helper, which expects the
// message text below. Two value-parameterised tables cover the rounding of volumes and the opening
// of the display.
const char* const ConfigError = "Configuration file \"Vostrane.set\" error!";

// Copies the encoded settings into a vector, the form in which the harness takes a file's content
// and ReadFile's result is compared.
std::vector<uint8_t> SettingsBytes(const SettingsType& s) {
    auto bytes = EncodeSettings(s);
    return {bytes.begin(), bytes.end()};
}

// Meant to be called between a failed Start and Stop. The ASSERT guards the index on the next
// line; when it fails it leaves only this helper, so the calling test still goes on to Stop.
void ExpectConfigurationError(TGameHarness& game) {
    ASSERT_EQ(game.Backend.MessageBoxes.size(), 1u);
    EXPECT_EQ(game.Backend.MessageBoxes[0].Text, ConfigError);
    EXPECT_TRUE(Application.Terminated());
    EXPECT_FALSE(SettingsLoaded);
    EXPECT_FALSE(game.Backend.DisplayOpen) << "nothing after the settings step may run";
}

} // namespace

TEST(StartUp, RefusesSettingsFileShorterThan44BytesAndWritesNothingBack) {
    std::vector<uint8_t> shortFile = TGameHarness::OptimalSettings();
    // One byte under the 44 the format needs, the longest file that must still be refused.
    shortFile.resize(43);
    TGameHarness game(shortFile);
    EXPECT_FALSE(game.Start());
    ExpectConfigurationError(game);
    game.Stop();
    EXPECT_EQ(game.ReadFile("Vostrane.set"), shortFile);
}

TEST(StartUp, RefusesMissingSettingsFile) {
    TGameHarness game(std::nullopt);
    EXPECT_FALSE(game.Start());
    ExpectConfigurationError(game);
    game.Stop();
    EXPECT_FALSE(game.HasFile("Vostrane.set")) << "a failed start writes no settings";
}

TEST(StartUp, RefusesWhenTheErrorLogCannotBeMade) {
    TGameHarness game;
    // A directory under the log's name keeps a file from being created there. The settings file
    // itself is good, so the refusal comes from the log alone, though the player sees the same
    // message.
    std::filesystem::create_directory(game.FilePath("Vostrane.err"));
    std::vector<uint8_t> before = game.ReadFile("Vostrane.set");
    EXPECT_FALSE(game.Start());
    ExpectConfigurationError(game);
    game.Stop();
    EXPECT_EQ(game.ReadFile("Vostrane.set"), before);
}

TEST(StartUp, AcceptsLongerSettingsFileAndWritesBack44Bytes) {
    std::vector<uint8_t> longFile = TGameHarness::OptimalSettings();
    longFile.push_back(0x5A);
    longFile.push_back(0xA5);
    TGameHarness game(longFile);
    ASSERT_TRUE(game.Start());
    EXPECT_TRUE(game.Backend.MessageBoxes.empty());
    game.Stop();
    std::vector<uint8_t> after = game.ReadFile("Vostrane.set");
    // The two extra bytes are dropped and the first 44 come back unchanged, which holds only while
    // the optimal preset contains values that start-up does not correct.
    longFile.resize(44);
    EXPECT_EQ(after, longFile);
}

TEST(StartUp, EmptiesTheErrorLog) {
    TGameHarness game;
    // The old line must be in place before Start, and the log is read before Stop, so an empty
    // file shows that start-up itself cleared it.
    WriteFileBytes(game.FilePath("Vostrane.err"), std::vector<uint8_t>{'o', 'l', 'd', '\r', '\n'});
    ASSERT_TRUE(game.Start());
    EXPECT_TRUE(game.ReadFile("Vostrane.err").empty());
    EXPECT_EQ(LogFile, game.Folder + "/Vostrane.err");
}

// Stored and StoredOn go into the settings file for both music and sound; Volume and On are what
// both must become.
struct VolumeCase {
    int32_t Stored;
    uint8_t StoredOn;
    int32_t Volume;
    uint8_t On;
};

class StartUpVolumes : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(StartUpVolumes, AreRoundedAndSwitchTheirPart) {
    const VolumeCase c = GetParam();
    SettingsType s = SettingsPreset(TSettingsPreset::Optimal);
    s.MusicVolume = c.Stored;
    s.MusicOn = c.StoredOn;
    s.SoundVolume = c.Stored;
    s.SoundOn = c.StoredOn;
    TGameHarness game(SettingsBytes(s));
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(Settings.MusicVolume, c.Volume);
    EXPECT_EQ(Settings.MusicOn, c.On);
    EXPECT_EQ(Settings.SoundVolume, c.Volume);
    EXPECT_EQ(Settings.SoundOn, c.On);
    game.Stop();
    // The span only points into the vector that ReadFile returns, so decoding has to happen within
    // this same statement, before a temporary vector is destroyed.
    SettingsType written = DecodeSettings(
        std::span<const uint8_t, SettingsFileSize>(game.ReadFile("Vostrane.set").data(), SettingsFileSize));
    EXPECT_EQ(written.MusicVolume, c.Volume);
    EXPECT_EQ(written.MusicOn, c.On);
}

// Volumes drop to a whole ten, 35 to 30 and 109 to 100, while 29 becomes 0 and not 20, and -5
// becomes 0. Each row stores the opposite of the expected switch, so a switch merely passed
// through from the file would fail.
INSTANTIATE_TEST_SUITE_P(Table, StartUpVolumes,
                         ::testing::Values(VolumeCase{29, 1, 0, 0}, VolumeCase{35, 0, 30, 1},
                                           VolumeCase{100, 0, 100, 1}, VolumeCase{-5, 1, 0, 0},
                                           VolumeCase{70, 0, 70, 1}, VolumeCase{0, 1, 0, 0},
                                           VolumeCase{109, 0, 100, 1}));

// The whole file is compared byte for byte, so any field that start-up or shut-down normalises
// must already hold an accepted value here. The reserved fields get distinct non-zero values so
// that a cleared or swapped one shows up.
TEST(StartUp, KeepsReservedBytesThroughARun) {
    SettingsType s = SettingsPreset(TSettingsPreset::Minimum);
    s.Reserved12 = 0x12345678;
    s.Reserved19 = 0x9A;
    s.Reserved31 = 0xBC;
    s.Reserved40 = -77;
    s.SoundRate = 22050;
    s.SoundBits = 8;
    s.SoundOption = 0;
    std::vector<uint8_t> bytes = SettingsBytes(s);
    TGameHarness game(bytes);
    ASSERT_TRUE(game.Start());
    game.Tick(5);
    game.Stop();
    EXPECT_EQ(game.ReadFile("Vostrane.set"), bytes);
}

// The switches are cleared after Start because Start derives them from the volumes itself. Stop
// derives them again: volume 50 gives 1 and volume 0 gives 0.
TEST(ShutDown, SetsTheOnBytesForNonZeroVolumesAfterASilentRun) {
    SettingsType s = SettingsPreset(TSettingsPreset::Optimal);
    s.MusicVolume = 50;
    s.SoundVolume = 0;
    TGameHarness game(SettingsBytes(s));
    ASSERT_TRUE(game.Start());
    // The sound could not be started: both parts were switched off during the run.
    Settings.MusicOn = 0;
    Settings.SoundOn = 0;
    game.Stop();
    SettingsType written = DecodeSettings(
        std::span<const uint8_t, SettingsFileSize>(game.ReadFile("Vostrane.set").data(), SettingsFileSize));
    EXPECT_EQ(written.MusicOn, 1);
    EXPECT_EQ(written.SoundOn, 0) << "a zero volume never switches its part on";
}

// Width and Height are the size stored in the settings, not the size expected on the screen.
struct DisplayCase {
    int32_t BitCount, Width, Height;
};

class StartUpDisplay : public ::testing::TestWithParam<DisplayCase> {};

// Only the colour depth is taken from the file at this stage. The stored size has no effect on the
// first display, which is why even 1 by 1 must open at 640 by 480.
TEST_P(StartUpDisplay, OpensAt640x480WithTheSettingsDepth) {
    SettingsType s = SettingsPreset(TSettingsPreset::Optimal);
    s.BitCount = GetParam().BitCount;
    s.Width = GetParam().Width;
    s.Height = GetParam().Height;
    TGameHarness game(SettingsBytes(s));
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(DXDraw->CanDraw());
    EXPECT_EQ(DXDraw->Surface().BitCount(), s.BitCount);
    EXPECT_EQ(DXDraw->Width(), 640);
    EXPECT_EQ(DXDraw->Height(), 480);
    EXPECT_TRUE(game.Backend.DisplayOpen);
    EXPECT_TRUE(game.Backend.DisplayFullScreen);
    EXPECT_EQ(game.Backend.DisplayWidth, 640);
    EXPECT_EQ(game.Backend.DisplayHeight, 480);
}

INSTANTIATE_TEST_SUITE_P(Table, StartUpDisplay,
                         ::testing::Values(DisplayCase{16, 640, 480}, DisplayCase{24, 800, 600},
                                           DisplayCase{32, 1024, 768}, DisplayCase{24, 1, 1}));

TEST(StartUp, EndsInTheMenuWithTheTimerOnWhenThereIsNoIntro) {
    TGameHarness game;
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(ReturnState, gsBattle);
    EXPECT_EQ(MoviePurpose, 0);
    EXPECT_TRUE(DXTimer->Enabled());
    EXPECT_EQ(PlayerName, "GRACZ");
    EXPECT_TRUE(IPXProviderName.empty());
    EXPECT_TRUE(TCPIPProviderName.empty());
}

TEST(StartUp, FindsItsFilesInTheProgramFolderFromAnotherWorkingDirectory) {
    TGameHarness game;
    std::string other = game.Folder + "/elsewhere";
    ::mkdir(other.c_str(), 0755);
    // Asserted because, without the change of directory, the path checks below would prove
    // nothing.
    ASSERT_EQ(::chdir(other.c_str()), 0);
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(ExeFolder, game.Folder + "/");
    EXPECT_EQ(DatFolder, game.Folder + "/Data/DAT/");
    EXPECT_EQ(SeqFolder, SeqFolder2);
    EXPECT_EQ(WaveFolder, game.Folder + "/Data/WAV/");
    EXPECT_TRUE(game.HasFile("Vostrane.err"));
    EXPECT_FALSE(FileExists(other + "/Vostrane.err"));
}

TEST(StartUp, FindsTheSettingsFileWhateverItsLetterCase) {
    // Without a settings file from the harness, the upper-case one written below is the only one
    // to be found.
    TGameHarness game(std::nullopt);
    std::vector<uint8_t> bytes = TGameHarness::OptimalSettings();
    bytes[32] = 60; // music volume 60, to see the file written back is this one
    WriteFileBytes(game.FilePath("VOSTRANE.SET"), bytes);
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(Settings.MusicVolume, 60);
    game.Stop();
    EXPECT_EQ(game.ReadFile("VOSTRANE.SET"), bytes);
}

TEST(ShutDown, ACloseRequestEndsTheLoopAndWritesTheSettings) {
    SettingsType s = SettingsPreset(TSettingsPreset::Optimal);
    s.MusicOn = 0;
    s.MusicVolume = 70;
    TGameHarness game(SettingsBytes(s));
    ASSERT_TRUE(game.Start());
    game.Tick(3);
    TPlatformEvent close;
    close.Type = TPlatformEvent::Kind::CloseRequest;
    game.Post(close);
    EXPECT_TRUE(Application.Terminated());
    game.Stop();
    EXPECT_FALSE(game.Backend.DisplayOpen);
    // Byte 29 is the music switch, stored as 0. With volume 70 it turns to 1, so this also shows
    // that the file was written after a close request.
    EXPECT_EQ(game.ReadFile("Vostrane.set")[29], 1);
}

TEST(ShutDown, AReadOnlySettingsFileIsLeftAsItIsWithALineInTheLog) {
    SettingsType s = SettingsPreset(TSettingsPreset::Optimal);
    s.MusicOn = 0; // written back as 1, were the file written
    TGameHarness game(SettingsBytes(s));
    const std::vector<uint8_t> before = game.ReadFile("Vostrane.set");
    // Mode 0444 still allows reading, so Start succeeds and only the write at Stop is refused.
    ASSERT_EQ(::chmod(game.FilePath("Vostrane.set").c_str(), 0444), 0);
    ASSERT_TRUE(game.Start());
    game.Stop();
    EXPECT_EQ(game.ReadFile("Vostrane.set"), before);
    const std::vector<uint8_t> log = game.ReadFile("Vostrane.err");
    EXPECT_NE(std::string(log.begin(), log.end()).find("Settings error: \"Vostrane.set\" was not written: File access denied"),
              std::string::npos)
        << std::string(log.begin(), log.end());
}
