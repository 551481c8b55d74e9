// The headless harness: game folder, start and stop, ticks, injected input, screenshots.
#include "GameHarness.h"

#include "app/UnitWorld.h"
#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "battlefield/UnitSearchUnits.h"
#include "control/UnitControl.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitSettings.h"
#include "media/UnitMovie.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "panel/UnitPanel.h"
#include "platform/Application.h"
#include "platform/DXTimer.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <stdexcept>
#include <type_traits>
#include <unistd.h>

namespace {

// mkdtemp fills in the X's of pattern in place, so it has to be a writable array and not a string
// literal. Every harness gets a new folder under its own name, so tests running at once do not
// share files.
std::string MakeFolder() {
    char pattern[] = "/tmp/vostrane-game-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a game folder");
    return pattern;
}

// Links every file of the open data set's game folder, but the program, the settings
// and the error log, which each test has of its own. Folders are made, not linked, so a
// test can change what one of them holds without touching the open data.
void LinkFolder(const std::filesystem::path& source, const std::filesystem::path& target, bool top) {
    namespace fs = std::filesystem;
    // Recreates the folder tree one level at a time: a real folder is made for each subfolder
    // before its files are linked into it, since a link needs its parent to exist.
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        std::string name = entry.path().filename().string();
        // The names are left out at the top level only; a file called setup in a subfolder is
        // linked like the rest. Left as links, these names could lead a test's own writes through
        // to the open data.
        if (top && (name == "vostrane" || name == "setup" || name == SettingsFileName || name == ErrorLogName))
            continue;
        if (entry.is_directory()) {
            fs::create_directory(target / name);
            LinkFolder(entry.path(), target / name, false);
        } else {
            // The link stores entry.path() as it stands, and that begins with source. A relative
            // source would be resolved from the link's own folder, so VOSTRANE_GAME_DIR has to be
            // an absolute path.
            fs::create_symlink(entry.path(), target / name);
        }
    }
}

void LinkOpenData(const std::string& folder) {
    std::filesystem::path source = VOSTRANE_GAME_DIR;
    // When the data set is absent the folder simply stays empty; nothing is thrown here, so a test
    // can still fill it with PutFile.
    if (std::filesystem::is_directory(source)) LinkFolder(source, folder, true);
}

} // namespace

std::vector<uint8_t> TGameHarness::OptimalSettings() {
    auto bytes = EncodeSettings(SettingsPreset(TSettingsPreset::Optimal));
    return {bytes.begin(), bytes.end()};
}

// Audio is passed on before it is constructed, which is allowed because only a reference is bound.
// The delegated constructor initializes all members before its body hands that reference to the
// form.
TGameHarness::TGameHarness(std::optional<std::vector<uint8_t>> settings)
    : TGameHarness(std::move(settings), Audio) {}

// Backend's path is built from Folder, so Folder must stay declared before Backend in the class:
// members are initialized in the order of declaration, not in the order written here.
TGameHarness::TGameHarness(std::optional<std::vector<uint8_t>> settings, TSoundBackend& sound)
    : Folder(MakeFolder()), Backend(Folder + "/vostrane") {
    // Whatever the test before left (a battle, a panel message, a chat line, input
    // waiting for a tick), this game starts as a fresh program does.
    World.ResetBattle(TResetScope::Program);
    LinkOpenData(Folder);
    // No settings means no file at all, while an empty vector still writes a file of no bytes. The
    // two are different starts for the game to meet.
    if (settings) WriteFileBytes(Folder + "/" + SettingsFileName, *settings);
    Application.Initialize(Backend);
    Application.SetTitle("Vostrane");
    Form = std::make_unique<TFormMain>(Backend, sound, Movies);
    // A slide waits in a message loop of its own; the key that skips it comes from there.
    Backend.OnIdle = [this] {
        // MoviePlayer.Playing tells the two kinds of cut-scene part apart: a playing video is left
        // to SkipPlayingCutScene, and only a part without one is answered here.
        if (SkipCutScenes && GameState == gsMovie && !MoviePlayer.Playing) {
            TPlatformEvent e;
            e.Type = TPlatformEvent::Kind::KeyDown;
            e.Key = VK_RETURN;
            // The events are only queued on the backend, for the slide's own loop to take. The
            // harness's Post would also run Application.ProcessMessages, here from inside an idle
            // call.
            Backend.Post(e);
            e.Type = TPlatformEvent::Kind::KeyUp;
            Backend.Post(e);
        }
    };
}

