#pragma once
// Byte streams: every loader reads through this interface, whether the bytes lie in a
// file, in a window of a pack file or in memory.
#include <cstdint>
#include <memory>
#include <string>

#include "corvex/foundation/Result.h"

namespace base {

class Stream {
 public:
  virtual bool IsEnd() { return false; }
  // 64 bits: a file of 4 GiB or more is seen at its true size, never cut to 32 bits.
  virtual uint64_t GetSize() = 0;
  virtual ~Stream() = default;
  // Copies up to count bytes from the position; returns how many (0 at the end or on error).
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  // Returns how many bytes were written (0 on error).
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  // Origin 0 from the start, 1 from the position, 2 from the end; returns the new position.
  virtual int32_t Seek(int32_t offset, int origin) = 0;
  // Copies up to count bytes from the given position. Streams that can read at an offset
  // leave their own position alone; the others seek there first (a seek that misses the
  // position reads nothing).
  virtual uint32_t ReadAt(uint32_t position, void* buffer, uint32_t count);

  // Copies count bytes of the source (from its position) into this stream; 0xFFFFFFFF
  // copies the whole source from its first byte (nothing when it holds 4 GiB or more). Returns the bytes copied: fewer
  // than asked means the source ran dry or this stream refused bytes (a full disk).
  uint32_t CopyFrom(Stream* source, uint32_t count);
  // The value's four bytes, little-endian. 0 when all four were written.
  CXResultEnum WriteInt32(const int32_t* value);
  // Bytes between the position and the end (0 when the position lies beyond it).
  uint64_t GetBytesLeft();
};

// The size of a stream that one read can take (below 4 GiB); false for a larger one, which
// no loader of ours reads whole.
bool GetReadableSize(Stream* stream, uint32_t* size);

// Reads a 32-bit little-endian length and that many bytes. A length larger than what the
// stream still holds fails at once, before anything is allocated.
CXResultEnum ReadString(Stream* stream, std::string& out);
// Appends count bytes read in steps of at most 1 MiB. A size that claims more than the
// data holds (a damaged pack entry) fails on the missing bytes instead of being
// allocated up front.
CXResultEnum ReadBytes(Stream* stream, uint64_t count, std::string& out);

class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  MemoryStream(const void* data, uint32_t count);
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  ~MemoryStream() override = default;

  bool IsEnd() override { return position_ == size_; }
  uint64_t GetSize() override { return size_; }
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  int32_t Seek(int32_t offset, int origin) override;
  // Sets the size. With keep, the first min(old, new) bytes survive; otherwise the contents
  // are unspecified. The position is cut to the new size.
  virtual void Resize(uint32_t newSize, bool keep);

  uint8_t* GetData() { return buffer_.get(); }
  const uint8_t* GetData() const { return buffer_.get(); }
  uint32_t GetPosition() const { return position_; }

 protected:
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t position_ = 0;
  uint32_t size_ = 0;
};

// Read-only window [offset, offset + size) of an inner stream. Every read names its place
// in the inner stream (ReadAt), so the window assumes nothing about where the inner stream
// stands.
class FrameStream : public Stream {
 public:
  FrameStream(Stream* inner, bool owns, uint32_t offset, uint32_t size);
  FrameStream(const FrameStream&) = delete;
  FrameStream& operator=(const FrameStream&) = delete;
  ~FrameStream() override;

  bool IsEnd() override { return position_ == size_; }
  uint64_t GetSize() override { return size_; }
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void*, uint32_t) override { return 0; }
  int32_t Seek(int32_t offset, int origin) override;

 private:
  Stream* inner_;
  bool owns_;
  uint32_t offset_;
  uint32_t position_ = 0;
  uint32_t size_;
};

// Deferred opener: holds what is needed to open a stream later.
class StreamCreator {
 public:
  virtual ~StreamCreator() = default;
  // Fills *out with a new stream (the caller owns it); on failure *out is left untouched.
  virtual CXResultEnum Create(Stream** out) = 0;
};

class FrameStreamCreator : public StreamCreator {
 public:
  FrameStreamCreator(StreamCreator* inner, bool owns, uint32_t offset, uint32_t size);
  FrameStreamCreator(const FrameStreamCreator&) = delete;
  FrameStreamCreator& operator=(const FrameStreamCreator&) = delete;
  ~FrameStreamCreator() override;
  CXResultEnum Create(Stream** out) override;

 private:
  StreamCreator* inner_;
  bool owns_;
  uint32_t offset_;
  uint32_t size_;
};

}  // namespace base
