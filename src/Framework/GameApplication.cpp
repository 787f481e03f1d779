#include "Framework/GameApplication.h"

#include "foundation/Log.h"
#include "platform/win32/Folder.h"

namespace framework {

GameApplication::GameApplication() = default;

GameApplication::~GameApplication() { DeleteDeferred(); }

CXResultEnum GameApplication::Init() {
  // Per-user folder: application data, then the maker's and the title's folders.
  std::u16string folder = GetAppDataFolder();
  for (const std::u16string& part : {mMakerFolder, mTitleFolder}) {
    if (part.empty()) continue;
    folder += part + u"/";
    win32::CreateDirectoryW(folder);  // an existing folder is fine
  }
  mUserFolder = folder;
  if (CXResultEnum r = InitLogFile(mUserFolder); r != CX_OK) return r;

  if (CXResultEnum r = PreWindowInit(); r != CX_OK) {
    CX_LOG(u"PreWindowInit failed\n");
    return r;
  }
  return CX_OK;
}

}  // namespace framework
