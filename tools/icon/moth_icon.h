#pragma once

// The program's icon: the backdrop's glowing moth, upright and mirrored
// about the middle of the square. Small sizes lose the fine work (veins, the
// eye spots' rings) and thicken and part what is left, so the four wings,
// the tails and the body still read at 16 pixels.

#include <cmath>
#include <cstdint>
#include <vector>

#include "ico.h"
#include "tools/pictures/image.h"
#include "tools/pictures/maths.h"
#include "tools/pictures/moth_shape.h"

namespace icon {

namespace moth = pictures::moth;

// How the figure is drawn at one size; lengths in icon pixels.
struct MothStyle {
  double margin;      // clear space at each side, for the glow
  double grow;        // how far the wings are widened beyond their outline
  double wingSeam;    // dark line where the fore wing overlaps the hind wing
  double bodySeam;    // dark line between the body and the wings
  double bodyShade;   // or, where there is no room for one, the wings dim
                      // towards the body over this distance
  double membrane;    // light of a wing away from its edges
  double rim;         // width of the bright wing edges
  double bodyRadius;  // at least this thick
  double antennaRadius;
  double antennaReach;  // length of the antennae, 1 as on the backdrop
  bool veins;
  double spotRadius;  // eye spots as rings round a pupil this wide at least, or if 0 as dark dots
  double glowSigma;
  double glowAmount;
};

inline MothStyle mothStyle(int size) {
  if (size >= 48) return {2.5, 0.0, 0.6, 0.6, 0.0, 0.2, 1.1, 1.4, 0.5, 1.0, true, 1.7, 1.6, 0.8};
  if (size >= 32) return {1.8, 0.15, 0.5, 0.5, 0.0, 0.25, 0.9, 1.1, 0.5, 1.1, false, 1.3, 1.2, 0.7};
  if (size >= 24) return {1.3, 0.3, 0.6, 0.0, 2.0, 0.35, 0.8, 1.0, 0.45, 1.2, false, 0.0, 1.0, 0.45};
  return {0.9, 0.35, 0.6, 0.0, 1.5, 0.45, 0.7, 1.0, 0.45, 1.3, false, 0.0, 0.7, 0.35};
}

namespace detail {

// Distance from a point to a segment whose thickness runs from ra to rb;
// negative inside.
inline double capsuleDistance(double px, double py, moth::Point a, double ra, moth::Point b, double rb) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = pictures::saturate(((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy));
  const double ex = px - a.x - t * dx, ey = py - a.y - t * dy;
  return std::sqrt(ex * ex + ey * ey) - pictures::mix(ra, rb, t);
}

// Light of the figure's colour: yellow-green, whitening where strongest.
inline void lightColour(double e, double& r, double& g, double& b) {
  const double white = pictures::saturate((e - 0.75) * 1.6);
  r = pictures::saturate(e * pictures::mix(0.62, 1.0, white));
  g = pictures::saturate(e);
  b = pictures::saturate(e * pictures::mix(0.22, 0.85, white));
}

inline uint8_t toByte(double v) { return static_cast<uint8_t>(std::floor(pictures::saturate(v) * 255.0 + 0.5)); }

}  // namespace detail

// The figure's light at one size, premultiplied by its coverage.
struct MothLight {
  int size = 0;
  pictures::Plane red, green, blue, cover;
};

inline MothLight drawMoth(int size) {
  using moth::Point;
  const MothStyle style = mothStyle(size);
  const moth::WingShape wings[2] = {moth::foreWing(), moth::hindWing()};
  std::vector<Point> outlines[2];
  for (int w = 0; w < 2; ++w) outlines[w] = moth::smoothOutline(wings[w].outline, 10);

  // Fit the figure's extent, wings mirrored about x = 0, into the square.
  double reach = 0, top = 0, bottom = 0;
  for (const std::vector<Point>& outline : outlines)
    for (const Point& p : outline) {
      reach = std::fmax(reach, p.x);
      top = std::fmin(top, p.y);
      bottom = std::fmax(bottom, p.y);
    }
  const double scale = (size - 2.0 * style.margin) / std::fmax(2.0 * reach, bottom - top);
  const double cx = 0.5 * size, cy = 0.5 * size - 0.5 * (top + bottom) * scale;

  // The antenna stem as a polyline, in icon pixels (right-hand side).
  const int kAntennaSteps = 6;
  Point antenna[kAntennaSteps + 1];
  for (int s = 0; s <= kAntennaSteps; ++s) {
    const Point root = moth::antennaPoint(0.0), p = moth::antennaPoint(static_cast<double>(s) / kAntennaSteps);
    antenna[s] = {(root.x + (p.x - root.x) * style.antennaReach) * scale,
                  (root.y + (p.y - root.y) * style.antennaReach) * scale};
  }
  const Point head = {moth::kHead.x * scale, moth::kHead.y * scale};
  const Point tail = {moth::kTail.x * scale, moth::kTail.y * scale};
  const double headRadius = std::fmax(moth::kHeadRadius * scale, style.bodyRadius);
  const double tailRadius = std::fmax(moth::kTailRadius * scale, 0.6 * style.bodyRadius);

  const int kSub = 8;  // samples per pixel each way
  MothLight light{size, {size, size}, {size, size}, {size, size}, {size, size}};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double sr = 0, sg = 0, sb = 0;
      int hits = 0;
      for (int j = 0; j < kSub; ++j)
        for (int i = 0; i < kSub; ++i) {
          // Relative to the body's axis, in pixels; the figure is symmetric.
          const double px = std::fabs(x + (i + 0.5) / kSub - cx), py = y + (j + 0.5) / kSub - cy;
          double e = -1;  // no light: not part of the figure
          const double body = detail::capsuleDistance(px, py, head, headRadius, tail, tailRadius);
          double fore = 1e9;
          for (int w = 0; w < 2 && e < 0 && body >= 0; ++w) {
            const moth::WingShape& shape = wings[w];
            const double d = moth::polygonDistance(outlines[w], px / scale, py / scale) * scale - style.grow;
            if (w == 0) fore = d;
            if (d >= 0) continue;
            // A dark line parts the body from the wings and the fore wing
            // from the hind wing, so the shapes stay apart when small.
            if (body < style.bodySeam || (w == 1 && fore < style.wingSeam)) {
              e = 0.03;
              break;
            }
            const double in = -d;
            // A dim membrane inside a bright rim, as on the backdrop.
            e = style.membrane + 0.12 * pictures::expD(-in / (3.0 * style.rim)) +
                (1.05 - style.membrane) * pictures::expD(-in / style.rim);
            const double rx = px - shape.root.x * scale, ry = py - shape.root.y * scale;
            const double r = std::sqrt(rx * rx + ry * ry);
            if (style.veins) {
              const double ang = pictures::atan2D(ry, rx);
              const double k = ang / shape.veinStep;
              const double off = std::fabs(k - std::floor(k + 0.5)) * shape.veinStep * r;
              e += 0.14 * pictures::expD(-(off / 0.45) * (off / 0.45)) *
                   pictures::smoothstep(0.15 * scale, 0.3 * scale, r);
            }
            const double sx = px - shape.spot.x * scale, sy = py - shape.spot.y * scale;
            if (style.spotRadius > 0) {
              const double sd = std::sqrt(sx * sx + sy * sy) / std::fmax(shape.spotRadius * scale, style.spotRadius);
              const double ring = pictures::expD(-((sd - 1.0) / 0.3) * ((sd - 1.0) / 0.3));
              const double pupil = 1.0 - pictures::smoothstep(0.5, 0.7, sd);
              e = std::fmin(e * (1.0 - 0.9 * pupil) + 0.7 * ring, 1.0);
            } else if (w == 0) {
              // Too small for rings: the fore wings keep a dark dot, at
              // least a pixel across; the hind wings' would run into the seam.
              const double spot = std::sqrt(sx * sx + sy * sy);
              e *= 0.15 + 0.85 * pictures::smoothstep(0.45, 0.9, spot);
            }
          }
          if (e >= 0 && style.bodyShade > 0) e *= 0.4 + 0.6 * pictures::smoothstep(0.0, style.bodyShade, body);
          // The body, lit down its middle.
          if (body < 0) e = 0.85 + 0.35 * pictures::saturate(-body / headRadius);
          for (int s = 0; s < kAntennaSteps; ++s) {
            const double d =
                detail::capsuleDistance(px, py, antenna[s], style.antennaRadius, antenna[s + 1], style.antennaRadius);
            if (d < 0) e = std::fmax(e, 0.85);
          }
          if (e < 0) continue;
          double r, g, b;
          detail::lightColour(e, r, g, b);
          sr += r;
          sg += g;
          sb += b;
          ++hits;
        }
      const double inv = 1.0 / (kSub * kSub);
      light.red.at(x, y) = static_cast<float>(sr * inv);
      light.green.at(x, y) = static_cast<float>(sg * inv);
      light.blue.at(x, y) = static_cast<float>(sb * inv);
      light.cover.at(x, y) = static_cast<float>(hits * inv);
    }
  return light;
}

