/*
 * Checks a shader compiler through its D3DX-style interface and a Direct3D 9 device built on
 * OpenGL. Shader source goes through Compile into a Compiled, whose code, messages and constant
 * table the compiler tests inspect; constants set through the table are read back from a recording
 * device, so register layout is checked without drawing. The device tests clear, lock, present and
 * reset a small GL device, and judge colours by the pixels read back. Objects are reference
 * counted and released by hand, children before the device and the device before its Direct3D
 * object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL2/SDL.h>

#include "platform/d3d9/GLDevice.h"
#include "platform/d3dx9/D3DX9.h"
#include "platform/headless/RecordingDevice.h"

namespace {

// The register numbers expected below follow from these globals: Proj fills registers 0 to 3 and
// Tint comes next in 4. Since mul takes the position as a row vector, each output component is a
// dot product with one column of Proj.
const char* kVertex = R"(
float4x4 Proj;
float4 Tint;
struct VS_IN { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
VS_OUT vertex_shader(VS_IN i) { VS_OUT o; o.pos = mul(i.pos, Proj); o.col = i.col * Tint; o.uv = i.uv; return o; }
)";

const char* kPixel = R"(
sampler2D TextureSampler = sampler_state { MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };
struct PS_IN { float4 col : COLOR0; float2 uv : TEXCOORD0; };
float4 pixel_shader(PS_IN i) : COLOR0 { return tex2D(TextureSampler, i.uv) * i.col; }
)";

// Owns the references one compile hands back. The pointers are raw and the destructor releases
// them, so a copy would release them twice; pass it by reference.
struct Compiled {
  d3d9::HRESULT hr = 0;
  d3dx9::Buffer* code = nullptr;
  d3dx9::Buffer* messages = nullptr;
  d3dx9::ConstantTable* table = nullptr;
  std::string text;
  // A failed compile leaves code null, and messages may be absent as well, hence the checks.
  ~Compiled() {
    if (code) code->Release();
    if (messages) messages->Release();
    if (table) table->Release();
  }
};

// Needs a fresh Compiled: the out pointers are overwritten without releasing what they held. The
// message text is copied into a string so that assertions can print it.
void Compile(const char* src, const char* entry, const char* profile, Compiled& out) {
  out.hr = d3dx9::D3DXCompileShader(src, static_cast<uint32_t>(std::strlen(src)), nullptr, nullptr, entry, profile,
                                    d3dx9::D3DXSHADER_DEBUG, &out.code, &out.messages, &out.table);
  if (out.messages) out.text = static_cast<const char*>(out.messages->GetBufferPointer());
}

TEST(Compiler, StripsSamplerStateInitialisers) {
  // Only the text from the equals sign to the closing brace goes. The space before it and the
  // semicolon stay, which is why the expected string has a gap.
  EXPECT_EQ(d3dx9::StripSamplerStates("sampler2D S = sampler_state { MinFilter = Linear; };"), "sampler2D S ;");
  EXPECT_EQ(d3dx9::StripSamplerStates("float a = b;"), "float a = b;");
}

TEST(Compiler, ConstantTableGivesRegistersAndSamplers) {
  Compiled vs, ps;
  Compile(kVertex, "vertex_shader", "vs_1_1", vs);
  ASSERT_EQ(vs.hr, d3d9::D3D_OK) << vs.text;
  Compile(kPixel, "pixel_shader", "ps_2_0", ps);
  ASSERT_EQ(ps.hr, d3d9::D3D_OK) << ps.text;

  d3dx9::ConstantDesc desc;
  d3dx9::Handle proj = vs.table->GetConstantByName(nullptr, "Proj");
  ASSERT_NE(proj, nullptr);
  ASSERT_EQ(vs.table->GetConstantDesc(proj, &desc, nullptr), d3d9::D3D_OK);
  // A float4x4 takes four registers of four floats, so the next constant can start at 4 at the
  // earliest.
  EXPECT_EQ(desc.RegisterIndex, 0u);
  EXPECT_EQ(desc.RegisterCount, 4u);
  ASSERT_EQ(vs.table->GetConstantDesc(vs.table->GetConstantByName(nullptr, "Tint"), &desc, nullptr), d3d9::D3D_OK);
  EXPECT_EQ(desc.RegisterIndex, 4u);
  EXPECT_EQ(desc.RegisterCount, 1u);
  EXPECT_EQ(vs.table->GetConstantByName(nullptr, "Missing"), nullptr);

  d3dx9::Handle sampler = ps.table->GetConstantByName(nullptr, "TextureSampler");
  ASSERT_NE(sampler, nullptr);
  ASSERT_EQ(ps.table->GetConstantDesc(sampler, &desc, nullptr), d3d9::D3D_OK);
  // Samplers are numbered in a register set of their own, so index 0 here does not clash with a
  // float constant in register 0.
  EXPECT_EQ(desc.RegisterSet, d3dx9::D3DXRS_SAMPLER);
  EXPECT_EQ(desc.RegisterIndex, 0u);

  // A matrix given by rows lands with one column per register.
  auto* d3d = new d3d9::RecordingDirect3D();
  d3d9::PresentParameters pp;
  pp.BackBufferWidth = 4;
  pp.BackBufferHeight = 4;
  d3d9::Device* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, d3d9::D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), d3d9::D3D_OK);
  float m[16];
  // Each element holds its own index, so a value found in a register tells which element landed
  // there.
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
  ASSERT_EQ(vs.table->SetMatrix(device, proj, m), d3d9::D3D_OK);
  // The recorded constants are one flat float array, indexed by register * 4 + component. An
  // untransposed upload would leave 1 here instead of 4.
  EXPECT_EQ(d3d->vertexConstants[0 * 4 + 1], 4.0f);  // register 0 = column 0: m0, m4, m8, m12
  EXPECT_EQ(d3d->vertexConstants[1 * 4 + 0], 1.0f);  // register 1 starts with m1
  // Element 15 sits on the diagonal, so this holds for either layout; it shows that the fourth
  // register was written too.
  EXPECT_EQ(d3d->vertexConstants[3 * 4 + 3], 15.0f);
  float v[4] = {1, 2, 3, 4};
  ASSERT_EQ(vs.table->SetVector(device, vs.table->GetConstantByName(nullptr, "Tint"), v), d3d9::D3D_OK);
  // Tint is in register 4, so its third component is float 18 and holds v[2].
  EXPECT_EQ(d3d->vertexConstants[4 * 4 + 2], 3.0f);
  // A null handle, which is also what a lookup of an unknown name returns, must give an error.
  EXPECT_NE(vs.table->SetVector(device, nullptr, v), d3d9::D3D_OK);
  device->Release();
  d3d->Release();
}

TEST(Compiler, ErrorsComeBackAsText) {
  struct Case {
    const char* source;
    const char* profile;
    const char* says = "";
  } cases[] = {
      {"float4 vertex_shader( : POSITION { }", "vs_1_1"},
      {"", "vs_1_1"},
      {"float4 other() : COLOR0 { return 1; }", "ps_2_0"},
      // More constant registers than a device holds.
      {"float4 Big[300]; int K; float4 pixel_shader() : COLOR0 { return Big[K]; }", "ps_2_0", "registers"},
  };
  for (const Case& c : cases) {
    Compiled out;
    // The profile's first letter picks the entry point. The third source compiles as a function
    // but defines no pixel_shader, so it must fail for want of its entry.
    Compile(c.source, c.profile[0] == 'v' ? "vertex_shader" : "pixel_shader", c.profile, out);
    EXPECT_NE(out.hr, d3d9::D3D_OK) << c.source;
    EXPECT_EQ(out.code, nullptr);
    EXPECT_FALSE(out.text.empty()) << c.source;
    EXPECT_NE(out.text.find(c.says), std::string::npos) << out.text;
  }
}

// Each test runs in a process of its own, so here the first compile meets the warm-up
// worker still building the compiler's tables; the code must not depend on that history.
TEST(Compiler, CodeIsTheSameWithAWarmUpAsAfterOtherCompiles) {
  d3dx9::WarmUpCompiler();
  Compiled first, pixel, again;
  Compile(kVertex, "vertex_shader", "vs_1_1", first);
  ASSERT_EQ(first.hr, d3d9::D3D_OK) << first.text;
  // A different shader in between gives the compiler other state to carry over into the second
  // vertex compile.
  Compile(kPixel, "pixel_shader", "ps_2_0", pixel);
  ASSERT_EQ(pixel.hr, d3d9::D3D_OK) << pixel.text;
  d3dx9::WarmUpCompiler();  // too late to matter: starts nothing
  Compile(kVertex, "vertex_shader", "vs_1_1", again);
  ASSERT_EQ(again.hr, d3d9::D3D_OK) << again.text;
  // Sizes must match before the bytes are compared, because memcmp reads the first buffer's length
  // from both.
  ASSERT_EQ(first.code->GetBufferSize(), again.code->GetBufferSize());
  EXPECT_EQ(std::memcmp(first.code->GetBufferPointer(), again.code->GetBufferPointer(), first.code->GetBufferSize()),
            0);
  // With its tables released the compiler builds them again for the next shader.
  d3dx9::ReleaseCompilerTables();
  d3dx9::ReleaseCompilerTables();  // twice is once
  Compiled rebuilt;
  Compile(kVertex, "vertex_shader", "vs_1_1", rebuilt);
  ASSERT_EQ(rebuilt.hr, d3d9::D3D_OK) << rebuilt.text;
  // The first result is read again here, so its buffer has to outlive the compiler's tables.
  ASSERT_EQ(first.code->GetBufferSize(), rebuilt.code->GetBufferSize());
  EXPECT_EQ(std::memcmp(first.code->GetBufferPointer(), rebuilt.code->GetBufferPointer(), first.code->GetBufferSize()),
            0);
}

// A GL device with an 8 x 4 back buffer, headless unless the caller chose a video driver;
// null when it cannot be made.
d3d9::Device* SmallDevice(d3d9::Direct3D** d3d) {
  // The last argument 0 keeps a value that is already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  *d3d = d3d9::CreateGLDirect3D();
  d3d9::PresentParameters pp;
  pp.BackBufferWidth = 8;
  pp.BackBufferHeight = 4;
  pp.Windowed = 1;
  d3d9::Device* device = nullptr;
  // The Direct3D object has already been handed out when this fails; only the device comes back
  // null.
  if ((*d3d)->CreateDevice(0, d3d9::D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device) != d3d9::D3D_OK) return nullptr;
  return device;
}

TEST(GLDevice, ClearColourReadsBack) {
  d3d9::Direct3D* d3d = nullptr;
  d3d9::Device* device = SmallDevice(&d3d);
  ASSERT_NE(device, nullptr) << d3d9::GetLastGLMessage();
  d3d9::Surface* bb = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &bb), d3d9::D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), d3d9::D3D_OK);
  // The scissor clips a clear while the test is on.
  d3d9::Rect r{0, 0, 2, 1};
  // Right and bottom edges are exclusive: the rectangle covers x 0 and 1 of row 0 only.
  device->SetScissorRect(&r);
  device->SetRenderState(d3d9::D3DRS_SCISSORTESTENABLE, 1);
  ASSERT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, 0x80FF0000u, 1.0f, 0), d3d9::D3D_OK);
  // Eight by four pixels, row after row, so index 8 is the first pixel of row 1.
  uint32_t pixels[32] = {};
  ASSERT_EQ(device->ReadPixels(bb, 0, 0, 8, 4, pixels), d3d9::D3D_OK);
  // A clear stores its colour without blending, so the alpha 0x80 comes back as given.
  EXPECT_EQ(pixels[0], 0x80FF0000u);
  EXPECT_EQ(pixels[1], 0x80FF0000u);
  EXPECT_EQ(pixels[2], 0xFF336699u);
  EXPECT_EQ(pixels[8], 0xFF336699u);  // row 1
  bb->Release();
  device->Release();
  d3d->Release();
}

// What a lock hands out is all zeros, whatever the previous lock of another texture
// (smaller or larger) wrote: lock memory that is reused must not show old pixels.
TEST(GLDevice, EveryLockStartsFromZeros) {
  d3d9::Direct3D* d3d = nullptr;
  d3d9::Device* device = SmallDevice(&d3d);
  ASSERT_NE(device, nullptr) << d3d9::GetLastGLMessage();
  // The order goes down and up in size, so a lock follows both a smaller and a larger one, with
  // 1x1 as the extreme.
  const struct { uint32_t w, h; } sizes[] = {{64, 32}, {16, 16}, {64, 32}, {128, 64}, {1, 1}, {128, 64}};
  for (const auto& size : sizes) {
    d3d9::Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(size.w, size.h, 1, 0, d3d9::D3DFMT_A8R8G8B8, d3d9::D3DPOOL_MANAGED, &texture),
              d3d9::D3D_OK);
    d3d9::LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), d3d9::D3D_OK);
    // Pitch is the byte distance between rows, so any padding at a row's end is checked and filled
    // as well.
    const size_t bytes = static_cast<size_t>(locked.Pitch) * size.h;
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    EXPECT_EQ(std::count(bits, bits + bytes, uint8_t{0}), static_cast<std::ptrdiff_t>(bytes))
        << size.w << "x" << size.h;
    // Leaves a nonzero pattern behind, so that memory reused by the next lock would show up in its
    // count of zeros.
    std::memset(bits, 0xA5, bytes);
    ASSERT_EQ(texture->UnlockRect(0), d3d9::D3D_OK);
    texture->Release();
  }
  device->Release();
  d3d->Release();
}

TEST(GLDevice, PresentsIntoAWindowAndResets) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  d3d9::Direct3D* d3d = d3d9::CreateGLDirect3D();
  d3d9::DisplayMode mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), d3d9::D3D_OK);
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 32, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  d3d9::PresentParameters pp;
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 16;
  pp.hDeviceWindow = window;
  pp.Windowed = 1;
  pp.PresentationInterval = d3d9::D3DPRESENT_INTERVAL_IMMEDIATE;
  d3d9::Device* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, d3d9::D3DDEVTYPE_HAL, window, 0x44, &pp, &device), d3d9::D3D_OK)
      << d3d9::GetLastGLMessage();
  EXPECT_EQ(device->TestCooperativeLevel(), d3d9::D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), d3d9::D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), d3d9::D3D_OK);
  // A reset gives a back buffer of the new size behind the same surface.
  d3d9::Surface* bb = nullptr;
  // This reference is held across the reset, to show that the same surface object then describes
  // the new back buffer.
  ASSERT_EQ(device->GetRenderTarget(0, &bb), d3d9::D3D_OK);
  pp.BackBufferWidth = 20;
  pp.BackBufferHeight = 10;
  ASSERT_EQ(device->Reset(&pp), d3d9::D3D_OK);
  EXPECT_EQ(bb->GetWidth(), 20u);
  ASSERT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), d3d9::D3D_OK);
  uint32_t px = 0;
  // The last pixel of a 20 x 10 buffer. Column 20, tried next, existed while the buffer was 32
  // wide, so its refusal shows that the bounds follow the reset.
  ASSERT_EQ(device->ReadPixels(bb, 19, 9, 1, 1, &px), d3d9::D3D_OK);
  EXPECT_EQ(px, 0xFF0000FFu);
  EXPECT_NE(device->ReadPixels(bb, 20, 0, 1, 1, &px), d3d9::D3D_OK);  // outside
  bb->Release();
  device->Release();
  d3d->Release();
  // The window belongs to the test and goes last, after the device that presents into it.
  SDL_DestroyWindow(window);
}

}  // namespace
