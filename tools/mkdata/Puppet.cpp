// The puppet renderer: shapes to a cairo picture with shadow and outline, frames cut from
// it, and the interpolation of key-pose tracks.
#include "Puppet.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace puppet {

namespace {

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Light on round shapes is reckoned on screen (x right, y down, z out of the screen), so
// every sprite is lit from the upper left whichever way it faces.
const TVec3 ScreenLight = Normalised({-0.42, -0.58, 0.70});
// A surface facing the light head on reaches 0.50 + 0.62 = 1.12, above the 1 at which Shade leaves
// a colour as it is, so it warms slightly; a surface turned away stays at 0.50.
constexpr double Ambient = 0.50, Diffuse = 0.62;

// A position in frame pixels; CapsulePath also uses it for unit directions.
struct TPoint2 {
    double X, Y;
};

// Draws shapes into whatever cairo context it is handed. It keeps a reference to the camera, which
// must outlive it. The drawing methods leave the context's path empty, because the path helpers
// only append: a leftover path would be filled or stroked again with the next shape.
class TPainter {
public:
    TPainter(const TCamera& camera, double groundX, double groundY, double pixelScale)
        : Cam(camera), GX(groundX), GY(groundY), PS(pixelScale) {}

    TPoint2 At(const TVec3& p) const {
        return {GX + Cam.ScreenX(p) * PS, GY + Cam.ScreenY(p) * PS};
    }
    // Turns a length into pixels without regard to its direction, so it suits radii, which show
    // the same whichever way a shape points.
    double Px(double metres) const { return metres * Cam.Scale * PS; }

    void SetColour(cairo_t* cr, const TColour& c, double alpha) const {
        cairo_set_source_rgba(cr, Clamp01(c.R), Clamp01(c.G), Clamp01(c.B), alpha);
    }

    // The outline of a capsule between two screen circles as a closed path.
    void CapsulePath(cairo_t* cr, TPoint2 a, TPoint2 b, double ra, double rb) const {
        double dx = b.X - a.X, dy = b.Y - a.Y, d = std::hypot(dx, dy);
        // When one circle holds the other they have no common tangents, and the asin below would
        // leave its range or divide by zero. The larger circle alone is then the outline: radii 5
        // and 2 at distance 3 give just the circle of 5.
        if (d <= std::fabs(ra - rb) + 1e-6) {
            TPoint2 c = ra >= rb ? a : b;
            cairo_new_sub_path(cr);
            cairo_arc(cr, c.X, c.Y, std::max(ra, rb), 0, 2 * Pi);
            cairo_close_path(cr);
            return;
        }
        double ux = dx / d, uy = dy / d, nx = -uy, ny = ux;
        // The common tangents touch both circles at the angle 90 degrees - phi from the axis a to
        // b. With ra 5, rb 3 and d 4, phi is 30 degrees, so the b end spans -60 to 60 degrees and
        // the a end the other 240. Equal radii give phi 0 and two half circles.
        double phi = std::asin((ra - rb) / d);
        auto dir = [&](double t) {
            return TPoint2{std::cos(t) * ux + std::sin(t) * nx, std::cos(t) * uy + std::sin(t) * ny};
        };
        double t1 = Pi / 2 - phi, t2 = -t1;
        const int steps = 6;
        cairo_new_sub_path(cr);
        for (int i = 0; i <= steps; ++i) { // the b end, through the axis direction
            TPoint2 w = dir(t2 + (t1 - t2) * i / steps);
            cairo_line_to(cr, b.X + rb * w.X, b.Y + rb * w.Y);
        }
        // The first point here joins the b end by a straight line, which is one side of the
        // capsule; closing the path draws the other side.
        for (int i = 0; i <= steps; ++i) { // the a end, round the back
            TPoint2 w = dir(t1 + (Pi + 2 * phi) * i / steps);
            cairo_line_to(cr, a.X + ra * w.X, a.Y + ra * w.Y);
        }
        cairo_close_path(cr);
    }

    // The 2 x 2 square root of an ellipsoid's projected shape, from its axes mapped by
    // the linear part of a projection.
    struct TEllipse {
        TPoint2 C;
        double A[2][2]; // maps the unit circle onto the ellipse
        // False when the projected shape has collapsed to a line or a point. A then has no usable
        // inverse, so check this before dividing by its determinant.
        bool Valid;
    };
    // Sums the outer products of the projected axes into E, whose eigenvalues are the squared
    // half-axes of the outline. Axes showing as (3, 0), (0, 2) and (0, 0) give E = diag(9, 4): tr
    // 13, det 36, disc 2.5, l1 9, l2 4, hence half-axes 3 and 2.
    TEllipse Ellipse(const TVec3& centre, const std::array<TVec3, 3>& axes) const {
        TEllipse e{};
        const TVec3& c = centre;
        TPoint2 o = At(c);
        e.C = o;
        double E[2][2] = {{0, 0}, {0, 0}};
        for (const TVec3& ax : axes) {
            TVec3 tip = c + ax;
            TPoint2 p = At(tip);
            double mx = p.X - o.X, my = p.Y - o.Y;
            E[0][0] += mx * mx;
            E[0][1] += mx * my;
            E[1][1] += my * my;
        }
        E[1][0] = E[0][1];
        double tr = E[0][0] + E[1][1], det = E[0][0] * E[1][1] - E[0][1] * E[0][1];
        // Both this root and l2 can come out slightly below 0 by rounding when the ellipse is
        // nearly round or nearly flat; the max keeps sqrt from giving NaN.
        double disc = std::sqrt(std::max(0.0, tr * tr / 4 - det));
        double l1 = tr / 2 + disc, l2 = std::max(0.0, tr / 2 - disc);
        double vx, vy; // eigenvector of l1
        // The general formula would yield a zero vector for some diagonal matrices, and the
        // normalising below would divide by 0. With no cross term the axes already lie along x and
        // y, so the longer one is picked directly.
        if (std::fabs(E[0][1]) > 1e-12) {
            vx = l1 - E[1][1];
            vy = E[0][1];
        } else if (E[0][0] >= E[1][1]) {
            vx = 1;
            vy = 0;
        } else {
            vx = 0;
            vy = 1;
        }
        double n = std::hypot(vx, vy);
        vx /= n;
        vy /= n;
        double s1 = std::sqrt(l1), s2 = std::sqrt(l2);
        // The columns are the long half-axis and, turned by 90 degrees, the short one, so the
        // determinant is s1 * s2 and positive for a valid ellipse.
        e.A[0][0] = vx * s1;
        e.A[1][0] = vy * s1;
        e.A[0][1] = -vy * s2;
        e.A[1][1] = vx * s2;
        e.Valid = s1 > 1e-6 && s2 > 1e-6;
        return e;
    }

