/*
 * Builds PSD documents in memory, from single big-endian numbers up to the whole file, and saves
 * them to disk. Bytes is the growing buffer under everything: its appenders chain, and a section
 * whose size is known only at its end is opened with BeginLength and closed with EndLength. The
 * encoders turn pixel planes into raw, RLE or zip data, which Write places behind the header,
 * resources and layer records. Override fields take the place of computed lengths, counts and
 * codes, so a document can state values that differ from its contents. The builders at the end
 * fill layers, resources, info blocks and descriptors for Write to serialize.
 */
#include "tools/psdwriter/PsdWriter.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <zlib.h>

extern "C" {
#include <jpeglib.h>
}

namespace psdwriter {

// ---- Bytes ----

Bytes& Bytes::U8(uint32_t v) {
  // Only the low 8 bits are kept; larger values are cut without a check, and U16 cuts to its low
  // 16 bits the same way.
  data.push_back(uint8_t(v));
  return *this;
}
Bytes& Bytes::U16(uint32_t v) {
  data.push_back(uint8_t(v >> 8));
  data.push_back(uint8_t(v));
  return *this;
}
Bytes& Bytes::U32(uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) data.push_back(uint8_t(v >> s));
  return *this;
}
Bytes& Bytes::F64(double v) {
  uint64_t u;
  // Copying the bits into an integer lets the shifts below put out the high byte first whatever
  // the byte order of the host.
  std::memcpy(&u, &v, sizeof u);
  for (int s = 56; s >= 0; s -= 8) data.push_back(uint8_t(u >> s));
  return *this;
}
Bytes& Bytes::Key(const std::string& k) {
  // Always four bytes: a shorter key is filled up with spaces and a longer one is cut after its
  // fourth character.
  for (size_t i = 0; i < 4; ++i) data.push_back(i < k.size() ? uint8_t(k[i]) : uint8_t(' '));
  return *this;
}
Bytes& Bytes::Raw(const void* p, size_t n) {
  // Returning here means p is not used for an empty range, so it may be null then.
  if (n == 0) return *this;
  const uint8_t* b = static_cast<const uint8_t*>(p);
  data.insert(data.end(), b, b + n);
  return *this;
}
Bytes& Bytes::Zeros(size_t n) {
  data.insert(data.end(), n, 0);
  return *this;
}
// The padding counts from the length byte, not from the text. With padTo 4, "abc" takes 1 + 3 = 4
// bytes and needs none, while "abcd" takes 5 and gets three zeros. The length is a single byte, so
// the text must stay within 255 bytes.
Bytes& Bytes::Pascal(const std::string& s, int padTo) {
  size_t start = data.size();
  U8(uint32_t(s.size()));
  Raw(s.data(), s.size());
  while ((data.size() - start) % size_t(padTo) != 0) U8(0);
  return *this;
}
Bytes& Bytes::Unicode(const std::u16string& s) {
  // The count is in UTF-16 units, so a character outside the basic plane counts as two. No
  // terminator is added here; a caller that needs one puts it in the string.
  U32(uint32_t(s.size()));
  for (char16_t c : s) U16(c);
  return *this;
}
Bytes& Bytes::Color(uint16_t space, uint16_t c0, uint16_t c1, uint16_t c2, uint16_t c3) {
  return U16(space).U16(c0).U16(c1).U16(c2).U16(c3);
}
size_t Bytes::BeginLength() {
  // An offset is handed out rather than a pointer because the buffer may move as it grows.
  // Sections can nest, as long as each offset goes back to its own EndLength.
  size_t at = data.size();
  U32(0);
  return at;
}
// Fills in the length reserved at the offset and pads the section with zeros to a multiple of
// padTo, which must be above 0. With 5 bytes of content and padTo 4, three zeros follow, and the
// field reads 8 with countPadding and 5 without it.
void Bytes::EndLength(size_t at, int padTo, bool countPadding) {
  size_t len = data.size() - at - 4;
  size_t padded = len;
  while (padded % size_t(padTo) != 0) ++padded;
  Patch32(at, uint32_t(countPadding ? padded : len));
  Zeros(padded - len);
}
void Bytes::Patch32(size_t at, uint32_t v) {
  // Overwrites four bytes in place and never grows the buffer, so all four must already exist.
  for (int i = 0; i < 4; ++i) data[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// ---- Encoders ----

ByteVec PackBitsRow(const uint8_t* row, size_t n) {
  // Packs one row as PackBits. Two to 128 equal bytes become the header 257 - run and the byte;
  // other stretches become the header count - 1 and the bytes themselves. The row 1, 2, 2 gives 0,
  // 1 for the literal and 255, 2 for the run. Headers thus are 0 to 127 or 129 to 255, and 128
  // never occurs.
  ByteVec out;
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // A literal stops before two equal neighbours, so that the next turn of the outer loop can
    // pack them as a run.
    size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1])) ++lit;
    out.push_back(uint8_t(lit - 1));
    out.insert(out.end(), row + i, row + i + lit);
    i += lit;
  }
  return out;
}

