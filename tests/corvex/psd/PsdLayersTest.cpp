// Layer records, channel image data, conversions, groups and the layer and mask section.
#include <algorithm>
#include <cstring>

#include "PsdTestUtil.h"

using namespace psdtest;
using psdwriter::Bytes;
using psdwriter::Channel;
using psdwriter::Layer;

namespace {

// Builds rows top to bottom in which red follows x and green follows y, so swapped axes or shifted
// rows give a different pixel. For alpha 0x80, x = 3 and y = 2 give 0x803C3C5A. The components are
// not masked: x above 12 or y above 8 would spill into the next channel.
std::vector<uint32_t> Gradient(int w, int h, uint8_t alpha) {
  std::vector<uint32_t> px(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y * w + x)] = uint32_t(alpha) << 24 | uint32_t(x * 20) << 16 | uint32_t(y * 30) << 8 | 0x5A;
  return px;
}

// The layout container's view: a layered RGB document with a group.
TEST(PsdLayers, LayeredRgbDocument) {
  psdwriter::Document doc = RgbDocument(8, 6);
  Layer bg = psdwriter::RgbLayer("Background", 0, 0, 8, 6, Fill(48, 0xFF102030), psdwriter::kRaw, false);
  // With the raw background, these layers use each of the four compressions once. They also differ
  // in size and place, so a decoder that reused the rectangle of another layer would be caught.
  Layer a = psdwriter::RgbLayer("A", 1, 2, 4, 3, Gradient(4, 3, 0x80), psdwriter::kRle);
  a.opacity = 200;
  Layer b = psdwriter::RgbLayer("B", 0, 5, 3, 2, Gradient(3, 2, 0xFF), psdwriter::kZip);
  Layer c = psdwriter::RgbLayer("C", 2, 1, 5, 4, Gradient(5, 4, 0x40), psdwriter::kZipPredicted);
  c.flags = 2;  // hidden
  // Bottom to top: background, divider, A, B, folder, C.
  doc.layers = {bg, psdwriter::GroupEnd(), a, b, psdwriter::GroupStart("Folder"), c};
  doc.compositeCompression = psdwriter::kRle;
  // Planar composite: one plane each for red, green and blue, 8 * 6 = 48 bytes long. Pixel 47,
  // checked below, is the last one and needs every row unpacked.
  doc.compositePlanes = {ByteVec(48, 0x10), ByteVec(48, 0x20), ByteVec(48, 0x30)};
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  ASSERT_EQ(6, d->layerCount);
  const psd::LayerRecord* L = d->layers;
  EXPECT_EQ("Background", LayerName(L[0]));
  EXPECT_EQ(psd::kLayerSectionEnd, L[1].type);
  EXPECT_EQ(psd::kLayerFolder, L[4].type);
  EXPECT_EQ("Folder", LayerName(L[4]));
  EXPECT_EQ(psd::kBlendPassThrough, L[4].dividerBlendMode);
  // Layers are stored bottom to top, so a section end comes before its members and the folder
  // record after them. A and B lie between the two and point at the folder; the background lies
  // below the section and C above it, so neither has a group. The folder and the divider
  // themselves have none either.
  EXPECT_EQ(&L[4], L[2].group);
  EXPECT_EQ(&L[4], L[3].group);
  EXPECT_EQ(nullptr, L[5].group);
  EXPECT_EQ(nullptr, L[0].group);
  EXPECT_EQ(nullptr, L[4].group);
  EXPECT_EQ(nullptr, L[1].group);

  EXPECT_EQ(1, L[2].top);
  EXPECT_EQ(2, L[2].left);
  EXPECT_EQ(4, L[2].width);
  EXPECT_EQ(3, L[2].height);
  EXPECT_EQ(200, L[2].opacity);
  EXPECT_EQ(1, L[2].visible);
  EXPECT_EQ(0, L[5].visible);
  // Pairs a layer index with the size and pixels it should have; pixels are row by row in ARGB, as
  // Gradient and Fill build them.
  struct Expect {
    int layer, w, h;
    std::vector<uint32_t> px;
  };
  for (const Expect& e : {Expect{2, 4, 3, Gradient(4, 3, 0x80)}, Expect{3, 3, 2, Gradient(3, 2, 0xFF)},
                          Expect{5, 5, 4, Gradient(5, 4, 0x40)}, Expect{0, 8, 6, Fill(48, 0xFF102030)}}) {
    ASSERT_NE(nullptr, L[e.layer].pixels) << e.layer;
    for (size_t i = 0; i < e.px.size(); ++i)
      ASSERT_EQ(e.px[i], L[e.layer].pixels[i]) << "layer " << e.layer << " pixel " << i;
  }
  EXPECT_EQ(nullptr, L[1].pixels);  // dividers have no rectangle
  ASSERT_NE(nullptr, d->compositePixels);
  EXPECT_EQ(0xFF102030u, d->compositePixels[47]);
  // Shared buffers live only during the section.
  EXPECT_EQ(nullptr, d->decodeBuffer);
  EXPECT_EQ(nullptr, d->inputBuffer);
}

