// The cut-scene player: parts and their files, the display set-up for movies, the video
// through the media player, the slide with its nested message loop, and the end of a part.
#include "media/UnitMovie.h"

#include "app/UnitGlobal.h"
#include "data/UnitFiles.h"
#include "data/UnitUtils.h"
#include "media/UnitSound.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "platform/DXTimer.h"
#include "platform/JpegPicture.h"
#include "platform/MediaPlayer.h"
#include "sprites/UnitPhoto.h"

#include <exception>
#include <stdexcept>

MoviePlayerDef MoviePlayer;

namespace {

// How long the slide's loop idles between rounds when nothing happens.
constexpr int64_t SlideIdleMs = 10;

} // namespace

std::string MoviePlayerDef::PartName(const std::string& Name, int32_t Number) {
    return Number > 0 ? Name + std::to_string(Number) : Name;
}

std::string MoviePlayerDef::ResolutionSuffix(int Width) {
    switch (Width) {
    case 800:
        return "-800";
    case 1024:
        return "-1024";
    default:
        return "-640";
    }
}

std::string MoviePlayerDef::VideoFile(const std::string& Part) {
    return MovieFolder + Part + ".avi";
}

std::string MoviePlayerDef::SlidePictureFile(const std::string& Part, int Width) {
    return PictureFolder + Part + ResolutionSuffix(Width) + ".jpg";
}

std::string MoviePlayerDef::SlideSoundFile(const std::string& Part) {
    return WaveFolder + Part + ".wav";
}

int MoviePlayerDef::DisplayWidth() const {
    return DXDraw && DXDraw->Initialized() ? DXDraw->Width() : 0;
}

bool MoviePlayerDef::VideoExists(const std::string& Part) const {
    return FileExists(VideoFile(Part));
}

bool MoviePlayerDef::SlideExists(const std::string& Part) const {
    return FileExists(SlidePictureFile(Part, DisplayWidth())) && FileExists(SlideSoundFile(Part));
}

bool MoviePlayerDef::HasNextPart() const {
    std::string next = PartName(BaseName, PartNumber + 1);
    return VideoExists(next) || SlideExists(next);
}

void MoviePlayerDef::PlayNextPart() {
    PartNumber = PartNumber + 1;
    PlayMovie(BaseName, PartNumber, MoviePurpose);
}

// The mode switch of cut-scenes and of their end: the timer stops, the form accepts the
// resize, and the sprite store takes the new screen size.
void MoviePlayerDef::SetMovieDisplay(int Width, int Height) {
    if (!DXDraw) throw std::runtime_error("There is no display");
    if (DXTimer) DXTimer->SetEnabled(false);
    ModeChanging = true;
    DXDraw->Display.Width = Width;
    DXDraw->Display.Height = Height;
    // The game's own cursor is a sprite; the platform shows no system cursor.
    try {
        DXDraw->Initialize();
    } catch (...) {
        ModeChanging = false;
        throw;
    }
    ModeChanging = false;
    Photo.ResetScreen();
}

void MoviePlayerDef::ClearBothSurfaces() {
    Photo.ClearScreen();
    Photo.PresentAll();
    if (DXDraw) DXDraw->Flip();
    Photo.PresentAll();
    if (DXDraw) DXDraw->Flip();
}

void MoviePlayerDef::PlayMovie(const std::string& Name, int32_t Number, uint8_t Purpose) {
    // A part that cannot be shown, or any failure on the way, ends the part at once.
    bool partEnds = true;
    try {
        if (DisplayWidth() != MovieDisplayWidth)
            SetMovieDisplay(MovieDisplayWidth, MovieDisplayHeight);
        BaseName = Name;
        PartNumber = Number;
        const std::string part = PartName(Name, Number);
        MoviePurpose = Purpose;
        if (Playing) StopMovie();
        if (DXTimer) DXTimer->SetEnabled(false);
        ClearBothSurfaces();
        GameState = gsMovie;
        if (VideoExists(part)) {
            PlayVideo(part);
            partEnds = false; // the media player's notify event ends it
        } else if (SlideExists(part)) {
            ShowSlide(part);
        }
    } catch (const std::exception&) {
    }
    if (partEnds) MediaPlayerNotify();
}