// Lays out one plane as all packed row lengths first and the packed rows after them, hence the two
// buffers. A plane that is too short is completed with zeros: 5 bytes for 2 rows of 4 leave the
// second row with one given byte and three zeros. Each packed row must fit the 16-bit length.
ByteVec EncodeRle(const ByteVec& plane, int rows, int rowBytes) {
  Bytes counts;
  ByteVec body;
  for (int r = 0; r < rows; ++r) {
    size_t off = size_t(r) * size_t(rowBytes);
    ByteVec row(size_t(rowBytes), 0);
    for (int x = 0; x < rowBytes; ++x)
      if (off + size_t(x) < plane.size()) row[size_t(x)] = plane[off + size_t(x)];
    ByteVec packed = PackBitsRow(row.data(), row.size());
    counts.U16(uint32_t(packed.size()));
    body.insert(body.end(), packed.begin(), packed.end());
  }
  counts.Raw(body);
  return counts.data;
}

ByteVec Deflate(const ByteVec& data) {
  // compressBound gives the worst case, so the buffer is large enough for any input; compress2
  // then sets size to the bytes really used, and the buffer is cut to that.
  uLongf size = compressBound(uLong(data.size()));
  ByteVec out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK)
    throw std::runtime_error("deflate failed");
  out.resize(size);
  return out;
}

// Replaces each sample except the first of a row by its difference from the left neighbour, then
// deflates. Differences wrap: the 8-bit row 10, 12, 9 becomes 10, 2, 253. The neighbours are read
// from the untouched plane, since d already holds differences by then.
ByteVec DeflatePredicted(const ByteVec& plane, int rowWidth, int depth) {
  ByteVec d = plane;
  if (depth == 16) {
    const size_t rowBytes = size_t(rowWidth) * 2;
    for (size_t row = 0; row < d.size(); row += rowBytes)
      for (size_t x = 1; x < size_t(rowWidth); ++x) {
        size_t at = row + 2 * x;
        if (at + 1 >= d.size()) break;
        // 16-bit samples are subtracted as whole numbers, not byte by byte, so a borrow crosses
        // into the high byte: 0x0100 followed by 0x00FF stores 0xFFFF.
        unsigned cur = (plane[at] << 8) | plane[at + 1];
        unsigned prev = (plane[at - 2] << 8) | plane[at - 1];
        unsigned delta = (cur - prev) & 0xFFFF;
        d[at] = uint8_t(delta >> 8);
        d[at + 1] = uint8_t(delta);
      }
  } else {
    for (size_t row = 0; row < d.size(); row += size_t(rowWidth))
      for (size_t i = row + 1; i < row + size_t(rowWidth) && i < d.size(); ++i) d[i] = uint8_t(plane[i] - plane[i - 1]);
  }
  return Deflate(d);
}

