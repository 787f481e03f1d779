/*
 * Drives a Direct3D 9 device for the engine: it creates the device, carries out each Do... call as
 * one or a few device calls, and recovers the device after a loss. InitRender builds the present
 * parameters, creates the device, checks its capabilities, then prepares the back buffer and
 * default states. CheckDevice is the gate before drawing and steers recovery through LostDevice
 * and ResetDevice, with mLost remembering that objects are released. Buffers, textures and shaders
 * sit in lists which the loss, reset and destructor paths walk. LostDevice has to precede a reset,
 * because Direct3D 9 refuses one while default-pool resources are held.
 */
#include "corvex/render/RenderDX9.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <thread>

#include "corvex/app/Application.h"
#include "corvex/app/Window.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/render/BufferDX9.h"
#include "corvex/render/BuiltinShaders.h"
#include "corvex/render/Shader.h"
#include "corvex/render/ShaderImplDX9.h"
#include "corvex/render/TextureDX9.h"
#include "platform/d3dx9/D3DX9.h"
#include "platform/win32/Window.h"

namespace render {
namespace {

// Reduces a device result to pass or fail. Code that needs the exact reason, such as CheckDevice,
// ResetDevice and DoPresent, keeps the HRESULT itself.
inline CXResultEnum Check(d3d9::HRESULT hr) { return d3d9::Failed(hr) ? CX_FAIL : CX_OK; }

// PT_TRIANGLELIST has no case of its own: it reaches the default, as does every value outside the
// listed ones, PT_NONE included.
d3d9::PrimitiveType MapPrimitive(int32_t type) {
  switch (type) {
    case PT_POINTLIST:
      return d3d9::D3DPT_POINTLIST;
    case PT_LINELIST:
      return d3d9::D3DPT_LINELIST;
    case PT_LINESTRIP:
      return d3d9::D3DPT_LINESTRIP;
    case PT_TRIANGLESTRIP:
      return d3d9::D3DPT_TRIANGLESTRIP;
    case PT_TRIANGLEFAN:
      return d3d9::D3DPT_TRIANGLEFAN;
    default:
      return d3d9::D3DPT_TRIANGLELIST;
  }
}

// (integer part of c * 255) & 0xFF, safe for any float.
uint32_t Channel(float c) {
  // Truncates rather than rounds, and wraps rather than saturates: 0.5 gives 127.5 and so 127, 1.0
  // gives 255, but 2.0 gives 510, whose low byte is 254.
  const float v = c * 255.0f;
  // The test is written negated so that NaN, which fails every comparison, also returns 0. The
  // bounds keep the conversion to an integer defined for huge values and infinities.
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xFFu;
}

}  // namespace

// 1920 by 1080 has the divisor 120 and becomes 16 to 9. The divisor is 0 only when both sizes are
// 0; the values are then kept, which avoids dividing by zero.
AspectRatio::AspectRatio(uint32_t width, uint32_t height) {
  const uint32_t g = std::gcd(width, height);
  numerator = g ? width / g : width;
  denominator = g ? height / g : height;
}

// Direct3D 9 resets the scissor rectangle to the whole surface on each SetRenderTarget, so a
// rectangle set earlier does not survive a change of target. The flag is inherited from Render.
RenderDX9::RenderDX9() { mScissorOnTargetChange = 1; }

void RenderDX9::WarmUpShaderCompiler() { d3dx9::WarmUpCompiler(); }

void RenderDX9::ReleaseShaderCompiler() { d3dx9::ReleaseCompilerTables(); }

RenderDX9::~RenderDX9() {
  ReleaseDeviceObjects();
  // Device objects that others own may outlive the renderer: they must not call back.
  for (Buffer* b : mBuffers) b->DetachRender();
  for (Texture* t : mTextures) t->DetachRender();
  for (ShaderImpl* s : mShaderImpls) s->DetachRender();
  mBuffers.clear();
  mTextures.clear();
  mShaderImpls.clear();
  // Released in the reverse of the order they were obtained. Any of the three may be null, since
  // InitRender can stop part way and LostDevice clears the back buffer.
  if (mBackBuffer) mBackBuffer->Release();
  if (mDevice) mDevice->Release();
  if (mD3D) mD3D->Release();
}

// The order matters: the Direct3D object supplies the display mode for the present parameters,
// these create the device, and the capabilities choose the default filters. A failure returns at
// once and leaves what was already created to the destructor. The base class initialises last, so
// it runs only with a device that passed every check.
CXResultEnum RenderDX9::InitRender(app::Window* window, const RenderInitParam& param) {
  mWindow = window;
  mWindowHandle = window ? win32::GetNativeWindow(window->GetHandle()) : nullptr;
  mWidth = param.width;
  mHeight = param.height;
  mWindowed = param.windowed;
  mD3D = d3d9::Direct3DCreate9(d3d9::D3D_SDK_VERSION);
  if (mD3D == nullptr) return CX_FAIL;
  if (BuildPresentParameters() != CX_OK) return CX_FAIL;
  // Hardware vertex processing is tried first, and software processing is the fallback for a card
  // without it. Both attempts ask for a multithreaded device, which makes Direct3D guard its calls
  // with a lock.
  if (d3d9::Failed(mD3D->CreateDevice(d3d9::D3DADAPTER_DEFAULT, d3d9::D3DDEVTYPE_HAL, mWindowHandle,
                                      d3d9::D3DCREATE_HARDWARE_VERTEXPROCESSING | d3d9::D3DCREATE_MULTITHREADED,
                                      &mPresentParams, &mDevice))) {
    // Cleared so that a failed creation leaves null, the value that CheckDevice, ResetDevice and
    // the destructor test for.
    mDevice = nullptr;
    if (d3d9::Failed(mD3D->CreateDevice(d3d9::D3DADAPTER_DEFAULT, d3d9::D3DDEVTYPE_HAL, mWindowHandle,
                                        d3d9::D3DCREATE_SOFTWARE_VERTEXPROCESSING | d3d9::D3DCREATE_MULTITHREADED,
                                        &mPresentParams, &mDevice))) {
      mDevice = nullptr;
      return CX_FAIL;
    }
  }
  d3d9::Caps caps;
  if (d3d9::Failed(mD3D->GetDeviceCaps(d3d9::D3DADAPTER_DEFAULT, d3d9::D3DDEVTYPE_HAL, &caps))) return CX_FAIL;
  CX_LOG(u"Max texture Width: %d\n") << static_cast<int>(caps.MaxTextureWidth);
  CX_LOG(u"Max texture Height: %d\n") << static_cast<int>(caps.MaxTextureHeight);
  // A picture this device cannot hold is refused before it is decoded.
  file::SetLargestPicture(static_cast<int32_t>(std::min<uint32_t>(caps.MaxTextureWidth, INT32_MAX)),
                          static_cast<int32_t>(std::min<uint32_t>(caps.MaxTextureHeight, INT32_MAX)));
  // 0xFFFF is the highest vertex a 16-bit index can name, so a device that cannot reach it is
  // refused.
  if (caps.MaxVertexIndex < 0xFFFF) return CX_FAIL;
  // Of the capability checks, this one alone also tells the application, through
  // OnShaderSupportFailure; the others just fail the initialisation.
  if (caps.VertexShaderVersion < d3d9::VertexShaderVersion(1, 1) ||
      caps.PixelShaderVersion < d3d9::PixelShaderVersion(2, 0)) {
    OnShaderSupportFailure();
    return CX_FAIL;
  }
  // Minification and magnification are tested apart because a card may offer anisotropic filtering
  // for only one. Both flags must be set before SetDefaultStates, which reads them, and
  // DoSetTexelExact uses them again later.
  mAnisotropicMin = (caps.TextureFilterCaps & d3d9::D3DPTFILTERCAPS_MINFANISOTROPIC) ? 1 : 0;
  mAnisotropicMag = (caps.TextureFilterCaps & d3d9::D3DPTFILTERCAPS_MAGFANISOTROPIC) ? 1 : 0;
  if (!(caps.RasterCaps & d3d9::D3DPRASTERCAPS_SCISSORTEST)) return CX_FAIL;
  if (PrepareBackBuffer() != CX_OK) return CX_FAIL;
  if (SetDefaultStates() != CX_OK) return CX_FAIL;
  return Render::InitRender(window, param);
}

void RenderDX9::OnShaderSupportFailure() {
  app::Application* application = app::Application::Instance();
  if (application == nullptr) return;
  // The failure is recorded before Stop, so it is already in place when the application begins to
  // shut down.
  application->SetDeviceFailure(true);
  application->Stop();
}

// Call this only while render target 0 is the back buffer, as it is right after device creation or
// a reset. With a texture bound, mBackBuffer would take that texture's surface instead.
// GetRenderTarget adds a reference, which is why the previous one is released first and the new
// one is given up in LostDevice.
CXResultEnum RenderDX9::PrepareBackBuffer() {
  if (mBackBuffer) mBackBuffer->Release();
  mBackBuffer = nullptr;
  if (d3d9::Failed(mDevice->GetRenderTarget(0, &mBackBuffer))) {
    mBackBuffer = nullptr;
    return CX_FAIL;
  }
  mViewport = d3d9::Viewport();
  mViewport.Width = mWidth;
  mViewport.Height = mHeight;
  mViewport.MinZ = 0.0f;
  mViewport.MaxZ = 1.0f;
  if (d3d9::Failed(mDevice->SetViewport(&mViewport))) return CX_FAIL;
  // Opaque black and the farthest depth, presented at once so that the window shows black until
  // the first frame. Clearing depth relies on the automatic depth buffer requested in
  // BuildPresentParameters.
  if (d3d9::Failed(mDevice->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET | d3d9::D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0)))
    return CX_FAIL;
  return Check(mDevice->Present(nullptr, nullptr, nullptr, nullptr));
}

