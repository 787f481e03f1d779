#include "platform/win32/SingleInstance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/Folders.h"
#include "platform/win32/WindowText.h"

namespace win32 {

namespace {

constexpr char kRequest[] = "restore";
constexpr size_t kRequestLength = sizeof(kRequest) - 1;
constexpr size_t kMaxPending = 8;
// A connection that sends nothing is dropped after this many polls (a few seconds of frames).
constexpr int kMaxPolls = 1000;

struct Connection {
  int fd = -1;
  std::string data;
  int polls = 0;
};

struct ClaimRecord {
  std::u16string className;
  std::u16string caption;
  int fd = -1;
  std::vector<Connection> pending;
};

std::vector<ClaimRecord>& Claims() {
  static std::vector<ClaimRecord> claims;
  return claims;
}

uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The folder itself, however it is spelt (a trailing '/', a link on the way, ".."): its
// resolved path. Not its device and inode: a folder made as another is removed takes the
// freed inode at once, while the removed one's claim may still be held. A folder not made
// yet falls back to the spelling with trailing separators cut.
std::string FolderIdentity(const std::string& folder) {
  if (char* real = ::realpath(folder.c_str(), nullptr)) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  std::string spelt = folder;
  while (spelt.size() > 1 && spelt.back() == '/') spelt.pop_back();
  return spelt;
}

// Abstract names start with a zero byte and need no file; the length says where they end.
socklen_t FillAddress(const std::string& name, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  const size_t n = std::min(name.size(), sizeof(address->sun_path) - 1);
  std::memcpy(address->sun_path + 1, name.data(), n);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

ClaimRecord* FindClaim(const std::u16string& className, const std::u16string& caption) {
  for (ClaimRecord& c : Claims()) {
    if (c.className == className && c.caption == caption) return &c;
  }
  return nullptr;
}

}  // namespace

std::string SingleInstance::SocketName(const std::u16string& className, const std::u16string& caption) {
  char hash[17];
  const std::string cls = detail::ToUtf8(className);
  std::snprintf(
      hash, sizeof(hash), "%016llx",
      static_cast<unsigned long long>(Fnv1a(FolderIdentity(DataHomeFolder()) + '\n' + detail::ToUtf8(caption))));
  std::string name = "corvex/" + cls.substr(0, 40) + "/" + std::to_string(getuid()) + "/" + hash;
  return name;
}

SingleInstance::Claim SingleInstance::ClaimName(const std::u16string& className, const std::u16string& caption) {
  if (FindClaim(className, caption) != nullptr) return Claim::First;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Claim::First;
  sockaddr_un address;
  const socklen_t length = FillAddress(SocketName(className, caption), &address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    const int error = errno;
    close(fd);
    return error == EADDRINUSE ? Claim::Other : Claim::First;
  }
  if (listen(fd, 4) != 0) {
    close(fd);
    return Claim::First;
  }
  Claims().push_back(ClaimRecord{className, caption, fd, {}});
  return Claim::First;
}

bool SingleInstance::Holds(const std::u16string& className, const std::u16string& caption) {
  return FindClaim(className, caption) != nullptr;
}

bool SingleInstance::RequestRestore(const std::u16string& className, const std::u16string& caption) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address;
  const socklen_t length = FillAddress(SocketName(className, caption), &address);
  // A local connect completes at once or fails; a full backlog (EAGAIN) is given up.
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  if (ok) ok = send(fd, kRequest, kRequestLength, MSG_NOSIGNAL) == static_cast<ssize_t>(kRequestLength);
  close(fd);
  return ok;
}

void SingleInstance::Poll(RestoreFn restore) {
  for (size_t i = 0; i < Claims().size(); ++i) {
    ClaimRecord& claim = Claims()[i];
    while (claim.pending.size() < kMaxPending) {
      const int client = accept4(claim.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (client < 0) break;
      claim.pending.push_back(Connection{client, {}, 0});
    }
    bool wanted = false;
    for (auto it = claim.pending.begin(); it != claim.pending.end();) {
      char buffer[16];
      bool done = false;
      const ssize_t n = recv(it->fd, buffer, sizeof(buffer), 0);
      if (n > 0) {
        // Only the request itself is kept; anything longer is not a request.
        it->data.append(buffer, static_cast<size_t>(n));
        if (it->data.size() >= kRequestLength) {
          wanted = wanted || it->data.compare(0, kRequestLength, kRequest) == 0;
          done = true;
        }
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || ++it->polls > kMaxPolls) {
        done = true;
      }
      if (done) {
        close(it->fd);
        it = claim.pending.erase(it);
      } else {
        ++it;
      }
    }
    if (wanted && restore != nullptr) {
      const std::u16string cls = claim.className, cap = claim.caption;
      restore(cls, cap);
    }
  }
}

void SingleInstance::ReleaseAll() {
  for (ClaimRecord& c : Claims()) {
    for (Connection& p : c.pending) close(p.fd);
    close(c.fd);
  }
  Claims().clear();
}

}  // namespace win32
