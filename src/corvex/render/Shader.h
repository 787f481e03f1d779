#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corvex/files/Stream.h"
#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"
#include "corvex/resource/Resource.h"

namespace render {

class Render;
class Texture;
class Image;
class ShaderImpl;

enum ShaderKindEnum : int32_t {
  SK_VERTEX = 0,  // a constant of the vertex shader
  SK_PIXEL = 1,   // a constant of the pixel shader
};

// Device side of a scalar (matrix, vector, float) constant.
class ShaderScalarVariableImpl {
 public:
  virtual ~ShaderScalarVariableImpl() = default;
  virtual CXResultEnum SetMatrix(const math::Matrix4* matrix) = 0;
  virtual CXResultEnum SetVector(const math::Point4* vector) = 0;
  virtual CXResultEnum SetVector(float x, float y, float z) = 0;  // w = 1
  virtual CXResultEnum SetVector(float x, float y) = 0;           // z = 0, w = 1
  virtual CXResultEnum SetFloat(float value) = 0;
};

// Device side of a sampler.
class ShaderTextureVariableImpl {
 public:
  virtual ~ShaderTextureVariableImpl() = default;
  virtual CXResultEnum SetTexture(Texture* texture) = 0;
};

// A shader variable: set by drawing code, written into the command buffer as part of the
// shader's variable block and applied at replay.
class ShaderVariable {
 public:
  explicit ShaderVariable(ShaderImpl* owner) : mOwner(owner) {}
  virtual ~ShaderVariable() = default;
  ShaderVariable(const ShaderVariable&) = delete;
  ShaderVariable& operator=(const ShaderVariable&) = delete;

  virtual bool Write(base::Stream* stream) = 0;
  // Reads the payload and applies it; a short read gives 1.
  virtual CXResultEnum Apply(base::Stream* stream) = 0;

  // An object that goes is no longer named by the variable, so one made later at the same
  // address is sent again.
  virtual void Forget(const void*) {}

  // Sets the changed flag and marks the owner's variables dirty.
  void SetChanged(uint8_t changed);
  uint8_t IsChanged() const { return mChanged; }
  ShaderImpl* GetOwner() const { return mOwner; }

 protected:
  ShaderImpl* mOwner;
  uint8_t mChanged = 1;
};

// A pointer to a value (a matrix): the value current at replay time is used.
template <typename T, int N>
class ShaderScalarPointer : public ShaderVariable {
 public:
  ShaderScalarPointer(ShaderImpl* owner, ShaderScalarVariableImpl* impl) : ShaderVariable(owner), mImpl(impl) {}

  // Takes the pointer and marks the variable changed when it differs.
  void Set(const T* value) {
    if (value == mValue) return;
    mValue = value;
    SetChanged(1);
  }
  const T* Get() const { return mValue; }
  void Forget(const void* object) override {
    if (object != mValue) return;
    mValue = nullptr;
    SetChanged(1);
  }

  bool Write(base::Stream* stream) override { return stream->Write(&mValue, sizeof(mValue)) == sizeof(mValue); }
  CXResultEnum Apply(base::Stream* stream) override {
    const T* value = nullptr;
    if (stream->Read(&value, sizeof(value)) != sizeof(value)) return CX_FAIL;
    if (value == nullptr) return CX_FAIL;
    return mImpl->SetMatrix(value);
  }

 private:
  std::unique_ptr<ShaderScalarVariableImpl> mImpl;
  const T* mValue = nullptr;
};

// A value held in the variable (a four-float vector).
template <typename T, int N>
class ShaderScalarVariable : public ShaderVariable {
 public:
  ShaderScalarVariable(ShaderImpl* owner, ShaderScalarVariableImpl* impl) : ShaderVariable(owner), mImpl(impl) {
    mValue = T();
  }
  void Set(const T& value) {
    mValue = value;
    SetChanged(1);
  }
  const T& Get() const { return mValue; }

  bool Write(base::Stream* stream) override { return stream->Write(&mValue, sizeof(T)) == sizeof(T); }
  CXResultEnum Apply(base::Stream* stream) override {
    T value;
    if (stream->Read(&value, sizeof(T)) != sizeof(T)) return CX_FAIL;
    return mImpl->SetVector(&value);
  }

 private:
  std::unique_ptr<ShaderScalarVariableImpl> mImpl;
  T mValue;
};

template <int N>
class ShaderTextureVariable : public ShaderVariable {
 public:
  ShaderTextureVariable(ShaderImpl* owner, ShaderTextureVariableImpl* impl) : ShaderVariable(owner), mImpl(impl) {}

  void Set(Texture* texture) {
    if (texture == mValue) return;
    mValue = texture;
    SetChanged(1);
  }
  Texture* Get() const { return mValue; }
  void Forget(const void* object) override {
    if (object != mValue) return;
    mValue = nullptr;
    SetChanged(1);
  }