// Uses the current mWidth, mHeight and mWindowed, so they must be set beforehand. When the display
// mode cannot be read, mPresentParams keeps its previous contents.
CXResultEnum RenderDX9::BuildPresentParameters() {
  d3d9::DisplayMode mode;
  if (mD3D == nullptr || d3d9::Failed(mD3D->GetAdapterDisplayMode(d3d9::D3DADAPTER_DEFAULT, &mode))) return CX_FAIL;
  d3d9::PresentParameters& p = mPresentParams;
  p = d3d9::PresentParameters();
  p.BackBufferWidth = mWidth;
  p.BackBufferHeight = mHeight;
  // A window takes over the desktop's format, while full screen sets its own mode and uses a fixed
  // 32-bit format.
  p.BackBufferFormat = mWindowed ? mode.Format : d3d9::D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.MultiSampleType = d3d9::D3DMULTISAMPLE_NONE;
  p.SwapEffect = mWindowed ? d3d9::D3DSWAPEFFECT_DISCARD : d3d9::D3DSWAPEFFECT_FLIP;
  p.hDeviceWindow = mWindowHandle;
  p.Windowed = mWindowed ? 1 : 0;
  p.EnableAutoDepthStencil = 1;
  // 24 bits of depth and 8 of stencil, so the stencil clear in DoClear has a buffer to act on.
  p.AutoDepthStencilFormat = d3d9::D3DFMT_D24S8;
  p.Flags = 0;
  p.FullScreen_RefreshRateInHz = 0;
  // Present does not wait for the vertical retrace, so it does not limit the frame rate.
  p.PresentationInterval = d3d9::D3DPRESENT_INTERVAL_IMMEDIATE;
  return CX_OK;
}

