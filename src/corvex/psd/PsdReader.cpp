// Document reader: the bounded cursor, entry points, section loop, header, colour-mode
// data, image resources and the JPEG thumbnail.
#include "corvex/psd/Psd.h"

#include "platform/win32/Heap.h"

#include <climits>
#include <csetjmp>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace psd {
namespace {

// Both the refill size of the read buffer and the cut-off above which reads go straight to the
// destination and skips become seeks.
constexpr int32_t kReadAhead = 4096;
// Layer pictures and decode planes of a large document are many megabytes each, filled
// once from end to end and freed with the document: blocks this large get pages of their
// own (see win32::AllocatePageBlock), which neither fault in 4 KiB at a time nor depend on
// what the C library's heap kept, or trimmed, of the document before.
constexpr size_t kPageBlock = size_t{4} << 20;
// Delivers n bytes of the source at the current position (n already bounded by the
// limit). Bytes the file no longer has read as zeros, so the position always advances.
void SourceRead(Document* doc, uint8_t* dest, int32_t n) {
  // A memory source is addressed by doc->consumed alone, which ReadBytes advances only after this
  // call returns. Advancing it earlier would deliver the wrong bytes.
  if (doc->memory) {
    std::memcpy(dest, doc->memory + doc->consumed, size_t(n));
    return;
  }
  int32_t done = 0;
  // Buffered bytes go out first, since the file's own position is already past them. With 100
  // bytes buffered and n = 5000, 100 are copied here and the other 4900, being more than
  // kReadAhead, are read directly into dest.
  int32_t buffered = doc->readFill - doc->readPos;
  if (buffered > 0) {
    int32_t take = buffered < n ? buffered : n;
    std::memcpy(dest, doc->readBuffer + doc->readPos, size_t(take));
    doc->readPos += take;
    done = take;
  }
  int32_t rest = n - done;
  if (rest <= 0) return;
  // The buffer is empty by now, so refilling it from the start loses nothing. readFill may be less
  // than a full buffer near the end of the file, or 0 if the buffer could not be allocated.
  if (rest <= kReadAhead) {
    if (!doc->readBuffer) {
      doc->readBuffer = static_cast<uint8_t*>(std::malloc(kReadAhead));
    }
    int32_t got = 0;
    if (doc->readBuffer && doc->file) got = int32_t(std::fread(doc->readBuffer, 1, kReadAhead, doc->file));
    doc->readFill = got;
    doc->readPos = 0;
    int32_t take = got < rest ? got : rest;
    if (take > 0) std::memcpy(dest + done, doc->readBuffer, size_t(take));
    doc->readPos = take;
    done += take;
  } else if (doc->file) {
    done += int32_t(std::fread(dest + done, 1, size_t(rest), doc->file));
  }
  if (done < n) std::memset(dest + done, 0, size_t(n - done));
}

void SourceSkip(Document* doc, int32_t n) {
  // Nothing to move for a memory source: SourceRead finds its place from doc->consumed, which Skip
  // updates.
  if (doc->memory) return;
  int32_t buffered = doc->readFill - doc->readPos;
  if (buffered > 0) {
    int32_t take = buffered < n ? buffered : n;
    doc->readPos += take;
    n -= take;
  }
  if (n <= 0) return;
  // A short skip is read through the buffer, so the small reads that follow can be served from the
  // same refill. A longer one can seek relative to the current position only because the buffer
  // has been drained and the file position matches the cursor.
  if (n <= kReadAhead) {
    uint8_t scratch[kReadAhead];
    SourceRead(doc, scratch, n);
  } else if (doc->file) {
    std::fseek(doc->file, n, SEEK_CUR);
  }
}

}  // namespace

// ---- Heap ----

void* Alloc(Document* doc, size_t count, size_t size) {
  // Dividing instead of multiplying keeps the test itself from overflowing, so the product below
  // fits in size_t.
  if (size != 0 && count > size_t(PTRDIFF_MAX) / size) return nullptr;
  size_t bytes = count * size;
  if (doc) {
    // A limit of 0 means no cap. Testing bytes against the limit first keeps the subtraction from
    // wrapping below zero.
    if (doc->allocationLimit != 0 && (bytes > doc->allocationLimit || doc->allocated > doc->allocationLimit - bytes))
      return nullptr;
    // The charge is cumulative: Free takes no document and gives nothing back, so the limit bounds
    // the sum of all requests made for the document, not the amount held at one time.
    doc->allocated += bytes;
  }
  return win32::AllocateTrackedBlock(bytes, kPageBlock, true);
}

void Free(void* block) { win32::FreeTrackedBlock(block); }

