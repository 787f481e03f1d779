#include "corvex/foundation/Singleton.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace base {
namespace {

struct SingletonRegistry {
  std::vector<SingletonPair> pairs;
  std::vector<SingletoneBase*> singletons;
  bool tearingDown = false;
};

// Deliberately leaked: it must outlive every static destructor that might still touch it.
SingletonRegistry* gRegistry = nullptr;

void ExitHandler() { DestroyAllSingletons(); }

SingletonRegistry& Registry() {
  if (gRegistry == nullptr) {
    gRegistry = new SingletonRegistry();
    std::atexit(&ExitHandler);
  }
  return *gRegistry;
}

long FirstIndexOf(const std::vector<SingletoneBase*>& v, const SingletoneBase* s) {
  auto it = std::find(v.begin(), v.end(), s);
  return it == v.end() ? -1 : static_cast<long>(it - v.begin());
}

}  // namespace

SingletoneBase::SingletoneBase() { Registry().singletons.push_back(this); }

SingletoneBase::~SingletoneBase() = default;

std::vector<SingletoneBase*> SingletoneBase::GetDependencies() { return {}; }

void RegisterSingletonDependency(SingletoneBase* a, SingletoneBase* b) { Registry().pairs.emplace_back(a, b); }

bool SortSingletonsByDependency(std::vector<SingletoneBase*>& singletons, const std::vector<SingletonPair>& pairs) {
  // Each pass makes at most one dependency swap plus one swap per pair; an acyclic set
  // settles long before this many passes.
  const size_t n = singletons.size();
  const size_t maxPasses = (n + 1) * (n + 1) * (pairs.size() + 1) + 16;
  for (size_t pass = 0; pass < maxPasses; ++pass) {
    bool swapped = false;
    for (size_t p = 0; p < singletons.size() && !swapped; ++p) {
      SingletoneBase* s = singletons[p];
      if (s == nullptr) continue;
      for (SingletoneBase* d : s->GetDependencies()) {
        long r = FirstIndexOf(singletons, d);
        if (r >= 0 && static_cast<size_t>(r) < p) {
          std::swap(singletons[static_cast<size_t>(r)], singletons[p]);
          swapped = true;
          break;
        }
      }
    }
    for (const SingletonPair& pair : pairs) {
      long a = FirstIndexOf(singletons, pair.first);
      long b = FirstIndexOf(singletons, pair.second);
      if (a >= 0 && b >= 0 && b < a) {
        std::swap(singletons[static_cast<size_t>(a)], singletons[static_cast<size_t>(b)]);
        swapped = true;
      }
    }
    if (!swapped) return true;
  }
  return false;
}

void DestroyAllSingletons() {
  SingletonRegistry& reg = Registry();
  if (reg.tearingDown) return;
  reg.tearingDown = true;
  if (!SortSingletonsByDependency(reg.singletons, reg.pairs)) {
    // The log may be among the singletons being sorted, so report on stderr.
    std::fputs("singletons: teardown dependencies form a cycle; destroying in the last order\n", stderr);
  }
  // Re-read on every step: a destructor may construct a singleton, which is appended.
  while (!reg.singletons.empty()) {
    SingletoneBase* first = reg.singletons.front();
    reg.singletons.erase(reg.singletons.begin());
    delete first;
  }
  reg.singletons.clear();
  reg.singletons.shrink_to_fit();
  reg.pairs.clear();
  reg.pairs.shrink_to_fit();
  reg.tearingDown = false;
}

std::vector<SingletoneBase*> RegisteredSingletons() { return Registry().singletons; }

bool SingletonsTearingDown() { return gRegistry != nullptr && gRegistry->tearingDown; }

}  // namespace base
