#pragma once

#include <memory>

#include "corvex/framework/GameApplication.h"
#include "corvex/resource/ResourceHandle.h"
#include "game/world/ReleasedImage.h"

class BoardInput;
class BrimMap;
class GameWindow;
class WorldListener;

namespace render {
class Image;
}

// The game's application object.
class Game : public framework::GameApplication {
 public:
  // The screens' listener and input, handed to the root board and its map (main.cpp wires
  // the screens'); they stay until the game goes, after the board.
  Game(std::unique_ptr<WorldListener> listener, std::unique_ptr<BoardInput> input);
  ~Game() override;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  CXResultEnum PreWindowInit() override;
  // data.dat, when there, is a whole pack holding what the first screens need; without
  // it the loose brim/ folder is there.
  CXResultEnum CheckData() override;
  CXResultEnum Start() override;
  CXResultEnum Update(float dt) override;
  CXResultEnum SwitchScreenMode() override;
  void OnActivate() override;
  void OnDeactivate() override;

  // The side images in the bars of the screens that have no side art of their own.
  CXResultEnum DrawBars(render::Graphics& graphics) override;
  // The side images hung outside the design area's left and right edges.
  CXResultEnum drawSideImages(render::Graphics& graphics);
  // One whole frame of the loading image, outside the normal frame. A frame being recorded
  // when it is called is replayed first and then goes on recording.
  void drawLoadingScreen();

  // Keys go straight to the root board, whatever frame has the focus.
  CXResultEnum OnKeyDown(int key) override;
  CXResultEnum OnKeyUp(int key) override;
  CXResultEnum OnChar(char16_t character) override;

  // Services of the engine's dialogs: texts from the text table, the click sound a tag, the
  // debug keys on the level map and the root board's fonts.
  std::u16string GetLocalString(const std::u16string& key) override;
  bool PlaySoundTag(const std::u16string& tag) override;
  void SetDebugKeys(bool enabled) override;
  resource::ResourceHandle GetCaptionFont() override;
  resource::ResourceHandle GetTitleFont() override;
  resource::ResourceHandle GetLabelFont() override;
  // The pause menu's confirmation box confirmed its action.
  void OnMessageBoxAction(const std::u16string& action) override;

  // Loads the mob shader of the folder; on success out holds it.
  static CXResultEnum loadMobShader(render::Render* render, const std::u16string& folder,
                                    resource::ResourceHandle& out);

  // The one level map of the run (null before the root board makes it). Tests install
  // their own with setMap; the owner clears it when the map goes.
  static BrimMap* getMap();
  static void setMap(BrimMap* map);

  GameWindow* getRootBoard() const { return mRootBoard; }
  const resource::ResourceHandle& getMobShader() const { return mMobShader; }
  render::Image* getLoadingImage() const { return mLoadingImage.get(); }
  render::Image* getLeftSideImage() const { return mLeftSide.get(); }
  render::Image* getRightSideImage() const { return mRightSide.get(); }

  WorldListener& listener() const { return *mListener; }
  BoardInput& input() const { return *mInput; }

 private:
  std::unique_ptr<WorldListener> mListener;
  std::unique_ptr<BoardInput> mInput;
  ReleasedImage mLeftSide;
  ReleasedImage mRightSide;
  resource::ResourceHandle mMobShader;
  ReleasedImage mLoadingImage;
  GameWindow* mRootBoard = nullptr;  // owned by the frame manager once it is the screen
};

// The process-wide pointer through which game code reaches the application.
extern Game* gGame;

// The application factory handed to the engine (main.cpp: the game over the screens).
app::Application* CreateApplication();
