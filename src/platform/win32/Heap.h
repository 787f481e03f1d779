#pragma once
// The C library's heap, tuned for a program that draws frames.

namespace win32 {

// Keeps memory the C library frees inside the process for reuse instead of handing large
// blocks back to the system at once. The GL driver frees and allocates large staging blocks
// every frame, and decode buffers come and go between loads; memory handed back is faulted
// in again page by page on its next use. Call once at start-up, before other threads run.
void KeepFreedMemoryForReuse();

}  // namespace win32
