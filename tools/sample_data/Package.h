#pragma once
// The free game-art package the sample pictures and sounds are composed from. Pictures are
// read by their path below the package's images/ folder, sounds below sounds/; a missing file
// stops the run naming it and the Debian package that holds it.
#include <cstdint>
#include <string>

#include "Common.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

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

// A copy of the picture whose team-colour pixels (the package's magenta range) are painted in
// shades of the colour; the caller destroys it.
cairo_surface_t* TeamColoured(cairo_surface_t* surface, uint32_t argb);

}  // namespace gen
