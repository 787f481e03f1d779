// Colour conversions shared by the layer, composite, pattern and effect readers.
#include "corvex/psd/Psd.h"

#include <cmath>

namespace psd {
namespace {

int ClampByte(double v) {
  if (!(v > 0.0)) return 0;  // negative and NaN
  if (v >= 255.0) return 255;
  return int(v);
}

int ClampInt(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Piecewise hue ramp for one channel: it rises from m1 to m2 over 0 to 60 degrees, stays at m2 to
// 180, falls back by 240 and then stays at m1. HlsToArgb shifts the hue by 120 either way, so x is
// wrapped into one turn first. Hue 0 gives m2, m1, m1, which is red.
double HueValue(double m1, double m2, double x) {
  x = std::fmod(x, 360.0);
  if (x < 0) x += 360.0;
  if (x < 60) return m1 + (m2 - m1) * x / 60;
  if (x < 180) return m2;
  if (x < 240) return m1 + (m2 - m1) * (240 - x) / 60;
  return m1;
}

}  // namespace

uint32_t CmykToArgb(int alpha, int c, int m, int y, int k) {
  // Integer form where 255 is full ink. No ink gives 65535 >> 8 = 255, and k = 255 gives 255 >> 8
  // = 0 whatever x is.
  auto ch = [k](int x) { return ClampInt((65535 - (255 - k) * x - 256 * k) >> 8); };
  return PackArgb(alpha, ch(c), ch(m), ch(y));
}

uint32_t CmykFractionsToArgb(double c, double m, double y, double k) {
  // Same as (1 - x) * (1 - k): x = 0.5 with k = 0.5 gives 63.75, cut to 63.
  auto ch = [k](double x) { return ClampByte(255.0 * (1.0 - (x * (1.0 - k) + k))); };
  return PackArgb(255, ch(c), ch(m), ch(y));
}

uint32_t HlsToArgb(int alpha, double h, double s, double l) {
  if (s == 0.0) {
    int g = ClampByte(255.0 * l);
    return PackArgb(alpha, g, g, g);
  }
  double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  double m1 = 2 * l - m2;
  int r = ClampByte(HueValue(m1, m2, h + 120) * 255);
  int g = ClampByte(HueValue(m1, m2, h) * 255);
  int b = ClampByte(HueValue(m1, m2, h - 120) * 255);
  return PackArgb(alpha, r, g, b);
}

uint32_t LabToArgb(int alpha, double l, double a, double b) {
  double fy = (l + 16) / 116;
  double fx = fy + a / 500;
  double fz = fy - b / 200;
  auto f = [](double v) {
    double v3 = v * v * v;
    return v3 > 0.008856 ? v3 : (v - 16.0 / 116) / 7.787;
  };
  double x = 95.047 * f(fx) / 100, y = 100.0 * f(fy) / 100, z = 108.883 * f(fz) / 100;
  double rgb[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                   0.0557 * x - 0.2040 * y + 1.0570 * z};
  int out[3];
  for (int i = 0; i < 3; ++i) {
    double v = rgb[i];
    // The linear branch also takes the negative values of out-of-gamut colours, for which pow
    // would return NaN.
    v = v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v;
    out[i] = ClampByte(v * 256);
  }
  return PackArgb(alpha, out[0], out[1], out[2]);
}

bool ColorToArgb(int space, const uint8_t c[4], uint32_t* argb) {
  switch (space) {
    case 0:
      *argb = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
      return true;
    case 1:
      *argb = HlsToArgb(255, c[0], c[1] / 100.0, c[2] / 100.0);
      return true;
    case 2:
      *argb = CmykFractionsToArgb(c[0] / 100.0, c[1] / 100.0, c[2] / 100.0, c[3] / 100.0);
      return true;
    case 7:
      *argb = LabToArgb(255, c[0], c[1], c[2]);
      return true;
    default:
      // *argb is left untouched here, so the caller has to test the result.
      return false;
  }
}

}  // namespace psd
