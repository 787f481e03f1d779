#pragma once

#include "corvex/render/Graphics.h"
#include "corvex/scene/Layer.h"

namespace layer {

// The drawing state a leaf sets for one draw (its transform, multiply mode, its colour with
// the effective alpha, alpha blending) and puts back when it goes, except the blend mode.
class LeafDrawState {
 public:
  LeafDrawState(render::Graphics* graphics, Layer* leaf)
      : mGraphics(graphics),
        mTransform(graphics->mVertexTransform),
        mColor(graphics->GetColor()),
        mShaderMode(graphics->GetShaderMode()),
        mShader(graphics->GetTexturedShader()) {
    graphics->mVertexTransform = &leaf->GetTransform();
    graphics->SetShaderMode(render::SHADER_MULTIPLY);
    const math::Point4& c = leaf->GetColor();
    graphics->SetColor(c.x, c.y, c.z, leaf->GetEffectiveAlpha());
    graphics->SetBlendMode(1);
  }
  ~LeafDrawState() {
    mGraphics->SetShaderMode(mShaderMode);
    if (mShaderMode == render::SHADER_CUSTOM) mGraphics->SetShader(mShader);
    mGraphics->SetColor(mColor);
    mGraphics->mVertexTransform = mTransform;
  }
  LeafDrawState(const LeafDrawState&) = delete;
  LeafDrawState& operator=(const LeafDrawState&) = delete;

 private:
  render::Graphics* mGraphics;
  math::Transform3D* mTransform;
  math::Point4 mColor;
  int32_t mShaderMode;
  render::ShaderTextured* mShader;
};

}  // namespace layer
