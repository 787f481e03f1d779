/*
 * Adds the pixel shader's tint to the textured shader's variables; release goes through the
 * resource manager while that is alive.
 */
#include "game/world/TMobShader.h"

#include "corvex/resource/ResourceManager.h"

CXResultEnum TMobShader::Release() {
  if (!resource::ResourceManager::IsAlive()) return CX_OK;
  return resource::ResourceManager::Instance()->Release<TMobShader>(this);
}

CXResultEnum TMobShader::InitVariables() {
  // Cleared first, so an early failure leaves no stale pointer.
  mColor2 = nullptr;
  if (mImpl == nullptr) return CX_FAIL;
  if (mImpl->AddVectorVariable("color2", render::SK_PIXEL, &mColor2) != CX_OK) return CX_FAIL;
  return render::ShaderTextured::InitVariables();
}
