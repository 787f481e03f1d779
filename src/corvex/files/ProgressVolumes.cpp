#include "corvex/files/ProgressVolumes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "corvex/files/Profiles.h"

namespace file {

namespace {
ProgressVolumes* gVolumes = nullptr;

// The profile's float form: fixed, six decimals (1 is "1.000000"), whatever the locale.
void SetFloat(tinyxml2::XMLElement* e, const char* name, float value) {
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) {
    e->SetAttribute(name, value);  // not a number: the library's spelling
    return;
  }
  *r.ptr = '\0';
  e->SetAttribute(name, text);
}

}  // namespace

void SetProgressVolumes(ProgressVolumes* volumes) { gVolumes = volumes; }
ProgressVolumes* GetProgressVolumes() { return gVolumes; }

float ProfileVolumes::GetVolume(const char* element) {
  if (mProfile == nullptr) return 1.0f;
  tinyxml2::XMLElement* e = mProfile->FirstChildElement(element);
  if (e == nullptr) {
    e = mProfile->InsertNewChildElement(element);
    SetFloat(e, "v", 1.0f);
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
  SetFloat(e, "v", volume);
  if (mStore == nullptr) return CX_FAIL;
  return mStore->Save() == tinyxml2::XML_SUCCESS ? CX_OK : CX_FAIL;
}

}  // namespace file
