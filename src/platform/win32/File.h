#pragma once
// Files on POSIX with the handle operations the engine was written against.
// Paths are UTF-16; they reach the OS as UTF-8 with '\' turned into '/'.
#include <cstdint>
#include <string>

namespace win32 {

using FileHandle = intptr_t;
inline constexpr FileHandle INVALID_FILE_HANDLE = -1;

// Desired access.
inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
// Share mode (accepted and ignored: POSIX files are always shared).
inline constexpr uint32_t FILE_SHARE_READ = 0x1u;
inline constexpr uint32_t FILE_SHARE_WRITE = 0x2u;
// Creation disposition.
inline constexpr uint32_t CREATE_NEW = 1;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;
inline constexpr uint32_t TRUNCATE_EXISTING = 5;
// Seek origins.
inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;

// Opens or creates a file. No desired access, an unknown disposition or a folder
// gives INVALID_FILE_HANDLE.
FileHandle CreateFileW(const std::u16string& path, uint32_t desiredAccess, uint32_t shareMode,
                       uint32_t creationDisposition);

// Reads up to count bytes; fewer only at the end of the file. EINTR is retried.
bool ReadFile(FileHandle file, void* buffer, uint32_t count, uint32_t* done);

// Opens an existing file read-only in a single system call, for ReadFileAt. The kind of
// file is not checked: positioned reads fail on anything that is not a seekable file, and
// the open itself never blocks.
FileHandle OpenFileForReadAt(const std::u16string& path);
// The same for a path already in the OS's form (see ToOsPath), for a file opened again
// and again.
FileHandle OpenOsFileForReadAt(const std::string& osPath);

// Whether an open handle is on a plain file (not a folder, pipe, socket or device).
bool IsRegularFileHandle(FileHandle file);

// Whether an open handle is on a folder (a read-only open of a folder succeeds).
bool IsFolderHandle(FileHandle file);

// What tells one state of one file from another: the file itself (device and node), its
// kind, size, and the times of its last change of contents and of its status (a chmod, a
// rename over it, a rewrite in place each change one of them).
struct FileIdentity {
  uint64_t device = 0, node = 0, size = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds
  bool regular = false, folder = false;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the entry at a path in the OS's form (links followed); false when there is none.
bool GetFileIdentity(const std::string& osPath, FileIdentity* identity);
// The same of an open handle.
bool GetHandleIdentity(FileHandle file, FileIdentity* identity);

// Reads up to count bytes from the given offset without moving the file position; fewer
// only at the end of the file. False on a handle that cannot be read at an offset.
bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, uint32_t count, uint32_t* done);

// Writes all count bytes unless the OS refuses (a full disk); *done tells how many landed.
bool WriteFile(FileHandle file, const void* buffer, uint32_t count, uint32_t* done);

// Moves the position by a signed 32-bit distance. A position that would fall below 0 or
// beyond 32 bits is rejected: false, the position stays where it was.
bool SetFilePointer(FileHandle file, int32_t distance, uint32_t moveMethod, uint32_t* newPosition);

// The file's size in bytes; false when the handle is not an open file.
bool GetFileSize(FileHandle file, uint64_t* size);

// Waits until the written bytes are on the device.
bool FlushFileBuffers(FileHandle file);

bool CloseHandle(FileHandle file);

// Creates a new file named prefix + a fresh random suffix, for writing, exclusively: an
// existing entry of that name (a link among them) is never opened, so nothing outside the
// new file can be written through it. *made receives the name.
FileHandle CreateUniqueFile(const std::u16string& prefix, std::u16string* made);
// A new empty file at path that replaces whatever entry is there (a file, a link) instead
// of opening it: made under a fresh name beside it and renamed over it.
FileHandle CreateReplacingFile(const std::u16string& path);
// Makes a rename in the folder survive a power loss.
bool FlushFolder(const std::u16string& folder);
// An existing regular file that this process may not write (no write permission, or no
// write bit at all, which even a privileged user is held to here). A link is no such file.
bool IsReadOnlyFile(const std::u16string& path);
// Marks an open file as in use by this process (an advisory shared lock, which goes with
// the process however it ends).
bool MarkInUse(FileHandle file);
// Whether another process holds the file at path marked as in use; false when there is no
// such file.
bool InUseElsewhere(const std::u16string& path);
// Notes errno as the last failure (for the layer's other files).
void RecordFailure(int error);
// Whether the last failed open or create above was refused for lack of permission.
bool LastFailureWasAccessDenied();
// The reason of the last failed file operation above, in words.
std::u16string LastFailureText();

// UTF-16 path to the UTF-8 path the OS gets: '\' becomes '/', U+DC80..U+DCFF the byte
// FromOsName kept in it, any other unpaired surrogate U+FFFD.
std::string ToOsPath(const std::u16string& path);
// A name or path from the OS (UTF-8 as a rule) to UTF-16. A byte that is not part of valid
// UTF-8 becomes the lone surrogate U+DC00 + byte, so that ToOsPath gives the very same bytes
// back: a folder whose name is not UTF-8 is reached, not replaced by another one.
std::u16string FromOsName(const std::string& name);

}  // namespace win32
