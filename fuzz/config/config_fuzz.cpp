// Arbitrary bytes as brim/config.xml, and every element of it read as a parameter set.
#include <cstddef>
#include <cstdint>
#include <string>

#include <tinyxml2.h>

#include "game/model/ParamSet.h"
#include "game/world/FeatureConfig.h"

namespace {

// Siblings are taken by the loop and children by recursion, so depth counts nesting and not
// elements: a long flat list is read whole, while elements 64 levels down are left out.
void ReadParams(const tinyxml2::XMLElement* element, int depth) {
  for (; element != nullptr && depth < 64; element = element->NextSiblingElement()) {
    ParamSet params(element);
    for (const auto& [name, value] : params.values) {
      (void)value;
      params.getString(name);
    }
    params.getFloat("radius_mult");
    ReadParams(element->FirstChildElement(), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FeatureConfig* config = FeatureConfig::Instance();
  // The instance outlives the input. Without this reset, a nonzero value left by an earlier input
  // could let ReadParams below run on a text that did not load.
  config->loaded = 0;
  config->loadText(text);
  for (const char* feature : {"spell_recharge", "reset_premium_points", "low_premium_points_dialog"}) {
    config->isFeatureEnabled(feature, "is_active");
  }
  if (config->loaded != 0) ReadParams(config->document->RootElement(), 0);
  return 0;
}
