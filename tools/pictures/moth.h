#pragma once

// The reader's backdrop, in colour: a moth with long-tailed hind wings,
// drawn in yellow-green light on near black. Its wing edges, veins and eye
// spots glow; the rest stays dim so white text reads over it.

#include <cmath>
#include <cstdint>
#include <vector>

#include "image.h"
#include "maths.h"
#include "moth_shape.h"
#include "noise.h"

namespace pictures {

struct ColourPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;  // top row first
};

namespace moth {

struct Wing {
  std::vector<Point> outline;  // in picture pixels
  Point root, spot;
  double spotRadius;
  double minX, maxX, minY, maxY;
  double veinStart, veinStep;  // vein angles around the root, in radians
};

}  // namespace moth

inline ColourPicture renderMoth() {
  using namespace moth;
  const int W = 1024, H = 768;
  // Placed low and right, where the text lines run out.
  const double cx = 712, cy = 418, span = 262;
  const double tilt = -0.2;
  const double ct = cosD(tilt), st = sinD(tilt);
  auto place = [&](double lx, double ly) { return Point{cx + (lx * ct - ly * st) * span, cy + (lx * st + ly * ct) * span}; };

  std::vector<Wing> wings;
  for (int side = -1; side <= 1; side += 2) {
    for (int which = 0; which < 2; ++which) {
      const WingShape shape = which == 0 ? foreWing() : hindWing();
      std::vector<Point> mirrored;
      for (const Point& p : shape.outline) mirrored.push_back(place(side * p.x, p.y));
      Wing w;
      w.outline = smoothOutline(mirrored, 10);
      w.root = place(side * shape.root.x, shape.root.y);
      w.spot = place(side * shape.spot.x, shape.spot.y);
      w.spotRadius = shape.spotRadius * span;
      w.minX = w.maxX = w.outline[0].x;
      w.minY = w.maxY = w.outline[0].y;
      for (const Point& p : w.outline) {
        w.minX = std::fmin(w.minX, p.x);
        w.maxX = std::fmax(w.maxX, p.x);
        w.minY = std::fmin(w.minY, p.y);
        w.maxY = std::fmax(w.maxY, p.y);
      }
      w.veinStart = 0.0;
      w.veinStep = shape.veinStep;
      wings.push_back(w);
    }
  }

  Plane glow(W, H);   // the light the figure gives off
  Plane halo(W, H);   // its soft spill into the dark around it
  for (const Wing& w : wings) {
    const double pad = 70;
    int x0 = static_cast<int>(std::fmax(0.0, w.minX - pad)), x1 = static_cast<int>(std::fmin(W - 1.0, w.maxX + pad));
    int y0 = static_cast<int>(std::fmax(0.0, w.minY - pad)), y1 = static_cast<int>(std::fmin(H - 1.0, w.maxY + pad));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double px = x + 0.5, py = y + 0.5;
        double d = polygonDistance(w.outline, px, py);
        if (d > pad) continue;
        halo.at(x, y) = static_cast<float>(std::fmax(halo.at(x, y), expD(-std::fmax(d, 0.0) / 28.0)));
        if (d > 2.0) continue;
        double cover = saturate(0.5 - d);
        double inside = -d;
        // Edge light: a bright rim, falling away inwards.
        double rim = expD(-std::fabs(d) / 2.0) * 0.9 + expD(-std::fmax(inside, 0.0) / 10.0) * 0.25;
        // Veins fan out from the root, bending as they go.
        double rx = px - w.root.x, ry = py - w.root.y;
        double r = std::sqrt(rx * rx + ry * ry);
        double ang = atan2D(ry, rx) + 0.25 * (r / span) * (r / span) * (rx > 0 ? 1 : -1);
        double k = ang / w.veinStep;
        double off = std::fabs(k - std::floor(k + 0.5)) * w.veinStep * r;
        double vein = expD(-(off / 1.3) * (off / 1.3)) * smoothstep(0.05 * span, 0.2 * span, r);
        // Scales: a fine mottle over the membrane.
        double scales = 0.5 + 0.5 * fbm(px * 0.08, py * 0.08, 4, 701);
        double membrane = 0.02 + 0.035 * scales + 0.04 * expD(-r / (0.25 * span));
        // Eye spot: a bright ring round a dark pupil with a glint.
        double sd = std::sqrt((px - w.spot.x) * (px - w.spot.x) + (py - w.spot.y) * (py - w.spot.y)) / w.spotRadius;
        double ring = expD(-((sd - 1.0) / 0.16) * ((sd - 1.0) / 0.16));
        double pupil = 1.0 - smoothstep(0.55, 0.8, sd);
        double glint = expD(-((px - w.spot.x + 0.25 * w.spotRadius) * (px - w.spot.x + 0.25 * w.spotRadius) +
                              (py - w.spot.y + 0.25 * w.spotRadius) * (py - w.spot.y + 0.25 * w.spotRadius)) /
                            (0.02 * w.spotRadius * w.spotRadius));
        double e = (membrane + 0.3 * vein) * (1.0 - 0.8 * pupil) + rim + 0.55 * ring + 0.6 * glint;
        glow.at(x, y) = static_cast<float>(std::fmax(glow.at(x, y), e * cover));
      }
  }
  // Body and feathered antennae.
  {
    Point head = place(kHead.x, kHead.y), tail = place(kTail.x, kTail.y);
    Plane body(W, H);
    stroke(body, head.x, head.y, kHeadRadius * span, tail.x, tail.y, kTailRadius * span);
    Plane antennae(W, H);
    for (int side = -1; side <= 1; side += 2) {
      Point prev = place(side * antennaPoint(0.0).x, antennaPoint(0.0).y);
      for (int s = 1; s <= 14; ++s) {
        double t = s / 14.0;
        const Point stem = antennaPoint(t);
        Point p = place(side * stem.x, stem.y);
        stroke(antennae, prev.x, prev.y, 1.2, p.x, p.y, 1.0, 0.9);
        // The feathery side hairs, shortening to the tip.
        double hair = 0.05 * span * (1.0 - 0.7 * t);
        stroke(antennae, p.x, p.y, 0.5, p.x - side * hair * 0.3, p.y - hair, 0.3, 0.5);
        stroke(antennae, p.x, p.y, 0.5, p.x + side * hair, p.y - hair * 0.2, 0.3, 0.5);
        prev = p;
      }
    }
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        double b = body.at(x, y);
        if (b > 0) {
          double fur = 0.5 + 0.5 * fbm(x * 0.25, y * 0.25, 3, 702);
          glow.at(x, y) = static_cast<float>(std::fmax(glow.at(x, y), b * (0.25 + 0.3 * fur)));
        }
        glow.at(x, y) = static_cast<float>(std::fmax(glow.at(x, y), 0.5 * antennae.at(x, y)));
      }
  }
  blur(halo, 6.0);

  // Colour: yellow-green light, whitening where it is strongest.
  const double tintR = 0.62, tintG = 1.0, tintB = 0.22;
  Plane red(W, H), green(W, H), blue(W, H);
  {
    Rng rng(703);
    Plane motes(W, H);
    for (int i = 0; i < 90; ++i) {
      double x = rng.unit() * W, y = rng.unit() * H, sigma = rng.range(0.6, 1.6), amount = rng.range(0.01, 0.08);
      splat(motes, x, y, sigma, amount);
    }
    for (int i = 0; i < 12; ++i) {
      double x = rng.range(400, W), y = rng.range(200, H), radius = rng.range(6, 14), amount = rng.range(0.005, 0.015);
      bokeh(motes, x, y, radius, amount);
    }
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        double px = x + 0.5, py = y + 0.5;
        // The dark: faint drifting haze, a touch of green near the figure.
        double haze = 0.0025 + 0.004 * (0.5 + 0.5 * fbm(px * 0.004, py * 0.006, 5, 704));
        double near = halo.at(x, y);
        double e = glow.at(x, y) * 0.42 + 0.04 * near + motes.at(x, y);
        double white = saturate((e - 0.45) * 0.8);
        red.at(x, y) = static_cast<float>(haze * 0.8 + e * mix(tintR, 1.0, white));
        green.at(x, y) = static_cast<float>(haze + e * tintG);
        blue.at(x, y) = static_cast<float>(haze * 0.9 + e * mix(tintB, 0.9, white));
      }
  }

  Look look;
  look.exposure = 1.0;
  look.bloomThreshold = 0.2;
  look.bloomAmount = 0.45;
  look.bloomSigma = 10;
  look.softFocus = 0.1;
  look.softSigma = 1.2;
  look.vignette = 0.6;
  look.grain = 0.012;
  look.toe = 0.0;
  look.seed = 6;
  Plane r = develop(red, look), g = develop(green, look), b = develop(blue, look);
  std::vector<uint8_t> rb = quantize(r, 61), gb = quantize(g, 62), bb = quantize(b, 63);
  ColourPicture pic;
  pic.width = W;
  pic.height = H;
  pic.bgr.resize(static_cast<size_t>(W) * H * 3);
  for (size_t i = 0; i < rb.size(); ++i) {
    pic.bgr[i * 3 + 0] = bb[i];
    pic.bgr[i * 3 + 1] = gb[i];
    pic.bgr[i * 3 + 2] = rb[i];
  }
  return pic;
}

}  // namespace pictures
