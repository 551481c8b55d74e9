// A small game folder for the menu's tests: the sprite tables, a "Menu.dat" of all 21
// screens written by the game's own data writer, every screen's sprite set written by
// the sequence encoder (each background and lit frame in a colour of its own, so that a
// pixel tells what was drawn), sound banks with the menu's effects and music, a headless
// display and timer, and a headless sound device.
#pragma once

#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "media/SoundBank.h"
#include "media/UnitSound.h"
#include "menu/UnitMenu.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "platform/DXSound.h"
#include "platform/DXTimer.h"
#include "platform/HeadlessAudio.h"
#include "platform/HeadlessBackend.h"
#include "sprites/AnimationCatalogue.h"
#include "sprites/SequenceFile.h"
#include "sprites/UnitPhoto.h"

#include "../TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace menufixture {

// Backgrounds of the screens (index 1..21): most fill the display, a few are smaller so
// that their origin is not 0.
struct TSize {
    int W, H;
};
inline TSize BackgroundSize(int screen) {
    switch (screen) {
    case 1: return {600, 400};  // origin (20, 40)
    case 3: return {620, 440};  // origin (10, 20)
    case 6: return {630, 470};  // origin (5, 5)
    case 20: return {620, 460}; // origin (10, 10)
    default: return {640, 480};
    }
}
constexpr int LitFrames = 30; // frames 1..30 of every screen set

// The lit frame f of any screen: (40 + f) x (16 + f % 5) pixels.
inline TSize LitSize(int frame) { return {40 + frame, 16 + frame % 5}; }

// Colours as 0x00RRGGBB.
inline uint32_t BackgroundColour(int screen) { return uint32_t(screen * 8) << 16 | 0x2828; }
inline uint32_t LitColour(int screen, int frame) {
    return uint32_t(screen * 8) << 16 | uint32_t(100 + frame * 4) << 8 | 200;
}
constexpr uint32_t CursorColour = 0xFFFF00, PortraitColour = 0x00FF80, AnimationColour = 0x8000FF;
constexpr uint32_t FontAColour = 0x00C000, FontBColour = 0x0000C0;

// Region n of a screen's line: Frame n at a grid position relative to the background.
inline int RegionX(int n) { return 10 + ((n - 1) % 4) * 120; }
inline int RegionY(int n) { return 10 + ((n - 1) / 4) * 40; }

inline std::string Triple(int frame, int x, int y) {
    return std::to_string(frame) + "," + std::to_string(x) + "," + std::to_string(y);
}
// An extended region n: drawn at (100 n, 50), hit rectangle (5n, 6n)-(300+n, 400+n).
inline std::string Extended(int n) {
    return Triple(n, 100 * n, 50) + "," + std::to_string(5 * n) + "," + std::to_string(6 * n) + "," +
           std::to_string(300 + n) + "," + std::to_string(400 + n);
}
inline std::string Regions(int first, int last) {
    std::string s;
    for (int n = first; n <= last; ++n) s += ", " + Triple(n, RegionX(n), RegionY(n));
    return s;
}
inline std::string SetName(int screen) { return "Scr" + std::string(screen < 10 ? "0" : "") + std::to_string(screen); }

// The gallery: side 0 has four units, side 1 one; statistics chosen so that each line
// has its own number of pips.
struct TUnit {
    int Portrait;
    std::array<int, 7> Stats;
    int Price;
    std::vector<std::string> Sets;
    std::vector<std::string> Description;
};
inline std::vector<TUnit> GallerySide(int side) {
    if (side == 1) return {{4, {2, 0, 3, 1, 4, 5, 0}, 250, {"AnimB"}, {"Order knight"}}};
    return {{1, {3, 0, 2, 1, 4, 5, 0}, 20, {"AnimA", "AnimB"}, {"Peasant", "with a flail", "cheap"}},
            {2, {1, 6, 1, 2, 3, 4, 7}, 90, {"AnimA"}, {"Bowman"}},
            {3, {5, 0, 5, 4, 2, 3, 0}, 150, {}, {}},
            {1, {0, 0, 0, 0, 0, 0, 0}, 0, {"AnimB"}, {}}};
}

