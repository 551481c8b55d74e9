// Start-up, shut-down, the tick and the input handlers of the main form.
#include "app/UnitMain.h"

#include "app/UnitWorld.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "control/UnitNetMessages.h"
#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "data/UnitUtilsWaits.h"
#include "media/UnitMovie.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "panel/UnitPanel.h"
#include "platform/Application.h"
#include "platform/LocalSession.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

constexpr const char* SettingsErrorText = "Configuration file \"Vostrane.set\" error!";
constexpr const char* IPXProviderGuid = "{685BC400-9D2C-11CF-A9CD-00AA006886E3}";
constexpr const char* TCPIPProviderGuid = "{36E95EE0-8577-11CF-960C-0080C7534E82}";

// Hooks of the units still to come: each body becomes the one call named in its comment.
// The network's pause message (kind 10) to every player, when Esc leaves a network battle.
void SendPauseMessage() {}
// The panel's mouse handling: the press point, the drag that turns into a selection
// frame, and the release that ends it.
void PanelMousePress(int, int) {}
void PanelMouseDrag(int, int) {}
void PanelMouseRelease() {}

// Player names and a user battle's name on the wire: a short string of at most 16 characters.
constexpr int NetNameLength = 16;
// Messages waiting in the receive queue at most (one is handled a tick), and whether the
// drop of one beyond them is in the error log.
constexpr size_t MaxQueuedMessages = 4096;
bool QueueOverflowLogged = false;

// Ticks run, and the tick count when the mouse button last went down: a click released
// before any tick saw it is kept in ShortClick for the next tick.
uint32_t TickCount = 0;
uint32_t PressTickCount = 0;