TEST(PsdLayers, SixteenBitRgbUsesTheHighByte) {
  psdwriter::Document doc = RgbDocument(2, 1);
  doc.depth = 16;
  Layer l;
  l.right = 2;
  l.bottom = 1;
  for (int c = 0; c < 3; ++c) {
    Channel ch;
    ch.id = int16_t(c);
    // Two big-endian samples, 0x1234 and 0x40FF plus the channel number in the high byte. Keeping
    // the high bytes gives 0x12 in every channel for the first pixel and 40, 41, 42 for the
    // second; reading the low bytes would give 34 and FF.
    ch.plane = {0x12, 0x34, uint8_t(0x40 + c), 0xFF};
    // Mixes two compressions in one layer, so that both the run-length and the predicted path are
    // exercised with samples two bytes wide.
    ch.compression = c == 1 ? psdwriter::kZipPredicted : psdwriter::kRle;
    l.channels.push_back(ch);
  }
  doc.layers.push_back(l);
  doc.layers.push_back(l);
  doc.tailBlocks.clear();
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  EXPECT_EQ(0xFF121212u, d->layers[0].pixels[0]);
  EXPECT_EQ(0xFF404142u, d->layers[0].pixels[1]);
}

TEST(PsdLayers, GreyscaleWithAndWithoutTransparency) {
  for (bool alpha : {true, false}) {
    psdwriter::Document doc = RgbDocument(1, 1);
    doc.mode = 1;
    doc.channels = 1;
    Layer l;
    l.right = l.bottom = 1;
    l.channels.push_back({0, {0x80}, psdwriter::kRaw, {}, {}, {}});
    // Channel -1 is the transparency. With it the alpha is 0x40; without it the layer must come
    // out opaque, with the grey copied to all three colours.
    if (alpha) l.channels.push_back({-1, {0x40}, psdwriter::kRaw, {}, {}, {}});
    doc.layers.push_back(l);
    Doc d;
    ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
    EXPECT_EQ(alpha ? 0x40808080u : 0xFF808080u, d->layers[0].pixels[0]);
  }
}