    // Draws the unit circle through the ellipse's matrix. The matrix is restored at once while the
    // path stays, so that a later stroke has an even width instead of being stretched with the
    // ellipse.
    void EllipsePath(cairo_t* cr, const TEllipse& e) const {
        cairo_save(cr);
        cairo_matrix_t m;
        cairo_matrix_init(&m, e.A[0][0], e.A[1][0], e.A[0][1], e.A[1][1], e.C.X, e.C.Y);
        cairo_transform(cr, &m);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * Pi);
        cairo_close_path(cr);
        cairo_restore(cr);
    }

    // Appends a closed outline without clearing the path, so several polygons can be gathered and
    // filled in one go, as DrawPolygon does with the charges.
    void PolygonPath(cairo_t* cr, const std::vector<TVec3>& pts) const {
        cairo_new_sub_path(cr);
        for (const TVec3& p : pts) {
            TPoint2 s = At(p);
            cairo_line_to(cr, s.X, s.Y);
        }
        cairo_close_path(cr);
    }

    // Brightness across a round shape at s in -1..1 along the screen direction (nx, ny).
    static double RoundLight(double s, double nx, double ny) {
        // The height of the unit circle at s, which makes (s * nx, s * ny, z) the surface normal
        // there. The max guards against s straying just past 1.
        double z = std::sqrt(std::max(0.0, 1 - s * s));
        double l = s * nx * ScreenLight.X + s * ny * ScreenLight.Y + z * ScreenLight.Z;
        return Ambient + Diffuse * std::max(0.0, l);
    }
    static double Specular(double s, double nx, double ny) {
        // The mirror direction of the light, seen head on: highlight where the normal
        // halves the light and the view.
        TVec3 h = Normalised(ScreenLight + TVec3{0, 0, 1});
        double z = std::sqrt(std::max(0.0, 1 - s * s));
        double l = s * nx * h.X + s * ny * h.Y + z * h.Z;
        l = std::max(0.0, l);
        // The power narrows the highlight: a cosine of 0.9 still gives about 0.35, one of 0.5 only
        // about 0.001.
        return std::pow(l, 10);
    }

    // Unlit shapes keep their plain colour. For the others the highlight is mixed in after
    // shading, weighted by the shape's gloss, so a gloss of 0 shows none.
    TColour Lit(const TShape& s, const TColour& c, double brightness, double spec) const {
        if (!s.Lit) return c;
        TColour r = Shade(c, brightness);
        return Mix(r, {1, 1, 0.95}, Clamp01(s.Gloss * spec));
    }

    // Strokes the current path and uses it up, so it must follow a fill that preserved the path.
    // With the edge switched off it still clears the path for the next shape.
    void Edge(cairo_t* cr, const TShape& s, const TColour& base) const {
        if (!s.Edge) {
            cairo_new_path(cr);
            return;
        }
        SetColour(cr, Shade(base, 0.35), 0.55 * s.Alpha);
        // The line grows with the square root of the pixel scale, so it thickens more slowly than
        // the figure: 0.7 at scale 1, 1.4 at scale 4.
        cairo_set_line_width(cr, 0.7 * std::sqrt(PS));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }

    void Shape(cairo_t* cr, const TShape& s) const {
        switch (s.Kind) {
        case TShapeKind::Capsule: DrawCapsule(cr, s); break;
        case TShapeKind::Ellipsoid: DrawEllipsoid(cr, s); break;
        case TShapeKind::Polygon: DrawPolygon(cr, s); break;
        case TShapeKind::Stroke: {
            cairo_new_path(cr);
            for (const TVec3& p : s.Points) {
                TPoint2 q = At(p);
                cairo_line_to(cr, q.X, q.Y);
            }
            // A stroke's width is in pixels at scale 1, not in metres, so the camera's own scale
            // does not change it.
            cairo_set_line_width(cr, s.Width * PS);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            // A stroke has no normal to light, so it takes one fixed brightness, 0.50 + 0.62 *
            // 0.55 = 0.841.
            SetColour(cr, Lit(s, s.Colour, Ambient + Diffuse * 0.55, 0), s.Alpha);
            cairo_stroke(cr);
            break;
        }
        case TShapeKind::Glow: {
            TPoint2 c = At(s.Points[0]);
            double r = Px(s.R1);
            cairo_pattern_t* p = cairo_pattern_create_radial(c.X, c.Y, 0, c.X, c.Y, r);
            TColour k = s.Colour;
            cairo_pattern_add_color_stop_rgba(p, 0, Clamp01(k.R), Clamp01(k.G), Clamp01(k.B), s.Alpha);
            // Three quarters of the opacity is held out to 45% of the radius, then it fades to
            // nothing at the rim while the colour passes to Back. The transparent rim is what
            // hides the edge of the filled circle.
            cairo_pattern_add_color_stop_rgba(p, 0.45, Clamp01(k.R), Clamp01(k.G), Clamp01(k.B),
                                              s.Alpha * 0.75);
            cairo_pattern_add_color_stop_rgba(p, 1, Clamp01(s.Back.R), Clamp01(s.Back.G),
                                              Clamp01(s.Back.B), 0);
            cairo_set_source(cr, p);
            cairo_new_path(cr);
            cairo_arc(cr, c.X, c.Y, r, 0, 2 * Pi);
            cairo_fill(cr);
            // The context holds its own reference to the pattern, so this only gives up ours.
            cairo_pattern_destroy(p);
            break;
        }
        }
    }

