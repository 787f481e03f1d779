#pragma once

#include <cstdint>
#include <memory>

#include "corvex/resource/ResourceHandle.h"
#include "corvex/scene/Widget.h"

class BoardInput;
class BrimMap;
class WorldListener;
namespace render {
class Graphics;
}

// A window the root board shows above all the map draws: the confirmation dialog and the
// level-title banner, windows of the screens. It closes itself (isOpen turns false) and the
// board deletes it then.
class BoardOverlay {
 public:
  virtual ~BoardOverlay() = default;
  virtual bool isOpen() const = 0;
  virtual void update(float dt) = 0;
  virtual void draw(render::Graphics* graphics) = 0;
  virtual void onTouchMove(int32_t x, int32_t y) = 0;
  virtual void onTouchUp(int32_t x, int32_t y) = 0;
  virtual void onTouchDown(int32_t x, int32_t y) = 0;
};

// The game's one screen: it owns the level map, the six fonts every screen draws with and
// two overlays above all the map draws (a confirmation dialog and the level-title banner),
// carries the frame's update and drawing into the map, and its pointer and keys to the board's
// input (BoardInput).
class GameWindow : public widget::BaseBoard {
 public:
  // Font slots, in loading order.
  enum FontSlot { kMain32_1 = 0, kMain32_2, kMain42_1, kMain42_2, kMain80, kMain42_3, kFontCount };

  // The map it makes is heard by the listener; the pointer and keys go to the input.
  GameWindow(WorldListener& listener, BoardInput& input);
  ~GameWindow() override;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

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
  void setConfirmation(BoardOverlay* window);
  void setBanner(BoardOverlay* window);
  BoardOverlay* getConfirmation() const { return mConfirmation.get(); }
  BoardOverlay* getBanner() const { return mBanner.get(); }

  // Loads the six fonts (a second load of a loaded font only warns).
  void loadFonts();

  // Where the board's pointer, wheel and keys go.
  BoardInput& input() const { return mInput; }

  std::unique_ptr<BrimMap> map;
  resource::ResourceHandle fonts[kFontCount];
  int32_t lastPointerX = 0;
  int32_t lastPointerY = 0;

 private:
  void runDebugKey(int key);
  // A confirmation or a window of the HUD's stack is up over the level.
  bool windowOverLevel() const;

  WorldListener& mListener;
  BoardInput& mInput;
  std::unique_ptr<BoardOverlay> mConfirmation;
  std::unique_ptr<BoardOverlay> mBanner;
};

// The board that shows the game's map (Game::getMap), for the windows made without one at
// hand; null while there is none.
GameWindow* rootBoard();
// One of the root board's fonts; empty while there is no board.
resource::ResourceHandle screenFont(GameWindow::FontSlot slot);
