#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/OwnedList.h"
#include "game/world/AttributedString.h"

namespace render {
class Graphics;
class Image;
}  // namespace render

class BrimFrameEntry;
class BrimMap;
class BrimTower;
class SpotDef;
class UnitProto;

// One round item of the tower menu: an icon with its price.
class BrimContextMenuItem {
 public:
  // The price text's font and its coin and gem icons.
  BrimContextMenuItem();
  ~BrimContextMenuItem();
  BrimContextMenuItem(const BrimContextMenuItem&) = delete;
  BrimContextMenuItem& operator=(const BrimContextMenuItem&) = delete;

  AttributedString priceText;
  std::string label;   // UTF-8; only the locked-spot item has one
  float angle = 0.0f;  // degrees, laid out again at every draw
  int32_t value = 0;   // what a press on it answers
  float price = 0.0f;
  UnitProto* record = nullptr;
  bool ownsRecord = false;  // the upgraded copies; the in-tier item borrows the base record
};

// The radial menu around a build spot or a tower. The map holds at most one; it opens and
// closes in 0.2 s and only an active menu draws and takes presses.
class BrimContextMenu {
 public:
  enum Kind { kTower = 0, kFreeSpot = 1, kLockedSpot = 2, kTierStep = 3 };
  enum Phase { kOpening = 0, kOpen = 2, kClosing = 3 };

  // A menu over the map's spots and towers. Plays "context_in" and tells the tutorial (the
  // map's listener) a tower menu was chosen.
  explicit BrimContextMenu(BrimMap& map);
  virtual ~BrimContextMenu();
  BrimContextMenu(const BrimContextMenu&) = delete;
  BrimContextMenu& operator=(const BrimContextMenu&) = delete;

  // The towers the unlock table allows here, as the player's upgrades make them.
  void openForSpot(BrimFrameEntry* spotFrame);
  // The spot itself, for its gold and crystals.
  void openForLockedSpot(BrimFrameEntry* spotFrame);
  // Selling and the next tiers, or the in-tier step; a tower holding income pays it instead
  // and shows no menu.
  void openForTower(BrimTower* owner);

  BrimContextMenuItem* addItem(int32_t value);
  // Value of the first item within 32 px of the point while open; -1 otherwise.
  int32_t hitTest(float x, float y);
  // Price of the first item with the value; 0 for none.
  float priceOf(int32_t value) const;
  // Starts the closing animation (once).
  void close();
  // The open and close animation, with the unscaled frame time.
  virtual void update(float dt);
  void draw(render::Graphics* graphics);
  void clearItems();

  // Layout, shared by the drawing and the hit test.
  // 1.3 near the screen edges, else 1.
  float edgeFactor() const;
  // 0 to 1 while opening, 1 to 0 while closing, else 1.
  float openFraction() const;
  // Orders the items and gives each its angle for this frame.
  void arrange();
  // Where an item at that angle sits at that distance from the centre.
  math::Point3 pointAt(float angle, float distance) const;
  // The spot's build parameters; null when the spot has none.
  SpotDef* spotDef() const;

  base::OwnedList<BrimContextMenuItem> items;  // in display order
  int32_t phase = kOpening;
  float timer = 0.0f;
  bool edgeArranged = false;
  int32_t kind = kTower;
  int32_t hoverValue = -1;
  BrimContextMenuItem* hoverItem = nullptr;
  BrimTower* tower = nullptr;  // the tower of a tower menu
  BrimFrameEntry* spot = nullptr;
  float startAngle = 0.0f;
  float endAngle = 360.0f;
  float radius = 80.0f;
  float centreX = 0.0f;
  float centreY = 0.0f;
  int32_t active = 1;

 private:
  void setCentreOnSpot();
  void drawRangePreview(render::Graphics* graphics);
  void drawItem(render::Graphics* graphics, BrimContextMenuItem* item, float fraction);

  BrimMap& map_;
};

// Price of a tier bought from the current tier: its cost plus the costs of the tiers its
// "require" chain passes through, back to the tier that requires the current one. A chain
// that loops, or that reaches a tier not among the candidates, prices the tier at its own
// cost (logged).
float tierChainPrice(const std::vector<UnitProto*>& candidates, const UnitProto& tier, int32_t currentLevelid);

// A circle of 36 lines in the context's colour.
void drawMenuCircle(render::Graphics* graphics, float cx, float cy, float radius);