    void DrawCapsule(cairo_t* cr, const TShape& s) const {
        TPoint2 a = At(s.Points[0]), b = At(s.Points[1]);
        double ra = Px(s.R1), rb = Px(s.R2);
        double dx = b.X - a.X, dy = b.Y - a.Y, d = std::hypot(dx, dy);
        // (nx, ny) points across the capsule. Seen end on it has no direction on screen, so x is
        // taken to avoid dividing by 0.
        double nx = d > 1e-9 ? -dy / d : 1, ny = d > 1e-9 ? dx / d : 0;
        if (std::max(ra, rb) < 0.75) { // a thin shaft: a line of the lit tone
            cairo_new_path(cr);
            cairo_move_to(cr, a.X, a.Y);
            cairo_line_to(cr, b.X, b.Y);
            // The sum of the radii is the mean thickness. It is kept at 0.9 pixels or more so that
            // a distant shaft does not fade away.
            cairo_set_line_width(cr, std::max(0.9, ra + rb));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            // Swapping the two ends flips (nx, ny); taking the brighter of both halves makes the
            // tone the same either way.
            double side = std::max(RoundLight(0.5, nx, ny), RoundLight(-0.5, nx, ny));
            SetColour(cr, Lit(s, s.Colour, side, 0), s.Alpha);
            cairo_stroke(cr);
            return;
        }
        CapsulePath(cr, a, b, ra, rb);
        double r = (ra + rb) / 2, mx = (a.X + b.X) / 2, my = (a.Y + b.Y) / 2;
        if (r < 1.4) { // too small for a gradient to show: its lit middle tone
            SetColour(cr, Lit(s, s.Colour, RoundLight(0.3, nx, ny), Specular(0.3, nx, ny) * 0.5), s.Alpha);
            cairo_fill(cr);
            return;
        }
        // The gradient runs across the capsule at its mean radius. Where a tapered end is wider
        // than that, cairo carries the outermost colours on.
        cairo_pattern_t* p = cairo_pattern_create_linear(mx - nx * r, my - ny * r, mx + nx * r, my + ny * r);
        for (int i = 0; i <= 4; ++i) {
            // The five stops sample the round surface at sv = -1, -0.5, 0, 0.5 and 1, from one rim
            // through the middle to the other.
            double t = i / 4.0, sv = 2 * t - 1;
            TColour c = Lit(s, s.Colour, RoundLight(sv, nx, ny), Specular(sv, nx, ny));
            cairo_pattern_add_color_stop_rgba(p, t, Clamp01(c.R), Clamp01(c.G), Clamp01(c.B), s.Alpha);
        }
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        if (r > 1.2) Edge(cr, s, s.Colour);
        else cairo_new_path(cr);
    }

    void DrawEllipsoid(cairo_t* cr, const TShape& s) const {
        TEllipse e = Ellipse(s.Points[0], s.Axes);
        // Nothing has been added to the path yet, so leaving here needs no clearing.
        if (!e.Valid) return;
        EllipsePath(cr, e);
        // The highlight sits towards the light; found in the unit circle's space.
        double det = e.A[0][0] * e.A[1][1] - e.A[0][1] * e.A[1][0];
        double lx = ScreenLight.X, ly = ScreenLight.Y;
        // Takes the light's screen direction back through the inverse of A, so that after
        // stretching the highlight still lies towards the light. Only the direction is kept; the
        // length is set to 0.42, which keeps the gradient's focus well inside the unit circle.
        double ux = (e.A[1][1] * lx - e.A[0][1] * ly) / det, uy = (-e.A[1][0] * lx + e.A[0][0] * ly) / det;
        double un = std::hypot(ux, uy);
        ux = ux / un * 0.42;
        uy = uy / un * 0.42;
        cairo_save(cr);
        cairo_matrix_t m;
        cairo_matrix_init(&m, e.A[0][0], e.A[1][0], e.A[0][1], e.A[1][1], e.C.X, e.C.Y);
        cairo_transform(cr, &m);
        cairo_pattern_t* p = cairo_pattern_create_radial(ux, uy, 0, 0, 0, 1);
        // Pairs of gradient position and brightness: a ball runs from 1.18 at the highlight to
        // 0.62 at the rim, instead of being reckoned from Ambient and Diffuse.
        const double stops[][2] = {{0, 1.18}, {0.35, 1.05}, {0.7, 0.86}, {1.0, 0.62}};
        for (const auto& st : stops) {
            // Of the stops listed only the first gets any highlight (0 gives 1, 0.35 gives 0), so
            // the gloss fades out by the second stop.
            double spec = st[0] < 0.2 ? 1 - st[0] * 5 : 0;
            TColour c = Lit(s, s.Colour, st[1], spec);
            cairo_pattern_add_color_stop_rgba(p, st[0], Clamp01(c.R), Clamp01(c.G), Clamp01(c.B), s.Alpha);
        }
        // cairo fixes a pattern to the matrix in force when it is set as the source. It must
        // therefore be set before the restore, or the gradient would be laid out in pixels rather
        // than in the ellipse's space.
        cairo_set_source(cr, p);
        cairo_restore(cr);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        // The columns of A are the half-axes, so this is the shorter one. Below about a pixel the
        // edge line would cover the whole shape, and it is left out.
        double minor = std::min(std::hypot(e.A[0][0], e.A[1][0]), std::hypot(e.A[0][1], e.A[1][1]));
        if (minor > 1.2) Edge(cr, s, s.Colour);
        else cairo_new_path(cr);
    }

