// The shared globals of the game: the folder table, the settings, the game-state machine,
// the tick counters, the input record, the battle and network globals, and the
// references to the main form's components. Declared in one place so that they can be
// audited and reset.
#pragma once

#include "data/UnitSettings.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>

class TDXDraw;
class TDXTimer;
class TDXSound;
class TDXPlay;
class TMediaPlayer;
class TFormMain;

// Components of the main form, copied here by its creation handler.
extern TDXDraw* DXDraw;
extern TDXTimer* DXTimer;
extern TDXSound* DXSound;
extern TDXPlay* DXPlay;
extern TMediaPlayer* MediaPlayer;
extern TFormMain* FormMain;

// Folder table: every entry ends with a slash and lies below the program's folder.
extern std::string ExeFolder, DatFolder, MapFolder, UserFolder, SeqFolder, SeqFolder2,
    MovieFolder, SoundFolder, PictureFolder, WaveFolder;
void BuildFolderTable(const std::string& programFolder);

extern SettingsType Settings;
extern bool SettingsLoaded;
extern bool ModeChanging;   // the display mode is being switched: the form accepts resizing
extern std::string LogFile; // full path of the error log "Vostrane.err"

constexpr const char* SettingsFileName = "Vostrane.set";
constexpr const char* ErrorLogName = "Vostrane.err";
constexpr int MenuDisplayWidth = 640, MenuDisplayHeight = 480;
constexpr int MovieDisplayWidth = 640, MovieDisplayHeight = 480;

// Game states.
enum : uint8_t {
    gsQuit = 1,
    gsMenu = 2,
    gsDeploy = 3,  // battle with the deployment list
    gsBattle = 4,  // battle main view
    gsRecruit = 5, // battle with the recruiting list
    gsMovie = 6,
};
inline bool IsBattleState(uint8_t state) { return state >= gsDeploy && state <= gsRecruit; }

extern uint8_t GameState;
extern uint8_t ReturnState; // battle state left with Esc
extern uint8_t MoviePurpose;
extern bool BattleRunning, NetGameRunning, UserBattle, PeerPresent;
extern std::string BattleFile, MapFile;
constexpr const char* StartBattleFile = "P001.dat"; // BattleFile before any battle is chosen
extern int32_t BattleNumber;  // the chosen battle, -1 for a user battle
extern std::string BattleName; // its name in the battle list (a user battle's with ".map")
extern uint8_t CampaignSide; // 0: the campaign is played as side 1, 1: as side 2

// Tick counters: BlinkOn changes every 11 ticks, StepTick is true on one tick in three.
constexpr int32_t BlinkTicks = 10, StepTicks = 2;
extern int32_t BlinkCountdown, StepCountdown;
extern bool BlinkOn, StepTick;
// One timer tick of the counters.
void StepTickCounters();

// Input, recorded by the form's handlers and consumed (set to 0) by the next tick.
extern uint16_t KeyCode;
extern bool ShiftDown, CtrlDown, AltDown;
extern uint16_t MouseX, MouseY;
extern uint8_t MouseButton; // 1 left, 2 right, 3 middle, 0 none pending
extern uint8_t MouseShift;
extern bool ButtonUp;
// The button of a click whose release (in states 2, 3 and 5, where a release clears
// MouseButton) came before any tick saw it; the next tick's consumer takes it. 0: none.
inline uint8_t ShortClick = 0;
extern std::string CheatBuffer;
extern bool ChatActive;
extern std::string ChatLine;
extern int32_t ChatAddressee;

// Sides of a battle.
struct SideInfo {
    uint8_t Kind = 0; // 0 absent, 1 local player, 2 network player, 4 computer
    int32_t PlayerId = 0;
    uint8_t Ready = 0;
};
extern std::array<SideInfo, 3> Sides; // index 1 and 2; 0 unused
extern int32_t CurrentSide, LocalSide, TurnCounter, Treasury, PauseCount;
// The kind of the side in the side table; 0 (absent) for a number that names no side.
inline uint8_t SideKind(int32_t Side) { return Side >= 1 && Side <= 2 ? Sides[size_t(Side)].Kind : 0; }
// The network peer has asked for a pause and not withdrawn it: the battle's commands wait.
inline bool GamePaused() { return NetGameRunning && PauseCount > 0; }
extern uint8_t GameMode;   // 0 "In turns", 1 "Time limit", 2 "Simultaneous"
// A "Simultaneous" turn of this machine's side that its actor's acts end. A computer's turn
// (the side in view of a battle the computer plays against itself) ends when the computer
// is done, whatever the mode.
inline bool SimultaneousLocalTurn() { return GameMode == 2 && CurrentSide == LocalSide && SideKind(CurrentSide) != 4; }
extern uint8_t Difficulty; // 0..2
extern bool SightLimited;
// Combat's factor by Difficulty in games without a network peer; the battle's "[CONTROL]"
// replaces entries 0 and 2.
extern std::array<float, 3> DifficultyFactors;
constexpr std::array<float, 3> StartDifficultyFactors = {0.1f, 0.0f, 0.15f};

