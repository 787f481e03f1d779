#pragma once

#include <map>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

// Named numbers read from the child elements of one XML element (<param name=".." value=".."/>):
// path points, build spots and upgrade steps carry their parameters this way.
class ParamSet {
 public:
  ParamSet() = default;
  // Reads every child element, whatever its tag, in document order.
  explicit ParamSet(const tinyxml2::XMLElement* element);

  // One parameter; a later name replaces an earlier one.
  void addParam(const tinyxml2::XMLElement* param);

  // An absent name is inserted with 0 (or the empty text) and that is returned.
  float getFloat(const std::string& name);
  // The value getFloat reads, inserted with 0 when absent. It stays in place, and current,
  // while the set lives: read again through it, the name is not looked up again.
  const float& floatEntry(const std::string& name) { return values[name]; }
  std::string getString(const std::string& name);

  std::map<std::string, float> values;
  // The text form of each float value, not the attribute's own text ("3.50" gives "3.5").
  std::map<std::string, std::string> texts;
};
