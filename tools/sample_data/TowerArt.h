#pragma once
// Towers composed from the art package: each kind and rank a building of its castle, keep and
// scenery pieces with its units on it, and the menu icons that show them.
#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;

namespace gen {

struct TowerLook {
  std::string look;   // arrow, dart, cannon or gold
  std::string rank;   // 0, 1, 2, or a specialisation: a, b
  uint32_t mark = 0;  // a flat patch of this colour on the banner, for screenshot checks (0: none)
};

bool IsTowerLook(const std::string& look, const std::string& rank);
// Frame `frame` of the idle (two frames) or the blast group (four frames) into a w x h
// picture whose base point, the spot's centre, is (w / 2, h - kTowerFoot).
inline constexpr int kTowerFoot = 12;
void DrawTower(cairo_t* cr, const TowerLook& tower, double w, double h, int frame, bool blast);
// A menu icon: the top of the tower's picture on a button of the package.
void DrawTowerIcon(cairo_t* cr, const TowerLook& tower, double w, double h);

}  // namespace gen
