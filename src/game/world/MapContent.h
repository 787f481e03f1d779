#pragma once

#include <memory>

#include "corvex/foundation/OwnedList.h"

class AmbientEmitter;
class BrimLink;
class BrimMapLayer;
class BrimModifier;
class BrimPoint;
class BrimRoutes;
class BrimWaveHints;
class BrimWaveManager;
class SpotDef;

// What the level file puts on the map: the build spots, the path network and the lane routes
// over it, the art layer, the waves with their live units and the next-wave hints, the map's
// area modifiers and the art's ambient emitters. The level parse fills it and the next parse
// or the map's destructor empties it; only these operations change what it holds. The
// managers behind the pointers keep their own state.
class MapContent {
 public:
  MapContent();
  ~MapContent();
  MapContent(const MapContent&) = delete;
  MapContent& operator=(const MapContent&) = delete;

  // ---- build spots (owned once added) ----
  const base::OwnedList<SpotDef>& spots() const { return spots_; }
  void addSpot(SpotDef* spot);
  // Every spot of the list joins, in its order; the list is left empty.
  void appendSpots(base::OwnedList<SpotDef>&& spots);
  void clearSpots();

  // ---- the path network ----
  const base::OwnedList<BrimPoint>& points() const { return points_; }
  void addPoint(BrimPoint* point);
  void clearPoints();
  const base::OwnedList<BrimLink>& links() const { return links_; }
  void addLink(BrimLink* link);
  void clearLinks();
  // The lane trajectories of every link a route uses.
  BrimRoutes* routes() const { return routes_.get(); }
  void setRoutes(std::unique_ptr<BrimRoutes> routes);

  // The level art's sprites and the build-spot images.
  BrimMapLayer* mapLayer() const { return mapLayer_.get(); }
  void setMapLayer(std::unique_ptr<BrimMapLayer> layer);

  // Wave prototypes, running waves and live units.
  BrimWaveManager* waves() const { return waves_.get(); }
  void setWaves(std::unique_ptr<BrimWaveManager> waves);
  // The next-wave markers at the spawn points.
  BrimWaveHints* waveHints() const { return waveHints_.get(); }
  void setWaveHints(std::unique_ptr<BrimWaveHints> hints);

  // The map's area modifiers. Writable: spells, bullets and units' abilities add to it, and the
  // modifier operations (BrimModifiers.h) update, prune and clear it.
  base::OwnedList<BrimModifier>& modifiers() { return modifiers_; }
  const base::OwnedList<BrimModifier>& modifiers() const { return modifiers_; }

  // The level's ambience from the art's "fx" group.
  const base::OwnedList<AmbientEmitter>& ambientEmitters() const { return ambientEmitters_; }
  void addAmbientEmitter(AmbientEmitter* emitter);
  void clearAmbientEmitters();

 private:
  base::OwnedList<SpotDef> spots_;
  base::OwnedList<BrimPoint> points_;
  base::OwnedList<BrimLink> links_;
  std::unique_ptr<BrimRoutes> routes_;
  std::unique_ptr<BrimMapLayer> mapLayer_;
  std::unique_ptr<BrimWaveManager> waves_;
  std::unique_ptr<BrimWaveHints> waveHints_;
  base::OwnedList<BrimModifier> modifiers_;
  base::OwnedList<AmbientEmitter> ambientEmitters_;
};
