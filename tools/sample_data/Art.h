#pragma once
// Layer folders: read from description files, drawn with cairo, written as layers.xml plus
// one PNG per drawable layer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gen {

// kClear: a transparent picture, for anchor layers that the sprite loader loads like frames.
enum class Shape { kMarker, kClear, kRect, kRound, kCircle, kRing, kStar, kTriangle, kDiamond, kFrame, kCustom };

struct Style {
  Shape shape = Shape::kRect;
  uint32_t fill = 0xFF808080u;
  uint32_t line = 0;  // 0: a darker shade of the fill
  uint32_t textColour = 0xFF101010u;
  std::string text;
  double lineWidth = 2.0;
  int direction = 0;  // triangles: 0 right, 1 down, 2 left, 3 up
  int textWidth = 0;  // > 0: the text sits in the picture's left textWidth pixels
  int fillFrom = 0;   // the shape is drawn from this many pixels in, to the right edge
};

struct Layer {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  int opacity = 255;
  int ind = 0;
  Style style;
  // Pictures drawn by code (level art) instead of from the style.
  cairo_surface_t* custom = nullptr;
};

struct Probe {
  std::string key;
  int x = 0, y = 0;     // design point
  std::string layer;    // the layer whose picture shows there
  uint32_t colour = 0;  // the colour it must find there (0: any opaque one)
};

struct Folder {
  fs::path source;   // description file, for messages
  std::string path;  // below the staging root, e.g. "brim/main_menu"
  std::vector<Layer> layers;
  std::vector<Probe> probes;
  bool pictureOnly = false;  // loose pictures looked up by path: no layers.xml
  ~Folder();
};

// Text drawing for pictures: one FreeType face shared by every picture.
void SetPictureFont(const std::string& fontFile);
void ReleasePictureFont();

// Reads every folder of one description file.
std::vector<std::unique_ptr<Folder>> ReadFolders(const fs::path& file);

// Writes the folder below root; probe lines ("key x y AARRGGBB picture px py") are appended.
void WriteFolder(const Folder& folder, const fs::path& root, std::string& probeTable);

// Drawing helpers shared with the level art and the logos.
cairo_surface_t* NewSurface(int w, int h);
void SetColour(cairo_t* cr, uint32_t argb);
void DrawShape(cairo_t* cr, const Style& style, double w, double h);
void DrawText(cairo_t* cr, const std::string& text, double x, double y, double w, double h, uint32_t colour);
std::string PngBytes(cairo_surface_t* surface);
// Straight-alpha AARRGGBB of one pixel.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y);
// The colour with its channels times k (alpha kept).
uint32_t Shade(uint32_t argb, double k);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);

// Shadows drawn by code (Effects.cpp): shadow.
bool IsEffectLook(const std::string& look);
void DrawEffect(cairo_t* cr, const std::string& look, double w, double h, int frame);

}  // namespace gen