TEST(PsdLayers, ColourModes) {
  struct Case {
    uint16_t mode, depth;
    std::vector<ByteVec> planes;  // ids 0.. then -1 when alphaLast
    bool alphaLast;
    uint32_t expected;
  };
  // The ink planes are stored inverted: 255 is no ink and 0 is full ink, so a black plane of 0
  // gives black. In Lab, 128 is the neutral value of the two colour planes, which is why that case
  // is a pure grey. In a bitmap a set bit is black.
  const Case cases[] = {
      {4, 8, {{255}, {255}, {255}, {255}}, false, 0xFFFFFFFFu},       // CMYK no ink
      {4, 8, {{255}, {255}, {255}, {0}, {0x7F}}, true, 0x7F000000u},  // full black, alpha 0x7F
      {9, 8, {{255}, {128}, {128}}, false, 0xFFFDFDFDu},              // Lab: L = 255 * 100 >> 8 = 99
      {7, 8, {{255}, {255}, {255}}, false, 0xFFFFFFFFu},              // multichannel, no ink
      {0, 1, {{0x80}}, false, 0xFF000000u},                           // bitmap: first bit set
  };  // pairs without a rule (grey at 1 bit) fail in the header: PsdHostileTest
  for (const Case& c : cases) {
    psdwriter::Document doc = RgbDocument(1, 1);
    doc.mode = c.mode;
    doc.depth = c.depth;
    // Counts the alpha plane too: the second case has five channels, four inks and the
    // transparency.
    doc.channels = uint16_t(c.planes.size());
    Layer l;
    l.right = l.bottom = 1;
    for (size_t i = 0; i < c.planes.size(); ++i) {
      // The last plane gets id -1 only when the case asks for it: five planes then have the ids 0,
      // 1, 2, 3, -1.
      int16_t id = (c.alphaLast && i + 1 == c.planes.size()) ? -1 : int16_t(i);
      l.channels.push_back({id, c.planes[i], psdwriter::kRaw, {}, {}, {}});
    }
    doc.layers.push_back(l);
    Doc d;
    ASSERT_EQ(0, Load(psdwriter::Write(doc), d)) << c.mode;
    EXPECT_EQ(c.expected, d->layers[0].pixels[0]) << "mode " << c.mode;
  }
}

TEST(PsdLayers, IndexedUsesPaletteCountAndTransparentIndex) {
  for (bool resources : {false, true}) {
    psdwriter::Document doc = RgbDocument(3, 1);
    doc.mode = 2;
    doc.channels = 1;
    // The palette is planar: 256 reds, then 256 greens, then 256 blues. Filling just the first 256
    // bytes makes index 5 read as 0xFF050000.
    ByteVec pal(768, 0);
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = uint8_t(i);  // red = index
    doc.colorModeData = pal;
    if (resources) {
      // Resource 1046 limits the palette to 2 colours and 1047 makes index 0 transparent. Index 1
      // is then the one pixel that keeps its colour; index 5 is past the count and becomes
      // transparent white like index 0. Without the two resources the whole palette is valid and
      // opaque.
      doc.resources.push_back(psdwriter::U16Resource(1046, 2));
      doc.resources.push_back(psdwriter::U16Resource(1047, 0));
    }
    Layer l;
    l.right = 3;
    l.bottom = 1;
    l.channels.push_back({0, {0, 1, 5}, psdwriter::kRaw, {}, {}, {}});
    doc.layers.push_back(l);
    Doc d;
    ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
    const uint32_t* p = d->layers[0].pixels;
    if (resources) {
      EXPECT_EQ(0x00FFFFFFu, p[0]);  // transparent index
      EXPECT_EQ(0xFF010000u, p[1]);
      EXPECT_EQ(0x00FFFFFFu, p[2]);  // beyond the colour count
    } else {
      EXPECT_EQ(0xFF000000u, p[0]);
      EXPECT_EQ(0xFF050000u, p[2]);
    }
  }
}

TEST(PsdLayers, RecordFields) {
  psdwriter::Document doc = RgbDocument(4, 4);
  Layer l = psdwriter::RgbLayer("abcde", 0, 0, 1, 1, {0xFFFFFFFF});
  l.blendKey = "mul ";
  l.clipping = 1;
  // Bit 1 protects transparency and 4 is the obsolete flag. 8 says that 16 carries a meaning, and
  // 16 says that the pixels are irrelevant. Bit 2, which hides a layer, stays clear.
  l.flags = 1 | 4 | 8 | 16;
  Bytes ranges;
  ranges.U16(0x0102).U16(0x0304).U16(0x0506).U16(0x0708);
  // Each entry is 8 bytes, and the reader must derive the count from the length: (48 - 8) / 8 = 5.
  // Its first value is the entry's index, so sourceBlack[4] is 4.
  for (int i = 0; i < 5; ++i) ranges.U16(uint32_t(i)).U16(0xFF00).U16(0).U16(0xFFFF);
  l.blendRanges = ranges.data;  // 48 bytes: grey and 5 entries
  doc.layers.push_back(l);
  // The name tests both padding cases: a length byte and "abc" fill 4 bytes exactly, while "abcde"
  // needs 6 and is padded to 8. A mistake there would misplace the rest of the record.
  Layer three = psdwriter::RgbLayer("abc", 0, 0, 1, 1, {0xFFFFFFFF});
  three.blendRanges = ByteVec{};  // empty ranges, as some writers store them
  doc.layers.push_back(three);
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  const psd::LayerRecord& r = d->layers[0];
  EXPECT_EQ(psd::kBlendMultiply, r.blendMode);
  EXPECT_EQ(1, r.clipping);
  EXPECT_EQ(1, r.transparencyProtected);
  EXPECT_EQ(1, r.obsolete);
  EXPECT_EQ(1, r.pixelDataIrrelevant);
  EXPECT_EQ(5, r.blendRangeCount);
  EXPECT_EQ(0x0708, r.greyBlendRanges[3]);
  EXPECT_EQ(4, r.sourceBlack[4]);
  EXPECT_EQ("abcde", LayerName(r));
  EXPECT_EQ("abc", LayerName(d->layers[1]));
  EXPECT_EQ(0, d->layers[1].blendRangeCount);
  EXPECT_EQ(0xFFFFFFFFu, d->layers[1].pixels[0]);
}

