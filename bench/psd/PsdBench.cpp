// Decoding a large layered document: 2048 x 2048, 20 RLE layers with alpha, all pixels.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "corvex/psd/Psd.h"
#include "tools/psdwriter/PsdWriter.h"

namespace {

// Built on the first call and kept until the process ends. Both benchmarks call it before their
// loops, so making the document is not timed.
const psdwriter::ByteVec& LargeDocument() {
  static const psdwriter::ByteVec bytes = [] {
    const int size = 2048, layers = 20;
    psdwriter::Document doc;
    doc.width = doc.height = size;
    doc.compositeCompression = psdwriter::kRle;
    for (int l = 0; l < layers; ++l) {
      // Bands and runs, as painted layers compress: neither flat nor noise.
      std::vector<uint32_t> px(size_t(size) * size);
      // Alpha is the top byte: half where the band sum is a multiple of 4, else opaque. At x = 8,
      // y = 1, l = 0 the sum is 1, giving 0xFF010008. The other fields stay within their own
      // bytes, as x >> 3 is at most 255 and l at most 19.
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          px[size_t(y) * size + x] = (((x / 7 + y / 5 + l) & 3) ? 0xFF000000u : 0x80000000u) |
                                     uint32_t((x >> 3) ^ l) << 16 | uint32_t(y >> 4) << 8 | uint32_t((x * y) & 0x3F);
      doc.layers.push_back(psdwriter::RgbLayer("layer " + std::to_string(l), 0, 0, size, size, px, psdwriter::kRle));
    }
    return psdwriter::Write(doc);
  }();
  return bytes;
}

void DecodeFromMemory(benchmark::State& state) {
  const psdwriter::ByteVec& bytes = LargeDocument();
  for (auto _ : state) {
    psd::Document* doc = nullptr;
    if (psd::LoadDocumentFromMemory(&doc, bytes.data(), bytes.size()) != 0) {
      state.SkipWithError("decode failed");
      break;
    }
    // Index 19 is the last of the 20 layers, so it must follow the layer count in LargeDocument.
    benchmark::DoNotOptimize(doc->layers[19].pixels[12345]);
    // Freed inside the loop, so the time includes the release and decoded documents do not pile
    // up.
    psd::FreeDocument(doc);
  }
  // Counts the encoded bytes, so the rate is that of compressed input and not of decoded pixels.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(DecodeFromMemory)->Unit(benchmark::kMillisecond);

void DecodeFromFile(benchmark::State& state) {
  // The process id keeps runs going on at the same time from sharing a file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("psd_bench_" + std::to_string(getpid()) + ".psd")).string();
  if (!psdwriter::WriteFile(path, LargeDocument())) {
    state.SkipWithError("cannot write the document");
    return;
  }
  for (auto _ : state) {
    psd::Document* doc = nullptr;
    if (psd::LoadDocument(&doc, path.c_str()) != 0) {
      state.SkipWithError("decode failed");
      // Leaves only the loop, so the temporary file is still removed below.
      break;
    }
    benchmark::DoNotOptimize(doc->layers[0].pixels[0]);
    psd::FreeDocument(doc);
  }
  std::remove(path.c_str());
}
BENCHMARK(DecodeFromFile)->Unit(benchmark::kMillisecond);

}  // namespace

// Besides the benchmarks, for compare_convert.sh: --write_document=PATH writes the large
// document, --decode_document=PATH decodes a file once; --decode_twice=PATH decodes it twice
// in this one process and prints each decode's wall, user and system seconds. Each then
// exits (1 on failure).
int main(int argc, char** argv) {
  // The first of these options found ends the program before the benchmark library sees the
  // arguments; anything else is left for that library.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // rfind from position 0 matches only at the start of the argument; 17 is the length of the
    // prefix, so the rest is the path.
    if (arg.rfind("--write_document=", 0) == 0) return psdwriter::WriteFile(arg.substr(17), LargeDocument()) ? 0 : 1;
    if (arg.rfind("--decode_twice=", 0) == 0) {
      // The second round runs with whatever memory the process kept from the first, and comparing
      // their fault counts shows the difference.
      for (int round = 1; round <= 2; ++round) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        psd::Document* doc = nullptr;
        if (psd::LoadDocument(&doc, arg.substr(15).c_str()) != 0) return 1;
        psd::FreeDocument(doc);
        // Taken after FreeDocument, so the wall time covers the release too, as the usage figures
        // do.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        getrusage(RUSAGE_SELF, &after);
        // The microsecond part may be negative and the seconds make up for it: from 1.9 s to 2.1 s
        // is 1 - 0.8 = 0.2.
        auto seconds = [](const timeval& a, const timeval& b) {
          return double(b.tv_sec - a.tv_sec) + double(b.tv_usec - a.tv_usec) / 1e6;
        };
        std::printf("decode %d: wall %.3f s, user %.3f s, system %.3f s, faults %ld\n", round, wall,
                    seconds(before.ru_utime, after.ru_utime), seconds(before.ru_stime, after.ru_stime),
                    after.ru_minflt - before.ru_minflt);
      }
      return 0;
    }
    if (arg.rfind("--decode_document=", 0) == 0) {
      psd::Document* doc = nullptr;
      if (psd::LoadDocument(&doc, arg.substr(18).c_str()) != 0) return 1;
      psd::FreeDocument(doc);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the options it knows, so whatever is left is a mistyped one and stops
  // the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
