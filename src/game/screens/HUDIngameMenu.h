#pragma once

#include <string>
#include <vector>

#include "game/screens/HUDWindow.h"

class HUDButtonOver;

// The pause menu over the level: a caption, captioned buttons (resume, close, restart,
// mmenu, levels, options) in the large font, and the emblem "main_menu_ico" drawn over the
// buttons. It keeps its layout open for its whole life.
class HUDIngameMenu : public HUDWindow {
 public:
  HUDIngameMenu();
  ~HUDIngameMenu() override;

  // Frames, captioned buttons and text rectangles of the layout; the emblem starts hidden,
  // since it is drawn after the buttons rather than with the other frames.
  void loadLayout(const std::u16string& layout);

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  void onTouchMove(int32_t x, int32_t y) override;
  void onTouchUp(int32_t x, int32_t y) override;
  void onTouchDown(int32_t x, int32_t y) override;
  // The first captioned button hit, after the click sound; "" (and no sound) for none.
  std::u16string click(int32_t x, int32_t y) override;

  std::vector<HUDButtonOver*> captioned;  // owned, layout order
};