TEST(PsdLayers, MaskData) {
  for (int length : {20, 36, 44}) {
    psdwriter::Document doc = RgbDocument(4, 4);
    Layer l = psdwriter::RgbLayer("m", 0, 0, 2, 2, Fill(4, 0xFF000000));
    Bytes m;
    // The rectangle is top, left, bottom, right, giving height 2 and width 3. With the default
    // colour and flags it takes 18 bytes, and two more bring the short form to 20.
    m.I32(0).I32(0).I32(2).I32(3).U8(10).U8(0);  // 2 x 3 mask
    if (length == 20) {
      m.U16(0);
    } else {
      // The longer forms add flags, a default colour and a second rectangle, another 18 bytes, to
      // reach 36. These replace the first set: the mask becomes 1 wide and 2 high with default
      // colour 20. The 44-byte form has 8 further bytes that must be skipped.
      m.U8(1 | 4).U8(20).I32(1).I32(1).I32(3).I32(2);  // 1 x 2 real mask, relative + invert
      m.Zeros(size_t(length) - 36);
    }
    l.maskData = m.data;
    Channel mask;
    mask.id = -2;
    // Six samples fill the 2 x 3 mask. With the 1 x 2 rectangle just the first two are used, so
    // maskPixels[1] is 2 and the rest of the channel has to be passed over.
    mask.plane = {1, 2, 3, 4, 5, 6};
    mask.encoded = mask.plane;
    l.channels.push_back(mask);
    doc.layers.push_back(l);
    Doc d;
    ASSERT_EQ(0, Load(psdwriter::Write(doc), d)) << length;
    const psd::LayerRecord& r = d->layers[0];
    if (length == 20) {
      EXPECT_EQ(3, r.maskWidth);
      EXPECT_EQ(2, r.maskHeight);
      EXPECT_EQ(10, r.maskDefaultColor);
      EXPECT_EQ(0, r.maskDisabled);
      ASSERT_NE(nullptr, r.maskPixels);
      EXPECT_EQ(6, r.maskPixels[5]);
    } else {
      EXPECT_EQ(1, r.maskWidth);
      EXPECT_EQ(2, r.maskHeight);
      EXPECT_EQ(20, r.maskDefaultColor);
      EXPECT_EQ(1, r.maskRelative);
      EXPECT_EQ(1, r.maskInvert);
      EXPECT_EQ(2, r.maskPixels[1]);
    }
    // The mask channel has its own rectangle and must leave the layer's pixels as they were.
    EXPECT_EQ(0xFF000000u, r.pixels[3]) << length;
  }
}