// A device reset puts every state back to Direct3D's defaults, so this runs after each reset as
// well as after creation. Alpha has its own blend factors, one and one: with blending on, source
// alpha 0.25 over 0.5 stores 0.75, whatever colour factors DoSetBlendMode picks. Depth testing
// starts disabled until DoSetDepth enables it.
CXResultEnum RenderDX9::SetDefaultStates() {
  if (mDevice == nullptr) return CX_FAIL;
  d3d9::Device* d = mDevice;
  using namespace d3d9;
  // Stops at the first call that fails.
  const bool ok =
      Succeeded(d->SetSamplerState(0, D3DSAMP_MINFILTER, mAnisotropicMin ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR)) &&
      Succeeded(d->SetSamplerState(0, D3DSAMP_MAGFILTER, mAnisotropicMag ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR)) &&
      Succeeded(d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR)) &&
      Succeeded(d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP)) &&
      Succeeded(d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP)) &&
      Succeeded(d->SetRenderState(D3DRS_COLORVERTEX, 0)) &&
      Succeeded(d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1)) &&
      Succeeded(d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2)) &&
      Succeeded(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW)) &&
      Succeeded(d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 1)) &&
      Succeeded(d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE)) &&
      Succeeded(d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE)) &&
      Succeeded(d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
  return ok ? CX_OK : CX_FAIL;
}

