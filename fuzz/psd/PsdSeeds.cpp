// Writes a handful of small documents covering the decoder's features into the folder
// given as the only argument.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/psdwriter/PsdWriter.h"

using namespace psdwriter;

namespace {

// Derives each pixel from its index and the seed alone, so every run writes the same corpus. The
// product is cut to 32 bits. Alpha is forced to 255 except where the index is a multiple of three:
// there the top byte stays as it falls, such as 0 for pixel 0 with seed 1.
std::vector<uint32_t> Pixels(int w, int h, uint32_t seed) {
  std::vector<uint32_t> px(size_t(w * h));
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u + seed) | (i % 3 ? 0xFF000000u : 0);
  return px;
}

// Builds a 12 by 9 document with a background and a masked layer inside a group. The compression
// and depth reach the layers, the mask and the composite alike, so main can run the same structure
// through every combination.
Document Layered(Compression c, uint16_t depth) {
  Document d;
  d.width = 12;
  d.height = 9;
  d.depth = depth;
  Layer bg = RgbLayer("bg", 0, 0, 12, 9, Pixels(12, 9, 1), c, false, depth);
  Layer a = RgbLayer("a", 2, 3, 5, 4, Pixels(5, 4, 2), c, true, depth);
  Bytes mask;
  // The rectangle is top 1, left 1, bottom 4, right 5: three rows of four samples. With the
  // default colour, the flags and two bytes of padding the record is 20 bytes.
  mask.I32(1).I32(1).I32(4).I32(5).U8(255).U8(0).U16(0);
  a.maskData = mask.data;
  Channel m;
  // Id -2 marks the channel as the layer's mask, not as colour or transparency.
  m.id = -2;
  // Must match the mask rectangle: 12 samples take 12 bytes at depth 8 and 24 at depth 16.
  m.plane.assign(size_t(12 * (depth == 16 ? 2 : 1)), 0x7F);
  m.compression = c;
  a.channels.push_back(m);
  a.info.push_back(UnicodeName(u"a layer"));
  // PSD lists layers from the bottom up, so the group's end marker comes before its content and
  // the named start after it.
  d.layers = {bg, GroupEnd(), a, GroupStart("group")};
  d.compositeCompression = c;
  // The composite has its own seed and is not a blend of the layers above.
  d.compositePlanes = RgbPlanes(Pixels(12, 9, 3), false, depth);
  return d;
}

// Builds the effects tree that WithInfo stores as "lfx2": a drop shadow, a gradient overlay and a
// pattern stroke. Each child is copied or serialised into its parent once complete, so the tree is
// put together from the leaves up.
Descriptor Effects() {
  Descriptor shadow("DrSh");
  // Short keys are padded with spaces to four characters; "Md" without them would be another key.
  shadow.Bool("enab", true).Enum("Md  ", "BlnM", "Mltp").Object("Clr ", RgbColor(10, 20, 30));
  shadow.Unit("Opct", "#Prc", 75).Unit("lagl", "#Ang", 90).Unit("Dstn", "#Pxl", 4);
  shadow.Object("TrnS", ContourDescriptor({{0, 0}, {128, 200, true}, {255, 255}}));
  shadow.Bool("layerConceals", true);
  Descriptor grad("Grdn");
  grad.Text("Nm  ", u"grad").Enum("GrdF", "GrdF", "CstS").Double("Intr", 4096);
  Descriptor stop("Clrt");
  stop.Object("Clr ", RgbColor(255, 0, 0)).Enum("Type", "Clry", "UsrS").Long("Lctn", 0).Long("Mdpn", 50);
  Descriptor tstop("TrnS");
  tstop.Unit("Opct", "#Prc", 100).Long("Lctn", 4096).Long("Mdpn", 50);
  // Both colour stops sit at location 0, while the only opacity stop is at 4096, the far end of
  // the gradient, so the stops coincide in one list and miss the start in the other.
  grad.List("Clrs", {stop, stop}).List("Trns", {tstop});
  Descriptor overlay("GrFl");
  overlay.Bool("enab", true).Object("Grad", grad).Enum("Type", "GrdT", "Rdl ").Unit("Angl", "#Ang", 45);
  Descriptor offset("Pnt ");
  offset.Unit("Hrzn", "#Prc", 10).Unit("Vrtc", "#Prc", -5);
  overlay.Object("Ofst", offset);
  Descriptor pat("Ptrn");
  pat.Text("Nm  ", u"pat").Text("Idnt", u"1234-abcd");
  Descriptor stroke("FrFX");
  stroke.Enum("PntT", "FrFl", "Ptrn").Object("Ptrn", pat).Unit("Scl ", "#Prc", 50).Unit("Sz  ", "#Pxl", 2);
  Descriptor root("null");
  root.Unit("Scl ", "#Prc", 100).Bool("masterFXSwitch", true).Object("DrSh", shadow);
  root.Object("GrFl", overlay).Object("FrFX", stroke);
  Descriptor list;
  list.Long("x", 1);
  // The other lists here hold descriptors only. This one is spelled out in bytes to mix types: a
  // count of 2, then a long of 5 and the text "hi", each after its type key.
  root.Raw("extra", "VlLs", [] {
    Bytes b;
    b.U32(2).Key("long").U32(5).Key("TEXT").Unicode(u"hi");
    return b.data;
  }());
  return root;
}