TGameHarness::~TGameHarness() {
    // A harness that was never started has no shut-down sequence to run. One the test has already
    // stopped passes through Stop again without effect.
    if (Started) Stop();
    // The form was given Backend, the sound device and Movies at its creation, so it goes while
    // all of them still exist.
    Form.reset();
    std::error_code ignored;
    // remove_all deletes symbolic links themselves and does not follow them, so the open data
    // behind the links stays. An error is ignored because a destructor must not throw.
    std::filesystem::remove_all(Folder, ignored);
}

bool TGameHarness::Start() {
    // Set before FormCreate, so that the destructor runs the shut-down even when the start-up ends
    // early or the settings are not read.
    Started = true;
    Form->FormCreate();
    // The hook comes before the first skip, so whatever it changes is in place while the intro is
    // still the current state. Without settings it is not called.
    if (SettingsLoaded && OnCreated) OnCreated();
    SkipPlayingCutScene();
    return SettingsLoaded;
}

// Skips video parts by a key each, until the cut-scene is over (slides are skipped from
// the idle hook). Bounded: a cut-scene of more parts than this is a fault of its own.
void TGameHarness::SkipPlayingCutScene() {
    // The conditions are tested again before each key, so a cut-scene of three videos takes three
    // passes and the key is not pressed into the menu or battle that follows. After sixteen passes
    // the loop gives up and returns with the video still playing.
    for (int part = 0; part < 16 && SkipCutScenes && GameState == gsMovie && MoviePlayer.Playing &&
                       !Application.Terminated();
         ++part) {
        KeyDown(VK_RETURN);
        KeyUp(VK_RETURN);
        Application.ProcessMessages();
    }
}

void TGameHarness::PutFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::error_code ignored;
    // The name is usually a link into the open data. Removing it first makes the write create a
    // plain file in the test's folder instead of following the link. A name that does not exist
    // yet is no error.
    std::filesystem::remove(FilePath(name), ignored);
    WriteFileBytes(FilePath(name), bytes);
}

void TGameHarness::RemoveFile(const std::string& name) {
    std::error_code ignored;
    // Takes away the link or the test's own file, not the open data's file behind a link. Removing
    // a name that is not there does nothing.
    std::filesystem::remove(FilePath(name), ignored);
}

void TGameHarness::Tick(int n) {
    // Stops early once the application has terminated, so a caller asking for a hundred ticks may
    // get fewer and should not count on the number.
    for (int i = 0; i < n && !Application.Terminated(); ++i) {
        const TDXTimer& timer = Form->DXTimerComponent;
        // The clock jumps straight to the due time, so no real time is waited and each pass finds
        // the timer due. With the timer off there is no due time to go to, and the clock moves by
        // one interval so that time still passes for the rest of the game.
        if (timer.Enabled())
            Backend.TestClock.AdvanceTo(timer.NextDue());
        else
            Backend.TestClock.Advance(timer.Interval);
        Application.HandleMessage(false);
        // The pass just run may have begun a cut-scene, such as a battle's closing movie; it is
        // skipped before the next tick or the caller sees it.
        SkipPlayingCutScene();
    }
}

