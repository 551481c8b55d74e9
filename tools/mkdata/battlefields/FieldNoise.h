// Deterministic noise for the battlefields' pictures: an integer hash, value noise on a
// lattice with quintic smoothing, its sums over octaves, and a variant that repeats with a
// given period (for textures that wrap). Every value depends only on its arguments.
#pragma once

#include <cmath>
#include <cstdint>

namespace fields {

inline uint32_t Hash(uint32_t a, uint32_t b, uint32_t c = 0) {
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ c * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}
// A value in [0, 1) from a hash.
inline double Unit(uint32_t h) { return (h >> 8) * (1.0 / 16777216.0); }
inline double Rand(uint32_t a, uint32_t b, uint32_t c = 0) { return Unit(Hash(a, b, c)); }

inline double Quintic(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }
inline double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
inline double SmoothStep(double e0, double e1, double x) {
    double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// The lattice values of the value noise: a table of 256 x 256, read at an offset that
// depends on the seed, so that every seed gives a different field.
struct TNoiseTable {
    float V[256 * 256];
    TNoiseTable() {
        for (uint32_t i = 0; i < 256 * 256; ++i) V[i] = float(Unit(Hash(i, 0x5eed, 77)));
    }
};
inline const TNoiseTable& NoiseTable() {
    static const TNoiseTable table;
    return table;
}

// Value noise in [0, 1) at (x, y) in lattice units.
inline double Noise(double x, double y, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    uint32_t ix = uint32_t(int32_t(fx)) + seed * 0x9e3779b1u, iy = uint32_t(int32_t(fy)) + (seed >> 3) * 0x7f4a7c15u + seed;
    double tx = Quintic(x - fx), ty = Quintic(y - fy);
    const float* v = NoiseTable().V;
    uint32_t x0 = ix & 255, x1 = (ix + 1) & 255, y0 = (iy & 255) << 8, y1 = ((iy + 1) & 255) << 8;
    double a = v[y0 | x0], b = v[y0 | x1], c = v[y1 | x0], d = v[y1 | x1];
    return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

// Octaves of value noise, each twice as fine and half as strong; result in [0, 1).
inline double Fbm(double x, double y, uint32_t seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * Noise(x, y, seed + uint32_t(i) * 101u);
        norm += amp;
        amp *= 0.5;
        x = x * 2.03 + 17.1;
        y = y * 2.03 - 9.7;
    }
    return sum / norm;
}

// Value noise that repeats every px lattice units across and py down.
inline double PeriodicNoise(double x, double y, int32_t px, int32_t py, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    int32_t ix = int32_t(fx), iy = int32_t(fy);
    double tx = Quintic(x - fx), ty = Quintic(y - fy);
    auto wrap = [](int32_t v, int32_t p) { return uint32_t(((v % p) + p) % p); };
    uint32_t x0 = wrap(ix, px), x1 = wrap(ix + 1, px), y0 = wrap(iy, py), y1 = wrap(iy + 1, py);
    return Lerp(Lerp(Rand(x0, y0, seed), Rand(x1, y0, seed), tx), Lerp(Rand(x0, y1, seed), Rand(x1, y1, seed), tx), ty);
}

} // namespace fields