    void DrawPolygon(cairo_t* cr, const TShape& s) const {
        const auto& pts = s.Points;
        // Newell's normal, and the signed area on screen to tell the face shown.
        TVec3 n;
        // Summing over every edge gives a usable normal even if the first three points lie on a
        // line. A unit square in the XY plane, taken X first, sums to (0, 0, 2), twice its area
        // along the normal.
        for (size_t i = 0; i < pts.size(); ++i) {
            const TVec3& a = pts[i];
            const TVec3& b = pts[(i + 1) % pts.size()];
            n.X += (a.Y - b.Y) * (a.Z + b.Z);
            n.Y += (a.Z - b.Z) * (a.X + b.X);
            n.Z += (a.X - b.X) * (a.Y + b.Y);
        }
        // A normal given with the shape replaces the computed one for the lighting and also for
        // deciding which face shows.
        n = s.HasNormal ? Normalised(s.Normal) : Normalised(n);
        bool front = Dot(n, Cam.View()) >= 0;
        if (!front && s.Cull) return;
        // The back face is lit as a surface of its own, with its normal turned to the viewer. A
        // face seen exactly edge on counts as front.
        if (!front) n = -n;
        // Flat faces are lit in world space by the camera's light, unlike the round shapes, which
        // use ScreenLight.
        double light = Ambient + Diffuse * std::max(0.0, Dot(n, Cam.Light)) * 1.05;
        // Mirror highlight for metal plates.
        TVec3 h = Normalised(Cam.Light + Cam.View());
        double spec = std::pow(std::max(0.0, Dot(n, h)), 12);
        TColour base = front ? s.Colour : s.Back;
        PolygonPath(cr, pts);
        SetColour(cr, Lit(s, base, light, spec), s.Alpha);
        cairo_fill_preserve(cr);
        Edge(cr, s, base);
        // Charges appear on the front only and go over the edge line. Filling them as one path
        // keeps overlapping translucent charges from darkening each other.
        if (front && !s.Charges.empty()) {
            for (const auto& charge : s.Charges) PolygonPath(cr, charge);
            SetColour(cr, Lit(s, s.ChargeColour, light, spec), s.Alpha);
            cairo_fill(cr);
        }
    }

private:
    const TCamera& Cam;
    double GX, GY, PS;
};

// The sort key for drawing: shapes with higher values are drawn later and cover the others. Bias
// is added in the same units to push a shape forward or back. Without a sort point the mean of the
// points is used, so the shape needs at least one point.
double ShapeNearness(const TShape& s, const TCamera& cam) {
    if (s.Sorted) return cam.Nearness(s.SortPoint) + s.Bias;
    TVec3 c;
    for (const TVec3& p : s.Points) c = c + p;
    c = c * (1.0 / double(s.Points.size()));
    return cam.Nearness(c) + s.Bias;
}

// A cairo context keeps its first error and ignores later drawing, so one check after a whole pass
// catches a failure anywhere in it.
void Check(cairo_t* cr) {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(cairo_status(cr)));
}

} // namespace

// Turns are written with the frame's own axes only, so they mean the same whatever the
// handedness of the world (X east, Y south, Z up is a left-handed triple).
TFrame TFrame::Yawed(double degrees) const {
    double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    TFrame r = *this;
    r.F = F * c + L * s;
    r.L = L * c - F * s;
    return r;
}
// At 90 degrees F becomes the old U negated and U becomes the old F.
TFrame TFrame::Pitched(double degrees) const {
    double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    TFrame r = *this;
    r.F = F * c - U * s;
    r.U = U * c + F * s;
    return r;
}
// At 90 degrees L becomes the old U negated and U becomes the old L.
TFrame TFrame::Rolled(double degrees) const {
    double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    TFrame r = *this;
    r.L = L * c - U * s;
    r.U = U * c + L * s;
    return r;
}

TColour Mix(const TColour& a, const TColour& b, double t) { return a * (1 - t) + b * t; }

// Brightness 1 returns the colour itself, 0 the cool dark, 0.5 a point halfway between. Above 1
// the colour moves to a warm white by 0.9 of the excess: 1.18 mixes in about 0.16, and from about
// 2.11 on it is entirely the warm white.
TColour Shade(const TColour& c, double brightness) {
    if (brightness <= 1) {
        // Shadows lean a little towards a cool dark, light towards warm.
        TColour dark{0.05, 0.04, 0.07};
        return Mix(dark, c, brightness);
    }
    return Mix(c, {1.0, 0.97, 0.9}, std::min(1.0, (brightness - 1) * 0.9));
}

