#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/OwnedList.h"
#include "corvex/foundation/Result.h"
#include "corvex/render/CommandBuffer.h"
#include "corvex/render/RenderState.h"
#include "corvex/render/VertexFormat.h"

namespace app {
class Window;
}
namespace resource {
class ResourceHandle;
}
namespace file {
class ImageContainer;
}
namespace base {
class ImageInfo;
}

namespace render {

class Texture;
class Image;
class RenderTarget;
class Shader;
class ShaderTextured;
class ShaderImpl;
class Buffer;
class VertexBufferImpl;
class IndexBufferImpl;
class BufferDoubleCacheBase;
template <typename T>
class IndexBuffer;
template <typename W>
class BufferDoubleCache;
template <typename T>
class VertexBuffer;

// The device-independent renderer. Nothing asked for during a frame touches the device:
// every device operation is recorded into the command buffer and replayed once at the end
// of the frame through the executors (Do*) of the back end. Only state differences are
// recorded, and draws that continue each other are merged.
class Render {
 public:
  Render();
  virtual ~Render();
  Render(const Render&) = delete;
  Render& operator=(const Render&) = delete;

  // Back-end operations (the base part of InitRender is called by the back end once its
  // device exists).
  virtual CXResultEnum InitRender(app::Window* window, const RenderInitParam& param);
  virtual CXResultEnum LostDevice() = 0;
  virtual CXResultEnum Reset(const RenderInitParam& param) = 0;
  virtual CXResultEnum BuildProjection(float width, float height, uint8_t ignored, math::Matrix4& out);
  virtual CXResultEnum CreateTexture(Texture** out) = 0;
  virtual CXResultEnum CreateShader(const std::string& vertexText, const std::string& pixelText, ShaderImpl** out) = 0;
  virtual CXResultEnum CreateGeomShader(ShaderImpl** out) = 0;
  virtual CXResultEnum CreateTexturedMultShader(ShaderImpl** out) = 0;
  virtual CXResultEnum CreateTexturedTintShader(ShaderImpl** out) = 0;
  virtual CXResultEnum CreateVertexBuffer(const VertexFormat& format, uint32_t count, uint8_t dynamic,
                                          VertexBufferImpl** out) = 0;
  virtual CXResultEnum CreateIndexBuffer(uint32_t elementSize, uint32_t count, uint8_t dynamic,
                                         IndexBufferImpl** out) = 0;
  virtual bool CheckDevice() = 0;

