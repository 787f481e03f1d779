#pragma once

#include <cstddef>
#include <cstdint>

#include "corvex/files/Stream.h"

namespace render {

// Opcodes of the recorded device commands.
enum CommandEnum : uint32_t {
  CMD_CLEAR = 0,
  CMD_BEGIN_SCENE = 1,
  CMD_END_SCENE = 2,
  CMD_PRESENT = 3,
  CMD_SET_RENDER_TARGET = 4,
  CMD_SET_BACK_BUFFER = 5,
  CMD_SET_SHADER = 6,
  CMD_SHADER_VARIABLES = 7,
  CMD_SET_VERTEX_FORMAT = 8,
  CMD_SET_VERTEX_BUFFER = 9,
  CMD_SET_INDEX_BUFFER = 10,
  CMD_BLEND_MODE = 11,
  CMD_SCISSOR_ENABLE = 12,
  CMD_SCISSOR_RECT = 13,
  CMD_DEPTH = 14,
  CMD_UNUSED = 15,
  CMD_DRAW = 16,
  CMD_DRAW_INDEXED = 17,
  CMD_END = 18,
  CMD_TEXEL_EXACT = 19,
};

// The frame's command memory. Operands are written without padding in host byte order
// (little-endian); pointer operands take the native pointer width, since the buffer never
// leaves the process and lives for one frame. It grows by half its size and never shrinks.
class CommandBuffer : public base::MemoryStream {
 public:
  CommandBuffer() = default;

  void Resize(uint32_t newSize, bool keep) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  // Reads stop at the end of what this frame recorded, never in older bytes behind it.
  uint32_t Read(void* buffer, uint32_t count) override;

  // 1.5 times the current size when the size needed is below that, else the size needed
  // plus 1024 bytes.
  static uint32_t GrownSize(uint32_t current, uint32_t needed);

  // Back to the start for a new frame: what was recorded is forgotten.
  bool Rewind() {
    mRecorded = 0;
    return Seek(0, 0) == 0;
  }
  // Back to the start to replay what was recorded.
  bool Restart() { return Seek(0, 0) == 0; }
  uint32_t GetRecorded() const { return mRecorded; }

  template <typename T>
  bool WriteValue(const T& value) {
    return Write(&value, sizeof(T)) == sizeof(T);
  }
  template <typename T>
  bool ReadValue(T& value) {
    return Read(&value, sizeof(T)) == sizeof(T);
  }
  bool WritePointer(const void* p) { return WriteValue(p); }
  template <typename T>
  bool ReadPointer(T*& p) {
    void* raw = nullptr;
    if (!ReadValue(raw)) return false;
    p = static_cast<T*>(raw);
    return true;
  }

 private:
  uint32_t mRecorded = 0;  // end of the bytes written since the last rewind
};

// Pointer operands through any stream (shader variable payloads).
inline bool WritePointer(base::Stream* stream, const void* p) { return stream->Write(&p, sizeof(p)) == sizeof(p); }
template <typename T>
inline bool ReadPointer(base::Stream* stream, T*& p) {
  void* raw = nullptr;
  if (stream->Read(&raw, sizeof(raw)) != sizeof(raw)) return false;
  p = static_cast<T*>(raw);
  return true;
}

}  // namespace render
