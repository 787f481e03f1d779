// The merged image section, the extra alpha channels, the single layer of a document
// without layers, and the patterns of "Patt"/"Pat2" blocks.
#include "corvex/psd/Psd.h"

#include <climits>
#include <cstring>

namespace psd {
namespace {

constexpr int32_t kMinDecodeBuffer = 12288;
constexpr int32_t kMinInputBuffer = 4096;

bool IsValidMode(int64_t mode) { return mode >= 0 && mode <= 9 && mode != 5 && mode != 6; }

// Alpha plane index after the colour planes, or -1 when the picture is opaque.
int AlphaPlaneFor(int32_t mode, int colorPlanes) {
  // Only an exact plane count selects an alpha plane: RGB with 4 planes gives index 3, while RGB
  // with 3 or 5 planes gives -1.
  switch (mode) {
    case kModeGrayscale:
    case kModeDuotone:
      return colorPlanes == 2 ? 1 : -1;
    case kModeRgb:
    case kModeLab:
      return colorPlanes == 4 ? 3 : -1;
    case kModeCmyk:
      return colorPlanes == 5 ? 4 : -1;
    default:
      return -1;
  }
}

// Runs from ReadCompositeImage after the merged picture is converted, because the layer's pixels
// are copied from compositePixels. The layer covers the whole canvas.
int BuildSingleLayer(Document* doc, int colorPlanes) {
  doc->layers = AllocArray<LayerRecord>(doc, 1);
  if (!doc->layers) return kErrAlloc;
  doc->layerCount = 1;
  LayerRecord* l = &doc->layers[0];
  l->type = kLayerNormal;
  l->bottom = doc->height;
  l->right = doc->width;
  l->width = doc->width;
  l->height = doc->height;
  SetLayerDefaults(l);
  // Limited to INT16_MAX because channelCount and the channel ids are 16-bit. A count of zero or
  // less leaves the layer without channel arrays.
  const int count = colorPlanes > 0 ? (colorPlanes > INT16_MAX ? INT16_MAX : colorPlanes) : 0;
  if (count > 0) {
    l->channels = AllocArray<ChannelInfo>(doc, size_t(count));
    l->sourceBlack = AllocArray<uint16_t>(doc, size_t(count));
    l->sourceWhite = AllocArray<uint16_t>(doc, size_t(count));
    l->destinationBlack = AllocArray<uint16_t>(doc, size_t(count));
    l->destinationWhite = AllocArray<uint16_t>(doc, size_t(count));
    if (!l->channels || !l->sourceBlack || !l->sourceWhite || !l->destinationBlack || !l->destinationWhite)
      return kErrAlloc;
    // Set only once the five arrays exist, so a failed allocation does not leave a count that
    // promises missing arrays.
    l->channelCount = int16_t(count);
    l->blendRangeCount = count;
    for (int i = 0; i < count; ++i) {
      l->channels[i].id = int16_t(i);
      l->sourceWhite[i] = 0xFFFF;
      l->destinationWhite[i] = 0xFFFF;
    }
    // The last plane is alpha in these two layouts and takes id -1, so RGB with 4 planes gets the
    // ids 0, 1, 2, -1.
    if ((doc->colorMode == kModeRgb && count == 4) || (doc->colorMode == kModeCmyk && count == 5))
      l->channels[count - 1].id = -1;
  }
  l->greyBlendRanges[1] = 0xFFFF;
  l->greyBlendRanges[3] = 0xFFFF;
  if (doc->compositePixels && doc->width > 0 && doc->height > 0) {
    const size_t n = size_t(doc->width) * size_t(doc->height);
    l->pixels = AllocArray<uint32_t>(doc, n);
    if (!l->pixels) return kErrAlloc;
    // The layer gets its own copy, so it and the document do not share one pixel buffer.
    std::memcpy(l->pixels, doc->compositePixels, n * sizeof(uint32_t));
  }
  return kOk;
}

}  // namespace

// Decodes every channel into one buffer of consecutive planes, converts the colour planes to ARGB,
// then copies the named alpha channels out. Call it after the layers have been read: layerCount
// decides at the end whether a single layer is built from the result.
int ReadCompositeImage(Document* doc) {
  // Colour planes come first; the named alpha channels (at most channels - 1) follow.
  const int colorPlanes = int(doc->channelCount) - int(doc->alphaChannelCount);
  const int64_t P = PlaneBytes(doc->depth, doc->width, doc->height);
  const int channels = doc->channelCount;
  const int code = ReadU16(doc);
  // One plane per channel plus a zero plane for channels the header does not have.
  if (P > INT32_MAX) return kErrAlloc;
  // P was limited to INT32_MAX just above, so this 64-bit product cannot overflow, and the next
  // test keeps every later cast to int32_t exact.
  const int64_t total = P * channels;
  if (total + P > INT32_MAX) return kErrAlloc;
  doc->planeSize = int32_t(P);
  uint8_t* planes = AllocArray<uint8_t>(doc, size_t(total + P));
  if (!planes) return kErrAlloc;
  uint8_t* input = nullptr;
  int32_t inputSize = 0;
  // Raw data is read straight into the planes; the other codes first need the rest of the document
  // in a separate input buffer.
  if (code != 0) {
    inputSize = Remaining(doc);
    input = AllocArray<uint8_t>(doc, size_t(inputSize));
    if (!input) {
      Release(planes);
      return kErrAlloc;
    }
    ReadBytes(doc, input, inputSize);
  }
  int rc = kOk;
  switch (code) {
    case 0:
      ReadBytes(doc, planes, int32_t(total));
      break;
    case 1: {
      // One row count per row of every channel, then the rows.
      int64_t rows = int64_t(channels) * (doc->height > 0 ? doc->height : 0);
      // The channels form a single stream here, so 3 channels of 100 rows have 300 row counts. The
      // result of DecodeRle is not checked, whereas an inflate error ends the read.
      DecodeRle(input, inputSize, int32_t(rows > INT32_MAX ? INT32_MAX : rows), planes, int32_t(total));
      break;
    }
    case 2:
      rc = Inflate(input, inputSize, planes, int32_t(total));
      break;
    case 3:
      rc = InflatePredicted(input, inputSize, planes, int32_t(total), doc->width, doc->depth);
      break;
    default:
      rc = kErrCompression;
      break;
  }
  Release(input);
  if (rc) {
    Release(planes);
    return rc;
  }

  if (P > 0) {
    const size_t n = size_t(doc->width) * size_t(doc->height);
    doc->compositePixels = AllocArray<uint32_t>(doc, n);
    if (!doc->compositePixels) {
      Release(planes);
      return kErrAlloc;
    }
    // An index past the last channel maps to the zero plane at offset total, so the four plane
    // pointers can be set without regard to how many channels the header has.
    auto plane = [&](int k) { return k < channels ? planes + int64_t(k) * P : planes + total; };
    ConvertInput in = DocumentConvertInput(doc);
    for (int k = 0; k < 4; ++k) in.planes[k] = plane(k);
    int alpha = AlphaPlaneFor(doc->colorMode, colorPlanes);
    in.alpha = alpha >= 0 ? plane(alpha) : nullptr;
    // A multichannel picture with exactly four colour planes hands its fourth plane over as black.
    in.black = (doc->colorMode == kModeMultichannel && colorPlanes == 4) ? plane(3) : nullptr;
    ConvertPlanes(in, doc->compositePixels, doc->width, doc->height);

    // Extra channels are the named alpha channels (8 and 16 bits only).
    if (doc->depth != 1) {
      // Alpha channels are stored with one byte per pixel, so for 16-bit samples only the first
      // byte of each pair is kept.
      const int step = doc->depth == 16 ? 2 : 1;
      for (int k = colorPlanes; k < channels; ++k) {
        int index = k - colorPlanes;
        if (index < 0 || index >= doc->alphaChannelCount || !doc->alphaChannels) continue;
        AlphaChannel& a = doc->alphaChannels[index];
        Release(a.pixels);
        a.pixels = AllocArray<uint8_t>(doc, n);
        if (!a.pixels) {
          Release(planes);
          return kErrAlloc;
        }
        const uint8_t* src = plane(k);
        for (size_t i = 0; i < n; ++i) a.pixels[i] = src[i * step];
      }
    }
  }
  Release(planes);
  // Layers that were read earlier are kept; the merged picture becomes a layer only when there are
  // none.
  if (doc->layerCount != 0) return kOk;
  return BuildSingleLayer(doc, colorPlanes);
}

int ReadPattern(Document* doc) {
  int64_t length = ReadU32(doc);
  // Rounds the length up to a multiple of 4, so 5 becomes 8. The 64-bit type keeps a length near
  // the 32-bit limit from wrapping to a small one.
  length = (length + 3) & ~int64_t(3);
  Block block = BeginBlock(doc, length);
  if (ReadU32(doc) != 1) return kErrPatternVersion;
  if (doc->patternCount >= doc->patternCapacity) {
    // Capacity goes 4, 8, 16 and so on. The records are copied as bytes, so their name and pixel
    // pointers move to the new array and only the old array itself is released.
    int64_t cap = doc->patternCapacity ? int64_t(doc->patternCapacity) * 2 : 4;
    Pattern* grown = cap <= INT32_MAX ? AllocArray<Pattern>(doc, size_t(cap)) : nullptr;
    if (!grown) return kErrAlloc;
    if (doc->patterns) std::memcpy(grown, doc->patterns, sizeof(Pattern) * size_t(doc->patternCapacity));
    Release(doc->patterns);
    doc->patterns = grown;
    doc->patternCapacity = int32_t(cap);
  }
  Pattern* pat = &doc->patterns[doc->patternCount];
  // The slot may hold a name or pixels from a call that failed after filling it, since
  // patternCount only advances on success. This needs slots that were not used yet to hold null
  // pointers.
  Release(pat->name);
  Release(pat->pixels);
  std::memset(pat, 0, sizeof *pat);

  uint32_t mode = ReadU32(doc);
  if (!IsValidMode(mode)) return kErrColorMode;
  pat->colorMode = int32_t(mode);
  pat->height = ReadI16(doc);
  pat->width = ReadI16(doc);
  // Checked before the sides are used for plane sizes and the pixel allocation.
  if (!SidesFit(doc, pat->width, pat->height)) return kErrSize;
  if (int rc = ReadUnicode(doc, &pat->nameLength, &pat->name)) return rc;
  int idLength = ReadU8(doc);
  // The length is one byte, so at most 255 bytes arrive; the memset above leaves what follows them
  // zero.
  ReadBytes(doc, pat->identifier, idLength);

  uint32_t palette[256];
  bool hasPalette = false;
  // The 768 bytes are 256 RGB triples and are read only in this mode. In other modes palette stays
  // uninitialised, which is why hasPalette guards its use below.
  if (mode == kModeIndexed) {
    uint8_t rgb[768];
    ReadBytes(doc, rgb, 768);
    for (int i = 0; i < 256; ++i)
      palette[i] = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    hasPalette = true;
  }

  pat->arrayVersion = ReadI32(doc);
  ReadU32(doc);  // length of the array list
  // The rectangle is only recorded; plane sizes and row counts below come from width and height.
  pat->top = int16_t(ReadI32(doc));
  pat->left = int16_t(ReadI32(doc));
  pat->bottom = int16_t(ReadI32(doc));
  pat->right = int16_t(ReadI32(doc));
  uint32_t channelCount = ReadU32(doc);

  // The largest number of planes kept for the mode, alpha included: 2 for grey, 5 for CMYK, 4 for
  // RGB.
  int factor;
  switch (mode) {
    case kModeBitmap:
    case kModeIndexed:
      factor = 1;
      break;
    case kModeGrayscale:
    case kModeDuotone:
      factor = 2;
      break;
    case kModeCmyk:
      factor = 5;
      break;
    default:
      factor = 4;
      break;
  }
  const int64_t Q = PlaneBytes(doc->depth, pat->width, pat->height);
  // Byte count the inflaters may write: one byte per pixel, or two at 16 bits, so 64 by 64 at 16
  // bits is 8192.
  int64_t zipSize = pat->width > 0 && pat->height > 0 ? int64_t(pat->width) * pat->height : 0;
  if (doc->depth == 16) zipSize *= 2;
  if (zipSize > Q) zipSize = Q;  // never past the plane
  int decoded = 0;
  int patternDepth = -1;
  bool reserved = false;
  for (uint32_t c = 0; c < channelCount && Remaining(doc) > 12; ++c) {
    bool written = (ReadU32(doc) & 0xFF) == 1;
    // The length also counts the depth (4 bytes), the 18 skipped bytes and the compression code
    // (1), together 23, so D is the size of the channel data alone. A length of 0 gives -23, and
    // that entry has nothing after its two leading words.
    int64_t D = int64_t(ReadU32(doc)) - 23;
    if (D < 0) continue;
    int32_t depth = ReadI32(doc);
    Skip(doc, 18);
    int compression = ReadU8(doc);
    if (!written) {
      Skip(doc, D);
      continue;
    }
    if (patternDepth < 0) patternDepth = depth;
    // Done once per pattern, at the first written channel. The buffer belongs to the document and
    // is reused, so it must be cleared of the previous pattern's planes; clearing also gives short
    // channel data a zero tail.
    if (!reserved) {
      // A zero plane follows the decoded ones for channels the pattern lacks.
      if (Q * (factor + 1) > INT32_MAX) return kErrAlloc;
      if (!Reserve(doc, &doc->decodeBuffer, &doc->decodeCapacity, Q * (factor + 1), kMinDecodeBuffer)) return kErrAlloc;
      std::memset(doc->decodeBuffer, 0, size_t(Q * (factor + 1)));
      doc->planeSize = int32_t(Q);
      reserved = true;
    }
    // From here on D is bounded by the bytes left, so the casts to int32_t keep its value.
    if (D > Remaining(doc)) return kErrShort;
    if (decoded >= factor || Q <= 0) {
      Skip(doc, D);  // more channels than the mode has planes
      continue;
    }
    if (!Reserve(doc, &doc->inputBuffer, &doc->inputCapacity, D, kMinInputBuffer)) return kErrAlloc;
    ReadBytes(doc, doc->inputBuffer, int32_t(D));
    uint8_t* out = doc->decodeBuffer + Q * decoded;
    int rc = kOk;
    switch (compression) {
      case 0:
        std::memcpy(out, doc->inputBuffer, size_t(D < Q ? D : Q));
        break;
      case 1:
        // Each pattern channel is its own stream with its own row counts, unlike the merged image,
        // where one call covers all channels.
        DecodeRle(doc->inputBuffer, int32_t(D), pat->height, out, int32_t(Q));
        break;
      case 2:
        rc = Inflate(doc->inputBuffer, int32_t(D), out, int32_t(zipSize));
        break;
      case 3:
        rc = InflatePredicted(doc->inputBuffer, int32_t(D), out, int32_t(zipSize), pat->width, doc->depth);
        break;
      default:
        rc = kErrCompression;
        break;
    }
    if (rc) return rc;
    ++decoded;
  }
  pat->channelCount = decoded;

  if (pat->width > 0 && pat->height > 0) {
    pat->pixels = AllocArray<uint32_t>(doc, size_t(pat->width) * size_t(pat->height));
    if (!pat->pixels) return kErrAlloc;
    // Without any written channel nothing was reserved, so the pixels are allocated but not
    // converted.
    if (reserved && Q > 0) {
      const uint8_t* zero = doc->decodeBuffer + Q * factor;
      ConvertInput in;
      std::memset(&in, 0, sizeof in);
      in.mode = int32_t(mode);
      in.depth = doc->depth;
      for (int k = 0; k < 4; ++k) in.planes[k] = k < decoded ? doc->decodeBuffer + Q * k : zero;
      int alpha = AlphaPlaneFor(int32_t(mode), decoded);
      // planes has four entries, so index 4, the alpha of a five-plane CMYK pattern, cannot be
      // looked up there; the next line points at the fifth decoded plane directly.
      in.alpha = alpha >= 0 ? in.planes[alpha < 4 ? alpha : 0] : nullptr;
      if (alpha == 4) in.alpha = doc->decodeBuffer + Q * 4;
      in.palette = hasPalette ? palette : nullptr;
      in.colors = 256;
      in.transparentIndex = -1;
      if (mode == kModeBitmap) {
        // Bitmap patterns are 1-bit rows whatever the document depth.
        if (patternDepth == 1) in.depth = 1;
        else in.mode = -1;
      }
      ConvertPlanes(in, pat->pixels, pat->width, pat->height);
    }
  }
  // Counting comes last, so a pattern that failed above stays invisible and its slot is reused by
  // the next call.
  ++doc->patternCount;
  EndBlock(doc, block);
  return kOk;
}

}  // namespace psd
