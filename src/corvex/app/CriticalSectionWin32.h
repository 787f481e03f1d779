/*
 * Initialises the platform critical section with the object and deletes it with the object;
 * copying is disabled because the system ties a section to its own address.
 */
#pragma once

#include "platform/win32/Lock.h"

namespace app {

// One platform critical section; recursive.
class CriticalSectionWin32 {
 public:
  CriticalSectionWin32() { win32::InitializeCriticalSection(&mSection); }
  virtual ~CriticalSectionWin32() { win32::DeleteCriticalSection(&mSection); }
  CriticalSectionWin32(const CriticalSectionWin32&) = delete;
  CriticalSectionWin32& operator=(const CriticalSectionWin32&) = delete;

  virtual void Enter() { win32::EnterCriticalSection(&mSection); }
  virtual void Leave() { win32::LeaveCriticalSection(&mSection); }

 private:
  win32::CRITICAL_SECTION mSection;
};

}  // namespace app
