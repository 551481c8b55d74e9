// The layout of every menu screen and the drawing of its pictures. A screen is built from
// its page (table, sheet, title, headings) and its items: a region's picture is drawn
// unlit into the background and lit, over the same page, into the region's own frame, so
// a lit frame is exactly its button's rectangle of the screen with the button glowing.
// Everything an item draws stays one pixel inside its rectangle: the outermost ring of a
// lit frame is the page itself, which lets a test prove that the frame sits in place.
#include "menus/MenuScreens.h"

#include "menus/MenuArt.h"

#include <functional>
#include <memory>
#include <stdexcept>

using namespace MenuArt;

std::vector<std::string> TMenuScreenDef::FileLines() const {
    auto join = [](const std::vector<std::string>& fields) {
        std::string s;
        for (size_t i = 0; i < fields.size(); ++i) s += (i ? ", " : "") + fields[i];
        return s;
    };
    std::vector<std::string> lines;
    size_t next = 0;
    for (size_t line = 0; line < RegionLines.size(); ++line) {
        std::string text = line == 0 ? SetName + "," : "";
        for (int i = 0; i < RegionLines[line]; ++i, ++next) {
            const TMenuRegionDef& r = Regions.at(next);
            std::vector<std::string> fields;
            for (int v : {r.Frame, r.X, r.Y}) fields.push_back(std::to_string(v));
            if (r.Extended)
                for (int v : {r.Left, r.Top, r.Right, r.Bottom}) fields.push_back(std::to_string(v));
            text += (text.empty() ? "" : "  ") + join(fields) + (i + 1 < RegionLines[line] ? "," : "");
        }
        lines.push_back(text);
    }
    if (RegionLines.empty()) lines.push_back(SetName);
    for (const auto& l : Lines) lines.push_back(join(l));
    return lines;
}

namespace {

constexpr int ScreenW = 640, ScreenH = 480;

using TDraw = std::function<void(cairo_t*, TRect, bool)>;

std::string N(int v) { return std::to_string(v); }

std::vector<std::string> Numbers(std::initializer_list<int> values) {
    std::vector<std::string> out;
    for (int v : values) out.push_back(N(v));
    return out;
}

class TScreen {
public:
    TScreen(int number, std::string setName, std::string comment, int width = ScreenW, int height = ScreenH)
        : Base(width, height) {
        Def.Number = number;
        Def.SetName = std::move(setName);
        Def.Comment = std::move(comment);
        Sheet = Page(Base.Cr(), width, height);
    }
    cairo_t* Cr() const { return Base.Cr(); }
    int Width() const { return Base.Width; }

    // A region whose lit frame is its picture drawn lit in place.
    void Region(TRect r, TDraw draw, bool extended = false) {
        Check(r);
        TMenuRegionDef def{NextFrame(), r.X, r.Y, extended};
        if (extended) {
            def.Left = r.X;
            def.Top = r.Y;
            def.Right = r.Right();
            def.Bottom = r.Bottom();
        }
        Def.Regions.push_back(def);
        Items.push_back({r, std::move(draw), def.Frame, -1});
    }
    // A button the game shows only at times: its picture stays off the background (its
    // lit frame is as any region's); UnlitRegion gives the game its unlit picture.
    void OccasionalRegion(TRect r, TDraw draw) {
        Region(r, std::move(draw));
        Items.back().OnBackground = false;
    }
    // A region whose frame is a picture drawn unlit over the page, not on the background:
    // what the game draws where an occasional button shows. It never lights up.
    void UnlitRegion(TRect r, TDraw draw) {
        Region(r, std::move(draw));
        Items.back().OnBackground = false;
        Items.back().Lit = false;
    }
    // A region the screen does not use (Frame -1).
    void Unused() { Def.Regions.push_back({-1, 0, 0}); }
    // An extended region whose frame is a whole background of the screen (view 0 is the
    // page this screen draws, view 1 the alternative one); its hit rectangle is empty, so
    // it never lights up under the mouse.
    void BackgroundRegion(int view) {
        TMenuRegionDef def{NextFrame(), 0, 0, true, 0, 0, -1, -1};
        Def.Regions.push_back(def);
        Items.push_back({{}, nullptr, def.Frame, view});
    }
    // A further picture drawn over the page at r (not a region); returns its frame.
    int Picture(TRect r, TDraw draw) {
        Check(r);
        int frame = NextFrame();
        Items.push_back({r, std::move(draw), frame, -1});
        return frame;
    }
    // A frame of its own, not cut from the screen.
    int OwnFrame(TSequenceFrame frame) {
        int index = NextFrame();
        Own.emplace_back(index, std::move(frame));
        return index;
    }
    // Something drawn unlit on the background only (a fixed part of a region's look).
    void Static(TRect r, TDraw draw) { Statics.push_back({r, std::move(draw), 0, -1}); }
    void RegionLines(std::vector<int> counts) { Def.RegionLines = std::move(counts); }
    void Line(std::vector<std::string> fields) { Def.Lines.push_back(std::move(fields)); }
    // The alternative background of screen 6, drawn by fn on a fresh page.
    void Alternative(const std::function<void(cairo_t*)>& fn) {
        Alt = std::make_unique<TCanvas>(Base.Width, Base.Height);
        Page(Alt->Cr(), Base.Width, Base.Height);
        fn(Alt->Cr());
    }

