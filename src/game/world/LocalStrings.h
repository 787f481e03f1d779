#pragma once

#include <map>
#include <string>

#include "corvex/foundation/Singleton.h"

// The table of every text the player reads, from "brim/strings_en.csv" (key;text per line).
// A key the sheet lacks is shown as itself and appended to the loose sheet for translators.
class LocalStrings : public base::Singletone<LocalStrings> {
 public:
  LocalStrings();

  // Empties the table and reads the sheet again (the constructor's load).
  void load();
  // Fills the table from the text of a sheet (UTF-8, no byte-order mark).
  void loadText(const std::string& text);

  // The text of the key, "\n" pairs turned into line breaks; the key itself when missing.
  std::u16string get(const std::u16string& key);

  std::map<std::u16string, std::u16string> table;
};
