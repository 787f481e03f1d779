/*
 * Adapts a file handle to the stream interface, and pairs it with a creator that remembers how to
 * open the file and makes a newly opened stream on each Create.
 */
#pragma once
#include <string>

#include "corvex/files/FileHandleWin32.h"
#include "corvex/files/Stream.h"

namespace base {

// Stream over one file handle. Built closed; its owner opens the handle. Closes on delete.
class FileStream : public Stream {
 public:
  FileStream() = default;
  ~FileStream() override = default;

  // False even at the end of the file, so a read loop must stop on the count that Read returns.
  bool IsEnd() override { return false; }
  uint64_t GetSize() override { return handle_.GetSize(); }
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t ReadAt(uint32_t position, void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  int32_t Seek(int32_t offset, int origin) override { return handle_.Seek(offset, origin); }

  file::FileHandleWin32& GetHandle() { return handle_; }

 private:
  file::FileHandleWin32 handle_;
};

class FileStreamCreator : public StreamCreator {
 public:
  FileStreamCreator(const std::u16string& path, int access, int disposition)
      : path_(path), access_(access), disposition_(disposition) {}
  CXResultEnum Create(Stream** out) override;

  const std::u16string& GetPath() const { return path_; }

 private:
  std::u16string path_;
  // The codes are those of FileHandleWin32::Open, passed on unchanged.
  int access_;
  int disposition_;
};

}  // namespace base