    TMenuScreenDef Finish() {
        if (Def.RegionLines.empty() && !Def.Regions.empty()) Def.RegionLines = {int(Def.Regions.size())};
        TCanvas background(Base.Width, Base.Height);
        background.CopyFrom(Base);
        Unlit(background);
        std::unique_ptr<TCanvas> alternative;
        if (Alt) {
            alternative = std::make_unique<TCanvas>(Base.Width, Base.Height);
            alternative->CopyFrom(*Alt);
            Unlit(*alternative);
        }
        TRect whole{0, 0, Base.Width, Base.Height};
        Def.Frames.assign(size_t(Frames), {});
        Def.Frames[0] = OpaqueFrame(background, whole);
        TCanvas scratch(Base.Width, Base.Height);
        for (TItem& item : Items) {
            if (item.View == 0) {
                Def.Frames[size_t(item.Frame)] = Def.Frames[0];
                continue;
            }
            if (item.View == 1) {
                if (!alternative) throw std::logic_error(Def.SetName + ": no alternative background");
                Def.Frames[size_t(item.Frame)] = OpaqueFrame(*alternative, whole);
                continue;
            }
            scratch.CopyFrom(Base);
            DrawClipped(scratch.Cr(), item, item.Lit);
            Def.Frames[size_t(item.Frame)] = OpaqueFrame(scratch, item.Rect);
        }
        for (auto& [index, frame] : Own) Def.Frames[size_t(index)] = std::move(frame);
        return std::move(Def);
    }

    TRect Sheet;

private:
    struct TItem {
        TRect Rect;
        TDraw Draw;
        int Frame;
        int View; // -1 a picture of its own rectangle; 0, 1 a whole background
        bool OnBackground = true; // drawn unlit into the background
        bool Lit = true;          // its frame shows the picture lit
    };

    int NextFrame() { return Frames++; }
    void Check(TRect r) const {
        if (r.X < 0 || r.Y < 0 || r.W < 4 || r.H < 4 || r.X + r.W > Base.Width || r.Y + r.H > Base.Height)
            throw std::logic_error(Def.SetName + ": a region outside the screen");
    }
    static void DrawClipped(cairo_t* cr, const TItem& item, bool lit) {
        cairo_save(cr);
        TRect in = item.Rect.Inset(1);
        cairo_new_path(cr);
        cairo_rectangle(cr, in.X, in.Y, in.W, in.H);
        cairo_clip(cr);
        item.Draw(cr, item.Rect, lit);
        cairo_restore(cr);
    }
    void Unlit(TCanvas& canvas) const {
        for (const TItem& item : Statics) DrawClipped(canvas.Cr(), item, false);
        for (const TItem& item : Items)
            if (item.Draw && item.OnBackground) DrawClipped(canvas.Cr(), item, false);
    }

