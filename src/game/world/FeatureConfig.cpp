/*
 * Parses an XML list of switches and answers yes-or-no questions about it. load passes the file's
 * text to loadText, which keeps the parsed document and a pointer to its features element;
 * findFeature searches that element's children, and isFeatureEnabled reads one attribute of the
 * match.
 */
#include "game/world/FeatureConfig.h"

#include <cstring>

#include <tinyxml2.h>

#include "corvex/files/ReadTextFile.h"

FeatureConfig::FeatureConfig() : document(std::make_unique<tinyxml2::XMLDocument>()) {}

FeatureConfig::~FeatureConfig() = default;

void FeatureConfig::load() {
  if (loaded != 0) return;
  loadText(base::ReadTextFile(u"brim/config.xml"));
}

void FeatureConfig::loadText(const std::string& text) {
  document->Clear();
  // This points into the document, whose nodes Clear has just freed, so it must be null before the
  // early returns below.
  features = nullptr;
  if (document->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return;
  const tinyxml2::XMLElement* config = document->FirstChildElement("config");
  if (config == nullptr) return;
  // A "config" without "features" is loaded and has no switches.
  features = config->FirstChildElement("features");
  loaded = 1;
}

const tinyxml2::XMLElement* FeatureConfig::findFeature(const char* name) const {
  if (loaded == 0 || features == nullptr || name == nullptr) return nullptr;
  for (const tinyxml2::XMLElement* f = features->FirstChildElement("feature"); f != nullptr;
       f = f->NextSiblingElement("feature")) {
    const char* own = f->Attribute("name");
    if (own != nullptr && std::strcmp(own, name) == 0) return f;
  }
  return nullptr;
}

bool FeatureConfig::isFeatureEnabled(const char* feature, const char* attribute) const {
  const tinyxml2::XMLElement* f = findFeature(feature);
  if (f == nullptr || attribute == nullptr) return false;
  return f->BoolAttribute(attribute, false);
}
