// The media player over the headless movie backend: when and how its notify event comes,
// what Stop, Close and a handler that plays again do, its errors, lengths in both time
// formats, and the AVI header reader the headless backend measures movies with.
#include "MovieFixture.h"

#include <optional>

namespace {

// Plays movie files made of nothing but an AVI header on a headless backend that runs on the test
// clock, so lengths and end times can be checked almost to the millisecond. A test writes a file
// with Movie, starts it with OpenAndPlay and turns the message loop with RunUntil; the player's
// event then records its value and time before it calls the test's own OnNotify. The AviHeader
// tests at the end need no player: they give ReadAviHeader good, shortened and damaged bytes
// directly.
class MediaPlayerTest : public PlatformTest {
protected:
    MediaPlayerTest() : Movies(Backend.TestClock), Player(Movies) {}

    void SetUp() override {
        PlatformTest::SetUp();
        Player.Display = &Display;
        Player.OnNotify = [this](TMediaPlayer* sender) {
            EXPECT_EQ(sender, &Player);
            // Recorded before OnNotify runs, so a handler that looks at Notified.size() already
            // counts the event it is in.
            Notified.push_back(Player.NotifyValue());
            NotifiedAt.push_back(Now());
            if (OnNotify) OnNotify();
        };
    }

    // The length is frames times microSecPerFrame: 30 frames of 100,000 microseconds make 3 s.
    std::string Movie(const std::string& name, uint32_t frames, uint32_t microSecPerFrame) {
        return Folder.Write(name, AviHeader(frames, microSecPerFrame));
    }
    void OpenAndPlay(const std::string& path) {
        Player.FileName = path;
        Player.Open();
        Player.Notify = true;
        Player.Play();
    }

