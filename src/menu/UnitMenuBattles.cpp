// The battle selection (screen 6) and the loading of the chosen battle (screen 19): the
// battle list from "Battle.dat" and the user's own battles, the file names of battles,
// the buttons of both screens, the progress display, and what they draw.
//
// Grammar of "Battle.dat" (a scrambled data file in DatFolder, no section markers; lines
// trimmed; empty lines and lines starting with "!" skipped):
//   Number, Name          the battle's number (decimal, malformed reads as 0), its name
// A user battle is a file NAME.map in UserFolder with NAME.dat beside it.
#include "menu/UnitMenu.h"

#include "battlefield/UnitGround.h"
#include "control/UnitControl.h"
#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "media/UnitMovie.h"
#include "media/UnitSound.h"
#include "menu/UnitMenuHooks.h"
#include "platform/DXDraw.h"
#include "sprites/UnitPhoto.h"
#include "sprites/UnitUtilsText.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

constexpr int32_t RowMarkFrame = 2;    // of the common set: the mark before the selected row
constexpr int32_t RowMarkOffsetX = 14; // the mark stands this far left of the row's text
constexpr int32_t ErrorTextY = 446;    // a loading failure's lines off the battle list
constexpr int32_t ErrorLineSpacing = 16;

bool EndsWithMap(const std::string& Name) {
    return Name.size() > 4 && UpperText(Name.substr(Name.size() - 4)) == ".MAP";
}

