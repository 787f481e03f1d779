#include <IL/il.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "corvex/foundation/Log.h"
#include "corvex/resource/HitMask.h"
#include "corvex/resource/ImageData.h"
#include "platform/win32/Heap.h"

namespace render {

namespace {

// The bytes of a picture being decoded, inflated or rewritten: a large buffer goes back to
// the system when the picture is done with it.
using JobBytes = std::vector<uint8_t, win32::JobBlockAllocator<uint8_t>>;

ILenum TypeOf(const std::u16string& extension) {
  if (extension == u".bmp") return IL_BMP;
  if (extension == u".dds") return IL_DDS;
  if (extension == u".gif") return IL_GIF;
  if (extension == u".jpg") return IL_JPG;
  if (extension == u".png") return IL_PNG;
  if (extension == u".tga") return IL_TGA;
  return IL_TYPE_UNKNOWN;
}

// What a picture's header declares, read before the image library sees a byte: the library
// trusts these fields, and on hostile ones it loops, leaks or allocates what the file cannot
// hold. Each check returns why the file is refused, or null.

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[1]) << 8 | p[0]; }
uint32_t Le32(const uint8_t* p) { return Le16(p + 2) << 16 | Le16(p); }

// Deflate gives at most 1032 bytes for each byte it reads.
constexpr uint64_t kDeflateRatio = 1032;
// A GIF code of 12 bits gives at most 4096 pixels.
constexpr uint64_t kLzwRatio = 4096 * 8 / 12;

