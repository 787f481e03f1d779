#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/HUDWindow.h"

// The towers new at a level, one after the other before play begins: an icon, a text and
// "ok" each. Only the last "ok" reaches whoever reads the clicks.
class HUDUnlockMessage : public HUDWindow {
 public:
  // Ids without an icon in the layout are left out. With none left the window shows no icon
  // and an empty message, and its first "ok" is the last.
  explicit HUDUnlockMessage(const std::vector<int32_t>& ids);

  // The id's icon becomes the only one shown, with its text.
  void showItem(int32_t id);

  // Frames (icons among them), buttons, then the texts, "button" in the large font.
  void draw(render::Graphics* graphics) override;
  int32_t hitTest(int32_t /*x*/, int32_t /*y*/) override { return -1; }
  // "ok" steps on; only the step past the last id answers "ok". Other names answer "".
  std::u16string click(int32_t x, int32_t y) override;

  std::vector<int32_t> queue;
  size_t position = 0;
  std::vector<BrimFrameEntry*> icons;  // also in frames, which owns them
};
