#pragma once
#include <string>

#include "corvex/foundation/Result.h"

namespace resource {

// A named object created once per name, shared by all who ask for the name, loaded and
// unloaded explicitly and destroyed when the last handle lets go.
class Resource {
 public:
  Resource() = default;
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual ~Resource() = default;

  // Hands the resource back to the manager's table of its type, which unloads and deletes it.
  virtual CXResultEnum Release() = 0;
  virtual CXResultEnum OnNameChanged() { return CX_OK; }
  virtual CXResultEnum DoLoad() = 0;
  virtual CXResultEnum DoUnLoad() = 0;

  CXResultEnum SetName(const std::u16string& name);
  // A second load (or unload) only logs a warning and returns 0.
  CXResultEnum Load();
  CXResultEnum UnLoad();

  const std::u16string& GetName() const { return mName; }
  bool IsLoaded() const { return mLoaded; }

 protected:
  std::u16string mName;
  bool mLoaded = false;
};

}  // namespace resource
