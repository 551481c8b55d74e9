// The puppet renderer: shapes to a cairo picture with shadow and outline, frames cut from
// it, and the interpolation of key-pose tracks.
#include "units/Puppet.h"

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
constexpr double Ambient = 0.50, Diffuse = 0.62;

struct TPoint2 {
    double X, Y;
};

class TPainter {
public:
    TPainter(const TCamera& camera, double groundX, double groundY, double pixelScale)
        : Cam(camera), GX(groundX), GY(groundY), PS(pixelScale) {}

    TPoint2 At(const TVec3& p) const {
        return {GX + Cam.ScreenX(p) * PS, GY + Cam.ScreenY(p) * PS};
    }
    double Px(double metres) const { return metres * Cam.Scale * PS; }

    // The pixels a shape can touch, with a pixel to spare for its edge.
    TBox Bounds(const TShape& s) const {
        TBox b;
        auto add = [&](TPoint2 p, double r) {
            b.Add(int(std::floor(p.X - r)) - 1, int(std::floor(p.Y - r)) - 1);
            b.Add(int(std::ceil(p.X + r)) + 1, int(std::ceil(p.Y + r)) + 1);
        };
        switch (s.Kind) {
        case TShapeKind::Capsule:
            add(At(s.Points[0]), Px(s.R1) + 0.5);
            add(At(s.Points[1]), Px(s.R2) + 0.5);
            break;
        case TShapeKind::Ellipsoid: {
            TPoint2 c = At(s.Points[0]);
            double hx = 0, hy = 0;
            for (const TVec3& ax : s.Axes) {
                TPoint2 t = At(s.Points[0] + ax);
                hx += (t.X - c.X) * (t.X - c.X);
                hy += (t.Y - c.Y) * (t.Y - c.Y);
            }
            b.Add(int(std::floor(c.X - std::sqrt(hx))) - 1, int(std::floor(c.Y - std::sqrt(hy))) - 1);
            b.Add(int(std::ceil(c.X + std::sqrt(hx))) + 1, int(std::ceil(c.Y + std::sqrt(hy))) + 1);
            break;
        }
        case TShapeKind::Polygon:
            for (const TVec3& p : s.Points) add(At(p), 0.5);
            break;
        case TShapeKind::Stroke:
            for (const TVec3& p : s.Points) add(At(p), s.Width * PS);
            break;
        case TShapeKind::Glow: add(At(s.Points[0]), Px(s.R1)); break;
        }
        return b;
    }

    void SetColour(cairo_t* cr, const TColour& c, double alpha) const {
        cairo_set_source_rgba(cr, Clamp01(c.R), Clamp01(c.G), Clamp01(c.B), alpha);
    }

