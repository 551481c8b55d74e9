// The 21 menu screens as the game reads them: each screen's sprite set (frame 0 the
// background, then the lit images of its buttons and its other pictures) together with
// the regions and layout numbers its line of "Menu.dat" must hold. One piece of code
// places a button and draws it, so the pictures and the numbers cannot drift apart.
#pragma once

#include "sprites/SequenceFile.h"

#include <string>
#include <vector>

// A region as "Menu.dat" writes it: Frame, X, Y (relative to the background), and for an
// extended region the hit rectangle Left, Top, Right, Bottom.
struct TMenuRegionDef {
    int Frame = 0, X = 0, Y = 0;
    bool Extended = false;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TMenuScreenDef {
    int Number = 0;
    std::string SetName;
    std::string Comment; // what the screen is, for the comment line above it
    std::vector<TMenuRegionDef> Regions;
    // How many regions each line holds: the screen line first, then region lines (only
    // screen 5 has those).
    std::vector<int> RegionLines;
    // The further lines after the regions, field by field (names and decimal numbers).
    std::vector<std::vector<std::string>> Lines;
    std::vector<TSequenceFrame> Frames;

    // Every line of the screen in "Menu.dat" before its gallery unit lists, as text: the
    // fields separated by commas, two blanks before each region.
    std::vector<std::string> FileLines() const;
};

struct TMenuArtwork {
    std::vector<TMenuScreenDef> Screens; // screens 1 to 21
    std::vector<TSequenceFrame> Common;  // the common set
    std::vector<TSequenceFrame> Lobby;   // the marks of the lobbies (screen 7's set)
};

// The names the menus are written under.
constexpr const char* MenuCommonSet = "MenuCommon";
constexpr const char* MenuLobbySet = "MenuLobby";
constexpr const char* MenuGallerySet = "Gallery"; // drawn by the unit art, not here
constexpr const char* MenuFontBSet = "FontLight";  // numbers, names, descriptions
constexpr const char* MenuFontASet = "FontNormal"; // lists, labels, briefings

// Draws every screen. Deterministic; takes a second or two.
TMenuArtwork DrawMenuArtwork();
