// The picture of a battlefield: the terrain, the shadows and the things that stand on it,
// and the hex grid, composed for any rectangle of the battlefield and any state of its
// targets and banners. A rectangle painted alone gives the same pixels as the same part of
// the whole picture, so damage pictures and animated pieces cut from small renderings fit
// the ground they are drawn over: everything is drawn in fixed tiles of the battlefield
// (cairo's anti-aliasing and gradients depend a little on where a surface begins), and the
// terrain's pixels depend on their place alone.
#pragma once

#include "battlefields/FieldObjects.h"

#include <cstdint>
#include <vector>

namespace fields {

// xRGB words, row by row (cairo's RGB24 layout).
struct TPicture {
    TRect Area;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[size_t(y - Area.Y) * size_t(Area.W) + size_t(x - Area.X)]; }
};

class TFieldPainter {
public:
    explicit TFieldPainter(const TBattle& battle);
    // Everything whole, every banner at its first wave.
    TSceneState Intact() const;
    TPicture Render(const TRect& r, const TSceneState& s) const;
    // The outline (coverage 0..255) of some objects over a rectangle: pen Outline or
    // Merlons, the objects given by their indices in Objects.List.
    std::vector<uint8_t> Outline(const TRect& r, const std::vector<size_t>& objects, const TSceneState& s,
                                 TPen pen) const;

    const TBattle& Battle;
    TTerrain Terrain;
    TObjects Objects;

private:
    // The bare terrain of the whole battlefield (it does not change with the state), painted
    // once and shared by every picture.
    std::vector<uint32_t> Ground;
public:

private:
    void DrawGrid(cairo_t* cr, const TRect& r) const;
    // The part `part` of the picture tile `tile`, into `out` (whose area holds `part`).
    void RenderTile(const TRect& tile, const TRect& part, const TSceneState& s, TPicture& out) const;
};

} // namespace fields
