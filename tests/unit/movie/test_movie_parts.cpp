// The cut-scene player over the headless platform: which file each part uses, videos that
// play from the message loop and are ended by a key or a click, slides that wait in their
// own loop, broken files, the display and sound around a cut-scene, and the purpose's
// action after the last part. The form's input handlers are stood in for by the few lines
// of them that concern cut-scenes.
#include "MovieFixture.h"

#include "media/UnitMovie.h"
#include "sprites/UnitPhoto.h"

#include <optional>

namespace {

// Runs whole cut-scenes from PlayMovie to the purpose's action, with files written to a temporary
// folder and a simulated user. A video's end comes back through Player.OnNotify to
// MediaPlayerNotify, which moves on to the next part; keys and clicks go through the Application
// handlers to UserInterrupt. A message pump watches the screen for SlideColour and runs the test's
// Reaction when a slide appears. The player, display, sound and settings are globals, so SetUp
// puts them in a known state before each test and TearDown unhooks what refers to the fixture.
constexpr uint32_t SlideColour = 0xC83C28; // what the test's slide pictures show

class MovieParts : public PlatformTest {
protected:
    MovieParts() : Movies(Backend.TestClock), Player(Movies) {}

    void SetUp() override {
        PlatformTest::SetUp();
        // Comes before the paths below are used: the player finds the files of its parts through
        // this table.
        BuildFolderTable(Folder.Path("game"));
        LogFile = ExeFolder + ErrorLogName;
        // The log starts out empty, so whatever a test later reads from it was written during that
        // test.
        Folder.Write("game/" + std::string(ErrorLogName), std::vector<uint8_t>{});
        // One effect and two pieces of music: the tests count on EffectCount being 1 and on Menu
        // and Battle being Music[0] and Music[1].
        Folder.Write("game/Data/SND/FX.snd", EncodeSoundBank({{"Click", SilentWave(800)}}));
        Folder.Write("game/Data/SND/Music.snd",
                     EncodeSoundBank({{"Menu", SilentWave()}, {"Battle", SilentWave()}}));
        Settings = SettingsType{};
        Settings.MusicOn = Settings.SoundOn = 1;
        Settings.MusicVolume = Settings.SoundVolume = 100;
        Photo.BackBuffer.assign(PhotoBufferSize, 0);
        Photo.ResetScreen();

        Player.Display = &Display;
        Player.SoundDevice = &Device;
        Player.OnNotify = [](TMediaPlayer*) { MoviePlayer.MediaPlayerNotify(); };
        MediaPlayer = &Player;
        // Reset first, since assigning a fresh player also clears the PurposeAction set below.
        MoviePlayer = MoviePlayerDef{};
        MoviePlayer.PurposeAction = [this](uint8_t purpose) {
            Purposes.push_back(purpose);
            // The state is taken at the moment the action runs, because the loop may go on before
            // the test looks at it.
            AtPurpose = {
                KeyCode,           MouseButton, Display.Width(), Display.Height(), Timer.Enabled(),
                Sound.Initialised, Now()};
            GameState = gsMenu;
            // A purpose of 0 means that no cut-scene is running: the handlers below then stop
            // calling UserInterrupt, and MediaPlayerNotify does nothing.
            MoviePurpose = 0;
        };
        MoviePurpose = 0;
        GameState = gsMenu;
        KeyCode = 0;
        MouseButton = 0;
        ButtonUp = true;

        // The form's handlers, as far as cut-scenes go.
        Application.OnKeyDown = [](uint16_t& key, TShiftState) {
            // A key equal to the last one is ignored, so the same key can end another part only
            // after KeyCode has been cleared.
            if (key == KeyCode) return;
            KeyCode = key;
            if (MoviePurpose != 0) MoviePlayer.UserInterrupt();
        };
        Application.OnMouseDown = [](TMouseButton, TShiftState, int x, int y) {
            MouseX = uint16_t(x);
            MouseY = uint16_t(y);
            MouseButton = 1;
            ButtonUp = false;
            if (MoviePurpose != 0) MoviePlayer.UserInterrupt();
        };
        Application.OnMouseUp = [](TMouseButton, TShiftState, int, int) { ButtonUp = true; };
        // The user, looking at the screen: reacts once to each slide that appears. A slide
        // still there a minute later means the test went wrong: the window is closed so
        // that the slide's loop ends rather than hang the test.
        Application.AddMessagePump(this, [this] {
            // Judged by the pixels on the front surface and not by the player's own state, so a
            // slide counts only once it can really be seen.
            bool shown = SlideOnScreen();
            if (shown && !Reacted) {
                Reacted = true;
                SlideTimes.push_back(Now());
                if (Reaction) Reaction();
            }
            // Armed again when the slide has gone, so that a later slide gets a reaction of its
            // own.
            if (!shown) Reacted = false;
            if (shown && !SlideTimes.empty() && Now() - SlideTimes.back() > 60'000 &&
                !Application.Terminated()) {
                ADD_FAILURE() << "a slide waited for a minute";
                Application.Terminate();
            }
        });
    }

