/*
 * Declares the abstract interfaces, constants and plain structs through which rendering calls
 * reach a device. Direct3DCreate9 gives a Direct3D object, whose CreateDevice takes a filled
 * PresentParameters and makes a Device; the Device then creates buffers, textures and shaders.
 * Setters and bindings on the Device shape the draws that follow them. A new object starts with
 * one reference, which its creator gives back with Release.
 */
#pragma once

// Device layer of the renderer: the device operations the engine uses, with the numeric
// codes (formats, vertex-format bits, states, error codes) the engine relies on. Two
// implementations: OpenGL 4.1 core (GLDevice.h) and a recording device for tests
// (platform/headless/RecordingDevice.h). Objects are reference counted; Release drops one
// reference.

#include <cstdint>

namespace d3d9 {

using HRESULT = int32_t;
using Color = uint32_t;  // ARGB, alpha in bits 24-31

// The sign alone decides: the error codes below have bit 31 set, so 0x80004005 is negative as an
// int32_t.
constexpr bool Failed(HRESULT hr) { return hr < 0; }
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

// Result codes.
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
// The OpenGL device returns this when GL storage for a texture, a buffer or the depth-stencil
// surface cannot be made.
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
// The OpenGL layer answers this when no context can be had, and for a compressed texture that is a
// render target or that the driver does not support.
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);

constexpr uint32_t D3D_SDK_VERSION = 32;
constexpr uint32_t D3DADAPTER_DEFAULT = 0;

enum DeviceType : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };

constexpr uint32_t D3DCREATE_MULTITHREADED = 0x04;
constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

// The first character lands in the lowest byte, so DXT1 becomes 0x31545844. Going through uint8_t
// keeps a negative char from spreading its sign over the other bytes.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Channel names run from the high bits down, so A8R8G8B8 lies in little-endian memory as blue,
// green, red, alpha; the OpenGL device uploads it as GL_BGRA. With X8R8G8B8 that device makes
// sampled alpha read as one.
enum Format : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_D24S8 = 75,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
  D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
  D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

enum Pool : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x1;
constexpr uint32_t D3DUSAGE_WRITEONLY = 0x8;
constexpr uint32_t D3DUSAGE_DYNAMIC = 0x200;

// For buffers, the OpenGL device lets DISCARD drop the old contents and win over NOOVERWRITE.
// NOOVERWRITE maps without waiting, so the caller must leave alone what earlier draws still read.
// With neither, the mapping can also be read.
constexpr uint32_t D3DLOCK_READONLY = 0x10;
constexpr uint32_t D3DLOCK_DISCARD = 0x2000;
constexpr uint32_t D3DLOCK_NOOVERWRITE = 0x1000;

constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
constexpr uint32_t D3DCLEAR_STENCIL = 0x4;

// Flexible vertex format bits.
constexpr uint32_t D3DFVF_XYZ = 0x002;
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_XYZW = 0x4002;
// Position kinds share bits, so mask first and then compare: D3DFVF_XYZW (0x4002) also contains
// the D3DFVF_XYZ bit, and a plain bit test would take it for three floats.
constexpr uint32_t D3DFVF_POSITION_MASK = 0x400E;
constexpr uint32_t D3DFVF_NORMAL = 0x010;
constexpr uint32_t D3DFVF_PSIZE = 0x020;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_SPECULAR = 0x080;
constexpr uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
// The OpenGL device lays a vertex out as position, normal, point size, diffuse, specular, then
// texture sets. XYZ | DIFFUSE | TEX1 is 0x142 and takes 12 + 4 + 8 = 24 bytes.
constexpr uint32_t D3DFVF_TEX1 = 0x100;
// Texture coordinate size of set i: 2 components unless one of these is set at bits 16 + 2i.
constexpr uint32_t D3DFVF_TEXTUREFORMAT1 = 3;
// Three components in set 1 are written as D3DFVF_TEXTUREFORMAT3 << 18, which is 0x40000.
constexpr uint32_t D3DFVF_TEXTUREFORMAT2 = 0;
constexpr uint32_t D3DFVF_TEXTUREFORMAT3 = 1;
constexpr uint32_t D3DFVF_TEXTUREFORMAT4 = 2;

// Draw calls count primitives, not vertices. Ten primitives need 10 vertices as points, 20 as a
// line list, 11 as a line strip, 30 as a triangle list and 12 as a triangle strip or fan.
enum PrimitiveType : uint32_t {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

// The values double as indexes into the OpenGL device's state table, so a new state must stay
// below kRenderStateCount.
enum RenderStateType : uint32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  D3DRS_COLORVERTEX = 141,
  D3DRS_SPECULARMATERIALSOURCE = 146,
  D3DRS_AMBIENTMATERIALSOURCE = 147,
  D3DRS_SCISSORTESTENABLE = 174,
  D3DRS_BLENDOP = 171,
  // While this is zero, alpha blends with the colour factors and operation, and the three states
  // below have no effect.
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
  D3DRS_BLENDOPALPHA = 209,
};
constexpr uint32_t kRenderStateCount = 256;

constexpr uint32_t D3DZB_FALSE = 0;
constexpr uint32_t D3DZB_TRUE = 1;

