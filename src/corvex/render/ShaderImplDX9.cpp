/*
 * Compiles HLSL text into Direct3D 9 shaders and sends variable values to the device. Each stage
 * leaves a constant table, in which the variable factories look up names, so compiling has to come
 * before creating variables. The objects they return borrow the table and point back to the
 * shader, through which they reach the renderer's device at the moment a value is set. The
 * destructor therefore deletes the variables before it releases the tables.
 */
#include "corvex/render/ShaderImplDX9.h"

#include "corvex/foundation/Log.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/TextureDX9.h"

namespace render {
namespace {

// Compiles one stage; the compiled code comes back for the device to take.
CXResultEnum Compile(const std::string& text, bool vertex, d3dx9::Buffer** code, d3dx9::ConstantTable** table) {
  d3dx9::Buffer* messages = nullptr;
  d3d9::HRESULT hr = d3dx9::D3DXCompileShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr,
                                              vertex ? "vertex_shader" : "pixel_shader", vertex ? "vs_1_1" : "ps_2_0",
                                              d3dx9::D3DXSHADER_DEBUG, code, &messages, table);
  // The text lives in the buffer, so it is copied before the buffer is released. A successful
  // compile can bring messages too, as warnings.
  std::string message;
  if (messages) {
    message = static_cast<const char*>(messages->GetBufferPointer());
    messages->Release();
  }
  if (d3d9::Failed(hr)) return CX_FAIL;
  if (!message.empty()) CX_LOG_BLOCK(u"%s\n") << message;
  return CX_OK;
}

}  // namespace

// Looked up on each call instead of stored, so it gives null once the owner has been detached from
// its renderer.
d3d9::Device* ShaderScalarVariableImplDX9::Device() const {
  return mOwner && mOwner->GetRenderDX9() ? mOwner->GetRenderDX9()->GetDevice() : nullptr;
}

CXResultEnum ShaderScalarVariableImplDX9::SetMatrix(const math::Matrix4* matrix) {
  // The table is null when the stage had no compiled code at the time the variable was created.
  if (mTable == nullptr || matrix == nullptr) return CX_FAIL;
  return d3d9::Failed(mTable->SetMatrix(Device(), mHandle, matrix->m)) ? CX_FAIL : CX_OK;
}

CXResultEnum ShaderScalarVariableImplDX9::SetVector(const math::Point4* v) {
  if (mTable == nullptr || v == nullptr) return CX_FAIL;
  const float values[4] = {v->x, v->y, v->z, v->w};
  return d3d9::Failed(mTable->SetVector(Device(), mHandle, values)) ? CX_FAIL : CX_OK;
}

CXResultEnum ShaderScalarVariableImplDX9::SetVector(float x, float y, float z) {
  const math::Point4 v(x, y, z, 1.0f);
  return SetVector(&v);
}

CXResultEnum ShaderScalarVariableImplDX9::SetVector(float x, float y) {
  // SetVector(3, 4) sends (3, 4, 0, 1); the pointer overload it calls checks the table.
  const math::Point4 v(x, y, 0.0f, 1.0f);
  return SetVector(&v);
}

CXResultEnum ShaderScalarVariableImplDX9::SetFloat(float value) {
  if (mTable == nullptr) return CX_FAIL;
  return d3d9::Failed(mTable->SetFloat(Device(), mHandle, value)) ? CX_FAIL : CX_OK;
}

CXResultEnum ShaderTextureVariableImplDX9::SetTexture(Texture* texture) {
  RenderDX9* render = mOwner ? mOwner->GetRenderDX9() : nullptr;
  d3d9::Device* device = render ? render->GetDevice() : nullptr;
  if (device == nullptr) return CX_FAIL;
  // A null texture is passed on and clears the sampler, while a missing device is an error. The
  // cast requires a non-null texture to be a TextureDX9.
  d3d9::Texture* d3dTexture = texture ? static_cast<TextureDX9*>(texture)->GetD3DTexture() : nullptr;
  return d3d9::Failed(device->SetTexture(mDesc.RegisterIndex, d3dTexture)) ? CX_FAIL : CX_OK;
}

