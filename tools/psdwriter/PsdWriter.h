#pragma once
// A small writer of layered image documents for tests: it writes exactly the features a
// test asks for (versions, modes and depths, raw/RLE/ZIP channels, groups, masks,
// additional-information blocks, effects, patterns, a JPEG thumbnail) and lets a test
// override any field to build damaged files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace psdwriter {

using ByteVec = std::vector<uint8_t>;

// Big-endian byte builder with length fields that are patched afterwards.
class Bytes {
 public:
  Bytes& U8(uint32_t v);
  Bytes& U16(uint32_t v);
  Bytes& U32(uint32_t v);
  Bytes& I16(int32_t v) { return U16(uint32_t(v)); }
  Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
  Bytes& F64(double v);
  Bytes& Key(const std::string& fourChars);  // exactly four bytes (padded with spaces)
  Bytes& Raw(const void* p, size_t n);
  Bytes& Raw(const ByteVec& v) { return Raw(v.data(), v.size()); }
  Bytes& Zeros(size_t n);
  // Length byte, text, then padding so that the whole is a multiple of `padTo`.
  Bytes& Pascal(const std::string& s, int padTo);
  // A 32-bit count of UTF-16 units followed by the units, big-endian.
  Bytes& Unicode(const std::u16string& s);
  // A colour record: space and four 16-bit components.
  Bytes& Color(uint16_t space, uint16_t c0, uint16_t c1, uint16_t c2, uint16_t c3 = 0);
  // Writes a 32-bit placeholder and returns its position.
  size_t BeginLength();
  // Sets the placeholder to the bytes written after it, then pads to a multiple of `padTo`
  // (the padding is not counted unless countPadding).
  void EndLength(size_t at, int padTo = 1, bool countPadding = false);
  void Patch32(size_t at, uint32_t v);
  size_t size() const { return data.size(); }
  ByteVec data;
};

enum Compression : uint16_t { kRaw = 0, kRle = 1, kZip = 2, kZipPredicted = 3 };

struct Channel {
  int16_t id = 0;
  ByteVec plane;  // decoded samples: rows x row bytes (16-bit samples big-endian)
  Compression compression = kRaw;
  std::optional<ByteVec> encoded;          // bytes after the compression code, as written
  std::optional<uint32_t> lengthOverride;  // declared data length (default: real length)
  std::optional<uint16_t> codeOverride;    // written compression code
  bool writeCode = true;                   // false: no compression code (with lengthOverride 0 or 1)
};

struct InfoBlock {
  std::string signature = "8BIM";
  std::string key;
  ByteVec data;
  std::optional<uint32_t> lengthOverride;
};

struct Layer {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::string name;
  uint8_t opacity = 255;
  uint8_t clipping = 0;
  uint8_t flags = 0;
  std::string blendSignature = "8BIM";
  std::string blendKey = "norm";
  std::vector<Channel> channels;
  ByteVec maskData;                    // contents of the mask block; empty: none
  std::optional<ByteVec> blendRanges;  // contents of the blending ranges; default: grey + 1 per channel
  std::vector<InfoBlock> info;
  std::optional<int16_t> channelCountOverride;
};

struct Resource {
  std::string signature = "8BIM";
  uint16_t id = 0;
  std::string name;
  ByteVec data;
};

struct Document {
  std::string signature = "8BPS";
  uint16_t version = 1;
  uint16_t channels = 3;
  int32_t width = 0, height = 0;
  uint16_t depth = 8;
  uint16_t mode = 3;  // 0 bitmap, 1 grey, 2 indexed, 3 RGB, 4 CMYK, 7 multichannel, 8 duotone, 9 Lab
  ByteVec colorModeData;
  std::vector<Resource> resources;

  std::vector<Layer> layers;  // bottom layer first
  std::optional<int16_t> layerCountOverride;
  bool writeLayerInfo = true;   // false: an empty layer info (length 0)
  bool writeGlobalMask = true;  // false: the section ends after the layer info
  ByteVec globalMask;           // contents of the global mask block
  // Blocks after the global mask ("Patt", ...). A "Lr16" block's data is written as it
  // is, since a layer info block carries its own length (see Lr16Block).
  std::vector<InfoBlock> tailBlocks;
  std::optional<ByteVec> layerAndMaskOverride;  // whole section contents (after its length)

  Compression compositeCompression = kRaw;
  std::vector<ByteVec> compositePlanes;      // one per channel; missing planes are zeros
  std::optional<ByteVec> compositeOverride;  // bytes after the compression code
  bool writeComposite = true;
};

