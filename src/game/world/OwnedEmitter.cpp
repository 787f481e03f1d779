/*
 * Runs when an OwnedEmitter lets go; unique_ptr skips null, so no check is needed.
 */
#include "game/world/OwnedEmitter.h"

#include "corvex/render/ParticleEmitter.h"

void EmitterUnloader::operator()(render::ParticleEmitter* emitter) const {
  emitter->UnLoad();
  delete emitter;
}