// Inflates a PNG's picture data a piece at a time, never holding more than one buffer of
// it, and checks it against the rows the header declares: the stream whole, every row's
// filter byte known, neither fewer nor more bytes than the rows. The library loses memory
// on each picture it fails to decode. Given a place to keep them, the inflated bytes stay
// there, so the picture need not be inflated again to be decoded.
class PngDataWalk {
 public:
  PngDataWalk(uint64_t width, uint64_t height, uint64_t bitsPerPixel, bool interlaced, JobBytes* keep) : keep_(keep) {
    // Interlaced pictures come in seven passes, each a smaller picture of its own: first
    // column and row, then the steps between them.
    static const uint64_t kSevenPasses[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                                {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    static const uint64_t kOnePass[1][4] = {{0, 1, 0, 1}};
    for (const auto& p :
         interlaced ? std::span<const uint64_t[4]>(kSevenPasses) : std::span<const uint64_t[4]>(kOnePass)) {
      const uint64_t w = width > p[0] ? (width - p[0] + p[1] - 1) / p[1] : 0;
      const uint64_t h = height > p[2] ? (height - p[2] + p[3] - 1) / p[3] : 0;
      if (w > 0 && h > 0) passes_.push_back({h, 1 + (w * bitsPerPixel + 7) / 8});
    }
    for (const Pass& p : passes_) total_ += p.rows * p.rowBytes;
    if (keep_) {
      keep_->clear();
      // What the file can give at most was checked before; a hostile size still gets
      // no more than it brings.
      keep_->reserve(static_cast<size_t>(std::min(total_, kMostAtOnce)));
    }
    ok_ = inflateInit(&z_) == Z_OK;
  }
  ~PngDataWalk() {
    if (ok_) inflateEnd(&z_);
  }
  PngDataWalk(const PngDataWalk&) = delete;
  PngDataWalk& operator=(const PngDataWalk&) = delete;

  // The data of one IDAT chunk; returns why the picture is refused, or null.
  const char* Feed(const uint8_t* data, size_t length) {
    if (!ok_) return "a PNG whose data could not be checked";
    if (ended_) return nullptr;  // bytes after the stream's end are the library's to skip
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(length);
    uint8_t out[16384];
    for (;;) {
      z_.next_out = out;
      z_.avail_out = sizeof out;
      const int result = inflate(&z_, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        return "a PNG whose compressed data is broken";
      if (const char* why = Rows(out, sizeof out - z_.avail_out)) return why;
      if (keep_) keep_->insert(keep_->end(), out, out + (sizeof out - z_.avail_out));
      if (result == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (z_.avail_out > 0) break;  // the chunk is used up; a full buffer may have more behind it
    }
    return nullptr;
  }

  // The whole run of IDAT data at once, before any of it was fed: taken when it is one sound
  // stream of exactly the declared rows, which a chunk-by-chunk walk would take the same way
  // (same bytes, no refusal); anything else leaves the walk as it was, to be fed. The
  // whole-buffer inflater is several times quicker than the streaming one.
  bool TakeWhole(const uint8_t* data, size_t length) {
    if (!ok_ || pass_ != 0 || total_ > kMostAtOnce) return false;
    static thread_local const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (inflater == nullptr) return false;
    JobBytes local;
    JobBytes& out = keep_ ? *keep_ : local;
    out.resize(static_cast<size_t>(total_));
    size_t used = 0, made = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(inflater.get(), data, length, out.data(), out.size(), &used, &made);
    if (result != LIBDEFLATE_SUCCESS || made != out.size() || Rows(out.data(), out.size()) != nullptr) {
      pass_ = 0;
      row_ = offset_ = 0;
      out.clear();
      return false;
    }
    ended_ = true;
    return true;
  }

  // After the last IDAT chunk.
  const char* Finish() const {
    if (!ended_) return "a PNG whose compressed data ends early";
    if (pass_ < passes_.size()) return "a PNG whose data holds fewer rows than its header declares";
    return nullptr;
  }

 private:
  // The inflated bytes as rows: a filter byte 0..4 at the start of each.
  const char* Rows(const uint8_t* p, size_t k) {
    while (k > 0) {
      if (pass_ == passes_.size()) return "a PNG whose data holds more than the rows its header declares";
      const Pass& pass = passes_[pass_];
      if (offset_ == 0 && *p > 4) return "a PNG row of an unknown filter";
      const uint64_t step = std::min<uint64_t>(k, pass.rowBytes - offset_);
      p += step;
      k -= step;
      offset_ += step;
      if (offset_ == pass.rowBytes) {
        offset_ = 0;
        if (++row_ == pass.rows) {
          row_ = 0;
          ++pass_;
        }
      }
    }
    return nullptr;
  }

  struct Pass {
    uint64_t rows, rowBytes;  // row bytes with the filter byte
  };
  // The bytes of the rows set aside or inflated in one go at most.
  static constexpr uint64_t kMostAtOnce = uint64_t{64} << 20;
  std::vector<Pass> passes_;
  uint64_t total_ = 0;  // the declared rows' bytes, filter bytes included
  JobBytes* keep_;
  size_t pass_ = 0;
  uint64_t row_ = 0, offset_ = 0;
  z_stream z_{};
  bool ok_ = false, ended_ = false;
};

// What the check keeps of a PNG it let through: the inflated picture data (the rows with
// their filter bytes) and where the run of IDAT chunks lies in the file.
struct PngFound {
  JobBytes rows;
  size_t dataBegin = 0, dataEnd = 0;
};

// The IDAT chunks from pos on, as far as they run whole within the file, handed to the walk
// at once; a copy is made only when there are several.
bool TakeIdatRun(const uint8_t* b, size_t n, size_t pos, PngDataWalk& walk) {
  std::vector<uint8_t> joined;
  const uint8_t* first = nullptr;
  size_t firstLength = 0, chunks = 0;
  while (n - pos >= 12 && std::memcmp(b + pos + 4, "IDAT", 4) == 0) {
    const uint64_t length = Be32(b + pos);
    if (length > n - pos - 12) break;
    const uint8_t* data = b + pos + 8;
    if (++chunks == 1) {
      first = data;
      firstLength = static_cast<size_t>(length);
    } else {
      if (chunks == 2) joined.assign(first, first + firstLength);
      joined.insert(joined.end(), data, data + length);
    }
    pos += 12 + static_cast<size_t>(length);
  }
  if (chunks == 0) return false;
  return chunks == 1 ? walk.TakeWhole(first, firstLength) : walk.TakeWhole(joined.data(), joined.size());
}

// found, when given, learns what a file that passes holds.
const char* CheckPng(const uint8_t* b, size_t n, PngFound* found) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n < 33 || std::memcmp(b, kSignature, 8) != 0) return "no PNG signature";
  if (Be32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0) return "no PNG header chunk first";
  const uint64_t w = Be32(b + 16), h = Be32(b + 20);
  if (const char* why = PictureSizeRefusal("PNG", w, h)) return why;
  const uint32_t depth = b[24], colour = b[25];
  uint64_t channels = 0;
  switch (colour) {
    case 0:
      channels = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ? 1 : 0;
      break;
    case 3:
      channels = depth == 1 || depth == 2 || depth == 4 || depth == 8 ? 1 : 0;
      break;
    case 2:
      channels = depth == 8 || depth == 16 ? 3 : 0;
      break;
    case 4:
      channels = depth == 8 || depth == 16 ? 2 : 0;
      break;
    case 6:
      channels = depth == 8 || depth == 16 ? 4 : 0;
      break;
    default:
      break;
  }
  if (channels == 0) return "a PNG depth and colour type that do not go together";
  if (b[26] != 0 || b[27] != 0 || b[28] > 1) return "a PNG of an unknown compression, filter or interlace method";
  // The rows (each with its filter byte) must be within reach of the compressed bytes.
  const uint64_t rows = h * (1 + (w * channels * depth + 7) / 8);
  if (rows > static_cast<uint64_t>(n) * kDeflateRatio) return "a PNG size the file's bytes cannot hold";
  // Every chunk whole and with its check sum, the picture's data present and in one run of
  // chunks, the end chunk last: the library loses memory on each damaged or cut file it
  // gets to read.
  PngDataWalk walk(w, h, channels * depth, b[28] == 1, found ? &found->rows : nullptr);
  bool palette = false, data = false, dataDone = false, whole = false;
  for (size_t pos = 8;;) {
    if (n - pos < 12) return "a PNG cut before its end chunk";
    const uint64_t length = Be32(b + pos);
    if (length > n - pos - 12) return "a PNG chunk longer than the file";
    const uint8_t* type = b + pos + 4;
    const uLong sum = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4));
    if (sum != Be32(type + 4 + length)) return "a PNG chunk whose check sum is wrong";
    if (std::memcmp(type, "PLTE", 4) == 0) palette = true;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      if (colour == 3 && !palette) return "a PNG of palette colours without its palette";
      if (dataDone) return "a PNG whose picture data is split by other chunks";
      if (!data) {
        whole = TakeIdatRun(b, n, pos, walk);
        if (found) found->dataBegin = pos;
      }
      if (!whole)
        if (const char* why = walk.Feed(type + 4, length)) return why;
      data = true;
      if (found) found->dataEnd = pos + 12 + static_cast<size_t>(length);
    } else if (data) {
      dataDone = true;
    }
    if (std::memcmp(type, "IEND", 4) == 0) {
      if (!data) return "a PNG without picture data";
      return walk.Finish();
    }
    pos += 12 + length;
  }
}

