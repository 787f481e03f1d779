/*
 * Declares the Direct3D 9 side of shaders and their variables. One class compiles both stages and
 * owns the resulting device objects, while two small ones send a scalar constant or a texture to
 * the device. The small ones are created by the shader and point back to it without owning it, so
 * they must not outlive it.
 */
#pragma once

#include <string>

#include "corvex/render/Shader.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DX9.h"

namespace render {

class RenderDX9;
class ShaderImplDX9;

class ShaderScalarVariableImplDX9 : public ShaderScalarVariableImpl {
 public:
  ShaderScalarVariableImplDX9(d3dx9::ConstantTable* table, d3dx9::Handle handle, ShaderImplDX9* owner, int32_t kind,
                              const char* name)
      : mTable(table), mHandle(handle), mOwner(owner), mKind(kind), mName(name ? name : "") {}

  CXResultEnum SetMatrix(const math::Matrix4* matrix) override;
  CXResultEnum SetVector(const math::Point4* vector) override;
  CXResultEnum SetVector(float x, float y, float z) override;
  CXResultEnum SetVector(float x, float y) override;
  CXResultEnum SetFloat(float value) override;
  d3dx9::Handle GetHandle() const { return mHandle; }

 private:
  // Null when there is no owner or the owner has no renderer.
  d3d9::Device* Device() const;

  // Borrowed from the owner, which releases it after deleting its variables.
  d3dx9::ConstantTable* mTable;
  d3dx9::Handle mHandle;
  ShaderImplDX9* mOwner;
  [[maybe_unused]] int32_t mKind;  // the table was chosen by it at creation
  std::string mName;
};

class ShaderTextureVariableImplDX9 : public ShaderTextureVariableImpl {
 public:
  ShaderTextureVariableImplDX9(d3dx9::ConstantTable* table, d3dx9::Handle handle, ShaderImplDX9* owner,
                               const d3dx9::ConstantDesc& desc, const char* name)
      : mTable(table), mHandle(handle), mOwner(owner), mDesc(desc), mName(name ? name : "") {}

  CXResultEnum SetTexture(Texture* texture) override;
  uint32_t GetSampler() const { return mDesc.RegisterIndex; }

 private:
  // Kept as the variable was found; setting needs only the sampler number of the description.
  [[maybe_unused]] d3dx9::ConstantTable* mTable;
  [[maybe_unused]] d3dx9::Handle mHandle;
  ShaderImplDX9* mOwner;
  // A copy; its RegisterIndex is the sampler number that SetTexture binds to.
  d3dx9::ConstantDesc mDesc;
  std::string mName;
};

class ShaderImplDX9 : public ShaderImpl {
 public:
  explicit ShaderImplDX9(RenderDX9* render);
  ~ShaderImplDX9() override;

  // 1 without a renderer; compiles the vertex text and then the pixel text.
  CXResultEnum CreateShader(const std::string& vertexText, const std::string& pixelText);
  // Replaces the stage's constant table, so variables have to be created afterwards.
  CXResultEnum CreateVertexShader(const std::string& text);
  CXResultEnum CreatePixelShader(const std::string& text);

  // The result belongs to the caller and is not null even when the stage has no table; its setters
  // then return CX_FAIL.
  ShaderScalarVariableImpl* CreateScalarVariable(const char* name, int32_t kind) override;
  ShaderTextureVariableImpl* CreateTextureVariable(const char* name) override;

  // Clears both renderer pointers: the base one is used for unregistering, this one for reaching
  // the device.
  void DetachRender() override {
    ShaderImpl::DetachRender();
    mRenderDX9 = nullptr;
  }
  RenderDX9* GetRenderDX9() const { return mRenderDX9; }
  d3d9::VertexShader* GetVertexShader() const { return mVertexShader; }
  d3d9::PixelShader* GetPixelShader() const { return mPixelShader; }

 private:
  RenderDX9* mRenderDX9;
  // Null until its stage has been created; released in the destructor.
  d3d9::VertexShader* mVertexShader = nullptr;
  d3d9::PixelShader* mPixelShader = nullptr;
  d3dx9::ConstantTable* mVertexTable = nullptr;
  d3dx9::ConstantTable* mPixelTable = nullptr;
  std::string mVertexText;
  std::string mPixelText;
};

}  // namespace render
