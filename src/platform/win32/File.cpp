/*
 * File operations on POSIX descriptors, where a handle is simply the descriptor number and -1
 * means none. UTF-16 paths pass through ToOsPath on their way to the OS, and names coming back
 * pass through FromOsName, its counterpart. Reads and writes loop until the whole count is moved,
 * the file ends or the OS refuses. Many failure paths store errno through Fail in a per-thread
 * slot that LastFailureWasAccessDenied and LastFailureText read, so the reason must be asked for
 * on the same thread, before a later failure replaces it.
 */
#include "platform/win32/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace win32 {

namespace {

// errno of the last failed open or create; a thread of its own keeps its own.
thread_local int gLastFailure = 0;

// Returns -1 so that a function yielding a descriptor can record the reason and fail in one
// statement.
int Fail(int error) {
  gLastFailure = error;
  return -1;
}

// Six letters and digits from the system's random source (the clock as a last resort).
std::string RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  // GRND_NONBLOCK makes the call fail instead of waiting when the random source is not ready yet;
  // a short result counts as failure too.
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The process id is mixed in so that two processes reading the same clock value still start
    // from different seeds.
    unsigned long v = static_cast<unsigned long>(ts.tv_nsec) ^ static_cast<unsigned long>(::getpid()) << 16;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 6364136223846793005ul + 1442695040888963407ul;
      b ^= static_cast<unsigned char>(v >> 33);
    }
  }
  std::string out;
  // The array size includes the terminating zero, so one is taken off: the index runs from 0 to
  // 61.
  for (unsigned char b : bytes) out += kChars[b % (sizeof kChars - 1)];
  return out;
}

// O_EXCL makes the check for an existing name and the creation one step, so two processes cannot
// both get the same file. Only a name already taken leads to another suffix, up to 100 times;
// another error, such as a missing folder, ends the search at once. *made is set only on success.
int CreateUniqueOs(const std::string& prefix, std::string* made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + RandomSuffix();
    int fd;
    do {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      *made = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return Fail(errno);
  }
  return Fail(EEXIST);
}

// Appends one code point as one to four bytes: U+20AC takes the three-byte branch and gives E2 82
// AC. Surrogates are not filtered here; ToOsPath replaces or combines them first.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int ToFd(FileHandle file) { return static_cast<int>(file); }

}  // namespace