// Undoes the vertical squeeze of the ground and returns radians, 0 for up the screen and growing
// to the right. With Depth 0.5, the screen step (1, -0.5) is the ground step (1, -1), a heading of
// 45 degrees. Depth must not be 0.
double TCamera::GroundHeading(double dx, double dy) const {
    // Ground vector (hx, hy) shows as (hx, hy * Depth) on screen.
    return std::atan2(dx, -dy / Depth);
}

// Like the other adders, returns the stored shape so that the caller can set further fields; do so
// before adding the next shape, as Box does.
TShape& TScene::Capsule(const TVec3& a, const TVec3& b, double r1, double r2, const TColour& c) {
    TShape s;
    s.Kind = TShapeKind::Capsule;
    s.Points = {a, b};
    s.R1 = r1;
    s.R2 = r2;
    s.Colour = s.Back = c;
    Shapes.push_back(std::move(s));
    return Shapes.back();
}

TShape& TScene::Ball(const TVec3& centre, double r, const TColour& c) {
    return Ellipsoid(centre, {r, 0, 0}, {0, r, 0}, {0, 0, r}, c);
}

TShape& TScene::Ellipsoid(const TVec3& centre, const TVec3& a1, const TVec3& a2, const TVec3& a3,
                          const TColour& c) {
    TShape s;
    s.Kind = TShapeKind::Ellipsoid;
    s.Points = {centre};
    s.Axes = {a1, a2, a3};
    s.Colour = s.Back = c;
    Shapes.push_back(std::move(s));
    return Shapes.back();
}

// The order of the points decides which side is the front and so which colour shows, unless a
// normal is set on the returned shape.
TShape& TScene::Polygon(std::vector<TVec3> points, const TColour& front, const TColour& back) {
    TShape s;
    s.Kind = TShapeKind::Polygon;
    s.Points = std::move(points);
    s.Colour = front;
    s.Back = back;
    Shapes.push_back(std::move(s));
    return Shapes.back();
}

TShape& TScene::Stroke(std::vector<TVec3> points, double widthPx, const TColour& c) {
    TShape s;
    s.Kind = TShapeKind::Stroke;
    s.Points = std::move(points);
    s.Width = widthPx;
    s.Colour = s.Back = c;
    s.Edge = false;
    Shapes.push_back(std::move(s));
    return Shapes.back();
}

// Turning Silhouette off keeps the glow out of the figure's surface, so RenderScene gives it
// neither outline nor shadow and paints it last. Back starts equal to the colour, so the glow
// fades without changing hue unless the caller sets another.
TShape& TScene::Glow(const TVec3& centre, double r, const TColour& c, double alpha) {
    TShape s;
    s.Kind = TShapeKind::Glow;
    s.Points = {centre};
    s.R1 = r;
    s.Colour = s.Back = c;
    s.Alpha = alpha;
    s.Lit = false;
    s.Edge = false;
    s.CastShadow = false;
    s.Silhouette = false;
    Shapes.push_back(std::move(s));
    return Shapes.back();
}

// Builds six polygons from eight corners. The bits of a corner's index choose its place: 5 is
// binary 101, so it lies at lf along the first axis, 0 along the second and lu along the third.
void TScene::Box(const TFrame& f, double lf, double ll, double lu, const TColour& c, double bias) {
    TVec3 p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = f.At((i & 1) ? lf : 0, (i & 2) ? ll : 0, (i & 4) ? lu : 0);
    // The corners of a face share one bit, and neighbours in the list differ in one bit, so each
    // list runs round the rim without crossing itself.
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    TVec3 centre = f.At(lf / 2, ll / 2, lu / 2);
    for (const auto& face : faces) {
        std::vector<TVec3> pts{p[face[0]], p[face[1]], p[face[2]], p[face[3]]};
        // Wound so that the front is the outside: hidden faces are culled, and the box is
        // ordered as one piece by its centre.
        TVec3 fc = (pts[0] + pts[1] + pts[2] + pts[3]) * 0.25;
        // Testing against the centre, instead of relying on the table's order, keeps the outside
        // in front for mirrored frames and negative lengths too.
        if (Dot(Cross(pts[1] - pts[0], pts[2] - pts[0]), fc - centre) < 0) std::reverse(pts.begin(), pts.end());
        TShape& s = Polygon(pts, c, c);
        s.Cull = true;
        s.Sorted = true;
        s.SortPoint = centre;
        s.Bias = bias;
    }
}

namespace {

// A drawing surface kept for the thread's next frame of the same size, so that frames
// do not each map and clear fresh memory.
class TSurfaceCache {
public:
    ~TSurfaceCache() {
        if (Surface) cairo_surface_destroy(Surface);
    }
    // Returns a cleared surface that stays the cache's property: the caller must not destroy it,
    // and the next call clears or replaces it.
    cairo_surface_t* Get(int width, int height) {
        if (!Surface || width != W || height != H) {
            if (Surface) cairo_surface_destroy(Surface);
            Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            W = width;
            H = height;
        } else {
            // Writing straight into a cairo surface needs a flush before and a dirty mark after,
            // or cairo may work from stale contents.
            cairo_surface_flush(Surface);
            std::memset(cairo_image_surface_get_data(Surface), 0,
                        size_t(cairo_image_surface_get_stride(Surface)) * size_t(height));
            cairo_surface_mark_dirty(Surface);
        }
        return Surface;
    }

private:
    cairo_surface_t* Surface = nullptr;
    int W = 0, H = 0;
};

// One cache per thread, so that frames can be rendered in parallel without drawing into the same
// surface.
thread_local TSurfaceCache FigureCache;

} // namespace

