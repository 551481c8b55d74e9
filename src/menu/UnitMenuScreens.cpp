// What the buttons of the menu screens do: the main menu (1), the game menu (3), the
// graphics and sound options (4, 5), the gallery (20) and the quit screen (21); and the
// hooks of the battle selection (6), the loading screen (19) and the network screens.
#include "menu/UnitMenu.h"

#include "app/UnitGlobal.h"
#include "app/UnitWorld.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "media/UnitSound.h"
#include "platform/DXDraw.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <exception>

namespace {

bool MusicLoaded() {
    return std::any_of(Sound.Music.begin(), Sound.Music.end(),
                       [](const SoundSlotType& slot) { return slot.Buffer != nullptr; });
}

} // namespace

void TMenu::Click(int32_t Number) {
    switch (MenuScreen) {
    case 1: MainMenuClick(Number); break;
    case 3: GameMenuClick(Number); break;
    case 4: GraphicsOptionsClick(Number); break;
    case 5: SoundOptionsClick(Number); break;
    case 6: BattleSelectionClick(Number); break;
    case 19: LoadingScreenClick(Number); break;
    case 20: GalleryClick(Number); break;
    case 21:
        PlayMenuSound(BackSound);
        GameState = gsQuit;
        break;
    default: NetworkScreenClick(Number); break;
    }
}

void TMenu::KeyPressed(uint16_t Key) {
    if (MenuScreen == 21) {
        PlayMenuSound(BackSound);
        GameState = gsQuit;
        return;
    }
    NetworkScreenKey(Key);
}

// ---- screen 1: the main menu -----------------------------------------------------------

void TMenu::MainMenuClick(int32_t Number) {
    switch (Number) {
    case 2: // new battle
        PlayMenuSound(ClickSound);
        if (GameMode == 2) GameMode = 0; // "Simultaneous" belongs to network games
        OpenBattleSelection();
        break;
    case 5: // game menu
        PlayMenuSound(ClickSound);
        if (GameMode == 2) GameMode = 0;
        ShowScreen(3, true);
        break;
    case 6: // gallery
        PlayMenuSound(ClickSound);
        ShowScreen(20, true);
        break;
    case 7: // quit
        PlayMenuSound(BackSound);
        ShowScreen(21, false);
        break;
    default: break; // 1, 3 and 4 light up and do nothing
    }
}

// ---- screen 3: the game menu -----------------------------------------------------------

void TMenu::ReturnToBattle() {
    if (!BattleRunning) {
        PlayMenuSound(BackSound);
        ShowScreen(1, false);
        return;
    }
    PlayMenuSound(ClickSound);
    // The next visit of the menu starts on the game menu.
    MenuScreen = NextScreen = 3;
    FadingOut = FadingIn = false;
    FadeLevel = FadeFull;
    Hot = 0;
    FullRedraw = true;
    Photo.RestoreGamma();
    MarkBattlefieldForRedraw();
    GameState = gsBattle;
    if (DXDraw) SwitchDisplay(Settings.Width, Settings.Height, DXDraw->Display.BitCount);
    // A size chosen on the graphics options applies at once: the view is kept on the
    // ground for it.
    Ground.KeepOnGround();
}

void TMenu::GameMenuClick(int32_t Number) {
    switch (Number) {
    case 1:
        PlayMenuSound(ClickSound);
        ShowScreen(5, false);
        break;
    case 2:
        PlayMenuSound(ClickSound);
        ShowScreen(4, false);
        break;
    case 3: // leave the battle (counts only while one runs)
        PlayMenuSound(BackSound);
        Sound.StopAllMusic();
        Sound.StopAllSounds();
        World.LeaveBattle(); // BattleRunning := false, and the battle's state goes
        ShowScreen(1, false);
        break;
    case 11: ReturnToBattle(); break;
    default: break;
    }
}

// ---- screen 4: graphics options --------------------------------------------------------

