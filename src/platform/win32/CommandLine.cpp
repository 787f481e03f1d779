#include "platform/win32/CommandLine.h"

#include "platform/win32/File.h"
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
  // Arguments are often paths: bytes that are not UTF-8 must reach the OS again unchanged.
  for (const std::string& a : gArguments) out.push_back(FromOsName(a));
  return out;
}

}  // namespace win32
