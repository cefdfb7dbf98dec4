/*
 * Builds a dusk landscape as a plane of light values and hands it to develop to become the
 * finished picture. Small functions of pixel position give the sky, glow, clouds and skyline, and
 * the light just above the horizon sets the brightness of nearly everything on the ground. One
 * pass over the pixels paints from back to front, each layer mixed over the value so far, so the
 * order of the blocks decides what hides what. Blurred foreground grass is then mixed over that
 * result, which must happen before developing.
 */
#pragma once

// Late summer at dusk: stubble fields and round bales running to a low sun,
// a hedgerow and a big tree in silhouette, clouds catching the last light,
// and out-of-focus grass heads along the bottom.

#include <cmath>
#include <vector>

#include "image.h"
#include "maths.h"
#include "noise.h"
#include "trees.h"

namespace pictures {

inline Plane renderDuskFields() {
  const int W = 1024, H = 768;
  const double horizon = 468.0;
  // Screen positions are in pixels with y growing downwards. World positions share one scale: a
  // point at depth z lies focal / z pixels per unit from the centre column, and the ground there
  // falls eyeHeight * focal / z pixels below the horizon.
  const double sunX = 702.0, sunY = 436.0, sunR = 13.0;
  const double focal = 900.0, eyeHeight = 1.7;
  Plane light(W, H);

  // The fourth power keeps the brightness low in the sky: 0.428 at the horizon but only about
  // 0.066 halfway up. Rows below the horizon clamp to the horizon value.
  auto skyBase = [&](double y) {
    double t = saturate(y / horizon);
    return 0.018 + 0.05 * t + 0.36 * t * t * t * t;
  };
  // Scattered sunlight around the disc, stretched along the horizon.
  auto glowAt = [&](double x, double y) {
    double dx = (x - sunX) / W, dy = (y - sunY) / W * 1.8;
    double d = std::sqrt(dx * dx + dy * dy);
    return 3.2 * expD(-d / 0.02) + 1.1 * expD(-d / 0.08) + 0.32 * expD(-d / 0.3);
  };
  // Sampled six pixels above the horizon, this depends on the column alone. Hills, hedge, fields,
  // bales and trees share it, which keeps their brightness in step with the sky behind them.
  auto horizonLight = [&](double x) { return skyBase(horizon) + 0.55 * glowAt(x, horizon - 6); };

  auto cloudDensity = [&](double x, double y) {
    double warp = 0.8 * fbm(x * 0.0021, y * 0.0062, 3, 101);
    double upper = fbm(x * 0.0026 + warp, y * 0.0088 - warp * 0.5, 6, 102);
    // Outside the middle band keep falls to 0, which raises the bar rather than cutting clouds
    // off: upper must then exceed 0.35 instead of -0.1.
    double keep = smoothstep(10, 110, y) * (1.0 - smoothstep(260, 400, y));
    double breakup = smoothstep(-0.35, 0.25, fbm(x * 0.011, y * 0.028, 4, 115));
    double d1 = saturate((upper + 0.1 - 0.45 * (1.0 - keep)) * 3.2) * breakup;
    double streak = fbm(x * 0.0011, y * 0.034, 5, 103);
    double band = expD(-((y - 418) / 16.0) * ((y - 418) / 16.0));
    double d2 = saturate((streak + 0.18) * 2.6) * band;
    return std::fmax(d1, d2);
  };

  // Hedgerow crowns along the far ridge, in clumps with gaps.
  struct Bump {
    double x, halfWidth, height;
  };
  std::vector<Bump> hedge;
  {
    Rng rng(104);
    double x = -20;
    while (x < W + 20) {
      // Clumps overlap because the step between crowns is often smaller than their widths. The
      // braces in push_back fix the order of the two random draws, so the same seed gives the same
      // hedge.
      int clump = 3 + static_cast<int>(rng.unit() * 7);
      for (int i = 0; i < clump; ++i) {
        hedge.push_back({x, rng.range(6, 20), rng.range(7, 24)});
        x += rng.range(8, 22);
      }
      x += rng.range(10, 90);
    }
  }
  auto hedgeTop = [&](double x) {
    double best = 0;
    for (const Bump& b : hedge) {
      double u = (x - b.x) / b.halfWidth;
      if (u * u < 1.0) best = std::fmax(best, b.height * std::sqrt(1.0 - u * u));
    }
    // Only real crowns are roughened. Gaps return a flat line two pixels above the horizon, so the
    // hedge still leaves a thin dark strip there.
    if (best > 0) best += 2.5 * noise(x * 0.35, 3.0, 105) + 1.5;
    return horizon - 2.0 - best;
  };
  auto farHillTop = [&](double x) {
    // Smaller y means higher ground. With fbm at 0 the ridge sits at 446, rising to 432 at x =
    // 180.
    return horizon - 12.0 - 20.0 * (0.5 + 0.5 * fbm(x * 0.0024, 0.37, 4, 106)) -
           14.0 * expD(-((x - 180) / 160.0) * ((x - 180) / 160.0));
  };

  // Round bales: world x, depth, radius, and whether one is seen end-on.
  struct Bale {
    double x, z, r;
    bool endOn;
  };
  const std::vector<Bale> bales = {{-6.5, 24, 0.8, true}, {-1.6, 40, 0.8, false}, {4.6, 31, 0.8, true},
                                   {11.0, 58, 0.8, false}, {-13, 75, 0.8, true},  {1.5, 110, 0.8, true},
                                   {19, 46, 0.8, true},     {-22, 52, 0.8, false}};
  // The sun's direction over the ground, and the long shadows it throws
  // back towards the camera.
  const double sunDirX = (sunX - 0.5 * W) / focal;
  const double sunDirLen = std::sqrt(sunDirX * sunDirX + 1.0);
  // This must stay a unit vector, since the field code uses dot products with it as distances.
  // Here it is about (-0.21, -0.98): towards the camera and slightly left.
  const double shadowX = -sunDirX / sunDirLen, shadowZ = -1.0 / sunDirLen;

  Crown bigCrown(212, 322, 146, 100, 14, 107, 1.0);
  Crown farCrown(906, 442, 34, 26, 5, 108, 0.45);
  // Both trees share this plane; the pixel loop separates them at column 600, so strokes for
  // either must stay on their own side.
  Plane trunks(W, H);
  {
    Rng rng(109);
    stroke(trunks, 214, 505, 8.0, 211, 408, 6.5);
    stroke(trunks, 211, 410, 6.0, 160, 352, 2.5);
    stroke(trunks, 160, 352, 2.5, 120, 340, 1.2);
    stroke(trunks, 211, 410, 5.5, 268, 358, 2.5);
    stroke(trunks, 268, 358, 2.5, 310, 350, 1.2);
    stroke(trunks, 212, 400, 4.0, 218, 320, 1.5);
    stroke(trunks, 906, 480, 1.8, 905, 452, 1.2);
  }

  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double v;
      // Sky, sun and clouds.
      double glow = glowAt(px, py);
      v = skyBase(py) + glow * (0.35 + 0.65 * saturate(py / horizon));
      double sd = std::sqrt((px - sunX) * (px - sunX) + (py - sunY) * (py - sunY));
      if (sd < sunR + 1.0) {
        double limb = 1.0 - 0.35 * (sd / sunR) * (sd / sunR);
        // The edge fades over one pixel, from full at radius 12.5 to nothing at 13.5. Clouds come
        // later, so they can cover the disc.
        v = mix(v, 30.0 * limb, saturate(sunR - sd + 0.5));
      }
      if (py < horizon + 2) {
        double d = cloudDensity(px, py);
        if (d > 0.0) {
          double tx = sunX - px, ty = sunY - py;
          double tl = std::sqrt(tx * tx + ty * ty) + 1e-6;
          // Density is sampled again 14 pixels nearer the sun. Where it drops, this side faces the
          // light: 0.6 here and 0.4 ahead gives lit = 0.5. The small term in tl avoids dividing by
          // zero at the sun's centre.
          double ahead = cloudDensity(px + tx / tl * 14.0, py + ty / tl * 14.0);
          double lit = saturate((d - ahead) * 2.5);
          double thin = 1.0 - smoothstep(0.0, 0.6, d);
          double body = 0.3 * skyBase(py) + 0.03 + 0.035 * (1.0 - saturate(py / horizon));
          double cloud = body + glow * (0.06 + 1.1 * thin + 0.6 * lit) + 0.07 * lit;
          v = mix(v, cloud, smoothstep(0.02, 0.45, d));
        }
      }
      // Far hills and the hedgerow, veiled by the haze towards the sun.
      double hl = horizonLight(px);
      double hill = farHillTop(px);
      if (py > hill) {
        double hv = 0.48 * hl + 0.01 * fbm(px * 0.05, py * 0.2, 2, 110);
        v = mix(v, hv, saturate(py - hill));
      }
      double hedgeY = hedgeTop(px);
      if (py > hedgeY - 1 && py < horizon + 3) {
        double hv = 0.2 * hl;
        v = mix(v, hv, saturate(py - hedgeY));
      }
      // Fields.
      if (py > horizon) {
        double dy = py - horizon;
        // Inverts the ground projection. Pixel centres keep dy at 0.5 or more, so z is finite,
        // about 3060 in the first row and 5.1 in the last.
        double z = eyeHeight * focal / dy;
        double wx = (px - 0.5 * W) * z / focal;
        double cw = wx / 55.0 + 0.3, cz = z / 70.0;
        Cells patch = cellular(cw, cz, 111);
        // The near field starts about 9 pixels below the horizon and is one even field. Beyond it
        // each cell gets its own tone and row direction.
        bool nearField = z < 170.0;
        double tone = nearField ? 1.0 : 0.55 + 0.6 * unitFromHash(patch.id);
        double angle = nearField ? 0.0 : unitFromHash(hash32(patch.id)) * kPi;
        double ca = cosD(angle), sa = sinD(angle);
        // Rows converge on a point a little left of the sun.
        double rowCoord = nearField ? (wx - z * 0.12 + 0.3 * fbm(z * 0.02, wx * 0.02, 2, 116)) : (wx * ca + z * sa);
        double spacing = 0.75;
        // How many row spacings one pixel covers. A pixel spans z / focal sideways but z * z /
        // (eyeHeight * focal) in depth, so rows running across the view blur out much sooner.
        double footprint = (std::fabs(ca) * z / focal + std::fabs(sa) * z * z / (eyeHeight * focal)) / spacing;
        // Near rows slant by 0.12 per unit of depth, so only that share of the depth span counts.
        // At z = 20 the result is 0.07 and rows show fully; at z = 50 it is 0.34 and they are
        // already fading, which prevents shimmering patterns.
        if (nearField) footprint = z / focal / spacing * 1.0 + 0.12 * z * z / (eyeHeight * focal) / spacing;
        double rowFade = (1.0 - smoothstep(0.2, 0.55, footprint)) * (1.0 - 0.6 * smoothstep(120, 300, dy));
        // Swaths left by the harvester: some rows heavy, some thin.
        double swath = smoothstep(-0.4, 0.5, fbm(rowCoord * 0.9, z * 0.04, 3, 118));
        double row = (0.5 + 0.5 * sinD(2.0 * kPi * rowCoord / spacing)) * (0.35 + 0.65 * swath);
        // Fine texture is full up to z = 18 and gone by z = 135, before it becomes smaller than a
        // pixel.
        double texFade = 1.0 - smoothstep(0.02, 0.15, z / focal);
        double tex = fbm(wx * 3.1, z * 1.6, 4, 112) * texFade;
        // Backlit stubble: dark, but every stalk tip glints along the
        // sun's path.
        double path = expD(-std::fabs(px - sunX) / (26.0 + dy * 1.4)) * expD(-dy / 260.0);
        double base = hl * (0.1 + 0.1 * expD(-dy / 45.0)) * tone;
        // Stubble: short upright stalks, visible only close to the lens.
        double stubble = noise(px * 0.45, py * 0.06, 117) * smoothstep(20, 160, dy);
        double g = base * (0.85 + 0.22 * (row - 0.5) * rowFade + 0.35 * tex + 0.3 * stubble);
        g += path * hl * (0.3 + 0.14 * row * rowFade + 0.2 * tex + 0.1 * stubble);
        // Hedge-lines between far fields.
        if (!nearField) g *= 1.0 - 0.5 * (1.0 - smoothstep(0.0, 0.05, patch.f2 - patch.f1));
        for (const Bale& b : bales) {
          double rx = wx - b.x, rz = z - b.z;
          // Splits the offset from the bale into distance down the shadow and distance from its
          // centre line. The shadow narrows and fades to nothing at 16 units.
          double along = rx * shadowX + rz * shadowZ;
          if (along < 0 || along > 16) continue;
          double across = std::fabs(-rx * shadowZ + rz * shadowX);
          double halfWidth = (b.endOn ? 0.75 : 0.8) * (1.0 - along / 45.0);
          double pixelWorld = z / focal;
          // Dividing by the world width of a pixel softens the shadow's edge over one pixel at any
          // depth.
          double inShadow = saturate((halfWidth - across) / pixelWorld + 0.5) * (1.0 - along / 16.0);
          g *= 1.0 - 0.55 * inShadow;
        }
        double haze = expD(-z / 900.0);
        v = mix(0.4 * hl, g, haze);
      }
      // Bales, standing on the field.
      for (const Bale& b : bales) {
        // The first bale, at depth 24, gets 37.5 pixels per unit: centre column 268, base at row
        // 532, radius 30. Bales are mixed in list order, not by depth. None overlap on screen now;
        // if one is moved in front of another, the farther must come first in the list.
        double scale = focal / b.z;
        double cx = 0.5 * W + b.x * scale, baseY = horizon + eyeHeight * scale;
        double r = b.r * scale;
        double halfLen = b.endOn ? r : 0.75 * scale;
        double cy = baseY - r;
        double qy = py - cy;
        double d, nx, ny;
        if (b.endOn) {
          d = std::sqrt((px - cx) * (px - cx) + qy * qy) - r;
          nx = (px - cx) / r;
          ny = qy / r;
        } else {
          // Side on, a bale is a box with well rounded corners.
          double corner = 0.35 * r;
          // Signed distance to the rounded outline, negative inside, matching what the end-on
          // branch computes for a circle, so the shading below serves both.
          double ax = std::fabs(px - cx) - (halfLen - corner), ay = std::fabs(qy) - (r - corner);
          double ox = std::fmax(ax, 0.0), oy = std::fmax(ay, 0.0);
          d = std::sqrt(ox * ox + oy * oy) + std::fmin(std::fmax(ax, ay), 0.0) - corner;
          nx = (px > cx ? 1 : -1) * saturate(ax / corner + 1.0) * 0.7;
          ny = qy / r;
        }
        if (d > 1.0) continue;
        double cover = saturate(0.5 - d);
        // Up is negative y, so tops catch most of the light and right-hand sides a little.
        double facing = powD(saturate(-ny * 0.85 + nx * 0.35), 1.5);
        // Brightest at the outline, fading inwards within a few pixels, and zero outside so the
        // soft edge gains no halo.
        double rim = expD(d / 1.6) * (0.05 + 0.95 * facing) * (d < 0 ? 1 : 0);
        double straw = 0.5 + 0.5 * fbm(px * 0.3, py * 0.3, 3, 113 + static_cast<uint32_t>(b.z));
        double swirl = 0.0;
        if (b.endOn) {
          double rr = std::sqrt((px - cx) * (px - cx) + qy * qy) / r;
          swirl = 0.5 + 0.5 * sinD(rr * 24.0 + atan2D(qy, px - cx) * 0.6);
        }
        double hl2 = horizonLight(px);
        double bv = hl2 * (0.016 + 0.012 * straw + 0.02 * swirl) + hl2 * 0.9 * rim;
        bv = mix(0.4 * hl2, bv, expD(-b.z / 900.0));
        v = mix(v, bv, cover);
      }
      // Trees.
      double tc = std::fmax(bigCrown.coverage(px, py), trunks.at(x, y) * (px < 600 ? 1.0 : 0.0));
      if (tc > 0) v = mix(v, 0.018 + 0.03 * horizonLight(px), tc);
      double fc = std::fmax(farCrown.coverage(px, py), px > 600 ? trunks.at(x, y) : 0.0);
      if (fc > 0) v = mix(v, 0.16 * horizonLight(px), fc);
      light.at(x, y) = static_cast<float>(v);
    }