void TMenu::ApplyBitCount(int32_t BitCount) {
    const int32_t previous = Settings.BitCount;
    Settings.BitCount = BitCount;
    if (!DXDraw) return;
    if (DXDraw->Initialized() && DXDraw->Surface().BitCount() == BitCount &&
        DXDraw->Width() == MenuDisplayWidth && DXDraw->Height() == MenuDisplayHeight)
        return; // already shown in that depth
    FullRedraw = true;
    try {
        SwitchDisplay(MenuDisplayWidth, MenuDisplayHeight, BitCount);
    } catch (const EDisplayError&) {
        Settings.BitCount = previous; // the next start opens the display that works
        throw;
    }
}

void TMenu::GraphicsOptionsClick(int32_t Number) {
    if (Number == 14) {
        ReturnToBattle();
        return;
    }
    if (Number < 1 || Number > 13) return;
    PlayMenuSound(Number == 2 ? BackSound : ClickSound);
    switch (Number) {
    case 1: ShowScreen(5, false); break;
    case 2: ShowScreen(3, false); break;
    // The battle size, used from the next battle on; the menu stays at 640x480.
    case 3: Settings.Width = 1024, Settings.Height = 768; break;
    case 4: Settings.Width = 800, Settings.Height = 600; break;
    case 5: Settings.Width = 640, Settings.Height = 480; break;
    case 6: Settings.UnitAlpha = 1; break;
    case 7: Settings.UnitAlpha = 0; break;
    case 8: ApplyBitCount(24); break;
    case 9: ApplyBitCount(16); break;
    case 10: Settings.Effects = 1; break;
    case 11: Settings.Effects = 0; break;
    case 12: Settings.Details = 1; break;
    case 13: Settings.Details = 0; break;
    default: break;
    }
}

// ---- screen 5: sound options -----------------------------------------------------------

// Step -1 or +1: to the next multiple of 10 below or above; below 30 is off (0), the
// first step up from off is 30, and 100 is the most. Whether the part was switched off
// (-1), on (+1) or neither (0).
namespace {
int32_t SteppedVolume(int32_t& Volume, uint8_t& On, int32_t Step) {
    int64_t volume = int64_t(Volume) / 10 * 10 + 10 * Step;
    int32_t change = 0;
    if (volume < 30) {
        volume = Step < 0 ? 0 : 30;
        On = Step < 0 ? 0 : 1;
        change = Step < 0 ? -1 : 1;
    }
    Volume = int32_t(std::min<int64_t>(volume, 100));
    return change;
}
} // namespace

void TMenu::ChangeMusicVolume(int32_t Step) {
    const int32_t change = SteppedVolume(Settings.MusicVolume, Settings.MusicOn, Step);
    if (change < 0) Sound.StopAllMusic();
    if (change > 0) {
        // The start-up's music list is loaded when music is switched on after a start
        // without it (the list is only loaded while music is on).
        if (!MusicLoaded()) {
            try {
                Sound.SetMusicList(StartMusicList());
            } catch (const std::exception&) {
                // A missing music bank leaves the game without music, as at start-up.
            }
        }
        StartMenuMusic();
    }
    ApplyMusicVolume();
}

void TMenu::ChangeSoundVolume(int32_t Step) {
    const int32_t change = SteppedVolume(Settings.SoundVolume, Settings.SoundOn, Step);
    // The effect set is only loaded while effects are on: switched on, the menu's set is
    // loaded, since the one in memory may be another (or none).
    if (change > 0) LoadMenuEffects();
    ApplyAmbienceVolume();
}

