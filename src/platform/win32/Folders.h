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
// missing. As the base-directory rules have it, an XDG_DATA_HOME that is not an absolute
// path, or that cannot be made or written into, is passed over for $HOME/.local/share;
// passedOver (when given) then says which folder was passed over and why, and so it does
// when E_FAIL comes from a $HOME/.local/share that cannot be made. Empty otherwise.
HRESULT GetKnownFolderPath(KnownFolder folder, std::u16string* path, std::u16string* passedOver = nullptr);

// The data home GetKnownFolderPath chooses, looked at without making anything: an
// XDG_DATA_HOME that is already a folder we may write into, else $HOME/.local/share whether
// it exists or not. In the system's own bytes.
std::string DataHomeFolder();

// Full path of the running program (UTF-16). Sets the last-error value on failure.
bool GetModuleFileName(std::u16string* path);

unsigned long GetLastError();
void SetLastError(unsigned long error);

}  // namespace win32