// Builds a 4 by 4 document whose first layer carries effects in both the descriptor and the older
// binary form, along with levels, curves and blending restrictions. A second layer has a solid
// fill and no pixels, and a pattern block follows at document level.
Document WithInfo() {
  Document d;
  d.width = d.height = 4;
  Layer l = RgbLayer("fx", 0, 0, 4, 4, Pixels(4, 4, 9), kRle);
  InfoBlock lfx2;
  lfx2.key = "lfx2";
  lfx2.data = EffectsDescriptorBlock(Effects());
  l.info.push_back(lfx2);
  Bytes old;
  // Version 0, then the number of effect records that follow; it has to change with them.
  old.U16(0).U16(3);
  // Sizes count the bytes after the size field: version 4, visible 1 and unused 2 give 7.
  old.Key("8BIM").Key("cmnS").U32(7).U32(0).U8(1).U16(0);
  // The 51 bytes are five 32-bit fields (20), a colour (10), blend signature and key (8), three
  // single bytes, and the second colour (10).
  old.Key("8BIM").Key("dsdw").U32(51).U32(2).U32(5).U32(0).U32(120).U32(5);
  old.Color(0, 0, 0, 0).Key("8BIM").Key("mul ").U8(1).U8(1).U8(191).Color(0, 0, 0, 0);
  // Here 4 for the version, 8 for the blend mode, 10 for the colour, 2 single bytes and 10 for the
  // second colour make 34.
  old.Key("8BIM")
      .Key("sofi")
      .U32(34)
      .U32(2)
      .Key("8BIM")
      .Key("norm")
      .Color(0, 0xFFFF, 0, 0)
      .U8(255)
      .U8(1)
      .Color(0, 0xFFFF, 0, 0);
  l.info.push_back({"8BIM", "lrFX", old.data, std::nullopt});
  Bytes levels;
  levels.U16(2);
  // Levels always hold 29 records of five 16-bit values. These are the neutral ones: full input
  // and output ranges and a gamma of 100, meaning 1.0.
  for (int i = 0; i < 29; ++i) levels.U16(0).U16(255).U16(0).U16(255).U16(100);
  l.info.push_back({"8BIM", "levl", levels.data, std::nullopt});
  Bytes curves;
  // The channel mask 5 has bits 0 and 2 set, so exactly two curves must follow, each a point count
  // and its pairs: a straight line, then one that runs from 0, 10 to 255, 240.
  curves.U8(0).U16(1).U32(5).U16(2).U16(0).U16(0).U16(255).U16(255).U16(2).U16(0).U16(10).U16(255).U16(240);
  l.info.push_back({"8BIM", "curv", curves.data, std::nullopt});
  Descriptor fill("null");
  fill.Object("Clr ", RgbColor(1, 2, 3));
  Bytes soco;
  // A descriptor inside a block is preceded by its version, 16.
  soco.U32(16).Raw(fill.Serialize());
  Layer f;
  f.name = "fill";
  f.info.push_back({"8BIM", "SoCo", soco.data, std::nullopt});
  // Invert has no settings, so the block is empty and its presence is the whole message.
  f.info.push_back({"8BIM", "nvrt", {}, std::nullopt});
  Bytes brst;
  brst.U32(0).U32(0xFFFFFFFF);
  l.info.push_back({"8BIM", "brst", brst.data, std::nullopt});
  // The layers are copied here, so blocks added to l or f later would not reach the document.
  d.layers = {l, f};
  PatternSpec p;
  p.width = 3;
  p.height = 2;
  p.name = u"p";
  p.identifier = "id";
  // Six samples fill the 3 by 2 pattern. The middle channel is run-length coded and the outer two
  // are raw, so one pattern takes both paths.
  for (int c = 0; c < 3; ++c) p.channels.push_back({true, ByteVec(6, uint8_t(40 * c)), c == 1 ? kRle : kRaw, 8});
  Bytes patt;
  // The pattern is written twice, which gives the reader a repeated identifier.
  patt.Raw(PatternBytes(p)).Raw(PatternBytes(p));
  d.tailBlocks.push_back({"8BIM", "Patt", patt.data, std::nullopt});
  return d;
}

