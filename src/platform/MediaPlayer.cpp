// The media player: the open clip, its play state, and the notify event delivered from
// the application's message pump.
#include "platform/MediaPlayer.h"

#include "platform/Application.h"
#include "platform/DXTimer.h"

namespace {

// How often the idle message loop wakes while a movie plays: well under a frame at the
// 12 to 30 frames a second of movies, and often enough to hand the sound its next part.
constexpr int WakeIntervalMs = 5;

} // namespace

TMediaPlayer::TMediaPlayer(TMovieBackend& backend)
    : Backend(backend), Waker(std::make_unique<TDXTimer>()) {
    Waker->Interval = WakeIntervalMs;
    Waker->ActiveOnly = false; // a movie goes on while another window has the focus
    Waker->OnTimer = [this](int) { Pump(); };
    Application.AddMessagePump(this, [this] { Pump(); });
}

TMediaPlayer::~TMediaPlayer() {
    Application.RemoveMessagePump(this);
    Clip.reset();
}

void TMediaPlayer::Open() {
    Close();
    std::string error;
    std::unique_ptr<TMovieClip> clip = Backend.Open(FileName, Display, SoundDevice, error);
    if (!clip) throw EMCIDeviceError("Cannot open " + FileName + ": " + error);
    Clip = std::move(clip);
}

void TMediaPlayer::Close() {
    if (Clip) Clip->Pause();
    Clip.reset();
    IsPlaying = false;
    PlayNotifies = false;
    NotifyPending = false;
    UpdateWaker();
}

void TMediaPlayer::Play() {
    if (!Clip) throw EMCIDeviceError("No movie is open");
    PlayNotifies = Notify;
    Notify = false;
    if (!IsPlaying) {
        IsPlaying = true;
        Clip->Start(Application.Clock().SteadyMs());
    }
    UpdateWaker();
}

void TMediaPlayer::Stop() {
    if (!IsPlaying) return;
    Clip->Pause();
    EndPlay(TMPNotifyValues::nvAborted);
}

TMPModes TMediaPlayer::Mode() const {
    if (!Clip) return TMPModes::mpNotReady;
    return IsPlaying ? TMPModes::mpPlaying : TMPModes::mpStopped;
}

int64_t TMediaPlayer::Length() const {
    if (!Clip) return 0;
    return TimeFormat == TMPTimeFormats::tfFrames ? Clip->FrameCount() : Clip->LengthMs();
}

int64_t TMediaPlayer::Position() const {
    if (!Clip) return 0;
    return TimeFormat == TMPTimeFormats::tfFrames ? Clip->PositionFrames() : Clip->PositionMs();
}

void TMediaPlayer::EndPlay(TMPNotifyValues value) {
    IsPlaying = false;
    if (PlayNotifies) {
        PlayNotifies = false;
        NotifyPending = true;
        PendingValue = value;
    }
    UpdateWaker();
}

void TMediaPlayer::UpdateWaker() {
    Waker->SetEnabled(IsPlaying || NotifyPending);
}

void TMediaPlayer::Pump() {
    if (IsPlaying && Clip && !InPump) {
        InPump = true;
        bool going = Clip->Advance(Application.Clock().SteadyMs());
        InPump = false;
        if (!going) {
            bool failed = Clip->Failed();
            Clip->Pause();
            EndPlay(failed ? TMPNotifyValues::nvFailure : TMPNotifyValues::nvSuccessful);
        }
    }
    if (!NotifyPending) return;
    NotifyPending = false;
    LastNotifyValue = PendingValue;
    UpdateWaker();
    // The handler may close this file, open another and play it, or run a nested message
    // loop (which pumps again: a movie started there plays); nothing of this call is used
    // after it.
    if (OnNotify) OnNotify(this);
}
