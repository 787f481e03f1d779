#include "platform/d3d9/GLDevice.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/d3d9/ShaderCode.h"
#include "platform/win32/Display.h"
#include "platform/win32/Heap.h"

namespace d3d9 {
namespace {

std::string gMessage;

// Once the window system went away the GL driver is not entered again: it would talk to the
// dead connection, and the teardown at exit must not wait on it. The objects then keep their
// GL names until the process ends.
bool GLGone() { return win32::WindowSystemLost(); }

class GLDevice;

// Device children keep the device (and so the GL context) alive.
class Child {
 public:
  explicit Child(GLDevice* device);
  virtual ~Child();
  GLDevice* Dev() const { return mDevice; }

 private:
  GLDevice* mDevice;
};

class GLSurface : public Surface {
 public:
  GLSurface(GLuint fbo, uint32_t w, uint32_t h) : mFbo(fbo), mW(w), mH(h) {}
  uint32_t GetWidth() const override { return mW; }
  uint32_t GetHeight() const override { return mH; }
  GLuint Fbo() const { return mFbo; }
  void Rebind(GLuint fbo, uint32_t w, uint32_t h) {
    mFbo = fbo;
    mW = w;
    mH = h;
  }

 private:
  GLuint mFbo;
  uint32_t mW, mH;
};

struct TextureParams {
  GLint minFilter = -1, magFilter = -1, wrapS = -1, wrapT = -1;
};

bool IsCompressed(Format f) { return f == D3DFMT_DXT1 || f == D3DFMT_DXT3 || f == D3DFMT_DXT5; }
uint32_t BlockBytes(Format f) { return f == D3DFMT_DXT1 ? 8 : 16; }
GLenum CompressedFormat(Format f) {
  if (f == D3DFMT_DXT1) return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
  if (f == D3DFMT_DXT3) return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
  return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// A locked level's bytes: pages of their own, zero-filled, that go back to the system as the
// level is unlocked, so no hole the size of the largest picture stays behind in the heap.
class StagingBlock {
 public:
  StagingBlock() = default;
  StagingBlock(const StagingBlock&) = delete;
  StagingBlock& operator=(const StagingBlock&) = delete;
  ~StagingBlock() { Free(); }
  bool Allocate(size_t bytes) {
    Free();
    mData = static_cast<uint8_t*>(win32::AllocatePageBlock(bytes));
    mSize = mData != nullptr ? bytes : 0;
    return mData != nullptr || bytes == 0;
  }
  void Free() {
    win32::FreePageBlock(mData, mSize);
    mData = nullptr;
    mSize = 0;
  }
  uint8_t* Data() const { return mData; }
  size_t Size() const { return mSize; }

 private:
  uint8_t* mData = nullptr;
  size_t mSize = 0;
};

class GLTexture : public Texture, public Child {
 public:
  GLTexture(GLDevice* device, uint32_t w, uint32_t h, uint32_t levels, Format format, bool renderTarget);
  ~GLTexture() override;
  bool Ok() const { return mTex != 0; }
  uint32_t GetLevelCount() const override { return mLevels; }
  HRESULT LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
  HRESULT UnlockRect(uint32_t level) override;
  HRESULT GetSurfaceLevel(uint32_t level, Surface** surface) override;
  GLuint Tex() const { return mTex; }
  void StoreUnfilled();
  TextureParams params;

 private:
  void Dims(uint32_t level, uint32_t& w, uint32_t& h) const {
    w = std::max(1u, mW >> level);
    h = std::max(1u, mH >> level);
  }
  void Layout(uint32_t level, uint32_t& pitch, uint32_t& rows) const {
    uint32_t w, h;
    Dims(level, w, h);
    if (IsCompressed(mFormat)) {
      pitch = ((w + 3) / 4) * BlockBytes(mFormat);
      rows = (h + 3) / 4;
    } else {
      pitch = w * 4;
      rows = h;
    }
  }
  void UploadPixels(uint32_t w, uint32_t h, uint8_t* bgra);
  GLuint mTex = 0;
  GLuint mFbo = 0;
  uint32_t mW, mH, mLevels;
  Format mFormat;
  bool mRt;
  bool mGray = false;      // held as two channels, grey and alpha
  bool mUnstored = false;  // no storage until the first fill
  std::vector<StagingBlock> mStaging;
  std::vector<bool> mLocked;
  GLSurface* mSurface = nullptr;
};

template <typename Base, GLenum Target>
class GLBuffer : public Base, public Child {
 public:
  GLBuffer(GLDevice* device, uint32_t length, bool dynamic);
  ~GLBuffer() override;
  HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
  HRESULT Unlock() override;
  GLuint Buf() const { return mBuf; }
  bool IsMapped() const { return mMapped; }
  Format indexFormat = D3DFMT_INDEX16;

 private:
  GLuint mBuf = 0;
  uint32_t mLength;
  bool mMapped = false;
};
using GLVertexBuffer = GLBuffer<VertexBuffer, GL_ARRAY_BUFFER>;
using GLIndexBuffer = GLBuffer<IndexBuffer, GL_ELEMENT_ARRAY_BUFFER>;

// A shader stage is a program of its own (separable): it is compiled and linked as it is
// made, while the GL compiler's tables are there, and at a draw any vertex stage goes with
// any pixel stage without another link.
template <typename Base>
class GLShader : public Base, public Child {
 public:
  GLShader(GLDevice* device, GLuint program, ShaderCode code)
      : Child(device), mProgram(program), mCode(std::move(code)) {}
  ~GLShader() override;
  GLuint StageProgram() const { return mProgram; }
  const ShaderCode& Code() const { return mCode; }

 private:
  GLuint mProgram;
  ShaderCode mCode;
};
using GLVertexShader = GLShader<VertexShader>;
using GLPixelShader = GLShader<PixelShader>;

// A vertex and a pixel stage as one pipeline.
struct Program {
  GLuint pipeline = 0;
  GLuint vs = 0, ps = 0;  // the stages' programs
  GLint vsConstants = -1, psConstants = -1, fix = -1;
  uint32_t vsCount = 0, psCount = 0;
  std::vector<uint32_t> units;  // sampler units the pixel shader reads
};

GLenum BlendFactor(uint32_t b) {
  switch (b) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    default:
      return GL_ONE;
  }
}
GLenum BlendEquation(uint32_t op) {
  if (op == D3DBLENDOP_SUBTRACT) return GL_FUNC_SUBTRACT;
  if (op == D3DBLENDOP_REVSUBTRACT) return GL_FUNC_REVERSE_SUBTRACT;
  return GL_FUNC_ADD;
}
GLenum CompareFunc(uint32_t c) {
  switch (c) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    case D3DCMP_ALWAYS:
      return GL_ALWAYS;
    default:
      return GL_LEQUAL;
  }
}
GLenum StencilOp(uint32_t op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}
GLint WrapMode(uint32_t a) {
  if (a == D3DTADDRESS_CLAMP) return GL_CLAMP_TO_EDGE;
  if (a == D3DTADDRESS_MIRROR) return GL_MIRRORED_REPEAT;
  return GL_REPEAT;
}

bool PrimitiveMode(PrimitiveType type, uint32_t count, GLenum& mode, GLsizei& vertices) {
  uint64_t n = count;
  switch (type) {
    case D3DPT_POINTLIST:
      mode = GL_POINTS;
      break;
    case D3DPT_LINELIST:
      mode = GL_LINES;
      n = n * 2;
      break;
    case D3DPT_LINESTRIP:
      mode = GL_LINE_STRIP;
      n = n + 1;
      break;
    case D3DPT_TRIANGLELIST:
      mode = GL_TRIANGLES;
      n = n * 3;
      break;
    case D3DPT_TRIANGLESTRIP:
      mode = GL_TRIANGLE_STRIP;
      n = n + 2;
      break;
    case D3DPT_TRIANGLEFAN:
      mode = GL_TRIANGLE_FAN;
      n = n + 2;
      break;
    default:
      return false;
  }
  if (count == 0 || n > 0x7FFFFFFF) return false;
  vertices = static_cast<GLsizei>(n);
  return true;
}

const char* kVertexEpilogue = R"(
uniform vec4 dx_fix;
void main()
{
    dx_main();
    // Original clip space to ours: rows run top-down in our own framebuffers (dx_fix.z -1)
    // and bottom-up in the window's (+1), pixel centres sit half a pixel further right and
    // down than in the original rasteriser, depth maps 0..1 to -1..1.
    gl_Position.y = dx_fix.z * gl_Position.y;
    gl_Position.xy += dx_fix.xy * gl_Position.w;
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
}
)";

