/*
 * Ties a buffer's lifetime to the renderer's registry and hands out its locked memory front to
 * back by advancing mUsed.
 */
#include "corvex/render/Buffer.h"

#include "corvex/render/Render.h"

namespace render {

Buffer::Buffer(Render* render) : mRender(render) {
  if (mRender) mRender->RegisterBuffer(this);
}

Buffer::~Buffer() {
  if (mRender) mRender->UnregisterBuffer(this);
}

CXResultEnum Buffer::Allocate(uint32_t count, void** data, uint32_t* granted) {
  if (IsNotReady() || data == nullptr || granted == nullptr) return CX_FAIL;
  if (mUsed >= mCapacity) {
    *data = nullptr;
    *granted = 0;
    return CX_OK;
  }
  *data = mMemory + static_cast<size_t>(mUsed) * mElementSize;
  // With a capacity of 100 and 90 used, a request for 20 is granted 10.
  const uint32_t left = mCapacity - mUsed;
  *granted = count <= left ? count : left;
  mUsed += *granted;
  return CX_OK;
}

CXResultEnum BufferDoubleCacheBase::Begin() {
  if (mBegun) return CX_FAIL;
  mBegun = 1;
  return CX_OK;
}

}  // namespace render
