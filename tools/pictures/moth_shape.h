#pragma once

// The moth's figure, shared by the backdrop and the program's icon so both
// show the same creature. Its own units: one unit is about the reach of a
// forewing, the body runs down the y axis from the head, y grows downwards.
// Wings are given for the right-hand side; the left mirrors them in x.

#include <cmath>
#include <vector>

#include "maths.h"

namespace pictures {
namespace moth {

struct Point {
  double x, y;
};

struct WingShape {
  std::vector<Point> outline;  // control points of a closed smooth curve
  Point root;                  // where its veins fan out from
  Point spot;                  // the eye spot's centre
  double spotRadius;
  double veinStep;  // angle between neighbouring veins, in radians
};

inline WingShape foreWing() {
  return {{{0.04, -0.07},
           {0.24, -0.2},
           {0.52, -0.36},
           {0.82, -0.52},
           {0.97, -0.56},
           {0.96, -0.44},
           {0.86, -0.26},
           {0.72, -0.08},
           {0.5, 0.03},
           {0.24, 0.07},
           {0.06, 0.04}},
          {0.03, -0.02},
          {0.5, -0.2},
          0.055,
          0.13};
}

// The hind wing ends in a long tail.
inline WingShape hindWing() {
  return {{{0.04, 0.03},
           {0.28, 0.04},
           {0.5, 0.12},
           {0.58, 0.26},
           {0.53, 0.4},
           {0.43, 0.5},
           {0.37, 0.64},
           {0.38, 0.8},
           {0.43, 0.93},
           {0.38, 0.96},
           {0.3, 0.84},
           {0.25, 0.66},
           {0.17, 0.46},
           {0.07, 0.28},
           {0.02, 0.12}},
          {0.03, 0.04},
          {0.34, 0.28},
          0.05,
          0.16};
}

// The body tapers from the head to the tail.
constexpr Point kHead{0.0, -0.1}, kTail{0.0, 0.36};
constexpr double kHeadRadius = 0.045, kTailRadius = 0.02;

// The right antenna's stem, from its root (t = 0) to its tip (t = 1).
inline Point antennaPoint(double t) { return {0.015 + 0.16 * t, -0.13 - 0.3 * t + 0.06 * t * t}; }

// A closed Catmull-Rom curve through the control points, as a polygon.
inline std::vector<Point> smoothOutline(const std::vector<Point>& ctrl, int perSpan) {
  std::vector<Point> out;
  size_t n = ctrl.size();
  for (size_t i = 0; i < n; ++i) {
    const Point& p0 = ctrl[(i + n - 1) % n];
    const Point& p1 = ctrl[i];
    const Point& p2 = ctrl[(i + 1) % n];
    const Point& p3 = ctrl[(i + 2) % n];
    for (int s = 0; s < perSpan; ++s) {
      double t = static_cast<double>(s) / perSpan, t2 = t * t, t3 = t2 * t;
      auto blend = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
      };
      out.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
    }
  }
  return out;
}

// Signed distance to a closed polygon, negative inside.
inline double polygonDistance(const std::vector<Point>& poly, double px, double py) {
  double best = 1e18;
  bool inside = false;
  size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    double ex = poly[j].x - poly[i].x, ey = poly[j].y - poly[i].y;
    double wx = px - poly[i].x, wy = py - poly[i].y;
    double t = saturate((wx * ex + wy * ey) / (ex * ex + ey * ey));
    double bx = wx - ex * t, by = wy - ey * t;
    double d2 = bx * bx + by * by;
    if (d2 < best) best = d2;
    bool c1 = py >= poly[i].y, c2 = py < poly[j].y, c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
  }
  double d = std::sqrt(best);
  return inside ? -d : d;
}

}  // namespace moth
}  // namespace pictures
