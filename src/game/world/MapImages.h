#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace render {
class Image;
}

// The images of the "brim/ui" set that the map's drawing, the tower menu and the spell
// buttons show; the sprite-set cache owns them. Loaded once with the map's resources; only
// these operations change them (a test may put its own).
class MapImages {
 public:
  // Looks every image up; one the set lacks stays null.
  void load();

  // "ui/power_buff": the boost icon over towers.
  render::Image* powerBuffImage() const { return powerBuffImage_; }
  // "ui/bar": unit health bars.
  render::Image* barImage() const { return barImage_; }
  // "ui/radius": range circles, 336 px across.
  render::Image* radiusImage() const { return radiusImage_; }
  // "ui/l1".."ui/l3": the marks of towers with 1 to 3 stars (index stars - 1).
  render::Image* starImage(int32_t index) const { return starImages_[index]; }
  // The tower menu's icon by tower record id.
  const std::map<int32_t, render::Image*>& towerIcons() const { return towerIcons_; }
  // "ui/sell" and "ui/buy": tower menu items.
  render::Image* sellImage() const { return sellImage_; }
  render::Image* buyImage() const { return buyImage_; }
  // "ui/context_gem": the crystal price of the spell buttons.
  render::Image* contextGemImage() const { return contextGemImage_; }
  // The tower menu's icon by ability (addon) name.
  const std::map<std::string, render::Image*>& abilityIcons() const { return abilityIcons_; }
  // "ui/lvl2" and "ui/lvl3": the tower menu's icons of records with 1 and 2 stars (index 0, 1).
  render::Image* levelImage(int32_t index) const { return levelImages_[index]; }
  // "ui/brush": stamped along the links into the path layer.
  render::Image* pathDotImage() const { return pathDotImage_; }

  void setRadiusImage(render::Image* image);
  void setTowerIcon(int32_t id, render::Image* image);
  void setSellImage(render::Image* image);
  void setBuyImage(render::Image* image);
  void setAbilityIcon(const std::string& name, render::Image* image);
  void setLevelImage(int32_t index, render::Image* image);
  void setPathDotImage(render::Image* image);

 private:
  render::Image* powerBuffImage_ = nullptr;
  render::Image* barImage_ = nullptr;
  render::Image* radiusImage_ = nullptr;
  render::Image* starImages_[3] = {nullptr, nullptr, nullptr};
  std::map<int32_t, render::Image*> towerIcons_;
  render::Image* sellImage_ = nullptr;
  render::Image* buyImage_ = nullptr;
  render::Image* contextGemImage_ = nullptr;
  std::map<std::string, render::Image*> abilityIcons_;
  render::Image* levelImages_[2] = {nullptr, nullptr};
  render::Image* pathDotImage_ = nullptr;
};