ByteVec EncodePlane(const ByteVec& plane, Compression c, int rows, int rowBytes, int rowWidth, int depth) {
  switch (c) {
    case kRle:
      return EncodeRle(plane, rows, rowBytes);
    case kZip:
      return Deflate(plane);
    case kZipPredicted:
      return DeflatePredicted(plane, rowWidth, depth);
    default:
      // Raw planes come here and pass through unchanged, with no filling or cutting to the row
      // size.
      return plane;
  }
}

ByteVec EncodeJpeg(const ByteVec& pixels, int width, int height, int components, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The standard error handler ends the process on a fatal error, so no failure comes back to the
  // caller.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : (components == 4 ? JCS_CMYK : JCS_RGB);
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // The pixels must hold width * height * components bytes without row padding, as each row is
    // found by multiplication and nothing checks the size. The cast is there because the library's
    // row type is not const.
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(c.next_scanline) * size_t(width) * size_t(components));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  ByteVec out(mem, mem + memSize);
  jpeg_destroy_compress(&c);
  // The library allocates the memory destination but leaves it to the caller;
  // jpeg_destroy_compress does not release it.
  std::free(mem);
  return out;
}

// ---- Document ----

namespace {

int RowBytes(int depth, int width) {
  // An empty or inverted rectangle yields no bytes instead of a negative size. One-bit rows round
  // up to whole bytes, so a width of 10 takes 2.
  if (width <= 0) return 0;
  if (depth == 1) return (width + 7) / 8;
  return depth == 16 ? width * 2 : width;
}

ByteVec ChannelBytes(const Layer& l, const Channel& ch, int depth) {
  // Data that is already encoded skips the encoder; the compression code written ahead of it still
  // comes from the channel's own fields.
  if (ch.encoded) return *ch.encoded;
  int32_t w = l.right - l.left, h = l.bottom - l.top;
  // The mask channel has its own rectangle, stored big-endian as top, left, bottom and right at
  // the start of the mask data. Its rows are measured by that and not by the layer's bounds.
  if (ch.id == -2 && l.maskData.size() >= 16) {
    auto be = [&](size_t i) {
      return int32_t(uint32_t(l.maskData[i]) << 24 | uint32_t(l.maskData[i + 1]) << 16 |
                     uint32_t(l.maskData[i + 2]) << 8 | l.maskData[i + 3]);
    };
    h = be(8) - be(0);
    w = be(12) - be(4);
  }
  return EncodePlane(ch.plane, ch.compression, h > 0 ? h : 0, RowBytes(depth, w), w, depth);
}

void WriteInfoBlock(Bytes& b, const InfoBlock& info) {
  b.Key(info.signature).Key(info.key);
  b.U32(info.lengthOverride ? *info.lengthOverride : uint32_t(info.data.size()));
  b.Raw(info.data);
  // Odd data gets a zero byte to keep the next block on an even offset; the length written above
  // does not count it.
  if (info.data.size() & 1) b.U8(0);
}

void WriteLayerInfo(Bytes& b, const std::vector<Layer>& layers, uint16_t depth, std::optional<int16_t> count) {
  size_t at = b.BeginLength();
  b.I16(count ? *count : int16_t(layers.size()));
  // All layer records come before the first channel data, yet each record states the sizes of its
  // channels. So the channels are encoded during the first pass and kept here until the second
  // pass writes them in the same order.
  std::vector<std::vector<ByteVec>> data;
  for (const Layer& l : layers) {
    b.I32(l.top).I32(l.left).I32(l.bottom).I32(l.right);
    b.I16(l.channelCountOverride ? *l.channelCountOverride : int16_t(l.channels.size()));
    std::vector<ByteVec> encoded;
    for (const Channel& ch : l.channels) {
      encoded.push_back(ChannelBytes(l, ch, depth));
      // The 2 added to the size is the compression code that stands ahead of the channel's data.
      b.I16(ch.id).U32(ch.lengthOverride ? *ch.lengthOverride : uint32_t(encoded.back().size() + 2));
    }
    data.push_back(std::move(encoded));
    b.Key(l.blendSignature).Key(l.blendKey);
    b.U8(l.opacity).U8(l.clipping).U8(l.flags).U8(0);
    size_t extra = b.BeginLength();
    b.U32(uint32_t(l.maskData.size())).Raw(l.maskData);
    if (l.blendRanges) {
      b.U32(uint32_t(l.blendRanges->size())).Raw(*l.blendRanges);
    } else {
      // Without given blend ranges, each channel and one further entry get the full range, 8 bytes
      // apiece: three channels make 4 * 8 = 32 bytes.
      size_t n = l.channels.size() + 1;
      b.U32(uint32_t(8 * n));
      for (size_t i = 0; i < n; ++i) b.U16(0).U16(0xFFFF).U16(0).U16(0xFFFF);
    }
    b.Pascal(l.name, 4);
    for (const InfoBlock& info : l.info) WriteInfoBlock(b, info);
    b.EndLength(extra);
  }
  for (size_t i = 0; i < layers.size(); ++i)
    for (size_t c = 0; c < layers[i].channels.size(); ++c) {
      const Channel& ch = layers[i].channels[c];
      if (ch.writeCode) b.U16(ch.codeOverride ? *ch.codeOverride : uint16_t(ch.compression));
      b.Raw(data[i][c]);
    }
  b.EndLength(at, 2);
}

}  // namespace

