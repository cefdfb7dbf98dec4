#pragma once

// Tree silhouettes as coverage masks: leafy crowns, branching bare trees and
// conifers, shared by the outdoor pictures.

#include <cmath>
#include <vector>

#include "image.h"
#include "maths.h"
#include "noise.h"

namespace pictures {

// A leafy crown: a union of lumpy ellipses with ragged edges and small gaps
// where the sky shows through the foliage.
struct Crown {
  struct Lobe {
    double x, y, rx, ry;
  };
  std::vector<Lobe> lobes;
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  double scale = 1.0;  // size of the leaf clumps in pixels relative to 40 px
  uint32_t seed = 0;

  Crown(double cx, double cy, double rx, double ry, int lobeCount, uint32_t s, double clumpScale = 1.0)
      : scale(clumpScale), seed(s) {
    Rng rng(s);
    lobes.push_back({cx, cy, rx * 0.75, ry * 0.75});
    for (int i = 0; i < lobeCount; ++i) {
      double a = rng.range(0.0, 2.0 * kPi);
      double dist = rng.range(0.25, 0.6);
      double ox = cx + cosD(a) * rx * dist, oy = cy + sinD(a) * ry * dist * 0.9 - ry * 0.1;
      double size = rng.range(0.35, 0.6);
      lobes.push_back({ox, oy, rx * size, ry * size * rng.range(0.8, 1.1)});
    }
    for (const Lobe& l : lobes) {
      minX = std::fmin(minX, l.x - l.rx * 1.5);
      maxX = std::fmax(maxX, l.x + l.rx * 1.5);
      minY = std::fmin(minY, l.y - l.ry * 1.5);
      maxY = std::fmax(maxY, l.y + l.ry * 1.5);
    }
  }

  double coverage(double x, double y) const {
    if (x < minX || x > maxX || y < minY || y > maxY) return 0.0;
    double best = 1e9;
    for (const Lobe& l : lobes) {
      double dx = (x - l.x) / l.rx, dy = (y - l.y) / l.ry;
      double r = std::sqrt(dx * dx + dy * dy);
      if (r < best) best = r;
    }
    if (best > 1.6) return 0.0;
    double f = 0.025 / scale;
    double edge = 0.28 * fbm(x * f, y * f, 4, seed + 11) + 0.12 * noise(x * f * 4, y * f * 4, seed + 12);
    double shape = 1.0 - best + edge;
    // Half a pixel of soft edge in units of the crown's size.
    double pixel = 1.0 / (lobes[0].rx / 0.75);
    double c = smoothstep(-pixel, pixel, shape);
    if (c <= 0) return 0.0;
    double leaf = fbm(x * f * 3.0, y * f * 3.0, 3, seed + 13);
    double gaps = smoothstep(-0.4, -0.15, leaf + 0.8 * saturate(shape * 2.5) - 0.3);
    return c * gaps;
  }
};

// A bare deciduous tree grown from its trunk base by recursive forking.
// Coordinates are pixels, y down; angle 90 degrees points straight up.
struct BareTree {
  struct Params {
    double trunkLength = 120, trunkWidth = 8;
    int depth = 8;
    double spread = 28;       // degrees between a fork's arms, roughly
    double shrink = 0.74;     // length ratio from a branch to its children
    double thin = 0.68;       // width ratio
    double droop = 0;         // bends branches towards the ground per level
    double value = 1.0;
  };

  static void grow(Plane& mask, double x, double y, const Params& p, Rng& rng) {
    branch(mask, x, y, 90.0 + rng.range(-4, 4), p.trunkLength, p.trunkWidth, p.depth, p, rng);
  }

 private:
  static void branch(Plane& mask, double x, double y, double angle, double len, double width, int depth,
                     const Params& p, Rng& rng) {
    // Each limb is a few kinked pieces rather than one straight stroke.
    const int pieces = 3;
    double w0 = width;
    for (int i = 0; i < pieces; ++i) {
      angle += rng.range(-9, 9) - p.droop * (p.depth - depth) * 0.3;
      double a = angle * kPi / 180.0;
      double nx = x + cosD(a) * len / pieces, ny = y - sinD(a) * len / pieces;
      double w1 = width * (1.0 - 0.25 * (i + 1) / pieces);
      double vis = p.value * (w1 < 0.5 ? 0.35 + 1.3 * w1 : 1.0);
      stroke(mask, x, y, std::fmax(w0, 0.3), nx, ny, std::fmax(w1, 0.3), vis);
      x = nx;
      y = ny;
      w0 = w1;
    }
    if (depth == 0 || width < 0.18) return;
    int children = rng.unit() < 0.3 ? 3 : 2;
    for (int c = 0; c < children; ++c) {
      double side = children == 2 ? (c == 0 ? -1.0 : 1.0) : (c - 1.0);
      double turn = side * p.spread * rng.range(0.6, 1.3);
      turn += rng.range(-6, 6);
      double childLen = len * p.shrink * rng.range(0.8, 1.15);
      double childWidth = w0 * p.thin * rng.range(0.85, 1.1);
      branch(mask, x, y, angle + turn, childLen, childWidth, depth - 1, p, rng);
    }
  }
};

// A spruce-like silhouette: a narrow spire whose edge is ragged by the tiers
// of drooping branches, each tier reaching out its own distance on each side.
inline double conifer(double x, double y, double baseX, double baseY, double height, double halfWidth,
                      uint32_t seed) {
  double t = (baseY - y) / height;  // 0 at the base, 1 at the tip
  if (t < -0.02 || t > 1.03) return 0.0;
  // The leader bends a little, so no two spires stand quite straight.
  double bend = (unitFromHash(seed * 5u + 1u) - 0.5) * 0.12 * halfWidth * t * t;
  double dx = x - baseX - bend;
  double adx = std::fabs(dx);
  if (adx > halfWidth * 1.4 + 2) return 0.0;
  double taper = halfWidth * powD(saturate(1.0 - t), 0.85);
  double tiers = 10.0 + 8.0 * unitFromHash(seed);
  double tier = t * tiers + unitFromHash(seed * 7u + 3u);
  double whole = std::floor(tier);
  double frac = tier - whole;
  // Just below the base the tier is -1; going through a signed integer keeps
  // its wrap-around well defined (and the pictures as they always were).
  uint32_t tierSeed = hash32(seed ^ (static_cast<uint32_t>(static_cast<int64_t>(whole)) * 2u + (dx < 0 ? 1u : 0u)) * 0x9e3779b9u);
  double reach = 0.55 + 0.55 * unitFromHash(tierSeed);
  double jag = reach * (0.45 + 0.55 * frac * frac);
  double ragged = 0.26 * noise(x * 0.3, y * 0.3, seed) + 0.2 * noise(x * 1.1, y * 1.1, seed + 1);
  double edge = taper * (jag + ragged) + 0.6;
  double trunk = (t < 0.1 && adx < halfWidth * 0.07 + 0.7) ? 1.0 : 0.0;
  double c = saturate(edge - adx + 0.5);
  if (t > 1.0) c *= saturate((1.03 - t) * 30.0);
  return std::fmax(c, trunk);
}

}  // namespace pictures
