#pragma once

// An old plank barn in a frozen field under a white winter sky: frost on
// the roof and the ground, tyre ruts leading to the big doors, a line of
// fence posts, and bare trees fading into the mist.

#include <cmath>
#include <vector>

#include "image.h"
#include "maths.h"
#include "noise.h"
#include "trees.h"

namespace pictures {

namespace barn {

// The barn in its own frame: u across the gable end, w along the ridge,
// gable end at w = 0 facing the camera.
constexpr double kHalfWidth = 5.0;
constexpr double kEaves = 4.4;
constexpr double kRidge = 8.0;
constexpr double kLength = 14.0;
constexpr double kPitch = (kRidge - kEaves) / kHalfWidth;

struct Frame {
  Vec3 origin, u, w;
  Vec3 toLocal(Vec3 p) const {
    Vec3 d = p - origin;
    return {dot(d, u), d.y, dot(d, w)};
  }
  Vec3 dirToLocal(Vec3 d) const { return {dot(d, u), d.y, dot(d, w)}; }
  Vec3 dirToWorld(Vec3 l) const { return u * l.x + Vec3{0, l.y, 0} + w * l.z; }
};

enum class Face { None, Gable, Side, Back, Roof, Soffit, Ground };

struct Hit {
  double t = 1e9;
  Face face = Face::None;
  Vec3 local, normal;  // normal in the barn frame
};

// Walls and roof as one convex solid: a pentagon extruded along w.
inline Hit hitBody(Vec3 o, Vec3 d) {
  struct P {
    Vec3 n;
    double dist;
    Face face;
  };
  const double k = kPitch;
  const P planes[7] = {{{1, 0, 0}, kHalfWidth, Face::Side},   {{-1, 0, 0}, kHalfWidth, Face::Side},
                       {{0, -1, 0}, 0.0, Face::Ground},       {{0, 0, -1}, 0.0, Face::Gable},
                       {{0, 0, 1}, kLength, Face::Back},      {{k, 1, 0}, kRidge, Face::Roof},
                       {{-k, 1, 0}, kRidge, Face::Roof}};
  double tNear = -1e9, tFar = 1e9;
  const P* entered = nullptr;
  for (const P& p : planes) {
    double denom = dot(p.n, d), gap = p.dist - dot(p.n, o);
    if (std::fabs(denom) < 1e-12) {
      if (gap < 0) return {};
      continue;
    }
    double t = gap / denom;
    if (denom < 0) {
      if (t > tNear) {
        tNear = t;
        entered = &p;
      }
    } else if (t < tFar) {
      tFar = t;
    }
  }
  Hit h;
  if (entered && tNear <= tFar && tNear > 0) {
    h.t = tNear;
    h.face = entered->face;
    h.local = o + d * tNear;
    h.normal = normalize(entered->n);
  }
  return h;
}

// The roof sheets reach past the walls; from below their eaves are dark.
inline Hit hitRoofSheets(Vec3 o, Vec3 d) {
  Hit best;
  for (int side = -1; side <= 1; side += 2) {
    Vec3 n = normalize({side * kPitch, 1, 0});
    double lift = 0.06;
    double denom = n.x * d.x + n.y * d.y;
    if (std::fabs(denom) < 1e-12) continue;
    Vec3 onPlane{0, kRidge + lift, 0};
    double t = dot(onPlane - o, n) / denom;
    if (t <= 0 || t >= best.t) continue;
    Vec3 p = o + d * t;
    if (p.x * side < 0 || p.x * side > kHalfWidth + 0.55 || p.z < -0.45 || p.z > kLength + 0.45) continue;
    best.t = t;
    best.local = p;
    best.face = denom < 0 ? Face::Roof : Face::Soffit;
    best.normal = n;
  }
  return best;
}

// Weathered vertical boarding: grey boards of uneven tone, dark gaps,
// grain running up the boards, rot and splash low down.
inline double boards(double across, double up, uint32_t seed, double pixelWorld) {
  const double width = 0.28;
  double b = std::floor(across / width);
  double f = across - b * width;
  uint32_t id = hash2(static_cast<int>(b), 0, seed);
  double tone = 0.14 + 0.09 * unitFromHash(id) - 0.06 * unitFromHash(hash32(id)) * unitFromHash(hash32(id + 9));
  double grain = fbm(across * 40.0 + unitFromHash(id) * 17.0, up * 1.6, 4, seed + 1);
  double streaks = fbm(across * 6.0, up * 0.35, 3, seed + 2);
  double knot = smoothstep(0.75, 0.9, noise(across * 9.0, up * 3.0, seed + 3));
  double albedo = tone * (0.85 + 0.2 * grain + 0.15 * streaks) * (1.0 - 0.5 * knot);
  // Rain splash and damp darken the bottom of the wall.
  albedo *= 0.65 + 0.35 * smoothstep(0.1, 1.2, up + 0.3 * streaks);
  double seamWidth = 0.012 + 0.02 * unitFromHash(hash32(id + 5));
  double seam = 1.0 - smoothstep(0.0, seamWidth + pixelWorld, std::fmin(f, width - f));
  // A board here and there has split, leaving a dark crack.
  if (unitFromHash(hash32(id + 7)) < 0.12) {
    double crackAt = width * (0.3 + 0.4 * unitFromHash(hash32(id + 8)));
    double crack = 1.0 - smoothstep(0.0, 0.006 + pixelWorld, std::fabs(f - crackAt));
    seam = std::fmax(seam, crack * smoothstep(0.2, 0.5, noise(up * 2.0, b, seed + 4)));
  }
  return albedo * (1.0 - 0.85 * seam);
}

}  // namespace barn

inline Plane renderBarn() {
  using namespace barn;
  const int W = 1024, H = 768;
  Camera cam({0.0, 1.55, 0.0}, {-1.2, 3.2, 30.0}, 46.0, W, H);
  const double theta = 33.0 * kPi / 180.0;
  Frame frame;
  frame.origin = {-2.2, 0.0, 27.0};
  frame.u = {cosD(theta), 0.0, -sinD(theta)};
  frame.w = {sinD(theta), 0.0, cosD(theta)};
  const Vec3 sun = normalize({-0.75, 0.28, -0.45});
  const double focalPx = H / (2.0 * cam.tanHalfHeight);
  Plane light(W, H);

  auto skyAt = [&](Vec3 d) {
    double up = saturate(d.y * 3.0);
    double glow = powD(std::fmax(0.0, dot(d, sun)), 12.0);
    double cloud = fbm(d.x / (d.y + 0.08) * 1.5, d.z / (d.y + 0.08) * 0.6, 5, 501);
    return 0.78 - 0.32 * up + 0.4 * glow + 0.06 * cloud * up;
  };
  const double horizonSky = 0.76;
  auto fogged = [&](double value, double distance) {
    double f = expD(-distance / 320.0);
    return mix(horizonSky, value, f);
  };

  // Bare trees stand behind and beside the barn; far ones melt into mist.
  Plane treeMask(W, H), treeDepth(W, H, 1e9f);
  {
    struct TreeSpot {
      double x, z, height, width;
      int depth;
    };
    std::vector<TreeSpot> spots = {{9.5, 46, 15, 0.5, 10}, {15, 62, 13, 0.45, 9}, {-14, 70, 12, 0.45, 9},
                                   {-8, 58, 10, 0.4, 9},   {22, 90, 14, 0.45, 9}};
    Rng place(502);
    for (int i = 0; i < 34; ++i)
      spots.push_back({place.range(-120, 110), place.range(150, 260), place.range(9, 16), 0.35, 7});
    Rng rng(503);
    for (const TreeSpot& s : spots) {
      double bx, by;
      if (!cam.project({s.x, 0.0, s.z}, bx, by)) continue;
      double scale = focalPx / s.z;
      Plane one(W, H);
      BareTree::Params p;
      p.trunkLength = s.height * 0.38 * scale;
      p.trunkWidth = s.width * scale * 0.5;
      p.depth = s.depth;
      p.shrink = 0.76;
      p.spread = 26;
      BareTree::grow(one, bx, by, p, rng);
      for (size_t i = 0; i < one.v.size(); ++i)
        if (one.v[i] > 0.0f) {
          treeMask.v[i] = std::fmax(treeMask.v[i], one.v[i]);
          treeDepth.v[i] = std::fmin(treeDepth.v[i], static_cast<float>(s.z));
        }
    }
  }

  // Fence posts leading off towards the barn on the left.
  struct Post {
    Vec3 base;
    double height;
  };
  std::vector<Post> posts;
  {
    Rng rng(504);
    for (int i = 0; i < 9; ++i) {
      double s = i / 8.0;
      posts.push_back({{-3.6 - 5.0 * s, 0.0, 4.5 + 26.0 * s + rng.range(-0.4, 0.4)}, rng.range(1.1, 1.35)});
    }
  }
  auto hitPost = [&](Vec3 o, Vec3 d, double& tOut, Vec3& nOut, Vec3& pOut) {
    bool any = false;
    for (const Post& p : posts) {
      // Each post is a square box; slab test, keeping the face entered.
      Vec3 lo{p.base.x - 0.07, 0.0, p.base.z - 0.07}, hi{p.base.x + 0.07, p.height, p.base.z + 0.07};
      double tmin = 0, tmax = 1e9;
      Vec3 n;
      double oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z}, lc[3] = {lo.x, lo.y, lo.z},
             hc[3] = {hi.x, hi.y, hi.z};
      bool miss = false;
      for (int a = 0; a < 3 && !miss; ++a) {
        if (std::fabs(dc[a]) < 1e-12) {
          if (oc[a] < lc[a] || oc[a] > hc[a]) miss = true;
          continue;
        }
        double t1 = (lc[a] - oc[a]) / dc[a], t2 = (hc[a] - oc[a]) / dc[a];
        double sgn = -1;
        if (t1 > t2) {
          double tmp = t1;
          t1 = t2;
          t2 = tmp;
          sgn = 1;
        }
        if (t1 > tmin) {
          tmin = t1;
          n = {a == 0 ? sgn : 0, a == 1 ? sgn : 0, a == 2 ? sgn : 0};
        }
        if (t2 < tmax) tmax = t2;
        if (tmin > tmax) miss = true;
      }
      if (!miss && tmin > 0 && tmin < tOut) {
        tOut = tmin;
        nOut = n;
        pOut = o + d * tmin;
        any = true;
      }
    }
    return any;
  };

