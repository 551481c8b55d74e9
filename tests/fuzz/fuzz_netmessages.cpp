// Fuzz target of the messages a network peer sends during a battle: the game started on
// the headless platform with the open data set's game folder (VOSTRANE_FUZZ_GAME_DIR), the
// first shipped battle loaded once as a network battle against the peer, and for every
// input the battle as it was loaded, then the input cut into blocks of any length, each
// handed to the session's message event as the transport raises it (from the peer, from a
// stranger or from the local player's own id), then the world's ticks that handle them and
// a frame that draws what they changed.
//
// Input: byte 0 chooses whose turn it is and the game mode; then blocks, each a 2-byte
// little-endian header (its low 11 bits the block's length, its top bits the sender) and
// the block's bytes (fewer when the input ends).
//
// Nothing may crash, hang or read outside what it holds; and whatever arrived, every hex
// names a unit standing on it, the local treasury is the local player's, and no unit of the
// local side was renamed or re-equipped by the peer.
#include "FuzzGameFolder.h"

#include "app/UnitMain.h"
#include "app/UnitWorld.h"
#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "control/UnitControl.h"
#include "data/UnitSettings.h"
#include "data/UnitUtils.h"
#include "media/UnitMovie.h"
#include "platform/Application.h"
#include "platform/HeadlessAudio.h"
#include "platform/HeadlessBackend.h"
#include "platform/HeadlessMovie.h"
#include "units/UnitActive.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#ifndef VOSTRANE_FUZZ_GAME_DIR
#define VOSTRANE_FUZZ_GAME_DIR ""
#endif

namespace {

constexpr int32_t LocalId = 11, PeerId = 22, StrangerId = 33;
constexpr int MaxBlocks = 64;
constexpr int TicksAfter = 20; // ticks after the last block, for walks and fights to go on

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_netmessages: %s\n", what);
    std::abort();
}

// A game folder of this process: every top-level entry of the open data set's linked,
// but the program's own files; a settings file of the optimal preset.
std::string MakeGameFolder() {
    namespace fs = std::filesystem;
    const fs::path source = VOSTRANE_FUZZ_GAME_DIR;
    if (!fs::is_directory(source / "Data"))
        Fail("no game folder: configure with VOSTRANE_FUZZ_GAME_DIR naming a built game folder");
    const fs::path folder = "/tmp/vostrane-fuzz-net-" + std::to_string(::getpid());
    fs::create_directories(folder);
    for (const fs::directory_entry& e : fs::directory_iterator(source)) {
        const std::string name = e.path().filename().string();
        if (name == "vostrane" || name == "setup" || name == SettingsFileName || name == ErrorLogName) continue;
        std::error_code ignored;
        fs::create_symlink(e.path(), folder / name, ignored);
    }
    const auto settings = EncodeSettings(SettingsPreset(TSettingsPreset::Optimal));
    WriteFileBytes((folder / SettingsFileName).string(), settings);
    return folder.string();
}

// The battle as loaded, restored before every input.
struct TSnapshot {
    TActive Units;
    TMap Grid;
    TGround View;
    TFX Effects;
    TControl Controller;
};

struct TGame {
    std::string Folder = MakeGameFolder();
    THeadlessBackend Backend{Folder + "/vostrane"};
    THeadlessAudio Audio{Backend.Clock()};
    THeadlessMovieBackend Movies{Backend.TestClock};
    std::unique_ptr<TFormMain> Form;
    TSnapshot Start;
    int32_t StartTreasury = 0;

