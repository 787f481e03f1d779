/*
 * Implements the Direct3D 9 interfaces without drawing anything: calls are written as text lines
 * to the log of a RecordingDirect3D, which also holds the scripted results, constant registers and
 * buffer contents. Install makes the program's Direct3D creation return that object, and
 * CreateDevice then builds the device from which textures, buffers and shaders come. Each of these
 * objects holds a reference to the RecordingDirect3D and is counted there while it lives. Results
 * come either from queues, one entry per call, or from a check by method name that turns a call
 * into a failure.
 */
#include "platform/headless/RecordingDevice.h"

#include <cstdio>
#include <cstring>

#include "platform/d3d9/ShaderCode.h"

namespace d3d9 {
namespace {

// Upper-case digits without padding: 255 is logged as "0xFF". The longest result, "0xFFFFFFFF",
// fits the buffer with room to spare.
std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}
std::string Num(uint64_t v) { return std::to_string(v); }
// Kept apart from Num because a negative value would widen to a huge unsigned one there: -1 must
// be logged as "-1", not as 18446744073709551615.
std::string SNum(int64_t v) { return std::to_string(v); }
// Six significant digits without trailing zeros: 1.0f becomes "1" and a third becomes "0.333333".
// Expected log lines have to be written in this form.
std::string Flt(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
  return b;
}

// Takes the next scripted result; once the queue is empty, calls succeed. A queue with one failure
// therefore fails the first call and lets the following ones pass.
HRESULT Pop(std::deque<HRESULT>& q) {
  if (q.empty()) return D3D_OK;
  HRESULT r = q.front();
  q.pop_front();
  return r;
}

// Every object keeps its Direct3D object alive and has a printable name.
class Tracked {
 public:
  // The number comes from one counter shared by all kinds, so names such as "tex#7" are unique and
  // follow the order of creation. Creating one more object earlier shifts the names of all later
  // ones.
  Tracked(RecordingDirect3D* d3d, const char* kind) : mD3d(d3d), mName(std::string(kind) + "#" + Num(d3d->nextId++)) {
    mD3d->AddRef();
    ++mD3d->liveObjects;
  }
  ~Tracked() {
    // The count has to drop before Release, which may destroy the object that holds it.
    --mD3d->liveObjects;
    mD3d->Release();
  }
  const std::string& Name() const { return mName; }
  RecordingDirect3D* D3D() const { return mD3d; }

 private:
  RecordingDirect3D* mD3d;
  std::string mName;
};

// Has a size but no pixels.
class RecSurface : public Surface, public Tracked {
 public:
  RecSurface(RecordingDirect3D* d3d, uint32_t w, uint32_t h) : Tracked(d3d, "surf"), mW(w), mH(h) {}
  uint32_t GetWidth() const override { return mW; }
  uint32_t GetHeight() const override { return mH; }

