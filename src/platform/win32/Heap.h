#pragma once
// The C library's heap, tuned for a program that draws frames.

#include <cstddef>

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

// A zero-filled block of pages of its own, outside the C library's heap, for a buffer of
// many megabytes that is filled once: all its pages are mapped up front, so filling it
// takes no fault for every 4 KiB, and freeing it gives it back at once, whatever the
// heap's tuning. Null when there is no memory. FreePageBlock takes the block and the size
// it was asked with.
void* AllocatePageBlock(size_t bytes);
void FreePageBlock(void* block, size_t bytes);

}  // namespace win32
