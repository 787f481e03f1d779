#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "game/screens/HUDModalMessage.h"
#include "game/world/OwnedEmitter.h"

// Opens a layout for a window that keeps it: its frames and text rectangles as any window's,
// and instead of plain buttons the captioned ones, which it returns (the window's own button
// list stays empty). The main menu and the profiles screen read their layouts this way.
base::OwnedList<HUDButtonOver> loadCaptionedLayout(HUDWindow& window, const std::u16string& layout);

// The title screen: captioned buttons, four looping effects, a greeting that names the
// player, art for the language in use and the menu music. It only answers names; the
// release handler decides what "play", "shop", "options", "cloze" and "profile" do.
class HUDMainMenu : public HUDCaptionedWindow {
 public:
  HUDMainMenu();
  ~HUDMainMenu() override;

  void loadLayout(const std::u16string& layout);

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  // The greeting.
  void refresh() override;
  void onTouchMove(int32_t x, int32_t y) override;
  // "profile" for the strip along the bottom (y 721 to 1023, no sound), else the first
  // captioned button hit, after the click sound, else "".
  std::u16string click(int32_t x, int32_t y) override;

  std::vector<OwnedEmitter> effects;
};
