/*
 * Carries shader constants from drawing code to the device by way of a command stream. Setting a
 * variable raises its changed flag and the owner's dirty flag; WriteVariableBlock then records the
 * changed values, and ReadVariableBlock applies them at replay. An entry names its variable by
 * position in mVariables, so that order must be the same when writing and reading. Shader and
 * ShaderTextured own the device shader but only borrow its variables, so their pointers are valid
 * no longer than that object.
 */
#include "corvex/render/Shader.h"

#include <algorithm>

#include "corvex/files/ReadTextFile.h"
#include "corvex/render/Render.h"
#include "corvex/render/Texture.h"
#include "corvex/resource/ResourceManager.h"

namespace render {

void ShaderVariable::SetChanged(uint8_t changed) {
  // Clearing the flag leaves the owner's dirty flag alone, since other variables may still be
  // changed.
  mChanged = changed;
  if (changed && mOwner) mOwner->SetVariablesDirty();
}

ShaderImpl::ShaderImpl(Render* render) : mRender(render) {
  if (mRender) mRender->RegisterShaderImpl(this);
}

ShaderImpl::~ShaderImpl() {
  for (ShaderVariable* v : mVariables) delete v;
  if (mRender) mRender->UnregisterShaderImpl(this);
}

void ShaderImpl::MarkAllChanged() {
  for (ShaderVariable* v : mVariables) v->SetChanged(1);
}

void ShaderImpl::ForgetObject(const void* object) {
  for (ShaderVariable* v : mVariables) v->Forget(object);
}

void ShaderImpl::OnResetDevice() { MarkAllChanged(); }
void ShaderImpl::OnUnbind() { MarkAllChanged(); }

CXResultEnum ShaderImpl::AddMatrixPointerVariable(const char* name, int32_t kind, ShaderMatrixVariable** out) {
  ShaderScalarVariableImpl* impl = CreateScalarVariable(name, kind);
  if (impl == nullptr) return CX_FAIL;
  // The variable takes ownership of impl and mVariables takes ownership of the variable, so out
  // receives a borrowed pointer.
  auto* v = new ShaderMatrixVariable(this, impl);
  mVariables.push_back(v);
  mVariablesDirty = 1;
  if (out) *out = v;
  return CX_OK;
}

CXResultEnum ShaderImpl::AddVectorVariable(const char* name, int32_t kind, ShaderVectorVariable** out) {
  ShaderScalarVariableImpl* impl = CreateScalarVariable(name, kind);
  if (impl == nullptr) return CX_FAIL;
  auto* v = new ShaderVectorVariable(this, impl);
  mVariables.push_back(v);
  mVariablesDirty = 1;
  if (out) *out = v;
  return CX_OK;
}

CXResultEnum ShaderImpl::AddTextureVariable(const char* name, ShaderSamplerVariable** out) {
  ShaderTextureVariableImpl* impl = CreateTextureVariable(name);
  if (impl == nullptr) return CX_FAIL;
  auto* v = new ShaderSamplerVariable(this, impl);
  mVariables.push_back(v);
  mVariablesDirty = 1;
  if (out) *out = v;
  return CX_OK;
}

bool ShaderImpl::WriteVariableBlock(base::Stream* stream) {
  uint8_t count = 0;
  // The count precedes the entries, so it needs a pass of its own. With variables 0 and 2 changed,
  // the stream gets 2, 0, payload of 0, 2, payload of 2.
  for (ShaderVariable* v : mVariables)
    if (v->IsChanged()) ++count;
  if (stream->Write(&count, 1) != 1) return false;
  for (size_t i = 0; i < mVariables.size() && i < 256; ++i) {
    if (!mVariables[i]->IsChanged()) continue;
    const uint8_t index = static_cast<uint8_t>(i);
    if (stream->Write(&index, 1) != 1 || !mVariables[i]->Write(stream)) return false;
  }
  // Reached only when all writes succeeded, so a failed write leaves the dirty flag as it was.
  mVariablesDirty = 0;
  return true;
}

CXResultEnum ShaderImpl::ReadVariableBlock(base::Stream* stream) {
  uint8_t count = 0;
  if (stream->Read(&count, 1) != 1) return CX_FAIL;
  for (uint8_t i = 0; i < count; ++i) {
    uint8_t index = 0;
    if (stream->Read(&index, 1) != 1 || index >= mVariables.size()) return CX_FAIL;
    // Entries carry no length, so reading cannot skip a failing one; variables applied before it
    // keep their new values.
    CXResultEnum r = mVariables[index]->Apply(stream);
    if (r != CX_OK) return r;
  }
  return CX_OK;
}

Shader::Shader() = default;

// Takes ownership of impl. InitVariables is not called here, and until it has run SetProjection
// stores nothing yet returns CX_OK.
Shader::Shader(ShaderImpl* impl, Render* render) : mRender(render), mImpl(impl) { mLoaded = true; }

Shader::~Shader() = default;

CXResultEnum Shader::Release() {
  if (!resource::ResourceManager::IsAlive()) return CX_OK;
  return resource::ResourceManager::Instance()->Release<Shader>(this);
}

CXResultEnum Shader::SetRender(Render* render) {
  if (render == nullptr) return CX_FAIL;
  mRender = render;
  return CX_OK;
}

CXResultEnum Shader::DoLoad() {
  if (mRender == nullptr) return CX_FAIL;
  const std::string pixel = base::ReadTextFile(mName + u"PS.hlsl");
  const std::string vertex = base::ReadTextFile(mName + u"VS.hlsl");
  ShaderImpl* impl = nullptr;
  CXResultEnum r = mRender->CreateShader(vertex, pixel, &impl);
  if (r != CX_OK) return r;
  // Destroys the old device shader with its variables, so mProjection is cleared next, before
  // InitVariables, which can fail without setting it.
  mImpl.reset(impl);
  mProjection = nullptr;
  return InitVariables();
}

CXResultEnum Shader::DoUnLoad() {
  mImpl.reset();
  mProjection = nullptr;
  return CX_OK;
}

CXResultEnum Shader::InitVariables() {
  if (mImpl == nullptr) return CX_FAIL;
  return mImpl->AddMatrixPointerVariable(mProjectionName.c_str(), SK_VERTEX, &mProjection);
}

CXResultEnum Shader::SetProjection(const math::Matrix4* projection) {
  // Only the address is kept: the matrix must live until replay, and editing it in place does not
  // raise the changed flag.
  if (mProjection) mProjection->Set(projection);
  return CX_OK;
}

CXResultEnum ShaderTextured::Release() {
  if (!resource::ResourceManager::IsAlive()) return CX_OK;
  return resource::ResourceManager::Instance()->Release<ShaderTextured>(this);
}

CXResultEnum ShaderTextured::InitVariables() {
  // Cleared before the base call, so an early failure cannot leave a pointer to a destroyed
  // variable.
  mTexture = nullptr;
  CXResultEnum r = Shader::InitVariables();
  if (r != CX_OK) return r;
  return mImpl->AddTextureVariable(mSamplerName.c_str(), &mTexture);
}

CXResultEnum ShaderTextured::SetTexture(const Image* image) {
  // For an image in an atlas this is the whole page; Image::RemapUV maps the texture coordinates
  // to the image's part of it.
  return SetTexture(image ? image->GetTexture() : nullptr);
}

CXResultEnum ShaderTextured::SetTexture(Texture* texture) {
  if (mTexture) mTexture->Set(texture);
  return CX_OK;
}

}  // namespace render