ByteVec Write(const Document& doc);
bool WriteFile(const std::string& path, const ByteVec& bytes);
// The layer info block (length, count, records, channel data) for a "Lr16" tail block.
ByteVec LayerInfoBytes(const std::vector<Layer>& layers, uint16_t depth, std::optional<int16_t> count);
// The block contents after its key (without the length) for a tail block holding layer info.
InfoBlock Lr16Block(const std::vector<Layer>& layers);

// ---- Encoders ----
ByteVec PackBitsRow(const uint8_t* row, size_t n);
// Row byte counts (16-bit) followed by the PackBits rows.
ByteVec EncodeRle(const ByteVec& plane, int rows, int rowBytes);
ByteVec Deflate(const ByteVec& data);
// Horizontal delta of rows of `rowWidth` samples (depth 8 or 16), then deflate.
ByteVec DeflatePredicted(const ByteVec& plane, int rowWidth, int depth);
// Encodes a channel plane with the given compression (rows of rowBytes).
ByteVec EncodePlane(const ByteVec& plane, Compression c, int rows, int rowBytes, int rowWidth, int depth);
// Baseline JPEG of 1 (grey), 3 (RGB) or 4 (CMYK, with the Adobe marker) components.
ByteVec EncodeJpeg(const ByteVec& pixels, int width, int height, int components, int quality = 95);

// ---- Convenience builders ----
// An RGB layer (8 or 16 bits) from ARGB pixels; alpha goes to channel -1 when withAlpha.
Layer RgbLayer(const std::string& name, int32_t top, int32_t left, int32_t width, int32_t height,
               const std::vector<uint32_t>& argb, Compression c = kRaw, bool withAlpha = true, int depth = 8);
// Planes of ARGB pixels: r, g, b (and a) at depth 8 or 16 (16: each byte doubled).
std::vector<ByteVec> RgbPlanes(const std::vector<uint32_t>& argb, bool withAlpha, int depth = 8);
InfoBlock SectionDivider(int32_t type, const std::string& blendKey = "", bool writeBlend = true);
InfoBlock UnicodeName(const std::u16string& name);
Layer GroupStart(const std::string& name, bool open = true);  // the folder record (top of the group)
Layer GroupEnd();                                             // the divider record (bottom)
Resource ThumbnailResource(const ByteVec& jpeg, int width, int height, uint32_t format = 1);
Resource AlphaNamesResource(const std::vector<std::string>& names);
Resource UnicodeAlphaNamesResource(const std::vector<std::u16string>& names);
Resource VersionInfoResource(uint32_t version, bool realMerged, const std::u16string& writer,
                             const std::u16string& reader, uint32_t fileVersion);
Resource U16Resource(uint16_t id, uint16_t value);
Resource U32Resource(uint16_t id, uint32_t value);

// ---- Descriptors ----
class Descriptor {
 public:
  explicit Descriptor(const std::string& classId = "null", const std::u16string& name = u"");
  Descriptor& Bool(const std::string& key, bool v);
  Descriptor& Long(const std::string& key, int32_t v);
  Descriptor& Double(const std::string& key, double v);
  Descriptor& Unit(const std::string& key, const std::string& unit, double v);
  Descriptor& Text(const std::string& key, const std::u16string& v);
  Descriptor& Enum(const std::string& key, const std::string& type, const std::string& value);
  Descriptor& Object(const std::string& key, const Descriptor& d);
  Descriptor& List(const std::string& key, const std::vector<Descriptor>& objects);
  // An item of any type with its value bytes as given.
  Descriptor& Raw(const std::string& key, const std::string& type, const ByteVec& value);
  ByteVec Serialize() const;  // name, class id, count, items
  int count() const { return count_; }

  static void WriteKey(Bytes& b, const std::string& key);  // 4 chars: 0 + key; else length + text

 private:
  std::string classId_;
  std::u16string name_;
  Bytes items_;
  int count_ = 0;
};

Descriptor RgbColor(double r, double g, double b);
// A contour ("ShpC") with points (x, y, corner).
struct ContourPoint {
  double x, y;
  bool corner = false;
};
Descriptor ContourDescriptor(const std::vector<ContourPoint>& points);
// An "lfx2" block body: object-effects version 0, descriptor version 16, the descriptor.
ByteVec EffectsDescriptorBlock(const Descriptor& d);

// A pattern (as inside a "Patt" block): version 1, mode, size, name, id, channels.
struct PatternChannel {
  bool written = true;
  ByteVec plane;
  Compression compression = kRaw;
  int32_t depth = 8;
};
struct PatternSpec {
  uint32_t version = 1;
  uint32_t mode = 3;
  int16_t width = 0, height = 0;
  std::u16string name;
  std::string identifier;
  std::vector<PatternChannel> channels;
  ByteVec palette;  // 768 bytes for indexed patterns
};
ByteVec PatternBytes(const PatternSpec& p);

}  // namespace psdwriter
