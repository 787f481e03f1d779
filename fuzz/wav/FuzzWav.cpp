// Feeds outside bytes to the audio decoders: the WAV reader, the whole-file Ogg decoder
// and the file-procedure stream (Ogg decoded in pieces, or WAV read whole).
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bass/Decode.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void Close(void*) {}
bass::QWORD Length(void* u) { return static_cast<Input*>(u)->size; }
bass::DWORD Read(void* buffer, bass::DWORD length, void* u) {
  auto* in = static_cast<Input*>(u);
  size_t n = std::min<size_t>(length, in->size - in->pos);
  if (n) std::memcpy(buffer, in->data + in->pos, n);
  in->pos += n;
  return static_cast<bass::DWORD>(n);
}
bass::BOOL Seek(bass::QWORD offset, void* u) {
  auto* in = static_cast<Input*>(u);
  if (offset > in->size) return 0;
  in->pos = static_cast<size_t>(offset);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bass::Pcm pcm;
  bass::DecodeWav(data, size, pcm);
  bass::DecodeOgg(data, size, pcm);

  static const uint8_t kEmpty[1] = {0};
  Input in{size ? data : kEmpty, size, 0};
  const bass::FileProcs procs{Close, Length, Read, Seek};
  int error = 0;
  if (auto source = bass::OpenFileStream(procs, &in, error)) {
    std::vector<float> frames(2 * 4096);
    for (int i = 0; i < 64 && source->Pull(frames.data(), 4096) == 4096; ++i) {
    }
    source->Rewind();
    source->Pull(frames.data(), 16);
  }
  return 0;
}
