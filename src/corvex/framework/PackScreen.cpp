#include "corvex/framework/PackScreen.h"

#include "corvex/files/PackBuilder.h"
#include "corvex/foundation/Log.h"

namespace gui {

CXResultEnum PackScreen::Init(float /*x*/, float /*y*/, float /*width*/, float /*height*/) {
  file::PackBuilder builder;
  CXResultEnum r = builder.BuildAll();
  // The builder reports only its result; the log says what went wrong.
  if (r != CX_OK) CX_LOG(u"Pack build failed: %s\n") << builder.GetError();
  else CX_LOG(u"Packs built\n");
  return r;
}

}  // namespace gui
