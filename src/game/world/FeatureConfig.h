#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corvex/foundation/Singleton.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// The feature switches of "brim/config.xml": <config><features><feature name=".." flag=".."/>.
// Read once per run at first use; a missing or malformed file turns every switch off.
class FeatureConfig : public base::Singletone<FeatureConfig> {
 public:
  FeatureConfig();
  ~FeatureConfig() override;

  // The shared instance, which reads the file on its first use.
  static FeatureConfig* Instance() {
    const bool first = sInstance == nullptr;
    FeatureConfig* config = base::Singletone<FeatureConfig>::Instance();
    if (first) config->load();
    return config;
  }

  // Reads the file unless it was read already.
  void load();
  // Takes the switches from the text of a config file (the fuzz target feeds it directly).
  void loadText(const std::string& text);
  // The first "feature" whose "name" matches exactly; null when not loaded or none.
  const tinyxml2::XMLElement* findFeature(const char* name) const;
  // The feature's attribute as a boolean ("true", "false" or an integer); false otherwise.
  bool isFeatureEnabled(const char* feature, const char* attribute) const;

  uint8_t loaded = 0;
  std::unique_ptr<tinyxml2::XMLDocument> document;
  const tinyxml2::XMLElement* features = nullptr;
};
