/*
 * Reads the spell sheet into owned rows and loads the two pictures of each. load passes the file's
 * text to loadText, which cuts it into lines, splits them at semicolons and appends a row for each
 * spell; findById then searches in that order. Loading adds to the rows present, so replacing a
 * sheet needs clear first.
 */
#include "game/world/SpellSheet.h"

#include <cstdlib>

#include "corvex/files/ReadTextFile.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Texture.h"
#include "game/world/Game.h"
#include "game/world/TextUtils.h"

SpellSheetRow::~SpellSheetRow() {
  image1.reset();
  image2.reset();
}

SpellSheet::~SpellSheet() { clear(); }

void SpellSheet::clear() {
  for (std::unique_ptr<SpellSheetRow>& row : rows) row.reset();
  rows.clear();
}

void SpellSheet::load(const std::u16string& path) { loadText(base::ReadTextFile(path)); }

namespace {

// The columns of a spells sheet line: key, record id, ready image, grey image, spell button,
// gem price.
constexpr size_t kSpellButtonField = 4;
constexpr size_t kGemPriceField = 5;

// Empty fields are kept so that columns hold their places: "a;;c" gives three fields and "a;" two.
// The result has at least one field, which makes f[0] valid below.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t end = line.find(';', start);
    std::string field = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    base::Trim(field);
    fields.push_back(field);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

render::Image* loadByPath(const std::u16string& path) {
  // Without a game or a path the picture stays null and the row is still made.
  return gGame != nullptr && !path.empty() ? gGame->LoadImage(path) : nullptr;
}

}  // namespace

void SpellSheet::loadText(const std::string& source) {
  std::string text = source;
  // A UTF-8 byte order mark would otherwise become part of the first field.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // A line that ends before an id keeps the id of the row before it (0 for the first row).
  int32_t recordId = 0;
  int32_t spellId = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // One past the size ends the loop, since start equal to the size still means an empty last
    // line.
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    line = sheetLine(line);
    if (line.empty()) continue;  // blank lines are no rows
    const std::vector<std::string> f = fieldsOf(line);
    // Only a first field of exactly "#" marks a comment; "#note" makes a row.
    if (f[0] == "#") continue;
    auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::string(); };
    auto row = std::make_unique<SpellSheetRow>();
    // After a row with id 12, the line "key" keeps 12, but "key;" has an empty second field and
    // sets 0.
    if (f.size() > 1) recordId = std::atoi(f[1].c_str());
    if (f.size() > kSpellButtonField) spellId = std::atoi(f[kSpellButtonField].c_str());
    row->recordId = recordId;
    row->imagePath1 = base::ToWideString(field(2));
    row->imagePath2 = base::ToWideString(field(3));
    row->spellId = spellId;
    // The price is not carried over: a line too short for it gets 0.
    row->gemPrice = std::atoi(field(kGemPriceField).c_str());
    row->image1.reset(loadByPath(row->imagePath1));
    row->image2.reset(loadByPath(row->imagePath2));
    rows.push_back(std::move(row));
  }
}

SpellSheetRow* SpellSheet::findById(int32_t spellId) const {
  for (const std::unique_ptr<SpellSheetRow>& row : rows)
    if (row->spellId == spellId) return row.get();
  return nullptr;
}
