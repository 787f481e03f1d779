#pragma once

#include "corvex/resource/ResourceManager.h"
#include "platform/bass/Bass.h"

namespace resource {

// A sound effect loaded whole into the audio library as one sample. Named by its path; the
// file may carry ".ogg" or ".wav" after the name.
class ResourceSound : public TypedResource<ResourceSound> {
 public:
  ResourceSound() = default;
  ~ResourceSound() override = default;

  CXResultEnum DoLoad() override;
  CXResultEnum DoUnLoad() override;

  bass::HSAMPLE GetSample() const { return mSample; }

 private:
  bass::HSAMPLE mSample = 0;  // 0 while not loaded
};

}  // namespace resource
