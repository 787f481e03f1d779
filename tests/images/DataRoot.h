#pragma once
// A fresh data root per test: the current directory moves into a temporary folder and
// back; the layout openers are installed.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "files/ImageContainer.h"

namespace imagetest {

class DataRoot {
 public:
  DataRoot() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cximages-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    path_ = made ? made : "";
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    file::InstallImageContainerOpeners();
  }
  ~DataRoot() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  DataRoot(const DataRoot&) = delete;
  DataRoot& operator=(const DataRoot&) = delete;

  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace imagetest
