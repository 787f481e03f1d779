#pragma once

// Decoders behind the audio library: RIFF/WAVE and Ogg Vorbis bytes into float frames.
// Both read through bounded cursors and never read or allocate past their input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bass/Bass.h"

namespace bass {

// Decoded audio: mono or stereo float frames, interleaved. Sources with more channels
// keep their first two.
struct Pcm {
  DWORD rate = 0;
  DWORD channels = 0;  // 1 or 2
  std::vector<float> data;

  size_t Frames() const { return channels ? data.size() / channels : 0; }
};

// Highest sample rate a decoder accepts.
constexpr DWORD kMaxRate = 768000;
// Most frames a sample decoded whole may have (about 12 minutes at 44.1 kHz).
constexpr size_t kMaxSampleFrames = size_t{1} << 25;

// Bounded little-endian reader over a byte range.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  size_t Left() const { return mSize - mPos; }
  size_t Pos() const { return mPos; }
  bool Skip(size_t n);
  bool U16(uint16_t& v);
  bool U32(uint32_t& v);
  bool Bytes(void* dst, size_t n);
  const uint8_t* Here() const { return mData + mPos; }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

// RIFF/WAVE: integer PCM of 8, 16, 24 or 32 bits, IEEE float of 32 or 64 bits, plain or
// extensible format. Returns ERROR_OK, ERROR_FILEFORM (not a well-formed file) or
// ERROR_FORMAT (a format this reader does not play).
int DecodeWav(const uint8_t* data, size_t size, Pcm& out);

// Ogg Vorbis held in memory, decoded whole (at most kMaxSampleFrames frames). Returns
// ERROR_OK, ERROR_FILEFORM or ERROR_FORMAT.
int DecodeOgg(const uint8_t* data, size_t size, Pcm& out);

bool LooksLikeWav(const uint8_t* data, size_t size);
bool LooksLikeOgg(const uint8_t* data, size_t size);

// A source of stereo frames for one channel.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual DWORD Rate() const = 0;
  // Writes up to frames stereo frames; fewer only at the end of the source.
  virtual size_t Pull(float* stereo, size_t frames) = 0;
  virtual bool Rewind() = 0;
};

// Plays a shared decoded buffer.
std::unique_ptr<FrameSource> MakePcmSource(std::shared_ptr<const Pcm> pcm);

// Opens an Ogg Vorbis stream over user file procedures (decoded as it is pulled), or,
// when the file is not Ogg, reads a RIFF/WAVE file whole through them. Returns null and
// sets error on failure. The procedures' close is not called here.
std::unique_ptr<FrameSource> OpenFileStream(const FileProcs& procs, void* user, int& error);

}  // namespace bass
