/*
 * Keeps the loaded flag in step with the derived type's DoLoad and DoUnLoad: it changes only after
 * they return CX_OK, so a failed load can be tried again and a failed unload still counts as
 * loaded.
 */
#include "corvex/resource/Resource.h"

#include "corvex/foundation/Log.h"

namespace resource {

CXResultEnum Resource::SetName(const std::u16string& name) {
  mName = name;
  return OnNameChanged();
}

CXResultEnum Resource::Load() {
  if (mLoaded) {
    CX_LOG_BLOCK(u"Trying to Load already loaded resource '%s'.\n") << mName;
    return CX_OK;
  }
  const CXResultEnum r = DoLoad();
  if (r != CX_OK) return r;
  mLoaded = true;
  return CX_OK;
}

CXResultEnum Resource::UnLoad() {
  if (!mLoaded) {
    CX_LOG_BLOCK(u"Trying to UnLoad already unloaded resource '%s'.\n") << mName;
    return CX_OK;
  }
  const CXResultEnum r = DoUnLoad();
  if (r != CX_OK) return r;
  mLoaded = false;
  return CX_OK;
}

}  // namespace resource
