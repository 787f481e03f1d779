/*
 * Looks up the map's interface images once by name and keeps plain pointers to them. load() fills
 * single fields and two maps, one keyed by record id and one by ability name; the setters replace
 * single entries afterwards, and another load() overwrites those it names.
 */
#include "game/world/MapImages.h"

#include "game/world/BrimFrameEntry.h"
#include "game/world/SpriteSet.h"

namespace {

render::Image* uiImage(const char16_t* name) {
  // Only the image is kept, not the sprite entry it came from. A missing sprite gives null instead
  // of a failure, so whoever draws has to check.
  BrimFrameEntry* sprite = BrimResources::Instance()->getSprite(u"brim/ui", name, "");
  return sprite != nullptr ? sprite->image : nullptr;
}

}  // namespace

void MapImages::load() {
  powerBuffImage_ = uiImage(u"ui/power_buff");
  barImage_ = uiImage(u"ui/bar");
  radiusImage_ = uiImage(u"ui/radius");
  starImages_[0] = uiImage(u"ui/l1");
  starImages_[1] = uiImage(u"ui/l2");
  starImages_[2] = uiImage(u"ui/l3");
  // Ids may share a picture, as 10000 to 10002 all do, and picture numbers don't follow the ids:
  // 10100 takes tower_03 and 10200 tower_02.
  const struct {
    int32_t id;
    const char16_t* image;
  } towerIconTable[] = {
      {10000, u"ui/tower_01"}, {10001, u"ui/tower_01"}, {10002, u"ui/tower_01"}, {10100, u"ui/tower_03"},
      {10200, u"ui/tower_02"}, {20000, u"ui/tower_05"}, {20001, u"ui/tower_05"}, {20002, u"ui/tower_05"},
      {20100, u"ui/tower_04"}, {20200, u"ui/tower_06"}, {30000, u"ui/tower_09"}, {30001, u"ui/tower_09"},
      {30002, u"ui/tower_09"}, {30100, u"ui/tower_11"}, {30200, u"ui/tower_10"}, {40000, u"ui/tower_08"},
      {40001, u"ui/tower_08"}, {40002, u"ui/tower_08"}, {40100, u"ui/tower_12"}, {40200, u"ui/tower_07"},
  };
  // A missing image still makes a key with a null value, so finding the id doesn't prove there is
  // an icon.
  for (const auto& row : towerIconTable) towerIcons_[row.id] = uiImage(row.image);
  sellImage_ = uiImage(u"ui/sell");
  buyImage_ = uiImage(u"ui/buy");
  contextGemImage_ = uiImage(u"ui/context_gem");
  // Keyed by the records' addon names.
  const struct {
    const char* name;
    const char16_t* image;
  } abilityTable[] = {
      {"dot", u"ui/acid_01"},   {"aim", u"ui/beam_01"},     {"splash", u"ui/aoe_01"},  {"fsplash", u"ui/burn_01"},
      {"stun", u"ui/dazed_01"}, {"boost", u"ui/hammer_01"}, {"gold", u"ui/money_01"},  {"tele", u"ui/portal_01"},
      {"air", u"ui/wing_01"},   {"star1", u"ui/might_01"},  {"star2", u"ui/might_02"},
  };
  for (const auto& row : abilityTable) abilityIcons_[row.name] = uiImage(row.image);
  levelImages_[0] = uiImage(u"ui/lvl2");
  levelImages_[1] = uiImage(u"ui/lvl3");
  pathDotImage_ = uiImage(u"ui/brush");
}

void MapImages::setRadiusImage(render::Image* image) { radiusImage_ = image; }
void MapImages::setTowerIcon(int32_t id, render::Image* image) { towerIcons_[id] = image; }
void MapImages::setSellImage(render::Image* image) { sellImage_ = image; }
void MapImages::setBuyImage(render::Image* image) { buyImage_ = image; }
void MapImages::setAbilityIcon(const std::string& name, render::Image* image) { abilityIcons_[name] = image; }
// The index isn't checked; the array has room for 0 and 1 only.
void MapImages::setLevelImage(int32_t index, render::Image* image) { levelImages_[index] = image; }
void MapImages::setPathDotImage(render::Image* image) { pathDotImage_ = image; }
