#pragma once
// Template parts of Buffer.h.

#include "corvex/render/Render.h"

namespace render {

template <typename T>
CXResultEnum VertexBuffer<T>::Create(Render* render, uint32_t count) {
  if (mImpl != nullptr || render == nullptr) return CX_FAIL;
  return render->CreateVertexBuffer(GetVertexFormatOf<T>(), count, 1, &mImpl);
}

template <typename T>
CXResultEnum IndexBuffer<T>::Create(Render* render, uint32_t count) {
  if (mImpl != nullptr || render == nullptr) return CX_FAIL;
  return render->CreateIndexBuffer(sizeof(T), count, 1, &mImpl);
}

namespace detail {
template <typename W>
struct CacheDefaults;
template <typename T>
struct CacheDefaults<VertexBuffer<T>> {
  static uint32_t CacheSize() { return GetVertexFormatOf<T>().cacheSize; }
  static uint32_t ChunkSize() { return GetVertexFormatOf<T>().chunkSize; }
  // 16-bit indices address at most 65536 vertices of one buffer.
  static constexpr uint32_t kMaxElements = 65536;
};
template <typename T>
struct CacheDefaults<IndexBuffer<T>> {
  static uint32_t CacheSize() { return 10240; }
  static uint32_t ChunkSize() { return 1024; }
  static constexpr uint32_t kMaxElements = 0x10000000u / sizeof(T);
};
}  // namespace detail

template <typename W>
uint32_t BufferDoubleCache<W>::DefaultCacheSize() {
  return detail::CacheDefaults<W>::CacheSize();
}
template <typename W>
uint32_t BufferDoubleCache<W>::DefaultChunkSize() {
  return detail::CacheDefaults<W>::ChunkSize();
}

template <typename W>
CXResultEnum BufferDoubleCache<W>::Init(uint32_t cacheSize, uint32_t chunkSize) {
  if (cacheSize == 0) cacheSize = DefaultCacheSize();
  if (chunkSize == 0) chunkSize = DefaultChunkSize();
  mChunkSize = chunkSize;
  return mMain.Create(mRender, cacheSize);
}

template <typename W>
CXResultEnum BufferDoubleCache<W>::Begin() {
  ForgetHints();
  return BufferDoubleCacheBase::Begin();
}

template <typename W>
CXResultEnum BufferDoubleCache<W>::End() {
  ForgetHints();
  CXResultEnum result = CX_OK;
  auto unlock = [&](W& w) {
    if (w.GetImpl() != nullptr && w.GetImpl()->IsLocked() && w.GetImpl()->Unlock() != CX_OK) result = CX_FAIL;
  };
  unlock(mMain);
  for (W* w : mExtra) unlock(*w);
  if (!mBegun) return CX_FAIL;
  mBegun = 0;
  return result;
}

template <typename W>
CXResultEnum BufferDoubleCache<W>::Take(W& w, uint32_t count, Element** data, Allocation* allocation) {
  auto* impl = w.GetImpl();
  if (!impl->IsLocked() && impl->Lock() != CX_OK) return CX_FAIL;
  Allocation record;
  record.first = impl->GetUsed();
  record.count = count;
  record.buffer = &w;
  void* memory = nullptr;
  uint32_t granted = 0;
  if (impl->Allocate(count, &memory, &granted) != CX_OK) return CX_FAIL;
  if (granted != count) return CX_FAIL;
  *data = static_cast<Element*>(memory);
  if (allocation != nullptr) *allocation = record;
  return CX_OK;
}

template <typename W>
CXResultEnum BufferDoubleCache<W>::Request(uint32_t count, Element** data, Allocation* allocation) {
  if (!mBegun || data == nullptr || count == 0) return CX_FAIL;
  if (mMain.GetImpl() != nullptr && mMain.GetImpl()->GetFree() >= count) return Take(mMain, count, data, allocation);
  // A count past the hinted ones starts where the largest hinted count does: the buffers
  // before that have less room than it, so less than this count too.
  const uint32_t hinted = count < kHinted ? count : kHinted;
  for (size_t i = mHint[hinted]; i < mExtra.size(); ++i) {
    W* w = mExtra[i];
    if (w->GetImpl() != nullptr && w->GetImpl()->GetFree() >= count) {
      if (count <= kHinted) mHint[count] = static_cast<uint32_t>(i);
      return Take(*w, count, data, allocation);
    }
  }
  // A new extra buffer holds at least the request, so long runs are never dropped.
  uint32_t size = count > mChunkSize ? count : mChunkSize;
  if (size > detail::CacheDefaults<W>::kMaxElements) return CX_FAIL;
  W* fresh = new W();
  CXResultEnum created = fresh->Create(mRender, size);
  if (created != CX_OK) {
    delete fresh;
    return created;
  }
  mExtra.push_back(fresh);
  if (count <= kHinted) mHint[count] = static_cast<uint32_t>(mExtra.size() - 1);
  return Take(*fresh, count, data, allocation);
}

template <typename T>
BufferDoubleCacheBase* BufferDoubleCacheCreatorConcrete<T>::CreateCache(Render* render, uint32_t cacheSize,
                                                                        uint32_t chunkSize) {
  auto* cache = new BufferDoubleCache<VertexBuffer<T>>(render);
  if (cache->Init(cacheSize, chunkSize) != CX_OK) {
    delete cache;
    return nullptr;
  }
  return cache;
}

}  // namespace render