// Works in four steps: the silhouette shapes go to the cached surface, a box is found for all that
// can show, figure, outline and shadow are composed pixel by pixel inside it, and the remaining
// shapes are painted on top. The canvas holds only that box; Left and Top place it in the full
// frame. If nothing can show, the canvas comes back without pixels.
TCanvas RenderScene(const TScene& scene, const TCamera& camera, int width, int height,
                    double groundX, double groundY, double pixelScale, bool dither) {
    TPainter painter(camera, groundX, groundY, pixelScale);

    // The figure, far to near.
    std::vector<size_t> order(scene.Shapes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<double> keys(scene.Shapes.size());
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = ShapeNearness(scene.Shapes[i], camera);
    // The stable sort keeps shapes of equal nearness in the order they were added, so ties come
    // out the same on each run.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });

    cairo_surface_t* figure = FigureCache.Get(width, height);
    cairo_t* fc = cairo_create(figure);
    cairo_set_antialias(fc, CAIRO_ANTIALIAS_FAST);
    for (size_t i : order)
        if (scene.Shapes[i].Silhouette) painter.Shape(fc, scene.Shapes[i]);
    Check(fc);
    cairo_destroy(fc);
    cairo_surface_flush(figure);
    const uint8_t* fd = cairo_image_surface_get_data(figure);
    const int fstride = cairo_image_surface_get_stride(figure);
    auto fpix = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(fd + size_t(y) * size_t(fstride) + size_t(x) * 4);
    };

    // Composite: the figure over its dark outline over its shadow, which is the figure's
    // own outline laid on the ground along the light. A point drawn h rows above the
    // ground point is taken to stand straight over it, so its shadow lies h x (Lx / Lz) /
    // Height to the side and h x (Ly / Lz) x Depth / Height nearer; a body lying on the
    // ground casts its shadow right under itself. A dithered shadow falls on every other
    // pixel only, so a keyed draw shows it as a stipple.
    const int parity = (int(std::floor(groundX)) + int(std::floor(groundY))) & 1;
    const int reach = std::max(1, int(std::lround(pixelScale * 0.75)));
    const TVec3& L = camera.ShadowLight;
    const double sa = (L.X / L.Z) / camera.Height, sb = (L.Y / L.Z) * camera.Depth / camera.Height;
    // The shadow is made from the whole figure's cover, so a single casting shape makes the entire
    // figure cast one.
    bool casts = std::any_of(scene.Shapes.begin(), scene.Shapes.end(), [](const TShape& s) { return s.CastShadow; });
    // With sb near 0 the shadow would shrink to a line along the ground row, and shadowAt divides
    // by sb.
    casts = casts && std::fabs(sb) > 0.02;

    // The figure's box, grown by the outline, where its shadow can fall, and the glows.
    TBox fig;
    // The first and last covered pixel of each row are enough to fix the figure's box.
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(fd + size_t(y) * size_t(fstride));
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            if (row[x] >> 24) {
                if (first < 0) first = x;
                last = x;
            }
        if (first >= 0) {
            fig.Add(first, y);
            fig.Add(last, y);
        }
    }
    TBox region;
    if (!fig.Empty()) {
        region = {fig.Left - reach, fig.Top - reach, fig.Right + reach, fig.Bottom + reach};
        // Laying the figure down is an affine mapping, so the four corners of its box bound the
        // shadow. Right and Bottom are inclusive, hence the + 1 for the far edges; the extra pixel
        // on each side allows for rounding.
        if (casts)
            for (int cy : {fig.Top, fig.Bottom + 1})
                for (int cx : {fig.Left, fig.Right + 1}) {
                    double dy = cy - groundY;
                    double sx = cx + sa * dy, sy = groundY + sb * dy;
                    region.Add(int(std::floor(sx)) - 1, int(std::floor(sy)) - 1);
                    region.Add(int(std::ceil(sx)) + 1, int(std::ceil(sy)) + 1);
                }
    }
    for (const TShape& s : scene.Shapes)
        if (!s.Silhouette && s.Kind == TShapeKind::Glow) {
            TPoint2 c = painter.At(s.Points[0]);
            double r = painter.Px(s.R1) + 1;
            region.Add(int(std::floor(c.X - r)), int(std::floor(c.Y - r)));
            region.Add(int(std::ceil(c.X + r)), int(std::ceil(c.Y + r)));
        }
    TCanvas canvas;
    canvas.FullWidth = width;
    canvas.FullHeight = height;
    canvas.GroundX = groundX;
    canvas.GroundY = groundY;
    // Leave before the clamping and the size sums, which need a box with something in it.
    if (region.Empty()) return canvas;
    region.Left = std::max(0, region.Left);
    region.Top = std::max(0, region.Top);
    region.Right = std::min(width - 1, region.Right);
    region.Bottom = std::min(height - 1, region.Bottom);
    canvas.Left = region.Left;
    canvas.Top = region.Top;
    canvas.Width = region.Right - region.Left + 1;
    canvas.Height = region.Bottom - region.Top + 1;
    canvas.Pixels.assign(size_t(canvas.Width) * size_t(canvas.Height), 0);

    // The outline's cover: the figure's cover spread by `reach` pixels (a square's
    // maximum, taken along rows and then along columns).
    const int W = canvas.Width, H = canvas.Height;
    // Two passes read 2 x (2 x reach + 1) pixels for each result instead of the whole square. A
    // lone covered pixel with reach 1 becomes a row of three, then a 3 x 3 block.
    std::vector<uint8_t> alpha(size_t(W) * size_t(H)), spread(alpha.size()), grown(alpha.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) alpha[size_t(y) * W + x] = uint8_t(fpix(x + canvas.Left, y + canvas.Top) >> 24);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t m = 0;
            for (int d = std::max(0, x - reach); d <= std::min(W - 1, x + reach); ++d) m = std::max(m, alpha[size_t(y) * W + d]);
            spread[size_t(y) * W + x] = m;
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t m = 0;
            for (int d = std::max(0, y - reach); d <= std::min(H - 1, y + reach); ++d) m = std::max(m, spread[size_t(d) * W + x]);
            grown[size_t(y) * W + x] = m;
        }
    // Blue comes first because the lowest byte of an ARGB32 word is blue, and the loop below takes
    // channel k from bit 8 x k.
    const float oc[3] = {float(camera.OutlineColour.B), float(camera.OutlineColour.G), float(camera.OutlineColour.R)};
    const float outlineAlpha = float(camera.OutlineAlpha), shadowAlpha = float(camera.ShadowAlpha);
    // The shadow's cover at a pixel: the figure's cover where the light's ray from that
    // ground point meets it (the laying-down undone, sampled at the pixel's centre).
    auto shadowAt = [&](int x, int y) -> float {
        // The reverse of the corner mapping above. With groundY 100, sa 0.5 and sb 0.25, a figure
        // point 40 rows up at x lands at x - 20 on row 90; from row 90, dy is -10 / 0.25 = -40,
        // which leads back to row 60 and 20 to the right.
        double dy = (y + 0.5 - groundY) / sb;
        int ix = int(std::floor(x + 0.5 - sa * dy)), iy = int(std::floor(groundY + dy));
        if (ix < 0 || iy < 0 || ix >= width || iy >= height) return 0;
        return (fpix(ix, iy) >> 24) / 255.0f;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int gx = x + canvas.Left, gy = y + canvas.Top;
            uint32_t f = fpix(gx, gy);
            uint32_t fa = f >> 24;
            // Nothing beneath an opaque pixel can show, so it is copied and the outline and shadow
            // sums are skipped.
            if (fa == 255) {
                canvas.Pixels[size_t(y) * W + x] = f;
                canvas.Cover.Add(gx, gy);
                continue;
            }
            float af = fa / 255.0f;
            float o = grown[size_t(y) * W + x] / 255.0f * outlineAlpha;
            float s = 0;
            if (casts) {
                // A dithered shadow covers half the pixels, so each carries double the opacity,
                // capped at 1, to keep the same average darkness: 0.3 overall becomes 0.6 on every
                // other pixel.
                if (!dither) s = shadowAlpha * shadowAt(gx, gy);
                else if (((gx + gy) & 1) == parity) s = std::min(1.0f, 2 * shadowAlpha * shadowAt(gx, gy));
            }
            // Each layer fills only what the one above leaves open. With af 0.5, o 0.4 and s 0.5,
            // outline and shadow together give 0.4 + 0.6 * 0.5 = 0.7, and the pixel 0.5 + 0.5 *
            // 0.7 = 0.85.
            float ua = o + (1 - o) * s;
            float a = af + (1 - af) * ua;
            // An opacity that would round to 0 is left blank, so that it does not widen Cover.
            if (a <= 0.5f / 255) continue;
            uint32_t out = uint32_t(a * 255 + 0.5f) << 24;
            for (int k = 0; k < 3; ++k) {
                // Colours here are premultiplied: the figure's bytes already contain af, and
                // outline and shadow are weighted by their own cover. The shadow's tone is 0.03,
                // nearly black.
                float under = o * oc[k] + (1 - o) * s * 0.03f;
                float c = ((f >> (8 * k)) & 0xFF) / 255.0f + (1 - af) * under;
                // A premultiplied channel may not exceed its alpha; the min keeps rounding from
                // breaking that.
                out |= uint32_t(std::min(c, a) * 255 + 0.5f) << (8 * k);
            }
            canvas.Pixels[size_t(y) * W + x] = out;
            canvas.Cover.Add(gx, gy);
        }

    // Flames and smoke over it all, unoutlined.
    bool glows = false;
    for (const TShape& s : scene.Shapes) glows = glows || !s.Silhouette;
    if (glows) {
        // This surface writes straight into canvas.Pixels, so the vector must not be resized until
        // the surface is destroyed.
        cairo_surface_t* out = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(canvas.Pixels.data()), CAIRO_FORMAT_ARGB32, W, H, W * 4);
        // The offset lets the painter go on using full-frame coordinates although the canvas
        // begins at Left, Top.
        cairo_surface_set_device_offset(out, -canvas.Left, -canvas.Top);
        cairo_t* oc2 = cairo_create(out);
        for (size_t i : order)
            if (!scene.Shapes[i].Silhouette) painter.Shape(oc2, scene.Shapes[i]);
        Check(oc2);
        cairo_destroy(oc2);
        cairo_surface_flush(out);
        cairo_surface_destroy(out);
        // Glows can colour pixels that were blank before, so the cover is measured again over the
        // finished canvas.
        canvas.Cover = TBox();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (canvas.Pixels[size_t(y) * W + x] >> 24) canvas.Cover.Add(x + canvas.Left, y + canvas.Top);
    }
    return canvas;
}

