// Additional layer information blocks.
#include <cstring>

#include "PsdTestUtil.h"

using namespace psdtest;
using psdwriter::Bytes;
using psdwriter::Descriptor;
using psdwriter::InfoBlock;
using psdwriter::Layer;

namespace {

InfoBlock Block(const std::string& key, const ByteVec& data) { return {"8BIM", key, data, std::nullopt}; }

// Loads a document whose single layer (with channels 0, 1, 2, -1) carries the blocks.
int LoadLayer(const std::vector<InfoBlock>& blocks, Doc& d) {
  psdwriter::Document doc = RgbDocument(1, 1);
  Layer l = psdwriter::RgbLayer("l", 0, 0, 1, 1, {0xFF000000});
  // Block order matters: the tests pass a block's position in this list to Record as the index of
  // its parsed record.
  l.info = blocks;
  doc.layers.push_back(l);
  return Load(psdwriter::Write(doc), d);
}

// The records are untyped pointers, and the kind stored beside each one tells which struct it
// points at. A wrong kind is reported but does not stop the cast, so T and kind have to be changed
// together. An index past the list fails the test and returns null before either array is read.
template <class T>
const T* Record(const psd::LayerRecord& l, int index, int32_t kind) {
  EXPECT_LT(index, l.infoCount);
  if (index >= l.infoCount) return nullptr;
  EXPECT_EQ(kind, l.infoKinds[index]);
  return static_cast<const T*>(l.infoRecords[index]);
}

// An invert block has no payload, so its record pointer is null and the block is known by its kind
// alone. The list still counts it: the last of 25 sits at index 24, which also shows that entries
// survive while the list grows.
TEST(PsdInfo, InvertAndListGrowth) {
  std::vector<InfoBlock> blocks(25, Block("nvrt", {}));
  Doc d;
  ASSERT_EQ(0, LoadLayer(blocks, d));
  const psd::LayerRecord& l = d->layers[0];
  EXPECT_EQ(psd::kLayerInvert, l.type);
  EXPECT_EQ(1, l.adjustment);
  ASSERT_EQ(25, l.infoCount);
  EXPECT_EQ(nullptr, l.infoRecords[24]);
  EXPECT_EQ(psd::kInfoInvert, l.infoKinds[24]);
}

TEST(PsdInfo, LevelsWithExtraEntries) {
  Bytes b;
  b.U16(2);
  // Each entry is five 16-bit values. The input floor is the entry's own index, so entry 28 must
  // read 28, and a reader that slips by one value or one entry is caught. The gamma is stored
  // times 100: 150 reads as 1.5.
  for (int i = 0; i < 29; ++i) b.U16(uint32_t(i)).U16(255).U16(0).U16(250).U16(150);
  // The 31 is a total that includes the 29 entries already written, so the reader has to take 31 -
  // 29 = 2 as the number of extra entries.
  b.Key("Lvls").U16(3).U16(31);
  for (int i = 0; i < 2; ++i) b.U16(7).U16(8).U16(9).U16(10).U16(50);
  Doc d;
  ASSERT_EQ(0, LoadLayer({Block("levl", b.data)}, d));
  auto* r = Record<psd::LevelsRecord>(d->layers[0], 0, psd::kInfoLevels);
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(28, r->entries[28].inputFloor);
  EXPECT_FLOAT_EQ(1.5f, r->entries[0].gamma);
  ASSERT_EQ(2, r->extraCount);
  EXPECT_EQ(10, r->extra[1].outputCeiling);
  EXPECT_EQ(psd::kLayerLevels, d->layers[0].type);
  EXPECT_EQ(1, d->layers[0].adjustment);
}

// Builds a curve block. Each set bit of mask stands for one channel with its own curve: mask 5 has
// bits 0 and 2 set, giving curves for channels 0 and 2. The extraCount written is independent of
// the number of curves that really follow, so a caller can make the two disagree.
ByteVec Curves(uint32_t mask, int points, bool extra, uint32_t extraCount) {
  Bytes b;
  b.U8(0).U16(1).U32(mask);
  std::vector<int> channels;
  for (int bit = 0; bit < 32; ++bit)
    if (mask >> bit & 1) channels.push_back(bit);
  for (size_t c = 0; c < channels.size(); ++c) {
    b.U16(uint32_t(points));
    // The output value goes before the input value. Point 2 is written as 20 then 24, and the test
    // expects output 20 and input 24, so swapped fields would show.
    for (int p = 0; p < points; ++p) b.U16(uint32_t(p * 10)).U16(uint32_t(p * 12));
  }
  if (extra) {
    b.Key("Crv ").U16(4).U32(extraCount);
    for (int ch : channels) {
      // The extra part adds 100 to the channel number, which tells an index taken from here (102)
      // from one taken from the mask (2).
      b.U16(uint32_t(ch + 100)).U16(uint32_t(points));
      for (int p = 0; p < points; ++p) b.U16(uint32_t(p * 10)).U16(uint32_t(p * 12));
    }
  }
  return b.data;
}

TEST(PsdInfo, Curves) {
  struct Case {
    ByteVec data;
    int adjustment;
    int secondIndex;
  };
  const Case cases[] = {
      {Curves(5, 3, false, 0), 1, 2},
      {Curves(5, 3, true, 2), 1, 102},  // the extra part replaces the channel indexes
      {Curves(5, 3, true, 3), 0, 2},    // a different curve count: incomplete, no error
  };
  for (const Case& c : cases) {
    Doc d;
    ASSERT_EQ(0, LoadLayer({Block("curv", c.data)}, d));
    auto* r = Record<psd::CurvesRecord>(d->layers[0], 0, psd::kInfoCurves);
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(2, r->curveCount);
    // The first curve has index 0 from the mask or 100 from the extra part; the remainder lets one
    // check serve both.
    EXPECT_EQ(0, r->curves[0].channelIndex % 100);
    EXPECT_EQ(c.secondIndex, r->curves[1].channelIndex);
    EXPECT_EQ(3, r->curves[1].pointCount);
    EXPECT_EQ(20, r->curves[1].output[2]);
    EXPECT_EQ(24, r->curves[1].input[2]);
    EXPECT_EQ(psd::kLayerCurves, d->layers[0].type);
    EXPECT_EQ(c.adjustment, d->layers[0].adjustment);
  }
  Doc d;  // more points than a curve holds are read and dropped
  // Of the 25 points 19 are kept. The layer id in the next block must still read 9, so the dropped
  // points may not shift what follows.
  ASSERT_EQ(0, LoadLayer({Block("curv", Curves(1, 25, false, 0)), Block("lyid", {0, 0, 0, 9})}, d));
  EXPECT_EQ(19, Record<psd::CurvesRecord>(d->layers[0], 0, psd::kInfoCurves)->curves[0].pointCount);
  EXPECT_EQ(9, d->layers[0].layerId);
}

// The block comes in three lengths: the type alone (4 bytes), the type with a signature and blend
// key (12), and those with one more value (16). Types 1 and 2 both make a folder, 3 ends a section
// and 0 leaves a normal layer. Without a key the divider's blend mode stays pass-through.
TEST(PsdInfo, SectionDivider) {
  struct Case {
    ByteVec data;
    int32_t type;
    int32_t blend;
  };
  Bytes twelve, sixteen;
  twelve.U32(1).Key("8BIM").Key("mul ");
  sixteen.U32(2).Key("8BIM").Key("mul ").U32(0);
  const Case cases[] = {
      {{0, 0, 0, 3}, psd::kLayerSectionEnd, psd::kBlendPassThrough},
      {twelve.data, psd::kLayerFolder, psd::kBlendMultiply},
      {sixteen.data, psd::kLayerFolder, psd::kBlendPassThrough},
      {{0, 0, 0, 0}, psd::kLayerNormal, psd::kBlendPassThrough},
  };
  for (const Case& c : cases) {
    Doc d;
    ASSERT_EQ(0, LoadLayer({Block("lsct", c.data)}, d));
    EXPECT_EQ(c.type, d->layers[0].type);
    EXPECT_EQ(c.blend, d->layers[0].dividerBlendMode);
  }
}

TEST(PsdInfo, LayerProperties) {
  Bytes brst, fxrp, luni, lclr;
  // Two channel ids as 32-bit values, 0 and -1. The loop over the channels below checks both
  // directions: these two are restricted, and ids 1 and 2 are not.
  brst.U32(0).U32(0xFFFFFFFF);
  // The fractions are cut towards zero, not rounded down: 12.9 becomes 12 and -3.5 becomes -3.
  fxrp.F64(12.9).F64(-3.5);
  luni.Unicode(u"N\u00e4me");
  lclr.U8(1).U8(2).U8(3).U8(4).U32(0);
  Doc d;
  // The flags in "lspf" are bits of one number: 5 sets bit 0 (transparency) and bit 2 (position)
  // and leaves bit 1 (composite) clear. For "iOpa" the first byte is the value, 0x80 = 128. The 9
  // bytes of the unknown key give it an odd length.
  ASSERT_EQ(0, LoadLayer({Block("brst", brst.data), Block("lspf", {0, 0, 0, 5}), Block("iOpa", {0x80, 0, 0, 0}),
                          Block("clbl", {0, 0, 0, 0}), Block("knko", {1, 0, 0, 0}), Block("tsly", {0, 0, 0, 0}),
                          Block("lmgm", {1, 0, 0, 0}), Block("fxrp", fxrp.data), Block("luni", luni.data),
                          Block("lclr", lclr.data), Block("lnsr", {'c', 'o', 'n', 't'}), Block("lyvr", {0, 0, 0, 7}),
                          Block("zzzz", ByteVec(9, 0xEE)), Block("lyid", {0, 0, 1, 0})},
                         d));
  const psd::LayerRecord& l = d->layers[0];
  for (int c = 0; c < l.channelCount; ++c)
    EXPECT_EQ(l.channels[c].id == 0 || l.channels[c].id == -1, l.channels[c].restricted == 1) << c;
  EXPECT_EQ(1, l.protectTransparency);
  EXPECT_EQ(0, l.protectComposite);
  EXPECT_EQ(1, l.protectPosition);
  EXPECT_EQ(128, l.fillOpacity);
  EXPECT_EQ(0, l.blendClippedElements);
  EXPECT_EQ(1, l.knockout);
  EXPECT_EQ(0, l.transparencyShapes);
  EXPECT_EQ(1, l.layerMaskHidesEffects);
  EXPECT_EQ(12, l.referenceX);
  EXPECT_EQ(-3, l.referenceY);
  ASSERT_EQ(4, l.unicodeNameLength);
  // The name is kept as big-endian UTF-16 bytes while its length counts characters, so the second
  // character starts at byte 2 and holds 00 E4.
  EXPECT_EQ(0, std::memcmp(l.unicodeName + 2, "\0\xe4", 2));
  // The first three bytes become red, green and blue; the fourth is ignored and alpha is set to
  // 255.
  EXPECT_EQ(0xFF010203u, l.sheetColor);
  EXPECT_EQ(psd::Key("cont"), l.nameSourceKey);
  EXPECT_EQ(7, l.layerVersion);
  EXPECT_EQ(256, l.layerId);  // read after an unknown key skipped by its length
}

TEST(PsdInfo, ReadersStayInsideTheirBlock) {
  Doc d;
  // "brit" wants 7 bytes but has 2: the rest reads as zeros, not from the next block.
  ASSERT_EQ(0, LoadLayer({Block("brit", {0, 9}), Block("lyid", {0, 0, 0, 42})}, d));
  // The two bytes present form the big-endian value 9, so a partly filled block still yields a
  // record, and the id in the next block is read from its own start.
  auto* r = Record<psd::BrightnessRecord>(d->layers[0], 0, psd::kInfoBrightness);
  EXPECT_EQ(9, r->brightness);
  EXPECT_EQ(0, r->contrast);
  EXPECT_EQ(42, d->layers[0].layerId);
}

TEST(PsdInfo, SimpleAdjustments) {
  Bytes blnc, hue, selc, mixr, phfl;
  // The nine values run from -4 to 4 in rows of three, one value per colour pair. Thus cyanRed[1]
  // is value 3 (-1) and yellowBlue[2] is value 8 (4).
  for (int i = 0; i < 9; ++i) blnc.I16(i - 4);
  blnc.U16(1);
  hue.U16(2).U8(1).U8(0);
  // Six leading values, the last being the master lightness (5), then six rows of seven: four
  // range bounds and three settings. settings[1][0] skips the leading six, one whole row and four
  // bounds: 6 + 7 + 4 = 17.
  for (int i = 0; i < 6 + 6 * 7; ++i) hue.I16(i);
  selc.U16(1).U16(1);
  // Ten rows of four values with black last in each, so black[9] is value 9 * 4 + 3 = 39.
  for (int i = 0; i < 40; ++i) selc.I16(i);
  mixr.U16(1).U16(1);
  // Five values per output channel, stored output by output, while the record is indexed by source
  // first: matrix[2][1] is value 1 * 5 + 2 = 7.
  for (int i = 0; i < 20; ++i) mixr.I16(i);
  // The coordinates are fixed-point numbers with 8 fraction bits: 0xFFFFFF00 is -256, which reads
  // as -1, and 0x200 is 512, which reads as 2.
  phfl.U16(3).U32(0xFFFFFF00).U32(0x200).U32(0).U32(25).U8(1).U8(0);
  Doc d;
  ASSERT_EQ(0, LoadLayer({Block("blnc", blnc.data), Block("hue2", hue.data), Block("selc", selc.data),
                          Block("thrs", {0, 128, 0, 0}), Block("post", {0, 4, 0, 0}), Block("mixr", mixr.data),
                          Block("phfl", phfl.data)},
                         d));
  const psd::LayerRecord& l = d->layers[0];
  auto* b = Record<psd::ColorBalanceRecord>(l, 0, psd::kInfoColorBalance);
  EXPECT_EQ(-1, b->cyanRed[1]);
  EXPECT_EQ(4, b->yellowBlue[2]);
  EXPECT_EQ(1, b->preserveLuminosity);
  auto* h = Record<psd::HueSaturationRecord>(l, 1, psd::kInfoHueSaturation);
  EXPECT_EQ(1, h->colorize);
  EXPECT_EQ(5, h->masterLightness);
  EXPECT_EQ(6 + 7 + 4, h->settings[1][0]);
  auto* s = Record<psd::SelectiveColorRecord>(l, 2, psd::kInfoSelectiveColor);
  EXPECT_EQ(39, s->black[9]);
  EXPECT_EQ(128, Record<psd::ThresholdRecord>(l, 3, psd::kInfoThreshold)->level);
  EXPECT_EQ(4, Record<psd::PosterizeRecord>(l, 4, psd::kInfoPosterize)->levels);
  auto* m = Record<psd::ChannelMixerRecord>(l, 5, psd::kInfoChannelMixer);
  EXPECT_EQ(1, m->monochrome);
  EXPECT_EQ(7, m->matrix[2][1]);  // output 1, source 2
  auto* p = Record<psd::PhotoFilterRecord>(l, 6, psd::kInfoPhotoFilter);
  EXPECT_EQ(-1, p->x);
  EXPECT_EQ(2, p->y);
  EXPECT_EQ(25, p->density);
  // Seven adjustments share this layer, and its type is the one set by the last of them.
  EXPECT_EQ(psd::kLayerPhotoFilter, l.type);
}

TEST(PsdInfo, GradientMap) {
  Bytes b;
  b.U16(1).U8(1).U8(0).Unicode(u"gm");
  b.U16(2);
  // Colour components are 16 bits wide and the high byte is kept, so 0xFF00 gives 0xFF.
  b.U32(0).U32(50).Color(0, 0xFF00, 0, 0).U16(0);
  b.U32(4096).U32(50).Color(0, 0, 0, 0xFF00).U16(0);
  b.U16(1).U32(0).U32(50).U16(100);
  // Of these fields the test reads back the seed (7) and the roughness (2048). Both lie behind
  // narrower fields, so a wrong width before them would change them.
  b.U16(1).U16(0).U16(32).U16(0).U32(7).U16(0).U16(1).U32(2048).U16(0);
  b.U16(0xFFFF).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0xFFFF).U16(0);
  b.U16(0);
  Doc d;
  ASSERT_EQ(0, LoadLayer({Block("grdm", b.data)}, d));
  auto* r = Record<psd::GradientMapRecord>(d->layers[0], 0, psd::kInfoGradientMap);
  EXPECT_EQ(1, r->reverse);
  EXPECT_EQ(2, r->nameLength);
  ASSERT_EQ(2, r->colorStopCount);
  EXPECT_EQ(0xFFFF0000u, r->colorStops[0].color);
  EXPECT_EQ(0xFF0000FFu, r->colorStops[1].color);
  // Both stops end in a zero, yet the type reads 2, the value that FillLayers expects for a stop
  // with a colour of its own.
  EXPECT_EQ(2, r->colorStops[1].type);
  EXPECT_EQ(100, r->transparencyStops[0].opacity);
  EXPECT_EQ(7, r->randomSeed);
  EXPECT_EQ(2048, r->roughness);
  EXPECT_EQ(0xFFFF0000u, r->minColor);
  EXPECT_EQ(0xFF0000FFu, r->maxColor);
}

