// The battle selection and the loading screen: the battle list from "Battle.dat" and the
// user folder, the battle file names, screen 6's buttons (list, rows, scrolling held per
// tick, difficulty, game mode, start only with a selection, back), a battle that cannot be
// loaded, and screen 19's progress, briefing and buttons.
#include "MenuFixture.h"

#include "battlefield/UnitGround.h"
#include "data/UnitErrors.h"

using namespace menufixture;

namespace {

class BattleMenuTest : public MenuTest {
protected:
    void WriteBattles(const std::vector<std::string>& lines) {
        WriteDataFile(DatFolder + "Battle.dat", lines);
        ResetDataReader();
    }
    static std::vector<std::string> Numbered(int count) {
        std::vector<std::string> lines;
        for (int n = 1; n <= count; ++n)
            lines.push_back(std::to_string(n) + ", Battle " + std::to_string(n));
        return lines;
    }
    // The fixture's menu with screen 6 showing that many rows, its two backgrounds
    // without hit rectangles (as the game's own have them, so they never take a click).
    // The list's layout line may be given, else that many rows of the fixture's.
    void LoadBattleMenu(int rows = 13, const std::string& layout = "") {
        std::vector<std::string> lines = MenuLines();
        const size_t screen = ScreenLine(lines, 6);
        lines[screen] =
            SetName(6) + ", 1, 100, 50, 0, 0, -1, -1, 2, 200, 50, 0, 0, -1, -1" + Regions(3, 13);
        lines[screen + 1] =
            layout.empty() ? "11, 12, " + std::to_string(rows) + ", 14, 15, 16, 17" : layout;
        LoadMenu(lines);
    }
    void OpenBattleList() {
        Open(1);
        ClickRegion(2); // "New battle"
        Settle();
        ASSERT_EQ(Menu.MenuScreen, 6);
    }
    // The mouse on row k of the open list (counted from its top row).
    void ClickRow(int k) {
        const BattleListLayoutType& l = Menu.BattleListLayout;
        MouseX = uint16_t(l.ListX + 2);
        MouseY = uint16_t(l.ListY + k * l.RowHeight + l.RowHeight / 2);
        MouseButton = 1;
        Menu.MenuTick();
    }
};

TEST(BattleFileNameTest, TheNumberHasAtLeastThreeDigits) {
    const std::pair<int32_t, const char*> cases[] = {{1, "P001s.dat"},     {7, "P007s.dat"},
                                                     {12, "P012s.dat"},    {123, "P123s.dat"},
                                                     {1234, "P1234s.dat"}, {0, "P000s.dat"}};
    for (const auto& [number, file] : cases)
        EXPECT_EQ(TMenu::BattleFileName(number), file);
}

TEST_F(BattleMenuTest, TheListHoldsTheNumberedBattlesThenTheUsersOwn) {
    WriteBattles({"! the battles", "", "  3, The Castle  ", "x, A malformed number",
                  "+-2, Two signs", "1, The Ford", "3, The Castle again"});
    for (const char* file : {"Siege.map", "Siege.dat", "Lone.map", "Camp.MAP", "camp.DAT",
                             "Notes.txt", "Notes.dat", ".map", "Other.dat"})
        Folder.Write("game/User/" + std::string(file), std::vector<uint8_t>{1, 2, 3});
    LoadBattleMenu();
    std::vector<std::pair<int32_t, std::string>> list;
    for (const BattleListType& b : Menu.BattleList)
        list.emplace_back(b.Number, b.Name);
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {3, "The Castle"}, {0, "A malformed number"}, {0, "Two signs"},
        {1, "The Ford"},   {3, "The Castle again"},
        {-1, "Camp"},      {-1, "Siege"}};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(Menu.BattleNameOf(3), "The Castle again"); // the last entry of the number
    EXPECT_EQ(Menu.BattleNameOf(1), "The Ford");
    EXPECT_EQ(Menu.BattleNameOf(9), "");
}

TEST_F(BattleMenuTest, WithoutTheBattleListTheMenuCannotBeLoaded) {
    std::filesystem::remove(DatFolder + "Battle.dat");
    ResetDataReader();
    WriteMenu(MenuLines());
    EXPECT_THROW(Menu.LoadMenu("Menu.dat"), EInOutError);
}