void TMenu::SoundOptionsClick(int32_t Number) {
    if (Number == 29) {
        ReturnToBattle();
        return;
    }
    if (Number < 1 || Number > 12) return; // 13 to 28 are the volume bars
    PlayMenuSound(Number == 1 ? BackSound : ClickSound);
    switch (Number) {
    case 1: ShowScreen(3, false); break;
    case 2: ShowScreen(4, false); break;
    case 3: ChangeMusicVolume(-1); break;
    case 4: ChangeMusicVolume(+1); break;
    case 5: ChangeSoundVolume(-1); break;
    case 6: ChangeSoundVolume(+1); break;
    case 7: Settings.SoundRate = 44100; break;
    case 8: Settings.SoundRate = 22050; break;
    case 9: Settings.SoundOption = 1; break;
    case 10: Settings.SoundOption = 0; break;
    case 11: Settings.SoundBits = 16; break;
    case 12: Settings.SoundBits = 8; break;
    default: break;
    }
}

// ---- screen 20: the gallery ------------------------------------------------------------

void TMenu::OpenGalleryDetail(int32_t Side, int32_t Unit) {
    GalleryDetail = true;
    GallerySide = Side;
    GalleryUnit = Unit;
    AnimationFrame = 0;
    AnimationChoice = 0;
}

// In the detail view the other side shows its unit of the same place in the list (its
// last one when it has fewer); a side without units cannot be chosen.
void TMenu::SelectGallerySide(int32_t Side) {
    const std::vector<GalleryUnitType>& units = GalleryUnits[size_t(Side)];
    if (!GalleryDetail) {
        GallerySide = Side;
        return;
    }
    if (Side == GallerySide || units.empty()) return;
    OpenGalleryDetail(Side, std::min<int32_t>(GalleryUnit, int32_t(units.size()) - 1));
}

bool TMenu::PortraitAt(int32_t X, int32_t Y, int32_t& Side, int32_t& Unit) const {
    for (int32_t side = 0; side < 2; ++side) {
        const GalleryGridType& grid = Gallery.Grids[size_t(side)];
        const int64_t perColumn = std::max(grid.PerColumn, 1);
        const std::vector<GalleryUnitType>& units = GalleryUnits[size_t(side)];
        for (size_t n = 0; n < units.size(); ++n) {
            const FrameInfo f = Photo.GetFrameInfo(Gallery.Set, units[n].Portrait);
            const int64_t left = grid.GridX + int64_t(n) / perColumn * grid.ColumnSpacing - f.HotX;
            const int64_t top = grid.GridY + int64_t(n) % perColumn * grid.RowSpacing - f.HotY;
            if (X >= left && X < left + f.Width && Y >= top && Y < top + f.Height) {
                Side = side;
                Unit = int32_t(n);
                return true;
            }
        }
    }
    return false;
}

void TMenu::GalleryClick(int32_t Number) {
    switch (Number) {
    case 1:
    case 2:
        PlayMenuSound(ClickSound);
        SelectGallerySide(Number - 1);
        break;
    case 3:
        PlayMenuSound(BackSound);
        if (GalleryDetail)
            GalleryDetail = false;
        else
            ShowScreen(BackScreens[20], false);
        break;
    default: {
        int32_t side = 0, unit = 0;
        if (!GalleryDetail && PortraitAt(MouseX, MouseY, side, unit)) {
            PlayMenuSound(ClickSound);
            OpenGalleryDetail(side, unit);
        }
        break;
    }
    }
}

// ---- hooks of the screens that come later ----------------------------------------------

// Screens 2 and 7 to 18: the network lobby's buttons and text fields.
void TMenu::NetworkScreenClick(int32_t) {}
void TMenu::NetworkScreenKey(uint16_t) {}

// The ground's and the map's full-redraw flags, set when the battle resumes.
void TMenu::MarkBattlefieldForRedraw() {
    Ground.SetGroundRedraw(true);
    Map.SetRedrawMap(true);
}

// The battle's ambience ("Extra" + ":" + the ground's name) takes the new effect volume.
void TMenu::ApplyAmbienceVolume() {
    if (BattleRunning) Sound.SetExtraLevel(AmbienceName(Ground.GroundName), 0, 0);
}