void TGameHarness::TickWithoutFrame() {
    TDXTimer& timer = Form->DXTimerComponent;
    // The short way is taken only when a plain battle tick is all that would happen. In every
    // other case the whole loop has to run, and a Tick does that.
    if (Application.Terminated() || !timer.Enabled() || !IsBattleState(GameState) ||
        (Panel.MessageVisible && Panel.MessageStopsGame)) {
        Tick();
        return;
    }
    Backend.TestClock.AdvanceTo(timer.NextDue());
    // The logic tick is called directly and not through the timer, so the timer has to be told
    // that this tick was used. Without the restart it would still be due at the moment just
    // reached, and the next call would not move the clock on.
    timer.Restart(Backend.TestClock.SteadyMs());
    World.LogicTick();
    // The entry check let only battle states through, so finding the menu here means this very
    // tick left the battle. The loop that would start the menu's music and effects did not run, so
    // both are done by hand.
    if (GameState == gsMenu) {
        Menu.StartMenuMusic();
        Menu.LoadMenuEffects();
    }
    SkipPlayingCutScene();
}

void TGameHarness::Stop() {
    // A test may stop the game itself and the destructor then calls Stop once more; the flag keeps
    // FormDestroy from running twice.
    if (Stopped) return;
    Stopped = true;
    // From here on Terminated holds, so later Tick calls return without running anything.
    Application.Terminate();
    Form->FormDestroy();
}

void TGameHarness::Post(const TPlatformEvent& event) {
    // The event is queued and handled before the call returns, with no movement of the clock. A
    // test can look at the effect of a key straight away, while anything done by a tick still
    // needs one.
    Backend.Post(event);
    Application.ProcessMessages();
}

void TGameHarness::KeyDown(uint16_t key, TShiftState shift) {
    TPlatformEvent e;
    e.Type = TPlatformEvent::Kind::KeyDown;
    e.Key = key;
    e.Shift = shift;
    Post(e);
}

void TGameHarness::KeyUp(uint16_t key, TShiftState shift) {
    TPlatformEvent e;
    e.Type = TPlatformEvent::Kind::KeyUp;
    e.Key = key;
    e.Shift = shift;
    Post(e);
}

void TGameHarness::Type(const std::string& text) {
    // One event for each byte of the string, all queued before the messages are handled once, so
    // the characters arrive together and in order.
    for (char c : text) {
        TPlatformEvent e;
        e.Type = TPlatformEvent::Kind::KeyChar;
        e.Char = c;
        Backend.Post(e);
    }
    Application.ProcessMessages();
}

void TGameHarness::MouseMove(int x, int y) {
    TPlatformEvent e;
    e.Type = TPlatformEvent::Kind::MouseMove;
    e.X = x;
    e.Y = y;
    Post(e);
}

void TGameHarness::Click(int x, int y, TMouseButton button) {
    // One event serves for both halves: only Type changes, so the release has the same place and
    // button as the press. No move is sent, so code that follows the pointer needs a MouseMove
    // first.
    TPlatformEvent e;
    e.X = x;
    e.Y = y;
    e.Button = button;
    e.Type = TPlatformEvent::Kind::MouseDown;
    Backend.Post(e);
    e.Type = TPlatformEvent::Kind::MouseUp;
    Backend.Post(e);
    Application.ProcessMessages();
}

void TGameHarness::ClickMenuRegion(int32_t region) {
    const MenuRegion& r = Menu.Region(Menu.MenuScreen, region);
    // Whole-number middle of the region: edges 100 and 201 give 150. The region is looked up on
    // the screen shown at the time of the call, so the menu should have settled on that screen
    // before.
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    // The move comes before the click so that the menu already has the pointer over the region
    // when the button goes down.
    MouseMove(x, y);
    Click(x, y);
    Tick();
}

bool TGameHarness::SettleMenu() {
    for (int i = 0; i < 40; ++i) {
        // Tested before each tick, so a menu that already stands still costs no tick and leaves
        // the clock alone.
        if (!Menu.FadingOut && !Menu.FadingIn) return true;
        Tick();
    }
    return false;
}

uint32_t TGameHarness::ScreenPixel(int x, int y) const {
    // This also covers the time before any frame was shown, as long as the frame's size is still
    // zero. A 0 can therefore mean black as well as outside.
    if (x < 0 || y < 0 || x >= Backend.FrameWidth || y >= Backend.FrameHeight) return 0;
    // Rows lie one after another without gaps: in a frame 800 wide, the pixel at 3,2 is at index 2
    // * 800 + 3 = 1603.
    return Backend.LastFrame[size_t(y) * Backend.FrameWidth + x];
}

