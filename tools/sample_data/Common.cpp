/*
 * Turns description files into numbered lines of words and converts those words to values, with
 * the file output and text helpers the generator needs beside them. ReadDescription pulls the
 * bytes in through ReadFile, has CheckText vet them, then splits them; callers pass a line's
 * number and a word on to ParseInt, ParseDouble or ParseColour. Faults found along the way go
 * through Fail, which throws, so code after a failed check never runs. The functions share no
 * state.
 */
#include "Common.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace gen {

// A line of 0 leaves the number out, for faults that concern the file as a whole.
void Fail(const fs::path& file, int line, const std::string& message) {
  std::string where = file.string();
  if (line > 0) where += ":" + std::to_string(line);
  throw SourceError(where + ": " + message);
}

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps carriage returns in the text on Windows too, so that CheckText can see them.
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, 0, "cannot read the file");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail(path, 0, "cannot write the file");
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

void CheckText(const fs::path& file, const std::string& text) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    Fail(file, 1, "byte-order mark at the start (write UTF-8 without it)");
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      continue;
    }
    if (c == '\r') Fail(file, line, "carriage return (write LF line ends)");
    if (c < 0x80) continue;
    // Counts the continuation bytes that the lead byte asks for. -1 covers stray continuation
    // bytes (80 to BF), C0 and C1, which could only start overlong forms, and F5 upwards, which
    // lies beyond U+10FFFF.
    const int more = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : -1;
    // i + more is the index of the sequence's last byte: a three-byte character at 4 needs index
    // 6, so a text of 6 bytes fails here, before the loop below reads past its end.
    if (more < 0 || i + static_cast<size_t>(more) >= text.size()) Fail(file, line, "invalid UTF-8");
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0) != 0x80)
        Fail(file, line, "invalid UTF-8");
    i += static_cast<size_t>(more);
  }
}

std::vector<Line> ReadDescription(const fs::path& file) {
  const std::string text = ReadFile(file);
  CheckText(file, text);
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    Line line;
    line.number = number;
    size_t i = 0;
    while (i < raw.size()) {
      if (raw[i] == ' ' || raw[i] == '\t') {
        ++i;
        continue;
      }
      // Seen only where a word would start, so a#b stays one word and a '#' inside quotes is kept.
      if (raw[i] == '#') break;
      std::string word;
      bool quoted = false;
      // Quotes may open in the middle of a word: text="Play now" gives the single word text=Play
      // now.
      while (i < raw.size() && (quoted || (raw[i] != ' ' && raw[i] != '\t'))) {
        if (raw[i] == '"') {
          quoted = !quoted;
        } else {
          word += raw[i];
        }
        ++i;
      }
      if (quoted) Fail(file, number, "unterminated quote");
      // A bare "" is stored as an empty word, so its line does not count as blank.
      line.words.push_back(word);
    }
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Gives one part more than there are separators, empty ones included: "a,,b" gives three parts,
// and an empty string gives one empty part.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

int ParseInt(const fs::path& file, int line, const std::string& word) {
  size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(word, &used);
  } catch (...) {
    // Words without digits and values out of int's range both throw; zero sends them to the same
    // message as trailing characters, such as "12px", where used is 2 of 4.
    used = 0;
  }
  if (used == 0 || used != word.size()) Fail(file, line, "not an integer: '" + word + "'");
  return v;
}

double ParseDouble(const fs::path& file, int line, const std::string& word) {
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(word, &used);
  } catch (...) {
    used = 0;
  }
  if (used == 0 || used != word.size()) Fail(file, line, "not a number: '" + word + "'");
  return v;
}

uint32_t ParseColour(const fs::path& file, int line, const std::string& word) {
  // With only 6 or 8 hex digits let through, stoul below meets no sign or prefix and its result
  // fits 32 bits.
  if ((word.size() != 6 && word.size() != 8) || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    Fail(file, line, "not a colour (RRGGBB or AARRGGBB): '" + word + "'");
  uint32_t v = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
  // Six digits mean opaque: FF8000 becomes FFFF8000, while eight digits keep the alpha they give.
  if (word.size() == 6) v |= 0xFF000000u;
  return v;
}

std::vector<fs::path> ListFiles(const fs::path& root) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root));
  std::sort(out.begin(), out.end());
  return out;
}

uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  // Unsigned bytes give the same number whether the platform's char is signed or not; the product
  // wraps at 32 bits by design.
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::vector<char32_t> CodePoints(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int more = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      more = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      more = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      more = 3;
    } else {
      ++i;
      continue;
    }
    if (i + static_cast<size_t>(more) >= text.size()) break;
    // Each continuation byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives E9.
    for (int k = 1; k <= more; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(more) + 1;
  }
  return out;
}

}  // namespace gen