  // Whether the sun reaches a point, or the barn stands in its way.
  auto sunlit = [&](Vec3 p) {
    Vec3 lo = frame.toLocal(p), ld = frame.dirToLocal(sun);
    return hitBody(lo, ld).face == Face::None ? 1.0 : 0.0;
  };

  for (int py = 0; py < H; ++py)
    for (int px = 0; px < W; ++px) {
      Vec3 o = cam.eye, d = cam.ray(px, py);
      double v = skyAt(d);
      double tHit = 1e9;
      double pixelAngle = 2.0 * cam.tanHalfHeight / H;

      if (d.y < 0) {
        double t = -o.y / d.y;
        tHit = t;
        Vec3 p = o + d * t;
        double footprint = t * pixelAngle / std::fabs(d.y) * 0.5;
        double fine = 1.0 - smoothstep(0.02, 0.12, footprint);
        double medium = 1.0 - smoothstep(0.2, 1.0, footprint);
        // Frost on frozen grass: bright, with darker tufts poking through.
        double patches = fbm(p.x * 0.12, p.z * 0.12, 4, 520);
        double tufts = fbm(p.x * 2.2, p.z * 2.2, 4, 505);
        double blades = noise(p.x * 45.0, p.z * 45.0, 506) * fine;
        // Old furrows run towards the barn under the frost.
        double furrow = 0.5 + 0.5 * sinD((p.x + 0.35 * p.z) * 2.0 * kPi / 1.1);
        double albedo = 0.74 + 0.06 * tufts * medium - 0.06 * furrow * medium;
        double bare = smoothstep(0.0, 0.4, patches + 0.45 * tufts * medium + 0.25 * blades);
        albedo = mix(albedo, 0.34 + 0.1 * tufts, bare * 0.8);
        // Tyre ruts from the camera to the barn doors: bare frozen mud
        // with ice in the deepest parts.
        Vec3 lp = frame.toLocal(p);
        double trackDir = lp.z < 0 ? 1.0 : 0.0;
        double along = lp.z;
        double centreU = 15.0 * (along / 21.0) * (along / 21.0);
        double offset = lp.x - centreU;
        for (int side = -1; side <= 1; side += 2) {
          double dist = std::fabs(offset - side * 0.85);
          double rut = (1.0 - smoothstep(0.1, 0.24 + footprint, dist)) * trackDir;
          double mud = 0.34 + 0.14 * fbm(p.x * 8, p.z * 8, 3, 507) + 0.2 * smoothstep(0.2, 0.6, blades);
          double ice = smoothstep(0.2, 0.45, fbm(p.x * 2.0, p.z * 2.0, 3, 508)) * (1.0 - smoothstep(0.0, 0.18, dist));
          double rutAlbedo = mix(mud, 0.9, ice);
          albedo = mix(albedo, rutAlbedo, rut * 0.6);
        }
        double sunTerm = 0.35 * sun.y * sunlit(p);
        // Ground hard by the walls sees less of the sky.
        double outU = std::fmax(std::fabs(lp.x) - kHalfWidth, 0.0);
        double outW = std::fmax(std::fmax(-lp.z, lp.z - kLength), 0.0);
        double occl = 0.55 + 0.45 * smoothstep(0.0, 2.0, std::sqrt(outU * outU + outW * outW));
        double ground = albedo * (0.95 + sunTerm) * occl;
        // Frost glitter close to the lens.
        if (fine > 0) {
          uint32_t hsh = hash2(px, py, 509);
          if (unitFromHash(hsh) > 0.996) ground += 1.2 * fine * unitFromHash(hash32(hsh));
        }
        v = fogged(ground, t);
      }

      // Trees behind whatever ground lies in front of them.
      // A far wood edge along the horizon, grey in the mist.
      if (tHit > 240.0) {
        double edgeH = 0.012 + 0.01 * (0.5 + 0.5 * fbm(px * 0.006, 0.5, 4, 521)) +
                       0.004 * noise(px * 0.15, 1.5, 522);
        if (d.y < edgeH && d.y > -0.01) {
          double twigs = 0.75 + 0.25 * noise(px * 0.6, py * 0.08, 523);
          double cover = saturate((edgeH - d.y) / pixelAngle) * twigs;
          v = mix(v, fogged(0.08, 240.0), cover);
        }
      }
      double tm = treeMask.at(px, py);
      if (tm > 0 && treeDepth.at(px, py) < tHit) {
        double dist = treeDepth.at(px, py);
        v = mix(v, fogged(0.1, dist), tm);
      }

      // The barn.
      Vec3 lo = frame.toLocal(o), ld = frame.dirToLocal(d);
      Hit body = hitBody(lo, ld);
      Hit roof = hitRoofSheets(lo, ld);
      Hit hit = roof.t < body.t ? roof : body;
      if (hit.face != Face::None && hit.t < tHit) {
        tHit = hit.t;
        Vec3 q = hit.local;
        Vec3 worldN = frame.dirToWorld(hit.normal);
        double footprint = hit.t * pixelAngle;
        double sky = 0.55 + 0.35 * worldN.y;
        double direct = std::fmax(0.0, dot(worldN, sun)) * 0.55 * sunlit(o + d * (hit.t - 0.01));
        double albedo = 0.3;
        double extra = 0.0;
        if (hit.face == Face::Roof) {
          // Corrugated iron under hoar frost, rust showing through where
          // the frost has gone.
          double slopeLen = std::fabs(q.x) * std::sqrt(1.0 + kPitch * kPitch);
          double ridges = 0.5 + 0.5 * sinD(q.z * 2.0 * kPi / 0.11);
          double frost = smoothstep(-0.2, 0.3, fbm(q.z * 0.7, slopeLen * 1.2, 4, 510) + 0.3);
          double rust = fbm(q.z * 3.0, slopeLen * 0.6, 4, 511);
          albedo = mix(0.22 + 0.08 * rust, 0.78, frost) * (0.9 + 0.1 * ridges * (1.0 - smoothstep(0.01, 0.04, footprint)));
          // Light catches the sheet edges along the eaves.
          if (std::fabs(q.x) > kHalfWidth + 0.45) albedo *= 0.7;
          sky = 0.85;
        } else if (hit.face == Face::Soffit) {
          albedo = 0.12;
          sky = 0.25;
          direct = 0;
        } else if (hit.face == Face::Gable) {
          albedo = boards(q.x, q.y, 512, footprint);
          // Big doors with a cross brace, a hay door above, dark inside.
          double du = std::fabs(q.x), dy = q.y;
          if (du < 1.9 && dy < 3.3) {
            double bu = du / 1.9, bv = dy / 3.3;
            double frameBand = (du > 1.9 - 0.16 || dy > 3.3 - 0.16 || dy < 0.16 || du < 0.05) ? 1.0 : 0.0;
            double diag = std::fabs(bu - bv);
            double brace = (1.0 - smoothstep(0.035, 0.05, diag * 1.2)) + (1.0 - smoothstep(0.035, 0.05, std::fabs(bu + bv - 1.0)));
            double trim = std::fmax(frameBand, saturate(brace));
            double door = boards(q.x * 0.9 + 0.14, q.y, 513, footprint) * 0.8;
            albedo = mix(door, 0.42 + 0.05 * fbm(q.x * 20, q.y * 20, 2, 514), trim);
            if (du < 0.06) albedo *= 0.4;
            // Where the doors meet the ground they rot and gape.
            albedo *= 0.75 + 0.25 * smoothstep(0.0, 0.25, dy);
            extra = trim * 0.02;
          }
          if (du < 0.75 && dy > 5.0 && dy < 6.4) {
            bool edge = du > 0.65 || dy < 5.1 || dy > 6.3;
            albedo = edge ? 0.4 : 0.03 + 0.04 * smoothstep(5.0, 5.4, dy) * noise(q.x * 30, q.y * 30, 515);
          }
          // The eaves shade the top of the wall.
          double underRoof = kRidge - kPitch * std::fabs(q.x) - q.y;
          albedo *= 0.55 + 0.45 * smoothstep(0.05, 0.5, underRoof);
        } else if (hit.face == Face::Side || hit.face == Face::Back) {
          double across = hit.face == Face::Side ? q.z : q.x;
          albedo = boards(across, q.y, 516, footprint);
          // Two small windows, their glass long gone.
          for (double wz : {4.0, 10.0}) {
            double a = std::fabs(across - wz), b = std::fabs(q.y - 2.6);
            if (a < 0.55 && b < 0.45) albedo = (a > 0.47 || b > 0.37 || a < 0.03) ? 0.38 : 0.035;
          }
          albedo *= 0.55 + 0.45 * smoothstep(0.05, 0.45, kEaves - q.y);
        }
        // A low stone footing.
        if ((hit.face == Face::Gable || hit.face == Face::Side) && q.y < 0.35) {
          double across = hit.face == Face::Side ? q.z : q.x;
          Cells st = cellular(across * 4.0, q.y * 6.0, 517);
          albedo = (0.3 + 0.15 * unitFromHash(st.id)) * smoothstep(0.0, 0.06, st.f2 - st.f1);
        }
        v = fogged(albedo * (sky + direct) + extra, hit.t);
      }

      // Fence posts, with frost on their tops.
      double tp = tHit;
      Vec3 pn, pp;
      if (hitPost(o, d, tp, pn, pp)) {
        tHit = tp;
        double grain = fbm(pp.y * 3.0, (pp.x + pp.z) * 40.0, 4, 518);
        double albedo = pn.y > 0.5 ? 0.7 : 0.22 + 0.12 * grain;
        double lit = 0.5 + 0.35 * pn.y + 0.5 * std::fmax(0.0, dot(pn, sun));
        v = fogged(albedo * lit, tp);
      }

      light.at(px, py) = static_cast<float>(v);
    }

