/*
 * Draws its emitter in the state LeafDrawState sets up from the layer, skips drawing without one,
 * and deletes only an owned emitter.
 */
#include "corvex/scene/ParticlesLayer.h"

#include "corvex/render/ParticleEmitter.h"
#include "corvex/scene/LeafDraw.h"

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
