#pragma once

#include <string>

#include "corvex/foundation/Result.h"

namespace base {

// Conversion mode between narrow (8-bit) and wide (UTF-16) text.
enum CodePage : int {
  CODEPAGE_BYTES = 0,  // each byte is the character with the same code, and back (low 8 bits)
  CODEPAGE_UTF8 = 1,
  CODEPAGE_ANSI = 2,  // the system code page: UTF-8 here; the text ends at a zero character
  CODEPAGE_OEM = 3,   // the console code page: UTF-8 here; the text ends at a zero character
};

// Any code page other than 0-3 gives the empty string. Malformed UTF-8 or UTF-16 becomes
// U+FFFD; nothing throws.
std::u16string ToWideString(const std::string& text, CodePage codePage = CODEPAGE_UTF8);
std::string ToNarrowString(const std::u16string& text, CodePage codePage = CODEPAGE_UTF8);
inline std::u16string ToWideString(const std::string& text, int codePage) {
  return ToWideString(text, static_cast<CodePage>(codePage));
}
inline std::string ToNarrowString(const std::u16string& text, int codePage) {
  return ToNarrowString(text, static_cast<CodePage>(codePage));
}

// Path helpers. Separators are '/' and '\'. All return new strings.
std::u16string ToForwardSlashes(const std::u16string& path);
std::string ToForwardSlashes(const std::string& path);
// Folder form with exactly one trailing '/' ("a\b\" -> "a/b/"); empty for "" and separators only.
std::u16string NormalizeFolderPath(const std::u16string& path);
std::string NormalizeFolderPath(const std::string& path);
std::u16string RemoveTrailingSeparators(const std::u16string& path);
std::string RemoveTrailingSeparators(const std::string& path);
// Text up to and including the last separator; empty when there is none.
std::u16string GetFolder(const std::u16string& path);
std::string GetFolder(const std::string& path);
// As GetFolder, without a leading drive "X:" ("C:/games/x.txt" -> "/games/").
std::u16string GetFolderWithoutDrive(const std::u16string& path);
std::string GetFolderWithoutDrive(const std::string& path);
// Text after the last separator (the whole path when there is none).
std::u16string GetFileName(const std::u16string& path);
std::string GetFileName(const std::string& path);
// File name without its extension ("dir/file.txt" -> "file", "dir/.txt" -> ".txt").
std::u16string GetFileTitle(const std::u16string& path);
std::string GetFileTitle(const std::string& path);
// From the last '.' of the file name, the '.' included ("a/b.tar.gz" -> ".gz").
std::u16string GetExtension(const std::u16string& path);
std::string GetExtension(const std::string& path);

// Create a folder and its missing parents on disk. 0 on success; the first failing
// creation's result otherwise (nothing below it is created).
CXResultEnum CreateFolderPath(const std::u16string& path);
CXResultEnum CreateFolderRecursive(const std::u16string& path);

// Removes leading and trailing blanks and tabs in place.
void Trim(std::string& text);
void Trim(std::u16string& text);

}  // namespace base
