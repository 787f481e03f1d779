/*
 * Turns a WAV image held in memory into interleaved float samples in one or two channels.
 * DecodeWav walks the chunks with bounds-checked cursors, has ReadFormat parse the first "fmt "
 * chunk and notes where the first "data" chunk lies. It checks the format and converts through
 * ReadSample once the walk is over, so the two chunks may come in either order.
 */
#include <cmath>
#include <cstring>

#include "platform/bass/Decode.h"

namespace bass {

// Comparing n with what is left, rather than adding it to the position first, keeps a huge n from
// wrapping around. On failure the cursor stays where it was.
bool ByteCursor::Skip(size_t n) {
  if (n > Left()) return false;
  mPos += n;
  return true;
}

bool ByteCursor::Bytes(void* dst, size_t n) {
  if (n > Left()) return false;
  std::memcpy(dst, mData + mPos, n);
  mPos += n;
  return true;
}

bool ByteCursor::U16(uint16_t& v) {
  uint8_t b[2];
  if (!Bytes(b, 2)) return false;
  v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool ByteCursor::U32(uint32_t& v) {
  uint8_t b[4];
  if (!Bytes(b, 4)) return false;
  // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would not
  // fit after shifting by 24.
  v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
      (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool LooksLikeWav(const uint8_t* data, size_t size) {
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Tail shared by the sub-format identifiers of the extensible format.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct Format {
  uint16_t code = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
};

// The cursor comes by value, so the caller's position does not move. For the extensible format the
// first two sub-format bytes replace the code, and DecodeWav then tests it just as it does a plain
// header's.
int ReadFormat(ByteCursor chunk, Format& f) {
  uint32_t byteRate = 0;
  if (!chunk.U16(f.code) || !chunk.U16(f.channels) || !chunk.U32(f.rate) || !chunk.U32(byteRate) ||
      !chunk.U16(f.blockAlign) || !chunk.U16(f.bits))
    return ERROR_FILEFORM;
  if (f.code == kFormatExtensible) {
    uint16_t extra = 0, validBits = 0;
    uint32_t mask = 0;
    uint8_t guid[16];
    // 22 is 2 bytes of valid bits, 4 of channel mask and 16 of identifier; the first two are read
    // just to reach the identifier.
    if (!chunk.U16(extra) || extra < 22 || !chunk.U16(validBits) || !chunk.U32(mask) || !chunk.Bytes(guid, sizeof guid))
      return ERROR_FILEFORM;
    if (std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) != 0) return ERROR_FORMAT;
    f.code = static_cast<uint16_t>(guid[0] | (guid[1] << 8));
  }
  return ERROR_OK;
}

// Relies on DecodeWav having checked code and bits: the fall-through paths read 8 bytes for a
// float and 4 for an integer.
float ReadSample(const uint8_t* p, uint16_t code, uint16_t bits) {
  if (code == kFormatFloat) {
    if (bits == 32) {
      uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
      float v;
      std::memcpy(&v, &u, 4);
      return std::isfinite(v) ? v : 0.0f;
    }
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
    double v;
    std::memcpy(&v, &u, 8);
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
  }
  switch (bits) {
    case 8:
      // Eight-bit samples are unsigned: 0 gives -1.0 and 128 gives 0.0.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
    case 24: {
      // The three bytes go to the top of the word so that their sign bit becomes bit 31. FF FF FF
      // gives 0xFFFFFF00, that is -256, and dividing by 256 leaves -1.
      int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                       static_cast<uint32_t>(p[2]) << 24);
      return static_cast<float>(v / 256) / 8388608.0f;
    }
    default: {
      int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
      return static_cast<float>(static_cast<double>(v) / 2147483648.0);
    }
  }
}

}  // namespace

int DecodeWav(const uint8_t* data, size_t size, Pcm& out) {
  out = Pcm{};
  if (!data || !LooksLikeWav(data, size)) return ERROR_FILEFORM;
  ByteCursor file(data, size);
  uint32_t riffSize = 0;
  file.Skip(4);
  file.U32(riffSize);
  // The RIFF body holds "WAVE" and the chunks; it may not claim more than is there.
  if (riffSize < 4 || riffSize > file.Left()) return ERROR_FILEFORM;
  ByteCursor body(file.Here() + 4, riffSize - 4);

  Format fmt;
  bool haveFormat = false;
  const uint8_t* samples = nullptr;
  size_t sampleBytes = 0;
  while (body.Left() >= 8) {
    char id[4];
    uint32_t chunkSize = 0;
    body.Bytes(id, 4);
    body.U32(chunkSize);
    if (chunkSize > body.Left()) return ERROR_FILEFORM;
    ByteCursor chunk(body.Here(), chunkSize);
    if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
      int r = ReadFormat(chunk, fmt);
      if (r != ERROR_OK) return r;
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0 && !samples) {
      samples = body.Here();
      sampleBytes = chunkSize;
    }
    body.Skip(chunkSize);
    if (chunkSize & 1) body.Skip(1);  // pad byte; a missing one at the very end is tolerated
  }
  if (!haveFormat || !samples) return ERROR_FILEFORM;

  const bool pcm = fmt.code == kFormatPcm && (fmt.bits == 8 || fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32);
  const bool flt = fmt.code == kFormatFloat && (fmt.bits == 32 || fmt.bits == 64);
  if (!pcm && !flt) return ERROR_FORMAT;
  if (fmt.channels == 0 || fmt.rate == 0 || fmt.rate > kMaxRate) return ERROR_FORMAT;
  const size_t bytesPerSample = fmt.bits / 8;
  // This also keeps the division below from being by zero, as channels and bytes per sample are
  // both at least 1 here. A trailing part of a frame is dropped: 10 bytes at 4 a frame make 2
  // frames.
  if (fmt.blockAlign != fmt.channels * bytesPerSample) return ERROR_FILEFORM;

  const size_t frames = sampleBytes / fmt.blockAlign;
  // Of more than two channels the first two are kept and the rest are skipped, not mixed in.
  const DWORD outChannels = fmt.channels >= 2 ? 2 : 1;
  out.rate = fmt.rate;
  out.channels = outChannels;
  out.data.resize(frames * outChannels);
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* frame = samples + i * fmt.blockAlign;
    for (DWORD c = 0; c < outChannels; ++c)
      out.data[i * outChannels + c] = ReadSample(frame + c * bytesPerSample, fmt.code, fmt.bits);
  }
  return ERROR_OK;
}

}  // namespace bass
