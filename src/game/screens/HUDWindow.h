#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Math.h"
#include "corvex/foundation/OwnedList.h"
#include "corvex/resource/ResourceHandle.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/GameWindow.h"
#include "game/world/UiState.h"

namespace render {
class Graphics;
}

// Plays a sound tag of the game (a shared helper of the screens).
void playSoundTag(const std::u16string& tag);

// Base of every game screen and dialog. A window is made from a layered layout by naming
// alone: top-level layers are decoration frames, layers under "button" are buttons, the
// direct layers of "text" are rectangles for texts. A click answers the pressed button's
// name; what a name means is decided by whoever reads it.
class HUDWindow : public BoardOverlay {
 public:
  // Without a layout: a subclass calls loadLayout itself and may keep the container open.
  HUDWindow();
  // Reads the layout (a path below the data root, "brim/data/mm") and closes it again.
  explicit HUDWindow(const std::u16string& layout);
  ~HUDWindow() override;
  HUDWindow(const HUDWindow&) = delete;
  HUDWindow& operator=(const HUDWindow&) = delete;

  // Frames, then buttons, then texts.
  void draw(render::Graphics* graphics) override;
  // Advances the time and the buttons' press scale.
  void update(float dt) override;
  bool isOpen() const override { return alive != 0; }
  // Screens that show the game state read it again.
  virtual void refresh() {}
  // Once, just before the owner deletes a window that cleared its alive flag.
  virtual void onClose() {}
  // The UI state the window gives back when it leaves the window stack (ScreenFlow); kNone
  // for none.
  virtual UiState givesBack() const { return UiState::kNone; }
  // Remembers the pointer and gives it to every button's hover test.
  void onTouchMove(int32_t x, int32_t y) override;
  void onTouchUp(int32_t /*x*/, int32_t /*y*/) override {}
  void onTouchDown(int32_t /*x*/, int32_t /*y*/) override {}
  virtual void onWheel(int32_t /*delta*/) {}
  virtual void onChar(int32_t /*character*/) {}
  virtual void onKeyDown(int32_t /*key*/) {}
  // Index of the first button containing the point (edges in), shown or not; -1 for none.
  virtual int32_t hitTest(int32_t x, int32_t y);
  // Name of the first shown button containing the point, after the click sound; "" for none
  // (and no sound).
  virtual std::u16string click(int32_t x, int32_t y);

  // Opens the layout and keeps it as the window's container (see the constructors). Without
  // button pictures the buttons keep only their rectangles and names (for windows that drop
  // them at once).
  void loadLayout(const std::u16string& layout, bool buttonPictures = true);
  // The first button of that exact name; null for none.
  BrimButtonFrame* findButton(const std::u16string& name) const;
  // Replaces the key's text in its place, or appends the pair.
  void setText(const std::u16string& key, const std::u16string& text);
  // The key's text; null when it was never set.
  const std::u16string* findText(const std::u16string& key) const;
  // Every frame of that full layer name.
  void setFrameVisible(const std::u16string& name, bool visible);
  void setFont(const resource::ResourceHandle& handle);

  void drawFrames(render::Graphics* graphics);
  void drawButtons(render::Graphics* graphics);
  void drawTexts(render::Graphics* graphics);
  void drawText(render::Graphics* graphics, const std::u16string& key, const std::u16string& text);
  // Where a design point of the window lands: moved by the offset, then scaled by the
  // window scale about the screen centre.
  math::Transform2D placement(float x, float y) const;
  // The font a text of the key is drawn with: the large one for "caption" and "levelResult".
  resource::ResourceHandle fontFor(const std::u16string& key) const;
  // Inclusive rectangle test of an entry (both edges inside).
  static bool contains(const BrimFrameEntry& entry, int32_t x, int32_t y);

  int32_t drawPass = 0;
  std::unique_ptr<file::ImageContainer> container;                      // while a subclass keeps it
  base::OwnedList<BrimButtonFrame> buttons;                             // layout order
  std::map<std::u16string, std::unique_ptr<BrimFrameEntry>> textRects;  // rectangles only
  base::OwnedList<BrimFrameEntry> frames;                               // by layer index
  std::vector<std::pair<std::u16string, std::u16string>> texts;         // insertion order
  resource::ResourceHandle font;
  float time = 0.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float scale = 1.0f;
  int32_t pointerX = 0;
  int32_t pointerY = 0;
  uint8_t alive = 1;  // a window closes itself by clearing it; its owner deletes it
  int32_t state = 0;
};
