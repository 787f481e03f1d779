// Outside bytes as Ogg Vorbis, as the two loaders take them: decoded whole from memory, as
// a sample is, and streamed through file procedures, as music is, once with whole reads and
// once with reads that come in short pieces, each pulled, rewound and pulled again. Every
// frame that comes out is a number, and both loaders agree on the rate.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bass/Decode.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos;
  size_t piece;  // most bytes one read hands out
};

void Close(void*) {}
bass::QWORD Length(void* u) { return static_cast<Input*>(u)->size; }
bass::DWORD Read(void* buffer, bass::DWORD length, void* u) {
  auto* in = static_cast<Input*>(u);
  const size_t n = std::min({static_cast<size_t>(length), in->piece, in->size - in->pos});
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

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckFinite(const float* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) Check(std::isfinite(samples[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty[1] = {0};
  if (size == 0) data = kEmpty;

  bass::Pcm pcm;
  const int whole = bass::DecodeOgg(data, size, pcm);
  if (whole == bass::ERROR_OK) {
    Check(pcm.channels == 1 || pcm.channels == 2);
    Check(pcm.rate > 0 && pcm.rate <= bass::kMaxRate);
    Check(pcm.data.size() % pcm.channels == 0 && pcm.Frames() <= bass::kMaxSampleFrames);
    CheckFinite(pcm.data.data(), pcm.data.size());
  } else {
    Check(pcm.data.empty() && pcm.channels == 0);
  }

  const bass::FileProcs procs{Close, Length, Read, Seek};
  std::vector<float> frames(2 * 4096);
  for (size_t piece : {static_cast<size_t>(-1), size_t{7}}) {
    Input in{data, size, 0, piece};
    int error = 0;
    auto source = bass::OpenFileStream(procs, &in, error);
    if (!source) continue;
    if (whole == bass::ERROR_OK) Check(source->Rate() == pcm.rate);
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < 32; ++i) {
        const size_t got = source->Pull(frames.data(), 4096);
        Check(got <= 4096);
        CheckFinite(frames.data(), 2 * got);
        if (got < 4096) break;
      }
      if (!source->Rewind()) break;
    }
  }
  return 0;
}