    // The outline of a capsule between two screen circles as a closed path.
    void CapsulePath(cairo_t* cr, TPoint2 a, TPoint2 b, double ra, double rb) const {
        double dx = b.X - a.X, dy = b.Y - a.Y, d = std::hypot(dx, dy);
        if (d <= std::fabs(ra - rb) + 1e-6) {
            TPoint2 c = ra >= rb ? a : b;
            cairo_new_sub_path(cr);
            cairo_arc(cr, c.X, c.Y, std::max(ra, rb), 0, 2 * Pi);
            cairo_close_path(cr);
            return;
        }
        double ux = dx / d, uy = dy / d, nx = -uy, ny = ux;
        double phi = std::asin(std::clamp((ra - rb) / d, -1.0, 1.0));
        auto dir = [&](double t) {
            return TPoint2{std::cos(t) * ux + std::sin(t) * nx, std::cos(t) * uy + std::sin(t) * ny};
        };
        double t1 = Pi / 2 - phi, t2 = -t1;
        const int steps = std::max(ra, rb) > 3 ? 6 : 3; // small ends need few points
        cairo_new_sub_path(cr);
        for (int i = 0; i <= steps; ++i) { // the b end, through the axis direction
            TPoint2 w = dir(t2 + (t1 - t2) * i / steps);
            cairo_line_to(cr, b.X + rb * w.X, b.Y + rb * w.Y);
        }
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
        bool Valid;
    };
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
        double disc = std::sqrt(std::max(0.0, tr * tr / 4 - det));
        double l1 = tr / 2 + disc, l2 = std::max(0.0, tr / 2 - disc);
        double vx, vy; // eigenvector of l1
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
        e.A[0][0] = vx * s1;
        e.A[1][0] = vy * s1;
        e.A[0][1] = -vy * s2;
        e.A[1][1] = vx * s2;
        e.Valid = s1 > 1e-6 && s2 > 1e-6;
        return e;
    }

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
        return std::pow(l, 10);
    }

    TColour Lit(const TShape& s, const TColour& c, double brightness, double specular) const {
        if (!s.Lit) return c;
        TColour r = Shade(c, brightness);
        return Mix(r, {1, 1, 0.95}, Clamp01(s.Gloss * specular));
    }

    void Edge(cairo_t* cr, const TShape& s, const TColour& base) const {
        if (!s.Edge) {
            cairo_new_path(cr);
            return;
        }
        SetColour(cr, Shade(base, 0.35), 0.42 * s.Alpha);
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
            cairo_set_line_width(cr, s.Width * PS);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            SetColour(cr, Lit(s, s.Colour, Ambient + Diffuse * 0.55, 0), s.Alpha);
            cairo_stroke(cr);
            break;
        }
        case TShapeKind::Glow: {
            // A soft disc as rings of falling strength (flat fills: a radial gradient
            // costs ten of them), from the rim colour outside to the core colour inside.
            TPoint2 c = At(s.Points[0]);
            double r = Px(s.R1);
            const int rings = r > 6 ? 4 : 3;
            for (int i = 0; i < rings; ++i) {
                double t = double(i) / rings; // 0 outermost
                TColour k = Mix(s.Back, s.Colour, std::min(1.0, t * 1.4));
                double alpha = s.Alpha * (0.3 + 0.7 * t) * (i == 0 ? 0.55 : 0.5);
                cairo_new_path(cr);
                cairo_arc(cr, c.X, c.Y, r * (1 - 0.72 * t), 0, 2 * Pi);
                SetColour(cr, k, std::min(1.0, alpha));
                cairo_fill(cr);
            }
            break;
        }
        }
    }

    void DrawCapsule(cairo_t* cr, const TShape& s) const {
        TPoint2 a = At(s.Points[0]), b = At(s.Points[1]);
        double ra = Px(s.R1), rb = Px(s.R2);
        double dx = b.X - a.X, dy = b.Y - a.Y, d = std::hypot(dx, dy);
        double nx = d > 1e-9 ? -dy / d : 1, ny = d > 1e-9 ? dx / d : 0;
        // The side of the axis that faces the light.
        if (nx * ScreenLight.X + ny * ScreenLight.Y < 0) nx = -nx, ny = -ny;
        if (std::max(ra, rb) < 0.75) { // a thin shaft: a line of the lit tone
            cairo_new_path(cr);
            cairo_move_to(cr, a.X, a.Y);
            cairo_line_to(cr, b.X, b.Y);
            cairo_set_line_width(cr, std::max(0.9, ra + rb));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            SetColour(cr, Lit(s, s.Colour, RoundLight(0.5, nx, ny), 0), s.Alpha);
            cairo_stroke(cr);
            return;
        }
        double r = (ra + rb) / 2;
        CapsulePath(cr, a, b, ra, rb);
        SetColour(cr, Lit(s, s.Colour, RoundLight(-0.55, nx, ny), 0), s.Alpha);
        cairo_fill(cr);
        if (r < 1.4) return; // too thin for a lit band to show
        // The lit band: a narrower capsule moved towards the light.
        double k = 0.42, off = 0.36;
        TPoint2 a2{a.X + nx * ra * off, a.Y + ny * ra * off}, b2{b.X + nx * rb * off, b.Y + ny * rb * off};
        CapsulePath(cr, a2, b2, ra * k + 0.25, rb * k + 0.25);
        SetColour(cr, Lit(s, s.Colour, RoundLight(0.45, nx, ny), Specular(0.4, nx, ny) * 0.6), s.Alpha);
        cairo_fill(cr);
        if (s.Gloss > 0.3 && r > 1.3) {
            double g = 0.5;
            TPoint2 c{(a2.X + b2.X) / 2 + nx * r * 0.12, (a2.Y + b2.Y) / 2 + ny * r * 0.12};
            double len = std::min(d * 0.3, r * 1.5);
            TPoint2 g1{c.X - dx / std::max(d, 1e-9) * len / 2, c.Y - dy / std::max(d, 1e-9) * len / 2};
            TPoint2 g2{c.X + dx / std::max(d, 1e-9) * len / 2, c.Y + dy / std::max(d, 1e-9) * len / 2};
            CapsulePath(cr, g1, g2, r * 0.18 + 0.2, r * 0.18 + 0.2);
            SetColour(cr, Mix(s.Colour, {1, 1, 0.96}, std::min(1.0, s.Gloss * g + 0.35)), s.Alpha);
            cairo_fill(cr);
        }
    }

    void DrawEllipsoid(cairo_t* cr, const TShape& s) const {
        TEllipse e = Ellipse(s.Points[0], s.Axes);
        if (!e.Valid) return;
        EllipsePath(cr, e);
        SetColour(cr, Lit(s, s.Colour, 0.78, 0), s.Alpha);
        double minor = std::min(std::hypot(e.A[0][0], e.A[1][0]), std::hypot(e.A[0][1], e.A[1][1]));
        cairo_fill(cr);
        if (minor < 1.4) return;
        // The lit cap towards the light, found in the unit circle's space.
        double det = e.A[0][0] * e.A[1][1] - e.A[0][1] * e.A[1][0];
        double lx = ScreenLight.X, ly = ScreenLight.Y;
        double ux = (e.A[1][1] * lx - e.A[0][1] * ly) / det, uy = (-e.A[1][0] * lx + e.A[0][0] * ly) / det;
        double un = std::hypot(ux, uy);
        ux /= un;
        uy /= un;
        auto blob = [&](double shift, double size, const TColour& c) {
            TEllipse h = e;
            h.C = {e.C.X + (e.A[0][0] * ux + e.A[0][1] * uy) * shift, e.C.Y + (e.A[1][0] * ux + e.A[1][1] * uy) * shift};
            for (auto& row : h.A)
                for (double& v : row) v *= size;
            EllipsePath(cr, h);
            SetColour(cr, c, s.Alpha);
            cairo_fill(cr);
        };
        blob(0.3, 0.62, Lit(s, s.Colour, 1.06, 0.3));
        if (s.Gloss > 0.3 && minor > 1.5) blob(0.5, 0.22, Mix(s.Colour, {1, 1, 0.96}, std::min(1.0, s.Gloss * 0.6 + 0.3)));
    }

    void DrawPolygon(cairo_t* cr, const TShape& s) const {
        const auto& pts = s.Points;
        // Newell's normal, and the signed area on screen to tell the face shown.
        TVec3 n;
        for (size_t i = 0; i < pts.size(); ++i) {
            const TVec3& a = pts[i];
            const TVec3& b = pts[(i + 1) % pts.size()];
            n.X += (a.Y - b.Y) * (a.Z + b.Z);
            n.Y += (a.Z - b.Z) * (a.X + b.X);
            n.Z += (a.X - b.X) * (a.Y + b.Y);
        }
        n = s.HasNormal ? Normalised(s.Normal) : Normalised(n);
        bool front = Dot(n, Cam.View()) >= 0;
        if (!front && s.Cull) return;
        if (!front) n = -n;
        double light = s.Cloth ? 0.72 + 0.38 * std::fabs(Dot(n, Cam.Light))
                               : Ambient + Diffuse * std::max(0.0, Dot(n, Cam.Light)) * 1.05;
        // Mirror highlight for metal plates.
        TVec3 h = Normalised(Cam.Light + Cam.View());
        double specular = std::pow(std::max(0.0, Dot(n, h)), 12);
        TColour base = front ? s.Colour : s.Back;
        PolygonPath(cr, pts);
        SetColour(cr, Lit(s, base, light, specular), s.Alpha);
        // Only plates large enough to show it get a drawn edge.
        double area = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            TPoint2 p0 = At(pts[i]), p1 = At(pts[(i + 1) % pts.size()]);
            area += p0.X * p1.Y - p1.X * p0.Y;
        }
        if (s.Edge && std::fabs(area) > 80) {
            cairo_fill_preserve(cr);
            Edge(cr, s, base);
        } else {
            cairo_fill(cr);
        }
        if (front && !s.Charges.empty()) {
            for (const auto& charge : s.Charges) PolygonPath(cr, charge);
            SetColour(cr, Lit(s, s.ChargeColour, light, specular), s.Alpha);
            cairo_fill(cr);
        }
    }

