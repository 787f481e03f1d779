#pragma once

#include <string>
#include <vector>

#include "game/screens/HUDModalMessage.h"

class HUDButtonOver;

// The pause menu over the level: a caption, captioned buttons (resume, close, restart,
// mmenu, levels, options) in the large font, and the emblem "main_menu_ico" drawn over the
// buttons. It keeps its layout open for its whole life.
class HUDIngameMenu : public HUDCaptionedWindow {
 public:
  HUDIngameMenu();

  // Frames, captioned buttons and text rectangles of the layout; the emblem starts hidden,
  // since it is drawn after the buttons rather than with the other frames.
  void loadLayout(const std::u16string& layout);

  // The window and its buttons, then the emblem over them.
  void draw(render::Graphics* graphics) override;
};
