#pragma once
#include <map>
#include <string>
#include <vector>

#include "corvex/foundation/Singleton.h"
#include "corvex/resource/Resource.h"
#include "corvex/resource/ResourceHandle.h"

namespace resource {

class Destroyer {
 public:
  virtual ~Destroyer() = default;
};

template <class T>
struct ResourceEntry {
  T* resource;  // owned by the table
  int* count;   // owned by the table
};

template <class T>
using ResourceMap = std::map<std::u16string, ResourceEntry<T>>;

// Frees one table when the manager goes. Resources still held are left to their handles.
template <class T>
class MapDestroyer : public Destroyer {
 public:
  explicit MapDestroyer(ResourceMap<T>** slot) : mSlot(slot) {}
  ~MapDestroyer() override {
    (*mSlot)->clear();
    delete *mSlot;
    *mSlot = nullptr;
  }

 private:
  ResourceMap<T>** mSlot;
};

// One name-keyed table per resource type; names are exact (case-sensitive).
class ResourceManager : public base::Singletone<ResourceManager> {
 public:
  ResourceManager();
  ~ResourceManager() override;
  static ResourceManager* CreateInstance() { return Instance(); }
  // False before the manager is made and after it is destroyed at exit: late releases
  // then leave everything alone instead of reaching freed tables.
  static bool IsAlive();

  template <class T>
  ResourceMap<T>& GetMap() {
    ResourceMap<T>*& map = Slot<T>();
    if (map == nullptr) {
      map = new ResourceMap<T>();
      mDestroyers.push_back(new MapDestroyer<T>(&map));
    }
    return *map;
  }

  // A handle to the resource of that name, created (named, not loaded) on first request.
  // Empty when naming a new resource fails.
  template <class T>
  ResourceHandle Get(const std::u16string& name) {
    ResourceMap<T>& map = GetMap<T>();
    auto it = map.find(name);
    if (it != map.end()) {
      ++*it->second.count;
      return ResourceHandle(it->second.resource, it->second.count);
    }
    T* resource = new T();
    if (resource->SetName(name) != CX_OK) {
      delete resource;
      return ResourceHandle();
    }
    int* count = new int(0);
    map.emplace(name, ResourceEntry<T>{resource, count});
    ++*count;
    return ResourceHandle(resource, count);
  }

  // Unloads (when loaded), deletes and unregisters the resource. An unload error is
  // returned and the entry stays. A resource not in the table gives 0.
  template <class T>
  CXResultEnum Release(T* resource) {
    ResourceMap<T>& map = GetMap<T>();
    for (auto it = map.begin(); it != map.end(); ++it) {
      if (it->second.resource != resource) continue;
      if (resource->IsLoaded()) {
        const CXResultEnum r = resource->UnLoad();
        if (r != CX_OK) return r;
      }
      delete it->second.resource;
      delete it->second.count;
      map.erase(it);
      return CX_OK;
    }
    return CX_OK;
  }

  size_t GetDestroyerCount() const { return mDestroyers.size(); }

 private:
  template <class T>
  static ResourceMap<T>*& Slot() {
    static ResourceMap<T>* map = nullptr;
    return map;
  }

  std::vector<Destroyer*> mDestroyers;  // in the order the tables were made
};

// Base of a resource type kept in the manager's table of T.
template <class T>
class TypedResource : public Resource {
 public:
  CXResultEnum Release() override {
    if (!ResourceManager::IsAlive()) return CX_OK;
    return ResourceManager::Instance()->Release<T>(static_cast<T*>(this));
  }
};

}  // namespace resource