ByteVec LayerInfoBytes(const std::vector<Layer>& layers, uint16_t depth, std::optional<int16_t> count) {
  Bytes b;
  WriteLayerInfo(b, layers, depth, count);
  return b.data;
}

InfoBlock Lr16Block(const std::vector<Layer>& layers) {
  InfoBlock info;
  info.key = "Lr16";
  // The data begins with the length that WriteLayerInfo puts in front, which is why Write adds
  // none for this key.
  info.data = LayerInfoBytes(layers, 16, std::nullopt);
  return info;
}

ByteVec Write(const Document& d) {
  Bytes b;
  b.Key(d.signature).U16(d.version).Zeros(6);
  b.U16(d.channels).I32(d.height).I32(d.width).U16(d.depth).U16(d.mode);
  b.U32(uint32_t(d.colorModeData.size())).Raw(d.colorModeData);

  size_t res = b.BeginLength();
  for (const Resource& r : d.resources) {
    b.Key(r.signature).U16(r.id).Pascal(r.name, 2);
    b.U32(uint32_t(r.data.size())).Raw(r.data);
    if (r.data.size() & 1) b.U8(0);
  }
  b.EndLength(res);

  // The override stands for the whole section: layers, global mask and tail blocks of the document
  // are then ignored.
  if (d.layerAndMaskOverride) {
    b.U32(uint32_t(d.layerAndMaskOverride->size())).Raw(*d.layerAndMaskOverride);
  } else {
    size_t lm = b.BeginLength();
    if (d.writeLayerInfo) WriteLayerInfo(b, d.layers, d.depth, d.layerCountOverride);
    else b.U32(0);
    if (d.writeGlobalMask) b.U32(uint32_t(d.globalMask.size())).Raw(d.globalMask);
    for (const InfoBlock& t : d.tailBlocks) {
      if (t.key == "Lr16") {
        b.Key(t.signature).Key(t.key).Raw(t.data);  // the layer info carries its own length
      } else {
        WriteInfoBlock(b, t);
      }
    }
    b.EndLength(lm);
  }

  // The file ends here without even a compression code, whereas an override below still follows
  // the code.
  if (!d.writeComposite) return b.data;
  b.U16(d.compositeCompression);
  if (d.compositeOverride) {
    b.Raw(*d.compositeOverride);
    return b.data;
  }
  const int rowBytes = RowBytes(d.depth, d.width);
  const size_t plane = size_t(rowBytes) * size_t(d.height > 0 ? d.height : 0);
  // The header's channel count decides how many planes are written. Missing planes become zeros,
  // surplus ones are dropped, and each is cut or filled to the exact plane size, so the row
  // pointers below stay within the data.
  std::vector<ByteVec> planes(d.channels);
  for (size_t c = 0; c < planes.size(); ++c) {
    planes[c] = c < d.compositePlanes.size() ? d.compositePlanes[c] : ByteVec();
    planes[c].resize(plane, 0);
  }
  ByteVec all;
  for (const ByteVec& p : planes) all.insert(all.end(), p.begin(), p.end());
  switch (d.compositeCompression) {
    case kRaw:
      b.Raw(all);
      break;
    case kRle: {
      // The row lengths of all planes come before the first packed row, so calling EncodeRle plane
      // by plane would give the wrong layout.
      Bytes counts;
      ByteVec rows;
      for (const ByteVec& p : planes)
        for (int r = 0; r < d.height; ++r) {
          ByteVec packed = PackBitsRow(p.data() + size_t(r) * size_t(rowBytes), size_t(rowBytes));
          counts.U16(uint32_t(packed.size()));
          rows.insert(rows.end(), packed.begin(), packed.end());
        }
      b.Raw(counts.data).Raw(rows);
      break;
    }
    case kZip:
      b.Raw(Deflate(all));
      break;
    case kZipPredicted:
      // All planes go through as one long plane; prediction restarts at every row, so no
      // difference reaches across from one plane to the next.
      b.Raw(DeflatePredicted(all, d.width, d.depth));
      break;
  }
  return b.data;
}