// Every line of the fixture's "Menu.dat", in order, with comments and empty lines that
// the reader skips.
inline std::vector<std::string> MenuLines() {
    std::vector<std::string> l = {"! menu definitions of the tests", "ignored before the section", "[menu]",
                                  "Music:Menu, Menu, Click, Back", "", "Common, FontB, FontA"};
    const std::array<int, 22> counts = {0, 7, 8, 11, 14, 12, 13, 3, 3, 2, 5, 12, 2, 3, 2, 2, 5, 12, 2, 2, 3, 0};
    for (int s = 1; s <= 21; ++s) {
        std::string line = SetName(s);
        if (s == 2 || s == 6)
            line += ", " + Extended(1) + ", " + Extended(2) + Regions(3, counts[size_t(s)]);
        else
            line += Regions(1, counts[size_t(s)]);
        l.push_back(line);
        switch (s) {
        case 3: l.push_back("1, 2, 3, 4, 5, 6, 7, 8, 9"); break;
        case 5:
            l.push_back(Regions(13, 20).substr(2));
            l.push_back("! the effects' bars");
            l.push_back(Regions(21, 28).substr(2));
            l.push_back(Regions(29, 29).substr(2));
            break;
        case 6: l.push_back("11, 12, 13, 14, 15, 16, 17"); break;
        case 7: {
            std::string a;
            for (int i = 1; i <= 26; ++i) a += (i > 1 ? ", " : "") + std::to_string(i);
            l.push_back(a);
            l.push_back("101, 102, 103, 104, 105, 106");
            l.push_back("201, 202, 203, 204, 205, 206, 207, 208, 209, 210");
            l.push_back("Lobby, 301, 302, 303, 304, 305, 306, 307, 308, 309");
            break;
        }
        case 19:
            l.push_back("3, " + Triple(1, 10, 300) + ", " + Triple(2, 50, 300) + ", " + Triple(3, 90, 300));
            l.push_back("20, 30, 5, 12, 40");
            break;
        case 20: {
            l.push_back("Gallery, 100, 100, 3, 40, 30, 400, 100, 2, 40, 30, 320, 300, 50, 350, 14, "
                        "200, 120, 10, 16, 29");
            for (int side = 0; side < 2; ++side) {
                std::vector<TUnit> units = GallerySide(side);
                l.push_back(std::to_string(units.size()));
                for (const TUnit& u : units) {
                    std::string unit = std::to_string(u.Portrait);
                    for (int v : u.Stats) unit += ", " + std::to_string(v);
                    unit += ", " + std::to_string(u.Price) + ", " + std::to_string(u.Sets.size());
                    for (const std::string& set : u.Sets) unit += ", " + set;
                    l.push_back(unit);
                    l.push_back(std::to_string(u.Description.size()));
                    for (const std::string& d : u.Description) l.push_back(d);
                }
            }
            break;
        }
        default: break;
        }
    }
    l.push_back("[End]");
    l.push_back("Scr99, 1, 2, 3");
    return l;
}

// The position in MenuLines() of screen s's own line.
inline size_t ScreenLine(const std::vector<std::string>& lines, int screen) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(SetName(screen), 0) == 0) return i;
    return lines.size();
}

inline TSequenceFrame Solid(int w, int h, uint32_t rgb, bool mask = false, int hotX = 0, int hotY = 0) {
    TSequenceFrame f;
    f.Width = w;
    f.Height = h;
    f.HotX = hotX;
    f.HotY = hotY;
    f.KeyIndex = 0;
    f.Palette.assign(1024, 0);
    f.Palette[4] = uint8_t(rgb);
    f.Palette[5] = uint8_t(rgb >> 8);
    f.Palette[6] = uint8_t(rgb >> 16);
    f.Pixels.assign(size_t(w) * size_t(h), 1);
    f.HasMask = mask;
    if (mask) f.Mask.assign(size_t(w) * size_t(h), 255);
    return f;
}

