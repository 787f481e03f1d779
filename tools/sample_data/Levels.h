#pragma once
// Pictures of the maps: the level art that WriteLevelArt composes from the art package's
// terrain, roads and scenery, and the build-spot pads (the layout kind `pad`).
#include <cstdint>
#include <string>
#include <vector>

#include "Common.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gen {

// A package terrain laid as its hex tiles over a w x h surface: flat-topped 72 px hexes,
// columns 54 px apart, odd columns 36 px lower, each hex one of the variants (paths below
// images/, the first as often as all others together) chosen from the seed. The caller
// destroys the surface.
cairo_surface_t* HexTexture(const std::vector<std::string>& variants, int w, int h, uint32_t seed);

// A build spot's pad (free, bonus or locked) of w x h; the caller destroys the surface.
bool IsPadLook(const std::string& look);
cairo_surface_t* DrawPad(const std::string& look, int w, int h);

}  // namespace gen
