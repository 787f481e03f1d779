// The record sheets on arbitrary bytes: the input holds up to three sheets (towers, units,
// ammunition) separated by zero bytes. Every record read must be found again by its id and
// copy cleanly.
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/world/BrimRecords.h"
#include "game/world/SpriteSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLElement* root = doc.NewElement("data");
  doc.InsertEndChild(root);
  size_t start = 0;
  for (const char* name : {"towers", "units", "ammo"}) {
    tinyxml2::XMLElement* section = doc.NewElement(name);
    root->InsertEndChild(section);
    if (start > input.size()) continue;
    size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    loadSheetTextAsXml(input.substr(start, end - start), section, doc);
    start = end + 1;
  }
  ProtoDatabase db(root);
  for (const UnitProto* record : db.records()) {
    if (db.findProto(record->id) == nullptr) std::abort();
    for (const UnitProto* tier : record->tiers) {
      if (!tier->tiers.empty() || db.findProto(tier->id) == nullptr) std::abort();
      UnitProto copy;
      copy.assign(*tier);
      if (copy.id != tier->id || copy.addons != tier->addons) std::abort();
    }
  }
  db.clear();
  db.load(root);
  // Sets named by the records stay cached for the run; one input must not feed the next.
  BrimResources::Instance()->clear();
  return 0;
}