// Reads the settings file and makes the error log empty; false on any failure.
bool ReadSettingsAndMakeLog() {
    try {
        std::vector<uint8_t> bytes = ReadFileBytes(ExeFolder + SettingsFileName);
        if (bytes.size() < size_t(SettingsFileSize)) RaiseInOutError(ioReadBeyondEnd);
        Settings = DecodeSettings(std::span<const uint8_t, SettingsFileSize>(bytes.data(), SettingsFileSize));
        LogFile = ExeFolder + ErrorLogName;
        CreateEmptyFile(LogFile);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TFormMain::TFormMain(TPlatformBackend& backend, TSoundBackend& soundBackend, TMovieBackend& movieBackend)
    : DXDrawComponent(backend), DXSoundComponent(soundBackend), MediaPlayerComponent(movieBackend) {
    DXPlayComponent.AddTransport(std::make_unique<TLocalSession>());
    DXTimerComponent.Interval = 50;
    DXTimerComponent.ActiveOnly = true;
    DXTimerComponent.OnTimer = [this](int lag) { DXTimerTimer(lag); };
    Application.OnKeyDown = [this](uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
    Application.OnKeyPress = [this](char& key) { FormKeyPress(key); };
    Application.OnKeyUp = [this](uint16_t& key, TShiftState shift) { FormKeyUp(key, shift); };
    Application.OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
        DXDrawMouseDown(b, s, x, y);
    };
    Application.OnMouseMove = [this](TShiftState s, int x, int y) { DXDrawMouseMove(s, x, y); };
    Application.OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) {
        DXDrawMouseUp(b, s, x, y);
    };
    Application.OnPaint = [this] { FormPaint(); };
    DXPlayComponent.OnAddPlayer = [this](const TDXPlayPlayer& p) { DXPlayAddPlayer(p); };
    DXPlayComponent.OnDeletePlayer = [this](const TDXPlayPlayer& p) { DXPlayDeletePlayer(p); };
    DXPlayComponent.OnMessage = [this](const TDXPlayPlayer& from, std::span<const uint8_t> data) {
        DXPlayMessage(from, data);
    };
    FormMain = this;
}

TFormMain::~TFormMain() {
    Application.OnKeyDown = nullptr;
    Application.OnKeyPress = nullptr;
    Application.OnKeyUp = nullptr;
    Application.OnMouseDown = nullptr;
    Application.OnMouseMove = nullptr;
    Application.OnMouseUp = nullptr;
    Application.OnPaint = nullptr;
    if (FormMain == this) FormMain = nullptr;
    MoviePlayer.PurposeAction = nullptr;
    MediaPlayer = nullptr;
    DXDraw = nullptr;
    DXTimer = nullptr;
    DXPlay = nullptr;
    DXSound = nullptr;
}

void TFormMain::FormCreate() {
    // 1. The components become reachable through their globals.
    ModeChanging = false;
    SettingsLoaded = false;
    DXDraw = &DXDrawComponent;
    DXSound = &DXSoundComponent;
    DXTimer = &DXTimerComponent;
    DXPlay = &DXPlayComponent;
    MediaPlayer = &MediaPlayerComponent;

    // 2. The folder table, from the program's own folder whatever the working directory.
    BuildFolderTable(ExtractFilePath(Application.ExeName()));

    // 3. and 4. The settings file and an empty error log, or the configuration message.
    if (!ReadSettingsAndMakeLog()) {
        Application.MessageBox(SettingsErrorText, Application.Title());
        Application.Terminate();
        return;
    }
    SettingsLoaded = true;

    // 5. The on/off bytes follow the volumes.
    NormaliseVolume(Settings.MusicVolume, Settings.MusicOn);
    NormaliseVolume(Settings.SoundVolume, Settings.SoundOn);

    // 6. Menus run at 640x480 whatever the battle size; the depth applies at once.
    ModeChanging = true;
    DXDraw->Display.BitCount = Settings.BitCount;
    DXDraw->Display.Width = MenuDisplayWidth;
    DXDraw->Display.Height = MenuDisplayHeight;
    DXDraw->Initialize();
    ModeChanging = false;

    // 7. Network defaults; a later provider of the same kind overwrites an earlier one.
    PlayerName = "GRACZ";
    IPXProviderName.clear();
    TCPIPProviderName.clear();
    const auto ipx = ParseGuid(IPXProviderGuid), tcpip = ParseGuid(TCPIPProviderGuid);
    for (const TDXPlayProvider& provider : DXPlay->Providers()) {
        if (provider.Guid == ipx) IPXProviderName = provider.Name;
        if (provider.Guid == tcpip) TCPIPProviderName = provider.Name;
    }

    // 8. The effect sound set "FX" and the music list. Without a sound device the game
    // runs silent, which the error log, emptied above, says once; a bank that cannot be
    // read ends the start with a clear message.
    Sound.NoDeviceLogged = false;
    try {
        Sound.LoadStartSounds();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("The sound banks cannot be loaded from \"") +
                                 SoundFolder + "\": " + e.what());
    }
    // 9. The sprite tables of "Memory.dat", the Alpha table and the Animation catalogue.
    try {
        Photo.LoadSpriteTables("Memory.dat");
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("The sprite tables cannot be loaded: ") + e.what());
    }
    // 10. The movie player, not playing: the media player shows videos on the display
    // with their sound through the sound device, and its notify event ends their parts.
    MediaPlayerComponent.Display = DXDraw;
    MediaPlayerComponent.SoundDevice = DXSound;
    MediaPlayerComponent.OnNotify = [this](TMediaPlayer*) { MediaPlayerNotify(); };
    MoviePlayer.Playing = false;
    MoviePlayer.PurposeAction = [this](uint8_t purpose) { CutSceneEnded(purpose); };
    // 11. The panel layout of "Panel.dat".
    // 12. The weather's copy of the display's gamma ramp.

    // 13. Start values of the battle globals, and of every battle object: the same reset
    // as between two battles.
    World.ResetBattle(TResetScope::Program);

    // 14. The menu definitions of "Menu.dat", screen 1 and the menu's effect set.
    try {
        Menu.LoadMenu("Menu.dat");
    } catch (const std::exception& e) {
        throw std::runtime_error("The menu definitions \"" + DatFolder + "Menu.dat\" cannot be read: " +
                                 e.what());
    }
    Menu.ShowScreen(1, false);
    Menu.LoadMenuEffects();

    // 15. The game-state machine and the input record.
    GameState = gsMenu;
    ReturnState = gsBattle;
    BlinkCountdown = BlinkTicks;
    BlinkOn = false;
    StepCountdown = StepTicks;
    StepTick = false;
    ButtonUp = true;
    CtrlDown = ShiftDown = AltDown = false;

    // 16. The intro, purpose 1: at its end the menu opens and the timer starts. Without
    // intro files its part ends at once.
    MoviePlayer.PlayMovie("Intro", 0, 1);
}

