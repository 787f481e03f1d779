// Arbitrary bytes as brim/spells_sheet.csv: every row found again by its spell id, and the
// rows never more than the lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/world/SpellSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SpellSheet sheet;
  sheet.loadText(text);
  size_t lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  if (sheet.rows.size() > lines) __builtin_trap();
  for (const std::unique_ptr<SpellSheetRow>& row : sheet.rows) {
    const SpellSheetRow* found = sheet.findById(row->spellId);
    if (found == nullptr || found->spellId != row->spellId) __builtin_trap();
    if (row->image1 != nullptr || row->image2 != nullptr) __builtin_trap();  // nothing to load from
  }
  sheet.loadText(text);  // appended a second time
  sheet.clear();
  if (!sheet.rows.empty()) __builtin_trap();
  return 0;
}
