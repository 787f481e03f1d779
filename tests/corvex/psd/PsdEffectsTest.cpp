// Layer effects (fixed-layout and descriptor forms), descriptor skipping and contours.
#include "PsdTestUtil.h"

using namespace psdtest;
using psdwriter::Bytes;
using psdwriter::Descriptor;

namespace {

// Returns the info record at the given index of the first layer as an effects record. The cast
// does not look at the record's kind, so the index must belong to an effects block. A bad index is
// reported as a test failure and gives null.
const psd::EffectsRecord* Effects(const Doc& d, int index = 0) {
  const psd::LayerRecord& l = d->layers[0];
  EXPECT_LT(index, l.infoCount);
  if (index >= l.infoCount) return nullptr;
  return static_cast<const psd::EffectsRecord*>(l.infoRecords[index]);
}

// Puts the version 0 and the effect count in front of the body. The count is not derived from the
// body, so the caller must pass the number of records it wrote, including the common state.
ByteVec OldEffects(int count, const Bytes& body) {
  Bytes b;
  b.U16(0).U16(uint32_t(count)).Raw(body.data);
  return b.data;
}

// A shadow record as the published format lays it out: blur, intensity, angle and
// distance as 32-bit values.
void Shadow(Bytes& b, const char* key, uint32_t version) {
  // The size covers everything after itself: 4 for the version, 16 for four numbers, 10 for the
  // colour, 8 for the blend mode and 3 single bytes make 41. Version 2 adds a second colour of 10
  // bytes.
  b.Key("8BIM").Key(key).U32(version == 2 ? 51 : 41).U32(version);
  b.U32(6).U32(10).U32(135).U32(7);
  // Colour components have 16 bits and the reader keeps the high byte, so this becomes 0xFFFF8010.
  b.Color(0, 0xFF00, 0x8000, 0x1000);
  b.Key("8BIM").Key("scrn").U8(1).U8(0).U8(77);
  if (version == 2) b.Color(0, 0x1100, 0x2200, 0x3300);
}

TEST(PsdOldEffects, Shadows) {
  for (uint32_t version : {0u, 2u}) {
    Bytes body;
    body.Key("8BIM").Key("cmnS").U32(7).U32(0).U8(1).U16(0);
    Shadow(body, "dsdw", version);
    Shadow(body, "isdw", version);
    Doc d;
    ASSERT_EQ(0, LoadWithInfo("lrFX", OldEffects(3, body), d)) << version;
    const psd::EffectsRecord* r = Effects(d);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(psd::kInfoEffectsLayer, d->layers[0].infoKinds[0]);
    EXPECT_EQ(3, r->effectCount);
    EXPECT_EQ(1, r->masterSwitch);
    for (const psd::ShadowEffect* s : {&r->dropShadow, &r->innerShadow}) {
      EXPECT_EQ(6, s->size);
      EXPECT_EQ(10, s->spread);
      EXPECT_EQ(135, s->angle);
      EXPECT_EQ(7, s->distance);
      EXPECT_EQ(0xFFFF8010u, s->color);
      EXPECT_EQ(psd::kBlendScreen, s->blendMode);
      EXPECT_EQ(1, s->enabled);
      EXPECT_EQ(0, s->useGlobalLight);
      EXPECT_EQ(77, s->opacity);
      // Version 0 has no native colour in the file, so the field must hold opaque black.
      EXPECT_EQ(version == 2 ? 0xFF112233u : 0xFF000000u, s->nativeColor);
    }
    EXPECT_EQ(1, r->present[psd::kEffectDropShadow]);
    EXPECT_EQ(1, r->present[psd::kEffectInnerShadow]);
    EXPECT_EQ(0, r->present[psd::kEffectBevel]);
  }
}

TEST(PsdOldEffects, GlowsBevelAndFill) {
  Bytes body;
  // The record sizes in this test have to match the bytes written. This one is 4 + 4 + 4 + 10 + 8
  // + 2 + 10 = 42, and the inner glow has one more byte, for invert.
  body.Key("8BIM").Key("oglw").U32(42).U32(2).U32(9).U32(3).Color(0, 0xFF00, 0, 0);
  body.Key("8BIM").Key("norm").U8(1).U8(100).Color(0, 0, 0xFF00, 0);
  body.Key("8BIM").Key("iglw").U32(43).U32(2).U32(4).U32(2).Color(0, 0, 0, 0xFF00);
  body.Key("8BIM").Key("scrn").U8(1).U8(50).U8(1).Color(0, 0, 0, 0);
  body.Key("8BIM").Key("bevl").U32(78).U32(2).U32(120).U32(8).U32(1);
  body.Key("8BIM").Key("scrn").Key("8BIM").Key("mul ");
  // The first single byte is the style and the second the highlight opacity. These follow two
  // blend modes and two colours, so a slip earlier in the record would show up in them.
  body.Color(0, 0xFF00, 0xFF00, 0xFF00).Color(0, 0, 0, 0).U8(2).U8(90).U8(80).U8(1).U8(1).U8(1);
  body.Color(0, 0x1000, 0x1000, 0x1000).Color(0, 0x2000, 0x2000, 0x2000);
  body.Key("8BIM").Key("sofi").U32(34).U32(2).Key("8BIM").Key("over").Color(0, 0, 0xFF00, 0xFF00);
  body.U8(128).U8(1).Color(0, 0xFF00, 0, 0);
  Doc d;
  ASSERT_EQ(0, LoadWithInfo("lrFX", OldEffects(4, body), d));
  const psd::EffectsRecord* r = Effects(d);
  EXPECT_EQ(9, r->outerGlow.size);
  EXPECT_EQ(3, r->outerGlow.spread);
  EXPECT_EQ(0xFFFF0000u, r->outerGlow.color);
  EXPECT_EQ(0xFF00FF00u, r->outerGlow.nativeColor);
  EXPECT_EQ(100, r->outerGlow.opacity);
  EXPECT_EQ(0, r->innerGlow.source);  // version 2 with invert set
  EXPECT_EQ(psd::kBlendScreen, r->innerGlow.blendMode);
  EXPECT_EQ(120, r->bevel.angle);
  EXPECT_EQ(8, r->bevel.size);
  EXPECT_EQ(psd::kBlendMultiply, r->bevel.shadowBlendMode);
  EXPECT_EQ(2, r->bevel.style);
  EXPECT_EQ(90, r->bevel.highlightOpacity);
  EXPECT_EQ(1, r->bevel.direction);
  EXPECT_EQ(0xFF202020u, r->bevel.shadowNativeColor);
  EXPECT_EQ(psd::kBlendOverlay, r->colorOverlay.blendMode);
  EXPECT_EQ(0xFF00FFFFu, r->colorOverlay.color);
  // The old layout stores opacity as a byte from 0 to 255 and it is kept unscaled, whereas the
  // descriptor form stores a percentage.
  EXPECT_EQ(128, r->colorOverlay.opacity);
  EXPECT_EQ(0xFFFF0000u, r->colorOverlay.nativeColor);
}

ByteVec Lfx2(const Descriptor& root) { return psdwriter::EffectsDescriptorBlock(root); }

TEST(PsdDescriptorEffects, MasterSwitchAndShadow) {
  Descriptor shadow("DrSh");
  // Enum values come as four-character keys or, as here, as longer names. The reader has to map
  // both kinds to blend modes.
  shadow.Bool("enab", true).Enum("Md  ", "BlnM", "linearBurn").Object("Clr ", psdwriter::RgbColor(255, 128, 0));
  // The angle 33.9 loads as 33, so the fraction is dropped and not rounded.
  shadow.Unit("Opct", "#Prc", 75).Bool("uglg", false).Unit("lagl", "#Ang", 33.9).Unit("Dstn", "#Pxl", 4);
  // Ckmt ends up in spread and blur in size, the same two fields that the old layout fills with
  // its intensity and blur.
  shadow.Unit("Ckmt", "#Pxl", 2).Unit("blur", "#Pxl", 9).Unit("Nose", "#Prc", 1).Bool("AntA", true);
  // A contour with a single point has no slope, so all 256 table entries take its output value,
  // 50.
  shadow.Object("TrnS", psdwriter::ContourDescriptor({{128, 50}})).Bool("layerConceals", true);
  Descriptor inner("IrSh");
  // Sets just opacity and blend mode, so that the remaining fields show their defaults, such as
  // the size of 5.
  inner.Unit("Opct", "#Prc", 100).Enum("Md  ", "BlnM", "Dfrn");
  Descriptor root("null");
  root.Unit("Scl ", "#Prc", 100).Bool("masterFXSwitch", false).Object("DrSh", shadow).Object("IrSh", inner);
  Doc d;
  ASSERT_EQ(0, LoadWithInfo("lfx2", Lfx2(root), d));
  const psd::EffectsRecord* r = Effects(d);
  EXPECT_EQ(psd::kInfoEffectsDescriptor, d->layers[0].infoKinds[0]);
  EXPECT_EQ(0, r->masterSwitch);
  // Only the two effect objects are counted. The scale and the master switch at the root are not
  // effects.
  EXPECT_EQ(2, r->effectCount);
  const psd::ShadowEffect& s = r->dropShadow;
  EXPECT_EQ(1, s.enabled);
  EXPECT_EQ(psd::kBlendLinearBurn, s.blendMode);
  EXPECT_EQ(0xFFFF8000u, s.color);
  EXPECT_EQ(0xFFFF8000u, s.nativeColor);
  EXPECT_EQ(191, s.opacity);
  EXPECT_EQ(0, s.useGlobalLight);
  EXPECT_EQ(33, s.angle);
  EXPECT_EQ(4, s.distance);
  EXPECT_EQ(2, s.spread);
  EXPECT_EQ(9, s.size);
  EXPECT_EQ(1, s.noise);
  EXPECT_EQ(1, s.contour.antiAliased);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(50, s.contour.table[i]) << i;
  EXPECT_EQ(1, s.layerConceals);
  EXPECT_EQ(255, r->innerShadow.opacity);
  EXPECT_EQ(psd::kBlendDifference, r->innerShadow.blendMode);
  EXPECT_EQ(5, r->innerShadow.size);  // default kept
}

TEST(PsdDescriptorEffects, ScaleConsumesTheFollowingBoolWhateverItsKey) {
  Descriptor overlay("SoFi");
  overlay.Object("Clr ", psdwriter::RgbColor(1, 2, 3));
  Descriptor root("null");
  // At the root the bool after the scale is taken as the master switch by its position, even under
  // an unknown key. The overlay behind it must then still be read as an effect.
  root.Unit("Scl ", "#Prc", 100).Bool("anyKey", false).Object("SoFi", overlay);
  Doc d;
  ASSERT_EQ(0, LoadWithInfo("lfx2", Lfx2(root), d));
  const psd::EffectsRecord* r = Effects(d);
  EXPECT_EQ(0, r->masterSwitch);
  EXPECT_EQ(1, r->effectCount);
  EXPECT_EQ(0xFF010203u, r->colorOverlay.color);
  EXPECT_EQ(1, r->present[psd::kEffectColorOverlay]);
}

TEST(PsdDescriptorEffects, GlowsBevelSatin) {
  Descriptor outer("OrGl");
  outer.Object("Clr ", psdwriter::RgbColor(0, 0, 255)).Enum("GlwT", "BETE", "PrBL").Unit("Inpr", "#Prc", 40);
  outer.Unit("ShdN", "#Prc", 3);
  Descriptor inner("IrGl");
  Descriptor grad("Grdn");
  grad.Text("Nm  ", u"g");
  // A gradient object switches the glow to fill type 1, while the outer glow, which has a plain
  // colour, stays at 0. Here the gradient has nothing but a name.
  inner.Object("Grad", grad).Enum("glwS", "IGSr", "SrcC").Enum("GlwT", "BETE", "Slmt");
  Descriptor bevel("ebbl");
  bevel.Enum("bvlS", "BESl", "strokeEmboss").Enum("bvlT", "bvTq", "Slmt").Enum("bvlD", "BESs", "Out ");
  bevel.Unit("srgR", "#Prc", 250).Unit("Sftn", "#Pxl", 3).Unit("Lald", "#Ang", 60);
  bevel.Enum("hglM", "BlnM", "Lmns").Object("sdwC", psdwriter::RgbColor(9, 9, 9)).Unit("sdwO", "#Prc", 50);
  bevel.Bool("antialiasGloss", true).Bool("useShape", true).Bool("useTexture", true);
  // Negative depths are allowed and must keep their sign. Inside the bevel the scale key means the
  // texture scale, so the rule that ties it to a following bool applies at the root and not here.
  bevel.Unit("textureDepth", "#Prc", -80).Bool("InvT", true).Bool("Algn", false).Unit("Scl ", "#Prc", 30);
  Descriptor phase("Pnt ");
  // The phase uses plain doubles, not unit values. 4.5 loads as 4.
  phase.Double("Hrzn", 4.5).Double("Vrtc", -2);
  bevel.Object("phase", phase).Object("MpgS", psdwriter::ContourDescriptor({{0, 0}, {255, 255}}));
  Descriptor satin("ChFX");
  satin.Bool("Invr", false).Unit("Dstn", "#Pxl", 20).Object("MpgS", psdwriter::ContourDescriptor({{0, 255}, {255, 0}}));
  Descriptor root("null");
  root.Object("OrGl", outer).Object("IrGl", inner).Object("ebbl", bevel).Object("ChFX", satin);
  Doc d;
  ASSERT_EQ(0, LoadWithInfo("lfx2", Lfx2(root), d));
  const psd::EffectsRecord* r = Effects(d);
  EXPECT_EQ(4, r->effectCount);
  EXPECT_EQ(0xFF0000FFu, r->outerGlow.color);
  EXPECT_EQ(0, r->outerGlow.fillType);
  EXPECT_EQ(1, r->outerGlow.technique);
  EXPECT_EQ(40, r->outerGlow.range);
  EXPECT_EQ(3, r->outerGlow.jitter);
  EXPECT_EQ(1, r->innerGlow.fillType);
  EXPECT_EQ(1, r->innerGlow.gradient.nameLength);
  EXPECT_EQ(0, r->innerGlow.source);
  EXPECT_EQ(2, r->innerGlow.technique);
  const psd::BevelEffect& b = r->bevel;
  EXPECT_EQ(4, b.style);
  EXPECT_EQ(2, b.technique);
  EXPECT_EQ(1, b.direction);
  EXPECT_EQ(250, b.depth);
  EXPECT_EQ(3, b.soften);
  EXPECT_EQ(60, b.altitude);
  EXPECT_EQ(psd::kBlendLuminosity, b.highlightBlendMode);
  EXPECT_EQ(0xFF090909u, b.shadowColor);
  EXPECT_EQ(127, b.shadowOpacity);  // 50 * 2.55 + 0.5 is just below 128 in doubles
  EXPECT_EQ(1, b.glossContour.antiAliased);
  EXPECT_EQ(1, b.useContour);
  EXPECT_EQ(1, b.useTexture);
  EXPECT_EQ(-80, b.textureDepth);
  EXPECT_EQ(1, b.invertTexture);
  EXPECT_EQ(0, b.alignTexture);
  EXPECT_EQ(30, b.textureScale);
  EXPECT_EQ(4, b.texturePhaseX);
  EXPECT_EQ(-2, b.texturePhaseY);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(i, b.contour.table[i]) << i;  // identity from two points
  EXPECT_EQ(0, r->satin.invert);
  EXPECT_EQ(20, r->satin.distance);
  EXPECT_EQ(255, r->satin.contour.table[0]);
  // The two points fall from 255 to 0, so the table has to run downwards. The bevel contour above
  // covers the rising case.
  EXPECT_EQ(0, r->satin.contour.table[255]);
  // The satin descriptor gives no size, so this is the default.
  EXPECT_EQ(14, r->satin.size);
}

TEST(PsdDescriptorEffects, OverlaysAndStroke) {
  Descriptor gradOverlay("GrFl");
  Descriptor offset("Pnt ");
  offset.Unit("Hrzn", "#Prc", 12).Unit("Vrtc", "#Prc", -7);
  // The unit of the offset is percent, and the opacity of 50 becomes 127 as explained in
  // OpacityRounding.
  gradOverlay.Unit("Opct", "#Prc", 50).Bool("Rvrs", true).Enum("Type", "GrdT", "Rdl ");
  gradOverlay.Unit("Angl", "#Ang", 45).Unit("Scl ", "#Prc", 150).Object("Ofst", offset);
  Descriptor pat("Ptrn");
  pat.Text("Nm  ", u"pp").Text("Idnt", u"xyz");
  Descriptor patOverlay("patternFill");
  patOverlay.Object("Ptrn", pat).Unit("Scl ", "#Prc", 25).Object("phase", offset);
  Descriptor stroke("FrFX");
  // The paint type comes before the scale in the file, so the reader already knows that the stroke
  // is a colour fill when it meets the scale, and neither the gradient nor the pattern takes the
  // 10.
  stroke.Enum("Styl", "FStl", "CtrF").Enum("PntT", "FrFl", "SClr").Unit("Scl ", "#Prc", 10);
  stroke.Unit("Sz  ", "#Pxl", 4).Bool("Lnkd", false).Enum("Type", "GrdT", "Zzzz");
  Descriptor root("null");
  root.Object("GrFl", gradOverlay).Object("patternFill", patOverlay).Object("FrFX", stroke);
  Doc d;
  ASSERT_EQ(0, LoadWithInfo("lfx2", Lfx2(root), d));
  const psd::EffectsRecord* r = Effects(d);
  EXPECT_EQ(127, r->gradientOverlay.opacity);
  EXPECT_EQ(1, r->gradientOverlay.reverse);
  EXPECT_EQ(1, r->gradientOverlay.gradientType);
  EXPECT_EQ(45, r->gradientOverlay.angle);
  EXPECT_EQ(150, r->gradientOverlay.scale);
  EXPECT_EQ(12, r->gradientOverlay.offsetX);
  EXPECT_EQ(-7, r->gradientOverlay.offsetY);
  EXPECT_STREQ("xyz", r->patternOverlay.pattern.identifier);
  EXPECT_EQ(25, r->patternOverlay.scale);
  EXPECT_EQ(0, r->patternOverlay.phaseX);  // read, not kept
  EXPECT_EQ(2, r->stroke.position);
  EXPECT_EQ(0, r->stroke.fillType);
  EXPECT_EQ(100, r->stroke.gradientScale);  // colour fill: the scale is dropped
  EXPECT_EQ(100, r->stroke.patternScale);
  EXPECT_EQ(4, r->stroke.size);
  EXPECT_EQ(0, r->stroke.linked);
  // The unknown gradient type Zzzz is not an error and gives type 0.
  EXPECT_EQ(0, r->stroke.gradientType);
  EXPECT_EQ(1, r->present[psd::kEffectStroke]);
}

TEST(PsdDescriptorEffects, OpacityRounding) {
  struct Case {
    double percent;
    int expected;
  };
  for (const Case c : {Case{75.0, 191}, Case{100.0, 255}, Case{0.0, 0}, Case{50.0, 127}, Case{20.0, 51}}) {
    Descriptor o("SoFi");
    o.Unit("Opct", "#Prc", c.percent);
    Descriptor root("null");
    root.Object("SoFi", o);
    Doc d;
    ASSERT_EQ(0, LoadWithInfo("lfx2", Lfx2(root), d));
    EXPECT_EQ(c.expected, Effects(d)->colorOverlay.opacity) << c.percent;
  }
}

TEST(PsdDescriptor, SkipsEveryTypeAndNestsBoundedly) {
  Bytes list;
  // Three list items: an integer, 5 bytes of raw data, and an array of two doubles under one unit.
  // None has a total length in front, so the reader must know each layout to step over it.
  list.U32(3).Key("long").U32(1).Key("tdta").U32(5).Raw("abcde", 5).Key("UnFl").Key("#Pxl").U32(2).F64(1).F64(2);
  Bytes ref;
  // Holds one item of each of seven reference forms, and the count must match. A zero length
  // before a key means that a four-character key follows.
  ref.U32(7).Key("Clss").Unicode(u"c").U32(0).Key("Lyr ");
  ref.Key("Enmr").Unicode(u"e").U32(0).Key("Lyr ").U32(0).Key("Ordn").U32(0).Key("Trgt");
  ref.Key("Idnt").U32(1).Key("indx").U32(2).Key("name").Unicode(u"n");
  ref.Key("prop").Unicode(u"p").U32(0).Key("Prpr").U32(0).Key("Key ");
  ref.Key("rele").Unicode(u"r").U32(0).Key("Lyr ").U32(3);
  Bytes alias;
  alias.U32(3).Raw("xyz", 3);
  Descriptor deep("deep");
  // Wraps the empty object 40 times, which makes 41 levels, more than the reader is willing to
  // follow. The bound keeps nested input from using up the stack.
  for (int i = 0; i < 40; ++i) {
    Descriptor outer("deep");
    outer.Object("in", deep);
    deep = outer;
  }
  Descriptor shadow("DrSh");
  shadow.Unit("blur", "#Pxl", 11);
  Descriptor root("null");
  root.Raw("list", "VlLs", list.data).Raw("ref ", "obj ", ref.data).Raw("alis", "alis", alias.data);
  root.Raw("cmp ", "comp", ByteVec(8, 1)).Raw("type", "type", [] {
    Bytes b;
    b.Unicode(u"t").U32(0).Key("Clss");
    return b.data;
  }());
  root.Raw("text", "TEXT", [] {
    Bytes b;
    b.Unicode(u"hello");
    return b.data;
  }());
  // The order matters. The first shadow proves that everything before it was skipped to the byte,
  // and the second comes after the deep object, so it must be lost with the rest of the block.
  root.Object("DrSh", shadow).Object("deep", deep).Object("IrSh", shadow);
  Doc d;
  psdwriter::Document doc = RgbDocument(1, 1);
  psdwriter::Layer l = InfoLayer("lfx2", Lfx2(root));
  // A second info block on the same layer. It loads because the reader goes on from the stated end
  // of the effects block, not from where the descriptor parser gave up.
  l.info.push_back({"8BIM", "lyid", {0, 0, 0, 5}, std::nullopt});
  doc.layers.push_back(l);
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  const psd::EffectsRecord* r = Effects(d);
  EXPECT_EQ(11, r->dropShadow.size);                  // read after every skipped type
  EXPECT_EQ(0, r->present[psd::kEffectInnerShadow]);  // too deep: the rest of the block is dropped
  EXPECT_EQ(5, d->layers[0].layerId);                 // and the next block is intact
}

TEST(PsdContour, Tables) {
  uint8_t table[256];
  auto build = [&](std::vector<uint8_t> xs, std::vector<uint8_t> ys, std::vector<uint8_t> corners) {
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    // The outputs are passed before the table and the inputs after it, which is easy to swap since
    // both are byte arrays.
    psd::BuildContourTable(ys.data(), table, int(xs.size()), xs.data(), corners.data());
  };
  build({0, 255}, {0, 255}, {0, 0});
  for (int i = 0; i < 256; ++i) ASSERT_EQ(i, table[i]);
  build({128}, {50}, {0});
  for (int i = 0; i < 256; ++i) ASSERT_EQ(50, table[i]);
  // Rises from 0 to 255 at the middle point, marked as a corner, and falls back to 0.
  build({0, 128, 255}, {0, 255, 0}, {0, 1, 0});
  EXPECT_EQ(255, table[128]);
  EXPECT_EQ(0, table[0]);
  EXPECT_EQ(0, table[255]);
  // A straight line would give about 127 at 64. The loose bound leaves room for a curve between
  // the points but catches a table that stays flat on either side.
  EXPECT_GT(table[64], 100);
  EXPECT_GT(table[192], 100);
}

}  // namespace
