#include "game/world/OwnedEmitter.h"

#include "Core/Render/ParticleEmitter.h"

void EmitterUnloader::operator()(render::ParticleEmitter* emitter) const {
  emitter->UnLoad();
  delete emitter;
}