 private:
  uint32_t mW, mH;
};

// Bytes of one 4x4 block in a compressed format; 0 means the format is not stored in blocks, and
// LockRect branches on that.
uint32_t BlockBytes(Format f) {
  if (f == D3DFMT_DXT1) return 8;
  if (f == D3DFMT_DXT3 || f == D3DFMT_DXT5) return 16;
  return 0;
}

class RecTexture : public Texture, public Tracked {
 public:
  RecTexture(RecordingDirect3D* d3d, uint32_t w, uint32_t h, uint32_t levels, Format f)
      : Tracked(d3d, "tex"), mW(w), mH(h), mFormat(f) {
    // Zero asks for the full chain down to 1x1. For 256x64 the larger side is halved 8 times,
    // which gives 9 levels.
    if (levels == 0) {
      levels = 1;
      for (uint32_t s = w > h ? w : h; s > 1; s /= 2) ++levels;
    }
    mLevels = levels;
    // Levels start without memory; LockRect gives a level its bytes when it is first locked.
    mMemory.resize(levels);
  }
  ~RecTexture() override {
    if (mSurface) mSurface->Release();
  }
  uint32_t GetLevelCount() const override { return mLevels; }
  // Each side halves per level but stops at 1: level 7 of a 256x64 texture is 2x1. The callers
  // check the level against mLevels first.
  void Dims(uint32_t level, uint32_t& w, uint32_t& h) const {
    w = mW >> level;
    h = mH >> level;
    if (w == 0) w = 1;
    if (h == 0) h = 1;
  }
  HRESULT LockRect(uint32_t level, LockedRect* locked, const Rect*, uint32_t flags) override {
    // Logged before any check, so refused calls show up in the log as well.
    D3D()->Log("LockRect " + Name() + " " + Num(level) + " " + Hex(flags));
    if (D3D()->Fails("LockRect") || level >= mLevels || locked == nullptr) return D3DERR_INVALIDCALL;
    uint32_t w, h;
    Dims(level, w, h);
    uint32_t block = BlockBytes(mFormat);
    // Compressed sizes round up to whole blocks. A 10x10 level in DXT1 has 3 blocks a row, so a
    // pitch of 24 bytes, and 3 rows of blocks, 72 bytes in all. Formats without blocks take 4
    // bytes per pixel.
    uint32_t pitch = block ? ((w + 3) / 4) * block : w * 4;
    uint32_t rows = block ? (h + 3) / 4 : h;
    // The size is the same at each lock of a level, so only the first one allocates, filled with
    // zeros; later locks find the bytes written before.
    mMemory[level].resize(static_cast<size_t>(pitch) * rows);
    locked->Pitch = static_cast<int32_t>(pitch);
    locked->pBits = mMemory[level].data();
    return D3D_OK;
  }
  HRESULT UnlockRect(uint32_t level) override {
    D3D()->Log("UnlockRect " + Name() + " " + Num(level));
    if (D3D()->Fails("UnlockRect") || level >= mLevels) return D3DERR_INVALIDCALL;
    return D3D_OK;
  }
  HRESULT GetSurfaceLevel(uint32_t level, Surface** surface) override {
    D3D()->Log("GetSurfaceLevel " + Name() + " " + Num(level));
    if (D3D()->Fails("GetSurfaceLevel") || level >= mLevels || surface == nullptr) return D3DERR_INVALIDCALL;
    if (!mSurface) {
      uint32_t w, h;
      Dims(level, w, h);
      mSurface = new RecSurface(D3D(), w, h);
    }
    // This reference belongs to the caller. The texture keeps its own until it is destroyed, so
    // the surface survives the caller's Release.
    mSurface->AddRef();
    *surface = mSurface;
    return D3D_OK;
  }
  std::vector<uint8_t>& Level(uint32_t i) { return mMemory[i]; }

 private:
  uint32_t mW, mH, mLevels = 1;
  Format mFormat;
  std::vector<std::vector<uint8_t>> mMemory;
  RecSurface* mSurface = nullptr;
};

template <typename Base>
class RecBuffer : public Base, public Tracked {
 public:
  // The memory starts as zeros and is published under the buffer's name, so its contents can be
  // inspected from the RecordingDirect3D. The stored pointer stays good because the vector is not
  // resized afterwards.
  RecBuffer(RecordingDirect3D* d3d, const char* kind, uint32_t length) : Tracked(d3d, kind), mMemory(length) {
    d3d->buffers[Name()] = &mMemory;
  }
  // Removes the entry while both the memory and the RecordingDirect3D still exist; the reference
  // to the latter is given up only afterwards, in the destructor of Tracked.
  ~RecBuffer() override { D3D()->buffers.erase(Name()); }
  HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
    D3D()->Log("Lock " + Name() + " " + Num(offset) + " " + Num(size) + " " + Hex(flags));
    // A second Lock without an Unlock between them fails. The offset is tested here so that the
    // subtractions below cannot wrap around.
    if (D3D()->Fails("Lock") || data == nullptr || mLocked || offset > mMemory.size()) return D3DERR_INVALIDCALL;
    // Size 0 means the rest of the buffer: with 100 bytes and offset 40, the lock covers 60.
    if (size == 0) size = static_cast<uint32_t>(mMemory.size()) - offset;
    if (size > mMemory.size() - offset) return D3DERR_INVALIDCALL;
    mLocked = true;
    *data = mMemory.data() + offset;
    return D3D_OK;
  }
  HRESULT Unlock() override {
    D3D()->Log("Unlock " + Name());
    // A failed Unlock leaves the buffer locked, so the next Lock is refused too.
    if (D3D()->Fails("Unlock") || !mLocked) return D3DERR_INVALIDCALL;
    mLocked = false;
    return D3D_OK;
  }