TEST_F(BattleMenuTest, ScrollingStopsWithTheLastRowInView) {
    WriteBattles(Numbered(10));
    LoadBattleMenu(6);
    OpenBattleList();
    ClickRegion(8);
    ASSERT_TRUE(Menu.ListOpen);

    // Held down, the arrow scrolls a row a tick and stops at the top row 4 (rows 4 to 9).
    ButtonUp = false;
    PointAt(11);
    MouseButton = 1;
    std::vector<int32_t> tops;
    for (int tick = 0; tick < 7; ++tick) {
        Menu.MenuTick();
        tops.push_back(Menu.ListTop);
        EXPECT_EQ(MouseButton, 1);
    }
    EXPECT_EQ(tops, (std::vector<int32_t>{1, 2, 3, 4, 4, 4, 4}));
    PointAt(10);
    for (int tick = 0; tick < 6; ++tick)
        Menu.MenuTick();
    EXPECT_EQ(Menu.ListTop, 0);

    // A click released before the tick scrolls one row and no more.
    ButtonUp = true;
    MouseButton = 0;
    ShortClick = 1;
    PointAt(11);
    Menu.MenuTick();
    Menu.MenuTick();
    EXPECT_EQ(Menu.ListTop, 1);
    EXPECT_EQ(MouseButton, 0);
}

TEST_F(BattleMenuTest, ARowClickedChoosesItsBattleAndClosesTheList) {
    WriteBattles(Numbered(10));
    LoadBattleMenu(0, "10, 90, 6, 3, 15, 16, 17"); // six rows inside region 9
    OpenBattleList();
    EXPECT_EQ(Menu.SelectedBattle, 0);
    ClickRegion(8);
    Menu.ListTop = 2;
    ClickRow(3);
    EXPECT_EQ(Menu.SelectedBattle, 5);
    EXPECT_FALSE(Menu.ListOpen);
    // Rows beyond the visible ones and clicks on the closed list choose nothing.
    ClickRow(3);
    EXPECT_EQ(Menu.SelectedBattle, 5);
}

TEST_F(BattleMenuTest, TheOptionsActOnlyWhileTheListIsClosed) {
    LoadBattleMenu();
    OpenBattleList();
    Difficulty = 1;
    GameMode = 0;
    ClickRegion(5);
    ClickRegion(7);
    EXPECT_EQ(Difficulty, 2);
    EXPECT_EQ(GameMode, 1);
    ClickRegion(8);
    ASSERT_TRUE(Menu.ListOpen);
    for (int32_t n : {3, 6})
        ClickRegion(n);
    EXPECT_EQ(Difficulty, 2);
    EXPECT_EQ(GameMode, 1);
    ClickRegion(8);
    EXPECT_FALSE(Menu.ListOpen);
    ClickRegion(3);
    EXPECT_EQ(Difficulty, 0);

    // The marks of the chosen options are their lit frames.
    Menu.DrawMenu(false);
    for (int32_t n = 3; n <= 7; ++n) {
        const MenuRegion& r = Menu.Region(6, n);
        EXPECT_EQ(Buffer(r.DrawX, r.DrawY) == LitColour(6, n), n == 3 || n == 7) << "region " << n;
    }
}

TEST_F(BattleMenuTest, StartWithoutAChosenBattleDoesNothing) {
    LoadBattleMenu();
    OpenBattleList();
    for (int32_t selected : {-1, 2, 99}) {
        SCOPED_TRACE(selected);
        Menu.SelectedBattle = selected;
        Sound.StopAllSounds();
        ClickRegion(12);
        EXPECT_EQ(Menu.MenuScreen, 6);
        EXPECT_FALSE(Menu.FadingOut);
        EXPECT_FALSE(EffectPlaying("Click"));
        EXPECT_EQ(GameState, gsMenu);
        EXPECT_TRUE(Menu.LoadError.empty());
    }
    // Back leads to the screen that opened the list.
    ClickRegion(13);
    EXPECT_EQ(Menu.NextScreen, 1);
    EXPECT_TRUE(EffectPlaying("Back"));
}

TEST_F(BattleMenuTest, ABattleThatCannotBeLoadedReturnsToTheListAndSaysSo) {
    LoadBattleMenu();
    OpenBattleList();
    Menu.SelectedBattle = 1;
    ClickRegion(12);
    Settle();
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(Menu.MenuScreen, 6);
    EXPECT_EQ(BattleFile, "P002s.dat");
    EXPECT_EQ(BattleName, "The second battle");
    ASSERT_EQ(Menu.LoadError.size(), 2u);
    EXPECT_EQ(Menu.LoadError[0], "The battle cannot be loaded.");
    EXPECT_NE(Menu.LoadError[1].find("P002s.dat"), std::string::npos);
    EXPECT_NE(Log().find("P002s.dat"), std::string::npos);
    EXPECT_TRUE(MusicPlaying()); // the menu's music is back

    // The message fills the closed list's panel in the menu font, and the next click takes
    // it away.
    Menu.FullRedraw = true;
    Menu.DrawMenu(false);
    const BattleListLayoutType& l = Menu.BattleListLayout;
    EXPECT_EQ(Buffer(l.ListX + 1, l.ListY + 1), FontAColour);
    EXPECT_EQ(Buffer(l.ListX + 1, l.ListY + 3 * l.RowHeight + 1), FontAColour)
        << "wrapped to the panel";
    ClickRegion(4);
    EXPECT_TRUE(Menu.LoadError.empty());
}

