#pragma once
// Record databases read from sheet texts, as the level map reads its sheets.
#include <tinyxml2.h>

#include <memory>
#include <string>

#include "game/world/BrimRecords.h"

namespace worldtest {

inline void loadSection(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* data, const char* name,
                        const std::string& sheet) {
  tinyxml2::XMLElement* section = doc.NewElement(name);
  data->InsertEndChild(section);
  loadSheetTextAsXml(sheet, section, doc);
}

// A database of one sheet placed in one section.
inline std::unique_ptr<ProtoDatabase> databaseOf(const std::string& sheet, const char* section = "units") {
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLElement* data = doc.NewElement("data");
  doc.InsertEndChild(data);
  loadSection(doc, data, section, sheet);
  return std::make_unique<ProtoDatabase>(data);
}

}  // namespace worldtest