std::string ToOsPath(const std::u16string& path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    char32_t c = path[i];
    if (c == u'\\') {
      out += '/';
      continue;
    }
    // Pairs are tested before lone surrogates, because the low half of a real pair may lie in DC80
    // to DCFF and would otherwise be taken for a kept byte. D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = U+1F600, and the extra step skips the second half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);  // a byte FromOsName could not decode, given back
      continue;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string FromOsName(const std::string& name) {
  std::u16string out;
  out.reserve(name.size());
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  const size_t n = name.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    char32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else {
      size_t need = 0;
      // The smallest code point that needs this sequence length. It exposes overlong forms: C0 AF
      // decodes to 2F, which is below 80, so both bytes are kept as undecodable.
      char32_t min = 0;
      if ((b & 0xE0) == 0xC0) {
        need = 1;
        c = b & 0x1F;
        min = 0x80;
      } else if ((b & 0xF0) == 0xE0) {
        need = 2;
        c = b & 0x0F;
        min = 0x800;
      } else if ((b & 0xF8) == 0xF0) {
        need = 3;
        c = b & 0x07;
        min = 0x10000;
      }
      // A continuation byte or an invalid lead byte leaves need at 0 and fails right here.
      bool ok = need > 0;
      for (size_t k = 1; ok && k <= need; ++k) {
        if (i + k >= n || (s[i + k] & 0xC0) != 0x80) ok = false;
        else c = (c << 6) | (s[i + k] & 0x3F);
      }
      if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
      // On failure len stays 1, so decoding resumes at the very next byte and a valid character
      // after a broken sequence is not swallowed. A lone E9 becomes U+DCE9.
      if (ok) len = need + 1;
      else c = 0xDC00 + b;  // kept as a lone low surrogate, so ToOsPath gives the byte back
    }
    i += len;
    if (c >= 0x10000) {
      // Splits a code point above FFFF into a pair: U+1F600 leaves F600, whose upper ten bits give
      // D83D and lower ten DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Translates the access and disposition into open flags, then checks what was actually opened.
// Refusals made before the open, such as an unknown disposition, leave the last recorded failure
// as it was.
FileHandle CreateFileW(const std::u16string& path, uint32_t desiredAccess, uint32_t /*shareMode*/,
                       uint32_t creationDisposition) {
  const bool read = (desiredAccess & GENERIC_READ) != 0;
  const bool write = (desiredAccess & GENERIC_WRITE) != 0;
  if (!read && !write) return INVALID_FILE_HANDLE;
  int flags = O_CLOEXEC | (read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY));
  switch (creationDisposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!write) return INVALID_FILE_HANDLE;
      flags |= O_TRUNC;
      break;
    default:
      return INVALID_FILE_HANDLE;
  }
  // Truncating needs write access, so CREATE_ALWAYS with read access alone is refused before it
  // can empty a file.
  if ((flags & O_TRUNC) && !write) return INVALID_FILE_HANDLE;
  const std::string osPath = ToOsPath(path);
  if (osPath.empty()) return INVALID_FILE_HANDLE;
  int fd;
  // Non-blocking only for the open itself: a pipe in the data must not hang the caller.
  do {
    fd = ::open(osPath.c_str(), flags | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Fail(errno);
    return INVALID_FILE_HANDLE;
  }
  // The kind is checked on the open descriptor, not on the path, so the answer concerns the very
  // file that was opened even if the path changes meanwhile.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    ::close(fd);
    return INVALID_FILE_HANDLE;
  }
  // The flag means nothing for regular files; devices get their blocking reads back.
  const int fl = S_ISREG(st.st_mode) ? 0 : ::fcntl(fd, F_GETFL);
  if (fl < 0 || (!S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)) {
    ::close(fd);
    return INVALID_FILE_HANDLE;
  }
  return static_cast<FileHandle>(fd);
}

// One read call may return less than asked, so the loop goes on until count is reached or a read
// gives 0, the end of the file. Reaching the end is success with a smaller *done; after an error
// *done still tells how many bytes arrived.
bool ReadFile(FileHandle file, void* buffer, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  if (file == INVALID_FILE_HANDLE) return false;
  auto* p = static_cast<unsigned char*>(buffer);
  uint32_t total = 0;
  while (total < count) {
    ssize_t r = ::read(ToFd(file), p + total, count - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return false;
    }
    if (r == 0) break;
    total += static_cast<uint32_t>(r);
  }
  if (done) *done = total;
  return true;
}

FileHandle OpenFileForReadAt(const std::u16string& path) { return OpenOsFileForReadAt(ToOsPath(path)); }

FileHandle OpenOsFileForReadAt(const std::string& osPath) {
  if (osPath.empty()) return INVALID_FILE_HANDLE;
  int fd;
  do {
    fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? INVALID_FILE_HANDLE : static_cast<FileHandle>(fd);
}

bool IsRegularFileHandle(FileHandle file) {
  struct stat st;
  return file != INVALID_FILE_HANDLE && ::fstat(ToFd(file), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolderHandle(FileHandle file) {
  if (file == INVALID_FILE_HANDLE) return false;
  // A read of no bytes is the cheapest call that a folder refuses; it moves nothing, reads
  // nothing and touches no access time. Only a refusal (a folder, a pipe, a handle opened
  // for writing) needs the status call to tell what the handle is on.
  char none;
  if (::pread(ToFd(file), &none, 0, 0) == 0) return false;
  struct stat st;
  return ::fstat(ToFd(file), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
// Shared by the path and the handle variants, so both describe an unchanged file with equal
// values. Times become one number: 2 s and 5 ns give 2000000005.
void FillIdentity(const struct stat& st, FileIdentity* identity) {
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->node = static_cast<uint64_t>(st.st_ino);
  identity->size = static_cast<uint64_t>(st.st_size);
  identity->modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  identity->changed = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  identity->regular = S_ISREG(st.st_mode);
  identity->folder = S_ISDIR(st.st_mode);
}
}  // namespace

bool GetFileIdentity(const std::string& osPath, FileIdentity* identity) {
  struct stat st;
  if (osPath.empty() || ::stat(osPath.c_str(), &st) != 0) return false;
  FillIdentity(st, identity);
  return true;
}

bool GetHandleIdentity(FileHandle file, FileIdentity* identity) {
  struct stat st;
  if (file == INVALID_FILE_HANDLE || ::fstat(ToFd(file), &st) != 0) return false;
  FillIdentity(st, identity);
  return true;
}

bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  if (file == INVALID_FILE_HANDLE) return false;
  auto* p = static_cast<unsigned char*>(buffer);
  uint32_t total = 0;
  while (total < count) {
    // The offset advances with the bytes already read: for 50 bytes at 100, a first result of 20
    // is followed by a request for 30 at 120.
    ssize_t r = ::pread(ToFd(file), p + total, count - total, static_cast<off_t>(offset + total));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return false;
    }
    if (r == 0) break;
    total += static_cast<uint32_t>(r);
  }
  if (done) *done = total;
  return true;
}

bool WriteFile(FileHandle file, const void* buffer, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  if (file == INVALID_FILE_HANDLE) return false;
  const auto* p = static_cast<const unsigned char*>(buffer);
  uint32_t total = 0;
  while (total < count) {
    ssize_t r = ::write(ToFd(file), p + total, count - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      if (done) *done = total;
      return false;
    }
    // A write that accepts nothing is treated as failure; going on would loop without progress.
    if (r == 0) {
      if (done) *done = total;
      return false;
    }
    total += static_cast<uint32_t>(r);
  }
  if (done) *done = total;
  return true;
}

// The target is worked out and checked before the descriptor is moved, which is why a rejected
// call changes nothing. In a file of 10 bytes, FILE_END with -4 gives 6, and with -11 is refused.
// Positions past the end of the file are accepted up to the 32-bit limit, so the result fits
// *newPosition.
bool SetFilePointer(FileHandle file, int32_t distance, uint32_t moveMethod, uint32_t* newPosition) {
  if (file == INVALID_FILE_HANDLE) return false;
  int64_t base = 0;
  if (moveMethod == FILE_CURRENT) {
    off_t cur = ::lseek(ToFd(file), 0, SEEK_CUR);
    if (cur < 0) return false;
    base = cur;
  } else if (moveMethod == FILE_END) {
    struct stat st;
    if (::fstat(ToFd(file), &st) != 0) return false;
    base = st.st_size;
  } else if (moveMethod != FILE_BEGIN) {
    return false;
  }
  const int64_t target = base + distance;
  if (target < 0 || target > 0xFFFFFFFFll) return false;
  if (::lseek(ToFd(file), static_cast<off_t>(target), SEEK_SET) < 0) return false;
  if (newPosition) *newPosition = static_cast<uint32_t>(target);
  return true;
}

bool GetFileSize(FileHandle file, uint64_t* size) {
  if (file == INVALID_FILE_HANDLE) return false;
  struct stat st;
  if (::fstat(ToFd(file), &st) != 0) return false;
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool FlushFileBuffers(FileHandle file) {
  if (file == INVALID_FILE_HANDLE) return false;
  int r;
  do {
    r = ::fsync(ToFd(file));
  } while (r != 0 && errno == EINTR);
  // Recorded before anything else can overwrite errno.
  if (r != 0) Fail(errno);
  return r == 0;
}

bool CloseHandle(FileHandle file) {
  if (file == INVALID_FILE_HANDLE) return false;
  // The descriptor is gone after close even when it reports EINTR; never retry.
  return ::close(ToFd(file)) == 0 || errno == EINTR;
}

// The random suffix is appended to the converted prefix, so the folder part of the prefix must
// already exist. *made is written only on success and may be null.
FileHandle CreateUniqueFile(const std::u16string& prefix, std::u16string* made) {
  const std::string os = ToOsPath(prefix);
  if (os.empty()) return INVALID_FILE_HANDLE;
  std::string name;
  const int fd = CreateUniqueOs(os, &name);
  if (fd < 0) return INVALID_FILE_HANDLE;
  if (made) *made = FromOsName(name);
  return static_cast<FileHandle>(fd);
}

// The descriptor belongs to the file, not to its name, so after the rename the handle writes to
// the file now found at path. The temporary name is path, a dot and the suffix: being in the same
// folder keeps the rename within one file system. The new file is empty as soon as it takes the
// old one's place.
FileHandle CreateReplacingFile(const std::u16string& path) {
  const std::string os = ToOsPath(path);
  if (os.empty()) return INVALID_FILE_HANDLE;
  std::string temp;
  const int fd = CreateUniqueOs(os + ".", &temp);
  if (fd < 0) return INVALID_FILE_HANDLE;
  if (::rename(temp.c_str(), os.c_str()) != 0) {
    // The reason is stored first, since unlink and close may change errno.
    Fail(errno);
    ::unlink(temp.c_str());
    ::close(fd);
    return INVALID_FILE_HANDLE;
  }
  return static_cast<FileHandle>(fd);
}

bool FlushFolder(const std::u16string& folder) {
  std::string os = ToOsPath(folder);
  // An empty folder means the current one, as for a file name without a folder part.
  if (os.empty()) os = ".";
  const int fd = ::open(os.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno);
    return false;
  }
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  if (r != 0) Fail(errno);
  ::close(fd);
  return r == 0;
}

bool IsReadOnlyFile(const std::u16string& path) {
  const std::string os = ToOsPath(path);
  struct stat st;
  if (os.empty() || ::lstat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The mode bits are tested apart from access(), which grants a privileged user writing even with
  // no write bit set. Mode 0444 is therefore read-only for everyone here.
  return (st.st_mode & 0222) == 0 || ::access(os.c_str(), W_OK) != 0;
}

// Shared locks coexist, so several holders can mark one file. LOCK_NB returns false at once
// instead of waiting when an exclusive lock is in the way.
bool MarkInUse(FileHandle file) { return ::flock(static_cast<int>(file), LOCK_SH | LOCK_NB) == 0; }

// Tests the mark by trying for an exclusive lock, and closing the descriptor drops the lock if it
// was obtained. O_NOFOLLOW makes a link at the path count as not in use, as does a file that
// cannot be opened.
bool InUseElsewhere(const std::u16string& path) {
  const std::string os = ToOsPath(path);
  if (os.empty()) return false;
  const int fd = ::open(os.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared mark held elsewhere refuses the exclusive one.
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  // Only EWOULDBLOCK proves a competing lock; other errors count as not held. errno is read before
  // close can change it.
  const bool held = r != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

void RecordFailure(int error) { Fail(error); }

bool LastFailureWasAccessDenied() { return gLastFailure == EACCES || gLastFailure == EPERM; }

// The slot holds 0 until something fails on this thread. The system's text goes through FromOsName
// because its encoding follows the locale and need not be UTF-8.
std::u16string LastFailureText() {
  const char* text = gLastFailure != 0 ? std::strerror(gLastFailure) : "unknown reason";
  return FromOsName(text);
}

}  // namespace win32
