#pragma once

#include <memory>

namespace render {
class ParticleEmitter;
}

// An emitter the game made for itself from a prototype: its library emitter is unloaded
// before the emitter is deleted.
struct EmitterUnloader {
  void operator()(render::ParticleEmitter* emitter) const;
};
using OwnedEmitter = std::unique_ptr<render::ParticleEmitter, EmitterUnloader>;
