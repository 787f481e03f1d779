#include "Core/Render/CommandBuffer.h"

namespace render {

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

}  // namespace render