// An empty box is passed over so that its placeholder bounds cannot stretch this one.
void TBox::Add(const TBox& o) {
    if (o.Empty()) return;
    Left = std::min(Left, o.Left);
    Top = std::min(Top, o.Top);
    Right = std::max(Right, o.Right);
    Bottom = std::max(Bottom, o.Bottom);
}

void TBox::Add(int x, int y) {
    Left = std::min(Left, x);
    Top = std::min(Top, y);
    Right = std::max(Right, x);
    Bottom = std::max(Bottom, y);
}

// Cuts a box, given in full-frame coordinates, out of the canvas as blue, green, red bytes plus a
// mask of opacities. An empty box yields a frame with only its flags and key colour set.
TSequenceFrame CutFrame(const TCanvas& canvas, const TBox& box) {
    TSequenceFrame frame;
    frame.TrueColour = true;
    frame.HasMask = true;
    frame.KeyColour = {KeyBlue, KeyGreen, KeyRed};
    if (box.Empty()) return frame;
    frame.Width = box.Right - box.Left + 1;
    frame.Height = box.Bottom - box.Top + 1;
    // The ground point measured from the frame's corner; it may lie outside the frame, for
    // instance when the figure floats above it.
    frame.HotX = int(std::floor(canvas.GroundX)) - box.Left;
    frame.HotY = int(std::floor(canvas.GroundY)) - box.Top;
    frame.Pixels.reserve(size_t(frame.Width) * size_t(frame.Height) * 3);
    frame.Mask.reserve(size_t(frame.Width) * size_t(frame.Height));
    for (int y = box.Top; y <= box.Bottom; ++y)
        for (int x = box.Left; x <= box.Right; ++x) {
            uint32_t p = canvas.At(x, y);
            uint32_t a = p >> 24;
            uint8_t bgr[3] = {KeyBlue, KeyGreen, KeyRed};
            if (a) {
                for (int k = 0; k < 3; ++k) {
                    uint32_t c = (p >> (8 * k)) & 0xFF;
                    // Divides the opacity back out, rounding to nearest: a channel of 64 at alpha
                    // 128 gives (64 * 255 + 64) / 128 = 128.
                    bgr[k] = uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
                }
                // A drawn pixel never carries the key colour by chance.
                if (bgr[0] == KeyBlue && bgr[1] == KeyGreen && bgr[2] == KeyRed) bgr[1] = 1;
            }
            frame.Pixels.insert(frame.Pixels.end(), bgr, bgr + 3);
            frame.Mask.push_back(uint8_t(a));
        }
    return frame;
}