  // Grass heads right in front of the lens, far out of focus.
  Plane grass(W, H);
  Plane grassRim(W, H);
  {
    Rng rng(114);
    for (int i = 0; i < 260; ++i) {
      double bx = rng.unit() * W;
      double edge = std::fabs(bx - 0.5 * W) / (0.5 * W);
      // Keeps a quarter of the stalks at the centre and nearly all at the sides, leaving the view
      // open. Every draw comes from one sequence, so adding or removing one changes all later
      // stalks.
      if (rng.unit() > 0.25 + 0.75 * edge * edge) continue;
      double height = rng.range(40, 140) * (0.6 + 0.8 * edge);
      // A few stalks at the sides stand tall enough to reach the sky.
      if (edge > 0.75 && rng.unit() < 0.12) height = rng.range(260, 420);
      double lean = rng.range(-0.5, 0.5) + (bx < 0.5 * W ? 0.15 : -0.15);
      double width = rng.range(1.5, 3.6);
      // Roots start below the frame so their ends stay hidden. The sideways offset grows with t
      // squared, bending each stalk mostly near its tip.
      double x0 = bx, y0 = H + 8;
      const int steps = 8;
      for (int s = 1; s <= steps; ++s) {
        double t = static_cast<double>(s) / steps;
        double x1 = bx + lean * height * t * t, y1 = H + 8 - height * t;
        stroke(grass, x0, y0, width * (1.1 - 0.5 * t), x1, y1, width * (1.05 - 0.5 * t));
        x0 = x1;
        y0 = y1;
      }
      if (rng.unit() < 0.6) {
        // A seed head: overlapping grains along the last stretch.
        double ax = lean * 0.5, ay = -1.0, al = std::sqrt(ax * ax + 1.0);
        int grains = 6 + static_cast<int>(rng.unit() * 6);
        // After the loop above, x0 and y0 hold the stalk's tip, so the grains continue beyond it,
        // alternating sides.
        for (int g = 0; g < grains; ++g) {
          double off = g * 4.2;
          double gx = x0 + ax / al * off, gy = y0 + ay / al * off;
          double side = (g % 2 ? 1 : -1) * 2.6;
          stroke(grass, gx, gy, 2.4, gx + side, gy - 5, 1.6);
          stroke(grassRim, gx, gy - 2, 1.2, gx + side, gy - 6, 0.8, 0.8);
        }
      }
    }
    // Blur only once every stroke is down, and both planes equally, so the lit edges stay lined up
    // with the grains.
    blur(grass, 5.0);
    blur(grassRim, 5.0);
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The gain of 1.3 restores solid cores that blurring has thinned; saturate keeps the result
      // usable as a mixing weight.
      double c = saturate(grass.at(x, y) * 1.3);
      if (c <= 0) continue;
      double near = expD(-std::fabs(x - sunX) / 380.0);
      double gv = 0.012 + 0.25 * grassRim.at(x, y) * horizonLight(x + 0.5) * (0.3 + near);
      light.at(x, y) = static_cast<float>(mix(light.at(x, y), gv, c));
    }

  // Light arrives here unclamped, from about 0.02 in dark foliage to 30 at the sun's centre, so
  // exposure and bloom threshold need judging against that range.
  Look look;
  look.exposure = 1.0;
  look.bloomThreshold = 0.9;
  look.bloomAmount = 0.4;
  look.bloomSigma = 14;
  look.softFocus = 0.18;
  look.softSigma = 2.0;
  look.vignette = 0.55;
  look.grain = 0.012;
  look.toe = 0.02;
  look.seed = 1;
  return develop(light, look);
}

}  // namespace pictures
