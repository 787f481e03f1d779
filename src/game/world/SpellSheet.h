#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render {
class Image;
}

// One castable spell of "brim/spells_sheet.csv".
struct SpellSheetRow {
  SpellSheetRow() = default;
  ~SpellSheetRow();
  SpellSheetRow(const SpellSheetRow&) = delete;
  SpellSheetRow& operator=(const SpellSheetRow&) = delete;

  std::u16string imagePath1;  // the ready picture
  std::u16string imagePath2;  // the grey one
  int32_t recordId = 0;
  int32_t spellId = 0;   // the spell button that casts it
  int32_t gemPrice = 0;  // an instant recharge
  std::unique_ptr<render::Image> image1;
  std::unique_ptr<render::Image> image2;
};

// The spell rows in file order: key;record id;ready image;grey image;spell id;gem price.
class SpellSheet {
 public:
  SpellSheet() = default;
  ~SpellSheet();
  SpellSheet(const SpellSheet&) = delete;
  SpellSheet& operator=(const SpellSheet&) = delete;

  // Reads the sheet file; a missing sheet gives no rows.
  void load(const std::u16string& path);
  // Appends the rows of the text and loads their pictures.
  void loadText(const std::string& text);
  // The first row of the spell id; null for none.
  SpellSheetRow* findById(int32_t spellId) const;
  void clear();

  std::vector<std::unique_ptr<SpellSheetRow>> rows;
};
