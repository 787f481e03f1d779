/*
 * Fills, times, draws and hit-tests a ring of items around a build spot or a tower. An opening
 * method sets the centre, the arc and the items with their prices. After that, update moves the
 * phase on by the timer, while draw has arrange compute the angles, shows the range preview and
 * paints the items. The hit test works with the angles left by the last draw, so layout and
 * presses agree only after a draw has run. The item it finds is kept as the hovered one, and the
 * range preview of a tower menu reads that.
 */
#include "game/world/BrimContextMenu.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"
#include "game/model/ParamSet.h"
#include "game/model/RecordIds.h"
#include "game/world/Angles.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/GameWindow.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapImages.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "game/world/SpriteSet.h"
#include "game/world/WorldListener.h"

namespace {

// The menu's angles use this value of pi throughout, so its layout matches the art.
constexpr float kMenuPi = 3.14f;
// It is also the divisor in openFraction, so it must stay above zero.
constexpr float kOpenTime = 0.2f;
constexpr float kHitRadius = 32.0f;
// A menu whose spot lies this close to an edge of the 1024 x 768 design screen turns its arc
// away from that edge and spreads its items wider.
constexpr float kEdgeLeft = 150.0f;
constexpr float kEdgeTop = 150.0f;
constexpr float kEdgeRight = 874.0f;
constexpr float kEdgeBottom = 650.0f;
// The layout recognises an edge menu by comparing edgeFactor() with exactly this value, so it must
// differ from 1.
constexpr float kEdgeSpread = 1.3f;
const math::Point4 kUnaffordable{0.94f, 0.44f, 0.44f, 1.0f};
// Where an item stands, in degrees about the spot: the sine gives x, the cosine y (down), so 0
// is below the spot, 90 right of it, 180 above and 270 left. A spot's menu spreads its items
// over the upper half; a tower's all round.
constexpr float kBelow = 0.0f;
constexpr float kRightOf = 90.0f;
constexpr float kAbove = 180.0f;
constexpr float kLeftOf = 270.0f;
constexpr float kSpotMenuRadius = 80.0f;
// A tower item's addon icons fan out kAddonReach from the item; its price stands kPriceRise
// above it.
constexpr float kAddonReach = 35.0f;
constexpr float kPriceRise = 30.0f;
// The range picture ("ui/radius") is this many pixels across at scale 1.
constexpr float kRadiusImageSize = 336.0f;
// The range ring in gold, and the green pulse that runs out to kPulseReach of it each second.
const math::Point4 kRangeRing{0.71f, 0.63f, 0.31f, 1.0f};
constexpr float kPulseGreen = 0.36f;
constexpr float kPulseBlue = 0.125f;
constexpr float kPulseReach = 1.125f;
// A ring is drawn as 36 lines, 10 degrees each.
constexpr int32_t kRingSegments = 36;

// Null when the sprite set has no such picture.
render::Image* uiImage(const char16_t* name) {
  BrimFrameEntry* sprite = BrimResources::Instance()->getSprite(u"brim/ui", name, "");
  return sprite != nullptr ? sprite->image : nullptr;
}

// Without a score the player counts as having no gold, so prices above 0 are drawn as
// unaffordable.
int32_t currentGold(const BrimMap& map) { return map.economy().score() != nullptr ? map.economy().score()->gold : 0; }

int32_t currentCrystals(const BrimMap& map) {
  return map.economy().score() != nullptr ? map.economy().score()->crystals : 0;
}

}  // namespace

// A null image draws nothing, which lets callers pass on a failed icon lookup. The scale goes in
// before the translation, so x and y themselves are not scaled.
void drawCentred(render::Graphics* g, render::Image* image, float x, float y, float scale) {
  if (image == nullptr) return;
  math::Transform2D t;
  t.Scale(scale, scale);
  t.Translate(x, y);
  g->DrawImage(image).Align(2, 2).Transform(t);
}

