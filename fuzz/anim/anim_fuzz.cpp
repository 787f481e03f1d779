// Animation bytes through the reader (no mesh libraries), then every object played on a
// layer at a few times.
#include <cstddef>
#include <cstdint>

#include "corvex/files/Stream.h"
#include "corvex/scene/AnimData.h"
#include "corvex/scene/Layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  base::MemoryStream stream(data, static_cast<uint32_t>(size));
  animation::AnimData anim;
  if (anim.Read(&stream) == CX_OK) {
    layer::Layer l;
    for (const animation::AnimObject* o : anim.GetObjects()) {
      animation::LayerAnim player(&l, o);
      for (float t : {anim.GetStartTime(), anim.GetEndTime(), -3.5f, 0.0f, 0.5f, 1e6f}) player.Update(t);
    }
  }
  anim.DoUnLoad();
  return 0;
}