ShaderImplDX9::ShaderImplDX9(RenderDX9* render) : ShaderImpl(render), mRenderDX9(render) {}

ShaderImplDX9::~ShaderImplDX9() {
  // Variables refer to the tables: they go first.
  for (ShaderVariable* v : mVariables) delete v;
  // The base destructor deletes whatever is still in mVariables, so without this each variable
  // would be deleted twice.
  mVariables.clear();
  if (mVertexShader) mVertexShader->Release();
  if (mPixelShader) mPixelShader->Release();
  if (mVertexTable) mVertexTable->Release();
  if (mPixelTable) mPixelTable->Release();
}

CXResultEnum ShaderImplDX9::CreateShader(const std::string& vertexText, const std::string& pixelText) {
  if (mRenderDX9 == nullptr) return CX_FAIL;
  mVertexText = vertexText;
  mPixelText = pixelText;
  CXResultEnum r = CreateVertexShader(vertexText);
  // A vertex failure returns before the pixel shader and its table are touched.
  if (r != CX_OK) return r;
  return CreatePixelShader(pixelText);
}

CXResultEnum ShaderImplDX9::CreateVertexShader(const std::string& text) {
  d3d9::Device* device = mRenderDX9 ? mRenderDX9->GetDevice() : nullptr;
  if (device == nullptr) return CX_FAIL;
  d3dx9::Buffer* code = nullptr;
  // Set to null after the release, so the destructor does not release the same table again if
  // compiling fails. Variables hold a plain pointer to this table and must be created after this
  // step.
  if (mVertexTable) mVertexTable->Release();
  mVertexTable = nullptr;
  if (Compile(text, true, &code, &mVertexTable) != CX_OK) return CX_FAIL;
  const bool failed =
      d3d9::Failed(device->CreateVertexShader(static_cast<const uint32_t*>(code->GetBufferPointer()), &mVertexShader));
  // The device keeps its own copy of the code, so the buffer goes whether or not creation
  // succeeded.
  code->Release();
  if (failed) {
    mVertexShader = nullptr;
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum ShaderImplDX9::CreatePixelShader(const std::string& text) {
  d3d9::Device* device = mRenderDX9 ? mRenderDX9->GetDevice() : nullptr;
  if (device == nullptr) return CX_FAIL;
  d3dx9::Buffer* code = nullptr;
  if (mPixelTable) mPixelTable->Release();
  mPixelTable = nullptr;
  if (Compile(text, false, &code, &mPixelTable) != CX_OK) return CX_FAIL;
  const bool failed =
      d3d9::Failed(device->CreatePixelShader(static_cast<const uint32_t*>(code->GetBufferPointer()), &mPixelShader));
  code->Release();
  // The constant table stays even when the shader could not be created; the destructor releases
  // it.
  if (failed) {
    mPixelShader = nullptr;
    return CX_FAIL;
  }
  return CX_OK;
}

ShaderScalarVariableImpl* ShaderImplDX9::CreateScalarVariable(const char* name, int32_t kind) {
  // Any kind other than SK_VERTEX selects the pixel table. The caller owns the returned object.
  d3dx9::ConstantTable* table = kind == SK_VERTEX ? mVertexTable : mPixelTable;
  // Handed out even for an unknown name: setting it then fails at replay.
  d3dx9::Handle handle = table ? table->GetConstantByName(nullptr, name) : nullptr;
  return new ShaderScalarVariableImplDX9(table, handle, this, kind, name);
}

ShaderTextureVariableImpl* ShaderImplDX9::CreateTextureVariable(const char* name) {
  // Samplers are looked up in the pixel table alone. A null result makes AddTextureVariable fail
  // at once and add nothing.
  if (mPixelTable == nullptr) return nullptr;
  d3dx9::Handle handle = mPixelTable->GetConstantByName(nullptr, name);
  d3dx9::ConstantDesc desc;
  // Tells GetConstantDesc that desc has room for one description.
  uint32_t count = 1;
  if (d3d9::Failed(mPixelTable->GetConstantDesc(handle, &desc, &count))) return nullptr;
  return new ShaderTextureVariableImplDX9(mPixelTable, handle, this, desc, name);
}

}  // namespace render