// A discard that never happens (the uniform is never set, so it stays false). A software
// rasteriser (Mesa's llvmpipe) draws a shader without one, into a window's framebuffer of
// colour only, with a fast path of 8-bit arithmetic that rounds otherwise than it does
// everywhere else: the same draw would give other pixels in the window than in a
// framebuffer of the device's or a render target.
const char* kPixelEpilogue = R"(
uniform bool dx_never;
void main()
{
    dx_main();
    if (dx_never) discard;
}
)";

class GLDirect3D : public Direct3D {
 public:
  HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
  HRESULT GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) override;
  HRESULT CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behaviorFlags,
                       PresentParameters* params, Device** device) override;
  // Video and the GL library stay loaded once started: unloading the driver with the last
  // window would make a later device in the same process load it again.
  bool InitVideo() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    static const bool kLibrary = SDL_GL_LoadLibrary(nullptr) == 0;
    return kLibrary || true;
  }
};

class GLDevice : public Device {
 public:
  GLDevice(GLDirect3D* d3d) : mD3d(d3d) { mD3d->AddRef(); }
  ~GLDevice() override;
  bool Init(WindowHandle window, const PresentParameters& pp);

  HRESULT TestCooperativeLevel() override { return D3D_OK; }
  HRESULT Reset(PresentParameters* params) override;
  HRESULT Present(const Rect*, const Rect*, WindowHandle, const void*) override;
  HRESULT GetRenderTarget(uint32_t index, Surface** surface) override;
  HRESULT SetRenderTarget(uint32_t index, Surface* surface) override;
  HRESULT SetViewport(const Viewport* viewport) override;
  HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) override;
  HRESULT BeginScene() override {
    if (mInScene) return D3DERR_INVALIDCALL;
    mInScene = true;
    return D3D_OK;
  }
  HRESULT EndScene() override {
    if (!mInScene) return D3DERR_INVALIDCALL;
    mInScene = false;
    return D3D_OK;
  }
  HRESULT SetRenderState(RenderStateType state, uint32_t value) override {
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    mRs[state] = value;
    return D3D_OK;
  }
  HRESULT SetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t value) override {
    if (sampler >= kSamplerCount || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    mSs[sampler][type] = value;
    return D3D_OK;
  }
  HRESULT SetTextureStageState(uint32_t stage, TextureStageStateType, uint32_t) override {
    // Fixed-function stage states have no effect while shaders are bound.
    return stage < 8 ? D3D_OK : D3DERR_INVALIDCALL;
  }
  HRESULT SetScissorRect(const Rect* rect) override {
    if (rect == nullptr) return D3DERR_INVALIDCALL;
    mScissor = *rect;
    return D3D_OK;
  }
  HRESULT SetVertexShader(VertexShader* shader) override {
    mVs = static_cast<GLVertexShader*>(shader);
    return D3D_OK;
  }
  HRESULT SetPixelShader(PixelShader* shader) override {
    mPs = static_cast<GLPixelShader*>(shader);
    return D3D_OK;
  }
  HRESULT SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override {
    return SetConstants(mVsConst, start, data, count);
  }
  HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override {
    return SetConstants(mPsConst, start, data, count);
  }
  HRESULT SetFVF(uint32_t fvf) override {
    mFvf = fvf;
    return D3D_OK;
  }
  HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override {
    if (stream != 0) return D3DERR_INVALIDCALL;
    mVb = static_cast<GLVertexBuffer*>(buffer);
    mVbOffset = offset;
    mStride = stride;
    return D3D_OK;
  }
  HRESULT SetIndices(IndexBuffer* buffer) override {
    mIb = static_cast<GLIndexBuffer*>(buffer);
    return D3D_OK;
  }
  HRESULT SetTexture(uint32_t sampler, Texture* texture) override {
    if (sampler >= kSamplerCount) return D3DERR_INVALIDCALL;
    mTextures[sampler] = static_cast<GLTexture*>(texture);
    return D3D_OK;
  }
  HRESULT DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
  HRESULT DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                               uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) override;
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** buffer) override;
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** buffer) override;
  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                        Texture** texture) override;
  HRESULT CreateVertexShader(const uint32_t* code, VertexShader** shader) override;
  HRESULT CreatePixelShader(const uint32_t* code, PixelShader** shader) override;
  HRESULT ReadPixels(Surface* surface, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                     uint32_t* argb) override;

  void MakeCurrent() {
    if (GLGone() || SDL_GL_GetCurrentContext() == mContext) return;
    // The window layer may destroy the presenting window while objects of this device are
    // still alive (a closed window, the renderer released at exit); their releases then
    // run on a hidden stand-in window instead of a freed one.
    SDL_Window* target = LiveWindow();
    if (target == nullptr) target = Fallback();
    if (target != nullptr) SDL_GL_MakeCurrent(target, mContext);
  }
  // The presenting window, or null once it was destroyed (window ids are never reused).
  SDL_Window* LiveWindow() const { return mOwnWindow ? mWindow : SDL_GetWindowFromID(mWindowId); }
  SDL_Window* Fallback() {
    if (mFallback == nullptr) {
      mFallback = SDL_CreateWindow("device", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }
    return mFallback;
  }
  // Called by objects that go away, so no dangling binding or program survives them.
  void Forget(GLTexture* t) {
    for (auto& slot : mTextures)
      if (slot == t) slot = nullptr;
  }
  void Forget(GLVertexBuffer* b) {
    if (mVb == b) mVb = nullptr;
  }
  void Forget(GLIndexBuffer* b) {
    if (mIb == b) mIb = nullptr;
  }
  void Forget(GLSurface* s) {
    if (mCurrent == s) SetRenderTarget(0, mBackBuffer);
  }
  void ForgetShader(const void* shader) {
    if (mVs == shader) mVs = nullptr;
    if (mPs == shader) mPs = nullptr;
    for (auto it = mPrograms.begin(); it != mPrograms.end();) {
      if (it->first.first == shader || it->first.second == shader) {
        if (!GLGone()) glDeleteProgramPipelines(1, &it->second.pipeline);
        it = mPrograms.erase(it);
      } else {
        ++it;
      }
    }
  }
  bool HasS3TC() const { return mS3tc; }
  void SetPairFill(PairFill fill) { mPairFill = fill; }
  GLuint BuildStage(GLenum stage, const std::string& text, const std::vector<ShaderSampler>* samplers);
  void ReleaseCompiler();

 private:
  HRESULT SetConstants(std::vector<float>& regs, uint32_t start, const float* data, uint32_t count) {
    if (data == nullptr || start > 256 || count > 256 - start) return D3DERR_INVALIDCALL;
    std::memcpy(regs.data() + start * 4, data, count * 4 * sizeof(float));
    return D3D_OK;
  }
  bool CreateBackBuffer(uint32_t w, uint32_t h);
  void DestroyBackBuffer();
  bool MakeBackBuffer();
  bool WindowFits() const;
  // A draw on the back buffer with the depth or the stencil test on, before there is storage
  // for them.
  bool DrawNeedsDepth() const {
    return mCurrent == mBackBuffer && mBbHasDepth && !mDepthMade &&
           (mRs[D3DRS_ZENABLE] != D3DZB_FALSE || mRs[D3DRS_STENCILENABLE] != 0);
  }
  bool RememberDepthClear(uint32_t flags, const Rect& area, float z, uint32_t stencil);
  bool MakeDepthStorage();
  void FollowWindow();
  bool WindowFramebufferMatches() const;
  // The window's framebuffer has rows bottom-up; every other target top-down.
  bool BottomUp() const { return mCurrent != nullptr && mCurrent->Fbo() == 0; }
  GLint GLRow(int32_t top, int32_t height) const {
    return BottomUp() ? static_cast<GLint>(mCurrent->GetHeight()) - top - height : top;
  }
  void ApplyViewport();
  // Whether a draw with the current states leaves alpha one wherever it already is one:
  // the alpha term adds the destination's alpha unscaled.
  bool BlendKeepsAlphaOne() const {
    if (!mRs[D3DRS_ALPHABLENDENABLE]) return false;
    const bool separate = mRs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    const uint32_t op = separate ? mRs[D3DRS_BLENDOPALPHA] : mRs[D3DRS_BLENDOP];
    const uint32_t dest = separate ? mRs[D3DRS_DESTBLENDALPHA] : mRs[D3DRS_DESTBLEND];
    return BlendEquation(op) == GL_FUNC_ADD && dest == D3DBLEND_ONE;
  }
  Program* GetProgram();
  HRESULT PrepareDraw(uint32_t firstVertexByteOffset);
  // llvmpipe fills a pair of triangles that make one axis-aligned rectangle, with attributes
  // that vary across it as one plane, as a rectangle: several times faster, with the pixels
  // of the two triangles (the window tests compare every byte). It looks for such pairs only
  // among an even number of triangles handed to it at once, and hands itself a long draw in
  // runs of 341 triangles; a draw with a corner outside the target (or on its edge, which
  // rounding may put a hair outside) goes through its clipper, which hands on as many
  // triangles as fit in 4 KB of vertices. So a longer draw is drawn in pieces of 12 pairs
  // here: 48 vertices, which fit with up to four pixel shader inputs. Only the window's
  // framebuffer (8-bit BGRA, colour only) gets rectangles; ours are RGBA and need no pieces.
  // The draw's elements [first, first + count) go through draw(first, count).
  template <typename Draw>
  void DrawInPieces(GLenum mode, GLsizei count, const Draw& draw) {
    constexpr GLsizei kPiece = 6 * 12;
    const bool pairs = mLlvmpipe && mode == GL_TRIANGLES;
    if (pairs && mPairFill == PairFill::Triangles) {
      for (GLsizei at = 0; at < count; at += 3) draw(at, 3);
    } else if (pairs && count > kPiece && BottomUp()) {
      for (GLsizei at = 0; at < count; at += kPiece) draw(at, std::min(kPiece, count - at));
    } else {
      draw(0, count);
    }
  }
  void ApplyStates();

  GLDirect3D* mD3d;
  SDL_Window* mWindow = nullptr;
  uint32_t mWindowId = 0;
  SDL_Window* mFallback = nullptr;
  bool mOwnWindow = false;
  SDL_GLContext mContext = nullptr;
  // The GL compiler's built-in tables (megabytes) are built by a run of shaders and let go
  // at the next texture or present: a later shader builds them again.
  bool mCompilerBuilt = false;
  GLuint mVao = 0;
  GLuint mBbFbo = 0, mBbColor = 0, mBbDepth = 0;
  // The back buffer is the window's own framebuffer (no copy at present): the window is of
  // the back buffer's size and its framebuffer has what ours would have.
  bool mDirect = false;
  bool mWindowMatches = false;
  // The back buffer has a depth-stencil surface. Its storage is made by the first draw that
  // tests depth or stencil (mDepthMade): until then the back buffer is colour only, which
  // the rasteriser fills much faster, and clears of depth or stencil are only remembered.
  bool mBbHasDepth = false;
  bool mDepthMade = false;
  struct DepthClear {
    uint32_t flags;
    Rect area;
    float z;
    uint32_t stencil;
  };
  std::vector<DepthClear> mDepthClears;
  GLSurface* mBackBuffer = nullptr;
  GLSurface* mCurrent = nullptr;
  PresentParameters mPp;
  Viewport mViewport;
  Rect mScissor;
  bool mInScene = false;
  bool mS3tc = false;
  bool mLlvmpipe = false;
  PairFill mPairFill = PairFill::Rectangles;
  // The window's framebuffer may hold alpha below one somewhere (drawing straight into it):
  // present then makes it opaque. A whole clear to opaque clears the flag; a draw whose
  // blend can lower the alpha, a clear to less than opaque and every present set it.
  bool mWindowAlphaBelowOne = true;
  uint32_t mRs[kRenderStateCount] = {};
  uint32_t mSs[kSamplerCount][kSamplerStateCount] = {};
  GLVertexShader* mVs = nullptr;
  GLPixelShader* mPs = nullptr;
  std::vector<float> mVsConst = std::vector<float>(256 * 4, 0.0f);
  std::vector<float> mPsConst = std::vector<float>(256 * 4, 0.0f);
  uint32_t mFvf = 0;
  GLVertexBuffer* mVb = nullptr;
  uint32_t mVbOffset = 0, mStride = 0;
  GLIndexBuffer* mIb = nullptr;
  GLTexture* mTextures[kSamplerCount] = {};
  std::map<std::pair<const void*, const void*>, Program> mPrograms;
};

