#pragma once

// Hash-based random numbers and noise. Everything is keyed by explicit
// seeds, so a picture is a pure function of its code.

#include <cmath>
#include <cstdint>

#include "maths.h"

namespace pictures {

inline uint32_t hash32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

inline uint32_t hash2(int x, int y, uint32_t seed) {
  return hash32(static_cast<uint32_t>(x) * 0x8da6b343u ^
                hash32(static_cast<uint32_t>(y) * 0xd8163841u ^ seed));
}

inline double unitFromHash(uint32_t h) { return (h >> 8) * (1.0 / 16777216.0); }

// splitmix64: small, fast and identical on every platform. Never draw
// twice in one expression or argument list: C++ leaves their order open,
// and compilers do differ.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double unit() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // Sum of four uniforms: a cheap bell curve with unit variance. The draws
  // are sequenced explicitly; the order of operands of + is unspecified.
  double bell() {
    double sum = unit();
    sum += unit();
    sum += unit();
    sum += unit();
    return (sum - 2.0) * 1.7320508;
  }

 private:
  uint64_t state_;
};

// Gradient noise in roughly [-1, 1].
inline double noise(double x, double y, uint32_t seed) {
  static const double kGrad[8][2] = {
      {1, 0},  {-1, 0}, {0, 1},  {0, -1}, {0.70710678, 0.70710678},
      {-0.70710678, 0.70710678}, {0.70710678, -0.70710678}, {-0.70710678, -0.70710678}};
  double fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  double tx = x - fx, ty = y - fy;
  auto corner = [&](int cx, int cy, double dx, double dy) {
    const double* g = kGrad[hash2(ix + cx, iy + cy, seed) & 7];
    return g[0] * dx + g[1] * dy;
  };
  double n00 = corner(0, 0, tx, ty), n10 = corner(1, 0, tx - 1, ty);
  double n01 = corner(0, 1, tx, ty - 1), n11 = corner(1, 1, tx - 1, ty - 1);
  double ux = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
  double uy = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
  return 1.4 * mix(mix(n00, n10, ux), mix(n01, n11, ux), uy);
}

// Fractal sum of noise; each octave is rotated so the lattice never lines up.
inline double fbm(double x, double y, int octaves, uint32_t seed, double gain = 0.5) {
  double sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * noise(x, y, seed + 1013u * i);
    norm += amp;
    amp *= gain;
    double nx = 1.6 * x - 1.2 * y, ny = 1.2 * x + 1.6 * y;
    x = nx + 17.3;
    y = ny - 9.1;
  }
  return sum / norm;
}

// Ridged fractal: sharp creases where the noise crosses zero (smoke sheets,
// flame tongues, cracks).
inline double ridged(double x, double y, int octaves, uint32_t seed) {
  double sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    double n = 1.0 - std::fabs(noise(x, y, seed + 7919u * i));
    sum += amp * n * n;
    norm += amp;
    amp *= 0.5;
    double nx = 1.6 * x - 1.2 * y, ny = 1.2 * x + 1.6 * y;
    x = nx + 5.7;
    y = ny + 3.3;
  }
  return sum / norm;
}

// Distances to the nearest and second nearest of one jittered point per
// unit cell, with the nearest cell's hash.
struct Cells {
  double f1, f2;
  uint32_t id;
};
inline Cells cellular(double x, double y, uint32_t seed) {
  double fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  Cells c{9, 9, 0};
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      uint32_t h = hash2(ix + i, iy + j, seed);
      double px = ix + i + 0.1 + 0.8 * unitFromHash(h);
      double py = iy + j + 0.1 + 0.8 * unitFromHash(hash32(h ^ 0x5bd1e995u));
      double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < c.f1) {
        c.f2 = c.f1;
        c.f1 = d;
        c.id = h;
      } else if (d < c.f2) {
        c.f2 = d;
      }
    }
  return c;
}

}  // namespace pictures
