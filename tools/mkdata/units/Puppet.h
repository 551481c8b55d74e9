// The puppet renderer of the unit sprites: shapes placed in 3D (capsules, ellipsoids, flat
// polygons, strokes, glows), seen through the game's fixed oblique camera and drawn with
// cairo, with a shadow cast on the ground and a dark silhouette outline; and the key-pose
// tracks the animations are written in.
//
// World space is in metres: X east, Y south (towards the viewer), Z up. The camera keeps X
// as it is and turns ground depth and height into screen rows with two factors, so a point
// (x, y, z) lands at (x, y * Depth - z * Height) x Scale pixels from the ground point.
#pragma once

#include "sprites/SequenceFile.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct _cairo;

namespace puppet {

struct TVec3 {
    double X = 0, Y = 0, Z = 0;
    TVec3 operator+(const TVec3& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
    TVec3 operator-(const TVec3& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
    TVec3 operator*(double k) const { return {X * k, Y * k, Z * k}; }
    TVec3 operator-() const { return {-X, -Y, -Z}; }
};
inline double Dot(const TVec3& a, const TVec3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline TVec3 Cross(const TVec3& a, const TVec3& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
inline double Length(const TVec3& a) { return std::sqrt(Dot(a, a)); }
inline TVec3 Normalised(const TVec3& a) {
    double l = Length(a);
    return l > 1e-12 ? a * (1.0 / l) : TVec3{0, 0, 1};
}
inline TVec3 Lerp(const TVec3& a, const TVec3& b, double t) { return a + (b - a) * t; }

constexpr double Pi = 3.14159265358979323846;
inline double Radians(double degrees) { return degrees * Pi / 180.0; }

// An orthonormal frame: origin and the directions of its forward, left and up axes.
struct TFrame {
    TVec3 O, F{1, 0, 0}, L{0, 1, 0}, U{0, 0, 1};
    // The point with local coordinates (forward, left, up).
    TVec3 At(double f, double l, double u) const { return O + F * f + L * l + U * u; }
    TVec3 At(const TVec3& p) const { return At(p.X, p.Y, p.Z); }
    TVec3 Dir(const TVec3& d) const { return F * d.X + L * d.Y + U * d.Z; }
    // Turned about its own axes: yaw about up (positive to the left), pitch about left
    // (positive tips forward down), roll about forward (positive drops the left side).
    TFrame Yawed(double degrees) const;
    TFrame Pitched(double degrees) const;
    TFrame Rolled(double degrees) const;
    TFrame Moved(double f, double l, double u) const {
        TFrame r = *this;
        r.O = At(f, l, u);
        return r;
    }
};

// Colours are linear-ish sRGB components 0..1.
struct TColour {
    double R = 0, G = 0, B = 0;
    TColour operator*(double k) const { return {R * k, G * k, B * k}; }
    TColour operator+(const TColour& o) const { return {R + o.R, G + o.G, B + o.B}; }
};
TColour Mix(const TColour& a, const TColour& b, double t);
// Brightness scale that keeps hue: dark tones go towards a warm black, not grey.
TColour Shade(const TColour& c, double brightness);

struct TCamera {
    double Scale = 24;   // pixels per metre
    double Depth = 0.75; // screen rows per metre of ground depth, per pixel of scale
    double Height = 0.95;
    TVec3 Light = Normalised({-0.55, 0.15, 0.82}); // towards the light, world
    // Towards the light that casts the shadows: a little from behind, so the shadow falls
    // to the lower right where it shows, while the faces are lit from the front.
    TVec3 ShadowLight = Normalised({-0.35, -0.2, 0.9});
    double ShadowAlpha = 0.32;
    TColour OutlineColour{0.09, 0.07, 0.05};
    double OutlineAlpha = 0.85;

    double ScreenX(const TVec3& p) const { return p.X * Scale; }
    double ScreenY(const TVec3& p) const { return (p.Y * Depth - p.Z * Height) * Scale; }
    // Distance towards the viewer: larger is nearer, so shapes are drawn in rising order.
    double Nearness(const TVec3& p) const { return p.Y * Height + p.Z * Depth; }
    // The direction towards the viewer, world.
    TVec3 View() const { return Normalised({0, Height, Depth}); }
    // The ground yaw (radians, clockwise from north) that the camera shows along the
    // screen direction (dx, dy): so a unit facing direction d looks along its hex side.
    double GroundHeading(double dx, double dy) const;
};

enum class TShapeKind : uint8_t { Capsule, Ellipsoid, Polygon, Stroke, Glow };

// One shape of a scene. Points: capsule 2 (radii R1, R2), polygon n (flat, its front
// where the points wind anticlockwise seen from the front), stroke n (a polyline of
// Width pixels), glow 1 (a soft disc of radius R1 with Colour at its centre).
// Ellipsoid: centre Points[0] and semi-axes Axes.
struct TShape {
    TShapeKind Kind = TShapeKind::Capsule;
    std::vector<TVec3> Points;
    std::array<TVec3, 3> Axes{};
    double R1 = 0, R2 = 0, Width = 1;
    TColour Colour, Back; // Back: the other face of a polygon
    double Alpha = 1;
    double Gloss = 0;     // strength of a specular highlight (metal)
    double Bias = 0;      // added to the nearness used for ordering, metres
    bool Edge = true;     // thin dark edge inside the outline
    bool CastShadow = true; // a scene whose shapes all say false casts no shadow
    bool Lit = true;      // shaded by the light; false for flames and smoke
    bool Silhouette = true; // takes part in the dark outline
    bool Cull = false;      // polygons: not drawn when their back faces the viewer
    bool Cloth = false;     // polygons: thin cloth, lit through from either side
    bool HasNormal = false; // polygons: the front's normal is Normal, not the winding's
    TVec3 Normal;
    bool Sorted = false;    // ordered by SortPoint instead of the centre of its points
    TVec3 SortPoint;
    // Polygons: a pattern of sub-polygons drawn over the face when it faces the viewer.
    std::vector<std::vector<TVec3>> Charges;
    TColour ChargeColour;
};

class TScene {
public:
    std::vector<TShape> Shapes;
    TShape& Capsule(const TVec3& a, const TVec3& b, double r1, double r2, const TColour& c);
    TShape& Ball(const TVec3& centre, double r, const TColour& c);
    TShape& Ellipsoid(const TVec3& centre, const TVec3& a1, const TVec3& a2, const TVec3& a3,
                      const TColour& c);
    TShape& Polygon(std::vector<TVec3> points, const TColour& front, const TColour& back);
    TShape& Stroke(std::vector<TVec3> points, double widthPx, const TColour& c);
    TShape& Glow(const TVec3& centre, double r, const TColour& c, double alpha);
    // A box as its six faces (corner at origin of the frame, sizes along F, L, U).
    void Box(const TFrame& f, double lf, double ll, double lu, const TColour& c, double bias = 0);
};

// A premultiplied ARGB picture of one frame before it is cut. Its pixels are addressed as
// on an unbounded surface with the world origin at (GroundX, GroundY); only the part that
// can hold cover is kept (Left, Top, Width x Height), and Cover is the box of pixels that do.
struct TBox {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
    void Add(const TBox& o);
    void Add(int x, int y);
    bool Empty() const { return Right < Left; }
};

struct TCanvas {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    double GroundX = 0, GroundY = 0; // pixel position of the world origin
    std::vector<uint32_t> Pixels;    // cairo's ARGB32, premultiplied, Width x Height
    TBox Cover;
    uint32_t At(int x, int y) const {
        x -= Left;
        y -= Top;
        if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
        return Pixels[size_t(y) * size_t(Width) + size_t(x)];
    }
};

// Draws the scene: its shadow on the ground, the shapes from far to near, the outline.
// pixelScale multiplies the camera's scale (larger pictures for the gallery). A dithered
// shadow falls on every other pixel at twice the strength, so that a keyed draw (which
// ignores the mask) shows it as a stipple rather than a solid blot.
TCanvas RenderScene(const TScene& scene, const TCamera& camera, double groundX, double groundY,
                    double pixelScale = 1.0, bool dither = true);

// The box of pixels with any cover; empty when right < left.
inline TBox CoverBox(const TCanvas& canvas) { return canvas.Cover; }

// The colour the game's keyed drawing skips: magenta. Pixels whose cover is below half
// carry it, so a keyed draw shows the figure without its faint shadow and fringe.
constexpr uint8_t KeyBlue = 255, KeyGreen = 0, KeyRed = 255;

// Cuts a frame out of the canvas: true colour, un-premultiplied, the mask from the cover,
// the hot spot at the ground point.
TSequenceFrame CutFrame(const TCanvas& canvas, const TBox& box);

// ---- Animation tracks ----

// A track gives one channel's value at any time of an animation of Frames frames.
// Keys are (time in frames, value) pairs interpolated with a monotone cubic, so a pose
// between two keys never overshoots them; a looped track wraps at Frames.
struct TTrack {
    enum TKind : uint8_t { Constant, Keys, Wave, Copy, Ramp } Kind = Constant;
    std::vector<std::pair<double, double>> Points; // Keys
    double Mean = 0, Amplitude = 0, Phase = 0, Cycles = 1; // Wave: degrees of phase
    int Source = -1;      // Copy: the channel copied
    double Shift = 0;     // Copy: frames later than the source
    double Offset = 0;    // Copy: added to the source's value
    double Factor = 1;    // Copy: the source's value is multiplied by it first
    double From = 0, To = 0; // Ramp: straight from From at frame 0 to To at the end
};

double InterpolateKeys(const std::vector<std::pair<double, double>>& keys, double t,
                       double period, bool loop);

} // namespace puppet