bool TGameHarness::SaveScreenshot(const std::string& path) const {
    int w = Backend.FrameWidth, h = Backend.FrameHeight;
    // Checked before the file is opened, so asking for a screenshot without a frame does not leave
    // an empty file or overwrite an older picture.
    if (w <= 0 || h <= 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t p = ScreenPixel(x, y);
                // The PNG wants red, green, blue as separate bytes, and the casts keep the low
                // eight bits of each shift: 0x00123456 becomes 0x12, 0x34, 0x56.
                row[size_t(x) * 3] = uint8_t(p >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        // Set only after the end of the picture is written, so true stands for a complete run
        // through libpng.
        ok = true;
    }
    // Reached on success and failure alike. libpng accepts null pointers here, so it also serves
    // when one of the structures could not be made.
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

std::vector<uint8_t> TGameHarness::ReadFile(const std::string& name) const {
    return ReadFileBytes(FilePath(name));
}

bool TGameHarness::HasFile(const std::string& name) const { return FileExists(FilePath(name)); }

// ---- the digest of the battle state ------------------------------------------------------

namespace {

// FNV-1a over the fields' bytes; strings and lists with their length first, so that two
// different sequences of fields cannot give the same stream.
class TStateHash {
public:
    // The comma fold adds the values from left to right, and the order is part of the result.
    // Since the hash carries on between calls, a long list split over several chained Add calls
    // gives the same value as one call.
    template <class... T> TStateHash& Add(const T&... Values) {
        (AddOne(Values), ...);
        return *this;
    }
    uint64_t Value() const { return Hash; }

private:
    // Only declared here: the body calls the Fields overloads and has to be defined after them to
    // find them. A new overload belongs above that definition.
    template <class T> void AddOne(const T& V);
    void Bytes(const void* Data, size_t Size) {
        const auto* p = static_cast<const uint8_t*>(Data);
        // The byte is mixed in before the multiplication, which wraps around modulo 2 to the 64th
        // as unsigned arithmetic does. Data of size 0 leaves the hash unchanged.
        for (size_t i = 0; i < Size; ++i) Hash = (Hash ^ p[i]) * 0x100000001b3ull;
    }
    uint64_t Hash = 0xcbf29ce484222325ull;
};

// Each overload names its type's fields one by one. Hashing a whole struct as raw memory would
// take in padding bytes and the addresses inside strings and vectors, which differ between equal
// states. A field added to a struct goes unnoticed by the digest until it is added here too.
void Fields(TStateHash& h, const SideInfo& v) { h.Add(v.Kind, v.PlayerId, v.Ready); }
void Fields(TStateHash& h, const HexPos& v) { h.Add(v.Column, v.Row); }
void Fields(TStateHash& h, const ActiveEmitType& v) { h.Add(v.EmitFrame, v.EmitKind, v.EmitX, v.EmitY); }
void Fields(TStateHash& h, const ActiveTargetListType& v) { h.Add(v.FromTurn, v.Column, v.Row, v.Radius); }
void Fields(TStateHash& h, const ActiveWayType& v) { h.Add(v.X, v.Y, v.Direction); }
void Fields(TStateHash& h, const ActiveRectType& v) { h.Add(v.Left, v.Top, v.Right, v.Bottom); }
void Fields(TStateHash& h, const ActiveDataType& u) {
    h.Add(u.Alive, u.Visible, u.Drawn, u.HitReady, u.DeathReady, u.IsTarget, u.TargetId, u.Index, u.IsLeader,
          u.Leader, u.Carrier, u.Name, u.Side, u.Action, u.TypeNumber, u.Column, u.Row, u.X, u.Y, u.DestColumn,
          u.DestRow, u.Walking, u.TargetUnit, u.TargetColumn, u.TargetRow, u.TargetX, u.TargetY, u.State,
          u.Direction, u.Frame, u.BannerFrame, u.ChargeSeed, u.CanCharge, u.ChargeReach, u.ChargeBonus,
          u.CarryOver, u.CarryOverDead, u.Vital, u.Movement, u.MovementLeft, u.MovesMade, u.Sight,
          u.ShootingRange, u.Keepsake, u.CanShootBack, u.CanSupport, u.SupportFactor, u.AttackAfterMove);
    // Carries on the same hash as the call above, so the two lists count as one sequence.
    h.Add(u.Strength, u.MaxStrength, u.DamageShown, u.DamageRise, u.Value, u.MeleeAttack, u.ShotAttack,
          u.MeleeDefence, u.ShotDefence, u.Experience, u.TurnStartExperience, u.Morale, u.TurnStartMorale,
          u.BaseMorale, u.Readiness, u.AttacksPerTurn, u.AttacksMade, u.Price, u.LeaderChargeBonus,
          u.LeaderMeleeAttack, u.LeaderShotAttack, u.LeaderMeleeDefence, u.LeaderShotDefence, u.LeaderBonus,
          u.LeaderCommand, u.WayIndex, u.OrderWord, u.Moved, u.Fought, u.Supported, u.GroupSelected,
          u.OrderDone, u.Trained, u.ScreenLeft, u.ScreenTop, u.ScreenRight, u.ScreenBottom, u.DrawnArea,
          u.WeaponSlot, u.ArmorSlot, u.Ammo, u.Resupplied, u.Reinforced, u.Orders, u.Way);
}
void Fields(TStateHash& h, const ShopDataType& v) { h.Add(v.ShopId, v.Column, v.Row, v.Name, v.Units); }
void Fields(TStateHash& h, const ActiveAnimationType& v) {
    h.Add(v.SoundNames, v.SetNames, v.Sets, v.Emits, v.FidgetChance, v.WalkSpeed, v.MeleeHitEmits, v.ShotHitEmits);
}
void Fields(TStateHash& h, const ActiveInfoType& v) {
    // The cast picks the overload for the base part. Without it v would match this same function
    // again and the call would never end.
    Fields(h, static_cast<const ActiveAnimationType&>(v));
    h.Add(v.Name, v.Class, v.Side, v.PassValue, v.Engine, v.CommandRange, v.CommandBonus, v.EquipmentPicture,
          v.Weapons, v.Armors, v.Ammunition, v.Rejected);
}
void Fields(TStateHash& h, const ActiveLeaderInfoType& v) {
    // The same step to the base part as for ActiveInfoType; the shared animation fields are listed
    // once, in the base's overload.
    Fields(h, static_cast<const ActiveAnimationType&>(v));
    h.Add(v.Name, v.BannerSetName, v.BannerSet, v.Class, v.Side, v.Engine, v.CommandRange, v.CommandBonus,
          v.Rejected);
}
void Fields(TStateHash& h, const WeaponInfoType& v) {
    h.Add(v.Name, v.PanelLeft, v.PanelTop, v.PanelRight, v.PanelBottom, v.Training, v.Price, v.Spare1,
          v.RangeShown, v.Spare2, v.RangeBonus, v.MeleeBonus, v.ShotBonus, v.MeleeAttack, v.ShotAttack);
}
void Fields(TStateHash& h, const ArmorInfoType& v) {
    h.Add(v.Name, v.PanelLeft, v.PanelTop, v.PanelRight, v.PanelBottom, v.Training, v.Price, v.MeleeBonus,
          v.ShotBonus, v.MeleeDefence, v.ShotDefence);
}
void Fields(TStateHash& h, const MapHexType& v) {
    h.Add(v.Exits, v.Unit, v.Leader, v.ClassIndex, v.Mark, v.Seen, v.SeenBefore, v.Zone);
}
void Fields(TStateHash& h, const MapHexClassInfoType& v) {
    h.Add(v.Name, v.Flag, v.MoveCost, v.SightCost, v.Height, v.Crossing, v.Modifiers);
}
void Fields(TStateHash& h, const MapTargetType& v) {
    h.Add(v.SetName, v.Set, v.Column, v.Row, v.X, v.Y, v.TypeIndex, v.MaxStrength, v.Strength, v.PatchLeft,
          v.PatchTop, v.PatchRight, v.PatchBottom, v.Patch, v.Unit, v.ShowOnFall1, v.ShowOnFall2, v.HideOnFall);
}
void Fields(TStateHash& h, const MapVitalType& v) { h.Add(v.Column, v.Row, v.Value); }
void Fields(TStateHash& h, const GroundBackType& v) {
    h.Add(v.Name, v.Set, v.Kind, v.Left, v.Top, v.Frame, v.Bottom, v.SpeedX, v.SpeedY, v.WrapX, v.WrapY);
}
void Fields(TStateHash& h, const GroundStaticType& v) { h.Add(v.Column, v.Row, v.Frame, v.X, v.Y, v.Visible); }
void Fields(TStateHash& h, const GroundSmokeType& v) {
    h.Add(v.X, v.Y, v.Active, v.Chance, v.Countdown, v.Period);
}
void Fields(TStateHash& h, const GroundRectType& v) { h.Add(v.Left, v.Top, v.Right, v.Bottom); }
void Fields(TStateHash& h, const GroundViewType& v) { h.Add(v.Side, v.Column, v.Row); }
void Fields(TStateHash& h, const NetMessage& v) { h.Add(v.Bytes); }
void Fields(TStateHash& h, const FXInfoType& v) {
    h.Add(v.Name, v.StartSound, v.EndSound, v.Motion, v.Orientation, v.Speed, v.Gravity, v.NextMode, v.NextKind,
          v.TriggerFrame, v.SetNames, v.Sets);
}
void Fields(TStateHash& h, const FXDataType& v) {
    h.Add(v.Kind, v.Direction, v.FromX, v.FromY, v.ToX, v.ToY, v.TargetColumn, v.TargetRow, v.X, v.Y, v.VX, v.VY,
          v.Frame, v.Ticks);
}

// These traits answer false unless the specialization matches. AddOne uses them to pick its branch
// at compile time, and its T is deduced without const or reference, so the plain forms are enough.
template <class T> struct IsStdArray : std::false_type {};
template <class T, size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T> struct IsStdVector : std::false_type {};
template <class T, class A> struct IsStdVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsPair : std::false_type {};
template <class A, class B> struct IsPair<std::pair<A, B>> : std::true_type {};

template <class T> void TStateHash::AddOne(const T& V) {
    // Has to come before the arithmetic branch, since bool counts as arithmetic too. The value is
    // brought to exactly 0 or 1 before it is hashed.
    if constexpr (std::is_same_v<T, bool>) {
        const uint8_t b = V ? 1 : 0;
        Bytes(&b, 1);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        // Bit comparison is stricter than ==: 0.0 and -0.0 give different hashes. The width of the
        // type and the machine's byte order count as well, so changing a field from 32 to 64 bits
        // changes the digest.
        Bytes(&V, sizeof V); // a real by its bits: alike means the very same value
    } else if constexpr (std::is_same_v<T, std::string>) {
        // The size goes in at a fixed 64 bits. With it "ab","c" and "a","bc" give different
        // streams, though their letters in a row are the same.
        AddOne(uint64_t(V.size()));
        Bytes(V.data(), V.size());
    } else if constexpr (IsStdArray<T>::value || IsStdVector<T>::value) {
        // The lists {1,2},{3} go in as 2,1,2,1,3 and {1},{2,3} as 1,1,2,2,3. Elements go through
        // AddOne again, so lists of lists or of structs work to any depth.
        AddOne(uint64_t(V.size()));
        for (const auto& e : V) AddOne(e);
    } else if constexpr (IsPair<T>::value) {
        AddOne(V.first);
        AddOne(V.second);
    } else {
        // A struct type without a Fields overload fails to compile here, so it cannot be left out
        // of the hash silently.
        Fields(*this, V);
    }
}

} // namespace

TBattleDigest BattleStateDigest() {
    // Every part gets a fresh TStateHash, so a difference in one leaves the others equal, and
    // comparing two digests key by key shows where the states part.
    TBattleDigest d;
    const TActive& a = Active;
    d["units"] = TStateHash().Add(a.Units).Value();
    d["reserve, shops, carried army"] = TStateHash().Add(a.Reserve, a.Shops, a.CarriedArmy).Value();
    d["units' settings and catalogue"] =
        TStateHash()
            .Add(a.SelectedUnit, a.CurrentShop, a.TopUnitValue, a.ShowStrengthBars, a.DamageNumbersOn,
                 a.MovesRunning, a.ChargesRunning, a.UnitTypes, a.LeaderTypes, a.Weapons, a.Armors)
            .Add(a.GroupMarkerSetName, a.GroupMarkerSet, a.GroupMarkerFrame, a.OwnDamageFontName,
                 a.OtherDamageFontName, a.OwnDamageFont, a.OtherDamageFont, a.DamageRiseStep, a.DamageShowTime,
                 a.OwnStrengthBarName, a.OtherStrengthBarName, a.OwnDoneStrengthBarName,
                 a.OtherDoneStrengthBarName, a.AmmoBarName, a.OwnStrengthBar, a.OtherStrengthBar,
                 a.OwnDoneStrengthBar, a.OtherDoneStrengthBar, a.AmmoBar, a.BarFrames)
            .Add(a.ExperiencePerFight, a.ExperienceMaxGain, a.MoraleLossFactor, a.MoraleSwingMax, a.ReadinessStep,
                 a.ReadinessMax, a.HealPerTurn, a.HealLimitPercent)
            .Value();
    const TMap& m = Map;
    d["map hexes and marks"] = TStateHash().Add(m.Columns, m.Rows, m.Hexes, m.SavedHexes).Value();
    d["map"] = TStateHash()
                   .Add(m.OverlaySetNames, m.OverlaySets, m.MarkSymbols, m.OriginX, m.OriginY, m.HexClasses,
                        m.Targets, m.VitalHexes, m.RedrawMap, m.MapTitle, m.MusicDelay, m.MusicCountdown)
                   .Add(m.BattleBank, m.BriefingBank, m.BriefingItems, m.BriefingPos, m.BriefingDone, m.ShowSight)
                   .Value();
    const TGround& g = Ground;
    d["ground"] = TStateHash()
                      .Add(g.GroundName, g.GroundSet, g.ScrollX, g.ScrollY, g.TilesX, g.TilesY, g.Redraw,
                           g.RedrawnThisFrame, g.GroundNumber, g.BackItems, g.StartViews, g.SceneryName,
                           g.ScenerySet, g.SceneryItems, g.BattleTitle, g.Description, g.SmokeSources)
                      .Add(g.BirdPoints, g.BirdA, g.BirdB, g.AnimatedRects)
                      .Value();
    const TControl& c = Control;
    d["control"] = TStateHash()
                       .Add(c.Selected, c.Pointed, c.UndoUnit, c.UndoColumn, c.UndoRow, c.UndoMovementLeft,
                            c.PendingCharges, c.PendingMoves, c.PendingAttacks, c.Groups, c.AITargets)
                       .Add(TimeLeft, SimultaneousActor, PendingCombat, AIWatchdog, AIChargeDone, AIMoveDone,
                            AIMeleeDone, AITurnOver, UnitValueScale, AIOrderValue, AIHuntTurn, BattleIncome,
                            WinReward, FastWinTurn, FastWinReward, QuickWinTurn, QuickWinReward, LossRewardTurn,
                            LossRewardBase, LossRewardPerTurn, LossRewardMax, ContinueAfterLoss, NextBattleWin,
                            NextBattleLoss, CampaignText, WinMovie, LossMovie)
                       .Add(MeleeFactorsA, RangedFactorsA, MeleeFactorsB, RangedFactorsB)
                       .Value();
    d["effects"] = TStateHash().Add(FX.FXKinds, FX.FXList).Value();
    d["panel"] = TStateHash()
                     .Add(Panel.MessageVisible, Panel.MessageButton, Panel.MessageStopsGame, Panel.MessageText)
                     .Value();
    // Of ReceiveQueue only the length is taken, not the messages: two queues of equal length look
    // alike to this part.
    d["globals"] =
        TStateHash()
            .Add(GameState, ReturnState, MoviePurpose, BattleRunning, NetGameRunning, UserBattle, PeerPresent,
                 BattleFile, MapFile, MapFileName, BattleNumber, BattleName, CampaignSide, KeyCode, MouseButton,
                 MouseShift, ShortClick, CheatBuffer, ChatActive, ChatLine, ChatAddressee)
            .Add(Sides, CurrentSide, LocalSide, TurnCounter, Treasury, PauseCount, GameMode, Difficulty,
                 SightLimited, DifficultyFactors, OutMessage, QueueNotEmpty, uint64_t(ReceiveQueue.size()))
            .Add(SearchConditions.WindDirection, SearchConditions.WindStrength, SearchConditions.WeatherKind,
                 World.PresentAllAgain)
            .Value();
    // One hash runs over all the sets, so their order matters. Only the name and the two loading
    // properties go in, not the pixels.
    TStateHash sets;
    for (const PhotoDataType& set : Photo.Sets) sets.Add(set.Name, set.KeepMask, set.DemandLoad);
    d["sprite sets"] = sets.Value();
    // The names of the three lists are taken in slot order. What is playing or how far does not
    // show in this part.
    TStateHash sound;
    for (const SoundSlotType& slot : Sound.Effects) sound.Add(slot.Name);
    for (const SoundSlotType& slot : Sound.Music) sound.Add(slot.Name);
    for (const SoundSlotType& slot : Sound.Extras) sound.Add(slot.Name);
    d["sound"] = sound.Value();
    return d;
}

namespace {

// The one list of fields behind both UnitsStateDigest and UnitsStateText, so that the text shows
// every field the hash covers. The order is fixed by the lambda in UnitsStateText, which takes the
// values by position: swapping two of the same type here would compile and print them under each
// other's label.
template <class F> void ForEachUnitState(F&& f) {
    for (const ActiveDataType& u : Active.Units)
        f(u.Side, u.Column, u.Row, u.Strength, u.Morale, u.Experience, u.Ammo, u.Readiness, u.MovementLeft,
          u.AttacksMade, u.Action, u.Alive, u.Moved, u.Fought, u.Supported, u.OrderDone, u.Trained,
          u.Resupplied, u.Reinforced, u.Carrier, u.Leader);
}

} // namespace

uint64_t UnitsStateDigest() {
    TStateHash h;
    // The number of units leads, as it does for a list in AddOne, so that the length of the army
    // is part of the hash itself.
    h.Add(uint64_t(Active.Units.size()));
    ForEachUnitState([&h](const auto&... v) { h.Add(v...); });
    return h.Value();
}

std::string UnitsStateText() {
    std::string text;
    int index = 0;
    // A field added to ForEachUnitState needs a parameter at the same position here and a place in
    // the format below; the digest's lambda takes any number and needs no change.
    ForEachUnitState([&](int32_t side, int32_t column, int32_t row, int32_t strength, float morale, float experience,
                         int32_t ammo, float readiness, float movementLeft, int32_t attacks, uint8_t action, bool alive,
                         bool moved, bool fought, bool supported, bool orderDone, bool trained, bool resupplied,
                         bool reinforced, int32_t carrier, int32_t leader) {
        char line[256];
        // Nine significant digits are enough to tell any two different float values apart, so a
        // difference the hash sees in the last bit shows in the text too. The flags are eight
        // digits in the order of the arguments: 11000000 is a living unit that has moved and done
        // nothing else of the list. snprintf cuts a line that would not fit the buffer.
        std::snprintf(line, sizeof(line),
                      "%3d side %d hex %d,%d strength %d morale %.9g experience %.9g ammo %d readiness %.9g "
                      "movement %.9g attacks %d action %d flags %d%d%d%d%d%d%d%d carrier %d leader %d\n",
                      index++, side, column, row, strength, double(morale), double(experience), ammo,
                      double(readiness), double(movementLeft), attacks, action, alive, moved, fought, supported,
                      orderDone, trained, resupplied, reinforced, carrier, leader);
        text += line;
    });
    return text;
}
