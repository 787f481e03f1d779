#include "corvex/resource/ResourceHandle.h"

#include <utility>

#include "corvex/resource/ResourceManager.h"

namespace resource {

ResourceHandle::ResourceHandle(const ResourceHandle& other) : mResource(other.mResource), mCount(other.mCount) {
  if (mCount) ++*mCount;
}

ResourceHandle::ResourceHandle(ResourceHandle&& other) noexcept : mResource(other.mResource), mCount(other.mCount) {
  other.mResource = nullptr;
  other.mCount = nullptr;
}

ResourceHandle& ResourceHandle::operator=(const ResourceHandle& other) {
  ResourceHandle copy(other);
  Swap(copy);
  return *this;  // the copy releases what this handle held
}

ResourceHandle& ResourceHandle::operator=(ResourceHandle&& other) noexcept {
  ResourceHandle moved(std::move(other));
  Swap(moved);
  return *this;
}

ResourceHandle::~ResourceHandle() { Release(); }

void ResourceHandle::Swap(ResourceHandle& other) noexcept {
  std::swap(mResource, other.mResource);
  std::swap(mCount, other.mCount);
}

void ResourceHandle::Release() {
  Resource* resource = mResource;
  int* count = mCount;
  mResource = nullptr;
  mCount = nullptr;
  if (count == nullptr) return;
  if (--*count > 0) return;
  if (ResourceManager::IsAlive()) {
    resource->Release();  // deletes the resource and the count through its table
  } else {
    // The tables are gone; the count is ours now, the resource is left as it is.
    delete count;
  }
}

void ResourceHandle::SetUncounted(Resource* resource) {
  Release();
  mResource = resource;
}

}  // namespace resource
