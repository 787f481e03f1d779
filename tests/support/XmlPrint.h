#pragma once
// One XML element printed compactly, for golden comparisons of stored documents.
#include <string>

#include <tinyxml2.h>

namespace testutil {

inline std::string PrintCompact(const tinyxml2::XMLElement* e) {
  tinyxml2::XMLPrinter printer(nullptr, true);
  e->Accept(&printer);
  return printer.CStr();
}

}  // namespace testutil