BrimContextMenuItem::BrimContextMenuItem() {
  priceText.font = screenFont(GameWindow::kMain42_3);
  // The signs registered here are the ones openForLockedSpot and drawItem write before the
  // amounts; change them together.
  priceText.setIcon(u'$', uiImage(u"ui/context_money"));
  priceText.setIcon(u'#', uiImage(u"ui/context_gem"));
}

BrimContextMenuItem::~BrimContextMenuItem() {
  // A borrowed record belongs to the tower and must outlive the item.
  if (ownsRecord) delete record;
}

BrimContextMenu::BrimContextMenu(BrimMap& map) : map_(map) {
  w9::SoundTags::Instance()->play(u"context_in");
  map_.listener().tutorialEvent(u"tower_select");
}

BrimContextMenu::~BrimContextMenu() { clearItems(); }

// hoverItem points at one of the items, so it is dropped before the list that owns them is
// emptied.
void BrimContextMenu::clearItems() {
  hoverItem = nullptr;
  items.clear();
}

// The cast is unchecked: a frame used as a spot must carry a SpotDef as its record, or null.
SpotDef* BrimContextMenu::spotDef() const { return spot != nullptr ? static_cast<SpotDef*>(spot->record) : nullptr; }

void BrimContextMenu::setCentreOnSpot() {
  if (spot == nullptr) return;
  centreX = spot->x + spot->width / 2;
  centreY = spot->y + spot->height / 2;
}

// Walks the prototype records and offers the buildable towers that pass the unlock table; with no
// table, none is held back. An item's value is the tower's record id, and its price comes from the
// upgraded copy it owns.
void BrimContextMenu::openForSpot(BrimFrameEntry* spotFrame) {
  kind = kFreeSpot;
  spot = spotFrame;
  startAngle = kRightOf;
  endAngle = kLeftOf;
  radius = kSpotMenuRadius;
  setCentreOnSpot();
  BrimMap* map = &map_;
  if (map == nullptr || map->services().protoDatabase() == nullptr) return;
  for (const UnitProto* record : map->services().protoDatabase()->records()) {
    if (record->type != UnitProtoFields::kBuildableTower) continue;
    if (map->services().unlockTable() != nullptr && !map->services().unlockTable()->isTowerAllowed(record->id))
      continue;
    UnitProto* copy = createUpgradedProto(record->id);
    if (copy == nullptr) continue;
    BrimContextMenuItem* item = addItem(record->id);
    item->record = copy;
    item->ownsRecord = true;
    item->price = copy->cost;
  }
}

void BrimContextMenu::openForLockedSpot(BrimFrameEntry* spotFrame) {
  kind = kLockedSpot;
  spot = spotFrame;
  setCentreOnSpot();
  // This item has no record, so drawItem gives it the buy picture and the label in place of a
  // price. With the default arc it stands straight below the spot.
  BrimContextMenuItem* item = addItem(1);
  const SpotDef* def = spotDef();
  if (def == nullptr) return;
  std::string label;
  // A cost of 200 gold and 5 crystals gives "$200; #5". A cost of 0 is left out, and with both at
  // 0 the label stays empty and is not drawn.
  if (def->cost_gold != 0) label = "$" + std::to_string(def->cost_gold);
  if (def->cost_real != 0) {
    if (!label.empty()) label += "; ";
    label += "#" + std::to_string(def->cost_real);
  }
  item->label = label;
}