    TCanvas Base;
    std::unique_ptr<TCanvas> Alt;
    TMenuScreenDef Def;
    std::vector<TItem> Items, Statics;
    std::vector<std::pair<int, TSequenceFrame>> Own;
    int Frames = 1; // frame 0 is the background
};

// ---- Items ----

TDraw Button(std::string label, double size = 19) {
    return [=](cairo_t* cr, TRect r, bool lit) { Plaque(cr, r, label, lit, size); };
}
TDraw Option(std::string label, double size = 16) {
    return [=](cairo_t* cr, TRect r, bool lit) { OptionPlaque(cr, r, label, lit, size); };
}
TDraw Symbol(TSymbol s) {
    return [=](cairo_t* cr, TRect r, bool lit) { SymbolPlaque(cr, r, s, lit); };
}
TDraw Bar(int k) {
    return [=](cairo_t* cr, TRect r, bool lit) { VolumeBar(cr, r, k, lit); };
}
// A dark inset the game writes into (a text field, a list); lit, its rim glows and the
// leather warms, still dark enough for the light letters on it.
TDraw Inset() {
    return [](cairo_t* cr, TRect r, bool lit) {
        if (lit) {
            cairo_save(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, r.X + 2, r.Y + 2, r.W - 4, r.H - 4);
            SetSource(cr, Rgb(255, 196, 80), 0.75);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        DarkPanel(cr, r.Inset(3));
        if (lit) {
            TRect in = r.Inset(6);
            cairo_save(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, in.X, in.Y, in.W, in.H);
            SetSource(cr, Rgb(150, 90, 30), 0.22);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    };
}
TDraw ArmsDecor(TArms arms, bool crown) {
    return [=](cairo_t* cr, TRect r, bool lit) {
        if (lit) Halo(cr, r.Inset(1));
        double w = std::min(r.W * 0.7, r.H * 0.62), h = w * 1.18;
        double top = r.Y + (r.H - h) / 2 + (crown ? w * 0.2 : 0);
        if (crown) Crown(cr, r.X + r.W / 2.0, top - 2, w * 0.62, lit);
        Shield(cr, r.X + (r.W - w) / 2, top, w, h, arms, lit);
    };
}
TDraw Picture(void (*fn)(cairo_t*, TRect, bool)) {
    return [=](cairo_t* cr, TRect r, bool lit) { fn(cr, r, lit); };
}
// A tab choosing one army in the gallery: its shield and its name on a plaque.
TDraw ArmyTab(TArms arms, std::string name) {
    return [=](cairo_t* cr, TRect r, bool lit) {
        TRect p = r.Inset(4);
        Plaque(cr, r, "", lit);
        double sw = p.H * 0.55;
        Shield(cr, p.X + 10, p.Y + (p.H - sw * 1.18) / 2, sw, sw * 1.18, arms, lit);
        double s = FitSize(TFace::SerifBold, 17, name, p.W - sw - 28);
        Letters(cr, TFace::SerifBold, s, name, p.X + 14 + sw + (p.W - sw - 18) / 2.0, p.Y + p.H / 2.0,
                lit ? TLetter::GoldLit : TLetter::Gold);
    };
}
TDraw Ready() {
    return [](cairo_t* cr, TRect r, bool lit) {
        if (lit) Halo(cr, r.Inset(1), 0.6);
        ReadyMark(cr, r.X + r.W / 2.0, r.Y + r.H / 2.0, std::min(r.W, r.H) * 0.34, lit);
    };
}

// A line of ink centred on the sheet.
void InkLine(cairo_t* cr, const std::string& text, double cy, double size = 14, int width = ScreenW) {
    Letters(cr, TFace::Serif, size, text, width / 2.0, cy, TLetter::Ink);
}

// The rows of buttons at the foot of a screen.
constexpr TRect FootLeft{40, 404, 184, 50}, FootMiddle{228, 404, 184, 50}, FootRight{416, 404, 184, 50};

// ---- The screens ----

TMenuScreenDef MainMenu() {
    TScreen s(1, "Menu01Main", "main menu: new battle, game menu, gallery, quit; the shield, the banner and the tower only glow");
    Title(s.Cr(), "Vostrane", 60, 60, false, ScreenW);
    InkLine(s.Cr(), "The Kingdom and the Order \u00B7 Anno Domini 1400", 124, 14);
    s.Region({282, 378, 76, 80}, ArmsDecor(TArms::Kingdom, true));
    s.Region({200, 150, 240, 50}, Button("New battle", 20));
    s.Region({462, 140, 140, 310}, Picture(OrderBanner));
    s.Region({38, 140, 140, 310}, Picture(Tower));
    s.Region({200, 206, 240, 50}, Button("Game menu", 20));
    s.Region({200, 262, 240, 50}, Button("Gallery", 20));
    s.Region({200, 318, 240, 50}, Button("Quit", 20));
    return s.Finish();
}

TMenuScreenDef TwoPlayers() {
    TScreen s(2, "Menu02TwoPlayers", "battle for two players: host or join, connection, name (network)");
    Title(s.Cr(), "Battle for two players", 50, 32, true, ScreenW);
    InkLine(s.Cr(), "Two commanders, two computers, one battle-field.", 104, 14);
    s.Region({190, 124, 260, 50}, Button("Host a battle"), true);
    s.Region({190, 180, 260, 50}, Button("Join a battle"), true);
    s.Region({190, 236, 260, 50}, Button("Connection"));
    s.Region({190, 292, 260, 50}, Button("Your name"));
    s.Region({56, 150, 104, 150}, ArmsDecor(TArms::Kingdom, true));
    s.Region({480, 150, 104, 150}, ArmsDecor(TArms::Order, false));
    s.Region({280, 346, 80, 56}, Picture(CrossedSwords));
    s.Region({190, 404, 260, 50}, Button("Back"));
    return s.Finish();
}

TMenuScreenDef GameMenu() {
    TScreen s(3, "Menu03Game", "game menu (from the main menu, or Esc in a battle)");
    Title(s.Cr(), "Game menu", 50, 34, true, ScreenW);
    // Leaving is possible only in a battle: the game draws the button (region 6, its
    // unlit picture) only then, and region 3 lights and acts only then.
    const TRect leave{190, 230, 260, 50};
    s.Region({190, 118, 260, 50}, Button("Sound options"));
    s.Region({190, 174, 260, 50}, Button("Graphics options"));
    s.OccasionalRegion(leave, Button("Leave the battle"));
    s.Region({62, 140, 100, 160}, Picture(Hourglass));
    s.Region({476, 140, 104, 160}, Picture(CrossedSwords));
    s.UnlitRegion(leave, Button("Leave the battle"));
    for (int i = 7; i <= 10; ++i) s.Unused();
    s.Region({190, 400, 260, 50}, Button("Back"));
    InkLine(s.Cr(), "During a battle, Esc brings you here.", 340, 14);
    // The list box of this screen is read and kept by the game but never shown.
    s.Line(Numbers({0, 0, 0, 0, 0, 0, 0, 0, 0}));
    return s.Finish();
}

// The label of an option row, in ink at the row's left.
void RowLabel(cairo_t* cr, const std::string& text, TRect row) { Heading(cr, text, 48, row.Y + row.H / 2.0 + 5.5, 16); }

TMenuScreenDef GraphicsOptions() {
    TScreen s(4, "Menu04Graphics", "graphics options: resolution, unit blending, colour depth, effects, details");
    Title(s.Cr(), "Graphics options", 50, 34, true, ScreenW);
    const int rows[] = {104, 156, 208, 260, 312};
    const int cols[] = {226, 352, 478};
    auto at = [&](int row, int col) { return TRect{cols[col], rows[row], 122, 40}; };
    double resolution = OptionLabelSize(122, {"640 x 480", "800 x 600", "1024 x 768"});
    RowLabel(s.Cr(), "Resolution", at(0, 0));
    RowLabel(s.Cr(), "Unit blending", at(1, 0));
    RowLabel(s.Cr(), "Colour depth", at(2, 0));
    RowLabel(s.Cr(), "Effects", at(3, 0));
    RowLabel(s.Cr(), "Details", at(4, 0));
    s.Region(FootLeft, Button("Sound options", 18));
    s.Region(FootMiddle, Button("Game menu", 18));
    s.Region(at(0, 2), Option("1024 x 768", resolution));
    s.Region(at(0, 1), Option("800 x 600", resolution));
    s.Region(at(0, 0), Option("640 x 480", resolution));
    s.Region(at(1, 0), Option("On"));
    s.Region(at(1, 1), Option("Off"));
    s.Region(at(2, 1), Option("24 bit"));
    s.Region(at(2, 0), Option("16 bit"));
    s.Region(at(3, 0), Option("On"));
    s.Region(at(3, 1), Option("Off"));
    s.Region(at(4, 0), Option("On"));
    s.Region(at(4, 1), Option("Off"));
    s.Region(FootRight, Button("Back", 18));
    // A size chosen here applies to the battle at once (a running one comes back in it).
    InkLine(s.Cr(), "The battle is shown in the chosen resolution at once;", 370, 13);
    InkLine(s.Cr(), "the menus stay at 640 x 480.", 388, 13);
    return s.Finish();
}

TMenuScreenDef SoundOptions() {
    TScreen s(5, "Menu05Sound", "sound options: music and effects volume with their bars, rate, stereo, sample size");
    Title(s.Cr(), "Sound options", 50, 34, true, ScreenW);
    const int rows[] = {104, 156, 208, 260, 312};
    auto option = [&](int row, int col) { return TRect{226 + col * 126, rows[row], 122, 40}; };
    auto minus = [&](int row) { return TRect{226, rows[row], 40, 40}; };
    auto plus = [&](int row) { return TRect{560, rows[row], 40, 40}; };
    auto bar = [&](int row, int k) { return TRect{272 + k * 36, rows[row], 32, 40}; };
    RowLabel(s.Cr(), "Music volume", minus(0));
    RowLabel(s.Cr(), "Effects volume", minus(1));
    RowLabel(s.Cr(), "Sample rate", option(2, 0));
    RowLabel(s.Cr(), "Stereo", option(3, 0));
    RowLabel(s.Cr(), "Sample size", option(4, 0));
    s.Region(FootLeft, Button("Game menu", 18));
    s.Region(FootMiddle, Button("Graphics options", 18));
    s.Region(minus(0), Symbol(TSymbol::Minus));
    s.Region(plus(0), Symbol(TSymbol::Plus));
    s.Region(minus(1), Symbol(TSymbol::Minus));
    s.Region(plus(1), Symbol(TSymbol::Plus));
    double rate = OptionLabelSize(122, {"44100 Hz", "22050 Hz"});
    s.Region(option(2, 0), Option("44100 Hz", rate));
    s.Region(option(2, 1), Option("22050 Hz", rate));
    s.Region(option(3, 0), Option("On"));
    s.Region(option(3, 1), Option("Off"));
    s.Region(option(4, 0), Option("16 bit"));
    s.Region(option(4, 1), Option("8 bit"));
    for (int k = 0; k < 8; ++k) s.Region(bar(0, k), Bar(k));
    for (int k = 0; k < 8; ++k) s.Region(bar(1, k), Bar(k));
    s.Region(FootRight, Button("Back", 18));
    s.RegionLines({12, 8, 8, 1});
    return s.Finish();
}

// The list of battles of screen 6 and its numbers, shared by both views.
constexpr TRect BattleList{36, 140, 310, 196};
constexpr int BattleListX = 56, BattleListY = 150, BattleRows = 9, BattleRowHeight = 19, BattleNameChars = 30;
constexpr TRect ChosenField{104, 362, 282, 32};
constexpr int ChosenX = 116, ChosenY = 373;

void BattlesPage(cairo_t* cr, const std::string& title) {
    Title(cr, title, 50, 32, true, ScreenW);
    Heading(cr, "Difficulty", 408, 116, 16);
    Heading(cr, "Game mode", 408, 258, 16);
    Heading(cr, "Battle", 40, 383, 16);
    DarkPanel(cr, ChosenField);
    // The groove between the scroll buttons.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 364, 180, 8, 116);
    SetSource(cr, Rgb(60, 36, 18), 0.55);
    cairo_fill(cr);
    cairo_restore(cr);
}

TMenuScreenDef Battles() {
    TScreen s(6, "Menu06Battles", "battle selection: list of battles, difficulty, game mode, start, back (two backgrounds)");
    BattlesPage(s.Cr(), "Choose a battle");
    s.Alternative([](cairo_t* cr) { BattlesPage(cr, "Battles for two players"); });
    s.BackgroundRegion(0);
    s.BackgroundRegion(1);
    s.Region({404, 122, 196, 36}, Option("Easy"));
    s.Region({404, 158, 196, 36}, Option("Normal"));
    s.Region({404, 194, 196, 36}, Option("Hard"));
    s.Region({404, 264, 196, 36}, Option("In turns"));
    s.Region({404, 300, 196, 36}, Option("Time limit"));
    s.Region({36, 96, 310, 42}, [](cairo_t* cr, TRect r, bool lit) { TogglePlaque(cr, r, "Battles", lit); });
    s.Region(BattleList, Inset());
    s.Region({350, 140, 36, 36}, Symbol(TSymbol::Up));
    s.Region({350, 300, 36, 36}, Symbol(TSymbol::Down));
    s.Region(FootRight, Button("Start", 20));
    s.Region(FootLeft, Button("Back", 20));
    s.Line(Numbers({BattleListX, BattleListY, BattleRows, BattleRowHeight, BattleNameChars, ChosenX, ChosenY}));
    return s.Finish();
}

// ---- The network screens ----
// Positions the layout lines of screen 7 give (text fields, lobbies, lists).
constexpr TRect NameField{150, 180, 340, 36};          // screens 9, 14, 15
constexpr int NameFieldX = 164, NameFieldY = 193;
constexpr TRect PlayerField{150, 132, 340, 40};        // screens 10, 16
constexpr int PlayerFieldX = 164, PlayerFieldY = 147;
constexpr int SessionChars = 16, PlayerChars = 12, AddressChars = 15;
constexpr TRect LobbyList{36, 118, 290, 214};          // screens 11, 17
constexpr int LobbyListX = 56, LobbyListY = 128, LobbyRows = 10, LobbyRowHeight = 19, LobbyNameChars = 28;
constexpr TRect SidePlate[2] = {{340, 118, 180, 40}, {340, 186, 180, 40}};
constexpr int SideNameX = 352, SideNameY[2] = {133, 201};
constexpr TRect JoinedBattle{36, 118, 568, 36}, JoinedSide[2] = {{36, 190, 280, 36}, {324, 190, 280, 36}},
                JoinedMode{36, 262, 280, 36};
constexpr TRect FoundList{100, 104, 440, 236};         // screen 13
constexpr int FoundListX = 120, FoundListY = 116, FoundRows = 11, FoundRowHeight = 19, FoundNameChars = 44;
constexpr TRect LostPanel{60, 168, 520, 64};           // screen 18
constexpr int LostX = 76, LostY = 194, LostChars = 56;
constexpr int CaretFrame = 1, RowMarkFrame = 2;        // frames of the common set
constexpr int LobbyReadyFrame = 0, LobbyWaitingFrame = 1, LobbyHostFrame = 2; // frames of MenuLobby
constexpr int JoinedMarkX[2] = {284, 572}, JoinedMarkY = 198, HostMarkDX = -26, HostMarkDY = 0;

int TextTop(TRect panel) { return panel.Y + (panel.H - 10) / 2; }

TMenuScreenDef Connection() {
    TScreen s(7, "Menu07Connection", "network: the connection kind (local network or Internet); its lines hold the layout of the network screens");
    Title(s.Cr(), "Connection", 50, 34, true, ScreenW);
    InkLine(s.Cr(), "How shall the two computers meet?", 116);
    Emblem(s.Cr(), 320, 330, 60);
    s.Region({150, 150, 340, 50}, Button("Local network (IPX)"));
    s.Region({150, 206, 340, 50}, Button("Internet (TCP/IP)"));
    s.Region({190, 404, 260, 50}, Button("Back"));
    // Text fields (X, Y of screens 9, 10, 14, 15, 16), their maximum lengths (session,
    // player, address), the host's lobby (names of side 1 and 2), the joining player's
    // lobby (battle, side 1, side 2, game mode), the caret's frame in the common set.
    s.Line(Numbers({NameFieldX, NameFieldY, PlayerFieldX, PlayerFieldY, NameFieldX, NameFieldY, NameFieldX,
                    NameFieldY, PlayerFieldX, PlayerFieldY, SessionChars, PlayerChars, AddressChars, SideNameX,
                    SideNameY[0], SideNameX, SideNameY[1], JoinedBattle.X + 12, TextTop(JoinedBattle),
                    JoinedSide[0].X + 12, TextTop(JoinedSide[0]), JoinedSide[1].X + 12, TextTop(JoinedSide[1]),
                    JoinedMode.X + 12, TextTop(JoinedMode), CaretFrame}));
    // The battles found on the local network (screen 13): X, Y, rows, row height, maximum
    // characters, the selected row's mark in the common set.
    s.Line(Numbers({FoundListX, FoundListY, FoundRows, FoundRowHeight, FoundNameChars, RowMarkFrame}));
    // The host's list of battles (screens 11, 17): X, Y, rows, row height, maximum
    // characters; the message of screen 18: X, Y, maximum characters; the row mark; the
    // maximum characters of a side's name.
    s.Line(Numbers({LobbyListX, LobbyListY, LobbyRows, LobbyRowHeight, LobbyNameChars, LostX, LostY, LostChars,
                    RowMarkFrame, PlayerChars}));
    // The lobby marks: frames ready, waiting, host; the ready mark of side 1 and side 2 on
    // screen 12 (X, Y); the host's crown beside it (offset X, Y).
    std::vector<std::string> marks{MenuLobbySet};
    for (const std::string& n : Numbers({LobbyReadyFrame, LobbyWaitingFrame, LobbyHostFrame, JoinedMarkX[0],
                                         JoinedMarkY, JoinedMarkX[1], JoinedMarkY, HostMarkDX, HostMarkDY}))
        marks.push_back(n);
    s.Line(marks);
    return s.Finish();
}

TMenuScreenDef FindBattle() {
    TScreen s(8, "Menu08FindBattle", "network: how to find the host's battle");
    Title(s.Cr(), "Join a battle", 50, 34, true, ScreenW);
    InkLine(s.Cr(), "Where is the host's battle?", 116);
    Emblem(s.Cr(), 320, 330, 60);
    s.Region({150, 150, 340, 50}, Button("Search the local network"));
    s.Region({150, 206, 340, 50}, Button("Enter the host's address"));
    s.Region({190, 404, 260, 50}, Button("Back"));
    return s.Finish();
}

TMenuScreenDef BattleName(int number, const std::string& set, const std::string& how) {
    TScreen s(number, set, "network: the name of the host's battle (" + how + ")");
    Title(s.Cr(), "Name the battle", 50, 34, true, ScreenW);
    InkLine(s.Cr(), "Give your battle a name the other player will see.", 132);
    InkLine(s.Cr(), "Letters and digits; Enter when it is done.", 248, 13);
    Emblem(s.Cr(), 320, 330, 56);
    DarkPanel(s.Cr(), NameField);
    s.Region(FootRight, Button("Next", 20));
    s.Region(FootLeft, Button("Back", 20));
    return s.Finish();
}

TMenuScreenDef PlayerName(int number, const std::string& set, const std::string& how) {
    TScreen s(number, set, "network: the host's name and army (" + how + ")");
    Title(s.Cr(), "Open a battle", 50, 34, true, ScreenW);
    Heading(s.Cr(), "Your name", PlayerField.X, PlayerField.Y - 10, 16);
    Heading(s.Cr(), "Your army", PlayerField.X, 224, 16);
    Emblem(s.Cr(), 320, 342, 48);
    s.Region(PlayerField, Inset());
    s.Region({150, 232, 168, 42}, Option("The Kingdom"));
    s.Region({322, 232, 168, 42}, Option("The Order"));
    s.Region(FootRight, Button("Open the battle", 18));
    s.Region(FootLeft, Button("Back", 20));
    return s.Finish();
}

TMenuScreenDef HostLobby(int number, const std::string& set, const std::string& how) {
    TScreen s(number, set, "network: the host's lobby (" + how + "): battle, the two sides, game mode, start");
    Title(s.Cr(), "Muster of the armies", 50, 32, true, ScreenW);
    Heading(s.Cr(), "Battle", LobbyList.X + 4, LobbyList.Y - 8, 16);
    Heading(s.Cr(), "The Kingdom", SidePlate[0].X + 4, SidePlate[0].Y - 6, 15);
    Heading(s.Cr(), "The Order", SidePlate[1].X + 4, SidePlate[1].Y - 6, 15);
    Heading(s.Cr(), "Game mode", 344, 254, 16);
    s.Region(LobbyList, Inset());
    for (int side = 0; side < 2; ++side) {
        if (side == 1) {
            s.Region({340, 260, 262, 34}, Option("In turns"));
            s.Region({340, 294, 262, 34}, Option("Time limit"));
            s.Region({340, 328, 262, 34}, Option("Simultaneous"));
        }
        TRect plate = SidePlate[side];
        s.Region(plate, Inset());
        s.Region({524, plate.Y, 38, 40}, Ready());
        s.Region({564, plate.Y, 38, 40}, Symbol(TSymbol::Cross));
    }
    s.Region(FootRight, Button("Start the battle", 18));
    s.Region(FootLeft, Button("Leave", 20));
    return s.Finish();
}

TMenuScreenDef JoinedLobby() {
    TScreen s(12, "Menu12JoinedLobby", "network: the joining player's lobby");
    Title(s.Cr(), "Muster of the armies", 50, 32, true, ScreenW);
    Heading(s.Cr(), "Battle", JoinedBattle.X + 4, JoinedBattle.Y - 6, 16);
    Heading(s.Cr(), "The Kingdom", JoinedSide[0].X + 4, JoinedSide[0].Y - 6, 16);
    Heading(s.Cr(), "The Order", JoinedSide[1].X + 4, JoinedSide[1].Y - 6, 16);
    Heading(s.Cr(), "Game mode", JoinedMode.X + 4, JoinedMode.Y - 6, 16);
    for (TRect r : {JoinedBattle, JoinedSide[0], JoinedSide[1], JoinedMode}) DarkPanel(s.Cr(), r);
    InkLine(s.Cr(), "The host chooses the battle and starts it.", 340, 13);
    s.Region(FootRight, Button("Ready", 20));
    s.Region(FootLeft, Button("Leave", 20));
    return s.Finish();
}

TMenuScreenDef BattlesFound() {
    TScreen s(13, "Menu13BattlesFound", "network: the battles found on the local network");
    Title(s.Cr(), "Battles found", 50, 34, true, ScreenW);
    s.Region(FoundList, Inset());
    s.Region(FootRight, Button("Join", 20));
    s.Region(FootLeft, Button("Back", 20));
    InkLine(s.Cr(), "Choose the battle you want to join.", 366, 13);
    return s.Finish();
}

TMenuScreenDef HostAddress() {
    TScreen s(15, "Menu15HostAddress", "network: the address of the host (Internet)");
    Title(s.Cr(), "The host's address", 50, 32, true, ScreenW);
    InkLine(s.Cr(), "Type the address of the host's computer,", 124);
    InkLine(s.Cr(), "for example 192.168.0.10.", 146);
    Emblem(s.Cr(), 320, 320, 56);
    DarkPanel(s.Cr(), NameField);
    s.Region(FootRight, Button("Connect", 20));
    s.Region(FootLeft, Button("Back", 20));
    return s.Finish();
}

TMenuScreenDef ConnectionLost() {
    TScreen s(18, "Menu18ConnectionLost", "network: the connection is lost");
    Title(s.Cr(), "Connection lost", 50, 34, true, ScreenW);
    InkLine(s.Cr(), "The other player cannot be reached.", 132);
    Emblem(s.Cr(), 320, 318, 56);
    DarkPanel(s.Cr(), LostPanel);
    s.Region(FootRight, Button("Try again", 20));
    s.Region(FootLeft, Button("Main menu", 20));
    return s.Finish();
}

// ---- Loading, gallery, quit ----

constexpr int ProgressSteps = 13; // the loading steps 0 to 12 of a battle
constexpr TRect Briefing{36, 92, 568, 236}, ProgressPanel{58, 348, 524, 38};

TMenuScreenDef Loading() {
    TScreen s(19, "Menu19Loading", "loading a battle: progress and briefing, then start or back");
    Title(s.Cr(), "Before the battle", 50, 32, true, ScreenW);
    DarkPanel(s.Cr(), Briefing);
    DarkPanel(s.Cr(), ProgressPanel);
    s.Region(FootRight, Button("Start", 20));
    s.Region(FootLeft, Button("Back", 20));
    std::vector<std::string> progress{N(ProgressSteps)};
    const int cellW = 39, x0 = ProgressPanel.X + (ProgressPanel.W - ProgressSteps * cellW) / 2;
    for (int i = 0; i < ProgressSteps; ++i) {
        TRect cell{x0 + i * cellW, ProgressPanel.Y + 5, cellW, ProgressPanel.H - 10};
        // The groove holds an empty slot per step; step i fills slot i with a gilded bar.
        int frame = s.Picture(cell, [](cairo_t* cr, TRect r, bool lit) { VolumeBar(cr, r, 7, lit); });
        for (int v : {frame, cell.X, cell.Y}) progress.push_back(N(v));
    }
    s.Line(progress);
    s.Line(Numbers({Briefing.X + 16, Briefing.Y + 12, 11, 19, 60}));
    return s.Finish();
}

// The pip of the gallery's statistics: drawn opaque on the statistics panel, so it
// carries the panel's colour around its gem.
TSequenceFrame GalleryPip() {
    TCanvas c(9, 10);
    cairo_t* cr = c.Cr();
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, 9, 10);
    SetSource(cr, DarkPanelColour());
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 3.5, 0.5);
    cairo_line_to(cr, 7, 5);
    cairo_line_to(cr, 3.5, 9.5);
    cairo_line_to(cr, 0, 5);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 10);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.93, 0.62);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.80, 0.50, 0.14);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    return OpaqueFrame(c, {0, 0, 9, 10});
}