    TTempFolder Folder;
    // Player is constructed from Movies, and members are built in the order of their declaration,
    // so this must stay above Player.
    THeadlessMovieBackend Movies;
    TMediaPlayer Player;
    std::vector<TMPNotifyValues> Notified;
    std::vector<int64_t> NotifiedAt;
    std::function<void()> OnNotify;
};

TEST_F(MediaPlayerTest, APlayNotifiesOnceAtItsEndFromTheMessageLoop) {
    OpenAndPlay(Movie("a.avi", 30, 100'000)); // 3 s
    int64_t start = Now();
    EXPECT_EQ(Player.Mode(), TMPModes::mpPlaying);
    RunUntil([&] { return !Notified.empty(); }, 10'000);
    ASSERT_EQ(Notified, std::vector<TMPNotifyValues>{TMPNotifyValues::nvSuccessful});
    // The loop idles no longer than the player's wake-up, so the end is seen in time.
    EXPECT_GE(NotifiedAt[0] - start, 3000);
    EXPECT_LE(NotifiedAt[0] - start, 3010);
    EXPECT_EQ(Player.Mode(), TMPModes::mpStopped);
    // A condition that is never true lets the loop run the full second, in which a repeated event
    // would show up.
    RunUntil([] { return false; }, 1000);
    EXPECT_EQ(Notified.size(), 1u);
}

TEST_F(MediaPlayerTest, StopNotifiesAbortedFromTheNextRoundOfTheLoopOnly) {
    OpenAndPlay(Movie("a.avi", 30, 100'000));
    RunUntil([] { return false; }, 500);
    Player.Stop();
    EXPECT_TRUE(Notified.empty()) << "the event comes from the loop, never from inside Stop";
    Player.Stop(); // a second stop of a stopped play raises nothing more
    Application.ProcessMessages();
    EXPECT_EQ(Notified, std::vector<TMPNotifyValues>{TMPNotifyValues::nvAborted});
    int64_t position = Player.Position();
    RunUntil([] { return false; }, 1000);
    EXPECT_EQ(Notified.size(), 1u);
    EXPECT_EQ(Player.Position(), position) << "a stopped movie stays where it was";
}

TEST_F(MediaPlayerTest, ClosingDiscardsAPendingEventAndAPlayWithoutNotifyEndsSilently) {
    OpenAndPlay(Movie("a.avi", 10, 100'000));
    // The loop has not run since Stop, so the aborted event is still waiting and Close has
    // something to discard.
    Player.Stop();
    Player.Close();
    Application.ProcessMessages();
    EXPECT_TRUE(Notified.empty());
    EXPECT_EQ(Player.Mode(), TMPModes::mpNotReady);
    EXPECT_EQ(Movies.LiveClips, 0);

    Player.Open();
    Player.Notify = false;
    Player.Play();
    // With Notify off no event tells of the end, so the wait is on the mode; 10 frames of 100 ms
    // are over after 1 s.
    RunUntil([&] { return Player.Mode() != TMPModes::mpPlaying; }, 5000);
    EXPECT_EQ(Player.Mode(), TMPModes::mpStopped);
    EXPECT_TRUE(Notified.empty());
}

TEST_F(MediaPlayerTest, AHandlerMayOpenAndPlayTheNextMovie) {
    std::string second = Movie("b.avi", 5, 100'000);
    OnNotify = [&] {
        // Without this guard the end of the second movie would open and play it once more.
        if (Notified.size() == 1) OpenAndPlay(second);
    };
    OpenAndPlay(Movie("a.avi", 5, 100'000));
    int64_t took = RunUntil([&] { return Notified.size() == 2; }, 5000);
    EXPECT_EQ(Notified.size(), 2u);
    // Two movies of 5 frames at 100 ms take 500 ms each, one after the other.
    EXPECT_GE(took, 1000);
    EXPECT_EQ(Movies.Opened.size(), 2u);
    EXPECT_EQ(Movies.LiveClips, 1) << "opening the second closed the first";
}

TEST_F(MediaPlayerTest, AMovieThatCannotBeOpenedRaisesAndAPlayNeedsAnOpenFile) {
    Player.FileName = Folder.Path("missing.avi");
    EXPECT_THROW(Player.Open(), EMCIDeviceError);
    Player.FileName = Folder.Write("text.avi", std::string("not a movie at all"));
    EXPECT_THROW(Player.Open(), EMCIDeviceError);
    EXPECT_EQ(Player.Mode(), TMPModes::mpNotReady);
    EXPECT_THROW(Player.Play(), EMCIDeviceError);
    EXPECT_NO_THROW(Player.Stop());
    EXPECT_NO_THROW(Player.Close());
    Application.ProcessMessages();
    EXPECT_TRUE(Notified.empty());
}

TEST_F(MediaPlayerTest, LengthAndPositionInFramesOrMilliseconds) {
    OpenAndPlay(Movie("a.avi", 150, 66'666)); // 150 frames at 15 a second
    Player.TimeFormat = TMPTimeFormats::tfFrames;
    EXPECT_EQ(Player.Length(), 150);
    Player.TimeFormat = TMPTimeFormats::tfMilliseconds;
    // 150 times 66,666 microseconds is 9999.9 ms, and the fraction is dropped.
    EXPECT_EQ(Player.Length(), 9999);
    RunUntil([] { return false; }, 2000);
    Player.Stop();
    EXPECT_NEAR(double(Player.Position()), 2000, 10);
    Player.TimeFormat = TMPTimeFormats::tfFrames;
    // 2000 ms at 66.666 ms a frame is frame 30; the position is converted when it is read, so
    // changing the format after Stop is enough.
    EXPECT_NEAR(double(Player.Position()), 30, 1);
}

// ---- the AVI header ----

TEST(AviHeader, LengthFromTheStreamRateOrTheFrameTime) {
    TAviHeader h;
    ASSERT_TRUE(ReadAviHeader(AviHeader(240, 66'667), h));
    EXPECT_EQ(h.TotalFrames, 240u);
    EXPECT_EQ(h.Width, 320u);
    EXPECT_EQ(h.LengthMs(), 16000);
    // The stream's rate, exact where the frame time is rounded: 15 frames a second.
    ASSERT_TRUE(ReadAviHeader(AviHeader(15, 66'666, 320, 240, 1, 15), h));
    // The frame time alone would give 15 times 66,666 microseconds, or 999 ms, so 1000 proves that
    // the stream's rate was used.
    EXPECT_EQ(h.LengthMs(), 1000);
    // The header of a file cut short after it is still read.
    std::vector<uint8_t> bytes = AviHeader(10, 100'000);
    bytes.resize(bytes.size() - 4);
    EXPECT_TRUE(ReadAviHeader(bytes, h));
}

TEST(AviHeader, RefusesWhatIsNotAPlayableAvi) {
    // Overwrites one four-letter tag of a good header: the file's at 0, its form type at 8, the
    // list type at 20 and the main header's chunk at 24.
    auto patched = [](size_t offset, const char* tag) {
        std::vector<uint8_t> b = AviHeader(10, 100'000);
        std::memcpy(b.data() + offset, tag, 4);
        return b;
    };
    auto withField = [](size_t index, uint32_t value) {
        std::vector<uint8_t> b = AviHeader(10, 100'000);
        size_t at = 32 + index * 4; // the main header's fields begin after its chunk header
        // Stored low byte first: 100,000 is 0x186A0 and becomes A0 86 01 00. Index 9, the height,
        // lies at 32 + 36 = 68.
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(value >> (8 * i));
        return b;
    };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", patched(0, "RIFX")},
        {"a wave, not an AVI", patched(8, "WAVE")},
        {"no header list", patched(20, "movi")},
        {"no main header", patched(24, "avix")},
        {"no frame time", withField(0, 0)},
        {"a frame time of minutes", withField(0, 600'000'000)},
        {"no frames", withField(4, 0)},
        {"no width", withField(8, 0)},
        {"a height beyond any display", withField(9, 100'000)},
        {"cut inside the main header",
         [] {
             std::vector<uint8_t> b = AviHeader(10, 100'000);
             // The main header's fields begin at byte 32, so just two of them are left.
             b.resize(40);
             return b;
         }()},
    };
    for (const TCase& c : cases) {
        // A fresh error string for each case, so that a message from the case before cannot pass
        // for this one's.
        TAviHeader h;
        std::string error;
        EXPECT_FALSE(ReadAviHeader(c.Bytes, h, &error)) << c.Name;
        EXPECT_FALSE(error.empty()) << c.Name;
    }
}

} // namespace