// Decides in a fixed order: waiting income is paid first, then the sell item is added, then a
// remaining in-tier step, and the next tiers come only once no step is left.
void BrimContextMenu::openForTower(BrimTower* owner) {
  kind = kTower;
  tower = owner;
  startAngle = kBelow;
  endAngle = kFullTurn;
  if (owner == nullptr) return;
  centreX = owner->x();
  centreY = owner->y();
  BrimMap* map = &map_;
  const UnitProto* current = owner->getTierProto(-1);
  if (owner->income() > 0) {
    // Collected income is paid out; no menu opens.
    phase = kClosing;
    // An income of 3 at a goldIncome of 10 adds 30 gold. As the item list is still empty, the next
    // draw makes the menu inactive.
    const int32_t income = owner->takeIncome();
    if (map != nullptr && map->economy().score() != nullptr && current != nullptr)
      map->economy().score()->addGold(income * current->goldIncome);
    return;
  }
  spot = owner->spot();
  // Without a record it gets the sell picture. It is added first, so away from the edges it takes
  // the start of the arc, below the tower.
  addItem(0);
  UnitProto* base = owner->baseRecord();
  if (base == nullptr) return;
  if (base->tierUpdates > owner->tierSteps()) {
    // This kind makes drawItem read tierCost from the record, and it also switches the range
    // preview off.
    kind = kTierStep;
    // The step's price is the kind's own, as the tower charges it.
    BrimContextMenuItem* step = addItem(1);
    step->record = base;
    step->price = base->tierCost;
    return;
  }
  // The tiers hang under the database's record of the kind.
  const UnitProto* kindRecord = map != nullptr && map->services().protoDatabase() != nullptr
                                    ? map->services().protoDatabase()->findProto(base->id)
                                    : base;
  if (kindRecord == nullptr) kindRecord = base;
  const int32_t currentLevelid = owner->chosenTier();
  // The copies are gathered before any item is made because tierChainPrice searches the whole list
  // for the tiers in between. They are deleted at the end, so each item gets a second copy of its
  // own.
  std::vector<UnitProto*> candidates;
  for (const UnitProto* tier : kindRecord->tiers) {
    // With tier 2 chosen, a tier requiring 1 is passed over, one requiring 2 comes directly next,
    // and one requiring 3 is priced through its chain.
    if (tier->require < currentLevelid) continue;
    if (map != nullptr && map->services().unlockTable() != nullptr &&
        !map->services().unlockTable()->isTowerAllowed(tier->id))
      continue;
    if (UnitProto* copy = createUpgradedProto(tier->id)) candidates.push_back(copy);
  }
  for (UnitProto* candidate : candidates) {
    BrimContextMenuItem* item = addItem(candidate->levelid);
    item->record = createUpgradedProto(candidate->id);
    item->ownsRecord = item->record != nullptr;
    item->price = tierChainPrice(candidates, *candidate, currentLevelid);
  }
  for (UnitProto* candidate : candidates) delete candidate;
}

// The list owns the item; the returned pointer is good until clearItems. The order of adding is
// the order along the arc.
BrimContextMenuItem* BrimContextMenu::addItem(int32_t value) {
  auto* item = new BrimContextMenuItem();
  item->value = value;
  items.push_back(item);
  return item;
}

float BrimContextMenu::edgeFactor() const {
  return centreY < kEdgeTop || centreY > kEdgeBottom || centreX < kEdgeLeft || centreX > kEdgeRight ? kEdgeSpread
                                                                                                    : 1.0f;
}

// update leaves a phase once the timer passes kOpenTime, which keeps the result between 0 and 1.
// At 0.05 s it is 0.25 when opening and 0.75 when closing.
float BrimContextMenu::openFraction() const {
  if (phase == kOpening) return timer / kOpenTime;
  if (phase == kClosing) return 1.0f - timer / kOpenTime;
  return 1.0f;
}

// From a centre of (500, 400), angle 90 and distance 80 give about (580, 400), and angle 0 gives
// (500, 480).
math::Point3 BrimContextMenu::pointAt(float angle, float distance) const {
  const float a = angle * kMenuPi / 180.0f;
  return math::Point3(centreX + std::sin(a) * distance, centreY + std::cos(a) * distance, 0.0f);
}

