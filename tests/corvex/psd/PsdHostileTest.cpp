// Headers and layers that claim more than the file can hold: each fails with its code before
// the claimed memory is allocated, with no limits given by the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>

#include "PsdTestUtil.h"

#if defined(__SANITIZE_ADDRESS__)
#define CORVEX_COUNT_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVEX_COUNT_ALLOCATIONS 1
#endif
#endif

#ifdef CORVEX_COUNT_ALLOCATIONS
// The sanitizer runtime's allocator interface (its header is not always installed).
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace {

using psdtest::Doc;
using psdtest::Fill;
using psdtest::RgbDocument;
using psdwriter::ByteVec;

// The most the sanitizer's allocator held at once while `load` ran, above what it held
// before; -1 when the build has no sanitizer to ask.
#ifdef CORVEX_COUNT_ALLOCATIONS
std::atomic<bool> gCounting{false};
std::atomic<size_t> gPeak{0};
void OnMalloc(const volatile void*, size_t) {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  const size_t now = __sanitizer_get_current_allocated_bytes();
  size_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}
void OnFree(const volatile void*) {}
#endif

long long PeakDuring(const std::function<void()>& load) {
#ifdef CORVEX_COUNT_ALLOCATIONS
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
  if (!installed) return -1;
  const size_t before = __sanitizer_get_current_allocated_bytes();
  gPeak.store(before);
  gCounting.store(true);
  load();
  gCounting.store(false);
  return static_cast<long long>(gPeak.load() - before);
#else
  load();
  return -1;
#endif
}

psdwriter::Document Mode(uint16_t mode, uint16_t depth, uint16_t channels) {
  psdwriter::Document d = RgbDocument(2, 2);
  d.mode = mode;
  d.depth = depth;
  d.channels = channels;
  return d;
}

struct HostileCase {
  const char* name;
  int code;
  std::function<ByteVec()> make;
};

const HostileCase kCases[] = {
    // A bare header and empty sections: some forty bytes claiming a canvas past the format's
    // largest, or the largest with no data behind it.
    {"CanvasPastTheLargest", psd::kErrSize,
     [] {
       auto d = RgbDocument(300000, 300000);
       d.writeComposite = false;
       return psdwriter::Write(d);
     }},
    {"LargestCanvasWithoutData", psd::kErrAlloc,
     [] {
       auto d = RgbDocument(30000, 30000);
       d.writeComposite = false;
       return psdwriter::Write(d);
     }},
    {"NegativeWidth", psd::kErrSize, [] { return psdwriter::Write(RgbDocument(-5, 2)); }},
    {"ZeroWidth", psd::kErrSize, [] { return psdwriter::Write(RgbDocument(0, 2)); }},
    {"ZeroHeight", psd::kErrSize, [] { return psdwriter::Write(RgbDocument(2, 0)); }},
    {"BitmapAt8Bits", psd::kErrDepth, [] { return psdwriter::Write(Mode(0, 8, 1)); }},
    {"GreyAt1Bit", psd::kErrDepth, [] { return psdwriter::Write(Mode(1, 1, 1)); }},
    {"IndexedAt16Bits", psd::kErrDepth, [] { return psdwriter::Write(Mode(2, 16, 1)); }},
    {"MultichannelAt16Bits", psd::kErrDepth, [] { return psdwriter::Write(Mode(7, 16, 3)); }},
    {"RgbAt1Bit", psd::kErrDepth, [] { return psdwriter::Write(Mode(3, 1, 3)); }},
    // A small canvas whose one layer claims 20000 x 20000 pixels with a few bytes of data.
    {"LayerOverTheBudget", psd::kErrAlloc,
     [] {
       auto d = RgbDocument(4, 4);
       psdwriter::Layer l;
       l.name = "huge";
       l.right = 20000;
       l.bottom = 20000;
       for (int16_t id : {-1, 0, 1, 2}) l.channels.push_back({id, {}, psdwriter::kRaw, ByteVec{}, {}, {}});
       d.layers.push_back(l);
       return psdwriter::Write(d);
     }},
};

// With a side limit (the largest texture), a canvas, a layer or a layer mask past it fails
// before its pixels are read; a layer of the limit's size still loads.
TEST(PsdHostileFile, ASideLimitRefusesWhatIsPastIt) {
  psd::LoadLimits limits;
  limits.maxSide = 64;
  const auto load = [&limits](const psdwriter::Document& doc) {
    const ByteVec bytes = psdwriter::Write(doc);
    psd::Document* d = nullptr;
    const int rc = psd::LoadDocumentFromMemory(&d, bytes.data(), bytes.size(), &limits);
    if (d) psd::FreeDocument(d);
    return rc;
  };
  const auto withLayer = [](int32_t width, int32_t height, int32_t maskWidth) {
    auto doc = RgbDocument(4, 4);
    doc.layers.push_back(psdwriter::RgbLayer("wide", 0, 0, width, height, Fill(size_t(width) * height, 0xFF336699u)));
    if (maskWidth > 0) {
      psdwriter::Bytes mask;
      mask.I32(0).I32(0).I32(1).I32(maskWidth).U8(0).U8(0).U16(0);  // top, left, bottom, right
      doc.layers.back().maskData = mask.data;
    }
    return doc;
  };
  EXPECT_EQ(psd::kErrSize, load(RgbDocument(65, 4)));
  EXPECT_EQ(psd::kErrSize, load(withLayer(65, 1, 0)));
  EXPECT_EQ(psd::kErrSize, load(withLayer(1, 65, 0)));
  EXPECT_EQ(psd::kErrSize, load(withLayer(4, 4, 65)));
  EXPECT_EQ(psd::kOk, load(RgbDocument(64, 64)));
  EXPECT_EQ(psd::kOk, load(withLayer(64, 1, 64)));
}

class PsdHostileFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(PsdHostileFile, FailsWithItsCodeAndAllocatesLittle) {
  const HostileCase& c = GetParam();
  const ByteVec bytes = c.make();
  ASSERT_LT(bytes.size(), 4096u);
  int rc = 0;
  psd::Document* d = nullptr;
  const long long peak = PeakDuring([&] { rc = psd::LoadDocumentFromMemory(&d, bytes.data(), bytes.size()); });
  EXPECT_EQ(c.code, rc);
  EXPECT_EQ(nullptr, d);
  if (d) psd::FreeDocument(d);
  if (peak >= 0) {
    EXPECT_LT(peak, 1ll << 20) << "bytes held at once while failing";
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, PsdHostileFile, ::testing::ValuesIn(kCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(PsdHostileFile, TheBudgetFollowsTheFileLength) {
  const size_t small = psd::LimitsForFileSize(40).maxAllocation;
  EXPECT_GE(small, size_t(16) << 20);  // room for a game's screen-sized layers
  EXPECT_LE(small, size_t(128) << 20);
  EXPECT_GT(psd::LimitsForFileSize(8 << 20).maxAllocation, size_t(1) << 30);
  EXPECT_GT(psd::LimitsForFileSize(INT64_MAX).maxAllocation, size_t(1) << 40);  // no overflow

  // A screen-sized layer of one colour packs to a few kilobytes and still loads.
  auto doc = RgbDocument(1366, 768);
  doc.compositeCompression = psdwriter::kRle;
  doc.layers.push_back(psdwriter::RgbLayer("screen", 0, 0, 1366, 768, Fill(1366 * 768, 0xFF336699u), psdwriter::kRle));
  const ByteVec bytes = psdwriter::Write(doc);
  Doc d;
  ASSERT_EQ(psd::kOk, psdtest::Load(bytes, d)) << bytes.size() << " bytes";
  EXPECT_EQ(0xFF336699u, d->layers[0].pixels[1366 * 768 - 1]);
}

// Keys written byte-reversed, as one common writer does in layered files, read as the key
// they reverse to; an unknown key stays normal.
TEST(PsdBlendKeys, ReversedKeysReadAsTheirModes) {
  auto doc = RgbDocument(2, 2);
  const struct {
    const char* key;
    int mode;
  } layers[] = {{" lum", psd::kBlendMultiply},
                {"nrcs", psd::kBlendScreen},
                {"mron", psd::kBlendNormal},
                {"mul ", psd::kBlendMultiply},
                {"zzzz", psd::kBlendNormal}};
  for (const auto& l : layers) {
    psdwriter::Layer layer = psdwriter::RgbLayer(l.key, 0, 0, 2, 2, Fill(4, 0xFF808080u));
    layer.blendKey = l.key;
    doc.layers.push_back(layer);
  }
  Doc d;
  ASSERT_EQ(psd::kOk, psdtest::Load(psdwriter::Write(doc), d));
  ASSERT_EQ(5, d->layerCount);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(layers[i].mode, d->layers[i].blendMode) << layers[i].key;
}

}  // namespace