// One layer carrying every adjustment, fill and property block, and one with every effect.
Document AllBlocks() {
  Document d;
  d.width = d.height = 3;
  Layer l = RgbLayer("adjust", 0, 0, 3, 3, Pixels(3, 3, 5), kZip);
  // Copies the bytes into the layer, so b can be reset and filled again for the next block.
  auto add = [&](const char* key, const Bytes& b) { l.info.push_back({"8BIM", key, b.data, std::nullopt}); };
  Bytes b;
  b.U16(1).U16(2).U16(3).U8(1);
  add("brit", b);
  b = Bytes();
  // Runs from -5 to 4, so a reader that takes the values as unsigned gets them wrong.
  for (int i = 0; i < 10; ++i) b.I16(i - 5);
  add("blnc", b);
  b = Bytes();
  b.U16(2).U8(1).U8(0);
  // Three colorize values, three master values and six colour ranges of seven values make 48.
  for (int i = 0; i < 48; ++i) b.I16(i);
  add("hue2", b);
  b = Bytes();
  b.U16(1).U16(0);
  // Ten colour groups of four ink values each.
  for (int i = 0; i < 40; ++i) b.I16(i);
  add("selc", b);
  b = Bytes();
  b.U16(128).U16(0);
  add("thrs", b);
  // Reuses the threshold bytes as they stand, so posterize gets 128 levels.
  add("post", b);
  b = Bytes();
  b.U16(1).U16(0);
  for (int i = 0; i < 20; ++i) b.I16(i);
  add("mixr", b);
  b = Bytes();
  b.U16(1).U8(1).U8(0).Unicode(u"gm").U16(1).U32(0).U32(50).Color(0, 0xFF00, 0, 0).U16(0);
  b.U16(1).U32(0).U32(50).U16(100).U16(1).U16(0).U16(32).U16(0).U32(7).U16(0).U16(1).U32(2048).U16(0);
  b.Zeros(16).U16(0);
  add("grdm", b);
  b = Bytes();
  // As a signed value the first colour component is -256.
  b.U16(3).U32(0xFFFFFF00).U32(0x200).U32(0).U32(25).U8(1).U8(0);
  add("phfl", b);
  b = Bytes();
  for (int i = 0; i < 6; ++i) b.F64(i);
  b.U16(1).U16(1).U32(2).Pascal("Font", 1).Pascal("Family", 1).Pascal("Bold", 1).U16(0).U32(1).U32(10);
  b.U16(1).U16(1).U16(2).U32(12).U32(0).U32(0).U32(14).U32(0).U8(1).U8(0).U8(1);
  b.U16(0).U32(1).U32(5).U32(0).U32(0).U32(0).U32(5).U16(1).U32(5).U16(0).U16(1).U16(0).U16(0);
  b.Color(0, 0, 0xFF00, 0).U8(1);
  add("tySh", b);
  Descriptor grad("Grdn");
  grad.Text("Nm  ", u"g").Double("Intr", 4096);
  Descriptor stop("Clrt");
  stop.Object("Clr ", RgbColor(255, 0, 0)).Enum("Type", "Clry", "BckC").Long("Lctn", 0).Long("Mdpn", 50);
  Descriptor tstop("TrnS");
  tstop.Unit("Opct", "#Prc", 80).Long("Lctn", 10).Long("Mdpn", 50);
  grad.List("Clrs", {stop}).List("Trns", {tstop});
  Descriptor gf("null");
  gf.Bool("Algn", false).Unit("Angl", "#Ang", 30).Bool("Dthr", true).Object("Grad", grad).Bool("Rvrs", true);
  gf.Unit("Scl ", "#Prc", 75).Enum("Type", "GrdT", "Dmnd");
  b = Bytes();
  b.U32(16).Raw(gf.Serialize());
  add("GdFl", b);
  Descriptor ref("Ptrn");
  ref.Text("Nm  ", u"Dots").Text("Idnt", u"abc");
  Descriptor pf("null");
  pf.Object("Ptrn", ref).Unit("Scl ", "#Prc", 50);
  b = Bytes();
  b.U32(16).Raw(pf.Serialize());
  add("PtFl", b);
  b = Bytes();
  b.U32(5);
  // 5 sets bits 0 and 2, which lock transparency and position.
  add("lspf", b);
  b = Bytes();
  b.F64(1.5).F64(-2);
  add("fxrp", b);
  b = Bytes();
  b.U8(1).U8(2).U8(3).U8(4).U32(0);
  add("lclr", b);
  for (const char* key : {"iOpa", "clbl", "infx", "knko", "tsly", "lmgm", "vmgm"}) {
    b = Bytes();
    // One flag byte padded to four.
    b.U8(1).Zeros(3);
    add(key, b);
  }
  for (const char* key : {"lnsr", "lyid", "lyvr"}) {
    b = Bytes();
    b.U32(7);
    add(key, b);
  }

  Layer fx = RgbLayer("effects", 0, 0, 2, 2, Pixels(2, 2, 6), kZipPredicted);
  Descriptor outer("OrGl");
  outer.Object("Clr ", RgbColor(0, 0, 255))
      .Enum("GlwT", "BETE", "PrBL")
      .Unit("Inpr", "#Prc", 40)
      .Unit("ShdN", "#Prc", 3);
  outer.Unit("Ckmt", "#Pxl", 1).Unit("blur", "#Pxl", 2).Unit("Nose", "#Prc", 1).Bool("AntA", true);
  Descriptor inner("IrGl");
  // Takes a gradient where the outer glow has a plain colour, to cover both kinds of glow.
  inner.Object("Grad", grad).Enum("glwS", "IGSr", "SrcC").Object("TrnS", ContourDescriptor({{0, 10}, {255, 200}}));
  Descriptor bevel("ebbl");
  bevel.Enum("bvlS", "BESl", "strokeEmboss").Enum("bvlT", "bvTq", "Slmt").Enum("bvlD", "BESs", "Out ");
  bevel.Unit("srgR", "#Prc", 250).Unit("Sftn", "#Pxl", 3).Unit("Lald", "#Ang", 60).Enum("hglM", "BlnM", "Lmns");
  bevel.Object("sdwC", RgbColor(9, 9, 9)).Unit("sdwO", "#Prc", 50).Bool("antialiasGloss", true);
  bevel.Bool("useShape", true).Bool("useTexture", true).Unit("textureDepth", "#Prc", -80).Bool("InvT", true);
  bevel.Object("Ptrn", ref).Object("MpgS", ContourDescriptor({{0, 0}, {90, 30, true}, {255, 255}}));
  Descriptor phase("Pnt ");
  phase.Double("Hrzn", 4.5).Double("Vrtc", -2);
  bevel.Object("phase", phase);
  Descriptor satin("ChFX");
  satin.Bool("Invr", false)
      .Unit("Dstn", "#Pxl", 20)
      .Unit("lagl", "#Ang", 19)
      .Object("MpgS", ContourDescriptor({{0, 255}, {255, 0}}));
  Descriptor fill("SoFi");
  fill.Bool("enab", true).Enum("Md  ", "BlnM", "hardMix").Object("Clr ", RgbColor(1, 2, 3)).Unit("Opct", "#Prc", 50);
  Descriptor pat("patternFill");
  pat.Object("Ptrn", ref).Unit("Scl ", "#Prc", 25).Object("phase", phase).Bool("Algn", true);
  Descriptor inShadow("IrSh");
  inShadow.Bool("uglg", true).Unit("Ckmt", "#Pxl", 2);
  Descriptor root("null");
  root.Unit("Scl ", "#Prc", 100).Bool("masterFXSwitch", true).Object("OrGl", outer).Object("IrGl", inner);
  root.Object("ebbl", bevel)
      .Object("ChFX", satin)
      .Object("SoFi", fill)
      .Object("patternFill", pat)
      .Object("IrSh", inShadow);
  fx.info.push_back({"8BIM", "lfx2", EffectsDescriptorBlock(root), std::nullopt});
  Bytes old;
  old.U16(0).U16(3);
  // 42 is three 32-bit fields (12), two colours (20), the blend mode (8) and two single bytes. The
  // inner glow below has one more byte, hence 43.
  old.Key("8BIM").Key("oglw").U32(42).U32(2).U32(9).U32(3).Color(0, 0xFF00, 0, 0);
  old.Key("8BIM").Key("norm").U8(1).U8(100).Color(0, 0, 0xFF00, 0);
  old.Key("8BIM").Key("iglw").U32(43).U32(2).U32(4).U32(2).Color(0, 0, 0, 0xFF00);
  old.Key("8BIM").Key("scrn").U8(1).U8(50).U8(1).Color(1, 0, 0, 0);
  // 78 is four 32-bit fields (16), two blend modes (16), four colours (40) and six single bytes.
  old.Key("8BIM").Key("bevl").U32(78).U32(2).U32(120).U32(8).U32(1).Key("8BIM").Key("scrn").Key("8BIM").Key("mul ");
  old.Color(2, 0xFF00, 0xFF00, 0xFF00).Color(7, 0, 0, 0).U8(2).U8(90).U8(80).U8(1).U8(1).U8(1);
  old.Color(0, 0x1000, 0x1000, 0x1000).Color(0, 0x2000, 0x2000, 0x2000);
  fx.info.push_back({"8BIM", "lrFX", old.data, std::nullopt});
  d.layers = {l, fx};
  return d;
}

