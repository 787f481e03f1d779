#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "game/world/OwnedEmitter.h"
#include "game/world/UnitGrid.h"

class BrimAnimatedSprite;
class BrimBulletManager;
class BrimContextMenu;
class BrimEffect;
class BrimParticle;
class BrimTower;
class BrimUnit;
class SpriteAnimator;

// What acts on the map in play besides the units (the waves hold those): the towers with
// their shots, the effects, animations and emitters, the unit the player marked with its
// marker, the open tower menu, and the caches of the towers' frame. Only these operations
// change what it holds; the lists that free functions fill and prune (BrimEffects.h,
// BrimModifiers.h, SpriteAnimator.h) are handed out writable, as said at each.
class MapActors {
 public:
  MapActors();
  ~MapActors();
  MapActors(const MapActors&) = delete;
  MapActors& operator=(const MapActors&) = delete;

  // ---- towers (owned once added) ----
  const base::OwnedList<BrimTower>& towers() const { return towers_; }
  void addTower(BrimTower* tower);
  // The tower leaves the list and is deleted; nothing when it is not there.
  void removeTower(const BrimTower* tower);
  // The first tower leaves the list, still alive, for the caller to let go of.
  std::unique_ptr<BrimTower> takeFirstTower();
  // Reorders the towers, equal ones keeping their order.
  template <class Less>
  void stableSortTowers(Less less) {
    towers_.stableSort(less);
  }

  // The flying bullets.
  BrimBulletManager* bullets() const { return bullets_.get(); }
  void setBullets(std::unique_ptr<BrimBulletManager> bullets);

  // ---- effects and emitters ----
  // One-shot sprite animations. Writable: spells, modifiers and towers add and remove marks
  // (SpriteAnimator.h's list operations), the map updates, draws and clears them.
  base::OwnedList<BrimAnimatedSprite>& animations() { return animations_; }
  const base::OwnedList<BrimAnimatedSprite>& animations() const { return animations_; }
  // Particle effects of modifiers, towers, spells and bullets, drawn among the sprites.
  // Writable: those start effects in it (BrimEffects.h), the map's update prunes it.
  base::OwnedList<BrimEffect>& spriteEffects() { return spriteEffects_; }
  const base::OwnedList<BrimEffect>& spriteEffects() const { return spriteEffects_; }
  // Effects of the ambient emitters, bullets and boosts, drawn over the HUD. Writable as the
  // sprite effects are; modifiers also take theirs out.
  base::OwnedList<BrimEffect>& levelEffects() { return levelEffects_; }
  const base::OwnedList<BrimEffect>& levelEffects() const { return levelEffects_; }
  // Shot and beam particles of towers. Writable: towers add beams, the map's update prunes.
  base::OwnedList<BrimParticle>& particles() { return particles_; }
  const base::OwnedList<BrimParticle>& particles() const { return particles_; }

  // Build, upgrade and hit flashes, run at full speed until they stop.
  const std::vector<OwnedEmitter>& oneShotEmitters() const { return oneShotEmitters_; }
  void addOneShotEmitter(OwnedEmitter emitter);
  // Every playing flash moves on by dt; the stopped ones go, the others keep their order.
  void updateOneShotEmitters(float dt);
  // The first count flashes stay, the later ones go.
  void keepOneShotEmitters(size_t count);
  void clearOneShotEmitters();

  // Emitter "active", at the chosen spell button while a spell is chosen.
  render::ParticleEmitter* spellTargetEmitter() const { return spellTargetEmitter_.get(); }
  void setSpellTargetEmitter(OwnedEmitter emitter);
  // Emitter "active_btn", always playing, at the lit speed button in the level states.
  render::ParticleEmitter* activeButtonEmitter() const { return activeButtonEmitter_.get(); }
  void setActiveButtonEmitter(OwnedEmitter emitter);

  // ---- the marked unit ----
  // The unit the player marked as the towers' preferred target; null for none.
  BrimUnit* markedUnit() const { return markedUnit_; }
  void markUnit(BrimUnit* unit);
  // Animation "brim/enemy_spot", drawn over the marked unit.
  SpriteAnimator* enemySpotMarker() const { return enemySpotMarker_.get(); }
  void setEnemySpotMarker(std::unique_ptr<SpriteAnimator> marker);

  // The open tower menu; null when none.
  BrimContextMenu* contextMenu() const { return contextMenu_.get(); }
  void setContextMenu(std::unique_ptr<BrimContextMenu> menu);

  // ---- the towers' frame (BrimMapTowers.cpp), while units stand still ----
  // The units whose record blocks or debuffs towers, gathered once and topped up as units
  // join the list (none leaves it during the towers' frames), so that each tower's two tests
  // walk those few instead of every unit.
  struct TowerAbilityUnits {
    bool active = false;
    size_t scanned = 0;  // units of the wave list looked at so far
    std::vector<const BrimUnit*> units;
    // Whether any record of the database (a unit's record is one of them) blocks or
    // debuffs towers, asked once a pass: when none does, no unit needs looking at.
    bool recordsAsked = false;
    bool anyRecord = false;
  };
  // A cache that the towers' tests fill through a const map: writable from const.
  TowerAbilityUnits& towerAbilityUnits() const { return towerAbilityUnits_; }
  // The pass starts: nothing gathered yet, and the units (null for none) by cell.
  void beginTowerPass(const base::OwnedList<BrimUnit>* units);
  void endTowerPass();
  // The indices in units of those nearer than radius to (x, y), in list order: from the grid
  // while a pass runs, else by a walk of the list. Valid until the next ask.
  const std::vector<uint32_t>& unitsWithin(const base::OwnedList<BrimUnit>* units, float x, float y,
                                           float radius) const;

 private:
  base::OwnedList<BrimTower> towers_;
  std::unique_ptr<BrimBulletManager> bullets_;
  base::OwnedList<BrimAnimatedSprite> animations_;
  base::OwnedList<BrimEffect> spriteEffects_;
  base::OwnedList<BrimEffect> levelEffects_;
  base::OwnedList<BrimParticle> particles_;
  std::vector<OwnedEmitter> oneShotEmitters_;
  OwnedEmitter spellTargetEmitter_;
  OwnedEmitter activeButtonEmitter_;
  BrimUnit* markedUnit_ = nullptr;
  std::unique_ptr<SpriteAnimator> enemySpotMarker_;
  std::unique_ptr<BrimContextMenu> contextMenu_;
  mutable TowerAbilityUnits towerAbilityUnits_;
  mutable UnitGrid towerUnitGrid_;
  mutable std::vector<uint32_t> unitsNear_;
};