private:
    const TCamera& Cam;
    double GX, GY, PS;
};

double ShapeNearness(const TShape& s, const TCamera& cam) {
    if (s.Sorted) return cam.Nearness(s.SortPoint) + s.Bias;
    TVec3 c;
    for (const TVec3& p : s.Points) c = c + p;
    c = c * (1.0 / double(s.Points.size()));
    return cam.Nearness(c) + s.Bias;
}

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
TFrame TFrame::Pitched(double degrees) const {
    double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    TFrame r = *this;
    r.F = F * c - U * s;
    r.U = U * c + F * s;
    return r;
}
TFrame TFrame::Rolled(double degrees) const {
    double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    TFrame r = *this;
    r.L = L * c - U * s;
    r.U = U * c + L * s;
    return r;
}

TColour Mix(const TColour& a, const TColour& b, double t) { return a * (1 - t) + b * t; }

TColour Shade(const TColour& c, double brightness) {
    if (brightness <= 1) {
        // Shadows lean a little towards a cool dark, light towards warm.
        TColour dark{0.05, 0.04, 0.07};
        return Mix(dark, c, brightness);
    }
    return Mix(c, {1.0, 0.97, 0.9}, std::min(1.0, (brightness - 1) * 0.9));
}

double TCamera::GroundHeading(double dx, double dy) const {
    // Ground vector (hx, hy) shows as (hx, hy * Depth) on screen.
    return std::atan2(dx, -dy / Depth);
}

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