TEST(PsdLayers, LayerCountSignAndEmptyRectangles) {
  psdwriter::Document doc = RgbDocument(2, 2);
  Layer empty;
  empty.name = "empty";
  Channel ch;
  ch.id = 0;
  ch.encoded = ByteVec(10, 0xAB);  // skipped by its full length
  empty.channels.push_back(ch);
  doc.layers = {empty, psdwriter::RgbLayer("x", 0, 0, 1, 1, {0xFF0A0B0C}), empty};
  // The count may be negative; its magnitude is the number of layers, so -3 still loads three.
  doc.layerCountOverride = -3;
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  ASSERT_EQ(3, d->layerCount);
  EXPECT_EQ(nullptr, d->layers[0].pixels);
  EXPECT_EQ(0xFF0A0B0Cu, d->layers[1].pixels[0]);

  // A count far beyond the block's bytes allocates only the records that can fit; the
  // bytes after the real record then fail as a record would.
  psdwriter::Document many = RgbDocument(2, 2);
  many.layers = {empty};
  many.layerCountOverride = 30000;
  ByteVec bytes = psdwriter::Write(many);
  psd::LoadLimits limits{1u << 20};
  psd::Document* m = nullptr;
  EXPECT_EQ(psd::kErrBlendSignature, psd::LoadDocumentFromMemory(&m, bytes.data(), bytes.size(), &limits));
}

TEST(PsdLayers, UndecodedChannelsReadAsZero) {
  psdwriter::Document doc = RgbDocument(2, 1);
  // Leaves AA, BB and CC behind for the next layer to trip over: if its missing green and blue
  // were taken from here, its pixel would read 0xFF11BBCC.
  Layer first = psdwriter::RgbLayer("first", 0, 0, 2, 1, Fill(2, 0xFFAABBCC), psdwriter::kRaw, false);
  Layer second = psdwriter::RgbLayer("second", 0, 0, 2, 1, Fill(2, 0xFF112233), psdwriter::kRaw, false);
  second.channels[1].encoded = ByteVec{};  // length 2: a compression code only
  second.channels[2].encoded = ByteVec{};  // length 0: not even a code
  second.channels[2].lengthOverride = 0;
  // With the code left out as well, the channel takes no bytes at all. Reading two for a code
  // would eat into the next layer's data, which the third layer's pixels would show.
  second.channels[2].writeCode = false;
  Layer third = psdwriter::RgbLayer("third", 0, 0, 2, 1, Fill(2, 0xFF445566), psdwriter::kRaw, false);
  doc.layers = {first, second, third};
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  EXPECT_EQ(0xFFAABBCCu, d->layers[0].pixels[1]);
  EXPECT_EQ(0xFF110000u, d->layers[1].pixels[0]);  // never the previous layer's planes
  EXPECT_EQ(0xFF445566u, d->layers[2].pixels[1]);  // and the data after it stays aligned
}

TEST(PsdLayers, MissingGlobalMaskFieldAndLayerInfoLength) {
  psdwriter::Document doc = RgbDocument(1, 1);
  doc.layers.push_back(psdwriter::RgbLayer("g", 0, 0, 1, 1, {0xFF010203}));
  // The section then ends right after the layers, and the composite must still be found at its
  // start: no planes are given, so it reads as opaque black.
  doc.writeGlobalMask = false;
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  EXPECT_EQ(0xFF010203u, d->layers[0].pixels[0]);
  EXPECT_EQ(0xFF000000u, d->compositePixels[0]);

  psdwriter::Document none = RgbDocument(2, 1);
  none.writeLayerInfo = false;
  // With no layer info, one layer is made from the composite: canvas size, full opacity, normal
  // type and the document's three channels. Pixel 1 takes the second byte of each plane, 02, 04
  // and 06.
  none.compositePlanes = {{1, 2}, {3, 4}, {5, 6}};
  Doc e;
  ASSERT_EQ(0, Load(psdwriter::Write(none), e));
  ASSERT_EQ(1, e->layerCount);
  EXPECT_EQ(2, e->layers[0].width);
  EXPECT_EQ(255, e->layers[0].opacity);
  EXPECT_EQ(psd::kLayerNormal, e->layers[0].type);
  EXPECT_EQ(0xFF020406u, e->layers[0].pixels[1]);
  EXPECT_EQ(3, e->layers[0].channelCount);
}

