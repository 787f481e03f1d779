#pragma once

#include <cstdint>
#include <string>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"
#include "corvex/render/GraphicsFriend.h"
#include "platform/magic/Magic.h"

namespace render {

class Graphics;
class DrawParam;

// Output of an emitter draw: the drawn particle count and two optional boxes of all particle
// vertices, before and after the command's transform.
struct ParticleDrawInfo {
  uint32_t count = 0;
  math::AABox* boxBefore = nullptr;
  math::AABox* boxAfter = nullptr;
};

enum ParticleStateEnum : int32_t {
  PARTICLES_STOPPED = 0,
  PARTICLES_PLAYING = 1,
  PARTICLES_FINISHING = 2,  // no new particles; the live ones run out, then stopped
};

// One library emitter: positioned, turned, started, told to finish, updated and drawn as
// textured quads, one indexed draw per rendered list.
class ParticleEmitter : public GraphicsFriend {
 public:
  // A prototype over a loaded library emitter (owned).
  explicit ParticleEmitter(magic::EmitterHandle handle);
  ~ParticleEmitter();
  ParticleEmitter(const ParticleEmitter&) = delete;
  ParticleEmitter& operator=(const ParticleEmitter&) = delete;

  // A new emitter with its own library emitter, stopped; null when the library refuses.
  ParticleEmitter* Duplicate() const;
  // Frees the library emitter; safe to call again (the destructor unloads only what is left).
  void UnLoad();
  bool IsLoaded() const { return mHandle > 0; }

  // Position mode 0: only the emitter moves; 1: its live particles move with it.
  void SetPosition(float x, float y, int32_t mode);
  void SetPosition(const math::Point3& p, int32_t mode) { SetPosition(p.x, p.y, mode); }
  math::Point3 GetPosition() const;
  void SetDirection(float degrees);
  // 1 loop, 2 forever, anything else play once.
  void SetLoopMode(int32_t mode);
  void SetState(int32_t state);
  int32_t GetState() const { return mState; }
  void Update(double seconds);
  CXResultEnum Draw(Graphics* graphics, DrawParam* command, ParticleDrawInfo* info);

  magic::EmitterHandle GetHandle() const { return mHandle; }
  // Hints that Update follows soon: the library starts fetching the emitter's record, then
  // (once that has come) its particles.
  void PrefetchUpdate() const { magic::Prefetch(mRecord); }
  void PrefetchParticles() const { magic::PrefetchParticles(mRecord); }

  std::string mTextureFile;
  uint8_t mHasAtlas = 0;

 private:
  void StartStep();
  CXResultEnum DrawLists(Graphics* graphics, DrawParam* command, ParticleDrawInfo* info, uint32_t& total);

  magic::EmitterHandle mHandle = 0;
  // The library's record of the handle, held while the handle is loaded: what the frame's
  // update and its hints ask for, without the look-up.
  magic::EmitterRecord* mRecord = nullptr;
  int32_t mState = PARTICLES_STOPPED;
};

}  // namespace render
