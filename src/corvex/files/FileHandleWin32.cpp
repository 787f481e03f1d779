/*
 * Wraps one OS file handle and turns the numeric access and disposition codes of its callers into
 * Win32 flags. An object is closed until one of the four opening methods succeeds, and each of
 * them refuses while a handle is held, so reuse needs Close first. The transfer methods pass the
 * handle straight to the win32 layer without checking IsOpen. Results come back as CX_OK or
 * CX_FAIL, with byte counts through an optional pointer.
 */
#include "corvex/files/FileHandleWin32.h"

namespace file {

// The result of this close is lost; a caller that must know whether closing succeeded calls Close
// itself.
FileHandleWin32::~FileHandleWin32() {
  if (IsOpen()) win32::CloseHandle(handle_);
}

CXResultEnum FileHandleWin32::Open(const std::u16string& path, int access, int disposition) {
  // A second open would leak the first descriptor.
  if (IsOpen()) return CX_FAIL;
  // Stored before the attempt, so after a failed Open GetPath still names the file that was tried.
  path_ = path;
  uint32_t desired = 0;
  uint32_t share = win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE;
  switch (access) {
    case 0:
      desired = win32::GENERIC_READ;
      break;
    case 1:
      desired = win32::GENERIC_WRITE;
      break;
    case 2:
      desired = win32::GENERIC_READ | win32::GENERIC_WRITE;
      break;
    default:
      // An unknown access code asks for no rights and shares the file with nobody.
      share = 0;
      break;
  }
  uint32_t creation = 0;
  switch (disposition) {
    case 0:
      creation = win32::CREATE_ALWAYS;
      break;
    case 1:
      creation = win32::CREATE_NEW;
      break;
    case 2:
      creation = win32::OPEN_EXISTING;
      break;
    default:
      break;
  }
  // With an unknown disposition code creation is still 0, which is no valid CreateFile
  // disposition.
  handle_ = win32::CreateFileW(path, desired, share, creation);
  return IsOpen() ? CX_OK : CX_FAIL;
}

CXResultEnum FileHandleWin32::OpenForReadAt(const std::u16string& path) {
  if (IsOpen()) return CX_FAIL;
  path_.clear();  // a failed close may have left the last one
  handle_ = win32::OpenFileForReadAt(path);
  return IsOpen() ? CX_OK : CX_FAIL;
}

CXResultEnum FileHandleWin32::OpenOsPathForReadAt(const std::string& osPath) {
  if (IsOpen()) return CX_FAIL;
  path_.clear();
  handle_ = win32::OpenOsFileForReadAt(osPath);
  return IsOpen() ? CX_OK : CX_FAIL;
}

CXResultEnum FileHandleWin32::CreateUnique(const std::u16string& prefix) {
  if (IsOpen()) return CX_FAIL;
  path_.clear();
  handle_ = win32::CreateUniqueFile(prefix, &path_);
  return IsOpen() ? CX_OK : CX_FAIL;
}

CXResultEnum FileHandleWin32::Close() {
  if (!IsOpen()) return CX_FAIL;
  const bool ok = win32::CloseHandle(handle_);
  // The handle is dropped even when closing failed, so neither a second Close nor the destructor
  // closes it again. Only path_ survives the failure.
  handle_ = win32::INVALID_FILE_HANDLE;
  if (!ok) return CX_FAIL;
  path_.clear();
  return CX_OK;
}

CXResultEnum FileHandleWin32::Read(void* buffer, uint32_t count, uint32_t* done) {
  uint32_t n = 0;
  const bool ok = win32::ReadFile(handle_, buffer, count, &n);
  // The count is handed over on failure too, so the caller can see what a broken transfer still
  // moved.
  if (done) *done = n;
  return ok ? CX_OK : CX_FAIL;
}

CXResultEnum FileHandleWin32::ReadAt(uint64_t offset, void* buffer, uint32_t count, uint32_t* done) {
  uint32_t n = 0;
  const bool ok = win32::ReadFileAt(handle_, offset, buffer, count, &n);
  if (done) *done = n;
  return ok ? CX_OK : CX_FAIL;
}

CXResultEnum FileHandleWin32::Write(const void* buffer, uint32_t count, uint32_t* done) {
  uint32_t n = 0;
  const bool ok = win32::WriteFile(handle_, buffer, count, &n);
  if (done) *done = n;
  return ok ? CX_OK : CX_FAIL;
}

CXResultEnum FileHandleWin32::Flush() { return win32::FlushFileBuffers(handle_) ? CX_OK : CX_FAIL; }

int32_t FileHandleWin32::Seek(int32_t offset, int origin) {
  const uint32_t method = origin == 0 ? win32::FILE_BEGIN : origin == 1 ? win32::FILE_CURRENT : win32::FILE_END;
  uint32_t pos = 0;
  if (win32::SetFilePointer(handle_, offset, method, &pos)) return static_cast<int32_t>(pos);
  // After a rejected seek, a move by 0 from the current position changes nothing and just reports
  // where the file stands. With the position at 4, a rejected seek to -10 returns 4.
  pos = 0;
  win32::SetFilePointer(handle_, 0, win32::FILE_CURRENT, &pos);
  return static_cast<int32_t>(pos);
}

uint64_t FileHandleWin32::GetSize() const {
  uint64_t size = 0;
  // A failed query also gives 0, so 0 does not prove that the file is empty.
  return win32::GetFileSize(handle_, &size) ? size : 0;
}

}  // namespace file
