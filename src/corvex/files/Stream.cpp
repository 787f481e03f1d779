/*
 * Supplies the helpers shared by all streams, a stream over an owned memory buffer and a read-only
 * window over another stream. The helpers are built on the virtual Read, Write, Seek and GetSize,
 * so a new stream type gets them by supplying those. The window keeps its own position and turns a
 * read into a ReadAt at the shifted place of the inner stream. Sizes are reported in 64 bits, but
 * seeks take and return int32_t and one read counts in uint32_t, hence the range checks along the
 * way.
 */
#include "corvex/files/Stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace base {

namespace {

constexpr uint32_t kCopyChunk = 0x100000;  // 1 MiB
constexpr uint32_t kWholeSource = 0xFFFFFFFFu;

// Callers add base and offset in 64 bits, so the sum cannot wrap before it is limited. With size
// 100, a seek of -150 from the end gives -50 and lands on 0.
int32_t ClampSeek(int64_t target, uint32_t size) {
  if (target < 0) return 0;
  if (target > size) return static_cast<int32_t>(size);
  return static_cast<int32_t>(target);
}

}  // namespace

uint32_t Stream::CopyFrom(Stream* source, uint32_t count) {
  if (source == nullptr || count == 0) return 0;
  if (count == kWholeSource) {
    // Tested first: clamping to what is left would turn "all" into "the rest".
    const uint64_t whole = source->GetSize();
    if (whole >= kWholeSource) return 0;  // more than one call can copy or count
    count = static_cast<uint32_t>(whole);
    source->Seek(0, 0);
  } else {
    count = static_cast<uint32_t>(std::min<uint64_t>(count, source->GetBytesLeft()));
  }
  if (count == 0) return 0;
  // The buffer is never larger than the copy itself; 2.5 MiB goes in rounds of 1, 1 and 0.5 MiB
  // when the reads come back full.
  uint32_t chunk = std::min(count, kCopyChunk);
  std::vector<uint8_t> buffer(chunk);
  uint32_t copied = 0;
  while (count != 0) {
    const uint32_t got = source->Read(buffer.data(), chunk);
    if (got == 0) break;  // the source ran dry early (read error, truncated file)
    const uint32_t put = Write(buffer.data(), got);
    copied += put;
    if (put != got) break;  // refused bytes: a full disk must be seen, not skipped
    count -= got;
    // The last round may ask only for what is left, or it would take bytes beyond count from a
    // longer source.
    chunk = std::min(chunk, count);
  }
  return copied;
}

CXResultEnum Stream::WriteInt32(const int32_t* value) {
  uint8_t bytes[4];
  const uint32_t v = static_cast<uint32_t>(*value);
  // Shifting fixes the byte order whatever the machine's own: 0x01020304 is written as 04 03 02
  // 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
  return Write(bytes, 4) == 4 ? CX_OK : CX_FAIL;
}

uint32_t Stream::ReadAt(uint32_t position, void* buffer, uint32_t count) {
  // A seek the stream cannot make would read from the wrong place.
  if (position > 0x7FFFFFFFu || Seek(static_cast<int32_t>(position), 0) != int64_t(position)) return 0;
  return Read(buffer, count);
}

uint64_t Stream::GetBytesLeft() {
  const uint64_t size = GetSize();
  // A seek by 0 from the current position is how the position is asked for. A negative answer
  // counts as nothing left.
  const int32_t pos = Seek(0, 1);
  if (pos < 0 || static_cast<uint64_t>(pos) >= size) return 0;
  return size - static_cast<uint64_t>(pos);
}

bool GetReadableSize(Stream* stream, uint32_t* size) {
  // A null stream counts as empty and succeeds with size 0; *size is left alone only when the
  // result is false.
  const uint64_t whole = stream != nullptr ? stream->GetSize() : 0;
  if (whole > 0xFFFFFFFFull) return false;
  *size = static_cast<uint32_t>(whole);
  return true;
}

CXResultEnum ReadString(Stream* stream, std::string& out) {
  if (stream == nullptr) return CX_FAIL;
  uint8_t raw[4];
  if (stream->Read(raw, 4) != 4) return CX_FAIL;
  // The top byte is made unsigned first, since 0x80 or more would shift into the sign bit of an
  // int.
  const uint32_t length = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (uint32_t(raw[3]) << 24);
  if (length > stream->GetBytesLeft()) return CX_FAIL;
  // Resized before the test for zero, so an empty string also clears what out held. After a short
  // read out keeps the claimed length, so its contents count only with CX_OK.
  out.resize(length);
  if (length == 0) return CX_OK;
  return stream->Read(out.data(), length) == length ? CX_OK : CX_FAIL;
}