void MoviePlayerDef::PlayVideo(const std::string& Part) {
    // The video's sound goes to the device on its own; the game's buffers are freed and
    // loaded again when the cut-scene ends.
    if (Sound.Initialised) Sound.ReleaseSound();
    if (!MediaPlayer) throw EMCIDeviceError("There is no media player");
    MediaPlayer->FileName = FindFile(VideoFile(Part));
    MediaPlayer->Open();
    MediaPlayer->TimeFormat = TMPTimeFormats::tfFrames;
    MediaPlayer->Notify = true;
    MediaPlayer->Play();
    Playing = true;
}

void MoviePlayerDef::ShowSlide(const std::string& Part) {
    TRGBPicture picture;
    std::string error;
    if (!LoadJpegFile(FindFile(SlidePictureFile(Part, DisplayWidth())), picture, &error))
        throw std::runtime_error(error);
    Photo.ClearScreen();
    Photo.PresentAll();
    TSurfaceCanvas canvas = DXDraw->Surface().Canvas();
    canvas.Draw((DXDraw->Width() - picture.Width) / 2, (DXDraw->Height() - picture.Height) / 2,
                picture);
    canvas.Release();
    Photo.GrabScreen();
    Photo.ClearRecords();
    DXDraw->Flip();
    ReloadReleasedSound();
    // Level 100: the slide's voice is at full volume whatever the user's sound volume.
    Sound.PlaySlideSound(Part, 0, false, true, 100);
    KeyCode = 0;
    MouseButton = 0;
    WaitForUser();
    Sound.StopAllSounds();
    KeyCode = 0;
    MouseButton = 0;
}

// The sound a video released, loaded again as at start-up: the effect set and the music
// list together, by the slide that follows a video as well as after the last part, so the
// menu and the battle that come next have their music. A failure is logged rather than
// raised: the slide must still be shown and the purpose's action must run, or the game
// would stay in the movie state with its timer off.
void MoviePlayerDef::ReloadReleasedSound() {
    if (Sound.Initialised) return;
    try {
        Sound.LoadStartSounds();
    } catch (const std::exception& e) {
        try {
            WriteErrorLog("Loading error: the sound banks in " + SoundFolder + ": " + e.what());
        } catch (const std::exception&) {
        }
    }
}

// The slide's nested message loop: the form's handlers record keys and clicks as always;
// the loop ends at the first of them, or when the application is asked to end.
void MoviePlayerDef::WaitForUser() {
    for (;;) {
        Application.ProcessMessages();
        if (KeyCode != 0 || MouseButton != 0 || Application.Terminated()) return;
        Application.Backend().WaitEvent(Application.Clock().SteadyMs() + SlideIdleMs);
    }
}

void MoviePlayerDef::StopMovie() {
    if (MediaPlayer) {
        try {
            MediaPlayer->Close();
        } catch (const std::exception&) {
        }
    }
    if (DisplayWidth() != MenuDisplayWidth) SetMovieDisplay(MenuDisplayWidth, MenuDisplayHeight);
    ClearBothSurfaces();
    // The pointer: the platform never moves it for a mode switch, so it is still at
    // (MouseX, MouseY) where the user left it.
    if (DXTimer) DXTimer->SetEnabled(true);
    Playing = false;
}

void MoviePlayerDef::MediaPlayerNotify() {
    if (MoviePurpose == 0) return;
    try {
        StopMovie();
    } catch (const std::exception&) {
    }
    if (HasNextPart()) {
        PlayNextPart();
        return;
    }
    ReloadReleasedSound();
    if (PurposeAction) PurposeAction(MoviePurpose);
}

void MoviePlayerDef::UserInterrupt() {
    if (MoviePurpose == 0 || !Playing || !MediaPlayer) return;
    try {
        MediaPlayer->Stop();
    } catch (const std::exception&) {
    }
}
