// The menu object: "Menu.dat" with the layout of all 21 screens, screen switching with its
// fade, the per-tick logic, the display switches of the menu and the menu's sounds.
//
// Grammar of "Menu.dat" (a scrambled data file in DatFolder; lines trimmed; empty lines,
// lines starting with "!" and lines before "[MENU]" ignored; markers upper-cased; fields
// split at commas; numbers decimal, a malformed one reads as 0):
//   [MENU]
//   music name, effect-set name, click sound, back sound
//   common set, MenuFontB, MenuFontA
//   21 screen lines: the screen's set, then its regions as Frame, X, Y (X, Y relative to
//     the background); an extended region (screens 2 and 6, regions 1 and 2) is Frame,
//     draw X, draw Y (display pixels), Left, Top, Right, Bottom. Further lines follow the
//     screen lines of screens 3, 5, 6, 7, 19 and 20 (ScreenRegionCounts and the readers
//     below); screen 20 is followed by its gallery line and the two sides' unit lists:
//       M; then per unit: portrait, 7 statistics, price, K, K animation sets; L; L lines.
//   [END]
#include "menu/UnitMenu.h"

#include "data/UnitCrypt.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "data/UnitUtils.h"
#include "media/UnitSound.h"
#include "platform/DXDraw.h"
#include "platform/DXTimer.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <limits>

TMenu Menu;

const std::array<const char*, GalleryStatCount> GalleryStatLabels = {
    "Attack", "Shot", "Defence", "Defence against shots", "Movement range", "Sight range",
    "Shooting range"};

namespace {

// Regions on each screen's own line (index 1..21); screen 5 has 17 more on three lines.
constexpr std::array<int, MenuScreenCount + 1> ScreenRegionCounts = {
    0, 7, 8, 11, 14, 12, 13, 3, 3, 2, 5, 12, 2, 3, 2, 2, 5, 12, 2, 2, 3, 0};
constexpr int ExtendedRegions = 2; // regions 1 and 2 of screens 2 and 6

// Screens that appear at once instead of fading (besides the cases of ShowScreen).
bool ImmediateScreen(uint8_t Screen) {
    switch (Screen) {
    case 8: case 9: case 10: case 13: case 14: case 15: case 16: return true;
    default: return false;
    }
}




// The lines of the [MENU] section, one meaningful line at a time; once the section or
// the file has ended every further line is empty.
class TSectionReader {
public:
    explicit TSectionReader(const std::string& Path) {
        OpenDataFile(Path);
        std::string line;
        while (true) {
            NextDataLine(line);
            if (DataFileEnd()) {
                Ended = true;
                return;
            }
            line = TrimLine(line);
            if (!line.empty() && line[0] != '!' && UpperText(line) == "[MENU]") return;
        }
    }
    std::string Next() {
        std::string line;
        while (!Ended) {
            NextDataLine(line);
            if (DataFileEnd()) break;
            line = TrimLine(line);
            if (line.empty() || line[0] == '!') continue;
            if (UpperText(line) == "[END]") break;
            return line;
        }
        Ended = true;
        return {};
    }
    bool Ended = false;
};

// The fields of one line, through the game's tokenizer, with a count of the fields the
// line still holds so that a count read from the file never runs past them.
class TFieldLine {
public:
    explicit TFieldLine(const std::string& Line)
        : Remaining(Line.empty() ? 0 : int32_t(std::count(Line.begin(), Line.end(), ',')) + 1) {
        SetFieldLine(Line);
    }
    std::string Text() {
        if (Remaining > 0) --Remaining;
        return NextField(false);
    }
    int32_t Number() { return FieldInt(Text()); }
    template <size_t N> void Numbers(std::array<int32_t, N>& Out) {
        for (int32_t& v : Out) v = Number();
    }
    MenuRegion Region(bool Extended) {
        MenuRegion r;
        r.Frame = Number();
        r.Extended = Extended;
        if (Extended) {
            r.DrawX = Number();
            r.DrawY = Number();
            r.Left = Number();
            r.Top = Number();
            r.Right = Number();
            r.Bottom = Number();
        } else {
            r.Left = Number();
            r.Top = Number();
        }
        return r;
    }
    int32_t Remaining;
};

// A count read from the file, held to what can follow (never below 0).
int32_t Bounded(int32_t Count, int32_t Most) { return std::clamp(Count, 0, std::max(Most, 0)); }

void ReadUnitList(TSectionReader& In, std::vector<GalleryUnitType>& Units) {
    int32_t count = Bounded(TFieldLine(In.Next()).Number(), std::numeric_limits<int32_t>::max());
    for (int32_t i = 0; i < count && !In.Ended; ++i) {
        GalleryUnitType unit;
        TFieldLine f(In.Next());
        unit.Portrait = f.Number();
        for (int32_t& s : unit.Stats) s = f.Number();
        unit.Price = f.Number();
        int32_t k = f.Number();
        k = Bounded(k, f.Remaining);
        for (int32_t a = 0; a < k; ++a) unit.AnimationNames.push_back(f.Text());
        int32_t lines = TFieldLine(In.Next()).Number();
        for (int32_t l = 0; l < lines && !In.Ended; ++l) {
            std::string text = In.Next();
            if (In.Ended) break;
            unit.Description.push_back(text);
        }
        Units.push_back(std::move(unit));
    }
}

} // namespace