bool WriteFile(const std::string& path, const ByteVec& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts because buffered bytes may fail only then. A failed write can leave a partial
  // file behind.
  return std::fclose(f) == 0 && ok;
}

// ---- Convenience builders ----

std::vector<ByteVec> RgbPlanes(const std::vector<uint32_t>& argb, bool withAlpha, int depth) {
  std::vector<ByteVec> planes(withAlpha ? 4 : 3);
  // Planes come out as red, green, blue and then alpha: 0x80FF4020 gives FF, 40, 20 and 80.
  const int shifts[4] = {16, 8, 0, 24};
  for (size_t c = 0; c < planes.size(); ++c)
    for (uint32_t px : argb) {
      uint8_t v = uint8_t(px >> shifts[c]);
      planes[c].push_back(v);
      // Repeating the byte widens it to the full 16-bit range: 0x40 becomes 0x4040 and 0xFF
      // becomes 0xFFFF.
      if (depth == 16) planes[c].push_back(v);
    }
  return planes;
}

Layer RgbLayer(const std::string& name, int32_t top, int32_t left, int32_t width, int32_t height,
               const std::vector<uint32_t>& argb, Compression c, bool withAlpha, int depth) {
  Layer l;
  l.name = name;
  l.top = top;
  l.left = left;
  l.bottom = top + height;
  l.right = left + width;
  std::vector<ByteVec> planes = RgbPlanes(argb, withAlpha, depth);
  const int16_t ids[4] = {0, 1, 2, -1};
  // Transparency first, as common writers order the channels.
  if (withAlpha) {
    Channel a;
    a.id = -1;
    // The fourth plane exists only when RgbPlanes was called with alpha, so this must stay inside
    // the condition.
    a.plane = planes[3];
    a.compression = c;
    l.channels.push_back(a);
  }
  for (int i = 0; i < 3; ++i) {
    Channel ch;
    ch.id = ids[i];
    ch.plane = planes[size_t(i)];
    ch.compression = c;
    l.channels.push_back(ch);
  }
  return l;
}

InfoBlock SectionDivider(int32_t type, const std::string& blendKey, bool writeBlend) {
  InfoBlock info;
  info.key = "lsct";
  Bytes b;
  b.I32(type);
  // The blend mode is optional: the block is 4 bytes with the type alone and 12 with the signature
  // and key.
  if (writeBlend && !blendKey.empty()) b.Key("8BIM").Key(blendKey);
  info.data = b.data;
  return info;
}

InfoBlock UnicodeName(const std::u16string& name) {
  InfoBlock info;
  info.key = "luni";
  Bytes b;
  b.Unicode(name);
  info.data = b.data;
  return info;
}

Layer GroupStart(const std::string& name, bool open) {
  Layer l;
  l.name = name;
  l.info.push_back(SectionDivider(open ? 1 : 2, "pass"));
  return l;
}

