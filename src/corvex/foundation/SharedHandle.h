#pragma once

#include <utility>

namespace base {

// Reference-counted handle: the object pointer plus a separately allocated count shared by
// every copy. The object is deleted when the last copy releases it.
template <class T>
class SharedHandle {
 public:
  SharedHandle() = default;
  explicit SharedHandle(T* object) { Reset(object); }
  SharedHandle(const SharedHandle& other) : mObject(other.mObject), mCount(other.mCount) {
    if (mCount != nullptr) ++*mCount;
  }
  ~SharedHandle() { Release(); }

  // Takes the other reference before dropping ours, so self-assignment keeps the object.
  SharedHandle& operator=(const SharedHandle& other) {
    SharedHandle copy(other);
    std::swap(mObject, copy.mObject);
    std::swap(mCount, copy.mCount);
    return *this;  // the copy releases what this handle held
  }

  void Reset(T* object) {
    Release();
    if (object != nullptr) {
      mObject = object;
      mCount = new int(1);
    }
  }

  void Release() {
    if (mCount != nullptr) {
      if (--*mCount <= 0) {
        delete mObject;
        delete mCount;
      }
    }
    mObject = nullptr;
    mCount = nullptr;
  }

  T* Get() const { return mObject; }
  T* operator->() const { return mObject; }
  T& operator*() const { return *mObject; }
  explicit operator bool() const { return mObject != nullptr; }
  int UseCount() const { return mCount != nullptr ? *mCount : 0; }

 private:
  T* mObject = nullptr;
  int* mCount = nullptr;
};

}  // namespace base