// ---- Cursor ----

int32_t Remaining(const Document* doc) {
  // Clamped to zero so that callers can use the result directly as a size or a loop condition.
  int32_t r = doc->limit - doc->consumed;
  return r > 0 ? r : 0;
}

// Narrows the cursor to a section and remembers the outer limit, so nested sections must be closed
// in reverse order through EndBlock. A declared length is cut to what the enclosing block still
// has: at position 100 with limit 150, a length of 80 ends at 150. The 64-bit parameter lets an
// unsigned 32-bit length arrive without turning negative.
Block BeginBlock(Document* doc, int64_t length) {
  Block b;
  b.start = doc->consumed;
  b.outerLimit = doc->limit;
  int64_t avail = Remaining(doc);
  if (length < 0) length = 0;
  b.end = b.start + int32_t(length < avail ? length : avail);
  doc->limit = b.end;
  return b;
}

void EndBlock(Document* doc, const Block& block) {
  // Whatever the section's reader left unread is passed over, so the next section starts at the
  // right place even if only some fields were wanted.
  if (doc->consumed < block.end) Skip(doc, block.end - doc->consumed);
  doc->limit = block.outerLimit;
}

// Fills all n bytes of dest, with zeros past the limit, and returns how many lay within it. The
// count does not reveal a file that ended early, because SourceRead pads that case with zeros and
// the position still advances.
int32_t ReadBytes(Document* doc, void* dest, int32_t n) {
  if (n <= 0) return 0;
  int32_t take = Remaining(doc);
  if (take > n) take = n;
  uint8_t* d = static_cast<uint8_t*>(dest);
  if (take > 0) {
    SourceRead(doc, d, take);
    doc->consumed += take;
  }
  if (take < n) std::memset(d + take, 0, size_t(n - take));
  return take;
}

// Takes a 64-bit count so that a large length can be passed unconverted; the move stops at the
// current limit and the distance actually covered is returned.
int32_t Skip(Document* doc, int64_t n) {
  if (n <= 0) return 0;
  int32_t take = Remaining(doc);
  if (take > n) take = int32_t(n);
  if (take > 0) {
    SourceSkip(doc, take);
    doc->consumed += take;
  }
  return take;
}

uint8_t ReadU8(Document* doc) {
  uint8_t b = 0;
  return ReadBytes(doc, &b, 1) == 1 ? b : 0;
}

uint16_t ReadU16(Document* doc) {
  uint8_t b[2];
  // A value cut by the limit reads as 0 rather than as a partial number, though its bytes are
  // consumed: a lone 0x12 gives 0, not 0x1200.
  if (ReadBytes(doc, b, 2) != 2) return 0;
  return uint16_t((b[0] << 8) | b[1]);
}