enum Blend : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
};

// SUBTRACT is source minus destination; REVSUBTRACT is destination minus source.
enum BlendOp : uint32_t { D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT = 2, D3DBLENDOP_REVSUBTRACT = 3 };

// Names the winding that is thrown away, not the one that is kept.
enum Cull : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// The incoming value stands on the left: LESS passes when the new depth is below the stored one.
// For stencil the reference value takes that place.
enum Cmp : uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

// The SAT forms stop at the ends of the range and the plain ones wrap: with 8 bits, 255 stays 255
// under INCRSAT and becomes 0 under INCR.
enum StencilOp : uint32_t {
  D3DSTENCILOP_KEEP = 1,
  D3DSTENCILOP_ZERO = 2,
  D3DSTENCILOP_REPLACE = 3,
  D3DSTENCILOP_INCRSAT = 4,
  D3DSTENCILOP_DECRSAT = 5,
  D3DSTENCILOP_INVERT = 6,
  D3DSTENCILOP_INCR = 7,
  D3DSTENCILOP_DECR = 8,
};

enum MaterialColorSource : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

enum SamplerStateType : uint32_t {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
};
constexpr uint32_t kSamplerStateCount = 14;
constexpr uint32_t kSamplerCount = 16;

// NONE as the mip filter keeps sampling on the base level. The OpenGL device treats ANISOTROPIC as
// LINEAR.
enum TextureFilterType : uint32_t {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
};

// A coordinate of 1.25 samples at 0.25 with WRAP, at 0.75 with MIRROR and at the edge with CLAMP.
enum TextureAddress : uint32_t {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
};

enum TextureStageStateType : uint32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
};

enum TextureOp : uint32_t { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4 };

constexpr uint32_t D3DTA_DIFFUSE = 0x0;
constexpr uint32_t D3DTA_CURRENT = 0x1;
constexpr uint32_t D3DTA_TEXTURE = 0x2;

enum SwapEffect : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };

enum MultiSampleType : uint32_t { D3DMULTISAMPLE_NONE = 0 };

constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 1;
// The OpenGL device turns this into swap interval 0 and other values into 1.
constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// Capability bits.
constexpr uint32_t D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
constexpr uint32_t D3DPTFILTERCAPS_MINFANISOTROPIC = 0x00000400;
constexpr uint32_t D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
constexpr uint32_t D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;
constexpr uint32_t D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x04000000;
constexpr uint32_t D3DPRASTERCAPS_SCISSORTEST = 0x00001000;

// The high word tells the shader kind and the low word holds major and minor: vertex 1.1 is
// 0xFFFE0101 and pixel 2.0 is 0xFFFF0200. Compare versions of the same kind only.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

// Window handle of the device: the SDL_Window* of an OpenGL window, or null for a headless
// device that renders into its own framebuffers only.
using WindowHandle = void*;

struct Caps {
  uint32_t MaxTextureWidth = 0;
  uint32_t MaxTextureHeight = 0;
  uint32_t MaxVertexIndex = 0;
  uint32_t VertexShaderVersion = 0;
  uint32_t PixelShaderVersion = 0;
  uint32_t TextureFilterCaps = 0;
  uint32_t RasterCaps = 0;
  uint32_t MaxSimultaneousTextures = 0;
};

struct DisplayMode {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t RefreshRate = 0;
  // The type is qualified because the member takes the same name within the struct.
  d3d9::Format Format = D3DFMT_UNKNOWN;
};

struct PresentParameters {
  uint32_t BackBufferWidth = 0;
  uint32_t BackBufferHeight = 0;
  d3d9::Format BackBufferFormat = D3DFMT_UNKNOWN;
  uint32_t BackBufferCount = 0;
  d3d9::MultiSampleType MultiSampleType = D3DMULTISAMPLE_NONE;
  uint32_t MultiSampleQuality = 0;
  d3d9::SwapEffect SwapEffect = static_cast<d3d9::SwapEffect>(0);
  // When this is null, the OpenGL layer's CreateDevice falls back to its focus window argument.
  WindowHandle hDeviceWindow = nullptr;
  int32_t Windowed = 0;
  // In the OpenGL device this also decides whether the depth test starts switched on.
  int32_t EnableAutoDepthStencil = 0;
  d3d9::Format AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  uint32_t Flags = 0;
  uint32_t FullScreen_RefreshRateInHz = 0;
  uint32_t PresentationInterval = 0;
};

struct Viewport {
  uint32_t X = 0;
  uint32_t Y = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  float MinZ = 0.0f;
  float MaxZ = 1.0f;
};

// Right and bottom are exclusive, so the width is right - left.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct LockedRect {
  // Bytes from one row to the next; for compressed formats a row is a row of 4x4 blocks. A DXT1
  // level 10 pixels wide has 3 blocks of 8 bytes, so the OpenGL texture gives 24.
  int32_t Pitch = 0;
  void* pBits = nullptr;
};

