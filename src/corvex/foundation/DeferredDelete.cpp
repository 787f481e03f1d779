#include "corvex/foundation/DeferredDelete.h"

namespace base {

void DeferredDeleteManager::DeleteDeferred() {
  // Index walk: a destructor may queue more objects, which would invalidate iterators.
  for (size_t i = 0; i < mDeferred.size(); ++i) {
    DeferredDeletable* object = mDeferred[i];
    mDeferred[i] = nullptr;
    delete object;
  }
  mDeferred.clear();
}

}  // namespace base
