#include "corvex/files/ReadTextFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "corvex/files/FileManager.h"

namespace base {

namespace {

// Reads exactly count bytes in steps, so a damaged size (a pack entry claiming more than
// the file holds) fails on the missing bytes instead of allocating the claim up front.
bool ReadExactly(Stream* s, uint32_t count, std::string& out) {
  constexpr uint32_t kStep = 1u << 20;
  while (count > 0) {
    const uint32_t n = std::min(count, kStep);
    const size_t at = out.size();
    out.resize(at + n);
    if (s->Read(out.data() + at, n) != n) return false;
    count -= n;
  }
  return true;
}

}  // namespace

std::string ReadTextFile(const std::u16string& path) {
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(path));
  if (!info) return std::string();
  std::unique_ptr<Stream> stream(info->OpenStream());
  if (!stream) return std::string();
  try {
    uint32_t size = 0;
    if (!GetReadableSize(stream.get(), &size)) return std::string();
    std::string text;
    if (size < 3) {
      if (!ReadExactly(stream.get(), size, text)) return std::string();
    } else {
      if (!ReadExactly(stream.get(), 3, text)) return std::string();
      if (text == "\xEF\xBB\xBF") text.clear();
      if (!ReadExactly(stream.get(), size - 3, text)) return std::string();
    }
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
  } catch (...) {
    return std::string();
  }
}

}  // namespace base
