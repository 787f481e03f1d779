#pragma once

#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "corvex/app/Application.h"
#include "corvex/foundation/DeferredDelete.h"
#include "corvex/framework/GameWindow.h"
#include "corvex/framework/ScreenLayout.h"
#include "corvex/input/InputListener.h"
#include "corvex/scene/GameServices.h"

namespace base {
class ImageInfo;
}
namespace file {
class ImageContainer;
}
namespace input {
class InputWin32;
}
namespace layer {
class ImageLayer;
}
namespace render {
class Graphics;
class Image;
class Render;
class RenderTarget;
}  // namespace render
namespace widget {
class BaseBoard;
class FrameManager;
}  // namespace widget

namespace framework {

// The engine's application class for a game: start-up, one frame per pass, the screen
// layout and the window/full-screen switch, and the objects of the running program.
class GameApplication : public app::Application,
                        public input::InputListener,
                        public input::ScaleOffsetConverter,
                        public base::DeferredDeleteManager,
                        public GameWindowHost,
                        public gui::GameServices {
 public:
  GameApplication();
  ~GameApplication() override;

  CXResultEnum Init() override;
  bool NeedsDisplay() const override { return true; }

  virtual CXResultEnum DrawBars(render::Graphics& graphics);
  CXResultEnum Frame(float dt) override;
  void OnActivate() override {}
  void OnDeactivate() override {}
  CXResultEnum SwitchScreenMode() override;
  CXResultEnum Start() override { return CX_OK; }
  virtual CXResultEnum Update(float /*dt*/) { return CX_OK; }
  virtual CXResultEnum PreWindowInit() { return CX_OK; }
  // Whether the data is there and whole enough to start, checked once the log file is open
  // and before the window; a failure is reported to the player (ReportStartupFailure).
  virtual CXResultEnum CheckData() { return CX_OK; }

  CXResultEnum SetScreen(widget::BaseBoard* screen);
  // A named image (a layer of the container when one is given); the caller owns it. Null
  // when it cannot be loaded.
  render::Image* LoadImage(const std::u16string& name, file::ImageContainer* container = nullptr);
  CXResultEnum LoadImage(const std::u16string& name, file::ImageContainer* container, render::Image** out,
                         base::ImageInfo* info) override;
  // The image wrapped in a new image layer placed at the image's position.
  CXResultEnum CreateImageLayer(const std::u16string& name, file::ImageContainer* container, layer::ImageLayer** out,
                                int unused, base::ImageInfo* info) override;
  CXResultEnum CreateRenderTarget(const ScreenLayout& layout);
  CXResultEnum ComputeLayout(bool windowed, ScreenLayout* layout);
  bool IsWindowTooLarge() const override;
  // The window's flag; the requested mode while there is no window.
  bool IsWindowedMode() const override;

  // The game's services the engine's dialogs use; these defaults serve until the game
  // overrides them. Texts are their keys, no sound plays, nothing reacts to the debug keys
  // or a message-box action, and the fonts are empty.
  std::u16string GetLocalString(const std::u16string& key) override { return key; }
  bool PlaySoundTag(const std::u16string& /*tag*/) override { return false; }
  // Through the registered progress store (file::SetProgressVolumes): 1.0 and nothing
  // stored while there is none.
  float GetMusicVolume() override;
  float GetSoundVolume() override;
  CXResultEnum SetMusicVolume(float volume) override;
  CXResultEnum SetSoundVolume(float volume) override;
  void SetDebugKeys(bool /*enabled*/) override {}
  void OnMessageBoxAction(const std::u16string& /*action*/) override {}
  resource::ResourceHandle GetCaptionFont() override { return {}; }
  resource::ResourceHandle GetTitleFont() override { return {}; }
  resource::ResourceHandle GetLabelFont() override { return {}; }

  // Input, already in design coordinates.
  CXResultEnum OnMouseDown(const input::MousePoint& point, int button) override;
  CXResultEnum OnMouseUp(const input::MousePoint& point, int button) override;
  CXResultEnum OnDoubleClick(const input::MousePoint& point, int button) override;
  CXResultEnum OnMouseMove(const input::MousePoint& point) override;
  CXResultEnum OnMouseDrag(const input::MousePoint& point) override;
  CXResultEnum OnMouseWheel(const input::MousePoint& point, uint16_t amount) override;
  CXResultEnum OnKeyDown(int key) override;
  CXResultEnum OnKeyUp(int key) override;
  CXResultEnum OnChar(char16_t character) override;
  CXResultEnum OnTouchBegin(const input::TouchRecord& touch) override;
  CXResultEnum OnTouchMove(const input::TouchRecord& touch) override;
  CXResultEnum OnTouchEnd(const input::TouchRecord& touch) override;
  CXResultEnum OnTouchCancel(const input::TouchRecord& touch) override;

  GameWindow* GetWindow() const { return mWindow; }
  render::Render* GetRender() const override { return mRender.get(); }
  widget::FrameManager* GetFrameManager() const { return mFrameManager.get(); }
  input::InputWin32* GetInput() const { return mInput.get(); }
  widget::BaseBoard* GetScreen() const { return mScreen; }
  render::RenderTarget* GetOffscreenTarget() const { return mOffscreen; }
  const LayoutView& GetLayoutView() const { return mView; }
  const FloatRect& GetScreenRect() const { return mScreenRect; }
  const std::u16string& GetUserFolder() const { return mUserFolder; }
  const tinyxml2::XMLDocument& GetConfig() const { return mConfig; }

  unsigned GetDesignWidth() const { return mDesignWidth; }
  unsigned GetDesignHeight() const { return mDesignHeight; }
  unsigned GetMaxWidth() const { return mMaxWidth; }
  const std::u16string& GetCaption() const { return mCaption; }
  bool IsWindowed() const { return mWindowed; }

 protected:
  // What Init creates; tests replace them to run without a display.
  virtual render::Render* CreateRenderer();
  // Applies a computed layout's mapping to the application.
  void ApplyView(const ScreenLayout& layout, const LayoutView& view);
  LayoutInput MakeLayoutInput() const;
  void DestroyOffscreen();

  GameWindow* mWindow = nullptr;
  std::unique_ptr<render::Render> mRender;
  std::unique_ptr<widget::FrameManager> mFrameManager;
  std::unique_ptr<input::InputWin32> mInput;
  std::u16string mMakerFolder;
  std::u16string mTitleFolder;
  std::u16string mCaption;
  unsigned mDesignWidth = 0;
  unsigned mDesignHeight = 0;
  unsigned mMaxWidth = 0;
  bool mWindowed = true;
  app::DisplayModes mMonitors;
  tinyxml2::XMLDocument mConfig;
  render::RenderTarget* mOffscreen = nullptr;
  LayoutView mView;
  FloatRect mScreenRect;
  widget::BaseBoard* mScreen = nullptr;
  std::u16string mUserFolder;
};

}  // namespace framework
