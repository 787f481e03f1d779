// Configuration text as start-up reads it: the Game/DialogEffects section into the
// effects manager. "preload" attributes are dropped first so that no file is read; every
// input starts from an empty configuration.
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>

#include "corvex/scene/DialogEffectsManager.h"

namespace {
void DropPreload(tinyxml2::XMLElement* e, int depth) {
  if (depth > 64) return;
  for (; e != nullptr; e = e->NextSiblingElement()) {
    e->DeleteAttribute("preload");
    DropPreload(e->FirstChildElement(), depth + 1);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) return 0;
  tinyxml2::XMLElement* game = doc.FirstChildElement("Game");
  tinyxml2::XMLElement* section = game != nullptr ? game->FirstChildElement("DialogEffects") : nullptr;
  if (section == nullptr) return 0;
  DropPreload(section, 0);
  widget::DialogEffectsManager* effects = widget::DialogEffectsManager::Instance();
  effects->Load(section);
  effects->Clear();
  return 0;
}