inline std::vector<uint8_t> Wave(uint32_t frames) {
    TWaveFormat format;
    format.Channels = 1;
    format.SamplesPerSec = 8000;
    format.BitsPerSample = 8;
    std::vector<uint8_t> data(frames, 0x80);
    return EncodeWave(format, data);
}

} // namespace menufixture

class MenuTest : public ::testing::Test {
protected:
    MenuTest() : Backend("/nonexistent/vostrane"), Draw(Backend), Audio(Backend.TestClock), Device(Audio) {}

    void SetUp() override {
        using namespace menufixture;
        Application.Initialize(Backend);
        BuildFolderTable(Folder.Path("game"));
        LogFile = ExeFolder + ErrorLogName;
        Folder.Write("game/" + std::string(ErrorLogName), std::vector<uint8_t>{});
        std::filesystem::create_directories(DatFolder);
        WriteDataFile(DatFolder + "Battle.dat", {"1, The first battle", "2, The second battle"});
        ResetDataReader();
        Settings = SettingsType{};
        Settings.BitCount = 24;
        Settings.Width = 800;
        Settings.Height = 600;
        Settings.MusicOn = Settings.SoundOn = 1;
        Settings.MusicVolume = Settings.SoundVolume = 100;
        GameState = gsMenu;
        BattleRunning = NetGameRunning = false;
        MouseX = MouseY = 0;
        MouseButton = 0;
        KeyCode = 0;

        Draw.Display.BitCount = 24;
        Draw.Display.Width = MenuDisplayWidth;
        Draw.Display.Height = MenuDisplayHeight;
        Draw.Initialize();
        DXDraw = &Draw;
        DXTimer = &Timer;
        Timer.SetEnabled(true);

        // Sprite tables: any Alpha table serves, nothing here blends.
        WriteDataFile(DatFolder + "Memory.dat", {"[MEMORY]", "2.0,0", "[END]"});
        Folder.Write("game/" + std::string(AlphaFileName), std::vector<uint8_t>(AlphaTableSize));
        Folder.Write("game/" + std::string(AnimationFileName), std::vector<uint8_t>{});
        Photo.LoadSpriteTables("Memory.dat");
        WriteSprites();

        DXSound = &Device;
        WriteBank("FX.snd", {"Boom"});
        WriteBank("Menu.snd", {"Click", "Back"});
        WriteBank("Music.snd", {"MENU", "BATTLE"});
        Sound.LoadSoundSet("FX");
        Sound.SetMusicList(StartMusic());

        ResetDataReader();
    }

    void TearDown() override {
        Sound.ReleaseSound();
        DXSound = nullptr;
        DXTimer = nullptr;
        DXDraw = nullptr;
    }

    static MusicListType StartMusic() {
        MusicListType list;
        list[0].second = "Music:Menu";
        list[1].second = "Music:Battle";
        return list;
    }

    void WriteBank(const std::string& file, const std::vector<std::string>& names) {
        std::vector<TSoundBankItem> items;
        for (const std::string& n : names) items.push_back({n, menufixture::Wave(8000)});
        Folder.Write("game/Data/SND/" + file, EncodeSoundBank(items));
    }

    void WriteSequence(const std::string& name, const std::vector<TSequenceFrame>& frames) {
        Folder.Write("game/Data/SEQ/" + name + ".seq", EncodeSequenceFile(frames));
    }

