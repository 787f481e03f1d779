/*
 * Draws a particle emitter as a layer, treats a missing emitter or graphics as success, and
 * deletes the emitter only when owned.
 */
#include "scene/ParticlesLayer.h"

#include "Core/Render/ParticleEmitter.h"
#include "scene/LeafDraw.h"

namespace layer {

ParticlesLayer::~ParticlesLayer() {
  if (mOwnsEmitter) delete mEmitter;
}

CXResultEnum ParticlesLayer::DrawSelf(render::Graphics* graphics) {
  if (mEmitter == nullptr || graphics == nullptr) return CX_OK;
  LeafDrawState state(graphics, this);
  graphics->DrawParticles(mEmitter);
  return CX_OK;
}

}  // namespace layer