CXResultEnum RenderDX9::InitDeviceState() {
  CX_LOG(u"RenderDX9::InitDeviceState()\n");
  CXResultEnum r = PrepareBackBuffer();
  if (r == CX_OK) r = SetDefaultStates();
  // These two calls run even when a step above failed; r still carries that failure to the caller.
  ResetState();
  ForgetLastState();
  return r;
}

void RenderDX9::Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool RenderDX9::IsWindowUsable() const {
  // Without a window there is nothing to ask, so CheckDevice goes on to the device's own status.
  if (mWindow == nullptr) return true;
  if (mWindowed) return !mWindow->IsMinimized();
  return mWindow->IsActive() && !mWindow->IsMinimized();
}

// Returns true only when drawing may go ahead. mLost is set once the device objects are released
// and cleared after a successful ResetDevice, so repeated calls during one loss release them only
// once. LostDevice and ResetDevice do not touch mLost themselves.
bool RenderDX9::CheckDevice() {
  if (mDevice == nullptr) return false;
  if (!IsWindowUsable()) {
    // A minimised window only skips drawing: the device objects stay and nothing waits here.
    if (mWindowed) return false;
    // An inactive full screen gives up its objects on the first call; later calls pause so that
    // the loop does not spin.
    if (!mLost) {
      LostDevice();
      mLost = 1;
    } else {
      Sleep(100);
    }
    return false;
  }
  const d3d9::HRESULT hr = mDevice->TestCooperativeLevel();
  // A device in this state cannot be reset yet, so the call waits and leaves it to a later one to
  // see whether the status has changed.
  if (hr == d3d9::D3DERR_DEVICELOST) {
    if (!mLost) {
      LostDevice();
      mLost = 1;
    }
    Sleep(100);
    return false;
  }
  if (hr == d3d9::D3DERR_DEVICENOTRESET) {
    // Objects must be released before a reset, even when the loss was never reported.
    if (!mLost) {
      LostDevice();
      mLost = 1;
    }
    // Returns false even after a successful reset, so drawing resumes on the next call, once the
    // device reports D3D_OK. After a failed reset mLost stays 1 and the next call tries again
    // without releasing twice.
    if (ResetDevice() == CX_OK) mLost = 0;
    return false;
  }
  if (hr == d3d9::D3D_OK) {
    if (!mLost) return true;
    // Back from an inactive full screen: the released objects come back before drawing.
    if (ResetDevice() != CX_OK) return false;
    mLost = 0;
    return true;
  }
  // Any other status, such as an internal driver error, skips drawing and leaves mLost as it was.
  return false;
}

CXResultEnum RenderDX9::LostDevice() {
  CX_LOG(u"RenderDX9::LostDevice()\n");
  mCommands.Rewind();
  ForgetAppliedState();
  for (Buffer* b : mBuffers) b->ReleaseDevice();
  for (Texture* t : mTextures) t->ReleaseDevice();
  for (ShaderImpl* s : mShaderImpls) s->OnLostDevice();
  // The back buffer counts too: Direct3D 9 fails a reset while a reference to it is held.
  // PrepareBackBuffer fetches it again afterwards.
  if (mBackBuffer) mBackBuffer->Release();
  mBackBuffer = nullptr;
  return CX_OK;
}

// Expects the objects to have been released by LostDevice. On failure it returns before any
// Restore, so they stay released and the call can be repeated.
CXResultEnum RenderDX9::ResetDevice() {
  CX_LOG(u"RenderDX9::ResetDevice()\n");
  if (mDevice == nullptr) return CX_FAIL;
  // A reset with parameters that could not be built would act on stale ones.
  if (BuildPresentParameters() != CX_OK) return CX_FAIL;
  const d3d9::HRESULT hr = mDevice->Reset(&mPresentParams);
  if (d3d9::Failed(hr)) {
    if (hr == d3d9::D3DERR_DEVICELOST) CX_LOG(u"\tD3DERR_DEVICELOST\n");
    else if (hr == d3d9::D3DERR_DRIVERINTERNALERROR) CX_LOG(u"\tD3DERR_DRIVERINTERNALERROR\n");
    else if (hr == d3d9::D3DERR_OUTOFVIDEOMEMORY) CX_LOG(u"\tD3DERR_OUTOFVIDEOMEMORY \n");
    return CX_FAIL;
  }
  CX_LOG(u"\tD3D_OK\n");
  for (Buffer* b : mBuffers) b->Restore();
  for (Texture* t : mTextures) t->Restore();
  for (ShaderImpl* s : mShaderImpls) s->OnResetDevice();
  InitDeviceState();
  return CX_OK;
}

