#pragma once

#include <cstdint>
#include <string>

// A copy of the text without any occurrence of c. The sheet readers drop every blank of a
// line with it, so sheet names never hold spaces.
std::string stripChar(const std::string& text, char c);

// One line of a sheet as the readers take it: the CR of a CR LF line end taken off, then
// trimmed of blanks and tabs. A sheet saved with CR LF line ends reads like the same sheet
// with LF ones: a line that comes out empty is skipped by every reader.
std::string sheetLine(const std::string& line);

// The whole file (data root or a mounted pack) as the bytes it holds, up to the first zero
// byte. No file, no stream or a short read give the empty string. No code-page conversion
// and no byte-order mark handling: the callers parse the bytes themselves.
std::string readFileToString(const std::u16string& path);

// The number in decimal digits, as the screens show counts, prices and level numbers.
std::u16string decimalText(int64_t value);

// The text cut to at most limit code units, never between the halves of a surrogate pair.
std::u16string clipToLength(const std::u16string& text, size_t limit);