TEST(PsdLayers, GlobalMaskAndSixteenBitLayerBlock) {
  psdwriter::Document doc = RgbDocument(1, 1);
  doc.depth = 16;
  // The usual place for layers stays empty, so they have to come from the tail block added below.
  // A count of exactly one also shows that no extra layer is made from the composite.
  doc.writeLayerInfo = false;
  Bytes gm;
  // The colour keeps its high bytes, giving red, and the opacity 50 follows it directly.
  gm.Color(0, 0xFF00, 0, 0).U16(50).U8(1).Zeros(3);
  doc.globalMask = gm.data;
  Layer l;
  l.right = l.bottom = 1;
  for (int c = 0; c < 3; ++c)
    l.channels.push_back({int16_t(c), {uint8_t(0x10 * (c + 1)), 0}, psdwriter::kRaw, {}, {}, {}});
  doc.tailBlocks.push_back(psdwriter::Lr16Block({l}));
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  EXPECT_EQ(0xFFFF0000u, d->globalMaskColor);
  EXPECT_EQ(50, d->globalMaskOpacity);
  ASSERT_EQ(1, d->layerCount);
  EXPECT_EQ(0xFF102030u, d->layers[0].pixels[0]);
}

TEST(PsdLayers, NestedGroups) {
  psdwriter::Document doc = RgbDocument(1, 1);
  Layer img = psdwriter::RgbLayer("i", 0, 0, 1, 1, {0xFFFFFFFF});
  // Bottom to top: end(outer), below, end(inner), inner, folder(inner), above, folder(outer).
  doc.layers = {psdwriter::GroupEnd(),
                img,
                psdwriter::GroupEnd(),
                img,
                psdwriter::GroupStart("inner"),
                img,
                psdwriter::GroupStart("outer", false)};
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  const psd::LayerRecord* L = d->layers;
  // The two folders are told apart by address: the image above the inner folder belongs to the
  // outer one, and the image directly below the inner folder belongs to the inner one.
  EXPECT_EQ(&L[6], L[5].group);
  EXPECT_EQ(&L[4], L[3].group);
  EXPECT_EQ(nullptr, L[1].group);  // below the inner section end
  // The false passed to GroupStart yields divider type 2, the other of the two values that mean a
  // folder.
  EXPECT_EQ(2, L[6].dividerType);
}

TEST(PsdRle, Rows) {
  struct Case {
    ByteVec input;
    int rows;
    ByteVec expected;
  };
  // Input starts with a 2-byte packed length per row. A header byte n up to 0x7F copies n + 1
  // literals: 0x02 takes three. Above 0x80 it repeats the next byte 257 - n times: 0xFE gives
  // three copies, 0xFF two, and 0x81 gives 128, cut to the 6 bytes of room. 0x80 itself does
  // nothing.
  const Case cases[] = {
      {{0, 2, 0xFE, 0xAA}, 1, {0xAA, 0xAA, 0xAA}},    {{0, 4, 0x02, 1, 2, 3}, 1, {1, 2, 3}}, {{0, 1, 0x80}, 1, {}},
      {{0, 2, 0, 2, 0xFF, 7, 0x00, 9}, 2, {7, 7, 9}}, {{0, 3, 0x05, 1, 2}, 1, {1, 2}},  // literal past the input end
      {{0, 2, 0x81, 5}, 1, {5, 5, 5, 5, 5, 5}},                                         // clipped at the output end
  };
  for (const Case& c : cases) {
    ByteVec out(6, 0);
    psd::DecodeRle(c.input.data(), int32_t(c.input.size()), c.rows, out.data(), 6);
    ByteVec expected = c.expected;
    // The decoder writes just what the input yields; the remaining bytes keep the zeros they were
    // given above.
    expected.resize(6, 0);
    EXPECT_EQ(expected, out);
  }
}

