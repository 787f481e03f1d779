/*
 * Compiles small HLSL shaders through the D3DX9 interface and checks the results: registers in the
 * constant table, error text, and code bytes that do not depend on earlier compiles. Compile fills
 * a Compiled, which owns the returned objects for the length of a test. Constants set through the
 * table are observed in a RecordingDevice, so no graphics driver is needed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/d3dx9/D3DX9.h"
#include "platform/headless/RecordingDevice.h"

namespace {

// The order of the globals matters to the register checks: Proj takes registers 0 to 3 and Tint
// follows in 4. The vector stands on the left of mul, so each output component is a dot product
// with one column of Proj.
const char* kVertex = R"(
float4x4 Proj;
float4 Tint;
struct VS_IN { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
VS_OUT vertex_shader(VS_IN i) { VS_OUT o; o.pos = mul(i.pos, Proj); o.col = i.col * Tint; o.uv = i.uv; return o; }
)";

// The sampler_state block is the part StripSamplerStates removes; the sampler must still be found
// by name afterwards.
const char* kPixel = R"(
sampler2D TextureSampler = sampler_state { MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };
struct PS_IN { float4 col : COLOR0; float2 uv : TEXCOORD0; };
float4 pixel_shader(PS_IN i) : COLOR0 { return tex2D(TextureSampler, i.uv) * i.col; }
)";

// Releases its objects in the destructor, so a test that leaves early through a failed ASSERT does
// not leak them. It holds plain pointers, so a copy would release them twice.
struct Compiled {
  d3d9::HRESULT hr = 0;
  d3dx9::Buffer* code = nullptr;
  d3dx9::Buffer* messages = nullptr;
  d3dx9::ConstantTable* table = nullptr;
  std::string text;
  ~Compiled() {
    if (code) code->Release();
    if (messages) messages->Release();
    if (table) table->Release();
  }
};

// The length leaves out the terminating zero. The message text is copied into a string so that
// assertions can print it; it stays empty when the compiler returns no messages.
void Compile(const char* src, const char* entry, const char* profile, Compiled& out) {
  out.hr = d3dx9::D3DXCompileShader(src, static_cast<uint32_t>(std::strlen(src)), nullptr, nullptr, entry, profile,
                                    d3dx9::D3DXSHADER_DEBUG, &out.code, &out.messages, &out.table);
  if (out.messages) out.text = static_cast<const char*>(out.messages->GetBufferPointer());
}

TEST(Compiler, StripsSamplerStateInitialisers) {
  // The cut runs from the equals sign to the closing brace, which is why the space before the
  // semicolon remains.
  EXPECT_EQ(d3dx9::StripSamplerStates("sampler2D S = sampler_state { MinFilter = Linear; };"), "sampler2D S ;");
  // An ordinary initialiser must pass through untouched.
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
  EXPECT_EQ(desc.RegisterIndex, 0u);
  EXPECT_EQ(desc.RegisterCount, 4u);
  ASSERT_EQ(vs.table->GetConstantDesc(vs.table->GetConstantByName(nullptr, "Tint"), &desc, nullptr), d3d9::D3D_OK);
  EXPECT_EQ(desc.RegisterIndex, 4u);
  EXPECT_EQ(desc.RegisterCount, 1u);
  EXPECT_EQ(vs.table->GetConstantByName(nullptr, "Missing"), nullptr);

  d3dx9::Handle sampler = ps.table->GetConstantByName(nullptr, "TextureSampler");
  ASSERT_NE(sampler, nullptr);
  ASSERT_EQ(ps.table->GetConstantDesc(sampler, &desc, nullptr), d3d9::D3D_OK);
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
  // Each element holds its own index, so a value found in a register tells which element went
  // there.
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
  ASSERT_EQ(vs.table->SetMatrix(device, proj, m), d3d9::D3D_OK);
  EXPECT_EQ(d3d->vertexConstants[0 * 4 + 1], 4.0f);  // register 0 = column 0: m0, m4, m8, m12
  EXPECT_EQ(d3d->vertexConstants[1 * 4 + 0], 1.0f);  // register 1 starts with m1
  // Register 3 holds column 3, which is m3, m7, m11, m15; its last component is 15.
  EXPECT_EQ(d3d->vertexConstants[3 * 4 + 3], 15.0f);
  float v[4] = {1, 2, 3, 4};
  ASSERT_EQ(vs.table->SetVector(device, vs.table->GetConstantByName(nullptr, "Tint"), v), d3d9::D3D_OK);
  // Tint lives in register 4, so its third component is at 4 * 4 + 2 = 18.
  EXPECT_EQ(d3d->vertexConstants[4 * 4 + 2], 3.0f);
  EXPECT_NE(vs.table->SetVector(device, nullptr, v), d3d9::D3D_OK);
  device->Release();
  d3d->Release();
}

TEST(Compiler, ErrorsComeBackAsText) {
  struct Case {
    const char* source;
    const char* profile;
    // The default makes the later search trivially true, because an empty string is found at
    // position 0. Only a case that names a word checks the wording.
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
    // The entry point follows the profile's first letter. The third source compiles as text but
    // has no pixel_shader, so it must fail on the missing entry.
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
  // A different shader in between changes the compiler's history before the first one is compiled
  // again.
  Compile(kPixel, "pixel_shader", "ps_2_0", pixel);
  ASSERT_EQ(pixel.hr, d3d9::D3D_OK) << pixel.text;
  d3dx9::WarmUpCompiler();  // too late to matter: starts nothing
  Compile(kVertex, "vertex_shader", "vs_1_1", again);
  ASSERT_EQ(again.hr, d3d9::D3D_OK) << again.text;
  // Sizes are compared first so that memcmp does not read past a shorter buffer.
  ASSERT_EQ(first.code->GetBufferSize(), again.code->GetBufferSize());
  EXPECT_EQ(std::memcmp(first.code->GetBufferPointer(), again.code->GetBufferPointer(), first.code->GetBufferSize()),
            0);
  // With its tables released the compiler builds them again for the next shader.
  d3dx9::ReleaseCompilerTables();
  d3dx9::ReleaseCompilerTables();  // twice is once
  Compiled rebuilt;
  Compile(kVertex, "vertex_shader", "vs_1_1", rebuilt);
  ASSERT_EQ(rebuilt.hr, d3d9::D3D_OK) << rebuilt.text;
  ASSERT_EQ(first.code->GetBufferSize(), rebuilt.code->GetBufferSize());
  EXPECT_EQ(std::memcmp(first.code->GetBufferPointer(), rebuilt.code->GetBufferPointer(), first.code->GetBufferSize()),
            0);
}

}  // namespace
