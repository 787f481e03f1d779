// Layer and mask information: layer records, channel image data (raw, PackBits, ZIP,
// ZIP with prediction), conversion to ARGB, group links and the global layer mask.
#include "files/psd/Psd.h"

#include <climits>
#include <cstring>

#include <zlib.h>

namespace psd {
namespace {

// The smallest sizes Reserve allocates for the two shared buffers. A run of small layers then
// reuses one allocation instead of growing it a few bytes at a time.
constexpr int32_t kMinDecodeBuffer = 12288;
constexpr int32_t kMinInputBuffer = 4096;
constexpr int32_t kInitialInfoCapacity = 20;

// Rectangle sides are subtracted in 64 bits and clamped here, because both coordinates come from
// the file: right 2147483647 and left -1 differ by 2147483648, which gives INT32_MAX instead of
// wrapping to a negative width.
int32_t Saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

// Values a layer keeps when optional parts of its record are missing. ReadLayerRecord calls this
// first and overwrites what it finds; a mask block shorter than 18 bytes, for instance, leaves the
// mask disabled with default color 255.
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
  // The old bytes are lost whenever the buffer grows, so callers fill it after the call. From a
  // capacity of 12288, a need of 13000 doubles to 24576, while a need of 30000 gets exactly 30000.
  if (needed <= *capacity && *buffer) return true;
  int64_t size = int64_t(*capacity) * 2;
  if (size < needed) size = needed;
  if (size < minimum) size = minimum;
  // Doubling can pass the 32-bit limit while the request itself still fits, so the exact size is
  // tried before giving up.
  if (size > INT32_MAX) size = needed;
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
  if (width <= 0 || height <= 0) return 0;
  // One-bit rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes, so 10 x 3
  // pixels take 6. The same rectangle takes 60 bytes at depth 16 and 30 at other depths.
  if (depth == 1) return int64_t(height) * ((int64_t(width) + 7) / 8);
  if (depth == 16) return 2 * int64_t(width) * height;
  return int64_t(width) * height;
}

// The input starts with a table of big-endian 16-bit counts, one per row, and the packed rows
// follow it. Rows unpack one after another with no gap between them. Input that ends early just
// stops the decoding, so the rest of the output keeps what the caller put there;
// ReadChannelImageData passes zeroed memory.
void DecodeRle(const uint8_t* input, int32_t inputSize, int32_t rowCount, uint8_t* output,
               int32_t outputSize) {
  if (rowCount <= 0 || inputSize <= 0) return;
  int64_t countBytes = int64_t(rowCount) * 2;
  int64_t pos = countBytes;
  int64_t out = 0;
  // Rows whose count lies past the input have no bytes either.
  int64_t rows = rowCount;
  if (rows > inputSize / 2) rows = inputSize / 2;
  for (int64_t r = 0; r < rows && pos < inputSize && out < outputSize; ++r) {
    int32_t count = (input[2 * r] << 8) | input[2 * r + 1];
    int64_t start = pos;
    // The count measures packed input, not pixels. It is tested between packets, so a packet that
    // reaches past its row's count is still finished and the next row starts behind it.
    while (pos - start < count && pos < inputSize && out < outputSize) {
      int h = input[pos++];
      if (h < 128) {
        // A header below 128 announces h + 1 literal bytes: 2 is followed by three. The copy is
        // cut to the room left in the output, yet pos moves over the whole run.
        int64_t n = h + 1;
        if (n > inputSize - pos) n = inputSize - pos;
        int64_t copy = n < outputSize - out ? n : outputSize - out;
        std::memcpy(output + out, input + pos, size_t(copy));
        out += copy;
        pos += n;
      } else if (h > 128) {
        if (pos >= inputSize) break;
        // Above 128 one byte is repeated 257 - h times: 254 gives three copies. The header 128
        // matches neither branch and is passed over.
        int64_t n = 257 - h;
        if (n > outputSize - out) n = outputSize - out;
        std::memset(output + out, input[pos++], size_t(n));
        out += n;
      }
    }
  }
}

// Unpacks one zlib stream into a buffer of known size. A full buffer and the end of the stream
// both count as success, so surplus data is ignored and a short stream leaves the tail of the
// output untouched. Data that is damaged or breaks off before either point gives kErrZip.
int Inflate(const uint8_t* input, int32_t inputSize, uint8_t* output, int32_t outputSize) {
  if (outputSize <= 0) return kOk;
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit(&zs) != Z_OK) return kErrZip;
  zs.next_in = const_cast<Bytef*>(input);
  zs.avail_in = uInt(inputSize > 0 ? inputSize : 0);
  zs.next_out = output;
  zs.avail_out = uInt(outputSize);
  int rc = kErrZip;
  for (;;) {
    int z = inflate(&zs, Z_PARTIAL_FLUSH);
    if (z == Z_STREAM_END || zs.avail_out == 0) {
      rc = kOk;
      break;
    }
    // Once the input is used up, zlib reports Z_BUF_ERROR because it can make no progress. That
    // ends the loop here instead of letting it spin.
    if (z != Z_OK) break;
  }
  inflateEnd(&zs);
  return rc;
}

