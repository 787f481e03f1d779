/*
 * Forwards stream calls to the file handle and reduces results to byte counts, and opens new
 * streams for the creator.
 */
#include "corvex/files/FileStream.h"

namespace base {

uint32_t FileStream::Read(void* buffer, uint32_t count) {
  uint32_t done = 0;
  // A failed read counts as 0 bytes even if some arrived, unlike Write.
  return handle_.Read(buffer, count, &done) == CX_OK ? done : 0;
}

uint32_t FileStream::ReadAt(uint32_t position, void* buffer, uint32_t count) {
  uint32_t done = 0;
  return handle_.ReadAt(position, buffer, count, &done) == CX_OK ? done : 0;
}

uint32_t FileStream::Write(const void* buffer, uint32_t count) {
  uint32_t done = 0;
  // A short write (full disk) reports what landed, so callers can see it.
  handle_.Write(buffer, count, &done);
  return done;
}

CXResultEnum FileStreamCreator::Create(Stream** out) {
  auto* stream = new FileStream;
  // On failure out is left untouched; on success the caller owns the stream.
  if (stream->GetHandle().Open(path_, access_, disposition_) != CX_OK) {
    delete stream;
    return CX_FAIL;
  }
  *out = stream;
  return CX_OK;
}

}  // namespace base