TMenuScreenDef Gallery() {
    TScreen s(20, "Menu20Gallery", "gallery of the two armies' units");
    Title(s.Cr(), "Gallery", 50, 34, false, ScreenW);
    const TRect grid[2] = {{28, 88, 108, 360}, {504, 88, 108, 360}};
    const TRect stage{142, 88, 150, 178}, description{298, 88, 200, 178}, stats{142, 272, 356, 134};
    for (TRect r : {grid[0], grid[1], stage, description, stats}) DarkPanel(s.Cr(), r);
    s.Region({28, 28, 150, 46}, ArmyTab(TArms::Kingdom, "Kingdom"));
    s.Region({462, 28, 150, 46}, ArmyTab(TArms::Order, "Order"));
    s.Region({240, 410, 160, 46}, Button("Back", 20));
    int pip = s.OwnFrame(GalleryPip());
    // Portraits are at most 48 x 48 with their hot spot in the middle: two columns of
    // seven a side, room for every unit type of an army and its leader.
    std::vector<std::string> line{MenuGallerySet};
    for (int side = 0; side < 2; ++side)
        for (const std::string& n : Numbers({grid[side].X + 30, grid[side].Y + 30, 7, 50, 50})) line.push_back(n);
    // The description's text: 10 pixels inside its panel, 16 pixels a line; the box's
    // width and lines close the line (the game wraps a longer line to them).
    const int descSpacing = 16, descInset = 10;
    const int descLines = (description.H - 2 * descInset - 6) / descSpacing;
    for (const std::string& n : Numbers({stage.X + stage.W / 2, stage.Y + stage.H - 20, description.X + descInset,
                                         description.Y + descInset, descSpacing, stats.X + 196, stats.Y + 9, 8, 15,
                                         pip, description.W - 2 * descInset, descLines}))
        line.push_back(n);
    s.Line(line);
    return s.Finish();
}

