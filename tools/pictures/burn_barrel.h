#pragma once

// A fire in an old oil drum on a night street: a rusty ribbed drum with air
// holes punched near its foot, flames and sparks rising out of it, and the
// firelight on a brick wall and the cracked ground around it.

#include <cmath>
#include <vector>

#include "image.h"
#include "maths.h"
#include "noise.h"

namespace pictures {

namespace barrel {

constexpr double kRadius = 0.29;
constexpr double kHeight = 0.88;
constexpr double kFuelTop = 0.70;
constexpr double kWallZ = 2.1;
constexpr double kWallTop = 2.45;
constexpr double kRibs[2] = {0.30, 0.59};

// Flame emission on the vertical plane through the drum's axis: a bed of
// fire in the drum's mouth and separate tongues licking up out of it, each
// swaying and thinning towards its tip.
class Fire {
 public:
  Fire() {
    Rng rng(201);
    for (int i = 0; i < 16; ++i) {
      Tongue t;
      t.x = rng.range(-0.92, 0.92) * kRadius;
      t.height = rng.range(0.25, 0.5);
      t.height += 0.6 * (1.0 - 0.7 * std::fabs(t.x) / kRadius) * rng.unit();
      t.width = rng.range(0.045, 0.1);
      t.phase = rng.range(0.0, 2.0 * kPi);
      t.lean = rng.range(-0.5, 0.5) + 0.6 * t.x / kRadius;
      t.seed = 300u + static_cast<uint32_t>(i);
      tongues_.push_back(t);
    }
  }

  double emission(double x, double y) const {
    double base = kHeight - 0.06;
    if (y < base - 0.05 || y > base + 1.25) return 0.0;
    // Turbulence shakes the tongues sideways, more the higher they reach.
    double rise = saturate((y - base) / 0.8);
    x += (0.02 + 0.09 * rise) * fbm(x * 6.0, y * 3.2, 4, 235);
    double sum = 0.0;
    for (const Tongue& t : tongues_) {
      double s = (y - base) / t.height;
      if (s < 0.0 || s > 1.0) continue;
      double sway = t.lean * 0.12 * s * s + 0.05 * s * sinD(s * 5.0 + t.phase) +
                    0.05 * s * noise(y * 4.0, 0.5, t.seed);
      double cx = t.x * (1.0 - 0.45 * s) + sway;
      double w = t.width * powD(1.0 - s, 0.55) * (1.0 + 0.35 * noise(y * 7.0, 2.5, t.seed + 50));
      double a = 1.0 - std::fabs(x - cx) / w;
      if (a <= 0.0) continue;
      sum += smoothstep(0.0, 1.0, a) * (1.0 - 0.75 * s);
    }
    double spread = x / kRadius;
    double bedHeight = 0.1 + 0.06 * noise(x * 14.0, 1.5, 231);
    double bed = saturate(1.0 - spread * spread) * (1.0 - smoothstep(0.0, bedHeight, y - base));
    double f = sum + 1.2 * bed;
    if (f <= 0.0) return 0.0;
    // Ragged, flickering edges and darker veils inside the body.
    double ragged = 0.4 + 0.6 * smoothstep(-0.5, 0.35, fbm(x * 14.0, y * 5.0, 4, 232) + 0.5 * (1.0 - rise));
    return 2.6 * (1.0 - expD(-1.6 * f)) * ragged;
  }

