// The ground: the bottom layer of the battlefield (one large picture, animated pieces and
// scrolling textures over it), the scenery drawn in front of units, the smoke sources, the
// sides' starting views and the battle's description. TGround also owns the scroll
// position of the battlefield window, which every battlefield layer subtracts from its
// pixel positions, and moves it at the screen edges and to bring a point into view.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Kinds of a "[BACK]" item.
enum : uint8_t {
    bkAnimated = 0,      // a sprite cycling through its frames at an anchor point
    bkMaskedTexture = 1, // a texture scrolling inside its frame's mask
    bkOpaqueTexture = 2, // a texture scrolling inside its frame's rectangle
};

constexpr size_t MaxGroundItemName = 128; // longer "[BACK]" names are cut

struct GroundBackType {
    std::string Name;
    int32_t Set = -1;
    uint8_t Kind = bkAnimated;
    int32_t Left = 0; // battlefield x (kind 0: of the anchor)
    int32_t Top = 0;  // battlefield y (kind 0: of the anchor)
    // Kind 0: the frame shown now. Kinds 1 and 2: the right edge x (see Right()).
    int32_t Frame = 0;
    int32_t Bottom = 0; // kinds 1 and 2
    int32_t SpeedX = 0, SpeedY = 0; // kinds 1 and 2: change of the wrap offsets a tick
    int32_t WrapX = 0, WrapY = 0;   // kinds 1 and 2: the texture's wrap offsets now

    int32_t Right() const { return Frame; }
};

struct GroundStaticType {
    int32_t Column = 0, Row = 0; // the hex whose later neighbours it covers
    int32_t Frame = 0;
    int32_t X = 0, Y = 0; // battlefield pixels, anchored
    bool Visible = true;
};

struct GroundSmokeType {
    int32_t X = 0, Y = 0;
    bool Active = false; // puffs rise from it now
    float Chance = 0;    // of a change, tried on every step tick once the countdown is out
    int32_t Countdown = 0, Period = 0; // step ticks
};

// A rectangle of battlefield pixels, edges included.
struct GroundRectType {
    int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool operator==(const GroundRectType&) const = default;
};

struct GroundViewType {
    int32_t Side = 0;
    int32_t Column = 0, Row = 0; // 0-based
};

class TGround {
public:
    // Everything here belongs to the battle that loaded it (the picture, the pieces, the
    // scenery, the views, the description, the scroll position): all back to the start.
    void ResetBattle() { *this = TGround(); }

    // The ground sections of the battle file (UserFolder for a user battle, else
    // DatFolder); everything of the previous battle is replaced. Raises EInOutError when
    // the file cannot be read.
    void LoadGroundText(const std::string& BattleFileName);
    // The starting views of the map file (UserFolder for a user battle, else MapFolder).
    // Raises EInOutError (EMapFileError for a section that cannot be read) and then keeps
    // the views it had.
    void LoadGroundViews(const std::string& FileName);

    // The ground layer of a battle frame (record mode 0 when called). When the picture is
    // not drawn in full, each moving texture has its whole tiles repainted (RepaintRect)
    // before it is blended again, so its blend never builds up over the last frame's, and
    // each animated piece its place, so it never covers what stands in front of it; those
    // rectangles are kept in AnimatedRects for the unit layer to draw its units again.
    void DrawGround();
    // The ground layer again inside a rectangle of screen pixels, under the units of a
    // partial redraw: the picture, the animated pieces (with Details) and the textures at
    // their offsets of this frame, in the caller's record mode. The targets' damage and
    // the markings follow from the map (DrawMapMarksIn).
    void RepaintRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    // The scenery that lies after the hex in hex order, over a unit just drawn on it.
    void DrawSceneryAfter(int32_t Column, int32_t Row);
    void GroundTick();

    void SetGroundRedraw(bool Value) { Redraw = Value; }
    void SetScroll(int32_t X, int32_t Y);
    // Brings the battlefield point to the screen's centre, snapped to tiles and kept on
    // the ground, unless it lies within Tolerance percent of the screen of it already.
    void CentreOn(int32_t X, int32_t Y, int32_t Tolerance);
    // SetScroll (0, 0), then CentreOn every starting view of the local side; the view is
    // kept on the ground also when the side has none.
    void CentreOnStart();
    // Brings the scroll back onto the ground for the screen's present size (after the
    // display changed its size, the old scroll may show beyond the ground): the same rule
    // as edge scrolling and CentreOn. A change marks the ground and the map for redrawing.
    void KeepOnGround();
    void SetSceneryVisible(int32_t Index, bool Visible); // a bad index is ignored
    int32_t GetDescriptionCount() const { return int32_t(Description.size()); }
    std::string GetDescriptionLine(int32_t Index) const; // empty for a bad index
    void StartBirds();

    // The ground's state; public so that tests and the other battlefield layers see
    // the same state.
    std::string GroundName;
    int32_t GroundSet = -1;
    int32_t ScrollX = 0, ScrollY = 0; // the battlefield pixel at the screen's top-left
    int32_t TilesX = 0, TilesY = 0;   // ground size in tiles
    bool Redraw = false;              // the whole picture must be drawn again
    bool RedrawnThisFrame = false;    // Redraw as it was when this frame's ground was drawn
    int32_t GroundNumber = 0;         // read and kept; no rule reads it
    std::vector<GroundBackType> BackItems;
    std::vector<GroundViewType> StartViews;
    std::string SceneryName;
    int32_t ScenerySet = -1;
    std::vector<GroundStaticType> SceneryItems;
    std::string BattleTitle;
    std::vector<std::string> Description;
    std::vector<GroundSmokeType> SmokeSources;
    std::vector<std::pair<int32_t, int32_t>> BirdPoints;
    int32_t BirdA = 0, BirdB = 0;
    // The battlefield rectangles DrawGround painted again this frame without drawing the
    // whole picture: what stood there (units) must be drawn over them again.
    std::vector<GroundRectType> AnimatedRects;

private:
    // Where an animated piece draws any of its frames, battlefield pixels.
    static GroundRectType PiecePlace(const GroundBackType& Item);
    // The largest scroll that keeps the screen on a ground of that many pixels (negative
    // for a ground narrower than the screen).
    static int64_t ScrollLimit(int32_t Tiles, int32_t Tile, int32_t Screen);
    // The one rule of every scroll the ground sets: raised to at least 0, then lowered to
    // ScrollLimit when the screen would show beyond the ground. A ground smaller than the
    // screen therefore always lies against the screen's right or bottom edge, whatever
    // the screen's size and whatever moved the view.
    static int64_t KeptScroll(int64_t Scroll, int32_t Tiles, int32_t Tile, int32_t Screen);
    // Black where the screen lies beyond the ground picture drawn at the scroll: nothing
    // of an earlier picture stays beside a ground smaller than the screen.
    void ClearBeyondPicture() const;
};

extern TGround Ground;