// Stores the new size and mode first, because BuildPresentParameters reads them from the members.
// It does not release device objects itself, so LostDevice has to come before it.
CXResultEnum RenderDX9::Reset(const RenderInitParam& param) {
  mWindowed = param.windowed;
  mWidth = param.width;
  mHeight = param.height;
  mScreenScaleX = param.screenScaleX;
  mScreenScaleY = param.screenScaleY;
  mScreenOffsetX = param.screenOffsetX;
  mScreenOffsetY = param.screenOffsetY;
  if (param.orthographic) BuildProjection(static_cast<float>(mWidth), static_cast<float>(mHeight), 0, mProjection);
  else mProjection = param.projection;
  CXResultEnum r = BuildPresentParameters();
  if (r != CX_OK) return r;
  return ResetDevice();
}

void RenderDX9::GetTargetSize(Texture* target, uint32_t& width, uint32_t& height) const {
  if (target) {
    width = target->GetWidth();
    height = target->GetHeight();
  } else {
    width = mWidth;
    height = mHeight;
  }
}

CXResultEnum RenderDX9::CreateTexture(Texture** out) {
  if (out == nullptr) return CX_FAIL;
  *out = new TextureDX9(this);
  return CX_OK;
}

// The output pointer is written only on success; a shader that fails to build is deleted here. The
// buffer factories below follow the same pattern.
CXResultEnum RenderDX9::CreateShader(const std::string& vertexText, const std::string& pixelText, ShaderImpl** out) {
  if (out == nullptr) return CX_FAIL;
  auto* shader = new ShaderImplDX9(this);
  CXResultEnum r = shader->CreateShader(vertexText, pixelText);
  if (r != CX_OK) {
    delete shader;
    return r;
  }
  *out = shader;
  return CX_OK;
}

// Each call compiles the built-in text into a new shader object; nothing is cached between calls
// here. The same holds for the two factories that follow.
CXResultEnum RenderDX9::CreateGeomShader(ShaderImpl** out) {
  return CreateShader(kGeomVertexShader, kGeomPixelShader, out);
}
CXResultEnum RenderDX9::CreateTexturedMultShader(ShaderImpl** out) {
  return CreateShader(kTexturedVertexShader, kTexturedMultPixelShader, out);
}
CXResultEnum RenderDX9::CreateTexturedTintShader(ShaderImpl** out) {
  return CreateShader(kTexturedTintVertexShader, kTexturedTintPixelShader, out);
}

CXResultEnum RenderDX9::CreateVertexBuffer(const VertexFormat& format, uint32_t count, uint8_t dynamic,
                                           VertexBufferImpl** out) {
  if (out == nullptr) return CX_FAIL;
  auto* buffer = new VertexBufferImplDX9(this);
  CXResultEnum r = buffer->Create(format, count, dynamic);
  if (r != CX_OK) {
    delete buffer;
    return r;
  }
  *out = buffer;
  return CX_OK;
}

CXResultEnum RenderDX9::CreateIndexBuffer(uint32_t elementSize, uint32_t count, uint8_t dynamic,
                                          IndexBufferImpl** out) {
  if (out == nullptr) return CX_FAIL;
  auto* buffer = new IndexBufferImplDX9(this);
  CXResultEnum r = buffer->Create(elementSize, count, dynamic);
  if (r != CX_OK) {
    delete buffer;
    return r;
  }
  *out = buffer;
  return CX_OK;
}

CXResultEnum RenderDX9::DoClear(uint32_t flags, const math::Point4& color, float z, uint32_t stencil) {
  // Flags are translated one by one, and bits outside the three known ones are dropped.
  uint32_t d3dFlags = 0;
  if (flags & CLEAR_TARGET) d3dFlags |= d3d9::D3DCLEAR_TARGET;
  if (flags & CLEAR_ZBUFFER) d3dFlags |= d3d9::D3DCLEAR_ZBUFFER;
  if (flags & CLEAR_STENCIL) d3dFlags |= d3d9::D3DCLEAR_STENCIL;
  // Packs alpha, red, green and blue from w, x, y and z. The colour (1, 0.5, 0, 1) becomes
  // 0xFFFF7F00.
  const d3d9::Color argb =
      (Channel(color.w) << 24) | (Channel(color.x) << 16) | (Channel(color.y) << 8) | Channel(color.z);
  return Check(mDevice->Clear(0, nullptr, d3dFlags, argb, z, stencil));
}

