/*
 * Runs one particle emitter at an adjustable speed; without a prototype the effect still works and
 * just counts its time.
 */
#include "game/world/BrimEffect.h"

#include "corvex/foundation/Log.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"

BrimEffect::BrimEffect(const std::string& effectName)
    : emitter(render::ParticleSystem::Instance()->CreateEmitter(effectName)) {
  if (emitter == nullptr) CX_LOG(u"Particle effect '%s' is missing.\n") << effectName;
}

BrimEffect::~BrimEffect() {
  if (emitter != nullptr && emitter->GetState() == render::PARTICLES_PLAYING)
    emitter->SetState(render::PARTICLES_FINISHING);
}

void BrimEffect::update(float dt) {
  // This is effect time: at speed 2, a dt of 0.1 adds 0.2.
  elapsed += speed * dt;
  if (emitter != nullptr) emitter->Update(speed * dt);
}
