// The menu screens outside a battle: the layout of all 21 screens read from "Menu.dat",
// switching screens with a fade through the display's gamma ramp, the per-tick logic
// (hover, clicks, keys), drawing, and the actions of the main menu, the options screens,
// the gallery and the quit screen. A screen is a sprite set: frame 0 the background, the
// other frames the lit images of its buttons.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class TDirectDrawSurface;

constexpr int MenuScreenCount = 21;
// Display brightness of a fade: full is the ramp unchanged; eight steps each way (400 ms).
constexpr uint16_t FadeFull = 32768;
constexpr uint16_t FadeStep = 4096;

// A button: its lit frame and its hit rectangle in display pixels (inclusive). Frame 0 or
// less: no lit image (never hot); below 0: not used.
struct MenuRegion {
    int32_t Frame = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    // Where the lit frame is drawn: Left/Top, or an extended region's own point.
    int32_t DrawX = 0, DrawY = 0;
    bool Extended = false;
    bool Holds(int32_t X, int32_t Y) const {
        return X >= Left && X <= Right && Y >= Top && Y <= Bottom;
    }
};

// One side's portrait grid of the gallery, filled column by column.
struct GalleryGridType {
    int32_t GridX = 0, GridY = 0, PerColumn = 0, ColumnSpacing = 0, RowSpacing = 0;
};

// The seven statistics of a gallery unit, in the order of their labels.
constexpr int GalleryStatCount = 7;
extern const std::array<const char*, GalleryStatCount> GalleryStatLabels;

struct GalleryUnitType {
    int32_t Portrait = 0; // frame of the gallery set
    // Attack, Shot, Defence, Defence against shots, Movement, Sight and Shooting range.
    std::array<int32_t, GalleryStatCount> Stats{};
    int32_t Price = 0;
    std::vector<std::string> AnimationNames;
    std::vector<int32_t> AnimationSets; // sprite-set indexes, -1 where registration failed
    std::vector<std::string> Description;
};

struct GalleryLayoutType {
    std::string SetName;
    int32_t Set = -1;
    std::array<GalleryGridType, 2> Grids{};
    int32_t AnimX = 0, AnimY = 0;
    int32_t DescX = 0, DescY = 0, DescSpacing = 0;
    // The description's box: its width in pixels and the lines it holds, two numbers at
    // the end of the gallery line. A description line wider than the box is wrapped, and
    // lines past the box's last are not drawn; 0 (a file without them) leaves the lines
    // as the file gives them and their number open.
    int32_t DescWidth = 0, DescLines = 0;
    int32_t StatsX = 0, StatsY = 0, PipOffsetX = 0, StatsSpacing = 0;
    int32_t PipFrame = 0; // a frame of screen 20's own set
};

// An entry of the battle list: a numbered battle of "Battle.dat", or (Number -1) a user
// battle of UserFolder.
struct BattleListType {
    int32_t Number = 0;
    std::string Name;
};

// Screen 6's list of battles (used with the battle selection).
struct BattleListLayoutType {
    int32_t ListX = 0, ListY = 0, VisibleRows = 0, RowHeight = 0, MaxChars = 0;
    int32_t ChosenX = 0, ChosenY = 0;
};

// Screen 19's briefing text (used with the battle loading).
struct BriefingLayoutType {
    int32_t TextX = 0, TextY = 0, MaxLines = 0, LineSpacing = 0, MaxChars = 0;
};

class TMenu {
public:
    TMenu();

    // Reads the definitions from DatFolder + FileName, registers every sprite set, places
    // every screen and resets the menu to screen 1. A missing or unreadable file raises
    // the data reader's EInOutError; lines missing at the end leave zeros and empty names.
    void LoadMenu(const std::string& FileName);
    // Switches to Screen (1..21), with a fade or at once; with Remember the current
    // screen becomes the target of Screen's back button. Brings the display back to the
    // menu size first.
    void ShowScreen(uint8_t Screen, bool Remember);
    void MenuTick();
    void DrawMenu(bool Full);
    // After the flip: the fade's brightness on the display's gamma ramp.
    void MenuFadeStep();

    void StartMenuMusic();
    void LoadMenuEffects();
    void PlayMenuSound(const std::string& Name);
    // Applies the music volume to the playing menu music.
    void ApplyMusicVolume();

    // Re-initialises the display in the mode given with the timer off around it, and
    // resets the sprite store to the new size. A mode the display refuses raises
    // EDisplayError after the previous mode has been restored.
    void SwitchDisplay(int32_t Width, int32_t Height, int32_t BitCount);

    // The battle list and its file names (UnitMenuBattles.cpp). BattleNameOf: the name of
    // the last entry with that number, empty when none.
    std::string BattleNameOf(int32_t Number) const;
    // "P" + the number in at least three digits + "s.dat" (battle 7: P007s.dat).
    static std::string BattleFileName(int32_t Number);
    // Advances the loading's progress display (screen 19) to Step, drawn and shown at once
    // while loading goes on; step 0 opens screen 19 and plays the battle's briefing.
    void SetLoadProgress(int32_t Step);

    // A gallery unit's description as the detail view draws it: wrapped to the box and
    // held to its lines (see GalleryLayoutType).
    std::vector<std::string> GalleryDescriptionLines(const GalleryUnitType& Unit) const;

    // The hot region of the current screen (1-based), 0 for none.
    int32_t HotRegion() const { return Hot; }
    // Region Number (1-based) of Screen; an empty region for any other number.
    const MenuRegion& Region(int Screen, int32_t Number) const;
    int32_t RegionCount(int Screen) const;

