#pragma once

#include <tinyxml2.h>

#include <string>
#include <vector>

#include "corvex/scene/Dialog.h"
#include "corvex/scene/DialogEffectsManager.h"
#include "corvex/scene/FrameManager.h"

namespace scenetest {

// A dialog that notes when it is shown and when it goes.
class TestDialog : public widget::Dialog {
 public:
  explicit TestDialog(std::vector<std::string>* log, std::string name = "") : mLog(log) {
    SetName(name);
    SetHitRect(0, 0, 200, 100);
  }
  ~TestDialog() override {
    if (mLog != nullptr) mLog->push_back(Tag() + ".deleted");
  }
  CXResultEnum OnShown() override {
    if (mLog != nullptr) mLog->push_back(Tag() + ".shown");
    return CX_OK;
  }
  CXResultEnum OnPress(const math::Point3&, int32_t) override {
    if (mLog != nullptr) mLog->push_back(Tag() + ".press");
    return CX_OK;
  }
  std::string Tag() const { return GetName().empty() ? "unnamed" : GetName(); }
  std::vector<std::string>* mLog;
};

// Loads a "DialogEffects" section given as XML text into the (cleared) effects manager.
inline CXResultEnum LoadEffects(const std::string& xml) {
  widget::DialogEffectsManager::Instance()->Clear();
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS) return CX_FAIL;
  return widget::DialogEffectsManager::Instance()->Load(doc.FirstChildElement("DialogEffects"));
}

}  // namespace scenetest
