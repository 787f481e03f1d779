#pragma once
// The temporary folders of every test folder: a fresh folder per test under the system temp
// folder, removed afterwards. Tests that work relative to the data root switch the current
// directory into it.
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace testutil {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cxtest-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (entered_) std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Makes this folder the current directory until the object goes.
  void Enter() {
    std::error_code ec;  // a folder removed under an earlier test is no way back
    previous_ = std::filesystem::current_path(ec);
    if (ec) previous_ = std::filesystem::temp_directory_path();
    std::filesystem::current_path(path_);
    entered_ = true;
  }
  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(path_ / rel, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& rel) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / rel, ec));
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  bool entered_ = false;
};

// Puts the current directory back when it goes: code under test may change it, and a
// later test in the same process must not start in a folder that is gone.
class KeepCurrentDirectory {
 public:
  KeepCurrentDirectory() {
    std::error_code ec;
    previous_ = std::filesystem::current_path(ec);
  }
  ~KeepCurrentDirectory() {
    std::error_code ec;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
  }
  KeepCurrentDirectory(const KeepCurrentDirectory&) = delete;
  KeepCurrentDirectory& operator=(const KeepCurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Gives an environment variable back its value (or its absence) when it goes.
class KeepEnvironment {
 public:
  explicit KeepEnvironment(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_ = value != nullptr;
    if (had_) value_ = value;
  }
  ~KeepEnvironment() {
    if (had_) {
      ::setenv(name_.c_str(), value_.c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  KeepEnvironment(const KeepEnvironment&) = delete;
  KeepEnvironment& operator=(const KeepEnvironment&) = delete;

 private:
  std::string name_;
  std::string value_;
  bool had_ = false;
};

inline constexpr int kCannotDropPrivileges = 77;

// Runs check() in a child process as the unprivileged user "nobody" when this process is
// privileged (permissions do not bind it), else in the child as it is; the folders are
// opened to the child first. Returns 0 when check() held, 1 when not,
// kCannotDropPrivileges when no unprivileged user could be taken.
template <class Check>
int RunUnprivileged(std::initializer_list<std::filesystem::path> folders, Check check) {
  for (const auto& f : folders)
    std::filesystem::permissions(f, std::filesystem::perms::all, std::filesystem::perm_options::add);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(kCannotDropPrivileges);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}

// A folder of this process under the system temp folder, emptied and made anew, for the
// data and per-user folders of games that live until exit: it stays after the test.
inline std::filesystem::path ProcessFolder(const std::string& tag) {
  const std::filesystem::path p =
      std::filesystem::temp_directory_path() / ("hw2-" + tag + "-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::remove_all(p, ec);
  std::filesystem::create_directories(p);
  return p;
}

inline std::u16string U16(const std::filesystem::path& p) {
  std::u16string out;
  for (char c : p.string()) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;  // test paths are ASCII
}

}  // namespace testutil