 private:
  std::vector<uint8_t> mMemory;
  bool mLocked = false;
};

// Keeps no code: CreateVertexShader has checked it by then, and only the name matters for the log.
class RecVertexShader : public VertexShader, public Tracked {
 public:
  explicit RecVertexShader(RecordingDirect3D* d3d) : Tracked(d3d, "vs") {}
};
class RecPixelShader : public PixelShader, public Tracked {
 public:
  explicit RecPixelShader(RecordingDirect3D* d3d) : Tracked(d3d, "ps") {}
};

// The interface types know nothing of Tracked, so the cast goes sideways through the object's real
// type. An unbound slot is logged as "null", and an object that is not Tracked as "?".
template <typename T>
std::string NameOf(T* object) {
  if (object == nullptr) return "null";
  auto* tracked = dynamic_cast<Tracked*>(object);
  return tracked ? tracked->Name() : "?";
}

class RecDevice : public Device, public Tracked {
 public:
  RecDevice(RecordingDirect3D* d3d, const PresentParameters& pp) : Tracked(d3d, "device") {
    // The Tracked base is built first, so the device has a lower number in its name than its back
    // buffer.
    mBackBuffer = new RecSurface(d3d, pp.BackBufferWidth, pp.BackBufferHeight);
  }
  ~RecDevice() override {
    // Must be logged here, since the reference that keeps the log alive is dropped when the
    // Tracked base is destroyed.
    D3D()->Log("ReleaseDevice");
    mBackBuffer->Release();
  }

  // Common path of most device methods: log the line, then look up whether this method is set to
  // fail. The name serves as both the start of the line and the key for Fails, so it must be the
  // same text in both uses.
  HRESULT Call(const char* name, const std::string& args = std::string()) {
    D3D()->Log(args.empty() ? std::string(name) : std::string(name) + " " + args);
    return D3D()->Fails(name) ? D3DERR_INVALIDCALL : D3D_OK;
  }

