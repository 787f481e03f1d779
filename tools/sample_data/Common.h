#pragma once
// Shared pieces of the sample-data generator: error reporting that names the source file and
// line, file output that creates folders, small text helpers.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace gen {

namespace fs = std::filesystem;

// A fault in a source file; what() is "file:line: message".
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const fs::path& file, int line, const std::string& message);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes);

// Text sources must be UTF-8 without a byte-order mark and with LF line ends.
void CheckText(const fs::path& file, const std::string& text);

// Lines of a description file with '#' comments and blank lines dropped; each keeps its
// 1-based line number.
struct Line {
  int number = 0;
  std::vector<std::string> words;  // split at blanks; "quoted text" is one word without quotes
};
std::vector<Line> ReadDescription(const fs::path& file);

std::vector<std::string> Split(const std::string& s, char sep);
std::string Trim(const std::string& s);
int ParseInt(const fs::path& file, int line, const std::string& word);
double ParseDouble(const fs::path& file, int line, const std::string& word);
// RRGGBB or AARRGGBB.
uint32_t ParseColour(const fs::path& file, int line, const std::string& word);

// Every regular file below root, relative, sorted (a stable listing on every machine).
std::vector<fs::path> ListFiles(const fs::path& root);

// FNV-1a: a stable number from a name, for variations that must not change between runs.
uint32_t Hash(const std::string& s);

// Code points of a UTF-8 text (invalid bytes are skipped).
std::vector<char32_t> CodePoints(const std::string& text);

}  // namespace gen