uint32_t ReadU32(Document* doc) {
  uint8_t b[4];
  if (ReadBytes(doc, b, 4) != 4) return 0;
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

double ReadDouble(Document* doc) {
  uint8_t b[8];
  if (ReadBytes(doc, b, 8) != 8) return 0.0;
  uint64_t v = 0;
  // The shifts build the big-endian value independently of the host's byte order, and memcpy then
  // reinterprets the bits without breaking aliasing rules.
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

bool ReadBool(Document* doc) { return ReadU8(doc) != 0; }

uint32_t ReadColor(Document* doc) {
  // Consumes ten bytes whatever the colour space: the space and four 16-bit components, of which
  // the high byte is kept, so 0x80FF becomes 0x80. A space that cannot be converted gives white
  // with zero alpha.
  int space = ReadU16(doc);
  uint8_t c[4];
  for (auto& v : c) v = uint8_t(ReadU16(doc) >> 8);
  uint32_t argb;
  return ColorToArgb(space, c, &argb) ? argb : 0x00FFFFFFu;
}

int32_t FileSize(Document* doc) { return doc->fileSize; }

void CloseFile(Document* doc) {
  // A document that loads successfully passes here twice, from Finish and later from FreeDocument;
  // clearing the handle keeps fclose from running again.
  if (doc->file) {
    std::fclose(doc->file);
    doc->file = nullptr;
  }
  Release(doc->readBuffer);
  doc->readFill = doc->readPos = 0;
}

// ---- Header and colour-mode data ----

namespace {

constexpr int32_t kMaxCanvasSide = 30000;

// The pairs the channel conversion has a rule for.
bool DepthSuitsMode(int mode, int depth) {
  switch (mode) {
    case kModeBitmap:
      return depth == 1;
    case kModeIndexed:
    case kModeMultichannel:
      return depth == 8;
    default:
      return depth == 8 || depth == 16;
  }
}

int ReadHeader(Document* doc) {
  // The fixed 26-byte header is fetched in one read and decoded by offset. Fields are stored while
  // checks are still running, so a document whose header was rejected holds unvalidated values and
  // has to be discarded, as Finish does.
  uint8_t h[26];
  if (ReadBytes(doc, h, 26) != 26) return kErrShort;
  auto be16 = [&](int i) { return uint16_t((h[i] << 8) | h[i + 1]); };
  auto be32 = [&](int i) {
    return int32_t((uint32_t(h[i]) << 24) | (uint32_t(h[i + 1]) << 16) | (uint32_t(h[i + 2]) << 8) | h[i + 3]);
  };
  if (std::memcmp(h, "8BPS", 4) != 0) return kErrSignature;
  if (be16(4) != 1) return kErrVersion;
  doc->channelCount = be16(12);
  // All channels count as colour until EnsureAlphaChannels splits some off. The count is a 16-bit
  // unsigned value, so 40000 is held at 32767 to stay positive in the signed field.
  doc->colorChannelCount = int16_t(doc->channelCount > INT16_MAX ? INT16_MAX : doc->channelCount);
  doc->height = be32(14);
  doc->width = be32(18);
  doc->depth = be16(22);
  if (doc->depth != 1 && doc->depth != 8 && doc->depth != 16) return kErrDepth;
  int mode = be16(24);
  if (mode > 9 || mode == 5 || mode == 6) return kErrColorMode;
  // The largest canvas this file kind allows; nothing is allocated before these checks.
  if (doc->width < 1 || doc->height < 1 || doc->width > kMaxCanvasSide || doc->height > kMaxCanvasSide) return kErrSize;
  // The caller's own side limit applies on top of the format's limit.
  if (!SidesFit(doc, doc->width, doc->height)) return kErrSize;
  if (!DepthSuitsMode(mode, doc->depth)) return kErrDepth;
  doc->colorMode = mode;
  return kOk;
}

int ReadColorModeData(Document* doc) {
  int32_t length = ReadI32(doc);
  if (length <= 0) return kOk;
  Block block = BeginBlock(doc, length);
  // Planar storage (all reds, then greens, then blues); a truncated section keeps only
  // the entries it can hold.
  int32_t count = length / 3;
  // Uses the clamped block, not the declared length, so the allocations below are bounded by the
  // bytes left in the source.
  if (count > Remaining(doc) / 3) count = Remaining(doc) / 3;
  if (count > 0) {
    doc->palette = AllocArray<uint32_t>(doc, size_t(count));
    uint8_t* rgb = AllocArray<uint8_t>(doc, size_t(count) * 3);
    // Only the temporary buffer is released here; a palette that was allocated belongs to the
    // document and goes with FreeDocument.
    if (!doc->palette || !rgb) {
      Release(rgb);
      return kErrAlloc;
    }
    ReadBytes(doc, rgb, count * 3);
    // With 256 entries, entry 10 takes red from byte 10, green from byte 266 and blue from byte
    // 522. The file stores no alpha, so each entry is made opaque.
    for (int32_t i = 0; i < count; ++i)
      doc->palette[i] = 0xFF000000u | uint32_t(rgb[i]) << 16 | uint32_t(rgb[count + i]) << 8 | rgb[2 * count + i];
    doc->paletteCount = count;
    Release(rgb);
  }
  EndBlock(doc, block);
  return kOk;
}

// ---- Image resources ----

uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Sets the alpha-channel count once, from the first resource that names alpha channels.
int EnsureAlphaChannels(Document* doc, int64_t count) {
  // Three resources can call this, in whatever order the file has them. Once an array exists later
  // calls change nothing, so callers must loop up to alphaChannelCount and not up to their own
  // count.
  if (doc->alphaChannelCount != 0 || doc->alphaChannels) return kOk;
  // At least one channel stays a colour channel: with five channels, six names give four alpha
  // channels and one colour channel. A channel count of 0 gives a maximum of -1, which the next
  // clamp turns into 0.
  int64_t maxAlpha = int64_t(doc->channelCount) - 1;
  if (count > maxAlpha) count = maxAlpha;
  if (count < 0) count = 0;
  doc->alphaChannelCount = uint16_t(count);
  const int64_t colors = int64_t(doc->channelCount) - count;
  doc->colorChannelCount = int16_t(colors > INT16_MAX ? INT16_MAX : colors);
  if (count > 0) {
    doc->alphaChannels = AllocArray<AlphaChannel>(doc, size_t(count));
    if (!doc->alphaChannels) {
      // Keeps the count in step with the missing array, so no loop over the channels touches a
      // null pointer.
      doc->alphaChannelCount = 0;
      return kErrAlloc;
    }
  }
  return kOk;
}

int ReadWholeBlock(Document* doc, uint8_t** data, int32_t* size) {
  *size = Remaining(doc);
  *data = AllocArray<uint8_t>(doc, size_t(*size));
  // On success the buffer belongs to the caller, who must release it on every later path.
  if (!*data) return kErrAlloc;
  ReadBytes(doc, *data, *size);
  return kOk;
}

int ReadAlphaNames(Document* doc) {
  uint8_t* data;
  int32_t size;
  if (int rc = ReadWholeBlock(doc, &data, &size)) return rc;
  int64_t count = 0;
  // Each name is a length byte followed by that many characters. A single last byte is taken as
  // padding: for a length of 3, three characters and one zero byte, the walk stops at position 4
  // of 5 and counts one name.
  for (int64_t pos = 0; size - pos >= 2; pos += 1 + data[pos]) ++count;
  int rc = EnsureAlphaChannels(doc, count);
  int64_t pos = 0;
  for (int i = 0; rc == kOk && i < doc->alphaChannelCount && pos < size; ++i) {
    int len = data[pos];
    // A name that runs past the data is left out, and the advance below then ends the loop. A
    // length byte can reach 255, so the name field needs 256 bytes with its terminator.
    if (pos + 1 + len <= size) {
      std::memcpy(doc->alphaChannels[i].name, data + pos + 1, size_t(len));
      doc->alphaChannels[i].name[len] = 0;
    }
    pos += 1 + len;
  }
  doc->hasAlphaInfo = 1;
  Release(data);
  return rc;
}

int ReadAlphaUnicodeNames(Document* doc) {
  uint8_t* data;
  int32_t size;
  if (int rc = ReadWholeBlock(doc, &data, &size)) return rc;
  int64_t count = 0;
  // Here the length is a 32-bit count of two-byte units, so the position is kept in 64 bits: the
  // largest count advances it by about 8 GiB without overflow.
  for (int64_t pos = 0; pos + 4 <= size; pos += 4 + 2 * int64_t(Be32(data + pos))) ++count;
  int rc = EnsureAlphaChannels(doc, count);
  int64_t pos = 0;
  for (int i = 0; rc == kOk && i < doc->alphaChannelCount && pos + 4 <= size; ++i) {
    int64_t units = Be32(data + pos);
    if (pos + 4 + 2 * units <= size) {
      AlphaChannel& a = doc->alphaChannels[i];
      // The resource may occur more than once, so an earlier name is dropped first. The length is
      // zeroed before the allocation so that a failure cannot leave a length without text.
      Release(a.unicodeName);
      a.unicodeNameLength = 0;
      a.unicodeName = AllocArray<uint8_t>(doc, size_t(2 * units + 2));
      if (!a.unicodeName) {
        rc = kErrAlloc;
        break;
      }
      // The text is copied in the file's byte order without conversion, and the stored length
      // counts units without the two extra bytes.
      std::memcpy(a.unicodeName, data + pos + 4, size_t(2 * units));
      a.unicodeNameLength = int32_t(units);
    }
    pos += 4 + 2 * units;
  }
  doc->hasAlphaInfo = 1;
  Release(data);
  return rc;
}

// pub has to stay the first member: libjpeg knows only the jpeg_error_mgr pointer, and
// JpegErrorExit casts it back to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit never returns, so control goes back to the most recent setjmp
// in DecodeJpeg.
void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegSilent(j_common_ptr) {}

void JpegInitSource(j_decompress_ptr) {}
boolean JpegFill(j_decompress_ptr) { return FALSE; }  // everything is already in memory
// A skip beyond the data empties the buffer instead of moving past its end; the next request for
// input then goes to JpegFill, which reports that there is none.
void JpegSkip(j_decompress_ptr cinfo, long n) {
  jpeg_source_mgr* src = cinfo->src;
  if (n <= 0) return;
  if (size_t(n) > src->bytes_in_buffer) n = long(src->bytes_in_buffer);
  src->next_input_byte += n;
  src->bytes_in_buffer -= size_t(n);
}
void JpegTerm(j_decompress_ptr) {}

// Decodes the thumbnail's JPEG bytes into ARGB. The stream is complete in memory, so a
// decoder that asks for more input (a truncated stream) fails like any other error.
int DecodeJpeg(Document* doc, const uint8_t* data, int32_t size) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_source_mgr src;
  // These locals change after setjmp and are read after a longjmp, where a non-volatile local
  // would have an indeterminate value.
  uint8_t* volatile rgb = nullptr;
  uint32_t* volatile argb = nullptr;
  volatile int rc = kErrThumbnail;
  // jpeg_create_decompress can itself fail, and the handler then destroys this struct. Zeroed
  // memory lets jpeg_destroy_decompress see that there is nothing to free.
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegSilent;
  // Set before the first libjpeg call that can fail. Each failure below jumps here for one shared
  // cleanup, and rc tells an allocation failure from a bad stream.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    uint8_t* r = rgb;
    uint32_t* a = argb;
    Release(r);
    Release(a);
    return rc == kErrAlloc ? kErrAlloc : kErrThumbnail;
  }
  jpeg_create_decompress(&cinfo);
  src.init_source = JpegInitSource;
  src.fill_input_buffer = JpegFill;
  src.skip_input_data = JpegSkip;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = JpegTerm;
  src.next_input_byte = data;
  src.bytes_in_buffer = size_t(size);
  cinfo.src = &src;
  if (doc->allocationLimit != 0) {
    // libjpeg takes its memory target as a long, which is 32 bits on Windows, so the unused part
    // of the budget is clamped to fit. A budget already used up gives 0 instead of wrapping.
    size_t left = doc->allocationLimit > doc->allocated ? doc->allocationLimit - doc->allocated : 0;
    cinfo.mem->max_memory_to_use = long(left > size_t(LONG_MAX) ? LONG_MAX : left);
  }
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) std::longjmp(err.jump, 1);
  // Both settings trade smoothness for decoding speed.
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  // Refuse output the allocation limit could not hold before libjpeg sizes its buffers.
  if (doc->allocationLimit != 0 && uint64_t(cinfo.image_width) * cinfo.image_height * 8 > doc->allocationLimit) {
    // The factor of 8 in the test is the worst case for the two buffers below, four bytes per
    // pixel each: a 160 by 120 picture is counted as 153600 bytes.
    rc = kErrAlloc;
    std::longjmp(err.jump, 1);
  }
  if (!jpeg_start_decompress(&cinfo)) std::longjmp(err.jump, 1);
  const J_COLOR_SPACE space = cinfo.out_color_space;
  if (space != JCS_GRAYSCALE && space != JCS_RGB && space != JCS_CMYK) std::longjmp(err.jump, 1);
  const size_t w = cinfo.output_width, h = cinfo.output_height;
  // Greyscale also gets three bytes per pixel, although libjpeg writes one, so that the row can be
  // expanded in place.
  const size_t bpp = cinfo.output_components == 4 ? 4 : 3;
  rgb = AllocArray<uint8_t>(doc, w * h * bpp);
  if (!rgb) {
    rc = kErrAlloc;
    std::longjmp(err.jump, 1);
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* row = rgb + size_t(cinfo.output_scanline) * w * bpp;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) std::longjmp(err.jump, 1);
    if (space == JCS_GRAYSCALE) {
      // Runs from right to left because source and destination share the row. Going the other way,
      // pixel 1 would write bytes 3 to 5 and destroy the grey value of pixel 3 before it was read.
      for (size_t x = w; x-- > 0;) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = row[x];
    } else if (space == JCS_CMYK) {
      for (size_t x = 0; x < w; ++x) {
        uint8_t* p = row + 4 * x;
        int c = p[0], m = p[1], y = p[2], k = p[3];
        // Files with the Adobe marker store CMYK inverted, so 255 means no ink: c = 255 and k =
        // 128 give red 128. Without the marker, c = 0 and k = 127 give the same 128.
        if (cinfo.saw_Adobe_marker) {
          p[0] = uint8_t(c * k / 255);
          p[1] = uint8_t(m * k / 255);
          p[2] = uint8_t(y * k / 255);
        } else {
          p[0] = uint8_t((255 - c) * (255 - k) / 255);
          p[1] = uint8_t((255 - m) * (255 - k) / 255);
          p[2] = uint8_t((255 - y) * (255 - k) / 255);
        }
        // The black component has been used, and its slot becomes the alpha that the packing loop
        // reads from p[3].
        p[3] = 255;
      }
    }
  }
  argb = AllocArray<uint32_t>(doc, w * h);
  if (!argb) {
    rc = kErrAlloc;
    std::longjmp(err.jump, 1);
  }
  for (size_t i = 0; i < w * h; ++i) {
    const uint8_t* p = rgb + i * bpp;
    argb[i] = bpp == 4 ? PackArgb(p[3], p[0], p[1], p[2]) : PackArgb(255, p[0], p[1], p[2]);
  }
  // The end of the stream is optional: the pixels are complete already.
  if (!setjmp(err.jump)) jpeg_finish_decompress(&cinfo);
  // Reached whether finishing succeeded or jumped to the second setjmp. Without that second target
  // an error in the trailer would enter the first handler, which releases the finished pixels.
  jpeg_destroy_decompress(&cinfo);
  uint8_t* r = rgb;
  Release(r);
  // Two resource ids lead here, so a file with both keeps the thumbnail decoded last.
  Release(doc->thumbnailPixels);
  doc->thumbnailPixels = argb;
  doc->thumbnailPixelWidth = int32_t(w);
  doc->thumbnailPixelHeight = int32_t(h);
  return kOk;
}

