// Layer and mask information: layer records, channel image data (raw, PackBits, ZIP,
// ZIP with prediction), conversion to ARGB, group links and the global layer mask.
#include "corvex/psd/Psd.h"

#include <climits>
#include <cstring>

#include <zlib.h>

namespace psd {
namespace {

// Floors for the two shared buffers passed to Reserve, so a run of small layers does not cause a
// string of tiny reallocations.
constexpr int32_t kMinDecodeBuffer = 12288;
constexpr int32_t kMinInputBuffer = 4096;
constexpr int32_t kInitialInfoCapacity = 20;

// Clamps a difference of two 32-bit coordinates, which can need 33 bits: right 2147483647 and left
// -1 give 2147483648, stored as INT32_MAX instead of wrapping to a negative size.
int32_t Saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

// Values that hold until the record overrides them. ReadLayerRecord calls this first; the mask
// colour and the disabled flag set here survive when the mask block is shorter than 18 bytes.
void SetLayerDefaults(LayerRecord* l) {
  l->opacity = 255;
  l->visible = 1;
  l->maskDefaultColor = 255;
  l->maskDisabled = 1;
  l->fillOpacity = 255;
  l->blendClippedElements = 1;
  l->transparencyShapes = 1;
  l->dividerBlendMode = kBlendPassThrough;
}

// Grows a buffer to hold at least `needed` bytes: doubling, with a minimum.
bool Reserve(Document* doc, uint8_t** buffer, int32_t* capacity, int64_t needed, int32_t minimum) {
  // An existing buffer that is large enough is kept along with its old bytes, so callers must
  // overwrite or zero whatever they read back.
  if (needed <= *capacity && *buffer) return true;
  // With a capacity of 12288, a need of 20000 gives 24576 and a need of 30000 gives exactly 30000.
  // If doubling passes INT32_MAX, the size falls back to the bare need.
  int64_t size = int64_t(*capacity) * 2;
  if (size < needed) size = needed;
  if (size < minimum) size = minimum;
  if (size > INT32_MAX) size = needed;
  // The old block goes before the new one is allocated, so both never exist together and the
  // contents are lost. Capacity drops to 0 first, so a failed call does not leave a size that
  // promises storage.
  Release(*buffer);
  *capacity = 0;
  if (size > INT32_MAX) return false;
  *buffer = AllocArray<uint8_t>(doc, size_t(size));
  if (!*buffer) return false;
  *capacity = int32_t(size);
  return true;
}

// Plane bytes for a rectangle at the document depth; 0 for an empty rectangle.
int64_t PlaneBytes(int depth, int32_t width, int32_t height) {
  // Inverted rectangles have negative sides and count as empty here. Depth 1 packs eight pixels to
  // a byte and pads each row: width 10 takes 2 bytes per row. Depths other than 1 and 16 count one
  // byte per sample.
  if (width <= 0 || height <= 0) return 0;
  if (depth == 1) return int64_t(height) * ((int64_t(width) + 7) / 8);
  if (depth == 16) return 2 * int64_t(width) * height;
  return int64_t(width) * height;
}

namespace {

// Exact copies and fills of at most 128 bytes, inline: PackBits packets are short and many.
inline void CopyShort(uint8_t* to, const uint8_t* from, size_t n) {
  // The last copy is aligned to the end and may overlap the one before it: n = 20 copies bytes
  // 0-15, then 4-19. This avoids a byte loop for the tail without touching anything past n. The
  // two ranges must not overlap each other.
  if (n >= 16) {
    for (size_t i = 0; i + 16 <= n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

inline void FillShort(uint8_t* to, uint8_t value, size_t n) {
  uint8_t run[16];
  std::memset(run, value, 16);
  if (n >= 16) {
    for (size_t i = 0; i + 16 <= n; i += 16) std::memcpy(to + i, run, 16);
    std::memcpy(to + n - 16, run, 16);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = value;
  }
}

}  // namespace

// Input starts with one big-endian 16-bit byte count per row, followed by the packets of all rows.
// Output runs on without aligning rows, and the return value is the number of bytes written, which
// the caller uses to zero the rest of the slot.
int32_t DecodeRle(const uint8_t* input, int32_t inputSize, int32_t rowCount, uint8_t* output, int32_t outputSize) {
  if (rowCount <= 0 || inputSize <= 0) return 0;
  int64_t countBytes = int64_t(rowCount) * 2;
  int64_t pos = countBytes;
  int64_t out = 0;
  // Rows whose count lies past the input have no bytes either.
  int64_t rows = rowCount;
  if (rows > inputSize / 2) rows = inputSize / 2;
  // A packet that starts at or before these marks fits whole on both sides: no clipping.
  const int64_t inputSafe = int64_t(inputSize) - 130;
  // The longest packet is one header byte plus 128 literals, and no packet writes more than 128
  // bytes. For buffers smaller than these margins the marks are negative, so every packet takes
  // the clipped path below.
  const int64_t outputSafe = int64_t(outputSize) - 128;
  for (int64_t r = 0; r < rows && pos < inputSize && out < outputSize; ++r) {
    int32_t count = (input[2 * r] << 8) | input[2 * r + 1];
    const int64_t end = pos + count;
    while (pos < end) {
      if (pos <= inputSafe && out <= outputSafe) {
        // Header 2 copies the next 3 bytes; header 254 repeats the next byte 257 - 254 = 3 times;
        // header 128 does nothing and consumes only itself.
        const int h = input[pos++];
        if (h < 128) {
          CopyShort(output + out, input + pos, size_t(h) + 1);
          out += h + 1;
          pos += h + 1;
        } else if (h > 128) {
          FillShort(output + out, input[pos++], size_t(257 - h));
          out += 257 - h;
        }
        continue;
      }
      // Near either end the same packets are decoded with clipping. Leaving this loop also ends
      // the row loop, since its condition tests the same two limits.
      if (pos >= inputSize || out >= outputSize) break;
      int h = input[pos++];
      if (h < 128) {
        int64_t n = h + 1;
        if (n > inputSize - pos) n = inputSize - pos;
        // Only the copy is cut to the room left in the output; pos still advances over all the
        // literals present in the input.
        int64_t copy = n < outputSize - out ? n : outputSize - out;
        std::memcpy(output + out, input + pos, size_t(copy));
        out += copy;
        pos += n;
      } else if (h > 128) {
        if (pos >= inputSize) break;
        int64_t n = 257 - h;
        if (n > outputSize - out) n = outputSize - out;
        std::memset(output + out, input[pos++], size_t(n));
        out += n;
      }
    }
  }
  return int32_t(out);
}

// Succeeds when the stream ends or when the output is full, whichever comes first. A stream that
// ends early leaves the tail of the output untouched, so the caller zeroes it beforehand.
int Inflate(const uint8_t* input, int32_t inputSize, uint8_t* output, int32_t outputSize) {
  if (outputSize <= 0) return kOk;
  z_stream zs;
  // Zeroed allocator fields make zlib use its default allocation functions, and inflateInit also
  // looks at the input fields.
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit(&zs) != Z_OK) return kErrZip;
  zs.next_in = const_cast<Bytef*>(input);
  zs.avail_in = uInt(inputSize > 0 ? inputSize : 0);
  zs.next_out = output;
  zs.avail_out = uInt(outputSize);
  int rc = kErrZip;
  for (;;) {
    int z = inflate(&zs, Z_PARTIAL_FLUSH);
    // A full output counts as success even if the stream holds more data, because the plane
    // already has all its bytes.
    if (z == Z_STREAM_END || zs.avail_out == 0) {
      rc = kOk;
      break;
    }
    // Truncated input ends here: once zlib can make no progress it returns Z_BUF_ERROR, so the
    // loop cannot spin.
    if (z != Z_OK) break;
  }
  inflateEnd(&zs);
  return rc;
}

// Inflates, then undoes horizontal differencing in place. Each row restarts from its own first
// sample, which is stored as is; rowWidth counts samples, not bytes.
int InflatePredicted(const uint8_t* input, int32_t inputSize, uint8_t* output, int32_t outputSize, int32_t rowWidth,
                     int depth) {
  if (int rc = Inflate(input, inputSize, output, outputSize)) return rc;
  if (rowWidth <= 0 || outputSize <= 0) return kOk;
  if (depth == 16) {
    int64_t rowBytes = int64_t(rowWidth) * 2;
    for (int64_t row = 0; row < outputSize; row += rowBytes) {
      int64_t end = row + rowBytes < outputSize ? row + rowBytes : outputSize;
      for (int64_t i = row + 2; i + 1 < end; i += 2) {
        unsigned prev = (output[i - 2] << 8) | output[i - 1];
        // Samples are big-endian and the sum wraps at 16 bits. Bytes 01 FF 00 02 hold 511 and the
        // difference 2; the sum 513 is written back as 02 01 and becomes the base for the next
        // sample.
        unsigned cur = ((output[i] << 8) | output[i + 1]) + prev;
        output[i] = uint8_t(cur >> 8);
        output[i + 1] = uint8_t(cur);
      }
    }
  } else {
    for (int64_t row = 0; row < outputSize; row += rowWidth) {
      int64_t end = row + rowWidth < outputSize ? row + rowWidth : outputSize;
      // The sum wraps at 8 bits: 250 followed by a difference of 10 becomes 4. Going left to right
      // matters, as each step needs the finished value before it.
      for (int64_t i = row + 1; i < end; ++i) output[i] = uint8_t(output[i] + output[i - 1]);
    }
  }
  return kOk;
}

// The position in the table is the returned mode, so "mul " gives 3 and reordering the entries
// would change stored results.
int32_t ReadBlendModeKey(Document* doc) {
  static const char* const kKeys[24] = {"norm", "diss", "dark", "mul ", "idiv", "lbrn", "lite", "scrn",
                                        "div ", "lddg", "over", "sLit", "hLit", "vLit", "lLit", "pLit",
                                        "hMix", "diff", "smud", "hue ", "sat ", "colr", "lum ", "pass"};
  uint8_t k[4];
  ReadBytes(doc, k, 4);
  // Some writers put the key's bytes in reverse order ("mron", " lum"); such a key is read
  // as the one it reverses to.
  const uint8_t reversed[4] = {k[3], k[2], k[1], k[0]};
  // Entry 0 is not compared, because "norm" and unknown keys both end in the fallback below.
  for (int i = 1; i < 24; ++i)
    if (std::memcmp(k, kKeys[i], 4) == 0 || std::memcmp(reversed, kKeys[i], 4) == 0) return i;
  return kBlendNormal;
}

// Takes ownership of record in every case: it is either stored in the layer or freed here on
// failure, so the caller must not free it after an error.
int AddInfoRecord(Document* doc, LayerRecord* layer, int32_t kind, void* record) {
  if (layer->infoCount >= layer->infoCapacity) {
    // Capacity goes 20, 40, 80 and so on. Both new arrays are obtained before the old ones are
    // released, so a failed growth leaves the layer's list intact.
    int64_t cap = layer->infoCapacity ? int64_t(layer->infoCapacity) * 2 : kInitialInfoCapacity;
    int32_t* kinds = cap <= INT32_MAX ? AllocArray<int32_t>(doc, size_t(cap)) : nullptr;
    void** records = kinds ? AllocArray<void*>(doc, size_t(cap)) : nullptr;
    // records is also null when kinds could not be allocated, so this one test covers both
    // failures and the overflow of cap.
    if (!records) {
      Release(kinds);
      FreeInfoRecord(kind, record);
      return kErrAlloc;
    }
    if (layer->infoCount > 0) {
      std::memcpy(kinds, layer->infoKinds, sizeof(int32_t) * size_t(layer->infoCount));
      std::memcpy(records, layer->infoRecords, sizeof(void*) * size_t(layer->infoCount));
    }
    Release(layer->infoKinds);
    Release(layer->infoRecords);
    layer->infoKinds = kinds;
    layer->infoRecords = records;
    layer->infoCapacity = int32_t(cap);
  }
  layer->infoKinds[layer->infoCount] = kind;
  layer->infoRecords[layer->infoCount] = record;
  ++layer->infoCount;
  return kOk;
}

void FreeLayerRecord(LayerRecord* layer) {
  // The records go first, since freeing each one needs its kind from the parallel array released
  // just below.
  for (int i = 0; i < layer->infoCount; ++i) FreeInfoRecord(layer->infoKinds[i], layer->infoRecords[i]);
  layer->infoCount = layer->infoCapacity = 0;
  Release(layer->infoKinds);
  Release(layer->infoRecords);
  Release(layer->channels);
  layer->channelCount = 0;
  Release(layer->unicodeName);
  Release(layer->pixels);
  Release(layer->maskPixels);
  Release(layer->sourceBlack);
  Release(layer->sourceWhite);
  Release(layer->destinationBlack);
  Release(layer->destinationWhite);
}

namespace {

// Per-mode loops over planes whose samples lie Step bytes apart (16-bit samples give their
// high byte). An absent alpha reads a single 255 with a stride of 0, so no loop tests for it.
template <size_t Step, size_t AlphaStep>
void GrayPixels(const uint8_t* g, const uint8_t* a, uint32_t* out, size_t n) {
  // Multiplying by 0x010101 repeats the grey byte in red, green and blue: 0x80 becomes 0x808080.
  for (size_t i = 0; i < n; ++i) out[i] = (uint32_t(a[i * AlphaStep]) << 24) + uint32_t(g[i * Step]) * 0x010101u;
}

template <size_t Step, size_t AlphaStep>
void RgbPixels(const uint8_t* const* p, const uint8_t* a, uint32_t* out, size_t n) {
  const uint8_t *r = p[0], *g = p[1], *b = p[2];
  for (size_t i = 0; i < n; ++i)
    out[i] = uint32_t(a[i * AlphaStep]) << 24 | uint32_t(r[i * Step]) << 16 | uint32_t(g[i * Step]) << 8 | b[i * Step];
}

// Samples are stored inverted, 255 meaning no ink, hence the subtraction. The alpha stride is a
// run-time argument here, as the colour conversion outweighs its cost.
template <int Step>
void CmykPixels(const uint8_t* const* p, const uint8_t* a, size_t as, uint32_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i)
    out[i] =
        CmykToArgb(a[i * as], 255 - p[0][i * Step], 255 - p[1][i * Step], 255 - p[2][i * Step], 255 - p[3][i * Step]);
}

template <int Step>
void LabPixels(const uint8_t* const* p, const uint8_t* a, size_t as, uint32_t* out, size_t n) {
  // Each pixel costs three powers; large planes remember every (L, a, b) they met.
  constexpr size_t kMemo = 100 * 256 * 256;
  // Small planes of under 65536 pixels skip the table, which takes about 26 MB. If calloc fails,
  // memo is null and each pixel is converted directly, with no error to report.
  uint32_t* memo = n >= (size_t(1) << 16) ? static_cast<uint32_t*>(std::calloc(kMemo, sizeof(uint32_t))) : nullptr;
  for (size_t i = 0; i < n; ++i) {
    // Lightness lands in 0-99, since (255 * 100) >> 8 is 99; that bound keeps the memo index below
    // kMemo. The other two samples are centred on 128.
    const int l = (p[0][i * Step] * 100) >> 8, la = p[1][i * Step], lb = p[2][i * Step];
    if (!memo) {
      out[i] = LabToArgb(a[i * as], l, la - 128, lb - 128);
      continue;
    }
    uint32_t& rgb = memo[(size_t(l) * 256 + size_t(la)) * 256 + size_t(lb)];
    if (rgb == 0) rgb = LabToArgb(255, l, la - 128, lb - 128);  // never 0: alpha is set
    // The memo holds colours computed with alpha 255, so pixels that differ only in alpha share an
    // entry and get their own alpha here.
    out[i] = uint32_t(a[i * as]) << 24 | (rgb & 0xFFFFFFu);
  }
  std::free(memo);
}

}  // namespace

// Turns separate planes into one ARGB value per pixel. Mode and depth pairs that are not handled
// return without writing to out, and the planes a mode reads must be non-null.
void ConvertPlanes(const ConvertInput& in, uint32_t* out, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const size_t n = size_t(width) * size_t(height);
  const bool wide = in.depth == 16;
  const uint8_t* const* p = in.planes;
  static const uint8_t kOpaque = 255;
  const uint8_t* alpha = in.alpha ? in.alpha : &kOpaque;
  // Stride 0 makes every pixel read the single opaque byte when there is no alpha plane.
  const size_t as = in.alpha ? (wide ? 2 : 1) : 0;
  switch (in.mode) {
    case kModeBitmap:
      if (in.depth != 1) return;
      {
        const size_t rowBytes = (size_t(width) + 7) / 8;
        for (int32_t y = 0; y < height; ++y) {
          const uint8_t* row = p[0] + size_t(y) * rowBytes;
          uint32_t* o = out + size_t(y) * size_t(width);
          // The leftmost pixel is the highest bit, and a set bit is black. Pixel x = 10 comes from
          // byte 1, shifted right by 5.
          for (int32_t x = 0; x < width; ++x) o[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFF000000u : 0xFFFFFFFFu;
        }
      }
      return;
    case kModeGrayscale:
    case kModeDuotone:
      if (in.depth == 1) return;
      // The conditional picks a template instance once per plane, so the strides are constants
      // inside the loop.
      if (wide) in.alpha ? GrayPixels<2, 2>(p[0], alpha, out, n) : GrayPixels<2, 0>(p[0], alpha, out, n);
      else in.alpha ? GrayPixels<1, 1>(p[0], alpha, out, n) : GrayPixels<1, 0>(p[0], alpha, out, n);
      return;
    case kModeIndexed: {
      if (in.depth != 8 || !in.palette) return;
      // Every index through one table: out-of-range and transparent entries are white, clear.
      uint32_t table[256];
      for (int g = 0; g < 256; ++g)
        table[g] = (g < in.colors && g != in.transparentIndex) ? in.palette[g] : 0x00FFFFFFu;
      for (size_t i = 0; i < n; ++i) out[i] = table[p[0][i]];
      return;
    }
    case kModeRgb:
      if (in.depth == 1) return;
      if (wide) in.alpha ? RgbPixels<2, 2>(p, alpha, out, n) : RgbPixels<2, 0>(p, alpha, out, n);
      else in.alpha ? RgbPixels<1, 1>(p, alpha, out, n) : RgbPixels<1, 0>(p, alpha, out, n);
      return;
    case kModeCmyk:
      if (in.depth == 1) return;
      if (wide) CmykPixels<2>(p, alpha, as, out, n);
      else CmykPixels<1>(p, alpha, as, out, n);
      return;
    case kModeMultichannel:
      if (in.depth != 8) return;
      {
        const uint8_t* black = in.black ? in.black : &kOpaque;
        const size_t bs = in.black ? 1 : 0;  // no plane: 255 - 255 = no black
        for (size_t i = 0; i < n; ++i)
          out[i] = CmykToArgb(255, 255 - p[0][i], 255 - p[1][i], 255 - p[2][i], 255 - black[i * bs]);
      }
      return;
    case kModeLab:
      if (in.depth == 1) return;
      if (wide) LabPixels<2>(p, alpha, as, out, n);
      else LabPixels<1>(p, alpha, as, out, n);
      return;
    default:
      return;
  }
}

// Fills only what the document itself knows; planes, alpha and black stay null for the caller to
// set.
ConvertInput DocumentConvertInput(const Document* doc) {
  ConvertInput in;
  std::memset(&in, 0, sizeof in);
  in.mode = doc->colorMode;
  in.depth = doc->depth;
  in.palette = doc->palette;
  in.colors = doc->hasIndexedColorCount ? doc->indexedColorCount : doc->paletteCount;
  // The declared colour count may exceed the entries the palette has, and the conversion table
  // must not read past them. The index -1 below matches no entry.
  if (in.colors > doc->paletteCount) in.colors = doc->paletteCount;
  in.transparentIndex = doc->hasTransparentIndex ? doc->transparentIndex : -1;
  return in;
}

// Reads every channel of one layer into equal slots of the shared buffer, then builds the layer's
// pixels and mask from them. The stream must stand at this layer's first channel, so layers have
// to be read in record order.
int ReadChannelImageData(Document* doc, LayerRecord* layer) {
  const int depth = doc->depth;
  const int64_t P = PlaneBytes(depth, layer->width, layer->height);
  int64_t M = 0;
  if (depth != 1 && layer->maskWidth > 0 && layer->maskHeight > 0)
    M = int64_t(layer->maskWidth) * layer->maskHeight * (depth == 16 ? 2 : 1);
  // A slot must hold either kind of plane. An 8-bit layer of 100 x 50 with a 40 x 200 mask has P =
  // 5000, M = 8000 and S = 8000.
  const int64_t S = P > M ? P : M;
  const int count = layer->channelCount > 0 ? layer->channelCount : 0;
  if (S <= 0) {
    // With nothing to decode, the channel bytes are still passed over so that the next layer
    // starts at its own data.
    for (int i = 0; i < count; ++i) Skip(doc, layer->channels[i].length);
    return kOk;
  }
  // One slot per channel plus one that stays zero for channels the layer lacks.
  if (S > INT32_MAX) return kErrAlloc;
  // With S = 8000 and 4 channels this is 40000 bytes, the last 8000 being the zero slot.
  const int64_t needed = S * (count + 1);
  if (needed > INT32_MAX) return kErrAlloc;
  doc->planeSize = int32_t(P);
  doc->slotStride = int32_t(S);
  if (!Reserve(doc, &doc->decodeBuffer, &doc->decodeCapacity, needed, kMinDecodeBuffer)) return kErrAlloc;
  // The buffer is shared by every layer: each slot is zeroed only where its decoder writes
  // nothing, and the spare slot is zeroed whole.
  uint8_t* const zeroSlot = doc->decodeBuffer + int64_t(count) * S;
  std::memset(zeroSlot, 0, size_t(S));

  for (int i = 0; i < count; ++i) {
    const ChannelInfo& ch = layer->channels[i];
    uint8_t* slot = doc->decodeBuffer + int64_t(i) * S;
    // Too short to hold even the two-byte compression code; the slot is zeroed because it may
    // still carry an earlier layer's bytes.
    if (ch.length < 2) {
      std::memset(slot, 0, size_t(S));
      Skip(doc, ch.length);
      continue;
    }
    int code = ReadU16(doc);
    const int64_t n = int64_t(ch.length) - 2;
    if (n <= 0) {
      std::memset(slot, 0, size_t(S));
      continue;
    }
    // Tested before Reserve, so a length beyond the available data fails without a large
    // allocation.
    if (n > Remaining(doc)) return kErrShort;
    if (!Reserve(doc, &doc->inputBuffer, &doc->inputCapacity, n, kMinInputBuffer)) return kErrAlloc;
    ReadBytes(doc, doc->inputBuffer, int32_t(n));
    const bool mask = ch.id == -2;
    // A mask channel on a layer with no mask area gets out = 0, so nothing is decoded and its slot
    // ends up all zeros.
    const int32_t out = int32_t(mask ? M : P);
    const int32_t rows = mask ? layer->maskHeight : layer->height;
    int64_t written = 0;  // the decoder's bytes from the slot's start; zeros follow them
    int rc = kOk;
    switch (code) {
      case 0:
        written = n < out ? n : out;
        std::memcpy(slot, doc->inputBuffer, size_t(written));
        break;
      case 1:
        written = DecodeRle(doc->inputBuffer, int32_t(n), rows, slot, out);
        break;
      case 2:
      case 3:
        // Prediction runs over the whole plane, zeros past the inflated bytes included.
        std::memset(slot, 0, size_t(S));
        written = S;
        rc = code == 2 ? Inflate(doc->inputBuffer, int32_t(n), slot, out)
                       : InflatePredicted(doc->inputBuffer, int32_t(n), slot, out,
                                          mask ? layer->maskWidth : layer->width, depth);
        break;
      default:
        rc = kErrCompression;
        break;
    }
    if (rc) return rc;
    // If the decoder filled 300 bytes of an 8000-byte slot, the other 7700 are cleared here.
    if (written < S) std::memset(slot + written, 0, size_t(S - written));
  }

  const uint8_t* zero = zeroSlot;
  // When two channels share an id the last one wins, as the loop does not stop at a match. The
  // mask lookup further down takes the first.
  auto find = [&](int id) -> const uint8_t* {
    const uint8_t* found = nullptr;
    for (int i = 0; i < count; ++i)
      if (layer->channels[i].id == id) found = doc->decodeBuffer + int64_t(i) * S;
    return found;
  };
  if (P > 0) {
    layer->pixels = AllocArray<uint32_t>(doc, size_t(layer->width) * size_t(layer->height));
    if (!layer->pixels) return kErrAlloc;
    ConvertInput in = DocumentConvertInput(doc);
    // Channel ids 0 to 3 become the colour planes. Missing ones read the zero slot, so the
    // converters need no null tests; a missing alpha stays null and means opaque.
    for (int c = 0; c < 4; ++c) {
      in.planes[c] = find(c);
      if (!in.planes[c]) in.planes[c] = zero;
    }
    in.alpha = find(-1);
    // Multichannel layers take black from the transparency channel and stay opaque.
    if (doc->colorMode == kModeMultichannel) {
      in.black = in.alpha;
      in.alpha = nullptr;
    }
    ConvertPlanes(in, layer->pixels, layer->width, layer->height);
  }
  if (M > 0) {
    const uint8_t* maskSlot = nullptr;
    for (int i = 0; i < count && !maskSlot; ++i)
      if (layer->channels[i].id == -2) maskSlot = doc->decodeBuffer + int64_t(i) * S;
    if (maskSlot) {
      const size_t n = size_t(layer->maskWidth) * size_t(layer->maskHeight);
      layer->maskPixels = AllocArray<uint8_t>(doc, n);
      if (!layer->maskPixels) return kErrAlloc;
      const int step = depth == 16 ? 2 : 1;
      // Only the high byte of a 16-bit mask sample is kept, the first of the two: AB CD becomes
      // AB.
      for (size_t j = 0; j < n; ++j) layer->maskPixels[j] = maskSlot[j * step];
    }
  }
  return kOk;
}

namespace {

// Fields are read strictly in stream order. On an error the arrays allocated so far stay in the
// record, where FreeLayerRecord finds them.
int ReadLayerRecord(Document* doc, LayerRecord* l) {
  SetLayerDefaults(l);
  l->top = ReadI32(doc);
  l->left = ReadI32(doc);
  l->bottom = ReadI32(doc);
  l->right = ReadI32(doc);
  l->width = Saturate(int64_t(l->right) - l->left);
  l->height = Saturate(int64_t(l->bottom) - l->top);
  if (!SidesFit(doc, l->width, l->height)) return kErrSize;
  int count = ReadI16(doc);
  // Each channel entry takes 6 bytes; entries past the block cannot exist.
  if (count > Remaining(doc) / 6) count = Remaining(doc) / 6;
  // A negative count means no channels.
  if (count < 0) count = 0;
  if (int rc = AllocList(doc, count, &l->channels, &l->channelCount)) return rc;
  for (int i = 0; i < count; ++i) {
    l->channels[i].id = ReadI16(doc);
    l->channels[i].length = ReadU32(doc);
  }
  if (ReadU32(doc) != Key("8BIM")) return kErrBlendSignature;
  l->blendMode = ReadBlendModeKey(doc);
  l->opacity = ReadU8(doc);
  l->clipping = ReadU8(doc) != 0;
  int flags = ReadU8(doc);
  l->transparencyProtected = flags & 1;
  l->visible = !(flags & 2);
  l->obsolete = (flags >> 2) & 1;
  // Bit 4 counts only when bit 3 is set: flags 0x18 give 1, while 0x10 gives 0.
  l->pixelDataIrrelevant = (flags & 8) ? (flags >> 4) & 1 : 0;
  ReadU8(doc);  // filler
  // This block bounds the mask, blending ranges, name and tagged records below; the loop over the
  // tagged records runs until it is used up.
  Block extra = BeginBlock(doc, ReadU32(doc));

  // Layer mask: the first rectangle, replaced by the real user mask when the block is
  // long enough to hold it. Longer blocks (mask parameters) are skipped.
  Block mask = BeginBlock(doc, ReadU32(doc));
  const int32_t maskLength = mask.end - mask.start;
  // 18 bytes are four coordinates, a colour and a flag byte. The second set needs 18 more, and
  // there the flags come before the colour and the rectangle.
  if (maskLength >= 18) {
    l->maskTop = ReadI32(doc);
    l->maskLeft = ReadI32(doc);
    l->maskBottom = ReadI32(doc);
    l->maskRight = ReadI32(doc);
    l->maskDefaultColor = ReadU8(doc);
    int mflags = ReadU8(doc);
    if (maskLength >= 36) {
      mflags = ReadU8(doc);
      l->maskDefaultColor = ReadU8(doc);
      l->maskTop = ReadI32(doc);
      l->maskLeft = ReadI32(doc);
      l->maskBottom = ReadI32(doc);
      l->maskRight = ReadI32(doc);
    }
    l->maskRelative = mflags & 1;
    l->maskDisabled = (mflags >> 1) & 1;
    l->maskInvert = (mflags >> 2) & 1;
    l->maskWidth = Saturate(int64_t(l->maskRight) - l->maskLeft);
    l->maskHeight = Saturate(int64_t(l->maskBottom) - l->maskTop);
    if (!SidesFit(doc, l->maskWidth, l->maskHeight)) return kErrSize;
  }
  EndBlock(doc, mask);

  // Blending ranges: empty is valid; otherwise the grey pair and 8 bytes per channel.
  uint32_t rangeLength = ReadU32(doc);
  if (rangeLength % 8 != 0) return kErrBlendRanges;
  Block ranges = BeginBlock(doc, rangeLength);
  if (rangeLength > 0) {
    for (auto& g : l->greyBlendRanges) g = ReadU16(doc);
    // The grey pair takes the first 8 bytes: a length of 40 leaves 32, which is 4 channel entries.
    int64_t entries = (int64_t(rangeLength) - 8) / 8;
    if (entries > Remaining(doc) / 8) entries = Remaining(doc) / 8;
    if (entries > 0) {
      l->sourceBlack = AllocArray<uint16_t>(doc, size_t(entries));
      l->sourceWhite = AllocArray<uint16_t>(doc, size_t(entries));
      l->destinationBlack = AllocArray<uint16_t>(doc, size_t(entries));
      l->destinationWhite = AllocArray<uint16_t>(doc, size_t(entries));
      // Whichever of the four succeeded is already owned by the layer, so returning here loses
      // nothing. The count is set only once all four exist.
      if (!l->sourceBlack || !l->sourceWhite || !l->destinationBlack || !l->destinationWhite) return kErrAlloc;
      l->blendRangeCount = int32_t(entries);
      for (int64_t i = 0; i < entries; ++i) {
        l->sourceBlack[i] = ReadU16(doc);
        l->sourceWhite[i] = ReadU16(doc);
        l->destinationBlack[i] = ReadU16(doc);
        l->destinationWhite[i] = ReadU16(doc);
      }
    }
  }
  EndBlock(doc, ranges);

  // Name: length byte, name and padding fill a multiple of 4 bytes.
  int nameLength = ReadU8(doc);
  // A length of 5 reads 7 more bytes, 8 with the length byte; a length of 0 reads 3. At most 255
  // bytes go into the name, padding included.
  ReadBytes(doc, l->name, ((nameLength + 4) & ~3) - 1);

  while (Remaining(doc) > 0) {
    if (ReadU32(doc) != Key("8BIM")) return kErrInfoSignature;
    uint32_t key = ReadU32(doc);
    int64_t length = ReadU32(doc);
    // Odd lengths are followed by a pad byte: 13 becomes 14.
    length += length & 1;
    Block block = BeginBlock(doc, length);
    // The handler gets the block's actual extent, not the declared length, and EndBlock then
    // passes whatever it left unread.
    int rc = ReadAdditionalInfo(doc, l, key, block.end - block.start);
    if (rc) return rc;
    EndBlock(doc, block);
  }
  EndBlock(doc, extra);
  return kOk;
}

// Walks from the last layer to the first, because a folder has a higher index than its members.
// With a section end at 0, a normal layer at 1 and a folder at 2, layer 1 gets the folder and
// index 0 closes it. The links point into doc->layers and hold only while that array lives.
void LinkGroups(Document* doc) {
  LayerRecord* folder = nullptr;
  for (int i = doc->layerCount - 1; i >= 0; --i) {
    LayerRecord* l = &doc->layers[i];
    if (l->type == kLayerFolder) folder = l;
    else if (l->type == kLayerSectionEnd) folder = nullptr;
    else if (l->type == kLayerNormal) l->group = folder;
  }
}

// Capacities are reset with the buffers so that the next Reserve starts from nothing.
void ReleaseSharedBuffers(Document* doc) {
  Release(doc->decodeBuffer);
  doc->decodeCapacity = 0;
  Release(doc->inputBuffer);
  doc->inputCapacity = 0;
}

}  // namespace

int ReadLayerInfo(Document* doc) {
  int64_t length = ReadI32(doc);
  if (length <= 0) return kOk;
  length += length & 1;
  Block info = BeginBlock(doc, length);
  // A later call replaces the layers of an earlier one, as happens when an "Lr16" block follows
  // the ordinary layer info. An empty block returns above and keeps them.
  if (doc->layers) {
    for (int i = 0; i < doc->layerCount; ++i) FreeLayerRecord(&doc->layers[i]);
    Release(doc->layers);
  }
  doc->layerCount = 0;
  int count = ReadI16(doc);
  // Only the magnitude is used: -3 means three layers. -32768 becomes 32768 and is cut to 32767 on
  // the next line.
  if (count < 0) count = -count;
  if (count > INT16_MAX) count = INT16_MAX;
  // A record takes at least 34 bytes of the block; records past its end cannot exist.
  if (count > Remaining(doc) / 34) count = Remaining(doc) / 34;
  if (int rc = AllocList(doc, count, &doc->layers, &doc->layerCount)) return rc;
  // Two passes are needed because all records precede all channel data, and the second relies on
  // the lengths and sizes read in the first.
  for (int i = 0; i < count; ++i)
    if (int rc = ReadLayerRecord(doc, &doc->layers[i])) return rc;
  for (int i = 0; i < count; ++i)
    if (int rc = ReadChannelImageData(doc, &doc->layers[i])) return rc;
  EndBlock(doc, info);
  LinkGroups(doc);
  return kOk;
}

int ReadGlobalLayerMask(Document* doc) {
  int64_t length = ReadU32(doc);
  Block block = BeginBlock(doc, length);
  // A zero length leaves the document's global mask fields as they were.
  if (length != 0) {
    doc->globalMaskColor = ReadColor(doc);
    doc->globalMaskOpacity = ReadU16(doc);
    doc->globalMaskKind = ReadU8(doc);
  }
  EndBlock(doc, block);
  return kOk;
}

int ReadLayerAndMaskInfo(Document* doc) {
  int32_t length = ReadI32(doc);
  if (length <= 0) return kOk;
  Block section = BeginBlock(doc, length);
  int rc = ReadLayerInfo(doc);
  // Released before rc is tested, so a failed read does not keep the decode buffers alive.
  ReleaseSharedBuffers(doc);
  if (rc) return rc;
  // Some writers end the section after the layer info, without the global mask field.
  if (Remaining(doc) >= 4) rc = ReadGlobalLayerMask(doc);
  // A block header alone is 12 bytes, so 12 or fewer cannot carry any content and are treated as
  // the section's tail.
  while (rc == kOk && Remaining(doc) > 12) {
    // A foreign signature ends the loop without an error, and EndBlock still moves to the end of
    // the section.
    if (ReadU32(doc) != Key("8BIM")) break;
    uint32_t key = ReadU32(doc);
    if (key == Key("Lr16")) {
      // The length field is left unread here because ReadLayerInfo reads it itself. The loop
      // condition checks rc after the continue.
      rc = ReadLayerInfo(doc);
      ReleaseSharedBuffers(doc);
      continue;
    }
    int64_t blockLength = ReadU32(doc);
    Block block = BeginBlock(doc, blockLength);
    if ((key == Key("Patt") || key == Key("Pat2")) && blockLength >= 4) {
      while (rc == kOk && Remaining(doc) >= 4) rc = ReadPattern(doc);
    }
    // Blocks with other keys are passed over here unread.
    EndBlock(doc, block);
  }
  if (rc) return rc;
  EndBlock(doc, section);
  return kOk;
}

}  // namespace psd
