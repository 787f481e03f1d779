// Reading every file of a data set through a mounted pack against reading the same bytes
// from loose files with plain read(2). Both run in one process over the same files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "corvex/files/FileManager.h"
#include "corvex/files/PackBuilder.h"

namespace {

constexpr int kFiles = 300;
constexpr size_t kFileSize = 24 * 1024;

struct DataSet {
  DataSet() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cxbench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    std::filesystem::current_path(root);
    std::string bytes(kFileSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    for (int i = 0; i < kFiles; ++i) {
      const std::string rel = "data/group" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".bin";
      std::filesystem::create_directories((std::filesystem::path("brim") / rel).parent_path());
      std::ofstream(std::filesystem::path("brim") / rel, std::ios::binary) << bytes;
      names.push_back(rel);
      wideNames.emplace_back(rel.begin(), rel.end());
    }
    file::PackBuilder builder;
    if (builder.BuildPack(u"brim/", u"data.dat") != CX_OK) std::abort();
    file::FileManager::Instance()->Mount(u"brim/", u"data.dat");
  }
  ~DataSet() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
  std::vector<std::string> names;
  std::vector<std::u16string> wideNames;  // the same names, as the engine's callers hold them
};

DataSet& Data() {
  static DataSet data;
  return data;
}

// One pass over every entry through the mounted pack: lookup, stream, one read of the whole entry.
size_t ReadAllFromPack(DataSet& d, std::vector<char>& buffer) {
  auto* fm = file::FileManager::Instance();
  size_t total = 0;
  // Each side builds its path with one concatenation, as the other does.
  for (const std::u16string& name : d.wideNames) {
    std::unique_ptr<file::FileInfo> info(fm->GetFileInfo(u"brim/" + name));
    std::unique_ptr<base::Stream> s(info ? info->OpenStream() : nullptr);
    if (!s) std::abort();
    total += s->Read(buffer.data(), s->GetSize());
  }
  return total;
}

// The same files at the paths the engine opens when the pack is absent: open, read, close.
size_t ReadAllLoose(DataSet& d, std::vector<char>& buffer) {
  size_t total = 0;
  for (const std::string& name : d.names) {
    const std::string path = "brim/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    total += n > 0 ? size_t(n) : 0;
  }
  return total;
}

void BM_PackThroughArchiver(benchmark::State& state) {
  DataSet& d = Data();
  std::vector<char> buffer(kFileSize);
  for (auto _ : state) benchmark::DoNotOptimize(ReadAllFromPack(d, buffer));
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileSize);
}

void BM_LooseWithPlainRead(benchmark::State& state) {
  DataSet& d = Data();
  std::vector<char> buffer(kFileSize);
  for (auto _ : state) benchmark::DoNotOptimize(ReadAllLoose(d, buffer));
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileSize);
}

// Both passes back to back in every iteration, in turns first, so that a busy machine slows
// both alike; "pack_speed" is the median over iterations of loose time / pack time.
void BM_PackSpeedOverLoose(benchmark::State& state) {
  DataSet& d = Data();
  std::vector<char> buffer(kFileSize);
  std::vector<double> ratios;
  auto seconds = [&](size_t (*pass)(DataSet&, std::vector<char>&)) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pass(d, buffer));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    double pack = 0;
    double loose = 0;
    if (ratios.size() % 2 == 0) {
      pack = seconds(ReadAllFromPack);
      loose = seconds(ReadAllLoose);
    } else {
      loose = seconds(ReadAllLoose);
      pack = seconds(ReadAllFromPack);
    }
    ratios.push_back(loose / pack);
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["pack_speed"] = ratios[ratios.size() / 2];
}

BENCHMARK(BM_PackThroughArchiver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LooseWithPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackSpeedOverLoose)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