TMenu::TMenu() {
    ScreenSets.fill(-1);
    ResetState();
}

void TMenu::ResetState() {
    MenuScreen = NextScreen = 1;
    for (int i = 0; i <= MenuScreenCount; ++i) BackScreens[size_t(i)] = uint8_t(i);
    FullRedraw = true;
    PresentAllAgain = false;
    FullSurface = nullptr;
    PreviousRects.clear();
    FadingOut = FadingIn = false;
    FadeLevel = FadeFull;
    Hot = 0;
    GalleryDetail = false;
    GallerySide = GalleryUnit = 0;
    AnimationFrame = AnimationChoice = 0;
    View = 0;
    ListOpen = false;
    ListTop = 0;
    SelectedBattle = -1;
    LoadStep = 0;
}

void TMenu::LoadMenu(const std::string& FileName) {
    TSectionReader in(DatFolder + FileName);
    *this = TMenu();

    // The sounds, then the shared sets (the second name is MenuFontB, the third MenuFontA).
    {
        TFieldLine f(in.Next());
        MusicName = f.Text();
        EffectSetName = f.Text();
        ClickSound = f.Text();
        BackSound = f.Text();
    }
    {
        TFieldLine f(in.Next());
        CommonSetName = f.Text();
        FontBName = f.Text();
        FontAName = f.Text();
    }

    for (int screen = 1; screen <= MenuScreenCount; ++screen) {
        std::vector<MenuRegion>& regions = Regions[size_t(screen)];
        {
            TFieldLine f(in.Next());
            ScreenSetNames[size_t(screen)] = f.Text();
            const bool extended = screen == 2 || screen == 6;
            for (int r = 0; r < ScreenRegionCounts[size_t(screen)]; ++r)
                regions.push_back(f.Region(extended && r < ExtendedRegions));
        }
        switch (screen) {
        case 3: {
            TFieldLine f(in.Next());
            f.Numbers(Screen3Layout);
            break;
        }
        case 5:
            for (int count : {8, 8, 1}) {
                TFieldLine f(in.Next());
                for (int r = 0; r < count; ++r) regions.push_back(f.Region(false));
            }
            break;
        case 6: {
            TFieldLine f(in.Next());
            BattleListLayout.ListX = f.Number();
            BattleListLayout.ListY = f.Number();
            BattleListLayout.VisibleRows = f.Number();
            BattleListLayout.RowHeight = f.Number();
            BattleListLayout.MaxChars = f.Number();
            BattleListLayout.ChosenX = f.Number();
            BattleListLayout.ChosenY = f.Number();
            break;
        }
        case 7: {
            TFieldLine a(in.Next());
            a.Numbers(Screen7LineA);
            TFieldLine b(in.Next());
            b.Numbers(Screen7LineB);
            TFieldLine c(in.Next());
            c.Numbers(Screen7LineC);
            TFieldLine d(in.Next());
            Screen7SetName = d.Text();
            d.Numbers(Screen7LineD);
            break;
        }
        case 19: {
            TFieldLine p(in.Next());
            int32_t count = p.Number();
            count = Bounded(count, p.Remaining / 3);
            for (int32_t i = 0; i < count; ++i) ProgressImages.push_back(p.Region(false));
            TFieldLine b(in.Next());
            BriefingLayout.TextX = b.Number();
            BriefingLayout.TextY = b.Number();
            BriefingLayout.MaxLines = b.Number();
            BriefingLayout.LineSpacing = b.Number();
            BriefingLayout.MaxChars = b.Number();
            break;
        }
        case 20: {
            TFieldLine g(in.Next());
            Gallery.SetName = g.Text();
            for (GalleryGridType& grid : Gallery.Grids) {
                grid.GridX = g.Number();
                grid.GridY = g.Number();
                grid.PerColumn = g.Number();
                grid.ColumnSpacing = g.Number();
                grid.RowSpacing = g.Number();
            }
            Gallery.AnimX = g.Number();
            Gallery.AnimY = g.Number();
            Gallery.DescX = g.Number();
            Gallery.DescY = g.Number();
            Gallery.DescSpacing = g.Number();
            Gallery.StatsX = g.Number();
            Gallery.StatsY = g.Number();
            Gallery.PipOffsetX = g.Number();
            Gallery.StatsSpacing = g.Number();
            Gallery.PipFrame = g.Number();
            Gallery.DescWidth = g.Number();
            Gallery.DescLines = g.Number();
            for (std::vector<GalleryUnitType>& units : GalleryUnits) ReadUnitList(in, units);
            break;
        }
        default: break;
        }
    }

    PlaceScreens();
    BuildBattleList();
}

