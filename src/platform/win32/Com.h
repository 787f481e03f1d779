#pragma once

namespace win32 {

// COM has no counterpart here; the calls stay so the start-up sequence reads as designed.
inline long CoInitializeEx(void*, unsigned long) { return 0; }
inline void CoUninitialize() {}
constexpr unsigned long COINIT_APARTMENTTHREADED = 0x2;

}  // namespace win32
