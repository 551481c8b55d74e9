// The terrain painter: the bare ground of a battlefield, pixel by pixel, from its hex map.
// Every class has a texture of value noise; textures blend across hex borders whose line
// is bent by noise, so the grid does not show in the ground; rivers, streams and roads are
// smooth curves through the centres of their hexes; hills rise from a height field that is
// lit from the upper left, with sharp rocky steps where the map closes a hill's border (a
// cliff) and soft slopes elsewhere, and cast their shadows to the lower right.
#pragma once

#include "battlefields/Battlefield.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fields {

struct TRgb {
    float R = 0, G = 0, B = 0;
};

// The light: a unit vector towards it (x right, y down the screen, z up).
extern const double LightX, LightY, LightZ;

// A smoothed course through hex centres, sampled densely, with its segments bucketed for
// distance queries.
class TCourses {
public:
    void Add(const std::vector<TPoint>& points, double halfWidth, int kind);
    void Build(int width, int height, double reach);
    // Distance to the nearest course of a kind beyond its half width (negative inside);
    // reach + 1 when none is within reach.
    double Distance(double x, double y, int kindMask, double* halfWidth = nullptr, double* along = nullptr) const;
    // The direction (unit) of the nearest course at the point, and the nearest point.
    bool Nearest(double x, double y, int kindMask, TPoint& point, TPoint& direction) const;
    // The nearest segment of any kind within reach, -1 none; its squared distance.
    int NearestSegment(double x, double y, double& distance2) const;

    struct TSegment {
        TPoint A, B;
        double HalfWidth;
        int Kind;
        double Along; // arc length at A
    };
    std::vector<TSegment> Segments;

private:
    int CellsX = 0, CellsY = 0;
    double Reach = 0;
    std::vector<std::vector<uint32_t>> Cells;
    static constexpr int Cell = 32;
};
enum : int { ckRiver = 1, ckStream = 2, ckRoad = 4 };

// The smoothed centre line of a path, extended past the grid's border where it leaves.
std::vector<TPoint> PathLine(const TBattle& b, const TPath& p);

class TTerrain {
public:
    explicit TTerrain(const TBattle& battle);

    // The ground of the rectangle (battlefield pixels) in cairo's RGB24 layout.
    void Paint(int x0, int y0, int w, int h, uint32_t* out, int strideWords) const;

    // Queries for placing things on the ground.
    // Signed distance to open water (rivers, streams, lakes); negative in the water.
    double WaterDistance(double x, double y) const;
    // Distance to the edge of a road (negative on it).
    double RoadDistance(double x, double y) const;
    // The ground's height in pixels at the point.
    double Height(double x, double y) const;
    // The texture that shows most at the point, and how much of the point it covers.
    TLook GroundAt(double x, double y, double& weight) const;
    // Distance to the nearest cliff's border (reach + 1 when there is none near).
    double CliffDistance(double x, double y) const;

    const TBattle& Battle;
    TCourses Water, Roads;
    // The cliffs: hex borders the map closes between a hill and the ground below it, each
    // a segment whose half width is unused and whose kind is the direction (1..6) from the
    // high hex to the low one.
    TCourses Cliffs;

private:
    struct TBlend {
        int Count = 0;
        TLook Looks[4];
        double Weights[4];
        THex Hex;      // the hex whose texture dominates
        double LakeSd; // signed distance to lake water (negative inside)
    };
    void Blend(double x, double y, TBlend& out) const;
    double HeightLevel(double x, double y, double* cliff) const;
    // The heights (pixels) of a rectangle of the battlefield, row by row.
    std::vector<float> HeightField(int x0, int y0, int w, int h) const;
    TRgb Texture(TLook look, double x, double y) const;
    TRgb Pixel(double x, double y, const float* heights, int hStride, int hx, int hy) const;
    TLook GroundLook(THex h) const { return Info(h).Ground; }
    bool IsLake(THex h) const { return Info(h).Lake; }
    bool Cliff(THex a, THex b) const;
    // What the painter needs of a hex, for every hex of the grid and a border of two
    // around it (those take the nearest hex's values).
    struct THexInfo {
        TLook Ground = TLook::Grass; // the texture of its ground
        bool Lake = false;           // water that is no river's course
        bool NearFord = false;       // it or a neighbour is a ford
        float Height = 0;
        uint8_t Cliffs = 0; // bit d - 1: a cliff towards direction d
    };
    const THexInfo& Info(THex h) const {
        int c = std::clamp(h.Column, -2, Battle.Columns + 1) + 2, r = std::clamp(h.Row, -2, Battle.Rows + 1) + 2;
        return Infos[size_t(r) * size_t(Battle.Columns + 4) + size_t(c)];
    }
    std::vector<THexInfo> Infos;
    uint32_t Seed;
};

} // namespace fields