void PutBe32(JobBytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Appends bytes to a run of IDAT chunks, starting a new chunk when one is full, and closes
// each with its length and check sum.
class IdatWriter {
 public:
  explicit IdatWriter(JobBytes& out) : out_(out) { Open(); }
  void Put(const char* p, size_t n) {
    while (n > 0) {
      if (out_.size() - start_ - 8 == kChunk) {
        Close();
        Open();
      }
      const size_t k = std::min(n, kChunk - (out_.size() - start_ - 8));
      out_.insert(out_.end(), p, p + k);
      p += k;
      n -= k;
    }
  }
  void Close() {
    const size_t length = out_.size() - start_ - 8;
    PutBe32(out_, start_, static_cast<uint32_t>(length));
    const uint32_t sum = libdeflate_crc32(0, out_.data() + start_ + 4, 4 + length);
    out_.insert(out_.end(), 4, 0);
    PutBe32(out_, out_.size() - 4, sum);
  }

 private:
  static constexpr size_t kChunk = size_t{1} << 30;  // the most data one chunk takes here
  void Open() {
    start_ = out_.size();
    static const char kOpen[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
    out_.insert(out_.end(), kOpen, kOpen + 8);
  }
  JobBytes& out_;
  size_t start_ = 0;
};

// The file with its run of IDAT chunks replaced by the inflated data the check kept, as a
// zlib stream of stored blocks: every other chunk stays where it was, so the library sees
// the same picture, and its inflater has only to copy the bytes.
JobBytes WithStoredData(const std::string& file, PngFound& png) {
  constexpr size_t kBlock = 65535;  // the most one stored block holds
  const JobBytes& rows = png.rows;
  JobBytes out;
  out.reserve(file.size() - (png.dataEnd - png.dataBegin) + rows.size() + 5 * (rows.size() / kBlock + 1) + 64);
  out.insert(out.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(png.dataBegin));
  IdatWriter idat(out);
  idat.Put("\x78\x01", 2);  // deflate with a 32 KiB window, no dictionary, and the header's check
  size_t pos = 0;
  do {
    const size_t length = std::min(kBlock, rows.size() - pos);
    const bool last = pos + length == rows.size();
    const char header[5] = {static_cast<char>(last ? 1 : 0), static_cast<char>(length & 0xFF),
                            static_cast<char>(length >> 8), static_cast<char>(~length & 0xFF),
                            static_cast<char>((~length >> 8) & 0xFF)};
    idat.Put(header, 5);
    idat.Put(reinterpret_cast<const char*>(rows.data()) + pos, length);
    pos += length;
  } while (pos < rows.size());
  const uint32_t adler = static_cast<uint32_t>(libdeflate_adler32(1, rows.data(), rows.size()));
  const char check[4] = {static_cast<char>(adler >> 24), static_cast<char>(adler >> 16), static_cast<char>(adler >> 8),
                         static_cast<char>(adler)};
  idat.Put(check, 4);
  idat.Close();
  JobBytes().swap(png.rows);
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(png.dataEnd), file.end());
  return out;
}

const char* CheckJpeg(const uint8_t* b, size_t n) {
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return "no JPEG start marker";
  // Every segment whole up to the end marker: on a file that ends early the library's
  // reader waits for more bytes for ever.
  bool frame = false, scan = false;
  size_t pos = 2;
  for (;;) {
    if (pos + 2 > n || b[pos] != 0xFF) return "a JPEG cut or broken before its end marker";
    while (pos + 2 < n && b[pos + 1] == 0xFF) ++pos;  // fill bytes
    const uint8_t marker = b[pos + 1];
    if (marker == 0xD9) return frame && scan ? nullptr : "a JPEG that ends before its picture";
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (marker == 0xD8 || marker == 0x00 || marker == 0xFF) return "a JPEG with a misplaced marker";
    if (pos + 4 > n) return "a JPEG segment cut short";
    const size_t length = Be16(b + pos + 2);
    if (length < 2 || pos + 2 + length > n) return "a JPEG segment longer than the file";
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (frame) return "a JPEG with a second frame header";
      if (length < 8) return "a JPEG frame header cut short";
      const uint64_t h = Be16(b + pos + 5), w = Be16(b + pos + 7);
      const uint32_t components = b[pos + 9];
      if (const char* why = PictureSizeRefusal("JPEG", w, h)) return why;
      if (components < 1 || components > 4 || length != 8 + 3 * components)
        return "a JPEG frame header that does not add up";
      frame = true;
    }
    pos += 2 + length;
    if (marker == 0xDA) {
      if (!frame) return "a JPEG scan before its frame header";
      scan = true;
      // The coded data runs to the next marker: 0xFF followed by neither 0 nor a restart.
      while (pos + 1 < n && !(b[pos] == 0xFF && b[pos + 1] != 0x00 && (b[pos + 1] < 0xD0 || b[pos + 1] > 0xD7))) ++pos;
      if (pos + 1 >= n) return "a JPEG cut in its picture data";
    }
  }
}

