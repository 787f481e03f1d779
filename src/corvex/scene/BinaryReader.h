#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "corvex/files/Stream.h"

namespace scenefile {

// Little-endian fields of a stream, each read checked for its full size, and counts checked
// against the bytes left before anything is sized by them.
class BinaryReader {
 public:
  explicit BinaryReader(base::Stream* stream) : mStream(stream) {}

  static uint32_t DecodeU32(const uint8_t* b) {
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  }
  static float DecodeF32(const uint8_t* b) {
    const uint32_t v = DecodeU32(b);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }

  bool Bytes(void* out, uint32_t count) { return mStream->Read(out, count) == count; }
  bool U32(uint32_t& v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    v = DecodeU32(b);
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool F32(float& v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    v = DecodeF32(b);
    return true;
  }
  bool String(std::string& out) { return base::ReadString(mStream, out) == CX_OK; }
  // count records of at least unitSize bytes each can still follow.
  bool Fits(uint64_t count, uint64_t unitSize) { return count * unitSize <= mStream->GetBytesLeft(); }

 private:
  base::Stream* mStream;
};

}  // namespace scenefile
