#pragma once

#include <utility>
#include <vector>

#include "corvex/foundation/NoCopy.h"

namespace base {

// Base of every process-wide singleton. Constructing one registers it with the registry,
// which deletes all of them at process exit in an order derived from their dependencies.
class SingletoneBase : public NoCopy {
 public:
  SingletoneBase();
  virtual ~SingletoneBase();

  // Singletons that must still exist while this one is destroyed.
  virtual std::vector<SingletoneBase*> GetDependencies();
};

// Every singleton class T derives from Singletone<T>; Instance creates it on first use.
// The pointer is never cleared, not even after teardown.
template <class T>
class Singletone : public SingletoneBase {
 public:
  static T* Instance() {
    if (sInstance == nullptr) sInstance = new T();
    return sInstance;
  }

 protected:
  static inline T* sInstance = nullptr;
};

using SingletonPair = std::pair<SingletoneBase*, SingletoneBase*>;

// Declares that a is destroyed before b.
void RegisterSingletonDependency(SingletoneBase* a, SingletoneBase* b);

// Orders singletons for teardown: a singleton moves ahead of the ones it depends on and
// of the second member of each pair naming it first. Returns false when the declarations
// form a cycle and the order did not settle within a bounded number of passes.
bool SortSingletonsByDependency(std::vector<SingletoneBase*>& singletons, const std::vector<SingletonPair>& pairs);

// Deletes every registered singleton (the exit handler). Safe to call more than once.
void DestroyAllSingletons();

// Registered singletons in their current order (for diagnostics and tests).
std::vector<SingletoneBase*> RegisteredSingletons();

// True while DestroyAllSingletons runs.
bool SingletonsTearingDown();

}  // namespace base
