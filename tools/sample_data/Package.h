#pragma once
// The free game-art package the sample pictures and sounds are composed from. Pictures are
// read by their path below the package's images/ folder, sounds below sounds/; a missing file
// stops the run naming it and the Debian package that holds it.
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Common.h"

namespace gen {

inline constexpr const char* kArtPackage = "wesnoth-1.16-data";
inline constexpr const char* kMusicPackage = "wesnoth-1.16-music";

// The package's folder (holding data/core/ and the interface's images/ and sounds/); checked
// once, before anything is drawn.
void SetPackageRoot(const fs::path& root);
const fs::path& PackageRoot();
// A picture by its path below images/ (data/core/images/ first, then the interface's images/),
// a campaign's picture by "campaigns/<path>" below data/, a sound by "sounds/<path>" or a track
// by "music/<path>"; a missing file stops the run naming the package that holds it.
fs::path PackageFile(const std::string& rel);

// A picture of the package, decoded once and kept until ReleasePackage (the caller does not
// destroy it).
cairo_surface_t* PackagePicture(const std::string& rel);
void ReleasePackage();

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};
// The smallest box holding every pixel with at least this alpha (the whole picture when none).
Box OpaqueBounds(cairo_surface_t* surface, int minAlpha = 16);

struct Paint {
  bool mirror = false;   // flipped left to right
  bool crop = true;      // fit the picture's opaque bounds, not its whole canvas
  bool stretch = false;  // fill the box; else scaled uniformly to fit
  double alpha = 1.0;
  double anchorX = 0.5;  // where a uniformly scaled picture sits in the box's spare room
  double anchorY = 1.0;  //   (0 left/top, 1 right/bottom): feet on the box's bottom
  double scale = 1.0;    // a further factor on the fitted size, about the anchor
  uint32_t team = 0;     // the colour the package's team-colour range is painted in (0: kept)
};

// Draws a package picture (or any surface) into the box (x, y, w, h) of cr.
void PaintPicture(cairo_t* cr, const std::string& rel, double x, double y, double w, double h, const Paint& paint = {});
void PaintSurface(cairo_t* cr, cairo_surface_t* surface, double x, double y, double w, double h,
                  const Paint& paint = {});

// The picture as a nine-slice: its corners of `border` pixels kept, its edges and middle
// stretched to the box (buttons and bars of any size from one picture).
void PaintSliced(cairo_t* cr, cairo_surface_t* surface, double x, double y, double w, double h, int border,
                 double alpha = 1.0);
// A dialog frame of the package's pieces PREFIX-background, -border-top, ..., -border-topleft:
// the background tiled (unless background is false: a frame round a picture), the edges
// repeated along the box, the corners in place.
void PaintFrame(cairo_t* cr, const std::string& prefix, double x, double y, double w, double h, bool background = true);
// The picture repeated over the box from its top left corner.
void PaintTiled(cairo_t* cr, cairo_surface_t* surface, double x, double y, double w, double h, double alpha = 1.0);

// Whether a straight RRGGBB colour is one of the package's team-colour shades.
bool IsTeamColour(uint32_t rgb);

// A copy of the picture with each pixel changed by f (straight AARRGGBB in and out); a pixel f
// gives back unchanged keeps its bytes. The caller destroys the copy.
template <typename F>
cairo_surface_t* Recoloured(cairo_surface_t* s, F f) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  const int si = cairo_image_surface_get_stride(s), so = cairo_image_surface_get_stride(out);
  const unsigned char* in = cairo_image_surface_get_data(s);
  unsigned char* to = cairo_image_surface_get_data(out);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p;
      std::memcpy(&p, in + y * si + 4 * x, 4);
      const uint32_t a = p >> 24;
      if (a != 0) {
        // Cairo keeps its pixels premultiplied.
        auto un = [&](int shift) { return (((p >> shift) & 0xFF) * 255 + a / 2) / a; };
        const uint32_t straight = (a << 24) | (un(16) << 16) | (un(8) << 8) | un(0);
        const uint32_t q = f(straight);
        if (q != straight) {
          const uint32_t qa = q >> 24;
          auto pre = [&](int shift) { return ((q >> shift) & 0xFF) * qa / 255; };
          p = (qa << 24) | (pre(16) << 16) | (pre(8) << 8) | pre(0);
        }
      }
      std::memcpy(to + y * so + 4 * x, &p, 4);
    }
  cairo_surface_mark_dirty(out);
  return out;
}

// A copy of the picture whose team-colour pixels (the package's magenta range) are painted in
// shades of the colour; the caller destroys it.
cairo_surface_t* TeamColoured(cairo_surface_t* surface, uint32_t argb);

}  // namespace gen
