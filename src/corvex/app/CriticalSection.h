#pragma once

#include "corvex/app/CriticalSectionWin32.h"

namespace app {

// The engine's lock: recursive, Enter and Leave pair up within one operation.
class CriticalSection : public CriticalSectionWin32 {};

// Holds a lock for the lifetime of the guard (a null lock is allowed and ignored).
class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection* lock) : mLock(lock) {
    if (mLock != nullptr) mLock->Enter();
  }
  ~ScopedLock() {
    if (mLock != nullptr) mLock->Leave();
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection* mLock;
};

// The global lock taken around window creation.
CriticalSection& GlobalLock();

}  // namespace app
