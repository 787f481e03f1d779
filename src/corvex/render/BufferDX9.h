#pragma once

#include "corvex/render/Buffer.h"
#include "platform/d3d9/D3D9.h"

namespace render {

class RenderDX9;

// What the vertex and index buffers of the device share: the device buffer, its whole-buffer
// discard lock, and its release and re-creation around a device reset (dynamic buffers only;
// managed ones survive a reset).
template <class Impl, class DeviceBuffer>
class BufferImplDX9 : public Impl {
 public:
  explicit BufferImplDX9(RenderDX9* render) : Impl(render), mRenderDX9(render) {}
  ~BufferImplDX9() override {
    if (mBuffer) {
      if (this->mLocked) mBuffer->Unlock();
      mBuffer->Release();
    }
  }

  CXResultEnum Lock() override {
    if (mBuffer == nullptr || this->mLocked) return CX_FAIL;
    void* data = nullptr;
    if (d3d9::Failed(mBuffer->Lock(0, 0, &data, d3d9::D3DLOCK_DISCARD))) return CX_FAIL;
    this->mLocked = 1;
    this->mMemory = static_cast<uint8_t*>(data);
    this->mUsed = 0;
    return CX_OK;
  }
  CXResultEnum Unlock() override {
    if (mBuffer == nullptr || !this->mLocked) return CX_FAIL;
    const bool failed = d3d9::Failed(mBuffer->Unlock());
    this->mLocked = 0;
    this->mMemory = nullptr;
    this->mUsed = 0;
    return failed ? CX_FAIL : CX_OK;
  }
  CXResultEnum Restore() override {
    if (!mDynamic || mBuffer) return CX_OK;
    return CreateDeviceBuffer();
  }
  CXResultEnum ReleaseDevice() override {
    if (mDynamic && mBuffer) {
      if (this->mLocked) Unlock();
      mBuffer->Release();
      mBuffer = nullptr;
    }
    return CX_OK;
  }
  bool IsNotReady() const override { return mBuffer == nullptr || !this->mLocked; }

  void DetachRender() override {
    Impl::DetachRender();
    mRenderDX9 = nullptr;
  }
  DeviceBuffer* GetD3DBuffer() const { return mBuffer; }

 protected:
  virtual CXResultEnum CreateDeviceBuffer() = 0;
  // The device, the byte size (0 when it is empty or too large) and the usage and pool of
  // this buffer; null device when the renderer is gone.
  d3d9::Device* DeviceFor(uint32_t* bytes, uint32_t* usage, d3d9::Pool* pool) const;

  RenderDX9* mRenderDX9;
  DeviceBuffer* mBuffer = nullptr;
  uint8_t mDynamic = 0;
};

class VertexBufferImplDX9 : public BufferImplDX9<VertexBufferImpl, d3d9::VertexBuffer> {
 public:
  using BufferImplDX9::BufferImplDX9;

  CXResultEnum Create(const VertexFormat& format, uint32_t count, uint8_t dynamic) override;
  uint32_t GetFVF() const { return mFVF; }

 private:
  CXResultEnum CreateDeviceBuffer() override;

  uint32_t mFVF = 0;
};

class IndexBufferImplDX9 : public BufferImplDX9<IndexBufferImpl, d3d9::IndexBuffer> {
 public:
  using BufferImplDX9::BufferImplDX9;

  CXResultEnum Create(uint32_t elementSize, uint32_t count, uint8_t dynamic) override;

 private:
  CXResultEnum CreateDeviceBuffer() override;
};

}  // namespace render
