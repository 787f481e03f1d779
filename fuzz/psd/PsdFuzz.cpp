// Decodes arbitrary bytes as a document; everything it allocates must come back.
#include <cstddef>
#include <cstdint>

#include "corvex/psd/Psd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bounded so that a small input claiming a huge canvas fails instead of exhausting memory
  // (and keeps each run short).
  psd::LoadLimits limits{4u << 20};
  psd::Document* doc = nullptr;
  int rc = psd::LoadDocumentFromMemory(&doc, data, size, &limits);
  if (rc == psd::kOk) {
    // Touch what a consumer reads.
    volatile uint32_t sink = 0;
    for (int i = 0; i < doc->layerCount; ++i) {
      const psd::LayerRecord& l = doc->layers[i];
      if (l.pixels && l.width > 0 && l.height > 0) sink = sink + l.pixels[size_t(l.width) * size_t(l.height) - 1];
    }
    psd::FreeDocument(doc);
  } else if (doc != nullptr) {
    __builtin_trap();  // a failed load must not leave a document
  }
  return 0;
}
