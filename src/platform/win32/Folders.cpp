/*
 * Finds the user's folders from XDG_DATA_HOME and HOME, and the program's own path from /proc.
 * GetKnownFolderPath may create the data folder and reports why a candidate was passed over, while
 * DataHomeFolder only looks. Both read the variables anew on each call, so a change in the
 * environment shows at once. The last-error value is kept per thread.
 */
#include "platform/win32/Folders.h"

#include "platform/win32/File.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace win32 {
namespace {

thread_local unsigned long gLastError = 0;

// stat follows links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Reason(int error) { return std::strerror(error); }

// Creates every missing folder of an absolute path (XDG asks for the data folder to be
// made when it is missing). On failure *why says what went wrong.
bool MakeFolders(const std::string& path, std::string* why) {
  if (path.empty() || path[0] != '/') {
    *why = "is not an absolute path";
    return false;
  }
  // Starts at 1 to step over the root, then makes each prefix in turn: "/a/b" gives "/a" and then
  // "/a/b".
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      // EEXIST is tolerated because another process may have made the folder since the check. New
      // folders are open to their owner only.
      if (!IsFolder(part) && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot be made (" + Reason(errno) + ")";
        return false;
      }
    }
  }
  // Catches a last part that exists but is a plain file, which mkdir reports as EEXIST above.
  if (IsFolder(path)) return true;
  *why = "is not a folder";
  return false;
}

// A folder the saves can be made in.
bool Writable(const std::string& folder, std::string* why) {
  // Making an entry in a folder takes both write and search permission.
  if (access(folder.c_str(), W_OK | X_OK) == 0) return true;
  *why = "cannot be written into (" + Reason(errno) + ")";
  return false;
}

// The root "/" keeps its only slash, and a path that isn't empty never becomes empty.
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeDataFolder() {
  const char* home = std::getenv("HOME");
  return StripTrailingSlashes(std::string(home != nullptr ? home : "") + "/.local/share");
}

// The XDG_DATA_HOME that counts: set and not empty; null otherwise.
const char* AskedDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  return xdg != nullptr && xdg[0] != '\0' ? xdg : nullptr;
}

}  // namespace

unsigned long GetLastError() { return gLastError; }
void SetLastError(unsigned long error) { gLastError = error; }

HRESULT GetKnownFolderPath(KnownFolder folder, std::u16string* path, std::u16string* passedOver) {
  const char* home = std::getenv("HOME");
  std::string result;
  if (passedOver != nullptr) passedOver->clear();
  auto note = [passedOver](const std::string& what) {
    if (passedOver == nullptr) return;
    // Two notes can gather in one call, when XDG_DATA_HOME is passed over and the folder under
    // HOME then can't be made either.
    if (!passedOver->empty()) *passedOver += u"; ";
    *passedOver += FromOsName(what);
  };
  if (folder == KnownFolder::AppData) {
    if (const char* xdg = AskedDataHome()) {
      const std::string asked = StripTrailingSlashes(xdg);
      std::string why;
      // Writable runs only after MakeFolders succeeds, so why holds the reason of the step that
      // failed.
      if (MakeFolders(asked, &why) && Writable(asked, &why)) {
        *path = FromOsName(asked);  // the bytes round-trip, UTF-8 or not
        return S_OK;
      }
      note("XDG_DATA_HOME (" + std::string(xdg) + ") " + why);
    }
    // HOME itself must already exist; without this test MakeFolders would create it along with the
    // folders below.
    if (home == nullptr || home[0] != '/' || !IsFolder(home)) return E_FAIL;
    result = HomeDataFolder();
    std::string why;
    if (!MakeFolders(result, &why)) {
      note(result + " " + why);
      return E_FAIL;
    }
  } else {
    if (home == nullptr || home[0] != '/') return E_FAIL;
    result = StripTrailingSlashes(home);
    if (!IsFolder(result)) return E_FAIL;
  }
  *path = FromOsName(result);  // the bytes of HOME round-trip, UTF-8 or not
  return S_OK;
}

std::string DataHomeFolder() {
  if (const char* xdg = AskedDataHome()) {
    const std::string asked = StripTrailingSlashes(xdg);
    std::string why;
    // Indexing is fine as asked has at least one character. A relative path is refused, just as
    // MakeFolders refuses it.
    if (asked[0] == '/' && IsFolder(asked) && Writable(asked, &why)) return asked;
  }
  return HomeDataFolder();
}

bool GetModuleFileName(std::u16string* path) {
  std::string buffer(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a completely filled buffer is treated as too
  // small.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) {
    SetLastError(n <= 0 ? static_cast<unsigned long>(errno) : 122 /* insufficient buffer */);
    return false;
  }
  // Drops the unused zero bytes, since readlink adds no terminator and returns the length instead.
  buffer.resize(static_cast<size_t>(n));
  *path = FromOsName(buffer);
  return true;
}

}  // namespace win32