// Registers every set (an empty name registers nothing) and moves each screen's regions
// and layout positions by the origin that centres its background on the menu display.
void TMenu::PlaceScreens() {
    auto add = [](const std::string& name, bool keepAndLoad) {
        return name.empty() ? -1 : Photo.AddPhotoSet(name, keepAndLoad, !keepAndLoad);
    };
    CommonSet = add(CommonSetName, true);
    MenuFontB = add(FontBName, true);
    MenuFontA = add(FontAName, true);
    for (int s = 1; s <= MenuScreenCount; ++s) ScreenSets[size_t(s)] = add(ScreenSetNames[size_t(s)], false);
    Gallery.Set = add(Gallery.SetName, false);
    Screen7Set = add(Screen7SetName, false);
    for (std::vector<GalleryUnitType>& units : GalleryUnits)
        for (GalleryUnitType& unit : units) {
            unit.AnimationSets.clear();
            for (const std::string& name : unit.AnimationNames) unit.AnimationSets.push_back(add(name, false));
        }

    for (int s = 1; s <= MenuScreenCount; ++s) {
        const int32_t set = ScreenSets[size_t(s)];
        const FrameInfo background = Photo.GetFrameInfo(set, 0);
        const int32_t ox = (MenuDisplayWidth - background.Width) / 2;
        const int32_t oy = (MenuDisplayHeight - background.Height) / 2;
        OriginX[size_t(s)] = ox;
        OriginY[size_t(s)] = oy;
        auto place = [&](MenuRegion& r) {
            r.Left = Saturate(int64_t(r.Left) + ox);
            r.Top = Saturate(int64_t(r.Top) + oy);
            if (r.Extended) return; // drawn where the file puts it, Right and Bottom the file's
            const FrameInfo lit = Photo.GetFrameInfo(set, r.Frame);
            r.Right = Saturate(int64_t(r.Left) + lit.Width - 1);
            r.Bottom = Saturate(int64_t(r.Top) + lit.Height - 1);
            r.DrawX = r.Left;
            r.DrawY = r.Top;
        };
        for (MenuRegion& r : Regions[size_t(s)]) place(r);
        auto shiftX = [ox](int32_t& v) { v = Saturate(int64_t(v) + ox); };
        auto shiftY = [oy](int32_t& v) { v = Saturate(int64_t(v) + oy); };
        switch (s) {
        case 3:
            shiftX(Screen3Layout[0]);
            shiftY(Screen3Layout[1]);
            shiftX(Screen3Layout[2]);
            shiftY(Screen3Layout[3]);
            break;
        case 6:
            shiftX(BattleListLayout.ListX);
            shiftY(BattleListLayout.ListY);
            shiftX(BattleListLayout.ChosenX);
            shiftY(BattleListLayout.ChosenY);
            break;
        case 19:
            for (MenuRegion& r : ProgressImages) place(r);
            shiftX(BriefingLayout.TextX);
            shiftY(BriefingLayout.TextY);
            break;
        case 20:
            for (GalleryGridType& grid : Gallery.Grids) {
                shiftX(grid.GridX);
                shiftY(grid.GridY);
            }
            shiftX(Gallery.AnimX);
            shiftY(Gallery.AnimY);
            shiftX(Gallery.DescX);
            shiftY(Gallery.DescY);
            shiftX(Gallery.StatsX);
            shiftY(Gallery.StatsY);
            break;
        default: break; // screen 7's numbers have no known positions; kept as read
        }
    }
}

