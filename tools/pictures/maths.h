#pragma once

// Small maths kit for the picture generator.
//
// The pictures are checked in and a test regenerates them byte for byte, so
// every value must come out the same whatever libm, optimisation level or
// constant folder built the generator. Basic IEEE arithmetic and sqrt are
// exactly rounded everywhere; the transcendental functions are not, so the
// ones the renderers need are written out here from plain arithmetic.

#include <cmath>
#include <cstdint>

namespace pictures {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;

inline double clampD(double x, double lo, double hi) {
  return x < lo ? lo : (x > hi ? hi : x);
}
inline double saturate(double x) { return clampD(x, 0.0, 1.0); }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline double smoothstep(double e0, double e1, double x) {
  double t = saturate((x - e0) / (e1 - e0));
  return t * t * (3.0 - 2.0 * t);
}

inline double expD(double x) {
  if (x < -700.0) return 0.0;
  if (x > 700.0) x = 700.0;
  double k = std::floor(x / kLn2 + 0.5);
  double r = x - k * kLn2;
  // |r| <= ln2/2, so fourteen Taylor terms are well past double precision.
  double term = 1.0, sum = 1.0;
  for (int i = 1; i < 15; ++i) {
    term *= r / i;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

inline double logD(double x) {
  if (x <= 0.0) return -745.0;
  int e = 0;
  double m = std::frexp(x, &e);
  if (m < 0.70710678118654752) {
    m *= 2.0;
    --e;
  }
  // log(m) = 2 atanh(s) with |s| < 0.172: the odd series converges fast.
  double s = (m - 1.0) / (m + 1.0);
  double s2 = s * s, term = s, sum = 0.0;
  for (int i = 1; i < 30; i += 2) {
    sum += term / i;
    term *= s2;
  }
  return 2.0 * sum + e * kLn2;
}

inline double powD(double base, double exponent) {
  if (base <= 0.0) return 0.0;
  return expD(exponent * logD(base));
}

inline double sinD(double x) {
  double k = std::floor(x / (2.0 * kPi) + 0.5);
  double r = x - k * (2.0 * kPi);
  if (r > 0.5 * kPi) r = kPi - r;
  if (r < -0.5 * kPi) r = -kPi - r;
  double r2 = r * r, term = r, sum = r;
  for (int i = 3; i < 24; i += 2) {
    term *= -r2 / ((i - 1) * i);
    sum += term;
  }
  return sum;
}
inline double cosD(double x) { return sinD(x + 0.5 * kPi); }

inline double atanD(double t) {
  if (t < 0.0) return -atanD(-t);
  if (t > 1.0) return 0.5 * kPi - atanD(1.0 / t);
  // Two half-angle steps bring t below 0.2 before the series.
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  double t2 = t * t, term = t, sum = 0.0;
  for (int i = 1; i < 40; i += 2) {
    sum += term / i;
    term *= -t2;
  }
  return 4.0 * sum;
}

inline double atan2D(double y, double x) {
  if (x > 0.0) return atanD(y / x);
  if (x < 0.0) return y >= 0.0 ? atanD(y / x) + kPi : atanD(y / x) - kPi;
  if (y > 0.0) return 0.5 * kPi;
  if (y < 0.0) return -0.5 * kPi;
  return 0.0;
}

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a) { return a * (1.0 / length(a)); }

// A pinhole camera; pixel rays go through pixel centres, y down the image.
struct Camera {
  Vec3 eye, forward, right, up;
  double tanHalfHeight = 0.5;
  int width = 1, height = 1;

  Camera(Vec3 eyeAt, Vec3 target, double verticalFovDegrees, int w, int h)
      : eye(eyeAt), width(w), height(h) {
    forward = normalize(target - eyeAt);
    right = normalize(cross(Vec3{0, 1, 0}, forward));
    up = cross(forward, right);
    double half = verticalFovDegrees * kPi / 360.0;
    tanHalfHeight = sinD(half) / cosD(half);
  }

  Vec3 ray(double px, double py) const {
    double sx = (2.0 * (px + 0.5) / width - 1.0) * tanHalfHeight * width / height;
    double sy = (1.0 - 2.0 * (py + 0.5) / height) * tanHalfHeight;
    return normalize(forward + right * sx + up * sy);
  }

  // Pixel position of a world point; false when it lies behind the eye.
  bool project(Vec3 p, double& px, double& py) const {
    Vec3 d = p - eye;
    double z = dot(d, forward);
    if (z <= 1e-6) return false;
    double sx = dot(d, right) / z / (tanHalfHeight * width / height);
    double sy = dot(d, up) / z / tanHalfHeight;
    px = (sx + 1.0) * 0.5 * width - 0.5;
    py = (1.0 - sy) * 0.5 * height - 0.5;
    return true;
  }
};

}  // namespace pictures
