/*
 * Chooses which implementation callers get: the creator installed by SetDirect3DCreator, held with
 * its context in two globals, or the OpenGL one when none is set.
 */
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/GLDevice.h"

namespace d3d9 {
namespace {
Direct3DCreator gCreator = nullptr;
void* gContext = nullptr;
}  // namespace

Direct3D* Direct3DCreate9(uint32_t sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  if (gCreator != nullptr) return gCreator(gContext);
  return CreateGLDirect3D();
}

void SetDirect3DCreator(Direct3DCreator creator, void* context) {
  gCreator = creator;
  gContext = creator ? context : nullptr;
}

}  // namespace d3d9