// The moth on a transparent ground, its light spilling into a soft glow.
inline std::vector<Rgba> glowingMoth(const MothLight& light) {
  const int size = light.size;
  const MothStyle style = mothStyle(size);
  // The blur holds a plane's edge values beyond its ends, so it works on a
  // dark border wide enough that the light fades out before reaching it.
  const int border = 8;
  pictures::Plane halo(size + 2 * border, size + 2 * border);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) halo.at(x + border, y + border) = light.green.at(x, y);
  pictures::blur(halo, style.glowSigma);
  double hr, hg, hb;
  detail::lightColour(0.8, hr, hg, hb);

  std::vector<Rgba> out(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The glow shows where the figure leaves room for it.
      const double a = light.cover.at(x, y);
      const double h = pictures::saturate(style.glowAmount * halo.at(x + border, y + border)) * (1.0 - a);
      const double alpha = a + h;
      Rgba& p = out[static_cast<size_t>(y) * size + x];
      p.a = detail::toByte(alpha);
      if (p.a == 0) continue;
      p.r = detail::toByte((light.red.at(x, y) + h * hr) / alpha);
      p.g = detail::toByte((light.green.at(x, y) + h * hg) / alpha);
      p.b = detail::toByte((light.blue.at(x, y) + h * hb) / alpha);
    }
  return out;
}

// The moth with hard edges, for images whose transparency is a mask: a
// pixel is the figure's when the figure covers at least half of it.
inline std::vector<Rgba> maskedMoth(const MothLight& light) {
  const int size = light.size;
  std::vector<Rgba> out(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double a = light.cover.at(x, y);
      if (a < 0.5) continue;
      Rgba& p = out[static_cast<size_t>(y) * size + x];
      p.a = 255;
      p.r = detail::toByte(light.red.at(x, y) / a);
      p.g = detail::toByte(light.green.at(x, y) / a);
      p.b = detail::toByte(light.blue.at(x, y) / a);
    }
  return out;
}

}  // namespace icon
