#pragma once
// A record database read from one sheet placed in the "units" section.
#include <tinyxml2.h>

#include <memory>
#include <string>

#include "game/world/BrimRecords.h"

namespace worldtest {

inline std::unique_ptr<ProtoDatabase> databaseOf(const std::string& sheet) {
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLElement* data = doc.NewElement("data");
  doc.InsertEndChild(data);
  tinyxml2::XMLElement* units = doc.NewElement("units");
  data->InsertEndChild(units);
  loadSheetTextAsXml(sheet, units, doc);
  return std::make_unique<ProtoDatabase>(data);
}

}  // namespace worldtest
