#pragma once
#include <string>

namespace base {

// The whole file, looked up through the file manager (loose files and mounted packs alike).
// A UTF-8 byte-order mark is dropped and the text ends at the first zero byte. A missing,
// unreadable or short file gives the empty string; nothing throws.
std::string ReadTextFile(const std::u16string& path);

}  // namespace base
