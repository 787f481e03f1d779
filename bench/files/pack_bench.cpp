// Reading every file of a data set through a mounted pack against reading the same bytes
// from loose files with plain read(2). Both run in one process over the same files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/FileManager.h"
#include "files/PackBuilder.h"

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
      std::filesystem::create_directories((std::filesystem::path("loose/brim") / rel).parent_path());
      std::ofstream(std::filesystem::path("loose/brim") / rel, std::ios::binary) << bytes;
      names.push_back(rel);
    }
    file::PackBuilder builder;
    if (builder.BuildPack(u"loose/brim/", u"data.dat") != CX_OK) std::abort();
    file::FileManager::Instance()->Mount(u"brim/", u"data.dat");
  }
  ~DataSet() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
  std::vector<std::string> names;
};

DataSet& Data() {
  static DataSet data;
  return data;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void BM_PackThroughArchiver(benchmark::State& state) {
  DataSet& d = Data();
  std::vector<char> buffer(kFileSize);
  auto* fm = file::FileManager::Instance();
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& name : d.names) {
      std::unique_ptr<file::FileInfo> info(fm->GetFileInfo(u"brim/" + Wide(name)));
      std::unique_ptr<base::Stream> s(info ? info->OpenStream() : nullptr);
      if (!s) std::abort();
      total += s->Read(buffer.data(), s->GetSize());
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileSize);
}

void BM_LooseWithPlainRead(benchmark::State& state) {
  DataSet& d = Data();
  std::vector<char> buffer(kFileSize);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& name : d.names) {
      const std::string path = "loose/brim/" + name;
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) std::abort();
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      ::close(fd);
      total += n > 0 ? size_t(n) : 0;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileSize);
}

BENCHMARK(BM_PackThroughArchiver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LooseWithPlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
