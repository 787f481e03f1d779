#include "platform/win32/Heap.h"

#include <malloc.h>

namespace win32 {

namespace {
// Blocks below this come from the heap, so freeing them keeps them for the next request
// (the library's own sliding limit grows to this size anyway, and then trims them away).
constexpr int kMapThreshold = 32 * 1024 * 1024;
// Free memory at the top of the heap is returned only beyond this much.
constexpr int kTrimThreshold = 128 * 1024 * 1024;
}  // namespace

void KeepFreedMemoryForReuse() {
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

}  // namespace win32
