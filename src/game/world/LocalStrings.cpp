#include "game/world/LocalStrings.h"

#include <cstdio>

#include "corvex/files/ReadTextFile.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/foundation/Tokenizer.h"
#include "game/world/TextUtils.h"

namespace {

constexpr char kSheet[] = "brim/strings_en.csv";

// Appends "key;???" and a line break to the loose sheet, only when it exists. The sheet
// lives in the data folder, which is the current directory; a packed sheet is never touched.
void AppendMissingKey(const std::u16string& key) {
  std::FILE* f = std::fopen(kSheet, "r+b");
  if (f == nullptr) return;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const std::string line = base::ToNarrowString(key, base::CODEPAGE_UTF8) + ";???\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
}

}  // namespace

LocalStrings::LocalStrings() { load(); }

void LocalStrings::load() {
  table.clear();
  loadText(base::ReadTextFile(u"brim/strings_en.csv"));
}

void LocalStrings::loadText(const std::string& sheet) {
  std::string text = sheet;
  base::Trim(text);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    line = sheetLine(line);
    if (line.empty()) continue;
    base::Tokenizer fields(line, ';', false);
    std::string key;
    std::string value;
    fields.Next(key);
    fields.Next(value);
    table[base::ToWideString(key, base::CODEPAGE_UTF8)] = base::ToWideString(value, base::CODEPAGE_UTF8);
  }
}

std::u16string LocalStrings::get(const std::u16string& key) {
  auto it = table.find(key);
  if (it == table.end()) {
    // A key holding ';' or a line break cannot be written as one sheet line: it would
    // define another key.
    if (key.find_first_of(u";\r\n") == std::u16string::npos) AppendMissingKey(key);
    it = table.emplace(key, key).first;
  }
  const std::u16string& text = it->second;
  if (text.size() <= 1 || text.find(u'\\') == std::u16string::npos) return text;
  std::u16string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      result.push_back(u'\n');
      ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}