// Builds a 5 by 3 document in the given PSD colour mode, with flat planes whose values differ by
// channel, so swapped channels show.
Document Mode(uint16_t mode, uint16_t depth, uint16_t channels) {
  Document d;
  d.width = 5;
  d.height = 3;
  d.mode = mode;
  d.depth = depth;
  d.channels = channels;
  // Indexed colour needs a palette of 256 entries with three components each.
  if (mode == 2) d.colorModeData.assign(768, 0x33);
  // A row of five pixels packs into one byte at depth 1, and takes ten bytes at depth 16 and five
  // at depth 8.
  const int rowBytes = depth == 1 ? 1 : (depth == 16 ? 10 : 5);
  Layer l;
  l.right = 5;
  l.bottom = 3;
  // With several channels the last becomes transparency, id -1: four channels get 0, 1, 2, -1,
  // while a single one stays 0.
  for (int c = 0; c < channels; ++c)
    l.channels.push_back({int16_t(c == channels - 1 && channels > 1 ? -1 : c),
                          ByteVec(size_t(rowBytes * 3), uint8_t(60 + c)),
                          kRle,
                          {},
                          {},
                          {}});
  // Bitmap documents, mode 0, have a composite only.
  if (mode != 0) d.layers.push_back(l);
  d.compositeCompression = kRle;
  for (int c = 0; c < channels; ++c) d.compositePlanes.push_back(ByteVec(size_t(rowBytes * 3), uint8_t(90 + c)));
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  std::vector<ByteVec> seeds;
  for (Compression c : {kRaw, kRle, kZip, kZipPredicted}) {
    seeds.push_back(Write(Layered(c, 8)));
    seeds.push_back(Write(Layered(c, 16)));
  }
  seeds.push_back(Write(WithInfo()));
  seeds.push_back(Write(AllBlocks()));
  seeds.push_back(Write(Mode(0, 1, 1)));
  seeds.push_back(Write(Mode(1, 8, 2)));
  seeds.push_back(Write(Mode(2, 8, 1)));
  seeds.push_back(Write(Mode(4, 8, 5)));
  seeds.push_back(Write(Mode(7, 8, 4)));
  seeds.push_back(Write(Mode(9, 16, 4)));
  {
    Document d = Mode(3, 8, 4);
    d.resources.push_back(AlphaNamesResource({"alpha"}));
    d.resources.push_back(UnicodeAlphaNamesResource({u"alpha"}));
    d.resources.push_back(ThumbnailResource(EncodeJpeg(ByteVec(8 * 8 * 3, 0x80), 8, 8, 3), 8, 8));
    d.resources.push_back(VersionInfoResource(1, true, u"writer", u"reader", 1));
    d.resources.push_back(U32Resource(1037, 45));
    // Set here and in the next block, where the layers travel in a tail block instead.
    d.writeLayerInfo = false;
    seeds.push_back(Write(d));
  }
  {
    Document d = Layered(kRaw, 16);
    // Layers of 16-bit documents are stored in an "Lr16" block at the end, so this seed sends the
    // same layers by that route.
    std::vector<Layer> layers = d.layers;
    d.writeLayerInfo = false;
    d.tailBlocks.push_back(Lr16Block(layers));
    seeds.push_back(Write(d));
  }
  for (size_t i = 0; i < seeds.size(); ++i) {
    char name[32];
    // Numbers follow the order above: 00 to 07 are the Layered variants and 17 is the last, so a
    // seed inserted midway renames those after it.
    std::snprintf(name, sizeof name, "seed_%02zu.psd", i);
    if (!WriteFile((dir / name).string(), seeds[i])) {
      std::fprintf(stderr, "cannot write %s\n", name);
      return 1;
    }
  }
  return 0;
}
