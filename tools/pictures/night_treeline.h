#pragma once

// A wide band of night: a ragged line of spruces and bare crowns black
// against a moonlit sky, thin cloud drifting past the moon, stars, and a
// second, paler rank of trees back in the mist.

#include <cmath>
#include <vector>

#include "image.h"
#include "maths.h"
#include "noise.h"
#include "trees.h"

namespace pictures {

inline Plane renderNightTreeline() {
  const int W = 1024, H = 355;
  const double moonX = 796, moonY = 74, moonR = 13;
  Plane light(W, H);

  auto moonGlow = [&](double x, double y) {
    double d = std::sqrt((x - moonX) * (x - moonX) + (y - moonY) * (y - moonY));
    return 0.55 * expD(-d / 22.0) + 0.18 * expD(-d / 110.0) + 0.06 * expD(-d / 400.0);
  };
  auto cloudDensity = [&](double x, double y) {
    double warp = fbm(x * 0.003, y * 0.01, 3, 601);
    double n = fbm(x * 0.0035 + warp * 0.6, y * 0.016, 6, 602);
    return saturate((n + 0.08) * 2.2) * (0.5 + 0.5 * smoothstep(0.0, 0.4, fbm(x * 0.012, y * 0.04, 3, 603) + 0.2));
  };

  // Sky: dark overhead, paler towards the hazy horizon, lit around the moon.
  Plane clouds(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double t = py / H;
      double sky = 0.008 + 0.05 * t * t + moonGlow(px, py);
      double c = cloudDensity(px, py);
      clouds.at(x, y) = static_cast<float>(c);
      double cloudLum = 0.02 + 1.4 * moonGlow(px, py) + 0.03 * t;
      sky = mix(sky, cloudLum, c * 0.9);
      double md = std::sqrt((px - moonX) * (px - moonX) + (py - moonY) * (py - moonY));
      if (md < moonR + 1) {
        // The moon's seas as soft darker blotches.
        double sea = smoothstep(0.0, 0.4, fbm(px * 0.12, py * 0.12, 3, 604));
        double disc = saturate(moonR - md + 0.5);
        sky = mix(sky, 14.0 * (1.0 - 0.3 * sea) * (1.0 - 0.5 * c), disc);
      }
      light.at(x, y) = static_cast<float>(sky);
    }

  {
    Plane stars(W, H);
    Rng rng(605);
    for (int i = 0; i < 1100; ++i) {
      double x = rng.unit() * W, y = rng.unit() * H * 0.85;
      double mag = powD(rng.unit(), 12.0);
      double b = 0.02 + 0.06 * rng.unit() + 1.6 * mag;
      // Haze near the horizon and the moon's glare swallow the faint ones.
      b *= (1.0 - smoothstep(0.35, 0.8, y / H)) * (1.0 - saturate(moonGlow(x, y) * 3.0));
      b *= 1.0 - clouds.clamped(static_cast<int>(x), static_cast<int>(y));
      if (b > 0.005) splat(stars, x, y, 0.5 + 0.45 * mag, b);
    }
    for (size_t i = 0; i < light.v.size(); ++i) light.v[i] += stars.v[i];
  }

  // Two ranks of trees: one far back and veiled, one near and black.
  Plane farTrees(W, H), nearTrees(W, H);
  auto plantRow = [&](Plane& mask, uint32_t seed, double baseY, double minH, double maxH, double spacing,
                      double scale) {
    Rng rng(seed);
    double x = -30;
    while (x < W + 30) {
      double h = rng.range(minH, maxH);
      if (rng.unit() < 0.8) {
        double half = h * rng.range(0.16, 0.24);
        uint32_t s = static_cast<uint32_t>(rng.next());
        int x0 = static_cast<int>(x - half * 1.5 - 2), x1 = static_cast<int>(x + half * 1.5 + 2);
        int y0 = static_cast<int>(baseY - h * 1.05), y1 = H - 1;
        for (int y = y0 < 0 ? 0 : y0; y <= y1; ++y)
          for (int xx = x0 < 0 ? 0 : x0; xx <= x1 && xx < W; ++xx) {
            double c = conifer(xx + 0.5, y + 0.5, x, baseY, h, half, s);
            if (y + 0.5 > baseY) c = std::fabs(xx + 0.5 - x) < half * 0.9 ? 1.0 : c;
            float& m = mask.at(xx, y);
            if (c > m) m = static_cast<float>(c);
          }
      } else {
        // A bare-topped broadleaf: a loose crown on a short trunk.
        double r = h * 0.42;
        Crown crown(x, baseY - h + r, r * 1.15, r, 9, static_cast<uint32_t>(rng.next()), scale);
        int x0 = static_cast<int>(crown.minX), x1 = static_cast<int>(crown.maxX) + 1;
        int y0 = static_cast<int>(crown.minY), y1 = static_cast<int>(crown.maxY) + 1;
        for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < H; ++y)
          for (int xx = x0 < 0 ? 0 : x0; xx <= x1 && xx < W; ++xx) {
            double c = crown.coverage(xx + 0.5, y + 0.5);
            float& m = mask.at(xx, y);
            if (c > m) m = static_cast<float>(c);
          }
      }
      x += spacing * rng.range(0.5, 1.3);
    }
    // Undergrowth fills in between the trunks.
    for (int xx = 0; xx < W; ++xx) {
      double top = baseY - scale * (40.0 + 30.0 * fbm(xx * 0.02, 0.5, 4, seed + 1) + 5.0 * noise(xx * 0.3, 0.5, seed + 2));
      for (int y = 0; y < H; ++y) {
        float c = static_cast<float>(saturate(y + 0.5 - top));
        float& m = mask.at(xx, y);
        if (c > m) m = c;
      }
    }
  };
  plantRow(farTrees, 606, 300, 60, 115, 14, 0.4);
  plantRow(nearTrees, 607, 380, 80, 230, 20, 0.8);
  // Undulating ground lines hide the bases of the far rank.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double v = light.at(x, y);
      double mist = expD(-std::fabs(py - 292.0) / 26.0) * (0.03 + 0.4 * moonGlow(px, 240.0));
      double farLum = 0.022 + 0.2 * moonGlow(px, py) + 0.01 * fbm(px * 0.05, py * 0.05, 3, 608);
      v = mix(v, farLum, farTrees.at(x, y) * 0.92);
      v += mist * (0.6 + 0.4 * fbm(px * 0.01, py * 0.05, 3, 609));
      // Moonlight silvers the tips facing it, faintly.
      double nearLum = 0.003 + 0.02 * moonGlow(px, py);
      v = mix(v, nearLum, nearTrees.at(x, y));
      light.at(x, y) = static_cast<float>(v);
    }

  Look look;
  look.exposure = 1.25;
  look.bloomThreshold = 1.0;
  look.bloomAmount = 0.4;
  look.bloomSigma = 10;
  look.softFocus = 0.12;
  look.softSigma = 1.5;
  look.vignette = 0.35;
  look.grain = 0.016;
  look.toe = 0.02;
  look.seed = 5;
  return develop(light, look);
}

}  // namespace pictures