int ReadThumbnail(Document* doc) {
  // The fields come in file order and take 28 bytes; the picture data begins directly after them.
  doc->thumbnailFormat = ReadI32(doc);
  doc->thumbnailWidth = ReadI32(doc);
  doc->thumbnailHeight = ReadI32(doc);
  doc->thumbnailWidthBytes = ReadI32(doc);
  doc->thumbnailTotalSize = ReadI32(doc);
  doc->thumbnailCompressedSize = ReadI32(doc);
  doc->thumbnailBitsPerPixel = ReadU16(doc);
  doc->thumbnailPlanes = ReadU16(doc);
  doc->hasThumbnail = 1;
  // Format 0 keeps the described sizes but decodes no pixels, and the load goes on.
  if (doc->thumbnailFormat == 0) return kOk;
  int32_t size = doc->thumbnailCompressedSize;
  // A negative or oversized length falls back to the rest of the resource. A picture that still
  // fails to decode returns an error, which ends the whole load and not just this resource.
  if (size < 0 || size > Remaining(doc)) size = Remaining(doc);
  uint8_t* data = AllocArray<uint8_t>(doc, size_t(size));
  if (!data) return kErrAlloc;
  ReadBytes(doc, data, size);
  int rc = size > 0 ? DecodeJpeg(doc, data, size) : kErrThumbnail;
  Release(data);
  return rc;
}

