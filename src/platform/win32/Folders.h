#pragma once

#include <string>

#include "platform/win32/CodePage.h"
#include "platform/win32/Result.h"

namespace win32 {

enum class KnownFolder {
  AppData,    // $XDG_DATA_HOME, else $HOME/.local/share
  Documents,  // $HOME
};

// The user's folder of the given kind, UTF-16, without a trailing separator. E_FAIL when it
// cannot be determined or does not exist; the application-data folder is created when
// missing, below an existing home or an absolute XDG_DATA_HOME.
HRESULT GetKnownFolderPath(KnownFolder folder, std::u16string* path);

// Full path of the running program (UTF-16). Sets the last-error value on failure.
bool GetModuleFileName(std::u16string* path);

unsigned long GetLastError();
void SetLastError(unsigned long error);

}  // namespace win32
