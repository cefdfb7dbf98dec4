#pragma once

// A float picture plane and the photographic finishing every picture gets.

#include <cmath>
#include <cstdint>
#include <vector>

#include "maths.h"
#include "noise.h"

namespace pictures {

struct Plane {
  int w = 0, h = 0;
  std::vector<float> v;

  Plane() = default;
  Plane(int width, int height, float fill = 0.0f)
      : w(width), h(height), v(static_cast<size_t>(width) * height, fill) {}

  float& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
  float at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }

  float clamped(int x, int y) const {
    x = x < 0 ? 0 : (x >= w ? w - 1 : x);
    y = y < 0 ? 0 : (y >= h ? h - 1 : y);
    return at(x, y);
  }

  double bilinear(double x, double y) const {
    double fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    double a = mix(clamped(ix, iy), clamped(ix + 1, iy), tx);
    double b = mix(clamped(ix, iy + 1), clamped(ix + 1, iy + 1), tx);
    return mix(a, b, ty);
  }
};

namespace detail {
// One box pass of radius r along a line of n samples spaced by stride,
// holding the edge values beyond the ends.
inline void boxLine(float* p, int n, int stride, int r, std::vector<float>& tmp) {
  tmp.resize(n);
  for (int i = 0; i < n; ++i) tmp[i] = p[static_cast<size_t>(i) * stride];
  auto get = [&](int i) { return tmp[i < 0 ? 0 : (i >= n ? n - 1 : i)]; };
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += get(i);
  double inv = 1.0 / (2 * r + 1);
  for (int i = 0; i < n; ++i) {
    p[static_cast<size_t>(i) * stride] = static_cast<float>(sum * inv);
    sum += get(i + r + 1) - get(i - r);
  }
}
}  // namespace detail

// Gaussian-like blur from three box passes each way.
inline void blur(Plane& img, double sigma) {
  if (sigma < 0.3) return;
  // A box of radius r has variance r(r+1)/3, so three of them r(r+1).
  int r = static_cast<int>(std::floor(0.5 * (std::sqrt(1.0 + 4.0 * sigma * sigma) - 1.0) + 0.5));
  if (r < 1) r = 1;
  std::vector<float> tmp;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < img.h; ++y) detail::boxLine(&img.at(0, y), img.w, 1, r, tmp);
    for (int x = 0; x < img.w; ++x) detail::boxLine(&img.at(x, 0), img.h, img.w, r, tmp);
  }
}

inline Plane blurred(const Plane& img, double sigma) {
  Plane out = img;
  blur(out, sigma);
  return out;
}

// Anti-aliased tapered stroke, merged into a coverage mask by maximum.
inline void stroke(Plane& mask, double ax, double ay, double ar, double bx, double by, double br,
                   double value = 1.0) {
  double pad = (ar > br ? ar : br) + 1.5;
  int x0 = static_cast<int>(std::floor((ax < bx ? ax : bx) - pad));
  int x1 = static_cast<int>(std::ceil((ax > bx ? ax : bx) + pad));
  int y0 = static_cast<int>(std::floor((ay < by ? ay : by) - pad));
  int y1 = static_cast<int>(std::ceil((ay > by ? ay : by) + pad));
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 >= mask.w) x1 = mask.w - 1;
  if (y1 >= mask.h) y1 = mask.h - 1;
  double dx = bx - ax, dy = by - ay;
  double len2 = dx * dx + dy * dy;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double px = x - ax, py = y - ay;
      double t = len2 > 0 ? saturate((px * dx + py * dy) / len2) : 0.0;
      double ex = px - t * dx, ey = py - t * dy;
      double d = std::sqrt(ex * ex + ey * ey) - mix(ar, br, t);
      double c = saturate(0.5 - d) * value;
      float& m = mask.at(x, y);
      if (c > m) m = static_cast<float>(c);
    }
}

// Adds a round gaussian spot (a spark, a star, a bokeh core).
inline void splat(Plane& img, double cx, double cy, double sigma, double amount) {
  int r = static_cast<int>(std::ceil(sigma * 3.5));
  int x0 = static_cast<int>(std::floor(cx)) - r, x1 = static_cast<int>(std::floor(cx)) + r + 1;
  int y0 = static_cast<int>(std::floor(cy)) - r, y1 = static_cast<int>(std::floor(cy)) + r + 1;
  double inv = 1.0 / (2.0 * sigma * sigma);
  for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < img.h; ++y)
    for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < img.w; ++x) {
      double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      img.at(x, y) += static_cast<float>(amount * expD(-d2 * inv));
    }
}