TEST_F(BattleMenuTest, TheOpenListShowsItsRowsAndTheChosenBattle) {
    WriteBattles(Numbered(10));
    LoadBattleMenu(6);
    OpenBattleList();
    const BattleListLayoutType& l = Menu.BattleListLayout;
    auto rowHasText = [&](int k) {
        return Buffer(l.ListX + 1, l.ListY + k * l.RowHeight + 1) == FontAColour;
    };
    Menu.FullRedraw = true;
    Menu.DrawMenu(false);
    EXPECT_FALSE(rowHasText(0));
    EXPECT_EQ(Buffer(l.ChosenX + 1, l.ChosenY + 1), FontBColour);

    ClickRegion(8);
    Menu.ListTop = 4;
    Menu.FullRedraw = true;
    Menu.DrawMenu(false);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(rowHasText(k), k < 6) << "row " << k;
}

// ---- screen 19 ---------------------------------------------------------------------------

TEST_F(BattleMenuTest, TheLoadingScreenShowsTheProgressAndTheBriefing) {
    LoadBattleMenu();
    OpenBattleList();
    BattleFile = "P001s.dat";
    Ground.Description = {"First line", "",  std::string(50, 'B'),
                          "4",          "5", "The sixth line is not shown"};
    Menu.SetLoadProgress(0);
    EXPECT_EQ(Menu.MenuScreen, 19); // at once, without a fade
    EXPECT_FALSE(Menu.FadingOut || Menu.FadingIn);
    EXPECT_EQ(GameState, gsMenu);

    Menu.SetLoadProgress(1);
    // Shown at once: progress images 0 and 1 of the three, not 2; no cursor.
    const std::vector<MenuRegion>& images = Menu.ProgressImages;
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(Shown(images[0].DrawX + 1, images[0].DrawY + 1), LitColour(19, 1));
    EXPECT_EQ(Shown(images[1].DrawX + 1, images[1].DrawY + 1), LitColour(19, 2));
    // The briefing: at most five lines, each at most 40 characters of 6 pixels.
    const BriefingLayoutType& b = Menu.BriefingLayout;
    EXPECT_EQ(Shown(images[2].DrawX + 5, images[2].DrawY + 1), BackgroundColour(19))
        << "image 2 drawn";
    auto at = [&](int x, int line) {
        return Shown(b.TextX + x, b.TextY + line * b.LineSpacing + 1);
    };
    EXPECT_EQ(at(1, 0), FontAColour);
    EXPECT_EQ(at(1, 1), BackgroundColour(19));
    EXPECT_EQ(at(39 * 6 + 1, 2), FontAColour);
    EXPECT_EQ(at(40 * 6 + 1, 2), BackgroundColour(19));
    EXPECT_EQ(at(1, 4), FontAColour);
    EXPECT_EQ(at(1, 5), BackgroundColour(19));

    Menu.SetLoadProgress(12); // beyond the images: the last one
    EXPECT_EQ(Menu.LoadStep, 2);
}

TEST_F(BattleMenuTest, TheLoadingScreensButtonsWaitForTheLastStep) {
    LoadBattleMenu();
    OpenBattleList();
    BattleFile = "P001s.dat";
    Menu.SetLoadProgress(0);
    Menu.SetLoadProgress(1);
    for (int32_t n : {1, 2}) {
        SCOPED_TRACE(n);
        Sound.StopAllSounds();
        ClickRegion(n);
        EXPECT_EQ(Menu.HotRegion(), 0);
        EXPECT_EQ(Menu.MenuScreen, 19);
        EXPECT_FALSE(Menu.FadingOut);
        EXPECT_EQ(MoviePurpose, 0);
        EXPECT_FALSE(EffectPlaying("Click") || EffectPlaying("Back"));
        Menu.DrawMenu(false);
        const MenuRegion& r = Menu.Region(19, n);
        EXPECT_NE(Buffer(r.DrawX, r.DrawY), LitColour(19, n));
        EXPECT_NE(Buffer(MouseX, MouseY), CursorColour);
    }

    Menu.SetLoadProgress(2);
    PointAt(2);
    Menu.MenuTick();
    EXPECT_EQ(Menu.HotRegion(), 2);
    Menu.DrawMenu(false);
    EXPECT_EQ(Buffer(Menu.Region(19, 2).DrawX, Menu.Region(19, 2).DrawY), LitColour(19, 2));
    EXPECT_EQ(Buffer(MouseX, MouseY), CursorColour);
    ClickRegion(2);
    EXPECT_EQ(Menu.NextScreen, 1);
    EXPECT_TRUE(EffectPlaying("Back"));
    EXPECT_TRUE(MusicPlaying());
}

} // namespace