// The sub-blocks that follow an extension or an image: lengths, then an empty one.
bool SkipSubBlocks(const uint8_t* b, size_t n, size_t& pos) {
  for (;;) {
    if (pos >= n) return false;
    const size_t length = b[pos++];
    if (length == 0) return true;
    if (length > n - pos) return false;
    pos += length;
  }
}

// Walks a picture's compressed codes (the sub-blocks from pos on) as the image library will
// read them; returns why the picture is refused, or null with pos past the data's
// terminator. The library loses memory on every picture it fails on:
// - a code that names no entry of the table (nor the next one), or more pixels than the
//   picture has;
// - a sub-block after the end code's: the library takes it for the next block, so it
//   reads a picture the walk would have stepped over;
// - data that does not start with a clear code, or whose last pixel is the code right
//   after a clear code: sound, but the library fails on them (on the first kind, on many).
const char* GifCodesHold(const uint8_t* b, size_t n, size_t& pos, uint32_t minSize, uint64_t pixels) {
  static const char* const kBroken = "GIF picture data that does not decode to its size";
  const uint32_t clear = 1u << minSize, end = clear + 1;
  uint32_t size = minSize + 1, next = clear + 2, acc = 0, bits = 0, previous = 0;
  std::vector<uint16_t> lengths(4096, 1);  // pixels each table entry stands for
  uint64_t given = 0;
  bool first = true, started = false, lastAfterClear = false;
  size_t left = 0;  // bytes left in the current sub-block
  for (;;) {
    while (bits < size) {
      if (left == 0) {
        if (pos >= n) return kBroken;
        left = b[pos++];
        if (left == 0) return kBroken;  // the data ends without its end code
        if (left > n - pos) return kBroken;
      }
      acc |= static_cast<uint32_t>(b[pos++]) << bits;
      bits += 8;
      --left;
    }
    const uint32_t code = acc & ((1u << size) - 1);
    acc >>= size;
    bits -= size;
    if (!started && code != clear) return "GIF picture data that does not start with a clear code";
    started = true;
    if (code == clear) {
      size = minSize + 1;
      next = clear + 2;
      first = true;
      continue;
    }
    if (code == end) {
      if (given == pixels && lastAfterClear) return "a GIF picture whose last pixel comes right after a clear code";
      pos += left;
      if (pos >= n) return "GIF picture data cut before its terminator";
      if (b[pos] != 0) return "GIF picture data that goes on after its end code";
      ++pos;
      return nullptr;
    }
    if (first ? code >= clear : code > next) return kBroken;
    if (!first && next < 4096) {
      lengths[next] = static_cast<uint16_t>(lengths[previous] + 1);
      ++next;
      if (next == (1u << size) && size < 12) ++size;
    }
    given += lengths[code];
    if (given > pixels) return kBroken;
    lastAfterClear = first;
    previous = code;
    first = false;
  }
}

