// Storage and start values of the shared globals, and the network message's fields.
#include "app/UnitGlobal.h"

#include <algorithm>

// Holds the state that the form, the menu and the battle share, with the values it has before
// start-up. The component pointers stay null until FormCreate points them at the form's own
// members, and the form's destructor clears them again. BuildFolderTable has to run before a
// folder is used. Received messages are appended to ReceiveQueue by the form and taken off the
// front by PopMessage, both keeping QueueNotEmpty in step.
TDXDraw* DXDraw = nullptr;
TDXTimer* DXTimer = nullptr;
TDXSound* DXSound = nullptr;
TDXPlay* DXPlay = nullptr;
TMediaPlayer* MediaPlayer = nullptr;
TFormMain* FormMain = nullptr;

std::string ExeFolder, DatFolder, MapFolder, UserFolder, SeqFolder, SeqFolder2, MovieFolder,
    SoundFolder, PictureFolder, WaveFolder;

SettingsType Settings;
// FormDestroy writes the settings file only when this is set, so a failed read at start does not
// replace the file with default values.
bool SettingsLoaded = false;
bool ModeChanging = false;
std::string LogFile;

uint8_t GameState = gsMenu;
uint8_t ReturnState = gsBattle;
uint8_t MoviePurpose = 0;
bool BattleRunning = false, NetGameRunning = false, UserBattle = false, PeerPresent = false;
std::string BattleFile = "P001.dat", MapFile;
int32_t BattleNumber = 0;
std::string BattleName;
uint8_t CampaignSide = 0;

int32_t BlinkCountdown = BlinkTicks, StepCountdown = StepTicks;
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

// Sides are numbered 1 and 2 and index the table directly, hence three entries.
std::array<SideInfo, 3> Sides{};
int32_t CurrentSide = 1, LocalSide = 1, TurnCounter = 0, Treasury = 0, PauseCount = 0;
uint8_t GameMode = 0;
uint8_t Difficulty = 1;
bool SightLimited = true;
std::array<float, 3> DifficultyFactors = {0.1f, 0.0f, 0.15f};

std::string PlayerName = "GRACZ";
std::string IPXProviderName, TCPIPProviderName;

NetMessage OutMessage;
std::deque<NetMessage> ReceiveQueue;
bool QueueNotEmpty = false;

void BuildFolderTable(const std::string& programFolder) {
    ExeFolder = programFolder;
    // The empty test comes first because back() is undefined on an empty string. "/opt/game" and
    // "/opt/game/" give the same table.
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

// Lowest byte first, whatever the machine's own order: FE FF FF FF reads as -2. The caller keeps
// all four bytes inside the message.
int32_t NetMessage::GetInt(int offset) const {
    return int32_t(uint32_t(Bytes[offset]) | (uint32_t(Bytes[offset + 1]) << 8) |
                   (uint32_t(Bytes[offset + 2]) << 16) | (uint32_t(Bytes[offset + 3]) << 24));
}

void NetMessage::SetInt(int offset, int32_t value) {
    for (int i = 0; i < 4; ++i) Bytes[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

std::string NetMessage::GetShortString(int offset, int maxLength) const {
    // The length byte may come from another player, so it is cut to the field and then to the
    // bytes left in the message: 200 in a field of 16 reads 16.
    int length = std::min<int>(Bytes[offset], maxLength);
    length = std::min(length, NetMessageSize - offset - 1);
    return std::string(reinterpret_cast<const char*>(&Bytes[offset + 1]), size_t(length));
}

// Longer text is cut. Bytes behind a shorter text keep their old content, which is why
// DXPlayMessage clears the sender's name field first.
void NetMessage::SetShortString(int offset, int maxLength, const std::string& text) {
    int length = std::min<int>(int(text.size()), maxLength);
    Bytes[offset] = uint8_t(length);
    std::copy_n(text.begin(), length, Bytes.begin() + offset + 1);
}

void PopMessage() {
    if (!ReceiveQueue.empty()) ReceiveQueue.pop_front();
    QueueNotEmpty = !ReceiveQueue.empty();
}
