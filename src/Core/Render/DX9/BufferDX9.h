/*
 * Declares the Direct3D 9 forms of the vertex and index buffers, each holding one device buffer
 * and a pointer to the renderer that supplies the device. Callers create, lock, fill and unlock
 * through the base interface, while drawing code can take the raw buffer.
 */
#pragma once

#include "Core/Render/Buffer.h"
#include "platform/d3d9/D3D9.h"

namespace render {

class RenderDX9;

class VertexBufferImplDX9 : public VertexBufferImpl {
 public:
  explicit VertexBufferImplDX9(RenderDX9* render);
  ~VertexBufferImplDX9() override;

  CXResultEnum Create(const VertexFormat& format, uint32_t count, uint8_t dynamic) override;
  CXResultEnum Lock() override;
  CXResultEnum Unlock() override;
  CXResultEnum Restore() override;
  CXResultEnum ReleaseDevice() override;
  // True also for a created buffer that is not locked: ready here means that its memory can be
  // written.
  bool IsNotReady() const override { return mBuffer == nullptr || !mLocked; }

  // After this CreateDeviceBuffer has no device and fails, though an existing buffer is still
  // released by the destructor.
  void DetachRender() override {
    VertexBufferImpl::DetachRender();
    mRenderDX9 = nullptr;
  }
  d3d9::VertexBuffer* GetD3DBuffer() const { return mBuffer; }
  uint32_t GetFVF() const { return mFVF; }

 private:
  CXResultEnum CreateDeviceBuffer();

  RenderDX9* mRenderDX9;
  // Owned reference; null before Create and between ReleaseDevice and Restore.
  d3d9::VertexBuffer* mBuffer = nullptr;
  uint8_t mDynamic = 0;
  // Kept from Create because Restore needs it again.
  uint32_t mFVF = 0;
};

class IndexBufferImplDX9 : public IndexBufferImpl {
 public:
  explicit IndexBufferImplDX9(RenderDX9* render);
  ~IndexBufferImplDX9() override;

  CXResultEnum Create(uint32_t elementSize, uint32_t count, uint8_t dynamic) override;
  CXResultEnum Lock() override;
  CXResultEnum Unlock() override;
  CXResultEnum Restore() override;
  CXResultEnum ReleaseDevice() override;
  bool IsNotReady() const override { return mBuffer == nullptr || !mLocked; }

  void DetachRender() override {
    IndexBufferImpl::DetachRender();
    mRenderDX9 = nullptr;
  }
  d3d9::IndexBuffer* GetD3DBuffer() const { return mBuffer; }

 private:
  CXResultEnum CreateDeviceBuffer();

  RenderDX9* mRenderDX9;
  d3d9::IndexBuffer* mBuffer = nullptr;
  uint8_t mDynamic = 0;
};

}  // namespace render
