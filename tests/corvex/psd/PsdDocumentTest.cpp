// Document reader: entry points, header, colour-mode data, image resources, thumbnail,
// colour records and the bounded cursor.
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "PsdTestUtil.h"

using namespace psdtest;
using psdwriter::Bytes;
using psdwriter::Resource;

namespace {

// The process id in the directory name keeps test processes running at the same time from
// overwriting each other's files. Creating a directory that already exists is not an error, so
// each call may repeat it.
std::string TempPath(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("psd_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

TEST(PsdEntryPoints, ArgumentsAndFiles) {
  // A non-null start value that is never dereferenced. It shows that a failed load resets the
  // output to null instead of leaving it as it was.
  psd::Document* d = reinterpret_cast<psd::Document*>(1);
  EXPECT_EQ(psd::kErrNoOutput, psd::LoadDocument(nullptr, "x.psd"));
  EXPECT_EQ(psd::kErrOpen, psd::LoadDocument(&d, nullptr));
  EXPECT_EQ(nullptr, d);
  EXPECT_EQ(psd::kErrOpen, psd::LoadDocument(&d, "/nonexistent/file.psd"));
  EXPECT_EQ(psd::kErrNoOutput, psd::FreeDocument(nullptr));

  // An empty file opens, so the result is the code for short data and not the one for a file that
  // cannot be opened.
  std::string empty = TempPath("empty.psd");
  ASSERT_TRUE(psdwriter::WriteFile(empty, {}));
  EXPECT_EQ(psd::kErrShort, psd::LoadDocument(&d, empty.c_str()));
  EXPECT_EQ(nullptr, d);
}

TEST(PsdEntryPoints, FileAndMemoryGiveTheSameDocument) {
  // Channels above the read-ahead size take the direct read and seek paths.
  const int w = 80, h = 80;
  psdwriter::Document doc = RgbDocument(w, h);
  std::vector<uint32_t> px(w * h);
  // The shift binds tighter than the OR: the low 32 bits of the product move down by 8, which
  // leaves 24 bits of colour and keeps the alpha byte at 0xFF. The values hardly repeat, so a
  // plane read from the wrong offset shows up in the comparison.
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
  doc.layers.push_back(psdwriter::RgbLayer("big", 0, 0, w, h, px));
  doc.layers.push_back(psdwriter::RgbLayer("small", 1, 2, 3, 1, Fill(3, 0x80112233)));
  // A large unknown resource is skipped by seeking; a small one through the read-ahead.
  doc.resources.push_back({"8BIM", 4000, "", ByteVec(10000, 0xCD)});
  doc.resources.push_back({"8BIM", 4001, "", ByteVec(3000, 0xCE)});
  doc.resources.push_back(psdwriter::U16Resource(1024, 3));
  // The unknown block is 9000 bytes long and has to be skipped exactly. The layer id 77 right
  // behind it is readable only if the reader lands on the next block.
  psdwriter::Layer skipped = InfoLayer("zzzz", ByteVec(9000, 1));
  skipped.info.push_back({"8BIM", "lyid", {0, 0, 0, 77}, std::nullopt});
  doc.layers.push_back(skipped);
  ByteVec bytes = psdwriter::Write(doc);
  std::string path = TempPath("layers.psd");
  ASSERT_TRUE(psdwriter::WriteFile(path, bytes));

  Doc fromFile, fromMemory;
  ASSERT_EQ(0, psd::LoadDocument(&fromFile.d, path.c_str()));
  ASSERT_EQ(0, Load(bytes, fromMemory));
  ASSERT_EQ(3, fromFile->layerCount);
  // This value comes from the resource written after the two unknown ones, so it also proves that
  // both were skipped by the right length.
  EXPECT_EQ(3, fromFile->targetLayerIndex);
  EXPECT_EQ(77, fromFile->layers[2].layerId);
  // The finished document keeps neither the open file nor the read-ahead buffer.
  EXPECT_EQ(nullptr, fromFile->file);
  EXPECT_EQ(nullptr, fromFile->readBuffer);
  for (int i = 0; i < 2; ++i) {
    const auto& a = fromFile->layers[i];
    const auto& b = fromMemory->layers[i];
    ASSERT_EQ(a.width * a.height, b.width * b.height);
    EXPECT_EQ(0, std::memcmp(a.pixels, b.pixels, sizeof(uint32_t) * size_t(a.width * a.height)));
  }
  // Comparing the two loads with each other would miss an error common to both paths, so the
  // pixels are also held against the source.
  EXPECT_EQ(0, std::memcmp(fromFile->layers[0].pixels, px.data(), px.size() * 4));
  EXPECT_EQ(0x80112233u, fromFile->layers[1].pixels[2]);
}

TEST(PsdHeader, Fields) {
  psdwriter::Document doc = RgbDocument(7, 5);
  doc.channels = 4;
  doc.depth = 16;
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  EXPECT_EQ(7, d->width);
  EXPECT_EQ(5, d->height);
  EXPECT_EQ(4, d->channelCount);
  // With no alpha resource in the file all four channels count as colour.
  // AlphaChannelsFirstResourceFixesTheCount shows the count going down when names are present.
  EXPECT_EQ(4, d->colorChannelCount);
  EXPECT_EQ(16, d->depth);
  EXPECT_EQ(psd::kModeRgb, d->colorMode);
  // No resource sets the angle or the altitude here, so these are the reader's defaults.
  EXPECT_EQ(30, d->globalAngle);
  EXPECT_EQ(30, d->globalAltitude);
}

// Every result code a damaged or unsupported file can give, one row each.
struct DamageCase {
  // Also used as the test name suffix, so it must be unique in the table and consist of letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  int expected;
  // A plain function pointer, to which the lambdas in the table convert because they capture
  // nothing. The bytes are built when the test runs, not while the table is being initialised.
  ByteVec (*build)();
};

ByteVec Base() { return psdwriter::Write(RgbDocument(2, 2)); }

// Takes the layer by value and moves it into a 2 by 2 document, so callers can damage their own
// copy first and then hand it over.
psdwriter::Document WithLayer(psdwriter::Layer l) {
  psdwriter::Document doc = RgbDocument(2, 2);
  doc.layers.push_back(std::move(l));
  return doc;
}

// Puts one info block with the given key and payload on a layer. The block framing is correct, so
// the error has to come from the payload.
ByteVec WithInfo(const std::string& key, const ByteVec& data) {
  return psdwriter::Write(WithLayer(InfoLayer(key, data)));
}

// Each row damages one thing in an otherwise ordinary 2 by 2 document, so that the returned code
// can be tied to that one cause. A new reader error needs a row here, with the bytes before the
// damage still acceptable, or an earlier check answers first.
const DamageCase kDamage[] = {
    {"TenBytes", psd::kErrShort,
     [] {
       // The fixed header is 26 bytes long, so the input ends inside it.
       ByteVec b = Base();
       b.resize(10);
       return b;
     }},
    {"Signature", psd::kErrSignature,
     [] {
       ByteVec b = Base();
       b[0] = 'X';
       return b;
     }},
    {"Version2", psd::kErrVersion,
     [] {
       auto d = RgbDocument(2, 2);
       // Version 2 marks the large-document form of the format, which this reader refuses.
       d.version = 2;
       return psdwriter::Write(d);
     }},
    {"Depth32", psd::kErrDepth,
     [] {
       auto d = RgbDocument(2, 2);
       d.depth = 32;
       return psdwriter::Write(d);
     }},
    {"Mode5", psd::kErrColorMode,
     [] {
       auto d = RgbDocument(2, 2);
       // The format leaves mode numbers 5 and 6 undefined, although they lie between defined ones.
       // A check against the highest number alone would let both through.
       d.mode = 5;
       return psdwriter::Write(d);
     }},
    {"Mode6", psd::kErrColorMode,
     [] {
       auto d = RgbDocument(2, 2);
       d.mode = 6;
       return psdwriter::Write(d);
     }},
    {"ResourceSignature", psd::kErrResource,
     [] {
       auto d = RgbDocument(2, 2);
       Resource r = psdwriter::U16Resource(1024, 1);
       r.signature = "MeSa";
       d.resources.push_back(r);
       return psdwriter::Write(d);
     }},
    {"CorruptThumbnail", psd::kErrThumbnail,
     [] {
       auto d = RgbDocument(2, 2);
       // Starts with the JPEG start-of-image marker, but what follows is not a marker, so the
       // decoder has to fail and its failure has to come back as a result code.
       d.resources.push_back(psdwriter::ThumbnailResource({0xFF, 0xD8, 0x00, 0x01, 0x02}, 1, 1));
       return psdwriter::Write(d);
     }},
    {"TruncatedThumbnail", psd::kErrThumbnail,
     [] {
       auto d = RgbDocument(2, 2);
       ByteVec jpeg = psdwriter::EncodeJpeg(ByteVec(16 * 16 * 3, 0x80), 16, 16, 3);
       // The first half is a genuine JPEG, so decoding begins normally and runs out of data later
       // than in the row above.
       jpeg.resize(jpeg.size() / 2);
       d.resources.push_back(psdwriter::ThumbnailResource(jpeg, 16, 16));
       return psdwriter::Write(d);
     }},
    {"LayerBlendSignature", psd::kErrBlendSignature,
     [] {
       psdwriter::Layer l;
       l.blendSignature = "XXXX";
       return psdwriter::Write(WithLayer(l));
     }},
    {"BlendRangesNotMultipleOf8", psd::kErrBlendRanges,
     [] {
       psdwriter::Layer l;
       // An entry takes 8 bytes, so 12 would be one and a half.
       l.blendRanges = ByteVec(12, 0);
       return psdwriter::Write(WithLayer(l));
     }},
    {"InfoSignature", psd::kErrInfoSignature,
     [] {
       psdwriter::Layer l = InfoLayer("lyid", {0, 0, 0, 1});
       l.info[0].signature = "NOPE";
       return psdwriter::Write(WithLayer(l));
     }},
    {"ChannelCompression", psd::kErrCompression,
     [] {
       psdwriter::Layer l = psdwriter::RgbLayer("a", 0, 0, 2, 2, Fill(4, 0xFFFFFFFF));
       // Compression codes run from 0 to 3, which makes 4 the first invalid one. Only the second
       // channel carries it, so the first is read normally.
       l.channels[1].codeOverride = 4;
       return psdwriter::Write(WithLayer(l));
     }},
    {"ShortChannelData", psd::kErrShort,
     [] {
       psdwriter::Layer l = psdwriter::RgbLayer("a", 0, 0, 2, 2, Fill(4, 0xFFFFFFFF), psdwriter::kRaw, false);
       l.channels[2].lengthOverride = 4000;
       auto d = WithLayer(l);
       // The global mask and the composite are left out because their bytes would otherwise follow
       // the channel and could count towards the 4000 it claims.
       d.writeComposite = false;
       d.writeGlobalMask = false;
       return psdwriter::Write(d);
     }},
    {"TruncatedZip", psd::kErrZip,
     [] {
       std::vector<uint32_t> px(256);
       // The largest product, 255 * 7919 = 2019345, fits in 24 bits, so the alpha byte stays 0xFF.
       // Varied pixels also keep the compressed plane long enough to be worth cutting.
       for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 7919u);
       psdwriter::Layer l = psdwriter::RgbLayer("a", 0, 0, 16, 16, px, psdwriter::kZip, false);
       ByteVec z = psdwriter::Deflate(l.channels[0].plane);
       z.resize(z.size() / 2);  // the input ends before the plane is full
       l.channels[0].encoded = z;
       return psdwriter::Write(WithLayer(l));
     }},
    {"DividerSignature", psd::kErrDividerSignature,
     [] {
       Bytes b;
       b.U32(1).Key("XXXX").Key("norm");
       return WithInfo("lsct", b.data);
     }},
    {"LevelsVersion", psd::kErrLevelsVersion,
     [] {
       return WithInfo("levl", {0, 1});
     }},
    {"LevelsLength", psd::kErrLevelsLength,
     [] {
       Bytes b;
       // 29 records of 10 bytes make 290. The 4 bytes left over are too few for the extra part,
       // which takes 8 for its key, version and count in the next rows.
       b.U16(2).Zeros(29 * 10).Zeros(4);
       return WithInfo("levl", b.data);
     }},
    {"LevelsExtraKey", psd::kErrLevelsExtra,
     [] {
       Bytes b;
       // The version is the accepted 3 and the key is wrong. The next row turns this round, so key
       // and version are checked apart.
       b.U16(2).Zeros(290).Key("Lvlz").U16(3).U16(29);
       return WithInfo("levl", b.data);
     }},
    {"LevelsExtraVersion", psd::kErrLevelsExtraVersion,
     [] {
       Bytes b;
       b.U16(2).Zeros(290).Key("Lvls").U16(2).U16(29);
       return WithInfo("levl", b.data);
     }},
    {"CurvesVersion", psd::kErrCurvesVersion,
     [] {
       // One zero byte, then the 16-bit version 2 where the next two rows have 1, then an empty
       // 32-bit field.
       return WithInfo("curv", {0, 0, 2, 0, 0, 0, 0});
     }},
    {"CurvesExtraKey", psd::kErrCurvesExtra,
     [] {
       Bytes b;
       // As with levels, this row has a wrong key with version 4, and the next one the right key
       // with version 3.
       b.U8(0).U16(1).U32(0).Key("Crvx").U16(4).U32(0);
       return WithInfo("curv", b.data);
     }},
    {"CurvesExtraVersion", psd::kErrCurvesExtraVersion,
     [] {
       Bytes b;
       b.U8(0).U16(1).U32(0).Key("Crv ").U16(3).U32(0);
       return WithInfo("curv", b.data);
     }},
    {"HueVersion", psd::kErrHueVersion,
     [] {
       return WithInfo("hue2", {0, 1});
     }},
    {"SelectiveVersion", psd::kErrSelectiveVersion,
     [] {
       return WithInfo("selc", {0, 2});
     }},
    {"MixerVersion", psd::kErrMixerVersion,
     [] {
       return WithInfo("mixr", {0, 2});
     }},
    {"PhotoFilterVersion", psd::kErrPhotoFilterVersion,
     [] {
       return WithInfo("phfl", {0, 2});
     }},
    {"GradientMapVersion", psd::kErrGradientMapVersion,
     [] {
       return WithInfo("grdm", {0, 2});
     }},
    {"SolidColorVersion", psd::kErrSolidColorVersion,
     [] {
       // Descriptors carry the 32-bit version 16, so 15 is refused before any descriptor content
       // is needed. The two fill rows below work the same way.
       return WithInfo("SoCo", {0, 0, 0, 15});
     }},
    {"GradientFillVersion", psd::kErrGradientFillVersion,
     [] {
       return WithInfo("GdFl", {0, 0, 0, 15});
     }},
    {"PatternFillVersion", psd::kErrPatternFillVersion,
     [] {
       return WithInfo("PtFl", {0, 0, 0, 15});
     }},
    {"EffectsVersion", psd::kErrEffectsVersion,
     [] {
       // The old effects block has version 0, as the rows further down write it.
       return WithInfo("lrFX", {0, 1, 0, 0});
     }},
    {"EffectsDescriptorVersion", psd::kErrEffectsVersion,
     [] {
       // The first four bytes are the block's own version, 0. The next four are the descriptor
       // version, and a wrong one gives the same code as a wrong block version.
       return WithInfo("lfx2", {0, 0, 0, 0, 0, 0, 0, 15});
     }},
    {"EffectSignature", psd::kErrEffectSignature,
     [] {
       Bytes b;
       b.U16(0).U16(1).Key("8BIX").Key("cmnS");
       return WithInfo("lrFX", b.data);
     }},
    {"EffectKey", psd::kErrEffectKey,
     [] {
       Bytes b;
       b.U16(0).U16(1).Key("8BIM").Key("xxxx").U32(0);
       return WithInfo("lrFX", b.data);
     }},
    {"CommonStateVersion", psd::kErrCommonStateVersion,
     [] {
       Bytes b;
       // The size 7 is right: 4 bytes of version, 1 of visibility and 2 unused. Only the version
       // is off, since the valid record has 0.
       b.U16(0).U16(1).Key("8BIM").Key("cmnS").U32(7).U32(1).U8(1).U16(0);
       return WithInfo("lrFX", b.data);
     }},
    {"ShadowVersion", psd::kErrShadowVersion,
     [] {
       Bytes b;
       // Shadow versions 0 and 2 are accepted, and 1 lies between them. The size includes the
       // version field: 4 + 37 = 41. The effect rows below count their sizes in the same way, for
       // example 4 + 28 = 32.
       b.U16(0).U16(1).Key("8BIM").Key("dsdw").U32(41).U32(1).Zeros(37);
       return WithInfo("lrFX", b.data);
     }},
    {"OuterGlowVersion", psd::kErrOuterGlowVersion,
     [] {
       Bytes b;
       b.U16(0).U16(1).Key("8BIM").Key("oglw").U32(32).U32(3).Zeros(28);
       return WithInfo("lrFX", b.data);
     }},
    {"InnerGlowVersion", psd::kErrInnerGlowVersion,
     [] {
       Bytes b;
       b.U16(0).U16(1).Key("8BIM").Key("iglw").U32(32).U32(1).Zeros(28);
       return WithInfo("lrFX", b.data);
     }},
    {"BevelVersion", psd::kErrBevelVersion,
     [] {
       Bytes b;
       b.U16(0).U16(1).Key("8BIM").Key("bevl").U32(58).U32(1).Zeros(54);
       return WithInfo("lrFX", b.data);
     }},
    {"SolidFillEffectVersion", psd::kErrSolidFillVersion,
     [] {
       Bytes b;
       b.U16(0).U16(1).Key("8BIM").Key("sofi").U32(34).U32(0).Zeros(30);
       return WithInfo("lrFX", b.data);
     }},
    {"OldEffectBlendSignature", psd::kErrBlendSignature,
     [] {
       Bytes b;
       // Version 2 gets past the version check, so the reader reaches the blend signature. The
       // code is the one a layer's own blend signature gives. 4 + 4 + 26 = 34 bytes.
       b.U16(0).U16(1).Key("8BIM").Key("sofi").U32(34).U32(2).Key("8BIX").Zeros(26);
       return WithInfo("lrFX", b.data);
     }},
    {"PatternVersion", psd::kErrPatternVersion,
     [] {
       auto d = RgbDocument(2, 2);
       psdwriter::PatternSpec p;
       p.version = 2;
       d.tailBlocks.push_back({"8BIM", "Patt", psdwriter::PatternBytes(p), std::nullopt});
       return psdwriter::Write(d);
     }},
    {"PatternMode", psd::kErrColorMode,
     [] {
       auto d = RgbDocument(2, 2);
       psdwriter::PatternSpec p;
       // A pattern with an unsupported mode shares its code with the document header.
       p.mode = 6;
       d.tailBlocks.push_back({"8BIM", "Patt", psdwriter::PatternBytes(p), std::nullopt});
       return psdwriter::Write(d);
     }},
    {"CompositeCompression", psd::kErrCompression,
     [] {
       auto d = RgbDocument(2, 2);
       d.compositeCompression = psdwriter::Compression(4);
       d.compositeOverride = ByteVec(8, 0);
       return psdwriter::Write(d);
     }},
    {"CompositeZip", psd::kErrZip,
     [] {
       auto d = RgbDocument(2, 2);
       d.compositeCompression = psdwriter::kZip;
       // 0x78 0x9C is a valid zlib header. The low three bits of the next byte, all set, announce
       // a final block of the reserved type 3, so inflating fails at once.
       d.compositeOverride = ByteVec{0x78, 0x9C, 0xFF, 0xFF};
       return psdwriter::Write(d);
     }},
};

// GoogleTest finds this overload by the argument type and prints the row's name instead of a dump
// of the struct's bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class PsdDamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PsdDamagedFile, FailsWithItsCode) {
  Doc d;
  ByteVec bytes = GetParam().build();
  EXPECT_EQ(GetParam().expected, Load(bytes, d));
  // A failed load must hand back no partly filled document, whichever stage it failed in.
  EXPECT_EQ(nullptr, d.d);
}

// The generator names each run after its row, so a failing row can be read from the test name and
// selected with a filter.
INSTANTIATE_TEST_SUITE_P(Codes, PsdDamagedFile, ::testing::ValuesIn(kDamage),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The parameterised runs are registered under Codes/PsdDamagedFile, so a plain test may use the
// same suite name.
TEST(PsdDamagedFile, EmptyInputAndOversizedInput) {
  psd::Document* d = nullptr;
  uint8_t byte = 0;
  EXPECT_EQ(psd::kErrShort, psd::LoadDocumentFromMemory(&d, &byte, 0));
  // The size is one above the largest signed 32-bit value while the buffer holds a single byte, so
  // the load has to be refused from the size alone, without reading.
  EXPECT_EQ(psd::kErrShort, psd::LoadDocumentFromMemory(&d, &byte, size_t(INT32_MAX) + 1));
}

TEST(PsdColorModeData, PlanarPaletteAndRemainder) {
  psdwriter::Document doc = RgbDocument(1, 1);
  doc.mode = 2;
  doc.channels = 1;
  // A palette takes 768 bytes: 256 reds, then 256 greens, then 256 blues. The 2 bytes beyond it
  // belong to the section and must be skipped.
  ByteVec data(770, 0);
  for (int i = 0; i < 256; ++i) {
    data[size_t(i)] = uint8_t(i);
    data[size_t(256 + i)] = uint8_t(255 - i);
    data[size_t(512 + i)] = 0x42;
  }
  doc.colorModeData = data;
  doc.resources.push_back(psdwriter::U16Resource(1024, 7));  // proves the next section starts right
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  ASSERT_EQ(256, d->paletteCount);
  EXPECT_EQ(0xFF00FF42u, d->palette[0]);
  // Entry 16 has red 16 = 0x10, green 255 - 16 = 0xEF and the constant blue 0x42. An interleaved
  // reading would mix neighbouring reds.
  EXPECT_EQ(0xFF10EF42u, d->palette[16]);
  EXPECT_EQ(7, d->targetLayerIndex);
}

TEST(PsdResources, BlockLayoutAndScalars) {
  psdwriter::Document doc = RgbDocument(1, 1);
  Resource empty;
  empty.id = 1037;  // data length 0: skipped without touching the angle
  doc.resources.push_back(empty);
  Resource odd = psdwriter::U16Resource(1034, 0);
  odd.data = {1, 9, 9};  // odd length occupies one more byte
  odd.name = "a";        // a name of length 1 skips one byte
  doc.resources.push_back(odd);
  Resource named = psdwriter::U32Resource(1049, 45);
  // The length byte and two letters make 3 bytes, so the name is padded to 4, while the one-letter
  // name above fills 2 bytes exactly.
  named.name = "ab";
  doc.resources.push_back(named);
  doc.resources.push_back(psdwriter::U16Resource(1046, 3));
  doc.resources.push_back(psdwriter::U16Resource(1047, 1));
  Bytes res;
  // Resolutions are 16.16 fixed point: 0x00488000 is 0x48 = 72 plus 0x8000 / 65536 = 0.5, which
  // gives 72.5. The last 16-bit value is the height unit, 3.
  res.U32(72 << 16).U16(1).U16(2).U32(0x00488000).U16(1).U16(3);
  doc.resources.push_back({"8BIM", 1005, "", res.data});
  Bytes caption;
  caption.Pascal("hello", 1);
  doc.resources.push_back({"8BIM", 1008, "", caption.data});
  Bytes groups;
  groups.U16(5).U16(6).U16(7);
  doc.resources.push_back({"8BIM", 1026, "", groups.data});
  doc.resources.push_back(psdwriter::VersionInfoResource(1, true, u"Wr", u"Rdr", 1));
  Bytes display;
  display.Color(0, 0xFFFF, 0x8000, 0).U16(50).U8(1).U8(0);
  doc.resources.push_back({"8BIM", 1007, "", display.data});
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  // Still the default: the resource that would set the angle was empty.
  EXPECT_EQ(30, d->globalAngle);
  EXPECT_EQ(1, d->rightsFlag);
  EXPECT_EQ(45, d->globalAltitude);
  EXPECT_EQ(3, d->indexedColorCount);
  EXPECT_EQ(1, d->transparentIndex);
  EXPECT_TRUE(d->hasResolutionInfo);
  EXPECT_FLOAT_EQ(72.0f, d->horizontalResolution);
  EXPECT_FLOAT_EQ(72.5f, d->verticalResolution);
  EXPECT_EQ(3, d->heightUnit);
  EXPECT_STREQ("hello", d->caption);
  ASSERT_EQ(3, d->groupCount);
  EXPECT_EQ(7, d->groupIds[2]);
  ASSERT_TRUE(d->hasVersionInfo);
  EXPECT_EQ(2, d->writerNameLength);
  // The name is kept as big-endian UTF-16, just as stored. The length counts characters, so 2
  // characters are 4 bytes to compare.
  EXPECT_EQ(0, std::memcmp(d->writerName, "\0W\0r", 4));
  EXPECT_EQ(3, d->readerNameLength);
  EXPECT_TRUE(d->hasRealMergedData);
  EXPECT_EQ(0xFFFF8000u, d->displayColor);  // colour record 0xFFFF, 0x8000, 0 in space 0
  EXPECT_EQ(50, d->displayOpacity);
}

TEST(PsdResources, AlphaChannelsFirstResourceFixesTheCount) {
  psdwriter::Document doc = RgbDocument(2, 1);
  doc.channels = 5;
  doc.resources.push_back(psdwriter::AlphaNamesResource({"one", "two"}));
  Bytes ids;
  // Three identifiers arrive when the two names have already set the count to 2. The third must be
  // dropped, not written behind the array.
  ids.U32(11).U32(12).U32(13);
  doc.resources.push_back({"8BIM", 1053, "", ids.data});
  doc.resources.push_back(psdwriter::UnicodeAlphaNamesResource({u"Un", u"Deux"}));
  // Five channels less two alphas leave three for colour, so planes 3 and 4 belong to the named
  // channels, in the order of the names.
  doc.compositePlanes = {{1, 1}, {2, 2}, {3, 3}, {40, 41}, {50, 51}};
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  ASSERT_EQ(2, d->alphaChannelCount);
  EXPECT_EQ(3, d->colorChannelCount);
  EXPECT_STREQ("two", d->alphaChannels[1].name);
  EXPECT_EQ(12, d->alphaChannels[1].identifier);
  EXPECT_EQ(4, d->alphaChannels[1].unicodeNameLength);
  ASSERT_NE(nullptr, d->alphaChannels[0].pixels);
  EXPECT_EQ(41, d->alphaChannels[0].pixels[1]);
  EXPECT_EQ(50, d->alphaChannels[1].pixels[0]);
  EXPECT_EQ(0xFF010203u, d->compositePixels[0]);  // opaque: plane 3 is a named channel
}

TEST(PsdResources, AlphaCountIsClampedToTheChannels) {
  psdwriter::Document doc = RgbDocument(1, 1);
  doc.channels = 3;
  Bytes ids;
  // Ten identifiers meet three channels. The count is cut to 2 so that at least one channel is
  // left for colour.
  for (int i = 0; i < 10; ++i) ids.U32(uint32_t(i));
  doc.resources.push_back({"8BIM", 1053, "", ids.data});
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  EXPECT_EQ(2, d->alphaChannelCount);
  EXPECT_EQ(1, d->colorChannelCount);
}

TEST(PsdResources, ShortResourceDoesNotReadTheNextBlock) {
  psdwriter::Document doc = RgbDocument(1, 1);
  doc.channels = 4;
  doc.resources.push_back(psdwriter::AlphaNamesResource({"a"}));
  doc.resources.push_back({"8BIM", 1053, "", {0, 0}});  // 2 bytes for a 4-byte identifier
  doc.resources.push_back(psdwriter::U16Resource(1024, 9));
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  // The identifier keeps its zero because the resource is too short to hold one. Reading on would
  // have taken the signature of the next block as its value.
  EXPECT_EQ(0, d->alphaChannels[0].identifier);
  EXPECT_EQ(9, d->targetLayerIndex);
}

TEST(PsdThumbnail, FormatZeroKeepsNoPixels) {
  psdwriter::Document doc = RgbDocument(1, 1);
  // Format 0 is not JPEG, and these four bytes would not decode. The load succeeds with the stored
  // dimensions and no pixels.
  doc.resources.push_back(psdwriter::ThumbnailResource({1, 2, 3, 4}, 2, 2, 0));
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  EXPECT_TRUE(d->hasThumbnail);
  EXPECT_EQ(nullptr, d->thumbnailPixels);
  EXPECT_EQ(2, d->thumbnailWidth);
}

TEST(PsdThumbnail, GreyAndRgbJpeg) {
  for (int components : {1, 3}) {
    psdwriter::Document doc = RgbDocument(1, 1);
    ByteVec px(8 * 8 * size_t(components));
    for (size_t i = 0; i < px.size(); i += size_t(components)) {
      px[i] = 200;
      if (components == 3) {
        px[i + 1] = 40;
        px[i + 2] = 90;
      }
    }
    doc.resources.push_back(psdwriter::ThumbnailResource(psdwriter::EncodeJpeg(px, 8, 8, components, 100), 8, 8));
    // A second thumbnail arrives when one has already been decoded, and the document must still
    // end up with one good image.
    doc.resources.push_back(psdwriter::ThumbnailResource(psdwriter::EncodeJpeg(px, 8, 8, components, 100), 8, 8));
    Doc d;
    ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
    ASSERT_NE(nullptr, d->thumbnailPixels);
    EXPECT_EQ(8, d->thumbnailPixelWidth);
    uint32_t p = d->thumbnailPixels[27];
    EXPECT_EQ(0xFFu, p >> 24);
    // JPEG is lossy even at the highest quality, so a flat colour may come back a few steps off.
    auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    EXPECT_TRUE(near(200, int(p >> 16 & 0xFF))) << std::hex << p;
    if (components == 1) {
      // A single-component image has to give exactly equal channels, so no tolerance is used
      // between them.
      EXPECT_EQ(p >> 16 & 0xFF, p & 0xFF);
      EXPECT_EQ(p >> 8 & 0xFF, p & 0xFF);
    } else {
      EXPECT_TRUE(near(40, int(p >> 8 & 0xFF))) << std::hex << p;
      EXPECT_TRUE(near(90, int(p & 0xFF))) << std::hex << p;
    }
  }
}

TEST(PsdThumbnail, CmykJpegWithAdobeMarker) {
  psdwriter::Document doc = RgbDocument(1, 1);
  ByteVec px;
  // Samples in such a file are stored inverted: 255 means no ink. With no black ink either, 255,
  // 0, 128 carries straight over to red, green and blue.
  for (int i = 0; i < 64; ++i) px.insert(px.end(), {255, 0, 128, 255});
  doc.resources.push_back(psdwriter::ThumbnailResource(psdwriter::EncodeJpeg(px, 8, 8, 4, 100), 8, 8));
  Doc d;
  ASSERT_EQ(0, Load(psdwriter::Write(doc), d));
  ASSERT_NE(nullptr, d->thumbnailPixels);
  uint32_t p = d->thumbnailPixels[9];
  EXPECT_EQ(0xFFu, p >> 24);
  EXPECT_NEAR(255, int(p >> 16 & 0xFF), 3);
  EXPECT_NEAR(0, int(p >> 8 & 0xFF), 3);
  EXPECT_NEAR(128, int(p & 0xFF), 3);
}

TEST(PsdColor, RecordsAndFormulas) {
  uint8_t rgb[4] = {0xFF, 0x80, 0x00, 0};
  uint32_t out = 0;
  ASSERT_TRUE(psd::ColorToArgb(0, rgb, &out));
  EXPECT_EQ(0xFFFF8000u, out);
  // An unsupported colour space is reported through the return value.
  EXPECT_FALSE(psd::ColorToArgb(3, rgb, &out));
  EXPECT_EQ(0xFF000000u | 0x000000u, psd::CmykToArgb(255, 0, 0, 0, 255) & 0xFF000000u);
  EXPECT_EQ(0xFFFFFFFFu, psd::CmykToArgb(255, 0, 0, 0, 0));
  // Three full inks without black stop just short of black at 0x010101. Callers must not expect 0
  // here.
  EXPECT_EQ(0xFF010101u, psd::CmykToArgb(255, 255, 255, 255, 0));
  // Half lightness is 127.5, which is cut down to 0x7F and not rounded up.
  EXPECT_EQ(0xFF7F7F7Fu, psd::HlsToArgb(255, 0, 0, 0.5));
  EXPECT_EQ(0xFFFF0000u, psd::HlsToArgb(255, 0, 1, 0.5));
  EXPECT_EQ(0xFF00FF00u, psd::HlsToArgb(255, 120, 1, 0.5));
  EXPECT_EQ(0xFFFFFFFFu, psd::CmykFractionsToArgb(0, 0, 0, 0));
  EXPECT_EQ(0xFF000000u, psd::CmykFractionsToArgb(0, 0, 0, 1));
  EXPECT_EQ(0xFFFFFFFFu, psd::LabToArgb(255, 100, 0, 0));
  EXPECT_EQ(0xFF000000u, psd::LabToArgb(255, 0, 0, 0));
  EXPECT_EQ(0x12345678u, psd::PackArgb(0x12, 0x34, 0x56, 0x78));
}

TEST(PsdLimits, AllocationLimitFailsCleanly) {
  psdwriter::Document doc = RgbDocument(64, 64);
  doc.layers.push_back(psdwriter::RgbLayer("a", 0, 0, 64, 64, Fill(64 * 64, 0xFFFFFFFF)));
  ByteVec bytes = psdwriter::Write(doc);
  // The layer's 64 by 64 pixels take 16384 bytes, well over 10000. Loading the same bytes again
  // under a limit of 1 MiB shows that the limit caused the failure.
  psd::LoadLimits limits{10000};
  psd::Document* d = nullptr;
  EXPECT_EQ(psd::kErrAlloc, psd::LoadDocumentFromMemory(&d, bytes.data(), bytes.size(), &limits));
  EXPECT_EQ(nullptr, d);
  limits.maxAllocation = 1 << 20;
  ASSERT_EQ(0, psd::LoadDocumentFromMemory(&d, bytes.data(), bytes.size(), &limits));
  // This pointer is not held by a Doc, so the test has to free it.
  psd::FreeDocument(d);
}

TEST(PsdLimits, HugeCanvasWithoutDataIsRefusedNotAllocated) {
  // At 4 bytes a pixel this canvas needs 3.6 GB, yet the file is tiny because the composite is
  // left out. The limit of 64 MiB must refuse it on the declared size.
  psdwriter::Document doc = RgbDocument(30000, 30000);
  doc.channels = 56;
  doc.writeComposite = false;
  ByteVec bytes = psdwriter::Write(doc);
  psd::LoadLimits limits{64u << 20};
  psd::Document* d = nullptr;
  EXPECT_EQ(psd::kErrAlloc, psd::LoadDocumentFromMemory(&d, bytes.data(), bytes.size(), &limits));
}

}  // namespace
