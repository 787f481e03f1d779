#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "corvex/foundation/Result.h"
#include "corvex/render/VertexFormat.h"

namespace render {

class Render;

// Base of the device vertex and index buffers. Registers itself with the renderer for
// device loss and reset.
class Buffer {
 public:
  explicit Buffer(Render* render);
  virtual ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Locks the whole buffer with a discarding lock; the used count restarts at 0.
  virtual CXResultEnum Lock() = 0;
  virtual CXResultEnum Unlock() = 0;
  // After a device reset: a dynamic buffer creates its device object again.
  virtual CXResultEnum Restore() = 0;
  // On device loss: a dynamic buffer releases its device object.
  virtual CXResultEnum ReleaseDevice() = 0;
  // True when there is no device buffer or it is not locked.
  virtual bool IsNotReady() const = 0;
  // The renderer goes first: forget it (the buffer can no longer make device objects).
  virtual void DetachRender() { mRender = nullptr; }

  // Hands out room for count elements of the locked memory: granted is count, or what was
  // left when that passes the capacity (0 and a null pointer when full).
  CXResultEnum Allocate(uint32_t count, void** data, uint32_t* granted);

  Render* GetRender() const { return mRender; }
  uint32_t GetElementSize() const { return mElementSize; }
  uint32_t GetCapacity() const { return mCapacity; }
  uint32_t GetUsed() const { return mUsed; }
  uint32_t GetFree() const { return mCapacity - mUsed; }
  bool IsLocked() const { return mLocked != 0; }

 protected:
  Render* mRender;
  uint32_t mElementSize = 0;
  uint32_t mCapacity = 0;
  uint8_t mLocked = 0;
  uint8_t* mMemory = nullptr;
  uint32_t mUsed = 0;
};

class VertexBufferImpl : public Buffer {
 public:
  using Buffer::Buffer;
  virtual CXResultEnum Create(const VertexFormat& format, uint32_t count, uint8_t dynamic) = 0;
  int32_t GetFormatId() const { return mFormatId; }
  uint32_t GetStride() const { return mElementSize; }

 protected:
  int32_t mFormatId = -1;
};

class IndexBufferImpl : public Buffer {
 public:
  using Buffer::Buffer;
  // elementSize 2 or 4.
  virtual CXResultEnum Create(uint32_t elementSize, uint32_t count, uint8_t dynamic) = 0;
};

// Typed wrappers: own one device buffer.
template <typename T>
class VertexBuffer {
 public:
  using Element = T;
  using Impl = VertexBufferImpl;
  VertexBuffer() = default;
  explicit VertexBuffer(VertexBufferImpl* impl) : mImpl(impl) {}
  ~VertexBuffer() { delete mImpl; }
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;

  // A dynamic device buffer of count vertices of T's format.
  CXResultEnum Create(Render* render, uint32_t count);
  VertexBufferImpl* GetImpl() const { return mImpl; }

 private:
  VertexBufferImpl* mImpl = nullptr;
};

template <typename T>
class IndexBuffer {
 public:
  using Element = T;
  using Impl = IndexBufferImpl;
  IndexBuffer() = default;
  explicit IndexBuffer(IndexBufferImpl* impl) : mImpl(impl) {}
  ~IndexBuffer() { delete mImpl; }
  IndexBuffer(const IndexBuffer&) = delete;
  IndexBuffer& operator=(const IndexBuffer&) = delete;

  CXResultEnum Create(Render* render, uint32_t count);
  IndexBufferImpl* GetImpl() const { return mImpl; }

 private:
  IndexBufferImpl* mImpl = nullptr;
};

// What a cache request hands out: first element within its buffer, count, and the buffer.
template <typename W>
struct BufferAllocation {
  uint32_t first = 0;
  uint32_t count = 0;
  W* buffer = nullptr;
};

class BufferDoubleCacheBase {
 public:
  explicit BufferDoubleCacheBase(Render* render) : mRender(render) {}
  virtual ~BufferDoubleCacheBase() = default;
  BufferDoubleCacheBase(const BufferDoubleCacheBase&) = delete;
  BufferDoubleCacheBase& operator=(const BufferDoubleCacheBase&) = delete;

  // 1 when begun already.
  virtual CXResultEnum Begin();
  // Unlocks every locked buffer; 1 when not begun or an unlock failed.
  virtual CXResultEnum End() = 0;
  bool IsBegun() const { return mBegun != 0; }

 protected:
  Render* mRender;
  uint8_t mBegun = 0;
};

// Hands out room in a main buffer and in extra buffers made when a scene needs more;
// each buffer is locked at its first use in a scene and unlocked at the end.
template <typename W>
class BufferDoubleCache : public BufferDoubleCacheBase {
 public:
  using Element = typename W::Element;
  using Allocation = BufferAllocation<W>;

  explicit BufferDoubleCache(Render* render) : BufferDoubleCacheBase(render) {}
  ~BufferDoubleCache() override {
    for (W* w : mExtra) delete w;
  }

  // Creates the main buffer (0 = the default sizes).
  CXResultEnum Init(uint32_t cacheSize, uint32_t chunkSize);
  CXResultEnum Begin() override;
  CXResultEnum End() override;
  // count elements: out data and the allocation; 1 outside a scene or when no buffer can
  // hold them.
  CXResultEnum Request(uint32_t count, Element** data, Allocation* allocation);

  W& GetMainBuffer() { return mMain; }
  uint32_t GetChunkSize() const { return mChunkSize; }
  size_t GetExtraCount() const { return mExtra.size(); }
  W* GetExtra(size_t i) const { return mExtra[i]; }

  static uint32_t DefaultCacheSize();
  static uint32_t DefaultChunkSize();

 private:
  CXResultEnum Take(W& w, uint32_t count, Element** data, Allocation* allocation);

  void ForgetHints() { mHint.fill(0); }

  W mMain;
  uint32_t mChunkSize = 0;
  std::vector<W*> mExtra;
  // Where the search of the extra buffers starts for a request of n elements (n up to
  // kHinted): every extra buffer before mHint[n] had fewer than n free this scene. Within a
  // scene the free counts only shrink, so a frame of thousands of same-sized requests over
  // hundreds of extra buffers does not scan them all each time; the buffer found is the one
  // the scan from the first would find.
  static constexpr uint32_t kHinted = 64;
  std::array<uint32_t, kHinted + 1> mHint{};
};

// The 16-bit index cache of the renderer.
using IndexCache = BufferDoubleCache<IndexBuffer<unsigned short>>;
template <typename T>
using VertexCache = BufferDoubleCache<VertexBuffer<T>>;

template <typename T>
class BufferDoubleCacheCreatorConcrete : public BufferDoubleCacheCreator {
 public:
  BufferDoubleCacheBase* CreateCache(Render* render, uint32_t cacheSize, uint32_t chunkSize) override;
};

}  // namespace render

#include "corvex/render/BufferCache.inl"
