#pragma once

namespace base {

// Base of classes that must not be copied.
class NoCopy {
 public:
  NoCopy() = default;
  NoCopy(const NoCopy&) = delete;
  NoCopy& operator=(const NoCopy&) = delete;

 protected:
  ~NoCopy() = default;
};

}  // namespace base