int ReadResource(Document* doc, int id) {
  // Runs inside the block opened by ReadImageResources, so a case may stop early and reads cannot
  // run into the next resource. Ids without a case are passed over.
  switch (id) {
    case 1005:
      // The value is 16.16 fixed point: 0x00480000 is 4718592, and divided by 65536 that is 72.
      doc->horizontalResolution = float(ReadI32(doc) / 65536.0);
      doc->horizontalResolutionUnit = ReadU16(doc);
      doc->widthUnit = ReadU16(doc);
      doc->verticalResolution = float(ReadI32(doc) / 65536.0);
      doc->verticalResolutionUnit = ReadU16(doc);
      doc->heightUnit = ReadU16(doc);
      doc->hasResolutionInfo = 1;
      return kOk;
    case 1006:
      return ReadAlphaNames(doc);
    case 1007:
      doc->displayColor = ReadColor(doc);
      doc->displayOpacity = ReadU16(doc);
      doc->displayKind = ReadU8(doc);
      doc->hasDisplayInfo = 1;
      return kOk;
    case 1008: {
      int len = ReadU8(doc);
      std::memset(doc->caption, 0, sizeof doc->caption);
      ReadBytes(doc, doc->caption, len);
      return kOk;
    }
    case 1024:
      doc->targetLayerIndex = ReadU16(doc);
      return kOk;
    case 1026: {
      int32_t count = Remaining(doc) / 2;
      Release(doc->groupIds);
      // The count stays 0 until the new array is filled, so an allocation failure leaves no count
      // for a released array.
      doc->groupCount = 0;
      doc->groupIds = AllocArray<uint16_t>(doc, size_t(count));
      if (!doc->groupIds) return kErrAlloc;
      for (int32_t i = 0; i < count; ++i) doc->groupIds[i] = ReadU16(doc);
      doc->groupCount = count;
      doc->hasGroupInfo = 1;
      return kOk;
    }
    case 1033:
    case 1036:
      return ReadThumbnail(doc);
    case 1034:
      doc->rightsFlag = ReadU8(doc);
      return kOk;
    case 1037:
      doc->globalAngle = ReadI32(doc);
      return kOk;
    case 1042:
      doc->effectsVisible = ReadU8(doc);
      return kOk;
    case 1045:
      return ReadAlphaUnicodeNames(doc);
    case 1046:
      doc->indexedColorCount = ReadU16(doc);
      doc->hasIndexedColorCount = 1;
      return kOk;
    case 1047:
      doc->transparentIndex = ReadU16(doc);
      doc->hasTransparentIndex = 1;
      return kOk;
    case 1049:
      doc->globalAltitude = ReadI32(doc);
      return kOk;
    case 1053: {
      if (int rc = EnsureAlphaChannels(doc, Remaining(doc) / 4)) return rc;
      // The loop follows the channel count, which an earlier resource may have set, so it can
      // differ from the number of identifiers in this block.
      for (int i = 0; i < doc->alphaChannelCount; ++i) doc->alphaChannels[i].identifier = ReadI32(doc);
      doc->hasAlphaInfo = 1;
      return kOk;
    }
    case 1057: {
      doc->version = ReadI32(doc);
      doc->hasRealMergedData = ReadBool(doc);
      if (int rc = ReadUnicode(doc, &doc->writerNameLength, &doc->writerName)) return rc;
      if (int rc = ReadUnicode(doc, &doc->readerNameLength, &doc->readerName)) return rc;
      doc->fileVersion = ReadI32(doc);
      doc->hasVersionInfo = 1;
      return kOk;
    }
    default:
      return kOk;
  }
}

