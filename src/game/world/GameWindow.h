#pragma once

#include <cstdint>
#include <memory>

#include "Core/Resource/ResourceHandle.h"
#include "scene/Widget.h"

class BrimMap;
class HUDWindow;

// The game's one screen: it owns the level map, the six fonts every screen draws with and
// two overlays above all the map draws (a confirmation dialog and the level-title banner),
// and carries the frame's update, drawing, pointer and keys into the map.
class GameWindow : public widget::BaseBoard {
 public:
  // Font slots, in loading order.
  enum FontSlot { kMain32_1 = 0, kMain32_2, kMain42_1, kMain42_2, kMain80, kMain42_3, kFontCount };

  GameWindow();
  ~GameWindow() override;

  // The board of the run (the latest made that still exists); null when there is none.
  static GameWindow* current();

  CXResultEnum Init(float x, float y, float width, float height) override;

  CXResultEnum OnUpdate(float dt) override;
  CXResultEnum OnBeforeDraw(render::Graphics* graphics, layer::Layer* layer) override;
  CXResultEnum OnAfterDraw(render::Graphics* graphics, layer::Layer* layer) override;
  CXResultEnum OnKeyDown(int key) override;
  CXResultEnum OnChar(char16_t character) override;

  CXResultEnum OnPress(const math::Point3& point, int32_t button) override;
  CXResultEnum OnRelease(const math::Point3& point, int32_t button) override;
  CXResultEnum OnMove(const math::Point3& point) override;
  CXResultEnum OnDrag(const math::Point3& point) override;
  CXResultEnum OnWheel(const math::Point3& point, int16_t delta) override;

  // The overlays are handed over here; what a slot held before is deleted.
  void setConfirmation(HUDWindow* window);
  void setBanner(HUDWindow* window);
  HUDWindow* getConfirmation() const { return confirmation.get(); }
  HUDWindow* getBanner() const { return banner.get(); }

  // Loads the six fonts (a second load of a loaded font only warns).
  void loadFonts();

  std::unique_ptr<BrimMap> map;
  resource::ResourceHandle fonts[kFontCount];
  int32_t lastPointerX = 0;
  int32_t lastPointerY = 0;

 private:
  void runDebugKey(int key);
  // A confirmation or a window of the HUD's stack is up over the level.
  bool windowOverLevel() const;

  std::unique_ptr<HUDWindow> confirmation;
  std::unique_ptr<HUDWindow> banner;
};