Child::Child(GLDevice* device) : mDevice(device) { mDevice->AddRef(); }
Child::~Child() { mDevice->Release(); }

// ---- textures ----

GLTexture::GLTexture(GLDevice* device, uint32_t w, uint32_t h, uint32_t levels, Format format, bool renderTarget)
    : Child(device), mW(w), mH(h), mLevels(levels), mFormat(format), mRt(renderTarget) {
  uint32_t full = 1;
  for (uint32_t s = std::max(w, h); s > 1; s /= 2) ++full;
  if (mLevels == 0 || mLevels > full) mLevels = full;
  if (mRt) mLevels = 1;
  mStaging = std::vector<StagingBlock>(mLevels);
  mLocked.assign(mLevels, false);
  // A picture's storage is made by its first fill, in the form its pixels allow, so that the
  // driver never holds an empty block of its size beside the staged one.
  mUnstored = !mRt && mLevels == 1 && mFormat == D3DFMT_A8R8G8B8;
  if (GLGone()) return;
  device->MakeCurrent();
  glGenTextures(1, &mTex);
  glBindTexture(GL_TEXTURE_2D, mTex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mLevels - 1));
  if (mFormat == D3DFMT_X8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  for (uint32_t level = 0; level < mLevels; ++level) {
    uint32_t lw, lh, pitch, rows;
    Dims(level, lw, lh);
    Layout(level, pitch, rows);
    if (IsCompressed(mFormat)) {
      std::vector<uint8_t> zero(static_cast<size_t>(pitch) * rows, 0);
      glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), CompressedFormat(mFormat),
                             static_cast<GLsizei>(lw), static_cast<GLsizei>(lh), 0, static_cast<GLsizei>(zero.size()),
                             zero.data());
    } else {
      // Uploads come as BGRA bytes: an unsized format lets the driver store them as they
      // come (eight bits a channel either way), so an upload is a copy, not a conversion.
      // A render target keeps its sized format.
      if (mUnstored) continue;
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), mRt ? GL_RGBA8 : GL_RGBA, static_cast<GLsizei>(lw),
                   static_cast<GLsizei>(lh), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
  }
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &mTex);
    mTex = 0;
    return;
  }
  if (mRt) {
    glGenFramebuffers(1, &mFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTex, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      glDeleteFramebuffers(1, &mFbo);
      glDeleteTextures(1, &mTex);
      mFbo = mTex = 0;
    }
  }
}

