#pragma once
// Unit sprite sets and unit icons composed from the art package's unit pictures: each kind's
// walk, death and (for casters) special frames, facing right, with the marker at its feet, and
// each kind in its own team colour.
#include <cstdint>
#include <string>

#include "Art.h"

namespace gen {

bool IsUnitLook(const std::string& look);

// The frames of the unit's groups (walk, death, special) as layers of the set, scaled to fill
// the height of the box (x, y, w, h) from its left edge, each cropped to its own pixels, and
// the foot marker S/foot where the feet stand.
// A fault (an unknown look, a box too narrow) stops the run naming the description's line.
void AddUnitFrames(Folder& folder, int line, const std::string& set, int x, int y, int w, int h,
                   const std::string& look, bool special, int& ind);

// A message icon: the unit's standing picture on a tile of the colour with a frame line.
cairo_surface_t* DrawUnitIcon(const std::string& look, int w, int h, uint32_t tile, uint32_t frame);

}  // namespace gen