Layer GroupEnd() {
  Layer l;
  l.name = "</Layer group>";
  l.info.push_back(SectionDivider(3));
  return l;
}

Resource ThumbnailResource(const ByteVec& jpeg, int width, int height, uint32_t format) {
  Resource r;
  r.id = 1036;
  Bytes b;
  // Rows of 24-bit pixels are rounded up to a multiple of 4 bytes: a width of 5 needs 15 and gets
  // (120 + 31) / 32 * 4 = 16. It describes the unpacked image; the JPEG's own size is written
  // separately.
  int widthBytes = (width * 24 + 31) / 32 * 4;
  b.U32(format).U32(uint32_t(width)).U32(uint32_t(height)).U32(uint32_t(widthBytes));
  b.U32(uint32_t(widthBytes * height)).U32(uint32_t(jpeg.size())).U16(24).U16(1);
  b.Raw(jpeg);
  r.data = b.data;
  return r;
}

Resource AlphaNamesResource(const std::vector<std::string>& names) {
  Resource r;
  r.id = 1006;
  Bytes b;
  // A padTo of 1 adds no padding, so the names follow each other directly and only their length
  // bytes separate them.
  for (const std::string& n : names) b.Pascal(n, 1);
  r.data = b.data;
  return r;
}

Resource UnicodeAlphaNamesResource(const std::vector<std::u16string>& names) {
  Resource r;
  r.id = 1045;
  Bytes b;
  for (const auto& n : names) b.Unicode(n);
  r.data = b.data;
  return r;
}

Resource VersionInfoResource(uint32_t version, bool realMerged, const std::u16string& writer,
                             const std::u16string& reader, uint32_t fileVersion) {
  Resource r;
  r.id = 1057;
  Bytes b;
  b.U32(version).U8(realMerged ? 1 : 0).Unicode(writer).Unicode(reader).U32(fileVersion);
  r.data = b.data;
  return r;
}

Resource U16Resource(uint16_t id, uint16_t value) {
  Resource r;
  r.id = id;
  Bytes b;
  b.U16(value);
  r.data = b.data;
  return r;
}

Resource U32Resource(uint16_t id, uint32_t value) {
  Resource r;
  r.id = id;
  Bytes b;
  b.U32(value);
  r.data = b.data;
  return r;
}

// ---- Descriptors ----

Descriptor::Descriptor(const std::string& classId, const std::u16string& name) : classId_(classId), name_(name) {}

void Descriptor::WriteKey(Bytes& b, const std::string& key) {
  // A four-character key is written with length 0 and its characters; other keys state their real
  // length. Zero thus announces four characters, so a key needs at least one.
  if (key.size() == 4) {
    b.U32(0).Key(key);
  } else {
    b.U32(uint32_t(key.size())).Raw(key.data(), key.size());
  }
}

// Every typed setter ends here, which keeps count_ in step with the items. Items stay in call
// order, and a key given twice is written twice.
Descriptor& Descriptor::Raw(const std::string& key, const std::string& type, const ByteVec& value) {
  WriteKey(items_, key);
  items_.Key(type).Raw(value);
  ++count_;
  return *this;
}
Descriptor& Descriptor::Bool(const std::string& key, bool v) { return Raw(key, "bool", {uint8_t(v ? 1 : 0)}); }
Descriptor& Descriptor::Long(const std::string& key, int32_t v) {
  Bytes b;
  b.I32(v);
  return Raw(key, "long", b.data);
}
Descriptor& Descriptor::Double(const std::string& key, double v) {
  Bytes b;
  b.F64(v);
  return Raw(key, "doub", b.data);
}
Descriptor& Descriptor::Unit(const std::string& key, const std::string& unit, double v) {
  Bytes b;
  b.Key(unit).F64(v);
  return Raw(key, "UntF", b.data);
}
Descriptor& Descriptor::Text(const std::string& key, const std::u16string& v) {
  Bytes b;
  b.Unicode(v);
  return Raw(key, "TEXT", b.data);
}
Descriptor& Descriptor::Enum(const std::string& key, const std::string& type, const std::string& value) {
  Bytes b;
  WriteKey(b, type);
  WriteKey(b, value);
  return Raw(key, "enum", b.data);
}
// The nested descriptor is serialized at the time of the call, so items added to it later do not
// show up here.
Descriptor& Descriptor::Object(const std::string& key, const Descriptor& d) { return Raw(key, "Objc", d.Serialize()); }
Descriptor& Descriptor::List(const std::string& key, const std::vector<Descriptor>& objects) {
  Bytes b;
  b.U32(uint32_t(objects.size()));
  // List entries carry a type but no key, unlike the items that Raw writes.
  for (const Descriptor& d : objects) b.Key("Objc").Raw(d.Serialize());
  return Raw(key, "VlLs", b.data);
}

