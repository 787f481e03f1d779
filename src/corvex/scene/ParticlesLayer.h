#pragma once

#include "corvex/scene/Layer.h"

namespace render {
class ParticleEmitter;
}

namespace layer {

// Draws one particle emitter at the layer's place; takes no hits.
class ParticlesLayer : public Layer {
 public:
  ParticlesLayer() = default;
  // Deletes the emitter when owned.
  ~ParticlesLayer() override;

  CXResultEnum DrawSelf(render::Graphics* graphics) override;

  void SetEmitter(render::ParticleEmitter* emitter, bool owned) {
    mEmitter = emitter;
    mOwnsEmitter = owned;
  }
  render::ParticleEmitter* GetEmitter() const { return mEmitter; }
  bool OwnsEmitter() const { return mOwnsEmitter; }

 private:
  render::ParticleEmitter* mEmitter = nullptr;
  bool mOwnsEmitter = false;
};

}  // namespace layer