// An out-of-focus highlight: a flat disc with a slightly brighter rim.
inline void bokeh(Plane& img, double cx, double cy, double radius, double amount) {
  int x0 = static_cast<int>(std::floor(cx - radius - 2)), x1 = static_cast<int>(std::ceil(cx + radius + 2));
  int y0 = static_cast<int>(std::floor(cy - radius - 2)), y1 = static_cast<int>(std::ceil(cy + radius + 2));
  for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < img.h; ++y)
    for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < img.w; ++x) {
      double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      double inside = saturate(radius - d + 0.5);
      double rim = 1.0 + 0.15 * smoothstep(radius * 0.6, radius, d);
      img.at(x, y) += static_cast<float>(amount * inside * rim);
    }
}

// How a rendered light plane becomes a photograph.
struct Look {
  double exposure = 1.0;
  double bloomThreshold = 1.0;  // linear level above which light spills
  double bloomAmount = 0.0;
  double bloomSigma = 24.0;
  double softFocus = 0.0;  // share of a slightly blurred copy mixed back in
  double softSigma = 2.5;
  double vignette = 0.4;   // darkening at the corners
  double grain = 0.02;     // grain amplitude in display levels (0..1)
  double toe = 0.0;        // lifts the blacks, as scanned film does
  uint32_t seed = 1;
};

namespace detail {
// Filmic curve: gentle shoulder for the highlights, then display gamma.
inline double develop(double linear) {
  double x = linear < 0 ? 0 : linear;
  double mapped = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
  return powD(saturate(mapped), 1.0 / 2.2);
}

inline Plane grainField(int w, int h, uint32_t seed) {
  Plane g(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t k = hash2(x, y, seed);
      double a = unitFromHash(k), b = unitFromHash(hash32(k + 1)), c = unitFromHash(hash32(k + 2));
      g.at(x, y) = static_cast<float>((a + b + c - 1.5) * 2.0);
    }
  // Silver grains clump over a pixel or two; a binomial smear gives that
  // texture instead of a digital per-pixel hiss. The factor restores unit
  // spread after the smear.
  Plane s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) sum += (2 - (i < 0 ? -i : i)) * (2 - (j < 0 ? -j : j)) * g.clamped(x + i, y + j);
      s.at(x, y) = static_cast<float>(sum / 16.0 * 2.667);
    }
  return s;
}
}  // namespace detail

// Lens and film: bloom, soft focus, vignetting, tone curve, grain. Returns
// display levels 0..1.
inline Plane develop(const Plane& light, const Look& look) {
  int w = light.w, h = light.h;
  Plane img = light;
  for (float& p : img.v) p = static_cast<float>(p * look.exposure);
  if (look.bloomAmount > 0) {
    Plane glow(w, h);
    for (size_t i = 0; i < img.v.size(); ++i) {
      double over = img.v[i] - look.bloomThreshold;
      glow.v[i] = static_cast<float>(over > 0 ? over : 0);
    }
    Plane wide = blurred(glow, look.bloomSigma * 3.0);
    blur(glow, look.bloomSigma);
    for (size_t i = 0; i < img.v.size(); ++i)
      img.v[i] += static_cast<float>(look.bloomAmount * (0.7 * glow.v[i] + 0.3 * wide.v[i]));
  }
  if (look.softFocus > 0) {
    Plane soft = blurred(img, look.softSigma);
    for (size_t i = 0; i < img.v.size(); ++i)
      img.v[i] = static_cast<float>(mix(img.v[i], soft.v[i], look.softFocus));
  }
  double halfDiag = std::sqrt(0.25 * w * w + 0.25 * h * h);
  Plane grain = detail::grainField(w, h, look.seed * 0x9e3779b9u + 77u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double dx = (x + 0.5 - 0.5 * w) / halfDiag, dy = (y + 0.5 - 0.5 * h) / halfDiag;
      double r2 = dx * dx + dy * dy;
      double fall = 1.0 / (1.0 + look.vignette * 2.0 * r2);
      double lin = img.at(x, y) * fall * fall;
      double d = detail::develop(lin);
      d = look.toe + (1.0 - look.toe) * d;
      // Grain shows most in the mid-tones and hardly in deep black or white.
      double weight = 0.35 + 2.6 * d * (1.0 - d);
      d += look.grain * weight * grain.at(x, y);
      img.at(x, y) = static_cast<float>(d);
    }
  return img;
}

// Display levels to bytes, with a triangular dither so smooth skies do not
// band.
inline std::vector<uint8_t> quantize(const Plane& display, uint32_t seed) {
  std::vector<uint8_t> out(display.v.size());
  for (int y = 0; y < display.h; ++y)
    for (int x = 0; x < display.w; ++x) {
      uint32_t k = hash2(x, y, seed ^ 0xa5a5a5a5u);
      double dither = unitFromHash(k) - unitFromHash(hash32(k ^ 0x1234567u));
      double v = display.at(x, y) * 255.0 + dither * 0.5 + 0.5;
      v = clampD(v, 0.0, 255.0);
      out[static_cast<size_t>(y) * display.w + x] = static_cast<uint8_t>(std::floor(v));
    }
  return out;
}

}  // namespace pictures