  // Wire strung between the posts, sagging a little.
  {
    Plane wire(W, H);
    for (size_t i = 0; i + 1 < posts.size(); ++i)
      for (double hgt : {0.55, 0.95}) {
        Vec3 a = posts[i].base + Vec3{0.07, hgt, 0}, b = posts[i + 1].base + Vec3{0.07, hgt, 0};
        const int steps = 12;
        for (int s = 0; s < steps; ++s) {
          double t0 = static_cast<double>(s) / steps, t1 = static_cast<double>(s + 1) / steps;
          Vec3 p0 = a + (b - a) * t0 - Vec3{0, 0.12 * 4 * t0 * (1 - t0), 0};
          Vec3 p1 = a + (b - a) * t1 - Vec3{0, 0.12 * 4 * t1 * (1 - t1), 0};
          double ax, ay, bx, by;
          if (cam.project(p0, ax, ay) && cam.project(p1, bx, by)) stroke(wire, ax, ay, 0.35, bx, by, 0.35, 0.6);
        }
      }
    for (size_t i = 0; i < light.v.size(); ++i) light.v[i] = static_cast<float>(mix(light.v[i], 0.12, wire.v[i]));
  }

  // Frosted grass stems right in front of the lens, thrown out of focus.
  {
    Plane stems(W, H);
    Rng rng(519);
    for (int i = 0; i < 160; ++i) {
      double bx = rng.unit() * W;
      double height = rng.range(20, 110);
      double lean = rng.range(-0.6, 0.6);
      double x0 = bx, y0 = H + 5;
      for (int s = 1; s <= 6; ++s) {
        double t = s / 6.0;
        double x1 = bx + lean * height * t * t, y1 = H + 5 - height * t;
        stroke(stems, x0, y0, 1.6 * (1.1 - 0.6 * t), x1, y1, 1.6 * (1.0 - 0.6 * t));
        x0 = x1;
        y0 = y1;
      }
    }
    blur(stems, 4.0);
    for (size_t i = 0; i < light.v.size(); ++i)
      light.v[i] = static_cast<float>(mix(light.v[i], 0.16, saturate(stems.v[i] * 1.2)));
  }

  Look look;
  look.exposure = 0.95;
  look.bloomThreshold = 1.2;
  look.bloomAmount = 0.2;
  look.bloomSigma = 10;
  look.softFocus = 0.2;
  look.softSigma = 1.4;
  look.vignette = 0.5;
  look.grain = 0.012;
  look.toe = 0.03;
  look.seed = 4;
  return develop(light, look);
}

}  // namespace pictures
