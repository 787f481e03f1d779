#pragma once

#include "corvex/render/Shader.h"

// The units' shader: the textured shader plus the tint "color2" that units set from their
// record's fill colour. Kept in its own registry of the resource manager.
class TMobShader : public render::ShaderTextured {
 public:
  TMobShader() = default;

  // Through the resource manager's table of mob shaders.
  CXResultEnum Release() override;
  CXResultEnum InitVariables() override;

  render::ShaderVectorVariable* GetColor2() const { return mColor2; }

 private:
  render::ShaderVectorVariable* mColor2 = nullptr;  // owned by the device shader's variables
};
