// What stands on the ground of a battlefield: trees, bushes, reeds and rocks, houses and a
// church, tents, a bridge, and the castle's walls, towers, gate and keep. Each is placed
// from the hex map (and the art file), drawn with cairo as layered shapes or small solids
// seen through the game's oblique camera and lit from the upper left, and casts a soft
// shadow to the lower right. Tall things also give their outline, from which the scenery
// that stands in front of units is cut.
#pragma once

#include "battlefields/Battlefield.h"
#include "battlefields/Terrain.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace fields {

// Screen height of one pixel of height in the oblique view.
constexpr double HeightScale = 0.75;

enum class TObjectKind : uint8_t {
    Tree, Pine, Bush, Reeds, Rock, House, Church, Tent, Bridge, WallPiece, Tower, Keep, Banner
};

// Damage levels of a target's wall: 0 whole, 1..4 ever more broken, 5 fallen.
constexpr int FallenLevel = 5;
constexpr int DamageFrames = 5; // frames 0..4 show levels 1..5

struct TObject {
    TObjectKind Kind = TObjectKind::Tree;
    TPoint At;          // the foot, on the ground
    TPoint A, B;        // wall pieces and bridges: from A to B; houses: unused
    double Size = 10;   // radius, or a building's length
    double Width = 8;   // buildings, walls, bridges: across
    double Angle = 0;   // buildings: the ridge's direction
    double Height = 0;  // the top above the ground
    uint32_t Seed = 0;
    int Variant = 0;    // tree, roof, tower or banner style
    THex Hex;           // the hex it stands on
    int Target = -1;    // wall pieces and gates: the target whose segment they are, -1 none
    bool Tall = false;  // stands in front of units behind it (scenery)
    bool Burning = false;
    bool Gate = false;  // a wall piece with the gate in it
    TPoint Outward{0, 1}; // wall pieces: the unit normal towards the outside of the castle
    double Depth = 0;   // drawing order: the ground y of its front
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0; // the screen box it may cover, shadow included
    int Banner = -1;    // banners: their index among the battle's banners
};

struct TRect {
    int X = 0, Y = 0, W = 0, H = 0;
    int Right() const { return X + W; } // exclusive
    int Bottom() const { return Y + H; }
    bool Meets(double x0, double y0, double x1, double y1) const { return x1 >= X && x0 < X + W && y1 >= Y && y0 < Y + H; }
};

// What a picture shows: the damage level of every target, the wave of every banner (-1:
// the banner is left out, for the animated pieces are drawn over a ground without it).
struct TSceneState {
    std::vector<int> Damage;
    std::vector<int> BannerPhase;
};
constexpr int BannerFrames = 8;

// How a drawing is used.
enum class TPen {
    Paint,   // shaded and textured
    Outline, // every shape in opaque white: the outline of what is drawn
    Merlons, // only the battlements of the wall pieces, in white
};

struct TChimney {
    TPoint Top;
    int House = 0;
    bool Burning = false;
};

class TObjects {
public:
    TObjects(const TBattle& battle, const TTerrain& terrain);

    // Shadows of everything that comes near the rectangle `near`, as coverage in an A8
    // context whose origin is the top-left corner of `origin`.
    void DrawShadows(cairo_t* cr, const TRect& origin, const TRect& near, const TSceneState& s) const;
    // Everything that meets the rectangle `part`, back to front, in a context whose origin
    // is the top-left corner of `origin`.
    void Draw(cairo_t* cr, const TRect& origin, const TRect& part, const TSceneState& s) const;
    // One object (in battlefield pixels: the caller translates).
    void DrawObject(cairo_t* cr, const TObject& o, const TSceneState& s, TPen pen) const;

    const TBattle& Battle;
    const TTerrain& Terrain;
    std::vector<TObject> List;       // sorted back to front
    std::vector<TChimney> Chimneys;  // chimney tops, and the fires of burning houses
    std::vector<TPoint> Perches;     // roof ridges, tower tops, tree tops
    std::vector<size_t> Banners;     // indices into List, in the order of the battle's banners

private:
    void PlaceTrees();
    void PlaceHouses();
    void PlaceCastle();
    void PlaceBridges();
    void PlaceTents();
    void Finish();
    void DrawTree(cairo_t* cr, const TObject& o, TPen pen) const;
    void DrawHouse(cairo_t* cr, const TObject& o, TPen pen) const;
    void DrawChurch(cairo_t* cr, const TObject& o, TPen pen) const;
    void DrawTent(cairo_t* cr, const TObject& o, TPen pen) const;
    void DrawBridge(cairo_t* cr, const TObject& o, TPen pen) const;
    void DrawWall(cairo_t* cr, const TObject& o, int damage, TPen pen) const;
    void DrawTower(cairo_t* cr, const TObject& o, TPen pen) const;
    void DrawKeep(cairo_t* cr, const TObject& o, TPen pen) const;
    void DrawBanner(cairo_t* cr, const TObject& o, int phase, TPen pen) const;
    void DrawSmall(cairo_t* cr, const TObject& o, TPen pen) const;
    void Shadow(cairo_t* cr, const TObject& o, const TSceneState& s) const;
    bool Free(TPoint p, double radius) const; // no building, road or water there
};

} // namespace fields