GLTexture::~GLTexture() {
  Dev()->MakeCurrent();
  Dev()->Forget(this);
  if (mSurface) {
    Dev()->Forget(mSurface);
    mSurface->Release();
  }
  if (GLGone()) return;
  if (mFbo) glDeleteFramebuffers(1, &mFbo);
  if (mTex) glDeleteTextures(1, &mTex);
}

HRESULT GLTexture::LockRect(uint32_t level, LockedRect* locked, const Rect*, uint32_t) {
  if (level >= mLevels || locked == nullptr || mLocked[level] || mRt) return D3DERR_INVALIDCALL;
  uint32_t pitch, rows;
  Layout(level, pitch, rows);
  if (!mStaging[level].Allocate(static_cast<size_t>(pitch) * rows)) return D3DERR_OUTOFVIDEOMEMORY;
  mLocked[level] = true;
  locked->Pitch = static_cast<int32_t>(pitch);
  locked->pBits = mStaging[level].Data();
  return D3D_OK;
}

HRESULT GLTexture::UnlockRect(uint32_t level) {
  if (level >= mLevels || !mLocked[level]) return D3DERR_INVALIDCALL;
  mLocked[level] = false;
  if (GLGone()) return D3DERR_DEVICELOST;
  Dev()->MakeCurrent();
  uint32_t w, h;
  Dims(level, w, h);
  glBindTexture(GL_TEXTURE_2D, mTex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (IsCompressed(mFormat)) {
    glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w),
                              static_cast<GLsizei>(h), CompressedFormat(mFormat),
                              static_cast<GLsizei>(mStaging[level].Size()), mStaging[level].Data());
  } else if (mFormat == D3DFMT_A8R8G8B8 && mLevels == 1) {
    UploadPixels(w, h, mStaging[level].Data());
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                    GL_BGRA, GL_UNSIGNED_BYTE, mStaging[level].Data());
  }
  // Managed textures keep no system copy: the data lives on in the GL texture.
  mStaging[level].Free();
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

// Every pixel has equal blue, green and red bytes (a font page, a shadow).
bool IsGray(const uint8_t* bgra, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, bgra += 4) {
    if (bgra[0] != bgra[1] || bgra[1] != bgra[2]) return false;
  }
  return true;
}

// A picture whose pixels are all grey is held in two channels, grey and alpha, which the
// sampler spreads back to the four it had: the same values at half the driver's memory.
// Its storage changes form when a later fill is grey and the last was not, or the reverse.
void GLTexture::UploadPixels(uint32_t w, uint32_t h, uint8_t* bgra) {
  const size_t pixels = static_cast<size_t>(w) * h;
  const bool gray = IsGray(bgra, pixels);
  if (gray) {
    // Packed in place: each pixel's two bytes land at or before where its four were read.
    for (size_t i = 0; i < pixels; ++i) {
      bgra[2 * i] = bgra[4 * i];
      bgra[2 * i + 1] = bgra[4 * i + 3];
    }
  }
  if (gray == mGray && !mUnstored) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), gray ? GL_RG : GL_BGRA,
                    GL_UNSIGNED_BYTE, bgra);
    return;
  }
  mGray = gray;
  mUnstored = false;
  const GLint swizzle[4] = {GL_RED, gray ? GL_RED : GL_GREEN, gray ? GL_RED : GL_BLUE, gray ? GL_GREEN : GL_ALPHA};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glTexImage2D(GL_TEXTURE_2D, 0, gray ? GL_RG8 : GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
               gray ? GL_RG : GL_BGRA, GL_UNSIGNED_BYTE, bgra);
}

// A picture drawn before any fill samples the empty storage it would have had from the start.
void GLTexture::StoreUnfilled() {
  if (!mUnstored || mTex == 0) return;
  mUnstored = false;
  glBindTexture(GL_TEXTURE_2D, mTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(mW), static_cast<GLsizei>(mH), 0, GL_BGRA,
               GL_UNSIGNED_BYTE, nullptr);
}

HRESULT GLTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
  if (level != 0 || surface == nullptr || !mRt || mFbo == 0) return D3DERR_INVALIDCALL;
  if (!mSurface) mSurface = new GLSurface(mFbo, mW, mH);
  mSurface->AddRef();
  *surface = mSurface;
  return D3D_OK;
}

// ---- buffers ----

template <typename Base, GLenum Target>
GLBuffer<Base, Target>::GLBuffer(GLDevice* device, uint32_t length, bool dynamic) : Child(device), mLength(length) {
  if (GLGone()) return;
  device->MakeCurrent();
  glGenBuffers(1, &mBuf);
  glBindBuffer(GL_COPY_WRITE_BUFFER, mBuf);
  glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr, dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &mBuf);
    mBuf = 0;
  }
}

template <typename Base, GLenum Target>
GLBuffer<Base, Target>::~GLBuffer() {
  Dev()->MakeCurrent();
  Dev()->Forget(this);
  if (mBuf && !GLGone()) glDeleteBuffers(1, &mBuf);
}

template <typename Base, GLenum Target>
HRESULT GLBuffer<Base, Target>::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (data == nullptr || mMapped || mBuf == 0 || offset > mLength) return D3DERR_INVALIDCALL;
  if (size == 0) size = mLength - offset;
  if (size > mLength - offset || size == 0) return D3DERR_INVALIDCALL;
  if (GLGone()) return D3DERR_DEVICELOST;
  Dev()->MakeCurrent();
  glBindBuffer(GL_COPY_WRITE_BUFFER, mBuf);
  GLbitfield access = GL_MAP_WRITE_BIT;
  if (flags & D3DLOCK_DISCARD) access |= GL_MAP_INVALIDATE_BUFFER_BIT;
  else if (flags & D3DLOCK_NOOVERWRITE) access |= GL_MAP_UNSYNCHRONIZED_BIT;
  else access |= GL_MAP_READ_BIT;
  void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, size, access);
  if (p == nullptr) return D3DERR_INVALIDCALL;
  mMapped = true;
  *data = p;
  return D3D_OK;
}

template <typename Base, GLenum Target>
HRESULT GLBuffer<Base, Target>::Unlock() {
  if (!mMapped) return D3DERR_INVALIDCALL;
  if (GLGone()) return D3DERR_DEVICELOST;
  Dev()->MakeCurrent();
  glBindBuffer(GL_COPY_WRITE_BUFFER, mBuf);
  mMapped = false;
  return glUnmapBuffer(GL_COPY_WRITE_BUFFER) ? D3D_OK : D3DERR_INVALIDCALL;
}

template <typename Base>
GLShader<Base>::~GLShader() {
  Dev()->MakeCurrent();
  Dev()->ForgetShader(this);
  if (!GLGone()) glDeleteProgram(mProgram);
}

// ---- Direct3D object ----

HRESULT GLDirect3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
  if (adapter != 0 || mode == nullptr || !InitVideo()) return D3DERR_INVALIDCALL;
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) != 0) return D3DERR_NOTAVAILABLE;
  mode->Width = static_cast<uint32_t>(dm.w);
  mode->Height = static_cast<uint32_t>(dm.h);
  mode->RefreshRate = static_cast<uint32_t>(dm.refresh_rate);
  mode->Format = D3DFMT_X8R8G8B8;
  return D3D_OK;
}