CXResultEnum ReadBytes(Stream* stream, uint64_t count, std::string& out) {
  if (stream == nullptr) return CX_FAIL;
  while (count > 0) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, kCopyChunk));
    const size_t at = out.size();
    out.resize(at + n);
    const uint32_t got = stream->Read(out.data() + at, n);
    if (got != n) {
      // Cut back to the bytes that arrived, so a failure leaves the earlier contents plus real
      // data and no filler.
      out.resize(at + got);
      return CX_FAIL;
    }
    count -= n;
  }
  return CX_OK;
}

// With count 0 data is not touched and may be null.
MemoryStream::MemoryStream(const void* data, uint32_t count) {
  buffer_.reset(new uint8_t[count]);
  if (count) std::memcpy(buffer_.get(), data, count);
  size_ = count;
  position_ = 0;
}

uint32_t MemoryStream::Read(void* buffer, uint32_t count) {
  // Seek and Resize keep position_ at or below size_, so the subtraction cannot wrap.
  const uint32_t n = std::min(size_ - position_, count);
  if (n == 0) return 0;
  std::memcpy(buffer, buffer_.get() + position_, n);
  position_ += n;
  return n;
}

uint32_t MemoryStream::Write(const void* buffer, uint32_t count) {
  if (count == 0) return 0;
  if (count > 0xFFFFFFFFu - position_) return 0;  // beyond what 32-bit sizes can hold
  // Grows just to the end of the write: size 10, position 8 and 5 bytes give size 13. A write
  // inside the old size leaves the size as it is.
  if (size_ - position_ < count) Resize(position_ + count, true);
  std::memcpy(buffer_.get() + position_, buffer, count);
  position_ += count;
  return count;
}

int32_t MemoryStream::Seek(int32_t offset, int origin) {
  int64_t base = 0;
  if (origin == 1) base = position_;
  else if (origin == 2) base = size_;
  position_ = static_cast<uint32_t>(ClampSeek(base + offset, size_));
  return static_cast<int32_t>(position_);
}

void MemoryStream::Resize(uint32_t newSize, bool keep) {
  std::unique_ptr<uint8_t[]> fresh(new uint8_t[newSize]);
  if (keep && buffer_) {
    const uint32_t n = std::min(size_, newSize);
    // Copied before the move below releases the old buffer.
    if (n) std::memcpy(fresh.get(), buffer_.get(), n);
  }
  buffer_ = std::move(fresh);
  size_ = newSize;
  if (position_ > size_) position_ = size_;
}

FrameStream::FrameStream(Stream* inner, bool owns, uint32_t offset, uint32_t size)
    : inner_(inner), owns_(owns), offset_(offset), size_(size) {}

FrameStream::~FrameStream() {
  // Without ownership the inner stream has to outlive the window.
  if (owns_) delete inner_;
}

uint32_t FrameStream::Read(void* buffer, uint32_t count) {
  const uint32_t n = std::min(size_ - position_, count);
  if (n == 0 || inner_ == nullptr) return 0;
  // Offset 1000 and position 20 read at 1020. The sum is made in 64 bits because two 32-bit values
  // could wrap to a low, wrong place.
  const int64_t target = int64_t(offset_) + position_;
  // Beyond the reach of a stream position: the window could not name its place.
  if (target > 0x7FFFFFFF) return 0;
  const uint32_t got = inner_->ReadAt(static_cast<uint32_t>(target), buffer, n);
  // Moves by what was delivered, so after a short read the next one starts at the first missing
  // byte.
  position_ += got;
  return got;
}

int32_t FrameStream::Seek(int32_t offset, int origin) {
  int64_t base = 0;
  if (origin == 1) base = position_;
  else if (origin == 2) base = size_;
  position_ = static_cast<uint32_t>(ClampSeek(base + offset, size_));
  return static_cast<int32_t>(position_);
}

FrameStreamCreator::FrameStreamCreator(StreamCreator* inner, bool owns, uint32_t offset, uint32_t size)
    : inner_(inner), owns_(owns), offset_(offset), size_(size) {}

FrameStreamCreator::~FrameStreamCreator() {
  if (owns_) delete inner_;
}

CXResultEnum FrameStreamCreator::Create(Stream** out) {
  if (inner_ == nullptr) return CX_FAIL;
  Stream* stream = nullptr;
  // The window made below owns this new stream, whatever owns_ says; that flag concerns only the
  // inner creator.
  const CXResultEnum r = inner_->Create(&stream);
  if (r != CX_OK) return r;
  *out = new FrameStream(stream, true, offset_, size_);
  return CX_OK;
}

}  // namespace base
