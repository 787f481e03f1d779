/*
 * Turns the child elements of an XML element into named floats, each kept beside its formatted
 * text. Reading an absent name adds it only to the map that was asked, not to both.
 */
#include "game/model/ParamSet.h"

#include <tinyxml2.h>

#include "corvex/foundation/Formatter.h"

ParamSet::ParamSet(const tinyxml2::XMLElement* element) {
  if (element == nullptr) return;
  for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    addParam(child);
  }
}

void ParamSet::addParam(const tinyxml2::XMLElement* param) {
  if (param == nullptr) return;
  const char* name = param->Attribute("name");
  const std::string key = name != nullptr ? name : "";
  // Leading number of the text; 0 when missing or not numeric.
  float value = 0.0f;
  if (param->QueryFloatAttribute("value", &value) != tinyxml2::XML_SUCCESS) value = 0.0f;
  // Number and text are written under the same key, so a repeated name replaces both together.
  values[key] = value;
  base::NFormatSpec spec;
  spec.PutFloat(value);
  texts[key] = spec.GetOutput();
}

float ParamSet::getFloat(const std::string& name) { return values[name]; }

std::string ParamSet::getString(const std::string& name) { return texts[name]; }