// Reference counting shared by every device object.
class Unknown {
 public:
  // The count is a plain integer, so callers must not change it from two threads at once.
  uint32_t AddRef() { return ++mRefs; }
  uint32_t Release() {
    // The new count is copied first because mRefs is gone once the object deletes itself.
    uint32_t left = --mRefs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  Unknown() = default;
  // Protected, so outside code ends an object through Release; virtual, so that delete runs the
  // implementing class's destructor.
  virtual ~Unknown() = default;
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;

 private:
  uint32_t mRefs = 1;
};

class Surface : public Unknown {
 public:
  virtual uint32_t GetWidth() const = 0;
  virtual uint32_t GetHeight() const = 0;
};

class Texture : public Unknown {
 public:
  virtual uint32_t GetLevelCount() const = 0;
  // The OpenGL texture ignores rect and flags: it hands out a zeroed block for the whole level and
  // uploads all of it on unlock, so the caller must fill the level completely.
  virtual HRESULT LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
  virtual HRESULT UnlockRect(uint32_t level) = 0;
  // Adds a reference that the caller must release. The OpenGL texture offers this for level 0 of a
  // render target only.
  virtual HRESULT GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
};

class VertexBuffer : public Unknown {
 public:
  // Offset and size are in bytes, and the OpenGL buffer takes size 0 as everything from offset on.
  // Unlock before drawing: that device refuses to draw from a mapped buffer.
  virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
};

class IndexBuffer : public Unknown {
 public:
  virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
};

// The shader classes are opaque handles. The OpenGL device downcasts them, like buffers and
// textures, to its own classes, so objects of another implementation must not be passed to it.
class VertexShader : public Unknown {};
class PixelShader : public Unknown {};

// The OpenGL device holds bound objects as plain pointers without adding a reference; textures,
// buffers and shaders clear their own bindings as they are destroyed.
class Device : public Unknown {
 public:
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT Reset(PresentParameters* params) = 0;
  virtual HRESULT Present(const Rect* source, const Rect* dest, WindowHandle window, const void* dirtyRegion) = 0;

  virtual HRESULT GetRenderTarget(uint32_t index, Surface** surface) = 0;
  // Setting a render target resets the viewport and the scissor rectangle to the whole target.
  virtual HRESULT SetRenderTarget(uint32_t index, Surface* surface) = 0;
  virtual HRESULT SetViewport(const Viewport* viewport) = 0;
  // The OpenGL device ignores count and rects and clears the current viewport, cut by the scissor
  // rectangle if that test is on, so set both beforehand.
  virtual HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;

  virtual HRESULT SetRenderState(RenderStateType state, uint32_t value) = 0;
  virtual HRESULT SetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t value) = 0;
  virtual HRESULT SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) = 0;
  virtual HRESULT SetScissorRect(const Rect* rect) = 0;

  virtual HRESULT SetVertexShader(VertexShader* shader) = 0;
  virtual HRESULT SetPixelShader(PixelShader* shader) = 0;
  // Counted in registers of four floats: start 4 with count 4 copies 16 floats into registers 4 to
  // 7. The OpenGL device rejects a range that passes register 256.
  virtual HRESULT SetVertexShaderConstantF(uint32_t startRegister, const float* data, uint32_t vector4fCount) = 0;
  virtual HRESULT SetPixelShaderConstantF(uint32_t startRegister, const float* data, uint32_t vector4fCount) = 0;
  virtual HRESULT SetFVF(uint32_t fvf) = 0;
  virtual HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
  virtual HRESULT SetIndices(IndexBuffer* buffer) = 0;
  virtual HRESULT SetTexture(uint32_t sampler, Texture* texture) = 0;

  virtual HRESULT DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  // startIndex counts indices, not bytes, and baseVertexIndex is added to each index read.
  virtual HRESULT DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                                       uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) = 0;

  virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                     VertexBuffer** buffer) = 0;
  virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                    IndexBuffer** buffer) = 0;
  // With levels 0 the OpenGL device makes the full mip chain, 9 levels for 256x64. A render target
  // gets one level there, whatever is asked.
  virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                Pool pool, Texture** texture) = 0;
  // Shader code is the blob made by the run-time compiler (ShaderCode.h).
  virtual HRESULT CreateVertexShader(const uint32_t* code, VertexShader** shader) = 0;
  virtual HRESULT CreatePixelShader(const uint32_t* code, PixelShader** shader) = 0;

  // Reads back a rectangle of a render-target surface as ARGB values, row 0 at the top
  // (tests and screenshots).
  virtual HRESULT ReadPixels(Surface* surface, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             uint32_t* argb) = 0;
};

class Direct3D : public Unknown {
 public:
  virtual HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
  virtual HRESULT GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) = 0;
  virtual HRESULT CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behaviorFlags,
                               PresentParameters* params, Device** device) = 0;
};

// Creates the Direct3D object of the current implementation (OpenGL unless a test has
// installed another creator); null for a wrong SDK version or when no device layer works.
Direct3D* Direct3DCreate9(uint32_t sdkVersion);

using Direct3DCreator = Direct3D* (*)(void* context);
// Replaces the implementation behind Direct3DCreate9 (null restores OpenGL).
void SetDirect3DCreator(Direct3DCreator creator, void* context);

}  // namespace d3d9
