#pragma once

// A kettle grill on a back-yard deck at night, seen from above: a bed of
// glowing coals under the grate, sausages on it, smoke curling up into the
// lamp light, and the blurred lights of the garden beyond.

#include <cmath>
#include <vector>

#include "image.h"
#include "maths.h"
#include "noise.h"

namespace pictures {

namespace grill {

constexpr double kRimY = 0.72;
constexpr double kBowlRadius = 0.29;
constexpr double kGrateY = 0.665;
constexpr double kGrateRadius = 0.275;
constexpr double kBarSpacing = 0.021;
constexpr double kBarRadius = 0.0032;
constexpr double kCoalY = 0.565;
constexpr double kSausageRadius = 0.0145;

struct Sausage {
  Vec3 a, b;  // ends of the axis
};

// Nearest hit of a ray with a capsule, or a negative value.
inline double hitCapsule(Vec3 o, Vec3 d, Vec3 a, Vec3 b, double r, Vec3& normal) {
  Vec3 ba = b - a, oa = o - a;
  double baba = dot(ba, ba), bard = dot(ba, d), baoa = dot(ba, oa);
  double rdoa = dot(d, oa), oaoa = dot(oa, oa);
  double qa = baba - bard * bard, qb = baba * rdoa - baoa * bard, qc = baba * oaoa - baoa * baoa - r * r * baba;
  double h = qb * qb - qa * qc;
  if (h < 0.0) return -1.0;
  double t = (-qb - std::sqrt(h)) / qa;
  double y = baoa + t * bard;
  if (y > 0.0 && y < baba) {
    Vec3 p = o + d * t;
    normal = normalize((p - a) - ba * (y / baba));
    return t;
  }
  Vec3 oc = y <= 0.0 ? oa : o - b;
  qb = dot(d, oc);
  qc = dot(oc, oc) - r * r;
  h = qb * qb - qc;
  if (h < 0.0) return -1.0;
  t = -qb - std::sqrt(h);
  Vec3 p = o + d * t;
  normal = normalize(p - (y <= 0.0 ? a : b));
  return t;
}

// The bed of charcoal: irregular lumps, mostly furred with pale ash, with
// fire showing in the gaps and through cracks where the bed burns hottest.
// Returns the light leaving the bed, given the lamp light falling on it.
inline double coals(double x, double z, double lampLit) {
  double wx = x + 0.012 * fbm(x * 20.0, z * 20.0, 3, 414), wz = z + 0.012 * fbm(x * 20.0, z * 20.0, 3, 415);
  Cells c = cellular(wx * 26.0, wz * 26.0, 401);
  // Smaller broken pieces fill in between the big lumps.
  Cells small = cellular(wx * 61.0, wz * 61.0, 418);
  double gap = std::fmin(c.f2 - c.f1, 0.06 + 0.6 * (small.f2 - small.f1) * unitFromHash(c.id * 3u));
  double lumpAsh = 0.35 + 0.65 * unitFromHash(hash32(c.id));
  double lumpHeat = unitFromHash(c.id);
  double crack = ridged(x * 80.0, z * 80.0, 3, 402);
  double pattern = fbm(x * 70.0, z * 70.0, 4, 403);
  double centre = 1.0 - smoothstep(0.04, 0.24, std::sqrt(x * x + z * z));
  double hotZone = smoothstep(0.0, 0.45, fbm(x * 9.0, z * 9.0, 3, 416) + 0.4 * centre) * (0.25 + 0.75 * centre);
  double ash = saturate(lumpAsh + 0.5 * pattern) * smoothstep(0.02, 0.1, gap);
  // Between cold lumps the gaps are just deep shadow; where the bed is hot
  // they fill with fire and the glow spills over the lumps' edges.
  double gapWidth = 0.04 + 0.12 * hotZone;
  double gapGlow = (1.0 - smoothstep(0.0, gapWidth, gap)) * hotZone * hotZone;
  double gapShadow = smoothstep(0.0, 0.08, gap);
  // Lumps are domed: their tops catch the lamp, their flanks fall away.
  double dome = saturate(1.0 - c.f1 * 1.4);
  double ashLum = ash * gapShadow * (lampLit * 0.5 * (0.45 + 0.55 * dome) + 0.12 * hotZone) *
                  (0.7 + 0.3 * noise(x * 300.0, z * 300.0, 417));
  double lumpGlow = (1.0 - ash) * smoothstep(0.3, 0.9, lumpHeat) * hotZone * (0.4 + 0.6 * smoothstep(0.6, 0.9, crack));
  double charcoal = (1.0 - ash) * 0.015 * dome;
  return ashLum + charcoal + 3.2 * gapGlow + 2.2 * lumpGlow;
}

}  // namespace grill

inline Plane renderGrill() {
  using namespace grill;
  const int W = 1024, H = 768;
  Camera cam({-0.07, 1.3, -0.68}, {0.02, 0.6, 0.06}, 52.0, W, H);
  const Vec3 lamp{-1.4, 2.3, -0.2};
  Plane light(W, H);

  std::vector<Sausage> sausages;
  {
    Rng rng(404);
    const double zs[4] = {-0.105, -0.045, 0.02, 0.085};
    for (double z : zs) {
      double cx = rng.range(-0.09, 0.05), len = rng.range(0.11, 0.14), tilt = rng.range(-0.12, 0.12);
      double y = kGrateY + kBarRadius + kSausageRadius;
      sausages.push_back({{cx - len * 0.5, y, z - tilt * len * 0.5}, {cx + len * 0.5, y, z + tilt * len * 0.5}});
    }
  }

  Plane legs(W, H);
  for (int i = 0; i < 3; ++i) {
    double a = (-90.0 + 120.0 * i + 25.0) * kPi / 180.0;
    Vec3 top{cosD(a) * 0.2, 0.5, sinD(a) * 0.2}, foot{cosD(a) * 0.3, 0.0, sinD(a) * 0.3};
    double ax, ay, bx, by;
    if (cam.project(top, ax, ay) && cam.project(foot, bx, by)) {
      double ra = 0.012 * H / (2.0 * cam.tanHalfHeight * length(top - cam.eye));
      double rb = 0.012 * H / (2.0 * cam.tanHalfHeight * length(foot - cam.eye));
      stroke(legs, ax, ay, ra, bx, by, rb);
    }
  }

  auto lampLight = [&](Vec3 p, Vec3 n) {
    Vec3 l = lamp - p;
    double d2 = dot(l, l);
    return 1.6 * std::fmax(0.0, dot(n, l) / std::sqrt(d2)) / d2;
  };
  auto specular = [&](Vec3 p, Vec3 n, Vec3 view, double power) {
    Vec3 l = normalize(lamp - p);
    Vec3 h = normalize(l - view);
    return powD(std::fmax(0.0, dot(n, h)), power);
  };

  for (int py = 0; py < H; ++py)
    for (int px = 0; px < W; ++px) {
      Vec3 o = cam.eye, d = cam.ray(px, py);
      double v = 0.0;
      double tRim = (kRimY - o.y) / d.y;
      Vec3 rimP = o + d * tRim;
      double rimR = std::sqrt(rimP.x * rimP.x + rimP.z * rimP.z);
      Vec3 oc = o - Vec3{0, kRimY, 0};
      double b = dot(oc, d), c = dot(oc, oc) - kBowlRadius * kBowlRadius;
      double disc = b * b - c;
      double t0 = disc > 0 ? -b - std::sqrt(disc) : -1.0, t1 = disc > 0 ? -b + std::sqrt(disc) : -1.0;
      // A pixel covers about this much of the scene at the grill.
      double pixelWorld = 2.0 * cam.tanHalfHeight / H * std::fabs(tRim);

      if (rimR < kBowlRadius - 0.005) {
        // Inside the bowl: coals, then grate bars, then sausages on top.
        Vec3 cp = o + d * ((kCoalY - o.y) / d.y);
        double cr = std::sqrt(cp.x * cp.x + cp.z * cp.z);
        double bedRadius = std::sqrt(kBowlRadius * kBowlRadius - (kRimY - kCoalY) * (kRimY - kCoalY));
        if (cr < bedRadius) {
          v = coals(cp.x, cp.z, lampLight(cp, {0, 1, 0}));
          v *= smoothstep(bedRadius, bedRadius - 0.03, cr) * 0.85 + 0.15;
        } else {
          Vec3 p = o + d * t1;
          double nearCoals = expD(-(p.y - kCoalY) / 0.05);
          v = 0.006 + 0.5 * nearCoals * (0.6 + 0.4 * fbm(p.x * 40, p.z * 40, 2, 406));
        }
        // Smoke haze hangs over the coals.
        v = mix(v, 0.06, 0.08);
        Vec3 gp = o + d * ((kGrateY - o.y) / d.y);
        double gr = std::sqrt(gp.x * gp.x + gp.z * gp.z);
        double bar = 0.0, barNormalX = 0.0;
        if (gr < kGrateRadius + 0.004) {
          double k = std::floor(gp.x / kBarSpacing + 0.5);
          double dx = gp.x - k * kBarSpacing;
          bar = saturate((kBarRadius - std::fabs(dx)) / pixelWorld + 0.5);
          barNormalX = dx / kBarRadius;
          // The outer hoop and two cross supports.
          double ring = saturate((0.004 - std::fabs(gr - kGrateRadius)) / pixelWorld + 0.5);
          double cross = std::fmax(saturate((0.003 - std::fabs(gp.z - 0.12)) / pixelWorld + 0.5),
                                   saturate((0.003 - std::fabs(gp.z + 0.12)) / pixelWorld + 0.5));
          if (ring > bar) {
            bar = ring;
            barNormalX = 0;
          }
          if (cross > bar) {
            bar = cross;
            barNormalX = 0;
          }
        }
        if (bar > 0) {
          double nx = clampD(barNormalX, -1, 1);
          Vec3 n{nx, std::sqrt(std::fmax(0.0, 1.0 - nx * nx)), 0};
          double metal = 0.015 + 0.02 * lampLight(gp, n) + 0.5 * specular(gp, n, d, 60.0);
          // Bar flanks pick up the fire beneath them.
          metal += 0.35 * nx * nx * (1.0 - smoothstep(0.1, 0.26, gr));
          v = mix(v, metal, bar);
        }
        double best = 1e9;
        Vec3 bestN;
        for (const Sausage& s : sausages) {
          Vec3 n;
          double t = hitCapsule(o, d, s.a, s.b, kSausageRadius, n);
          if (t > 0 && t < best) {
            best = t;
            bestN = n;
          }
        }
        if (best < 1e8) {
          Vec3 p = o + d * best;
          // Seared where the bars touched, darker browning elsewhere.
          double k = std::floor(p.x / kBarSpacing + 0.5);
          double mark = 1.0 - smoothstep(0.002, 0.0045, std::fabs(p.x - k * kBarSpacing));
          mark *= smoothstep(0.2, -0.6, bestN.y);
          double skin = 0.16 + 0.06 * fbm(p.x * 200, p.z * 200, 3, 407);
          double albedo = skin * (1.0 - 0.8 * mark);
          double lit = albedo * (lampLight(p, bestN) + 0.03) + 0.9 * specular(p, bestN, d, 90.0) +
                       0.3 * saturate(-bestN.y) * albedo * 3.0;
          v = lit;
        }
      } else if (std::fabs(rimR - kBowlRadius) < 0.005 && tRim > 0) {
        // The rolled lip of the bowl: a lamp glint on the near side and
        // firelight on the inner edge.
        Vec3 n = normalize(Vec3{rimP.x, 0.0, rimP.z} * (1.0 / kBowlRadius) * ((rimR - kBowlRadius) / 0.005) +
                           Vec3{0, 1, 0});
        v = 0.03 + 0.6 * specular(rimP, n, d, 40.0) + 0.15 * saturate((kBowlRadius - rimR) / 0.005);
      } else if (t0 > 0 && o.y + d.y * t0 < kRimY) {
        // The black enamelled bowl: dark, glossy, with the lamp in it.
        Vec3 p = o + d * t0;
        Vec3 n = normalize(p - Vec3{0, kRimY, 0});
        double dust = fbm(p.x * 60.0, p.y * 60.0 + p.z * 60.0, 3, 408);
        Vec3 r = d - n * (2.0 * dot(d, n));
        // The reflected world: lamp-lit deck below, dark garden above.
        double env = r.y < 0 ? 0.02 : 0.006;
        double fresnel = 0.04 + 0.5 * powD(1.0 + dot(d, n), 5.0);
        v = 0.004 * lampLight(p, n) + fresnel * env * 3.0 + 1.6 * specular(p, n, d, 200.0) +
            0.03 * specular(p, n, d, 20.0) + 0.002 * dust;
        // A vent on the side, a dark slot.
        double ang = atan2D(p.z, p.x);
        if (p.y < 0.58 && p.y > 0.52 && std::fabs(ang + 0.5 * kPi - 0.25) < 0.22) v *= 0.3;
      } else if (d.y < 0) {
        // The deck: weathered planks running across, lamp-lit near the grill.
        Vec3 p = o + d * (-o.y / d.y);
        double plank = std::floor(p.z / 0.145);
        double fz = p.z - plank * 0.145;
        uint32_t id = hash2(static_cast<int>(plank), 0, 409);
        double seam = 1.0 - smoothstep(0.0, 0.006, std::fmin(fz, 0.145 - fz));
        double grain = fbm(p.x * 3.0 + unitFromHash(id) * 50, p.z * 70.0, 4, 410);
        double albedo = (0.16 + 0.08 * unitFromHash(id) + 0.05 * grain) * (1.0 - 0.8 * seam);
        double lit = lampLight(p, {0, 1, 0}) + 0.003;
        // The grill's own shadow from the lamp.
        Vec3 toLamp = normalize(lamp - p);
        double ts = (kRimY - 0.12 - p.y) / toLamp.y;
        Vec3 sp = p + toLamp * ts;
        double sr = std::sqrt(sp.x * sp.x + sp.z * sp.z);
        lit *= 0.25 + 0.75 * smoothstep(0.27, 0.36, sr);
        v = albedo * lit;
        double leg = legs.at(px, py);
        if (leg > 0) v = mix(v, 0.01 + 0.02 * lampLight(p, {-1, 0, 0}), leg);
      }

      // Smoke rising from the grate and drifting away right, lit by the
      // lamp and, low down, by the coals.
      {
        double ts = (0.08 - o.z) / d.z;
        Vec3 s = o + d * ts;
        double rise = s.y - kGrateY;
        if (rise > -0.02) {
          double r = rise < 0 ? 0 : rise;
          double centre = -0.02 + 0.5 * r * r + 0.2 * r;
          double width = 0.13 + 0.35 * r;
          double across = (s.x - centre) / width;
          double body = expD(-across * across);
          double warp = fbm(s.x * 5.0, s.y * 4.0 - r * 2.0, 4, 411);
          double sheets = ridged(s.x * 7.0 + 1.6 * warp, s.y * 5.0 + warp, 4, 412);
          double density = body * saturate(-0.25 + 0.85 * sheets + 0.35 * warp) * smoothstep(-0.02, 0.06, rise) *
                           (1.0 - smoothstep(0.4, 0.75, r));
          double lum = 0.07 + 0.05 * lampLight(s, normalize(lamp - s)) + 0.45 * expD(-r / 0.08);
          v = mix(v, lum, saturate(density * 0.9));
        }
      }
      light.at(px, py) = static_cast<float>(v);
    }

  // Lights strung across the garden, far out of focus.
  {
    Plane lights(W, H);
    Rng rng(413);
    for (int i = 0; i < 9; ++i) {
      double x = 40 + i * 118 + rng.range(-20, 20);
      double u = (x - 512.0) / 512.0;
      double y = 28 + 42 * u * u + rng.range(-6, 6);
      double radius = rng.range(16, 24), amount = rng.range(0.05, 0.1);
      bokeh(lights, x, y, radius, amount);
    }
    for (int i = 0; i < 10; ++i) {
      double x = rng.range(0, W), y = rng.range(0, 140), radius = rng.range(8, 16), amount = rng.range(0.01, 0.03);
      bokeh(lights, x, y, radius, amount);
    }
    // Lens softness takes the hard edge off every disc.
    blur(lights, 1.8);
    for (size_t i = 0; i < light.v.size(); ++i) light.v[i] += lights.v[i];
  }

  Look look;
  look.exposure = 1.3;
  look.bloomThreshold = 0.9;
  look.bloomAmount = 0.45;
  look.bloomSigma = 12;
  look.softFocus = 0.15;
  look.softSigma = 1.5;
  look.vignette = 0.7;
  look.grain = 0.014;
  look.toe = 0.015;
  look.seed = 3;
  return develop(light, look);
}

}  // namespace pictures