const MenuRegion& TMenu::Region(int Screen, int32_t Number) const {
    static const MenuRegion none{-1};
    if (Screen < 1 || Screen > MenuScreenCount) return none;
    const std::vector<MenuRegion>& regions = Regions[size_t(Screen)];
    if (Number < 1 || size_t(Number) > regions.size()) return none;
    return regions[size_t(Number) - 1];
}

int32_t TMenu::RegionCount(int Screen) const {
    if (Screen < 1 || Screen > MenuScreenCount) return 0;
    return int32_t(Regions[size_t(Screen)].size());
}

// ---- switching screens -----------------------------------------------------------------

void TMenu::SwitchDisplay(int32_t Width, int32_t Height, int32_t BitCount) {
    if (!DXDraw) return;
    if (DXTimer) DXTimer->SetEnabled(false);
    const TDXDraw::TDisplayMode previous = DXDraw->Display;
    ModeChanging = true;
    DXDraw->Display.Width = Width;
    DXDraw->Display.Height = Height;
    DXDraw->Display.BitCount = BitCount;
    try {
        DXDraw->Initialize();
    } catch (const EDisplayError&) {
        // The game stays playable in the mode it had.
        DXDraw->Display = previous;
        try {
            DXDraw->Initialize();
        } catch (const EDisplayError&) {
        }
        ModeChanging = false;
        Photo.ResetScreen();
        FullRedraw = true;
        if (DXTimer) DXTimer->SetEnabled(true);
        throw;
    }
    ModeChanging = false;
    Photo.ResetScreen();
    if (DXTimer) DXTimer->SetEnabled(true);
}

void TMenu::ShowScreen(uint8_t Screen, bool Remember) {
    if (Screen < 1 || Screen > MenuScreenCount) return;

    // 1. Back to the menu's display size, shown black on both surfaces.
    if (DXDraw && (!DXDraw->Initialized() || DXDraw->Width() != MenuDisplayWidth)) {
        SwitchDisplay(MenuDisplayWidth, MenuDisplayHeight, DXDraw->Display.BitCount);
        Photo.ClearRecords();
        Photo.ClearScreen();
        Photo.PresentAll();
        DXDraw->Flip();
        Photo.PresentAll();
        DXDraw->Flip();
    }

    // 2. and 3.
    if (Remember) BackScreens[Screen] = MenuScreen;
    NextScreen = Screen;
    FullRedraw = true;

    // 4. At once, or with a fade-out whose end shows the new screen.
    if (Screen != MenuScreen) {
        const bool immediate = ImmediateScreen(Screen) || (Screen == 1 && BattleRunning) ||
                               (Screen == 7 && MenuScreen != 1);
        if (immediate) {
            MenuScreen = Screen;
            FadingOut = false;
            FadingIn = true;
            Hot = 0;
        } else {
            if (Screen == 20) GalleryDetail = false;
            FadingOut = true;
        }
    }

    // 5.
    FadeLevel = FadeFull;
    MouseButton = 0;
    ShortClick = 0;
    KeyCode = 0;

    // 6. The game menu over a running battle comes at once, unless it is reached from the
    // options screens.
    if (Screen == 3 && BattleRunning && MenuScreen != 4 && MenuScreen != 5) {
        if (MenuScreen != 3) Hot = 0;
        MenuScreen = 3;
        FadingOut = false;
        FadingIn = true;
    }
}

// ---- the tick --------------------------------------------------------------------------

