#pragma once

#include <string>

namespace win32 {

// Stand-in for the debugger output: the text goes to stderr as UTF-8, in one write so
// that lines from several threads do not interleave.
void OutputDebugText(const std::u16string& text);

}  // namespace win32
