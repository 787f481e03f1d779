/*
 * Creates Direct3D 9 vertex and index buffers. Create stores the element size, count and dynamic
 * flag first, because CreateDeviceBuffer takes no arguments and works from those fields. It gets
 * the byte count, usage and pool from DeviceFor, which both buffer kinds share.
 */
#include "corvex/render/BufferDX9.h"

#include "corvex/render/RenderDX9.h"

namespace render {

template <class Impl, class DeviceBuffer>
d3d9::Device* BufferImplDX9<Impl, DeviceBuffer>::DeviceFor(uint32_t* bytes, uint32_t* usage, d3d9::Pool* pool) const {
  d3d9::Device* device = mRenderDX9 ? mRenderDX9->GetDevice() : nullptr;
  // The product is taken in 64 bits so that it cannot wrap; zero or anything above 0x7FFFFFFF
  // becomes 0 bytes, which the callers refuse. Direct3D 9 does not allow dynamic usage in the
  // managed pool, so mDynamic selects both together.
  const uint64_t size = static_cast<uint64_t>(this->mElementSize) * this->mCapacity;
  *bytes = (size == 0 || size > 0x7FFFFFFFu) ? 0 : static_cast<uint32_t>(size);
  *usage = d3d9::D3DUSAGE_WRITEONLY | (mDynamic ? d3d9::D3DUSAGE_DYNAMIC : 0);
  *pool = mDynamic ? d3d9::D3DPOOL_DEFAULT : d3d9::D3DPOOL_MANAGED;
  return device;
}

template class BufferImplDX9<VertexBufferImpl, d3d9::VertexBuffer>;
template class BufferImplDX9<IndexBufferImpl, d3d9::IndexBuffer>;

CXResultEnum VertexBufferImplDX9::CreateDeviceBuffer() {
  uint32_t bytes = 0;
  uint32_t usage = 0;
  d3d9::Pool pool = d3d9::D3DPOOL_MANAGED;
  d3d9::Device* device = DeviceFor(&bytes, &usage, &pool);
  if (device == nullptr || bytes == 0) return CX_FAIL;
  if (d3d9::Failed(device->CreateVertexBuffer(bytes, usage, mFVF, pool, &mBuffer))) {
    mBuffer = nullptr;
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum VertexBufferImplDX9::Create(const VertexFormat& format, uint32_t count, uint8_t dynamic) {
  // A second Create would overwrite the pointer to the existing device buffer and lose it.
  if (mBuffer) return CX_FAIL;
  mDynamic = dynamic;
  mCapacity = count;
  mElementSize = format.stride;
  mFormatId = format.id;
  mFVF = format.fvf;
  return CreateDeviceBuffer();
}

CXResultEnum IndexBufferImplDX9::CreateDeviceBuffer() {
  uint32_t bytes = 0;
  uint32_t usage = 0;
  d3d9::Pool pool = d3d9::D3DPOOL_MANAGED;
  d3d9::Device* device = DeviceFor(&bytes, &usage, &pool);
  if (device == nullptr || bytes == 0) return CX_FAIL;
  const d3d9::Format format = mElementSize == 4 ? d3d9::D3DFMT_INDEX32 : d3d9::D3DFMT_INDEX16;
  if (d3d9::Failed(device->CreateIndexBuffer(bytes, usage, format, pool, &mBuffer))) {
    mBuffer = nullptr;
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum IndexBufferImplDX9::Create(uint32_t elementSize, uint32_t count, uint8_t dynamic) {
  if (mBuffer) return CX_FAIL;
  mDynamic = dynamic;
  mCapacity = count;
  // Every size but 4 becomes 2, in step with the index format chosen in CreateDeviceBuffer.
  mElementSize = elementSize == 4 ? 4 : 2;
  return CreateDeviceBuffer();
}

}  // namespace render
