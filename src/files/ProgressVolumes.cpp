#include "files/ProgressVolumes.h"

#include <algorithm>
#include <cmath>

#include "files/Profiles.h"

namespace file {

namespace {
ProgressVolumes* gVolumes = nullptr;
}

void SetProgressVolumes(ProgressVolumes* volumes) { gVolumes = volumes; }
ProgressVolumes* GetProgressVolumes() { return gVolumes; }

float ProfileVolumes::GetVolume(const char* element) {
  if (mProfile == nullptr) return 1.0f;
  tinyxml2::XMLElement* e = mProfile->FirstChildElement(element);
  if (e == nullptr) {
    e = mProfile->InsertNewChildElement(element);
    e->SetAttribute("v", 1.0f);
    return 1.0f;
  }
  // An element without a value reads as silence; a hand-edited value never gives the mixer
  // a gain outside 0..1 (a NaN reads as the unparsable value it is).
  const float v = e->FloatAttribute("v", 0.0f);
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

CXResultEnum ProfileVolumes::SetVolume(const char* element, float volume) {
  if (mProfile == nullptr) return CX_FAIL;
  tinyxml2::XMLElement* e = mProfile->FirstChildElement(element);
  if (e == nullptr) e = mProfile->InsertNewChildElement(element);
  e->SetAttribute("v", volume);
  if (mStore == nullptr) return CX_FAIL;
  return mStore->Save() == tinyxml2::XML_SUCCESS ? CX_OK : CX_FAIL;
}

}  // namespace file
