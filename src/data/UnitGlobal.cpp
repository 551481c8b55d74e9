// Storage and start values of the shared globals, and the network message's fields.
#include "data/UnitGlobal.h"

#include <algorithm>

TDXDraw* DXDraw = nullptr;
TDXTimer* DXTimer = nullptr;
TDXSound* DXSound = nullptr;
TDXPlay* DXPlay = nullptr;
TMediaPlayer* MediaPlayer = nullptr;
TFormMain* FormMain = nullptr;

std::string ExeFolder, DatFolder, MapFolder, UserFolder, SeqFolder, SeqFolder2, MovieFolder,
    SoundFolder, PictureFolder, WaveFolder;

SettingsType Settings;
bool SettingsLoaded = false;
bool ModeChanging = false;
std::string LogFile;

uint8_t GameState = gsMenu;
uint8_t ReturnState = gsBattle;
uint8_t MoviePurpose = 0;
bool BattleRunning = false, NetGameRunning = false, UserBattle = false, PeerPresent = false;
std::string BattleFile = StartBattleFile, MapFile;
int32_t BattleNumber = 0;
std::string BattleName;
uint8_t CampaignSide = 0;

int32_t BlinkCountdown = BlinkTicks, StepCountdown = StepTicks;

void StepTickCounters() {
    if (--BlinkCountdown < 0) {
        BlinkCountdown = BlinkTicks;
        BlinkOn = !BlinkOn;
    }
    if (--StepCountdown < 0) {
        StepCountdown = StepTicks;
        StepTick = true;
    } else {
        StepTick = false;
    }
}
bool BlinkOn = false, StepTick = false;

uint16_t KeyCode = 0;
bool ShiftDown = false, CtrlDown = false, AltDown = false;
uint16_t MouseX = 0, MouseY = 0;
uint8_t MouseButton = 0;
uint8_t MouseShift = 0;
bool ButtonUp = true;
std::string CheatBuffer;
bool ChatActive = false;
std::string ChatLine;
int32_t ChatAddressee = 0;

std::array<SideInfo, 3> Sides{};
int32_t CurrentSide = 1, LocalSide = 1, TurnCounter = 0, Treasury = 0, PauseCount = 0;
uint8_t GameMode = 0;
uint8_t Difficulty = 1;
bool SightLimited = true;
std::array<float, 3> DifficultyFactors = StartDifficultyFactors;

std::string PlayerName = "GRACZ";
std::string IPXProviderName, TCPIPProviderName;

NetMessage OutMessage;
std::deque<NetMessage> ReceiveQueue;
bool QueueNotEmpty = false;

void ResetGlobals(TResetScope Scope) {
    // The battle's: its running flag, the view Esc returns to, its map file names, whose
    // turn it is and how many side changes there were, the peer's pauses, the sight rule
    // and the control section's difficulty factors, the full-redraw flag of its frame,
    // the input waiting for its tick, a half-typed code word and the chat line.
    BattleRunning = false;
    ReturnState = gsBattle;
    MapFile.clear();
    MapFileName.clear();
    CurrentSide = 1;
    TurnCounter = 0;
    PauseCount = 0;
    SightLimited = true;
    DifficultyFactors = StartDifficultyFactors;
    FullRedraw = false;
    KeyCode = 0;
    MouseButton = 0;
    MouseShift = 0;
    ShortClick = 0;
    CheatBuffer.clear();
    ChatActive = false;
    ChatLine.clear();
    ChatAddressee = 0;
    if (Scope == TResetScope::Battle) return;

    // The game's: the campaign (its treasury, side, battle and files), the sides and
    // network play with its messages.
    Treasury = 0;
    CampaignSide = 0;
    BattleNumber = 0;
    BattleName.clear();
    BattleFile = StartBattleFile;
    UserBattle = false;
    NetGameRunning = false;
    Sides = {};
    LocalSide = 1;
    OutMessage = {};
    ReceiveQueue.clear();
    QueueNotEmpty = false;
    if (Scope == TResetScope::Game) return;

    // The program's: the state machine, the menu's choices, the session, the tick
    // counters and the input devices' state.
    GameState = gsMenu;
    MoviePurpose = 0;
    PeerPresent = false;
    GameMode = 0;
    Difficulty = 1;
    BlinkCountdown = BlinkTicks;
    BlinkOn = false;
    StepCountdown = StepTicks;
    StepTick = false;
    ShiftDown = CtrlDown = AltDown = false;
    MouseX = MouseY = 0;
    ButtonUp = true;
}

void BuildFolderTable(const std::string& programFolder) {
    ExeFolder = programFolder;
    if (ExeFolder.empty() || ExeFolder.back() != '/') ExeFolder += '/';
    DatFolder = ExeFolder + "Data/DAT/";
    MapFolder = ExeFolder + "Data/MAP/";
    UserFolder = ExeFolder + "User/";
    SeqFolder = ExeFolder + "Data/SEQ/";
    SeqFolder2 = ExeFolder + "Data/SEQ/";
    MovieFolder = ExeFolder + "Data/MOV/";
    SoundFolder = ExeFolder + "Data/SND/";
    PictureFolder = ExeFolder + "Data/JPG/";
    WaveFolder = ExeFolder + "Data/WAV/";
}

int32_t NetMessage::GetInt(int offset) const {
    return int32_t(uint32_t(Bytes[offset]) | (uint32_t(Bytes[offset + 1]) << 8) |
                   (uint32_t(Bytes[offset + 2]) << 16) | (uint32_t(Bytes[offset + 3]) << 24));
}

void NetMessage::SetInt(int offset, int32_t value) {
    for (int i = 0; i < 4; ++i) Bytes[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

std::string NetMessage::GetShortString(int offset, int maxLength) const {
    int length = std::min<int>(Bytes[offset], maxLength);
    length = std::min(length, NetMessageSize - offset - 1);
    return std::string(reinterpret_cast<const char*>(&Bytes[offset + 1]), size_t(length));
}

void NetMessage::SetShortString(int offset, int maxLength, const std::string& text) {
    int length = std::min<int>(int(text.size()), maxLength);
    Bytes[offset] = uint8_t(length);
    std::copy_n(text.begin(), length, Bytes.begin() + offset + 1);
}

void PopMessage() {
    if (!ReceiveQueue.empty()) ReceiveQueue.pop_front();
    QueueNotEmpty = !ReceiveQueue.empty();
}