int ReadImageResources(Document* doc) {
  // Set before the length test so that a file without these resources, or with an empty section,
  // still has both defaults.
  doc->globalAngle = 30;
  doc->globalAltitude = 30;
  int32_t length = ReadI32(doc);
  if (length <= 0) return kOk;
  Block section = BeginBlock(doc, length);
  int rc = kOk;
  while (rc == kOk && Remaining(doc) > 0) {
    if (ReadU32(doc) != Key("8BIM")) {
      rc = kErrResource;
      break;
    }
    int id = ReadU16(doc);
    int nameLength = ReadU8(doc);
    // The name and its length byte together fill an even number of bytes: length 3 skips 3 for a
    // total of 4, while length 4 skips 5 for a total of 6. An empty name still skips one byte.
    Skip(doc, (nameLength & 1) ? nameLength : nameLength + 1);
    int64_t dataLength = ReadU32(doc);
    // Data is padded to an even size, so 5 becomes 6. In 64 bits the largest 32-bit length can be
    // rounded up without wrapping to 0.
    dataLength += dataLength & 1;
    Block block = BeginBlock(doc, dataLength);
    // An empty resource is not dispatched, so it neither sets a presence flag nor replaces earlier
    // values with zeros.
    if (dataLength != 0) rc = ReadResource(doc, id);
    EndBlock(doc, block);
  }
  EndBlock(doc, section);
  return rc;
}

}  // namespace