// On success firstEnd is where the first picture's data ends.
const char* CheckGif(const uint8_t* b, size_t n, size_t& firstEnd) {
  if (n < 13 || (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0)) return "no GIF signature";
  const uint64_t screenW = Le16(b + 6), screenH = Le16(b + 8);
  if (const char* why = PictureSizeRefusal("GIF screen", screenW, screenH)) return why;
  size_t pos = 13;
  if (b[10] & 0x80) pos += size_t{3} << ((b[10] & 7) + 1);
  int images = 0;
  bool afterPicture = false;
  for (;;) {
    if (pos > n) return "a GIF colour table longer than the file";
    // A file may end right after its picture without the trailer; the library loses memory
    // on one that ends after any other block.
    if (pos == n) return images > 0 && afterPicture ? nullptr : "a GIF cut before its trailer";
    const uint8_t introducer = b[pos++];
    if (introducer == 0x3B) return images > 0 ? nullptr : "a GIF without a picture";
    if (introducer == 0x21) {
      if (pos >= n) return "a GIF extension cut short";
      const uint8_t label = b[pos++];
      // The graphic control block is one sub-block of four bytes, then the terminator.
      if (label == 0xF9 && (n - pos < 6 || b[pos] != 4 || b[pos + 5] != 0))
        return "a GIF graphic control block of the wrong size";
      if (!SkipSubBlocks(b, n, pos)) return "a GIF extension longer than the file";
      afterPicture = false;
      continue;
    }
    if (introducer != 0x2C) return "an unknown GIF block";
    if (n - pos < 10) return "a GIF image descriptor cut short";
    const uint64_t left = Le16(b + pos), top = Le16(b + pos + 2), w = Le16(b + pos + 4), h = Le16(b + pos + 6);
    const uint8_t flags = b[pos + 8];
    if (w == 0 || h == 0 || left + w > screenW || top + h > screenH) return "a GIF picture outside its screen";
    pos += 9;
    if (flags & 0x80) pos += size_t{3} << ((flags & 7) + 1);
    if (pos >= n) return "a GIF colour table longer than the file";
    const uint8_t codeSize = b[pos++];
    if (codeSize < 2 || codeSize > 8) return "a GIF code size outside 2..8";
    if (const char* why = GifCodesHold(b, n, pos, codeSize, w * h)) return why;
    if (++images == 1) firstEnd = pos;
    // The library makes a whole screen for the picture: a tiny file must not make it
    // allocate and fill gigabytes.
    if (screenW * screenH > static_cast<uint64_t>(n) * kLzwRatio)
      return "a GIF screen larger than the file's bytes can give";
    afterPicture = true;
  }
}

