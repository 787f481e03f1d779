#include "platform/win32/CommandLine.h"

#include "platform/win32/Folders.h"

namespace win32 {
namespace {
std::vector<std::string> gArguments;
}

void SetProcessArguments(int argc, const char* const* argv) {
  gArguments.clear();
  for (int i = 0; i < argc; ++i) gArguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
}

std::vector<std::u16string> CommandLineToArgv() {
  std::vector<std::u16string> out;
  out.reserve(gArguments.size());
  for (const std::string& a : gArguments) out.push_back(Utf8ToUtf16(a));
  return out;
}

}  // namespace win32