// The user battles of UserFolder by name (the directory's own order is not stable from
// one system to the next).
std::vector<std::string> UserBattleNames() {
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path folder = FindFile(UserFolder);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string file = it->path().filename().string();
        if (!EndsWithMap(file)) continue;
        const std::string name = file.substr(0, file.size() - 4);
        if (FileExists(UserFolder + name + ".dat")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// ---- the battle list -------------------------------------------------------------------

void TMenu::BuildBattleList() {
    BattleList.clear();
    OpenDataFile(DatFolder + "Battle.dat"); // a missing list stops the start-up
    std::string raw;
    for (;;) {
        NextDataLine(raw);
        if (DataFileEnd()) break;
        const std::string line = TrimLine(raw);
        if (line.empty() || line[0] == '!') continue;
        SetFieldLine(line);
        BattleListType entry;
        entry.Number = FieldInt(NextField(false));
        entry.Name = NextField(false);
        BattleList.push_back(std::move(entry));
    }
    for (std::string& name : UserBattleNames())
        BattleList.push_back({-1, std::move(name)});
}

std::string TMenu::BattleNameOf(int32_t Number) const {
    for (auto it = BattleList.rbegin(); it != BattleList.rend(); ++it)
        if (it->Number == Number) return it->Name;
    return {};
}

std::string TMenu::BattleFileName(int32_t Number) {
    const std::string digits = std::to_string(Number);
    const std::string zeros(digits.size() < 3 ? 3 - digits.size() : 0, '0');
    return "P" + zeros + digits + "s.dat";
}

// ---- screen 6: the battle selection ----------------------------------------------------

// Screen 1's "New battle": the battle list's first entry chosen, the list closed, and
// screen 6 opened remembering the main menu.
void TMenu::OpenBattleSelection() {
    SelectedBattle = 0;
    ListOpen = false;
    ListTop = 0;
    ShowScreen(6, true);
}

void TMenu::ScrollBattleList(int32_t Step) {
    const int64_t rows = std::max(BattleListLayout.VisibleRows, 0);
    if (Step < 0 && ListTop > 0) --ListTop;
    if (Step > 0 && ListTop + rows < int64_t(BattleList.size())) ++ListTop;
    // Held, the button scrolls on by a row a tick; a click already released does not.
    if (!ButtonUp) MouseButton = 1;
}

void TMenu::BattleSelectionClick(int32_t Number) {
    switch (Number) {
    case 1:
        View = 0;
        FullRedraw = true;
        break;
    case 3:
    case 4:
    case 5:
        PlayMenuSound(ClickSound);
        Difficulty = uint8_t(Number - 3);
        break;
    case 6:
    case 7:
        PlayMenuSound(ClickSound);
        GameMode = uint8_t(Number - 6);
        break;
    case 8:
        PlayMenuSound(ClickSound);
        ListOpen = !ListOpen;
        break;
    case 9: {
        // The row under the mouse, counted from the list's top row.
        const BattleListLayoutType& l = BattleListLayout;
        if (l.RowHeight <= 0 || MouseX < l.ListX || MouseY < l.ListY) break;
        const int64_t row = (int64_t(MouseY) - l.ListY) / l.RowHeight;
        const int64_t index = ListTop + row;
        if (row >= l.VisibleRows || index >= int64_t(BattleList.size())) break;
        PlayMenuSound(ClickSound);
        SelectedBattle = int32_t(index);
        ListOpen = false;
        break;
    }
    case 10:
        ScrollBattleList(-1);
        break;
    case 11:
        ScrollBattleList(+1);
        break;
    case 12:
        if (View == 0 && SelectedBattle >= 0 && size_t(SelectedBattle) < BattleList.size())
            StartLoading();
        break;
    case 13:
        PlayMenuSound(BackSound);
        ShowScreen(BackScreens[6], false);
        break;
    default:
        break;
    }
}

void TMenu::StartLoading() {
    PlayMenuSound(ClickSound);
    // A new game: nothing of an earlier one (an army carried from a campaign) joins it.
    WorldResetBattle(TResetScope::Game);
    UserBattle = false;
    NetGameRunning = false;
    Sound.StopAllMusic();
    CampaignSide = 0;
    Treasury = 0;

    const BattleListType entry = BattleList[size_t(SelectedBattle)];
    BattleNumber = entry.Number;
    if (BattleNumber < 0) {
        UserBattle = true;
        BattleName = entry.Name + ".map";
        BattleFile = entry.Name + ".dat";
    } else {
        BattleName = BattleNameOf(BattleNumber);
        BattleFile = BattleFileName(BattleNumber);
    }

    BattleKind = 2;
    try {
        WorldLoadBattle(BattleFile);
        WorldLoadBattleMap(MapFile);
    } catch (const std::exception& e) {
        // The battle stays unplayable: back to the list, with the reason in the log and
        // on the screen.
        ReportLoadError("The battle cannot be loaded.", "the battle cannot be loaded: ", e);
        Sound.StopSlideSound();
        GameState = gsMenu;
        ShowScreen(6, false);
        StartMenuMusic();
    }
    MouseButton = 0;
    ShortClick = 0;
}

void TMenu::ReportLoadError(const std::string& Headline, const std::string& LogText,
                            const std::exception& Error) {
    // The loaders name the file that failed; a reason that names none is the battle's (an
    // empty map file name, before the battle file has named one, names nothing).
    std::string reason = Error.what();
    if (reason.find(BattleFile) == std::string::npos &&
        (MapFile.empty() || reason.find(MapFile) == std::string::npos))
        reason = BattleFile + ": " + reason;
    LogLoadingError(LogText + reason);
    // The reason names a path below the game's folder; the screen shows it from there.
    if (reason.rfind(ExeFolder, 0) == 0) reason.erase(0, ExeFolder.size());
    LoadError = {Headline, reason};
}

// ---- screen 19: loading and briefing ---------------------------------------------------

bool TMenu::LoadingComplete() const {
    return LoadStep >= int32_t(ProgressImages.size()) - 1;
}

void TMenu::SetLoadProgress(int32_t Step) {
    const int32_t last = std::max(int32_t(ProgressImages.size()) - 1, 0);
    LoadStep = std::clamp(Step, 0, last);
    if (Step == 0) {
        // Screen 19 at once, without a fade: the timer does not run while loading.
        GameState = gsMenu;
        ShowScreen(19, false);
        MenuScreen = NextScreen = 19;
        FadingOut = FadingIn = false;
        FadeLevel = FadeFull;
        Hot = 0;
        Photo.RestoreGamma();
        LoadError.clear();
        try {
            Sound.PlaySlideSound(BattleFile.size() > 4 ? BattleFile.substr(0, BattleFile.size() - 4)
                                                       : "",
                                 0, false, true, 0);
        } catch (const EInOutError&) {
            // A briefing wave that cannot be read leaves the briefing silent.
            LogLoadingError("the briefing of " + BattleFile + " cannot be played");
        }
    }
    FullRedraw = true;
    // Until the last step the progress is shown from here; then the loop takes over.
    if (LoadStep < last && DXDraw) {
        DrawMenu(true);
        DXDraw->Flip();
        MenuFadeStep();
        Photo.PresentDirty();
    }
}

void TMenu::LoadingScreenClick(int32_t Number) {
    if (!LoadingComplete()) return;
    switch (Number) {
    case 1:
        Sound.StopSlideSound();
        PlayMenuSound(ClickSound);
        if (BattleKind == 3) {
            // The next battle of a campaign begins at once, without an intro.
            CurrentSide = CampaignSide == 0 ? 1 : 2;
            WorldBeginBattle();
        } else {
            // The battle's intro; the battle begins when it ends (MoviePurpose 3).
            MoviePlayer.PlayMovie(CampaignText, 0, 3);
        }
        break;
    case 2:
        Sound.StopSlideSound();
        PlayMenuSound(BackSound);
        ShowScreen(1, false);
        GameState = gsMenu;
        StartMenuMusic(); // loading stopped it
        break;
    default:
        break;
    }
}

// ---- drawing ---------------------------------------------------------------------------

void TMenu::DrawBattleSelection() {
    if (Difficulty <= 2) DrawLitFrame(6, 3 + Difficulty);
    if (GameMode <= 1) DrawLitFrame(6, 6 + GameMode);

    const BattleListLayoutType& l = BattleListLayout;
    const int32_t chars = std::max(l.MaxChars, 0);
    if (ListOpen) {
        for (int64_t row = 0; row < l.VisibleRows; ++row) {
            const int64_t index = ListTop + row;
            if (index < 0 || index >= int64_t(BattleList.size())) break;
            const int32_t y = Saturate(l.ListY + row * l.RowHeight);
            const std::string& name = BattleList[size_t(index)].Name;
            if (index == SelectedBattle)
                Photo.DrawFrame(Saturate(int64_t(l.ListX) - RowMarkOffsetX), y, false, dmMasked,
                                CommonSet, RowMarkFrame);
            DrawText(name, MenuFontA, l.ListX, 0, chars, y);
        }
    }
    if (SelectedBattle >= 0 && size_t(SelectedBattle) < BattleList.size())
        DrawText(BattleList[size_t(SelectedBattle)].Name, MenuFontB, l.ChosenX, 0, chars,
                 l.ChosenY);
}

void TMenu::DrawLoadingScreen() {
    const int32_t set = ScreenSets[19];
    for (int32_t i = 0; i <= LoadStep && size_t(i) < ProgressImages.size(); ++i) {
        const MenuRegion& r = ProgressImages[size_t(i)];
        Photo.DrawFrame(r.DrawX, r.DrawY, false, dmOpaque, set, r.Frame);
    }
    const BriefingLayoutType& b = BriefingLayout;
    const int32_t lines = std::min(Ground.GetDescriptionCount(), b.MaxLines);
    for (int32_t i = 0; i < lines; ++i)
        DrawText(Ground.GetDescriptionLine(i), MenuFontA, b.TextX, 0, std::max(b.MaxChars, 0),
                 Saturate(b.TextY + int64_t(i) * b.LineSpacing));
}

void TMenu::DrawLoadError() {
    if (LoadError.empty()) return;
    // On the battle list the message fills the closed list's dark panel, line by line;
    // elsewhere it stands at the foot of the screen.
    const BattleListLayoutType& l = BattleListLayout;
    const MenuRegion& panel = Region(6, 9);
    const bool inList = MenuScreen == 6 && !ListOpen && panel.Frame >= 0 && l.RowHeight > 0 &&
                        panel.Right > l.ListX;
    const int32_t width = inList ? panel.Right - l.ListX - 4 : MenuDisplayWidth - 20;
    const int32_t rows = inList ? std::max(l.VisibleRows, 1) : 3;
    std::vector<std::string> lines;
    for (const std::string& text : LoadError)
        for (std::string& line : WrapText(text, MenuFontA, width))
            lines.push_back(std::move(line));
    if (lines.size() > size_t(rows)) lines.resize(size_t(rows));
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string text = FitWidth(lines[i], MenuFontA, width);
        if (inList)
            DrawText(text, MenuFontA, l.ListX, 0, int32_t(text.size()),
                     Saturate(l.ListY + int64_t(i) * l.RowHeight));
        else
            DrawText(text, MenuFontA, MenuDisplayWidth / 2, 1, int32_t(text.size()),
                     ErrorTextY + int32_t(i) * ErrorLineSpacing);
    }
}