const char* CheckBmp(const uint8_t* b, size_t n) {
  if (n < 26 || b[0] != 'B' || b[1] != 'M') return "no BMP signature";
  const uint64_t offset = Le32(b + 10), infoSize = Le32(b + 14);
  int64_t w = 0, h = 0;
  uint32_t bits = 0, compression = 0;
  if (infoSize == 12) {
    w = Le16(b + 18);
    h = Le16(b + 20);
    bits = Le16(b + 24);
  } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 ||
             infoSize == 124) {
    if (n < 54) return "a BMP header cut short";
    w = static_cast<int32_t>(Le32(b + 18));
    h = static_cast<int32_t>(Le32(b + 22));
    bits = Le16(b + 28);
    compression = Le32(b + 30);
  } else {
    return "an unknown BMP header size";
  }
  const uint64_t rows = static_cast<uint64_t>(h < 0 ? -h : h);
  if (const char* why = PictureSizeRefusal("BMP", w < 0 ? 0 : static_cast<uint64_t>(w), rows)) return why;
  const bool known =
      (compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
      (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
      (compression == 3 && (bits == 16 || bits == 32));
  if (!known) return "a BMP depth and compression that do not go together";
  if (h < 0 && (compression == 1 || compression == 2)) return "a top-down BMP with run-length pixels";
  if (offset < 14 + infoSize || offset > n) return "a BMP pixel offset outside the file";
  // The colour table (and the masks a 40-byte header leaves out) lie between the header
  // and the pixels: the library allocates what the colour count says.
  const uint64_t colours = infoSize >= 40 ? Le32(b + 46) : 0;
  const uint64_t entries = colours != 0 ? colours : bits <= 8 ? uint64_t{1} << bits : 0;
  const uint64_t masks = compression == 3 && infoSize == 40 ? 12 : 0;
  if (14 + infoSize + masks + entries * (infoSize == 12 ? 3 : 4) > offset)
    return "a BMP colour table that does not fit before its pixels";
  if (compression == 0 || compression == 3) {
    const uint64_t rowBytes = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
    if (rowBytes * rows > n - offset) return "a BMP size the file's bytes cannot hold";
  }
  return nullptr;
}

const char* CheckTga(const uint8_t* b, size_t n) {
  if (n < 18) return "a TGA header cut short";
  const uint32_t idLength = b[0], mapType = b[1], type = b[2], mapLength = Le16(b + 5), mapDepth = b[7];
  const uint64_t w = Le16(b + 12), h = Le16(b + 14);
  const uint32_t depth = b[16];
  const uint32_t kind = type & 7;  // 1 colour-mapped, 2 true colour, 3 grey; +8 run-length
  if ((type != kind && type != kind + 8) || kind < 1 || kind > 3) return "an unknown TGA image type";
  if (mapType > 1 || (kind == 1 && mapType != 1)) return "a TGA colour map that does not fit its type";
  const bool depthFits =
      kind == 2 ? depth == 15 || depth == 16 || depth == 24 || depth == 32 : depth == 8 || depth == 16;
  if (!depthFits) return "a TGA depth that does not fit its type";
  if (mapType == 1 && (mapLength == 0 || (mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)))
    return "a TGA colour map of an unknown kind";
  if (const char* why = PictureSizeRefusal("TGA", w, h)) return why;
  const uint64_t header = 18 + idLength + (mapType == 1 ? static_cast<uint64_t>(mapLength) * ((mapDepth + 7) / 8) : 0);
  if (header > n) return "a TGA header longer than the file";
  const uint64_t pixelBytes = (depth + 7) / 8, left = n - header;
  // A run-length packet of at least 1 + pixelBytes bytes gives at most 128 pixels.
  const bool fits = type == kind ? w * h * pixelBytes <= left : w * h <= (left + pixelBytes) / (1 + pixelBytes) * 128;
  if (!fits) return "a TGA size the file's bytes cannot hold";
  return nullptr;
}

// The check for the type the extension names; other types are never handed to the library
// (left to guess, it tries formats of its own that hang or leak on hostile bytes). keep is
// how many of the bytes go to the library.
const char* CheckHeader(ILenum type, const uint8_t* b, size_t n, size_t& keep, PngFound* png) {
  keep = n;
  switch (type) {
    case IL_PNG:
      return CheckPng(b, n, png);
    case IL_JPG:
      return CheckJpeg(b, n);
    case IL_GIF:
      return CheckGif(b, n, keep);
    case IL_BMP:
      return CheckBmp(b, n);
    case IL_TGA:
      return CheckTga(b, n);
    default:
      return "not a picture kind this loader takes";
  }
}

// The library is started once and stays up for the process: every start after a shut-down
// registers its exit handler again, one entry more in the C library's exit list for each
// picture decoded over the whole run. Each picture's own image is still deleted after use.
// The library's own large buffers (a decoded picture, its converted copy) are page blocks
// like the job's, known by their addresses; every other block is the C library's, as the
// library's own allocator makes them, so a block it got before these took over is freed
// the same way.
void* ILAPIENTRY LibraryAllocate(const ILsizei size) {
  return win32::AllocateTrackedBlock(size, win32::kOwnPagesFrom, false);
}
void ILAPIENTRY LibraryFree(const void* block) { win32::FreeTrackedBlock(const_cast<void*>(block)); }

void InitialiseOnce() {
  static const bool started = [] {
    ilSetMemory(&LibraryAllocate, &LibraryFree);
    ilInit();
    return true;
  }();
  (void)started;
}

// Errors left by an earlier user must not be taken for this load's.
void DrainErrors() {
  for (int i = 0; i < 256 && ilGetError() != IL_NO_ERROR; ++i) {
  }
}

// Rows of the library's R, G, B, A bytes (it converts every picture to them) to texture
// bytes B, G, R, A, and alpha to hit flags. Plain loops over pointers that do not overlap, which the compiler turns
// into vector code: a picture's pixels pass through here once.
void RgbaRow(const uint8_t* __restrict in, uint8_t* __restrict out, size_t n) {
  for (size_t x = 0; x < n; ++x, in += 4, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
}

void AlphaHits(const uint8_t* __restrict in, uint8_t* __restrict hits, size_t n) {
  for (size_t x = 0; x < n; ++x) hits[x] = in[4 * x + 3] >= 50 ? 1 : 0;
}

// The library looks a palette picture's colours up without a bound: a pixel naming an
// entry past the palette (a GIF's background filling the screen around a smaller picture,
// an index past a short colour table) would make it read beyond the palette. Returns why
// the bound picture is refused, or null.
const char* PaletteMissesColours() {
  if (ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX) return nullptr;
  const ILint colours = ilGetInteger(IL_PALETTE_NUM_COLS);
  const ILint bpp = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
  const ILint size = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
  const ILubyte* indices = ilGetData();
  if (colours < 1 || ilGetPalette() == nullptr) return "a palette picture without a palette";
  if (bpp != 1 || size < 0 || indices == nullptr) return "a palette picture of an unknown layout";
  if (colours >= 256) return nullptr;
  const ILubyte* end = indices + size;
  if (std::find_if(indices, end, [colours](ILubyte i) { return i >= colours; }) != end)
    return "a picture whose pixels name colours its palette does not have";
  return nullptr;
}

// Reads the whole stream into file. A stream that gives fewer bytes than it claims fails.
bool ReadWhole(base::Stream* stream, std::string& file) {
  return stream != nullptr && stream->Seek(0, 0) == 0 && base::ReadBytes(stream, stream->GetSize(), file) == CX_OK;
}

// Checks the file's structure as a picture of the type; a refusal is logged with its reason
// and the picture's name (" 'name'", or nothing).
bool Check(ILenum type, const std::string& file, size_t& keep, PngFound* png, const std::u16string& named) {
  if (const char* why = CheckHeader(type, reinterpret_cast<const uint8_t*>(file.data()), file.size(), keep, png)) {
    CX_LOG(u"Picture%s refused: %s\n") << named << why;
    return false;
  }
  return true;
}

}  // namespace

// A picture the start-up check decoded, waiting for the load of the same bytes: the file as
// read, and the library's image of it.
struct ImageDataDevil::Kept {
  ILenum type = IL_TYPE_UNKNOWN;
  std::string file;
  uint32_t image = 0;
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, bytesPerPixel = 0;
  uint8_t flipped = 0;
};

namespace {

// The decoded pictures kept at most: those of the first screens take a few megabytes; a
// data set of larger ones has the rest decoded again by their loads.
constexpr uint64_t kKeptBytesAtMost = uint64_t{64} << 20;

uint64_t gLibraryDecodes = 0;

}  // namespace

std::vector<ImageDataDevil::Kept>& ImageDataDevil::KeptPictures() {
  // Never destroyed: a load at exit may still look.
  static auto* kept = new std::vector<Kept>();
  return *kept;
}

ImageDataDevil::~ImageDataDevil() { Release(); }

void ImageDataDevil::Release() {
  mPixels = nullptr;
  if (mHasImage) {
    const ILuint name = mImageName;
    ilDeleteImages(1, &name);
    mHasImage = 0;
  }
}

CXResultEnum ImageDataDevil::CheckFile(base::Stream* stream, const char16_t* extension, bool keep,
                                       const std::u16string& name) {
  ImageDataDevil probe;
  probe.SetName(name);
  std::string file;
  if (probe.Decode(stream, extension, &file) != CX_OK) return CX_FAIL;
  if (!keep) return CX_OK;  // the probe lets its image go
  uint64_t held = 0;
  for (const Kept& k : KeptPictures()) held += static_cast<uint64_t>(k.width) * static_cast<uint64_t>(k.height) * 4;
  const uint64_t bytes = static_cast<uint64_t>(probe.mWidth) * static_cast<uint64_t>(probe.mHeight) * 4;
  if (held + bytes > kKeptBytesAtMost) return CX_OK;  // the probe lets its image go
  Kept kept;
  kept.type = TypeOf(probe.mExtension);
  kept.file = std::move(file);
  kept.image = probe.mImageName;
  kept.pixels = probe.mPixels;
  kept.width = probe.mWidth;
  kept.height = probe.mHeight;
  kept.bytesPerPixel = probe.mBytesPerPixel;
  kept.flipped = probe.mFlipped;
  probe.mHasImage = 0;  // the image is the kept one's now
  probe.mPixels = nullptr;
  KeptPictures().push_back(std::move(kept));
  return CX_OK;
}

uint64_t ImageDataDevil::LibraryDecodes() { return gLibraryDecodes; }

void ImageDataDevil::ForgetChecked() {
  for (const Kept& k : KeptPictures()) {
    const ILuint name = k.image;
    ilDeleteImages(1, &name);
  }
  KeptPictures().clear();
}

CXResultEnum ImageDataDevil::ReadHeader(base::Stream* stream, const char16_t* extension) {
  return Decode(stream, extension, nullptr);
}

CXResultEnum ImageDataDevil::Decode(base::Stream* stream, const char16_t* extension, std::string* read) {
  Release();
  mStream = stream;
  mExtension = extension ? extension : u"";
  const ILenum type = TypeOf(mExtension);
  std::string file;
  if (!ReadWhole(stream, file)) return CX_FAIL;
  if (read != nullptr) *read = file;
  // The start-up check decoded these very bytes already: its image is taken as it is.
  std::vector<Kept>& kept = KeptPictures();
  for (auto k = kept.begin(); k != kept.end(); ++k) {
    if (k->type != type || k->file != file) continue;
    mImageName = k->image;
    mHasImage = 1;
    mPixels = k->pixels;
    mWidth = k->width;
    mHeight = k->height;
    mBytesPerPixel = k->bytesPerPixel;
    mFlipped = k->flipped;
    kept.erase(k);
    return CX_OK;
  }
  size_t keep = 0;
  PngFound png;
  ++gLibraryDecodes;
  if (!Check(type, file, keep, &png, Named())) return CX_FAIL;
  // The library reads a PNG with its picture data as the check inflated it, in stored
  // blocks: its inflater then only copies the bytes, so the data is inflated once.
  JobBytes stored;
  if (type == IL_PNG) {
    stored = WithStoredData(file, png);
    std::string().swap(file);
  }
  if (type == IL_GIF) {
    // Only the first picture is shown, so only it goes to the library, then the trailer:
    // the library fails on a later picture with a colour table of its own (and loses
    // memory), and makes a whole screen for every picture.
    file.resize(keep);
    file += '\x3B';
  }

  InitialiseOnce();
  DrainErrors();
  ILuint name = 0;
  ilGenImages(1, &name);
  mImageName = name;
  mHasImage = 1;
  ilBindImage(name);
  const void* bytes = type == IL_PNG ? static_cast<const void*>(stored.data()) : file.data();
  const size_t length = type == IL_PNG ? stored.size() : file.size();
  const bool loaded = ilLoadL(type, bytes, static_cast<ILuint>(length)) == IL_TRUE && ilGetError() == IL_NO_ERROR;
  // The copies of the file go on every path.
  std::string().swap(file);
  JobBytes().swap(stored);
  if (!loaded) {
    Release();
    return CX_FAIL;
  }
  if (const char* why = PaletteMissesColours()) {
    CX_LOG(u"Picture%s refused: %s\n") << Named() << why;
    Release();
    return CX_FAIL;
  }
  if (ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) != IL_TRUE || ilGetError() != IL_NO_ERROR) {
    Release();
    return CX_FAIL;
  }
  const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
  const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
  const ILint bpp = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
  const ILint dataSize = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
  mFlipped = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT ? 1 : 0;
  mPixels = ilGetData();
  if (ilGetError() != IL_NO_ERROR || mPixels == nullptr) {
    Release();
    return CX_FAIL;
  }
  // The pixel loop reads width x height x bpp bytes: the image must hold them.
  if (width < 1 || height < 1 || width > file::LargestPictureWidth() || height > file::LargestPictureHeight() ||
      bpp != 4 || static_cast<int64_t>(width) * height * bpp > static_cast<int64_t>(dataSize)) {
    Release();
    return CX_FAIL;
  }
  mWidth = width;
  mHeight = height;
  mBytesPerPixel = bpp;
  return CX_OK;
}