ByteVec Descriptor::Serialize() const {
  Bytes b;
  b.Unicode(name_);
  WriteKey(b, classId_);
  // The count has to precede the items, so these gather in their own buffer and are joined only
  // here. Nothing is changed, and serializing again gives the same bytes.
  b.U32(uint32_t(count_)).Raw(items_.data);
  return b.data;
}

Descriptor RgbColor(double r, double g, double b) {
  Descriptor d("RGBC");
  // The trailing spaces belong to the keys: they make four characters, for which WriteKey uses the
  // short form. "Rd" alone would be written with length 2.
  d.Double("Rd  ", r).Double("Grn ", g).Double("Bl  ", b);
  return d;
}

Descriptor ContourDescriptor(const std::vector<ContourPoint>& points) {
  Descriptor d("ShpC");
  d.Text("Nm  ", u"Custom");
  std::vector<Descriptor> pts;
  for (const ContourPoint& p : points) {
    Descriptor pt("CrPt");
    pt.Double("Hrzn", p.x).Double("Vrtc", p.y);
    // Only corner points carry this item; for the others it is left out rather than set to true.
    if (p.corner) pt.Bool("Cnty", false);
    pts.push_back(pt);
  }
  d.List("Crv ", pts);
  return d;
}

ByteVec EffectsDescriptorBlock(const Descriptor& d) {
  Bytes b;
  b.U32(0).U32(16).Raw(d.Serialize());
  return b.data;
}

ByteVec PatternBytes(const PatternSpec& p) {
  Bytes b;
  size_t at = b.BeginLength();
  b.U32(p.version).U32(p.mode).I16(p.height).I16(p.width).Unicode(p.name).Pascal(p.identifier, 1);
  if (p.mode == 2) {
    ByteVec pal = p.palette;
    // The palette always takes 256 * 3 = 768 bytes, filled with zeros or cut as needed.
    pal.resize(768, 0);
    b.Raw(pal);
  }
  b.U32(3);  // array-list version
  size_t list = b.BeginLength();
  b.I32(0).I32(0).I32(p.height).I32(p.width);
  b.U32(uint32_t(p.channels.size()));
  for (const PatternChannel& c : p.channels) {
    b.U32(c.written ? 1 : 0);
    if (!c.written) {
      b.U32(0);
      continue;
    }
    const int rowBytes = c.depth == 1 ? (p.width + 7) / 8 : (c.depth == 16 ? p.width * 2 : p.width);
    ByteVec data = EncodePlane(c.plane, c.compression, p.height, rowBytes, p.width, c.depth);
    // The 23 bytes beyond the data are the fields that follow this length: depth 4, rectangle 16,
    // depth again 2 and compression 1. Changing those fields means changing this number.
    b.U32(uint32_t(data.size() + 23));
    b.U32(uint32_t(c.depth));
    b.I32(0).I32(0).I32(p.height).I32(p.width).U16(uint32_t(c.depth));
    b.U8(c.compression);
    b.Raw(data);
  }
  // The inner length is closed before the outer one, so that the pattern's length covers the
  // finished list.
  b.EndLength(list);
  b.EndLength(at, 4);
  return b.data;
}

}  // namespace psdwriter
