#pragma once

#include <string>
#include <vector>

namespace win32 {

// The process's command line. On this platform the program receives its arguments already
// split (quotes removed), so the entry point stores them once and the shell-style splitter
// hands them back as UTF-16, the program path first.
void SetProcessArguments(int argc, const char* const* argv);
std::vector<std::u16string> CommandLineToArgv();

}  // namespace win32