// ---- Entry points ----

int ReadSections(Document* doc) {
  if (!doc) return kErrNoOutput;
  if (doc->fileSize <= 0) return kErrShort;
  // The sections follow one another in the file, so each reader has to leave the cursor at the
  // start of the next. sectionState advances only after success and so names the failed section on
  // an error; once all are read, another call returns kOk at once.
  for (;;) {
    int rc = kOk;
    switch (doc->sectionState) {
      case 0:
        rc = ReadHeader(doc);
        break;
      case 1:
        rc = ReadColorModeData(doc);
        break;
      case 2:
        rc = ReadImageResources(doc);
        break;
      case 3:
        rc = ReadLayerAndMaskInfo(doc);
        break;
      case 4:
        rc = ReadCompositeImage(doc);
        break;
      default:
        return kOk;
    }
    if (rc != kOk) return rc;
    ++doc->sectionState;
  }
}

namespace {

Document* NewDocument(const LoadLimits* limits, int64_t fileBytes) {
  // Zeroed memory makes each pointer null and each count 0, which lets FreeDocument take a
  // document abandoned at any stage.
  Document* doc = static_cast<Document*>(std::calloc(1, sizeof(Document)));
  if (doc == nullptr) return nullptr;
  const LoadLimits given = limits ? *limits : LoadLimits{};
  // kFileBudget asks for a budget derived from the source size; other values are used as given,
  // with 0 meaning no cap.
  doc->allocationLimit =
      given.maxAllocation == kFileBudget ? LimitsForFileSize(fileBytes).maxAllocation : given.maxAllocation;
  doc->sideLimit = given.maxSide > 0 ? given.maxSide : 0;
  return doc;
}

int Finish(Document* doc, Document** out) {
  // Takes over the document: on failure it is freed here and the caller gets null.
  int rc = ReadSections(doc);
  if (rc != kOk) {
    FreeDocument(doc);
    *out = nullptr;
    return rc;
  }
  // Parsing is complete, so the source is let go: the file is closed and the pointer to the
  // caller's memory is dropped.
  CloseFile(doc);
  doc->memory = nullptr;
  *out = doc;
  return kOk;
}

}  // namespace

bool SidesFit(const Document* doc, int64_t width, int64_t height) {
  return doc->sideLimit <= 0 || (width <= doc->sideLimit && height <= doc->sideLimit);
}