  bool Write(base::Stream* stream) override { return stream->Write(&mValue, sizeof(mValue)) == sizeof(mValue); }
  CXResultEnum Apply(base::Stream* stream) override {
    Texture* value = nullptr;
    if (stream->Read(&value, sizeof(value)) != sizeof(value)) return CX_FAIL;
    return mImpl->SetTexture(value);
  }

 private:
  std::unique_ptr<ShaderTextureVariableImpl> mImpl;
  Texture* mValue = nullptr;
};

using ShaderMatrixVariable = ShaderScalarPointer<math::Matrix4, 1>;
using ShaderVectorVariable = ShaderScalarVariable<math::Point4, 1>;
using ShaderSamplerVariable = ShaderTextureVariable<1>;

// The device shader: compiled shaders, constant tables and the shader's variables.
// Registers itself with the renderer.
class ShaderImpl {
 public:
  explicit ShaderImpl(Render* render);
  virtual ~ShaderImpl();
  ShaderImpl(const ShaderImpl&) = delete;
  ShaderImpl& operator=(const ShaderImpl&) = delete;

  // After a device reset the device has lost its constants: every variable is sent again.
  virtual void OnResetDevice();
  virtual void OnLostDevice() {}
  virtual void OnBind() {}
  // Stops being the recorded shader: every variable is sent again when it comes back.
  virtual void OnUnbind();
  // The renderer goes first: forget it.
  virtual void DetachRender() { mRender = nullptr; }
  // Device variables; null when the device cannot make them.
  virtual ShaderScalarVariableImpl* CreateScalarVariable(const char* name, int32_t kind) = 0;
  virtual ShaderTextureVariableImpl* CreateTextureVariable(const char* name) = 0;

  CXResultEnum AddMatrixPointerVariable(const char* name, int32_t kind, ShaderMatrixVariable** out);
  CXResultEnum AddTextureVariable(const char* name, ShaderSamplerVariable** out);
  CXResultEnum AddVectorVariable(const char* name, int32_t kind, ShaderVectorVariable** out);

  // Count byte, then for each changed variable its index byte and payload. Clears the
  // variables-dirty flag.
  bool WriteVariableBlock(base::Stream* stream);
  CXResultEnum ReadVariableBlock(base::Stream* stream);

  void MarkAllChanged();
  // An object that goes (a texture) is forgotten by every variable that names it.
  void ForgetObject(const void* object);
  void SetVariablesDirty() { mVariablesDirty = 1; }
  bool IsVariablesDirty() const { return mVariablesDirty != 0; }
  const std::vector<ShaderVariable*>& GetVariables() const { return mVariables; }
  Render* GetRender() const { return mRender; }

 protected:
  std::vector<ShaderVariable*> mVariables;
  Render* mRender;
  uint8_t mVariablesDirty = 1;
};

// The shader the drawing code holds: a resource wrapping a device shader and its
// projection variable.
class Shader : public resource::Resource {
 public:
  // A shader loaded by name (no renderer, no device shader yet).
  Shader();
  // Wraps a built-in device shader; loaded from the start.
  Shader(ShaderImpl* impl, Render* render);
  virtual ~Shader();
  // Through the resource manager's shader table.
  CXResultEnum Release() override;
  CXResultEnum SetRender(Render* render);
  // Compiles "<name>VS.hlsl" and "<name>PS.hlsl" of the folder named by the shader name.
  CXResultEnum DoLoad() override;
  CXResultEnum DoUnLoad() override;
  virtual CXResultEnum InitVariables();

  CXResultEnum SetProjection(const math::Matrix4* projection);

  ShaderImpl* GetImpl() const { return mImpl.get(); }
  Render* GetRender() const { return mRender; }
  ShaderMatrixVariable* GetProjectionVariable() const { return mProjection; }

 protected:
  Render* mRender = nullptr;
  std::unique_ptr<ShaderImpl> mImpl;
  std::string mProjectionName = "Proj";
  ShaderMatrixVariable* mProjection = nullptr;
};

class ShaderTextured : public Shader {
 public:
  ShaderTextured() = default;
  ShaderTextured(ShaderImpl* impl, Render* render) : Shader(impl, render) {}

  // Through the resource manager's table of textured shaders.
  CXResultEnum Release() override;
  CXResultEnum InitVariables() override;
  // Binds the image's texture; marks the variable changed only when it differs.
  CXResultEnum SetTexture(const Image* image);
  CXResultEnum SetTexture(Texture* texture);
  ShaderSamplerVariable* GetTextureVariable() const { return mTexture; }

 protected:
  std::string mSamplerName = "TextureSampler";
  ShaderSamplerVariable* mTexture = nullptr;
};

}  // namespace render