void TScene::Box(const TFrame& f, double lf, double ll, double lu, const TColour& c, double bias) {
    TVec3 p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = f.At((i & 1) ? lf : 0, (i & 2) ? ll : 0, (i & 4) ? lu : 0);
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    TVec3 centre = f.At(lf / 2, ll / 2, lu / 2);
    for (const auto& face : faces) {
        std::vector<TVec3> pts{p[face[0]], p[face[1]], p[face[2]], p[face[3]]};
        // Wound so that the front is the outside: hidden faces are culled, and the box is
        // ordered as one piece by its centre.
        TVec3 fc = (pts[0] + pts[1] + pts[2] + pts[3]) * 0.25;
        if (Dot(Cross(pts[1] - pts[0], pts[2] - pts[0]), fc - centre) < 0) std::reverse(pts.begin(), pts.end());
        TShape& s = Polygon(pts, c, c);
        s.Cull = true;
        s.Sorted = true;
        s.SortPoint = centre;
        s.Bias = bias;
    }
}

namespace {

// The figure's pixels, kept for the thread's next frame so that frames do not each map
// fresh memory.
thread_local std::vector<uint32_t> FigureBuffer;

} // namespace

TCanvas RenderScene(const TScene& scene, const TCamera& camera, double groundX, double groundY,
                    double pixelScale, bool dither) {
    TPainter painter(camera, groundX, groundY, pixelScale);

    // The figure, far to near.
    std::vector<size_t> order(scene.Shapes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<double> keys(scene.Shapes.size());
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = ShapeNearness(scene.Shapes[i], camera);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });

    // The figure is drawn on a surface just the size of its shapes' bounds.
    TBox bounds;
    for (const TShape& s : scene.Shapes)
        if (s.Silhouette) bounds.Add(painter.Bounds(s));
    TCanvas canvas;
    canvas.GroundX = groundX;
    canvas.GroundY = groundY;
    if (bounds.Empty()) return canvas;
    const int fw = bounds.Right - bounds.Left + 1, fh = bounds.Bottom - bounds.Top + 1;
    FigureBuffer.assign(size_t(fw) * size_t(fh), 0);
    cairo_surface_t* figure = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(FigureBuffer.data()), CAIRO_FORMAT_ARGB32, fw, fh, fw * 4);
    cairo_surface_set_device_offset(figure, -bounds.Left, -bounds.Top);
    cairo_t* fc = cairo_create(figure);
    cairo_set_antialias(fc, CAIRO_ANTIALIAS_FAST);
    for (size_t i : order)
        if (scene.Shapes[i].Silhouette) painter.Shape(fc, scene.Shapes[i]);
    Check(fc);
    cairo_destroy(fc);
    cairo_surface_flush(figure);
    cairo_surface_destroy(figure);
    auto fpix = [&](int x, int y) -> uint32_t {
        x -= bounds.Left;
        y -= bounds.Top;
        if (x < 0 || y < 0 || x >= fw || y >= fh) return 0;
        return FigureBuffer[size_t(y) * size_t(fw) + size_t(x)];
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
    bool casts = std::any_of(scene.Shapes.begin(), scene.Shapes.end(), [](const TShape& s) { return s.CastShadow; });
    casts = casts && std::fabs(sb) > 0.02;

    // The figure's box, grown by the outline, where its shadow can fall, and the glows.
    TBox fig;
    for (int y = 0; y < fh; ++y) {
        const uint32_t* row = FigureBuffer.data() + size_t(y) * size_t(fw);
        int first = -1, last = -1;
        for (int x = 0; x < fw; ++x)
            if (row[x] >> 24) {
                if (first < 0) first = x;
                last = x;
            }
        if (first >= 0) {
            fig.Add(first + bounds.Left, y + bounds.Top);
            fig.Add(last + bounds.Left, y + bounds.Top);
        }
    }
    TBox region;
    if (!fig.Empty()) {
        region = {fig.Left - reach, fig.Top - reach, fig.Right + reach, fig.Bottom + reach};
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
    if (region.Empty()) return canvas;
    canvas.Left = region.Left;
    canvas.Top = region.Top;
    canvas.Width = region.Right - region.Left + 1;
    canvas.Height = region.Bottom - region.Top + 1;
    canvas.Pixels.assign(size_t(canvas.Width) * size_t(canvas.Height), 0);

    // The outline's cover: the figure's cover spread by `reach` pixels (a square's
    // maximum, taken along rows and then along columns).
    const int W = canvas.Width, H = canvas.Height;
    std::vector<uint8_t> alpha(size_t(W) * size_t(H)), spread(alpha.size()), grown(alpha.size());
    // Only the figure's box (grown by the reach) can hold outline.
    const int ax0 = std::max(0, fig.Left - canvas.Left - reach), ax1 = std::min(W - 1, fig.Right - canvas.Left + reach);
    const int ay0 = std::max(0, fig.Top - canvas.Top - reach), ay1 = std::min(H - 1, fig.Bottom - canvas.Top + reach);
    for (int y = ay0; y <= ay1; ++y)
        for (int x = ax0; x <= ax1; ++x) alpha[size_t(y) * W + x] = uint8_t(fpix(x + canvas.Left, y + canvas.Top) >> 24);
    for (int y = ay0; y <= ay1; ++y) {
        const uint8_t* row = alpha.data() + size_t(y) * W;
        uint8_t* sp = spread.data() + size_t(y) * W;
        for (int x = ax0; x <= ax1; ++x) {
            uint8_t m = 0;
            for (int d = std::max(0, x - reach); d <= std::min(W - 1, x + reach); ++d) m = std::max(m, row[d]);
            sp[x] = m;
        }
    }
    for (int y = ay0; y <= ay1; ++y)
        for (int x = ax0; x <= ax1; ++x) {
            uint8_t m = 0;
            for (int d = std::max(0, y - reach); d <= std::min(H - 1, y + reach); ++d) m = std::max(m, spread[size_t(d) * W + x]);
            grown[size_t(y) * W + x] = m;
        }
    const float oc[3] = {float(camera.OutlineColour.B), float(camera.OutlineColour.G), float(camera.OutlineColour.R)};
    const float outlineAlpha = float(camera.OutlineAlpha), shadowAlpha = float(camera.ShadowAlpha);
    for (int y = 0; y < H; ++y) {
        const int gy = y + canvas.Top;
        // The shadow's cover at a pixel is the figure's cover where the light's ray from
        // that ground point meets it: the laying-down undone, at the pixel's centre.
        const double back = (gy + 0.5 - groundY) / (casts ? sb : 1.0);
        const int sy = int(std::floor(groundY + back)) - bounds.Top;
        const bool shadowRow = casts && sy >= 0 && sy < fh;
        const double shift = 0.5 - sa * back - bounds.Left;
        uint32_t* out = canvas.Pixels.data() + size_t(y) * W;
        const uint8_t* grow = grown.data() + size_t(y) * W;
        for (int x = 0; x < W; ++x) {
            const int gx = x + canvas.Left;
            const uint32_t f = fpix(gx, gy);
            const uint32_t fa = f >> 24;
            if (fa == 255) {
                out[x] = f;
                canvas.Cover.Add(gx, gy);
                continue;
            }
            float shadow = 0;
            if (shadowRow && (!dither || ((gx + gy) & 1) == parity)) {
                int sx = int(std::floor(gx + shift));
                if (sx >= 0 && sx < fw) {
                    uint32_t sa8 = FigureBuffer[size_t(sy) * size_t(fw) + size_t(sx)] >> 24;
                    shadow = sa8 / 255.0f * shadowAlpha * (dither ? 2.0f : 1.0f);
                    shadow = std::min(shadow, 1.0f);
                }
            }
            if (fa == 0 && grow[x] == 0 && shadow == 0) continue;
            const float af = fa / 255.0f;
            const float o = grow[x] / 255.0f * outlineAlpha;
            const float ua = o + (1 - o) * shadow;
            const float a = af + (1 - af) * ua;
            if (a <= 0.5f / 255) continue;
            uint32_t px = uint32_t(a * 255 + 0.5f) << 24;
            for (int k = 0; k < 3; ++k) {
                const float under = o * oc[k] + (1 - o) * shadow * 0.03f;
                const float c = ((f >> (8 * k)) & 0xFF) / 255.0f + (1 - af) * under;
                px |= uint32_t(std::min(c, a) * 255 + 0.5f) << (8 * k);
            }
            out[x] = px;
            canvas.Cover.Add(gx, gy);
        }
    }

    // Flames and smoke over it all, unoutlined.
    bool glows = false;
    for (const TShape& s : scene.Shapes) glows = glows || !s.Silhouette;
    if (glows) {
        cairo_surface_t* out = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(canvas.Pixels.data()), CAIRO_FORMAT_ARGB32, W, H, W * 4);
        cairo_surface_set_device_offset(out, -canvas.Left, -canvas.Top);
        cairo_t* oc2 = cairo_create(out);
        for (size_t i : order)
            if (!scene.Shapes[i].Silhouette) painter.Shape(oc2, scene.Shapes[i]);
        Check(oc2);
        cairo_destroy(oc2);
        cairo_surface_flush(out);
        cairo_surface_destroy(out);
        canvas.Cover = TBox();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (canvas.Pixels[size_t(y) * W + x] >> 24) canvas.Cover.Add(x + canvas.Left, y + canvas.Top);
    }
    return canvas;
}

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

