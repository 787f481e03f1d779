#pragma once
// Menu pictures composed by code from the art package: the main menu's emblem, the episode
// lands of the carousel and their lock, and the splash logos (WriteLogos, Generator.h). The word
// marks are ours, drawn in a serif face of the DejaVu fonts.
#include <string>

#include "Common.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gen {

// The face of the word marks (DejaVu Serif Bold), read where it is drawn.
void SetWordMarkFont(const std::string& fontFile);

// The picture of a menu layer by its look (a `menu` line of a layout), w x h, with its text
// where the look writes one; the caller destroys it. An unknown look stops the run naming the
// line.
cairo_surface_t* DrawMenuArt(const std::string& look, const std::string& text, int w, int h, const fs::path& file,
                             int line);

}  // namespace gen