HRESULT GLDirect3D::GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) {
  if (adapter != 0 || type != D3DDEVTYPE_HAL || caps == nullptr) return D3DERR_INVALIDCALL;
  // What a 4.1 core context guarantees; the shader model the engine needs is there.
  *caps = Caps();
  caps->MaxTextureWidth = 8192;
  caps->MaxTextureHeight = 8192;
  caps->MaxVertexIndex = 0xFFFFFF;
  caps->VertexShaderVersion = VertexShaderVersion(1, 1);
  caps->PixelShaderVersion = PixelShaderVersion(2, 0);
  caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
  caps->RasterCaps = D3DPRASTERCAPS_SCISSORTEST;
  caps->MaxSimultaneousTextures = 8;
  return D3D_OK;
}

HRESULT GLDirect3D::CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t,
                                 PresentParameters* params, Device** device) {
  if (adapter != 0 || type != D3DDEVTYPE_HAL || params == nullptr || device == nullptr) return D3DERR_INVALIDCALL;
  if (!InitVideo()) return D3DERR_NOTAVAILABLE;
  auto* dev = new GLDevice(this);
  WindowHandle window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
  if (!dev->Init(window, *params)) {
    dev->Release();
    return D3DERR_NOTAVAILABLE;
  }
  *device = dev;
  return D3D_OK;
}

// ---- device ----