TSequenceFrame CutFrame(const TCanvas& canvas, const TBox& box) {
    TSequenceFrame frame;
    frame.TrueColour = true;
    frame.HasMask = true;
    frame.KeyColour = {KeyBlue, KeyGreen, KeyRed};
    if (box.Empty()) return frame;
    frame.Width = box.Right - box.Left + 1;
    frame.Height = box.Bottom - box.Top + 1;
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
        for (int rep = -1; rep <= 1; ++rep)
            for (const auto& p : base) k.push_back({p.first + rep * period, p.second});
        t = std::fmod(t, period);
        if (t < 0) t += period;
    } else {
        k = keys;
        if (t <= k.front().first) return k.front().second;
        if (t >= k.back().first) return k.back().second;
    }
    size_t n = k.size();
    size_t i = 0;
    while (i + 2 < n && t > k[i + 1].first) ++i;
    // Fritsch-Carlson tangents.
    auto secant = [&](size_t j) {
        double dx = k[j + 1].first - k[j].first;
        return dx > 1e-12 ? (k[j + 1].second - k[j].second) / dx : 0.0;
    };
    auto tangent = [&](size_t j) {
        if (j == 0) return secant(0);
        if (j == n - 1) return secant(n - 2);
        double a = secant(j - 1), b = secant(j);
        if (a * b <= 0) return 0.0;
        return (a + b) / 2;
    };
    double d = secant(i), m0 = tangent(i), m1 = tangent(i + 1);
    if (std::fabs(d) < 1e-12) {
        m0 = m1 = 0;
    } else {
        double a = m0 / d, b = m1 / d, s = a * a + b * b;
        if (s > 9) {
            double tau = 3 / std::sqrt(s);
            m0 = tau * a * d;
            m1 = tau * b * d;
        }
    }
    double h = k[i + 1].first - k[i].first;
    if (h < 1e-12) return k[i + 1].second;
    double u = (t - k[i].first) / h, u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * k[i].second + (u3 - 2 * u2 + u) * h * m0 +
           (-2 * u3 + 3 * u2) * k[i + 1].second + (u3 - u2) * h * m1;
}

} // namespace puppet