    void WriteSprites() {
        using namespace menufixture;
        for (int s = 1; s <= 21; ++s) {
            std::vector<TSequenceFrame> frames;
            TSize bg = BackgroundSize(s);
            frames.push_back(Solid(bg.W, bg.H, BackgroundColour(s)));
            for (int f = 1; f <= LitFrames; ++f) {
                TSize lit = LitSize(f);
                frames.push_back(Solid(lit.W, lit.H, LitColour(s, f)));
            }
            // Screen 20's pip: 8 x 6, anchored at its centre.
            if (s == 20) frames[29] = Solid(8, 6, LitColour(20, 29), false, 4, 3);
            WriteSequence(SetName(s), frames);
        }
        WriteSequence("Common", {Solid(8, 8, CursorColour, true, 2, 3)});
        WriteSequence("Lobby", {Solid(4, 4, 0x123456)});
        WriteSequence("Gallery", {Solid(20, 20, PortraitColour, true, 10, 10), Solid(20, 20, PortraitColour, true, 10, 10),
                                  Solid(20, 20, PortraitColour, true, 10, 10), Solid(20, 20, PortraitColour, true, 10, 10),
                                  Solid(20, 20, PortraitColour, true, 10, 10)});
        WriteSequence("AnimA", {Solid(30, 40, AnimationColour, true, 15, 38), Solid(30, 40, AnimationColour, true, 15, 38),
                                Solid(30, 40, AnimationColour, true, 15, 38)});
        WriteSequence("AnimB", {Solid(30, 40, AnimationColour, true, 15, 38), Solid(30, 40, AnimationColour, true, 15, 38)});
        for (const char* font : {"FontA", "FontB"}) {
            std::vector<TSequenceFrame> glyphs(256);
            const uint32_t colour = std::string(font) == "FontA" ? FontAColour : FontBColour;
            for (int c = 33; c < 256; ++c) glyphs[size_t(c)] = Solid(5, 8, colour, true, 0, 7);
            WriteSequence(font, glyphs);
        }
    }

    void WriteMenu(const std::vector<std::string>& lines) {
        WriteDataFile(DatFolder + "Menu.dat", lines);
        ResetDataReader();
    }
    void LoadMenu(const std::vector<std::string>& lines = menufixture::MenuLines()) {
        WriteMenu(lines);
        Menu.LoadMenu("Menu.dat");
        Menu.LoadMenuEffects(); // as the start-up does

    }

    // The middle of region n of the current screen.
    void PointAt(int32_t n) {
        const MenuRegion& r = Menu.Region(Menu.MenuScreen, n);
        MouseX = uint16_t((r.Left + r.Right) / 2);
        MouseY = uint16_t((r.Top + r.Bottom) / 2);
    }
    void ClickRegion(int32_t n) {
        PointAt(n);
        MouseButton = 1;
        Menu.MenuTick();
    }
    // Ticks until no fade runs; the number of ticks.
    int Settle() {
        int ticks = 0;
        while ((Menu.FadingOut || Menu.FadingIn) && ticks < 100) {
            Menu.MenuTick();
            ++ticks;
        }
        return ticks;
    }
    // Opens a screen as a player would get there, with its fade run out.
    void Open(uint8_t screen, bool remember = false) {
        Menu.ShowScreen(screen, remember);
        Settle();
    }
    // One tick of the main loop in the menu state: logic, draw, flip, fade, present.
    void LoopTick() {
        Menu.MenuTick();
        if (GameState != gsMenu) return;
        Menu.DrawMenu(true);
        Draw.Flip();
        Menu.MenuFadeStep();
        Photo.PresentDirty();
    }
    // What the player sees, 0x00RRGGBB (the front surface, without gamma).
    uint32_t Shown(int x, int y) { return Draw.Primary().PixelRGB(x, y); }
    // The back buffer after a draw.
    uint32_t Buffer(int x, int y) {
        const uint8_t* p = Photo.BackBuffer.data() + size_t(y) * PhotoBufferPitch + size_t(x) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    bool MusicPlaying(const std::string& name = "MUSIC:MENU") const {
        for (const SoundSlotType& slot : Sound.Music)
            if (slot.Name == name && slot.Buffer) return slot.Buffer->Playing();
        return false;
    }
    const TSoundBuffer* MusicBuffer(const std::string& name = "MUSIC:MENU") const {
        for (const SoundSlotType& slot : Sound.Music)
            if (slot.Name == name) return slot.Buffer.get();
        return nullptr;
    }
    bool EffectPlaying(const std::string& name) const {
        int32_t i = Sound.FindEffect(name);
        return i > 0 && Sound.EffectPlaying(i);
    }
    std::string Log() const {
        auto bytes = TTempFolder::Read(LogFile);
        return std::string(bytes.begin(), bytes.end());
    }

    TTempFolder Folder;
    THeadlessBackend Backend;
    TDXDraw Draw;
    TDXTimer Timer;
    THeadlessAudio Audio;
    TDXSound Device;
};
