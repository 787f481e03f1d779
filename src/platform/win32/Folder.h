#pragma once
// Folder operations and listings on POSIX. Listings are sorted by UTF-16 code units so
// that every walk over the data (and every pack built from it) is deterministic.
#include <cstdint>
#include <string>

namespace win32 {

inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10u;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80u;
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr uint32_t MOVEFILE_REPLACE_EXISTING = 0x1u;

struct FindData {
  uint32_t attributes = 0;
  uint64_t size = 0;
  std::u16string fileName;  // the entry's name, without its folder
  bool link = false;        // the entry is a symbolic link (attributes describe its target)
};

struct FindState;
using FindHandle = FindState*;
inline constexpr FindHandle INVALID_FIND_HANDLE = nullptr;

// The pattern is a path whose last part may hold '*' and '?'. Without wildcards it finds
// the one entry named; with them it lists the matching entries of the folder ("." and
// ".." are never listed). A dangling symbolic link is listed as a file.
FindHandle FindFirstFileW(const std::u16string& pattern, FindData* data);
bool FindNextFileW(FindHandle find, FindData* data);
bool FindClose(FindHandle find);

// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_NORMAL or INVALID_FILE_ATTRIBUTES.
uint32_t GetFileAttributesW(const std::u16string& path);
bool PathExists(const std::u16string& path);
bool IsFolder(const std::u16string& path);

bool CreateDirectoryW(const std::u16string& path);
bool RemoveDirectoryW(const std::u16string& path);
// Deletes a file (never a folder).
bool DeleteFileW(const std::u16string& path);
// Renames; with MOVEFILE_REPLACE_EXISTING an existing target is replaced atomically,
// without it an existing target makes the call fail.
bool MoveFileExW(const std::u16string& from, const std::u16string& to, uint32_t flags);

// The absolute path with every link and "." or ".." resolved; empty when it does not exist.
std::u16string GetFinalPath(const std::u16string& path);

bool SetCurrentDirectoryW(const std::u16string& path);
// The current directory without a trailing '/'; empty on failure.
std::u16string GetCurrentDirectoryW();

}  // namespace win32
