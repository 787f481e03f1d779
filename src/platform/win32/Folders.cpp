#include "platform/win32/Folders.h"

#include "platform/win32/File.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace win32 {
namespace {

thread_local unsigned long gLastError = 0;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates every missing folder of an absolute path (XDG asks for the data folder to be
// made when it is missing).
bool MakeFolders(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      if (!IsFolder(part) && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return IsFolder(path);
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

unsigned long GetLastError() { return gLastError; }
void SetLastError(unsigned long error) { gLastError = error; }

HRESULT GetKnownFolderPath(KnownFolder folder, std::u16string* path) {
  const char* home = std::getenv("HOME");
  std::string result;
  if (folder == KnownFolder::AppData) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME counts; a relative one is ignored.
    if (xdg != nullptr && xdg[0] == '/') {
      result = xdg;
    } else if (home != nullptr && home[0] == '/' && IsFolder(home)) {
      result = std::string(home) + "/.local/share";
    } else {
      return E_FAIL;
    }
    result = StripTrailingSlashes(result);
    if (!MakeFolders(result)) return E_FAIL;
  } else {
    if (home == nullptr || home[0] != '/') return E_FAIL;
    result = StripTrailingSlashes(home);
    if (!IsFolder(result)) return E_FAIL;
  }
  *path = FromOsName(result);  // the bytes of HOME round-trip, UTF-8 or not
  return S_OK;
}

bool GetModuleFileName(std::u16string* path) {
  std::string buffer(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) {
    SetLastError(n <= 0 ? static_cast<unsigned long>(errno) : 122 /* insufficient buffer */);
    return false;
  }
  buffer.resize(static_cast<size_t>(n));
  *path = FromOsName(buffer);
  return true;
}

}  // namespace win32