CXResultEnum RenderDX9::DoBeginScene() { return Check(mDevice->BeginScene()); }
CXResultEnum RenderDX9::DoEndScene() { return Check(mDevice->EndScene()); }

// Only logs and reports a failure. A lost device is dealt with by the next CheckDevice, which asks
// the device for its status.
CXResultEnum RenderDX9::DoPresent() {
  const d3d9::HRESULT hr = mDevice->Present(nullptr, nullptr, nullptr, nullptr);
  if (d3d9::Succeeded(hr)) return CX_OK;
  CX_LOG(u"mDevice->Present failed\n");
  if (hr == d3d9::D3DERR_DEVICELOST) CX_LOG(u"\tD3DERR_DEVICELOST\n");
  else if (hr == d3d9::D3DERR_DRIVERINTERNALERROR) CX_LOG(u"\tD3DERR_DRIVERINTERNALERROR\n");
  else if (hr == d3d9::D3DERR_INVALIDCALL) CX_LOG(u"\tD3DERR_INVALIDCALL\n");
  else if (hr == d3d9::D3DERR_OUTOFVIDEOMEMORY) CX_LOG(u"\tD3DERR_OUTOFVIDEOMEMORY\n");
  else if (hr == d3d9::E_OUTOFMEMORY) CX_LOG(u"\tE_OUTOFMEMORY\n");
  return CX_FAIL;
}

// A null texture means the back buffer. Direct3D 9 also sets the viewport to the full size of the
// new target, so none is set here.
CXResultEnum RenderDX9::DoSetRenderTarget(Texture* texture) {
  d3d9::Surface* surface = texture ? static_cast<TextureDX9*>(texture)->GetSurface() : mBackBuffer;
  return Check(mDevice->SetRenderTarget(0, surface));
}

// The cast relies on the shader having come from this renderer's CreateShader. Null unbinds both
// stages, which returns the device to its fixed-function pipeline.
CXResultEnum RenderDX9::DoSetShader(ShaderImpl* shader) {
  auto* s = static_cast<ShaderImplDX9*>(shader);
  if (d3d9::Failed(mDevice->SetVertexShader(s ? s->GetVertexShader() : nullptr))) return CX_FAIL;
  return Check(mDevice->SetPixelShader(s ? s->GetPixelShader() : nullptr));
}

CXResultEnum RenderDX9::DoSetVertexFormat(int32_t formatId) {
  const VertexFormat* f = GetVertexFormat(formatId);
  // An id without a registered format fails here and leaves the device's current vertex format in
  // place.
  if (f == nullptr) return CX_FAIL;
  return Check(mDevice->SetFVF(f->fvf));
}

CXResultEnum RenderDX9::DoSetStream(VertexBufferImpl* buffer) {
  auto* b = static_cast<VertexBufferImplDX9*>(buffer);
  return Check(mDevice->SetStreamSource(0, b ? b->GetD3DBuffer() : nullptr, 0, b ? b->GetStride() : 0));
}

CXResultEnum RenderDX9::DoSetIndices(IndexBufferImpl* buffer) {
  auto* b = static_cast<IndexBufferImplDX9*>(buffer);
  return Check(mDevice->SetIndices(b ? b->GetD3DBuffer() : nullptr));
}