    void TearDown() override {
        // The pump and the PurposeAction both hold this fixture's address, so they must go before
        // the fixture does.
        Application.RemoveMessagePump(this);
        Application.OnKeyDown = nullptr;
        Application.OnMouseDown = nullptr;
        Application.OnMouseUp = nullptr;
        MoviePlayer = MoviePlayerDef{};
        MoviePurpose = 0;
        PlatformTest::TearDown();
    }

    // The centre of the screen shows a slide picture.
    bool SlideOnScreen() {
        uint32_t c = Display.Primary().PixelRGB(320, 240);
        // JPEG is lossy, so a channel may be off by up to 15. The larger value comes first in the
        // subtraction because the numbers are unsigned and would wrap below zero.
        auto near = [](uint32_t a, uint32_t b) { return a > b ? a - b < 16 : b - a < 16; };
        return near(c >> 16 & 255, SlideColour >> 16 & 255) &&
               near(c >> 8 & 255, SlideColour >> 8 & 255) && near(c & 255, SlideColour & 255);
    }

    // Frames of 100 ms: 3000 ms gives 30 frames. The division drops the remainder, so the length
    // should be a multiple of 100.
    void Video(const std::string& part, uint32_t ms) {
        Folder.Write("game/Data/MOV/" + part + ".avi", AviHeader(ms / 100, 100'000));
    }
    void Picture(const std::string& file) {
        Folder.Write("game/Data/JPG/" + file, SolidJpeg(320, 240, SlideColour >> 16,
                                                        SlideColour >> 8 & 255, SlideColour & 255));
    }
    void Wave(const std::string& file) { Folder.Write("game/Data/WAV/" + file, SilentWave()); }
    // The picture is made for a width of 640 alone, the width at which cut-scenes are shown.
    void Slide(const std::string& part) {
        Picture(part + "-640.jpg");
        Wave(part + ".wav");
    }
    std::string Path(const std::string& name) { return Folder.Path("game/" + name); }

    // Runs the loop until the cut-scene's purpose has run.
    int64_t RunToPurpose(int64_t limitMs = 60'000) {
        return RunUntil([this] { return !Purposes.empty(); }, limitMs);
    }

    void ReactWithKey(uint16_t key = VK_SPACE) {
        Reaction = [this, key] { PostKey(key); };
    }

    // The braces in SetUp's PurposeAction fill these fields by position, so both must keep the
    // same order.
    struct TState {
        uint16_t Key;
        uint8_t Button;
        int Width, Height;
        bool TimerOn, SoundLoaded;
        int64_t Time;
    };

    TTempFolder Folder;
    THeadlessMovieBackend Movies;
    TMediaPlayer Player;
    std::vector<uint8_t> Purposes;
    // Empty until a purpose has run; a test must know that one has before it reads through the
    // pointer.
    std::optional<TState> AtPurpose;
    std::function<void()> Reaction;
    bool Reacted = false;
    std::vector<int64_t> SlideTimes;
};

// Part 0 and negative numbers add nothing to the name, and a width without pictures of its own
// falls back to the 640 ones.
TEST(MovieFiles, PartNamesAndTheirFiles) {
    BuildFolderTable("/game");
    struct {
        const char* Name;
        int32_t Number;
        const char* Part;
    } parts[] = {
        {"Intro", 0, "Intro"}, {"Intro", 1, "Intro1"}, {"WWin", 12, "WWin12"}, {"B", -1, "B"}};
    for (const auto& p : parts)
        EXPECT_EQ(MoviePlayerDef::PartName(p.Name, p.Number), p.Part) << p.Name << p.Number;
    struct {
        int Width;
        const char* Suffix;
    } widths[] = {{640, "-640"}, {800, "-800"}, {1024, "-1024"}, {1280, "-640"}, {0, "-640"}};
    for (const auto& w : widths)
        EXPECT_EQ(MoviePlayerDef::ResolutionSuffix(w.Width), w.Suffix) << w.Width;
    EXPECT_EQ(MoviePlayerDef::VideoFile("Intro"), "/game/Data/MOV/Intro.avi");
    EXPECT_EQ(MoviePlayerDef::SlidePictureFile("Intro1", 800), "/game/Data/JPG/Intro1-800.jpg");
    EXPECT_EQ(MoviePlayerDef::SlideSoundFile("Intro1"), "/game/Data/WAV/Intro1.wav");
}

TEST_F(MovieParts, TheIntroPlaysItsVideoThenItsSlideThenOpensTheMenu) {
    Video("Intro", 3000);
    Slide("Intro1");
    // Only sets what the user will do: the key is posted once the slide is on the screen, so the
    // video before it plays to its end.
    ReactWithKey();
    int64_t start = Now();
    MoviePlayer.PlayMovie("Intro", 0, 1);
    // The video plays from the message loop: the call has returned.
    EXPECT_TRUE(MoviePlayer.Playing);
    EXPECT_EQ(GameState, gsMovie);
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_EQ(Player.Mode(), TMPModes::mpPlaying);
    EXPECT_EQ(Player.TimeFormat, TMPTimeFormats::tfFrames);
    RunToPurpose();
    ASSERT_EQ(Purposes, std::vector<uint8_t>{1});
    ASSERT_EQ(SlideTimes.size(), 1u);
    EXPECT_NEAR(double(SlideTimes[0] - start), 3000, 20) << "the slide follows the video's end";
    EXPECT_EQ(Movies.Opened, std::vector<std::string>{Path("Data/MOV/Intro.avi")});
    // Still the number of the last part that was shown; there are no files for an Intro2.
    EXPECT_EQ(MoviePlayer.PartNumber, 1);
    EXPECT_FALSE(MoviePlayer.Playing);
    EXPECT_EQ(AtPurpose->Key, 0) << "the key that ended the slide is not passed on";
    EXPECT_EQ(AtPurpose->Width, 640);
    EXPECT_TRUE(AtPurpose->TimerOn);
    EXPECT_TRUE(AtPurpose->SoundLoaded);
}

TEST_F(MovieParts, ASlideNeedsItsPictureForTheDisplayWidthAndItsWave) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Files; // below Data/
        bool Shown;
    } cases[] = {
        {"picture and wave", {"JPG/Scene-640.jpg", "WAV/Scene.wav"}, true},
        {"names in another letter case", {"JPG/SCENE-640.JPG", "WAV/scene.WAV"}, true},
        {"a picture only for 800 wide", {"JPG/Scene-800.jpg", "WAV/Scene.wav"}, false},
        {"a picture only for 1024 wide", {"JPG/Scene-1024.jpg", "WAV/Scene.wav"}, false},
        {"no wave", {"JPG/Scene-640.jpg"}, false},
        {"no picture", {"WAV/Scene.wav"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Folder.Path("game/Data/JPG"));
        std::filesystem::remove_all(Folder.Path("game/Data/WAV"));
        // The case before may have ended without the pump seeing its slide go, which would leave
        // this set and the next slide unanswered.
        Reacted = false;
        for (const std::string& f : c.Files) {
            // The first four characters name the folder, which Picture and Wave add themselves.
            if (f.starts_with("JPG/"))
                Picture(f.substr(4));
            else
                Wave(f.substr(4));
        }
        Purposes.clear();
        SlideTimes.clear();
        ReactWithKey();
        // Started from a battle display: a cut-scene is shown at 640 x 480 whatever it was.
        Display.Display = {24, 800, 600};
        // Without this the new mode would not be in force. At 800 wide the 800 picture would fit,
        // so that case also proves that the part is chosen for the width after the switch to 640.
        Display.Initialize();
        int64_t start = Now();
        MoviePlayer.PlayMovie("Scene", 0, 3);
        RunToPurpose(5000);
        EXPECT_EQ(Purposes, std::vector<uint8_t>{3});
        EXPECT_EQ(SlideTimes.size(), c.Shown ? 1u : 0u);
        if (!c.Shown) {
            EXPECT_LT(Now() - start, 5) << "a part that cannot be shown ends at once";
        }
    }
}

// A key (Esc too) or a click ends a slide; the user reacts some time after it appears.
class SlideReaction : public MovieParts, public ::testing::WithParamInterface<int> {};

TEST_P(SlideReaction, EndsTheSlideAfterTheUserReacts) {
    Slide("Scene");
    // Below zero means nothing is due: -1 before the slide appears and -2 after the reaction. From
    // 0 up it is the time at which to react.
    int64_t reactAt = -1;
    Reaction = [this, &reactAt] { reactAt = Now() + 1500; };
    // A second pump beside the fixture's, since the reaction comes 1.5 s after the slide appears
    // and PlayMovie does not return in the meantime. The variable's address serves as its key.
    Application.AddMessagePump(&reactAt, [this, &reactAt] {
        if (reactAt >= 0 && Now() >= reactAt) {
            // Cleared before posting, so later rounds of the loop do not send the input again.
            reactAt = -2;
            switch (GetParam()) {
            case 0:
                PostKey('A');
                break;
            case 1:
                PostKey(VK_ESCAPE);
                break;
            default:
                PostClick(100, 100);
                break;
            }
        }
    });
    int64_t start = Now();
    MoviePlayer.PlayMovie("Scene", 0, 1);
    // The pump refers to a local variable and must not outlive this test.
    Application.RemoveMessagePump(&reactAt);
    // A slide keeps its own loop: the call returns when the user has reacted.
    EXPECT_EQ(Purposes, std::vector<uint8_t>{1});
    EXPECT_GE(Now() - start, 1500);
    EXPECT_LT(Now() - start, 1600);
    EXPECT_EQ(AtPurpose->Key, 0) << "not passed on";
    EXPECT_EQ(AtPurpose->Button, 0) << "not passed on";
    EXPECT_FALSE(Sound.SlideSoundPlaying()) << "the slide's sound stops with it";
}

INSTANTIATE_TEST_SUITE_P(KeyEscOrClick, SlideReaction, ::testing::Values(0, 1, 2));

TEST_F(MovieParts, AClickOrAKeyDuringAVideoEndsOnlyThatPart) {
    for (bool click : {true, false}) {
        SCOPED_TRACE(click ? "click" : "key");
        Purposes.clear();
        Movies.Opened.clear();
        // The key handler ignores a key equal to KeyCode, so one left from an earlier round would
        // not end the video.
        KeyCode = 0;
        Video("Battle", 4000);
        Video("Battle1", 2000);
        int64_t start = Now();
        MoviePlayer.PlayMovie("Battle", 0, 3);
        RunUntil([] { return false; }, 1000);
        if (click)
            PostClick(10, 10);
        else
            PostKey(VK_RETURN);
        RunUntil([this] { return Movies.Opened.size() == 2; }, 5000);
        ASSERT_EQ(Movies.Opened.size(), 2u);
        EXPECT_EQ(Movies.Opened[1], Path("Data/MOV/Battle1.avi"));
        EXPECT_LT(Now() - start, 1050) << "the next part starts at once";
        EXPECT_TRUE(Purposes.empty());
        RunToPurpose();
        EXPECT_EQ(Purposes, std::vector<uint8_t>{3});
        // 1000 ms of the first video until the input, then the 2000 ms of the second.
        EXPECT_NEAR(double(AtPurpose->Time - start), 3000, 30)
            << "the second part plays to its end";
    }
}

TEST_F(MovieParts, ABrokenOrUnplayablePartEndsAtOnceAndTheNextFollows) {
    // Each case spoils part 0 in one way, and the good slide in part 1 shows that the cut-scene
    // still went on.
    struct TCase {
        const char* Name;
        std::function<void()> Make; // part 0 of "Scene"; part 1 is a good slide
    } cases[] = {
        {"a video that is no AVI",
         [this] { Folder.Write("game/Data/MOV/Scene.avi", std::string("RIFF junk")); }},
        {"a video with no frames",
         [this] { Folder.Write("game/Data/MOV/Scene.avi", AviHeader(0, 100'000)); }},
        {"a video and no media player",
         [this] {
             Video("Scene", 2000);
             // Undone at the top of the loop for the cases that follow.
             MediaPlayer = nullptr;
         }},
        {"a picture that is no JPEG",
         [this] {
             // Begins with the bytes that open a JPEG, so a check of the start alone would accept
             // it.
             Folder.Write("game/Data/JPG/Scene-640.jpg", std::string("\xFF\xD8\xFF junk"));
             Wave("Scene.wav");
         }},
        {"a picture cut short",
         [this] {
             std::vector<uint8_t> jpeg = SolidJpeg(320, 240, 1, 2, 3);
             // The header is sound and the picture data runs out, so the failure comes while
             // decoding.
             jpeg.resize(jpeg.size() / 2);
             Folder.Write("game/Data/JPG/Scene-640.jpg", jpeg);
             Wave("Scene.wav");
         }},
        {"a wave that is no wave",
         [this] {
             Picture("Scene-640.jpg");
             Folder.Write("game/Data/WAV/Scene.wav", std::string("RIFF....WAVEjunk"));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Folder.Path("game/Data/MOV"));
        std::filesystem::remove_all(Folder.Path("game/Data/JPG"));
        std::filesystem::remove_all(Folder.Path("game/Data/WAV"));
        MediaPlayer = &Player;
        Purposes.clear();
        SlideTimes.clear();
        Reacted = false;
        // Written after the folders are emptied; otherwise it would be deleted along with the
        // files of the case before.
        Slide("Scene1");
        c.Make();
        ReactWithKey();
        int64_t start = Now();
        MoviePlayer.PlayMovie("Scene", 0, 5);
        RunToPurpose(5000);
        EXPECT_EQ(Purposes, std::vector<uint8_t>{5});
        ASSERT_EQ(SlideTimes.size(), 1u) << "the next part, the slide, is shown";
        EXPECT_LT(SlideTimes[0] - start, 5) << "the broken part took no time";
        EXPECT_EQ(MoviePlayer.PartNumber, 1);
    }
}

TEST_F(MovieParts, ACutSceneShowsAtTheMovieSizeOnBlackAndStopsTheTimer) {
    // A battle display of another size and depth, with a picture on both surfaces.
    Display.Display = {16, 800, 600};
    Display.Initialize();
    Photo.ResetScreen();
    // Both surfaces are painted white first, so the black found below must come from the
    // cut-scene.
    for (TDirectDrawSurface* s : {&Display.Surface(), &Display.Primary()})
        s->Canvas().FillRect(0, 0, 800, 600, 0xFFFFFF);
    // Switched on here so that finding it off after PlayMovie proves something.
    Timer.SetEnabled(true);
    Video("Scene", 2000);
    MoviePlayer.PlayMovie("Scene", 0, 3);
    EXPECT_EQ(Display.Width(), MovieDisplayWidth);
    EXPECT_EQ(Display.Height(), MovieDisplayHeight);
    EXPECT_EQ(Display.Surface().BitCount(), 16) << "the depth stays";
    EXPECT_EQ(Photo.ScreenWidth, 640);
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_FALSE(ModeChanging);
    for (TDirectDrawSurface* s : {&Display.Surface(), &Display.Primary()})
        for (int y = 0; y < 480; y += 7)
            for (int x = 0; x < 640; x += 7)
                ASSERT_EQ(s->PixelRGB(x, y), 0u) << x << "," << y;
    // Read once the video is running; an equal count at the end means that the timer stayed off
    // throughout.
    int ticks = Ticks;
    RunToPurpose();
    EXPECT_EQ(Ticks, ticks) << "no tick runs during a cut-scene";
    EXPECT_EQ(AtPurpose->Width, MenuDisplayWidth);
    EXPECT_TRUE(AtPurpose->TimerOn);
}

TEST_F(MovieParts, AVideoReleasesTheGameSoundAndItsEndLoadsItAgain) {
    Sound.LoadSoundSet("FX");
    ASSERT_TRUE(Sound.Initialised);
    Video("Scene", 1000);
    MoviePlayer.PlayMovie("Scene", 0, 1);
    // Checked while the video still plays, since PlayMovie returns before its end.
    EXPECT_FALSE(Sound.Initialised);
    EXPECT_EQ(Sound.EffectCount, 0);
    RunToPurpose();
    EXPECT_TRUE(AtPurpose->SoundLoaded);
    EXPECT_EQ(Sound.EffectCount, 1);
    EXPECT_EQ(Sound.Music[0].Name, "MUSIC:MENU");
    EXPECT_EQ(Sound.Music[1].Name, "MUSIC:BATTLE");
}

TEST_F(MovieParts, AVideoAndTheSlideAfterItLeaveTheMusicLoadedForWhatFollows) {
    // The video frees every buffer; the slide needs the device again for its wave. Loaded
    // with the effect set alone, the sound would count as ready at the end with no music.
    Sound.LoadStartSounds();
    Video("Intro", 1000);
    Slide("Intro1");
    ReactWithKey();
    MoviePlayer.PlayMovie("Intro", 0, 1);
    // PlayMovie has returned with the video running, so this sees the state between the release
    // and the slide's reload.
    EXPECT_FALSE(Sound.Music[0].Buffer) << "released for the video";
    RunToPurpose();
    ASSERT_EQ(SlideTimes.size(), 1u);
    EXPECT_TRUE(AtPurpose->SoundLoaded);
    EXPECT_EQ(Sound.EffectCount, 1);
    for (int k : {0, 1}) EXPECT_TRUE(Sound.Music[size_t(k)].Buffer) << k;
    EXPECT_EQ(Sound.Music[0].Name, "MUSIC:MENU");
    EXPECT_EQ(Sound.Music[1].Name, "MUSIC:BATTLE");
    // The bank's names are kept in capitals, and the lookup finds them whatever the letter case.
    Sound.PlayMusic("Music:Menu", 0, 0);
    EXPECT_TRUE(Sound.Music[0].Buffer->Playing());
}

TEST_F(MovieParts, ASlideWhoseSoundCannotBeLoadedAgainIsShownAndLogged) {
    // The video releases the sound, so the slide has to load it again and now finds one bank
    // missing.
    std::filesystem::remove(Folder.Path("game/Data/SND/Music.snd"));
    Video("Intro", 1000);
    Slide("Intro1");
    ReactWithKey();
    MoviePlayer.PlayMovie("Intro", 0, 1);
    RunToPurpose();
    EXPECT_EQ(SlideTimes.size(), 1u) << "the slide is shown all the same";
    EXPECT_EQ(Purposes, std::vector<uint8_t>{1});
    const auto log = TTempFolder::Read(LogFile);
    // rfind with position 0 tests whether the log begins with this text; the rest of the line is
    // left open.
    EXPECT_EQ(std::string(log.begin(), log.end()).rfind("Loading error: the sound banks in " + SoundFolder, 0), 0u);
}

TEST_F(MovieParts, ASoundSetThatCannotBeLoadedAfterwardsIsLoggedAndThePurposeStillRuns) {
    std::filesystem::remove(Folder.Path("game/Data/SND/FX.snd"));
    // With a purpose set and no files for a next part, this call acts as the end of the last part,
    // without playing anything.
    MoviePurpose = 2;
    MoviePlayer.MediaPlayerNotify();
    EXPECT_EQ(Purposes, std::vector<uint8_t>{2});
    auto log = TTempFolder::Read(LogFile);
    EXPECT_FALSE(log.empty());
}

TEST_F(MovieParts, ANewCutSceneSupersedesAPlayingVideo) {
    Video("First", 3000);
    Video("Second", 1000);
    MoviePlayer.PlayMovie("First", 0, 3);
    RunUntil([] { return false; }, 500);
    int64_t start = Now();
    MoviePlayer.PlayMovie("Second", 0, 5);
    RunToPurpose();
    // Together with the 1 s of the second video this goes well past the 3 s at which the first
    // would have ended.
    RunUntil([] { return false; }, 4000);
    EXPECT_EQ(Purposes, std::vector<uint8_t>{5}) << "the first video's end never comes";
    EXPECT_NEAR(double(AtPurpose->Time - start), 1000, 20);
    EXPECT_EQ(Movies.LiveClips, 0);
}

TEST_F(MovieParts, WithoutACutSceneTheEndOfAPartDoesNothing) {
    // A size other than the menu's, so that a switch to the menu display would show in the width
    // below.
    Display.Display = {24, 800, 600};
    Display.Initialize();
    MoviePurpose = 0;
    MoviePlayer.MediaPlayerNotify();
    EXPECT_TRUE(Purposes.empty());
    EXPECT_EQ(Display.Width(), 800);
    EXPECT_FALSE(Timer.Enabled());
}

TEST_F(MovieParts, ACutSceneWithoutFilesEndsAtOnce) {
    MoviePlayer.PlayMovie("Nothing", 0, 6);
    // No RunToPurpose is needed: with nothing to show, the purpose runs inside PlayMovie.
    EXPECT_EQ(Purposes, std::vector<uint8_t>{6});
    EXPECT_EQ(AtPurpose->Width, 640);
    EXPECT_TRUE(Movies.Opened.empty());
}

TEST_F(MovieParts, ClosingTheWindowDuringASlideEndsIt) {
    Slide("Scene");
    Reaction = [this] {
        TPlatformEvent e;
        e.Type = TPlatformEvent::Kind::CloseRequest;
        Backend.Post(e);
    };
    MoviePlayer.PlayMovie("Scene", 0, 1);
    EXPECT_TRUE(Application.Terminated());
    // The slide's loop ends with the application, and the purpose still runs before PlayMovie
    // returns.
    EXPECT_EQ(Purposes, std::vector<uint8_t>{1});
}

TEST_F(MovieParts, TheSlidePictureIsCentredOnTheScreenAndKeptInTheBackBuffer) {
    Slide("Scene");
    std::vector<uint32_t> seen;
    // The pixels are read while the slide is up, as the screen has moved on by the time PlayMovie
    // returns. At 320 x 240 in the middle of 640 x 480 the picture covers x 160 to 479 and y 120
    // to 359, so the first and last points lie outside it and the middle two inside.
    Reaction = [this, &seen] {
        for (auto [x, y] : {std::pair{150, 110}, {170, 130}, {470, 350}, {490, 370}})
            seen.push_back(Display.Primary().PixelRGB(x, y));
        // The back buffer holds the picture too (B, G, R bytes).
        const uint8_t* p = Photo.BackBuffer.data() + 240 * PhotoBufferPitch + 320 * 3;
        seen.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        PostKey(VK_SPACE);
    };
    MoviePlayer.PlayMovie("Scene", 0, 1);
    // Four points of the screen and one of the back buffer; the test stops here if the slide never
    // appeared, before seen is indexed.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], 0u);
    EXPECT_NE(seen[1], 0u);
    EXPECT_NE(seen[2], 0u);
    EXPECT_EQ(seen[3], 0u);
    EXPECT_NEAR(double(seen[4] >> 16), double(SlideColour >> 16), 12);
}

} // namespace
