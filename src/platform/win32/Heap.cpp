#include "platform/win32/Heap.h"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace win32 {

namespace {
// Blocks below this come from the heap, so freeing them keeps them for the next request
// (the library's own sliding limit grows to this size anyway, and then trims them away).
constexpr int kMapThreshold = 32 * 1024 * 1024;
// Free memory at the top of the heap is returned only beyond this much.
constexpr int kTrimThreshold = 128 * 1024 * 1024;
bool gKeeping = false;

// The page blocks AllocateTrackedBlock made, by address, with their sizes.
std::mutex& TrackedLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<void*, size_t>& Tracked() {
  static auto* blocks = new std::unordered_map<void*, size_t>();  // used until the process ends
  return *blocks;
}
}  // namespace

void KeepFreedMemoryForReuse() {
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  gKeeping = true;
}

void ReturnMemoryFreedBy(void (*work)()) {
  // Setting the trim limit at all stops the C library's own sliding limits, so a heap left
  // untuned keeps its own and is only trimmed afterwards.
  if (gKeeping) mallopt(M_TRIM_THRESHOLD, 0);
  work();
  malloc_trim(0);  // the free blocks inside the main heap, which no top trim reaches
  if (gKeeping) mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

void ReturnFreePages() { malloc_trim(0); }

namespace {
// The file's segments that are never written, page-aligned inward, once the file holding
// the address is found.
int ReturnReadOnlySegments(dl_phdr_info* info, size_t, void* data) {
  const auto address = reinterpret_cast<uintptr_t>(data);
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum && !holds; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    holds = ph.p_type == PT_LOAD && address >= start && address - start < ph.p_memsz;
  }
  if (!holds) return 0;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0) continue;
    const uintptr_t start = (info->dlpi_addr + ph.p_vaddr + page - 1) & ~(page - 1);
    const uintptr_t end = (info->dlpi_addr + ph.p_vaddr + ph.p_filesz) & ~(page - 1);
    // Clean pages of a file mapping are only unmapped: the next use reads them again.
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  }
  return 1;
}
}  // namespace

void ReturnCodePagesOf(const void* address) {
  if (address != nullptr) dl_iterate_phdr(&ReturnReadOnlySegments, const_cast<void*>(address));
}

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

void* AllocateTrackedBlock(size_t bytes, size_t pagesFrom, bool zeroed) {
  if (bytes < pagesFrom) return zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes);
  void* block = AllocatePageBlock(bytes);
  if (block == nullptr) return nullptr;
  const std::lock_guard<std::mutex> lock(TrackedLock());
  Tracked().emplace(block, bytes);
  return block;
}

void FreeTrackedBlock(void* block) {
  if (block == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(TrackedLock());
    auto it = Tracked().find(block);
    if (it != Tracked().end()) {
      FreePageBlock(block, it->second);
      Tracked().erase(it);
      return;
    }
  }
  std::free(block);
}

}  // namespace win32