LoadLimits LimitsForFileSize(int64_t fileBytes) {
  // RLE packs at most 64:1 and a channel byte becomes at most four bytes of pixels; ZIP can
  // pack more, which the floor covers for the sizes a game uses.
  constexpr uint64_t kFloor = uint64_t(64) << 20;
  constexpr uint64_t kPerFileByte = 256;
  const uint64_t bytes = fileBytes > 0 ? uint64_t(fileBytes) : 0;
  const uint64_t cap = uint64_t(SIZE_MAX) / 2;
  // A 1 MiB file gets 64 + 256 = 320 MiB. The comparison divides first, so a huge size saturates
  // at the cap instead of overflowing in the multiplication.
  uint64_t budget = bytes > (cap - kFloor) / kPerFileByte ? cap : kFloor + bytes * kPerFileByte;
  return LoadLimits{size_t(budget)};
}

int OpenDocument(const char* path, Document** out, const LoadLimits* limits) {
  if (!out) return kErrNoOutput;
  *out = nullptr;
  if (!path) return kErrOpen;
  // The size is not known until the file is open, so a file-based budget is computed from 0 here
  // and replaced further down.
  Document* doc = NewDocument(limits, 0);
  if (!doc) return kErrAlloc;
  doc->path = path;
  doc->file = std::fopen(path, "rb");
  if (!doc->file) {
    FreeDocument(doc);
    return kErrOpen;
  }
  long size = -1;
  if (std::fseek(doc->file, 0, SEEK_END) == 0) size = std::ftell(doc->file);
  std::fseek(doc->file, 0, SEEK_SET);
  // The cursor counts in 32-bit signed offsets, so larger files are refused. A failed seek or tell
  // leaves size at -1 and ends here too.
  if (size <= 0 || size > INT32_MAX) {
    FreeDocument(doc);
    return kErrShort;
  }
  doc->fileSize = int32_t(size);
  doc->limit = doc->fileSize;
  doc->sectionState = 0;
  if (!limits || limits->maxAllocation == kFileBudget) doc->allocationLimit = LimitsForFileSize(size).maxAllocation;
  return Finish(doc, out);
}

int LoadDocument(Document** out, const char* path) { return OpenDocument(path, out); }

int LoadDocumentFromMemory(Document** out, const void* data, size_t size, const LoadLimits* limits) {
  if (!out) return kErrNoOutput;
  *out = nullptr;
  // Null data is an open error only with a nonzero size; null with size 0 is reported as too short
  // by the next test.
  if (!data && size != 0) return kErrOpen;
  if (size == 0 || size > size_t(INT32_MAX)) return kErrShort;
  Document* doc = NewDocument(limits, int64_t(size));
  if (!doc) return kErrAlloc;
  doc->memory = static_cast<const uint8_t*>(data);
  doc->fileSize = int32_t(size);
  doc->limit = doc->fileSize;
  return Finish(doc, out);
}

int FreeDocument(Document* doc) {
  // Also used for half-built documents from failed loads, so arrays are walked only if they exist,
  // and the records' own buffers are released before the array that holds them.
  if (!doc) return kErrNoOutput;
  Release(doc->palette);
  doc->paletteCount = 0;
  if (doc->alphaChannels) {
    for (int i = 0; i < doc->alphaChannelCount; ++i) {
      Release(doc->alphaChannels[i].pixels);
      Release(doc->alphaChannels[i].unicodeName);
    }
    Release(doc->alphaChannels);
  }
  doc->alphaChannelCount = 0;
  Release(doc->groupIds);
  Release(doc->thumbnailPixels);
  Release(doc->writerName);
  Release(doc->readerName);
  if (doc->layers) {
    for (int i = 0; i < doc->layerCount; ++i) FreeLayerRecord(&doc->layers[i]);
    Release(doc->layers);
  }
  doc->layerCount = 0;
  Release(doc->inputBuffer);
  doc->inputCapacity = 0;
  if (doc->patterns) {
    // Entries past the count are zero-filled or hold what a failed pattern left.
    for (int i = 0; i < doc->patternCapacity; ++i) {
      Release(doc->patterns[i].name);
      Release(doc->patterns[i].pixels);
    }
    Release(doc->patterns);
  }
  doc->patternCount = doc->patternCapacity = 0;
  Release(doc->compositePixels);
  Release(doc->decodeBuffer);
  doc->decodeCapacity = 0;
  CloseFile(doc);
  // The document itself came from calloc, not from Alloc, so it goes back to the C library.
  std::free(doc);
  return kOk;
}

}  // namespace psd
