// Directions and angles of the hexagonal battlefield: the six neighbour directions with
// their screen components, the bearing from one point to another and the direction sector
// it falls in, and the number of 60-degree turns between two directions. Pure functions.
#include "data/UnitUtils.h"

#include <cmath>

namespace {

// The x and y components of directions 1..6: two places, not normalised, so that every
// position moved along them is the same on both machines of a game and in a replay.
constexpr float DirectionXs[6] = {0.44f, 1.0f, 0.44f, -0.44f, -1.0f, -0.44f};
constexpr float DirectionYs[6] = {-0.89f, 0.0f, 0.89f, 0.89f, 0.0f, -0.89f};

constexpr long double Pi = 3.1415926535897932385L;

// The angle rounded to whole degrees, halves to even.
int32_t RoundedAngle(float dy, float dx) { return int32_t(std::nearbyint(DirectionAngle(dy, dx))); }

// A difference of two integer coordinates as a single; taken in 64 bits, so no pair of
// 32-bit coordinates overflows.
float Difference(int32_t to, int32_t from) { return float(int64_t(to) - int64_t(from)); }

// The direction whose sector holds a rounded angle.
int32_t DirectionOfAngle(int32_t angle) {
    if (angle >= 61 && angle <= 120) return 2;
    if (angle >= 121 && angle <= 180) return 3;
    if (angle >= 181 && angle <= 240) return 4;
    if (angle >= 241 && angle <= 300) return 5;
    if (angle >= 301 && angle <= 359) return 6;
    return 1; // 0..60 and 360
}

} // namespace

float ArcSinDegrees(float X) {
    if (X >= 1.0f) return 90.0f;
    if (X <= -1.0f) return -90.0f;
    long double x = X;
    return float(std::atan(x / std::sqrt(1.0L - x * x)) * 180.0L / Pi);
}

float DirectionAngle(float DY, float DX) {
    long double dx = DX, dy = DY;
    float r = float(std::sqrt(dx * dx + dy * dy));
    if (r == 0.0f) return 0.0f;
    float a = ArcSinDegrees(DX / r);
    if (DY > 0.0f) a = 180.0f - a;
    // A component that is infinite or not a number has no bearing; 0 keeps every caller's
    // arithmetic (rounding, sector tables) defined.
    if (!std::isfinite(a)) return 0.0f;
    while (a < 0.0f) a += 360.0f;
    while (a >= 360.0f) a -= 360.0f;
    return a;
}

int32_t TruncToInt(float X) {
    if (!std::isfinite(X)) return 0;
    double t = std::trunc(double(X));
    if (t < -2147483648.0 || t > 2147483647.0) return 0;
    return int32_t(t);
}

float DirectionX(int32_t Direction) {
    return Direction >= 1 && Direction <= 6 ? DirectionXs[Direction - 1] : 0.0f;
}

float DirectionY(int32_t Direction) {
    return Direction >= 1 && Direction <= 6 ? DirectionYs[Direction - 1] : 0.0f;
}

int32_t DirectionTo(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    if (X1 == X2 && Y1 == Y2) return 1;
    if (X1 == X2) return Y2 < Y1 ? 6 : 3;
    if (Y1 == Y2) return X2 < X1 ? 5 : 2;
    return DirectionOfAngle(RoundedAngle(Difference(Y2, Y1), Difference(X2, X1)));
}

bool NearCorner(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    if (X1 == X2 && Y1 == Y2) return false;
    int32_t a = RoundedAngle(Difference(Y2, Y1), Difference(X2, X1));
    for (int32_t corner = 30; corner < 360; corner += 60)
        if (a >= corner - 10 && a <= corner + 10) return true;
    return false;
}

int32_t TurnSteps(int32_t From, int32_t To) {
    // Directions are taken modulo 6 (0 is 6, 7 is 1), so every argument gives 0..3.
    int64_t clockwise = ((int64_t(To) - int64_t(From)) % 6 + 6) % 6;
    return int32_t(clockwise <= 3 ? clockwise : 6 - clockwise);
}