TEST(PsdRle, LongRowsRoundTripAndClipWherever) {
  // Runs and literals of every length, across rows, as painted planes compress.
  const int rows = 6, rowBytes = 700;
  ByteVec plane(size_t(rows) * rowBytes);
  // In stretches of 37 bytes, one in three changes at every byte and suits literals; the others
  // hold a value for up to 11 bytes and suit runs. Rows of 700 bytes exceed the 128 a single
  // packet can cover, so each needs several.
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t((i / 37) % 3 == 0 ? i * 7 : (i / 11) * 13);
  const ByteVec rle = psdwriter::EncodeRle(plane, rows, rowBytes);
  // The 64 extra bytes hold a marker value, so a write past the stated capacity lands in memory
  // the test owns and can see.
  ByteVec out(plane.size() + 64, 0xEE);
  EXPECT_EQ(int32_t(plane.size()),
            psd::DecodeRle(rle.data(), int32_t(rle.size()), rows, out.data(), int32_t(plane.size())));
  EXPECT_TRUE(std::equal(plane.begin(), plane.end(), out.begin()));
  EXPECT_EQ(0xEE, out[plane.size()]);  // nothing written past the output
  // Cut short on either side: a prefix of the plane, and the rest untouched.
  for (int32_t cut : {1, 129, 130, 131, 500, 2000}) {
    ByteVec small(plane.size(), 0xEE);
    const int32_t n = psd::DecodeRle(rle.data(), int32_t(rle.size()), rows, small.data(), cut);
    // The return value is the number of bytes written, so a small capacity must be filled exactly
    // even when it ends in the middle of a packet.
    EXPECT_EQ(cut, n) << cut;
    EXPECT_TRUE(std::equal(plane.begin(), plane.begin() + n, small.begin())) << cut;
    EXPECT_EQ(0xEE, small[size_t(n)]) << cut;
    // Keeps the whole table of row lengths, 6 * 2 = 12 bytes, and cuts the packed data behind it.
    // The table then promises more than is there, and the decoder has to stop at the real end of
    // the input.
    const int32_t inputCut = int32_t(rows * 2) + cut;
    ByteVec partial(plane.size(), 0xEE);
    const int32_t m = psd::DecodeRle(rle.data(), inputCut, rows, partial.data(), int32_t(plane.size()));
    EXPECT_TRUE(std::equal(plane.begin(), plane.begin() + m, partial.begin())) << cut;
    EXPECT_EQ(0xEE, partial[size_t(m)]) << cut;
  }
}

TEST(PsdLayers, ShortChannelDataReadsAsZeroAfterAFullLayer) {
  // The decode buffer is shared by the layers: bytes a short channel does not fill are zero,
  // never what the layer before left there.
  psdwriter::Document doc = RgbDocument(4, 1);
  Layer first = psdwriter::RgbLayer("first", 0, 0, 4, 1, Fill(4, 0xFFAABBCC), psdwriter::kRaw, false);
  Layer second = psdwriter::RgbLayer("second", 0, 0, 4, 1, Fill(4, 0xFF112233), psdwriter::kRaw, false);
  second.channels[0].encoded = ByteVec{0x11};  // raw: one sample of four
  second.channels[1].compression = psdwriter::kRle;
  second.channels[1].encoded = ByteVec{0x00, 0x02, 0x00, 0x22};  // one row, one literal byte
  doc.layers = {first, second};
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  // Pixel 0 is complete since each channel has at least one sample. From pixel 1 on red and green
  // are missing and only blue is full; stale bytes from the first layer would give 0xFFAABB33
  // instead of 0xFF000033.
  EXPECT_EQ(0xFF112233u, d->layers[1].pixels[0]);
  EXPECT_EQ(0xFF000033u, d->layers[1].pixels[1]);
  EXPECT_EQ(0xFF000033u, d->layers[1].pixels[3]);
}

TEST(PsdZip, PredictionAndSizes) {
  // Two rows of three samples. Differences start afresh on each row: the second is stored as 5, 1,
  // 1, and carrying on from the 30 before it would break it.
  ByteVec plane = {10, 20, 30, 5, 6, 7};
  ByteVec z = psdwriter::DeflatePredicted(plane, 3, 8);
  ByteVec out(6, 0);
  ASSERT_EQ(0, psd::InflatePredicted(z.data(), int32_t(z.size()), out.data(), 6, 3, 8));
  EXPECT_EQ(plane, out);
  // Differences are taken between whole 16-bit samples and wrap: from 0xFFFF to 0x0001 the step is
  // 2. Working byte by byte would lose the carry.
  ByteVec wide = {0x12, 0x34, 0x12, 0x40, 0xFF, 0xFF, 0x00, 0x01};
  z = psdwriter::DeflatePredicted(wide, 4, 16);
  out.assign(8, 0);
  ASSERT_EQ(0, psd::InflatePredicted(z.data(), int32_t(z.size()), out.data(), 8, 4, 16));
  EXPECT_EQ(wide, out);
  // A full output before the stream ends is fine; garbage is not.
  z = psdwriter::Deflate(ByteVec(100, 1));
  out.assign(8, 0);
  EXPECT_EQ(0, psd::Inflate(z.data(), int32_t(z.size()), out.data(), 8));
  uint8_t junk[4] = {1, 2, 3, 4};
  EXPECT_EQ(psd::kErrZip, psd::Inflate(junk, 4, out.data(), 8));
}

}  // namespace

