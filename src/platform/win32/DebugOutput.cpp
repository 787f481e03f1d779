/*
 * Converts UTF-16 text to UTF-8 and writes it to stderr, flushed at once; empty text writes
 * nothing.
 */
#include "platform/win32/DebugOutput.h"

#include <cstdio>

#include "platform/win32/CodePage.h"

namespace win32 {

void OutputDebugText(const std::u16string& text) {
  const std::string bytes = Utf16ToUtf8(text);
  if (bytes.empty()) return;
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace win32
