#pragma once

#include <string>

#include "Core/App/Application.h"
#include "foundation/DeferredDelete.h"

namespace framework {

// The engine's game-application class: the game derives from it and fills in the design
// screen, the per-user folder names, the caption and the start-up hooks.
class GameApplication : public app::Application, public base::DeferredDeleteManager {
 public:
  GameApplication();
  ~GameApplication() override;

  CXResultEnum Init() override;

  // Hooks of the game.
  virtual CXResultEnum PreWindowInit() { return CX_OK; }
  virtual CXResultEnum Start() { return CX_OK; }
  virtual CXResultEnum Update(float /*dt*/) { return CX_OK; }
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}

  // The per-user folder: application-data folder + maker + title, each ending in '/'.
  const std::u16string& GetUserFolder() const { return mUserFolder; }

  int GetDesignWidth() const { return mDesignWidth; }
  int GetDesignHeight() const { return mDesignHeight; }
  int GetMaxWidth() const { return mMaxWidth; }
  const std::u16string& GetCaption() const { return mCaption; }
  bool IsWindowed() const { return mWindowed; }

 protected:
  int mDesignWidth = 1024;
  int mDesignHeight = 768;
  int mMaxWidth = 1024;
  std::u16string mMakerFolder;
  std::u16string mTitleFolder;
  std::u16string mCaption;
  bool mWindowed = true;
  std::u16string mUserFolder;
};

}  // namespace framework