    TGame() {
        World.ResetBattle(TResetScope::Program);
        Application.Initialize(Backend);
        Form = std::make_unique<TFormMain>(Backend, Audio, Movies);
        // Slides wait for a key in a loop of their own; videos end with one.
        Backend.OnIdle = [this] {
            if (GameState == gsMovie && !MoviePlayer.Playing) PressEnter();
        };
        Form->FormCreate();
        if (!SettingsLoaded) Fail("the game did not start");
        for (int part = 0; part < 16 && GameState == gsMovie && MoviePlayer.Playing; ++part) {
            PressEnter();
            Application.ProcessMessages();
        }
        World.LoadBattle("P001s.dat");
        World.LoadBattleMap(MapFileName);
        Sides[1] = SideInfo{1, LocalId, 0};
        Sides[2] = SideInfo{2, PeerId, 0};
        LocalSide = 1;
        Treasury = StartTreasury = 500;
        Active.UpdateVisibility();
        Start = {Active, Map, Ground, FX, Control};
    }
    ~TGame() {
        Form.reset();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    void PressEnter() {
        TPlatformEvent e;
        e.Type = TPlatformEvent::Kind::KeyDown;
        e.Key = VK_RETURN;
        Backend.Post(e);
        e.Type = TPlatformEvent::Kind::KeyUp;
        Backend.Post(e);
    }
    void Restore(uint8_t Choice) {
        Active = Start.Units;
        Map = Start.Grid;
        Ground = Start.View;
        FX = Start.Effects;
        Control = Start.Controller;
        ClearReceiveQueue();
        CurrentSide = 1 + (Choice & 1);
        GameMode = uint8_t((Choice >> 1) % 3);
        GameState = gsBattle;
        BattleRunning = NetGameRunning = true;
        PauseCount = 0;
        ChatActive = false;
        ChatLine.clear();
        KeyCode = 0;
        MouseButton = 0;
        Treasury = StartTreasury;
        TurnCounter = 1;
        Map.BriefingDone = true;
        Control.BeginFirstTurn();
    }
};

void CheckBattle(const TGame& game) {
    for (int32_t r = 0; r < Map.GetRows(); ++r)
        for (int32_t c = 0; c < Map.GetColumns(); ++c) {
            const MapHexType h = Map.GetHex(c, r);
            for (int32_t u : {h.Unit, h.Leader}) {
                if (u < 0) continue;
                if (!Active.ValidUnit(u)) Fail("a hex names a unit outside the list");
                // A leader carried by a unit stands where its carrier does.
                const ActiveDataType& own = Active.Units[size_t(u)];
                const ActiveDataType& rec =
                    own.IsLeader && Active.ValidUnit(own.Carrier) ? Active.Units[size_t(own.Carrier)] : own;
                const int32_t uc = rec.Walking ? rec.DestColumn : rec.Column;
                const int32_t ur = rec.Walking ? rec.DestRow : rec.Row;
                if (uc != c || ur != r) Fail("a unit stands on a hex it does not name");
            }
        }
    if (Treasury != game.StartTreasury) Fail("the peer spent the local treasury");
    for (size_t i = 0; i < game.Start.Units.Units.size() && i < Active.Units.size(); ++i) {
        const ActiveDataType& before = game.Start.Units.Units[i];
        const ActiveDataType& now = Active.Units[i];
        if (before.Side != LocalSide) continue;
        if (now.Name != before.Name || now.WeaponSlot != before.WeaponSlot || now.ArmorSlot != before.ArmorSlot)
            Fail("the peer changed a unit of the local side");
    }
    if (ReceiveQueue.size() > size_t(MaxBlocks)) Fail("the queue holds more than arrived");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TGame game;
    if (size == 0) return 0;
    game.Restore(data[0]);

    const TDXPlayPlayer senders[] = {{PeerId, "Opponent", true},
                                     {StrangerId, "Stranger", true},
                                     {LocalId, "Me", true},
                                     {PeerId, "A name longer than sixteen", true}};
    size_t at = 1;
    int blocks = 0;
    while (at + 2 <= size && blocks < MaxBlocks) {
        const uint16_t header = uint16_t(data[at] | (data[at + 1] << 8));
        at += 2;
        const size_t length = std::min<size_t>(header & 0x7FF, size - at);
        const TDXPlayPlayer& from = senders[header >> 14];
        DXPlay->OnMessage(from, std::span<const uint8_t>(data + at, length));
        at += length;
        ++blocks;
        // Now and then the world runs between two blocks, as it does between two arrivals.
        if (header & 0x800) World.LogicTick();
    }
    for (int tick = 0; tick < blocks + TicksAfter && IsBattleState(GameState); ++tick) World.LogicTick();
    // What the peer changed is drawn too (names, equipment, new units, the view).
    if (IsBattleState(GameState)) World.Frame(true);
    CheckBattle(game);
    return 0;
}