void BrimContextMenu::arrange() {
  const bool edge = edgeFactor() == kEdgeSpread;
  if (edge) {
    // The order is turned round only at the bottom or right edge. edgeArranged limits this to one
    // time: arrange runs at each draw and would otherwise flip the items from frame to frame.
    if (!edgeArranged && centreY > kEdgeTop && centreX > kEdgeLeft) items.reverse();
    edgeArranged = true;
    // Later rules win: a corner takes the side rule.
    if (centreY < kEdgeTop) {
      startAngle = kLeftOf;
      // The added turn makes the arc run from 270 to 450, through below the spot, and not back
      // through above it.
      endAngle = kRightOf + kFullTurn;
    }
    if (centreY > kEdgeBottom) {
      startAngle = kRightOf;
      endAngle = kLeftOf;
    }
    // A spot in the top left corner first gets 270 to 450 and then 0 to 180 here, so its items
    // stand to the right.
    if (centreX < kEdgeLeft) {
      startAngle = kBelow;
      endAngle = kAbove;
    }
    if (centreX > kEdgeRight) {
      startAngle = kAbove;
      endAngle = kFullTurn;
    }
  }
  // At an edge the items reach both ends of the arc.
  const int32_t h = static_cast<int32_t>(items.size()) - (edge ? 1 : 0);
  // Three items on an edge arc of 0 to 180 get a step of 90 and stand at 0, 90 and 180. On a full
  // turn the step is 120, giving 0, 120 and 240, so the last item does not land on the first. A
  // single edge item has h 0 and stays at the start.
  const float step = h != 0 ? (endAngle - startAngle) / static_cast<float>(h) : 0.0f;
  for (size_t i = 0; i < items.size(); ++i) {
    BrimContextMenuItem* item = items[i];
    item->angle = startAngle + static_cast<float>(i) * step;
    // Near an edge the fixed sides below would undo the turned arc, and an item without a record
    // has no id to choose by.
    if (edge || item->record == nullptr) continue;
    // Each base tower keeps its own side of the spot.
    switch (item->record->id) {
      case ids::kTowerKind1:
        item->angle = kLeftOf;
        break;
      case ids::kTowerKind2:
        item->angle = kAbove;
        break;
      case ids::kTowerKind3:
        item->angle = kBelow;
        break;
      case ids::kTowerKind4:
        item->angle = kRightOf;
        break;
      default:
        break;
    }
  }
}

// Measures at the full radius, since the items have reached it in the open phase. It also updates
// hoverItem, which the range preview uses; outside the open phase hoverItem keeps its last value.
// A distance of exactly kHitRadius is a miss.
int32_t BrimContextMenu::hitTest(float x, float y) {
  if (items.empty() || phase != kOpen) return -1;
  const float distance = radius * edgeFactor();
  for (BrimContextMenuItem* item : items) {
    const math::Point3 p = pointAt(item->angle, distance);
    const float dx = p.x - x;
    const float dy = p.y - y;
    if (std::sqrt(dx * dx + dy * dy) < kHitRadius) {
      hoverItem = item;
      return item->value;
    }
  }
  hoverItem = nullptr;
  return -1;
}

// The sell and locked-spot items never get a price here, so they answer 0 just as an unknown value
// does.
float BrimContextMenu::priceOf(int32_t value) const {
  for (const BrimContextMenuItem* item : items) {
    if (item->value == value) return item->price;
  }
  return 0.0f;
}

void BrimContextMenu::close() {
  // A second call must not restart the timer or play the sound again.
  if (phase == kClosing) return;
  w9::SoundTags::Instance()->play(u"context_out");
  phase = kClosing;
  timer = 0.0f;
}

void BrimContextMenu::update(float dt) {
  // The timer also runs on while the menu is open, because the range pulse is taken from its
  // fractional part.
  timer += dt;
  if (phase == kOpening && timer > kOpenTime) {
    timer = 0.0f;
    phase = kOpen;
  } else if (phase == kClosing && timer > kOpenTime) {
    active = 0;
    // Leaving the closing phase ends the animation; from here on active keeps the menu from being
    // drawn.
    phase = kOpen;
  }
}

void BrimContextMenu::draw(render::Graphics* g) {
  if (!active || g == nullptr) return;
  drawRangePreview(g);
  // The tower itself once more over the range preview: it stays in sight under its menu.
  if (tower != nullptr && phase != kClosing) tower->drawDirect(g);
  // This is the case of a tower that paid out its income, or of a spot with no tower to offer.
  if (items.empty()) {
    active = 0;
    return;
  }
  // The font is shared through the graphics object, so the previous one is put back at the end.
  render::Font* previous = g->mFont;
  resource::ResourceHandle menuFont = screenFont(GameWindow::kMain32_2);
  if (auto* font = menuFont.Get<render::Font>(); font != nullptr && font->IsLoaded()) g->mFont = font;
  // Must come before the items are drawn, since drawItem reads the angles set here.
  arrange();
  const float fraction = openFraction();
  for (BrimContextMenuItem* item : items) drawItem(g, item, fraction);
  g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  g->mFont = previous;
}

