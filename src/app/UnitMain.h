// The main form: the one window of the game with its components (display, tick timer,
// network session, media player), the start-up and shut-down sequences, the repaint, the 50 ms tick
// and the keyboard and mouse handlers.
#pragma once

#include "platform/DXDraw.h"
#include "platform/DXPlay.h"
#include "platform/DXSound.h"
#include "platform/DXTimer.h"
#include "platform/MediaPlayer.h"
#include "platform/PlatformEvents.h"

#include <cstdint>
#include <span>

class TFormMain {
public:
    // Creates the components and binds the form's handlers to the application's events;
    // the creation handler runs separately, as the program entry calls it.
    TFormMain(TPlatformBackend& backend, TSoundBackend& soundBackend, TMovieBackend& movieBackend);
    ~TFormMain();
    TFormMain(const TFormMain&) = delete;
    TFormMain& operator=(const TFormMain&) = delete;

    void FormCreate();
    void FormDestroy();
    bool FormCanResize(int NewWidth, int NewHeight);
    void FormPaint();

    void DXTimerTimer(int LagCount);

    void FormKeyDown(uint16_t& Key, TShiftState Shift);
    void FormKeyPress(char& Key);
    void FormKeyUp(uint16_t& Key, TShiftState Shift);
    void FormMouseMove(TShiftState Shift, int X, int Y);
    void DXDrawMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void DXDrawMouseMove(TShiftState Shift, int X, int Y);
    void DXDrawMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

    // The network session's events: a player joined, a player left, a message arrived.
    void DXPlayAddPlayer(const TDXPlayPlayer& Player);
    void DXPlayDeletePlayer(const TDXPlayPlayer& Player);
    void DXPlayMessage(const TDXPlayPlayer& From, std::span<const uint8_t> Data);

    // The media player's notify event: the end of a cut-scene part.
    void MediaPlayerNotify();
    // What follows the last part of a cut-scene, by its purpose.
    void CutSceneEnded(uint8_t Purpose);

    TDXDraw DXDrawComponent;
    TDXTimer DXTimerComponent;
    TDXPlay DXPlayComponent;
    TDXSound DXSoundComponent;
    TMediaPlayer MediaPlayerComponent;
};