    uint8_t MenuScreen = 1;
    uint8_t NextScreen = 1;
    std::array<uint8_t, MenuScreenCount + 1> BackScreens{}; // index 1..21
    bool FullRedraw = true;
    uint16_t FadeLevel = FadeFull;
    bool FadingOut = false, FadingIn = false;

    // Sprite sets and background origins, index 1..21.
    std::array<std::string, MenuScreenCount + 1> ScreenSetNames;
    std::array<int32_t, MenuScreenCount + 1> ScreenSets{};
    std::array<int32_t, MenuScreenCount + 1> OriginX{}, OriginY{};
    std::array<std::vector<MenuRegion>, MenuScreenCount + 1> Regions;
    std::string CommonSetName, FontAName, FontBName;
    int32_t CommonSet = -1, MenuFontA = -1, MenuFontB = -1;

    // The four names of the first line.
    std::string MusicName, EffectSetName, ClickSound, BackSound;

    // Layout lines kept as read (X/Y positions shifted by their screen's origin).
    std::array<int32_t, 9> Screen3Layout{}; // list box X, Y, reference X, Y, text offset X, Y, rows, row height, name length
    BattleListLayoutType BattleListLayout;  // screen 6
    // Screen 7's four lines: 26, 6 and 10 numbers, then a sprite set and 9 numbers.
    std::array<int32_t, 26> Screen7LineA{};
    std::array<int32_t, 6> Screen7LineB{};
    std::array<int32_t, 10> Screen7LineC{};
    std::string Screen7SetName;
    int32_t Screen7Set = -1;
    std::array<int32_t, 9> Screen7LineD{};
    std::vector<MenuRegion> ProgressImages; // screen 19, frames of its set
    BriefingLayoutType BriefingLayout;      // screen 19
    GalleryLayoutType Gallery;              // screen 20
    std::array<std::vector<GalleryUnitType>, 2> GalleryUnits;

    // Gallery state: overview or the detail view of one unit with its animation.
    bool GalleryDetail = false;
    int32_t GallerySide = 0, GalleryUnit = 0;
    int32_t AnimationFrame = 0, AnimationChoice = 0;

    // Battle selection (screen 6) and loading (screen 19).
    uint8_t View = 0; // which of screen 6's two backgrounds
    bool ListOpen = false;
    int32_t ListTop = 0, SelectedBattle = -1;
    uint8_t BattleKind = 2; // 2 chosen on screen 6, 3 the next battle of a campaign
    int32_t LoadStep = 0;
    std::vector<BattleListType> BattleList;
    // Why the last battle chosen could not be loaded, shown on the menu until the next
    // click; empty when it loaded.
    std::vector<std::string> LoadError;
    // A battle that cannot be loaded: the reason (naming the file that failed; the battle
    // file when it names none) goes to the error log after LogText, and Headline with the
    // reason (a path shown from the game's folder) becomes LoadError.
    void ReportLoadError(const std::string& Headline, const std::string& LogText,
                         const std::exception& Error);

private:
    void ResetState();
    void PlaceScreens();
    bool RegionCounts(int Screen, int32_t Number) const;
    int32_t FindHotRegion() const;
    void GalleryAnimationStep();

    // Actions (UnitMenuScreens.cpp).
    void Click(int32_t Number);
    void KeyPressed(uint16_t Key);
    void MainMenuClick(int32_t Number);
    void GameMenuClick(int32_t Number);
    void GraphicsOptionsClick(int32_t Number);
    void SoundOptionsClick(int32_t Number);
    void GalleryClick(int32_t Number);
    void ReturnToBattle();
    void ApplyBitCount(int32_t BitCount);
    void ChangeMusicVolume(int32_t Step);
    void ChangeSoundVolume(int32_t Step);
    void OpenGalleryDetail(int32_t Side, int32_t Unit);
    void SelectGallerySide(int32_t Side);
    // The portrait under the mouse in the gallery's overview; false when none.
    bool PortraitAt(int32_t X, int32_t Y, int32_t& Side, int32_t& Unit) const;

    // Hooks of the screens that come with the battle selection and loading and with the
    // network lobby: their data is read and kept, their behaviour is added there.
    void OpenBattleSelection();
    void BuildBattleList();
    void BattleSelectionClick(int32_t Number);
    void LoadingScreenClick(int32_t Number);
    bool LoadingComplete() const;
    void StartLoading();
    void ScrollBattleList(int32_t Step);
    void DrawBattleSelection();
    void DrawLoadingScreen();
    void DrawLoadError();
    void NetworkScreenClick(int32_t Number);
    void NetworkScreenKey(uint16_t Key);
    // Marks the battlefield's ground and map for a full redraw when the battle resumes.
    void MarkBattlefieldForRedraw();
    // Applies the effect volume to the battle's ambience track while a battle runs.
    void ApplyAmbienceVolume();

    // Drawing (UnitMenuDraw.cpp).
    void DrawLitFrame(int Screen, int32_t Number);
    void DrawStateMarkers();
    void DrawGallery();
    void DrawGalleryDetail();

    int32_t Hot = 0;
    // The flip alternates between two display surfaces, so what one draw presents must
    // reach both: a full redraw is presented whole again on the first draw onto the other
    // surface, and every draw presents the rectangles of the draw before it as well (where
    // a lit button or the cursor was, the other surface still shows them).
    bool PresentAllAgain = false;
    const TDirectDrawSurface* FullSurface = nullptr;
    struct TRect {
        int32_t X, Y, Width, Height;
    };
    std::vector<TRect> PreviousRects;
};

extern TMenu Menu;