  // Executors of the replay.
  virtual CXResultEnum DoClear(uint32_t flags, const math::Point4& color, float z, uint32_t stencil) = 0;
  virtual CXResultEnum DoBeginScene() = 0;
  virtual CXResultEnum DoEndScene() = 0;
  virtual CXResultEnum DoPresent() = 0;
  virtual CXResultEnum DoSetRenderTarget(Texture* texture) = 0;
  virtual CXResultEnum DoSetShader(ShaderImpl* shader) = 0;
  virtual CXResultEnum DoSetVertexFormat(int32_t formatId) = 0;
  virtual CXResultEnum DoSetStream(VertexBufferImpl* buffer) = 0;
  virtual CXResultEnum DoSetIndices(IndexBufferImpl* buffer) = 0;
  virtual CXResultEnum DoSetBlendMode(int32_t mode) = 0;
  virtual CXResultEnum DoEnableScissor(uint8_t enable) = 0;
  virtual CXResultEnum DoSetScissorRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
  virtual CXResultEnum DoSetDepth(uint8_t enable, uint8_t write) = 0;
  // Whether the draws that follow may sample without filtering (GraphicsState::texelExact).
  virtual CXResultEnum DoSetTexelExact(uint8_t) { return CX_OK; }
  virtual CXResultEnum DoDrawPrimitive(int32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  virtual CXResultEnum DoDrawIndexedPrimitive(int32_t type, uint32_t elementSize, uint32_t startIndex,
                                              uint32_t primitiveCount, uint32_t minIndex, uint32_t vertexCount) = 0;

  // Design rectangle to device pixels with the requested state's scale and offset,
  // clamped to the target.
  virtual CXResultEnum ToScreenRect(float x, float y, float width, float height, uint32_t& outX, uint32_t& outY,
                                    uint32_t& outWidth, uint32_t& outHeight);

  // Frame: PrepareFrame (skip the frame when false), BeginScene, Clear, draws, EndScene,
  // Present, ExecuteCommands.
  bool PrepareFrame();
  CXResultEnum BeginScene();
  CXResultEnum Clear(uint32_t flags, const math::Point4& color, float z, uint32_t stencil);
  CXResultEnum EndScene();
  CXResultEnum Present();
  // Replays the frame and always rewinds the buffer. After a failed replay the renderer
  // forgets what it recorded, so the next frame records every state again.
  CXResultEnum ExecuteCommands();

  // Takes a drawing context's state as the requested state. The same object with force 0
  // is taken as unchanged.
  CXResultEnum SetState(const GraphicsState* state, uint8_t force);
  // Takes only the target, scale and offset (before a clear).
  CXResultEnum SetTargetState(const GraphicsState& state);
  // Forgets the last state object, so the next SetState compares every field.
  void ForgetLastState() { mLastState = nullptr; }
  // Forgets what was recorded: the next flush records the target and every state again
  // (after commands were dropped or a replay failed half way).
  void ForgetAppliedState();

  CXResultEnum DrawPrimitive(int32_t type, uint32_t startVertex, uint32_t primitiveCount);
  CXResultEnum DrawIndexedPrimitive(int32_t type, uint32_t startIndex, uint32_t primitiveCount, uint32_t minIndex,
                                    uint32_t vertexCount);

  // Built-in shaders, owned by the renderer (null before initialisation).
  Shader* GetGeomShader() const { return mGeomShader.get(); }
  ShaderTextured* GetTexturedMultShader() const { return mTexturedMultShader.get(); }
  ShaderTextured* GetTexturedTintShader() const { return mTexturedTintShader.get(); }
  // Make the handle hold a built-in shader without a count (the renderer keeps it).
  CXResultEnum GetGeomShader(resource::ResourceHandle& out) const;
  CXResultEnum GetTexturedMultShader(resource::ResourceHandle& out) const;
  CXResultEnum GetTexturedTintShader(resource::ResourceHandle& out) const;

  // An image of the texture resource of that name (a layer of the container when one is
  // given), loaded when needed; info receives the resource's image info.
  CXResultEnum LoadImage(const std::u16string& name, file::ImageContainer* container, Image** out,
                         base::ImageInfo* info);
  // A render-target image of that size; with buildProjection its own orthographic
  // projection. Zero sizes are refused.
  CXResultEnum CreateRenderTarget(uint32_t width, uint32_t height, RenderTarget** out, uint8_t buildProjection);

  // Caches: one per vertex format id (null where the format has none) and the index cache.
  BufferDoubleCacheBase* GetVertexCache(int32_t formatId) const;
  template <typename T>
  BufferDoubleCache<VertexBuffer<T>>* GetVertexCacheOf() const {
    return static_cast<BufferDoubleCache<VertexBuffer<T>>*>(GetVertexCache(VertexFormatId<T>::value));
  }
  BufferDoubleCache<IndexBuffer<unsigned short>>* GetIndexCache() const { return mIndexCache.get(); }

  // Registries of device objects (for device loss and reset); not owned.
  void RegisterBuffer(Buffer* buffer);
  void UnregisterBuffer(Buffer* buffer);
  void RegisterTexture(Texture* texture);
  void UnregisterTexture(Texture* texture);
  // An object that goes (a texture, a target's projection) is forgotten by every shader
  // variable that names it.
  void ForgetShaderValue(const void* object);
  void RegisterShaderImpl(ShaderImpl* shader);
  void UnregisterShaderImpl(ShaderImpl* shader);
  const std::vector<Buffer*>& GetBuffers() const { return mBuffers; }
  const std::vector<Texture*>& GetTextures() const { return mTextures; }
  const std::vector<ShaderImpl*>& GetShaderImpls() const { return mShaderImpls; }

  // Deletes the caches and the built-in shaders; the back end calls it first when destroyed.
  void ReleaseDeviceObjects();
  // Applied and requested state back to the default with the screen's scale and offset.
  void ResetState();

  bool IsInScene() const { return mInScene != 0; }
  math::Matrix4* GetProjection() { return &mProjection; }
  float GetScreenScaleX() const { return mScreenScaleX; }
  float GetScreenScaleY() const { return mScreenScaleY; }
  float GetScreenOffsetX() const { return mScreenOffsetX; }
  float GetScreenOffsetY() const { return mScreenOffsetY; }
  CommandBuffer& GetCommandBuffer() { return mCommands; }
  const GraphicsState& GetAppliedState() const { return mApplied; }
  const GraphicsState& GetRequestedState() const { return mRequested; }
  // Size of the current target in device pixels (back buffer size for null); the back end
  // answers, 0 meaning unknown (no clamping then).
  virtual void GetTargetSize(Texture* target, uint32_t& width, uint32_t& height) const;

  // Statistics of the last replay (benchmarks, tests).
  uint32_t GetLastDrawCalls() const { return mLastDrawCalls; }

  uint8_t mAnisotropicMin = 0;
  uint8_t mAnisotropicMag = 0;
  uint8_t mScissorOnTargetChange = 0;

 protected:
  CXResultEnum FlushRenderState();
  CXResultEnum FlushPendingDraw();
  CXResultEnum RecordTarget();
  // Ends caches a failed frame left begun.
  void EndOpenCaches();
  CXResultEnum Replay();

  GraphicsState mApplied;
  GraphicsState mRequested;
  uint8_t mStateDirty = 1;
  const GraphicsState* mLastState = nullptr;
  Texture* mRecordedTarget = nullptr;
  uint8_t mTargetKnown = 0;    // the recorded target is what the device has
  uint8_t mForceAll = 0;       // the next flush records every state
  uint8_t mDeviceInScene = 0;  // the replay began a device scene it has not ended
  CommandBuffer mCommands;
  uint8_t mInScene = 0;
  uint8_t mPendingIndexed = 0;
  int32_t mPendingType = PT_NONE;
  uint32_t mPendingStart = 0;
  uint32_t mPendingCount = 0;
  uint32_t mPendingMinIndex = 0;
  uint32_t mPendingVertexCount = 0;
  math::Matrix4 mProjection;
  float mScreenScaleX = 1.0f;
  float mScreenScaleY = 1.0f;
  float mScreenOffsetX = 0.0f;
  float mScreenOffsetY = 0.0f;
  std::unique_ptr<Shader> mGeomShader;
  std::unique_ptr<ShaderTextured> mTexturedMultShader;
  std::unique_ptr<ShaderTextured> mTexturedTintShader;
  base::OwnedList<BufferDoubleCacheBase> mVertexCaches;  // null for a format without a cache
  std::unique_ptr<BufferDoubleCache<IndexBuffer<unsigned short>>> mIndexCache;
  std::vector<Buffer*> mBuffers;
  std::vector<Texture*> mTextures;
  std::vector<ShaderImpl*> mShaderImpls;
  uint32_t mDrawCalls = 0;
  uint32_t mLastDrawCalls = 0;
};

}  // namespace render
