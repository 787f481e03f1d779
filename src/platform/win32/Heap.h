#pragma once
// The C library's heap, tuned for a program that draws frames.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

namespace win32 {

// Keeps memory the C library frees inside the process for reuse instead of handing large
// blocks back to the system at once. The GL driver frees and allocates large staging blocks
// every frame, and decode buffers come and go between loads; memory handed back is faulted
// in again page by page on its next use. Call once at start-up, before other threads run.
void KeepFreedMemoryForReuse();

// Runs work that frees much memory for good, and hands that memory back to the system as it
// goes, whichever thread's allocator arena it came from; afterwards the heap keeps freed
// memory as before. A thread's arena gives back its free top only past the trim limit, so
// the limit is lowered while the work runs.
void ReturnMemoryFreedBy(void (*work)());

// Hands the free pages inside the heap back to the system now, before a job that needs many
// megabytes at once: they would otherwise stay resident beside the job's own.
void ReturnFreePages();

// Lets the resident pages of the code and read-only data of the loaded file (the program or
// a shared library) that holds address go from the process, for code that ran for a while
// and is not expected to run again soon: the pages stay in the file and come back as they
// are next used. Pages that were ever written (relocated data, variables) are left alone.
void ReturnCodePagesOf(const void* address);

// A zero-filled block of pages of its own, outside the C library's heap, for a buffer of
// many megabytes that is filled once: all its pages are mapped up front, so filling it
// takes no fault for every 4 KiB, and freeing it gives it back at once, whatever the
// heap's tuning. Null when there is no memory. FreePageBlock takes the block and the size
// it was asked with.
void* AllocatePageBlock(size_t bytes);
void FreePageBlock(void* block, size_t bytes);

// For callers that free a block by its address alone (a C library's allocation hooks, a
// decoder's own free): a block of pagesFrom bytes or more is a page block, the rest the C
// library's (zero-filled when zeroed is set; page blocks always are). FreeTrackedBlock
// frees either kind, and null.
void* AllocateTrackedBlock(size_t bytes, size_t pagesFrom, bool zeroed);
void FreeTrackedBlock(void* block);

// An allocator for buffers of one job (a picture being decoded) that may run to megabytes:
// a block of kOwnPagesFrom bytes or more is a page block of its own, so it goes back to the
// system as it is freed instead of staying behind in the kept heap as a hole beside the
// pictures' storage. Smaller blocks come from the heap as usual.
inline constexpr size_t kOwnPagesFrom = size_t{2} << 20;

template <typename T>
struct JobBlockAllocator {
  using value_type = T;
  JobBlockAllocator() = default;
  template <typename U>
  JobBlockAllocator(const JobBlockAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    if (n * sizeof(T) < kOwnPagesFrom) return std::allocator<T>().allocate(n);
    void* block = AllocatePageBlock(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < kOwnPagesFrom) std::allocator<T>().deallocate(p, n);
    else FreePageBlock(p, n * sizeof(T));
  }
  template <typename U>
  bool operator==(const JobBlockAllocator<U>&) const {
    return true;
  }
};

}  // namespace win32
