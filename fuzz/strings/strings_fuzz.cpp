// Arbitrary bytes as brim/strings_en.csv; every key it defines is looked up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/world/LocalStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LocalStrings* strings = LocalStrings::Instance();
  strings->table.clear();
  strings->loadText(std::string(reinterpret_cast<const char*>(data), size));
  const auto table = strings->table;
  for (const auto& [key, text] : table) {
    // Line breaks only ever shorten a text.
    if (strings->get(key).size() > text.size()) std::abort();
  }
  if (strings->table.size() != table.size()) std::abort();
  return 0;
}
