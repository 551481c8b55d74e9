// The headless harness: game folder, start and stop, ticks, injected input, screenshots.
#include "GameHarness.h"

#include "app/UnitGlobal.h"
#include "app/UnitSettings.h"
#include "data/UnitFiles.h"
#include "media/UnitMovie.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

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
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        std::string name = entry.path().filename().string();
        if (top && (name == "vostrane" || name == "setup" || name == SettingsFileName || name == ErrorLogName))
            continue;
        if (entry.is_directory()) {
            fs::create_directory(target / name);
            LinkFolder(entry.path(), target / name, false);
        } else {
            fs::create_symlink(entry.path(), target / name);
        }
    }
}

void LinkOpenData(const std::string& folder) {
    std::filesystem::path source = VOSTRANE_GAME_DIR;
    if (std::filesystem::is_directory(source)) LinkFolder(source, folder, true);
}

} // namespace

std::vector<uint8_t> TGameHarness::OptimalSettings() {
    auto bytes = EncodeSettings(SettingsPreset(TSettingsPreset::Optimal));
    return {bytes.begin(), bytes.end()};
}

TGameHarness::TGameHarness(std::optional<std::vector<uint8_t>> settings)
    : TGameHarness(std::move(settings), Audio) {}

TGameHarness::TGameHarness(std::optional<std::vector<uint8_t>> settings, TSoundBackend& sound)
    : Folder(MakeFolder()), Backend(Folder + "/vostrane") {
    LinkOpenData(Folder);
    if (settings) WriteFileBytes(Folder + "/" + SettingsFileName, *settings);
    Application.Initialize(Backend);
    Application.SetTitle("Vostrane");
    Form = std::make_unique<TFormMain>(Backend, sound, Movies);
    // A slide waits in a message loop of its own; the key that skips it comes from there.
    Backend.OnIdle = [this] {
        if (SkipCutScenes && GameState == gsMovie && !MoviePlayer.Playing) {
            TPlatformEvent e;
            e.Type = TPlatformEvent::Kind::KeyDown;
            e.Key = VK_RETURN;
            Backend.Post(e);
            e.Type = TPlatformEvent::Kind::KeyUp;
            Backend.Post(e);
        }
    };
}

TGameHarness::~TGameHarness() {
    if (Started) Stop();
    Form.reset();
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
}

bool TGameHarness::Start() {
    Started = true;
    Form->FormCreate();
    SkipPlayingCutScene();
    return SettingsLoaded;
}

// Skips video parts by a key each, until the cut-scene is over (slides are skipped from
// the idle hook). Bounded: a cut-scene of more parts than this is a fault of its own.
void TGameHarness::SkipPlayingCutScene() {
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
    std::filesystem::remove(FilePath(name), ignored);
    WriteFileBytes(FilePath(name), bytes);
}

void TGameHarness::RemoveFile(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(FilePath(name), ignored);
}

void TGameHarness::Tick(int n) {
    for (int i = 0; i < n && !Application.Terminated(); ++i) {
        const TDXTimer& timer = Form->DXTimerComponent;
        if (timer.Enabled())
            Backend.TestClock.AdvanceTo(timer.NextDue());
        else
            Backend.TestClock.Advance(timer.Interval);
        Application.HandleMessage(false);
        SkipPlayingCutScene();
    }
}

void TGameHarness::Stop() {
    if (Stopped) return;
    Stopped = true;
    Application.Terminate();
    Form->FormDestroy();
}

void TGameHarness::Post(const TPlatformEvent& event) {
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
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    MouseMove(x, y);
    Click(x, y);
    Tick();
}

bool TGameHarness::SettleMenu() {
    for (int i = 0; i < 40; ++i) {
        if (!Menu.FadingOut && !Menu.FadingIn) return true;
        Tick();
    }
    return false;
}

uint32_t TGameHarness::ScreenPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Backend.FrameWidth || y >= Backend.FrameHeight) return 0;
    return Backend.LastFrame[size_t(y) * Backend.FrameWidth + x];
}

bool TGameHarness::SaveScreenshot(const std::string& path) const {
    int w = Backend.FrameWidth, h = Backend.FrameHeight;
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
                row[size_t(x) * 3] = uint8_t(p >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

std::vector<uint8_t> TGameHarness::ReadFile(const std::string& name) const {
    return ReadFileBytes(FilePath(name));
}

bool TGameHarness::HasFile(const std::string& name) const { return FileExists(FilePath(name)); }