// The fraction drives both distance and opacity, so an opening item slides out from the centre as
// it fades in.
void BrimContextMenu::drawItem(render::Graphics* g, BrimContextMenuItem* item, float fraction) {
  const BrimMap* map = &map_;
  const math::Point3 p = pointAt(item->angle, radius * edgeFactor() * fraction);
  g->SetColor(1.0f, 1.0f, 1.0f, fraction);
  const UnitProto* record = item->record;
  if (record != nullptr) {
    render::Image* icon = nullptr;
    if (map != nullptr) {
      // One or two stars select a level picture; other records are looked up by id. An unknown id
      // leaves the icon null and only the price appears.
      if (record->stars == 1) {
        icon = map->images().levelImage(0);
      } else if (record->stars == 2) {
        icon = map->images().levelImage(1);
      } else if (auto it = map->images().towerIcons().find(record->id); it != map->images().towerIcons().end()) {
        icon = it->second;
      }
    }
    drawCentred(g, icon, p.x, p.y, 1.0f);
    const size_t k = record->addons.size();
    // The icons share the half circle below the item, from 270 through 360 to 450. One addon gives
    // a spacing of 90 and stands at 360, straight below; two give 60 and stand at 330 and 390.
    const float spacing = 180.0f / static_cast<float>(k + 1);
    for (size_t j = 0; j < k && map != nullptr; ++j) {
      auto it = map->images().abilityIcons().find(record->addons[j]);
      // A missing icon leaves its place empty; the others do not close up.
      if (it == map->images().abilityIcons().end()) continue;
      const float a = (270.0f + spacing + static_cast<float>(j) * spacing) * kMenuPi / 180.0f;
      drawCentred(g, it->second, p.x + std::sin(a) * kAddonReach, p.y + std::cos(a) * kAddonReach, 1.0f);
    }
  } else if (map != nullptr) {
    drawCentred(g, kind == kLockedSpot ? map->images().buyImage() : map->images().sellImage(), p.x, p.y, 1.0f);
  }
  // Texts sit above the item, without the edge factor.
  const math::Point3 t = pointAt(item->angle, radius * fraction);
  math::Transform2D at;
  at.Translate(t.x, t.y - kPriceRise);
  const int32_t gold = currentGold(map_);
  if (record != nullptr) {
    // The fraction is cut off, so a price of 75.6 shows as "$75", and the comparison with the gold
    // uses the cut amount too.
    const int32_t amount = static_cast<int32_t>(kind == kTierStep ? record->tierCost : item->price);
    // Both colours are fully opaque, so the price does not fade with its icon.
    g->SetColor(gold < amount ? kUnaffordable : math::Point4{1.0f, 1.0f, 1.0f, 1.0f});
    item->priceText.text = u"$" + base::ToWideString(std::to_string(amount));
    item->priceText.build();
    item->priceText.draw(g, at);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (!item->label.empty()) {
    const SpotDef* def = spotDef();
    // Being short of either currency is enough for the red text.
    const bool short_ = def != nullptr && (gold < def->cost_gold || currentCrystals(map_) < def->cost_real);
    if (phase == kOpen && short_) g->SetColor(1.0f, 0.0f, 0.0f, 1.0f);
    // Through the item's line, so "$" and "#" show the coin and the gem.
    item->priceText.text = base::ToWideString(item->label);
    item->priceText.build();
    item->priceText.draw(g, at);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
}

void BrimContextMenu::drawRangePreview(render::Graphics* g) {
  if (phase == kClosing) return;
  const BrimMap* map = &map_;
  SpotDef* def = spotDef();
  if (map == nullptr || spot == nullptr) return;
  // Without build parameters the factor is 0, which shrinks a free spot's preview to nothing.
  const float m = def != nullptr && def->params != nullptr ? def->params->getFloat("radius_mult") : 0.0f;
  const float cx = spot->x + spot->width / 2;
  const float cy = spot->y + spot->height / 2;
  // The fractional part of the timer: 2.25 s gives 0.25. It serves as the pulse's growth and,
  // reversed, as its opacity.
  const float pulse = timer - std::floor(timer);
  if (kind == kFreeSpot && hoverValue > 0) {
    UnitProto* copy = createUpgradedProto(hoverValue);
    if (copy == nullptr) return;
    // r is a diameter here: with r 168 and a factor of 1 the picture is drawn at scale 0.5 and the
    // ring has a radius of 84.
    const float r = copy->r;
    delete copy;
    drawCentred(g, map->images().radiusImage(), cx, cy, r / kRadiusImageSize * m);
    const float circle = r * 0.5f * m;
    g->SetColor(kRangeRing);
    drawMenuCircle(g, cx, cy, circle);
    g->SetColor(0.0f, kPulseGreen, kPulseBlue, 1.0f - pulse);
    drawMenuCircle(g, cx, cy, circle * kPulseReach * pulse);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (kind != kTower || tower == nullptr) return;
  // Hovering over the sell item gives null here, so the picture is drawn at scale 1 and the rings
  // are left out.
  const UnitProto* p = hoverItem != nullptr ? hoverItem->record : tower->getTierProto(-1);
  float scale = 1.0f;
  if (hoverItem != nullptr) {
    if (hoverItem->record != nullptr) scale = p->r / kRadiusImageSize * m;
  } else if (p != nullptr) {
    UnitProto* copy = createUpgradedProto(p->id);
    if (copy != nullptr) {
      scale = copy->r / kRadiusImageSize * m;
      delete copy;
    }
  }
  drawCentred(g, map->images().radiusImage(), cx, cy, scale);
  if (p == nullptr) return;
  const float boostRange = tower->boost() != nullptr ? tower->boost()->r : 0.0f;
  g->SetColor(kRangeRing);
  drawMenuCircle(g, cx, cy, scale * kRadiusImageSize * 0.5f);
  g->SetColor(0.0f, kPulseGreen, kPulseBlue, 1.0f - pulse);
  drawMenuCircle(g, cx, cy, (boostRange + p->r) * 0.5f * m * scale * kPulseReach * pulse);
  g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// From tier 1, a tier 3 costing 150 that requires tier 2, itself costing 100 and requiring tier 1,
// comes to 250.
float tierChainPrice(const std::vector<UnitProto*>& candidates, const UnitProto& tier, int32_t currentLevelid) {
  float price = 0.0f;
  std::set<const UnitProto*> visited;
  const UnitProto* step = &tier;
  while (true) {
    // Steps are remembered by pointer; two tiers that require each other would otherwise keep the
    // loop running forever.
    visited.insert(step);
    price += step->cost;
    if (step->require == currentLevelid) return price;
    const UnitProto* before = nullptr;
    for (const UnitProto* c : candidates) {
      if (c->levelid == step->require) {
        before = c;
        break;
      }
    }
    if (before == nullptr || visited.count(before) != 0) {
      CX_LOG(u"Tier %d has no price chain back to tier %d; it costs its own price\n") << tier.levelid << currentLevelid;
      // The sum so far is dropped, not returned as a partial price.
      return tier.cost;
    }
    step = before;
  }
}

// Starts at the bottom and joins the points with chords. With the menu's pi the last point falls
// about 0.003 of the radius short of the first, half a pixel at radius 168.
void drawMenuCircle(render::Graphics* g, float cx, float cy, float radius) {
  float px = cx;
  float py = cy + radius;
  for (int32_t i = 1; i <= kRingSegments; ++i) {
    const float a = static_cast<float>(i * 10) * kMenuPi / 180.0f;
    const float x = cx + std::sin(a) * radius;
    const float y = cy + std::cos(a) * radius;
    g->DrawLine(px, py, x, y);
    px = x;
    py = y;
  }
}