bool TMenu::RegionCounts(int Screen, int32_t Number) const {
    switch (Screen) {
    case 3:
        if (Number == 3) return BattleRunning;
        if (Number == 4) return BattleRunning && !NetGameRunning;
        return Number < 6 || Number > 10;
    case 6: // the list's rows and arrows while it is open, the rest while it is closed
        if (Number <= 7) return !ListOpen;
        if (Number >= 9 && Number <= 11) return ListOpen;
        return true;
    case 19: return LoadingComplete();
    default: return true;
    }
}

int32_t TMenu::FindHotRegion() const {
    const int screen = MenuScreen;
    const int32_t count = RegionCount(screen);
    for (int32_t n = 1; n <= count; ++n) {
        const MenuRegion& r = Region(screen, n);
        // A button needs a lit frame (above 0); the battle list's rows (screen 6, region 9)
        // have none of their own, so frame 0 makes them hot as well.
        const int32_t lowest = screen == 6 && n == 9 ? 0 : 1;
        if (r.Frame >= lowest && r.Holds(MouseX, MouseY) && RegionCounts(screen, n)) return n;
    }
    return 0;
}

void TMenu::GalleryAnimationStep() {
    if (MenuScreen != 20 || !GalleryDetail) return;
    const std::vector<GalleryUnitType>& units = GalleryUnits[size_t(GallerySide & 1)];
    if (GalleryUnit < 0 || size_t(GalleryUnit) >= units.size()) return;
    const std::vector<int32_t>& sets = units[size_t(GalleryUnit)].AnimationSets;
    if (sets.empty()) return;
    if (AnimationChoice < 0 || size_t(AnimationChoice) >= sets.size()) AnimationChoice = 0;
    if (++AnimationFrame > Photo.GetFrameHigh(sets[size_t(AnimationChoice)])) {
        AnimationFrame = 0;
        AnimationChoice = Random(int32_t(sets.size()));
    }
}

void TMenu::MenuTick() {
    const bool wasFadingOut = FadingOut;

    // 1. The fade; the end of a fade-out shows the next screen.
    if (FadingOut) {
        FadeLevel = FadeLevel > FadeStep ? uint16_t(FadeLevel - FadeStep) : uint16_t(0);
        if (FadeLevel == 0) {
            FadingOut = false;
            FadingIn = true;
            MenuScreen = NextScreen;
            FullRedraw = true;
            Hot = 0;
        }
    } else if (FadingIn) {
        FadeLevel = uint16_t(std::min<int>(FadeLevel + FadeStep, FadeFull));
        if (FadeLevel >= FadeFull) FadingIn = false;
    }

    // 2. A click or key during a fade-out is dropped, also on the tick that ends it: it
    // was meant for the screen that went away.
    if (wasFadingOut) {
        MouseButton = 0;
        ShortClick = 0;
        KeyCode = 0;
        if (FadingOut) return;
    }

    // 3. Hover.
    Hot = FindHotRegion();
    GalleryAnimationStep();

    // 4. Clicks: the quit screen takes any button, every other screen the left one. A
    // click already released counts as well.
    const uint8_t button = MouseButton != 0 ? MouseButton : ShortClick;
    ShortClick = 0;
    if (button != 0) {
        MouseButton = 0;
        LoadError.clear(); // a loading failure stays on screen until the next click
        if (MenuScreen == 21 || button == 1) Click(Hot);
    }

    // 5. Keys.
    if (KeyCode != 0 && GameState == gsMenu) {
        const uint16_t key = KeyCode;
        KeyCode = 0;
        KeyPressed(key);
    }
}

void TMenu::MenuFadeStep() {
    if (FadingOut || FadingIn) {
        TGammaRamp ramp;
        Photo.ScaleGamma(FadeLevel, ramp);
        Photo.SetGamma(ramp);
    } else {
        Photo.RestoreGamma();
    }
}

// ---- sounds ----------------------------------------------------------------------------

void TMenu::StartMenuMusic() {
    Sound.StopAllMusic();
    Sound.PlayMusic(MusicName.empty() ? "Music:Menu" : MusicName, 0, 0);
}

void TMenu::LoadMenuEffects() { Sound.LoadEffectSet(EffectSetName); }

void TMenu::PlayMenuSound(const std::string& Name) {
    Sound.PlayEffect(Sound.FindEffect(Name), 0, true, false, true, 0);
}

void TMenu::ApplyMusicVolume() {
    Sound.SetMusicLevel(MusicName.empty() ? "Music:Menu" : MusicName, 0, 0);
}
