#pragma once

#include <string>
#include <string_view>

// Stand-in for the system code-page conversions. On Linux the ANSI and OEM code pages are
// UTF-8. Malformed input (invalid or truncated UTF-8, unpaired UTF-16 surrogates) becomes
// U+FFFD; nothing here throws.
namespace win32 {

constexpr unsigned CP_ACP = 0;
constexpr unsigned CP_OEMCP = 1;
constexpr unsigned CP_UTF8 = 65001;

constexpr char16_t kReplacementChar = 0xFFFD;

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Same contract as the system calls: with dstLen 0 the needed length is returned; otherwise
// the converted units are written (at most dstLen) and their count is returned, 0 when the
// buffer is too small or the code page is unknown. srcLen < 0 means zero-terminated.
int MultiByteToWideChar(unsigned codePage, unsigned flags, const char* src, int srcLen, char16_t* dst, int dstLen);
int WideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, bool* usedDefault);

// OEM <-> "ANSI" wide text. Both are UTF-8 here; dstCapacity counts destination units
// (the system version assumes the source length, too small for UTF-8). False when the
// text does not fit.
bool OemToCharBuffW(const char* src, size_t srcLen, char16_t* dst, size_t dstCapacity);
bool CharToOemBuffW(const char16_t* src, size_t srcLen, char* dst, size_t dstCapacity);

}  // namespace win32