namespace {

TEST(PsdLayers, OddLayerInfoLengthAndGreyOnlyBlendRanges) {
  psdwriter::Document doc = RgbDocument(1, 1);
  Layer l = psdwriter::RgbLayer("odd", 0, 0, 1, 1, {0xFF445566}, psdwriter::kRaw, false);
  // Eight bytes are used up by the grey values 1 to 4, so (8 - 8) / 8 = 0 channel entries remain.
  l.blendRanges = ByteVec{0, 1, 0, 2, 0, 3, 0, 4};  // the grey pair only
  doc.layers.push_back(l);
  Bytes gm;
  gm.Color(0, 0, 0, 0).U16(77).U8(0).Zeros(3);
  doc.globalMask = gm.data;
  ByteVec bytes = psdwriter::Write(doc);
  // Header 26, colour data 4, resources 4, section length 4: the layer info length.
  uint32_t infoLength = uint32_t(bytes[38]) << 24 | uint32_t(bytes[39]) << 16 | uint32_t(bytes[40]) << 8 | bytes[41];
  // Guards the test itself: were the length even, there would be no byte to skip after the layer
  // info and the opacity check below would prove nothing.
  ASSERT_EQ(1u, infoLength % 2);
  Doc d;
  ASSERT_EQ(0, Load(bytes, d));
  EXPECT_EQ(0xFF445566u, d->layers[0].pixels[0]);
  EXPECT_EQ(0, d->layers[0].blendRangeCount);
  EXPECT_EQ(4, d->layers[0].greyBlendRanges[3]);
  EXPECT_EQ(77, d->globalMaskOpacity);  // read one byte after the odd end
}

}  // namespace

namespace {

TEST(PsdLayers, LargeLabLayerMatchesTheFormula) {
  const int w = 300, h = 300;  // large enough for the remembered conversions
  psdwriter::Document doc = RgbDocument(w, h);
  doc.mode = 9;
  doc.channels = 3;
  Layer l;
  l.right = w;
  l.bottom = h;
  std::vector<ByteVec> planes(4, ByteVec(size_t(w * h)));
  for (size_t i = 0; i < planes[0].size(); ++i) {
    // The factor 7 is odd, so red-slot values wrap through all 256 lightness levels. The other
    // planes repeat with different periods, which gives many distinct combinations as well as
    // repeated ones.
    planes[0][i] = uint8_t(i * 7);
    planes[1][i] = uint8_t(i % 13 * 19);
    planes[2][i] = uint8_t(i / 300 * 3);
    planes[3][i] = uint8_t(i);
  }
  const int16_t ids[4] = {0, 1, 2, -1};
  for (int c = 0; c < 4; ++c) l.channels.push_back({ids[c], planes[size_t(c)], psdwriter::kZip, {}, {}, {}});
  doc.layers.push_back(l);
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  // Each of the 90000 pixels is compared with a direct conversion, so a remembered result returned
  // for the wrong colour would show. Lightness is scaled as in ColourModes, 255 * 100 >> 8 = 99,
  // and the two colour planes are centred by taking off 128.
  for (size_t i = 0; i < planes[0].size(); ++i)
    ASSERT_EQ(psd::LabToArgb(planes[3][i], (planes[0][i] * 100) >> 8, planes[1][i] - 128, planes[2][i] - 128),
              d->layers[0].pixels[i])
        << i;
}

}  // namespace
