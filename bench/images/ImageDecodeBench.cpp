// A picture from a file's bytes to a filled texture in memory, three ways over the same
// bytes: the wrapper (its check inflating the data, the image library decoding it from
// stored blocks, the hit mask: what a texture load pays), the image library's own load and
// conversion to RGBA of the file as it stands (what the library would pay on top of the
// check if it inflated the data again), and a bare inflate of the picture data (the floor:
// one inflate is all a PNG needs).
// Run: bench_images [--benchmark_repetitions=5]
#include <IL/il.h>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "corvex/files/Stream.h"
#include "corvex/resource/ImageData.h"
#include "corvex/resource/TexturePixels.h"

namespace {

// A font page (512 x 512 RGBA) and a level background (1366 x 768 RGB).
const char* const kPictures[] = {"brim/data/fonts/main_42_1_0.png", "brim/data/levels/level_01_01/bg.png"};

const std::string& Picture(int64_t which) {
  static std::vector<std::string> bytes = [] {
    std::vector<std::string> all;
    for (const char* name : kPictures) {
      std::ifstream in(std::string(BENCH_STAGING) + "/" + name, std::ios::binary);
      all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (all.back().empty()) std::abort();  // the sample data is built with the bench
    }
    return all;
  }();
  return bytes[static_cast<size_t>(which)];
}

void Wrapper(benchmark::State& state) {
  const std::string& file = Picture(state.range(0));
  for (auto _ : state) {
    base::MemoryStream stream(file.data(), static_cast<uint32_t>(file.size()));
    std::unique_ptr<render::ImageData> data(render::ImageLoader::Instance()->Load(&stream, u".png", nullptr));
    resource::TexturePixels pixels;
    if (!data || pixels.Load(data.get()) != CX_OK) state.SkipWithError("the picture did not load");
    benchmark::DoNotOptimize(pixels.GetBits().data());
  }
}

void Library(benchmark::State& state) {
  const std::string& file = Picture(state.range(0));
  ilInit();
  for (auto _ : state) {
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    if (ilLoadL(IL_PNG, file.data(), static_cast<ILuint>(file.size())) != IL_TRUE ||
        ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) != IL_TRUE)
      state.SkipWithError("the library did not load the picture");
    benchmark::DoNotOptimize(ilGetData());
    ilDeleteImages(1, &name);
  }
}

void InflateOnly(benchmark::State& state) {
  const std::string& file = Picture(state.range(0));
  std::string data;  // the IDAT chunks' bytes, one after the other
  for (size_t pos = 8; pos + 12 <= file.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.data() + pos);
    const size_t length = static_cast<size_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    if (std::memcmp(p + 4, "IDAT", 4) == 0) data.append(file, pos + 8, length);
    pos += 12 + length;
  }
  std::vector<uint8_t> out(64 << 20);
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())) !=
        Z_OK)
      state.SkipWithError("the data did not inflate");
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(Wrapper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Library)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
