#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "corvex/files/ImageContainer.h"
#include "corvex/files/Stream.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/resource/HitMask.h"
#include "corvex/resource/ImageData.h"
#include "corvex/resource/TexturePixels.h"
#include "ddswriter/DdsWriter.h"
#include "imagewriter/ImageWriters.h"
#include "support/LiveHeap.h"

using render::HitMask;
using render::ImageData;
using render::ImageLoader;
using resource::TexturePixels;

namespace {

struct Decoded {
  std::unique_ptr<base::MemoryStream> stream;
  std::unique_ptr<ImageData> data;
  TexturePixels pixels;
  CXResultEnum fill = CX_FAIL;
};

// Decodes bytes as a file with that extension into a texture in memory whose rows are
// `padding` bytes longer than needed.
std::unique_ptr<Decoded> Decode(const std::string& bytes, const char16_t* extension, uint32_t padding = 12,
                                const base::ImageInfo* info = nullptr) {
  auto d = std::make_unique<Decoded>();
  d->stream = std::make_unique<base::MemoryStream>(bytes.data(), static_cast<uint32_t>(bytes.size()));
  d->data.reset(ImageLoader::Instance()->Load(d->stream.get(), extension, info));
  if (d->data) d->fill = d->pixels.Load(d->data.get(), padding);
  return d;
}

// The hit mask as a picture: one string per row, '#' for a set bit.
std::vector<std::string> MaskRows(const TexturePixels& t) {
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < t.GetHeight(); ++y) {
    std::string row;
    for (uint32_t x = 0; x < t.GetWidth(); ++x)
      row += t.HitTest(static_cast<int32_t>(x), static_cast<int32_t>(y)) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::string Dds(const ddswriter::Options& o, const std::vector<uint8_t>& data) { return ddswriter::Write(o, data); }

ddswriter::Options Dxt(uint32_t format, uint32_t w, uint32_t h) {
  ddswriter::Options o;
  o.format = format;
  o.width = w;
  o.height = h;
  return o;
}

std::array<uint8_t, 16> All(uint8_t v) {
  std::array<uint8_t, 16> a;
  a.fill(v);
  return a;
}

}  // namespace

TEST(HitMask, BitsBytesAndResize) {
  EXPECT_EQ(HitMask::ByteCount(0), 0u);
  EXPECT_EQ(HitMask::ByteCount(1), 1u);
  EXPECT_EQ(HitMask::ByteCount(8), 1u);
  EXPECT_EQ(HitMask::ByteCount(9), 2u);
  HitMask m;
  m.Resize(20, false);
  m.Set(1, 0);
  m.Set(7, 9);  // any non-zero value sets
  m.Set(1, 19);
  m.Set(1, 20);  // outside: ignored
  EXPECT_EQ(m.GetBytes()[0], 0x01);
  EXPECT_EQ(m.GetBytes()[1], 0x02);
  EXPECT_EQ(m.Get(19), 1);
  EXPECT_EQ(m.Get(20), 0);
  m.Set(0, 9);
  EXPECT_EQ(m.Get(9), 0);
  m.Resize(9, true);  // keeps the first two bytes
  EXPECT_EQ(m.Get(0), 1);
  EXPECT_EQ(m.GetBitCount(), 9u);
  m.Resize(9, false);
  EXPECT_EQ(m.Get(0), 0);
  m.Resize(0, true);
  EXPECT_TRUE(m.GetBytes().empty());
}

// A run of flags lands as the same flags set one by one would: heads and tails off a byte
// boundary, whole bytes between, nothing past the mask's end, bits outside the run kept.
TEST(HitMask, RunsOfFlagsLandAsSingleBitsWould) {
  std::vector<uint8_t> flags(48);
  for (size_t i = 0; i < flags.size(); ++i) flags[i] = (i * 7 + i / 5) % 3 == 0 ? 1 : 0;
  for (uint64_t first = 0; first < 20; ++first)
    for (uint64_t count = 0; count <= 40; ++count) {
      HitMask run, single;
      run.Resize(50, false);
      single.Resize(50, false);
      for (uint64_t i = 0; i < 50; ++i) {  // a pattern under the run that it must overwrite
        run.Set(static_cast<int>(i % 2), i);
        single.Set(static_cast<int>(i % 2), i);
      }
      run.SetRun(first, flags.data(), count);
      for (uint64_t i = 0; i < count; ++i) single.Set(flags[i], first + i);
      ASSERT_EQ(run.GetBytes(), single.GetBytes()) << "first " << first << " count " << count;
    }
}

// Each row: the file, the expected result and the expected hit mask.
struct DdsCase {
  const char* what;
  std::string file;
  bool decodes;
  std::vector<std::string> mask;
};

class DdsTable : public ::testing::TestWithParam<int> {};

std::vector<DdsCase> DdsCases() {
  std::vector<DdsCase> cases;
  ddswriter::Options argb;
  argb.width = 2;
  argb.height = 2;
  cases.push_back({"32-bit: alpha above 10 hits",
                   Dds(argb, ddswriter::Pixels({0x0A112233, 0x0B112233, 0x00000000, 0xFF000000})),
                   true,
                   {".#", ".#"}});
  ddswriter::Options x8 = argb;
  x8.alphaMask = 0;
  cases.push_back(
      {"X8R8G8B8: opaque whatever the fourth byte", Dds(x8, ddswriter::Pixels({0, 0, 0, 0})), true, {"##", "##"}});
  ddswriter::Options rgb24 = argb;
  rgb24.bitCount = 24;
  cases.push_back({"24-bit refused", Dds(rgb24, std::vector<uint8_t>(16, 0xFF)), false, {}});
  ddswriter::Options bgra = argb;
  bgra.redMask = 0xFF;
  bgra.blueMask = 0xFF0000;
  cases.push_back({"other masks refused", Dds(bgra, std::vector<uint8_t>(16, 0xFF)), false, {}});

  // DXT1: index 3 is transparent only when the first colour is not above the second.
  std::array<uint8_t, 16> idx = All(0);
  idx[1] = 3;
  cases.push_back({"DXT1 four colours",
                   Dds(Dxt(1, 4, 4), ddswriter::Dxt1Block(0xF800, 0x001F, idx)),
                   true,
                   {"####", "####", "####", "####"}});
  cases.push_back({"DXT1 three colours",
                   Dds(Dxt(1, 4, 4), ddswriter::Dxt1Block(0x001F, 0xF800, idx)),
                   true,
                   {"#.##", "####", "####", "####"}});
  cases.push_back({"DXT1 equal colours",
                   Dds(Dxt(1, 4, 4), ddswriter::Dxt1Block(0x1234, 0x1234, idx)),
                   true,
                   {"#.##", "####", "####", "####"}});

  // DXT3: 4-bit alpha times 17 (0 -> 0, 1 -> 17).
  std::array<uint8_t, 16> a3 = All(15);
  a3[0] = 0;
  a3[5] = 1;
  cases.push_back(
      {"DXT3 alpha x17", Dds(Dxt(2, 4, 4), ddswriter::Dxt3Block(a3)), true, {".###", "####", "####", "####"}});

  // DXT5, eight values: index 7 is a0 / 7 truncated (77 -> 11 hits, 70 -> 10 does not).
  std::array<uint8_t, 16> i5 = All(1);  // index 1: the second endpoint, 0
  i5[0] = 7;
  i5[1] = 0;
  cases.push_back({"DXT5 eight-value 77",
                   Dds(Dxt(3, 4, 4), ddswriter::Dxt5Block(77, 0, i5)),
                   true,
                   {"##..", "....", "....", "...."}});
  cases.push_back({"DXT5 eight-value 70",
                   Dds(Dxt(3, 4, 4), ddswriter::Dxt5Block(70, 0, i5)),
                   true,
                   {".#..", "....", "....", "...."}});
  // DXT5, six values plus 0 and 255: index 2 is (4 a0 + a1) / 5; 6 is 0, 7 is 255.
  std::array<uint8_t, 16> i6 = All(6);
  i6[0] = 2;
  i6[1] = 7;
  cases.push_back({"DXT5 six-value 55",
                   Dds(Dxt(3, 4, 4), ddswriter::Dxt5Block(0, 55, i6)),
                   true,
                   {"##..", "....", "....", "...."}});
  cases.push_back({"DXT5 six-value 54",
                   Dds(Dxt(3, 4, 4), ddswriter::Dxt5Block(0, 54, i6)),
                   true,
                   {".#..", "....", "....", "...."}});

  // 6x6: a 2x2 block grid; the right column of blocks is transparent, so only x 0..3 hit.
  std::vector<uint8_t> six;
  for (int b = 0; b < 4; ++b) {
    const auto block = ddswriter::Dxt5Block(b % 2 == 0 ? 255 : 0, 0, All(0));
    six.insert(six.end(), block.begin(), block.end());
  }
  cases.push_back(
      {"DXT5 6x6", Dds(Dxt(3, 6, 6), six), true, {"####..", "####..", "####..", "####..", "####..", "####.."}});
  // 10x10: 3x3 blocks in a checkerboard; the partial right column and bottom row count.
  std::vector<uint8_t> ten;
  for (int by = 0; by < 3; ++by)
    for (int bx = 0; bx < 3; ++bx) {
      const bool opaque = (bx + by) % 2 == 0;
      const auto block = ddswriter::Dxt1Block(0x0000, 0xFFFF, All(opaque ? 0 : 3));
      ten.insert(ten.end(), block.begin(), block.end());
    }
  const std::string a = "####....##", b = "....####..";
  cases.push_back({"DXT1 10x10", Dds(Dxt(1, 10, 10), ten), true, {a, a, a, a, b, b, b, b, a, a}});

  ddswriter::Options unknown = Dxt(9, 4, 4);
  unknown.fourCC = 'D' | ('X' << 8) | ('T' << 16) | ('2' << 24);
  cases.push_back({"unknown FourCC", Dds(unknown, std::vector<uint8_t>(16, 0)), false, {}});
  ddswriter::Options magic = argb;
  magic.magic[3] = 'X';
  cases.push_back({"bad magic", Dds(magic, std::vector<uint8_t>(16, 0)), false, {}});
  cases.push_back({"short header", Dds(argb, {}).substr(0, 100), false, {}});
  cases.push_back({"truncated pixels", Dds(argb, std::vector<uint8_t>(15, 0xFF)), false, {}});
  ddswriter::Options huge = argb;
  huge.width = 16385;
  cases.push_back({"over 16384 wide", Dds(huge, std::vector<uint8_t>(64, 0)), false, {}});
  ddswriter::Options empty = argb;
  empty.height = 0;
  cases.push_back({"no rows", Dds(empty, {}), false, {}});
  return cases;
}

TEST_P(DdsTable, Decodes) {
  const DdsCase c = DdsCases()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(c.what);
  auto d = Decode(c.file, u".dds");
  const bool ok = d->data && d->fill == CX_OK;
  ASSERT_EQ(ok, c.decodes);
  if (ok) {
    EXPECT_EQ(MaskRows(d->pixels), c.mask);
  }
}

INSTANTIATE_TEST_SUITE_P(Dds, DdsTable, ::testing::Range(0, static_cast<int>(DdsCases().size())));

TEST(Dds, PixelsLandRowByRowAtThePitch) {
  ddswriter::Options o;
  o.width = 3;
  o.height = 2;
  o.mipCount = 4;
  const std::vector<uint32_t> argb{0xFF010203, 0x80040506, 0x00070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112};
  auto d = Decode(Dds(o, ddswriter::Pixels(argb)), u".dds", 20);
  ASSERT_TRUE(d->data);
  ASSERT_EQ(d->fill, CX_OK);
  EXPECT_EQ(d->data->GetMipLevelCount(), 4);  // as announced; the texture keeps one level
  EXPECT_EQ(d->pixels.GetMipLevelCount(), 1);
  EXPECT_EQ(d->pixels.GetPitch(), 32);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(d->pixels.GetPixel(x, y), argb[y * 3 + x]) << x << "," << y;
  // The padding between rows is not written.
  EXPECT_EQ(d->pixels.GetBits()[12], 0);
}

TEST(Dds, DxtBlocksRowByRow) {
  std::vector<uint8_t> blocks;
  for (int i = 0; i < 4; ++i) {
    const auto b = ddswriter::Dxt1Block(static_cast<uint16_t>(i + 1), 0, All(0));
    blocks.insert(blocks.end(), b.begin(), b.end());
  }
  auto d = Decode(Dds(Dxt(1, 8, 8), blocks), u".dds", 4);
  ASSERT_EQ(d->fill, CX_OK);
  EXPECT_EQ(d->pixels.GetFormat(), render::IMAGE_DXT1);
  EXPECT_EQ(d->pixels.GetPitch(), 20);  // two 8-byte blocks + padding
  EXPECT_EQ(d->pixels.GetBits()[0], 1);
  EXPECT_EQ(d->pixels.GetBits()[8], 2);
  EXPECT_EQ(d->pixels.GetBits()[20], 3);
  EXPECT_EQ(d->pixels.GetBits()[28], 4);
}

TEST(Raw, ValuesAboveAlphaTenMinusOneHit) {
  base::ImageInfo info(u"layer", 0, 0, 2, 2, 255, 0, 1, 1, 1.0f);
  const std::vector<uint32_t> argb{0x0A000000, 0x09FFFFFF, 0xFFFFFFFF, 0x00000000};
  std::string bytes(reinterpret_cast<const char*>(argb.data()), argb.size() * 4);
  auto d = Decode(bytes, u"", 8, &info);  // raw goes first: an empty extension is fine
  ASSERT_TRUE(d->data);
  ASSERT_EQ(d->fill, CX_OK);
  EXPECT_EQ(MaskRows(d->pixels), (std::vector<std::string>{"#.", "#."}));
  EXPECT_EQ(d->pixels.GetPixel(0, 1), 0xFFFFFFFFu);

  auto shortRead = Decode(bytes.substr(0, 12), u".png", 0, &info);
  ASSERT_TRUE(shortRead->data);
  EXPECT_EQ(shortRead->fill, CX_FAIL);

  base::ImageInfo negative(u"layer", 0, 0, -3, 2, 255, 0, 1, 1, 1.0f);
  EXPECT_FALSE(Decode(bytes, u"", 0, &negative)->data);
}

TEST(Loader, ChoosesByTheDotAndThreeCharacters) {
  const std::string png = imagetest::WritePng(1, 1, {0xFFFFFFFF});
  base::ImageInfo raw(u"layer", 0, 0, 1, 1, 255, 0, 1, 1, 1.0f);
  struct Case {
    const char16_t* extension;
    const base::ImageInfo* info;
    bool decoder;
  } cases[] = {
      {u".png", nullptr, true},  {u".ddsx", nullptr, true},   // the fourth character is not looked at
      {u".PNG", nullptr, false}, {u".jpeg", nullptr, false},  // "jpe"
      {u"png", nullptr, false},  {u"", nullptr, false},      {u".", nullptr, false}, {u".pn", nullptr, false},
      {nullptr, nullptr, false}, {nullptr, &raw, false},     {u"", &raw, true},      {u".xyz", &raw, true},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.info ? std::string(4, '\xFF')
                              : c.extension && c.extension[0] && c.extension[1] == u'd'
                                  ? Dds(ddswriter::Options(), std::vector<uint8_t>(64, 0xFF))
                                  : png;
    base::MemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::unique_ptr<ImageData> data(ImageLoader::Instance()->Load(&stream, c.extension, c.info));
    EXPECT_EQ(data != nullptr, c.decoder)
        << (c.extension ? std::string(c.extension, c.extension + std::char_traits<char16_t>::length(c.extension))
                        : "null");
  }
  // DevIL left to detect the type (".pngx") reports an error even when it loads: no decoder.
  {
    base::MemoryStream stream(png.data(), static_cast<uint32_t>(png.size()));
    EXPECT_EQ(std::unique_ptr<ImageData>(ImageLoader::Instance()->Load(&stream, u".pngx", nullptr)), nullptr);
  }
  // A DDS named .png goes to DevIL, which takes it as a PNG and fails.
  ddswriter::Options o;
  const std::string dds = Dds(o, std::vector<uint8_t>(64, 0xFF));
  base::MemoryStream stream(dds.data(), static_cast<uint32_t>(dds.size()));
  EXPECT_EQ(std::unique_ptr<ImageData>(ImageLoader::Instance()->Load(&stream, u".png", nullptr)), nullptr);
}

// The start-up check's question: what Load would take, without the image library decoding
// what goes to it.
TEST(Loader, ReadableTakesWhatLoadTakes) {
  const std::string png = imagetest::WritePng(2, 2, {0xFFFFFFFF, 0x00000000, 0x80FF0000, 0xFF00FF00});
  std::string flipped = png;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
  const std::string dds = Dds(ddswriter::Options(), std::vector<uint8_t>(64, 0xFF));
  base::ImageInfo raw(u"layer", 0, 0, 1, 1, 255, 0, 1, 1, 1.0f);
  const struct {
    const char* what;
    std::string file;
    const char16_t* extension;
    const base::ImageInfo* info;
    bool readable;
  } cases[] = {
      {"png", png, u".png", nullptr, true},
      {"png cut short", png.substr(0, png.size() - 20), u".png", nullptr, false},
      {"png with a flipped bit", flipped, u".png", nullptr, false},
      {"png left to the library to guess", png, u".pngx", nullptr, false},
      {"dds", dds, u".dds", nullptr, true},
      {"dds named png", dds, u".png", nullptr, false},
      {"unknown extension", png, u".xyz", nullptr, false},
      {"raw layer", std::string(4, '\xFF'), u".xyz", &raw, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    base::MemoryStream stream(c.file.data(), static_cast<uint32_t>(c.file.size()));
    EXPECT_EQ(ImageLoader::Instance()->Readable(&stream, c.extension, c.info), c.readable);
    base::MemoryStream again(c.file.data(), static_cast<uint32_t>(c.file.size()));
    EXPECT_EQ(std::unique_ptr<ImageData>(ImageLoader::Instance()->Load(&again, c.extension, c.info)) != nullptr,
              c.readable);
  }
}

// DevIL pictures: alpha 50 or more hits.
struct DevilCase {
  const char* what;
  const char16_t* extension;
  std::string file;
  std::vector<std::string> mask;
  bool exactColours;
};

TEST(Devil, PicturesWrittenHere) {
  // 3 x 2: top row red (alpha 49), green (alpha 50), blue; bottom row white, black, grey.
  const std::vector<uint32_t> argb{0x31FF0000, 0x3200FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
  const std::vector<uint32_t> opaque{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
  const std::vector<uint32_t> gif{0x00000000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF00FF00, 0x00000000};
  const std::vector<uint32_t> orange(6, 0xFFFF8000);
  const std::vector<DevilCase> cases{
      {"png", u".png", imagetest::WritePng(3, 2, argb), {".##", "###"}, true},
      {"png interlaced", u".png", imagetest::WritePng(3, 2, argb, true), {".##", "###"}, true},
      {"tga top-down", u".tga", imagetest::WriteTga(3, 2, argb, false), {".##", "###"}, true},
      {"tga bottom-up", u".tga", imagetest::WriteTga(3, 2, argb, true), {".##", "###"}, true},
      {"bmp 24-bit bottom-up", u".bmp", imagetest::WriteBmp(3, 2, opaque, 24, true), {"###", "###"}, true},
      {"bmp 24-bit top-down", u".bmp", imagetest::WriteBmp(3, 2, opaque, 24, false), {"###", "###"}, true},
      {"gif", u".gif", imagetest::WriteGif(3, 2, gif), {".##", "##."}, true},
      {"jpeg", u".jpg", imagetest::WriteJpeg(3, 2, orange), {"###", "###"}, false},
  };
  for (const DevilCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = Decode(c.file, c.extension, 8);
    ASSERT_TRUE(d->data);
    ASSERT_EQ(d->fill, CX_OK);
    EXPECT_EQ(d->pixels.GetWidth(), 3u);
    EXPECT_EQ(d->pixels.GetHeight(), 2u);
    EXPECT_EQ(MaskRows(d->pixels), c.mask);
    const std::vector<uint32_t>& expected =
        c.extension == std::u16string(u".gif")                                             ? gif
        : c.extension == std::u16string(u".png") || c.extension == std::u16string(u".tga") ? argb
        : c.extension == std::u16string(u".jpg")                                           ? orange
                                                                                           : opaque;
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t got = d->pixels.GetPixel(i % 3, i / 3);
      if (c.exactColours) {
        if ((expected[i] >> 24) != 0) {
          EXPECT_EQ(got, expected[i]) << i;
        }
      } else {
        EXPECT_EQ(got >> 24, 0xFFu);
        for (int s = 0; s < 24; s += 8)
          EXPECT_NEAR(static_cast<int>((got >> s) & 0xFF), static_cast<int>((expected[i] >> s) & 0xFF), 40) << i;
      }
    }
  }
}

TEST(Devil, BottomUpPicturesAreUprightWithTheirMask) {
  // Stored bottom-up: the top-left pixel must land top-left, and so must its hit bit.
  // DevIL reads 32-bit BMP without its fourth byte, so BMP pictures are opaque.
  const std::vector<uint32_t> argb{0x00FF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  auto bmp = Decode(imagetest::WriteBmp(2, 2, argb, 32, true), u".bmp", 4);
  ASSERT_TRUE(bmp->data);
  ASSERT_EQ(bmp->fill, CX_OK);
  EXPECT_EQ(bmp->pixels.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(bmp->pixels.GetPixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(bmp->pixels.GetPixel(0, 1), 0xFF0000FFu);
  EXPECT_EQ(MaskRows(bmp->pixels), (std::vector<std::string>{"##", "##"}));
  auto tga = Decode(imagetest::WriteTga(2, 2, argb, true), u".tga", 4);
  ASSERT_TRUE(tga->data);
  ASSERT_EQ(tga->fill, CX_OK);
  EXPECT_EQ(tga->pixels.GetPixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(MaskRows(tga->pixels), (std::vector<std::string>{".#", "##"}));
}

TEST(Devil, BrokenPicturesFailAndLeaveNoErrorBehind) {
  const std::string png = imagetest::WritePng(2, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  EXPECT_FALSE(Decode(png.substr(0, png.size() / 2), u".png")->data);
  EXPECT_FALSE(Decode("not a picture", u".png")->data);
  EXPECT_FALSE(Decode("", u".tga")->data);
  // The next load is not failed by the errors of the last ones.
  auto d = Decode(png, u".png");
  ASSERT_TRUE(d->data);
  EXPECT_EQ(d->fill, CX_OK);
}

// Decoding leaves nothing behind: levels decode their pictures anew on every start, so
// whatever one decode kept would pile up over a long game. (A TGA: the library decodes it.)
TEST(Devil, ManyDecodesKeepTheHeapWhereItWas) {
  const std::string tga = imagetest::WriteTga(2, 2, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}, false);
  auto decode = [&] {
    auto d = Decode(tga, u".tga");
    ASSERT_TRUE(d->data);
    ASSERT_EQ(d->fill, CX_OK);
  };
  for (int i = 0; i < 10; ++i) decode();
  const int64_t before = testutil::LiveHeapBytes();
  for (int i = 0; i < 300; ++i) decode();
  EXPECT_LT(testutil::LiveHeapBytes() - before, 1024 + testutil::kLiveHeapWander) << "bytes kept over 300 decodes";
}

// Hostile headers are refused before the image library sees them: it loops on some, leaks
// on others, or allocates what the file cannot hold.
std::string Patched(std::string bytes, size_t at, std::initializer_list<uint8_t> values) {
  for (uint8_t v : values) bytes.at(at++) = static_cast<char>(v);
  return bytes;
}

// A PNG chunk with its check sum.
std::string PngChunk(const std::string& type, const std::string& data) {
  std::string body = type + data;
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const uint32_t sum =
      static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return be32(static_cast<uint32_t>(data.size())) + body + be32(sum);
}

std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
           static_cast<uLong>(bytes.size()));
  out.resize(size);
  return out;
}

// The signature and header of `png` (with this interlace method), these chunks, the end chunk.
std::string PngOf(const std::string& png, const std::string& chunks, uint8_t interlace = 0) {
  std::string header = png.substr(16, 13);
  header[12] = static_cast<char>(interlace);
  return png.substr(0, 8) + PngChunk("IHDR", header) + chunks + PngChunk("IEND", "");
}

// A valid RGBA PNG of width x height transparent pixels in a small file: its rows are one
// run of zero bytes, deflated once a few megabytes at a time (a full flush between copies
// lets them follow one another in one stream).
std::string BombPng(uint32_t width, uint32_t height) {
  const uint64_t row = 1 + uint64_t{width} * 4, total = row * height;
  uint64_t rows = 1;  // rows a piece: a power of two that divides the height
  while (height % (rows * 2) == 0 && row * rows * 2 <= (uint64_t{8} << 20)) rows *= 2;
  const uint64_t piece = row * rows;
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> zeros(static_cast<size_t>(piece), 0), out(zeros.size() / 100 + 4096);
  z.next_in = zeros.data();
  z.avail_in = static_cast<uInt>(zeros.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
  const std::string block(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
  deflateEnd(&z);
  std::string data = "\x78\xDA";
  for (uint64_t done = 0; done < total; done += piece) data += block;
  data += std::string("\x03\x00", 2);                                     // the last block, empty
  const uint32_t adler = static_cast<uint32_t>(total % 65521) << 16 | 1;  // of zero bytes only
  for (int i = 3; i >= 0; --i) data += static_cast<char>(adler >> (8 * i));
  std::string header;
  for (uint32_t v : {width, height})
    for (int i = 3; i >= 0; --i) header += static_cast<char>(v >> (8 * i));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
  return PngOf(std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IEND", ""),
               PngChunk("IDAT", data));
}

// A GIF picture's data of 3-bit codes (at most two codes after each clear code keep them
// that short).
std::string GifData(std::initializer_list<uint32_t> codes) {
  std::string data;
  uint32_t acc = 0, bits = 0;
  for (uint32_t code : codes) {
    acc |= code << bits;
    for (bits += 3; bits >= 8; bits -= 8, acc >>= 8) data += static_cast<char>(acc & 0xFF);
  }
  if (bits > 0) data += static_cast<char>(acc);
  return static_cast<char>(data.size()) + data;
}

struct Capture : base::LogOutput {
  void Write(const std::u16string& text) override { captured += text; }
  static inline std::u16string captured;
};

TEST(Devil, HostileHeadersAreRefusedBeforeDecoding) {
  base::MainLog::Instance()->AddTextOutput(new Capture);
  file::SetLargestPicture(file::kLargestPictureSide, file::kLargestPictureSide);
  const std::vector<uint32_t> two(2, 0xFF336699);
  const std::string png = imagetest::WritePng(1, 2, two);
  const std::string jpeg = imagetest::WriteJpeg(1, 2, two);
  const std::string gif = imagetest::WriteGif(1, 2, two);
  const std::string bmp = imagetest::WriteBmp(1, 2, two, 24, true);
  const std::string tga = imagetest::WriteTga(1, 2, two, false);
  const size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  const size_t descriptor = gif.find(',', 13 + 12);
  ASSERT_NE(descriptor, std::string::npos);
  const std::string pngRows("\0\x33\x66\x99\xFF\0\x33\x66\x99\xFF", 10);  // filter byte, R G B A
  const std::string pngData = Deflated(pngRows);
  const std::string gifEnd = gif.substr(gif.size() - 2);  // the data's terminator, the trailer
  ASSERT_EQ(gifEnd, std::string("\0;", 2));
  // Without its graphic control block (bytes 25-32), on a screen a row taller.
  const std::string gifOpaqueTaller = Patched(gif.substr(0, 25) + gif.substr(33), 8, {3});
  const struct {
    const char* what;
    const char16_t* extension;
    std::string file;
    const char* why;  // what the log says
  } cases[] = {
      // Larger than the largest texture: refused from the header, every kind alike. The
      // first is whole and sound, a megabyte that inflates to a gigabyte.
      {"png of 16000 x 16000 in a megabyte", u".png", BombPng(16000, 16000),
       "a PNG of 16000 x 16000 pixels, larger than the largest texture (8192 x 8192)"},
      {"png 8193 wide", u".png", Patched(png, 16, {0, 0, 0x20, 0x01}),
       "a PNG of 8193 x 2 pixels, larger than the largest texture (8192 x 8192)"},
      {"jpeg 8193 wide", u".jpg", Patched(jpeg, frame + 7, {0x20, 0x01}),
       "a JPEG of 8193 x 2 pixels, larger than the largest texture (8192 x 8192)"},
      {"gif screen 8193 high", u".gif", Patched(gif, 8, {0x01, 0x20}),
       "a GIF screen of 1 x 8193 pixels, larger than the largest texture (8192 x 8192)"},
      {"bmp 8193 wide", u".bmp", Patched(bmp, 18, {0x01, 0x20, 0, 0}),
       "a BMP of 8193 x 2 pixels, larger than the largest texture (8192 x 8192)"},
      {"tga 8193 high", u".tga", Patched(tga, 14, {0x01, 0x20}),
       "a TGA of 1 x 8193 pixels, larger than the largest texture (8192 x 8192)"},
      {"dds 8193 wide", u".dds",
       Dds(
           [] {
             ddswriter::Options o;
             o.width = 8193;
             return o;
           }(),
           std::vector<uint8_t>(64, 0)),
       "a DDS of 8193 x 4 pixels, larger than the largest texture (8192 x 8192)"},
      {"png 0 high", u".png", Patched(png, 20, {0, 0, 0, 0}), "a PNG of 1 x 0 pixels: none to show"},
      {"png 8192 x 8192 in a few bytes", u".png", Patched(png, 16, {0, 0, 0x20, 0, 0, 0, 0x20, 0}),
       "a PNG size the file's bytes cannot hold"},
      {"png depth 3", u".png", Patched(png, 24, {3}), "a PNG depth and colour type that do not go together"},
      {"png with a bit flipped in its data", u".png",
       Patched(png, png.find("IDAT") + 6, {static_cast<uint8_t>(png[png.find("IDAT") + 6] ^ 1)}),
       "a PNG chunk whose check sum is wrong"},
      {"png cut before its end chunk", u".png", png.substr(0, png.size() - 12), "a PNG cut before its end chunk"},
      // The picture data inflated here, its check sums right: the library loses memory on
      // each one it cannot decode.
      {"png whose compressed data is broken", u".png", PngOf(png, PngChunk("IDAT", std::string("\x78\x9C\xFF\xFF", 4))),
       "a PNG whose compressed data is broken"},
      {"png whose compressed data ends early", u".png",
       PngOf(png, PngChunk("IDAT", pngData.substr(0, pngData.size() - 4))), "a PNG whose compressed data ends early"},
      {"png with a row fewer than its header", u".png", PngOf(png, PngChunk("IDAT", Deflated(pngRows.substr(0, 5)))),
       "a PNG whose data holds fewer rows than its header declares"},
      {"png with more than its rows", u".png", PngOf(png, PngChunk("IDAT", Deflated(pngRows + '\0'))),
       "a PNG whose data holds more than the rows its header declares"},
      {"png row of filter 5", u".png", PngOf(png, PngChunk("IDAT", Deflated(Patched(pngRows, 5, {5})))),
       "a PNG row of an unknown filter"},
      // The same over several data chunks: what the whole stream holds is found as it is
      // in one chunk, and a wrong check sum behind a sound start is still that.
      {"png whose data breaks in its second chunk", u".png",
       PngOf(png, PngChunk("IDAT", pngData.substr(0, 2)) + PngChunk("IDAT", std::string("\xFF\xFF", 2))),
       "a PNG whose compressed data is broken"},
      {"png with a row fewer, over two chunks", u".png",
       PngOf(png, PngChunk("IDAT", Deflated(pngRows.substr(0, 5)).substr(0, 3)) +
                      PngChunk("IDAT", Deflated(pngRows.substr(0, 5)).substr(3))),
       "a PNG whose data holds fewer rows than its header declares"},
      {"png row of filter 5, over two chunks", u".png",
       PngOf(png, PngChunk("IDAT", Deflated(Patched(pngRows, 5, {5})).substr(0, 4)) +
                      PngChunk("IDAT", Deflated(Patched(pngRows, 5, {5})).substr(4))),
       "a PNG row of an unknown filter"},
      {"png whose second data chunk has a wrong check sum", u".png",
       PngOf(png, PngChunk("IDAT", pngData.substr(0, 4)) +
                      Patched(PngChunk("IDAT", pngData.substr(4)), 8 + pngData.size() - 4, {0, 0, 0, 0})),
       "a PNG chunk whose check sum is wrong"},
      {"png whose data is split by another chunk", u".png",
       PngOf(png, PngChunk("IDAT", pngData.substr(0, 4)) + PngChunk("tEXt", std::string("a\0b", 3)) +
                      PngChunk("IDAT", pngData.substr(4))),
       "a PNG whose picture data is split by other chunks"},
      {"png interlace method 2", u".png", PngOf(png, PngChunk("IDAT", pngData), 2),
       "a PNG of an unknown compression, filter or interlace method"},
      {"jpeg 0 high", u".jpg", Patched(jpeg, frame + 5, {0, 0}), "a JPEG of 1 x 0 pixels: none to show"},
      {"jpeg scan before its frame", u".jpg", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6) + jpeg.substr(2),
       "a JPEG scan before its frame header"},
      {"jpeg cut before its end marker", u".jpg", jpeg.substr(0, jpeg.size() - 2), "a JPEG cut in its picture data"},
      {"jpeg cut in a segment after its frame", u".jpg", jpeg.substr(0, frame + 24),
       "a JPEG segment longer than the file"},
      {"gif with an unknown block", u".gif", gif.substr(0, 25) + '\0' + gif.substr(25), "an unknown GIF block"},
      {"gif picture outside its screen", u".gif", Patched(gif, descriptor + 1, {5, 0}),
       "a GIF picture outside its screen"},
      {"gif screen of 8192 x 8192 in a few bytes", u".gif", Patched(gif, 6, {0, 0x20, 0, 0x20}),
       "a GIF screen larger than the file's bytes can give"},
      {"gif cut in its picture", u".gif", gif.substr(0, descriptor + 12),
       "GIF picture data that does not decode to its size"},
      {"gif ending in a block after its picture", u".gif",
       gif.substr(0, gif.size() - 1) + std::string("\x21\x00\x00", 3), "a GIF cut before its trailer"},
      {"gif with a code past its table (clear, then 7)", u".gif", Patched(gif, descriptor + 12, {0x3C}),
       "GIF picture data that does not decode to its size"},
      {"gif graphic control block of size 0", u".gif", Patched(gif, 25 + 2, {0}),
       "a GIF graphic control block of the wrong size"},
      {"gif graphic control block with a second sub-block", u".gif",
       gif.substr(0, 25 + 7) + "\x01\x01" + gif.substr(25 + 7), "a GIF graphic control block of the wrong size"},
      {"gif with more pixels than its picture", u".gif", Patched(gif, descriptor + 7, {1}),
       "GIF picture data that does not decode to its size"},
      // The library reads on after the end code's sub-block: what follows it must be the
      // terminator, or the library reads a picture the walk stepped over.
      {"gif with a sub-block after its end code", u".gif",
       gif.substr(0, gif.size() - 2) + std::string("\x01\x00", 2) + gifEnd,
       "GIF picture data that goes on after its end code"},
      {"gif cut before its picture's terminator", u".gif", gif.substr(0, gif.size() - 2),
       "GIF picture data cut before its terminator"},
      // Sound pictures the library fails on (clear 4, end 5).
      {"gif whose data does not start with a clear code", u".gif",
       gif.substr(0, descriptor + 11) + GifData({1, 1, 5}) + gifEnd,
       "GIF picture data that does not start with a clear code"},
      {"gif whose last pixel comes right after a clear code", u".gif",
       gif.substr(0, descriptor + 11) + GifData({4, 1, 4, 1, 5}) + gifEnd,
       "a GIF picture whose last pixel comes right after a clear code"},
      // The screen is a row taller than the picture and nothing is transparent: the library
      // fills that row with the background colour, here an entry past the four of the palette.
      {"gif whose background is past its palette", u".gif", Patched(gifOpaqueTaller, 11, {0xFF}),
       "a picture whose pixels name colours its palette does not have"},
      {"bmp 1000 rows in two rows' bytes", u".bmp", Patched(bmp, 22, {0xE8, 0x03, 0, 0}),
       "a BMP size the file's bytes cannot hold"},
      {"bmp 7 bits", u".bmp", Patched(bmp, 28, {7}), "a BMP depth and compression that do not go together"},
      {"bmp of 8 bits without room for its colour table", u".bmp", Patched(bmp, 28, {8}),
       "a BMP colour table that does not fit before its pixels"},
      {"bmp of 2^32 - 1 colours", u".bmp", Patched(bmp, 46, {0xFF, 0xFF, 0xFF, 0xFF}),
       "a BMP colour table that does not fit before its pixels"},
      {"tga 1000 rows in two rows' bytes", u".tga", Patched(tga, 14, {0xE8, 0x03}),
       "a TGA size the file's bytes cannot hold"},
      {"tga type 5", u".tga", Patched(tga, 2, {5}), "an unknown TGA image type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Capture::captured.clear();
    EXPECT_FALSE(Decode(c.file, c.extension)->data);
    EXPECT_NE(Capture::captured.find(u"Picture refused: " + base::ToWideString(c.why)), std::u16string::npos)
        << base::ToNarrowString(Capture::captured);
  }
  // The library is never left to guess a type: on this file its icon reader never ends.
  const std::string icons("icns\x1f\0\0\0\0\0\0\0\0", 13);
  for (const char16_t* extension : {u"", u".ico", u".dds"}) {
    base::MemoryStream stream(icons.data(), static_cast<uint32_t>(icons.size()));
    render::ImageDataDevil devil;
    EXPECT_EQ(devil.ReadHeader(&stream, extension), CX_FAIL);
  }
  // And a picture given no extension is refused, not guessed.
  base::MemoryStream stream(png.data(), static_cast<uint32_t>(png.size()));
  render::ImageDataDevil devil;
  EXPECT_EQ(devil.ReadHeader(&stream, u""), CX_FAIL);
  // The untouched files still decode.
  // A pixel right after a clear code is fine while it is not the last (here of 1 x 3).
  const std::string gifClearInside = Patched(Patched(gif, 8, {3}), descriptor + 7, {3}).substr(0, descriptor + 11) +
                                     GifData({4, 1, 4, 1, 1, 5}) + gifEnd;
  // Only the first picture goes to the library, which fails on a later one with a colour
  // table of its own.
  const std::string gifSecondTable = gif.substr(0, gif.size() - 1) + std::string("\x2C\0\0\0\0\x01\0\x02\0\x80", 10) +
                                     std::string(6, '\x01') + '\x02' + GifData({4, 1, 1, 5}) + gifEnd;
  // Data in two chunks, and more of it than the checker inflates at a time.
  const std::string pngTwoChunks =
      PngOf(png, PngChunk("IDAT", pngData.substr(0, 3)) + PngChunk("IDAT", pngData.substr(3)));
  const std::vector<uint32_t> many(100 * 60, 0xFF336699);
  for (const auto& [file, extension] : {std::pair{png, u".png"},
                                        {pngTwoChunks, u".png"},
                                        {imagetest::WritePng(100, 60, many), u".png"},
                                        {imagetest::WritePng(100, 60, many, true), u".png"},
                                        {jpeg, u".jpg"},
                                        {gif, u".gif"},
                                        {gifClearInside, u".gif"},
                                        {gifSecondTable, u".gif"},
                                        {gifOpaqueTaller, u".gif"},  // a background the palette has
                                        {bmp, u".bmp"},
                                        {tga, u".tga"}}) {
    EXPECT_TRUE(Decode(file, extension)->data) << file.size();
  }
}

namespace {

// The start-up check decides as the load does: a picture the library refuses (a palette of
// four bytes, none at all), or one whose pixels the load's own look refuses (an index past
// the palette), fails the check too; one it takes passes.
TEST(Devil, TheCheckDecidesAsTheLoadDecides) {
  const std::string png = imagetest::WritePng(2, 1, {0xFF336699, 0xFF336699});
  // A 2 x 1 palette picture of 8 bits.
  std::string header = png.substr(16, 13);
  header[8] = 8;
  header[9] = 3;
  const auto palette = [&](const std::string& entries, char index) {
    return png.substr(0, 8) + PngChunk("IHDR", header) + PngChunk("PLTE", entries) +
           PngChunk("IDAT", Deflated(std::string{'\0', '\0', index})) + PngChunk("IEND", "");
  };
  const struct {
    const char* what;
    std::string file;
    bool taken;
  } cases[] = {
      {"a true-colour picture", png, true},
      {"a palette picture", palette(std::string(6, '\x10'), 1), true},
      {"a palette of four bytes", palette(std::string(4, '\x10'), 0), false},
      {"no palette entries", palette("", 0), false},
      {"an index past the palette", palette(std::string(6, '\x10'), 5), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    base::MemoryStream checked(c.file.data(), static_cast<uint32_t>(c.file.size()));
    EXPECT_EQ(ImageLoader::Instance()->Readable(&checked, u".png", nullptr), c.taken);
    EXPECT_EQ(Decode(c.file, u".png")->data != nullptr, c.taken);
  }
}

// A picture the check passed is taken by its load as the check decoded it: it is inflated
// and decoded once. The kept picture goes to the first load; another file is decoded anew.
TEST(Devil, ALoadTakesThePictureItsCheckDecoded) {
  const std::vector<uint32_t> argb = {0xFF0000FF, 0x8000FF00, 0x00FF0000, 0xFFFFFFFF, 0xFF000000, 0x40404040};
  const std::string png = imagetest::WritePng(3, 2, argb);
  const std::string other = imagetest::WritePng(3, 2, std::vector<uint32_t>(6, 0xFF123456));
  const uint64_t before = render::ImageDataDevil::LibraryDecodes();
  base::MemoryStream checked(png.data(), static_cast<uint32_t>(png.size()));
  ASSERT_TRUE(ImageLoader::Instance()->Readable(&checked, u".png", nullptr));
  EXPECT_EQ(render::ImageDataDevil::LibraryDecodes() - before, 1u);
  const auto loaded = Decode(png, u".png");
  ASSERT_TRUE(loaded->data);
  EXPECT_EQ(render::ImageDataDevil::LibraryDecodes() - before, 1u);
  const auto again = Decode(png, u".png");
  EXPECT_EQ(render::ImageDataDevil::LibraryDecodes() - before, 2u);
  ASSERT_EQ(again->fill, CX_OK);
  ASSERT_EQ(loaded->fill, CX_OK);
  EXPECT_EQ(MaskRows(loaded->pixels), MaskRows(again->pixels));
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      EXPECT_EQ(loaded->pixels.GetPixel(x, y), again->pixels.GetPixel(x, y)) << x << "," << y;
  EXPECT_TRUE(Decode(other, u".png")->data);
  EXPECT_EQ(render::ImageDataDevil::LibraryDecodes() - before, 3u);
  // Checked twice (two layers of one picture), it waits for its load once more.
  for (int i = 0; i < 2; ++i) {
    base::MemoryStream twice(other.data(), static_cast<uint32_t>(other.size()));
    ASSERT_TRUE(ImageLoader::Instance()->Readable(&twice, u".png", nullptr));
  }
  EXPECT_EQ(render::ImageDataDevil::LibraryDecodes() - before, 4u);
  EXPECT_TRUE(Decode(other, u".png")->data);
  EXPECT_EQ(render::ImageDataDevil::LibraryDecodes() - before, 4u);
  // Checked but not kept, it holds nothing: its load decodes it again.
  base::MemoryStream unkept(png.data(), static_cast<uint32_t>(png.size()));
  ASSERT_TRUE(ImageLoader::Instance()->Readable(&unkept, u".png", nullptr, false));
  EXPECT_TRUE(Decode(png, u".png")->data);
  EXPECT_EQ(render::ImageDataDevil::LibraryDecodes() - before, 6u);
}

}  // namespace
