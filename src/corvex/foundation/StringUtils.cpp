/*
 * Converts text between 8-bit and UTF-16 form, takes paths apart as plain text, and creates
 * folders on disk. The conversions start from an empty result and return it when a system call
 * fails. Each path operation is written once as a template, and the public narrow and wide
 * overloads only instantiate it, so both forms follow the same rules. Folder creation builds on
 * those helpers: it cuts the path back to an ancestor that exists, then makes the missing levels
 * from the top down.
 */
#include "corvex/foundation/StringUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"

namespace base {

namespace {

// Stops at the first zero or at length, whichever comes first, so the buffer needs no terminator:
// the five units 'a', 'b', 0, 'c', 'd' give "ab".
template <class S>
S UpToFirstZero(const typename S::value_type* data, size_t length) {
  size_t n = 0;
  while (n < length && data[n] != 0) ++n;
  return S(data, n);
}

}  // namespace

std::u16string ToWideString(const std::string& text, CodePage codePage) {
  std::u16string result;
  if (text.empty()) return result;
  switch (codePage) {
    case CODEPAGE_BYTES:
      result.resize(text.size());
      // Going through unsigned char prevents sign extension: byte 0xE9 becomes U+00E9, not 0xFFE9.
      for (size_t i = 0; i < text.size(); ++i) result[i] = static_cast<unsigned char>(text[i]);
      break;
    case CODEPAGE_UTF8:
      result = win32::Utf8ToUtf16(text);
      break;
    case CODEPAGE_ANSI: {
      // The conversion call takes its length as an int, so longer text gives an empty result
      // instead of a truncated length.
      if (text.size() > static_cast<size_t>(INT32_MAX)) break;
      const int srcLen = static_cast<int>(text.size());
      // The first call, without a buffer, only asks for the size; the second one fills the buffer.
      const int needed = win32::MultiByteToWideChar(win32::CP_ACP, 0, text.data(), srcLen, nullptr, 0);
      if (needed < 1) break;
      std::vector<char16_t> buffer(static_cast<size_t>(needed) + 1, 0);
      const int written = win32::MultiByteToWideChar(win32::CP_ACP, 0, text.data(), srcLen, buffer.data(), needed);
      if (written < 1) break;
      result = UpToFirstZero<std::u16string>(buffer.data(), static_cast<size_t>(written));
      break;
    }
    case CODEPAGE_OEM: {
      // UTF-8 never gives more UTF-16 units than bytes.
      std::vector<char16_t> buffer(text.size() + 1, 0);
      // The call reports no length here, so the end is found through the zeros the buffer was
      // filled with. On failure the result stays empty.
      if (win32::OemToCharBuffW(text.data(), text.size(), buffer.data(), buffer.size()))
        result = UpToFirstZero<std::u16string>(buffer.data(), buffer.size());
      break;
    }
    default:
      break;
  }
  return result;
}

std::string ToNarrowString(const std::u16string& text, CodePage codePage) {
  std::string result;
  if (text.empty()) return result;
  switch (codePage) {
    case CODEPAGE_BYTES:
      result.resize(text.size());
      // Only the low byte survives, so text above U+00FF does not round-trip: U+0141 becomes 0x41,
      // 'A'.
      for (size_t i = 0; i < text.size(); ++i) result[i] = static_cast<char>(text[i] & 0xFF);
      break;
    case CODEPAGE_UTF8:
      result = win32::Utf16ToUtf8(text);
      break;
    case CODEPAGE_ANSI: {
      if (text.size() > static_cast<size_t>(INT32_MAX)) break;
      const int srcLen = static_cast<int>(text.size());
      const char zero = 0;
      // Zero is passed as the substitute character. Any zero in the output, substituted or
      // converted, ends the result in UpToFirstZero below.
      const int needed = win32::WideCharToMultiByte(win32::CP_ACP, 0, text.data(), srcLen, nullptr, 0, &zero, nullptr);
      if (needed < 1) break;
      std::vector<char> buffer(static_cast<size_t>(needed) + 1, 0);
      const int written =
          win32::WideCharToMultiByte(win32::CP_ACP, 0, text.data(), srcLen, buffer.data(), needed, &zero, nullptr);
      if (written < 1) break;
      result = UpToFirstZero<std::string>(buffer.data(), static_cast<size_t>(written));
      break;
    }
    case CODEPAGE_OEM: {
      // A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair four for two).
      std::vector<char> buffer(text.size() * 3 + 1, 0);
      if (win32::CharToOemBuffW(text.data(), text.size(), buffer.data(), buffer.size()))
        result = UpToFirstZero<std::string>(buffer.data(), buffer.size());
      break;
    }
    default:
      break;
  }
  return result;
}

namespace {

template <class C>
bool IsSeparator(C c) {
  return c == C('/') || c == C('\\');
}

template <class S>
size_t LastSeparator(const S& path) {
  const size_t slash = path.rfind(typename S::value_type('/'));
  const size_t back = path.rfind(typename S::value_type('\\'));
  // npos is the largest size_t, so a missing separator has to be ruled out before the two
  // positions are compared; otherwise it would win.
  if (slash == S::npos) return back;
  if (back == S::npos) return slash;
  return slash > back ? slash : back;
}

template <class S>
S ToForwardSlashesT(const S& path) {
  S result = path;
  for (auto& c : result)
    if (c == typename S::value_type('\\')) c = typename S::value_type('/');
  return result;
}

template <class S>
S NormalizeFolderPathT(const S& path) {
  S result = ToForwardSlashesT(path);
  while (!result.empty() && result.back() == typename S::value_type('/')) result.pop_back();
  if (!result.empty()) result.push_back(typename S::value_type('/'));
  return result;
}

template <class S>
S RemoveTrailingSeparatorsT(const S& path) {
  // Can reach zero: a path of separators only, such as "/", becomes empty.
  size_t n = path.size();
  while (n > 0 && IsSeparator(path[n - 1])) --n;
  return path.substr(0, n);
}

template <class S>
S GetFolderT(const S& path) {
  const size_t sep = LastSeparator(path);
  if (sep == S::npos) return S();
  return path.substr(0, sep + 1);
}

template <class S>
S GetFolderWithoutDriveT(const S& path) {
  const size_t sep = LastSeparator(path);
  if (sep == S::npos) return S();
  size_t start = 0;
  const size_t colon = path.find(typename S::value_type(':'));
  if (colon != S::npos) {
    start = colon + 1;
    // A drive followed directly by a name ("C:x/y") is relative to that drive and gives an empty
    // result.
    if (start < path.size() && !IsSeparator(path[start])) return S();
  }
  // A drive after the last separator ("a/b:") leaves no folder part.
  if (start > sep) return S();
  // For "C:/games/x.txt" start is 2 and sep is 8, so 7 characters are taken: "/games/". The check
  // above also keeps this unsigned length from wrapping.
  return path.substr(start, sep + 1 - start);
}

template <class S>
S GetFileNameT(const S& path) {
  const size_t sep = LastSeparator(path);
  if (sep == S::npos) return path;
  return path.substr(sep + 1);
}

template <class S>
S GetFileTitleT(const S& path) {
  const S name = GetFileNameT(path);
  const size_t dot = name.rfind(typename S::value_type('.'));
  // A name whose only dot comes first is kept whole. Otherwise just the last extension goes:
  // "a.tar.gz" gives "a.tar".
  if (dot == S::npos || dot == 0) return name;
  return name.substr(0, dot);
}

template <class S>
S GetExtensionT(const S& path) {
  const size_t sep = LastSeparator(path);
  const size_t dot = path.rfind(typename S::value_type('.'));
  if (dot == S::npos) return S();
  // A dot in a folder name is no extension: in "a.b/c" the dot at 1 lies before the separator at
  // 3. Unlike in GetFileTitleT, a leading dot does count, so "dir/.txt" has the extension ".txt".
  if (sep != S::npos && dot < sep) return S();
  return path.substr(dot);
}

template <class S>
void TrimT(S& text) {
  using C = typename S::value_type;
  size_t first = 0;
  while (first < text.size() && (text[first] == C(' ') || text[first] == C('\t'))) ++first;
  if (first == text.size()) {
    text.clear();
    return;
  }
  size_t last = text.size();
  while (last > first && (text[last - 1] == C(' ') || text[last - 1] == C('\t'))) --last;
  // For " a b\t" first is 1 and last is 4, which leaves "a b"; inner blanks stay, and line breaks
  // are not trimmed at all.
  text = text.substr(first, last - first);
}

// Paths reach the OS as every file operation gives them: a name that is not UTF-8 (kept
// in the wide path as lone surrogates) becomes its very bytes again, so the folder made is
// the one the files are then opened in.
bool IsDirectory(const std::u16string& path) {
  struct stat info {};
  const std::string os = win32::ToOsPath(path);
  // stat follows symbolic links, so a link to a folder counts as a folder. Any stat failure, not
  // just a missing path, reads as false.
  return ::stat(os.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

CXResultEnum CreateDirectory(const std::u16string& path) {
  const std::string os = win32::ToOsPath(path);
  // mkdir makes only the last level, so the parent must exist already. An existing plain file of
  // that name also sets EEXIST, and the IsDirectory check turns that case into a failure.
  if (::mkdir(os.c_str(), 0755) == 0) return CX_OK;
  // Someone else may have made it meanwhile.
  if (errno == EEXIST && IsDirectory(path)) return CX_OK;
  return CX_FAIL;
}

}  // namespace

// Working on single units is enough for UTF-8 and UTF-16 alike: no part of a multi-unit character
// equals '/', '\', '.' or ':'.
std::u16string ToForwardSlashes(const std::u16string& path) { return ToForwardSlashesT(path); }
std::string ToForwardSlashes(const std::string& path) { return ToForwardSlashesT(path); }
std::u16string NormalizeFolderPath(const std::u16string& path) { return NormalizeFolderPathT(path); }
std::string NormalizeFolderPath(const std::string& path) { return NormalizeFolderPathT(path); }
std::u16string RemoveTrailingSeparators(const std::u16string& path) { return RemoveTrailingSeparatorsT(path); }
std::string RemoveTrailingSeparators(const std::string& path) { return RemoveTrailingSeparatorsT(path); }
std::u16string GetFolder(const std::u16string& path) { return GetFolderT(path); }
std::string GetFolder(const std::string& path) { return GetFolderT(path); }
std::u16string GetFolderWithoutDrive(const std::u16string& path) { return GetFolderWithoutDriveT(path); }
std::string GetFolderWithoutDrive(const std::string& path) { return GetFolderWithoutDriveT(path); }
std::u16string GetFileName(const std::u16string& path) { return GetFileNameT(path); }
std::string GetFileName(const std::string& path) { return GetFileNameT(path); }
std::u16string GetFileTitle(const std::u16string& path) { return GetFileTitleT(path); }
std::string GetFileTitle(const std::string& path) { return GetFileTitleT(path); }
std::u16string GetExtension(const std::u16string& path) { return GetExtensionT(path); }
std::string GetExtension(const std::string& path) { return GetExtensionT(path); }

void Trim(std::string& text) { TrimT(text); }
void Trim(std::u16string& text) { TrimT(text); }

CXResultEnum CreateFolderPath(const std::u16string& path) {
  // With the trailing separator gone, GetFolder cuts off the last name instead of returning the
  // same folder: "a\b\" becomes "a/b/", then "a/b". A path of separators only becomes empty and
  // fails.
  return CreateFolderRecursive(RemoveTrailingSeparators(NormalizeFolderPath(path)));
}

CXResultEnum CreateFolderRecursive(const std::u16string& path) {
  if (path.empty()) return CX_FAIL;
  // Ends the recursion at the nearest existing ancestor. For "a/b/c" with only "a" present, the
  // calls go down to "a", then make "a/b" and "a/b/c" on the way back.
  if (IsDirectory(path)) return CX_OK;
  const std::u16string parent = RemoveTrailingSeparators(GetFolder(path));
  // The parent is empty for a single name such as "save" or "/save", which is then created
  // directly.
  if (!parent.empty()) {
    const CXResultEnum result = CreateFolderRecursive(parent);
    if (result != CX_OK) return result;
  }
  return CreateDirectory(path);
}

}  // namespace base