void TFormMain::FormDestroy() {
    // Failures are ignored: the program is ending either way.
    try {
        if (DXTimer) DXTimer->SetEnabled(false);
        if (DXDraw) DXDraw->Finalize();
        WaitTicks(10);
        if (DXPlay) DXPlay->Close();
        Sound.ReleaseSound();
        if (SettingsLoaded) {
            if (Settings.MusicVolume > 0) Settings.MusicOn = 1;
            if (Settings.SoundVolume > 0) Settings.SoundOn = 1;
            auto bytes = EncodeSettings(Settings);
            try {
                WriteFileBytes(ExeFolder + SettingsFileName, bytes);
            } catch (const EInOutError& e) {
                // A settings file made read-only keeps what it holds; the log says why.
                WriteErrorLog(std::string("Settings error: \"") + SettingsFileName + "\" was not written: " +
                              e.what());
            }
        }
    } catch (const std::exception&) {
    }
}

bool TFormMain::FormCanResize(int, int) { return ModeChanging; }

void TFormMain::FormPaint() {
    switch (GameState) {
    case gsMovie: return;
    case gsMenu:
        Menu.FullRedraw = true;
        Menu.DrawMenu(false);
        break;
    case gsDeploy:
    case gsBattle:
    case gsRecruit:
        Ground.SetGroundRedraw(true);
        Map.SetRedrawMap(true);
        World.Frame(true);
        break;
    default: break;
    }
    Photo.PresentAll();
    Photo.RestoreSaved();
    DXDraw->Flip();
    Photo.PresentDirty();
}

void TFormMain::DXTimerTimer(int) {
    ++TickCount;
    // A panel message that blocks the game: without an answer nothing runs; with one only
    // the controls that can answer it.
    if (Panel.MessageVisible && Panel.MessageStopsGame) {
        if (!Panel.MessageButton) return;
        // The battle control tick and the panel's mouse handling run here; then the panel
        // (recorded) and its top layer (saved) are drawn, presented and taken off again.
        Photo.ClearRecords();
        Photo.SetRecordMode(rmRecordOnly);
        Photo.SetRecordMode(rmSaveAndRecord);
        Photo.PresentDirty();
        Photo.RestoreSaved();
        DXDraw->Flip();
        Photo.PresentDirty();
        return;
    }

    StepTickCounters();

    const uint8_t state = GameState;
    switch (state) {
    case gsQuit:
        // The battle control's quit hook does nothing.
        Application.Terminate();
        return;
    case gsMenu:
        // A change of state ends the tick, otherwise the screen is drawn in full.
        Menu.MenuTick();
        if (GameState != gsMenu) return;
        Menu.DrawMenu(true);
        break;
    case gsDeploy:
    case gsBattle:
    case gsRecruit:
        World.LogicTick();
        if (Panel.MessageVisible && Panel.MessageStopsGame) return;
        if (GameState == gsMenu) {
            // Left for the menu: its music starts and its effect set is loaded.
            Menu.StartMenuMusic();
            Menu.LoadMenuEffects();
            return;
        }
        if (GameState != state) return;
        World.Frame(true);
        break;
    default: return; // the movie player drives the screen
    }

    DXDraw->Flip();
    // The menu's fade step; the weather's light step runs here in the other states.
    if (GameState == gsMenu) Menu.MenuFadeStep();
    // The rectangles recorded in this tick go onto the surface the flip made the back one.
    Photo.PresentDirty();
}

