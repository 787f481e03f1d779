// The particle system's own loader under arbitrary bytes: every prototype it keeps must go
// again, and nothing it reads may fault.
#include <cstddef>
#include <cstdint>

#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "platform/magic/Magic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  render::ParticleSystem* system = render::ParticleSystem::Instance();
  magic::FileHandle file = magic::OpenFileInMemory(data, size);
  if (file > 0) {
    system->LoadFile(file, nullptr);
    magic::CloseFile(file);
  }
  // The names the seeds use; an emitter made from a prototype is independent of it.
  for (const char* name : {"blik_1", "ui/blik_1", "a", "b", "f/g/b"}) delete system->CreateEmitter(name);
  system->ClearPrototypes();
  system->ReleaseAtlases();
  return 0;
}
