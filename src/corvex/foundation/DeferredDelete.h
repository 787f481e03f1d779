#pragma once

#include <cstddef>
#include <vector>

namespace base {

// Objects that may still be referenced in the current pass are queued here and deleted
// together at a safe point of the frame.
class DeferredDeletable {
 public:
  virtual ~DeferredDeletable() = default;
};

class DeferredDeleteManager {
 public:
  virtual ~DeferredDeleteManager() = default;

  void QueueDeferredDelete(DeferredDeletable* object) { mDeferred.push_back(object); }

  // Deletes the queued objects in queue order, null entries skipped, then empties the
  // queue. Objects queued by a destructor meanwhile are deleted in the same call.
  void DeleteDeferred();

  bool HasDeferred() const { return !mDeferred.empty(); }

 protected:
  std::vector<DeferredDeletable*> mDeferred;
};

}  // namespace base