// The modifiers held are those the key event carries (a modifier's own key-down counts
// as held): clearing them at any key-up would drop Shift at the first letter released
// while it is still held.
void TFormMain::FormKeyDown(uint16_t& Key, TShiftState Shift) {
    ShiftDown = Key == VK_SHIFT || (Shift & ssShift) != 0;
    CtrlDown = Key == VK_CONTROL || (Shift & ssCtrl) != 0;
    AltDown = Key == VK_MENU || (Shift & ssAlt) != 0;
    if (Key == KeyCode) return; // a held key waits until its press was consumed
    KeyCode = Key;
    if (MoviePurpose != 0) { // a playing video is stopped by any key
        MoviePlayer.UserInterrupt();
        return;
    }
    if (ChatActive && !ShiftDown && KeyCode >= 'A' && KeyCode <= 'Z') KeyCode = KeyCode + 32;
    if (KeyCode == VK_OEM_PERIOD) KeyCode = '.';
    Key = 0;
    if (KeyCode == VK_ESCAPE && IsBattleState(GameState) && !ChatActive) {
        // In a network battle the pause message goes to every player; the menu opens its
        // in-battle screen with its music and effect set.
        if (NetGameRunning) SendPauseMessage();
        Menu.ShowScreen(3, false);
        Menu.StartMenuMusic();
        Menu.LoadMenuEffects();
        ReturnState = GameState;
        GameState = gsMenu;
        KeyCode = 0;
    }
}

void TFormMain::FormKeyPress(char& Key) {
    if (NetGameRunning) return;
    char c = Key;
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    CheatBuffer += c;
    if (CheatBuffer.size() > 32) CheatBuffer.erase(0, CheatBuffer.size() - 32);
    auto endsWith = [](const std::string& s, const char* word) {
        std::string w = word;
        return s.size() >= w.size() && s.compare(s.size() - w.size(), w.size(), w) == 0;
    };
    if (endsWith(CheatBuffer, "JSYVMSXBKZGHO")) SightLimited = false;
    if (endsWith(CheatBuffer, "SJSQFMMYCADBQ")) SightLimited = true;
    if (endsWith(CheatBuffer, "YAOMYVEQMTZO")) Control.WinBattleNow();
    if (endsWith(CheatBuffer, "PSDINESSNNMGT")) Control.LoseBattleNow();
}

void TFormMain::FormKeyUp(uint16_t&, TShiftState Shift) {
    ShiftDown = (Shift & ssShift) != 0;
    CtrlDown = (Shift & ssCtrl) != 0;
    AltDown = (Shift & ssAlt) != 0;
}

void TFormMain::FormMouseMove(TShiftState Shift, int X, int Y) { DXDrawMouseMove(Shift, X, Y); }

void TFormMain::DXDrawMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    MouseX = uint16_t(X);
    MouseY = uint16_t(Y);
    MouseShift = Shift;
    MouseButton = Button == TMouseButton::mbLeft ? 1 : Button == TMouseButton::mbRight ? 2 : 3;
    if (GameState == gsBattle && CurrentSide != LocalSide) MouseButton = 0;
    ButtonUp = false;
    ShortClick = 0;
    PressTickCount = TickCount;
    PanelMousePress(X, Y);
    if (MoviePurpose != 0) MoviePlayer.UserInterrupt();
}

void TFormMain::DXDrawMouseMove(TShiftState, int X, int Y) {
    MouseX = uint16_t(X);
    MouseY = uint16_t(Y);
    // While a button is held, the panel's drag selection follows.
    if (GameState >= gsMenu && GameState <= gsRecruit && !ButtonUp) PanelMouseDrag(X, Y);
}

void TFormMain::DXDrawMouseUp(TMouseButton, TShiftState, int, int) {
    ButtonUp = true;
    // A held click ends with its button (the lists scroll while it is held); one that no
    // tick has seen yet is kept aside, so a short click is not lost between two ticks.
    if (GameState == gsMenu || GameState == gsDeploy || GameState == gsRecruit) {
        if (TickCount == PressTickCount) ShortClick = MouseButton;
        MouseButton = 0;
    }
    PanelMouseRelease();
}

// ---- The network session's events ----
//
// They only queue data and change the side table, so they may come inside any nested
// message loop (the waits, the start handshakes).

