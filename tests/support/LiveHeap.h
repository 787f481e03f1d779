#pragma once
// Bytes in use on the heap now: the sanitizer's own count when it owns the heap (exact, and
// the same from run to run), else the C library's count for its arenas and mapped blocks.
#include <malloc.h>

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testutil {

// How far the count wanders between two moments with nothing kept in between: the
// sanitizer's not at all, the C library's by the few KB its caches of free blocks hold.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kLiveHeapWander = 0;
#else
constexpr int64_t kLiveHeapWander = 4096;
#endif

inline int64_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace testutil