  HRESULT TestCooperativeLevel() override {
    D3D()->Log("TestCooperativeLevel");
    // Results come from a queue of their own, which allows a sequence such as lost, not yet ready,
    // then good again to be played over several calls.
    return Pop(D3D()->cooperativeResults);
  }
  HRESULT Reset(PresentParameters* params) override {
    D3D()->Log("Reset " + Num(params ? params->BackBufferWidth : 0) + " " + Num(params ? params->BackBufferHeight : 0) +
               " " + SNum(params ? params->Windowed : 0));
    if (params == nullptr) return D3DERR_INVALIDCALL;
    // Stored before the result is known, so lastParams shows the requested parameters even when
    // the Reset fails. CreateDevice stores them only on success.
    D3D()->lastParams = *params;
    HRESULT r = Pop(D3D()->resetResults);
    if (Succeeded(r)) {
      // A successful Reset brings a new back buffer with a new name. A caller that still holds the
      // old surface keeps it through its own reference.
      mBackBuffer->Release();
      mBackBuffer = new RecSurface(D3D(), params->BackBufferWidth, params->BackBufferHeight);
    }
    return r;
  }
  HRESULT Present(const Rect*, const Rect*, WindowHandle, const void*) override {
    D3D()->Log("Present");
    return Pop(D3D()->presentResults);
  }
  HRESULT GetRenderTarget(uint32_t index, Surface** surface) override {
    HRESULT r = Call("GetRenderTarget", Num(index));
    // Target 0 is the only one there is, and it is the back buffer.
    if (Failed(r) || surface == nullptr || index != 0) return D3DERR_INVALIDCALL;
    mBackBuffer->AddRef();
    *surface = mBackBuffer;
    return D3D_OK;
  }
  // A null surface is refused before anything is logged. The target is only recorded:
  // GetRenderTarget goes on returning the back buffer.
  HRESULT SetRenderTarget(uint32_t index, Surface* surface) override {
    return surface ? Call("SetRenderTarget", Num(index) + " " + NameOf(surface)) : D3DERR_INVALIDCALL;
  }
  HRESULT SetViewport(const Viewport* v) override {
    if (v == nullptr) return D3DERR_INVALIDCALL;
    return Call("SetViewport", Num(v->X) + " " + Num(v->Y) + " " + Num(v->Width) + " " + Num(v->Height) + " " +
                                   Flt(v->MinZ) + " " + Flt(v->MaxZ));
  }
  HRESULT Clear(uint32_t count, const Rect*, uint32_t flags, Color color, float z, uint32_t stencil) override {
    return Call("Clear", Num(count) + " " + Num(flags) + " " + Hex(color) + " " + Flt(z) + " " + Num(stencil));
  }
  HRESULT BeginScene() override { return Call("BeginScene"); }
  HRESULT EndScene() override { return Call("EndScene"); }
  HRESULT SetRenderState(RenderStateType s, uint32_t v) override {
    return Call("SetRenderState", Num(s) + " " + Num(v));
  }
  HRESULT SetSamplerState(uint32_t sampler, SamplerStateType t, uint32_t v) override {
    return Call("SetSamplerState", Num(sampler) + " " + Num(t) + " " + Num(v));
  }
  HRESULT SetTextureStageState(uint32_t stage, TextureStageStateType t, uint32_t v) override {
    return Call("SetTextureStageState", Num(stage) + " " + Num(t) + " " + Num(v));
  }
  HRESULT SetScissorRect(const Rect* r) override {
    if (r == nullptr) return D3DERR_INVALIDCALL;
    return Call("SetScissorRect", SNum(r->left) + " " + SNum(r->top) + " " + SNum(r->right) + " " + SNum(r->bottom));
  }
  // Binding takes no reference, here or in the other setters for shaders, buffers and textures. An
  // object released while bound is destroyed at its last Release and leaves the live count at
  // once.
  HRESULT SetVertexShader(VertexShader* s) override { return Call("SetVertexShader", NameOf(s)); }
  HRESULT SetPixelShader(PixelShader* s) override { return Call("SetPixelShader", NameOf(s)); }
  // Shared by both stages, with regs as the register file to update. The log line carries the
  // start, the count and then the float values, so the exact upload can be compared.
  HRESULT SetConstants(const char* name, std::vector<float>& regs, uint32_t start, const float* data, uint32_t n) {
    std::string args = Num(start) + " " + Num(n);
    for (uint32_t i = 0; i < n * 4 && data; ++i) args += " " + Flt(data[i]);
    HRESULT r = Call(name, args);
    // Testing start first keeps 256 - start from wrapping, and comparing n against the difference
    // avoids an overflow in start + n. From register 250, 6 registers are accepted and 7 are
    // refused.
    if (Failed(r) || data == nullptr || start > 256 || n > 256 - start) return D3DERR_INVALIDCALL;
    // Each register is 4 floats: start 4 with n 1 writes elements 16 to 19.
    std::memcpy(regs.data() + start * 4, data, n * 4 * sizeof(float));
    return D3D_OK;
  }
  HRESULT SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t n) override {
    return SetConstants("SetVertexShaderConstantF", D3D()->vertexConstants, start, data, n);
  }
  HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t n) override {
    return SetConstants("SetPixelShaderConstantF", D3D()->pixelConstants, start, data, n);
  }
  HRESULT SetFVF(uint32_t fvf) override { return Call("SetFVF", Hex(fvf)); }
  HRESULT SetStreamSource(uint32_t stream, VertexBuffer* b, uint32_t offset, uint32_t stride) override {
    return Call("SetStreamSource", Num(stream) + " " + NameOf(b) + " " + Num(offset) + " " + Num(stride));
  }
  HRESULT SetIndices(IndexBuffer* b) override { return Call("SetIndices", NameOf(b)); }
  HRESULT SetTexture(uint32_t sampler, Texture* t) override {
    return Call("SetTexture", Num(sampler) + " " + NameOf(t));
  }
  HRESULT DrawPrimitive(PrimitiveType type, uint32_t start, uint32_t count) override {
    return Call("DrawPrimitive", Num(type) + " " + Num(start) + " " + Num(count));
  }
  HRESULT DrawIndexedPrimitive(PrimitiveType type, int32_t base, uint32_t minIndex, uint32_t numVertices,
                               uint32_t startIndex, uint32_t count) override {
    return Call("DrawIndexedPrimitive", Num(type) + " " + SNum(base) + " " + Num(minIndex) + " " + Num(numVertices) +
                                            " " + Num(startIndex) + " " + Num(count));
  }
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out) override {
    HRESULT r = Call("CreateVertexBuffer", Num(length) + " " + Hex(usage) + " " + Hex(fvf) + " " + Num(pool));
    // Refused creations are already in the log at this point but use up no object number.
    if (Failed(r) || out == nullptr || length == 0) return D3DERR_INVALIDCALL;
    *out = new RecBuffer<VertexBuffer>(D3D(), "vb", length);
    return D3D_OK;
  }
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** out) override {
    HRESULT r = Call("CreateIndexBuffer", Num(length) + " " + Hex(usage) + " " + Num(format) + " " + Num(pool));
    if (Failed(r) || out == nullptr || length == 0) return D3DERR_INVALIDCALL;
    *out = new RecBuffer<IndexBuffer>(D3D(), "ib", length);
    return D3D_OK;
  }
  HRESULT CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format format, Pool pool,
                        Texture** out) override {
    HRESULT r = Call("CreateTexture", Num(w) + " " + Num(h) + " " + Num(levels) + " " + Hex(usage) + " " + Num(format) +
                                          " " + Num(pool));
    // Only the size is checked here; usage and pool are recorded in the log and have no other
    // effect.
    if (Failed(r) || out == nullptr || w == 0 || h == 0) return D3DERR_INVALIDCALL;
    *out = new RecTexture(D3D(), w, h, levels, format);
    return D3D_OK;
  }
  HRESULT CreateVertexShader(const uint32_t* code, VertexShader** out) override {
    HRESULT r = Call("CreateVertexShader");
    ShaderCode parsed;
    // The code is parsed only to verify that it is readable and meant for this stage; the result
    // is then dropped. Pixel shader code passed here is refused.
    if (Failed(r) || out == nullptr || !ReadShaderCode(code, parsed) || parsed.stage != ShaderStage::Vertex)
      return D3DERR_INVALIDCALL;
    *out = new RecVertexShader(D3D());
    return D3D_OK;
  }
  HRESULT CreatePixelShader(const uint32_t* code, PixelShader** out) override {
    HRESULT r = Call("CreatePixelShader");
    ShaderCode parsed;
    // The same check with the stages swapped, so vertex shader code is refused.
    if (Failed(r) || out == nullptr || !ReadShaderCode(code, parsed) || parsed.stage != ShaderStage::Pixel)
      return D3DERR_INVALIDCALL;
    *out = new RecPixelShader(D3D());
    return D3D_OK;
  }
  HRESULT ReadPixels(Surface* surface, uint32_t, uint32_t, uint32_t w, uint32_t h, uint32_t* argb) override {
    HRESULT r = Call("ReadPixels", NameOf(surface));
    if (Failed(r) || argb == nullptr) return D3DERR_INVALIDCALL;
    // There is no image to read, so the caller gets zeros, and argb must have room for w * h
    // pixels. The cast makes the product a size_t before it can overflow 32 bits.
    std::memset(argb, 0, static_cast<size_t>(w) * h * 4);
    return D3D_OK;
  }

 private:
  RecSurface* mBackBuffer = nullptr;
};

