/*
 * Creates, locks and releases the Direct3D 9 vertex and index buffers behind the engine's buffer
 * classes. Create stores the description and CreateDeviceBuffer turns it into a device object;
 * Lock then exposes the memory through mMemory until Unlock. Around a device reset, ReleaseDevice
 * drops the dynamic buffers and Restore makes them again from the stored description, without
 * their contents. Both classes share the two lock templates, which work directly on the members
 * passed by reference.
 */
#include "Core/Render/DX9/BufferDX9.h"

#include "Core/Render/DX9/RenderDX9.h"

namespace render {
namespace {

// Refuses a nested lock, so every successful call needs one UnlockWhole before the next. The
// members change only after the device call succeeds; a failed lock leaves them as they were.
template <typename B>
CXResultEnum LockWhole(B* buffer, uint8_t& locked, uint8_t*& memory, uint32_t& used) {
  if (buffer == nullptr || locked) return CX_FAIL;
  void* data = nullptr;
  // Offset 0 with size 0 asks Direct3D for the entire buffer.
  if (d3d9::Failed(buffer->Lock(0, 0, &data, d3d9::D3DLOCK_DISCARD))) return CX_FAIL;
  locked = 1;
  memory = static_cast<uint8_t*>(data);
  used = 0;
  return CX_OK;
}

// The result of the device call is kept until the end, because the lock state is cleared even when
// that call fails: the pointer must not be used afterwards either way.
template <typename B>
CXResultEnum UnlockWhole(B* buffer, uint8_t& locked, uint8_t*& memory, uint32_t& used) {
  if (buffer == nullptr || !locked) return CX_FAIL;
  const bool failed = d3d9::Failed(buffer->Unlock());
  locked = 0;
  memory = nullptr;
  used = 0;
  return failed ? CX_FAIL : CX_OK;
}

}  // namespace

VertexBufferImplDX9::VertexBufferImplDX9(RenderDX9* render) : VertexBufferImpl(render), mRenderDX9(render) {}

VertexBufferImplDX9::~VertexBufferImplDX9() {
  if (mBuffer) {
    if (mLocked) mBuffer->Unlock();
    mBuffer->Release();
  }
}

CXResultEnum VertexBufferImplDX9::CreateDeviceBuffer() {
  d3d9::Device* device = mRenderDX9 ? mRenderDX9->GetDevice() : nullptr;
  if (device == nullptr) return CX_FAIL;
  // The product is taken in 64 bits so that it cannot wrap: a stride of 32 with 134217728 vertices
  // gives 4294967296, which is refused here, where 32 bits would give 0.
  const uint64_t bytes = static_cast<uint64_t>(mElementSize) * mCapacity;
  if (bytes == 0 || bytes > 0x7FFFFFFFu) return CX_FAIL;
  const uint32_t usage = d3d9::D3DUSAGE_WRITEONLY | (mDynamic ? d3d9::D3DUSAGE_DYNAMIC : 0);
  // Direct3D 9 does not allow dynamic usage in the managed pool, so dynamic buffers go to the
  // default pool and have to be released before a device reset.
  const d3d9::Pool pool = mDynamic ? d3d9::D3DPOOL_DEFAULT : d3d9::D3DPOOL_MANAGED;
  if (d3d9::Failed(device->CreateVertexBuffer(static_cast<uint32_t>(bytes), usage, mFVF, pool, &mBuffer))) {
    mBuffer = nullptr;
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum VertexBufferImplDX9::Create(const VertexFormat& format, uint32_t count, uint8_t dynamic) {
  // A live buffer is not replaced; the call fails before the stored description is touched.
  if (mBuffer) return CX_FAIL;
  mDynamic = dynamic;
  mCapacity = count;
  mElementSize = format.stride;
  mFormatId = format.id;
  mFVF = format.fvf;
  return CreateDeviceBuffer();
}

CXResultEnum VertexBufferImplDX9::Lock() { return LockWhole(mBuffer, mLocked, mMemory, mUsed); }
CXResultEnum VertexBufferImplDX9::Unlock() { return UnlockWhole(mBuffer, mLocked, mMemory, mUsed); }

CXResultEnum VertexBufferImplDX9::Restore() {
  // Static buffers are managed by the runtime and survive a reset, and a buffer that still exists
  // needs nothing, so both count as success.
  if (!mDynamic || mBuffer) return CX_OK;
  return CreateDeviceBuffer();
}

CXResultEnum VertexBufferImplDX9::ReleaseDevice() {
  if (mDynamic && mBuffer) {
    // Goes through the member Unlock so that mLocked and mMemory are cleared before the buffer
    // they refer to is gone.
    if (mLocked) Unlock();
    mBuffer->Release();
    mBuffer = nullptr;
  }
  return CX_OK;
}

IndexBufferImplDX9::IndexBufferImplDX9(RenderDX9* render) : IndexBufferImpl(render), mRenderDX9(render) {}

IndexBufferImplDX9::~IndexBufferImplDX9() {
  if (mBuffer) {
    if (mLocked) mBuffer->Unlock();
    mBuffer->Release();
  }
}

CXResultEnum IndexBufferImplDX9::CreateDeviceBuffer() {
  d3d9::Device* device = mRenderDX9 ? mRenderDX9->GetDevice() : nullptr;
  if (device == nullptr) return CX_FAIL;
  const uint64_t bytes = static_cast<uint64_t>(mElementSize) * mCapacity;
  if (bytes == 0 || bytes > 0x7FFFFFFFu) return CX_FAIL;
  const uint32_t usage = d3d9::D3DUSAGE_WRITEONLY | (mDynamic ? d3d9::D3DUSAGE_DYNAMIC : 0);
  const d3d9::Pool pool = mDynamic ? d3d9::D3DPOOL_DEFAULT : d3d9::D3DPOOL_MANAGED;
  // Must agree with the element size used for the byte count above.
  const d3d9::Format format = mElementSize == 4 ? d3d9::D3DFMT_INDEX32 : d3d9::D3DFMT_INDEX16;
  if (d3d9::Failed(device->CreateIndexBuffer(static_cast<uint32_t>(bytes), usage, format, pool, &mBuffer))) {
    mBuffer = nullptr;
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum IndexBufferImplDX9::Create(uint32_t elementSize, uint32_t count, uint8_t dynamic) {
  if (mBuffer) return CX_FAIL;
  mDynamic = dynamic;
  mCapacity = count;
  // Anything other than 4 becomes 2, so a request for 1-byte indices gets 16-bit ones.
  mElementSize = elementSize == 4 ? 4 : 2;
  return CreateDeviceBuffer();
}

CXResultEnum IndexBufferImplDX9::Lock() { return LockWhole(mBuffer, mLocked, mMemory, mUsed); }
CXResultEnum IndexBufferImplDX9::Unlock() { return UnlockWhole(mBuffer, mLocked, mMemory, mUsed); }

CXResultEnum IndexBufferImplDX9::Restore() {
  if (!mDynamic || mBuffer) return CX_OK;
  return CreateDeviceBuffer();
}

CXResultEnum IndexBufferImplDX9::ReleaseDevice() {
  if (mDynamic && mBuffer) {
    if (mLocked) Unlock();
    mBuffer->Release();
    mBuffer = nullptr;
  }
  return CX_OK;
}

}  // namespace render