TMenuScreenDef Quit() {
    TScreen s(21, "Menu21Quit", "quit: any click or key ends the game", 440, 220);
    Title(s.Cr(), "Farewell", 52, 32, true, 440);
    InkLine(s.Cr(), "The armies rest until you return.", 126, 14, 440);
    InkLine(s.Cr(), "Click or press a key to leave the battle-field.", 158, 14, 440);
    return s.Finish();
}

// ---- The common set and the lobby marks ----

std::vector<TSequenceFrame> CommonFrames() {
    std::vector<TSequenceFrame> frames;
    {
        TCanvas c(24, 34);
        SwordPointer(c.Cr());
        frames.push_back(MaskedFrame(c, {0, 0, 24, 34}, 1, 1));
    }
    {
        // The caret of a text field: a gilded upright as tall as the capitals and descenders.
        TCanvas c(3, 15);
        cairo_new_path(c.Cr());
        cairo_rectangle(c.Cr(), 0.5, 0, 2, 15);
        SetSource(c.Cr(), Rgb(255, 216, 96));
        cairo_fill(c.Cr());
        frames.push_back(MaskedFrame(c, {0, 0, 3, 15}, 0, 0));
    }
    {
        // The mark before the selected row of a list: a gilded arrowhead.
        TCanvas c(10, 12);
        cairo_t* cr = c.Cr();
        cairo_new_path(cr);
        cairo_move_to(cr, 1, 1);
        cairo_line_to(cr, 9, 6);
        cairo_line_to(cr, 1, 11);
        cairo_close_path(cr);
        SetSource(cr, Rgb(30, 14, 4));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke_preserve(cr);
        SetSource(cr, Rgb(255, 210, 90));
        cairo_fill(cr);
        frames.push_back(MaskedFrame(c, {0, 0, 10, 12}, 0, 0));
    }
    return frames;
}

