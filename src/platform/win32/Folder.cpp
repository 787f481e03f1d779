/*
 * Carries out Win32-style folder and file calls with POSIX ones: paths coming in pass through
 * ToOsPath, and names going out pass through FromOsName. A path that converts to nothing is
 * refused before the system is asked. FindFirstFileW reads the whole listing at once into a
 * heap-allocated FindState, so FindNextFileW only steps through that snapshot and doesn't see
 * later changes on disk. The caller owns the handle and must give it to FindClose exactly once.
 */
#include "platform/win32/Folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win32/File.h"

namespace win32 {

// next is the index of the entry FindNextFileW hands out; entries stay unchanged once the handle
// has been returned.
struct FindState {
  std::vector<FindData> entries;
  size_t next = 0;
};

namespace {

bool HasWildcard(const std::u16string& s) { return s.find_first_of(u"*?") != std::u16string::npos; }

// '*' matches any run (also empty), '?' one code unit; everything else exactly.
bool Match(const std::u16string& pattern, const std::u16string& name) {
  // star remembers the latest '*' in the pattern and mark the place in the name where its run
  // currently ends. With "*ab" against "aab", 'b' fails on the second 'a', so mark moves from 0 to
  // 1 and "ab" is tried again from there, which matches.
  size_t p = 0, n = 0, star = std::u16string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string::npos) {
      // Lets the latest '*' swallow one more code unit and retries what follows it. Going back to
      // an earlier '*' is not needed, as the latest one can absorb the same text.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // The name is used up here, so the pattern matches only if nothing but '*' was left: "a*"
  // matches "a", while "a?" does not.
  return p == pattern.size();
}

// Follows links; a link that leads nowhere still counts as an entry (a file).
bool Describe(int dirFd, const char* path, FindData* data) {
  struct stat st;
  // The link itself has to be looked at first, because the following call reports on its target
  // and would hide that it is a link.
  data->link = ::fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  if (::fstatat(dirFd, path, &st, 0) != 0) {
    // The target can't be reached. If even the entry itself can't be read, it is gone or
    // inaccessible and the caller drops it.
    if (::fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    data->attributes = FILE_ATTRIBUTE_NORMAL;
    data->size = 0;
    return true;
  }
  data->attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  data->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  return true;
}

}  // namespace

FindHandle FindFirstFileW(const std::u16string& pattern, FindData* data) {
  std::string os = ToOsPath(pattern);
  const size_t slash = os.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : os.substr(0, slash + 1);
  std::u16string namePattern = FromOsName(slash == std::string::npos ? os : os.substr(slash + 1));
  if (namePattern.empty()) return INVALID_FIND_HANDLE;

  auto* state = new FindState;
  // A plain name needs one lookup, not a walk over the folder. The entry takes the name as it was
  // asked for.
  if (!HasWildcard(namePattern)) {
    FindData entry;
    if (Describe(AT_FDCWD, os.c_str(), &entry)) {
      entry.fileName = namePattern;
      state->entries.push_back(std::move(entry));
    }
  } else {
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = dirFd >= 0 ? ::fdopendir(dirFd) : nullptr;
    // A successful fdopendir takes over the descriptor, and closedir then closes it. Only when it
    // fails is the descriptor still ours to close.
    if (!dir && dirFd >= 0) ::close(dirFd);
    if (dir) {
      while (dirent* e = ::readdir(dir)) {
        std::string raw = e->d_name;
        if (raw == "." || raw == "..") continue;
        std::u16string name = FromOsName(raw);
        if (!Match(namePattern, name)) continue;
        FindData entry;
        // The lookup uses the raw bytes, relative to the open folder, so it depends neither on the
        // name conversion nor on the folder's path. An entry deleted since readdir saw it is
        // skipped.
        if (!Describe(::dirfd(dir), raw.c_str(), &entry)) continue;
        entry.fileName = std::move(name);
        state->entries.push_back(std::move(entry));
      }
      ::closedir(dir);
    }
    // readdir gives entries in no defined order.
    std::sort(state->entries.begin(), state->entries.end(),
              [](const FindData& a, const FindData& b) { return a.fileName < b.fileName; });
  }
  // A folder that can't be opened and one without a match end alike. The state is freed here
  // because the caller gets no handle to close.
  if (state->entries.empty()) {
    delete state;
    return INVALID_FIND_HANDLE;
  }
  if (data) *data = state->entries[0];
  // Entry 0 was delivered by this call, so the next one starts at 1.
  state->next = 1;
  return state;
}

bool FindNextFileW(FindHandle find, FindData* data) {
  // At the end of the listing, or with an invalid handle, data is left as it was.
  if (!find || find->next >= find->entries.size()) return false;
  if (data) *data = find->entries[find->next];
  ++find->next;
  return true;
}

bool FindClose(FindHandle find) {
  if (!find) return false;
  delete find;
  return true;
}

uint32_t GetFileAttributesW(const std::u16string& path) {
  const std::string os = ToOsPath(path);
  if (os.empty()) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  // stat follows links, so a dangling link counts as missing here although a listing shows it.
  if (::stat(os.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

bool PathExists(const std::u16string& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::u16string& path) {
  const uint32_t a = GetFileAttributesW(path);
  // The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set, the directory bit
  // included.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDirectoryW(const std::u16string& path) {
  const std::string os = ToOsPath(path);
  // Makes one level only: a missing parent or an existing entry of that name gives false.
  return !os.empty() && ::mkdir(os.c_str(), 0777) == 0;
}

bool RemoveDirectoryW(const std::u16string& path) {
  const std::string os = ToOsPath(path);
  // rmdir takes only an empty folder.
  return !os.empty() && ::rmdir(os.c_str()) == 0;
}

bool DeleteFileW(const std::u16string& path) {
  const std::string os = ToOsPath(path);
  // For a symbolic link this removes the link, not its target.
  return !os.empty() && ::unlink(os.c_str()) == 0;
}

bool MoveFileExW(const std::u16string& from, const std::u16string& to, uint32_t flags) {
  const std::string a = ToOsPath(from), b = ToOsPath(to);
  if (a.empty() || b.empty()) return false;
  const int r = (flags & MOVEFILE_REPLACE_EXISTING)
                    ? ::rename(a.c_str(), b.c_str())
                    : ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE);
  // errno must be read before another call can change it.
  if (r != 0) RecordFailure(errno);
  return r == 0;
}

std::u16string GetFinalPath(const std::u16string& path) {
  const std::string os = ToOsPath(path);
  if (os.empty()) return {};
  // With a null buffer realpath allocates the result, which has to be released with free.
  char* resolved = ::realpath(os.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::u16string out = FromOsName(resolved);
  std::free(resolved);
  return out;
}

bool SetCurrentDirectoryW(const std::u16string& path) {
  const std::string os = ToOsPath(path);
  if (os.empty()) {
    RecordFailure(ENOENT);
    return false;
  }
  if (::chdir(os.c_str()) == 0) return true;
  RecordFailure(errno);  // the reason, for the message that names the folder
  return false;
}

std::u16string GetCurrentDirectoryW() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    // Only a buffer that is too small is worth another try. Sizes double from 4096, and the last
    // one tried is 2 MiB.
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
  return FromOsName(buf.data());
}

}  // namespace win32
