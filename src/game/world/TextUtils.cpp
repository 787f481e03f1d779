/*
 * Small text helpers that share no state and return new strings: they filter, clip and trim text,
 * read a file whole and print numbers.
 */
#include "game/world/TextUtils.h"

#include <algorithm>
#include <memory>

#include "corvex/files/FileManager.h"
#include "corvex/files/Stream.h"
#include "corvex/foundation/StringUtils.h"

namespace {

// A cut never keeps the first half of a surrogate pair without its second.
constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kHighSurrogateLast = 0xDBFF;

}  // namespace

std::string stripChar(const std::string& text, char c) {
  std::string out;
  out.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [c](char x) { return x != c; });
  return out;
}

std::u16string clipToLength(const std::u16string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t n = limit;
  // With limit 2, one plain letter followed by a surrogate pair would end on the pair's first
  // half, so n drops to 1.
  if (n > 0 && text[n - 1] >= kHighSurrogateFirst && text[n - 1] <= kHighSurrogateLast) --n;
  return text.substr(0, n);
}

std::string sheetLine(const std::string& line) {
  std::string out = line;
  base::Trim(out);
  if (!out.empty() && out.back() == '\r') out.pop_back();
  // Taking the CR off can bare blanks that stood before it, which the first trim could not reach.
  base::Trim(out);
  return out;
}

std::string readFileToString(const std::u16string& path) {
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(path));
  if (!info) return std::string();
  // Declared after info, so the stream is destroyed before the file info that opened it.
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) return std::string();
  std::string bytes;
  if (base::ReadBytes(stream.get(), stream->GetSize(), bytes) != CX_OK) return std::string();
  const size_t zero = bytes.find('\0');
  // A file that starts with a zero byte reads as empty, just like a missing one.
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

std::u16string decimalText(int64_t value) { return base::ToWideString(std::to_string(value)); }