std::vector<TSequenceFrame> LobbyFrames() {
    std::vector<TSequenceFrame> frames;
    for (bool ready : {true, false}) {
        TCanvas c(20, 20);
        ReadyMark(c.Cr(), 10, 10, 9, ready);
        frames.push_back(MaskedFrame(c, {0, 0, 20, 20}, 0, 0));
    }
    TCanvas c(22, 16);
    Crown(c.Cr(), 11, 15, 20, true);
    frames.push_back(MaskedFrame(c, {0, 0, 22, 16}, 0, 0));
    return frames;
}

} // namespace

TMenuArtwork DrawMenuArtwork() {
    TSession session;
    TMenuArtwork art;
    art.Screens.push_back(MainMenu());
    art.Screens.push_back(TwoPlayers());
    art.Screens.push_back(GameMenu());
    art.Screens.push_back(GraphicsOptions());
    art.Screens.push_back(SoundOptions());
    art.Screens.push_back(Battles());
    art.Screens.push_back(Connection());
    art.Screens.push_back(FindBattle());
    art.Screens.push_back(BattleName(9, "Menu09BattleName", "local network"));
    art.Screens.push_back(PlayerName(10, "Menu10PlayerName", "local network"));
    art.Screens.push_back(HostLobby(11, "Menu11HostLobby", "local network"));
    art.Screens.push_back(JoinedLobby());
    art.Screens.push_back(BattlesFound());
    art.Screens.push_back(BattleName(14, "Menu14BattleNameNet", "Internet"));
    art.Screens.push_back(HostAddress());
    art.Screens.push_back(PlayerName(16, "Menu16PlayerNameNet", "Internet"));
    art.Screens.push_back(HostLobby(17, "Menu17HostLobbyNet", "Internet"));
    art.Screens.push_back(ConnectionLost());
    art.Screens.push_back(Loading());
    art.Screens.push_back(Gallery());
    art.Screens.push_back(Quit());
    art.Common = CommonFrames();
    art.Lobby = LobbyFrames();
    return art;
}
