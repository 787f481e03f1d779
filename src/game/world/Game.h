#pragma once

#include "Framework/GameApplication.h"

class BrimMap;

// The game's application object.
class Game : public framework::GameApplication {
 public:
  Game();
  ~Game() override;

  CXResultEnum PreWindowInit() override;
  CXResultEnum Start() override;
  CXResultEnum Update(float dt) override;
  CXResultEnum SwitchScreenMode() override;
  void OnActivate() override;
  void OnDeactivate() override;

  // Services of the engine's dialogs: texts from the text table, the click sound a tag.
  std::u16string GetLocalString(const std::u16string& key) override;
  bool PlaySoundTag(const std::u16string& tag) override;

  // The one level map of the run (null before the root board makes it). Tests install
  // their own with setMap; the owner clears it when the map goes.
  static BrimMap* getMap();
  static void setMap(BrimMap* map);
};

// The process-wide pointer through which game code reaches the application.
extern Game* gGame;

// The application factory handed to the engine.
app::Application* CreateApplication();