void TFormMain::DXPlayAddPlayer(const TDXPlayPlayer& Player) {
    if (!Player.Remote) return; // the local player's own entry
    if (NetGameRunning && BattleRunning) {
        // A latecomer is refused: the stop, to that player alone.
        StartMessage(nmStop);
        DXPlayComponent.SendMessage(Player.ID, OutMessage.Bytes);
        return;
    }
    PeerPresent = true;
    // What was queued before this player came belongs to no one who plays now.
    ClearReceiveQueue();

    // The first free side is the new player's; the lobby's state goes to every player.
    int32_t given = 0;
    for (int32_t side = 1; side <= 2 && given == 0; ++side)
        if (Sides[size_t(side)].Kind == 0) {
            Sides[size_t(side)] = SideInfo{2, Player.ID, 0};
            given = side;
        }
    StartMessage(nmLobbyState);
    OutMessage.SetInt(NetMessage::ofsArg1, BattleNumber);
    OutMessage.SetInt(NetMessage::ofsArg2, 0); // the lobby's second battle setting, which comes with the lobby
    OutMessage.SetInt(NetMessage::ofsArg3, given); // 0: no side was free
    OutMessage.Bytes[NetMessage::ofsArg4] = GameMode;
    for (int32_t side = 1; side <= 2; ++side) {
        const int offset = NetMessage::ofsSideTable + 12 * (side - 1);
        OutMessage.Bytes[size_t(offset)] = Sides[size_t(side)].Kind;
        OutMessage.SetInt(offset + 4, Sides[size_t(side)].PlayerId);
        OutMessage.Bytes[size_t(offset + 8)] = Sides[size_t(side)].Ready;
    }
    OutMessage.SetShortString(NetMessage::ofsMapName, NetNameLength, BattleNumber < 0 ? BattleName : std::string());
    SendToAll();
}

void TFormMain::DXPlayDeletePlayer(const TDXPlayPlayer& Player) {
    int32_t occupied = 0;
    for (int32_t side = 1; side <= 2; ++side) {
        SideInfo& s = Sides[size_t(side)];
        if (s.Kind == 2 && s.PlayerId == Player.ID) s.Kind = 0, s.PlayerId = 0;
        if (s.Kind != 0) ++occupied;
    }
    if (occupied <= 1) PeerPresent = false;
}

void TFormMain::DXPlayMessage(const TDXPlayPlayer& From, std::span<const uint8_t> Data) {
    // During a network battle only the two sides' players are heard.
    if (BattleRunning && NetGameRunning && NetPlayerSide(From.ID) == 0) return;
    // A peer that sends faster than one message a tick is handled could otherwise fill the
    // memory: beyond the bound its messages are dropped, and the log says so once.
    if (ReceiveQueue.size() >= MaxQueuedMessages) {
        if (!QueueOverflowLogged) WriteErrorLog("Network error: the receive queue is full; messages are dropped");
        QueueOverflowLogged = true;
        return;
    }
    QueueOverflowLogged = false;
    NetMessage& m = ReceiveQueue.emplace_back();
    std::copy_n(Data.begin(), std::min(Data.size(), m.Bytes.size()), m.Bytes.begin());
    // Who sent it is the session's word, whatever the bytes say.
    m.SetInt(NetMessage::ofsSenderId, From.ID);
    std::fill_n(m.Bytes.begin() + NetMessage::ofsSenderName, NetNameLength + 1, uint8_t(0));
    m.SetShortString(NetMessage::ofsSenderName, NetNameLength, From.Name);
    QueueNotEmpty = true;
}

void TFormMain::MediaPlayerNotify() { MoviePlayer.MediaPlayerNotify(); }

void TFormMain::CutSceneEnded(uint8_t Purpose) {
    switch (Purpose) {
    case 1: // the intro: the menu opens on screen 1 with its music
        GameState = gsMenu;
        Menu.ShowScreen(1, false);
        Menu.StartMenuMusic();
        MouseButton = 0;
        KeyCode = 0;
        MoviePurpose = 0;
        DXTimer->SetEnabled(true);
        break;
    case 3: // a battle's intro: the battle begins, in the battle's size
        World.StartBattleAfterIntro();
        break;
    case 5: // the closing movie: the battle's result, then the campaign text or the menu
        Active.ApplyBattleResult();
        break;
    case 6: // the campaign text: the next battle is loaded onto the loading screen
        World.LoadNextBattle();
        break;
    // 2 and 4: the network battle starts, which come with the network's start handshakes.
    default: break;
    }
}