// Prediction stores a sample as its difference from the left neighbour, so a running sum along the
// row restores it. The first sample of a row stands as it is, which is why the sums restart at
// each row.
int InflatePredicted(const uint8_t* input, int32_t inputSize, uint8_t* output, int32_t outputSize,
                     int32_t rowWidth, int depth) {
  if (int rc = Inflate(input, inputSize, output, outputSize)) return rc;
  if (rowWidth <= 0 || outputSize <= 0) return kOk;
  if (depth == 16) {
    int64_t rowBytes = int64_t(rowWidth) * 2;
    for (int64_t row = 0; row < outputSize; row += rowBytes) {
      int64_t end = row + rowBytes < outputSize ? row + rowBytes : outputSize;
      for (int64_t i = row + 2; i + 1 < end; i += 2) {
        unsigned prev = (output[i - 2] << 8) | output[i - 1];
        // Samples are big-endian and the carry must cross both bytes: after 01 F0, a difference of
        // 00 20 gives 0x0210, stored as 02 10.
        unsigned cur = ((output[i] << 8) | output[i + 1]) + prev;
        output[i] = uint8_t(cur >> 8);
        output[i + 1] = uint8_t(cur);
      }
    }
  } else {
    for (int64_t row = 0; row < outputSize; row += rowWidth) {
      int64_t end = row + rowWidth < outputSize ? row + rowWidth : outputSize;
      // Sums wrap modulo 256: stored bytes 10, 5, 255 become 10, 15, 14.
      for (int64_t i = row + 1; i < end; ++i) output[i] = uint8_t(output[i] + output[i - 1]);
    }
  }
  return kOk;
}

int32_t ReadBlendModeKey(Document* doc) {
  // The position in this table is the value returned, so the order of the keys must follow the
  // blend mode constants.
  static const char* const kKeys[24] = {
      "norm", "diss", "dark", "mul ", "idiv", "lbrn", "lite", "scrn", "div ", "lddg", "over", "sLit",
      "hLit", "vLit", "lLit", "pLit", "hMix", "diff", "smud", "hue ", "sat ", "colr", "lum ", "pass"};
  uint8_t k[4];
  ReadBytes(doc, k, 4);
  // The search starts at 1 because "norm" and a key missing from the table both end in
  // kBlendNormal.
  for (int i = 1; i < 24; ++i)
    if (std::memcmp(k, kKeys[i], 4) == 0) return i;
  return kBlendNormal;
}

