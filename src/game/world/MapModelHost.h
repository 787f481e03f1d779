#pragma once

#include "game/model/ModelHost.h"

class BrimMap;
class BrimTower;
class MapEconomy;
class UnitProto;

// The level map as its progress store and upgrade catalogue see it: the map holds one and
// hands it to both when it takes them.
class MapModelHost final : public ModelHost {
 public:
  explicit MapModelHost(BrimMap& map) : map_(map) {}

  int32_t mode() const override;
  int32_t episodeCount() const override;
  int32_t episodeLevelCount(int32_t episode, int32_t mode) const override;
  bool isEpisodeUnlocked(int32_t episode) const override;
  bool isTowerAllowed(int32_t record) const override;
  bool isTowerUnlockedForProgress(int32_t record) const override;
  BrimProgress* progress() const override;
  const UpgradeCatalogue* upgradeCatalogue() const override;
  void profileSelected(BrimProgress& progress) override;
  void reloadTutorial() override;
  bool runsFullscreen() const override;

 private:
  BrimMap& map_;
};

// The catalogue's bought upgrades applied to what the world keeps of them: a tower record's
// values in place, this frame's share of a built tower's boost (its current tier's), the
// level's map-wide bonuses (assigned where a bought step sets one).
void applyUpgradesToRecord(const UpgradeCatalogue& catalogue, UnitProto& record);
void applyUpgradesToTower(const UpgradeCatalogue& catalogue, BrimTower& tower);
void applyUpgradesToMap(const UpgradeCatalogue& catalogue, MapEconomy& economy);