CXResultEnum ImageDataDevil::ReadPixels(int32_t pitch, void* bits, HitMask* mask) {
  if (mPixels == nullptr || bits == nullptr || pitch < 0 || static_cast<uint32_t>(pitch) < GetRowBytes()) {
    Release();
    return CX_FAIL;
  }
  const uint32_t w = static_cast<uint32_t>(mWidth);
  const uint32_t h = static_cast<uint32_t>(mHeight);
  const uint32_t bpp = static_cast<uint32_t>(mBytesPerPixel);
  uint8_t* dst = static_cast<uint8_t*>(bits);
  // One hit flag a pixel, set into the mask a row at a time.
  std::vector<uint8_t> hits(mask ? w : 0);
  for (uint32_t i = 0; i < h; ++i) {
    const uint32_t source = mFlipped ? h - 1 - i : i;
    const uint8_t* in = mPixels + static_cast<size_t>(source) * w * bpp;
    uint8_t* out = dst + static_cast<size_t>(i) * static_cast<uint32_t>(pitch);
    RgbaRow(in, out, w);
    if (mask) {
      AlphaHits(in, hits.data(), w);
      mask->SetRun(static_cast<uint64_t>(i) * w, hits.data(), w);
    }
  }
  Release();
  return CX_OK;
}

}  // namespace render