RecordingDirect3D* gInstalled = nullptr;

// The caller receives a reference of its own, so its final Release does not destroy the object
// that was installed.
Direct3D* CreateInstalled(void* context) {
  auto* d3d = static_cast<RecordingDirect3D*>(context);
  d3d->AddRef();
  return d3d;
}

}  // namespace

// Both register files hold 256 registers of 4 floats, the same bound SetConstants checks against.
// The capabilities and the display mode set below are copied out at each query, so later changes
// to them take effect.
RecordingDirect3D::RecordingDirect3D() : vertexConstants(256 * 4, 0.0f), pixelConstants(256 * 4, 0.0f) {
  caps.MaxTextureWidth = 4096;
  caps.MaxTextureHeight = 4096;
  caps.MaxVertexIndex = 0xFFFFFF;
  caps.VertexShaderVersion = VertexShaderVersion(3, 0);
  caps.PixelShaderVersion = PixelShaderVersion(3, 0);
  caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
  caps.RasterCaps = D3DPRASTERCAPS_SCISSORTEST;
  caps.MaxSimultaneousTextures = 8;
  displayMode.Width = 1920;
  displayMode.Height = 1080;
  displayMode.RefreshRate = 60;
  displayMode.Format = D3DFMT_X8R8G8B8;
}