// Inside this namespace the name hides psdtest::Fill, so from here on Fill takes a descriptor and
// the pixel helper needs its qualified name.
ByteVec Fill(const Descriptor& d) {
  Bytes b;
  b.U32(16).Raw(d.Serialize());
  return b.data;
}

Descriptor SampleGradient() {
  Descriptor grad("Grdn");
  grad.Text("Nm  ", u"Fade").Enum("GrdF", "GrdF", "CstS").Double("Intr", 4096);
  Descriptor red("Clrt"), fg("Clrt");
  red.Object("Clr ", psdwriter::RgbColor(255, 0, 0)).Enum("Type", "Clry", "UsrS").Long("Lctn", 0).Long("Mdpn", 50);
  // Such a stop must still be counted, with its location 4096 and midpoint 40 read and its type 0
  // taken from the enum.
  fg.Enum("Type", "Clry", "FrgC").Long("Lctn", 4096).Long("Mdpn", 40);  // no colour item at all
  Descriptor t("TrnS");
  t.Unit("Opct", "#Prc", 80).Long("Lctn", 10).Long("Mdpn", 50);
  grad.List("Clrs", {red, fg}).List("Trns", {t});
  return grad;
}

TEST(PsdInfo, FillLayers) {
  Descriptor solid("null");
  // Components are doubles and lose their fraction: 12.7 gives 0x0C, so the colour is 0xFF0CC8FF.
  solid.Object("Clr ", psdwriter::RgbColor(12.7, 200, 255));
  Descriptor cmyk("null");
  Descriptor cmykColor("CMYC");
  // Inks are percentages here: full magenta and yellow with no cyan or black convert to pure red.
  cmykColor.Double("Cyn ", 0).Double("Mgnt", 100).Double("Ylw ", 100).Double("Blck", 0);
  cmyk.Object("Clr ", cmykColor);
  Descriptor gf("null");
  gf.Bool("Algn", false).Unit("Angl", "#Ang", 30.5).Bool("Dthr", true).Object("Grad", SampleGradient());
  // The scale is cut to a whole number, 75.9 to 75, while the angle keeps its fraction. The
  // unknown last item must be passed over without failing the load.
  gf.Bool("Rvrs", true).Unit("Scl ", "#Prc", 75.9).Enum("Type", "GrdT", "Rdl ").Long("Zzzz", 3);
  Descriptor ref("Ptrn");
  ref.Text("Nm  ", u"Dots").Text("Idnt", u"abc-123");
  Descriptor pf("null");
  pf.Object("Ptrn", ref).Unit("Scl ", "#Prc", 50);
  Doc d;
  ASSERT_EQ(0, LoadLayer({Block("SoCo", Fill(solid)), Block("SoCo", Fill(cmyk)), Block("GdFl", Fill(gf)),
                          Block("PtFl", Fill(pf))},
                         d));
  const psd::LayerRecord& l = d->layers[0];
  EXPECT_EQ(0xFF0CC8FFu, Record<psd::SolidFillRecord>(l, 0, psd::kInfoSolidFill)->color);
  EXPECT_EQ(0xFFFF0000u, Record<psd::SolidFillRecord>(l, 1, psd::kInfoSolidFill)->color);
  auto* g = Record<psd::GradientFillRecord>(l, 2, psd::kInfoGradientFill);
  EXPECT_EQ(0, g->align);
  EXPECT_DOUBLE_EQ(30.5, g->angle);
  EXPECT_EQ(1, g->dither);
  EXPECT_EQ(1, g->reverse);
  EXPECT_EQ(75, g->scale);
  EXPECT_EQ(1, g->gradientType);
  EXPECT_EQ(4096, g->gradient.interpolation);
  EXPECT_EQ(4, g->gradient.nameLength);
  ASSERT_EQ(2, g->gradient.colorStopCount);
  EXPECT_EQ(0xFFFF0000u, g->gradient.colorStops[0].color);
  EXPECT_EQ(2, g->gradient.colorStops[0].type);
  EXPECT_EQ(0, g->gradient.colorStops[1].type);
  EXPECT_EQ(4096, g->gradient.colorStops[1].location);
  EXPECT_EQ(40, g->gradient.colorStops[1].midpoint);
  ASSERT_EQ(1, g->gradient.transparencyStopCount);
  EXPECT_EQ(80, g->gradient.transparencyStops[0].opacity);
  auto* p = Record<psd::PatternFillRecord>(l, 3, psd::kInfoPatternFill);
  // The identifier is written as Unicode but read back as a plain C string; the name is checked by
  // its character count.
  EXPECT_STREQ("abc-123", p->pattern.identifier);
  EXPECT_EQ(4, p->pattern.nameLength);
  EXPECT_EQ(50, p->scale);
  EXPECT_EQ(psd::kLayerPatternFill, l.type);
}

