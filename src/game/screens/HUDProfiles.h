#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/HUDModalMessage.h"

class HUDButtonOver;

// Up to five player profiles in slots: a press on a slot's text picks that profile, the
// slot of the current one is lit; "create", "rename", "delete", "confirm" and "back" are
// answered as names ("delete" also opens its confirmation here).
class HUDProfiles : public HUDCaptionedWindow {
 public:
  HUDProfiles();

  // The first captioned button of exactly that click name; null for none.
  HUDButtonOver* findButton(const std::u16string& name) const;

  void update(float dt) override;
  // Fills the slots from the progress store.
  void refresh() override;
  void onTouchMove(int32_t x, int32_t y) override;
  // Presses the buttons and selects the profile whose slot text lies under the point.
  void onTouchDown(int32_t x, int32_t y) override;
  std::u16string click(int32_t x, int32_t y) override;
};