 private:
  struct Tongue {
    double x, height, width, phase, lean;
    uint32_t seed;
  };
  std::vector<Tongue> tongues_;
};

// How much of the fire a point sees: the drum's wall hides the flames from
// the ground close to it. The fire is tall, so the shadow edge is soft.
inline double fireVisibility(Vec3 p) {
  static const double heights[3] = {1.0, 1.2, 1.45};
  double seen = 0.0;
  for (double fy : heights) {
    if (p.y >= kHeight) {
      seen += 1.0;
      continue;
    }
    double t = (kHeight - p.y) / (fy - p.y);
    double rx = p.x * (1.0 - t), rz = p.z * (1.0 - t);
    double r = std::sqrt(rx * rx + rz * rz);
    seen += smoothstep(kRadius - 0.03, kRadius + 0.05, r);
  }
  return seen / 3.0;
}

// Firelight arriving at a point with the given normal.
inline double fireLight(Vec3 p, Vec3 n) {
  const Vec3 fire{0.0, 1.18, 0.0};
  Vec3 l = fire - p;
  double d2 = dot(l, l);
  double lambert = dot(n, l) / std::sqrt(d2);
  if (lambert <= 0) return 0.0;
  return 1.35 * lambert / (d2 + 0.08) * fireVisibility(p);
}

struct Hole {
  double angle, y, radius;
};

}  // namespace barrel

inline Plane renderBurnBarrel() {
  using namespace barrel;
  const int W = 1024, H = 768;
  Camera cam({0.32, 1.32, -2.75}, {0.0, 0.86, 0.2}, 44.0, W, H);
  Plane light(W, H);
  const Fire fire;

  std::vector<Hole> holes;
  {
    Rng rng(204);
    for (int i = 0; i < 5; ++i)
      holes.push_back({-0.5 * kPi + rng.range(-1.1, 1.1), rng.range(0.06, 0.16), rng.range(0.014, 0.024)});
  }
  // Light leaking from the air holes lands on the ground just in front.
  auto holeLight = [&](Vec3 p) {
    double sum = 0;
    for (const Hole& h : holes) {
      Vec3 out{cosD(h.angle), 0.0, sinD(h.angle)};
      Vec3 at = out * kRadius + Vec3{0, h.y, 0};
      Vec3 l = at - p;
      double d2 = dot(l, l);
      double facing = -dot(l, out) / std::sqrt(d2);
      if (facing <= 0 || l.y <= 0) continue;
      sum += h.radius * h.radius * 90.0 * facing * facing * (l.y / std::sqrt(d2)) / (d2 + 0.01);
    }
    return sum;
  };

  for (int py = 0; py < H; ++py)
    for (int px = 0; px < W; ++px) {
      Vec3 o = cam.eye, d = cam.ray(px, py);
      double v = 0.0;
      double tHit = 1e9;

      // Ground and wall.
      double tGround = d.y < 0 ? -o.y / d.y : 1e9;
      double tWall = d.z > 0 ? (kWallZ - o.z) / d.z : 1e9;
      if (tWall < tGround && o.y + d.y * tWall > kWallTop) tWall = 1e9;
      if (tGround < tWall) {
        tHit = tGround;
        Vec3 p = o + d * tGround;
        double grit = fbm(p.x * 9.0, p.z * 9.0, 5, 205);
        double stones = smoothstep(0.55, 0.75, noise(p.x * 60.0, p.z * 60.0, 206));
        double albedo = 0.15 + 0.1 * grit + 0.1 * stones;
        // Cracked old asphalt.
        Cells crack = cellular(p.x * 2.2, p.z * 2.2, 207);
        double crackLine = 1.0 - smoothstep(0.0, 0.025 + 0.02 * grit, crack.f2 - crack.f1);
        albedo *= 1.0 - 0.6 * crackLine * smoothstep(-0.1, 0.2, fbm(p.x * 1.5, p.z * 1.5, 3, 230));
        double lit = fireLight(p, {0, 1, 0}) + holeLight(p);
        v = albedo * (lit + 0.006);
      } else if (tWall < 1e8) {
        tHit = tWall;
        Vec3 p = o + d * tWall;
        // Running bond: rows of bricks, every other row shifted half a brick.
        const double bw = 0.225, bh = 0.075, mortar = 0.011;
        double row = std::floor(p.y / bh);
        double shifted = p.x / bw + (static_cast<int>(row) & 1) * 0.5;
        double col = std::floor(shifted);
        double fx = (shifted - col) * bw, fy = p.y - row * bh;
        double edge = std::fmin(std::fmin(fx, bw - fx), std::fmin(fy, bh - fy));
        uint32_t id = hash2(static_cast<int>(col), static_cast<int>(row), 209);
        double brick = 0.13 + 0.28 * unitFromHash(id) * unitFromHash(hash32(id)) +
                       0.1 * fbm(p.x * 30.0, p.y * 30.0, 3, 210) + 0.06 * fbm(p.x * 3.0, p.y * 3.0, 3, 227);
        double chipped = smoothstep(0.45, 0.6, fbm(p.x * 14.0, p.y * 14.0, 3, 211));
        double inMortar = 1.0 - smoothstep(mortar * 0.5, mortar * 0.5 + 0.004 + 0.01 * chipped, edge);
        double albedo = mix(brick, 0.12 + 0.04 * noise(p.x * 80, p.y * 80, 212), inMortar);
        // Water stains run down from the top of the wall.
        albedo *= 1.0 - 0.35 * smoothstep(0.1, 0.5, fbm(p.x * 6.0, p.y * 0.6, 4, 213)) * smoothstep(0.8, 2.6, p.y);
        // Years of fires have left a plume of soot above the drum.
        double sootWidth = 0.35 + 0.3 * saturate(p.y - 1.0);
        double sootX = (p.x - 0.1 * (p.y - 1.0)) / sootWidth;
        double soot = expD(-sootX * sootX) * smoothstep(0.7, 1.5, p.y) * (0.6 + 0.4 * fbm(p.x * 4, p.y * 4, 3, 228));
        albedo *= 1.0 - 0.75 * soot;
        // The mortar joints sit back from the face: light grazes them.
        double shade = 1.0 - 0.5 * inMortar;
        v = albedo * shade * (fireLight(p, {0, 0, -1}) + 0.004);
      } else {
        // Night sky over the wall, a little city glow low down.
        v = 0.004 + 0.012 * saturate((1.0 - d.y * 3.0));
      }

      // The drum.
      double a = d.x * d.x + d.z * d.z;
      double b = 2.0 * (o.x * d.x + o.z * d.z);
      double c = o.x * o.x + o.z * o.z - kRadius * kRadius;
      double disc = b * b - 4.0 * a * c;
      if (disc > 0) {
        double sq = std::sqrt(disc);
        double t0 = (-b - sq) / (2 * a), t1 = (-b + sq) / (2 * a);
        double y0 = o.y + d.y * t0, y1 = o.y + d.y * t1;
        double tRim = (kHeight - o.y) / d.y;
        Vec3 rimP = o + d * tRim;
        double rimR = std::sqrt(rimP.x * rimP.x + rimP.z * rimP.z);
        if (t0 > 0 && y0 >= 0 && y0 <= kHeight && t0 < tHit) {
          tHit = t0;
          Vec3 p = o + d * t0;
          double ang = atan2D(p.z, p.x);
          double arc = ang * kRadius;
          // Rolling hoops bulge out; their upper flanks face the flames.
          double slope = 0.0, bulge = 0.0;
          for (double rib : kRibs) {
            double u = (p.y - rib) / 0.016;
            double g = expD(-u * u);
            bulge += g;
            slope += -2.0 * u / 0.016 * 0.006 * g;
          }
          double chime = expD(-((p.y - kHeight + 0.008) / 0.01) * ((p.y - kHeight + 0.008) / 0.01));
          double foot = expD(-((p.y - 0.012) / 0.01) * ((p.y - 0.012) / 0.01));
          slope += chime * 0.8 - foot * 0.6;
          Vec3 radial{p.x / kRadius, 0.0, p.z / kRadius};
          // Dents: the drum has been kicked about.
          double dent = fbm(arc * 6.0, p.y * 5.0, 3, 214);
          Vec3 n = normalize(radial + Vec3{0, slope + 0.25 * dent, 0} +
                             Vec3{-radial.z, 0, radial.x} * (0.3 * noise(arc * 7.0, p.y * 7.0, 215)));
          double rust = fbm(arc * 9.0, p.y * 9.0, 5, 216);
          double streak = fbm(arc * 40.0, p.y * 2.5, 3, 217);
          // Flaking old paint over rust, the rust winning low down where
          // the rain collects.
          double rustMask = smoothstep(-0.05, 0.12, fbm(arc * 5.0, p.y * 5.0, 5, 218) + 0.3 * (0.45 - p.y));
          double rustTex = 0.5 + 0.5 * fbm(arc * 28.0, p.y * 28.0, 4, 233);
          double albedo = mix(0.07 + 0.03 * rust, 0.16 + 0.22 * rustTex + 0.08 * streak, rustMask);
          double soot = smoothstep(0.45, 0.86, p.y + 0.1 * rust);
          albedo *= 1.0 - 0.75 * soot;
          // Flames licking over the rim light the drum's shoulder.
          Vec3 lick = radial * (kRadius * 0.85) + Vec3{0, 1.0, 0};
          Vec3 l = lick - p;
          double ld2 = dot(l, l);
          double lam = std::fmax(0.0, dot(n, l) / std::sqrt(ld2));
          double lit = 0.3 * lam / (ld2 + 0.05);
          // Cool light from the street behind catches the left edge.
          Vec3 back = normalize({-0.9, 0.35, 0.5});
          lit += 0.08 * powD(std::fmax(0.0, dot(n, back)), 2.0);
          // A distant street lamp off to the left shows the drum's form.
          Vec3 lamp = normalize({-0.8, 0.3, -0.5});
          lit += 0.06 * std::fmax(0.0, dot(n, lamp));
          lit += 0.012 * (0.5 - 0.5 * n.y) + 0.008 * bulge;
          v = albedo * lit;
          // The top of the drum is hot enough to glow.
          v += 0.45 * powD(saturate((p.y - 0.64) / (kHeight - 0.64)), 3.0) *
               smoothstep(-0.3, 0.4, fbm(arc * 8.0, p.y * 6.0, 3, 234));
          for (const Hole& h : holes) {
            double da = (ang - h.angle) * kRadius, dy = p.y - h.y;
            // Punched with a pick: ragged rather than round.
            double r = std::sqrt(da * da + dy * dy) *
                       (1.0 + 0.45 * noise(atan2D(dy, da) * 1.3 + h.angle * 9.0, h.y * 40.0, 229));
            if (r < h.radius + 0.006) {
              double inside = saturate((h.radius - r) / 0.002);
              double ember = 1.2 + 2.0 * (0.5 + 0.5 * fbm(da * 200.0, dy * 200.0, 2, 219));
              double lip = saturate(1.0 - std::fabs(r - h.radius) / 0.005);
              v = mix(v + lip * 0.25, ember, inside);
            }
          }
        } else if (std::fabs(rimR - kRadius) < 0.009 && tRim > 0 && tRim < tHit) {
          // The rolled rim, hot and lit from the fire inside.
          tHit = tRim;
          v = 0.3 + 0.2 * fbm(rimP.x * 40.0, rimP.z * 40.0, 2, 220);
        } else if (rimR < kRadius && tRim > 0 && tRim < tHit) {
          // Looking into the mouth: burning wood, or the glowing inner wall.
          double tFuel = (kFuelTop - o.y) / d.y;
          Vec3 f = o + d * tFuel;
          if (std::sqrt(f.x * f.x + f.z * f.z) < kRadius && (y1 < kFuelTop || t1 < 0)) {
            Cells cl = cellular(f.x * 22.0, f.z * 22.0, 221);
            v = 3.5 + 5.0 * (1.0 - smoothstep(0.0, 0.25, cl.f2 - cl.f1)) + 2.0 * unitFromHash(cl.id);
          } else {
            Vec3 p = o + d * t1;
            double soot = fbm(p.x * 30.0, p.y * 30.0, 3, 222);
            v = (0.25 + 0.6 * (0.5 + 0.5 * soot)) * (1.0 - 0.5 * saturate((kHeight - p.y) / 0.2));
          }
          tHit = tRim;
        }
      }

      // Flames on the plane through the axis, where nothing nearer hides them.
      if (d.z > 0) {
        double tf = (0.0 - o.z) / d.z;
        if (tf > 0 && tf < tHit + 0.4) {
          Vec3 q = o + d * tf;
          bool behindFront = tf > tHit && q.y < kHeight;
          if (!behindFront) v += fire.emission(q.x, q.y);
        }
        // Smoke drifting off to the right above the flames, lit from below.
        double ts = (0.15 - o.z) / d.z;
        Vec3 s = o + d * ts;
        if (s.y > 1.25 && ts < tHit + 2.0) {
          double rise = s.y - 1.25;
          double centre = 0.45 * rise * rise * 0.6 + 0.1 * rise;
          double width = 0.22 + 0.35 * rise;
          double across = (s.x - centre) / width;
          double body = expD(-across * across);
          double curls = fbm(s.x * 2.2 - rise * 0.8, s.y * 1.6, 5, 223);
          double wisps = ridged(s.x * 3.0 + curls, s.y * 2.0, 3, 224);
          double density = body * saturate(0.35 + 0.9 * curls + 0.4 * wisps) * smoothstep(0.0, 0.3, rise) *
                           (1.0 - smoothstep(1.6, 2.6, rise)) * 0.8;
          double glow = 0.5 * fireLight(s, {0, -1, 0}) + 0.015;
          v = mix(v, glow * 0.5, density);
        }
      }
      light.at(px, py) = static_cast<float>(v);
    }

  // Sparks: short streaks in the exposure, a few so close they blur to discs.
  Plane sparks(W, H);
  {
    Rng rng(225);
    for (int i = 0; i < 120; ++i) {
      double rise = powD(rng.unit(), 1.2) * 2.2;
      Vec3 p{rng.bell() * (0.1 + 0.2 * rise) + 0.12 * rise * rise, 1.1 + rise, rng.bell() * 0.25};
      Vec3 vel{rng.bell() * 0.3 + 0.15, 1.0, rng.bell() * 0.2};
      double curl = rng.bell() * 0.6;
      double len = rng.range(0.02, 0.09);
      // Hot sparks are rare; most are dull orange specks.
      double heat = powD(rng.unit(), 3.0) * 1.6 + 0.15;
      heat *= 1.0 - 0.3 * rise;
      for (int piece = 0; piece < 3; ++piece) {
        Vec3 q = p + normalize(vel) * (len / 3.0);
        double ax, ay, bx, by;
        if (!cam.project(p, ax, ay) || !cam.project(q, bx, by)) break;
        stroke(sparks, ax, ay, 0.45, bx, by, 0.35, heat * (0.7 + 0.15 * piece));
        vel.x += curl * 0.3;
        p = q;
      }
    }
    for (int i = 0; i < 6; ++i) {
      double x = rng.range(320, 740), y = rng.range(20, 300);
      double radius = rng.range(4, 9), amount = rng.range(0.04, 0.1);
      bokeh(sparks, x, y, radius, amount);
    }
  }
  for (size_t i = 0; i < light.v.size(); ++i) light.v[i] += 2.4f * sparks.v[i];

  Look look;
  look.exposure = 1.6;
  look.bloomThreshold = 0.8;
  look.bloomAmount = 0.35;
  look.bloomSigma = 18;
  look.softFocus = 0.15;
  look.softSigma = 1.6;
  look.vignette = 0.7;
  look.grain = 0.014;
  look.toe = 0.015;
  look.seed = 2;
  return develop(light, look);
}

}  // namespace pictures
