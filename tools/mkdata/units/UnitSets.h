// The unit sprite sets of the open data set: the fixed roster of unit and leader types,
// the names of their sets, and the art read from content/units/Units.txt that draws them
// (looks, key-pose animations, the camera). mkdata's "units" group writes what this
// renders; the proof-sheet tool and the tests use it to name and check the sets.
//
// Set names: <side>_<Type>_<State>_<direction> for the unit types (K_Knight_Walk_3),
// L_<side>_<Type>_<State>_<direction> for the leaders (L_O_Master_Death_6), Banner_<side>
// for the leaders' banners, Gallery for the small portraits of the gallery's grid and
// GalleryLarge for the same portraits large; side K is the Kingdom (side 1),
// O the Order (side 2); directions 1..6 clockwise from the upper right.
#pragma once

#include "sprites/SequenceFile.h"
#include "units/Puppet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace units {

constexpr int StateCount = 11, DirectionCount = 6;
// State s of the game (0 Ready ... 10 Death) is drawn by the set named for StateNames[s].
extern const char* const StateNames[StateCount];

struct TRosterEntry {
    std::string Prefix; // K_Infantry, L_O_Master
    std::string Type;   // Infantry, Master: the section of Units.txt that describes it
    std::string Word;   // the type word in play: "infantry", "leader"
    char Side;          // 'K' or 'O'
    bool Leader;
};

// Every unit type of both sides in the order of the game's type words, then the leaders:
// frame i of Gallery.seq and of GalleryLarge.seq is the portrait of entry i.
const std::vector<TRosterEntry>& Roster();
std::string SetName(const TRosterEntry& entry, int state, int direction);
std::string BannerSetName(char side);
constexpr const char* GallerySetName = "Gallery";
constexpr const char* LargePortraitSetName = "GalleryLarge";
// The grid's portraits fit its cells of 50 x 50 pixels; the large ones the stage beside it.
constexpr int GalleryWidth = 48, GalleryHeight = 48;
constexpr int LargePortraitWidth = 120, LargePortraitHeight = 150;

// The names of every set the group writes, in the order it writes them.
std::vector<std::string> AllSetNames();

// What the game needs to know of one set besides its frames.
struct TSetFacts {
    int Frames = 0;
    int Release = -1;             // the frame of the blow or shot (Melee, Shoot), or -1
    bool HasLaunch = false;       // Shoot: where the missile leaves the weapon at Release,
    int LaunchX = 0, LaunchY = 0; // in pixels from the unit's position
};

class TUnitArt {
public:
    // Reads the art from the lines of Units.txt; errors name the file and line.
    TUnitArt(const std::vector<std::string>& lines, const std::string& fileName);
    ~TUnitArt();
    TUnitArt(const TUnitArt&) = delete;
    TUnitArt& operator=(const TUnitArt&) = delete;

    // The frames of one set, each cut to the pixels it covers, its hot spot on the
    // ground point under the unit.
    std::vector<TSequenceFrame> RenderSet(size_t rosterIndex, int state, int direction,
                                          TSetFacts* facts = nullptr) const;
    // Facts without drawing (frame counts, release frames, launch points).
    TSetFacts Facts(size_t rosterIndex, int state, int direction) const;
    std::vector<TSequenceFrame> RenderBanner(char side) const;
    std::vector<TSequenceFrame> RenderGallery() const;        // Gallery: the small portraits
    std::vector<TSequenceFrame> RenderLargePortraits() const; // GalleryLarge

    // Renders every set (on up to `threads` threads) and hands each to `write` with its
    // name, in the order of AllSetNames, one at a time.
    void RenderAll(
        const std::function<void(const std::string&, const std::vector<TSequenceFrame>&)>& write,
        unsigned threads) const;

    // A plain-text listing of every set, its frames and the game's numbers for it.
    std::string Listing(bool withSizes) const;

    // What drawings that must match the units need (the effects group): the camera and
    // light the sets are drawn with, the ground frame a unit facing a direction (1..6)
    // stands in, and a colour of the palette by name (throws for an unknown name).
    const puppet::TCamera& Camera() const;
    puppet::TFrame Facing(int direction) const;
    puppet::TColour PaletteColour(const std::string& name) const;

private:
    std::vector<TSequenceFrame> RenderPortraits(int width, int height) const;
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

} // namespace units