bool GLDevice::Init(WindowHandle window, const PresentParameters& pp) {
  mPp = pp;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (window != nullptr) {
    mWindow = static_cast<SDL_Window*>(window);
  } else {
    mWindow = SDL_CreateWindow("device", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    mOwnWindow = true;
  }
  if (mWindow == nullptr) return false;
  mWindowId = SDL_GetWindowID(mWindow);
  mContext = SDL_GL_CreateContext(mWindow);
  if (mContext == nullptr) {
    gMessage = SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(mWindow, mContext);
  if (epoxy_gl_version() < 41) return false;
  mS3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  mLlvmpipe = renderer != nullptr && std::strncmp(renderer, "llvmpipe", 8) == 0;
  SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  glGenVertexArrays(1, &mVao);
  glBindVertexArray(mVao);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  mRs[D3DRS_ZENABLE] = pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  mRs[D3DRS_ZWRITEENABLE] = 1;
  mRs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  mRs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  mRs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  mRs[D3DRS_CULLMODE] = D3DCULL_CCW;
  mRs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  mRs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  mRs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  mRs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  mRs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  mRs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  mRs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  mRs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  mRs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
  mRs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  for (auto& s : mSs) {
    s[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    s[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
  }
  mWindowMatches = !mOwnWindow && WindowFramebufferMatches();
  if (!MakeBackBuffer()) return false;
  mBackBuffer = new GLSurface(mBbFbo, pp.BackBufferWidth, pp.BackBufferHeight);
  SetRenderTarget(0, mBackBuffer);
  return true;
}

bool GLDevice::CreateBackBuffer(uint32_t w, uint32_t h) {
  if (w == 0 || h == 0) return false;
  glGenFramebuffers(1, &mBbFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, mBbFbo);
  glGenRenderbuffers(1, &mBbColor);
  glBindRenderbuffer(GL_RENDERBUFFER, mBbColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mBbColor);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// A clear of depth or stencil while they have no storage: kept to be done when the storage
// is made. A clear of the whole back buffer makes the earlier ones it covers moot. False
// when too many are waiting (clears of parts only): the storage is then made at once.
bool GLDevice::RememberDepthClear(uint32_t flags, const Rect& area, float z, uint32_t stencil) {
  const bool whole = area.left <= 0 && area.top <= 0 && area.right >= static_cast<int32_t>(mBackBuffer->GetWidth()) &&
                     area.bottom >= static_cast<int32_t>(mBackBuffer->GetHeight());
  if (whole) {
    mDepthClears.erase(std::remove_if(mDepthClears.begin(), mDepthClears.end(),
                                      [flags](const DepthClear& c) { return (c.flags & ~flags) == 0; }),
                       mDepthClears.end());
  }
  if (mDepthClears.size() >= 8) return false;
  mDepthClears.push_back(DepthClear{flags, area, z, stencil});
  return true;
}

// Depth and stencil storage for the back buffer, holding what the clears so far set (depth
// 1 and stencil 0 where none reached). The window's own framebuffer has none, so a back
// buffer drawn straight into the window moves into a framebuffer of its own first, taking
// the window's pixels with it, and stays there: present copies it from then on.
bool GLDevice::MakeDepthStorage() {
  const GLint w = static_cast<GLint>(mPp.BackBufferWidth), h = static_cast<GLint>(mPp.BackBufferHeight);
  glDisable(GL_SCISSOR_TEST);
  if (mDirect) {
    if (!CreateBackBuffer(mPp.BackBufferWidth, mPp.BackBufferHeight)) {
      DestroyBackBuffer();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
    // The window's rows run bottom-up, ours top-down.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mBbFbo);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    mDirect = false;
    mBackBuffer->Rebind(mBbFbo, mPp.BackBufferWidth, mPp.BackBufferHeight);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, mBbFbo);
  glGenRenderbuffers(1, &mBbDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, mBbDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mBbDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &mBbDepth);
    mBbDepth = 0;
    return false;
  }
  mDepthMade = true;
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  for (const DepthClear& c : mDepthClears) {
    glScissor(c.area.left, c.area.top, c.area.right - c.area.left, c.area.bottom - c.area.top);
    GLbitfield mask = 0;
    if (c.flags & D3DCLEAR_ZBUFFER) {
      glClearDepth(c.z);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (c.flags & D3DCLEAR_STENCIL) {
      glClearStencil(static_cast<GLint>(c.stencil));
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
  }
  mDepthClears.clear();
  ApplyViewport();
  return true;
}

// The window's framebuffer holds what our own colour would: 8 bits for each colour and
// alpha. Depth and stencil never live in the window's framebuffer.
bool GLDevice::WindowFramebufferMatches() const {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  auto size = [](GLenum attachment, GLenum what) {
    GLint type = GL_NONE, bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_NONE) glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &bits);
    return bits;
  };
  const bool matches = size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
                       size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
                       size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 &&
                       size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) == 8;
  // A driver that cannot answer leaves errors behind; they only mean no match.
  bool answered = true;
  while (glGetError() != GL_NO_ERROR) answered = false;
  return answered && matches;
}

// Draws straight into the window when it can hold the back buffer's colour as it is; else
// into a framebuffer of our own that present copies to the window. Colour only, either way.
bool GLDevice::MakeBackBuffer() {
  DestroyBackBuffer();
  mDepthClears.clear();
  mBbHasDepth = mPp.EnableAutoDepthStencil != 0;
  if (mPp.BackBufferWidth == 0 || mPp.BackBufferHeight == 0) return false;
  mDirect = WindowFits();
  return mDirect || CreateBackBuffer(mPp.BackBufferWidth, mPp.BackBufferHeight);
}

bool GLDevice::WindowFits() const {
  if (!mWindowMatches || mDepthMade) return false;
  SDL_Window* window = LiveWindow();
  if (window == nullptr) return false;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  return w == static_cast<int>(mPp.BackBufferWidth) && h == static_cast<int>(mPp.BackBufferHeight);
}

// After a present: the window may have changed size under the back buffer.
void GLDevice::FollowWindow() {
  const bool fits = WindowFits();
  if (fits == mDirect) return;
  DestroyBackBuffer();
  if (!fits && !CreateBackBuffer(mPp.BackBufferWidth, mPp.BackBufferHeight)) {
    // Without a framebuffer of our own the window's serves, at its own size.
    DestroyBackBuffer();
    return;
  }
  mDirect = fits;
  mBackBuffer->Rebind(mBbFbo, mPp.BackBufferWidth, mPp.BackBufferHeight);
  if (mCurrent == mBackBuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, mBbFbo);
    ApplyViewport();
  }
}

void GLDevice::DestroyBackBuffer() {
  mDepthMade = false;
  if (GLGone()) {
    mBbFbo = mBbColor = mBbDepth = 0;
    return;
  }
  if (mBbFbo) glDeleteFramebuffers(1, &mBbFbo);
  if (mBbColor) glDeleteRenderbuffers(1, &mBbColor);
  if (mBbDepth) glDeleteRenderbuffers(1, &mBbDepth);
  mBbFbo = mBbColor = mBbDepth = 0;
}

GLDevice::~GLDevice() {
  if (GLGone()) {
    // The context and the windows went with the connection; only our own objects are freed.
    if (mBackBuffer) mBackBuffer->Release();
    mD3d->Release();
    return;
  }
  if (mContext) {
    ReleaseCompiler();
    MakeCurrent();
    for (auto& p : mPrograms) glDeleteProgramPipelines(1, &p.second.pipeline);
    mPrograms.clear();
    DestroyBackBuffer();
    if (mVao) glDeleteVertexArrays(1, &mVao);
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(mContext);
  }
  if (mBackBuffer) mBackBuffer->Release();
  if (mOwnWindow && mWindow) SDL_DestroyWindow(mWindow);
  if (mFallback) SDL_DestroyWindow(mFallback);
  mD3d->Release();
}

HRESULT GLDevice::Reset(PresentParameters* params) {
  if (params == nullptr || params->BackBufferWidth == 0 || params->BackBufferHeight == 0) return D3DERR_INVALIDCALL;
  if (GLGone()) return D3DERR_DEVICELOST;
  MakeCurrent();
  mPp = *params;
  if (!MakeBackBuffer()) return D3DERR_DRIVERINTERNALERROR;
  // The surface object stays; it now names the new framebuffer.
  mBackBuffer->Rebind(mBbFbo, mPp.BackBufferWidth, mPp.BackBufferHeight);
  SetRenderTarget(0, mBackBuffer);
  SDL_GL_SetSwapInterval(mPp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  return D3D_OK;
}

HRESULT GLDevice::Present(const Rect*, const Rect*, WindowHandle, const void*) {
  if (mInScene) return D3DERR_INVALIDCALL;
  ReleaseCompiler();
  if (mOwnWindow) return D3D_OK;
  // Nothing to show once the window is gone.
  SDL_Window* target = LiveWindow();
  if (target == nullptr) return D3D_OK;
  if (GLGone()) return D3DERR_DEVICELOST;
  MakeCurrent();
  if (!mDirect) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(target, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mBbFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // Row 0 of the back buffer is the top of the window.
    glBlitFramebuffer(0, 0, static_cast<GLint>(mPp.BackBufferWidth), static_cast<GLint>(mPp.BackBufferHeight), 0, h, w,
                      0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  } else if (mWindowAlphaBelowOne) {
    // The window's own framebuffer has alpha, and a compositor may blend the window by it:
    // what is shown is opaque, as it was through the copy to a window without alpha. A
    // frame that was cleared opaque and then only blended onto keeps alpha one already,
    // and is spared this pass over every pixel.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  SDL_GL_SwapWindow(target);
  // What the next frame finds in the window's framebuffer is not known.
  mWindowAlphaBelowOne = true;
  FollowWindow();
  glBindFramebuffer(GL_FRAMEBUFFER, mCurrent ? mCurrent->Fbo() : mBbFbo);
  return D3D_OK;
}

HRESULT GLDevice::GetRenderTarget(uint32_t index, Surface** surface) {
  if (index != 0 || surface == nullptr || mCurrent == nullptr) return D3DERR_INVALIDCALL;
  mCurrent->AddRef();
  *surface = mCurrent;
  return D3D_OK;
}

HRESULT GLDevice::SetRenderTarget(uint32_t index, Surface* surface) {
  if (index != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
  MakeCurrent();
  mCurrent = static_cast<GLSurface*>(surface);
  if (GLGone()) return D3DERR_DEVICELOST;
  glBindFramebuffer(GL_FRAMEBUFFER, mCurrent->Fbo());
  mViewport = Viewport();
  mViewport.Width = mCurrent->GetWidth();
  mViewport.Height = mCurrent->GetHeight();
  glViewport(0, 0, static_cast<GLsizei>(mViewport.Width), static_cast<GLsizei>(mViewport.Height));
  glDepthRange(0.0, 1.0);
  mScissor = Rect{0, 0, static_cast<int32_t>(mViewport.Width), static_cast<int32_t>(mViewport.Height)};
  return D3D_OK;
}

HRESULT GLDevice::SetViewport(const Viewport* v) {
  if (v == nullptr || v->Width == 0 || v->Height == 0) return D3DERR_INVALIDCALL;
  if (GLGone()) return D3DERR_DEVICELOST;
  MakeCurrent();
  mViewport = *v;
  ApplyViewport();
  return D3D_OK;
}

void GLDevice::ApplyViewport() {
  glViewport(static_cast<GLint>(mViewport.X),
             GLRow(static_cast<int32_t>(mViewport.Y), static_cast<int32_t>(mViewport.Height)),
             static_cast<GLsizei>(mViewport.Width), static_cast<GLsizei>(mViewport.Height));
  glDepthRange(mViewport.MinZ, mViewport.MaxZ);
}

HRESULT GLDevice::Clear(uint32_t, const Rect*, uint32_t flags, Color color, float z, uint32_t stencil) {
  if (GLGone()) return D3DERR_DEVICELOST;
  MakeCurrent();
  // The whole viewport, clipped by the scissor rectangle when the test is on.
  int32_t l = static_cast<int32_t>(mViewport.X), t = static_cast<int32_t>(mViewport.Y);
  int32_t r = l + static_cast<int32_t>(mViewport.Width), b = t + static_cast<int32_t>(mViewport.Height);
  if (mRs[D3DRS_SCISSORTESTENABLE]) {
    l = std::max(l, mScissor.left);
    t = std::max(t, mScissor.top);
    r = std::min(r, mScissor.right);
    b = std::min(b, mScissor.bottom);
  }
  if (r <= l || b <= t) return D3D_OK;
  uint32_t depthFlags = flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
  if (depthFlags != 0 && mCurrent == mBackBuffer && mBbHasDepth && !mDepthMade) {
    if (RememberDepthClear(depthFlags, Rect{l, t, r, b}, z, stencil)) depthFlags = 0;
    else if (!MakeDepthStorage()) return D3DERR_OUTOFVIDEOMEMORY;
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(l, GLRow(t, b - t), r - l, b - t);
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    if (BottomUp()) {
      const bool whole = l == 0 && t == 0 && r == static_cast<int32_t>(mCurrent->GetWidth()) &&
                         b == static_cast<int32_t>(mCurrent->GetHeight());
      if ((color >> 24) != 0xFF) mWindowAlphaBelowOne = true;
      else if (whole) mWindowAlphaBelowOne = false;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 ((color >> 24) & 0xFF) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (depthFlags & D3DCLEAR_ZBUFFER) {
    glDepthMask(GL_TRUE);
    glClearDepth(z);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (depthFlags & D3DCLEAR_STENCIL) {
    glStencilMask(0xFF);
    glClearStencil(static_cast<GLint>(stencil));
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (mask != 0) glClear(mask);
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

Program* GLDevice::GetProgram() {
  if (mVs == nullptr || mPs == nullptr) return nullptr;
  auto key = std::make_pair(static_cast<const void*>(mVs), static_cast<const void*>(mPs));
  auto it = mPrograms.find(key);
  if (it != mPrograms.end()) return it->second.pipeline ? &it->second : nullptr;
  Program p;
  p.vs = mVs->StageProgram();
  p.ps = mPs->StageProgram();
  glGenProgramPipelines(1, &p.pipeline);
  glUseProgramStages(p.pipeline, GL_VERTEX_SHADER_BIT, p.vs);
  glUseProgramStages(p.pipeline, GL_FRAGMENT_SHADER_BIT, p.ps);
  // Stages whose outputs and inputs do not match draw nothing, as a failed link did.
  glValidateProgramPipeline(p.pipeline);
  GLint ok = 0;
  glGetProgramPipelineiv(p.pipeline, GL_VALIDATE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramPipelineInfoLog(p.pipeline, sizeof log, nullptr, log);
    gMessage = log;
    glDeleteProgramPipelines(1, &p.pipeline);
    mPrograms[key] = Program();
    return nullptr;
  }
  p.vsConstants = glGetUniformLocation(p.vs, kVertexConstantsName);
  p.psConstants = glGetUniformLocation(p.ps, kPixelConstantsName);
  p.fix = glGetUniformLocation(p.vs, "dx_fix");
  p.vsCount = mVs->Code().registerCount;
  p.psCount = mPs->Code().registerCount;
  for (const ShaderSampler& s : mPs->Code().samplers) {
    if (s.unit < kSamplerCount) p.units.push_back(s.unit);
  }
  return &(mPrograms[key] = p);
}

void GLDevice::ApplyStates() {
  if (mRs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    bool separate = mRs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    glBlendFuncSeparate(BlendFactor(mRs[D3DRS_SRCBLEND]), BlendFactor(mRs[D3DRS_DESTBLEND]),
                        BlendFactor(separate ? mRs[D3DRS_SRCBLENDALPHA] : mRs[D3DRS_SRCBLEND]),
                        BlendFactor(separate ? mRs[D3DRS_DESTBLENDALPHA] : mRs[D3DRS_DESTBLEND]));
    glBlendEquationSeparate(BlendEquation(mRs[D3DRS_BLENDOP]),
                            BlendEquation(separate ? mRs[D3DRS_BLENDOPALPHA] : mRs[D3DRS_BLENDOP]));
  } else {
    glDisable(GL_BLEND);
  }
  // Rows running top-down mirror the winding: the original's clockwise is then our
  // counter-clockwise; in the window's bottom-up rows it stays clockwise.
  if (mRs[D3DRS_CULLMODE] == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glFrontFace(BottomUp() ? GL_CW : GL_CCW);
    glCullFace(mRs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
  }
  bool depth = mRs[D3DRS_ZENABLE] != D3DZB_FALSE && mCurrent == mBackBuffer && mDepthMade;
  if (depth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(mRs[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(mRs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (mRs[D3DRS_STENCILENABLE] && mCurrent == mBackBuffer && mDepthMade) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunc(mRs[D3DRS_STENCILFUNC]), static_cast<GLint>(mRs[D3DRS_STENCILREF] & 0xFF),
                  mRs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOp(mRs[D3DRS_STENCILFAIL]), StencilOp(mRs[D3DRS_STENCILZFAIL]),
                StencilOp(mRs[D3DRS_STENCILPASS]));
    glStencilMask(mRs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (mRs[D3DRS_SCISSORTESTENABLE]) {
    glEnable(GL_SCISSOR_TEST);
    const int32_t height = std::max(0, mScissor.bottom - mScissor.top);
    glScissor(mScissor.left, GLRow(mScissor.top, height), std::max(0, mScissor.right - mScissor.left), height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

HRESULT GLDevice::PrepareDraw(uint32_t firstVertexByteOffset) {
  if (GLGone()) return D3DERR_DEVICELOST;
  MakeCurrent();
  if (DrawNeedsDepth() && !MakeDepthStorage()) return D3DERR_OUTOFVIDEOMEMORY;
  Program* p = GetProgram();
  if (p == nullptr || mVb == nullptr || mVb->Buf() == 0 || mVb->IsMapped() || mStride == 0) return D3DERR_INVALIDCALL;
  glBindProgramPipeline(p->pipeline);
  if (p->vsConstants >= 0 && p->vsCount)
    glProgramUniform4fv(p->vs, p->vsConstants, static_cast<GLsizei>(p->vsCount), mVsConst.data());
  if (p->psConstants >= 0 && p->psCount)
    glProgramUniform4fv(p->ps, p->psConstants, static_cast<GLsizei>(p->psCount), mPsConst.data());
  if (p->fix >= 0) {
    const float down = BottomUp() ? -1.0f : 1.0f;
    glProgramUniform4f(p->vs, p->fix, 1.0f / static_cast<float>(mViewport.Width),
                       down / static_cast<float>(mViewport.Height), -down, 0);
  }

  for (uint32_t unit : p->units) {
    glActiveTexture(GL_TEXTURE0 + unit);
    GLTexture* t = mTextures[unit];
    if (t != nullptr) t->StoreUnfilled();
    glBindTexture(GL_TEXTURE_2D, t ? t->Tex() : 0);
    if (t == nullptr) continue;
    const uint32_t* s = mSs[unit];
    bool linearMin = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    // One level: no mip filtering whatever the sampler asks.
    if (t->GetLevelCount() > 1 && s[D3DSAMP_MIPFILTER] != D3DTEXF_NONE) {
      bool linearMip = s[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR;
      minFilter = linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                            : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    }
    GLint magFilter = s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    GLint wrapS = WrapMode(s[D3DSAMP_ADDRESSU]), wrapT = WrapMode(s[D3DSAMP_ADDRESSV]);
    TextureParams& tp = t->params;
    if (tp.minFilter != minFilter) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, tp.minFilter = minFilter);
    if (tp.magFilter != magFilter) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tp.magFilter = magFilter);
    if (tp.wrapS != wrapS) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, tp.wrapS = wrapS);
    if (tp.wrapT != wrapT) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, tp.wrapT = wrapT);
  }
  glActiveTexture(GL_TEXTURE0);

  glBindBuffer(GL_ARRAY_BUFFER, mVb->Buf());
  bool used[kAttribCount] = {};
  uintptr_t offset = mVbOffset + firstVertexByteOffset;
  auto attrib = [&](int loc, GLint size, GLenum type, GLboolean norm, uint32_t bytes) {
    used[loc] = true;
    glEnableVertexAttribArray(static_cast<GLuint>(loc));
    glVertexAttribPointer(static_cast<GLuint>(loc), size, type, norm, static_cast<GLsizei>(mStride),
                          reinterpret_cast<const void*>(offset));
    offset += bytes;
  };
  uint32_t pos = mFvf & D3DFVF_POSITION_MASK;
  if (pos == D3DFVF_XYZ) attrib(kAttribPosition, 3, GL_FLOAT, GL_FALSE, 12);
  else if (pos == D3DFVF_XYZRHW || pos == D3DFVF_XYZW) attrib(kAttribPosition, 4, GL_FLOAT, GL_FALSE, 16);
  if (mFvf & D3DFVF_NORMAL) attrib(kAttribNormal, 3, GL_FLOAT, GL_FALSE, 12);
  if (mFvf & D3DFVF_PSIZE) attrib(kAttribPointSize, 1, GL_FLOAT, GL_FALSE, 4);
  if (mFvf & D3DFVF_DIFFUSE) attrib(kAttribColor0, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  if (mFvf & D3DFVF_SPECULAR) attrib(kAttribColor1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  uint32_t sets = (mFvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  for (uint32_t i = 0; i < sets && i < 8; ++i) {
    static const GLint kSizes[4] = {2, 3, 4, 1};
    GLint n = kSizes[(mFvf >> (16 + 2 * i)) & 3];
    attrib(kAttribTexCoord0 + static_cast<int>(i), n, GL_FLOAT, GL_FALSE, static_cast<uint32_t>(n) * 4);
  }
  for (int loc = 0; loc < kAttribCount; ++loc) {
    if (used[loc]) continue;
    glDisableVertexAttribArray(static_cast<GLuint>(loc));
    if (loc == kAttribColor0 || loc == kAttribColor1) glVertexAttrib4f(static_cast<GLuint>(loc), 1, 1, 1, 1);
    else glVertexAttrib4f(static_cast<GLuint>(loc), 0, 0, 0, 1);
  }
  ApplyStates();
  if (BottomUp() && !BlendKeepsAlphaOne()) mWindowAlphaBelowOne = true;
  return D3D_OK;
}

HRESULT GLDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  GLenum mode;
  GLsizei vertices;
  if (!PrimitiveMode(type, primitiveCount, mode, vertices)) return D3DERR_INVALIDCALL;
  HRESULT r = PrepareDraw(0);
  if (Failed(r)) return r;
  DrawInPieces(mode, vertices, [&](GLsizei first, GLsizei count) {
    glDrawArrays(mode, static_cast<GLint>(startVertex) + first, count);
  });
  return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t, uint32_t,
                                       uint32_t startIndex, uint32_t primitiveCount) {
  GLenum mode;
  GLsizei indices;
  if (!PrimitiveMode(type, primitiveCount, mode, indices)) return D3DERR_INVALIDCALL;
  if (mIb == nullptr || mIb->Buf() == 0 || mIb->IsMapped()) return D3DERR_INVALIDCALL;
  HRESULT r = PrepareDraw(0);
  if (Failed(r)) return r;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIb->Buf());
  const bool wide = mIb->indexFormat == D3DFMT_INDEX32;
  const GLenum elements = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  DrawInPieces(mode, indices, [&](GLsizei first, GLsizei count) {
    const uintptr_t offset = (static_cast<uintptr_t>(startIndex) + static_cast<uintptr_t>(first)) * (wide ? 4 : 2);
    glDrawElementsBaseVertex(mode, count, elements, reinterpret_cast<const void*>(offset), baseVertexIndex);
  });
  return D3D_OK;
}

HRESULT GLDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t, Pool, VertexBuffer** buffer) {
  if (buffer == nullptr || length == 0) return D3DERR_INVALIDCALL;
  auto* b = new GLVertexBuffer(this, length, (usage & D3DUSAGE_DYNAMIC) != 0);
  if (b->Buf() == 0) {
    b->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *buffer = b;
  return D3D_OK;
}

HRESULT GLDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool, IndexBuffer** buffer) {
  if (buffer == nullptr || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  auto* b = new GLIndexBuffer(this, length, (usage & D3DUSAGE_DYNAMIC) != 0);
  b->indexFormat = format;
  if (b->Buf() == 0) {
    b->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *buffer = b;
  return D3D_OK;
}

HRESULT GLDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool,
                                Texture** texture) {
  if (texture == nullptr || width == 0 || height == 0 || width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
  bool rt = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && !IsCompressed(format)) return D3DERR_INVALIDCALL;
  if (IsCompressed(format) && (rt || !mS3tc)) return D3DERR_NOTAVAILABLE;
  // The shaders come before the pictures they draw: the compiler's memory goes back first.
  ReleaseCompiler();
  auto* t = new GLTexture(this, width, height, levels, format, rt);
  if (!t->Ok()) {
    t->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *texture = t;
  return D3D_OK;
}

void GLDevice::ReleaseCompiler() {
  if (!mCompilerBuilt) return;
  mCompilerBuilt = false;
  if (GLGone()) return;
  MakeCurrent();
  glReleaseShaderCompiler();
}

// A stage's text compiled and linked as a separable program, its samplers bound to their
// units; 0 with the driver's message on failure.
GLuint GLDevice::BuildStage(GLenum stage, const std::string& text, const std::vector<ShaderSampler>* samplers) {
  MakeCurrent();
  mCompilerBuilt = true;
  GLuint s = glCreateShader(stage);
  const char* src = text.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  GLuint program = 0;
  char log[2048] = {};
  if (!ok) {
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
  } else {
    program = glCreateProgram();
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, s);
    glLinkProgram(program);
    glDetachShader(program, s);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      glGetProgramInfoLog(program, sizeof log, nullptr, log);
      glDeleteProgram(program);
      program = 0;
    }
  }
  glDeleteShader(s);
  if (program != 0 && samplers != nullptr) {
    for (const ShaderSampler& sampler : *samplers) {
      GLint loc = glGetUniformLocation(program, sampler.name.c_str());
      if (loc >= 0) glProgramUniform1i(program, loc, static_cast<GLint>(sampler.unit));
    }
  }
  if (program == 0) gMessage = log;
  return program;
}

HRESULT GLDevice::CreateVertexShader(const uint32_t* code, VertexShader** shader) {
  ShaderCode parsed;
  if (shader == nullptr || !ReadShaderCode(code, parsed) || parsed.stage != ShaderStage::Vertex)
    return D3DERR_INVALIDCALL;
  std::string text = parsed.glsl;
  size_t at = text.find("void main()");
  if (at == std::string::npos) return D3DERR_INVALIDCALL;
  text.replace(at, 11, "void dx_main()");
  text += kVertexEpilogue;
  if (GLGone()) return D3DERR_DEVICELOST;
  GLuint s = BuildStage(GL_VERTEX_SHADER, text, nullptr);
  if (s == 0) return D3DERR_INVALIDCALL;
  *shader = new GLVertexShader(this, s, std::move(parsed));
  return D3D_OK;
}

HRESULT GLDevice::CreatePixelShader(const uint32_t* code, PixelShader** shader) {
  ShaderCode parsed;
  if (shader == nullptr || !ReadShaderCode(code, parsed) || parsed.stage != ShaderStage::Pixel)
    return D3DERR_INVALIDCALL;
  std::string text = parsed.glsl;
  size_t at = text.find("void main()");
  if (at == std::string::npos) return D3DERR_INVALIDCALL;
  text.replace(at, 11, "void dx_main()");
  text += kPixelEpilogue;
  if (GLGone()) return D3DERR_DEVICELOST;
  GLuint s = BuildStage(GL_FRAGMENT_SHADER, text, &parsed.samplers);
  if (s == 0) return D3DERR_INVALIDCALL;
  *shader = new GLPixelShader(this, s, std::move(parsed));
  return D3D_OK;
}

HRESULT GLDevice::ReadPixels(Surface* surface, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             uint32_t* argb) {
  auto* s = static_cast<GLSurface*>(surface);
  if (s == nullptr || argb == nullptr || width == 0 || height == 0 || x > s->GetWidth() || width > s->GetWidth() - x ||
      y > s->GetHeight() || height > s->GetHeight() - y)
    return D3DERR_INVALIDCALL;
  if (GLGone()) return D3DERR_DEVICELOST;
  MakeCurrent();
  const bool bottomUp = s->Fbo() == 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s->Fbo());
  glReadPixels(static_cast<GLint>(x), static_cast<GLint>(bottomUp ? s->GetHeight() - y - height : y),
               static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mCurrent ? mCurrent->Fbo() : 0);
  if (bottomUp) {
    for (uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(argb + size_t{top} * width, argb + size_t{top + 1} * width, argb + size_t{bottom} * width);
  }
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace

Direct3D* CreateGLDirect3D() { return new GLDirect3D(); }

void SetPairFill(Device* device, PairFill fill) {
  if (auto* gl = dynamic_cast<GLDevice*>(device)) gl->SetPairFill(fill);
}

const std::string& GetLastGLMessage() { return gMessage; }

}  // namespace d3d9
