// The merged image section and patterns.
#include "PsdTestUtil.h"

using namespace psdtest;
using psdwriter::Bytes;
using psdwriter::PatternChannel;
using psdwriter::PatternSpec;

namespace {

// The same three planes go through all four compressions and must load to identical pixels. The
// composite is compared here, not the layer, which is a single black pixel that just makes the
// document a layered one.
TEST(PsdComposite, CompressionsGiveTheSamePixels) {
  const int w = 10, h = 10;
  std::vector<ByteVec> planes(3, ByteVec(size_t(w * h)));
  // The extra 11 at every seventh sample breaks the even slope: plane 0 goes from 18 at i = 6 to
  // 32 at i = 7, where a plain step would give 21. Values wrap at 256, so plane 2 ends on 649 -
  // 512 = 137.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < w * h; ++i) planes[size_t(c)][size_t(i)] = uint8_t(i * (c + 3) + (i / 7) * 11);
  for (auto comp : {psdwriter::kRaw, psdwriter::kRle, psdwriter::kZip, psdwriter::kZipPredicted}) {
    psdwriter::Document doc = RgbDocument(w, h);
    doc.layers.push_back(psdwriter::RgbLayer("l", 0, 0, 1, 1, {0xFF000000}));
    doc.compositeCompression = comp;
    doc.compositePlanes = planes;
    ByteVec bytes = psdwriter::Write(doc);
    Doc d;
    ASSERT_EQ(0, Load(bytes, d)) << comp;
    EXPECT_EQ(1, d->layerCount);  // no extra layer for a layered document
    for (int i = 0; i < w * h; ++i)
      ASSERT_EQ(psd::PackArgb(255, planes[0][size_t(i)], planes[1][size_t(i)], planes[2][size_t(i)]),
                d->compositePixels[i])
          << comp << " " << i;
  }
}

TEST(PsdComposite, AlphaPlaneAndModes) {
  struct Case {
    uint16_t mode, depth, channels;
    // One entry per channel, each holding the bytes of a 1 by 1 image: two bytes at 16 bits, one
    // byte at 8 bits and also at 1 bit, where the top bit is the pixel.
    std::vector<ByteVec> planes;
    uint32_t expected;
  };
  // In the mode 4 row four planes of 255 must give white, so a stored 255 stands for no ink, and
  // the fifth plane supplies the alpha 0x20.
  const Case cases[] = {
      {3, 8, 4, {{1}, {2}, {3}, {0x44}}, 0x44010203u},  // plane 3 is alpha without names
      {1, 16, 1, {{0x12, 0x34}}, 0xFF121212u},          // 16-bit grey: high byte
      {1, 8, 2, {{0x80}, {0x10}}, 0x10808080u},
      {4, 8, 5, {{255}, {255}, {255}, {255}, {0x20}}, 0x20FFFFFFu},
      {0, 1, 1, {{0x40}}, 0xFFFFFFFFu},  // first bit clear: white
  };                                     // pairs without a rule (indexed at 16 bits) fail in the header: PsdHostileTest
  for (const Case& c : cases) {
    psdwriter::Document doc = RgbDocument(1, 1);
    doc.mode = c.mode;
    doc.depth = c.depth;
    doc.channels = c.channels;
    // Without layer info the reader has to make its one layer from the merged image, so the
    // expected colour is checked in the composite and again in that layer.
    doc.writeLayerInfo = false;
    doc.compositePlanes = c.planes;
    Doc d;
    ASSERT_EQ(0, Load(psdwriter::Write(doc), d)) << c.mode;
    EXPECT_EQ(c.expected, d->compositePixels[0]) << "mode " << c.mode << " depth " << c.depth;
    ASSERT_EQ(1, d->layerCount);
    EXPECT_EQ(c.expected, d->layers[0].pixels[0]);
  }
}

TEST(PsdComposite, SingleLayerFromTheMergedImage) {
  psdwriter::Document doc = RgbDocument(3, 2);
  doc.channels = 4;
  doc.writeLayerInfo = false;
  // Six samples per plane for 3 by 2 pixels. The fourth plane has no name resource, so it becomes
  // the transparency channel, id -1, and the last pixel is 0x99090807.
  doc.compositePlanes = {ByteVec(6, 9), ByteVec(6, 8), ByteVec(6, 7), ByteVec(6, 0x99)};
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  ASSERT_EQ(1, d->layerCount);
  const psd::LayerRecord& l = d->layers[0];
  EXPECT_EQ(3, l.right);
  EXPECT_EQ(2, l.bottom);
  EXPECT_EQ(psd::kBlendNormal, l.blendMode);
  EXPECT_EQ(psd::kBlendPassThrough, l.dividerBlendMode);
  ASSERT_EQ(4, l.channelCount);
  EXPECT_EQ(-1, l.channels[3].id);
  EXPECT_EQ(4, l.blendRangeCount);
  EXPECT_EQ(0xFFFF, l.destinationWhite[0]);
  EXPECT_EQ(0x99090807u, l.pixels[5]);
}

TEST(PsdComposite, RleCountsAndTruncatedData) {
  psdwriter::Document doc = RgbDocument(4, 10);
  doc.compositeCompression = psdwriter::kRle;
  doc.compositePlanes = {ByteVec(40, 1), ByteVec(40, 2), ByteVec(40, 3)};
  ByteVec bytes = psdwriter::Write(doc);
  // 30 row counts of 2 bytes each (a run of 4) and 30 rows of 2 bytes.
  ASSERT_GE(bytes.size(), size_t(122));
  size_t start = bytes.size() - 120;
  EXPECT_EQ(0, bytes[start]);
  EXPECT_EQ(2, bytes[start + 1]);
  bytes.resize(bytes.size() - 10);  // the last five rows are missing: zero-filled, no error
  Doc d;
  ASSERT_EQ(0, Load(bytes, d));
  EXPECT_EQ(0xFF010203u, d->compositePixels[0]);
  // Pixel 39 lies in row 9, whose data is cut off in the third plane alone, so red and green
  // survive and blue reads as 0.
  EXPECT_EQ(0xFF010200u, d->compositePixels[39]);
}

// Builds a flat RGB pattern whose planes hold 0x10, 0x20 and 0x30, so every pixel must load as
// 0xFF102030. The planes are stored raw, run-length coded and zipped in that order, which puts
// three decoders to work in one pattern.
PatternSpec RgbPattern(int w, int h) {
  PatternSpec p;
  p.width = int16_t(w);
  p.height = int16_t(h);
  p.name = u"pat";
  p.identifier = "id-1";
  for (int c = 0; c < 3; ++c) {
    PatternChannel ch;
    ch.plane.assign(size_t(w * h), uint8_t(0x10 * (c + 1)));
    ch.compression = c == 1 ? psdwriter::kRle : (c == 2 ? psdwriter::kZip : psdwriter::kRaw);
    p.channels.push_back(ch);
  }
  return p;
}

TEST(PsdPatterns, ReadAndGrow) {
  psdwriter::Document doc = RgbDocument(1, 1);
  Bytes patt;
  // Widths run from 3 to 7, so the pattern at index 4 is 7 by 2 and its last pixel is number 13.
  for (int i = 0; i < 5; ++i) patt.Raw(psdwriter::PatternBytes(RgbPattern(3 + i, 2)));
  doc.tailBlocks.push_back({"8BIM", "Patt", patt.data, std::nullopt});
  PatternSpec grey;
  grey.mode = 1;
  grey.width = 2;
  grey.height = 1;
  grey.channels = {{false, {}, psdwriter::kRaw, 8},
                   {true, {0x80, 0x81}, psdwriter::kRaw, 8},
                   {true, {0x40, 0x41}, psdwriter::kZipPredicted, 8}};
  PatternSpec indexed;
  indexed.mode = 2;
  indexed.width = 2;
  indexed.height = 1;
  indexed.palette.assign(768, 0);
  // A pattern palette is interleaved, so byte 15 is the red of entry 5. The document palette is
  // planar instead; see PlanarPaletteAndRemainder.
  indexed.palette[3 * 5] = 0xAB;
  indexed.channels = {{true, {5, 0}, psdwriter::kRaw, 8}};
  Bytes pat2;
  pat2.Raw(psdwriter::PatternBytes(grey)).Raw(psdwriter::PatternBytes(indexed));
  doc.tailBlocks.push_back({"8BIM", "Pat2", pat2.data, std::nullopt});
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  // Five patterns from the first block and two from the second share one array, in file order.
  ASSERT_EQ(7, d->patternCount);
  EXPECT_EQ(8, d->patternCapacity);
  const psd::Pattern& p = d->patterns[4];
  EXPECT_EQ(7, p.width);
  EXPECT_EQ(3, p.nameLength);
  EXPECT_STREQ("id-1", p.identifier);
  EXPECT_EQ(3, p.channelCount);
  EXPECT_EQ(0xFF102030u, p.pixels[13]);
  const psd::Pattern& g = d->patterns[5];
  EXPECT_EQ(2, g.channelCount);  // the unwritten channel is skipped
  // The second written channel of a grey pattern is its alpha: 0x41 over grey 0x81.
  EXPECT_EQ(0x41818181u, g.pixels[1]);
  EXPECT_EQ(0xFFAB0000u, d->patterns[6].pixels[0]);
  EXPECT_EQ(0xFF000000u, d->patterns[6].pixels[1]);
}

TEST(PsdPatterns, MoreChannelsThanPlanesAreSkipped) {
  PatternSpec p = RgbPattern(2, 2);
  // Six channels on top of three make nine. The fourth is kept as alpha, hence 0xEE in the result,
  // and the other five are read past.
  for (int i = 0; i < 6; ++i) p.channels.push_back({true, ByteVec(4, 0xEE), psdwriter::kRaw, 8});
  psdwriter::Document doc = RgbDocument(1, 1);
  doc.tailBlocks.push_back({"8BIM", "Patt", psdwriter::PatternBytes(p), std::nullopt});
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  ASSERT_EQ(1, d->patternCount);
  EXPECT_EQ(4, d->patterns[0].channelCount);
  EXPECT_EQ(0xEE102030u, d->patterns[0].pixels[0]);
}

}  // namespace

namespace {

TEST(PsdComposite, ChannelCountAboveTheSigned16BitRange) {
  psdwriter::Document doc = RgbDocument(1, 1);
  // Read as a signed 16-bit number, 40000 would become -25536, and loops or sizes based on it
  // would go wrong.
  doc.channels = 40000;
  doc.writeLayerInfo = false;
  Bytes ids;
  ids.U32(1).U32(2);
  doc.resources.push_back({"8BIM", 1053, "", ids.data});
  doc.compositePlanes = {{7}, {8}, {9}};
  // The three colour planes stay as set, and the other 39997 get one zero byte each. Two
  // identifiers make the last two planes the alpha channels, so plane 39999 is alphaChannels[1].
  doc.compositePlanes.resize(40000, ByteVec{0});
  doc.compositePlanes[39999] = {0x55};
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  ASSERT_EQ(2, d->alphaChannelCount);
  EXPECT_EQ(0x55, d->alphaChannels[1].pixels[0]);
  EXPECT_EQ(0xFF070809u, d->compositePixels[0]);
  EXPECT_GT(d->layers[0].channelCount, 0);
}

}  // namespace