extern std::string PlayerName;
extern std::string IPXProviderName, TCPIPProviderName;

// The 104-byte network message, kept as its bytes so that it goes on and off the wire
// unchanged; the fields are read and written through the accessors at their offsets.
constexpr int NetMessageSize = 104;
struct NetMessage {
    std::array<uint8_t, NetMessageSize> Bytes{};

    enum : int {
        ofsSeed = 0,
        ofsSenderId = 4,
        ofsSenderName = 8,
        ofsKind = 28,
        ofsChatText = 29,
        ofsArg1 = 32,
        ofsArg2 = 36,
        ofsArg3 = 40,
        ofsArg4 = 44,
        ofsSideTable = 48,
        ofsMapName = 72,
    };

    int32_t GetInt(int offset) const;
    void SetInt(int offset, int32_t value);
    // Short strings: a length byte and up to maxLength characters.
    std::string GetShortString(int offset, int maxLength) const;
    void SetShortString(int offset, int maxLength, const std::string& text);

    uint32_t Seed() const { return uint32_t(GetInt(ofsSeed)); }
    void SetSeed(uint32_t seed) { SetInt(ofsSeed, int32_t(seed)); }
    uint8_t Kind() const { return Bytes[ofsKind]; }
    void SetKind(uint8_t kind) { Bytes[ofsKind] = kind; }
    int32_t SenderId() const { return GetInt(ofsSenderId); }
    std::string SenderName() const { return GetShortString(ofsSenderName, 16); }
};

extern NetMessage OutMessage;
extern std::deque<NetMessage> ReceiveQueue;
extern bool QueueNotEmpty;

// Removes the first queued message (nothing on an empty queue); QueueNotEmpty follows.
void PopMessage();

// What a reset of the battle state covers; each scope takes in the ones before it.
enum class TResetScope : uint8_t {
    // A battle is loaded: whatever the last one left goes. The army carried over, the
    // treasury, the battle's names and the sides (a network lobby sets them before the
    // load) stay, as does the network session.
    Battle,
    // A battle is left for the menu, or a new one is chosen from the battle list: the
    // campaign ends with it (carried army, treasury, names, sides, network play).
    Game,
    // As when the program starts (the start-up, and the test harness between tests): the
    // pointer and the keys held, the tick counters, the menu's choices, the session too.
    Program,
};
// The globals of this unit back to their start values for the scope. The folder table,
// the settings, the components and the player's and providers' names are the run's and
// are set by the start-up alone.
void ResetGlobals(TResetScope Scope);

// Bitmap text: pixels after every glyph, and the advance of a glyph narrower than 2.
constexpr int32_t LetterSpacing = 1;
constexpr int32_t BlankWidth = 6;

// Hex geometry of the battlefield grid, in pixels: pointy-topped hexes in rows, odd rows
// shifted right by half a hex. Centre of (c, r): x = c * HexStepX + HexHalfX (+ HexHalfX
// on odd rows), y = r * HexStepY + HexOffsetY, both plus the map's origin.
constexpr int32_t HexStepX = 48;   // between the centres of neighbours in a row
constexpr int32_t HexHalfX = 24;   // x of column 0 on even rows; the odd-row shift
constexpr int32_t HexStepY = 36;   // between rows
constexpr int32_t HexOffsetY = 24; // y of row 0
// The map file the battle's second load stage opens, named by its "[MAP]" group.
inline std::string MapFileName;

// The battlefield window. The ground picture is measured in tiles, and scroll positions
// snap to them; the mouse within the margin of a screen edge scrolls by a step a tick.
constexpr int32_t TileWidth = 64, TileHeight = 48;
constexpr int32_t EdgeStepX = 64, EdgeStepY = 48;
constexpr int32_t EdgeMarginX = 1, EdgeMarginY = 1;
// Percent of the screen a unit may lie off centre before the view moves to follow it.
constexpr int32_t FollowTolerance = 40;
// The map layer was drawn in full this battle frame: the whole back buffer is presented.
inline bool FullRedraw = false;

// The units' drawing, in pixels: added to a unit's position when it is drawn and when it
// is tested against a selection rectangle; a leader's banner over the unit carrying it;
// the ammunition bar under the strength bar; the aim point of missiles on their target;
// how far outside the screen units are still drawn.
constexpr int32_t UnitDrawOffsetX = 0, UnitDrawOffsetY = 0;
constexpr int32_t BannerOffsetX = 0, BannerOffsetY = 24;
constexpr int32_t AmmoBarOffsetX = 0, AmmoBarOffsetY = 8;
constexpr int32_t AimOffsetX = 0, AimOffsetY = 12;
constexpr int32_t ViewMarginX = 48, ViewMarginY = 48;
