#include "platform/win32/Heap.h"

#include <malloc.h>
#include <sys/mman.h>

namespace win32 {

namespace {
// Blocks below this come from the heap, so freeing them keeps them for the next request
// (the library's own sliding limit grows to this size anyway, and then trims them away).
constexpr int kMapThreshold = 32 * 1024 * 1024;
// Free memory at the top of the heap is returned only beyond this much.
constexpr int kTrimThreshold = 128 * 1024 * 1024;
// The C library's own limit, for a process that never asked to keep memory.
constexpr int kDefaultTrimThreshold = 128 * 1024;
bool gKeeping = false;
}  // namespace

void KeepFreedMemoryForReuse() {
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  gKeeping = true;
}

void ReturnMemoryFreedBy(void (*work)()) {
  mallopt(M_TRIM_THRESHOLD, 0);
  work();
  malloc_trim(0);  // the free blocks inside the main heap, which no top trim reaches
  mallopt(M_TRIM_THRESHOLD, gKeeping ? kTrimThreshold : kDefaultTrimThreshold);
}

void ReturnFreePages() { malloc_trim(0); }

void* AllocatePageBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  // Every page is mapped by this one call (the kernel hands out zeroed pages): no fault
  // for each 4 KiB as the block is filled. Huge pages would fault less still, but on a
  // machine whose memory is fragmented the kernel stops to compact it for them, which
  // costs more than the faults it saves.
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return mapped == MAP_FAILED ? nullptr : mapped;
}

void FreePageBlock(void* block, size_t bytes) {
  if (block != nullptr) ::munmap(block, bytes);
}

}  // namespace win32