HRESULT RecordingDirect3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
  Log("GetAdapterDisplayMode " + Num(adapter));
  // A scripted failure takes precedence over the null check and is returned unchanged; a null mode
  // alone gives D3DERR_INVALIDCALL.
  if (mode == nullptr || Failed(displayModeResult))
    return Failed(displayModeResult) ? displayModeResult : D3DERR_INVALIDCALL;
  *mode = displayMode;
  return D3D_OK;
}

HRESULT RecordingDirect3D::GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* out) {
  Log("GetDeviceCaps " + Num(adapter) + " " + Num(type));
  if (out == nullptr || Fails("GetDeviceCaps")) return D3DERR_INVALIDCALL;
  *out = caps;
  return D3D_OK;
}

HRESULT RecordingDirect3D::CreateDevice(uint32_t adapter, DeviceType type, WindowHandle, uint32_t behaviorFlags,
                                        PresentParameters* params, Device** device) {
  Log("CreateDevice " + Num(adapter) + " " + Num(type) + " " + Hex(behaviorFlags));
  // Taken from the queue before the arguments are checked, so a call with null arguments uses up a
  // scripted result too.
  HRESULT r = Pop(createDeviceResults);
  if (params == nullptr || device == nullptr) return D3DERR_INVALIDCALL;
  if (Failed(r)) return r;
  lastParams = *params;
  lastBehaviorFlags = behaviorFlags;
  *device = new RecDevice(this, *params);
  return D3D_OK;
}

// Takes no reference, so the object must stay alive until Uninstall clears the creator again.
void RecordingDirect3D::Install() {
  gInstalled = this;
  SetDirect3DCreator(&CreateInstalled, this);
}

void RecordingDirect3D::Uninstall() {
  gInstalled = nullptr;
  SetDirect3DCreator(nullptr, nullptr);
}

// Matches by the start of the line, in call order. "SetTexture" also finds SetTextureStageState
// lines, while "SetTexture " with a space at the end does not; an empty prefix returns the whole
// log.
std::vector<std::string> RecordingDirect3D::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

}  // namespace d3d9