TEST(PsdInfo, TypeTool) {
  Bytes b;
  for (int i = 0; i < 6; ++i) b.F64(i);
  // The three strings are the font's names, of which the second is the family. After them come the
  // axis count, 2, and that many values.
  b.U16(1).U16(1).U32(2).Pascal("Font", 1).Pascal("Family", 1).Pascal("Bold", 1).U16(0).U32(2).U32(10).U32(20);
  b.U16(1).U16(1).U16(2).U32(12).U32(0).U32(0).U32(14).U32(0).U8(1).U8(0).U8(1);
  b.U16(0).U32(1).U32(5).U32(0).U32(0).U32(0).U32(5);
  b.U16(1).U32(5).U16(0).U16(1).U16(0).U16(0);
  b.Color(0, 0, 0xFF00, 0).U8(1);
  Doc d;
  ASSERT_EQ(0, LoadLayer({Block("tySh", b.data)}, d));
  auto* t = Record<psd::TypeToolRecord>(d->layers[0], 0, psd::kInfoTypeTool);
  EXPECT_DOUBLE_EQ(5.0, t->transform[5]);
  ASSERT_EQ(1, t->fontCount);
  EXPECT_STREQ("Family", t->fonts[0].familyName);
  ASSERT_EQ(2, t->fonts[0].axisCount);
  EXPECT_EQ(20, t->fonts[0].axisValues[1]);
  EXPECT_EQ(12, t->styles[0].size);
  EXPECT_EQ(1, t->styles[0].rotate);
  EXPECT_EQ(5, t->characterCount);
  EXPECT_EQ(1, t->lines[0].alignment);
  EXPECT_EQ(0xFF00FF00u, t->color);
  EXPECT_EQ(1, t->antiAlias);
  // Unlike the adjustment and fill blocks, a type tool block leaves the layer's type normal.
  EXPECT_EQ(psd::kLayerNormal, d->layers[0].type);
}

}  // namespace