CXResultEnum RenderDX9::DoSetBlendMode(int32_t mode) {
  using namespace d3d9;
  Device* d = mDevice;
  bool ok = true;
  // Both helpers stop calling the device after the first failure, because ok is tested before the
  // call, so the cases need no checks of their own.
  auto rs = [&](RenderStateType s, uint32_t v) { ok = ok && Succeeded(d->SetRenderState(s, v)); };
  auto ts = [&](TextureStageStateType s, uint32_t v) { ok = ok && Succeeded(d->SetTextureStageState(0, s, v)); };
  switch (mode) {
    case BLEND_OPAQUE:
      rs(D3DRS_ALPHABLENDENABLE, 0);
      ts(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      ts(D3DTSS_COLORARG1, D3DTA_TEXTURE);
      ts(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      ts(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      break;
    case BLEND_ALPHA:
    case BLEND_ADDITIVE:
      rs(D3DRS_ALPHABLENDENABLE, 1);
      rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      // With source 0.8 at alpha 0.25 over a destination of 0.4, alpha blending gives 0.2 + 0.3 =
      // 0.5 and additive gives 0.2 + 0.4 = 0.6. These factors affect colour only, as alpha has
      // separate ones from SetDefaultStates.
      rs(D3DRS_DESTBLEND, mode == BLEND_ALPHA ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
      // Texture stage operations apply to the fixed-function pipeline; Direct3D ignores them while
      // a pixel shader is bound.
      ts(D3DTSS_COLOROP, D3DTOP_MODULATE);
      ts(D3DTSS_COLORARG1, D3DTA_TEXTURE);
      ts(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      ts(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      ts(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      break;
    default:
      // An unknown mode changes nothing on the device and still counts as success.
      return CX_OK;
  }
  // Shared by all three modes, though the opaque one selects its first argument and so does not
  // use it.
  ts(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  return ok ? CX_OK : CX_FAIL;
}

CXResultEnum RenderDX9::DoEnableScissor(uint8_t enable) {
  return Check(mDevice->SetRenderState(d3d9::D3DRS_SCISSORTESTENABLE, enable ? 1 : 0));
}

CXResultEnum RenderDX9::DoSetScissorRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  auto clamp = [](uint64_t v) { return static_cast<int32_t>(std::min<uint64_t>(v, 0x7FFFFFFF)); };
  // The rectangle holds edges, not sizes: x 10 with width 100 gives 10 to 110. The sums are made
  // in 64 bits so they cannot wrap: 0xFFFFFFF0 plus 0x20 is clamped to 0x7FFFFFFF, where 32 bits
  // would give 0x10.
  d3d9::Rect r{clamp(x), clamp(y), clamp(static_cast<uint64_t>(x) + width), clamp(static_cast<uint64_t>(y) + height)};
  return Check(mDevice->SetScissorRect(&r));
}

CXResultEnum RenderDX9::DoSetDepth(uint8_t enable, uint8_t write) {
  // With depth testing off Direct3D writes no depth either, so the write flag is left alone.
  if (!enable) return Check(mDevice->SetRenderState(d3d9::D3DRS_ZENABLE, d3d9::D3DZB_FALSE));
  if (d3d9::Failed(mDevice->SetRenderState(d3d9::D3DRS_ZENABLE, d3d9::D3DZB_TRUE))) return CX_FAIL;
  return Check(mDevice->SetRenderState(d3d9::D3DRS_ZWRITEENABLE, write ? 1 : 0));
}

// Switching off restores the filters that SetDefaultStates chose, so the two choices must stay in
// step. The mipmap filter is not touched.
CXResultEnum RenderDX9::DoSetTexelExact(uint8_t on) {
  using namespace d3d9;
  // Point sampling of a texel centre is the texel, as the default filters' sample there is.
  const uint32_t minFilter = on ? D3DTEXF_POINT : mAnisotropicMin ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
  const uint32_t magFilter = on ? D3DTEXF_POINT : mAnisotropicMag ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
  if (Failed(mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, minFilter))) return CX_FAIL;
  return Check(mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, magFilter));
}

CXResultEnum RenderDX9::DoDrawPrimitive(int32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  return Check(mDevice->DrawPrimitive(MapPrimitive(type), startVertex, primitiveCount));
}

CXResultEnum RenderDX9::DoDrawIndexedPrimitive(int32_t type, uint32_t, uint32_t startIndex, uint32_t primitiveCount,
                                               uint32_t minIndex, uint32_t vertexCount) {
  // The element size goes unused, as the bound index buffer already fixes it. The base vertex is
  // 0, so indices count from the start of the stream. The range tells Direct3D which vertices the
  // draw may touch: indices 4 to 7 mean minIndex 4 and vertexCount 4.
  return Check(mDevice->DrawIndexedPrimitive(MapPrimitive(type), 0, minIndex, vertexCount, startIndex, primitiveCount));
}

}  // namespace render