// Reads a track at time t along a cubic curve that passes through each key without overshooting
// between them. Keys are pairs of time and value and must be in order of time; looping also needs
// a period above 0. No keys give 0, and a single key holds its value throughout.
double InterpolateKeys(const std::vector<std::pair<double, double>>& keys, double t, double period,
                       bool loop) {
    if (keys.empty()) return 0;
    if (keys.size() == 1) return keys[0].second;
    std::vector<std::pair<double, double>> k;
    if (loop) {
        // One period of keys, repeated on both sides so every segment has neighbours; a
        // key at the period's end duplicates the one at its start and is dropped.
        std::vector<std::pair<double, double>> base;
        for (const auto& p : keys)
            if (p.first < period - 1e-9 || base.empty()) base.push_back(p);
        // With period 1, keys at 0, 0.5 and 1 become -1, -0.5, 0, 0.5, 1 and 1.5, so the stretch
        // from 0.5 back to the start is an ordinary segment.
        for (int rep = -1; rep <= 1; ++rep)
            for (const auto& p : base) k.push_back({p.first + rep * period, p.second});
        // fmod keeps the sign of t, so a negative time is lifted by one period: -0.25 in a period
        // of 1 becomes 0.75.
        t = std::fmod(t, period);
        if (t < 0) t += period;
    } else {
        k = keys;
        if (t <= k.front().first) return k.front().second;
        if (t >= k.back().first) return k.back().second;
    }
    size_t n = k.size();
    // i stops at n - 2 at the latest, so k[i + 1] exists for the segment.
    size_t i = 0;
    while (i + 2 < n && t > k[i + 1].first) ++i;
    // Fritsch-Carlson tangents.
    auto secant = [&](size_t j) {
        double dx = k[j + 1].first - k[j].first;
        return dx > 1e-12 ? (k[j + 1].second - k[j].second) / dx : 0.0;
    };
    // The slope at a key is the mean of its neighbouring segments' slopes, or the one segment's
    // slope at either end. Where the value turns or rests, the slope is 0, so the curve does not
    // swing past the key.
    auto tangent = [&](size_t j) {
        if (j == 0) return secant(0);
        if (j == n - 1) return secant(n - 2);
        double a = secant(j - 1), b = secant(j);
        if (a * b <= 0) return 0.0;
        return (a + b) / 2;
    };
    double d = secant(i), m0 = tangent(i), m1 = tangent(i + 1);
    // Between two equal values the curve must stay level; this also avoids dividing by d below.
    if (std::fabs(d) < 1e-12) {
        m0 = m1 = 0;
    } else {
        double a = m0 / d, b = m1 / d, s = a * a + b * b;
        // Slopes too steep for the segment would make the curve overshoot, so the pair is scaled
        // back to length 3. Ratios 4 and 3 give s = 25 and tau = 0.6, leaving 2.4 and 1.8.
        if (s > 9) {
            double tau = 3 / std::sqrt(s);
            m0 = tau * a * d;
            m1 = tau * b * d;
        }
    }
    double h = k[i + 1].first - k[i].first;
    // Two keys at the same time make a jump, and the later one's value is taken.
    if (h < 1e-12) return k[i + 1].second;
    double u = (t - k[i].first) / h, u2 = u * u, u3 = u2 * u;
    // At u = 0 only the first key's term is left, at u = 1 only the second's. The slopes are per
    // unit of time, so h scales them to the segment.
    return (2 * u3 - 3 * u2 + 1) * k[i].second + (u3 - 2 * u2 + u) * h * m0 +
           (-2 * u3 + 3 * u2) * k[i + 1].second + (u3 - u2) * h * m1;
}

} // namespace puppet
