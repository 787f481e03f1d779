#pragma once

namespace resource {

class Resource;

// Counted reference to a resource. The last release hands the resource back to the
// resource manager, which unloads and deletes it.
class ResourceHandle {
 public:
  ResourceHandle() = default;
  ResourceHandle(const ResourceHandle& other);
  ResourceHandle(ResourceHandle&& other) noexcept;
  // Takes the new reference before dropping the old one: self-assignment keeps the resource.
  ResourceHandle& operator=(const ResourceHandle& other);
  ResourceHandle& operator=(ResourceHandle&& other) noexcept;
  ~ResourceHandle();

  void Release();
  // Holds a resource that someone else owns (a built-in), without a count.
  void SetUncounted(Resource* resource);

  Resource* Get() const { return mResource; }
  template <class T>
  T* Get() const {
    return static_cast<T*>(mResource);
  }
  Resource* operator->() const { return mResource; }
  explicit operator bool() const { return mResource != nullptr; }
  int UseCount() const { return mCount ? *mCount : 0; }

 private:
  friend class ResourceManager;
  ResourceHandle(Resource* resource, int* count) : mResource(resource), mCount(count) {}
  void Swap(ResourceHandle& other) noexcept;

  Resource* mResource = nullptr;
  int* mCount = nullptr;
};

}  // namespace resource
