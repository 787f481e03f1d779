/*
 * Tracks how far the frame has recorded on top of a growing memory stream, so replay ends where
 * recording ended.
 */
#include "corvex/render/CommandBuffer.h"

namespace render {

// From 1000 bytes, a need of 1200 gives 1500, but a need of 1500 gives 2524.
uint32_t CommandBuffer::GrownSize(uint32_t current, uint32_t needed) {
  uint64_t half = static_cast<uint64_t>(current) * 3 / 2;
  if (needed < half) return static_cast<uint32_t>(half);
  uint64_t padded = static_cast<uint64_t>(needed) + 1024;
  return padded > 0xFFFFFFFFu ? needed : static_cast<uint32_t>(padded);
}

void CommandBuffer::Resize(uint32_t newSize, bool keep) {
  // Only growth goes through the rule; an explicit shrink request is honoured as asked.
  if (newSize > size_) newSize = GrownSize(size_, newSize);
  base::MemoryStream::Resize(newSize, keep);
}

uint32_t CommandBuffer::Write(const void* buffer, uint32_t count) {
  const uint32_t n = base::MemoryStream::Write(buffer, count);
  // The mark only rises, so overwriting earlier bytes does not cut the recording short.
  if (position_ > mRecorded) mRecorded = position_;
  return n;
}

uint32_t CommandBuffer::Read(void* buffer, uint32_t count) {
  const uint32_t left = position_ < mRecorded ? mRecorded - position_ : 0;
  return base::MemoryStream::Read(buffer, count < left ? count : left);
}

}  // namespace render
