#pragma once

#include <cstdint>

#include "corvex/render/Render.h"
#include "platform/d3d9/D3D9.h"

namespace render {

// A width-to-height ratio reduced by the greatest common divisor.
struct AspectRatio {
  AspectRatio(uint32_t width, uint32_t height);
  uint32_t numerator = 0;
  uint32_t denominator = 0;
};

// The renderer on the device layer: creates and checks the device, executes the replayed
// commands, notices a lost or unusable device and brings it back.
class RenderDX9 : public Render {
 public:
  RenderDX9();
  ~RenderDX9() override;

  // Lets the shader compiler build its tables on a worker while the window and device are
  // made, ahead of the first shader this renderer compiles. Call on the rendering thread.
  static void WarmUpShaderCompiler();
  // Lets the shader compiler free its tables once the shaders of start-up are compiled; a
  // later shader compiles as before, after building them again.
  static void ReleaseShaderCompiler();

  CXResultEnum InitRender(app::Window* window, const RenderInitParam& param) override;
  CXResultEnum LostDevice() override;
  CXResultEnum Reset(const RenderInitParam& param) override;
  CXResultEnum CreateTexture(Texture** out) override;
  CXResultEnum CreateShader(const std::string& vertexText, const std::string& pixelText, ShaderImpl** out) override;
  CXResultEnum CreateGeomShader(ShaderImpl** out) override;
  CXResultEnum CreateTexturedMultShader(ShaderImpl** out) override;
  CXResultEnum CreateTexturedTintShader(ShaderImpl** out) override;
  CXResultEnum CreateVertexBuffer(const VertexFormat& format, uint32_t count, uint8_t dynamic,
                                  VertexBufferImpl** out) override;
  CXResultEnum CreateIndexBuffer(uint32_t elementSize, uint32_t count, uint8_t dynamic, IndexBufferImpl** out) override;
  bool CheckDevice() override;

  CXResultEnum DoClear(uint32_t flags, const math::Point4& color, float z, uint32_t stencil) override;
  CXResultEnum DoBeginScene() override;
  CXResultEnum DoEndScene() override;
  CXResultEnum DoPresent() override;
  CXResultEnum DoSetRenderTarget(Texture* texture) override;
  CXResultEnum DoSetShader(ShaderImpl* shader) override;
  CXResultEnum DoSetVertexFormat(int32_t formatId) override;
  CXResultEnum DoSetStream(VertexBufferImpl* buffer) override;
  CXResultEnum DoSetIndices(IndexBufferImpl* buffer) override;
  CXResultEnum DoSetBlendMode(int32_t mode) override;
  CXResultEnum DoEnableScissor(uint8_t enable) override;
  CXResultEnum DoSetScissorRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
  CXResultEnum DoSetDepth(uint8_t enable, uint8_t write) override;
  CXResultEnum DoSetTexelExact(uint8_t on) override;
  CXResultEnum DoDrawPrimitive(int32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
  CXResultEnum DoDrawIndexedPrimitive(int32_t type, uint32_t elementSize, uint32_t startIndex, uint32_t primitiveCount,
                                      uint32_t minIndex, uint32_t vertexCount) override;
  void GetTargetSize(Texture* target, uint32_t& width, uint32_t& height) const override;

  CXResultEnum BuildPresentParameters();
  CXResultEnum SetDefaultStates();
  CXResultEnum InitDeviceState();
  CXResultEnum ResetDevice();

  d3d9::Device* GetDevice() const { return mDevice; }
  d3d9::Surface* GetBackBuffer() const { return mBackBuffer; }
  const d3d9::PresentParameters& GetPresentParameters() const { return mPresentParams; }
  bool IsLost() const { return mLost != 0; }

 protected:
  // The 100 ms waits of a lost or inactive device (tests count them instead).
  virtual void Sleep(uint32_t milliseconds);
  // The window can be drawn on: not minimised in a window, active in full screen.
  virtual bool IsWindowUsable() const;
  // The video card lacks the shader versions: the application shows why at exit.
  virtual void OnShaderSupportFailure();
  CXResultEnum PrepareBackBuffer();

  app::Window* mWindow = nullptr;
  d3d9::WindowHandle mWindowHandle = nullptr;
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  uint8_t mWindowed = 0;
  d3d9::Direct3D* mD3D = nullptr;
  d3d9::Device* mDevice = nullptr;
  d3d9::Surface* mBackBuffer = nullptr;
  d3d9::PresentParameters mPresentParams;
  d3d9::Viewport mViewport;
  uint8_t mLost = 0;
};

}  // namespace render
