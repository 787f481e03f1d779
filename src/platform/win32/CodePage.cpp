/*
 * Converts text between UTF-8 and UTF-16 through one function for each direction, on which the
 * buffer calls rest. Those calls build the whole result in a temporary string, compare its size
 * with the caller's buffer and copy only if it fits, so a failed call leaves the destination
 * untouched.
 */
#include "platform/win32/CodePage.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include <utf8.h>

namespace win32 {

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string result;
  if (text.empty()) return result;
  // Replace malformed sequences first, so the decoding below sees only valid UTF-8.
  std::string valid;
  valid.reserve(text.size());
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid), static_cast<uint32_t>(kReplacementChar));
  // UTF-16 never needs more units than UTF-8 has bytes, so this reserve covers the whole result.
  result.reserve(valid.size());
  utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(result));
  return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  auto out = std::back_inserter(result);
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Each half of the pair carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600. The extra step of i keeps the low half from being read again as unpaired.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
      } else {
        // Only the high half is consumed, so D800 0041 becomes U+FFFD followed by "A".
        cp = kReplacementChar;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = kReplacementChar;
    }
    out = utf8::unchecked::append(cp, out);
  }
  return result;
}

namespace {

bool KnownCodePage(unsigned codePage) { return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_UTF8; }

}  // namespace

int MultiByteToWideChar(unsigned codePage, unsigned /*flags*/, const char* src, int srcLen, char16_t* dst, int dstLen) {
  if (!KnownCodePage(codePage) || src == nullptr || dstLen < 0) return 0;
  // A negative length takes in the terminator, which is then converted and counted: "ab" with -1
  // returns 3, but with 2 it returns 2 and writes no terminator.
  const size_t len = srcLen < 0 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  const std::u16string wide = Utf8ToUtf16(std::string_view(src, len));
  if (wide.size() > static_cast<size_t>(INT32_MAX)) return 0;
  const int needed = static_cast<int>(wide.size());
  // The size query comes before the check of dst, so dst may be null here.
  if (dstLen == 0) return needed;
  if (dst == nullptr || dstLen < needed) return 0;
  std::memcpy(dst, wide.data(), wide.size() * sizeof(char16_t));
  return needed;
}

int WideCharToMultiByte(unsigned codePage, unsigned /*flags*/, const char16_t* src, int srcLen, char* dst, int dstLen,
                        const char* /*defaultChar*/, bool* usedDefault) {
  // Every character has a UTF-8 form, so the default character is never used.
  if (usedDefault != nullptr) *usedDefault = false;
  if (!KnownCodePage(codePage) || src == nullptr || dstLen < 0) return 0;
  size_t len = 0;
  if (srcLen < 0) {
    while (src[len] != 0) ++len;
    ++len;
  } else {
    len = static_cast<size_t>(srcLen);
  }
  const std::string narrow = Utf16ToUtf8(std::u16string_view(src, len));
  if (narrow.size() > static_cast<size_t>(INT32_MAX)) return 0;
  const int needed = static_cast<int>(narrow.size());
  if (dstLen == 0) return needed;
  if (dst == nullptr || dstLen < needed) return 0;
  std::memcpy(dst, narrow.data(), narrow.size());
  return needed;
}

bool OemToCharBuffW(const char* src, size_t srcLen, char16_t* dst, size_t dstCapacity) {
  if (src == nullptr || dst == nullptr) return false;
  const std::u16string wide = Utf8ToUtf16(std::string_view(src, srcLen));
  if (wide.size() > dstCapacity) return false;
  std::memcpy(dst, wide.data(), wide.size() * sizeof(char16_t));
  // A text that fills the buffer exactly succeeds without a terminator; a caller that needs one
  // must leave room for an extra unit.
  if (wide.size() < dstCapacity) dst[wide.size()] = 0;
  return true;
}

bool CharToOemBuffW(const char16_t* src, size_t srcLen, char* dst, size_t dstCapacity) {
  if (src == nullptr || dst == nullptr) return false;
  const std::string narrow = Utf16ToUtf8(std::u16string_view(src, srcLen));
  if (narrow.size() > dstCapacity) return false;
  std::memcpy(dst, narrow.data(), narrow.size());
  if (narrow.size() < dstCapacity) dst[narrow.size()] = 0;
  return true;
}

}  // namespace win32