// Takes over the record in both outcomes: the layer keeps it until FreeLayerRecord, or it is freed
// here when the lists cannot grow. The two lists run in parallel, one index giving a record's kind
// and its pointer.
int AddInfoRecord(Document* doc, LayerRecord* layer, int32_t kind, void* record) {
  if (layer->infoCount >= layer->infoCapacity) {
    int64_t cap = layer->infoCapacity ? int64_t(layer->infoCapacity) * 2 : kInitialInfoCapacity;
    int32_t* kinds = cap <= INT32_MAX ? AllocArray<int32_t>(doc, size_t(cap)) : nullptr;
    // Both new arrays exist before the layer is touched, so a failed allocation leaves its old
    // lists and count as they were.
    void** records = kinds ? AllocArray<void*>(doc, size_t(cap)) : nullptr;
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
  // This loop comes first because it needs both lists, which are released below. The kind tells
  // FreeInfoRecord how to free the record.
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

// Turns separate planes into 0xAARRGGBB pixels. A mode and depth that do not go together return
// with the output unwritten.
void ConvertPlanes(const ConvertInput& in, uint32_t* out, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const size_t n = size_t(width) * size_t(height);
  // Distance in bytes between samples. Sixteen-bit samples are big-endian, so i * s picks the high
  // byte and the low one is dropped: 0x80FF reads as 0x80.
  const int s = in.depth == 16 ? 2 : 1;
  const uint8_t* const* p = in.planes;
  auto alphaAt = [&](size_t i) { return in.alpha ? in.alpha[i * s] : 255; };
  switch (in.mode) {
    case kModeBitmap:
      if (in.depth != 1) return;
      {
        const size_t rowBytes = (size_t(width) + 7) / 8;
        for (int32_t y = 0; y < height; ++y)
          for (int32_t x = 0; x < width; ++x) {
            uint8_t byte = p[0][size_t(y) * rowBytes + size_t(x) / 8];
            // The leftmost pixel is the highest bit: x = 10 lies in byte 1 of its row and is
            // shifted down by 7 - 2 = 5. A set bit is black.
            bool set = (byte >> (7 - (x & 7))) & 1;
            out[size_t(y) * size_t(width) + size_t(x)] = set ? 0xFF000000u : 0xFFFFFFFFu;
          }
      }
      return;
    case kModeGrayscale:
    case kModeDuotone:
      if (in.depth == 1) return;
      for (size_t i = 0; i < n; ++i) {
        uint32_t g = p[0][i * s];
        // The multiplication copies the grey into all three colors: 0x80 becomes 0x808080.
        out[i] = (uint32_t(alphaAt(i)) << 24) + g * 0x010101u;
      }
      return;
    case kModeIndexed: {
      if (in.depth != 8 || !in.palette) return;
      for (size_t i = 0; i < n; ++i) {
        int g = p[0][i];
        bool transparent = g == in.transparentIndex;
        // An index beyond the palette gives transparent white, the same as the transparent index.
        out[i] = (g < in.colors && !transparent) ? in.palette[g] : 0x00FFFFFFu;
      }
      return;
    }
    case kModeRgb:
      if (in.depth == 1) return;
      if (s == 1) {  // the common case, kept simple enough to vectorise
        const uint8_t *r = p[0], *g = p[1], *b = p[2], *a = in.alpha;
        if (a) {
          for (size_t i = 0; i < n; ++i)
            out[i] = uint32_t(a[i]) << 24 | uint32_t(r[i]) << 16 | uint32_t(g[i]) << 8 | b[i];
        } else {
          for (size_t i = 0; i < n; ++i) out[i] = 0xFF000000u | uint32_t(r[i]) << 16 | uint32_t(g[i]) << 8 | b[i];
        }
        return;
      }
      for (size_t i = 0; i < n; ++i)
        out[i] = PackArgb(alphaAt(i), p[0][i * s], p[1][i * s], p[2][i * s]);
      return;
    case kModeCmyk:
      if (in.depth == 1) return;
      // The planes hold inverted ink, 255 for none, so each value is flipped before the
      // conversion.
      for (size_t i = 0; i < n; ++i)
        out[i] = CmykToArgb(alphaAt(i), 255 - p[0][i * s], 255 - p[1][i * s], 255 - p[2][i * s],
                            255 - p[3][i * s]);
      return;
    case kModeMultichannel:
      if (in.depth != 8) return;
      for (size_t i = 0; i < n; ++i) {
        int k = in.black ? 255 - in.black[i] : 0;
        out[i] = CmykToArgb(255, 255 - p[0][i], 255 - p[1][i], 255 - p[2][i], k);
      }
      return;
    case kModeLab: {
      if (in.depth == 1) return;
      // Each pixel costs three powers; large planes remember every (L, a, b) they met.
      constexpr size_t kMemo = 100 * 256 * 256;
      // The table takes 100 * 256 * 256 entries of four bytes, about 26 MB, so it is only tried
      // from 65536 pixels up. If calloc fails, every pixel is converted directly.
      uint32_t* memo = n >= (size_t(1) << 16) ? static_cast<uint32_t*>(std::calloc(kMemo, sizeof(uint32_t))) : nullptr;
      for (size_t i = 0; i < n; ++i) {
        // l stays in 0..99, since 255 * 100 >> 8 is 99, and so fits the memo's 100 steps. a and b
        // are stored with 128 as zero.
        const int l = (p[0][i * s] * 100) >> 8, a = p[1][i * s], b = p[2][i * s];
        if (!memo) {
          out[i] = LabToArgb(alphaAt(i), l, a - 128, b - 128);
          continue;
        }
        uint32_t& rgb = memo[(size_t(l) * 256 + size_t(a)) * 256 + size_t(b)];
        if (rgb == 0) rgb = LabToArgb(255, l, a - 128, b - 128);  // never 0: alpha is set
        // The memo key leaves alpha out, so entries are made opaque and the pixel's own alpha is
        // put in here.
        out[i] = uint32_t(alphaAt(i)) << 24 | (rgb & 0xFFFFFFu);
      }
      std::free(memo);
      return;
    }
    default:
      return;
  }
}

ConvertInput DocumentConvertInput(const Document* doc) {
  ConvertInput in;
  // Clearing leaves the planes, alpha and black null; the caller points them at its own buffers.
  std::memset(&in, 0, sizeof in);
  in.mode = doc->colorMode;
  in.depth = doc->depth;
  in.palette = doc->palette;
  in.colors = doc->hasIndexedColorCount ? doc->indexedColorCount : doc->paletteCount;
  // The color count is stored apart from the palette; this limit keeps lookups in ConvertPlanes
  // within the entries present.
  if (in.colors > doc->paletteCount) in.colors = doc->paletteCount;
  in.transparentIndex = doc->hasTransparentIndex ? doc->transparentIndex : -1;
  return in;
}

// Decodes the channels of one layer into equal slots of the shared buffer, then builds the layer's
// pixels and mask from them. It relies on the sizes and channel list from ReadLayerRecord, and has
// to be called in layer order because the data follows that order in the stream.
int ReadChannelImageData(Document* doc, LayerRecord* layer) {
  const int depth = doc->depth;
  const int64_t P = PlaneBytes(depth, layer->width, layer->height);
  int64_t M = 0;
  if (depth != 1 && layer->maskWidth > 0 && layer->maskHeight > 0)
    M = int64_t(layer->maskWidth) * layer->maskHeight * (depth == 16 ? 2 : 1);
  // A slot must hold either kind of plane. At 8 bits, a 100 x 50 layer with a 120 x 60 mask has P
  // = 5000 and M = 7200, so S = 7200, and four channels need 5 * 7200 = 36000 bytes.
  const int64_t S = P > M ? P : M;
  const int count = layer->channelCount > 0 ? layer->channelCount : 0;
  if (S <= 0) {
    // Nothing is decoded, but the data still lies in the stream; skipping it puts the next layer's
    // channels in place.
    for (int i = 0; i < count; ++i) Skip(doc, layer->channels[i].length);
    return kOk;
  }
  // One slot per channel plus one that stays zero for channels the layer lacks.
  if (S > INT32_MAX) return kErrAlloc;
  const int64_t needed = S * (count + 1);
  if (needed > INT32_MAX) return kErrAlloc;
  doc->planeSize = int32_t(P);
  doc->slotStride = int32_t(S);
  if (!Reserve(doc, &doc->decodeBuffer, &doc->decodeCapacity, needed, kMinDecodeBuffer))
    return kErrAlloc;
  // The buffer may still hold the previous layer, and a decoder may stop short of its slot's end,
  // so everything is cleared, the extra slot included.
  std::memset(doc->decodeBuffer, 0, size_t(needed));

  for (int i = 0; i < count; ++i) {
    const ChannelInfo& ch = layer->channels[i];
    if (ch.length < 2) {
      Skip(doc, ch.length);
      continue;
    }
    int code = ReadU16(doc);
    // The channel length includes the two-byte compression code just read.
    const int64_t n = int64_t(ch.length) - 2;
    if (n <= 0) continue;
    if (n > Remaining(doc)) return kErrShort;
    if (!Reserve(doc, &doc->inputBuffer, &doc->inputCapacity, n, kMinInputBuffer)) return kErrAlloc;
    // Taking all n bytes at once leaves the stream at the next channel, however many of them the
    // decoder uses.
    ReadBytes(doc, doc->inputBuffer, int32_t(n));
    uint8_t* slot = doc->decodeBuffer + int64_t(i) * S;
    // Channel -2 is the user mask, which has its own rectangle and so its own size and row count.
    const bool mask = ch.id == -2;
    const int32_t out = int32_t(mask ? M : P);
    const int32_t rows = mask ? layer->maskHeight : layer->height;
    int rc = kOk;
    switch (code) {
      case 0:
        std::memcpy(slot, doc->inputBuffer, size_t(n < out ? n : out));
        break;
      case 1:
        DecodeRle(doc->inputBuffer, int32_t(n), rows, slot, out);
        break;
      case 2:
        rc = Inflate(doc->inputBuffer, int32_t(n), slot, out);
        break;
      case 3:
        rc = InflatePredicted(doc->inputBuffer, int32_t(n), slot, out,
                              mask ? layer->maskWidth : layer->width, depth);
        break;
      default:
        rc = kErrCompression;
        break;
    }
    if (rc) return rc;
  }

  const uint8_t* zero = doc->decodeBuffer + int64_t(count) * S;
  auto find = [&](int id) -> const uint8_t* {
    const uint8_t* found = nullptr;
    // When an id is repeated, the last channel with it is taken.
    for (int i = 0; i < count; ++i)
      if (layer->channels[i].id == id) found = doc->decodeBuffer + int64_t(i) * S;
    return found;
  };
  if (P > 0) {
    layer->pixels = AllocArray<uint32_t>(doc, size_t(layer->width) * size_t(layer->height));
    if (!layer->pixels) return kErrAlloc;
    ConvertInput in = DocumentConvertInput(doc);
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
      // The mask keeps one byte per pixel; at 16 bits that is the high byte.
      for (size_t j = 0; j < n; ++j) layer->maskPixels[j] = maskSlot[j * step];
    }
  }
  return kOk;
}

namespace {

// Fills one layer from its record. No pixels are read here: the channel lengths are kept for
// ReadChannelImageData, which runs after all the records.
int ReadLayerRecord(Document* doc, LayerRecord* l) {
  SetLayerDefaults(l);
  l->top = ReadI32(doc);
  l->left = ReadI32(doc);
  l->bottom = ReadI32(doc);
  l->right = ReadI32(doc);
  l->width = Saturate(int64_t(l->right) - l->left);
  l->height = Saturate(int64_t(l->bottom) - l->top);
  int count = ReadI16(doc);
  // Each channel entry takes 6 bytes; entries past the block cannot exist.
  if (count > Remaining(doc) / 6) count = Remaining(doc) / 6;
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
  // Bit 4 counts only when bit 3 is set: flags 0x18 give 1, 0x10 give 0.
  l->pixelDataIrrelevant = (flags & 8) ? (flags >> 4) & 1 : 0;
  ReadU8(doc);  // filler
  Block extra = BeginBlock(doc, ReadU32(doc));

  // Layer mask: the first rectangle, replaced by the real user mask when the block is
  // long enough to hold it. Longer blocks (mask parameters) are skipped.
  Block mask = BeginBlock(doc, ReadU32(doc));
  const int32_t maskLength = mask.end - mask.start;
  // A rectangle, a color and a flags byte make 16 + 1 + 1 = 18 bytes. The second set, flags first,
  // takes another 18, hence the test for 36.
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
  }
  EndBlock(doc, mask);

  // Blending ranges: empty is valid; otherwise the grey pair and 8 bytes per channel.
  uint32_t rangeLength = ReadU32(doc);
  if (rangeLength % 8 != 0) return kErrBlendRanges;
  Block ranges = BeginBlock(doc, rangeLength);
  if (rangeLength > 0) {
    for (auto& g : l->greyBlendRanges) g = ReadU16(doc);
    // The grey pair uses the first 8 bytes: a length of 40 leaves (40 - 8) / 8 = 4 entries.
    int64_t entries = (int64_t(rangeLength) - 8) / 8;
    if (entries > Remaining(doc) / 8) entries = Remaining(doc) / 8;
    if (entries > 0) {
      l->sourceBlack = AllocArray<uint16_t>(doc, size_t(entries));
      l->sourceWhite = AllocArray<uint16_t>(doc, size_t(entries));
      l->destinationBlack = AllocArray<uint16_t>(doc, size_t(entries));
      l->destinationWhite = AllocArray<uint16_t>(doc, size_t(entries));
      if (!l->sourceBlack || !l->sourceWhite || !l->destinationBlack || !l->destinationWhite)
        return kErrAlloc;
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
  // A 5-byte name fills 8 bytes with its length byte, so 7 are read here; an empty name still has
  // 3 bytes of padding.
  ReadBytes(doc, l->name, ((nameLength + 4) & ~3) - 1);

  while (Remaining(doc) > 0) {
    if (ReadU32(doc) != Key("8BIM")) return kErrInfoSignature;
    uint32_t key = ReadU32(doc);
    int64_t length = ReadU32(doc);
    // Block data is padded to an even size: a length of 7 occupies 8 bytes.
    length += length & 1;
    Block block = BeginBlock(doc, length);
    int rc = ReadAdditionalInfo(doc, l, key, block.end - block.start);
    if (rc) return rc;
    EndBlock(doc, block);
  }
  EndBlock(doc, extra);
  return kOk;
}

// Walking down from the last index meets a folder before the layers it holds and the section end
// after them. The group pointers point into doc->layers and are valid only as long as that array.
void LinkGroups(Document* doc) {
  LayerRecord* folder = nullptr;
  for (int i = doc->layerCount - 1; i >= 0; --i) {
    LayerRecord* l = &doc->layers[i];
    if (l->type == kLayerFolder)
      folder = l;
    else if (l->type == kLayerSectionEnd)
      folder = nullptr;
    else if (l->type == kLayerNormal)
      l->group = folder;
  }
}

// The layers of one ReadLayerInfo call share these buffers. The capacities go back to 0 with them,
// so that the next Reserve allocates again.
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
  // An "Lr16" block leads here a second time, and its layers then replace the earlier ones.
  if (doc->layers) {
    for (int i = 0; i < doc->layerCount; ++i) FreeLayerRecord(&doc->layers[i]);
    Release(doc->layers);
  }
  doc->layerCount = 0;
  int count = ReadI16(doc);
  // A negative count marks the first alpha channel as the merged image's transparency; the number
  // of layers is its absolute value, so -5 means five.
  if (count < 0) count = -count;
  if (count > INT16_MAX) count = INT16_MAX;
  // A record takes at least 34 bytes of the block; records past its end cannot exist.
  if (count > Remaining(doc) / 34) count = Remaining(doc) / 34;
  if (int rc = AllocList(doc, count, &doc->layers, &doc->layerCount)) return rc;
  // Two loops, because in the stream all the records come before the first channel data.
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
  // An empty block leaves the document's global mask fields as they were.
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
  // Released before rc is examined, so a failed read gives the buffers back too.
  ReleaseSharedBuffers(doc);
  if (rc) return rc;
  // Some writers end the section after the layer info, without the global mask field.
  if (Remaining(doc) >= 4) rc = ReadGlobalLayerMask(doc);
  // Signature, key and length take 12 bytes; a shorter rest cannot hold a block with content.
  while (rc == kOk && Remaining(doc) > 12) {
    // Without the signature the rest is passed over by the EndBlock below and does not count as an
    // error.
    if (ReadU32(doc) != Key("8BIM")) break;
    uint32_t key = ReadU32(doc);
    if (key == Key("Lr16")) {
      // ReadLayerInfo reads the block's length itself, so no block is opened here.
      rc = ReadLayerInfo(doc);
      ReleaseSharedBuffers(doc);
      continue;
    }
    int64_t blockLength = ReadU32(doc);
    Block block = BeginBlock(doc, blockLength);
    if ((key == Key("Patt") || key == Key("Pat2")) && blockLength >= 4) {
      while (rc == kOk && Remaining(doc) >= 4) rc = ReadPattern(doc);
    }
    EndBlock(doc, block);
  }
  if (rc) return rc;
  EndBlock(doc, section);
  return kOk;
}

}  // namespace psd
