#pragma once

// Run-time shader compiler: HLSL text (vertex shader 1.1 / pixel shader 2.0 style) to the
// device's shader code, with a constant table that finds constants by name.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/ShaderCode.h"

namespace d3dx9 {

using d3d9::HRESULT;

// Handle of a constant in a table; null when the name is unknown.
using Handle = const char*;

constexpr uint32_t D3DXSHADER_DEBUG = 1;

enum RegisterSet : uint32_t { D3DXRS_BOOL = 0, D3DXRS_INT4 = 1, D3DXRS_FLOAT4 = 2, D3DXRS_SAMPLER = 3 };
enum ParameterClass : uint32_t {
  D3DXPC_SCALAR = 0,
  D3DXPC_VECTOR = 1,
  D3DXPC_MATRIX_ROWS = 2,
  D3DXPC_MATRIX_COLUMNS = 3,
  D3DXPC_OBJECT = 4,
  D3DXPC_STRUCT = 5,
};

struct ConstantDesc {
  const char* Name = nullptr;
  d3dx9::RegisterSet RegisterSet = D3DXRS_FLOAT4;
  uint32_t RegisterIndex = 0;
  uint32_t RegisterCount = 0;
  d3dx9::ParameterClass Class = D3DXPC_SCALAR;
  uint32_t Rows = 0;
  uint32_t Columns = 0;
  uint32_t Elements = 1;
  uint32_t Bytes = 0;
};

// A byte buffer handed out by the compiler (code or message text).
class Buffer : public d3d9::Unknown {
 public:
  explicit Buffer(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
  void* GetBufferPointer() { return mBytes.data(); }
  uint32_t GetBufferSize() const { return static_cast<uint32_t>(mBytes.size()); }

 private:
  std::vector<uint8_t> mBytes;
};

// Constant table of one compiled shader. Setters write the constant registers of the stage
// the shader was compiled for.
class ConstantTable : public d3d9::Unknown {
 public:
  struct Constant {
    std::string name;
    ConstantDesc desc;
    bool transposeOnSet = true;  // a column-major matrix keeps columns in registers
  };

  ConstantTable(d3d9::ShaderStage stage, std::vector<Constant> constants);

  // Top-level constants only (parent must be null).
  Handle GetConstantByName(Handle parent, const char* name) const;
  HRESULT GetConstantDesc(Handle constant, ConstantDesc* desc, uint32_t* count) const;
  // matrix: 16 floats, row by row (m[row][column]).
  HRESULT SetMatrix(d3d9::Device* device, Handle constant, const float* matrix) const;
  HRESULT SetVector(d3d9::Device* device, Handle constant, const float* vector4) const;
  HRESULT SetFloat(d3d9::Device* device, Handle constant, float value) const;
  HRESULT SetFloatArray(d3d9::Device* device, Handle constant, const float* values, uint32_t count) const;

  uint32_t GetConstantCount() const { return static_cast<uint32_t>(mConstants.size()); }
  d3d9::ShaderStage GetStage() const { return mStage; }

 private:
  const Constant* Find(Handle constant) const;
  HRESULT SetRegisters(d3d9::Device* device, uint32_t start, const float* data, uint32_t count) const;

  d3d9::ShaderStage mStage;
  std::vector<Constant> mConstants;
};

// Compiles HLSL text. profile "vs_*" or "ps_*"; defines and include handler are not
// supported and must be null. On success code receives the device shader code; messages
// (errors or warnings, may be null on success) receive the compiler's text; table receives
// the constant table. Errors give E_FAIL.
HRESULT D3DXCompileShader(const char* source, uint32_t length, const void* defines, void* include,
                          const char* entryPoint, const char* profile, uint32_t flags, Buffer** code, Buffer** messages,
                          ConstantTable** table);

// Starts building the compiler's built-in tables for both stages on a worker thread, so the
// first D3DXCompileShader does not pay for them (tens of milliseconds). Optional; call it
// from the thread that compiles, early. Compiled code is the same with or without it.
void WarmUpCompiler();

// Frees the compiler's built-in tables once no compile is expected soon, and lets the
// compiler's code pages go; a later D3DXCompileShader builds the tables again first (tens
// of milliseconds). Compiled code is the same either way. Call from the thread that compiles.
void ReleaseCompilerTables();

// The text step before compiling, exposed for tests: removes "= sampler_state { ... }"
// initialisers (effect-file syntax a plain shader compile does not take).
std::string StripSamplerStates(const std::string& source);

}  // namespace d3dx9
