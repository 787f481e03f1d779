/*
 * Takes over what a level is made of: the lists own the raw pointers added to them, and a new
 * manager replaces and deletes the one before. Each part is set and cleared by itself.
 */
#include "game/world/MapContent.h"

#include "game/world/BrimEffects.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimWaves.h"

// Defaulted here because the unique_ptr members need complete types to delete what they hold, and
// the header only forward-declares them. Destruction runs against declaration order: the waves go
// before the routes, the links and the points.
MapContent::MapContent() = default;
MapContent::~MapContent() = default;

void MapContent::addSpot(SpotDef* spot) { spots_.push_back(spot); }
void MapContent::appendSpots(base::OwnedList<SpotDef>&& spots) { spots_.append(std::move(spots)); }
void MapContent::clearSpots() { spots_.clear(); }

void MapContent::addPoint(BrimPoint* point) { points_.push_back(point); }
void MapContent::clearPoints() { points_.clear(); }
void MapContent::addLink(BrimLink* link) { links_.push_back(link); }
void MapContent::clearLinks() { links_.clear(); }
void MapContent::setRoutes(std::unique_ptr<BrimRoutes> routes) { routes_ = std::move(routes); }

void MapContent::setMapLayer(std::unique_ptr<BrimMapLayer> layer) { mapLayer_ = std::move(layer); }

void MapContent::setWaves(std::unique_ptr<BrimWaveManager> waves) { waves_ = std::move(waves); }
void MapContent::setWaveHints(std::unique_ptr<BrimWaveHints> hints) { waveHints_ = std::move(hints); }

void MapContent::addAmbientEmitter(AmbientEmitter* emitter) { ambientEmitters_.push_back(emitter); }
void MapContent::clearAmbientEmitters() { ambientEmitters_.clear(); }
