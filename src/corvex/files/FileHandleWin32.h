#pragma once
#include <cstdint>
#include <string>

#include "corvex/foundation/Result.h"
#include "platform/win32/File.h"

namespace file {

// One OS file handle. Access codes: 0 read, 1 write, 2 read-write. Disposition codes:
// 0 create always, 1 create new, 2 open existing. Other codes make Open fail.
class FileHandleWin32 {
 public:
  FileHandleWin32() = default;
  FileHandleWin32(const FileHandleWin32&) = delete;
  FileHandleWin32& operator=(const FileHandleWin32&) = delete;
  virtual ~FileHandleWin32();

  CXResultEnum Open(const std::u16string& path, int access, int disposition);
  // Read-only open of an existing file for ReadAt alone, in one system call (no check of
  // the kind of file: ReadAt fails on anything that cannot be read at an offset). Such a
  // handle keeps no path: its users, the pack windows, never ask for it.
  CXResultEnum OpenForReadAt(const std::u16string& path);
  // The same with the path in the OS's form (win32::ToOsPath), converted once by the caller.
  CXResultEnum OpenOsPathForReadAt(const std::string& osPath);
  // A new file for writing named prefix + a fresh random suffix, created exclusively (no
  // existing entry, no link, is ever opened); GetPath gives the name made.
  CXResultEnum CreateUnique(const std::u16string& prefix);
  CXResultEnum Close();
  // Reads at an offset; the position stays where it is.
  CXResultEnum ReadAt(uint64_t offset, void* buffer, uint32_t count, uint32_t* done = nullptr);
  CXResultEnum Read(void* buffer, uint32_t count, uint32_t* done = nullptr);
  CXResultEnum Write(const void* buffer, uint32_t count, uint32_t* done = nullptr);
  // Waits until written bytes reach the device (before a rename makes them the real file).
  CXResultEnum Flush();
  // Origin 0 from the start, 1 from the position, anything else from the end. A seek the
  // OS rejects leaves the position where it was and returns it.
  int32_t Seek(int32_t offset, int origin);
  // The file size (all 64 bits); 0 while closed.
  uint64_t GetSize() const;
  // Whether the handle is on a plain file (not a folder, a pipe or a device).
  bool IsRegularFile() const { return win32::IsRegularFileHandle(handle_); }

  bool IsOpen() const { return handle_ != win32::INVALID_FILE_HANDLE; }
  bool IsFolder() const { return win32::IsFolderHandle(handle_); }
  bool GetIdentity(win32::FileIdentity* identity) const { return win32::GetHandleIdentity(handle_, identity); }
  // The path given to Open; empty for a handle opened for ReadAt alone.
  const std::u16string& GetPath() const { return path_; }

 private:
  win32::FileHandle handle_ = win32::INVALID_FILE_HANDLE;
  std::u16string path_;
};

}  // namespace file
