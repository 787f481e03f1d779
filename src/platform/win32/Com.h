#pragma once

namespace win32 {

// COM has no counterpart here: the calls do nothing, and the entry point keeps its COM
// start and end around the run.
inline long CoInitializeEx(void*, unsigned long) { return 0; }
inline void CoUninitialize() {}
constexpr unsigned long COINIT_APARTMENTTHREADED = 0x2;

}  // namespace win32
